"""Runs started together, as a mailer starts one per session: they share the
output directory, the log and the serial record, and none of them may fail,
lose a line or give a number or a message ID twice. A run that cannot get
its turn ends with a report naming the directory."""

import calendar
import contextlib
import fcntl
import os
import re
import threading
import time
import unittest

import harness as h
from fido_parse import parse_packet, parse_stored

RELEASES = (b"AAA.SDA", b"BBB.SDA")
LOG_LINE = re.compile(
    rb"\* \d\d [A-Z][a-z][a-z] \d\d:\d\d:\d\d  TOVAL - "
    rb"(Creating [^\r\n]*|Adding [^\r\n]*)\r\n")
MSGID = re.compile(rb"\x01MSGID: 2:170/1 ([0-9a-f]{8})\r\n")


@contextlib.contextmanager
def ticking_clock(scratch):
    """One clock for every run, which moves a second every 15 ms: runs that
    follow each other within a second find the packet name of that second
    taken and wait for the next. Gives the environment that sets it."""
    path = scratch.write("CLOCK.TXT", b"")
    now = [calendar.timegm((2026, 7, 6, 14, 5, 9, 0, 0, 0))]
    os.utime(path, (now[0], now[0]))
    done = threading.Event()

    def tick():
        while not done.wait(0.015):
            now[0] += 1
            os.utime(path, (now[0], now[0]))

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        yield {"FAKETIME_FOLLOW_FILE": path, "FAKETIME_NO_CACHE": "1"}
    finally:
        done.set()
        ticker.join()


def start_together(scratch, count, configs, clock, env=None):
    procs = [h.start_toval(scratch, args=["/C" + configs[i % len(configs)]],
                           clock=clock, env=env)
             for i in range(count)]
    results = []
    for proc in procs:
        out, err = proc.communicate(timeout=h.TIMEOUT)
        results.append((proc.returncode, out, err))
    return results


class OverlappingRuns(unittest.TestCase):

    def make(self, packet=False, kludges=False, outputs=1):
        """A scratch with one configuration per output directory, all
        sharing the inbound and the log."""
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        setup = h.standard_setup(s, packet=packet)
        for name in RELEASES:
            s.write("IN/" + name.decode(), name[:3] + b" release\r\ntext\r\n")
        extra = ["ZONE 2", "KLUDGES"] if kludges else []
        configs = []
        for i in range(outputs):
            out = s.mkdir("OUT%d" % i)
            lines = [line for line in setup.lines
                     if not line.startswith("OUTPUT ")]
            h.make_config(s, "CFG%d.CFG" % i,
                          lines + ["OUTPUT " + out] + extra)
            configs.append(s.join("CFG%d.CFG" % i))
        return s, configs

    def check_log(self, s, expected_lines):
        log = s.read("LOG.TXT")
        lines = LOG_LINE.findall(log)
        # Every line is whole: the log is nothing but whole lines.
        self.assertEqual(b"".join(m.group(0) for m in LOG_LINE.finditer(log)),
                         log)
        self.assertEqual(len(lines), expected_lines)
        return log

    def check_stored(self, s, runs, outputs):
        numbers_per_dir = []
        messages = []
        for i in range(outputs):
            names = s.listing("OUT%d" % i)
            self.assertTrue(all(re.fullmatch(r"\d+\.MSG", n) for n in names),
                            names)
            numbers = sorted(int(n.split(".")[0]) for n in names)
            per_dir = runs // outputs + (1 if i < runs % outputs else 0)
            # One number each, none twice, none skipped.
            self.assertEqual(numbers,
                             list(range(2, 2 + per_dir * len(RELEASES))))
            numbers_per_dir.append(numbers)
            messages += [s.read("OUT%d/%s" % (i, n)) for n in names]
        for data in messages:
            parse_stored(data)
        return messages

    def test_stored_runs(self):
        for count in (2, 8, 32):
            with self.subTest(runs=count):
                s, configs = self.make()
                results = start_together(s, count, configs, h.DEFAULT_CLOCK)
                for code, out, err in results:
                    self.assertEqual(code, 0, (out, err))
                self.check_stored(s, count, 1)
                log = self.check_log(s, count * len(RELEASES))
                # The log names each number once, the one it was given.
                named = re.findall(rb"\\(\d+)\.MSG  \(", log)
                self.assertEqual(sorted(int(n) for n in named),
                                 list(range(2, 2 + count * len(RELEASES))))

    def test_packet_runs(self):
        for count in (2, 8, 32):
            with self.subTest(runs=count):
                s, configs = self.make(packet=True)
                with ticking_clock(s) as env:
                    results = start_together(s, count, configs, "%", env)
                for code, out, err in results:
                    self.assertEqual(code, 0, (out, err))
                names = s.listing("OUT0")
                self.assertEqual(len(names), count, names)
                for name in names:
                    self.assertRegex(name, r"^\d{8}\.PKT$")
                    packet = parse_packet(s.read("OUT0/" + name))
                    self.assertEqual(len(packet["messages"]), len(RELEASES))
                self.check_log(s, count * (1 + len(RELEASES)))

    def test_serials_of_runs_sharing_a_log(self):
        # Two configurations, two output directories, one log directory:
        # the serial record is theirs to share.
        for count in (2, 8, 32):
            with self.subTest(runs=count):
                s, configs = self.make(kludges=True, outputs=2)
                results = start_together(s, count, configs, h.DEFAULT_CLOCK)
                for code, out, err in results:
                    self.assertEqual(code, 0, (out, err))
                messages = self.check_stored(s, count, 2)
                serials = [MSGID.search(m).group(1) for m in messages]
                self.assertEqual(len(set(serials)), len(serials))
                record = int(s.read("TOVAL.SEQ")[:8], 16)
                self.assertTrue(all(int(x, 16) <= record for x in serials))
                self.assertEqual([n for n in os.listdir(s.path)
                                  if n.endswith(".$$$")], [])
                self.check_log(s, count * len(RELEASES))


