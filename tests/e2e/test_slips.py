"""Ordinary slips of a sysop: a blank too many behind a path or keyword, a
configuration saved with LF line ends and edited by the README's commands,
a stray option, a long-named description file, a byte-order mark."""

import fcntl
import os
import re
import shlex
import subprocess
import unittest

import harness as h
from harness import CRLF

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
README = os.path.join(SOURCE_DIR, "README.md")
LINUX_CONFIG = os.path.join(SOURCE_DIR, "examples", "linux", "toval.cfg")
BATCH_STEP = os.path.join(SOURCE_DIR, "examples", "toval-after-mail.sh")


class SlipCase(unittest.TestCase):
    def scratch(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        return s


class TrailingBlanks(SlipCase):
    def test_path_values_lose_trailing_blanks_and_tabs(self):
        for tail in (" ", "  ", "\t", " \t "):
            with self.subTest(tail=tail):
                s = self.scratch()
                setup = h.standard_setup(s, verified=False)
                lines = [line + tail if line.split(" ")[0] in
                         ("OUTPUT", "LOGFILE", "INBOUND", "SDN_DIR") else line
                         for line in setup.lines]
                h.make_config(s, lines=lines, verified=False)
                s.write("IN/WIDGET10.SDA", b"Widget 1.0\r\n")
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                self.assertIn(h.scan_line(setup.inbound), result.stdout)
                self.assertEqual(s.listing("ECHO"), ["2.MSG"])
                self.assertIn(b"TOVAL - Creating " + setup.output.encode()
                              + b"\\2.MSG", s.read("LOG.TXT"))

    def test_readme_commands_switch_lf_and_crlf_files_to_packets(self):
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        block = re.search(r"^ *(sed -i -e 's\|\^OUTPUT .*?/etc/ftn/toval\.cfg)$",
                          readme, re.M | re.S)
        self.assertIsNotNone(block, "the README's sed command")
        command = shlex.split(block.group(1).replace("\\\n", " "))
        with open(LINUX_CONFIG, "rb") as f:
            shipped = f.read()
        for name, text in (("CR LF", shipped),
                           ("LF", shipped.replace(b"\r\n", b"\n"))):
            with self.subTest(file=name):
                s = self.scratch()
                config = s.write("TOVAL.CFG", text)
                subprocess.run(command[:-1] + [config], check=True)
                result = h.run_toval(s, ["--check", "/C" + config])
                self.assertIn(b": PACKET is set" + CRLF, result.stdout)
                self.assertIn(b': OUTPUT = "/var/spool/ftn/toval"' + CRLF,
                              result.stdout)


class RequirePacket(SlipCase):
    def test_a_run_that_would_store_messages_is_refused(self):
        # Unverified: a run would check the values, mark the file and
        # create the log; refused, it does none of that.
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        s.write("IN/README.SDA", b"A release\r\n")
        before = s.tree()
        result = h.run_toval(s, ["--require-packet"])
        self.assertEqual(result.code, 100, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         h.reading_line(h.full_upper(setup.config)))
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertIn(b"PACKET is not set", result.stderr)
        self.assertEqual(s.tree(), before)

    def test_a_packet_run_goes_on(self):
        s = self.scratch()
        h.standard_setup(s, packet=True)
        s.write("IN/README.SDA", b"A release\r\n")
        result = h.run_toval(s, ["--require-packet", "/CTOVAL.CFG"])
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stderr, b"")
        self.assertIn(b"Adding:", result.stdout)
        self.assertEqual(len(s.listing("OUT")), 1)

class UnsearchableNames(SlipCase):
    def test_each_description_no_search_finds_is_named(self):
        s = self.scratch()
        setup = h.standard_setup(s, extra_lines=["TIC"])
        s.write("IN/GOOD.SDA", b"A good release\r\n")
        for name in ("longname-tool.sda", "TWO.DOTS.SDA", "a b.Sda",
                     "feed\r\nx.sda", "LONGNAME.TIC1", "LATE.SDAX",
                     "longname-tool.tic"):
            s.write("IN/" + name, b"Skipped\r\n")
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        rest = h.after_banner(self, result.stdout)

        def refused(name):
            return (b"        Not announced: " + name.ljust(14)
                    + b" (not an 8.3 name)" + CRLF)
        # The search's own entries first, then those it passed over, in
        # byte order of their names; control bytes shown as "?".
        expected_sda = (refused(b"TWO.DOTS.SDA") + refused(b"a b.Sda")
                        + refused(b"feed??x.sda")
                        + refused(b"longname-tool.sda"))
        self.assertIn(b"(" + setup.output.encode() + b"\\2.MSG)" + CRLF
                      + expected_sda
                      + b"Checking for .TIC files in: ", rest)
        self.assertTrue(rest.endswith(refused(b"longname-tool.tic")), rest)
        log = s.read("LOG.TXT")
        for name in (b"TWO.DOTS.SDA", b"a b.Sda", b"feed??x.sda",
                     b"longname-tool.sda", b"longname-tool.tic"):
            self.assertEqual(log.count(b"  TOVAL - Not announcing "
                                       + setup.inbound.encode() + b"\\"
                                       + name + b"  (not an 8.3 name)\r\n"),
                             1, (name, log))
        self.assertEqual(log.count(b"\r\n"), 6, log)
        self.assertEqual(s.listing("ECHO"), ["2.MSG"])


