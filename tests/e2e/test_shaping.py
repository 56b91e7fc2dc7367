"""The shaping keywords in one run: four releases (an .SDA release in
AREANAME's area, three TIC releases that two ROUTE lines send to two other
areas, two of them into one area), one DIGEST per area, with SUBJECT, TONAME
and FROMNAME, in both modes: every byte of the messages, the console and
the log; the packet tossed by crashmail into the right areas; --preview of
the same inputs against what the run then writes; HOLD in a digest run; and
EXCLUDE, numbering and MAXMSGSIZE parts in a routed area."""

import os
import unittest
import zlib

import harness as h
from harness import CRLF
import expected
from expected import DATE, PACKET, STAMP, TEAR
from fido_parse import parse_packet, parse_stored, reader_lines
from test_crashmail import CRASHMAIL, messages_in, toss_file, tosser_config
from test_packet import ORIGIN, TERMINATOR, packet_header
from test_preview import (LABELS, parse_preview, preview_part, snapshot,
                          without_serial)
from test_tic_crashmail import ANNOUNCEMENTS, FILES

DIFF = b"d" * 777
# A second release of a file echo the NODE* route takes: NODE_ANN's digest
# holds two releases.
FOURTH = {
    "IN/NODE0007.TIC": (b"Area NODEDIFF\r\nFile NODEDIFF.A07\r\n"
                        b"Desc Nodediff for day 007\r\nCrc %08X\r\n"
                        b"From 1:170/2\r\nPw SECRET\r\n") % zlib.crc32(DIFF),
    "IN/NODEDIFF.A07": DIFF,
}
FOURTH_LINES = (
    expected.lines(expected.HEADING)
    + [b"   NODEDIFF.A07   777     Bytes      0.11       0.06       0.01"
       b"       "]
    + expected.lines(expected.TABLE_END)
    + [b"", b"Nodediff for day 007", b"", b"File echo: NODEDIFF", b""])

OLDER = b"an older message"
FROM = b"TOVAL at 1:170/1"
TO = b"Sysops of zone 1"
SHAPING = ["TIC", "TICLINK 1:170/2 SECRET", "AREANAME SDNANN", "DIGEST",
           "SUBJECT %N new in %E: %F", "TONAME " + TO.decode(),
           "FROMNAME " + FROM.decode()]


def route_lines(s):
    return ["ROUTE NODE* NODE_ANN " + s.join("NODES"),
            "ROUTE agn AGN_ANN " + s.join("AGN")]


def digest_report(count, tag):
    """The digest's own console and log text, for `count` releases."""
    return b"Digest: %d release%s in %s" % (count, b"s" if count > 1 else b"",
                                            tag)


def add_digest_report(console, log, releases, tag):
    """The digest's line, on the console and in the log."""
    digest = digest_report(releases, tag)
    console.append(b"        " + digest)
    log.append(STAMP + b"TOVAL - " + digest)


def digest_lines(*releases, total):
    """The lines of a digest of the releases' own lines (each ending in
    the blank line before the tear line), closed by the totals line."""
    lines = []
    for release in releases:
        lines += release[:-1] + [b""]
    return lines + [total, b""]


# (area tag, route directory in stored mode, subject, lines of the text
# behind the area line, the description files it holds), in the order the
# run announces them: the .SDA scan first, then the TIC files.
AREAS = [
    (b"SDNANN", "ECHO", b"1 new in SDN: README.SDN",
     digest_lines(ANNOUNCEMENTS[0][1], total=b"1 release, 1024 bytes"),
     [b"README.SDA"]),
    # The AGN release's file has not come: %F is its TIC file's name.
    (b"AGN_ANN", "AGN", b"1 new in AGN: AGN0610.TIC",
     digest_lines(ANNOUNCEMENTS[1][1], total=b"1 release, 0 bytes"),
     [b"AGN0610.TIC"]),
    (b"NODE_ANN", "NODES", b"2 new in NODELIST: NODELIST.Z06",
     digest_lines(ANNOUNCEMENTS[2][1], FOURTH_LINES,
                  total=b"2 releases, 13122 bytes"),
     [b"NODE0006.TIC", b"NODE0007.TIC"]),
]


