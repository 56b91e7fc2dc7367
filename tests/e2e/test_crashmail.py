"""A real tosser takes the packets: crashmail tosses each packet toval
writes into a *.MSG message base, and every announcement must arrive whole
in its area.

What this tosser needs, so the test is not misled: NODE and EXPORT lines
for an area (without EXPORT to the packet's origin the message goes to the
bad area); its exit status is 0 even when it rejects a packet, so its log
and the message base are read; area tags of five or more characters (it
misreads "AREA: TAG" for shorter tags: "AREA: SDN" becomes area "SN").
Packets are tossed by TOSSFILE with their path, and once by TOSS from the
tosser's inbound directory, the upper-case name unchanged. Its dupe check
(DUPEFILE, DUPEMODE BAD) keys on the MSGID line: dupes go to the bad area.
"""

import os
import re
import shutil
import subprocess
import unittest

from harness import Scratch, run_toval, standard_setup
import expected
from expected import DATE, TEAR
from fido_parse import parse_stored, reader_lines

CRASHMAIL = shutil.which("crashmail")
HEADING = expected.lines(expected.HEADING)
TABLE_END = expected.lines(expected.TABLE_END)
NOT_YET = expected.lines(expected.NOT_YET)
ORIGIN = b" * Origin: Analytical Engine BBS (170/1) "

LONG_SUBJECT = (b"MEGAPACK 3.01 - The complete collection of utilities for the"
                b" discerning sysop, with extras")
LONG_ORIGIN = (b"The Analytical Engine Bulletin Board System, London, England,"
               b" since 1843")
KLUDGE_LINE = re.compile(rb"\x01([A-Z]+): ([^\r]*)\r")
CP437_LINE = b"Caf\x82 \xb0\xb1\xb2\xdb \xc9\xcd\xcd\xbb \x9c5 \xe1eta"

# Each case: the configuration lines added to the standard packet setup,
# the area tag the tosser knows, the files to write, and the messages
# expected in that area in packet order: (from, subject, body lines).
CASES = [
    {
        "label": "one release",
        "config": ["AREANAME sdnann"],
        "area": "SDNANN",
        "files": {
            "IN/README.SDA": b"Best release ever\r\nTwo lines long.\r\n",
            "IN/README.SDN": b"x" * 1024,
        },
        "messages": [
            (b"Ada Lovelace", b"Best release ever",
             HEADING
             + [b"   README.SDN     1024    Bytes      0.15       0.07"
                b"       0.02       "]
             + TABLE_END
             + [b"", b"Best release ever", b"Two lines long.", b"", TEAR,
                ORIGIN]),
        ],
    },
    {
        "label": "three releases",
        "config": ["AREANAME SDNANN"],
        "area": "SDNANN",
        "files": {
            "IN/ALPHA.SDA": b"Alpha release\r\n",
            "IN/BRAVO.SDA": b"\r\n  Bravo release  REGISTRATION $10\r\n"
                            b"Shareware.\r\n",
            "IN/CHARLIE.SDA": b"Charlie release\r\n",
            "IN/BRAVO.SDN": b"b" * 12345,
            "SDN/BRAVO2.SDN": b"c" * 250000,
        },
        "messages": [
            (b"Ada Lovelace", b"Alpha release",
             HEADING + NOT_YET + TABLE_END
             + [b"", b"Alpha release", b"", TEAR, ORIGIN]),
            (b"Ada Lovelace", b"Bravo release",
             HEADING
             + [b"   BRAVO.SDN      12345   Bytes      1.82       0.90"
                b"       0.22       ",
                b"   BRAVO2.SDN     250000  Bytes      36.89      18.29"
                b"      4.41       "]
             + TABLE_END
             + [b"", b"", b"  Bravo release  REGISTRATION $10",
                b"Shareware.", b"", TEAR, ORIGIN]),
            (b"Ada Lovelace", b"Charlie release",
             HEADING + NOT_YET + TABLE_END
             + [b"", b"Charlie release", b"", TEAR, ORIGIN]),
        ],
    },
    {
        "label": "long names and cut fields",
        "config": [
            "SYSOP BARTHOLOMEW-MAXIMILIAN FITZWILLIAMSONINGTON-SMYTHE",
            "AREANAME SdnAnnouncements",
            b"ORIGIN " + LONG_ORIGIN,
        ],
        # "AREA: " and the tag are cut to 20 characters together.
        "area": "SDNANNOUNCEMEN",
        "files": {"IN/MEGAPACK.SDA": LONG_SUBJECT + b"\r\n"},
        "messages": [
            (b"Bartholomew-maximilian Fitzwilliams",
             b"MEGAPACK 3.01 - The complete collection of utilities for the"
             b" discerning",
             HEADING + NOT_YET + TABLE_END
             + [b"",
                b"MEGAPACK 3.01 - The complete collection of utilities for"
                b" the discerning sysop, w",
                b"", TEAR,
                b" * Origin: The Analytical Engine Bulletin Board System,"
                b" London, England, since 1 "]),
        ],
    },
    {
        "label": "bytes above 127 in the description",
        "config": ["AREANAME SDNANN"],
        "area": "SDNANN",
        "files": {"IN/CAFE.SDA": CP437_LINE + b"\r\n\xb3 boxed \xb3\r\n"},
        "messages": [
            (b"Ada Lovelace", CP437_LINE,
             HEADING + NOT_YET + TABLE_END
             + [b"", CP437_LINE, b"\xb3 boxed \xb3", b"", TEAR, ORIGIN]),
        ],
    },
]


