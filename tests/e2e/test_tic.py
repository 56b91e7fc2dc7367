"""End-to-end runs with the TIC keyword: releases that arrive with a TIC
control file are announced after the .SDA releases, in the same form."""

import os
import random
import subprocess
import unittest
import zlib

import harness
from harness import CRLF, Scratch, run_toval, standard_setup
from expected import DATE, HEADING, NOT_YET, PACKET, STAMP, TABLE_END
from fido_parse import parse_packet, parse_stored

AREA_LINES = ("AREANAME sdnann", "ORIGIN Analytical Engine BBS")
# The link whose TICs are announced, and what it writes into each.
LINK_LINE = "TICLINK 2:170/2 PASSWORD"
LINKED = b"From 2:170/2\r\nPw password\r\n"
ORIGIN = b" * Origin: Analytical Engine BBS (170/1)"
CLOSING = b"\r\n--- TOVAL v1.11\r\n" + ORIGIN + b" \r\x00"

RELEASE = b"x" * 5000
RELEASE_ROW = (b"   NODELIST.Z06   5000    Bytes      0.74       0.37       "
               b"0.09       \r\n")

# A TIC as a file processor writes it, with every kind of line.
NODELIST_TIC = (
    b"Area NODELIST\r\n"
    b"Areadesc The weekly nodelist\r\n"
    b"Origin 2:2/0\r\n"
    b"From 2:170/2\r\n"
    b"To Ada Lovelace, 2:170/1\r\n"
    b"File NODELIST.Z06\r\n"
    b"Lfile nodelist.z06\r\n"
    b"Size 5000\r\n"
    b"Desc Nodelist for day 006\r\n"
    b"Ldesc The nodelist of the zone,\r\n"
    b"Ldesc   compressed with ZIP.\r\n"
    b"Crc %08X\r\n"
    b"Created by a file processor\r\n"
    b"Magic NODELIST\r\n"
    b"Path 2:2/0 1783346700 Mon Jul 06 14:05:00 2026 UTC\r\n"
    b"Seenby 2:2/0\r\n"
    b"Seenby 2:170/1\r\n"
    b"Pw PASSWORD\r\n") % zlib.crc32(RELEASE)

NODELIST_TEXT = (b"\r\n"
                 b"The nodelist of the zone,\r\n"
                 b"  compressed with ZIP.\r\n"
                 b"\r\n"
                 b"File echo: NODELIST - The weekly nodelist\r\n"
                 b"Hatched at: 2:2/0\r\n")


def stored_header(subject):
    """The 190 header bytes of a message from Ada Lovelace to All, 170/2 to
    170/1, with an origin line (no Local flag)."""
    return (b"Ada Lovelace".ljust(36, b"\0") + b"All".ljust(36, b"\0")
            + subject[:71].ljust(72, b"\0") + DATE + b"\0"
            + b"\x00\x00" b"\x01\x00" b"\x02\x00" b"\x00\x00"
            + b"\xaa\x00" b"\xaa\x00" + b"\0" * 8
            + b"\x00\x00" b"\x00\x00" b"\x00\x00")


def stored_message(subject, rows, text):
    """A whole stored announcement; `text` is the part between the table
    and the tear line, from the table's CR LF on."""
    return (stored_header(subject) + b"AREA: SDNANN\r\n" + HEADING + rows
            + TABLE_END + text + CLOSING)


def tic_scan_line(inbound):
    return b"Checking for .TIC files in: " + inbound.encode() + b"\\" + CRLF


def creating_console(name, path):
    return (b"      Creating EchoMsg for: " + name.ljust(14) + b" ("
            + path + b")" + CRLF)


def creating_log(name, path):
    return STAMP + b"TOVAL - Creating " + path + b"  (" + name + b")" + CRLF


def skipped_console(name, reason):
    return (b"        Not announced: " + name.ljust(14) + b" (" + reason
            + b")" + CRLF)


def skipped_log(path, reason):
    return (STAMP + b"TOVAL - Not announcing " + path + b"  (" + reason
            + b")" + CRLF)


