"""A release already announced is not announced again, whatever way it comes
back: a resent TIC, a second feed, the same file as .SDA and as TIC
release. A changed file, an entry past HISTORYDAYS and a damaged record do
not hold a release back."""

import datetime
import re
import unittest
import zlib

import harness as h
from harness import CRLF

FIRST = "2026-07-06 14:05:09"
FIRST_DATE = b"06 Jul 26"
LATER = "2026-07-06 14:06:09"
NODELIST = b"nodelist" * 40
LINKS = ["TIC", "TICLINK 2:170/2 PASSWORD", "TICLINK 2:170/3 SECOND"]


def date_of(clock):
    """The "announced on" date of a run at `clock`."""
    day = datetime.datetime.strptime(clock, "%Y-%m-%d %H:%M:%S")
    return day.strftime("%d %b %y").encode()


def a_minute_after(clock):
    day = datetime.datetime.strptime(clock, "%Y-%m-%d %H:%M:%S")
    return (day + datetime.timedelta(minutes=1)).strftime("%Y-%m-%d %H:%M:%S")


def tic_bytes(file_name, data, sender=b"2:170/2", password=b"password"):
    crc = b"%08X" % zlib.crc32(data)
    return (b"Area SDNFILES\r\nFile " + file_name
            + b"\r\nDesc The nodelist\r\nFrom " + sender
            + b"\r\nCrc " + crc + b"\r\nPw " + password + b"\r\n")


def sda_bytes(stem):
    return stem + b" release\r\n" + (b"x" * 70 + b"\r\n") * 5


