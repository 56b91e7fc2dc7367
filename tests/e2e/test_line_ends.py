"""Files saved on Unix: a line feed alone ends a line of the configuration
and of a description, and a run reads them as it reads their CR LF form."""

import os
import unittest

import harness as h
from expected import PACKET, TEAR
from fido_parse import parse_packet, parse_stored

DESCRIPTION_LINES = [
    b"NEWGAME v2.0 - A fine game  REGISTRATION $5",
    b"",
    b"Runs on any PC. " + b"x" * 90,  # cut to 80 characters
    b"  Indented\tline",
]


def joined(lines, end):
    return b"".join(line + end for line in lines)


class LineEndsCase(unittest.TestCase):
    def setUp(self):
        self.scratch = h.Scratch()
        self.addCleanup(self.scratch.cleanup)

    def outputs(self):
        """Every file the run made, by name, and the run's console bytes."""
        return {name: self.scratch.read(os.path.join("ECHO", name))
                for name in self.scratch.listing("ECHO")}

    def run_fresh(self):
        """A run from a clean output directory and log; gives what it made."""
        for name in self.scratch.listing("ECHO"):
            os.remove(self.scratch.join("ECHO", name))
        if self.scratch.exists("LOG.TXT"):
            os.remove(self.scratch.join("LOG.TXT"))
        self.scratch.set_stamp("TOVAL.CFG", *h.UNVERIFIED_STAMP)
        result = h.run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        return (result.stdout, self.outputs(), self.scratch.read("LOG.TXT"))


class UnixConfiguration(LineEndsCase):
    def test_line_added_with_echo_is_read(self):
        # echo PACKET >> toval.cfg behind a CR LF file: the line must turn
        # packet mode on, or stored messages would land where the tosser
        # looks for packets.
        setup = h.standard_setup(self.scratch, extra_lines=(
            "AREANAME SDN", "ORIGIN Analytical Engine BBS"), verified=False)
        with open(setup.config, "ab") as f:
            f.write(b"PACKET\n")
        self.scratch.write("IN/README.SDA", b"A release\r\n")
        result = h.run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.scratch.listing("ECHO"), [PACKET])
        packet = parse_packet(self.scratch.read(os.path.join("ECHO", PACKET)))
        self.assertEqual(len(packet["messages"]), 1)
        self.assertEqual(packet["messages"][0]["subject"], b"A release")

    def test_unix_and_mixed_files_read_as_their_crlf_form(self):
        setup = h.standard_setup(self.scratch, extra_lines=(
            "AREANAME sdn", "ORIGIN Analytical  Engine BBS "))
        self.scratch.write("IN/README.SDA", b"A release\r\n")
        lines = [line.encode() for line in setup.lines]
        reference = self.run_fresh()
        half = len(lines) // 2
        forms = {
            "LF": joined(lines, b"\n"),
            "LF, no end on the last line": joined(lines, b"\n")[:-1],
            "CR LF then LF": joined(lines[:half], b"\r\n")
                             + joined(lines[half:], b"\n"),
            "LF then CR alone": joined(lines[:half], b"\n")
                                + joined(lines[half:], b"\r"),
        }
        for form, data in forms.items():
            with self.subTest(form):
                self.scratch.write("TOVAL.CFG", data)
                self.assertEqual(self.run_fresh(), reference)
        msg = parse_stored(reference[1]["2.MSG"])
        self.assertEqual(msg["lines"][0], b"AREA: SDN")
        self.assertEqual(msg["lines"][-1],
                         b" * Origin: Analytical  Engine BBS  (170/1)")


class UnixDescription(LineEndsCase):
    def test_unix_description_reads_as_its_crlf_form(self):
        h.standard_setup(self.scratch)
        self.scratch.write("IN/README.SDA", joined(DESCRIPTION_LINES, b"\r\n"))
        reference = self.run_fresh()
        # The CR LF file reads as it always has: its lines, the long one cut.
        msg = parse_stored(reference[1]["2.MSG"])
        self.assertEqual(msg["subject"], b"NEWGAME v2.0 - A fine game")
        self.assertEqual(msg["lines"][-6:], [
            DESCRIPTION_LINES[0], b"",
            (b"Runs on any PC. " + b"x" * 90)[:80], b"  Indented\tline",
            b"", TEAR])
        forms = {
            "LF": joined(DESCRIPTION_LINES, b"\n"),
            "LF, no end on the last line":
                joined(DESCRIPTION_LINES, b"\n")[:-1],
            "CR LF and LF": joined(DESCRIPTION_LINES[:2], b"\r\n")
                            + joined(DESCRIPTION_LINES[2:], b"\n"),
        }
        for form, data in forms.items():
            with self.subTest(form):
                self.scratch.write("IN/README.SDA", data)
                self.assertEqual(self.run_fresh(), reference)


if __name__ == "__main__":
    unittest.main()
