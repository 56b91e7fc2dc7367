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
                self.assertIn(strip_msgid(data[190:]), reference)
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
                if proc.poll() is None and state_of(proc.pid) != "T":
                    proc.kill()
            if not stopped:
                proc.communicate()
                self.assertEqual(proc.returncode, 0)
                break
            stops += 1
            with self.subTest(stopped_before_change=nth):
                self.check_output(s, packet, reference)
                proc.kill()
                proc.communicate()
                self.check_output(s, packet, reference)
                # A minute later: a packet of the killed run may hold the
                # name of its second.
                clean = h.run_toval(s, clock=LATER)
                self.assertEqual(clean.code, 0, clean)
                self.check_output(s, packet, reference)
                leftovers = [n for n in os.listdir(s.path) + os.listdir(
                    s.join("OUT" if packet else "ECHO"))
                             if n.upper().endswith((".TMP", ".$$$"))]
                self.assertEqual(leftovers, [])
            s.cleanup()
        # The library reached the run's changes at all.
        self.assertGreater(stops, 10)

    def test_stored_with_message_ids(self):
        self.run_stopped_at_each_change(packet=False, kludges=True)

    def test_packet(self):
        self.run_stopped_at_each_change(packet=True, kludges=False)


class LeftoversOfKilledRuns(unittest.TestCase):
    """Files a killed run left under temporary names, where the system made
    no file without a name, are removed by the next run that writes into
    the directory; names that are not of that form stay."""

    def test_removed_in_either_mode(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                h.standard_setup(s, packet=packet)
                out = "OUT" if packet else "ECHO"
                s.write("IN/README.SDA", b"Release\r\n")
                for name in ("TOVAL$03.TMP", "toval$04.tmp", "TOVAL$5.TMP",
                             "3.MSG"):
                    s.write(out + "/" + name, b"left")
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                written = [n for n in s.listing(out)
                           if n.endswith(".PKT" if packet else "4.MSG")]
                self.assertEqual(len(written), 1, s.listing(out))
                self.assertEqual(sorted(set(s.listing(out)) - set(written)),
                                 ["3.MSG", "TOVAL$5.TMP"])


def strip_msgid(body):
    return re.sub(rb"\x01MSGID: [^\r]*\r", b"", body)


SYSCALL = re.compile(r"^(\d+) +(\w+)\((.*)\) += (-?\d+|\?)")
PUBLISHED = re.compile(r'"([^"]*\.(?:MSG|PKT|msg|pkt))"')


@unittest.skipUnless(shutil.which("strace"), "no strace")
class CallOrder(unittest.TestCase):

    def trace(self, packet, kludges, done=False):
        s = make(packet, kludges)
        self.addCleanup(s.cleanup)
        if done:
            s.write("TOVAL.CFG", s.read("TOVAL.CFG") + h.config_bytes(
                "DONE " + s.mkdir("DONE"), "HISTORY " + s.join("HIST.TXT")))
        log = s.join("TRACE.TXT")
        # The leak checker cannot work under a tracer.
        quiet = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
                 + ":detect_leaks=0"}
        command, env, cwd = h._toval_command(s, (), h.DEFAULT_CLOCK, quiet,
                                             None, False, ())
        calls = ("openat,write,pwrite64,writev,linkat,link,rename,renameat,"
                 "renameat2,syncfs,fsync,fdatasync,sync,exit_group")
        proc = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e",
                               "trace=" + calls] + command, cwd=cwd, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=h.TIMEOUT)
        self.assertEqual(proc.returncode, 0, proc)
        with open(log) as f:
            return [m.groups() for m in map(SYSCALL.match, f) if m], s.path

    def check(self, calls, root="/", done=None):
        """Follows what is not yet durable: the data written to each file
        (known by its path, or by its descriptor while it has no name)
        until a sync of that file, and the entries made in each directory
        until a sync of the directory. With `done`, a description file is
        moved into that directory only once the names of the messages and
        packets are durable. Gives the number of names given to messages
        and packets."""
        files = {}  # descriptor -> what it writes to
        dirty = set()  # files with data not yet synced
        entries = set()  # directories with entries not yet synced
        published = 0
        named_in = set()  # the directories given those names
        moves = 0
        for _, name, args, result in calls:
            first = args.split(",", 1)[0]
            if name == "openat" and result.lstrip("-").isdigit() \
                    and int(result) >= 0:
                path = re.search(r'"([^"]*)"', args).group(1)
                if not path.startswith(root):
                    continue  # the clock library's own files
                if "O_TMPFILE" in args:
                    files[int(result)] = "unnamed %s in %s" % (result, path)
                else:
                    files[int(result)] = path
                    if "O_CREAT" in args:
                        entries.add(os.path.dirname(path))
            elif name in ("write", "pwrite64", "writev"):
                if int(first) in files:
                    dirty.add(files[int(first)])
            elif name in ("fsync", "fdatasync") and result == "0":
                synced = files.get(int(first))
                dirty.discard(synced)
                entries.discard(synced)
            elif name in ("syncfs", "sync") and result == "0":
                dirty.clear()
                entries.clear()
            elif name in ("linkat", "link", "rename", "renameat", "renameat2"):
                if result != "0":
                    continue
                paths = re.findall(r'"([^"]*)"', args)
                source, target = paths[0], paths[-1]
                if not target.startswith(root):
                    continue  # the clock library's own semaphore
                fd = re.fullmatch(r"/proc/self/fd/(\d+)", source)
                data = files.get(int(fd.group(1))) if fd else source
                if PUBLISHED.search('"%s"' % target):
                    self.assertNotIn(data, dirty,
                                     "%s(%s) before a sync" % (name, args))
                    published += 1
                    named_in.add(os.path.dirname(target))
                if done and os.path.dirname(target) == done:
                    self.assertFalse(named_in & entries,
                                     "%s(%s) before the names' sync"
                                     % (name, args))
                    moves += 1
                entries.add(os.path.dirname(target))
            elif name == "exit_group":
                self.assertFalse(dirty | entries,
                                 "the run ended before its last sync")
        if done:
            self.assertEqual(moves, len(RELEASES))
        return published

    def test_every_name_follows_the_sync_of_its_data(self):
        for packet, kludges, names in ((False, False, 3), (False, True, 3),
                                       (True, False, 1), (True, True, 1)):
            with self.subTest(packet=packet, kludges=kludges):
                calls, root = self.trace(packet, kludges)
                self.assertEqual(self.check(calls, root), names)
                self.assertEqual(calls[-1][1], "exit_group")

    def test_moves_into_done_follow_the_sync_of_the_names(self):
        for packet, names in ((False, 3), (True, 1)):
            with self.subTest(packet=packet):
                calls, root = self.trace(packet, False, done=True)
                self.assertEqual(self.check(calls, root,
                                            os.path.join(root, "DONE")),
                                 names)

    def test_the_check_itself_catches_a_late_sync(self):
        unnamed = ("1", "openat", 'AT_FDCWD, "/t", O_RDWR|O_TMPFILE, 0666',
                   "3")
        write = ("1", "write", '3, "x", 1', "1")
        sync = ("1", "fsync", "3", "0")
        link = ("1", "linkat", 'AT_FDCWD, "/proc/self/fd/3", AT_FDCWD, '
                '"/t/2.MSG", AT_SYMLINK_FOLLOW', "0")
        directory = ("1", "openat", 'AT_FDCWD, "/t", O_RDONLY', "4")
        sync_directory = ("1", "fsync", "4", "0")
        log = ("1", "openat", 'AT_FDCWD, "/l/LOG", O_RDWR|O_APPEND', "5")
        log_line = ("1", "write", '5, "line", 4', "4")
        end = ("1", "exit_group", "0", "?")
        self.assertEqual(self.check([unnamed, write, sync, link, directory,
                                     sync_directory, end]), 1)
        for calls in ([unnamed, write, link, sync, directory, sync_directory,
                       end],                                   # name first
                      [unnamed, write, sync, link, end],       # entry not synced
                      [unnamed, write, sync, link, directory, sync_directory,
                       log, log_line, end]):                   # log not synced
            with self.assertRaises(AssertionError):
                self.check(calls)


if __name__ == "__main__":
    unittest.main()
