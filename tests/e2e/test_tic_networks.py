"""TIC files in the shapes real networks send: art in Ldesc lines, several
Desc lines, Desc repeated by Ldesc, long file names, UTF-8, tabs, and TICs
that the file processor refuses (an unknown link, a wrong password, an
area not carried). A run announces exactly what the file processor takes,
and crashmail tosses (packet mode) or scans (stored mode) the messages
with every line intact."""

import os
import re
import subprocess
import unittest
import zlib

import expected
import harness
from expected import DATE, TEAR
from fido_parse import parse_stored, reader_lines
from harness import CRLF, Scratch, run_toval, standard_setup
from test_crashmail import CRASHMAIL, KLUDGE_LINE, messages_in, tosser_config
from test_tic_crashmail import packed_messages

HEADING = expected.lines(expected.HEADING)
TABLE_END = expected.lines(expected.TABLE_END)
NOT_YET = expected.lines(expected.NOT_YET)
ORIGIN = b" * Origin: Analytical Engine BBS (170/1) "

LINK = b"From 1:170/2@fidonet\r\nPw Sesame\r\n"
CONFIG = ["TIC", "TICLINK 1:170/2 SESAME", "TICLINK 1:170/3 OTHER",
          "TICAREA INFO*", "TICAREA fsx_n?l", "TICAREA DOORS",
          "AREANAME SDNANN"]

INFOPACK = b"i" * 2000
NODELIST = b"n" * 1234
ROW_TIMES = b"1234    Bytes      0.18       0.09       0.02       "

UTF8_DESC = ("Türsteuerung für Mailboxen – Version 2 mit Übersetzungen für "
             "Deutsch und Französisch").encode()
UTF8_LINE = ("Eine Zeile mit Umlauten: äöü ÄÖÜ ß, und sie ist länger als eine "
             "Zeile breit sein darf, wirklich.").encode()

FILES = {
    "IN/ART.TIC": LINK + (
        b"Area INFOPACK\r\nAreadesc Info packs of the net\r\n"
        b"Origin 21:1/100@fsxnet\r\nFile INFOPACK.ZIP\r\n"
        b"Desc The info pack\r\n"
        b"Ldesc    _____  _____\r\n"
        b"Ldesc   |  ___||  ___|\r\n"
        b"Ldesc   | |_   \\ \\   \r\n"
        b"Ldesc   |_|    |___/\r\n"
        b"Ldesc\r\n"
        b"Ldesc  Info pack, weekly.\r\n"
        b"Crc %08X\r\n") % zlib.crc32(INFOPACK),
    "IN/INFOPACK.ZIP": INFOPACK,
    "IN/LFILE.TIC": LINK + (
        b"Area FSX_NDL\r\nFile FSXNL241.ZIP\r\n"
        b"Lfile fsxnet-nodelist-2026-241.zip\r\nDesc Nodelist, day 241\r\n"
        b"Ldesc Nodelist, day 241\r\n"),
    "SDN/FSXNL241.ZIP": NODELIST,
    "IN/LONG.TIC": LINK + (
        b"Area INFO\r\nFile FSXNET-INFOPACK-2026-08.ZIP\r\n"
        b"Desc fsxNet info pack\r\nDesc   for August\r\nDesc with the rules\r\n"),
    "IN/fsxnet-infopack-2026-08.zip": NODELIST,
    "IN/NOTCARR.TIC": LINK + b"Area GAMES\r\nFile GAME.ZIP\r\nDesc A game\r\n",
    "IN/STRANGER.TIC": (b"From 1:170/77\r\nPw Sesame\r\nArea INFO\r\n"
                        b"File X.ZIP\r\nDesc From a stranger\r\n"),
    "IN/TAB.TIC": LINK + (
        b"Area DOORS\r\nFile DOORKIT.ZIP\r\nDesc Door\tkit\r\n"
        b"Ldesc Name\tSize\r\nLdesc door.exe\t12345\r\n"),
    "IN/UTF8.TIC": LINK + (
        b"Area DOORS\r\nFile TUER.ZIP\r\nDesc " + UTF8_DESC + b"\r\n"
        b"Ldesc " + UTF8_LINE + b"\r\n"),
    "IN/WRONGPW.TIC": (b"From 1:170/2\r\nPw OTHER\r\nArea INFO\r\n"
                       b"File Y.ZIP\r\nDesc Wrong password\r\n"),
}

