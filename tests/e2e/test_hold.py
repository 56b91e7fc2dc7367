"""HOLD: a release whose file table would show "*** File Not Yet
Available ***" waits while its description file is younger than the hours
given: a console line and a log line, nothing written, moved or recorded
for it; once its files are there, or the hold has run out, a later run
announces it as any other (with the row for what is still missing). The
clock is moved between the runs."""

import time
import unittest
import zlib

import harness as h
from expected import NOT_YET
from fido_parse import parse_packet, parse_stored

LINK_LINE = "TICLINK 2:170/2 PASSWORD"
LINKED = b"From 2:170/2\r\nPw password\r\n"
ARCHIVE = b"z" * 3000
LATE_TIC = (LINKED + b"Area NODELIST\r\nFile LATE.ZIP\r\n"
            b"Desc Late archive\r\nCrc %08X\r\n" % zlib.crc32(ARCHIVE))

# The description files arrive an hour before the harness's clock.
ARRIVED = (2026, 7, 6, 13, 5, 9)
HOUR_LATER = "2026-07-06 15:05:09"
HOLD_ENDS = "2026-07-07 13:05:09"      # exactly 24 hours after: still held
HOLD_RUN_OUT = "2026-07-07 13:05:10"   # one second more: announced
LATE = ("LATE.SDA", "LATE.TIC")


def log_stamp(clock):
    """The stamp of a log line written at `clock`: "* 06 Jul 14:05:09  "."""
    when = time.strptime(clock, "%Y-%m-%d %H:%M:%S")
    return time.strftime("* %d %b %H:%M:%S  ", when).encode()


class Hold(unittest.TestCase):
    def scratch(self, packet):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        lines = ["DONE " + s.mkdir("DONE"), "HISTORY " + s.join("HIST.TXT"),
                 "HOLD 24", "TIC", LINK_LINE]
        if not packet:
            lines += ["AREANAME SDNANN"]
        h.standard_setup(s, packet=packet, extra_lines=lines)
        s.write("IN/LATE.SDA", b"Late release\r\n")
        s.write("IN/LATE.TIC", LATE_TIC)
        for name in LATE:
            s.set_stamp("IN/" + name, *ARRIVED)
        s.write("IN/READY.SDA", b"Ready release\r\n")
        s.write("IN/READY.SDN", b"r" * 100)
        return s

    def run_at(self, s, clock=h.DEFAULT_CLOCK):
        result = h.run_toval(s, clock=clock)
        self.assertEqual(result.code, 0, result)
        return result.stdout

    def texts(self, s, packet):
        """Subject -> text of every message the runs wrote."""
        found = {}
        out = "OUT" if packet else "ECHO"
        for name in s.listing(out):
            data = s.read(out + "/" + name)
            if packet and name.endswith(".PKT"):
                for m in parse_packet(data)["messages"]:
                    found[m["subject"]] = m["text"]
            elif not packet and name.endswith(".MSG"):
                m = parse_stored(data)
                found[m["subject"]] = m["text"]
        return found

    def log(self, s):
        return s.read("LOG.TXT") if s.exists("LOG.TXT") else b""

    def assert_held(self, s, out, clock=h.DEFAULT_CLOCK):
        inbound = s.join("IN").encode()
        for name in LATE:
            shown = name.encode()
            self.assertIn(b"        Waiting for files: " + shown + h.CRLF, out)
            self.assertIn(log_stamp(clock) + b"TOVAL - Waiting for files: "
                          + inbound + b"\\" + shown + h.CRLF, self.log(s))
            self.assertTrue(s.exists("IN/" + name), name)
            self.assertFalse(s.exists("DONE/" + name), name)
        self.assertNotIn(b"LATE", s.read("HIST.TXT"))

    def assert_announced(self, s, packet, files_there):
        texts = self.texts(s, packet)
        self.assertEqual(sorted(texts), [b"Late archive", b"Late release",
                                         b"Ready release"])
        for subject, row in ((b"Late release", b"LATE.SDN"),
                             (b"Late archive", b"LATE.ZIP")):
            text = texts[subject]
            self.assertEqual(row in text, files_there, text)
            self.assertEqual(NOT_YET in text, not files_there, text)
        self.assertEqual(s.listing("IN"),
                         ["LATE.SDN", "LATE.ZIP", "READY.SDN"] if files_there
                         else ["READY.SDN"])
        self.assertEqual(s.listing("DONE"), sorted(LATE + ("READY.SDA",)))
        history = s.read("HIST.TXT")
        # A TIC release is recorded by the name of its file.
        for name in (b"LATE.SDA", b"LATE.ZIP"):
            self.assertIn(name, history)

    def first_run(self, packet):
        s = self.scratch(packet)
        out = self.run_at(s)
        self.assert_held(s, out)
        self.assertEqual(sorted(self.texts(s, packet)), [b"Ready release"])
        self.assertEqual(s.listing("DONE"), ["READY.SDA"])
        return s

    def test_announced_once_the_files_arrive(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.first_run(packet)
                s.write("IN/LATE.SDN", b"l" * 200)
                s.write("IN/LATE.ZIP", ARCHIVE)
                out = self.run_at(s, HOUR_LATER)
                self.assertNotIn(b"Waiting for files", out)
                self.assert_announced(s, packet, files_there=True)

    def test_announced_without_its_files_when_the_hold_runs_out(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.first_run(packet)
                out = self.run_at(s, HOLD_ENDS)
                self.assert_held(s, out, HOLD_ENDS)
                self.assertEqual(len(self.texts(s, packet)), 1)
                out = self.run_at(s, HOLD_RUN_OUT)
                self.assertNotIn(b"Waiting for files", out)
                self.assert_announced(s, packet, files_there=False)

    def test_a_release_with_its_files_or_without_hold_is_not_held(self):
        # Description files of the moment: held only where HOLD is set and
        # a file is missing.
        cases = [("HOLD 1", False, True), ("HOLD 1", True, False),
                 (None, False, False)]
        for hold, files, held in cases:
            with self.subTest(hold=hold, files=files):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                h.standard_setup(s, extra_lines=[hold] if hold else [])
                s.write("IN/NEW.SDA", b"New release\r\n")
                if files:
                    s.write("SDN/NEW.SDN", b"n" * 10)
                s.set_stamp("IN/NEW.SDA", 2026, 7, 6, 14, 5, 9)
                out = self.run_at(s)
                self.assertEqual(b"Waiting for files: NEW.SDA" in out, held)
                self.assertEqual(s.listing("ECHO") == [], held)


if __name__ == "__main__":
    unittest.main()
