"""End-to-end runs in stored-message mode: one N.MSG file per announcement."""

import os
import unittest

import harness
from harness import CRLF, Scratch, make_config, run_toval, standard_setup
from expected import DATE, HEADING, NOT_YET, STAMP, TABLE_END, TEAR
from fido_parse import parse_stored




def creating_console(name, path):
    return (b"      Creating EchoMsg for: " + name.ljust(14) + b" ("
            + path + b")" + CRLF)


def creating_log(name, path):
    return STAMP + b"TOVAL - Creating " + path + b"  (" + name + b")" + CRLF


class StoredCase(unittest.TestCase):
    """A scratch directory with the standard stored-mode configuration."""

    extra_lines = ()

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.setup = standard_setup(self.scratch,
                                    extra_lines=self.extra_lines)
        self.echo = self.setup.output.encode()

    def sda(self, name, data):
        self.scratch.write(os.path.join("IN", name), data)

    def run_ok(self, **kw):
        result = run_toval(self.scratch, **kw)
        self.assertEqual(result.code, 0, result)
        return result

    def msg_path(self, number):
        return self.echo + b"\\" + str(number).encode() + b".MSG"

    def messages(self):
        return [n for n in self.scratch.listing("ECHO")
                if n.upper().endswith(".MSG")]

    def log(self):
        return self.scratch.read("LOG.TXT")


