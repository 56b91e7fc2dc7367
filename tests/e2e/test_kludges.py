"""End-to-end runs with the keywords for today's networks: ZONE, KLUDGES
and LOWERCASE.

The serial of a message ID is worked out here from the clock by hand: the
seconds since 1970 times 45, modulo 2^32, or one above the last serial
that the record TOVAL.SEQ beside the log file holds, whichever lies ahead.
"""

import calendar
import os
import re
import unittest

import harness
from harness import CRLF, Scratch, run_toval, standard_setup
from expected import DATE, HEADING, NOT_YET, PACKET, STAMP, TABLE_END
from fido_parse import parse_packet, parse_stored

# 1783346709 seconds (2026-07-06 14:05:09 UTC) times 45, modulo 2^32.
FIRST_SERIAL = 0xaf4f01b1

BODY = (
    HEADING + NOT_YET + TABLE_END
    + b"\r\n"
    b"Best release ever\r\n"
    b"\r\n"
    b"--- TOVAL v1.11\r\n"
    b" * Origin: Analytical Engine BBS (170/1) \r\x00")

MODERN = ["AREANAME SDN", "ORIGIN Analytical Engine BBS", "ZONE 2", "KLUDGES"]


def kludges(serial, tzutc=b"0000"):
    return (b"\x01MSGID: 2:170/1 " + b"%08x" % serial + b"\r\n"
            + b"\x01PID: TOVAL 1.11\r\n"
            + b"\x01TZUTC: " + tzutc + b"\r\n"
            + b"\x01CHRS: CP437 2\r\n")


def time_base(clock):
    """The serial a run at the frozen UTC clock starts at without a record."""
    seconds = calendar.timegm(
        tuple(int(n) for n in re.split("[- :]", clock)) + (0, 0, 0))
    return seconds * 45 % 2 ** 32


def msgids(text):
    return re.findall(rb"\x01MSGID: ([^\r]*)\r\n", text)


class ModernCase(unittest.TestCase):

    def make(self, packet=False, extra=MODERN):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.setup = standard_setup(self.scratch, packet=packet,
                                    extra_lines=extra)
        return self.scratch

    def sda(self, name, data=b"Best release ever\r\n"):
        self.scratch.write(os.path.join("IN", name), data)

    def run_ok(self, **kw):
        result = run_toval(self.scratch, **kw)
        self.assertEqual(result.code, 0, result)
        return result


class ExactBytes(ModernCase):

    def test_stored_message(self):
        s = self.make()
        self.sda("README.SDA")
        self.run_ok()
        header = (b"Ada Lovelace" + b"\0" * 24 + b"All" + b"\0" * 33
                  + b"Best release ever" + b"\0" * 55 + DATE + b"\0"
                  + b"\0\0" b"\x01\x00" b"\x02\x00" b"\0\0"
                  + b"\xaa\x00" b"\xaa\x00" + b"\0" * 8
                  + b"\0\0" b"\0\0" b"\0\0")
        self.assertEqual(s.read("ECHO/2.MSG"),
                         header + b"AREA: SDN\r\n" + kludges(FIRST_SERIAL)
                         + BODY)
        # The record beside the log file: the run set aside 16 serials.
        self.assertEqual(s.read("TOVAL.SEQ"), b"af4f01c0\r\n")
        self.assertEqual(s.listing(), ["ECHO", "IN", "LOG.TXT", "SDN",
                                       "TOVAL.CFG", "TOVAL.SEQ"])

    def test_packet_with_zone_fields(self):
        s = self.make(packet=True, extra=["ZONE 2", "KLUDGES"])
        self.sda("ALPHA.SDA")
        self.sda("BRAVO.SDA")
        self.run_ok()
        header = (b"\x02\x00" b"\x01\x00" b"\xea\x07" b"\x06\x00" b"\x06\x00"
                  b"\x0e\x00" b"\x05\x00" b"\x09\x00" b"\x60\x09" b"\x02\x00"
                  b"\xaa\x00" b"\xaa\x00" + b"\0" * 10
                  + b"\x02\x00" b"\x02\x00" + b"\0" * 20)
        packed = (b"\x02\x00" b"\x02\x00" b"\x01\x00" b"\xaa\x00" b"\xaa\x00"
                  b"\0\0" b"\0\0" + DATE + b"\0" + b"All\0"
                  + b"Ada Lovelace\0" + b"Best release ever\0"
                  + b"AREA: SDN\r\n")
        self.assertEqual(
            s.read("OUT/" + PACKET),
            header + packed + kludges(FIRST_SERIAL) + BODY
            + packed + kludges(FIRST_SERIAL + 1) + BODY
            + b"\0\0\0\0\r\n")

    def test_zone_alone_sets_the_packet_zone_and_nothing_else(self):
        s = self.make(packet=True, extra=["ZONE 21"])
        self.sda("README.SDA")
        self.run_ok()
        data = s.read("OUT/" + PACKET)
        self.assertEqual(data[24:58],
                         b"\0" * 10 + b"\x15\x00\x15\x00" + b"\0" * 20)
        message = parse_packet(data)["messages"][0]
        self.assertEqual(message["text"] + b"\0", b"AREA: SDN\r\n" + BODY)
        self.assertFalse(s.exists("TOVAL.SEQ"))

    def test_tzutc_is_the_offset_at_the_moment_of_writing(self):
        cases = [
            ("UTC", "2026-07-06 14:05:09", b"0000"),
            ("XXX+5", "2026-07-06 14:05:09", b"-0500"),
            ("XXX+3:30", "2026-07-06 14:05:09", b"-0330"),
            ("XXX-5:45", "2026-07-06 14:05:09", b"0545"),
            ("XXX-14", "2026-07-06 14:05:09", b"1400"),
            ("CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-06 14:05:09", b"0200"),
            ("CET-1CEST,M3.5.0,M10.5.0/3", "2026-01-06 14:05:09", b"0100"),
        ]
        for tz, clock, expected in cases:
            with self.subTest(tz=tz, clock=clock):
                s = self.make()
                self.sda("README.SDA")
                self.run_ok(clock=clock, env={"TZ": tz})
                text = parse_stored(s.read("ECHO/2.MSG"))["text"]
                self.assertEqual(
                    re.findall(rb"\x01TZUTC: ([^\r]*)\r\n", text), [expected])