class ByteOrderMark(SlipCase):
    def test_configuration_and_description_read_as_without_it(self):
        mark = b"\xef\xbb\xbf"
        results = []
        for prefix in (b"", mark):
            s = self.scratch()
            setup = h.standard_setup(s, packet=True)
            s.write("TOVAL.CFG", prefix + h.config_bytes(*setup.lines))
            s.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
            s.write("IN/README.SDA", prefix + b"Readme 1.0\r\nText\r\n")
            result = h.run_toval(s)
            self.assertEqual(result.code, 0, result)
            packet = s.listing("OUT")
            self.assertEqual(len(packet), 1)
            results.append((result.stdout.replace(s.path.encode(), b"S")
                            .replace(s.path.upper().encode(), b"S"),
                            s.read("OUT/" + packet[0])))
        self.assertEqual(results[1], results[0])


def with_line(lines, keyword, new):
    """The lines with the one of `keyword` replaced (None drops it)."""
    return [new if line.split(" ")[0] == keyword else line
            for line in lines if new is not None
            or line.split(" ")[0] != keyword]


class SerialRecord(SlipCase):
    def test_kept_beside_the_history_when_there_is_one(self):
        for history in (False, True):
            with self.subTest(history=history):
                s = self.scratch()
                state = s.mkdir("STATE")
                extra = ["ZONE 2", "KLUDGES"]
                if history:
                    extra.append("HISTORY " + s.join("STATE", "TOVAL.HIS"))
                h.standard_setup(s, extra_lines=extra)
                s.write("IN/README.SDA", b"A release\r\n")
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(s.exists("STATE/TOVAL.SEQ"), history)
                self.assertEqual(s.exists("TOVAL.SEQ"), not history)