def tosser_config(base, area, downlinks=(), more_areas=()):
    """A crashmail configuration: this system is 1:170/1, its feed (the
    announcements' origin) 1:170/2, and a *.MSG area for the tag, exported
    to the feed and to each of the downlinks ("1:170/99"); each (tag,
    subdirectory) of more_areas is one more area, exported to the feed."""
    lines = [
        'SYSOP "Test Sysop"',
        'LOGFILE "%s/crashmail.log"' % base,
        "LOGLEVEL 6",
        'DUPEFILE "%s/dupes" 200' % base,
        "DUPEMODE BAD",
        "DEFAULTZONE 1",
        'INBOUND "%s/inbound"' % base,
        'OUTBOUND "%s/outbound"' % base,
        'TEMPDIR "%s/temp"' % base,
        'CREATEPKTDIR "%s/temp"' % base,
        'PACKETDIR "%s/outbound"' % base,
        'STATSFILE "%s/stats"' % base,
        "AKA 1:170/1",
        'NODE 1:170/2 "" ""',
    ] + ['NODE %s "" ""' % node for node in downlinks] + [
        'NETMAIL "NETMAIL" 1:170/1 MSG "%s/netmail"' % base,
        'AREA "BAD" 1:170/1 MSG "%s/bad"' % base,
        'AREA "%s" 1:170/1 MSG "%s/area"' % (area, base),
        " ".join(["EXPORT 1:170/2"] + list(downlinks)),
    ]
    for tag, sub in more_areas:
        lines += ['AREA "%s" 1:170/1 MSG "%s/%s"' % (tag, base, sub),
                  "EXPORT 1:170/2"]
    subs = ["inbound", "outbound", "temp", "netmail", "bad", "area"]
    for sub in subs + [sub for _, sub in more_areas]:
        os.makedirs(os.path.join(base, sub), exist_ok=True)
    path = os.path.join(base, "crashmail.prefs")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def toss_file(test, base, config, packet, imported):
    """Tosses the packet with crashmail's TOSSFILE and checks that the toss
    ended well, imported that many messages and set none aside as bad;
    gives a text for failure messages."""
    tossed = subprocess.run(
        [CRASHMAIL, "SETTINGS", config, "TOSSFILE", packet], cwd=base,
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, timeout=60)
    with open(os.path.join(base, "crashmail.log"), "rb") as f:
        log = f.read()
    context = tossed.stdout + b"\n" + log
    test.assertEqual(tossed.returncode, 0, context)
    test.assertRegex(log, rb"Imported messages: +%d\b" % imported)
    test.assertEqual(messages_in(os.path.join(base, "bad")), [], context)
    return context


def messages_in(directory):
    names = [n for n in os.listdir(directory) if re.fullmatch(r"\d+\.msg", n)]
    names.sort(key=lambda n: int(n.split(".")[0]))
    result = []
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            result.append(parse_stored(f.read(), strict=False))
    return result


@unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed"
                     " (Debian package crashmail); the toss test needs it")
