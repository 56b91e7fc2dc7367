"""Through the shipped batch step and crashmail: after each kind of early
end, and after random stops of the step's whole process group, a clean
step leaves every release in the area exactly once (a run killed between
its packet's name and its history's may repeat that packet's releases,
never lose one)."""

import os
import random
import resource
import signal
import subprocess
import time
import unittest

import harness as h
from test_crashmail import CRASHMAIL, messages_in, tosser_config

BATCH_STEP = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "examples", "toval-after-mail.sh")
FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")
NAMES = (b"AAA.SDA", b"BBB.SDA", b"CCC.SDA", b"CAF\xc9.SDA")


@unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed")
class ThroughTheStep(unittest.TestCase):

    def lay_out(self):
        """Packet mode into crashmail's inbound, DONE and HISTORY, message
        IDs so that the tosser's dupe check catches a packet tossed twice;
        all owned by the unprivileged user."""
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        base = s.mkdir("CM")
        self.crashmail_config = tosser_config(base, "SDNANN")
        lines = h.standard_lines(s.mkdir("IN"), s.mkdir("SDN"),
                                 os.path.join(base, "inbound"),
                                 s.join("TOVAL.LOG"), packet=True)
        lines = [line for line in lines if not line.startswith("AREANAME")]
        lines += ["AREANAME SDNANN", "ZONE 1", "KLUDGES",
                  "DONE " + s.mkdir("DONE"), "HISTORY " + s.join("HIST.TXT")]
        h.make_config(s, lines=lines)
        for name in NAMES:
            with open(os.path.join(s.join("IN").encode(), name), "wb") as f:
                f.write(name[:-4] + b" release\r\n")
        with open(BATCH_STEP, "rb") as f:
            self.step = s.write("STEP.SH", f.read())
        s.chown_nobody()
        return s

    def start_step(self, s, preexec=None, env=None):
        settings = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8",
                    "TOVAL": h._binary_for_nobody(),
                    "TOVAL_CONFIG": s.join("TOVAL.CFG"),
                    "TOVAL_LOCK": s.join("toval.lock"),
                    "TOVAL_TOSS": "crashmail SETTINGS %s TOSS"
                                  % self.crashmail_config}
        settings.update(env or {})
        command = ["setpriv", "--reuid=%d" % h.NOBODY,
                   "--regid=%d" % h.NOBODY, "--clear-groups",
                   "/bin/sh", self.step]
        return subprocess.Popen(command, cwd=s.path, env=settings,
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE,
                                start_new_session=True, preexec_fn=preexec)

    def run_step(self, s, **kw):
        proc = self.start_step(s, **kw)
        out, err = proc.communicate(timeout=60)
        return proc.returncode, out + err

    def arrived(self, s):
        return sorted(m["subject"] for m in
                      messages_in(os.path.join(s.path, "CM", "area")))

    def expected(self):
        return sorted(name[:-4] + b" release" for name in NAMES)

    def check_clean_step(self, s, context=b""):
        code, out = self.run_step(s)
        self.assertEqual(code, 0, out)
        self.assertEqual(h.names_in(s.join("IN")), [], context + out)
        with open(s.join("CM", "crashmail.log"), "rb") as f:
            log = f.read()
        self.assertNotIn(b"Packet header too short", log)
        self.assertEqual(h.names_in(s.join("CM", "inbound")), [], log)
        return self.arrived(s)

    def faulty_toval(self, s, nth):
        """A toval whose writes fail with a full disk from the nth on; the
        rest of the step writes as usual."""
        wrapper = s.write("FAULTY.SH", (
            "#!/bin/sh\nLD_PRELOAD=%s TOVAL_FAULT_CALL=write"
            " TOVAL_FAULT_NTH=%d TOVAL_FAULT_TIMES=0"
            " TOVAL_FAULT_ERRNO=ENOSPC exec %s \"$@\"\n"
            % (FAULT_LIBRARY, nth, h._binary_for_nobody())).encode())
        os.chmod(wrapper, 0o755)
        return {"env": {"TOVAL": wrapper}}

    def test_each_early_end_then_a_clean_step(self):
        def unreadable(s, _):
            os.chmod(s.join("IN", "BBB.SDA"), 0)
            return {}

        def few_descriptors(_, limit):
            return {"preexec": lambda: resource.setrlimit(
                resource.RLIMIT_NOFILE, (limit, limit))}

        # (label, how the first step is spoiled, the variants tried)
        cases = [("an unreadable .SDA", unreadable, [None]),
                 ("a descriptor limit", few_descriptors, range(6, 12))]
        if os.path.exists(FAULT_LIBRARY):
            cases.append(("a full disk", self.faulty_toval, range(1, 12)))
        for label, spoil, variants in cases:
            early_ends = 0
            for variant in variants:
                with self.subTest(label, variant=variant):
                    s = self.lay_out()
                    code, out = self.run_step(s, **spoil(s, variant))
                    if code != 0:
                        early_ends += 1
                        # What was published is whole and tossed already.
                        self.assertLess(len(self.arrived(s)), len(NAMES), out)
                    if os.path.exists(s.join("IN", "BBB.SDA")):
                        os.chmod(s.join("IN", "BBB.SDA"), 0o644)
                    self.assertEqual(self.check_clean_step(s, out),
                                     self.expected())
                    s.cleanup()
            self.assertGreater(early_ends, 0, label)

    def test_random_stops_of_the_process_group(self):
        rng = random.Random(22)
        deadline = time.monotonic() + 40
        rounds = 0
        while rounds < 50 and time.monotonic() < deadline:
            rounds += 1
            sig = rng.choice([signal.SIGTERM, signal.SIGHUP, signal.SIGKILL])
            delay = rng.uniform(0, 0.08)
            s = self.lay_out()
            proc = self.start_step(s)
            time.sleep(delay)
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                pass
            proc.communicate(timeout=60)
            # A process of the group may outlive the shell for a moment.
            for _ in range(500):
                try:
                    os.killpg(proc.pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.01)
            # crashmail's own lock of its configuration, left by a
            # crashmail killed in its toss, is crashmail's to clear.
            busy = self.crashmail_config + ".busy"
            if os.path.exists(busy):
                os.remove(busy)
            with self.subTest(round=rounds, signal=sig, delay=delay):
                got = self.check_clean_step(s)
                self.assertEqual(sorted(set(got)), self.expected())
                if sig != signal.SIGKILL:
                    self.assertEqual(got, self.expected())
                else:
                    # Killed between the packet's name and the history's
                    # commit, the releases of that one packet come again.
                    self.assertTrue(all(got.count(r) <= 2 for r in got), got)
            s.cleanup()
        self.assertGreaterEqual(rounds, 10)


