"""The scenarios that both outputs run alike, as one table: each row runs
in stored mode (one N.MSG per announcement) and in packet mode (one
packet), and each output checks what it must show of it."""

import os
import unittest

import harness
from harness import CRLF, Scratch, run_toval, standard_setup
from expected import DATE, NOT_YET, PACKET, STAMP, TEAR, run_ended
from fido_parse import parse_packet, parse_stored
from test_packet import ORIGIN, TERMINATOR
from test_stored import creating_console, creating_log

UNREADABLE_END = b"Unable to read SDA files! Program halted."


class Stored:
    """What stored mode shows of a run: N.MSG files numbered from 2."""

    packet = False

    def __init__(self, case):
        self.case = case
        self.echo = case.setup.output.encode()

    def msg_path(self, number):
        return self.echo + b"\\" + str(number).encode() + b".MSG"

    def names(self):
        return [n for n in self.case.scratch.listing("ECHO")
                if n.upper().endswith(".MSG")]

    def console(self, names):
        return b"".join(creating_console(name, self.msg_path(number))
                        for number, name in enumerate(names, 2))

    def log(self, names):
        return b"".join(creating_log(name, self.msg_path(number))
                        for number, name in enumerate(names, 2))

    def messages(self, count):
        """The messages in the order of their numbers, all there."""
        self.case.assertEqual(self.names(),
                              ["%d.MSG" % n for n in range(2, 2 + count)])
        return [parse_stored(self.case.scratch.read("ECHO/%d.MSG" % n))
                for n in range(2, 2 + count)]

    def check_whole(self, msgs):
        for msg in msgs:
            self.case.assertEqual(msg["lines"][-1], TEAR)

    def check_nothing(self):
        self.case.assertEqual(self.names(), [])


class Packet:
    """What packet mode shows of a run: one packet, its lines and log."""

    packet = True

    def __init__(self, case):
        self.case = case
        self.packet_path = (case.setup.output.encode() + b"\\"
                            + PACKET.encode())

    def sda_path(self, name):
        return self.case.setup.inbound.encode() + b"\\" + name

    def console(self, names):
        return (b"      Creating Packet: " + self.packet_path + CRLF
                + b"".join(b"               Adding: " + self.sda_path(n)
                           + CRLF for n in names))

    def log(self, names):
        return (STAMP + b"TOVAL - Creating " + self.packet_path + CRLF
                + b"".join(STAMP + b"TOVAL - Adding " + self.sda_path(n)
                           + CRLF for n in names))

    def messages(self, count):
        data = self.case.scratch.read("OUT/" + PACKET)
        self.case.assertTrue(data.endswith(TERMINATOR))
        packet = parse_packet(data)
        self.case.assertEqual(packet["header"]["packetType"], 2)
        msgs = packet["messages"]
        self.case.assertEqual(len(msgs), count)
        # The whole messages, then the packet's terminator.
        self.case.assertTrue(data.endswith(b" \r\x00" + TERMINATOR))
        return msgs

    def check_whole(self, msgs):
        for before, msg in zip(msgs, msgs[1:]):
            # Each message starts right behind the previous one's NUL.
            self.case.assertEqual(msg["offset"],
                                  before["offset"] + len(before["raw"]))
        for msg in msgs:
            self.case.assertEqual(
                (msg["origNode"], msg["destNode"], msg["origNet"],
                 msg["destNet"], msg["attribute"], msg["cost"]),
                (2, 1, 170, 170, 0, 0))
            self.case.assertEqual((msg["date"], msg["to"], msg["from"]),
                                  (DATE, b"All", b"Ada Lovelace"))
            self.case.assertEqual(msg["lines"][0], b"AREA: SDN")
            self.case.assertEqual(msg["lines"][-1], ORIGIN)

    def check_nothing(self):
        self.case.assertEqual(self.case.scratch.listing("OUT"), [])


class BothOutputs(unittest.TestCase):

    def each_output(self):
        """Runs the body once per output, in a fresh scratch directory."""
        for mode in (Stored, Packet):
            with self.subTest(mode.__name__):
                self.scratch = Scratch()
                self.addCleanup(self.scratch.cleanup)
                self.setup = standard_setup(self.scratch, packet=mode.packet)
                yield mode(self)

    def sda(self, name, data):
        self.scratch.write(os.path.join("IN", name), data)

    def head(self):
        return (harness.reading_line(harness.full_upper(self.setup.config))
                + harness.scan_line(self.setup.inbound))

    def log(self):
        return self.scratch.read("LOG.TXT")

    def test_several_releases_in_one_run(self):
        names = [b"ALPHA.SDA", b"BRAVO.SDA", b"CHARLIE.SDA"]
        for out in self.each_output():
            for name in names:
                self.sda(name.decode(), b"Release " + name[:-4] + b"\r\n")
            self.scratch.write("SDN/BRAVO.SDN", b"z" * 1024)
            result = run_toval(self.scratch)
            self.assertEqual(result.code, 0, result)
            msgs = out.messages(3)
            self.assertEqual([m["subject"] for m in msgs],
                             [b"Release ALPHA", b"Release BRAVO",
                              b"Release CHARLIE"])
            out.check_whole(msgs)
            self.assertIn(b"   BRAVO.SDN      1024    Bytes      0.15       "
                          b"0.07       0.02       ", msgs[1]["lines"])
            self.assertEqual(msgs[0]["lines"][4], NOT_YET[:-2])
            self.assertEqual(harness.after_banner(self, result.stdout),
                             self.head() + out.console(names))
            self.assertEqual(self.log(), out.log(names))

    def test_unreadable_second_description_keeps_the_first(self):
        for out in self.each_output():
            self.sda("AAA.SDA", b"Readable release\r\n")
            self.sda("BBB.SDA", b"Unreadable release\r\n")
            os.chmod(self.scratch.join("IN", "BBB.SDA"), 0)
            self.scratch.chown_nobody()
            result = run_toval(self.scratch, as_nobody=True)
            self.assertEqual(result.code, 100, result)
            self.assertEqual(
                harness.after_banner(self, result.stdout),
                self.head() + out.console([b"AAA.SDA"])
                + harness.report(UNREADABLE_END.decode()))
            msgs = out.messages(1)
            self.assertEqual(msgs[0]["subject"], b"Readable release")
            out.check_whole(msgs)
            self.assertEqual(self.log(), out.log([b"AAA.SDA"])
                             + run_ended(UNREADABLE_END, 100))

    def test_no_description_file_writes_nothing(self):
        for out in self.each_output():
            self.scratch.write("IN/README.SDN", b"a release without its text")
            result = run_toval(self.scratch)
            self.assertEqual(result.code, 0, result)
            out.check_nothing()
            self.assertFalse(self.scratch.exists("LOG.TXT"))
            self.assertEqual(harness.after_banner(self, result.stdout),
                             self.head())


if __name__ == "__main__":
    unittest.main()
