"""DIGEST: one message per area per run, holding every release announced
there in the order announced, with a totals line, split into parts of at
most MAXMSGSIZE bytes of text; the console and the log name the message
that holds each release; a release is moved and recorded only once the
part it begins in is published."""

import os
import re
import unittest
import zlib

import harness as h
from harness import CRLF, Scratch, run_toval, standard_setup
import expected
from expected import DATE, STAMP, TEAR
from fido_parse import parse_packet, parse_stored, reader_lines
from test_crashmail import CRASHMAIL, messages_in, toss_file, tosser_config
from test_kludges import FIRST_SERIAL
from test_tic_crashmail import ANNOUNCEMENTS, FILES, ORIGIN

FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")
LATER = "2026-07-06 14:06:09"
TIC_LINES = ["TIC", "TICLINK 1:170/2 SECRET", "AREANAME SDNANN", "DIGEST"]

# The three releases' texts one after the other, each without the blank
# line that closes a message of its own, one blank line between them and
# before the totals (README.SDN 1,024 bytes and NODELIST.Z06 12,345; the
# AGN release's file has not come).
DIGEST_LINES = []
for _, _lines in ANNOUNCEMENTS:
    DIGEST_LINES += _lines[:-1] + [b""]
DIGEST_LINES += [b"3 releases, 13369 bytes", b""]


def message_text(lines, origin):
    """The text of a message of `lines`, closed as every message is: the
    tear line (and the origin line), the last line ending in a blank."""
    if origin:
        return CRLF.join(lines + [TEAR, ORIGIN]) + b"\r"
    return CRLF.join(lines + [TEAR]) + b" \r"


def before_tear(text):
    """The bytes between the header and the tear line."""
    return len(text[:text.index(b"\r\n" + TEAR) + 2])


class ThreeReleases(unittest.TestCase):
    """Two TIC releases and an .SDA release in AREANAME's area: one
    message, exactly as each release's own announcement would hold its
    text; a tosser takes it as one message."""

    def setUp(self):
        self.s = Scratch()
        self.addCleanup(self.s.cleanup)

    def run_digest(self, packet, lines):
        setup = standard_setup(self.s, packet=packet,
                               extra_lines=TIC_LINES + lines)
        for rel, data in FILES.items():
            self.s.write(rel, data)
        result = run_toval(self.s)
        self.assertEqual(result.code, 0, result)
        return setup, result

    def test_stored(self):
        setup, result = self.run_digest(False, [])
        self.assertEqual(self.s.listing("ECHO"), ["2.MSG"])
        msg = parse_stored(self.s.read("ECHO/2.MSG"))
        self.assertEqual((msg["from"], msg["to"], msg["subject"], msg["date"]),
                         (b"Ada Lovelace", b"All", b"New files (3)", DATE))
        self.assertEqual(msg["text"], b"AREA: SDNANN\r\n"
                         + message_text(DIGEST_LINES, origin=False))
        echo = setup.output + "\\2.MSG"
        shown = [b"      Creating EchoMsg for: %-14s (%s)"
                 % (name, echo.encode())
                 for name in (b"README.SDA", b"AGN0610.TIC",
                              b"NODE0006.TIC")]
        self.assertIn(CRLF.join(shown + [b"        Digest: 3 releases in"
                                          b" SDNANN"]) + CRLF, result.stdout)
        log = self.s.read("LOG.TXT")
        logged = [STAMP + b"TOVAL - Creating %s  (%s)" % (echo.encode(), name)
                  for name in (b"README.SDA", b"AGN0610.TIC",
                               b"NODE0006.TIC")]
        self.assertIn(CRLF.join(logged + [STAMP + b"TOVAL - Digest: 3"
                                          b" releases in SDNANN"]) + CRLF, log)

    def test_packet(self):
        setup, result = self.run_digest(True, ["ZONE 1"])
        packet = parse_packet(self.s.read("OUT/06140509.PKT"))
        [msg] = packet["messages"]
        self.assertEqual((msg["from"], msg["to"], msg["subject"], msg["date"]),
                         (b"Ada Lovelace", b"All", b"New files (3)", DATE))
        self.assertEqual(msg["text"], b"AREA: SDNANN\r\n"
                         + message_text(DIGEST_LINES, origin=True))
        inbound = setup.inbound.encode()
        shown = [b"               Adding: %s\\%s" % (inbound, name)
                 for name in (b"README.SDA", b"AGN0610.TIC",
                              b"NODE0006.TIC")]
        self.assertIn(CRLF.join(shown + [b"        Digest: 3 releases in"
                                          b" SDNANN"]) + CRLF, result.stdout)
        log = self.s.read("LOG.TXT")
        logged = [STAMP + b"TOVAL - Adding %s\\%s" % (inbound, name)
                  for name in (b"README.SDA", b"AGN0610.TIC",
                               b"NODE0006.TIC")]
        self.assertIn(CRLF.join(logged + [STAMP + b"TOVAL - Digest: 3"
                                          b" releases in SDNANN"]) + CRLF, log)

    @unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed")
    def test_tossed_as_one_message(self):
        self.run_digest(True, ["ZONE 1", "KLUDGES"])
        base = self.s.mkdir("CM")
        config = tosser_config(base, "SDNANN")
        toss_file(self, base, config, self.s.join("OUT", "06140509.PKT"), 1)
        [msg] = messages_in(os.path.join(base, "area"))
        self.assertEqual((msg["from"], msg["to"], msg["subject"], msg["date"]),
                         (b"Ada Lovelace", b"All", b"New files (3)", DATE))
        self.assertEqual(reader_lines(msg["text"]),
                         DIGEST_LINES + [TEAR, ORIGIN])
        self.assertNotIn(b"SECRET", msg["text"])


