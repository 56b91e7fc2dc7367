"""HISTORY and HISTORYDAYS: checked with their own messages by a run whose
configuration is due a check and by --check, which shows both lines."""

import unittest

import harness as h
from harness import CRLF

INDENT = b"       "
HISTORY_MESSAGE = "Invalid HISTORY specified in Config File"
DAYS_MESSAGE = "Invalid HISTORYDAYS specified in Config File"


class HistoryChecks(unittest.TestCase):
    def scratch(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        return s

    # (name, lines added to the standard ones, message or None, history
    # file made by the run's check)
    @staticmethod
    def cases(join):
        return [
            ("history and days", ["HISTORY " + join("TOVAL.HIS"),
                                  "HISTORYDAYS 3650"], None, True),
            ("fewest days", ["HISTORY " + join("TOVAL.HIS"), "HISTORYDAYS 1"],
             None, True),
            ("history alone", ["HISTORY " + join("TOVAL.HIS")], None, True),
            ("history in a missing directory",
             ["HISTORY " + join("NODIR", "TOVAL.HIS")], HISTORY_MESSAGE, False),
            ("history without a dot", ["HISTORY " + join("TOVALHIS")],
             HISTORY_MESSAGE, False),
            ("no days", ["HISTORY " + join("TOVAL.HIS"), "HISTORYDAYS 0"],
             DAYS_MESSAGE, True),
            ("too many days",
             ["HISTORY " + join("TOVAL.HIS"), "HISTORYDAYS 3651"],
             DAYS_MESSAGE, True),
            ("days of letters",
             ["HISTORY " + join("TOVAL.HIS"), "HISTORYDAYS sixty"],
             DAYS_MESSAGE, True),
            ("days negative", ["HISTORYDAYS -1"], DAYS_MESSAGE, False),
        ]

    def test_a_run_checks_both(self):
        for index in range(len(self.cases(lambda *p: ""))):
            s = self.scratch()
            name, extra, message, made = self.cases(s.join)[index]
            with self.subTest(case=name):
                h.standard_setup(s, extra_lines=extra, verified=False)
                result = h.run_toval(s)
                self.assertEqual(result.code, 0 if message is None else 100,
                                 result)
                if message is not None:
                    self.assertIn(h.VERIFYING_LINE + CRLF + h.report(message),
                                  result.stdout)
                # Made empty, as the log is: an empty record is an empty
                # history.
                self.assertEqual(s.exists("TOVAL.HIS"), made)
                if made:
                    self.assertEqual(s.read("TOVAL.HIS"), b"")

    def test_check_shows_both_and_writes_nothing(self):
        s = self.scratch()
        history = s.join("TOVAL.HIS")
        setup = h.standard_setup(
            s, extra_lines=["HISTORY " + history, "HISTORYDAYS 0"])
        before = s.tree()
        result = h.run_toval(s, ("--check",))
        self.assertEqual(result.code, 100, result)
        self.assertEqual(s.tree(), before)
        count = len(setup.lines)
        self.assertIn(
            INDENT + b"Line %d: HISTORY = \"" % (count - 1)
            + history.encode() + b"\"" + CRLF
            + INDENT + b"Line %d: HISTORYDAYS = 0" % count + CRLF, result.stdout)
        self.assertTrue(result.stdout.endswith(
            INDENT + b"Fails: " + DAYS_MESSAGE.encode()
            + b" (HISTORYDAYS is 0, not 1 to 3650)" + CRLF
            + INDENT + b"Config File fails the check." + CRLF), result.stdout)


if __name__ == "__main__":
    unittest.main()