class Checks(ModernCase):
    """ZONE and KLUDGES are checked with the other values, after NEXTNET."""

    def check(self, lines, message):
        s = Scratch()
        self.addCleanup(s.cleanup)
        setup = standard_setup(s, extra_lines=lines, verified=False)
        result = run_toval(s)
        self.assertEqual(result.code, 100, result)
        self.assertEqual(
            harness.after_banner(self, result.stdout),
            harness.reading_line(harness.full_upper(setup.config))
            + harness.VERIFYING_LINE + CRLF + harness.report(message))

    def test_failing_values(self):
        zone = "Invalid ZONE specified in Config File"
        needs = "KLUDGES needs ZONE in Config File"
        cases = [
            (["ZONE 0"], zone),
            (["ZONE two"], zone),
            (["ZONE"], zone),
            (["ZONE 2 "], zone),
            (["ZONE -1"], zone),
            (["ZONE 0", "KLUDGES"], zone),
            (["KLUDGES"], needs),
            (["KLUDGES", "LOWERCASE"], needs),
            # Order: NEXTNET first, then ZONE, then LOGFILE.
            (["NEXTNET 0", "ZONE 0"], "Invalid NEXTNET specified in Config File"),
            (["ZONE 0", "LOGFILE NODOT"], zone),
        ]
        for lines, message in cases:
            with self.subTest(lines=lines):
                self.check(lines, message)

    def test_good_values_pass(self):
        for lines in (["ZONE 1"], ["ZONE 32767", "KLUDGES"], ["zone $2"],
                      ["LOWERCASE"]):
            with self.subTest(lines=lines):
                s = Scratch()
                self.addCleanup(s.cleanup)
                standard_setup(s, extra_lines=lines, verified=False)
                result = run_toval(s)
                self.assertEqual(result.code, 0, result)


class LowerCaseNames(ModernCase):
    """The files made get lower-case names; what is shown and logged, and
    the log file's own name, stay as they were."""

    def test_stored_messages(self):
        s = self.make(extra=["LOWERCASE"])
        s.write("ECHO/5.MSG", b"old")
        self.sda("ALPHA.SDA")
        self.sda("BRAVO.SDA")
        result = self.run_ok()
        self.assertEqual(s.listing("ECHO"), ["5.MSG", "6.msg", "7.msg"])
        echo = self.setup.output.encode()
        self.assertIn(b"(" + echo + b"\\6.MSG)\r\n", result.stdout)
        self.assertIn(b"(" + echo + b"\\7.MSG)\r\n", result.stdout)
        self.assertEqual(
            s.read("LOG.TXT"),
            STAMP + b"TOVAL - Creating " + echo + b"\\6.MSG  (ALPHA.SDA)\r\n"
            + STAMP + b"TOVAL - Creating " + echo + b"\\7.MSG  (BRAVO.SDA)\r\n")
        # The lower-case names count in the next run's numbering.
        self.run_ok(clock="2026-07-06 15:00:00")
        self.assertEqual(s.listing("ECHO"),
                         ["5.MSG", "6.msg", "7.msg", "8.msg", "9.msg"])
        self.assertIn("LOG.TXT", s.listing())

    def test_packet(self):
        s = self.make(packet=True, extra=["LOWERCASE"])
        self.sda("README.SDA")
        result = self.run_ok()
        self.assertEqual(s.listing("OUT"), ["06140509.pkt"])
        path = self.setup.output.encode() + b"\\" + PACKET.encode()
        self.assertIn(b"      Creating Packet: " + path + CRLF, result.stdout)
        self.assertTrue(s.read("LOG.TXT").startswith(
            STAMP + b"TOVAL - Creating " + path + CRLF))
        parse_packet(s.read("OUT/06140509.pkt"))
        # A second run in the same second meets the lower-case packet: it
        # is not created again and stays as it is.
        before = s.read("OUT/06140509.pkt")
        result = run_toval(s)
        self.assertEqual(result.code, 105, result)
        self.assertEqual(s.listing("OUT"), ["06140509.pkt"])
        self.assertEqual(s.read("OUT/06140509.pkt"), before)