class MessageNumbering(StoredCase):
    """The next number is one above the highest ordinary N.MSG, 2 at least,
    and an entry of the computed name is never replaced."""

    def existing(self, names, hidden=(), dirs=()):
        for name in names:
            self.scratch.write(os.path.join("ECHO", name),
                               b"old message " + name.encode())
        for name in hidden:
            full = self.scratch.write(os.path.join("ECHO", name),
                                      b"hidden " + name.encode())
            try:
                os.setxattr(full, "user.DOSATTRIB", b"0x2")
            except OSError as err:
                self.skipTest("no user.DOSATTRIB here: %s" % err)
        for name in dirs:
            self.scratch.mkdir(os.path.join("ECHO", name))

    def check_created(self, before, expected_number):
        self.sda("README.SDA", b"Some release\r\n")
        untouched = {n: self.scratch.read(os.path.join("ECHO", n))
                     for n in before
                     if os.path.isfile(self.scratch.join("ECHO", n))}
        result = self.run_ok()
        expected = "%d.MSG" % expected_number
        self.assertEqual(sorted(set(self.scratch.listing("ECHO"))
                                - set(before)), [expected])
        for name, data in untouched.items():
            self.assertEqual(self.scratch.read(os.path.join("ECHO", name)),
                             data, name)
        path = self.msg_path(expected_number)
        self.assertTrue(result.stdout.endswith(
            creating_console(b"README.SDA", path)), result.stdout)
        self.assertEqual(self.log(), creating_log(b"README.SDA", path))
        parse_stored(self.scratch.read(os.path.join("ECHO", expected)))

    def test_numbering_table(self):
        cases = [
            ("empty directory", [], [], [], 2),
            ("1.MSG only", ["1.MSG"], [], [], 2),
            ("gaps are not filled", ["3.MSG", "7.MSG"], [], [], 8),
            ("README.MSG counts 0", ["README.MSG"], [], [], 2),
            ("12A.MSG counts 0", ["12A.MSG", "4.MSG"], [], [], 5),
            ("007.MSG counts 7", ["007.MSG"], [], [], 8),
            ("other extensions", ["9.TXT", "5.MSG"], [], [], 6),
            # Directories are not counted (20.MSG), and one of the
            # computed name is passed over, not replaced (8.MSG).
            ("directories named like messages",
             ["7.MSG"], [], ["8.MSG", "20.MSG"], 9),
        ]
        for label, names, hidden, dirs, number in cases:
            with self.subTest(label):
                self.tearDown_scratch()
                self.existing(names, hidden, dirs)
                self.check_created(names + hidden + dirs, number)

    def test_hidden_messages(self):
        # Hidden files are not counted (20.MSG), and one of the computed
        # name, in any case, is passed over, not replaced (8.MSG).
        for hidden in (["8.MSG", "20.MSG"], ["8.msg", "20.msg"]):
            with self.subTest(hidden[0]):
                self.tearDown_scratch()
                self.existing(["7.MSG"], hidden=hidden)
                self.check_created(["7.MSG"] + hidden, 9)

    def test_log_created_by_the_run_counts_as_a_message(self):
        # The run creates its log under a message's name in the message
        # directory: every number chosen after that is above it, in any
        # case of the name. The first release is numbered before the log
        # exists, unless the configuration check created it first.
        cases = [
            ("9.MSG", [], True, ["2.MSG", "10.MSG"]),
            ("9.msg", ["2.MSG"], True, ["3.MSG", "10.MSG"]),
            ("9.MSG", ["2.MSG"], False, ["10.MSG", "11.MSG"]),
        ]
        for log_name, existing, verified, created in cases:
            with self.subTest(log=log_name, existing=existing,
                              verified=verified):
                self.tearDown_scratch()
                for name in existing:
                    self.scratch.write(os.path.join("ECHO", name), b"old")
                log = self.scratch.join("ECHO", log_name)
                lines = [line if not line.startswith("LOGFILE ")
                         else "LOGFILE " + log for line in self.setup.lines]
                make_config(self.scratch, lines=lines, verified=verified)
                self.sda("AAA.SDA", b"First\r\n")
                self.sda("BBB.SDA", b"Second\r\n")
                self.run_ok()
                self.assertEqual(sorted(self.scratch.listing("ECHO")),
                                 sorted(existing + [log_name] + created))
                numbers = [int(name.split(".")[0]) for name in created]
                with open(log, "rb") as f:
                    self.assertEqual(f.read(), creating_log(
                        b"AAA.SDA", self.msg_path(numbers[0]))
                        + creating_log(b"BBB.SDA", self.msg_path(numbers[1])))

    def tearDown_scratch(self):
        """A fresh scratch directory for the next row of a table."""
        self.scratch.cleanup()
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.setup = standard_setup(self.scratch)
        self.echo = self.setup.output.encode()

    def test_lower_case_name_is_kept_in_the_lines(self):
        self.sda("readme.sda", b"Lower case\r\n")
        result = self.run_ok()
        self.assertEqual(self.messages(), ["2.MSG"])
        self.assertEqual(self.log(),
                         creating_log(b"readme.sda", self.msg_path(2)))
        self.assertTrue(result.stdout.endswith(
            creating_console(b"readme.sda", self.msg_path(2))))

    def test_end_of_the_numbering(self):
        self.scratch.write("ECHO/32767.MSG", b"the last number")
        self.sda("README.SDA", b"One too many\r\n")
        result = run_toval(self.scratch)
        self.assertEqual(result.code, 100, result)
        self.assertEqual(self.scratch.listing("ECHO"), ["32767.MSG"])
        self.assertEqual(self.scratch.read("ECHO/32767.MSG"),
                         b"the last number")
        self.assertFalse(self.scratch.exists("LOG.TXT"))
        rest = harness.after_banner(self, result.stdout)
        head = (harness.reading_line(harness.full_upper(self.setup.config))
                + harness.scan_line(self.setup.inbound))
        self.assertTrue(rest.startswith(head), rest)
        report = rest[len(head):]
        lines = report.split(CRLF)
        self.assertEqual(len(lines), 6, report)
        self.assertEqual(lines[0], b"")
        self.assertEqual(lines[1], harness.REPORT_TITLE)
        self.assertTrue(lines[2].startswith(b"        "), lines[2])
        self.assertIn(self.echo, lines[2])
        self.assertEqual(lines[3], harness.REPORT_TAIL)
        self.assertEqual(lines[4:], [b"", b""])
        self.assertIn(self.scratch.stamp("TOVAL.CFG")[3:],
                      [(3, 2, 2), (3, 2, 3)])