class TicCase(unittest.TestCase):
    """A scratch directory with the stored-mode configuration and TIC."""

    packet = False
    extra_lines = ("TIC", LINK_LINE) + AREA_LINES

    def setUp(self):
        self.fresh()

    def fresh(self):
        """A new scratch directory (for the next row of a table)."""
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        lines = list(self.extra_lines)
        if self.packet:
            lines = [line for line in lines if line.split()[0] != "AREANAME"]
        self.setup = standard_setup(self.scratch, packet=self.packet,
                                    extra_lines=lines)
        self.inbound = self.setup.inbound.encode()

    def put(self, rel, data):
        """Writes the file; a .TIC file as the link of the configuration
        sends it."""
        if rel.upper().endswith(".TIC"):
            data = LINKED + data
        self.scratch.write(rel, data)

    def put_raw(self, rel, data):
        self.scratch.write(rel, data)

    def run_ok(self, **kw):
        result = run_toval(self.scratch, **kw)
        self.assertEqual(result.code, 0, result)
        return result

    def msg_path(self, number):
        return self.setup.output.encode() + b"\\%d.MSG" % number

    def in_path(self, name):
        return self.inbound + b"\\" + name

    def head(self):
        return (harness.reading_line(harness.full_upper(self.setup.config))
                + harness.scan_line(self.setup.inbound))

    def console(self, result):
        return harness.after_banner(self, result.stdout)

    def log(self):
        return (self.scratch.read("LOG.TXT")
                if self.scratch.exists("LOG.TXT") else b"")

    def messages(self):
        return self.scratch.listing("ECHO")