# A digest of code page 437 texts and a UTF-8 TIC text. Written by hand
# from the code page's chart: 0x82 e-acute, 0x81 u-umlaut, 0x84 a-umlaut,
# 0x94 o-umlaut, 0xB0-0xB2 the three shades, 0xDB the full block.
CP437_SDA = b"Caf\x82 M\x81nchen\r\n\xb0\xb1\xb2 shades\r\n"
CP437_SDA_UTF8 = [b"Caf\xc3\xa9 M\xc3\xbcnchen",
                  b"\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93 shades"]
CP437_LDESC = b"Knotenliste f\x81r \x84rger \x94fter \xdb\xdb"
CP437_LDESC_UTF8 = (b"Knotenliste f\xc3\xbcr \xc3\xa4rger \xc3\xb6fter"
                    b" \xe2\x96\x88\xe2\x96\x88")
UTF8_LDESC = b"Gr\xc3\xbc\xc3\x9fe aus K\xc3\xb6ln \xe2\x94\x80"
NODELIST_ROW = (b"   NODELIST.Z06   12345   Bytes      1.82       0.90"
                b"       0.22       ")
CAFE_ROW = (b"   CAFE.SDN       1024    Bytes      0.15       0.07"
            b"       0.02       ")


def mixed_files(with_utf8):
    """An .SDA release and a TIC release in code page 437, and (with
    `with_utf8`) a TIC release in UTF-8 whose file has not come."""
    files = {
        "IN/CAFE.SDA": CP437_SDA,
        "IN/CAFE.SDN": b"x" * 1024,
        "IN/NODE0006.TIC": (
            b"Area NODELIST\r\nFile NODELIST.Z06\r\nLdesc " + CP437_LDESC
            + b"\r\nCrc %08X\r\nFrom 1:170/2\r\nPw SECRET\r\n")
        % zlib.crc32(RELEASE_FILE),
        "IN/NODELIST.Z06": RELEASE_FILE,
    }
    if with_utf8:
        files["IN/GRUSS.TIC"] = (b"Area FSX_UTIL\r\nFile gruss.zip\r\nLdesc "
                                 + UTF8_LDESC + b"\r\nFrom 1:170/2\r\n"
                                 b"Pw SECRET\r\n")
    return files


RELEASE_FILE = b"n" * 12345
HEADING = expected.lines(expected.HEADING)
TABLE_END = expected.lines(expected.TABLE_END)
NOT_YET = expected.lines(expected.NOT_YET)


def table(row):
    return HEADING + [row] + TABLE_END


