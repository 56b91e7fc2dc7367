"""Runs that meet a failing disk or device: a preload library makes the Nth
write, sync, close, open or rename in the output directory (or of the log)
fail. Each case checks the exit code, the console and that the output
directory holds only whole files and nothing changed."""

import os
import unittest

import harness as h
from harness import CRLF
from expected import PACKET, STAMP, runtime_error_ended
from fido_parse import parse_packet, parse_stored

FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")


def runtime_error(code, place):
    return b"Runtime error %d at %s.\r\n" % (code, place)


def run_ended(code, place):
    return runtime_error_ended(code, place)


def long_description(title):
    """About 2.5 KB of text, so that three messages span several buffers."""
    return (title + CRLF
            + b"".join(b"%s line %02d " % (title, n) + b"x" * 44 + CRLF
                       for n in range(40)))


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class FaultCase(unittest.TestCase):
    packet = False

    def setUp(self):
        self.s = h.Scratch()
        self.addCleanup(self.s.cleanup)
        self.setup = h.standard_setup(self.s, packet=self.packet)
        self.out_rel = "OUT" if self.packet else "ECHO"
        self.out = self.setup.output.encode()

    def faulty_run(self, call, nth=1, times=1, errno="ENOSPC", path=None,
                   short=False):
        env = {"TOVAL_FAULT_CALL": call, "TOVAL_FAULT_NTH": str(nth),
               "TOVAL_FAULT_TIMES": str(times), "TOVAL_FAULT_ERRNO": errno,
               "TOVAL_FAULT_PATH": path or "/%s/" % self.out_rel}
        if short:
            env["TOVAL_FAULT_SHORT"] = "1"
        return h.run_toval(self.s, env=env, preload=[FAULT_LIBRARY])

    def head(self):
        return (h.reading_line(h.full_upper(self.setup.config))
                + h.scan_line(self.setup.inbound))

    def output_tree(self):
        return {rel: entry for rel, entry in self.s.tree().items()
                if rel.startswith(self.out_rel + os.sep)}

    def clear_output(self):
        for name in self.s.listing(self.out_rel):
            os.remove(self.s.join(self.out_rel, name))
        if self.s.exists("LOG.TXT"):
            os.remove(self.s.join("LOG.TXT"))

    def log(self):
        return self.s.read("LOG.TXT") if self.s.exists("LOG.TXT") else b""