def stored_header(subject):
    """The 190 bytes of a stored message's header from 170/2 to 170/1,
    flagged local (no ORIGIN line in stored mode)."""
    return (FROM.ljust(36, b"\0") + TO.ljust(36, b"\0")
            + subject.ljust(72, b"\0") + DATE + b"\0"
            + b"\x00\x00" b"\x01\x00" b"\x02\x00" b"\x00\x00"
            + b"\xaa\x00" b"\xaa\x00" + b"\0" * 8
            + b"\x00\x00" b"\x00\x01" b"\x00\x00")


def packed(subject, text):
    return (b"\x02\x00" b"\x02\x00" b"\x01\x00" b"\xaa\x00" b"\xaa\x00"
            + b"\x00\x00" b"\x00\x00" + DATE + b"\0" + TO + b"\0" + FROM
            + b"\0" + subject + b"\0" + text + b"\0")


def text_of(tag, lines, packet):
    closing = [TEAR, ORIGIN] if packet else [TEAR]
    return b"AREA: " + tag + CRLF + CRLF.join(lines + closing) + b" \r"


def shaped(test, packet, extra=(), files=FOURTH):
    """A scratch directory with the four releases and the shaping lines
    (the route directories made in both modes: packet mode ignores them)."""
    s = h.Scratch()
    test.addCleanup(s.cleanup)
    for d in ("NODES", "AGN"):
        s.mkdir(d)
    h.standard_setup(s, packet=packet, extra_lines=SHAPING + route_lines(s)
                     + [line(s) if callable(line) else line
                        for line in extra])
    for rel, data in list(FILES.items()) + list(files.items()):
        s.write(rel, data)
    return s


def written_messages(s, packet):
    """Every message the runs wrote: (directory, name, parsed message),
    stored ones by directory and number (older messages left out), a
    packet's in its order."""
    if packet:
        return [("OUT", name, m) for name in s.listing("OUT")
                for m in parse_packet(s.read("OUT/" + name))["messages"]]
    found = []
    for d in ("ECHO", "AGN", "NODES"):
        names = sorted((n for n in s.listing(d) if n.endswith(".MSG")),
                       key=lambda n: int(n.split(".")[0]))
        found += [(d, n, parse_stored(s.read(d + "/" + n))) for n in names
                  if s.read(d + "/" + n) != OLDER]
    return found


class DigestRoutedThreeAreas(unittest.TestCase):

    def run_ok(self, s):
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        return result

    def expect_lines(self, s, result, console, log):
        """The console after the banner and the log: the run's lines."""
        self.assertEqual(h.after_banner(self, result.stdout),
                         self.head(s) + CRLF.join(console) + CRLF)
        self.assertEqual(s.read("LOG.TXT"), CRLF.join(log) + CRLF)

    def head(self, s):
        inbound = s.join("IN").encode()
        return (h.reading_line(h.full_upper(s.join("TOVAL.CFG")))
                + h.scan_line(inbound)
                + b"Checking for .TIC files in: " + inbound + b"\\" + CRLF)

    def test_stored(self):
        s = shaped(self, packet=False)
        result = self.run_ok(s)
        console, log = [], []
        for tag, d, subject, lines, names in AREAS:
            self.assertEqual(s.listing(d), ["2.MSG"], d)
            self.assertEqual(s.read(d + "/2.MSG"),
                             stored_header(subject)
                             + text_of(tag, lines, packet=False) + b"\0")
            path = s.join(d).encode() + b"\\2.MSG"
            for name in names:
                console.append(b"      Creating EchoMsg for: %-14s (%s)"
                               % (name, path))
                log.append(STAMP + b"TOVAL - Creating %s  (%s)"
                           % (path, name))
            add_digest_report(console, log, len(names), tag)
        self.expect_lines(s, result, console, log)

    def test_packet(self):
        s = shaped(self, packet=True)
        result = self.run_ok(s)
        self.assertEqual(s.listing("OUT"), [PACKET])
        self.assertEqual([s.listing("NODES"), s.listing("AGN")], [[], []])
        self.assertEqual(
            s.read("OUT/" + PACKET),
            packet_header(2026, 6, 6, 14, 5, 9)
            + b"".join(packed(subject, text_of(tag, lines, packet=True))
                       for tag, _, subject, lines, _ in AREAS)
            + TERMINATOR)
        packet_path = s.join("OUT").encode() + b"\\" + PACKET.encode()
        console = [b"      Creating Packet: " + packet_path]
        log = [STAMP + b"TOVAL - Creating " + packet_path]
        for tag, _, _, _, names in AREAS:
            for name in names:
                path = s.join("IN").encode() + b"\\" + name
                console.append(b"               Adding: " + path)
                log.append(STAMP + b"TOVAL - Adding " + path)
            add_digest_report(console, log, len(names), tag)
        self.expect_lines(s, result, console, log)

    @unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed"
                         " (Debian package crashmail); the toss test needs it")
    def test_tossed_into_each_area(self):
        s = shaped(self, packet=True)
        self.run_ok(s)
        base = s.mkdir("CM")
        subdirs = {b"SDNANN": "area", b"AGN_ANN": "agn", b"NODE_ANN": "nodes"}
        prefs = tosser_config(
            base, "SDNANN",
            more_areas=[(tag.decode(), subdirs[tag])
                        for tag in (b"AGN_ANN", b"NODE_ANN")])
        toss_file(self, base, prefs, s.join("OUT", PACKET), 3)
        for tag, _, subject, lines, _ in AREAS:
            with self.subTest(tag):
                [msg] = messages_in(os.path.join(base, subdirs[tag]))
                self.assertEqual(
                    (msg["from"], msg["to"], msg["subject"], msg["date"]),
                    (FROM, TO, subject, DATE))
                self.assertEqual(reader_lines(msg["text"]),
                                 lines + [TEAR, ORIGIN + b" "])
                self.assertNotIn(b"SECRET", msg["text"])