class MixedCharacterSets(unittest.TestCase):
    """A digest says its character set once, so its whole text is in it: a
    UTF-8 TIC text makes the digest UTF-8, the code page 437 texts (and the
    subject's facts of the first release) written as their UTF-8
    characters; a digest of code page 437 texts alone keeps every byte."""

    def run_digest(self, packet, with_utf8):
        s = Scratch()
        self.addCleanup(s.cleanup)
        standard_setup(s, packet=packet, extra_lines=TIC_LINES + [
            "ZONE 2", "KLUDGES", "SUBJECT %D (%N)"])
        for rel, data in mixed_files(with_utf8).items():
            s.write(rel, data)
        result = run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertNotIn(b"Not announced", result.stdout)
        if packet:
            [msg] = parse_packet(s.read("OUT/06140509.PKT"))["messages"]
        else:
            self.assertEqual(s.listing("ECHO"), ["2.MSG"])
            msg = parse_stored(s.read("ECHO/2.MSG"))
        return msg

    def control_lines(self, charset):
        return (b"\x01MSGID: 2:170/1 %08x\r\n" % FIRST_SERIAL
                + b"\x01PID: TOVAL 1.11\r\n\x01TZUTC: 0000\r\n"
                + b"\x01CHRS: " + charset + b"\r\n")

    def test_a_utf8_release_makes_the_digest_utf8(self):
        lines = (table(CAFE_ROW) + [b""] + CP437_SDA_UTF8 + [b""]
                 + HEADING + NOT_YET + TABLE_END
                 + [b"", UTF8_LDESC, b"", b"File echo: FSX_UTIL", b""]
                 + table(NODELIST_ROW)
                 + [b"", CP437_LDESC_UTF8, b"", b"File echo: NODELIST", b""]
                 + [b"3 releases, 13369 bytes", b""])
        for packet in (False, True):
            with self.subTest(packet=packet):
                msg = self.run_digest(packet, with_utf8=True)
                self.assertEqual(msg["subject"],
                                 b"Caf\xc3\xa9 M\xc3\xbcnchen (3)")
                self.assertEqual(msg["text"], b"AREA: SDNANN\r\n"
                                 + self.control_lines(b"UTF-8 4")
                                 + message_text(lines, origin=packet))

    def test_code_page_437_alone_keeps_its_bytes(self):
        lines = (table(CAFE_ROW) + [b""] + CP437_SDA.split(b"\r\n")
                 + table(NODELIST_ROW)
                 + [b"", CP437_LDESC, b"", b"File echo: NODELIST", b""]
                 + [b"2 releases, 13369 bytes", b""])
        msg = self.run_digest(False, with_utf8=False)
        self.assertEqual(msg["subject"], b"Caf\x82 M\x81nchen (2)")
        self.assertEqual(msg["text"], b"AREA: SDNANN\r\n"
                         + self.control_lines(b"CP437 2")
                         + message_text(lines, origin=False))


def put_releases(s, count, body_lines=6):
    """Releases R01.SDA... whose description is "Rnn release" and
    `body_lines` lines of 60 bytes, each with an .SDN file of 100 bytes."""
    names = []
    for i in range(1, count + 1):
        name = "R%02d" % i
        s.write("IN/%s.SDA" % name, b"%s release\r\n" % name.encode()
                + (b"y" * 60 + b"\r\n") * body_lines)
        s.write("IN/%s.SDN" % name, b"z" * 100)
        names.append(name)
    return names


def released_in(text):
    """The releases whose description line stands in the text."""
    return re.findall(rb"^(R\d\d) release\r?$", text, re.M)


