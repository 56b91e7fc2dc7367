"""TONAME, FROMNAME and SUBJECT: the To, From and subject fields of every
announcement, in a stored message's fixed fields and a packed message's
NUL-ended ones; every other byte of the run is what it is without them."""

import os
import unittest

import harness as h
from expected import PACKET
from fido_parse import PACKET_HEADER_SIZE
from test_tic import LINK_LINE, NODELIST_TIC, RELEASE, TicCase

SHAPING_LINES = (
    # 45 bytes: cut at its last blank within 35.
    "TONAME Sysops and users of the Analytical Engine BBS",
    # Written as given: no change of case.
    "FROMNAME TOVAL at 2:170/1",
    "SUBJECT New in %E: %F - %D, %N release 100%%",
)

LONG_LINE = (b"MEGAPACK 3.01 - The complete collection of utilities for the"
             b" discerning sysop")

TO = b"Sysops and users of the Analytical"
FROM = b"TOVAL at 2:170/1"
# The .SDA release has no file yet: %F is the description file, %E SDN;
# the subject is cut at its last blank within 71 bytes.
SDA_SUBJECT = (b"New in SDN: README.SDA - MEGAPACK 3.01 - The complete"
               b" collection of")
TIC_SUBJECT = b"New in NODELIST: NODELIST.Z06 - Nodelist for day 006, 1 release 100%"


def stored_fields(to, from_, subject):
    """The 144 bytes of a stored header's From, To and subject fields."""
    return (from_.ljust(36, b"\0") + to.ljust(36, b"\0")
            + subject.ljust(72, b"\0"))


def packed_fields(to, from_, subject):
    return to + b"\0" + from_ + b"\0" + subject + b"\0"


class ShapedHeader(TicCase):

    def run_releases(self, packet, shaped):
        """The console, the files (by their names in the output directory)
        and the log of a run announcing an .SDA release and a TIC release;
        the scratch directory's name in the console and the log made one
        that two runs share."""
        self.packet = packet
        self.extra_lines = ("TIC", LINK_LINE) + (
            () if packet else ("AREANAME sdnann",)) + (
            "ORIGIN Analytical Engine BBS",) + (
            SHAPING_LINES if shaped else ())
        self.fresh()
        self.put("IN/README.SDA", LONG_LINE + b"\r\nA text line\r\n")
        self.put("IN/NODE0006.TIC", NODELIST_TIC)
        self.put("IN/NODELIST.Z06", RELEASE)
        result = self.run_ok()
        out = "OUT" if packet else "ECHO"
        files = {name: self.scratch.read(out + "/" + name)
                 for name in self.scratch.listing(out)}
        scratch = os.path.basename(self.scratch.path).encode()
        return (result.stdout.replace(scratch, b"TVXXXXXX"), files,
                self.log().replace(scratch, b"TVXXXXXX"))

    def test_stored_fields_at_their_offsets(self):
        plain_console, plain_files, plain_log = self.run_releases(False, False)
        console, files, log = self.run_releases(False, True)
        self.assertEqual(sorted(files), ["2.MSG", "3.MSG"])
        self.assertEqual(files["2.MSG"][:144],
                         stored_fields(TO, FROM, SDA_SUBJECT))
        self.assertEqual(files["3.MSG"][:144],
                         stored_fields(TO, FROM, TIC_SUBJECT))
        for name in files:
            self.assertEqual(files[name][144:], plain_files[name][144:])
        # Without the keywords: the old fields.
        self.assertEqual(plain_files["2.MSG"][:144],
                         stored_fields(b"All", b"Ada Lovelace",
                                       LONG_LINE[:71]))
        self.assertEqual(console, plain_console)
        self.assertEqual(log, plain_log)

    def test_packed_fields(self):
        plain_console, plain_files, plain_log = self.run_releases(True, False)
        console, files, log = self.run_releases(True, True)
        self.assertEqual(sorted(files), [PACKET])
        old_fields = [packed_fields(b"All", b"Ada Lovelace", LONG_LINE[:71]),
                      packed_fields(b"All", b"Ada Lovelace",
                                    b"Nodelist for day 006")]
        new_fields = [packed_fields(TO, FROM, SDA_SUBJECT),
                      packed_fields(TO, FROM, TIC_SUBJECT)]
        # Each message's fields stand behind its 14 bytes of numbers and its
        # 20 of date; the rest of the packet is the run's without them.
        data, plain_data = files[PACKET], plain_files[PACKET]
        offset = plain_offset = PACKET_HEADER_SIZE
        for old, new in zip(old_fields, new_fields):
            self.assertEqual(data[offset:offset + 34],
                             plain_data[plain_offset:plain_offset + 34])
            self.assertEqual(data[offset + 34:offset + 34 + len(new)], new)
            self.assertEqual(
                plain_data[plain_offset + 34:plain_offset + 34 + len(old)],
                old)
            offset += 34 + len(new)
            plain_offset += 34 + len(old)
            end = data.index(b"\0", offset) + 1
            plain_end = plain_data.index(b"\0", plain_offset) + 1
            self.assertEqual(data[offset:end],
                             plain_data[plain_offset:plain_end])
            offset, plain_offset = end, plain_end
        self.assertEqual(data[offset:], plain_data[plain_offset:])
        self.assertEqual(console, plain_console)
        self.assertEqual(log, plain_log)


class WithoutAText(unittest.TestCase):
    """A header keyword with nothing behind it would leave its field
    empty: the check refuses it, and nothing is announced."""

    def test_refused(self):
        for keyword in ("TONAME", "FROMNAME", "SUBJECT"):
            with self.subTest(keyword=keyword):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                h.standard_setup(s, extra_lines=[keyword], verified=False)
                s.write("IN/README.SDA", b"A release\r\n")
                result = h.run_toval(s)
                self.assertEqual(result.code, 100, result)
                message = "Invalid %s specified in Config File" % keyword
                self.assertIn(h.report(message), result.stdout)
                self.assertEqual(s.listing("ECHO"), [])
                check = h.run_toval(s, ("--check",))
                self.assertIn(b"Fails: " + h._bytes(message) + b" ("
                              + h._bytes(keyword) + b" has no text)",
                              check.stdout)


if __name__ == "__main__":
    unittest.main()
