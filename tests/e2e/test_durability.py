"""What a run leaves for others at every moment: a tosser looking while the
run is stopped before any call that changes a file sees no packet or a
whole one, and whole messages only; a run killed there leaves nothing a
clean next run trips over. And the order of the calls: every name that
shows a message or a packet is given after a sync of its data, and the run
ends only after its last changes are synced."""

import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import harness as h
from fido_parse import parse_packet, parse_stored

FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")
RELEASES = (b"AAA.SDA", b"BBB.SDA", b"CCC.SDA")
LOG_LINE = re.compile(rb"\* \d\d [A-Z][a-z]{2} \d\d:\d\d:\d\d  TOVAL - [^\r\n]*\r\n")
KLUDGES = ["ZONE 2", "KLUDGES"]
LATER = "2026-07-06 14:06:09"


def make(packet, kludges):
    s = h.Scratch()
    h.standard_setup(s, packet=packet, extra_lines=KLUDGES if kludges else [])
    for name in RELEASES:
        # About 2 KB each, so that a packet spans the output buffer.
        s.write("IN/" + name.decode(),
                name[:3] + b" release\r\n" + (b"x" * 70 + b"\r\n") * 30)
    return s


def state_of(pid):
    """The process's state letter, or None once it is gone or a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None
    return None if state == "Z" else state


def wait_stopped_or_ended(proc, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        if state_of(proc.pid) == "T":
            return True
        time.sleep(0.002)
    raise AssertionError("the run neither stopped nor ended")


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class StoppedAndKilled(unittest.TestCase):

    def check_output(self, s, packet, reference):
        """What a tosser or a reader finds in the output directory now."""
        out = "OUT" if packet else "ECHO"
        for name in s.listing(out):
            data = s.read(out + "/" + name)
            if packet:
                self.assertRegex(name, r"^\d{8}\.PKT$")
                messages = parse_packet(data)["messages"]
                self.assertEqual(len(messages), len(RELEASES))
            else:
                self.assertRegex(name, r"^\d+\.MSG$")
                parse_stored(data)
                self.assertIn(data[190:], reference)
        log = s.read("LOG.TXT") if s.exists("LOG.TXT") else b""
        self.assertEqual(b"".join(LOG_LINE.findall(log)), log)

    def reference(self, packet, kludges):
        """The message bodies of a clean run, the message ID taken out."""
        s = make(packet, kludges)
        self.addCleanup(s.cleanup)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        if packet:
            return None
        return {strip_msgid(s.read("ECHO/" + n)[190:])
                for n in s.listing("ECHO")}

    def run_stopped_at_each_change(self, packet, kludges):
        reference = self.reference(packet, kludges)
        stops = 0
        for nth in range(1, 500):
            s = make(packet, kludges)
            self.addCleanup(s.cleanup)
            env = {"TOVAL_FAULT_CALL": "change", "TOVAL_FAULT_NTH": str(nth),
                   "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_STOP": "1"}
            proc = h.start_toval(s, env=env, preload=[FAULT_LIBRARY])
            try:
                stopped = wait_stopped_or_ended(proc)
            finally:
                if proc.poll() is None and not state_of(proc.pid) == "T":
                    proc.kill()
            if not stopped:
                proc.communicate()
                self.assertEqual(proc.returncode, 0)
                break
            stops += 1
            with self.subTest(stopped_before_change=nth):
                self.check_output(s, packet, self.loose(reference, kludges))
                proc.kill()
                proc.communicate()
                self.check_output(s, packet, self.loose(reference, kludges))
                # A minute later: a packet of the killed run may hold the
                # name of its second.
                clean = h.run_toval(s, clock=LATER)
                self.assertEqual(clean.code, 0, clean)
                self.check_output(s, packet, self.loose(reference, kludges))
                leftovers = [n for n in os.listdir(s.path) + os.listdir(
                    s.join("OUT" if packet else "ECHO"))
                             if n.upper().endswith((".TMP", ".$$$"))]
                self.assertEqual(leftovers, [])
            s.cleanup()
        # The library reached the run's changes at all.
        self.assertGreater(stops, 10)

    def loose(self, reference, kludges):
        return None if reference is None else _Loose(reference, kludges)

    def test_stored_with_message_ids(self):
        self.run_stopped_at_each_change(packet=False, kludges=True)

    def test_packet(self):
        self.run_stopped_at_each_change(packet=True, kludges=False)


def strip_msgid(body):
    return re.sub(rb"\x01MSGID: [^\r]*\r", b"", body)


class _Loose:
    """A reference set that compares message bodies without their IDs."""

    def __init__(self, bodies, kludges):
        self.bodies = bodies
        self.kludges = kludges

    def __contains__(self, body):
        return strip_msgid(body) in self.bodies


SYSCALL = re.compile(r"^(\d+) +(\w+)\((.*)\) += (-?\d+|\?)")
PUBLISHED = re.compile(r'"([^"]*\.(?:MSG|PKT|msg|pkt))"')


@unittest.skipUnless(shutil.which("strace"), "no strace")
class CallOrder(unittest.TestCase):

    def trace(self, packet, kludges):
        s = make(packet, kludges)
        self.addCleanup(s.cleanup)
        log = s.join("TRACE.TXT")
        command, env, cwd = h._toval_command(s, (), h.DEFAULT_CLOCK, None,
                                             None, False, ())
        calls = ("write,pwrite64,writev,close,linkat,link,rename,renameat,"
                 "renameat2,syncfs,fsync,fdatasync,sync,exit_group")
        proc = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e",
                               "trace=" + calls] + command, cwd=cwd, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=h.TIMEOUT)
        self.assertEqual(proc.returncode, 0, proc)
        with open(log) as f:
            return [m.groups() for m in map(SYSCALL.match, f) if m]

    def check(self, calls):
        """Follows which data is not yet durable: each descriptor written
        since its own sync or the last sync of the file system, and what
        was written through descriptors closed since. Gives the number of
        names given to messages and packets."""
        dirty = set()
        closed_dirty = False
        new_entries = False
        published = 0
        for _, name, args, result in calls:
            first = args.split(",", 1)[0]
            if name in ("write", "pwrite64", "writev"):
                if int(first) > 2:
                    dirty.add(int(first))
            elif name == "close":
                if int(first) in dirty:
                    dirty.discard(int(first))
                    closed_dirty = True
            elif name in ("fsync", "fdatasync") and result == "0":
                dirty.discard(int(first))
            elif name in ("syncfs", "sync") and result == "0":
                dirty.clear()
                closed_dirty = new_entries = False
            elif name in ("linkat", "link", "rename", "renameat", "renameat2"):
                if not PUBLISHED.search(args) or result != "0":
                    continue
                source = re.search(r'"/proc/self/fd/(\d+)"', args)
                self.assertIsNotNone(source, args)  # made without a name
                self.assertNotIn(int(source.group(1)), dirty,
                                 "%s(%s) before a sync" % (name, args))
                published += 1
                new_entries = True
            elif name == "exit_group":
                self.assertFalse(dirty or closed_dirty or new_entries,
                                 "the run ended before its last sync")
        return published

    def test_every_name_follows_the_sync_of_its_data(self):
        for packet, kludges, names in ((False, False, 3), (False, True, 3),
                                       (True, False, 1), (True, True, 1)):
            with self.subTest(packet=packet, kludges=kludges):
                calls = self.trace(packet, kludges)
                self.assertEqual(self.check(calls), names)
                self.assertEqual(calls[-1][1], "exit_group")

    def test_the_check_itself_catches_a_late_sync(self):
        # A trace in which the name comes before the sync of the data.
        link = ("1", "linkat", 'AT_FDCWD, "/proc/self/fd/3", AT_FDCWD, '
                '"/t/2.MSG", AT_SYMLINK_FOLLOW', "0")
        write = ("1", "write", '3, "x", 1', "1")
        log = ("1", "write", '4, "line", 4', "4")
        sync = ("1", "syncfs", "5", "0")
        end = ("1", "exit_group", "0", "?")
        self.assertEqual(self.check([write, sync, link, sync, end]), 1)
        for calls in ([write, link, sync, end],         # name before data
                      [write, sync, link, end],         # entry not synced
                      [write, sync, link, sync, log, ("1", "close", "4", "0"),
                       end]):                           # log not synced
            with self.assertRaises(AssertionError):
                self.check(calls)


if __name__ == "__main__":
    unittest.main()