class LockWait(unittest.TestCase):
    """Another run's lock: waited for, up to TOVAL_LOCK_WAIT seconds."""

    def setUp(self):
        self.s = h.Scratch()
        self.addCleanup(self.s.cleanup)
        self.setup = h.standard_setup(self.s)
        self.s.write("IN/AAA.SDA", b"Release\r\n")

    def hold(self, directory):
        fd = os.open(os.path.join(directory, h.LOCK_FILE),
                     os.O_RDONLY | os.O_CREAT, 0o600)
        self.addCleanup(os.close, fd)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    def test_wait_runs_out_with_a_report(self):
        for held in (self.setup.output, self.s.path):  # output, log
            with self.subTest(held=held):
                fd = self.hold(held)
                before = self.s.tree()
                result = h.run_toval(self.s, env={"TOVAL_LOCK_WAIT": "1"})
                fcntl.flock(fd, fcntl.LOCK_UN)
                self.assertEqual(result.code, 100, result)
                self.assertGreaterEqual(result.elapsed, 1.0)
                self.assertTrue(result.stdout.endswith(h.report(
                    "Another TOVAL run is still using: " + held)),
                    result.stdout)
                after = self.s.tree()
                self.assertEqual(after.get("ECHO"), before.get("ECHO"))
                self.assertEqual(self.s.listing("ECHO"), [])
                if held == self.s.path:
                    # The log is another run's: not even the end is logged
                    # (the check of the values, after the first report,
                    # may have made it, empty).
                    self.assertEqual(self.s.read("LOG.TXT")
                                     if self.s.exists("LOG.TXT") else b"", b"")

    def test_run_waits_for_the_one_before(self):
        fd = self.hold(self.setup.output)
        proc = h.start_toval(self.s, env={"TOVAL_LOCK_WAIT": "10"})
        time.sleep(0.5)
        self.assertIsNone(proc.poll())
        self.assertEqual(self.s.listing("ECHO"), [])
        fcntl.flock(fd, fcntl.LOCK_UN)
        out, err = proc.communicate(timeout=h.TIMEOUT)
        self.assertEqual(proc.returncode, 0, (out, err))
        self.assertEqual(self.s.listing("ECHO"), ["2.MSG"])


if __name__ == "__main__":
    unittest.main()
