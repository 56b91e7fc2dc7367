"""A run with DONE (and HISTORY) moves what it announced out of the inbound
itself, durably, before it ends: after a clean run, after an early end
(exactly the description files of the published messages), under names a
shell would miss, and through every kind of stop, a release reaches the
area exactly once."""

import os
import random
import re
import resource
import signal
import subprocess
import time
import unittest

import harness as h
from fido_parse import parse_packet, parse_stored

FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")
LATER = "2026-07-06 14:06:09"
NAMES = ("AAA.SDA", "BBB.SDA", "CCC.SDA")


def setup(packet=False, history=True, extra=(), names=NAMES):
    """A scratch directory with DONE (and HISTORY) and the releases
    `names`, each .SDA's first line (the subject) its own name."""
    s = h.Scratch()
    done = s.mkdir("DONE")
    lines = ["DONE " + done] + list(extra)
    if history:
        lines.append("HISTORY " + s.join("HIST.TXT"))
    h.standard_setup(s, packet=packet, extra_lines=lines)
    for name in names:
        put_release(s, name)
    return s


def put_release(s, name):
    raw = name.encode("latin-1") if isinstance(name, str) else name
    stem = raw[:-4]
    with open(os.path.join(s.join("IN").encode(), raw), "wb") as f:
        f.write(stem + b" release\r\n" + (b"x" * 70 + b"\r\n") * 30)
    with open(os.path.join(s.join("IN").encode(), stem + b".SDN"), "wb") as f:
        f.write(stem * 50)


def subjects(s, packet=False):
    """The subject of every message in the output directory, one per
    message, in no set order."""
    found = []
    out = "OUT" if packet else "ECHO"
    for name in s.listing(out):
        data = s.read(out + "/" + name)
        if packet:
            if name.upper().endswith(".PKT"):
                found += [m["subject"] for m in parse_packet(data)["messages"]]
        elif re.match(r"^\d+\.MSG$", name):
            found.append(parse_stored(data)["subject"])
    return sorted(found)


def releases_of(names):
    return sorted((n.encode("latin-1") if isinstance(n, str) else n)[:-4]
                  + b" release" for n in names)


def inbound_sda(s):
    return sorted(n for n in os.listdir(s.join("IN").encode())
                  if n.upper().endswith(b".SDA"))


class CleanRuns(unittest.TestCase):

    def scratch(self, **kw):
        s = setup(**kw)
        self.addCleanup(s.cleanup)
        return s

    def test_moves_each_announced_file_and_prints_as_before(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                plain = h.Scratch()
                self.addCleanup(plain.cleanup)
                h.standard_setup(plain, packet=packet)
                for name in NAMES:
                    put_release(plain, name)
                before = h.run_toval(plain)
                s = self.scratch(packet=packet)
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                # The same lines as a run without DONE, paths aside.
                self.assertEqual(
                    result.stdout.replace(s.path.upper().encode(), b"")
                    .replace(s.path.encode(), b""),
                    before.stdout.replace(plain.path.upper().encode(), b"")
                    .replace(plain.path.encode(), b""))
                self.assertEqual(s.listing("DONE"), list(NAMES))
                self.assertEqual(s.listing("IN"),
                                 ["AAA.SDN", "BBB.SDN", "CCC.SDN"])
                self.assertEqual(subjects(s, packet), releases_of(NAMES))
                again = h.run_toval(s, clock=LATER)
                self.assertEqual(again.code, 0, again)
                self.assertEqual(subjects(s, packet), releases_of(NAMES))

    def test_a_taken_name_is_never_replaced(self):
        s = self.scratch(history=False)
        s.write("DONE/AAA.SDA", b"older")
        s.write("DONE/AAA.SDA.1", b"older still")
        self.assertEqual(h.run_toval(s).code, 0)
        self.assertEqual(s.listing("DONE"), ["AAA.SDA", "AAA.SDA.1",
                                             "AAA.SDA.2", "BBB.SDA",
                                             "CCC.SDA"])
        self.assertEqual(s.read("DONE/AAA.SDA"), b"older")
        self.assertEqual(s.read("DONE/AAA.SDA.1"), b"older still")
        self.assertTrue(s.read("DONE/AAA.SDA.2").startswith(b"AAA release"))

    def test_names_a_shell_step_missed(self):
        # A Latin-1 name under a UTF-8 locale, and INBOUND written in
        # another case than the directory's name.
        cases = [
            ("latin-1 name", (b"CAF\xc9.SDA",), None),
            ("inbound in another case", NAMES, "in"),
        ]
        for label, names, inbound in cases:
            with self.subTest(label):
                s = self.scratch(names=())
                for name in names:
                    put_release(s, name)
                if inbound:
                    config = s.read("TOVAL.CFG")
                    s.write("TOVAL.CFG", config.replace(
                        b"INBOUND " + s.join("IN").encode(),
                        b"INBOUND " + s.join(inbound).encode()))
                result = h.run_toval(s, env={"LANG": "C.UTF-8",
                                             "LC_ALL": "C.UTF-8"})
                self.assertEqual(result.code, 0, result)
                self.assertEqual(inbound_sda(s), [])
                self.assertEqual(sorted(os.listdir(s.join("DONE").encode())),
                                 sorted(n if isinstance(n, bytes)
                                        else n.encode() for n in names))
                self.assertEqual(subjects(s), releases_of(names))

    def test_renumbered_message_is_moved_once(self):
        # Another program takes 3.MSG while the run waits to name it: the
        # message takes 4.MSG, its file is moved once, the run ends 0.
        if not os.path.exists(FAULT_LIBRARY):
            self.skipTest("no fault library built")
        s = self.scratch(names=("AAA.SDA", "BBB.SDA"))
        env = {"TOVAL_FAULT_CALL": "rename", "TOVAL_FAULT_NTH": "1",
               "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_STOP": "1"}
        proc = h.start_toval(s, env=env, preload=[FAULT_LIBRARY])
        try:
            self.assertTrue(wait_stopped(proc))
            s.write("ECHO/3.MSG", b"another program's message")
        finally:
            proc.send_signal(signal.SIGCONT)
        out, _ = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, out)
        self.assertEqual(s.listing("DONE"), ["AAA.SDA", "BBB.SDA"])
        self.assertIn(b"4.MSG", out)
        self.assertEqual(h.run_toval(s, clock=LATER).code, 0)
        self.assertEqual(s.listing("ECHO"), ["2.MSG", "3.MSG", "4.MSG"])


