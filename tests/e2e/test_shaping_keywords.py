"""The keywords that shape announcements in --check: each line shown in its
own form, every value out of its range named."""

import unittest

import harness as h
from harness import CRLF

INDENT = b"       "


class Checked(unittest.TestCase):
    def check(self, lines, packet=False, code=100):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        s.mkdir("FSX")
        lines = [line(s) if callable(line) else line for line in lines]
        h.standard_setup(s, packet=packet, extra_lines=lines, verified=False)
        before = s.tree()
        result = h.run_toval(s, ("--check",))
        self.assertEqual(result.code, code, result)
        self.assertEqual(s.tree(), before)
        return s, result.stdout

    def test_lines_shown_in_their_own_form(self):
        _, out = self.check(["ROUTE FSX_* FSX_ANN FSX", "EXCLUDE FSX_PRV",
                             "DIGEST", "HOLD 24", "TONAME All  Sysops"],
                            code=0)
        for shown in [b"Line 10: ROUTE FSX_* -> FSX_ANN in FSX",
                      b"Line 11: EXCLUDE FSX_PRV", b"Line 12: DIGEST is set",
                      b"Line 13: HOLD = 24",
                      b'Line 14: TONAME = "All  Sysops"']:
            self.assertIn(INDENT + shown + CRLF, out)

    def test_values_out_of_range_are_named(self):
        # (lines, packet mode, the failure's message and detail); a line or
        # failure may depend on the scratch directory's path.
        cases = [
            (["MAXMSGSIZE 1999"], False,
             b"Invalid MAXMSGSIZE specified in Config File (MAXMSGSIZE is"
             b" 1999, not 2000 to 30000)"),
            (["MAXMSGSIZE big"], False,
             b"Invalid MAXMSGSIZE specified in Config File (MAXMSGSIZE is"
             b" 0, not 2000 to 30000)"),
            (["HOLD 721"], False,
             b"Invalid HOLD specified in Config File (HOLD is 721, not 1 to"
             b" 720)"),
            (["ROUTE * " + "T" * 36], True,
             b"Invalid ROUTE specified in Config File (ROUTE line 1 of the"
             b" file: the tag \"" + b"T" * 36 + b"\" is longer than 35"
             b" characters)"),
            (["ROUTE FSX_*"], True,
             b"Invalid ROUTE specified in Config File (ROUTE line 1 of the"
             b" file is not a mask and an area tag)"),
            (["ROUTE FSX_* FSX_ANN FSX more"], False,
             b"Invalid ROUTE specified in Config File (ROUTE line 1 of the"
             b" file has more than a mask, an area tag and a directory)"),
            (["EXCLUDE FSX_PRV FSX_TEST"], False,
             b"Invalid EXCLUDE specified in Config File (EXCLUDE"
             b" \"FSX_PRV FSX_TEST\" is more than one mask)"),
            (["ROUTE FSX_* FSX_ANN"], False,
             b"Invalid ROUTE directory specified in Config File (ROUTE line"
             b" 1 of the file names no directory, which stored messages"
             b" need)"),
            (["ROUTE FSX_* FSX_ANN FSX", "ROUTE SDN SDN_ANN fsx"], False,
             b"ROUTE directory shared in Config File (ROUTE line 2 of the"
             b" file: ROUTE \"fsx\" is the directory of ROUTE line 1 of the"
             b" file)"),
            ([lambda s: "ROUTE FSX_* FSX_ANN " + s.join("ECHO") + "/"], False,
             lambda s: b"ROUTE directory shared in Config File (ROUTE line 1"
             b" of the file: ROUTE \"" + h._bytes(s.join("ECHO")) + b"/\" is"
             b" the OUTPUT directory)"),
        ]
        for lines, packet, failure in cases:
            with self.subTest(lines=lines):
                s, out = self.check(lines, packet=packet)
                if callable(failure):
                    failure = failure(s)
                self.assertIn(INDENT + b"Fails: " + failure + CRLF, out)


if __name__ == "__main__":
    unittest.main()