class Repeats(unittest.TestCase):

    def configure(self, extra=()):
        """A new scratch directory with DONE, HISTORY and two TIC links."""
        self.s = h.Scratch()
        self.addCleanup(self.s.cleanup)
        done = self.s.mkdir("DONE")
        lines = ["DONE " + done, "HISTORY " + self.s.join("HIST.TXT")]
        self.setup = h.standard_setup(self.s,
                                      extra_lines=lines + LINKS + list(extra))

    def put_tic(self, tic_name, data=NODELIST, **kw):
        self.s.write("IN/" + tic_name, tic_bytes(b"NODELIST.Z06", data, **kw))
        self.s.write("IN/NODELIST.Z06", data)

    def put_sda(self, name, release_data=None):
        stem = name[:-4]
        self.s.write("IN/" + name, sda_bytes(stem.encode()))
        if release_data is not None:
            self.s.write("IN/" + stem + ".SDN", release_data)

    def messages(self):
        return [n for n in self.s.listing("ECHO")
                if re.match(r"^\d+\.MSG$", n)]

    def run_ok(self, clock=LATER):
        result = h.run_toval(self.s, clock=clock)
        self.assertEqual(result.code, 0, result)
        return result

    def assert_repeat(self, result, name, date=FIRST_DATE):
        """One console line and one log line for `name`, the lines of the
        other refusals' layout."""
        when = b"(announced on " + date + b")"
        said = [line for line in result.stdout.split(CRLF)
                if b"Not announced" in line]
        self.assertEqual(said, [b"        Not announced: " + name.ljust(14)
                                + b" " + when], result.stdout)
        log = self.s.read("LOG.TXT")
        line = (b"TOVAL - Not announcing " + self.setup.inbound.encode()
                + b"\\" + name + b"  " + when + b"\r\n")
        self.assertEqual(log.count(line), 1, log)

    def assert_announced(self, result):
        self.assertNotIn(b"Not announced", result.stdout)

    def test_resent_tic(self):
        # The same TIC and file again after the first run moved the TIC;
        # DONE already holds its name, so it gets the next one.
        self.configure()
        self.put_tic("NODE0006.TIC")
        self.assert_announced(self.run_ok(FIRST))
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(self.s.listing("DONE"), ["NODE0006.TIC"])
        self.put_tic("NODE0006.TIC")
        again = self.run_ok()
        self.assert_repeat(again, b"NODE0006.TIC")
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(self.s.listing("DONE"),
                         ["NODE0006.TIC", "NODE0006.TIC.1"])
        self.assertFalse(self.s.exists("IN/NODE0006.TIC"))
        self.assertEqual(self.s.read("DONE/NODE0006.TIC.1"),
                         tic_bytes(b"NODELIST.Z06", NODELIST))

    def test_second_feed(self):
        # The same file, size and CRC-32 under another TIC name from the
        # other link.
        self.configure()
        self.put_tic("NODE0006.TIC")
        self.run_ok(FIRST)
        self.put_tic("FEED0001.TIC", sender=b"2:170/3", password=b"second")
        again = self.run_ok()
        self.assert_repeat(again, b"FEED0001.TIC")
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(self.s.listing("DONE"),
                         ["FEED0001.TIC", "NODE0006.TIC"])

    def test_sda_and_tic_of_one_file(self):
        # NODELIST.SDA describes NODELIST.SDN; a TIC brings the same file.
        data = b"the same release file" * 20
        for together in (True, False):
            with self.subTest(one_run=together):
                self.configure()
                self.put_sda("NODELIST.SDA", data)
                tic = tic_bytes(b"NODELIST.SDN", data)
                if together:
                    self.s.write("IN/NODE0007.TIC", tic)
                    result = self.run_ok(FIRST)
                    said = [line for line in result.stdout.split(CRLF)
                            if b"Not announced" in line]
                    self.assertEqual(len(said), 1, result.stdout)
                    self.assertRegex(
                        said[0], rb"^        Not announced: "
                        rb"(NODELIST\.SDA  |NODE0007\.TIC  ) "
                        rb"\(announced on 06 Jul 26\)$")
                else:
                    self.assert_announced(self.run_ok(FIRST))
                    self.s.write("IN/NODE0007.TIC", tic)
                    self.assert_repeat(self.run_ok(), b"NODE0007.TIC")
                self.assertEqual(self.messages(), ["2.MSG"])
                self.assertEqual(self.s.listing("DONE"),
                                 ["NODE0007.TIC", "NODELIST.SDA"])

    def test_changed_file_is_announced_again(self):
        other = NODELIST.replace(b"node", b"NODE")
        # The changed release is recorded as well: the same change again
        # is a repeat.
        cases = [
            ("tic", b"NODE0006.TIC", lambda: self.put_tic("NODE0006.TIC"),
             lambda: self.put_tic("NODE0006.TIC", other)),
            ("sda", b"AAA.SDA", lambda: self.put_sda("AAA.SDA", NODELIST),
             lambda: self.put_sda("AAA.SDA", other)),
            ("sda, file grown", b"AAA.SDA",
             lambda: self.put_sda("AAA.SDA", NODELIST),
             lambda: self.put_sda("AAA.SDA", NODELIST + b"!")),
        ]
        for label, name, first, changed in cases:
            with self.subTest(label):
                self.configure()
                first()
                self.run_ok(FIRST)
                changed()
                self.assert_announced(self.run_ok())
                self.assertEqual(self.messages(), ["2.MSG", "3.MSG"])
                changed()
                self.assert_repeat(self.run_ok(a_minute_after(LATER)), name)
                self.assertEqual(self.messages(), ["2.MSG", "3.MSG"])
                moved = name.decode()
                self.assertEqual(self.s.listing("DONE"),
                                 [moved, moved + ".1", moved + ".2"])

    def test_entry_past_historydays(self):
        # (HISTORYDAYS line, clock of the second run, repeat?)
        cases = [
            ([], "2026-08-05 14:05:09", True),
            ([], "2026-09-05 14:05:09", False),
            (["HISTORYDAYS 1"], "2026-07-06 18:05:09", True),
            (["HISTORYDAYS 1"], "2026-07-08 14:05:09", False),
            (["HISTORYDAYS 3650"], "2027-07-06 14:05:09", True),
        ]
        for extra, clock, repeat in cases:
            with self.subTest(extra=extra, clock=clock):
                self.configure(extra)
                self.put_tic("NODE0006.TIC")
                self.run_ok(FIRST)
                self.put_tic("NODE0006.TIC")
                result = self.run_ok(clock)
                if repeat:
                    self.assert_repeat(result, b"NODE0006.TIC")
                    self.assertEqual(self.messages(), ["2.MSG"])
                else:
                    # Announced again, and recorded with the new date.
                    self.assert_announced(result)
                    self.assertEqual(self.messages(), ["2.MSG", "3.MSG"])
                    self.put_tic("NODE0006.TIC")
                    third = self.run_ok(a_minute_after(clock))
                    self.assert_repeat(third, b"NODE0006.TIC", date_of(clock))
                    self.assertEqual(self.messages(), ["2.MSG", "3.MSG"])


