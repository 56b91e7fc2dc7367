"""--help and --version: answered before a run, touching no file; every
other first argument keeps its usual meaning."""

import os
import re
import unittest

import harness as h
from harness import CRLF

HELP = CRLF.join([
    b"Usage: toval [/Cpath]",
    b"       toval --require-packet [/Cpath]",
    b"       toval --require-keeptic [/Cpath]",
    b"       toval --check [/Cpath]",
    b"       toval --preview [/Cpath]",
    b"       toval --help | --version",
    b"",
    b"Announces every .SDA file of the inbound directory as an echomail",
    b"message, or puts all of a run's announcements into one packet.",
    b"",
    b"  /Cpath     read the configuration from path (no blank after /C)",
    b"             instead of TOVAL.CFG, which is looked for in the current",
    b"             directory and then in every directory of PATH",
    b"  --check    read the configuration as a run does, show the value of",
    b"             each keyword line and each line a run ignores, check every",
    b"             value whatever the verified mark says, and end; writes",
    b"             nothing: status 0 when the values pass, 100 when not",
    b"  --preview  read the configuration and the inbound as a run does and",
    b"             show each message the run would write (header fields and",
    b"             text), then each release it would not announce or would",
    b"             hold back, and why; writes nothing: status 0, or 100 (with",
    b"             the reasons --check gives) when the values fail the check",
    b"  --require-packet",
    b"             end with status 100, reading and writing nothing, when the",
    b"             configuration does not set PACKET (for a batch step that",
    b"             tosses what the run writes)",
    b"  --require-keeptic",
    b"             end with status 100, reading and writing nothing, when the",
    b"             configuration sets TIC without KEEPTIC (for a batch step",
    b"             whose file processor needs the .TIC files)",
    b"  --help     print this text and end",
    b"  --version  print the version and end",
    b"",
    b"Any other argument that begins with \"-\" ends the run with status 100;",
    b"any other first argument reads TOVAL.CFG from the current directory.",
    b"Exit status: 0 normal end, 10 no configuration file found, 100 after a",
    b"reported error, any other number a run-time error.",
    b"See toval(1).",
]) + CRLF

VERSION = b"TOVAL 1.11" + CRLF

ANSWERS = [
    (["--help"], HELP),
    (["--version"], VERSION),
    (["--help", "/CTOVAL.CFG"], HELP),
    (["/CTOVAL.CFG", "--help"], HELP),
    (["--version", "--help"], VERSION),
]


class UsageCase(unittest.TestCase):
    def scratch(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        return s


class Answers(UsageCase):
    def test_answer_touches_nothing(self):
        # An unverified configuration and a description waiting: a run would
        # rewrite the stamp, write a message and a log line.
        for args, expected in ANSWERS:
            with self.subTest(args=args):
                s = self.scratch()
                h.standard_setup(s, verified=False)
                s.write("IN/README.SDA", b"A release\r\n")
                before = s.tree()
                result = h.run_toval(s, args)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(s.tree(), before)

    def test_answer_needs_no_configuration_anywhere(self):
        for args, expected in ANSWERS[:2]:
            with self.subTest(args=args):
                s = self.scratch()
                result = h.run_toval(s, args, path_var=s.path)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(s.listing(), [])

    def test_failed_answer_is_a_write_error(self):
        for args, _ in ANSWERS[:2]:
            with self.subTest(args=args):
                s = self.scratch()
                with open("/dev/full", "wb") as full:
                    result = h.run_toval(s, args, stdout=full)
                self.assertEqual(result.code, 101, result)
                self.assertEqual(s.listing(), [])


class OtherArguments(UsageCase):
    """An argument that begins with "-" and is no option ends the run before
    anything is read or written; any other first argument reads TOVAL.CFG
    from the current directory, unexpanded, after the argument's empty
    line."""

    def test_unknown_options_do_nothing(self):
        for args in (["-h"], ["--frobnicate"], ["--HELP"], ["--help2"],
                     ["-V"], ["/CTOVAL.CFG", "-x"], ["-"]):
            with self.subTest(args=args):
                s = self.scratch()
                h.standard_setup(s, verified=False)
                s.write("IN/README.SDA", b"A release\r\n")
                before = s.tree()
                result = h.run_toval(s, args)
                self.assertEqual(result.code, 100, result)
                self.assertEqual(result.stdout, b"")
                unknown = [a for a in args if a.startswith("-")][0]
                # One line, ended as the system ends its lines.
                self.assertRegex(
                    result.stderr,
                    b'^toval: unknown option "%s"; nothing done \\(see toval'
                    b' --help\\)\r?\n$' % re.escape(unknown).encode())
                self.assertEqual(s.tree(), before)

    def test_other_first_arguments_run_as_usual(self):
        for arg in ("help", "HELP", ""):
            with self.subTest(arg=arg):
                s = self.scratch()
                setup = h.standard_setup(s)
                s.write("IN/README.SDA", b"A release\r\n")
                result = h.run_toval(s, [arg])
                self.assertEqual(result.code, 0, result)
                rest = h.after_banner(self, result.stdout)
                expected_start = (CRLF + h.reading_line("TOVAL.CFG")
                                  + h.scan_line(setup.inbound))
                self.assertEqual(rest[:len(expected_start)], expected_start)
                self.assertEqual(s.listing("ECHO"), ["2.MSG"])

    def test_near_miss_does_not_search_path(self):
        s = self.scratch()
        elsewhere = s.mkdir("CFG")
        h.make_config(s, "CFG/TOVAL.CFG", h.standard_lines(
            s.mkdir("IN"), s.mkdir("SDN"), s.mkdir("ECHO"), s.join("LOG.TXT")))
        work = s.mkdir("WORK")
        result = h.run_toval(work, ["help"], path_var=elsewhere)
        self.assertEqual(result.code, 100, result)
        rest = h.after_banner(self, result.stdout)
        self.assertTrue(rest.startswith(
            CRLF + h.reading_line("TOVAL.CFG")
            + h.report("Unable to read ConfigFile: TOVAL.CFG")), rest)
        self.assertEqual(os.listdir(work), [])


if __name__ == "__main__":
    unittest.main()
