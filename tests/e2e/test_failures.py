"""Foreseen failures: the fatal report, the verified mark, the check."""

import os
import unittest

import harness as h
from harness import CRLF
from expected import run_ended

UNVERIFIED_MARKS = ((2026, 6, 1, 3, 2, 2), (2026, 6, 1, 3, 2, 3))
REPORT_SECONDS = 0.5


def replace_line(lines, keyword, new):
    """The lines with the one starting with keyword replaced (None drops it)."""
    out = []
    for line in lines:
        if line.split(" ")[0] == keyword:
            if new is not None:
                out.append(new)
        else:
            out.append(line)
    return out


class FailureCase(unittest.TestCase):
    def scratch(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        return s

    def assertUnverified(self, s, rel="TOVAL.CFG"):
        self.assertIn(s.stamp(rel), UNVERIFIED_MARKS)

    def assertUnchangedBut(self, before, after, changed=(), created=()):
        """No entry differs but the named ones; only `created` is new."""
        for rel in changed:
            before.pop(rel, None)
            after.pop(rel, None)
        for rel in created:
            after.pop(rel, None)
        self.assertEqual(after, before)

    def checked_run(self, s, lines):
        """Writes an unverified configuration of `lines` and runs in s."""
        config = h.make_config(s, lines=lines, verified=False)
        return h.run_toval(s), config


class ReportLayout(FailureCase):
    def test_exact_bytes_of_a_report(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        result, config = self.checked_run(
            s, replace_line(setup.lines, "NET", "NET 0"))
        self.assertEqual(result.code, 100, result)
        self.assertEqual(
            h.after_banner(self, result.stdout),
            CRLF + b"       Reading Config File: " + h.full_upper(config) + CRLF
            + b"       Config File updated, Verifying information....." + CRLF
            + b"\r\nTOVAL - General Failure Error:\r\n"
            + b"        Invalid NET specified in Config File\r\n"
            + b"        Please refer to the documentation about this item.\r\n"
            + b"\r\n")
        self.assertGreaterEqual(result.elapsed, REPORT_SECONDS)
        self.assertUnverified(s)


class CheckMessages(FailureCase):
    # (name, change to the standard lines, message, log file created)
    @staticmethod
    def cases(join):
        missing = join("NODIR")
        return [
            ("no SYSOP", [("SYSOP", None)],
             "SYSOP not defined in Config File", False),
            ("SYSOP alone", [("SYSOP", "SYSOP")],
             "SYSOP not defined in Config File", False),
            ("NET 0", [("NET", "NET 0")],
             "Invalid NET specified in Config File", False),
            ("NET not a number", [("NET", "NET one")],
             "Invalid NET specified in Config File", False),
            ("NET with trailing blank", [("NET", "NET 170 ")],
             "Invalid NET specified in Config File", False),
            ("no NET", [("NET", None)],
             "Invalid NET specified in Config File", False),
            ("NEXTNET 0", [("NEXTNET", "NEXTNET 0")],
             "Invalid NEXTNET specified in Config File", False),
            ("LOGFILE without dot", [("LOGFILE", "LOGFILE " + join("LOGTXT"))],
             "Invalid LOGFILE specified in Config File", False),
            ("LOGFILE in missing directory",
             [("LOGFILE", "LOGFILE " + os.path.join(missing, "LOG.TXT"))],
             "Invalid LOGFILE specified in Config File", False),
            # A long name would be invisible to the log's existence test.
            ("LOGFILE outside the 8.3 view",
             [("LOGFILE", "LOGFILE " + join("toval-activity.log"))],
             "Invalid LOGFILE specified in Config File", False),
            ("no LOGFILE", [("LOGFILE", None)],
             "Invalid LOGFILE specified in Config File", False),
            ("OUTPUT missing", [("OUTPUT", "OUTPUT " + missing)],
             "Invalid OUTPUT specified in Config File", True),
            ("INBOUND missing", [("INBOUND", "INBOUND " + missing)],
             "Invalid INBOUND specified in Config File", True),
            ("SDN_DIR missing", [("SDN_DIR", "SDN_DIR " + missing)],
             "Invalid SDN_DIR specified in Config File", True),
            ("no SDN_DIR", [("SDN_DIR", None)],
             "Invalid SDN_DIR specified in Config File", True),
            # Only the first faulty value in check order is reported.
            ("SYSOP, NET, NEXTNET and INBOUND",
             [("SYSOP", None), ("NET", "NET 0"), ("NEXTNET", "NEXTNET 0"),
              ("INBOUND", "INBOUND " + missing)],
             "SYSOP not defined in Config File", False),
            ("NET and NEXTNET", [("NET", "NET 0"), ("NEXTNET", "NEXTNET x")],
             "Invalid NET specified in Config File", False),
            ("LOGFILE and OUTPUT",
             [("LOGFILE", "LOGFILE " + join("LOGTXT")),
              ("OUTPUT", "OUTPUT " + missing)],
             "Invalid LOGFILE specified in Config File", False),
            ("OUTPUT, INBOUND and SDN_DIR",
             [("OUTPUT", "OUTPUT " + missing), ("INBOUND", "INBOUND " + missing),
              ("SDN_DIR", "SDN_DIR " + missing)],
             "Invalid OUTPUT specified in Config File", True),
        ]

    def test_each_check_in_order(self):
        count = len(self.cases(os.path.join))
        for index in range(count):
            s = self.scratch()
            setup = h.standard_setup(s, verified=False)
            name, changes, message, log_created = self.cases(s.join)[index]
            with self.subTest(case=name):
                lines = setup.lines
                for keyword, new in changes:
                    lines = replace_line(lines, keyword, new)
                config = h.make_config(s, lines=lines, verified=False)
                before = s.tree()
                result = h.run_toval(s)
                self.assertEqual(result.code, 100, result)
                self.assertEqual(
                    h.after_banner(self, result.stdout),
                    h.reading_line(h.full_upper(config)) + h.VERIFYING_LINE
                    + CRLF + h.report(message))
                self.assertGreaterEqual(result.elapsed, REPORT_SECONDS)
                self.assertUnverified(s)
                self.assertEqual(s.read("TOVAL.CFG"), h.config_bytes(*lines))
                self.assertEqual(os.path.exists(setup.logfile), log_created)
                if log_created:
                    # The check made the log; the run's end is its one line.
                    self.assertEqual(s.read("LOG.TXT"),
                                     run_ended(message.encode(), 100))
                self.assertUnchangedBut(before, s.tree(), changed=["TOVAL.CFG"],
                                        created=["LOG.TXT"])

    def test_log_file_named_as_directory_fails_the_check(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        s.mkdir("LOG.DIR")
        lines = replace_line(setup.lines, "LOGFILE", "LOGFILE " + s.join("LOG.DIR"))
        result, config = self.checked_run(s, lines)
        self.assertEqual(result.code, 100, result)
        self.assertTrue(result.stdout.endswith(
            h.VERIFYING_LINE + CRLF
            + h.report("Invalid LOGFILE specified in Config File")))
        self.assertEqual(s.listing("LOG.DIR"), [])
        self.assertUnverified(s)

    def test_failed_check_runs_again_next_time(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        lines = replace_line(setup.lines, "SYSOP", None)
        h.make_config(s, lines=lines, verified=False)
        for _ in range(2):
            result = h.run_toval(s)
            self.assertEqual(result.code, 100, result)
            self.assertTrue(result.stdout.endswith(
                h.VERIFYING_LINE + CRLF
                + h.report("SYSOP not defined in Config File")))
            self.assertUnverified(s)


class PassingCheck(FailureCase):
    def test_pass_writes_verified_mark_and_creates_empty_log(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        before = s.tree()
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         h.reading_line(h.full_upper(setup.config))
                         + h.VERIFYING_LINE + CRLF + h.scan_line(setup.inbound))
        self.assertEqual(s.stamp("TOVAL.CFG"), (2026, 6, 1, 0, 0, 0))
        self.assertEqual(s.read("LOG.TXT"), b"")
        self.assertUnchangedBut(before, s.tree(), changed=["TOVAL.CFG"],
                                created=["LOG.TXT"])
        # The next run finds the verified mark and checks nothing.
        again = h.run_toval(s)
        self.assertEqual(again.code, 0, again)
        self.assertNotIn(h.VERIFYING_LINE, again.stdout)
        self.assertEqual(s.stamp("TOVAL.CFG"), (2026, 6, 1, 0, 0, 0))

    def test_values_that_pass(self):
        cases = {
            "OUTPUT names a plain file": lambda s, lines: replace_line(
                lines, "OUTPUT", "OUTPUT " + s.write("PLAIN.TXT", b"x")),
            "NODE and NEXTNODE 0": lambda s, lines: replace_line(
                replace_line(lines, "NODE", "NODE 0"), "NEXTNODE", "NEXTNODE 0"),
            "negative NET and NEXTNET": lambda s, lines: replace_line(
                replace_line(lines, "NET", "NET -5"), "NEXTNET", "NEXTNET -170"),
            "lower-case keywords": lambda s, lines: [
                line.split(" ", 1)[0].lower() + " " + line.split(" ", 1)[1]
                for line in lines],
            "comments and unknown words": lambda s, lines: (
                ["; a comment", "", "   ", "FOO bar", ";SYSOP"] + lines),
        }
        for name, change in cases.items():
            with self.subTest(case=name):
                s = self.scratch()
                setup = h.standard_setup(s, verified=False)
                result, _ = self.checked_run(s, change(s, setup.lines))
                self.assertEqual(result.code, 0, result)
                self.assertIn(h.VERIFYING_LINE, result.stdout)
                self.assertTrue(result.stdout.endswith(h.scan_line(setup.inbound)))
                self.assertEqual(s.stamp("TOVAL.CFG"), (2026, 6, 1, 0, 0, 0))

    def test_existing_log_file_is_left_as_it_is(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        s.write("LOG.TXT", b"* 01 Jun 10:00:00  old line\r\n\x1a")
        s.set_stamp("LOG.TXT", 2026, 5, 1, 10, 0, 0)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(s.read("LOG.TXT"), b"* 01 Jun 10:00:00  old line\r\n\x1a")
        self.assertEqual(s.stamp("LOG.TXT"), (2026, 5, 1, 10, 0, 0))

    def test_verified_configuration_is_not_checked(self):
        s = self.scratch()
        h.standard_setup(s)
        lines = ["NET 0", "LOGFILE nodot", "OUTPUT /nowhere", "INBOUND /nowhere"]
        h.make_config(s, lines=lines, verified=True)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertNotIn(h.VERIFYING_LINE, result.stdout)
        self.assertTrue(result.stdout.endswith(h.scan_line("/nowhere")))
        self.assertEqual(s.stamp("TOVAL.CFG"), h.VERIFIED_STAMP)
        self.assertFalse(os.path.exists(s.join("nodot")))


class VerifiedMark(FailureCase):
    def test_mark_read_at_two_second_resolution(self):
        # 00:00:01 reads as 00:00:00 and counts as verified; 00:00:02 not.
        for second, verified in ((1, True), (2, False)):
            with self.subTest(second=second):
                s = self.scratch()
                setup = h.standard_setup(s)
                lines = replace_line(setup.lines, "SYSOP", None)
                h.make_config(s, lines=lines)
                s.set_stamp("TOVAL.CFG", 2026, 6, 1, 0, 0, second)
                result = h.run_toval(s)
                if verified:
                    self.assertEqual(result.code, 0, result)
                    self.assertNotIn(h.VERIFYING_LINE, result.stdout)
                    self.assertEqual(s.stamp("TOVAL.CFG"), (2026, 6, 1, 0, 0, 1))
                else:
                    self.assertEqual(result.code, 100, result)
                    self.assertTrue(result.stdout.endswith(
                        h.VERIFYING_LINE + CRLF
                        + h.report("SYSOP not defined in Config File")))
                    self.assertUnverified(s)

    def test_other_times_of_day_are_unverified(self):
        for time_of_day in ((12, 0, 0), (0, 1, 0), (1, 0, 0), (23, 59, 58)):
            with self.subTest(time=time_of_day):
                s = self.scratch()
                setup = h.standard_setup(s)
                s.set_stamp("TOVAL.CFG", 2025, 12, 31, *time_of_day)
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                self.assertIn(h.VERIFYING_LINE, result.stdout)
                self.assertEqual(s.stamp("TOVAL.CFG"), (2025, 12, 31, 0, 0, 0))

    def test_read_only_configuration_still_takes_the_mark(self):
        for as_nobody in (False, True):
            for failing in (False, True):
                with self.subTest(as_nobody=as_nobody, failing=failing):
                    s = self.scratch()
                    setup = h.standard_setup(s, verified=False)
                    if failing:
                        h.make_config(s, lines=replace_line(setup.lines, "NET", "NET 0"),
                                      verified=False)
                    if as_nobody:
                        s.chown_nobody()
                    os.chmod(s.join("TOVAL.CFG"), 0o444)
                    result = h.run_toval(s, as_nobody=as_nobody)
                    self.assertEqual(result.code, 100 if failing else 0, result)
                    if failing:
                        self.assertUnverified(s)
                    else:
                        self.assertEqual(s.stamp("TOVAL.CFG"), (2026, 6, 1, 0, 0, 0))
                    self.assertEqual(os.stat(s.join("TOVAL.CFG")).st_mode & 0o777,
                                     0o444)

    def test_stamp_that_cannot_be_set_is_not_reported(self):
        # A configuration readable by the run but owned by someone else: the
        # mark cannot be written, and that alone ends nothing.
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        os.chmod(s.join("TOVAL.CFG"), 0o644)
        os.chmod(s.path, 0o777)
        result = h.run_toval(s, as_nobody=True)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         h.reading_line(h.full_upper(setup.config))
                         + h.VERIFYING_LINE + CRLF + h.scan_line(setup.inbound))
        self.assertEqual(s.stamp("TOVAL.CFG"), h.UNVERIFIED_STAMP)


class PacketRule(FailureCase):
    MESSAGE = "AREA and/or ORIGIN not found with PACKET enabled."

    def test_packet_without_area_or_origin(self):
        for dropped in (["AREANAME"], ["ORIGIN"], ["AREANAME", "ORIGIN"]):
            for verified in (True, False):
                with self.subTest(dropped=dropped, verified=verified):
                    s = self.scratch()
                    setup = h.standard_setup(s, packet=True)
                    lines = setup.lines
                    for keyword in dropped:
                        lines = replace_line(lines, keyword, None)
                    config = h.make_config(s, lines=lines, verified=verified)
                    before = s.tree()
                    result = h.run_toval(s)
                    self.assertEqual(result.code, 100, result)
                    # The rule comes before the mark is looked at: no
                    # verifying line.
                    self.assertEqual(h.after_banner(self, result.stdout),
                                     h.reading_line(h.full_upper(config))
                                     + h.report(self.MESSAGE))
                    self.assertUnverified(s)
                    self.assertUnchangedBut(before, s.tree(), changed=["TOVAL.CFG"])

    def test_packet_keyword_forms(self):
        # "PACKET" followed by blanks, tabs or a remark is the keyword.
        for line, fails in (("PACKET   ", True), ("PACKET\t", True),
                            ("PACKET on", True), ("packet", True),
                            ("PACKETS", False)):
            with self.subTest(line=line):
                s = self.scratch()
                setup = h.standard_setup(s)
                h.make_config(s, lines=setup.lines + [line])
                result = h.run_toval(s)
                self.assertEqual(result.code, 100 if fails else 0, result)
                self.assertEqual(result.stdout.endswith(h.report(self.MESSAGE)),
                                 fails)

    def test_stored_mode_needs_neither(self):
        s = self.scratch()
        setup = h.standard_setup(s, verified=False)
        self.assertFalse(any(l.startswith(("AREANAME", "ORIGIN")) for l in setup.lines))
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)


class ConfigFileMissingOrUnreadable(FailureCase):
    def test_switch_to_missing_file_gives_two_reports(self):
        cases = [("/Cnowhere.cfg", "NOWHERE.CFG"),
                 ("/cNowhere.Cfg", "NOWHERE.CFG"),
                 ("/c/tmp/nodir/x.cfg", "/TMP/NODIR/X.CFG")]
        for argument, shown in cases:
            with self.subTest(argument=argument):
                s = self.scratch()
                before = s.tree()
                result = h.run_toval(s, args=[argument])
                self.assertEqual(result.code, 100, result)
                self.assertEqual(h.after_banner(self, result.stdout),
                                 CRLF + h.report("Config File not found: " + shown)
                                 + h.report("File Access Denied to ConfigFile!"))
                # Four beeps: two for each report.
                self.assertGreaterEqual(result.elapsed, 2 * REPORT_SECONDS)
                self.assertEqual(s.tree(), before)

    def test_unreadable_configuration(self):
        for args in ((), ("/C" + "TOVAL.CFG",)):
            with self.subTest(args=args):
                s = self.scratch()
                setup = h.standard_setup(s, verified=False)
                s.chown_nobody()
                os.chmod(setup.config, 0)
                before = s.tree()
                result = h.run_toval(s, args=args, as_nobody=True)
                self.assertEqual(result.code, 100, result)
                shown = h.full_upper(setup.config)
                self.assertEqual(
                    h.after_banner(self, result.stdout),
                    (CRLF if args else b"") + h.reading_line(shown)
                    + h.report(b"Unable to read ConfigFile: " + shown)
                    + h.report("File Access Denied to ConfigFile!"))
                self.assertGreaterEqual(result.elapsed, 2 * REPORT_SECONDS)
                self.assertEqual(s.stamp("TOVAL.CFG"), h.UNVERIFIED_STAMP)
                self.assertEqual(s.tree(), before)


class LogFailures(FailureCase):
    """A verified configuration whose log file cannot be written."""

    def announce_one(self, s, setup, as_nobody=False):
        s.write("IN/README.SDA", b"A release\r\nSome words.\r\n")
        if as_nobody:
            s.chown_nobody()
        self.before = s.tree()
        return h.run_toval(s, as_nobody=as_nobody)

    def expect_report(self, s, setup, result, message):
        self.assertEqual(result.code, 100, result)
        self.assertUnchangedBut(self.before, s.tree(), changed=["TOVAL.CFG"])
        self.assertEqual(h.after_banner(self, result.stdout),
                         h.reading_line(h.full_upper(setup.config))
                         + h.scan_line(setup.inbound) + h.report(message))
        self.assertEqual(s.listing("ECHO"), [])
        self.assertUnverified(s)

    def test_log_in_missing_directory(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        logfile = s.join("NODIR", "LOG.TXT")
        h.make_config(s, lines=replace_line(setup.lines, "LOGFILE", "LOGFILE " + logfile))
        result = self.announce_one(s, setup)
        self.expect_report(s, setup, result, "Unable to Create log file: " + logfile)
        self.assertFalse(os.path.exists(s.join("NODIR")))

    def test_log_named_as_directory(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.mkdir("LOG.TXT")
        result = self.announce_one(s, setup)
        self.expect_report(s, setup, result, "Could not append Logfile: " + setup.logfile)
        self.assertEqual(s.listing("LOG.TXT"), [])

    def test_read_only_log(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("LOG.TXT", b"* 01 Jun 10:00:00  old line\r\n")
        os.chmod(setup.logfile, 0o444)
        result = self.announce_one(s, setup, as_nobody=True)
        self.expect_report(s, setup, result, "Could not append Logfile: " + setup.logfile)
        self.assertEqual(s.read("LOG.TXT"), b"* 01 Jun 10:00:00  old line\r\n")


class UnreadableDescription(FailureCase):
    def test_unreadable_sda_halts_the_run(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("IN/README.SDA", b"A release\r\nSome words.\r\n")
        s.write("IN/README.SDN", b"archive")
        s.chown_nobody()
        os.chmod(s.join("IN", "README.SDA"), 0)
        before = s.tree()
        result = h.run_toval(s, as_nobody=True)
        self.assertEqual(result.code, 100, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         h.reading_line(h.full_upper(setup.config))
                         + h.scan_line(setup.inbound)
                         + h.report("Unable to read SDA files! Program halted."))
        self.assertUnverified(s)
        self.assertUnchangedBut(before, s.tree(), changed=["TOVAL.CFG"])


class BrokenStandardOutput(FailureCase):
    def test_full_device_and_closed_pipe_give_101(self):
        s = self.scratch()
        h.standard_setup(s)
        before = s.tree()
        with open("/dev/full", "wb") as full:
            result = h.run_toval(s, stdout=full)
        self.assertEqual(result.code, 101, result)
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = h.run_toval(s, stdout=write_end)
        finally:
            os.close(write_end)
        # A closed pipe is a failed write, not a death by signal.
        self.assertEqual(result.code, 101, result)
        self.assertEqual(s.tree(), before)


if __name__ == "__main__":
    unittest.main()
