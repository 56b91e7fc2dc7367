"""The man page: groff with every warning switched on prints nothing, and
lexgrog finds its NAME line. Ends with 77 (skipped) when a tool is missing.
"""

import os
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77
SOURCE_DIR = os.environ.get(
    "TOVAL_SOURCE_DIR",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PAGE = os.path.join(SOURCE_DIR, "man", "toval.1")
TOOLS = {
    "groff (package groff-base)": shutil.which("groff"),
    "lexgrog (package man-db)": shutil.which("lexgrog"),
}
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
            "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"]


class ManPage(unittest.TestCase):
    def run_tool(self, *command):
        return subprocess.run(list(command), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))

    def test_groff_prints_no_warning(self):
        result = self.run_tool("groff", "-ww", "-man", "-Tutf8", PAGE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.decode(), "")
        self.assertIn(b"toval - announce incoming SDN releases",
                      result.stdout.replace(b"\xe2\x80\x90", b"-"))

    def test_lexgrog_reads_the_name_line(self):
        result = self.run_tool("lexgrog", PAGE)
        self.assertEqual(result.returncode, 0, result)
        self.assertIn(b'"toval - announce incoming SDN releases as FidoNet'
                      b' echomail"', result.stdout)

    def test_conventional_sections(self):
        with open(PAGE, encoding="ascii") as f:
            headings = [line[4:].strip().strip('"') for line in f
                        if line.startswith(".SH ")]
        for section in SECTIONS:
            with self.subTest(section=section):
                self.assertIn(section, headings)


if __name__ == "__main__":
    absent = [name for name, path in TOOLS.items() if not path]
    if absent:
        print("SKIPPED: the man page test needs " + ", ".join(absent))
        sys.exit(SKIPPED)
    unittest.main()
