"""Ordinary slips of a sysop: a blank too many behind a path or keyword, a
configuration saved with LF line ends and edited by the README's commands,
a stray option, a long-named description file, a byte-order mark."""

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


if __name__ == "__main__":
    unittest.main()
