"""End-to-end runs in packet mode: one type-2 packet per run."""

import os
import unittest

import harness
from harness import CRLF, Scratch, run_toval, standard_setup
from expected import (DATE, HEADING, NOT_YET, PACKET, STAMP, TABLE_END,
                      runtime_error_ended)
from fido_parse import parse_packet

TERMINATOR = b"\x00\x00\x00\x00\r\n"

ORIGIN = b" * Origin: Analytical Engine BBS (170/1)"


def packet_header(year, month, day, hour, minute, second):
    """The 58 bytes for the standard addresses: from 170/2 to 170/1."""
    return (b"\x02\x00" b"\x01\x00"
            + bytes([year & 0xFF, year >> 8, month, 0, day, 0, hour, 0,
                     minute, 0, second, 0])
            + b"\x60\x09" b"\x02\x00" b"\xaa\x00" b"\xaa\x00"
            + b"\0" * 34)


class PacketCase(unittest.TestCase):

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.setup = standard_setup(self.scratch, packet=True)
        self.out = self.setup.output.encode()
        self.packet_path = self.out + b"\\" + PACKET.encode()

    def sda(self, name, data):
        self.scratch.write(os.path.join("IN", name), data)

    def sda_path(self, name):
        return self.setup.inbound.encode() + b"\\" + name

    def head(self):
        return (harness.reading_line(harness.full_upper(self.setup.config))
                + harness.scan_line(self.setup.inbound))

    def creating_lines(self):
        return b"      Creating Packet: " + self.packet_path + CRLF

    def adding_line(self, name):
        return b"               Adding: " + self.sda_path(name) + CRLF

    def log_creating(self):
        return STAMP + b"TOVAL - Creating " + self.packet_path + CRLF

    def log_adding(self, name):
        return STAMP + b"TOVAL - Adding " + self.sda_path(name) + CRLF

    def log(self):
        return self.scratch.read("LOG.TXT")


class Packets(PacketCase):

    def test_one_message_complete_bytes(self):
        self.sda("README.SDA", b"Best release ever\r\nTwo lines long.\r\n")
        result = run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.scratch.listing("OUT"), [PACKET])
        expected = (
            packet_header(2026, 6, 6, 14, 5, 9)
            + b"\x02\x00" b"\x02\x00" b"\x01\x00" b"\xaa\x00" b"\xaa\x00"
            + b"\x00\x00" b"\x00\x00"
            + DATE + b"\0" + b"All\0" + b"Ada Lovelace\0"
            + b"Best release ever\0"
            + b"AREA: SDN\r\n"
            + HEADING + NOT_YET + TABLE_END
            + b"\r\n"
            + b"Best release ever\r\n"
            + b"Two lines long.\r\n"
            + b"\r\n"
            + b"--- TOVAL v1.11\r\n"
            + ORIGIN + b" \r\x00"
            + TERMINATOR)
        self.assertEqual(self.scratch.read("OUT/" + PACKET), expected)
        self.assertEqual(harness.after_banner(self, result.stdout),
                         self.head() + self.creating_lines()
                         + self.adding_line(b"README.SDA"))
        self.assertEqual(self.log(), self.log_creating()
                         + self.log_adding(b"README.SDA"))

    def test_name_already_taken(self):
        for existing in (PACKET, PACKET.lower()):
            with self.subTest(existing):
                for name in self.scratch.listing("OUT"):
                    os.remove(self.scratch.join("OUT", name))
                if self.scratch.exists("LOG.TXT"):
                    os.remove(self.scratch.join("LOG.TXT"))
                old = b"an earlier run's packet\x00\x01\x02"
                self.scratch.write("OUT/" + existing, old)
                self.scratch.set_stamp("OUT/" + existing,
                                       2026, 6, 6, 14, 5, 9)
                self.sda("README.SDA", b"Release\r\n")
                result = run_toval(self.scratch)
                self.assertEqual(result.code, 105, result)
                self.assertEqual(self.scratch.listing("OUT"), [existing])
                self.assertEqual(self.scratch.read("OUT/" + existing), old)
                self.assertEqual(self.scratch.stamp("OUT/" + existing),
                                 (2026, 6, 6, 14, 5, 9))
                rest = harness.after_banner(self, result.stdout)
                head = self.head() + self.adding_line(b"README.SDA")
                self.assertTrue(rest.startswith(head), rest)
                self.assertRegex(rest[len(head):],
                                 rb"^Runtime error 105 at [^\r\n]+\.\r\n$")
                self.assertEqual(
                    self.log(), self.log_adding(b"README.SDA")
                    + runtime_error_ended(105, b"WritePacketMessage"))


class PacketDates(PacketCase):
    """The name, the header's numbers and the message date at the ends of
    the year."""

    def test_year_ends(self):
        cases = [
            ("2027-01-01 00:00:00", "01000000.PKT",
             packet_header(2027, 0, 1, 0, 0, 0), b"01 Jan 27  00:00:00",
             b"* 01 Jan 00:00:00  "),
            ("2026-12-31 23:59:58", "31235958.PKT",
             packet_header(2026, 11, 31, 23, 59, 58), b"31 Dec 26  23:59:58",
             b"* 31 Dec 23:59:58  "),
        ]
        self.sda("README.SDA", b"Release at the year's end\r\n")
        for clock, name, header, date, stamp in cases:
            with self.subTest(clock):
                for old in self.scratch.listing("OUT"):
                    os.remove(self.scratch.join("OUT", old))
                if self.scratch.exists("LOG.TXT"):
                    os.remove(self.scratch.join("LOG.TXT"))
                result = run_toval(self.scratch, clock=clock)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(self.scratch.listing("OUT"), [name])
                data = self.scratch.read("OUT/" + name)
                self.assertEqual(data[:58], header)
                msg = parse_packet(data)["messages"][0]
                self.assertEqual(msg["date"], date)
                path = self.out + b"\\" + name.encode()
                self.assertEqual(
                    self.log(),
                    stamp + b"TOVAL - Creating " + path + CRLF
                    + stamp + b"TOVAL - Adding "
                    + self.sda_path(b"README.SDA") + CRLF)


if __name__ == "__main__":
    unittest.main()
