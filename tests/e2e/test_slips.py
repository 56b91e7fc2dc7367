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


if __name__ == "__main__":
    unittest.main()
