"""toval --check: the configuration read as a run reads it, each keyword
line with its value, a warning for each line a run ignores, the verdict of
every check; nothing written, the time stamp left alone, 0 or 100."""

import os
import unittest

import harness as h
from harness import CRLF

INDENT = b"       "
CHECKING = INDENT + b"Checking every value, whatever the verified mark says....."
PASSES = INDENT + b"Config File passes the check." + CRLF
FAILS = INDENT + b"Config File fails the check." + CRLF


def shown(number, text):
    return INDENT + b"Line %d: " % number + h._bytes(text) + CRLF


# The system's own words for a missing entry, which differ between
# systems: the checks' reasons are compared with them as MISSING.
MISSING = b"<missing>"
MISSING_WORDS = (b"No such file or directory", b"File not found",
                 b"Path not found", b"The system cannot find the file specified",
                 b"The system cannot find the path specified")


def neutral(out):
    """The output with those words of each "Fails:" line made MISSING."""
    lines = out.split(CRLF)
    for i, line in enumerate(lines):
        if line.startswith(INDENT + b"Fails: "):
            for words in MISSING_WORDS:
                line = line.replace(words, MISSING)
            lines[i] = line
    return CRLF.join(lines)


def fails(message, detail):
    """A failing check's line: its message, and the value and reason."""
    return (INDENT + b"Fails: " + h._bytes(message) + b" ("
            + h._bytes(detail) + b")" + CRLF)