class StoredMessageFaults(FaultCase):
    """A message file is whole under its number, or not there at all."""

    def msg_path(self, number):
        return self.out + b"\\%d.MSG" % number

    def creating_console(self, name, number):
        return (b"      Creating EchoMsg for: " + name.ljust(14) + b" ("
                + self.msg_path(number) + b")" + CRLF)

    def creating_log(self, name, number):
        return (STAMP + b"TOVAL - Creating " + self.msg_path(number) + b"  ("
                + name + b")" + CRLF)

    def test_failure_while_writing_the_only_message(self):
        # About 7 KB: the buffer goes out once full and once at the flush.
        self.s.write("IN/README.SDA", long_description(b"Big") * 3)
        cases = [
            ("full at the first buffer", "write", 1, 0, "ENOSPC", False, 101),
            ("full at the final flush", "write", 2, 0, "ENOSPC", False, 101),
            ("write cut short, then full", "write", 1, 0, "ENOSPC", True, 101),
            ("device error once", "write", 2, 1, "EIO", False, 101),
            ("write refused", "write", 1, 1, "EACCES", False, 5),
            ("create refused", "open", 1, 1, "EACCES", False, 5),
            ("naming fails", "rename", 1, 0, "EIO", False, 101),
            ("directory full when naming", "rename", 1, 0, "ENOSPC", False,
             101),
        ]
        for label, call, nth, times, errno, short, code in cases:
            with self.subTest(label):
                self.clear_output()
                self.s.write("ECHO/5.MSG", b"an older message")
                before = self.output_tree()
                result = self.faulty_run(call, nth, times, errno, short=short)
                self.assertEqual(result.code, code, result)
                self.assertEqual(
                    h.after_banner(self, result.stdout),
                    self.head() + self.creating_console(b"README.SDA", 6)
                    + runtime_error(code, b"WriteStoredMessage"))
                self.assertEqual(self.output_tree(), before)
                # A message never written has no log line.
                self.assertEqual(self.log(),
                                 run_ended(code, b"WriteStoredMessage"))

    def test_failed_close_after_the_name_keeps_the_message(self):
        # The message is durable and named before its file is closed: a
        # close that fails then loses nothing, and the run succeeds.
        self.s.write("IN/README.SDA", b"Release\r\nwords\r\n")
        clean = h.run_toval(self.s)
        expected = self.s.read("ECHO/2.MSG")
        self.clear_output()
        result = self.faulty_run("close", 1, 0, "EIO")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(result.stdout, clean.stdout)
        self.assertEqual(self.s.read("ECHO/2.MSG"), expected)

    def test_failure_at_the_second_message_keeps_the_first(self):
        self.s.write("IN/AAA.SDA", b"First release\r\n")
        self.s.write("IN/BBB.SDA", b"Second release\r\n")
        # The first message takes one write; the second's fails.
        result = self.faulty_run("write", nth=2, times=0)
        self.assertEqual(result.code, 101, result)
        self.assertEqual(
            h.after_banner(self, result.stdout),
            self.head() + self.creating_console(b"AAA.SDA", 2)
            + self.creating_console(b"BBB.SDA", 3)
            + runtime_error(101, b"WriteStoredMessage"))
        self.assertEqual(self.s.listing("ECHO"), ["2.MSG"])
        self.assertEqual(
            parse_stored(self.s.read("ECHO/2.MSG"))["subject"],
            b"First release")
        self.assertEqual(self.log(), self.creating_log(b"AAA.SDA", 2)
                         + run_ended(101, b"WriteStoredMessage"))

    def test_file_systems_without_the_refusing_rename(self):
        # The rename that never replaces is refused as unsupported: the
        # message takes its name by a second name, or by a plain rename.
        self.s.write("IN/README.SDA", b"Release\r\nwords\r\n")
        clean = h.run_toval(self.s)
        self.assertEqual(clean.code, 0, clean)
        expected = self.s.read("ECHO/2.MSG")
        for times in (1, 2):
            with self.subTest(unsupported=times):
                self.clear_output()
                result = self.faulty_run("rename", 1, times, "EINVAL")
                self.assertEqual(result.code, 0, result)
                self.assertEqual(result.stdout, clean.stdout)
                self.assertEqual(self.s.listing("ECHO"), ["2.MSG"])
                self.assertEqual(self.s.read("ECHO/2.MSG"), expected)