class SplitDigest(unittest.TestCase):
    """MAXMSGSIZE 2000 and twelve releases of about 770 bytes each: parts
    of at most 2,000 bytes of text, split between releases, numbered."""

    def test_parts(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                self.check_parts(packet)

    def check_parts(self, packet):
        s = Scratch()
        self.addCleanup(s.cleanup)
        setup = standard_setup(s, packet=packet, extra_lines=[
            "AREANAME SDNANN", "DIGEST", "MAXMSGSIZE 2000", "KLUDGES"])
        names = put_releases(s, 12, body_lines=4)
        result = run_toval(s)
        self.assertEqual(result.code, 0, result)
        if packet:
            messages = parse_packet(s.read("OUT/06140509.PKT"))["messages"]
        else:
            files = sorted(s.listing("ECHO"), key=lambda n: int(n[:-4]))
            messages = [parse_stored(s.read("ECHO/" + n)) for n in files]
        self.assertGreaterEqual(len(messages), 3)
        parts = len(messages)
        seen = []
        for number, msg in enumerate(messages, 1):
            self.assertEqual(msg["subject"], b"New files (12)"
                             + (b" #%d" % number if number > 1 else b""))
            self.assertLessEqual(before_tear(msg["text"]), 2000)
            seen += released_in(msg["text"])
            self.assertIn(b"        Digest: 12 releases in SDNANN (part %d"
                          b" of %d)\r\n" % (number, parts), result.stdout)
        # Every release once, in order; the totals close the last part.
        self.assertEqual(seen, [n.encode() for n in names])
        self.assertIn(b"\r\n12 releases, 1200 bytes\r\n\r\n" + TEAR,
                      messages[-1]["text"])
        for msg in messages[:-1]:
            self.assertNotIn(b"releases, ", msg["text"])
        if not packet:
            # Each release's line names the part that holds it.
            for number, name in enumerate(files, 1):
                for release in released_in(messages[number - 1]["text"]):
                    self.assertIn(b"Creating EchoMsg for: %-14s (%s\\%s)"
                                  % (release + b".SDA", setup.output.encode(),
                                     name.encode()), result.stdout)

    def test_a_release_longer_than_a_part(self):
        s = Scratch()
        self.addCleanup(s.cleanup)
        standard_setup(s, extra_lines=["AREANAME SDNANN", "DIGEST",
                                       "MAXMSGSIZE 2000"])
        put_releases(s, 2, body_lines=60)  # 60 lines of 62 bytes: 3,720
        result = run_toval(s)
        self.assertEqual(result.code, 0, result)
        files = sorted(s.listing("ECHO"), key=lambda n: int(n[:-4]))
        texts = [parse_stored(s.read("ECHO/" + n))["text"] for n in files]
        self.assertGreaterEqual(len(texts), 4)
        for text in texts:
            self.assertLessEqual(before_tear(text), 2000)
        lines = b"".join(texts).count(b"y" * 60 + b"\r\n")
        self.assertEqual(lines, 120)
        # The console names each release once, with the part it begins in.
        self.assertEqual(result.stdout.count(b"Creating EchoMsg for: R01"), 1)
        self.assertEqual(result.stdout.count(b"Creating EchoMsg for: R02"), 1)


class WhatIsLeftOut(unittest.TestCase):

    def test_repeats_never_enter_a_digest(self):
        s = Scratch()
        self.addCleanup(s.cleanup)
        standard_setup(s, extra_lines=["AREANAME SDNANN", "DIGEST",
                                       "HISTORY " + s.join("HIST.TXT")])
        put_releases(s, 2)
        self.assertEqual(run_toval(s).code, 0)
        put_releases(s, 3)
        again = run_toval(s, clock=LATER)
        self.assertEqual(again.code, 0, again)
        self.assertIn(b"Not announced: R01.SDA", again.stdout)
        self.assertIn(b"Not announced: R02.SDA", again.stdout)
        msg = parse_stored(s.read("ECHO/3.MSG"))
        self.assertEqual(released_in(msg["text"]), [b"R03"])
        self.assertEqual(msg["subject"], b"New files (1)")
        self.assertIn(b"\r\n1 release, 100 bytes\r\n", msg["text"])

    def test_nothing_announced_no_message(self):
        s = Scratch()
        self.addCleanup(s.cleanup)
        standard_setup(s, packet=True, extra_lines=["DIGEST"])
        result = run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(s.listing("OUT"), [])
        self.assertNotIn(b"Digest:", result.stdout)


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class EarlyEnd(unittest.TestCase):
    """A part that is not published moves and records none of the releases
    that begin in it; the next run announces them."""

    def setup(self, packet=False):
        s = Scratch()
        self.addCleanup(s.cleanup)
        s.mkdir("DONE")
        standard_setup(s, packet=packet, extra_lines=[
            "AREANAME SDNANN", "DIGEST", "MAXMSGSIZE 2000",
            "DONE " + s.join("DONE"), "HISTORY " + s.join("HIST.TXT")])
        self.names = put_releases(s, 9, body_lines=4)
        return s, self.names

    def published(self, s, packet):
        """The releases whose text begins in a published message."""
        found = []
        if packet:
            for name in s.listing("OUT"):
                if name.endswith(".PKT"):
                    for msg in parse_packet(s.read("OUT/" + name))[
                            "messages"]:
                        found += released_in(msg["text"])
        else:
            for name in s.listing("ECHO"):
                if re.match(r"^\d+\.MSG$", name):
                    found += released_in(parse_stored(
                        s.read("ECHO/" + name))["text"])
        return sorted(n.decode() for n in found)

    def check_once(self, s, packet):
        """Moved: exactly the published releases; recorded: none that is
        not published (a record that could not be written holds fewer);
        after a clean run every release is in exactly one message."""
        published = self.published(s, packet)
        moved = sorted(n[:-4] for n in s.listing("DONE"))
        self.assertEqual(moved, published)
        record = s.read("HIST.TXT") if s.exists("HIST.TXT") else b""
        recorded = re.findall(r" (R\d\d)\.SDA ", record.decode())
        self.assertLessEqual(set(recorded), set(published))
        clean = h.run_toval(s, clock=LATER)
        self.assertEqual(clean.code, 0, clean)
        self.assertEqual(self.published(s, packet), self.names)
        self.assertEqual(s.listing("DONE"), [n + ".SDA" for n in self.names])

    def test_second_part_without_its_name(self):
        s, names = self.setup()
        env = {"TOVAL_FAULT_CALL": "rename", "TOVAL_FAULT_NTH": "2",
               "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_ERRNO": "EIO"}
        result = h.run_toval(s, env=env, preload=[FAULT_LIBRARY])
        self.assertNotEqual(result.code, 0, result)
        published = self.published(s, False)
        self.assertTrue(0 < len(published) < len(names), published)
        self.check_once(s, False)

    def test_full_disk_at_each_write(self):
        h.full_disk_at_each_write(self, FAULT_LIBRARY,
                                  lambda packet: self.setup(packet)[0],
                                  self.check_once)


if __name__ == "__main__":
    unittest.main()
