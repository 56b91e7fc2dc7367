"""A real tosser takes a run of .SDA and TIC releases whole.

Packet mode: crashmail tosses toval's packet into its *.MSG area. Stored
mode: toval writes into the *.MSG area that crashmail keeps, and crashmail
scans it and exports the announcements to a downlink, so it has read
every message as its own. Either way every field must arrive intact.
(What crashmail needs from its configuration is described in
test_crashmail.)
"""

import os
import re
import struct
import subprocess
import unittest
import zlib

import harness
from harness import Scratch, run_toval, standard_setup
import expected
from expected import DATE, TEAR
from fido_parse import reader_lines
from test_crashmail import CRASHMAIL, KLUDGE_LINE, messages_in, tosser_config

HEADING = expected.lines(expected.HEADING)
TABLE_END = expected.lines(expected.TABLE_END)
NOT_YET = expected.lines(expected.NOT_YET)
ORIGIN = b" * Origin: Analytical Engine BBS (170/1) "

RELEASE = b"n" * 12345
FILES = {
    "IN/README.SDA": b"Best release ever\r\nTwo lines long.\r\n",
    "IN/README.SDN": b"x" * 1024,
    "IN/NODE0006.TIC": (
        b"Area NODELIST\r\nAreadesc The weekly nodelist\r\n"
        b"File NODELIST.Z06\r\nDesc Nodelist for day 006\r\n"
        b"Ldesc The nodelist of the zone.\r\nReplaces NODELIST.Z99\r\n"
        b"Crc %08X\r\nPath 2:2/0 1783346700\r\nSeenby 2:2/0\r\n"
        b"From 1:170/2\r\nPw SECRET\r\n") % zlib.crc32(RELEASE),
    "IN/NODELIST.Z06": RELEASE,
    "IN/AGN0610.TIC": (b"Area AGN\nFile agn0610.zip\nLdesc \x01No kludge\n"
                       b"From 1:170/2\nPw secret\n"),
}

# (subject, body lines after the area line up to the tear line) of each
# announcement, in the order of the run.
ANNOUNCEMENTS = [
    (b"Best release ever",
     HEADING
     + [b"   README.SDN     1024    Bytes      0.15       0.07       0.02"
        b"       "]
     + TABLE_END + [b"", b"Best release ever", b"Two lines long.", b""]),
    (b"@No kludge",
     HEADING + NOT_YET + TABLE_END
     + [b"", b"@No kludge", b"", b"File echo: AGN", b""]),
    (b"Nodelist for day 006",
     HEADING
     + [b"   NODELIST.Z06   12345   Bytes      1.82       0.90       0.22"
        b"       "]
     + TABLE_END
     + [b"", b"The nodelist of the zone.", b"",
        b"File echo: NODELIST - The weekly nodelist",
        b"Replaces: NODELIST.Z99", b""]),
]


def packed_messages(data):
    """(from, to, subject, date, text) of each message of a packet that
    another program wrote, read without toval's own rules."""
    messages = []
    offset = 58
    while struct.unpack_from("<H", data, offset)[0] == 2:
        offset += 14
        date = data[offset:offset + 19]
        offset += 20
        fields = []
        for _ in range(3):
            end = data.index(b"\0", offset)
            fields.append(data[offset:end])
            offset = end + 1
        end = data.index(b"\0", offset)
        to, sender, subject = fields
        messages.append((sender, to, subject, date, data[offset:end]))
        offset = end + 1
    return messages


@unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed"
                     " (Debian package crashmail); the toss test needs it")
class MixedRunTossed(unittest.TestCase):

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.base = self.scratch.mkdir("CM")
        self.prefs = tosser_config(self.base, "SDNANN", ["1:170/99"])

    def run_toval(self, packet, lines):
        standard_setup(self.scratch, packet=packet,
                       extra_lines=["TIC", "TICLINK 1:170/2 SECRET",
                                    "AREANAME SDNANN"] + lines)
        for rel, data in FILES.items():
            self.scratch.write(rel, data)
        result = run_toval(self.scratch)
        self.assertEqual(result.code, 0, result)
        self.assertNotIn(b"Not announced", result.stdout)

    def crashmail(self, *command):
        done = subprocess.run(
            [CRASHMAIL, "SETTINGS", self.prefs] + list(command),
            cwd=self.base, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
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
        self.assertRegex(log, rb"Tossing 06140509\.PKT .*from 1:170/2\.0")
        self.assertRegex(log, rb"Imported messages: +3\b")
        arrived = messages_in(os.path.join(self.base, "area"))
        self.assertEqual(len(arrived), 3, context)
        serials = []
        for msg, (subject, lines) in zip(arrived, ANNOUNCEMENTS):
            self.assertEqual((msg["from"], msg["to"], msg["subject"],
                              msg["date"]),
                             (b"Ada Lovelace", b"All", subject, DATE))
            self.assertEqual(reader_lines(msg["text"]), lines + [TEAR, ORIGIN])
            self.assertNotIn(b"SECRET", msg["text"])
            kludges = KLUDGE_LINE.findall(msg["text"])
            self.assertEqual([name for name, _ in kludges],
                             [b"MSGID", b"PID", b"TZUTC", b"CHRS", b"PATH"])
            address, serial = kludges[0][1].split(b" ")
            self.assertEqual(address, b"1:170/1")
            serials.append(int(serial, 16))
        self.assertEqual(serials, [serials[0] + n for n in range(3)])

    def test_stored_mode(self):
        # Without an origin line the messages are local ones, which the
        # tosser exports; on Linux it sees lower-case names only.
        self.run_toval(packet=False, lines=[
            "LOWERCASE", "OUTPUT " + os.path.join(self.base, "area")])
        self.assertEqual(harness.names_in(os.path.join(self.base, "area")),
                         ["2.msg", "3.msg", "4.msg"])
        log, context = self.crashmail("SCAN")
        self.assertRegex(log, rb"3 messages exported")
        outbound = os.path.join(self.base, "outbound")
        [packet] = [name for name in os.listdir(outbound)
                    if name.endswith(".pkt")
                    and re.search(rb"Sending %s unpacked to 1:170/99\.0"
                                  % name.encode(), log)]
        with open(os.path.join(outbound, packet), "rb") as f:
            exported = packed_messages(f.read())
        self.assertEqual(len(exported), 3, context)
        for (sender, to, subject, date, text), (want_subject, lines) in zip(
                exported, ANNOUNCEMENTS):
            self.assertEqual((sender, to, subject, date),
                             (b"Ada Lovelace", b"All", want_subject, DATE))
            self.assertNotIn(b"SECRET", text)
            shown = reader_lines(text)
            # The tosser's area line, the message's own, then the text; the
            # last line keeps its blank, and the tosser's seen-by follows.
            self.assertEqual(shown[:2], [b"AREA:SDNANN", b"AREA: SDNANN"])
            self.assertEqual(shown[2:-1], lines + [TEAR + b" "])
            self.assertEqual(shown[-1], b"SEEN-BY: 170/1 2 99")


if __name__ == "__main__":
    unittest.main()