class CheckCase(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        """A new scratch directory for the next row of a table."""
        self.scratch = h.Scratch()
        self.addCleanup(self.scratch.cleanup)

    def check(self, args=("--check",), expected_code=0, **kw):
        """Runs --check and asserts that it wrote and touched nothing; gives
        what follows the banner."""
        before = self.scratch.tree()
        result = h.run_toval(self.scratch, args, **kw)
        self.assertEqual(result.code, expected_code, result)
        self.assertEqual(self.scratch.tree(), before)
        return neutral(h.after_banner(self, result.stdout))

    def setup(self, extra_lines=(), verified=False, packet=False):
        """The standard configuration without its log file, and a release
        waiting in the inbound: a run would log, mark and announce."""
        setup = h.standard_setup(self.scratch, packet=packet,
                                 extra_lines=extra_lines, verified=verified)
        self.scratch.write("IN/README.SDA", b"A release\r\n")
        return setup

    def standard_shown(self, setup):
        values = [
            'SYSOP = "Ada Lovelace"', "NET = 170", "NODE = 1",
            "NEXTNET = 170", "NEXTNODE = 2",
            'OUTPUT = "%s"' % setup.output, 'LOGFILE = "%s"' % setup.logfile,
            'INBOUND = "%s"' % setup.inbound, 'SDN_DIR = "%s"' % setup.sdn,
        ]
        return b"".join(shown(n, v) for n, v in enumerate(values, 1))


class Verdicts(CheckCase):
    def test_values_that_pass(self):
        for verified in (False, True):
            with self.subTest(verified=verified):
                self.fresh()
                setup = self.setup(verified=verified)
                rest = self.check()
                self.assertEqual(
                    rest, h.reading_line(h.full_upper(setup.config))
                    + self.standard_shown(setup) + CHECKING + CRLF + PASSES)
                self.assertFalse(self.scratch.exists("LOG.TXT"))

    def test_tic_is_shown_and_passes_in_both_modes(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                self.fresh()
                setup = self.setup(
                    extra_lines=["TIC", "TICLINK 2:170/2 PASSWORD"],
                    packet=packet)
                rest = self.check()
                tic = (shown(len(setup.lines) - 1, "TIC is set")
                       + shown(len(setup.lines),
                               'TICLINK = "2:170/2 ********"'))
                self.assertIn(tic + CHECKING + CRLF + PASSES, rest)

    def test_every_failure_is_named_whatever_the_mark(self):
        # A verified run would notice none of these but the PACKET rule.
        lines = ["SYSOP", "NET 0", "NEXTNET 170",
                 "OUTPUT " + self.scratch.join("NONE"),
                 "LOGFILE " + self.scratch.join("NODIR", "LOG.TXT"),
                 "INBOUND " + self.scratch.mkdir("IN"), "PACKET"]
        for verified in (True, False):
            with self.subTest(verified=verified):
                config = h.make_config(self.scratch, lines=lines,
                                       verified=verified)
                stamp = self.scratch.stamp("TOVAL.CFG")
                rest = self.check(expected_code=100)
                self.assertEqual(rest, h.reading_line(h.full_upper(config))
                    + shown(1, 'SYSOP = ""') + shown(2, "NET = 0")
                    + shown(3, "NEXTNET = 170")
                    + shown(4, 'OUTPUT = "%s"' % lines[3][7:])
                    + shown(5, 'LOGFILE = "%s"' % lines[4][8:])
                    + shown(6, 'INBOUND = "%s"' % lines[5][8:])
                    + shown(7, "PACKET is set")
                    + CHECKING + CRLF
                    + fails("AREA and/or ORIGIN not found with PACKET enabled.",
                            "PACKET is set without AREANAME and ORIGIN")
                    + fails("SYSOP not defined in Config File",
                            "no SYSOP name")
                    + fails("Invalid NET specified in Config File",
                            "NET is 0: a missing line, or a value that is"
                            " no number")
                    + fails("Invalid LOGFILE specified in Config File",
                            b'LOGFILE "%s": its directory: <missing>'
                            % lines[4][8:].encode())
                    + fails("Invalid OUTPUT specified in Config File",
                            b'OUTPUT "%s": <missing>' % lines[3][7:].encode())
                    + fails("Invalid SDN_DIR specified in Config File",
                            'SDN_DIR "": no value')
                    + FAILS)
                self.assertEqual(self.scratch.stamp("TOVAL.CFG"), stamp)

    def test_verified_file_that_a_run_takes_unchecked(self):
        # The mark keeps a run from looking; --check looks all the same.
        setup = self.setup(verified=True)
        os.rmdir(setup.sdn)
        run = h.run_toval(self.scratch)
        self.assertEqual(run.code, 0, run)
        # The run's log stays: a failed check, which is no run, leaves it
        # as it is (check() compares every file).
        os.remove(self.scratch.join("ECHO", "2.MSG"))
        rest = self.check(expected_code=100)
        self.assertTrue(rest.endswith(
            fails("Invalid SDN_DIR specified in Config File",
                  b'SDN_DIR "%s": <missing>' % setup.sdn.encode())
            + FAILS), rest)

    def test_log_that_cannot_be_created_fails_unmade(self):
        # The run's check would create the log; --check only asks whether it
        # could, as the user who runs it.
        setup = self.setup()
        os.chmod(self.scratch.path, 0o555)
        self.scratch.chown_nobody()
        rest = self.check(expected_code=100, as_nobody=True)
        self.assertTrue(rest.endswith(
            fails("Invalid LOGFILE specified in Config File",
                  'LOGFILE "%s": Permission denied' % setup.logfile)
            + FAILS), rest)
        os.chmod(self.scratch.path, 0o755)
        rest = self.check(as_nobody=True)
        self.assertTrue(rest.endswith(PASSES), rest)
        self.assertFalse(os.path.exists(setup.logfile))


class Warnings(CheckCase):
    def test_lines_a_run_ignores(self):
        setup = self.setup(extra_lines=(
            "; a comment", "", "   ", "PAKCET", "NEXTNODE\t2", "\tZONE 2",
            "NET  ", "NODE 1 ", "Node $1F ; hex", "AREANAME sdn",
            "ORIGIN " + "o" * 90))
        self.scratch.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
        rest = self.check()
        self.assertEqual(rest, h.reading_line(h.full_upper(setup.config))
            + self.standard_shown(setup)
            + shown(13, 'Warning: "PAKCET" is no keyword, line ignored')
            + shown(14, "Warning: a tab beside NEXTNODE, line ignored"
                        " (use blanks)")
            + shown(15, "Warning: a tab beside ZONE, line ignored"
                        " (use blanks)")
            + shown(16, "Warning: blanks behind NET, line ignored")
            + shown(17, 'Warning: NODE "1 " is no number, 0 taken')
            + shown(18, "NODE = 31")
            + shown(19, 'AREANAME = "SDN"')
            + shown(20, 'ORIGIN = "%s"' % ("o" * 80))
            + CHECKING + CRLF + PASSES)

    def test_line_added_with_echo(self):
        # The line behind a CR LF file, ended by a line feed alone, is a
        # line of its own.
        setup = self.setup(extra_lines=("AREANAME SDN", "ORIGIN My BBS"))
        with open(setup.config, "ab") as f:
            f.write(b"PACKET\n")
        rest = self.check()
        self.assertTrue(rest.endswith(shown(12, "PACKET is set")
                                      + CHECKING + CRLF + PASSES), rest)


class CommandLine(CheckCase):
    """What follows --check is read as a run reads its command line."""

    def config_elsewhere(self, name):
        lines = h.standard_lines(self.scratch.mkdir("IN"),
                                 self.scratch.mkdir("SDN"),
                                 self.scratch.mkdir("ECHO"),
                                 self.scratch.join("LOG.TXT"))
        return h.make_config(self.scratch, "CFG/" + name, lines=lines,
                             verified=False)

    def test_named_file(self):
        config = self.config_elsewhere("OTHER.CFG")
        # As a run: the /C argument brings its empty line.
        rest = self.check(["--check", "/C" + config])
        self.assertTrue(rest.startswith(
            CRLF + h.reading_line(h.full_upper(config))), rest)
        self.assertTrue(rest.endswith(PASSES), rest)

    def test_path_search(self):
        self.config_elsewhere("TOVAL.CFG")
        rest = self.check(path_var=self.scratch.join("CFG"))
        self.assertTrue(rest.startswith(h.reading_line(
            self.scratch.join("CFG") + "\\TOVAL.CFG")), rest)
        self.assertTrue(rest.endswith(PASSES), rest)

    def test_missing_files_end_as_a_run_would_but_mark_nothing(self):
        # A /C file nowhere: the report, without the second report of a
        # mark that cannot be written.
        rest = self.check(["--check", "/CNOWHERE.CFG"], expected_code=100,
                          path_var="")
        self.assertEqual(
            rest, CRLF + h.report("Config File not found: NOWHERE.CFG"))
        result = h.run_toval(self.scratch, ["--check"], path_var="")
        self.assertEqual(result.code, 10, result)
        self.assertEqual(self.scratch.listing(), [])

    def test_unwritable_console_is_a_write_error(self):
        self.setup()
        before = self.scratch.tree()
        with open("/dev/full", "wb") as full:
            result = h.run_toval(self.scratch, ["--check"], stdout=full)
        self.assertEqual(result.code, 101, result)
        self.assertEqual(self.scratch.tree(), before)


if __name__ == "__main__":
    unittest.main()