class ExactMessage(StoredCase):
    """The bytes of one message, header and body, as a reader sees them."""

    extra_lines = ("SYSOP aDA lOVELACE", "AREANAME sdnann",
                   "ORIGIN Analytical Engine BBS")

    def setUp(self):
        super().setUp()
        self.sda("README.SDA",
                 b"NEWGAME v2.0 - A fine game  REGISTRATION $5\r\n"
                 b"Runs on any PC.\r\n")

    def header(self, subject, attribute):
        return (b"Ada Lovelace".ljust(36, b"\0")
                + b"All".ljust(36, b"\0")
                + subject.ljust(72, b"\0")
                + DATE + b"\0"
                + b"\x00\x00"      # timesRead
                + b"\x01\x00"      # destNode 1
                + b"\x02\x00"      # origNode 2
                + b"\x00\x00"      # cost
                + b"\xaa\x00"      # origNet 170
                + b"\xaa\x00"      # destNet 170
                + b"\0" * 8
                + b"\x00\x00"      # replyTo
                + attribute
                + b"\x00\x00")     # nextReply

    DESCRIPTION = (b"\r\n"
                   b"NEWGAME v2.0 - A fine game  REGISTRATION $5\r\n"
                   b"Runs on any PC.\r\n"
                   b"\r\n"
                   b"--- TOVAL v1.11\r\n"
                   b" * Origin: Analytical Engine BBS (170/1) \r\x00")

    def test_complete_bytes_with_rows(self):
        self.scratch.write("IN/README.SDN", b"x" * 1024)
        self.scratch.write("IN/READ.ZIP", b"not listed")
        self.scratch.write("SDN/READ2.SDN", b"y" * 250000)
        self.scratch.write("SDN/GAMES.SDN", b"not listed")
        self.run_ok()
        expected = (
            self.header(b"NEWGAME v2.0 - A fine game", b"\x00\x00")
            + b"AREA: SDNANN\r\n"
            + HEADING
            + b"   README.SDN     1024    Bytes      "
              b"0.15       0.07       0.02       \r\n"
            + b"   READ2.SDN      250000  Bytes      "
              b"36.89      18.29      4.41       \r\n"
            + TABLE_END
            + self.DESCRIPTION)
        self.assertEqual(self.scratch.read("ECHO/2.MSG"), expected)

    def test_complete_bytes_without_files(self):
        self.run_ok()
        expected = (
            self.header(b"NEWGAME v2.0 - A fine game", b"\x00\x00")
            + b"AREA: SDNANN\r\n"
            + HEADING
            + NOT_YET
            + TABLE_END
            + self.DESCRIPTION)
        self.assertEqual(self.scratch.read("ECHO/2.MSG"), expected)

    def test_fields_read_back(self):
        self.scratch.write("IN/README.SDN", b"x" * 12345)
        self.run_ok()
        msg = parse_stored(self.scratch.read("ECHO/2.MSG"))
        fields = {k: v for k, v in msg.items() if k not in ("text", "lines")}
        self.assertEqual(fields, {
            "from": b"Ada Lovelace", "to": b"All",
            "subject": b"NEWGAME v2.0 - A fine game", "date": DATE,
            "timesRead": 0, "destNode": 1, "origNode": 2, "cost": 0,
            "origNet": 170, "destNet": 170, "fill": b"\0" * 8,
            "replyTo": 0, "attribute": 0, "nextReply": 0,
        })
        self.assertEqual(msg["lines"], [
            b"AREA: SDNANN",
            b"                                    Estimated Download Times at:",
            b"   File Name      File Size        1200 Baud  2400 Baud  9600 Baud",
            b"   -------------  ---------------  ---------  ---------  ---------",
            b"   README.SDN     12345   Bytes      1.82       0.90       0.22       ",
            b"   ---------------------------------------------------------------",
            b"",
            b"NEWGAME v2.0 - A fine game  REGISTRATION $5",
            b"Runs on any PC.",
            b"",
            b"--- TOVAL v1.11",
            b" * Origin: Analytical Engine BBS (170/1)",
        ])