class SerialUniqueness(ModernCase):
    """Many runs with the clock moved by libfaketime: runs in the same
    second, a clock set back, the time base coming round, a record that is
    damaged or missing. No MSGID may come twice, and each run's serials
    follow one another."""

    # (clock, description files, what happens to the record before the run)
    RUNS = [
        ("2026-07-06 14:05:09", 3, None),
        ("2026-07-06 14:05:09", 3, None),  # the same second
        ("2026-07-06 14:05:09", 40, None),  # more than one block
        ("2026-07-06 15:05:09", 3, None),
        ("2026-07-06 16:05:09", 3, None),
        ("2026-07-06 12:00:00", 3, None),  # the clock set back
        ("2026-07-06 12:00:00", 3, None),
        ("2026-07-06 17:05:09", 3, None),
        ("2026-07-07 17:05:09", 3, "damaged"),
        ("2026-07-08 17:05:09", 3, "missing"),
        ("2027-06-19 18:43:56", 3, None),  # just before the time base wraps
        ("2027-06-19 18:43:58", 3, None),  # just after it
        ("2027-06-19 18:43:57", 3, None),  # and set back across it
        ("2029-07-01 00:00:00", 3, None),  # almost three years on
    ]

    def test_no_serial_twice(self):
        s = self.make()
        record = s.join("TOVAL.SEQ")
        serials_by_run = []
        number = 2
        for clock, count, record_change in self.RUNS:
            for name in os.listdir(s.join("IN")):
                os.remove(s.join("IN", name))
            for i in range(count):
                self.sda("R%05d.SDA" % i)
            if record_change == "damaged":
                s.write("TOVAL.SEQ", b"\x00\x00\x00\x00\x00\x00")
            elif record_change == "missing":
                os.remove(record)
            self.run_ok(clock=clock)
            run = []
            for _ in range(count):
                text = parse_stored(s.read("ECHO/%d.MSG" % number))["text"]
                ids = msgids(text)
                self.assertEqual(len(ids), 1, text)
                zone_net_node, serial = ids[0].split(b" ")
                self.assertEqual(zone_net_node, b"2:170/1")
                self.assertRegex(serial, rb"^[0-9a-f]{8}$")
                run.append(int(serial, 16))
                number += 1
            serials_by_run.append(run)

        every = [serial for run in serials_by_run for serial in run]
        self.assertEqual(len(set(every)), len(every))
        for run in serials_by_run:
            self.assertEqual(run, [(run[0] + i) % 2 ** 32
                                   for i in range(len(run))])
        # The first run starts at the time base; a run in the same second
        # one above the 16 serials the run before set aside; one without a
        # usable record at the time base again.
        self.assertEqual(serials_by_run[0][0], time_base(self.RUNS[0][0]))
        self.assertEqual(serials_by_run[1][0], serials_by_run[0][0] + 16)
        self.assertEqual(serials_by_run[3][0], time_base(self.RUNS[3][0]))
        self.assertEqual(serials_by_run[8][0], time_base(self.RUNS[8][0]))
        self.assertEqual(serials_by_run[9][0], time_base(self.RUNS[9][0]))
        self.assertEqual(serials_by_run[11][0], time_base(self.RUNS[11][0]))
        self.assertRegex(s.read("TOVAL.SEQ"), rb"^[0-9a-f]{8}\r\n$")

    def test_record_that_cannot_be_written_stops_before_any_message(self):
        s = self.make()
        s.mkdir("TOVAL.SEQ")
        self.sda("README.SDA")
        result = run_toval(s)
        self.assertEqual(result.code, 5, result)
        self.assertTrue(result.stdout.endswith(
            b"Runtime error 5 at SerialRecord.\r\n"), result.stdout)
        self.assertEqual(s.listing("ECHO"), [])
        self.assertFalse(s.exists("LOG.TXT"))


if __name__ == "__main__":
    unittest.main()