class StoredTic(TicCase):

    def test_desc_ldesc_and_the_file_present(self):
        self.put("IN/NODE0006.TIC", NODELIST_TIC)
        self.put("IN/NODELIST.Z06", RELEASE)
        result = self.run_ok()
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(
            self.scratch.read("ECHO/2.MSG"),
            stored_message(b"Nodelist for day 006", RELEASE_ROW,
                           NODELIST_TEXT))
        self.assertEqual(
            self.console(result),
            self.head() + tic_scan_line(self.setup.inbound)
            + creating_console(b"NODE0006.TIC", self.msg_path(2)))
        self.assertEqual(self.log(),
                         creating_log(b"NODE0006.TIC", self.msg_path(2)))
        # Nothing is moved or deleted.
        self.assertEqual(self.scratch.listing("IN"),
                         ["NODE0006.TIC", "NODELIST.Z06"])

    def test_announcement_variants(self):
        cases = [
            ("the file has not arrived",
             b"Area NODELIST\r\nFile NODELIST.Z06\r\nDesc Nodelist\r\n"
             b"Crc 12345678\r\n", {},
             b"Nodelist", NOT_YET,
             b"\r\nNodelist\r\n\r\nFile echo: NODELIST\r\n"),
            ("no Desc: the Ldesc line is the subject",
             b"Area AGN\r\nFile agn0610.zip\r\nLdesc A long line\r\n",
             {"SDN/AGN0610.ZIP": b"z" * 1024},
             b"A long line",
             b"   AGN0610.ZIP    1024    Bytes      0.15       0.07       "
             b"0.02       \r\n",
             b"\r\nA long line\r\n\r\nFile echo: AGN\r\n"),
            ("neither Desc nor Ldesc: the file name stands in",
             b"Area AGN\r\nFile agn0610.zip\r\n", {},
             b"agn0610.zip", NOT_YET,
             b"\r\nagn0610.zip\r\n\r\nFile echo: AGN\r\n"),
            ("a Replaces line",
             b"Area NODELIST\r\nFile NODELIST.Z06\r\nReplaces NODELIST.Z99\r\n"
             b"Desc Nodelist  REGISTRATION free\r\n", {},
             b"Nodelist  REGISTRATION free", NOT_YET,
             b"\r\nNodelist  REGISTRATION free\r\n\r\n"
             b"File echo: NODELIST\r\nReplaces: NODELIST.Z99\r\n"),
            ("LF-only lines read as CR LF ones",
             NODELIST_TIC.replace(b"\r\n", b"\n"),
             {"IN/NODELIST.Z06": RELEASE},
             b"Nodelist for day 006", RELEASE_ROW, NODELIST_TEXT),
            ("text that would be control lines",
             b"Area \x01NODELIST\r\nFile NODELIST.Z06\r\n"
             b"Desc \x01MSGID: 2:2/0 12345678\r\nLdesc SEEN-BY: 2/0\r\n"
             b"Ldesc \x01PATH: 2/0\r\nLdesc Nul\x00byte\r\n", {},
             b"@MSGID: 2:2/0 12345678", NOT_YET,
             b"\r\n SEEN-BY: 2/0\r\n@PATH: 2/0\r\n"
             b"Nul byte\r\n\r\nFile echo: @NODELIST\r\n"),
        ]
        for label, tic, files, subject, rows, text in cases:
            with self.subTest(label):
                self.fresh()
                self.put("IN/RELEASE.TIC", tic)
                for rel, data in files.items():
                    self.put(rel, data)
                self.run_ok()
                self.assertEqual(self.messages(), ["2.MSG"])
                self.assertEqual(self.scratch.read("ECHO/2.MSG"),
                                 stored_message(subject, rows, text))
                parse_stored(self.scratch.read("ECHO/2.MSG"))

    def test_not_announced(self):
        bad_names = [b"../../etc/passwd", b"C:\\FILES\\NL.Z06",
                     b"/srv/NL.Z06", b"*.ZIP", b"NL?.Z06", b"..",
                     b"NL\x1b[2J.Z06", b"N" * 256]
        cases = [
            ("no Area", b"File NODELIST.Z06\r\nDesc x\r\n", b"no Area line"),
            ("an empty Area", b"Area   \r\nFile NODELIST.Z06\r\n",
             b"no Area line"),
            ("no File", b"Area NODELIST\r\nDesc x\r\n", b"no File line"),
            ("an empty file", b"", b"no Area line"),
        ] + [("File " + repr(name),
              b"Area NODELIST\r\nFile " + name + b"\r\n",
              b"File is not a plain file name") for name in bad_names]
        for label, tic, reason in cases:
            with self.subTest(label):
                self.fresh()
                self.put("IN/AAA.TIC", tic)
                # The run goes on with the next TIC file.
                self.put("IN/BBB.TIC", b"Area GOOD\r\nFile GOOD.ZIP\r\n")
                result = self.run_ok()
                self.assertEqual(self.messages(), ["2.MSG"])
                self.assertEqual(
                    parse_stored(self.scratch.read("ECHO/2.MSG"))["subject"],
                    b"GOOD.ZIP")
                self.assertEqual(
                    self.console(result),
                    self.head() + tic_scan_line(self.setup.inbound)
                    + skipped_console(b"AAA.TIC", reason)
                    + creating_console(b"BBB.TIC", self.msg_path(2)))
                self.assertEqual(
                    self.log(),
                    skipped_log(self.in_path(b"AAA.TIC"), reason)
                    + creating_log(b"BBB.TIC", self.msg_path(2)))

    def test_crc_of_the_file(self):
        good = b"%08X" % zlib.crc32(RELEASE)
        cases = [
            ("matches", good, True, None),
            ("matches in lower case", good.lower(), True, None),
            # The CRC-32 of 32 "x" is 00CE3D88.
            ("without leading zeros", b"CE3D88", True, b"x" * 32),
            ("does not match", b"%08X" % (zlib.crc32(RELEASE) ^ 1), False,
             b"CRC-32 of NODELIST.Z06 does not match"),
            ("is no CRC-32", b"0x" + good, False, b"Crc is not a CRC-32"),
        ]
        for label, crc, announced, detail in cases:
            with self.subTest(label):
                self.fresh()
                release = RELEASE
                if announced and detail is not None:
                    release = detail
                self.put("IN/NODELIST.Z06", release)
                self.put("IN/NODE0006.TIC",
                         b"Area NODELIST\r\nFile NODELIST.Z06\r\nCrc " + crc
                         + b"\r\n")
                result = self.run_ok()
                if announced:
                    self.assertEqual(self.messages(), ["2.MSG"])
                    continue
                self.assertEqual(self.messages(), [])
                self.assertEqual(
                    self.console(result),
                    self.head() + tic_scan_line(self.setup.inbound)
                    + skipped_console(b"NODE0006.TIC", detail))
                self.assertEqual(
                    self.log(),
                    skipped_log(self.in_path(b"NODE0006.TIC"), detail))

    def test_huge_tic(self):
        # Only the first lines are read; the Ldesc lines that fit are
        # announced, and the run takes no time to speak of.
        ldesc = b"".join(b"Ldesc %06d\r\n" % i for i in range(2000000))
        self.put("IN/HUGE.TIC",
                 b"Area BIG\r\nFile BIG.ZIP\r\nDesc Big\r\n" + ldesc
                 + b"Replaces LATE.ZIP\r\n")
        self.run_ok()
        # The table's 251 slots less the subject, the empty and the file
        # echo line, and the three closing lines.
        kept = 251 - 6
        self.assertEqual(
            self.scratch.read("ECHO/2.MSG"),
            stored_message(b"Big", NOT_YET,
                           b"\r\n"
                           + b"".join(b"%06d\r\n" % i for i in range(kept))
                           + b"\r\nFile echo: BIG\r\n"))

    def test_huge_line(self):
        # A line longer than the bytes read at most is dropped; a long line
        # within them keeps its first 512 bytes (507 of its value), wrapped
        # at 79 characters.
        cases = [
            (b"Desc " + b"d" * 100000 + b"\r\n", b"d" * 71,
             (b"d" * 79 + b"\r\n") * 6 + b"d" * 33),
            (b"Desc " + b"d" * (2 << 20) + b"\r\n", b"BIG.ZIP", b"BIG.ZIP"),
        ]
        for head, subject, text in cases:
            with self.subTest(len(head)):
                self.fresh()
                self.put("IN/HUGE.TIC",
                         b"Area BIG\r\nFile BIG.ZIP\r\n" + head)
                self.run_ok()
                self.assertEqual(
                    self.scratch.read("ECHO/2.MSG"),
                    stored_message(subject, NOT_YET,
                                   b"\r\n" + text
                                   + b"\r\n\r\nFile echo: BIG\r\n"))

    def test_binary_tic(self):
        noise = bytes(random.Random(17).randrange(256) for _ in range(65536))
        for byte in b"\r\n\x1a":
            noise = noise.replace(bytes([byte]), b"")
        cases = [
            ("noise alone", noise, None, None),
            # A NUL becomes a blank only after the subject is trimmed.
            ("keyword lines among noise",
             noise[:3000] + b"\r\nArea BIN\r\n" + noise[3000:6000]
             + b"\nFile BIN.ZIP\r" + noise[6000:9000] + b"\r\n"
             + b"Desc \x00\x01\x1b\xff end\r\n" + noise[9000:],
             b" @\x1b\xff end",
             b"\r\n @\x1b\xff end\r\n\r\nFile echo: BIN\r\n"),
            ("a ^Z ends the file",
             b"Area BIN\r\nFile BIN.ZIP\r\n\x1aDesc hidden\r\n",
             b"BIN.ZIP", b"\r\nBIN.ZIP\r\n\r\nFile echo: BIN\r\n"),
        ]
        for label, tic, subject, text in cases:
            with self.subTest(label):
                self.fresh()
                self.put("IN/BIN.TIC", tic)
                result = self.run_ok()
                if text is None:
                    self.assertEqual(self.messages(), [])
                    self.assertTrue(result.stdout.endswith(
                        skipped_console(b"BIN.TIC", b"no Area line")))
                    continue
                self.assertEqual(self.scratch.read("ECHO/2.MSG"),
                                 stored_message(subject, NOT_YET, text))

    def test_unreadable_tic(self):
        self.put("IN/AAA.TIC", b"Area SDN\r\nFile A.ZIP\r\n")
        self.put("IN/BBB.TIC", b"Area SDN\r\nFile B.ZIP\r\n")
        self.put("IN/B.ZIP", b"b" * 100)
        self.put("IN/CCC.TIC", b"Area SDN\r\nFile C.ZIP\r\nCrc 1\r\n")
        self.put("IN/C.ZIP", b"c" * 100)
        os.chmod(self.scratch.join("IN", "AAA.TIC"), 0)
        os.chmod(self.scratch.join("IN", "C.ZIP"), 0)
        self.scratch.chown_nobody()
        result = run_toval(self.scratch, as_nobody=True)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(
            self.console(result),
            self.head() + tic_scan_line(self.setup.inbound)
            + skipped_console(b"AAA.TIC", b"cannot be read")
            + creating_console(b"BBB.TIC", self.msg_path(2))
            + skipped_console(b"CCC.TIC", b"C.ZIP cannot be read"))

    def test_names_and_search(self):
        # Names keep their case in the lines; hidden TIC files and
        # directories are not announced; the .SDA files come first.
        self.put("IN/zzz.sda", b"Description release\r\n")
        self.put("IN/aaa.tic", b"Area SDN\r\nFile A.ZIP\r\n")
        self.put("IN/HIDDEN.TIC", b"Area SDN\r\nFile H.ZIP\r\n")
        self.scratch.mkdir("IN/DIR.TIC")
        if not harness.set_dos_attributes(self.scratch.join("IN/HIDDEN.TIC"),
                                          0x22):
            os.remove(self.scratch.join("IN/HIDDEN.TIC"))
        result = self.run_ok()
        self.assertEqual(self.messages(), ["2.MSG", "3.MSG"])
        self.assertEqual(
            self.console(result),
            self.head()
            + creating_console(b"zzz.sda", self.msg_path(2))
            + tic_scan_line(self.setup.inbound)
            + creating_console(b"aaa.tic", self.msg_path(3)))

    def test_without_the_keyword_tic_files_are_not_read(self):
        self.fresh_without_tic()
        self.put("IN/NODE0006.TIC", NODELIST_TIC)
        self.put("IN/README.SDA", b"Release\r\n")
        result = self.run_ok()
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(self.console(result),
                         self.head()
                         + creating_console(b"README.SDA", self.msg_path(2)))

    def fresh_without_tic(self):
        self.extra_lines = AREA_LINES
        self.fresh()


