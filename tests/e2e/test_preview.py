"""--preview: the configuration and the inbound read as a run reads them,
each message the run would write shown with its header fields and its text
as a reader shows it, then the releases the run would not announce; and
nothing written, not a byte, a name or a time stamp."""

import os
import re
import unittest
import zlib

import harness as h
from fido_parse import parse_packet, parse_stored, split_body

LINKED = b"From 2:170/2\r\nPw password\r\n"
ALPHA = b"a" * 4000
BETA = b"b" * 900
# An hour before the harness's clock: younger than HOLD.
ARRIVED = (2026, 7, 6, 13, 5, 9)
LATER = "2026-07-06 14:15:09"


def tic(area, name, data, desc, linked=LINKED):
    return (linked + b"Area %s\r\nFile %s\r\nDesc %s\r\nCrc %08X\r\n"
            % (area, name, desc, zlib.crc32(data)))


def make(packet, verified=True):
    """A scratch directory with every writer of a run set (LOGFILE,
    HISTORY, DONE, KLUDGES) and five releases: one .SDA, two TIC, a TIC
    from a link with the wrong password, and an .SDA whose files are
    late."""
    s = h.Scratch()
    lines = ["ZONE 2", "KLUDGES", "TIC", "TICLINK 2:170/2 PASSWORD",
             "DONE " + s.mkdir("DONE"), "HISTORY " + s.join("HIST.TXT"),
             "HOLD 24"]
    if not packet:
        lines += ["AREANAME SDNANN", "ORIGIN Analytical Engine BBS"]
    h.standard_setup(s, packet=packet, extra_lines=lines, verified=verified)
    s.write("IN/ONE.SDA", b"One fine release\r\nIt does everything.\r\n")
    s.write("SDN/ONE.SDN", b"o" * 1500)
    s.write("IN/ALPHA.TIC", tic(b"NODELIST", b"ALPHA.ZIP", ALPHA,
                                b"Alpha nodelist"))
    s.write("IN/ALPHA.ZIP", ALPHA)
    s.write("IN/BETA.TIC", tic(b"FSX_GEN", b"BETA.ZIP", BETA, b"Beta tools"))
    s.write("IN/BETA.ZIP", BETA)
    s.write("IN/BAD.TIC", tic(b"FSX_GEN", b"BAD.ZIP", BETA, b"Bad",
                              linked=b"From 2:170/2\r\nPw guessed\r\n"))
    s.write("IN/BAD.ZIP", BETA)
    s.write("IN/LATE.SDA", b"Late release\r\n")
    s.set_stamp("IN/LATE.SDA", *ARRIVED)
    return s


def snapshot(root):
    """Every entry below `root` and `root` itself: its kind, size and
    modification time to the nanosecond, a file's bytes, a link's target.
    The runs' lock files count: one that was not there must not appear."""
    tree = {}
    for path, dirs, files in os.walk(root):
        for name in [None] + dirs + files:
            full = path if name is None else os.path.join(path, name)
            st = os.lstat(full)
            if os.path.islink(full):
                content = os.readlink(full)
            elif os.path.isfile(full):
                with open(full, "rb") as f:
                    content = f.read()
            else:
                content = None
            tree[os.path.relpath(full, root)] = (
                st.st_mode, st.st_size, st.st_mtime_ns, content)
    return tree


def preview_part(test, s, stdout):
    """The preview's own lines, behind the banner and the reading line."""
    rest = h.after_banner(test, stdout)
    head = h.reading_line(h.full_upper(s.join("TOVAL.CFG")))
    test.assertTrue(rest.startswith(head), rest[:200])
    return rest[len(head):]


def sections(text):
    """The preview's sections, each its heading and its lines (LF ends)."""
    test_lines = text.split(b"\n")
    assert test_lines[-1] == b"", text[-80:]
    found = []
    for line in test_lines[:-1]:
        if line.startswith(b"=== "):
            found.append((line, []))
        else:
            found[-1][1].append(line)
    return found


LABELS = (b"From:", b"To:", b"Subject:", b"Area:", b"Date:")


def parse_preview(text):
    """(the messages as dicts of fields and text lines, the refusal lines,
    the last heading)."""
    messages, refusals = [], []
    parts = sections(text)
    for heading, lines in parts[:-1]:
        if heading.startswith(b"=== Message "):
            fields = {}
            for label, line in zip(LABELS, lines):
                assert line.startswith(label), line
                fields[label] = line[len(label):].lstrip(b" ")
            assert lines[5] == b"" and lines[-1] == b"", lines
            fields[b"text"] = lines[6:-1]
            messages.append(fields)
        else:
            assert heading == b"=== Not announced by this run ===", heading
            assert lines[-1] == b""
            refusals += lines[:-1]
    assert parts[-1][1] == [], parts[-1]
    return messages, refusals, parts[-1][0]


def without_serial(lines):
    return [re.sub(rb"^@MSGID: (\S+) [0-9a-f]{8}$", rb"@MSGID: \1 ?", line)
            for line in lines]