class WithoutAreaAndOrigin(StoredCase):
    """The standard configuration names no area and no origin."""

    def test_local_flag_and_empty_area_line(self):
        self.sda("README.SDA", b"Plain release\r\n")
        self.run_ok()
        data = self.scratch.read("ECHO/2.MSG")
        self.assertEqual(data[186:188], b"\x00\x01")
        self.assertEqual(data[190:192], CRLF)
        self.assertTrue(data.endswith(CRLF + TEAR + b" \r\x00"), data[-30:])
        msg = parse_stored(data)
        self.assertEqual(msg["lines"][0], b"")
        self.assertEqual(msg["lines"][-1], TEAR)


class NulBytes(StoredCase):
    """A NUL from the description or the configuration becomes a blank, so
    the text's only NUL is its last byte."""

    extra_lines = (b"SYSOP Ada Lovelace\x003",
                   b"ORIGIN Analytical\x00Engine")

    def test_nul_becomes_blank(self):
        self.sda("README.SDA", b"Game\x00Pack\r\nline\x00two\r\n")
        self.run_ok()
        msg = parse_stored(self.scratch.read("ECHO/2.MSG"))
        self.assertEqual(msg["from"], b"Ada Lovelace 3")
        self.assertEqual(msg["subject"], b"Game Pack")
        self.assertEqual(msg["lines"][-5:], [
            b"Game Pack", b"line two", b"", TEAR,
            b" * Origin: Analytical Engine (170/1)"])


class ActivityLog(StoredCase):

    def test_end_of_file_mark(self):
        tail = b"x" * 200 + CRLF
        cases = [
            ("mark at the end goes", b"old line\r\n\x1a",
             b"old line\r\n"),
            ("mark and what follows go", b"old line\r\n\x1agarbage",
             b"old line\r\n"),
            ("mark further back stays", b"old\r\n\x1a" + tail,
             b"old\r\n\x1a" + tail),
        ]
        for label, before, kept in cases:
            with self.subTest(label):
                for name in self.messages():
                    os.remove(self.scratch.join("ECHO", name))
                self.scratch.write("LOG.TXT", before)
                self.sda("README.SDA", b"Release\r\n")
                self.run_ok()
                self.assertEqual(
                    self.log(),
                    kept + creating_log(b"README.SDA", self.msg_path(2)))

    def test_log_beyond_the_search_limit_is_appended_to(self):
        # A log path of 80 characters: the directory search sees only 79 of
        # them and finds no log, yet the log there is kept, not emptied.
        deep = self.scratch.path
        left = 80 - len("/LOG.TXT") - len(deep)
        while left > 0:
            part = min(9, left)
            if left - part == 1:
                part -= 1
            deep = os.path.join(deep, "D" * (part - 1))
            left -= part
        os.makedirs(deep)
        log = os.path.join(deep, "LOG.TXT")
        self.assertEqual(len(log), 80)
        lines = [line if not line.startswith("LOGFILE ") else "LOGFILE " + log
                 for line in self.setup.lines]
        make_config(self.scratch, lines=lines)
        for name in ("AAA.SDA", "BBB.SDA"):
            for old in self.messages():
                os.remove(self.scratch.join("ECHO", old))
            os.remove(self.scratch.join("IN", "AAA.SDA")) \
                if name == "BBB.SDA" else None
            self.sda(name, b"Release\r\n")
            self.run_ok()
        with open(log, "rb") as f:
            self.assertEqual(f.read(),
                             creating_log(b"AAA.SDA", self.msg_path(2))
                             + creating_log(b"BBB.SDA", self.msg_path(2)))


if __name__ == "__main__":
    unittest.main()