class TicFiles(unittest.TestCase):

    TIC = (b"Area SDNFILES\r\nFile NODELIST.Z06\r\nDesc The nodelist\r\n"
           b"From 2:170/2\r\nPw password\r\n")

    def test_moved_or_kept(self):
        # (extra lines, what DONE gets, whether the TIC stays)
        cases = [
            (["TIC", "TICLINK 2:170/2 PASSWORD"],
             ["NODE0006.TIC", "README.SDA"], False),
            (["TIC", "TICLINK 2:170/2 PASSWORD", "KEEPTIC"], ["README.SDA"],
             True),
        ]
        for extra, done, kept in cases:
            with self.subTest(extra=extra):
                s = setup(extra=extra, names=("README.SDA",))
                self.addCleanup(s.cleanup)
                s.write("IN/NODE0006.TIC", self.TIC)
                s.write("IN/NODELIST.Z06", b"nodelist" * 10)
                first = h.run_toval(s)
                self.assertEqual(first.code, 0, first)
                self.assertEqual(s.listing("DONE"), done)
                self.assertEqual(s.exists("IN/NODE0006.TIC"), kept)
                # The TIC kept for a file processor that waits is not
                # announced again.
                second = h.run_toval(s, clock=LATER)
                self.assertEqual(second.code, 0, second)
                self.assertEqual(len(s.listing("ECHO")), 2)
                if kept:
                    self.assertRegex(second.stdout,
                                     rb"Not announced: NODE0006\.TIC +"
                                     rb"\(announced on \d\d \w\w\w \d\d\)")

    def test_keeptic_needs_history(self):
        s = setup(history=False, extra=["TIC", "KEEPTIC"])
        self.addCleanup(s.cleanup)
        result = h.run_toval(s)
        self.assertEqual(result.code, 100)
        self.assertIn(b"KEEPTIC needs HISTORY in Config File", result.stdout)
        self.assertEqual(s.listing("ECHO"), [])


class Checks(unittest.TestCase):

    def test_done_checked_on_every_run(self):
        # (label, how DONE is spoiled, message)
        cases = [
            ("missing", lambda s: os.rmdir(s.join("DONE")),
             b"Invalid DONE specified in Config File"),
        ]
        if os.path.isdir("/dev/shm") and (os.stat("/dev/shm").st_dev
                                          != os.stat("/tmp").st_dev):
            cases.append((
                "another file system",
                lambda s: s.write("TOVAL.CFG", s.read("TOVAL.CFG").replace(
                    b"DONE " + s.join("DONE").encode(), b"DONE /dev/shm")),
                b"DONE not on the disk of INBOUND in Config File"))
        for label, spoil, message in cases:
            with self.subTest(label):
                s = setup()
                self.addCleanup(s.cleanup)
                spoil(s)
                s.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
                result = h.run_toval(s)
                self.assertEqual(result.code, 100, result)
                self.assertIn(message, result.stdout)
                self.assertEqual(inbound_sda(s), [n.encode() for n in NAMES])
                check = h.run_toval(s, args=["--check"])
                self.assertEqual(check.code, 100, check)
                self.assertIn(b"Fails: " + message, check.stdout)