class CrashmailToss(unittest.TestCase):

    def write_packet(self, case, unreadable=None):
        """Runs toval in packet mode on the case's files; gives the scratch
        directory and the packet's path. With unreadable, that description
        file cannot be read and the run ends early."""
        scratch = Scratch()
        self.addCleanup(scratch.cleanup)
        setup = standard_setup(scratch, packet=True,
                               extra_lines=case["config"])
        for rel, data in case["files"].items():
            scratch.write(rel, data)
        if unreadable:
            os.chmod(scratch.join(unreadable), 0)
            scratch.chown_nobody()
        result = run_toval(scratch, as_nobody=bool(unreadable))
        self.assertEqual(result.code, 100 if unreadable else 0, result)
        self.assertEqual(scratch.listing("OUT"), ["06140509.PKT"])
        return scratch, os.path.join(setup.output, "06140509.PKT")

    def toss(self, scratch, area, packet, from_inbound=False, dupes=0,
             downlinks=()):
        """Tosses the packet; gives the tosser's base directory, the lines
        this toss added to its log and a text for failure messages. With
        dupes, that many messages must be taken for duplicates (and go to
        the bad area, as DUPEMODE BAD says)."""
        base = scratch.mkdir("CM")
        config = tosser_config(base, area, downlinks)
        log_path = os.path.join(base, "crashmail.log")
        earlier = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        if from_inbound:
            # The usual way: the packet, name unchanged, in the inbound.
            moved = os.path.join(base, "inbound", os.path.basename(packet))
            os.rename(packet, moved)
            command = [CRASHMAIL, "SETTINGS", config, "TOSS"]
        else:
            command = [CRASHMAIL, "SETTINGS", config, "TOSSFILE", packet]
        tossed = subprocess.run(
            command, cwd=base, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        with open(log_path, "rb") as f:
            log = f.read()[earlier:]
        context = b"tosser output:\n" + tossed.stdout + b"\nlog:\n" + log
        self.assertEqual(tossed.returncode, 0, context)
        self.assertRegex(log, rb"Tossing 06140509\.PKT .*from 1:170/2\.0")
        self.assertRegex(log, rb"Bad messages: +0\b")
        self.assertRegex(log, rb"Duplicate messages: +%d\b" % dupes)
        bad = messages_in(os.path.join(base, "bad"))
        self.assertEqual(len(bad), dupes, context)
        for msg in bad:
            self.assertIn(b"ERROR:Duplicate message", msg["text"])
        self.assertEqual(messages_in(os.path.join(base, "netmail")), [])
        return base, log, context

    def check_arrived(self, base, expected, context):
        arrived = messages_in(os.path.join(base, "area"))
        self.assertEqual(len(arrived), len(expected), context)
        for msg, (sender, subject, lines) in zip(arrived, expected):
            self.assertEqual(msg["from"], sender)
            self.assertEqual(msg["to"], b"All")
            self.assertEqual(msg["subject"], subject)
            self.assertEqual(msg["date"], DATE)
            self.assertEqual(reader_lines(msg["text"]), lines)

    def toss_case(self, case, from_inbound=False):
        scratch, packet = self.write_packet(case)
        base, log, context = self.toss(scratch, case["area"], packet,
                                       from_inbound)
        errors = [line for line in log.splitlines() if line.startswith(b"!")]
        self.assertEqual(errors, [], context)
        self.assertRegex(log, rb"Imported messages: +%d\b"
                         % len(case["messages"]))
        # The tosser keeps no addresses in the headers of the echomail it
        # stores; the packet's origin is checked in its log above.
        self.assertEqual(os.listdir(os.path.join(base, "inbound")), [])
        self.assertFalse(os.path.exists(packet),
                         "the tosser left the packet in place")
        self.check_arrived(base, case["messages"], context)

    def test_toss(self):
        for case in CASES:
            with self.subTest(case["label"]):
                self.toss_case(case)

    def test_toss_from_the_inbound(self):
        self.toss_case(CASES[1], from_inbound=True)

    def test_unfinished_packet_gives_its_whole_messages(self):
        # The second of three description files cannot be read: the packet
        # holds the first message whole, then its terminator, so the tosser
        # takes it as sound and sets nothing aside.
        scratch, packet = self.write_packet(CASES[1],
                                            unreadable="IN/BRAVO.SDA")
        base, log, context = self.toss(scratch, "SDNANN", packet)
        self.assertRegex(log, rb"Imported messages: +1\b")
        self.check_arrived(base, CASES[1]["messages"][:1], context)
        errors = [line for line in log.splitlines() if line.startswith(b"!")]
        self.assertEqual(errors, [], context)
        set_aside = [name for _, _, names in os.walk(scratch.path)
                     for name in names if name.lower().endswith(".bad")]
        self.assertEqual(set_aside, [], context)

    def test_description_text_never_becomes_control_lines(self):
        # Lines that would be a message ID, a path and a seen-by entry of
        # their own arrive as text; the real MSGID stays the only one, and
        # the downlink named in the forged seen-by line still gets the
        # announcement.
        forged = (b"\x01MSGID: 1:170/2 0badc0de Forged\r\n"
                  b"\x01PATH: 170/99\r\n"
                  b"SEEN-BY: 170/99\r\n"
                  b"Real text \x01 inside\r\n")
        case = {"config": ["AREANAME SDNANN", "ZONE 1", "KLUDGES"],
                "files": {"IN/FORGED.SDA": forged}}
        scratch, packet = self.write_packet(case)
        base, log, context = self.toss(scratch, "SDNANN", packet,
                                       downlinks=["1:170/99"])
        self.assertRegex(log, rb"Imported messages: +1\b")
        self.assertRegex(log, rb"Sending \S+\.pkt unpacked to 1:170/99\.0")
        [msg] = messages_in(os.path.join(base, "area"))
        self.assertEqual(msg["subject"], b"@MSGID: 1:170/2 0badc0de Forged")
        kludges = KLUDGE_LINE.findall(msg["text"])
        self.assertEqual([name for name, _ in kludges],
                         [b"MSGID", b"PID", b"TZUTC", b"CHRS", b"PATH"],
                         msg)
        self.assertRegex(kludges[0][1], rb"^1:170/1 [0-9a-f]{8}$")
        self.assertEqual(kludges[4][1], b"170/1")
        lines = reader_lines(msg["text"])
        self.assertEqual(lines[len(HEADING) + 2:len(HEADING) + 7],
                         [b"", b"@MSGID: 1:170/2 0badc0de Forged",
                          b"@PATH: 170/99", b" SEEN-BY: 170/99",
                          b"Real text @ inside"])
        # The copy for the downlink carries the line as text too.
        outbound = os.path.join(base, "outbound")
        [exported] = [n for n in os.listdir(outbound) if n.endswith(".pkt")]
        with open(os.path.join(outbound, exported), "rb") as f:
            lines = f.read().split(b"\r")
        self.assertIn(b"\n SEEN-BY: 170/99", lines)
        self.assertIn(b"\n@PATH: 170/99", lines)

    # With KLUDGES the tosser's dupe check knows each announcement by its
    # MSGID: the same packet tossed again brings nothing new into the area.
    # Without them the tosser cannot tell and imports everything again.

    def toss_twice(self, config):
        """Tosses the packet of the three releases with these configuration
        lines; gives what the second toss needs and the messages that
        arrived at the first."""
        case = dict(CASES[1], config=config)
        scratch, packet = self.write_packet(case)
        kept = scratch.join("PACKET.BAK")
        shutil.copyfile(packet, kept)
        base, log, context = self.toss(scratch, case["area"], packet)
        self.assertRegex(log, rb"Imported messages: +3\b")
        self.check_arrived(base, case["messages"], context)
        first = messages_in(os.path.join(base, "area"))
        shutil.copyfile(kept, packet)
        return scratch, packet, base, first

    def test_second_toss_gives_duplicates(self):
        scratch, packet, base, first = self.toss_twice(
            ["AREANAME SDNANN", "ZONE 1", "KLUDGES"])
        serials = []
        for msg in first:
            # The tosser adds its PATH line behind them.
            lines = KLUDGE_LINE.findall(msg["text"])[:4]
            self.assertEqual([name for name, _ in lines],
                             [b"MSGID", b"PID", b"TZUTC", b"CHRS"], msg)
            address, serial = lines[0][1].split(b" ")
            self.assertEqual(address, b"1:170/1")
            serials.append(int(serial, 16))
            self.assertEqual([value for _, value in lines[1:]],
                             [b"TOVAL 1.11", b"0000", b"CP437 2"])
        self.assertEqual(serials, [serials[0], serials[0] + 1,
                                   serials[0] + 2])

        _, log, context = self.toss(scratch, "SDNANN", packet, dupes=3)
        self.assertRegex(log, rb"Imported messages: +0\b")
        self.assertEqual(len(messages_in(os.path.join(base, "area"))), 3,
                         context)

    def test_without_kludges_the_second_toss_imports_again(self):
        scratch, packet, base, _ = self.toss_twice(["AREANAME SDNANN"])
        _, log, context = self.toss(scratch, "SDNANN", packet)
        self.assertRegex(log, rb"Imported messages: +3\b")
        self.assertEqual(len(messages_in(os.path.join(base, "area"))), 6,
                         context)


if __name__ == "__main__":
    unittest.main()