class SecretsOfTheTic(TicCase):
    """Pw, Path and Seenby values appear in no output: not in messages or
    packets, the log, the console, or any file the run leaves."""

    MARKERS = [b"PWSECRET", b"PATHHOP", b"SEENBYNODE"]
    SECRET_LINES = (b"Pw PWSECRET\r\n"
                    b"Path 2:2/0 PATHHOP 1783346700\r\n"
                    b"Seenby 2:170/1 SEENBYNODE\r\n"
                    b"PW pwsecret\r\n"
                    b"seenby seenbynode\r\n")

    def check(self, packet):
        self.packet = packet
        self.fresh()
        self.put("IN/GOOD.TIC", b"Area SDN\r\nFile A.ZIP\r\n"
                 + self.SECRET_LINES)
        self.put("IN/NOAREA.TIC", b"File A.ZIP\r\n" + self.SECRET_LINES)
        self.put("IN/BADNAME.TIC", self.SECRET_LINES
                 + b"Area SDN\r\nFile PWSECRET/PATHHOP\r\n")
        before = {rel for rel in self.scratch.tree()}
        result = self.run_ok()
        outputs = [result.stdout, result.stderr]
        for rel, (_, _, _, content) in self.scratch.tree().items():
            if rel.endswith(".TIC") and rel in before:
                continue
            if isinstance(content, bytes):
                outputs.append(content)
        for marker in self.MARKERS:
            for output in outputs:
                self.assertNotIn(marker, output.upper())
        self.assertIn(b"Not announced: NOAREA.TIC", result.stdout)
        self.assertIn(b"Not announced: BADNAME.TIC", result.stdout)

    def test_stored(self):
        self.check(packet=False)
        self.assertEqual(self.messages(), ["2.MSG"])

    def test_packet(self):
        self.check(packet=True)
        self.assertEqual(self.scratch.listing("OUT"), [PACKET])