class Reasons(SlipCase):
    """Every fatal report and run-time error names on standard error the
    value or path concerned and why; standard output stays as it was."""

    def test_each_cause_of_an_invalid_inbound(self):
        message = "Invalid INBOUND specified in Config File"
        s0 = self.scratch()
        # 80 characters, all a setting holds: one more than a search takes.
        deep = s0.path
        while len(deep) < 70:
            deep += "/DDDDDDDD"
        deep = s0.mkdir(deep[len(s0.path) + 1:] + "/" + "E" * (79 - len(deep)))
        self.assertEqual(len(deep), 80)
        s0.mkdir("longinbound")
        cases = [
            ("missing", None, 'INBOUND "": no value'),
            ("relative", "INBOUND nodir",
             'INBOUND "nodir": relative path: No such file or directory'),
            ("trailing slash", "INBOUND %s/" % s0.path,
             'INBOUND "%s/": ends in a separator' % s0.path),
            ("quoted", 'INBOUND "%s"' % s0.path,
             'INBOUND "\"%s\"": quoted (write the path without quotes)'
             % s0.path),
            ("not 8.3", "INBOUND " + s0.join("longinbound"),
             'INBOUND "%s": not an 8.3 name: longinbound'
             % s0.join("longinbound")),
            ("too long", "INBOUND " + deep,
             'INBOUND "%s": longer than 79 characters' % deep),
            ("missing directory", "INBOUND " + s0.join("NONE"),
             'INBOUND "%s": No such file or directory' % s0.join("NONE")),
        ]
        for name, line, detail in cases:
            with self.subTest(cause=name):
                s = self.scratch()
                setup = h.standard_setup(s, verified=False)
                h.make_config(s, lines=with_line(setup.lines, "INBOUND", line),
                              verified=False)
                result = h.run_toval(s)
                self.assertEqual(result.code, 100, result)
                self.assertTrue(result.stdout.endswith(
                    h.VERIFYING_LINE + CRLF + h.report(message)), result)
                self.assertEqual(result.stderr, b"toval: %s (%s)\n" % (
                    message.encode(), detail.encode()))
                # --check gives the same reason beside the failure.
                check = h.run_toval(s, ["--check"])
                self.assertIn(b"       Fails: %s (%s)\r\n" % (
                    message.encode(), detail.encode()), check.stdout)

    def test_a_configuration_that_no_search_can_find(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("toval-main.cfg", s.read("TOVAL.CFG"))
        result = h.run_toval(s, ["/Ctoval-main.cfg"])
        self.assertEqual(result.code, 100, result)
        self.assertIn(h.report("Config File not found: TOVAL-MAIN.CFG"),
                      result.stdout)
        self.assertEqual(result.stderr.split(b"\n")[0],
                         b"toval: Config File not found: TOVAL-MAIN.CFG"
                         b" (not an 8.3 name: TOVAL-MAIN.CFG)")

    def test_log_failures_say_why(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("IN/README.SDA", b"A release\r\n")
        s.mkdir("LOG.TXT")
        result = h.run_toval(s)
        self.assertEqual(result.code, 100, result)
        self.assertIn(h.report("Could not append Logfile: " + setup.logfile),
                      result.stdout)
        self.assertEqual(result.stderr,
                         b"toval: Could not append Logfile: %s (Is a directory)"
                         b"\n" % setup.logfile.encode())

    def test_unwritable_output_logs_no_message(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("IN/README.SDA", b"A release\r\n")
        s.write("LOG.TXT", b"* 05 Jul 10:00:00  earlier line\r\n")
        s.chown_nobody()
        os.chmod(setup.output, 0o555)
        result = h.run_toval(s, as_nobody=True)
        self.assertEqual(result.code, 5, result)
        self.assertTrue(result.stdout.endswith(
            b"Runtime error 5 at WriteStoredMessage." + CRLF), result)
        self.assertEqual(result.stderr,
                         b"toval: Runtime error 5 at WriteStoredMessage. (%s: "
                         b"Permission denied)\n" % setup.output.encode())
        log = s.read("LOG.TXT")
        self.assertNotIn(b"Creating", log)
        self.assertTrue(log.endswith(b"  TOVAL - Run ended: Runtime error 5 at"
                                     b" WriteStoredMessage. (exit 5)\r\n"),
                        log)
        self.assertEqual(s.listing("ECHO"), [])


class RunAsRoot(SlipCase):
    """A run by hand as root in directories of the mailer's user leaves
    every file it creates to that user, so that the user's next run goes
    on; --check, as that user, says what they may not use."""

    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_files_a_root_run_creates_stay_the_users(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.scratch()
                # Unverified: the check creates the log, then the run adds
                # the messages and the record of message serials.
                setup = h.standard_setup(s, packet=packet, verified=False,
                                         extra_lines=["ZONE 2", "KLUDGES"])
                s.write("IN/AAA.SDA", b"First\r\n")
                s.chown_nobody()
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                made = [rel for rel in s.tree() if not rel.startswith("IN")
                        and rel not in ("TOVAL.CFG", "SDN", "ECHO", "OUT")]
                self.assertGreaterEqual(len(made), 3, made)  # log, record, output
                for rel in made:
                    st = os.lstat(s.join(rel))
                    self.assertEqual((st.st_uid, st.st_gid),
                                     (h.NOBODY, h.NOBODY), rel)
                os.rename(s.join("IN/AAA.SDA"), s.join("AAA.OLD"))
                s.write("IN/BBB.SDA", b"Second\r\n")
                os.lchown(s.join("IN/BBB.SDA"), h.NOBODY, h.NOBODY)
                later = h.run_toval(s, ["/CTOVAL.CFG"], as_nobody=True,
                                    clock="2026-07-06 14:06:10")
                self.assertEqual(later.code, 0, later)
                self.assertEqual(later.stderr, b"")
                self.assertIn(b"(BBB.SDA)" if not packet else b"BBB.SDA",
                              s.read("LOG.TXT"))

    def test_check_asks_as_the_user_who_runs_it(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("LOG.TXT", b"")
        s.chown_nobody()
        # Readable and searchable by nobody but not writable; an inbound
        # and a log nobody may not touch.
        os.chmod(setup.output, 0o555)
        os.chmod(setup.inbound, 0o700)
        os.chown(setup.inbound, 0, 0)
        os.chmod(setup.logfile, 0o444)
        result = h.run_toval(s, ["--check"], as_nobody=True)
        self.assertEqual(result.code, 100, result)

        def failure(message, keyword, path, why):
            return (b'       Fails: %s (%s "%s": %s)\r\n'
                    % (message, keyword, path.encode(), why))
        self.assertIn(
            failure(b"LOGFILE cannot be written by this user", b"LOGFILE",
                    setup.logfile, b"Permission denied")
            + failure(b"OUTPUT cannot be written by this user", b"OUTPUT",
                      setup.output, b"Permission denied")
            + failure(b"INBOUND cannot be read by this user", b"INBOUND",
                      setup.inbound, b"Permission denied")
            + b"       Config File fails the check.\r\n", result.stdout)
        # As root, who may, it passes.
        self.assertEqual(h.run_toval(s, ["--check"]).code, 0)


class BatchStep(SlipCase):
    """The batch step's own slips: a stray option, a tosser behind a
    configuration that lost PACKET, a lock file made by root, a lock that
    is held; each with its own exit status."""

    def lay_out(self, s=None):
        s = s or self.scratch()
        # A copy the unprivileged user can read wherever the clone lies.
        with open(BATCH_STEP, "rb") as f:
            self.batch_step = s.write("STEP.SH", f.read())
        self.calls = s.join("CALLS.TXT")
        # A stand-in for toval and the tosser: each notes its arguments.
        self.stub = s.write("STUB.SH", "#!/bin/sh\necho \"$0 $*\" >>%s\n"
                            % self.calls)
        os.chmod(self.stub, 0o755)
        s.write("CALLS.TXT", b"")
        os.chmod(self.calls, 0o666)
        return s

    def step(self, s, args=(), env=None, as_nobody=False):
        settings = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "TOVAL": self.stub,
                    "TOVAL_CONFIG": s.join("TOVAL.CFG"),
                    "TOVAL_LOCK": s.join("toval.lock"), "TOVAL_LOCK_WAIT": "0"}
        settings.update(env or {})
        command = ["/bin/sh", self.batch_step] + list(args)
        if as_nobody:
            command = ["setpriv", "--reuid=%d" % h.NOBODY,
                       "--regid=%d" % h.NOBODY, "--clear-groups"] + command
        return subprocess.run(command, cwd=s.path, env=settings,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=h.TIMEOUT)

    def calls_made(self):
        with open(self.calls) as f:
            return f.read().splitlines()

    def test_help_and_unknown_arguments_run_nothing(self):
        s = self.lay_out()
        result = self.step(s, ["--help"], env={"TOVAL_TOSS": self.stub})
        self.assertEqual(result.returncode, 0, result)
        self.assertTrue(result.stdout.startswith(b"Usage: toval-after-mail"),
                        result)
        self.assertIn(b"toval-after-mail(1)", result.stdout)
        for args, shown in ((["--frobnicate"], b'unknown option "--frobnicate"'),
                            (["-h"], b'unknown option "-h"'),
                            (["now"], b'unexpected argument "now"')):
            with self.subTest(args=args):
                result = self.step(s, args, env={"TOVAL_TOSS": self.stub})
                self.assertEqual(result.returncode, 64, result)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"toval-after-mail: " + shown
                                 + b" (see toval-after-mail --help); nothing"
                                 b" done\n")
        self.assertEqual(self.calls_made(), [])
        self.assertFalse(s.exists("toval.lock"))

    def test_a_tosser_makes_toval_require_a_packet(self):
        s = self.lay_out()
        self.assertEqual(self.step(s).returncode, 0)
        self.assertEqual(self.step(s, env={"TOVAL_TOSS": self.stub + " TOSS"})
                         .returncode, 0)
        config = "/C" + s.join("TOVAL.CFG")
        self.assertEqual(self.calls_made(), [
            "%s %s" % (self.stub, config),
            "%s --require-packet %s" % (self.stub, config),
            "%s TOSS" % self.stub])

    def test_a_stored_configuration_behind_a_tosser_fails_loudly(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        self.lay_out(s)
        s.write("IN/README.SDA", b"A release\r\n")
        result = self.step(s, env={"TOVAL": h.BINARY, "TOVAL_TOSS": "true"})
        self.assertEqual(result.returncode, 100, result)
        self.assertIn(b"PACKET is not set", result.stderr)
        self.assertEqual(s.listing("ECHO"), [])
        self.assertEqual(s.listing("IN"), ["README.SDA"])

    @unittest.skipUnless(os.geteuid() == 0, "needs root")
    def test_a_lock_file_made_by_root_serves_the_user(self):
        for made_by_root_before in (False, True):
            with self.subTest(made_by_root_before=made_by_root_before):
                s = self.lay_out()
                s.chown_nobody()
                lock = s.join("toval.lock")
                if made_by_root_before:
                    # As a step of an older version left it.
                    s.write("toval.lock", b"")
                    os.chmod(lock, 0o644)
                    self.assertEqual(self.step(s, as_nobody=True).returncode,
                                     0)
                result = self.step(s)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(os.stat(lock).st_uid, h.NOBODY)
                result = self.step(s, as_nobody=True)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(result.stderr, b"")

    def test_lock_held_or_no_regular_file(self):
        s = self.lay_out()
        with open(s.join("toval.lock"), "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            result = self.step(s)
        self.assertEqual(result.returncode, 75, result)
        self.assertIn(b"still held after 0 s; nothing done", result.stderr)
        os.remove(s.join("toval.lock"))
        os.mkfifo(s.join("toval.lock"))
        result = self.step(s)
        self.assertEqual(result.returncode, 73, result)
        self.assertIn(b"is not a regular file; nothing done", result.stderr)
        self.assertEqual(self.calls_made(), [])


if __name__ == "__main__":
    unittest.main()