REFUSED = [(b"NOTCARR.TIC", b"area not carried"),
           (b"STRANGER.TIC", b"unknown link"),
           (b"WRONGPW.TIC", b"wrong password")]

# (subject, body lines after the area line up to the tear line, UTF-8) of
# each announcement, in the order of the run.
ANNOUNCEMENTS = [
    (b"The info pack",
     HEADING
     + [b"   INFOPACK.ZIP   2000    Bytes      0.30       0.15       0.04"
        b"       "]
     + TABLE_END
     + [b"", b"   _____  _____", b"  |  ___||  ___|", b"  | |_   \\ \\",
        b"  |_|    |___/", b"", b" Info pack, weekly.", b"",
        b"File echo: INFOPACK - Info packs of the net",
        b"Hatched at: 21:1/100@fsxnet", b""], False),
    (b"Nodelist, day 241",
     HEADING
     + [b"   fsxnet-nodelist-2026-241.zip", b"   FSXNL241.ZIP   " + ROW_TIMES]
     + TABLE_END
     + [b"", b"Nodelist, day 241", b"", b"File echo: FSX_NDL", b""], False),
    (b"fsxNet info pack",
     HEADING
     + [b"   fsxnet-infopack-2026-08.zip", b"   " + b" " * 15 + ROW_TIMES]
     + TABLE_END
     + [b"", b"fsxNet info pack", b"for August", b"with the rules", b"",
        b"File echo: INFO", b""], False),
    (b"Door kit",
     HEADING + NOT_YET + TABLE_END
     + [b"", b"Name    Size", b"door.exe        12345", b"",
        b"File echo: DOORS", b""], False),
    ("Türsteuerung für Mailboxen – Version 2 mit Übersetzungen für".encode(),
     HEADING + NOT_YET + TABLE_END
     + [b"",
        "Eine Zeile mit Umlauten: äöü ÄÖÜ ß, und sie ist länger als eine "
        "Zeile".encode(),
        b"breit sein darf, wirklich.", b"", b"File echo: DOORS", b""], True),
]


class TicCase(unittest.TestCase):

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)

    def run_toval(self, packet, lines):
        self.setup = standard_setup(self.scratch, packet=packet,
                                    extra_lines=CONFIG + lines)
        for rel, data in FILES.items():
            self.scratch.write(rel, data)
        result = run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        self.check_refusals(result)
        return result

    def check_refusals(self, result):
        inbound = self.setup.inbound.encode()
        said = [line for line in result.stdout.split(CRLF)
                if b"Not announced" in line]
        self.assertEqual(said, [b"        Not announced: " + name.ljust(14)
                                + b" (" + reason + b")"
                                for name, reason in REFUSED])
        log = self.scratch.read("LOG.TXT")
        for name, reason in REFUSED:
            self.assertIn(b"TOVAL - Not announcing " + inbound + b"\\" + name
                          + b"  (" + reason + b")\r\n", log)
        # No password of a link or a TIC shows anywhere.
        for output in (result.stdout, result.stderr, log):
            self.assertNotRegex(output.upper(), rb"SESAME|OTHER")


class StoredTicBytes(TicCase):
    """The stored messages byte for byte where the rules show."""

    def test_each_rule(self):
        self.run_toval(packet=False, lines=["ORIGIN Analytical Engine BBS"])
        names = self.scratch.listing("ECHO")
        self.assertEqual(names, ["2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG"])
        for name, (subject, lines, _) in zip(names, ANNOUNCEMENTS):
            with self.subTest(name):
                msg = parse_stored(self.scratch.read("ECHO/" + name))
                self.assertEqual(msg["subject"], subject)
                self.assertEqual(reader_lines(msg["text"]),
                                 [b"AREA: SDNANN"] + lines + [TEAR, ORIGIN])
                self.assertNotIn(b"\t", msg["text"])
                self.assertNotRegex(msg["text"].upper(), rb"SESAME|OTHER")
                for line in reader_lines(msg["text"]):
                    self.assertLessEqual(len(line.decode("utf-8")), 79)

    def test_without_a_link_nothing_is_announced(self):
        # A configuration that passed the check before TICLINK existed.
        self.setup = standard_setup(self.scratch,
                                    extra_lines=["TIC", "AREANAME SDNANN"])
        self.scratch.write("IN/ART.TIC", FILES["IN/ART.TIC"])
        result = run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(self.scratch.listing("ECHO"), [])
        self.assertIn(b"Not announced: ART.TIC        (unknown link)",
                      result.stdout)