class PacketTic(TicCase):

    packet = True
    extra_lines = ("TIC", LINK_LINE)

    def adding_line(self, name):
        return b"               Adding: " + self.in_path(name) + CRLF

    def test_sda_and_tic_in_one_packet(self):
        self.put("IN/README.SDA", b"Best release ever\r\n")
        self.put("IN/NODE0006.TIC", NODELIST_TIC)
        self.put("IN/NODELIST.Z06", RELEASE)
        result = self.run_ok()
        self.assertEqual(self.scratch.listing("OUT"), [PACKET])
        packet_path = self.setup.output.encode() + b"\\" + PACKET.encode()
        self.assertEqual(
            self.console(result),
            self.head() + b"      Creating Packet: " + packet_path + CRLF
            + self.adding_line(b"README.SDA")
            + tic_scan_line(self.setup.inbound)
            + self.adding_line(b"NODE0006.TIC"))
        self.assertEqual(
            self.log(),
            STAMP + b"TOVAL - Creating " + packet_path + CRLF
            + STAMP + b"TOVAL - Adding " + self.in_path(b"README.SDA") + CRLF
            + STAMP + b"TOVAL - Adding " + self.in_path(b"NODE0006.TIC")
            + CRLF)
        data = self.scratch.read("OUT/" + PACKET)
        first, second = parse_packet(data)["messages"]
        self.assertEqual(first["subject"], b"Best release ever")
        self.assertEqual(
            second["raw"],
            b"\x02\x00" b"\x02\x00" b"\x01\x00" b"\xaa\x00" b"\xaa\x00"
            + b"\x00\x00" b"\x00\x00" + DATE + b"\0" + b"All\0"
            + b"Ada Lovelace\0" + b"Nodelist for day 006\0"
            + b"AREA: SDN\r\n" + HEADING + RELEASE_ROW + TABLE_END
            + NODELIST_TEXT
            + b"\r\n--- TOVAL v1.11\r\n"
            + b" * Origin: Analytical Engine BBS (170/1) \r\x00")

    def test_no_packet_when_no_tic_is_announced(self):
        self.put("IN/BAD.TIC", b"Area SDN\r\n")
        result = self.run_ok()
        self.assertEqual(self.scratch.listing("OUT"), [])
        self.assertEqual(
            self.console(result),
            self.head() + tic_scan_line(self.setup.inbound)
            + skipped_console(b"BAD.TIC", b"no File line"))
        self.assertEqual(self.log(),
                         skipped_log(self.in_path(b"BAD.TIC"),
                                     b"no File line"))


