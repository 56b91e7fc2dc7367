"""Inbound entries and directories that are not what they seem: links,
FIFOs, directories that cannot be read, logs left damaged, locks another
user could hold. Each run must refuse or report, never publish what it
should not read, never hang and never end as if all were well."""

import os
import resource
import signal
import subprocess
import time
import unittest

import harness as h
from harness import CRLF
from expected import STAMP

FAULT_LIBRARY = os.environ.get("TOVAL_FAULT_LIBRARY", "")
SECRET = b"session password: swordfish"


def not_announced(name, reason=b"not a regular file"):
    return (b"        Not announced: " + name.ljust(14) + b" (" + reason
            + b")" + CRLF)


def not_announcing(path, reason=b"not a regular file"):
    return (STAMP + b"TOVAL - Not announcing " + path + b"  (" + reason
            + b")" + CRLF)


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def wait_stopped(test, proc, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if proc.poll() is not None:
            test.fail("the run ended before the stop: %r" % (proc.communicate(),))
        if state_of(proc.pid) == "T":
            return
        time.sleep(0.002)
    proc.kill()
    test.fail("the run never stopped")


class HostileCase(unittest.TestCase):
    packet = False
    extra_lines = ()

    def setUp(self):
        self.s = h.Scratch()
        self.addCleanup(self.s.cleanup)
        self.setup = h.standard_setup(self.s, packet=self.packet,
                                      extra_lines=self.extra_lines)
        self.inbound = self.setup.inbound.encode()

    def in_path(self, name):
        return self.inbound + b"\\" + name

    def log(self):
        return self.s.read("LOG.TXT") if self.s.exists("LOG.TXT") else b""

    def bodies(self):
        return [self.s.read("ECHO/" + n) for n in self.s.listing("ECHO")]


class RegularFilesOnly(HostileCase):
    """A link or a FIFO in the inbound is left alone and not announced."""

    def test_link_to_a_secret_is_not_published(self):
        self.s.write("SECRET", SECRET + b"\r\n")
        os.chmod(self.s.join("SECRET"), 0o600)
        os.symlink(self.s.join("SECRET"), self.s.join("IN", "LEAK.SDA"))
        self.s.write("IN/GOOD.SDA", b"A good release\r\n")
        self.s.chown_nobody()
        result = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(result.code, 0, result)
        self.assertIn(not_announced(b"LEAK.SDA"), result.stdout)
        self.assertIn(not_announcing(self.in_path(b"LEAK.SDA")), self.log())
        bodies = self.bodies()
        self.assertEqual(len(bodies), 1)
        self.assertIn(b"A good release", bodies[0])
        self.assertNotIn(b"swordfish", b"".join(bodies) + result.stdout)
        self.assertTrue(os.path.islink(self.s.join("IN", "LEAK.SDA")))

    @unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library")
    def test_entry_swapped_after_the_scan(self):
        """Stopped just before it opens BBB.SDA, the run finds a FIFO (or a
        link) there instead of the file its scan saw."""
        def to_fifo(path):
            os.mkfifo(path)
            # A writer that never writes: a read would wait for ever.
            writer = os.open(path, os.O_RDWR | os.O_NONBLOCK)
            self.addCleanup(os.close, writer)

        def to_link(path):
            os.symlink(self.s.join("SECRET"), path)

        for swap in (to_fifo, to_link):
            with self.subTest(swap=swap.__name__):
                self.setUp()
                self.s.write("SECRET", SECRET + b"\r\n")
                for name in ("AAA", "BBB", "CCC"):
                    self.s.write("IN/%s.SDA" % name, name.encode() + b" r\r\n")
                env = {"TOVAL_FAULT_CALL": "open", "TOVAL_FAULT_PATH": "BBB.SDA",
                       "TOVAL_FAULT_STOP": "1"}
                proc = h.start_toval(self.s, env=env, preload=[FAULT_LIBRARY])
                wait_stopped(self, proc)
                os.unlink(self.s.join("IN", "BBB.SDA"))
                swap(self.s.join("IN", "BBB.SDA"))
                os.kill(proc.pid, signal.SIGCONT)
                try:
                    out, err = proc.communicate(timeout=10)
                except Exception:
                    proc.kill()
                    proc.communicate()
                    raise
                self.assertEqual(proc.returncode, 0, (out, err))
                self.assertIn(not_announced(b"BBB.SDA"), out)
                bodies = self.bodies()
                self.assertEqual(len(bodies), 2)
                self.assertNotIn(b"swordfish", b"".join(bodies))
                self.assertTrue(os.path.lexists(self.s.join("IN", "BBB.SDA")))


class TicRegularFilesOnly(HostileCase):
    extra_lines = ("TIC", "TICLINK 2:170/2 PASSWORD", "AREANAME sdnann",
                   "ORIGIN Analytical Engine BBS")

    def test_links_of_a_tic_release(self):
        """A TIC that is a link, and a TIC whose CRC-checked file is one."""
        self.s.write("SECRET", SECRET)
        os.symlink(self.s.join("SECRET"), self.s.join("IN", "LINKED.TIC"))
        os.symlink(self.s.join("SECRET"), self.s.join("IN", "SECRET.ZIP"))
        self.s.write("IN/NAMES.TIC", b"Area FILES\r\nFile SECRET.ZIP\r\nFrom 2:170/2\r\nPw password\r\n"
                     b"Crc 00000000\r\n")
        result = h.run_toval(self.s)
        self.assertEqual(result.code, 0, result)
        self.assertIn(not_announced(b"LINKED.TIC"), result.stdout)
        self.assertIn(not_announced(b"NAMES.TIC",
                                    b"SECRET.ZIP is not a regular file"),
                      result.stdout)
        self.assertIn(not_announcing(self.in_path(b"LINKED.TIC")), self.log())
        self.assertEqual(self.s.listing("ECHO"), [])


def deep_directory(scratch, length):
    """A directory below scratch whose path is `length` characters long,
    made of 8.3 names."""
    path = scratch.path
    while length - len(path) > 9:
        # Never leave a single character: it could not hold "/" and a name.
        path = os.path.join(path, "D" * (8 if length - len(path) > 10 else 7))
    rest = length - len(path) - 1
    if rest > 0:
        path = os.path.join(path, "E" * rest)
    os.makedirs(path)
    assert len(path) == length, path
    return path


def run_limited(scratch, resource_id, limit):
    """A run with the resource limit `resource_id` set to `limit`."""
    command, env, cwd = h._toval_command(scratch, (), h.DEFAULT_CLOCK, None,
                                         None, False, ())
    proc = subprocess.run(
        command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=h.TIMEOUT,
        preexec_fn=lambda: resource.setrlimit(resource_id, (limit, limit)))
    return h.Result(proc.returncode, proc.stdout, 0.0, proc.stderr)


def run_with_descriptors(scratch, limit):
    return run_limited(scratch, resource.RLIMIT_NOFILE, limit)


class UnreadableDirectories(HostileCase):
    """A directory that cannot be read is not an empty one."""

    def setUp(self):
        super().setUp()
        self.s.write("LOG.TXT", b"* an old line\r\n")

    def runtime_end(self, result, code, place):
        self.assertEqual(result.code, code, result)
        error = b"Runtime error %d at %s." % (code, place)
        self.assertIn(error + CRLF, result.stdout)
        self.assertIn(b"TOVAL - Run ended: " + error, self.log())

    def test_inbound_without_permission(self):
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        self.s.chown_nobody()
        os.chmod(self.setup.inbound, 0)
        result = h.run_toval(self.s, as_nobody=True)
        self.runtime_end(result, 5, b"ScanInbound")
        self.assertEqual(self.s.listing("ECHO"), [])

    def test_sdn_dir_without_permission(self):
        """As another user: a directory that cannot even be entered."""
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        self.s.chown_nobody()
        os.chown(self.setup.sdn, 0, 0)
        os.chmod(self.setup.sdn, 0o700)
        result = h.run_toval(self.s, as_nobody=True)
        self.runtime_end(result, 5, b"BuildFileListing")
        self.assertEqual(self.s.listing("ECHO"), [])

    def test_missing_sdn_dir_stays_quiet(self):
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        os.rmdir(self.setup.sdn)
        result = h.run_toval(self.s)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(len(self.s.listing("ECHO")), 1)

    def test_inbound_path_longer_than_a_search_takes(self):
        for length in range(74, 79):
            with self.subTest(length=length):
                self.setUp()
                inbound = deep_directory(self.s, length)
                with open(os.path.join(inbound, "AAA.SDA"), "wb") as f:
                    f.write(b"A release\r\n")
                lines = [l for l in self.setup.lines
                         if not l.startswith("INBOUND ")]
                h.make_config(self.s, lines=lines + ["INBOUND " + inbound])
                result = h.run_toval(self.s)
                self.runtime_end(result, 3, b"ScanInbound")

    def test_long_inbound_path_with_a_long_name_is_read(self):
        """An inbound path that the search takes, with a name that makes
        the description file's path longer than the 80 characters the
        console and log lines show, is still read and announced."""
        for length in range(68, 74):
            with self.subTest(length=length):
                self.setUp()
                inbound = deep_directory(self.s, length)
                with open(os.path.join(inbound, "RELEASE1.SDA"), "wb") as f:
                    f.write(b"A release\r\n")
                lines = [l for l in self.setup.lines
                         if not l.startswith("INBOUND ")]
                h.make_config(self.s, lines=lines + ["INBOUND " + inbound])
                result = h.run_toval(self.s)
                self.assertEqual(result.code, 0, result)
                self.assertEqual(len(self.s.listing("ECHO")), 1)

    def test_descriptor_limit_never_reads_as_empty(self):
        """At every limit the run announces the release or fails loudly."""
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        for limit in range(3, 16):
            with self.subTest(limit=limit):
                for name in self.s.listing("ECHO"):
                    os.unlink(self.s.join("ECHO", name))
                result = run_with_descriptors(self.s, limit)
                if result.code == 0:
                    self.assertIn(b"Creating EchoMsg for: AAA.SDA",
                                  result.stdout)
                    self.assertEqual(len(self.s.listing("ECHO")), 1)
                else:
                    self.assertEqual(self.s.listing("ECHO"), [])



class UnlistedDirectories(HostileCase):
    """A directory of mode 0711 is entered but not listed by another user:
    the release files are found there by their exact names."""
    extra_lines = ("TIC", "TICLINK 2:170/2 PASSWORD", "AREANAME sdnann",
                   "ORIGIN Analytical Engine BBS")

    def test_release_files_in_an_unlisted_sdn_dir(self):
        self.s.write("IN/BBSLIST.SDA", b"The list\r\n")
        self.s.write("SDN/BBSLIST.SDN", b"x" * 1000)
        self.s.write("SDN/FILES.ZIP", b"y" * 2000)
        self.s.write("IN/FILES.TIC", b"Area FILES\r\nFile FILES.ZIP\r\nFrom 2:170/2\r\nPw password\r\n")
        self.s.chown_nobody()
        os.chown(self.setup.sdn, 0, 0)
        os.chmod(self.setup.sdn, 0o711)
        result = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(result.code, 0, result)
        bodies = self.bodies()
        self.assertEqual(len(bodies), 2)
        listed = b"".join(bodies)
        self.assertIn(b"   BBSLIST.SDN    1000 ", listed)
        self.assertIn(b"   FILES.ZIP      2000 ", listed)
        self.assertNotIn(b"Not Yet Available", listed)


class DamagedLogTails(HostileCase):
    """What a power cut, a size limit or an old DOS program leaves at the
    end of the log never hides or spoils the lines appended behind it."""

    def test_zero_tail_of_a_power_cut(self):
        self.s.write("LOG.TXT", b"* an old line\r\n* half a li" + b"\0" * 4096)
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        result = h.run_toval(self.s)
        self.assertEqual(result.code, 0, result)
        log = self.log()
        self.assertTrue(log.startswith(b"* an old line\r\n" + STAMP), log[:40])
        self.assertNotIn(b"\0", log)
        self.assertNotIn(b"half", log)

    def test_line_cut_by_the_file_size_limit(self):
        """The limit falls inside the run's first log line: the write fails
        and is cut back, as on a full disk, instead of the signal ending the
        run with half a line in the log."""
        old = b"".join(b"* old line %04d\r\n" % n for n in range(200))
        self.s.write("LOG.TXT", old)
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        result = run_limited(self.s, resource.RLIMIT_FSIZE, len(old) + 20)
        self.assertGreater(result.code, 0, result)
        self.assertIn(b"Runtime error 101 at LogLine.", result.stdout)
        self.assertEqual(self.log(), old)

    def test_run_ended_replaces_an_old_end_of_file_mark(self):
        """A run that ends before its first own log line: an .SDA that the
        user of the run cannot read."""
        self.s.write("LOG.TXT", b"* an old line\r\n\x1a")
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        self.s.chown_nobody()
        os.chmod(self.s.join("IN", "AAA.SDA"), 0)
        result = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(result.code, 100, result)
        self.assertEqual(
            self.log(),
            b"* an old line\r\n" + STAMP + b"TOVAL - Run ended: Unable to read"
            b" SDA files! Program halted. (exit 100)\r\n")


HOLD_AS_NOBODY = """
import fcntl, os, sys, time
fds = []
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX)
    fds.append(fd)
print("held", flush=True)
time.sleep(30)
"""


def as_nobody(*command, **kw):
    return subprocess.Popen(
        ["setpriv", "--reuid=%d" % h.NOBODY, "--regid=%d" % h.NOBODY,
         "--clear-groups"] + list(command), **kw)


class Locks(HostileCase):
    """The runs' locks are lock files no other user can open."""

    def lock_file(self, directory):
        return os.path.join(directory, h.LOCK_FILE)

    def test_lock_files_are_private_to_the_directory_owner(self):
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        os.chown(self.setup.output, h.NOBODY, h.NOBODY)
        result = h.run_toval(self.s)  # as root
        self.assertEqual(result.code, 0, result)
        for directory, owner in ((self.setup.output, h.NOBODY), (self.s.path, 0)):
            status = os.lstat(self.lock_file(directory))
            self.assertEqual(status.st_mode & 0o7777, 0o600, directory)
            self.assertEqual(status.st_uid, owner, directory)
        # The owner's own next run takes the same lock file.
        self.s.chown_nobody()
        self.s.write("IN/BBB.SDA", b"Another release\r\n")
        again = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(again.code, 0, again)

    def test_log_in_a_directory_the_run_may_not_write(self):
        """As in /var/log: the log file is the run's, its directory is not.
        That directory is locked itself, and the run goes on."""
        self.s.write("LOG.TXT", b"")
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        self.s.chown_nobody()
        os.chown(self.s.path, 0, 0)
        result = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(result.code, 0, result)
        self.assertFalse(os.path.lexists(self.lock_file(self.s.path)))
        self.assertTrue(os.path.exists(self.lock_file(self.setup.output)))
        self.assertIn(b"TOVAL - Creating", self.log())

    def test_lock_file_of_another_user_is_not_passed_by(self):
        """A run as a user who may not open the directory's lock file (made
        by another user's run) does not lock the directory itself instead:
        the two users' runs would then exclude nothing."""
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        self.s.chown_nobody()
        with open(self.lock_file(self.setup.output), "wb"):
            pass
        os.chmod(self.lock_file(self.setup.output), 0o600)  # root's
        result = h.run_toval(self.s, as_nobody=True)
        self.assertEqual(result.code, 100, result)
        self.assertTrue(result.stdout.endswith(h.report(
            "Unable to lock the directory: " + self.setup.output)),
            result.stdout)
        self.assertEqual(self.s.listing("ECHO"), [])

    def test_another_user_cannot_hold_a_run_up(self):
        """As another user: a hold of the directories themselves, as before,
        keeps no run waiting, and the lock files cannot be opened."""
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        first = h.run_toval(self.s)
        self.assertEqual(first.code, 0, first)
        probe = as_nobody("python3", "-c", "open(%r)" % self.lock_file(
            self.setup.output), stderr=subprocess.PIPE)
        self.assertIn(b"PermissionError", probe.communicate(timeout=10)[1])
        holder = as_nobody("python3", "-c", HOLD_AS_NOBODY, self.setup.output,
                           self.s.path, stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        self.s.write("IN/BBB.SDA", b"Another release\r\n")
        result = h.run_toval(self.s, env={"TOVAL_LOCK_WAIT": "1"})
        self.assertEqual(result.code, 0, result)
        self.assertLess(result.elapsed, 1.0)

    def test_lock_file_that_is_no_file(self):
        for make in (os.mkfifo, os.mkdir,
                     lambda p: os.symlink(self.s.join("ELSEWHERE"), p)):
            with self.subTest(make=make):
                self.setUp()
                self.s.write("IN/AAA.SDA", b"A release\r\n")
                make(self.lock_file(self.setup.output))
                result = h.run_toval(self.s)
                self.assertEqual(result.code, 100, result)
                self.assertTrue(result.stdout.endswith(h.report(
                    "Unable to lock the directory: " + self.setup.output)),
                    result.stdout)
                self.assertEqual(self.s.listing("ECHO"), [])
                self.assertFalse(os.path.exists(self.s.join("ELSEWHERE")))

    @unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library")
    def test_lock_the_system_refuses(self):
        """A file system without locks (ENOLCK) or any other refusal ends
        the run before it writes anything, naming the directory."""
        self.s.write("IN/AAA.SDA", b"A release\r\n")
        for error in ("37", "EIO"):  # 37 is ENOLCK
            with self.subTest(error=error):
                # Every flock fails, whatever it locks.
                env = {"TOVAL_FAULT_CALL": "flock", "TOVAL_FAULT_TIMES": "0",
                       "TOVAL_FAULT_ERRNO": error}
                result = h.run_toval(self.s, env=env, preload=[FAULT_LIBRARY])
                self.assertEqual(result.code, 100, result)
                self.assertIn(b"Unable to lock the directory: /tmp/",
                              result.stdout)
                self.assertEqual(self.s.listing("ECHO"), [])


class CheckListsDirectories(HostileCase):
    """--check, as the user who runs toval, tells whether the run can list
    INBOUND and SDN_DIR."""
    INDENT = b"       "
    VERDICT = INDENT + b"Checking every value, whatever the verified mark says....." + CRLF

    def test_listings(self):
        def fails(keyword, path):
            return (self.INDENT + b"Fails: %s cannot be read by this user "
                    b'(%s "%s": Permission denied)' % (keyword, keyword,
                                                       path.encode()) + CRLF)
        note = (self.INDENT + b"Note: SDN_DIR cannot be listed (error 5), "
                b"only files of exact names found" + CRLF)
        cases = (
            (0o755, 0o755, 0, lambda: b""),
            (0o000, 0o755, 100, lambda: fails(b"INBOUND", self.setup.inbound)),
            (0o755, 0o711, 0, lambda: note),
            (0o755, 0o700, 100, lambda: fails(b"SDN_DIR", self.setup.sdn)),
        )
        for inbound_mode, sdn_mode, code, expected in cases:
            with self.subTest(inbound=oct(inbound_mode), sdn=oct(sdn_mode)):
                self.setUp()
                lines = expected()
                self.s.chown_nobody()
                os.chown(self.setup.inbound, 0, 0)
                os.chown(self.setup.sdn, 0, 0)
                os.chmod(self.setup.inbound, inbound_mode)
                os.chmod(self.setup.sdn, sdn_mode)
                result = h.run_toval(self.s, ("--check",), as_nobody=True)
                self.assertEqual(result.code, code, result)
                verdict = result.stdout.split(self.VERDICT, 1)[1]
                self.assertTrue(verdict.startswith(lines), verdict)

    def test_inbound_longer_than_a_search_takes(self):
        inbound = deep_directory(self.s, 74)
        lines = [l for l in self.setup.lines if not l.startswith("INBOUND ")]
        h.make_config(self.s, lines=lines + ["INBOUND " + inbound])
        result = h.run_toval(self.s, ("--check",))
        self.assertEqual(result.code, 100, result)
        self.assertIn(self.INDENT + b"Fails: INBOUND cannot be read by this "
                      b'user (INBOUND "' + inbound.encode() + b'": longer '
                      b"than a search can take)" + CRLF, result.stdout)


if __name__ == "__main__":
    unittest.main()
