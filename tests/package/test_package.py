"""The Debian package: built with cpack from the build tree, checked by
lintian, unpacked into a scratch root, and its program and batch script
run on the bundled example as a sysop would after installing it.

Ends with 77 (skipped) when a tool that builds or unpacks the package is
missing; fails on everything else.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
os.environ.setdefault("TOVAL_BINARY", "")  # set to the unpacked program below

import harness as h  # noqa: E402
from fido_parse import parse_stored  # noqa: E402

SKIPPED = 77
BUILD_DIR = os.environ.get("TOVAL_BUILD_DIR", "")
CPACK = os.environ.get("TOVAL_CPACK") or shutil.which("cpack")
TOOLS = {
    "cpack": CPACK,
    "dpkg-deb": shutil.which("dpkg-deb"),
    "dpkg-shlibdeps (package dpkg-dev)": shutil.which("dpkg-shlibdeps"),
    "file": shutil.which("file"),
    "objdump (package binutils)": shutil.which("objdump"),
    "readelf (package binutils)": shutil.which("readelf"),
    "lintian": shutil.which("lintian"),
    "logrotate": shutil.which("logrotate"),
}

DOC = "usr/share/doc/toval"
BATCH_STEP = "usr/bin/toval-after-mail"
CONFFILES = ["etc/ftn/toval.cfg", "etc/logrotate.d/toval"]
INSTALLED = [
    ("usr/bin/toval", True),
    (BATCH_STEP, True),
    ("usr/share/man/man1/toval.1.gz", False),
    ("usr/share/man/man1/toval-after-mail.1.gz", False),
    (DOC + "/README.md", False),
    (DOC + "/copyright", False),
    (DOC + "/changelog.gz", False),
    (DOC + "/toval.cfg", False),
    (DOC + "/examples/TOVAL.CFG", False),
    (DOC + "/examples/IN/BBSLIST.SDA", False),
    (DOC + "/examples/SDN/ECHOSTAT.SDN", False),
] + [(name, False) for name in CONFFILES]

# What the example's TOVAL.CFG gives every announcement.
DATE = b"06 Jul 26  14:05:09"
HEADING = [
    b"AREA: SDNFILES",
    b"                                    Estimated Download Times at:",
    b"   File Name      File Size        1200 Baud  2400 Baud  9600 Baud",
    b"   -------------  ---------------  ---------  ---------  ---------",
]
TABLE_END = [b"   " + b"-" * 63, b""]
CLOSING = [b"", b"--- TOVAL v1.11",
           b" * Origin: The Example BBS - Anytown, 555-0100 (170/1)"]


def row(name, size, minutes):
    """A file table line: name in 15, size in 7, " Bytes      ", and the
    three estimates in 11 each, behind three blanks."""
    cells = [name.ljust(15), size.ljust(7), b" Bytes      "]
    cells += [m.ljust(11) for m in minutes]
    return b"   " + b"".join(cells)


# Each example release: its message, subject and the file table rows.
RELEASES = [
    ("2.MSG", "BBSLIST.SDA", b"BBSList 4.2 - Regional BBS listing for Net 170",
     [row(b"BBSLIST.SDN", b"4630", [b"0.68", b"0.34", b"0.08"])]),
    ("3.MSG", "DOORKIT.SDA",
     b"DoorKit 1.0 - Toolkit for writing BBS doors in Pascal",
     [b"   *** File Not Yet Available *** "]),
    ("4.MSG", "ECHOSTAT.SDA", b"EchoStat 2.3 - Echomail traffic statistics",
     [row(b"ECHOSTAT.SDN", b"11004", [b"1.62", b"0.80", b"0.19"])]),
]


def description_lines(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")[:-1]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="toval-package-")
        out = os.path.join(cls.work, "out")
        subprocess.run(
            [CPACK, "-G", "DEB",
             "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
             "-B", out],
            cwd=cls.work, check=True, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT)
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.toval = os.path.join(cls.root, "usr/bin/toval")
        cls.example = os.path.join(cls.root, DOC, "examples")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True,
                              stdout=subprocess.PIPE).stdout.decode().strip()

    def scratch_copy(self):
        """The installed example in a fresh /tmp/TVnnnnnn with ECHO/."""
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        shutil.copytree(self.example, s.path, dirs_exist_ok=True)
        s.mkdir("ECHO")
        return s

    def test_control_fields(self):
        self.assertEqual(os.path.basename(self.deb),
                         "toval_1.11_%s.deb" % self.field("Architecture"))
        self.assertEqual(self.field("Package"), "toval")
        self.assertEqual(self.field("Version"), "1.11")
        self.assertEqual(self.field("Section"), "mail")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>]+>$")
        description = self.field("Description")
        self.assertTrue(description.startswith(
            "announce incoming SDN releases"))
        self.assertIn("Maintainer field is a placeholder", description)
        # Computed from the program: the C library at least.
        self.assertRegex(self.field("Depends"), r"(^|, )libc6 \(>= [0-9.]+\)")

    def test_installed_files(self):
        for rel, executable in INSTALLED:
            with self.subTest(path=rel):
                full = os.path.join(self.root, rel)
                self.assertTrue(os.path.isfile(full))
                self.assertEqual(os.access(full, os.X_OK), executable)
        with open(os.path.join(self.root, DOC, "toval.cfg"), "rb") as f:
            config = f.read()
        # The annotated file keeps its CR LF lines, for DOS editors too.
        self.assertEqual(config.count(b"\n"), config.count(b"\r\n"))
        # The conffile is the annotated configuration itself.
        with open(os.path.join(self.root, "etc/ftn/toval.cfg"), "rb") as f:
            self.assertEqual(f.read(), config)
        control = os.path.join(self.work, "control")
        subprocess.run(["dpkg-deb", "-e", self.deb, control], check=True)
        with open(os.path.join(control, "conffiles")) as f:
            self.assertEqual(f.read().split(), ["/" + n for n in CONFFILES])
        # Nothing that runs is left among the documents.
        for top, _, names in os.walk(os.path.join(self.root, DOC)):
            for name in names:
                with self.subTest(document=name):
                    self.assertFalse(os.access(os.path.join(top, name),
                                               os.X_OK))

    def test_maintainer_scripts_make_the_directories_and_purge_the_logs(self):
        control = os.path.join(self.work, "scripts")
        subprocess.run(["dpkg-deb", "-e", self.deb, control], check=True)
        root = tempfile.mkdtemp(prefix="toval-dpkg-root-", dir=self.work)
        env = dict(os.environ, DPKG_ROOT=root)
        subprocess.run([os.path.join(control, "postinst"), "configure"],
                       env=env, check=True)
        try:
            import pwd
            ftn = pwd.getpwnam("ftn").pw_uid
        except KeyError:
            ftn = 0  # without the mailer's user the directories stay root's
        for rel in ("var/spool/ftn/toval", "var/spool/ftn/sda-done",
                    "var/lib/ftn"):
            with self.subTest(directory=rel):
                full = os.path.join(root, rel)
                self.assertTrue(os.path.isdir(full))
                self.assertEqual(os.stat(full).st_uid, ftn)
        logs = os.path.join(root, "var/log/binkd")
        os.makedirs(logs)
        for name in ("toval.log", "toval.log.1", "toval.log.2.gz",
                     "TOVAL.SEQ", "binkd"):
            with open(os.path.join(logs, name), "w"):
                pass
        subprocess.run([os.path.join(control, "postrm"), "remove"], env=env,
                       check=True)
        self.assertEqual(len(os.listdir(logs)), 5)
        subprocess.run([os.path.join(control, "postrm"), "purge"], env=env,
                       check=True)
        self.assertEqual(sorted(os.listdir(logs)), ["TOVAL.SEQ", "binkd"])

    def test_lintian_finds_nothing(self):
        """Errors, warnings and the informational tags, among them the
        hardening (PIE, relro, bind-now, fortify) and stripping ones."""
        result = subprocess.run(
            ["lintian", "--display-info", "--tag-display-limit", "0",
             self.deb], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            timeout=240)
        tags = [line for line in result.stdout.decode().splitlines()
                if re.match(r"^[EWI]: ", line)]
        self.assertEqual(tags, [], result.stdout.decode())
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def test_program_is_hardened_and_stripped(self):
        program = os.path.join(self.root, "usr/bin/toval")
        def readelf(*options):
            return subprocess.run(["readelf", "-W", *options, program],
                                  check=True, stdout=subprocess.PIPE,
                                  env=dict(os.environ, LC_ALL="C")
                                  ).stdout.decode()
        header, dynamic = readelf("-h"), readelf("-d")
        segments, sections = readelf("-l"), readelf("-S")
        symbols = readelf("--dyn-syms")
        checks = {
            "PIE": "DYN (Position-Independent Executable" in header
                   and re.search(r"FLAGS_1.*\bPIE\b", dynamic),
            "relro": "GNU_RELRO" in segments,
            "bind-now": re.search(r"\(FLAGS\).*\bBIND_NOW\b", dynamic),
            "fortify": re.search(r"\b__\w+_chk\b", symbols),
            "stack protector": "__stack_chk_fail" in symbols,
            "no symbol table": " .symtab " not in sections,
            "no compiler notes": " .comment " not in sections,
        }
        for name, passed in checks.items():
            with self.subTest(check=name):
                self.assertTrue(passed)

    def test_changelog_names_this_version(self):
        with open(os.path.join(self.root, DOC, "changelog.gz"), "rb") as f:
            packed = f.read()
        # gzip -n: no file name and no time stamp in the header.
        self.assertEqual(packed[3] & 0x08, 0)
        self.assertEqual(packed[4:8], b"\0\0\0\0")
        first = gzip.decompress(packed).decode().splitlines()[0]
        self.assertEqual(first, "toval (%s) unstable; urgency=medium"
                         % self.field("Version"))

    def test_logrotate_rotates_the_configured_log(self):
        with open(os.path.join(self.root, "etc/logrotate.d/toval")) as f:
            rules = f.read()
        with open(os.path.join(self.root, "etc/ftn/toval.cfg"), "rb") as f:
            log = re.search(rb"^LOGFILE (\S+)\r$", f.read(), re.M).group(1)
        self.assertIn("\n%s {\n" % log.decode(), rules)

        # The same rules on the example's log, in a directory that belongs
        # to another user than root, as binkd's log directory does; toval
        # makes the log anew after the rotation.
        s = self.scratch_copy()
        h.BINARY = self.toval
        self.assertEqual(h.run_toval(s).code, 0)
        s.chown_nobody()
        os.chmod(s.path, 0o750)
        config = s.join("toval.logrotate")
        with open(config, "w") as f:
            f.write(rules.replace(log.decode(), s.join("TOVAL.LOG")))
        result = subprocess.run(
            ["logrotate", "--force", "--state", s.join("logrotate.state"),
             config], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout.decode())
        self.assertEqual(result.stdout, b"")
        self.assertTrue(s.exists("TOVAL.LOG.1"))
        self.assertFalse(s.exists("TOVAL.LOG"))
        self.assertEqual(h.run_toval(s).code, 0)
        self.assertEqual(s.read("TOVAL.LOG").count(b"\r\n"), len(RELEASES))

    def run_script(self, s):
        # The example's DONE put to use: toval itself moves what it
        # announced.
        config = s.read("TOVAL.CFG")
        self.assertIn(b"\r\n; DONE DONE\r\n", config)
        s.write("TOVAL.CFG", config.replace(b"\r\n; DONE DONE\r\n",
                                            b"\r\nDONE DONE\r\n"))
        s.mkdir("DONE")
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC",
               "TOVAL": self.toval, "TOVAL_CONFIG": "TOVAL.CFG",
               "TOVAL_LOCK": s.join("toval.lock")}
        return subprocess.run(
            [os.path.join(self.root, BATCH_STEP)],
            cwd=s.path, env=env, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=60)

    def test_batch_step_moves_what_was_announced(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.scratch_copy()
                if packet:
                    config = s.read("TOVAL.CFG")
                    self.assertIn(b"\r\n; PACKET\r\n", config)
                    s.write("TOVAL.CFG", config.replace(
                        b"\r\n; PACKET\r\n", b"\r\nPACKET\r\n"))
                result = self.run_script(s)
                self.assertEqual(result.returncode, 0, result)
                self.assertEqual(s.listing("DONE"), ["BBSLIST.SDA",
                                                     "DOORKIT.SDA",
                                                     "ECHOSTAT.SDA"])
                # Release files stay; so do those of the SDN directory.
                self.assertEqual(s.listing("IN"), ["BBSLIST.SDN"])
                self.assertEqual(s.listing("SDN"), ["ECHOSTAT.SDN"])
                written = s.listing("ECHO")
                if packet:
                    self.assertEqual(len(written), 1)
                    self.assertRegex(written[0], r"^\d{8}\.PKT$")
                else:
                    self.assertEqual(written, ["2.MSG", "3.MSG", "4.MSG"])

    def test_batch_step_moves_nothing_after_a_failed_run(self):
        s = self.scratch_copy()
        os.rmdir(s.join("ECHO"))  # OUTPUT missing: the check ends with 100
        result = self.run_script(s)
        self.assertEqual(result.returncode, 100, result)
        self.assertIn(b"Invalid OUTPUT specified in Config File", result.stdout)
        self.assertEqual(s.listing("DONE"), [])
        self.assertEqual(s.listing("IN"), ["BBSLIST.SDA", "BBSLIST.SDN",
                                           "DOORKIT.SDA", "ECHOSTAT.SDA"])


def missing_tools():
    missing = [name for name, path in TOOLS.items() if not path]
    if not os.path.isfile(os.path.join(BUILD_DIR, "CPackConfig.cmake")):
        missing.append("a configured build tree (TOVAL_BUILD_DIR)")
    return missing


if __name__ == "__main__":
    absent = missing_tools()
    if absent:
        print("SKIPPED: the package test needs " + ", ".join(absent))
        sys.exit(SKIPPED)
    unittest.main()