class CheckAcceptsTic(unittest.TestCase):

    def test_in_every_mode(self):
        for packet in (False, True):
            with self.subTest(packet=packet), Scratch() as scratch:
                standard_setup(scratch, packet=packet,
                               extra_lines=["TIC", LINK_LINE], verified=False)
                scratch.write("IN/NODE0006.TIC", NODELIST_TIC)
                result = run_toval(scratch)
                self.assertEqual(result.code, 0, result)
                self.assertIn(harness.VERIFYING_LINE + CRLF, result.stdout)
                self.assertNotIn(harness.REPORT_TITLE, result.stdout)
                self.assertEqual(scratch.stamp("TOVAL.CFG")[3:], (0, 0, 0))
                written = scratch.listing("OUT" if packet else "ECHO")
                self.assertEqual(written, [PACKET] if packet else ["2.MSG"])


BATCH_STEP = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "examples", "toval-after-mail.sh")

# A file processor and a tosser that note when they ran and what the
# inbound held then; the file processor consumes the .TIC files.
FILE_PROCESSOR = """#!/bin/sh
echo "fileproc: $(ls IN | tr '\\n' ' ')" >> ORDER.TXT
rm -f IN/*.TIC
"""
TOSSER = """#!/bin/sh
echo "toss: $(ls IN | tr '\\n' ' ')" >> ORDER.TXT
"""