CONTROL = (b"@MSGID:", b"@PID:", b"@TZUTC:", b"@CHRS:", b"@PATH:",
           b"SEEN-BY:")


def as_shown(message):
    """A written message as the preview shows it: header fields, the area
    from its area line, control lines as @NAME."""
    lines = message["lines"]
    area, text = lines[0], lines[1:]
    return {b"From:": message["from"], b"To:": message["to"],
            b"Subject:": message["subject"],
            b"Area:": area[len(b"AREA:"):].strip(), b"Date:": message["date"],
            b"text": without_serial(
                [b"@" + line[1:] if line.startswith(b"\x01") else line
                 for line in text])}


class PreviewOfTheDigests(unittest.TestCase):
    """With every writer set (KLUDGES, HISTORY, DONE) and an excluded
    release beside the four."""

    def test_shows_what_the_run_then_writes_and_writes_nothing(self):
        extra = ["ZONE 1", "KLUDGES", "EXCLUDE FSX_PRV",
                 lambda s: "DONE " + s.mkdir("DONE"),
                 lambda s: "HISTORY " + s.join("HIST.TXT")]
        private = {"IN/PRV0101.TIC": b"Area FSX_PRV\r\nFile PRV.ZIP\r\n"
                                     b"Desc Private\r\nFrom 1:170/2\r\n"
                                     b"Pw SECRET\r\n"}
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = shaped(self, packet, extra, dict(FOURTH, **private))
                if not packet:
                    s.write("NODES/7.MSG", OLDER)
                before = snapshot(s.path)
                preview = h.run_toval(s, ["--preview"])
                self.assertEqual(preview.code, 0, preview)
                self.assertEqual(snapshot(s.path), before)
                messages, refusals, last = parse_preview(
                    preview_part(self, s, preview.stdout))
                self.assertEqual(refusals, [b"        Not announced:"
                                        b" PRV0101.TIC    (excluded)"])
                self.assertEqual(last, b"=== Preview: 3 messages, 1 release"
                                 b" not announced; nothing written ===")

                self.assertEqual(h.run_toval(s).code, 0)
                wrote = written_messages(s, packet)
                self.assertEqual(
                    [(d, n) for d, n, _ in wrote],
                    [("OUT", PACKET)] * 3 if packet else
                    [("ECHO", "2.MSG"), ("AGN", "2.MSG"), ("NODES", "8.MSG")])
                wrote = [as_shown(m) for _, _, m in wrote]
                # The stored messages by area, in the order of the run.
                self.assertEqual([m[b"Area:"] for m in wrote],
                                 [a[0] for a in AREAS])
                self.assertEqual(len(messages), len(wrote))
                for shown, message in zip(messages, wrote):
                    for field in LABELS:
                        self.assertEqual(shown[field], message[field], field)
                    self.assertEqual(without_serial(shown[b"text"]),
                                     message[b"text"])
                # The digests themselves, the control lines aside.
                closing = [TEAR, ORIGIN] if packet else [TEAR]
                self.assertEqual(
                    [[line for line in m[b"text"]
                      if not line.startswith(CONTROL)] for m in wrote],
                    [lines + closing for _, _, _, lines, _ in AREAS])