class PacketFaults(FaultCase):
    """A packet ends behind its header and its last whole message."""

    packet = True
    NAMES = (b"AAA.SDA", b"BBB.SDA", b"CCC.SDA")

    def setUp(self):
        super().setUp()
        for name in self.NAMES:
            self.s.write("IN/" + name.decode(), long_description(name[:3]))
        clean = h.run_toval(self.s)
        self.assertEqual(clean.code, 0, clean)
        self.reference = self.s.read("OUT/" + PACKET)
        messages = parse_packet(self.reference)["messages"]
        self.ends = [58] + [m["offset"] + len(m["raw"]) for m in messages]
        # The cases count on the buffer going out inside the second and
        # inside the third message.
        self.assertTrue(self.ends[1] < 4096 < self.ends[2] < 8192
                        < self.ends[3], self.ends)
        self.clear_output()

    def packet_path(self):
        return self.out + b"\\" + PACKET.encode()

    def sda_path(self, name):
        return self.setup.inbound.encode() + b"\\" + name

    def console(self, added, tail):
        return (self.head() + b"      Creating Packet: " + self.packet_path()
                + CRLF
                + b"".join(b"               Adding: " + self.sda_path(name)
                           + CRLF for name in self.NAMES[:added])
                + tail)

    def expected_log(self, added):
        return (STAMP + b"TOVAL - Creating " + self.packet_path() + CRLF
                + b"".join(STAMP + b"TOVAL - Adding " + self.sda_path(name)
                           + CRLF for name in self.NAMES[:added]))

    def test_failed_writes_cut_back_to_whole_messages(self):
        # (label, call, nth, times, errno, short, messages added, place,
        #  whole messages kept)
        cases = [
            ("full once inside the second", "write", 1, 1, "ENOSPC", False,
             2, b"WritePacketMessage", 1),
            ("full for good inside the second", "write", 1, 0, "ENOSPC",
             False, 2, b"WritePacketMessage", 0),
            ("full once inside the third", "write", 2, 1, "ENOSPC", False,
             3, b"WritePacketMessage", 2),
            # The terminator behind the whole message cannot be written
            # either: no packet.
            ("full for good inside the third", "write", 2, 0, "ENOSPC", False,
             3, b"WritePacketMessage", 0),
            ("cut short, then one failure", "write", 1, 1, "ENOSPC", True,
             2, b"WritePacketMessage", 1),
            ("cut short, then full for good", "write", 1, 0, "ENOSPC", True,
             2, b"WritePacketMessage", 0),
            ("device error at the finish", "write", 3, 1, "EIO", False,
             3, b"FinishPacket", 3),
        ]
        for label, call, nth, times, errno, short, added, place, kept in cases:
            with self.subTest(label):
                self.clear_output()
                result = self.faulty_run(call, nth, times, errno, short=short)
                self.assertEqual(result.code, 101, result)
                self.assertEqual(h.after_banner(self, result.stdout),
                                 self.console(added,
                                              runtime_error(101, place)))
                # A packet without one whole message is no packet at all;
                # one cut back ends as a packet ends.
                self.assertEqual(self.s.listing("OUT"),
                                 [PACKET] if kept else [])
                if kept:
                    data = self.s.read("OUT/" + PACKET)
                    self.assertEqual(data, self.reference[:self.ends[kept]]
                                     + self.reference[-6:])
                    packet = parse_packet(data)
                    self.assertEqual(len(packet["messages"]), kept)
                self.assertEqual(self.log(), self.expected_log(added)
                                 + run_ended(101, place))

    def test_failed_close_keeps_the_finished_packet(self):
        # Durable and named before it is closed: the close loses nothing.
        result = self.faulty_run("close", errno="EIO")
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout), self.console(3, b""))
        self.assertEqual(self.s.read("OUT/" + PACKET), self.reference)

    def test_refused_create_leaves_no_packet(self):
        result = self.faulty_run("open", errno="EACCES")
        self.assertEqual(result.code, 5, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         self.console(0, runtime_error(5, b"WritePacketMessage")))
        self.assertEqual(self.s.listing("OUT"), [])
        # A packet never begun has no log line.
        self.assertEqual(self.log(), run_ended(5, b"WritePacketMessage"))