class BatchStep(TicCase):
    """The shipped batch step runs toval, which moves what it announced,
    then the file processor, then the tosser; with KEEPTIC the .TIC files
    stay for the processor. With a tosser the configuration must set
    PACKET."""

    packet = True

    def announced(self):
        """The subjects of the messages in the packet of the step's run."""
        names = self.scratch.listing("OUT")
        if not names:
            return []
        self.assertEqual(len(names), 1, names)
        packet = parse_packet(self.scratch.read("OUT/" + names[0]))
        return [msg["subject"] for msg in packet["messages"]]

    def run_step(self, config_lines=(), code=0, as_nobody=False,
                 **settings):
        for name, text in (("FILEPROC.SH", FILE_PROCESSOR),
                           ("TOSS.SH", TOSSER)):
            os.chmod(self.scratch.write(name, text), 0o755)
        done = self.scratch.mkdir("DONE")
        harness.make_config(self.scratch, lines=self.setup.lines
                            + ["DONE " + done] + list(config_lines))
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC",
               "TOVAL": harness.BINARY, "TOVAL_CONFIG": "TOVAL.CFG",
               "TOVAL_LOCK": "", "TOVAL_TOSS": self.scratch.join("TOSS.SH")}
        env.update(settings)
        self.put("IN/README.SDA", b"Release\r\n")
        self.put("IN/README.SDN", b"r" * 100)
        self.put("IN/NODE0006.TIC", NODELIST_TIC)
        self.put("IN/NODELIST.Z06", RELEASE)
        self.put("IN/BAD.TIC", b"Area SDN\r\n")  # not announced
        # A copy the unprivileged user can read wherever the clone lies.
        with open(BATCH_STEP, "rb") as f:
            step_copy = self.scratch.write("STEP.SH", f.read())
        command = ["sh", step_copy]
        if as_nobody:
            env["TOVAL"] = harness._binary_for_nobody()
            self.scratch.chown_nobody()
            command = ["setpriv", "--reuid=%d" % harness.NOBODY,
                       "--regid=%d" % harness.NOBODY, "--clear-groups"
                       ] + command
        step = subprocess.run(command, cwd=self.scratch.path, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60)
        self.assertEqual(step.returncode, code, step)
        return self.scratch.read("ORDER.TXT")

    def test_without_a_file_processor(self):
        order = self.run_step()
        self.assertEqual(self.announced(), [b"Release", b"Nodelist for day 006"])
        self.assertEqual(self.scratch.listing("DONE"),
                         ["NODE0006.TIC", "README.SDA"])
        self.assertEqual(order,
                         b"toss: BAD.TIC NODELIST.Z06 README.SDN \n")

    def test_with_a_file_processor(self):
        order = self.run_step(
            ["KEEPTIC", "HISTORY " + self.scratch.join("HISTORY.TXT")],
            TOVAL_FILEPROC=self.scratch.join("FILEPROC.SH"))
        self.assertEqual(self.announced(), [b"Release", b"Nodelist for day 006"])
        self.assertEqual(self.scratch.listing("DONE"), ["README.SDA"])
        self.assertEqual(
            order,
            b"fileproc: BAD.TIC NODE0006.TIC NODELIST.Z06 README.SDN \n"
            b"toss: NODELIST.Z06 README.SDN \n")

    def test_a_file_processor_needs_keeptic(self):
        """Without KEEPTIC the run would move the .TIC files into DONE
        before the file processor looks for them: the step's toval refuses
        the run, and nothing is announced or moved."""
        self.run_step(code=100,
                      TOVAL_FILEPROC=self.scratch.join("FILEPROC.SH"))
        self.assertEqual(self.announced(), [])
        self.assertEqual(self.scratch.listing("DONE"), [])
        self.assertTrue(os.path.exists(self.scratch.join("IN",
                                                         "NODE0006.TIC")))

    def test_early_end_tosses_what_was_published(self):
        # ZZZ.SDA comes after README.SDA and cannot be read: README's
        # message is published and its file moved, the tosser runs, the
        # file processor waits for the TIC files toval has not announced.
        self.put("IN/ZZZ.SDA", b"Unreadable\r\n")
        os.chmod(self.scratch.join("IN", "ZZZ.SDA"), 0)
        order = self.run_step(
            ["KEEPTIC", "HISTORY " + self.scratch.join("HISTORY.TXT")],
            code=100, as_nobody=True,
            TOVAL_FILEPROC=self.scratch.join("FILEPROC.SH"))
        self.assertEqual(self.announced(), [b"Release"])
        self.assertEqual(self.scratch.listing("DONE"), ["README.SDA"])
        self.assertEqual(
            order, b"toss: BAD.TIC NODE0006.TIC NODELIST.Z06 README.SDN"
            b" ZZZ.SDA \n")


if __name__ == "__main__":
    unittest.main()