def cut_mid_line(record):
    return record[:record.index(b"AAA.SDA") + 3]


def changed_byte(record):
    at = record.index(b"AAA.SDA")
    return record[:at] + b"B" + record[at + 1:]


def nul_tail(record):
    return record + b"\0" * 600


def all_junk(record):
    return b"junk line\r\n" * 200 + record[5:]


class DamagedHistory(unittest.TestCase):
    """A record that cannot be trusted: one warning on the console and one
    in the log, the file kept beside, a new record, the release announced;
    the next run trusts the new record."""

    def test_each_damage(self):
        for damage in (cut_mid_line, changed_byte, nul_tail, all_junk):
            with self.subTest(damage.__name__):
                self.check(damage)

    def check(self, damage):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        done = s.mkdir("DONE")
        history = s.join("HIST.TXT")
        h.standard_setup(
            s, extra_lines=["DONE " + done, "HISTORY " + history])
        stem = b"AAA"

        def put():
            s.write("IN/AAA.SDA", sda_bytes(stem))
            s.write("IN/AAA.SDN", NODELIST)

        put()
        self.assertEqual(h.run_toval(s).code, 0)
        damaged = damage(s.read("HIST.TXT"))
        s.write("HIST.TXT", damaged)
        put()
        log_before = s.read("LOG.TXT")
        result = h.run_toval(s, clock=LATER)
        self.assertEqual(result.code, 0, result)
        aside = s.join("HIST.BAD")
        warnings = [line for line in result.stdout.split(CRLF)
                    if b"damaged" in line]
        self.assertEqual(warnings, [
            b"        Warning: history " + history.encode()
            + b" is damaged, kept as " + aside.encode() + b", a new one begun"
        ], result.stdout)
        log = s.read("LOG.TXT")[len(log_before):]
        self.assertEqual(log.count(b"damaged"), 1, log)
        self.assertIn(b"History " + history.encode() + b" damaged, kept as "
                      + aside.encode() + b", a new one begun\r\n", log)
        self.assertEqual(s.read("HIST.BAD"), damaged)
        self.assertNotIn(b"Not announced", result.stdout)
        self.assertEqual(s.listing("ECHO"), ["2.MSG", "3.MSG"])
        self.assertEqual(s.listing("DONE"), ["AAA.SDA", "AAA.SDA.1"])
        # The new record holds the release and is trusted.
        put()
        third = h.run_toval(s, clock="2026-07-06 14:07:09")
        self.assertEqual(third.code, 0, third)
        self.assertNotIn(b"damaged", third.stdout)
        self.assertIn(b"        Not announced: AAA.SDA        (announced on "
                      b"06 Jul 26)", third.stdout)
        self.assertEqual(s.listing("ECHO"), ["2.MSG", "3.MSG"])
        self.assertEqual(s.read("HIST.BAD"), damaged)


if __name__ == "__main__":
    unittest.main()