# The description files arrive an hour before the harness's clock.
ARRIVED = (2026, 7, 6, 13, 5, 9)
HOUR_LATER = "2026-07-06 15:05:09"
HOLD_RUN_OUT = "2026-07-07 13:05:10"


class HeldInADigest(unittest.TestCase):
    """HOLD 24 with DIGEST: NODE0007.TIC's file and AGN0610.TIC's are late.
    The first run's NODE_ANN digest holds NODE0006.TIC alone; the run after
    the file's arrival has NODE0007.TIC in a digest of its own; AGN0610.TIC,
    whose file never comes, goes into a digest once the hold runs out."""

    def new_messages(self, s, packet, seen):
        """(area line, subject, text lines) of the messages not in `seen`,
        which they join."""
        found = []
        for d, n, m in written_messages(s, packet):
            key = (d, n, m["subject"]) if packet else (d, n)
            if key not in seen:
                seen.add(key)
                found.append((m["lines"][0], m["subject"], m["lines"][1:]))
        return found

    def run_at(self, s, clock):
        result = h.run_toval(s, clock=clock)
        self.assertEqual(result.code, 0, result)
        return result.stdout

    def test_held_release_enters_a_later_digest(self):
        closing = {True: [TEAR, ORIGIN], False: [TEAR]}
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = shaped(self, packet, [
                    "HOLD 24", lambda s: "DONE " + s.mkdir("DONE"),
                    lambda s: "HISTORY " + s.join("HIST.TXT")],
                    files={"IN/NODE0007.TIC": FOURTH["IN/NODE0007.TIC"]})
                for name in ("NODE0007.TIC", "AGN0610.TIC"):
                    s.set_stamp("IN/" + name, *ARRIVED)
                seen = set()
                waiting = [b"        Waiting for files: %s\r\n" % name
                           for name in (b"AGN0610.TIC", b"NODE0007.TIC")]

                preview = h.run_toval(s, ["--preview"])
                shown, refusals, _ = parse_preview(
                    preview_part(self, s, preview.stdout))
                self.assertEqual([m[b"Subject:"] for m in shown],
                                 [AREAS[0][2],
                                  b"1 new in NODELIST: NODELIST.Z06"])
                self.assertEqual([r + CRLF for r in refusals], waiting)

                out = self.run_at(s, h.DEFAULT_CLOCK)
                self.assertIn(waiting[0] + waiting[1], out)
                self.assertIn(b"Digest: 1 release in NODE_ANN\r\n", out)
                self.assertEqual(self.new_messages(s, packet, seen), [
                    (b"AREA: SDNANN", AREAS[0][2],
                     AREAS[0][3] + closing[packet]),
                    (b"AREA: NODE_ANN", b"1 new in NODELIST: NODELIST.Z06",
                     digest_lines(ANNOUNCEMENTS[2][1],
                                  total=b"1 release, 12345 bytes")
                     + closing[packet])])
                self.assertEqual(s.listing("DONE"),
                                 ["NODE0006.TIC", "README.SDA"])
                self.assertNotIn(b"NODEDIFF", s.read("HIST.TXT"))

                s.write("IN/NODEDIFF.A07", DIFF)
                out = self.run_at(s, HOUR_LATER)
                self.assertIn(waiting[0], out)
                self.assertNotIn(waiting[1], out)
                self.assertEqual(self.new_messages(s, packet, seen), [
                    (b"AREA: NODE_ANN", b"1 new in NODEDIFF: NODEDIFF.A07",
                     digest_lines(FOURTH_LINES, total=b"1 release, 777 bytes")
                     + closing[packet])])
                self.assertIn(b"NODEDIFF.A07", s.read("HIST.TXT"))
                self.assertIn("NODE0007.TIC", s.listing("DONE"))
                self.assertIn("AGN0610.TIC", s.listing("IN"))

                out = self.run_at(s, HOLD_RUN_OUT)
                self.assertNotIn(b"Waiting for files", out)
                self.assertEqual(self.new_messages(s, packet, seen), [
                    (b"AREA: AGN_ANN", AREAS[1][2],
                     AREAS[1][3] + closing[packet])])
                # DONE takes the description files; the release files stay.
                self.assertEqual(s.listing("IN"), ["NODEDIFF.A07",
                                                   "NODELIST.Z06",
                                                   "README.SDN"])
                self.assertEqual(len(s.listing("DONE")), 4)