class LogFaults(FaultCase):
    """A full disk while the log is appended: the lines already there stay,
    and nothing is written behind the failed line."""

    OLD = b"* 01 Jun 10:00:00  old line\r\n"

    def test_stored_mode(self):
        self.s.write("IN/AAA.SDA", b"First release\r\n")
        self.s.write("IN/BBB.SDA", b"Second release\r\n")
        path = lambda n: self.out + b"\\%d.MSG" % n
        line = lambda name, n: (STAMP + b"TOVAL - Creating " + path(n)
                                + b"  (" + name + b")" + CRLF)
        console = lambda name, n: (b"      Creating EchoMsg for: "
                                   + name.ljust(14) + b" (" + path(n) + b")"
                                   + CRLF)
        # A message is logged once it has its name, so the messages are
        # whole and named when the log fails; the early end names the one
        # still waiting too. (nth failing log write, messages kept, their
        # console lines, lines logged before the failure)
        both = ["2.MSG", "3.MSG"]
        shown = [b"AAA.SDA", b"BBB.SDA"]
        for nth, messages, logged in ((1, both, []), (2, both, [b"AAA.SDA"])):
            with self.subTest(nth=nth):
                self.clear_output()
                self.s.write("LOG.TXT", self.OLD)
                result = self.faulty_run("write", nth, 0, path="LOG.TXT")
                self.assertEqual(result.code, 101, result)
                self.assertEqual(
                    h.after_banner(self, result.stdout),
                    self.head() + b"".join(console(n, 2 + i)
                                           for i, n in enumerate(shown))
                    + runtime_error(101, b"LogLine"))
                self.assertEqual(self.s.listing("ECHO"), messages)
                for name in messages:
                    parse_stored(self.s.read("ECHO/" + name))
                self.assertEqual(self.log(), self.OLD + b"".join(
                    line(n, 2 + i) for i, n in enumerate(logged)))

    def test_line_cut_by_a_full_disk_is_cut_back(self):
        # Half the line reaches the disk, then it is full: the half goes, so
        # that the next run's first line does not stick to it.
        self.s.write("IN/AAA.SDA", b"First release\r\n")
        self.s.write("LOG.TXT", self.OLD)
        result = self.faulty_run("write", 1, 0, path="LOG.TXT", short=True)
        self.assertEqual(result.code, 101, result)
        self.assertEqual(self.log(), self.OLD)
        self.clear_output()
        self.s.write("LOG.TXT", self.OLD)
        result = self.faulty_run("write", 1, 1, path="LOG.TXT", short=True)
        self.assertEqual(result.code, 101, result)
        clean = h.run_toval(self.s)
        self.assertEqual(clean.code, 0, clean)
        # The failed run's message has its name (2.MSG): only its log line
        # was lost.
        line = (STAMP + b"TOVAL - Creating " + self.out + b"\\3.MSG  (AAA.SDA)"
                + CRLF)
        self.assertEqual(self.log(), self.OLD
                         + runtime_error_ended(101, b"LogLine") + line)

    def test_log_on_a_full_device(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                setup = h.standard_setup(
                    s, packet=packet, extra_lines=["LOGFILE /dev/full"])
                s.write("IN/README.SDA", b"Release\r\n")
                result = h.run_toval(s)
                self.assertEqual(result.code, 101, result)
                # The log line follows what it tells of: the stored message
                # has its name, the packet holds no whole message and goes.
                out = setup.output.encode()
                shown = (b"      Creating Packet: " + out + b"\\" + PACKET.encode()
                         if packet else
                         b"      Creating EchoMsg for: README.SDA     ("
                         + out + b"\\2.MSG)") + CRLF
                self.assertEqual(
                    h.after_banner(self, result.stdout),
                    h.reading_line(h.full_upper(setup.config))
                    + h.scan_line(setup.inbound) + shown
                    + runtime_error(101, b"LogLine"))
                self.assertEqual(s.listing("OUT" if packet else "ECHO"),
                                 [] if packet else ["2.MSG"])


class PacketLogFaults(FaultCase):
    packet = True

    def test_packet_output(self):
        self.s.write("IN/README.SDA", b"Release\r\n")
        out = self.out + b"\\" + PACKET.encode()
        old = LogFaults.OLD
        # The creating line (written once the packet is begun) fails, or
        # the adding line: the packet holds no whole message and is dropped.
        for nth, listing in ((1, []), (2, [])):
            with self.subTest(nth=nth):
                self.clear_output()
                self.s.write("LOG.TXT", old)
                result = self.faulty_run("write", nth, 0, path="LOG.TXT")
                self.assertEqual(result.code, 101, result)
                shown = b"      Creating Packet: " + out + CRLF
                self.assertEqual(h.after_banner(self, result.stdout),
                                 self.head() + shown
                                 + runtime_error(101, b"LogLine"))
                self.assertEqual(self.s.listing("OUT"), listing)
                if listing:
                    self.assertEqual(self.s.read("OUT/" + PACKET), b"")
                self.assertEqual(
                    self.log(),
                    old + (STAMP + b"TOVAL - Creating " + out + CRLF
                           if nth == 2 else b""))


class OutputDirectoryRefused(unittest.TestCase):
    """A verified configuration whose output directory is missing or
    read-only: the run ends at the first file, and nothing is created."""

    def run_case(self, packet, prepare, as_nobody, code):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        setup = h.standard_setup(s, packet=packet)
        s.write("IN/README.SDA", b"Release\r\n")
        output = prepare(s, setup)
        if as_nobody:
            s.chown_nobody()
            os.chmod(setup.output, 0o555)
        before = s.tree()
        result = h.run_toval(s, as_nobody=as_nobody)
        self.assertEqual(result.code, code, result)
        place = b"WritePacketMessage" if packet else b"WriteStoredMessage"
        self.assertTrue(result.stdout.endswith(
            runtime_error(code, place)), result.stdout)
        after = s.tree()
        after.pop("LOG.TXT", None)
        self.assertEqual(after, before)
        return output

    def test_missing_and_read_only(self):
        def missing(s, setup):
            lines = [l for l in setup.lines if not l.startswith("OUTPUT ")]
            h.make_config(s, lines=lines + ["OUTPUT " + s.join("NODIR")])

        def keep(s, setup):
            s.write(os.path.relpath(setup.output, s.path) + "/5.MSG", b"old")

        for packet in (False, True):
            with self.subTest(packet=packet, case="missing"):
                self.run_case(packet, missing, False, 3)
            with self.subTest(packet=packet, case="read-only"):
                self.run_case(packet, keep, True, 5)


if __name__ == "__main__":
    unittest.main()