class LockFile(unittest.TestCase):
    """The step's lock file is a regular file of its own: never one a link
    points to, never a FIFO it would wait on."""

    def test_only_a_regular_file_is_taken(self):
        # (label, how the lock's name is laid out, whether the step runs)
        cases = [
            ("missing", lambda path: None, True),
            ("a regular file", lambda path: open(path, "w").close(), True),
            ("a link to a file", lambda path: os.symlink(
                os.path.join(os.path.dirname(path), "SECRET"), path), False),
            ("a dangling link", lambda path: os.symlink(
                os.path.join(os.path.dirname(path), "NONE"), path), False),
            ("a FIFO", os.mkfifo, False),
            ("a directory", os.mkdir, False),
        ]
        for label, lay_out, runs in cases:
            with self.subTest(label):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                secret = s.write("SECRET", b"session passwords\n")
                lock = s.join("toval.lock")
                lay_out(lock)
                marker = s.join("RAN")
                fake = s.write("FAKE.SH", b"#!/bin/sh\ntouch %s\n"
                               % marker.encode())
                os.chmod(fake, 0o755)
                with open(BATCH_STEP, "rb") as f:
                    step = s.write("STEP.SH", f.read())
                done = subprocess.run(
                    ["/bin/sh", step], cwd=s.path, timeout=20,
                    env={"PATH": "/usr/bin:/bin", "TOVAL": fake,
                         "TOVAL_LOCK": lock, "TOVAL_LOCK_WAIT": "1"},
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                # 73: the batch step's own status for its lock file.
                self.assertEqual(done.returncode, 0 if runs else 73, done)
                self.assertEqual(os.path.exists(marker), runs)
                if not runs:
                    self.assertIn(b"not a regular file", done.stderr)
                with open(secret, "rb") as f:
                    self.assertEqual(f.read(), b"session passwords\n")
                self.assertFalse(os.path.exists(s.join("NONE")))


if __name__ == "__main__":
    unittest.main()