class ExcludedInADigest(unittest.TestCase):
    """EXCLUDE NODEDIFF: NODE0007.TIC is said to be excluded, moved with
    DONE and recorded nowhere; NODE_ANN's digest holds NODE0006.TIC
    alone."""

    def test_excluded_release_stays_out_of_the_digest(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = shaped(self, packet, [
                    "EXCLUDE nodediff", lambda s: "DONE " + s.mkdir("DONE"),
                    lambda s: "HISTORY " + s.join("HIST.TXT")])
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                path = s.join("IN").encode() + b"\\NODE0007.TIC"
                self.assertIn(b"        Not announced: NODE0007.TIC   "
                              b"(excluded)\r\n", result.stdout)
                self.assertIn(b"        Digest: 1 release in NODE_ANN\r\n",
                              result.stdout)
                self.assertIn(STAMP + b"TOVAL - Not announcing " + path
                              + b"  (excluded)\r\n", s.read("LOG.TXT"))
                closing = [TEAR, ORIGIN] if packet else [TEAR]
                self.assertEqual(
                    [(m["lines"][0], m["subject"], m["lines"][1:])
                     for _, _, m in written_messages(s, packet)],
                    [(b"AREA: " + tag, subject, lines + closing)
                     for tag, _, subject, lines, _ in AREAS[:2]]
                    + [(b"AREA: NODE_ANN", b"1 new in NODELIST: NODELIST.Z06",
                        digest_lines(ANNOUNCEMENTS[2][1],
                                     total=b"1 release, 12345 bytes")
                        + closing)])
                self.assertIn("NODE0007.TIC", s.listing("DONE"))
                self.assertNotIn(b"NODEDIFF", s.read("HIST.TXT"))


# The longest tag a ROUTE may have: its area line is 29 bytes longer than
# AREANAME's "AREA: SDNANN".
LONG_TAG = b"Analytical_Engine_New_Files_Announc"
# Twelve releases of 617 bytes each in the digest's text; at this limit
# three fit a part with the long area line and the control lines, four
# would with a shorter area line.
ROOM = 2540


def put_releases(s, count):
    names = []
    for i in range(1, count + 1):
        name = b"R%02d" % i
        s.write("IN/%s.SDA" % name.decode(), name + b" release\r\n"
                + (b"y" * 60 + b"\r\n") * 4)
        s.write("IN/%s.SDN" % name.decode(), b"z" * 100)
        names.append(name)
    return names


class PartsInARoutedArea(unittest.TestCase):
    """MAXMSGSIZE with a route of the longest tag: the parts, numbered in
    the route's directory or in the packet, each within the limit counted
    with the route's own area line."""

    def check_parts(self, packet):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        s.mkdir("ANN")
        s.write("ANN/7.MSG", OLDER)
        h.standard_setup(s, packet=packet, extra_lines=[
            "AREANAME SDNANN", "DIGEST", "MAXMSGSIZE %d" % ROOM, "ZONE 1",
            "KLUDGES", "ROUTE sdn %s %s" % (LONG_TAG.decode(), s.join("ANN"))])
        names = put_releases(s, 12)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        if packet:
            files = [PACKET] * 4
            messages = parse_packet(s.read("OUT/" + PACKET))["messages"]
        else:
            self.assertEqual(s.listing("ECHO"), [])
            files = ["8.MSG", "9.MSG", "10.MSG", "11.MSG"]
            self.assertEqual(s.listing("ANN"), sorted(files + ["7.MSG"]))
            messages = [parse_stored(s.read("ANN/" + n)) for n in files]
        self.assertEqual(len(messages), 4)
        for number, (name, msg) in enumerate(zip(files, messages), 1):
            text = msg["text"]
            self.assertEqual(msg["subject"], b"New files (12)"
                             + (b" #%d" % number if number > 1 else b""))
            self.assertEqual(msg["lines"][0], b"AREA: " + LONG_TAG)
            self.assertLessEqual(len(text[:text.index(CRLF + TEAR) + 2]),
                                 ROOM, number)
            held = names[3 * number - 3:3 * number]
            for release in names:
                self.assertEqual(release + b" release\r\n" in text,
                                 release in held, (number, release))
            self.assertEqual(b"12 releases, 1200 bytes\r\n" in text,
                             number == 4)
            self.assertIn(b"        Digest: 12 releases in %s (part %d of 4)"
                          b"\r\n" % (LONG_TAG, number), result.stdout)
            if not packet:
                for release in held:
                    self.assertIn(b"Creating EchoMsg for: %-14s (%s\\%s)\r\n"
                                  % (release + b".SDA", s.join("ANN").encode(),
                                     name.encode()), result.stdout)

    def test_preview_shows_the_parts_the_run_writes(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                s.mkdir("ANN")
                h.standard_setup(s, packet=packet, extra_lines=[
                    "AREANAME SDNANN", "DIGEST", "MAXMSGSIZE 2000", "ZONE 1",
                    "KLUDGES", "ROUTE sdn SDN_PARTS " + s.join("ANN")])
                put_releases(s, 12)
                before = snapshot(s.path)
                preview = h.run_toval(s, ["--preview"])
                self.assertEqual(preview.code, 0, preview)
                self.assertEqual(snapshot(s.path), before)
                shown, refusals, _ = parse_preview(
                    preview_part(self, s, preview.stdout))
                self.assertEqual(refusals, [])
                self.assertEqual(h.run_toval(s).code, 0)
                if packet:
                    wrote = parse_packet(s.read("OUT/" + PACKET))["messages"]
                else:
                    wrote = [parse_stored(s.read("ANN/%d.MSG" % n))
                             for n in range(2, 2 + len(s.listing("ANN")))]
                wrote = [as_shown(m) for m in wrote]
                self.assertGreater(len(wrote), 2)
                self.assertEqual(
                    [m[b"Subject:"] for m in wrote],
                    [b"New files (12)"] + [b"New files (12) #%d" % n
                                           for n in range(2, len(wrote) + 1)])
                for m in shown:
                    m[b"text"] = without_serial(m[b"text"])
                self.assertEqual(shown, wrote)

    def test_stored(self):
        self.check_parts(packet=False)

    def test_packet(self):
        self.check_parts(packet=True)


class RoutesOfOneArea(unittest.TestCase):
    """Into the one packet, two ROUTE lines of one tag, or a ROUTE of
    AREANAME's tag, lead into one area: one digest holds their releases."""

    def test_one_digest_per_area_line(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        h.standard_setup(s, packet=True, extra_lines=SHAPING + [
            "ROUTE nodelist NODE_ANN", "ROUTE NODEDIFF NODE_ANN",
            "ROUTE AGN SDNANN", "ROUTE node* Node_Ann"])
        for rel, data in list(FILES.items()) + list(FOURTH.items()):
            s.write(rel, data)
        s.write("IN/NODE0008.TIC", FOURTH["IN/NODE0007.TIC"].replace(
            b"NODEDIFF\r\n", b"NODEPNT\r\n"))
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        messages = parse_packet(s.read("OUT/" + PACKET))["messages"]
        # A tosser takes a tag in any case: Node_Ann is NODE_ANN's area.
        self.assertEqual(
            [(m["lines"][0], m["subject"]) for m in messages],
            [(b"AREA: SDNANN", b"2 new in SDN: README.SDN"),
             (b"AREA: NODE_ANN", b"3 new in NODELIST: NODELIST.Z06")])
        self.assertEqual(
            messages[0]["lines"][1:],
            digest_lines(ANNOUNCEMENTS[0][1], ANNOUNCEMENTS[1][1],
                         total=b"2 releases, 1024 bytes") + [TEAR, ORIGIN])
        pnt_lines = [b"File echo: NODEPNT" if line == b"File echo: NODEDIFF"
                     else line for line in FOURTH_LINES]
        self.assertEqual(
            messages[1]["lines"][1:],
            digest_lines(ANNOUNCEMENTS[2][1], FOURTH_LINES, pnt_lines,
                         total=b"3 releases, 13899 bytes") + [TEAR, ORIGIN])
        for line in (b"2 releases in SDNANN", b"3 releases in NODE_ANN"):
            self.assertIn(b"        Digest: " + line + CRLF, result.stdout)