def written(s, packet):
    """The messages the run wrote, in the order written, as the preview
    shows them: header fields and text lines, control lines as @NAME."""
    if packet:
        [name] = [n for n in s.listing("OUT") if n.endswith(".PKT")]
        raw = parse_packet(s.read("OUT/" + name))["messages"]
    else:
        names = sorted((n for n in s.listing("ECHO") if n.endswith(".MSG")),
                       key=lambda n: int(n.split(".")[0]))
        raw = [parse_stored(s.read("ECHO/" + n)) for n in names]
    shown = []
    for m in raw:
        lines = split_body(m["text"])
        area, text = lines[0], lines[1:]
        assert area.startswith(b"AREA:"), area
        shown.append({
            b"From:": m["from"], b"To:": m["to"], b"Subject:": m["subject"],
            b"Area:": area[len(b"AREA:"):].strip(), b"Date:": m["date"],
            b"text": [b"@" + line[1:] if line.startswith(b"\x01") else line
                      for line in text]})
    return shown


# In the order of the run: the .SDA files first.
REFUSED = (b"        Waiting for files: LATE.SDA",
           b"        Not announced: BAD.TIC        (wrong password)")


class Preview(unittest.TestCase):
    def scratch(self, packet, **kw):
        s = make(packet, **kw)
        self.addCleanup(s.cleanup)
        return s

    def preview(self, s, clock=h.DEFAULT_CLOCK):
        before = snapshot(s.path)
        result = h.run_toval(s, ["--preview"], clock=clock)
        self.assertEqual(snapshot(s.path), before, result)
        return result

    def test_shows_what_the_run_then_writes(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.scratch(packet)
                result = self.preview(s)
                self.assertEqual(result.code, 0, result)
                messages, refusals, last = parse_preview(
                    preview_part(self, s, result.stdout))
                self.assertEqual(refusals, list(REFUSED))
                self.assertEqual(last, b"=== Preview: 3 messages, 2 releases"
                                 b" not announced; nothing written ===")

                run = h.run_toval(s)
                self.assertEqual(run.code, 0, run)
                wrote = written(s, packet)
                self.assertEqual(len(wrote), 3)
                for shown, message in zip(messages, wrote):
                    for field in LABELS:
                        self.assertEqual(shown[field], message[field], field)
                    self.assertEqual(without_serial(shown[b"text"]),
                                     without_serial(message[b"text"]))
                self.assertEqual(
                    sorted(m[b"Subject:"] for m in messages),
                    [b"Alpha nodelist", b"Beta tools", b"One fine release"])
                for line in REFUSED:
                    self.assertIn(line + h.CRLF, run.stdout)

    def test_writes_nothing_beside_what_earlier_runs_left(self):
        # A tree as runs leave it: the log, the history and the serial
        # record there, leftovers of killed runs beside them and in the
        # output directory, a held release, a release sent again, and a
        # damaged or sound history; the configuration unverified, so that
        # a run would mark it.
        for packet in (False, True):
            for damaged in (False, True):
                with self.subTest(packet=packet, damaged=damaged):
                    s = self.scratch(packet, verified=False)
                    first = h.run_toval(s)
                    self.assertEqual(first.code, 0, first)
                    s.write("IN/NEXT.SDA", b"Next release\r\n")
                    s.write("IN/NEXT.SDN", b"n" * 10)
                    # Sent again: a repeat, unless the history is lost.
                    s.write("IN/ONE.SDA", s.read("DONE/ONE.SDA"))
                    out = "OUT" if packet else "ECHO"
                    for leftover in ("TH00BEEF.$$$", "TS00BEEF.$$$",
                                     out + "/TOVAL$01.TMP"):
                        s.write(leftover, b"left by a killed run")
                    if damaged:
                        s.write("HIST.TXT", s.read("HIST.TXT")[:-3])
                    s.set_stamp("TOVAL.CFG", *h.UNVERIFIED_STAMP)
                    for root, _, files in os.walk(s.path):
                        if h.LOCK_FILE in files:
                            os.remove(os.path.join(root, h.LOCK_FILE))
                    self.assertTrue(s.exists("TOVAL.SEQ"))
                    result = self.preview(s, clock=LATER)
                    self.assertEqual(result.code, 0, result)
                    self.assertIn(b"Subject: Next release\n", result.stdout)
                    self.assertIn(REFUSED[0] + b"\n", result.stdout)
                    self.assertEqual(
                        b"history " + s.join("HIST.TXT").encode()
                        + b" is damaged" in result.stdout, damaged)
                    self.assertEqual(
                        b"        Not announced: ONE.SDA        (announced on"
                        b" 06 Jul 26)\n" in result.stdout, not damaged)
                    self.assertEqual(
                        b"Subject: One fine release\n" in result.stdout,
                        damaged)

    def test_a_configuration_that_fails_its_check_ends_with_its_reasons(self):
        s = self.scratch(False)
        s.write("TOVAL.CFG", s.read("TOVAL.CFG").replace(
            b"INBOUND " + s.join("IN").encode(),
            b"INBOUND " + s.join("GONE").encode()).replace(
            b"HOLD 24", b"HOLD 721"))
        s.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
        check = h.run_toval(s, ["--check"])
        self.assertEqual(check.code, 100, check)
        reasons = [line for line in check.stdout.split(h.CRLF)
                   if line.lstrip().startswith(b"Fails: ")]
        self.assertEqual(len(reasons), 2, check.stdout)
        result = self.preview(s)
        self.assertEqual(result.code, 100, result)
        for line in reasons + [b"       Config File fails the check."]:
            self.assertIn(line + h.CRLF, result.stdout)
        self.assertNotIn(b"=== ", result.stdout)


if __name__ == "__main__":
    unittest.main()