class CheckNeedsALink(unittest.TestCase):

    def test_tic_without_ticlink(self):
        for verified in (True, False):
            with self.subTest(verified=verified), Scratch() as scratch:
                standard_setup(scratch, extra_lines=["TIC"],
                               verified=verified)
                result = run_toval(scratch, args=["--check"])
                self.assertEqual(result.code, 100, result)
                self.assertIn(b"Fails: TIC needs a TICLINK in Config File"
                              b" (TIC is set without a TICLINK line)" + CRLF,
                              result.stdout)

    def test_a_link_needs_an_address_and_a_password(self):
        for link in ("TICLINK 1:170/2", "TICLINK 170/2 PW",
                     "TICLINK 1:170/2 PW MORE"):
            with self.subTest(link), Scratch() as scratch:
                standard_setup(scratch, extra_lines=["TIC", link],
                               verified=False)
                result = run_toval(scratch)
                self.assertEqual(result.code, 100, result)
                self.assertIn(b"Invalid TICLINK specified in Config File",
                              result.stdout)


@unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed"
                     " (Debian package crashmail); the toss test needs it")
class NetworkTicsTossed(TicCase):

    def setUp(self):
        super().setUp()
        self.base = self.scratch.mkdir("CM")
        self.prefs = tosser_config(self.base, "SDNANN", ["1:170/99"])

    def crashmail(self, *command):
        done = subprocess.run(
            [CRASHMAIL, "SETTINGS", self.prefs] + list(command),
            cwd=self.base, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, timeout=60)
        with open(os.path.join(self.base, "crashmail.log"), "rb") as f:
            log = f.read()
        context = b"tosser output:\n" + done.stdout + b"\nlog:\n" + log
        self.assertEqual(done.returncode, 0, context)
        errors = [line for line in log.splitlines() if line.startswith(b"!")]
        self.assertEqual(errors, [], context)
        self.assertEqual(messages_in(os.path.join(self.base, "bad")), [])
        return log, context

    def test_packet_output(self):
        self.run_toval(packet=True, lines=["ZONE 1", "KLUDGES"])
        log, context = self.crashmail(
            "TOSSFILE", self.scratch.join("OUT", expected.PACKET))
        self.assertRegex(log, rb"Imported messages: +5\b")
        arrived = messages_in(os.path.join(self.base, "area"))
        self.assertEqual(len(arrived), 5, context)
        for msg, (subject, lines, utf8) in zip(arrived, ANNOUNCEMENTS):
            with self.subTest(subject):
                self.assertEqual((msg["from"], msg["to"], msg["subject"],
                                  msg["date"]),
                                 (b"Ada Lovelace", b"All", subject, DATE))
                self.assertEqual(reader_lines(msg["text"]),
                                 lines + [TEAR, ORIGIN])
                kludges = dict(KLUDGE_LINE.findall(msg["text"]))
                self.assertEqual(kludges[b"CHRS"],
                                 b"UTF-8 4" if utf8 else b"CP437 2")

    def test_stored_mode(self):
        self.run_toval(packet=False, lines=[
            "LOWERCASE", "OUTPUT " + os.path.join(self.base, "area")])
        log, context = self.crashmail("SCAN")
        self.assertRegex(log, rb"5 messages exported")
        outbound = os.path.join(self.base, "outbound")
        [packet] = [name for name in os.listdir(outbound)
                    if name.endswith(".pkt")
                    and re.search(rb"Sending %s unpacked to 1:170/99\.0"
                                  % name.encode(), log)]
        with open(os.path.join(outbound, packet), "rb") as f:
            exported = packed_messages(f.read())
        self.assertEqual(len(exported), 5, context)
        for (sender, to, subject, date, text), (want, lines, _) in zip(
                exported, ANNOUNCEMENTS):
            with self.subTest(want):
                self.assertEqual((sender, to, subject, date),
                                 (b"Ada Lovelace", b"All", want, DATE))
                shown = reader_lines(text)
                self.assertEqual(shown[:2], [b"AREA:SDNANN", b"AREA: SDNANN"])
                self.assertEqual(shown[2:-1], lines + [TEAR + b" "])


if __name__ == "__main__":
    unittest.main()