def wait_stopped(proc, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if proc.poll() is not None:
            return False
        try:
            with open("/proc/%d/stat" % proc.pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "T":
                    return True
        except OSError:
            return False
        time.sleep(0.002)
    raise AssertionError("the run neither stopped nor ended")


class EarlyEnds(unittest.TestCase):
    """Each early end, then a clean run: every release once."""

    def check_once(self, s, packet=False, names=NAMES):
        clean = h.run_toval(s, clock=LATER)
        self.assertEqual(clean.code, 0, clean)
        self.assertEqual(subjects(s, packet), releases_of(names))
        self.assertEqual(inbound_sda(s), [])

    def test_unreadable_description(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = setup(packet=packet)
                self.addCleanup(s.cleanup)
                os.chmod(s.join("IN", "BBB.SDA"), 0)
                s.chown_nobody()
                result = h.run_toval(s, as_nobody=True)
                self.assertEqual(result.code, 100, result)
                # AAA's message was published: its file alone is moved.
                self.assertEqual(s.listing("DONE"), ["AAA.SDA"])
                self.assertEqual(subjects(s, packet), [b"AAA release"])
                os.chmod(s.join("IN", "BBB.SDA"), 0o644)
                self.check_once(s, packet)

    def test_done_that_refuses_the_moves(self):
        # The messages are published, the moves refused: the run ends with
        # the error, and the next one finds the releases in the history.
        s = setup()
        self.addCleanup(s.cleanup)
        s.chown_nobody()
        os.chown(s.join("DONE"), 0, 0)
        os.chmod(s.join("DONE"), 0o555)
        result = h.run_toval(s, as_nobody=True)
        self.assertEqual(result.code, 5, result)
        self.assertTrue(result.stdout.endswith(
            b"Runtime error 5 at MoveToDone.\r\n"), result.stdout)
        self.assertEqual(subjects(s), releases_of(NAMES))
        os.chmod(s.join("DONE"), 0o755)
        os.chown(s.join("DONE"), h.NOBODY, h.NOBODY)
        clean = h.run_toval(s, clock=LATER, as_nobody=True)
        self.assertEqual(clean.code, 0, clean)
        self.assertEqual(clean.stdout.count(b"Not announced:"), len(NAMES))
        self.assertEqual(subjects(s), releases_of(NAMES))
        self.assertEqual(s.listing("DONE"), list(NAMES))

    def test_descriptor_limits(self):
        ended_early = 0
        for limit in range(5, 20):
            with self.subTest(limit=limit):
                s = setup()
                self.addCleanup(s.cleanup)
                command, env, cwd = h._toval_command(s, (), h.DEFAULT_CLOCK,
                                                     None, None, False, ())
                proc = subprocess.run(
                    command, env=env, cwd=cwd, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, timeout=60,
                    preexec_fn=lambda: resource.setrlimit(
                        resource.RLIMIT_NOFILE, (limit, limit)))
                if proc.returncode != 0:
                    ended_early += 1
                self.check_once(s)
        self.assertGreater(ended_early, 0)

    @unittest.skipUnless(os.path.exists(FAULT_LIBRARY),
                         "no fault library built")
    def test_full_disk_at_each_write(self):
        h.full_disk_at_each_write(self, FAULT_LIBRARY,
                                  lambda packet: setup(packet=packet),
                                  self.check_once)


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class FailedName(unittest.TestCase):

    def test_record_and_moves_hold_exactly_what_was_published(self):
        # The second message cannot take its name: the first and the third
        # are published (the third on the way out), recorded and moved; the
        # second waits and comes with the next run.
        s = setup()
        self.addCleanup(s.cleanup)
        env = {"TOVAL_FAULT_CALL": "rename", "TOVAL_FAULT_NTH": "2",
               "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_ERRNO": "EIO"}
        result = h.run_toval(s, env=env, preload=[FAULT_LIBRARY])
        self.assertNotEqual(result.code, 0, result)
        self.assertEqual(subjects(s), [b"AAA release", b"CCC release"])
        self.assertEqual(s.listing("DONE"), ["AAA.SDA", "CCC.SDA"])
        record = s.read("HIST.TXT")
        self.assertIn(b" AAA.SDA ", record)
        self.assertIn(b" CCC.SDA ", record)
        self.assertNotIn(b"BBB.SDA", record)
        clean = h.run_toval(s, clock=LATER)
        self.assertEqual(clean.code, 0, clean)
        self.assertEqual(subjects(s), releases_of(NAMES))
        self.assertEqual(inbound_sda(s), [])


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class Stops(unittest.TestCase):

    def test_stop_signal_waits_for_the_moves(self):
        # Stopped right before its first message takes its name, the run
        # is asked to stop: it finishes, moves, then ends by the signal.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig):
                s = setup()
                self.addCleanup(s.cleanup)
                env = {"TOVAL_FAULT_CALL": "rename", "TOVAL_FAULT_NTH": "1",
                       "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_STOP": "1"}
                proc = h.start_toval(s, env=env, preload=[FAULT_LIBRARY])
                self.assertTrue(wait_stopped(proc))
                proc.send_signal(sig)
                proc.send_signal(signal.SIGCONT)
                proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual(s.listing("DONE"), list(NAMES))
                self.assertEqual(subjects(s), releases_of(NAMES))
                self.assertEqual(h.run_toval(s, clock=LATER).code, 0)
                self.assertEqual(subjects(s), releases_of(NAMES))

    def test_killed_at_each_change(self):
        """kill -9 before every call that changes a file, then a clean run:
        no release lost; one repeats only when the kill fell between its
        message's name and the record's."""
        for packet in (False, True):
            stops = 0
            for nth in range(1, 400):
                s = setup(packet=packet)
                self.addCleanup(s.cleanup)
                env = {"TOVAL_FAULT_CALL": "change", "TOVAL_FAULT_NTH": str(nth),
                       "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_STOP": "1"}
                proc = h.start_toval(s, env=env, preload=[FAULT_LIBRARY])
                stopped = wait_stopped(proc)
                if not stopped:
                    proc.communicate()
                    self.assertEqual(proc.returncode, 0)
                    s.cleanup()
                    break
                stops += 1
                published = set(subjects(s, packet))
                recorded = s.read("HIST.TXT") if s.exists("HIST.TXT") else b""
                unrecorded = {r for r in published
                              if r.split()[0] + b".SDA " not in recorded}
                proc.kill()
                proc.communicate()
                with self.subTest(packet=packet, killed_before_change=nth):
                    clean = h.run_toval(s, clock=LATER)
                    self.assertEqual(clean.code, 0, clean)
                    got = subjects(s, packet)
                    self.assertEqual(sorted(set(got)), releases_of(NAMES))
                    twice = {r for r in got if got.count(r) > 1}
                    self.assertLessEqual(twice, unrecorded)
                    self.assertEqual(inbound_sda(s), [])
                s.cleanup()
            self.assertGreater(stops, 10)


class SharedHistory(unittest.TestCase):

    def test_runs_started_together(self):
        for count in (8, 32):
            with self.subTest(runs=count):
                self.start_together(count)

    def start_together(self, count):
        # Runs each with its own inbound and area, one history: every
        # entry is kept; the same releases again are announced by none.
        base = h.Scratch()
        self.addCleanup(base.cleanup)
        history = base.join("HIST.TXT")
        runs = []
        for i in range(count):
            s = setup(names=("R%d.SDA" % i, "SHARED%d.SDA" % i))
            self.addCleanup(s.cleanup)
            s.write("TOVAL.CFG", s.read("TOVAL.CFG").replace(
                s.join("HIST.TXT").encode(), history.encode()))
            s.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
            runs.append(s)
        procs = [h.start_toval(s) for s in runs]
        for proc in procs:
            proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 0)
        with open(history, "rb") as f:
            record = f.read()
        for i in range(count):
            for name in (b"R%d.SDA" % i, b"SHARED%d.SDA" % i):
                self.assertIn(b" " + name + b" ", record)
        for i, s in enumerate(runs):
            for name in ("R%d.SDA" % i, "SHARED%d.SDA" % i):
                put_release(s, name)
        procs = [h.start_toval(s, clock=LATER) for s in runs]
        for proc, s in zip(procs, runs):
            out, _ = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 0)
            self.assertEqual(out.count(b"Not announced:"), 2, out)
            self.assertEqual(len(subjects(s)), 2)


if __name__ == "__main__":
    unittest.main()
