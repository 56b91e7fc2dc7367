"""End-to-end harness: runs the built toval in scratch directories.

Every run has a frozen clock (libfaketime, TZ=UTC), a minimal environment and
a time limit. Scratch directories get 8.3 names, because the program's
directory searches see no other names.
"""

import atexit
import calendar
import os
import random
import shutil
import subprocess
import tempfile
import time

BINARY = os.environ["TOVAL_BINARY"]

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
DEFAULT_CLOCK = "2026-07-06 14:05:09"
NOBODY = 65534
# The lock file a run keeps in each directory it locks; the listings of
# the tests leave it out.
LOCK_FILE = ".toval.lock"
TIMEOUT = 60
# A build with sanitizers reads its settings from these; they pass through.
SANITIZER_SETTINGS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

CRLF = b"\r\n"
banner_prefix = b"\r\nTOVAL v1.11"
banner_suffix = b"Rev. 07/06/89"

REPORT_TITLE = b"TOVAL - General Failure Error:"
REPORT_TAIL = b"        Please refer to the documentation about this item."
VERIFYING_LINE = b"       Config File updated, Verifying information....."


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


class Scratch:
    """A fresh directory /tmp/TVnnnnnn, removed by cleanup()."""

    def __init__(self):
        while True:
            name = "TV%06d" % random.randrange(1000000)
            path = os.path.join("/tmp", name)
            try:
                os.mkdir(path, 0o755)
                break
            except FileExistsError:
                continue
        os.chmod(path, 0o755)
        self.path = path

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()
        return False

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def write(self, rel, data):
        full = self.join(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(_bytes(data))
        return full

    def read(self, rel):
        with open(self.join(rel), "rb") as f:
            return f.read()

    def exists(self, rel):
        return os.path.lexists(self.join(rel))

    def mkdir(self, rel):
        full = self.join(rel)
        os.makedirs(full, exist_ok=True)
        return full

    def set_stamp(self, rel, y, m, d, H, M, S):
        """Sets the modification time (UTC, the runs' local time)."""
        full = self.join(rel)
        when = calendar.timegm((y, m, d, H, M, S, 0, 0, 0))
        os.utime(full, (os.stat(full).st_atime, when), follow_symlinks=False)

    def stamp(self, rel):
        t = time.gmtime(int(os.stat(self.join(rel)).st_mtime))
        return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)

    def listing(self, rel=""):
        """The names in the directory, the runs' lock file left out."""
        return names_in(self.join(rel) if rel else self.path)

    def tree(self):
        """Every path below the directory with its size, mtime and bytes hash."""
        result = {}
        for root, dirs, files in os.walk(self.path):
            for name in dirs + files:
                if name == LOCK_FILE:
                    continue
                full = os.path.join(root, name)
                rel = os.path.relpath(full, self.path)
                st = os.lstat(full)
                content = None
                if os.path.isfile(full) and not os.path.islink(full):
                    try:
                        with open(full, "rb") as f:
                            content = f.read()
                    except OSError:
                        content = "unreadable"
                result[rel] = (st.st_mode, st.st_size, int(st.st_mtime), content)
        return result

    def chown_nobody(self):
        """Gives the whole tree to the unprivileged user of as_nobody runs."""
        for root, dirs, files in os.walk(self.path):
            for name in dirs + files:
                os.lchown(os.path.join(root, name), NOBODY, NOBODY)
        os.lchown(self.path, NOBODY, NOBODY)

    def cleanup(self):
        if not os.path.isdir(self.path):
            return
        # Files made unreadable or read-only by a test must still go.
        for root, dirs, files in os.walk(self.path):
            for name in dirs:
                try:
                    os.chmod(os.path.join(root, name), 0o755)
                except OSError:
                    pass
        shutil.rmtree(self.path, ignore_errors=True)


def names_in(directory):
    """The sorted names in `directory`, the runs' lock file left out."""
    return sorted(n for n in os.listdir(directory) if n != LOCK_FILE)


class Result:
    """Exit code, standard output bytes and wall time of one run."""

    def __init__(self, code, stdout, elapsed, stderr=b""):
        self.code = code
        self.stdout = stdout
        self.elapsed = elapsed
        self.stderr = stderr

    def __iter__(self):
        return iter((self.code, self.stdout, self.elapsed))

    def __repr__(self):
        return "Result(code=%r, elapsed=%.3f, stdout=%r)" % (
            self.code, self.elapsed, self.stdout)


_nobody_copy = []


def _binary_for_nobody():
    """BINARY, or a copy of it that the unprivileged user can run.

    A build tree under a private home directory is out of reach for that
    user, so the program is copied once to a world-readable place.
    """
    if _nobody_copy:
        return _nobody_copy[0]
    probe = subprocess.run(
        ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
         "--clear-groups", "test", "-x", BINARY])
    if probe.returncode == 0:
        _nobody_copy.append(BINARY)
    else:
        place = tempfile.mkdtemp(prefix="toval-bin-")
        os.chmod(place, 0o755)
        copy = os.path.join(place, "toval")
        shutil.copy2(BINARY, copy)
        os.chmod(copy, 0o755)
        atexit.register(shutil.rmtree, place, True)
        _nobody_copy.append(copy)
    return _nobody_copy[0]


def _toval_command(cwd, args, clock, env, path_var, as_nobody, preload):
    """The command line, its environment and its directory for one run."""
    if isinstance(cwd, Scratch):
        cwd = cwd.path
    faked = {
        "LD_PRELOAD": " ".join(list(preload) + [FAKETIME_LIB]),
        "FAKETIME": clock,
        "NO_FAKE_STAT": "1",
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
    }
    base = {"TZ": "UTC", "PATH": path_var if path_var is not None else "/usr/bin:/bin"}
    base.update({name: os.environ[name] for name in SANITIZER_SETTINGS
                 if name in os.environ})
    if env:
        base.update(env)
    if as_nobody:
        # libfaketime is loaded by env after the user change, so setpriv
        # itself runs unfaked.
        command = (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                    "--clear-groups", "env"]
                   + ["%s=%s" % kv for kv in faked.items()]
                   + [_binary_for_nobody()] + list(args))
        return command, base, cwd
    return [BINARY] + list(args), dict(base, **faked), cwd


def run_toval(cwd, args=(), clock=DEFAULT_CLOCK, env=None, path_var=None,
              as_nobody=False, stdin=None, stdout=None, preload=()):
    """Runs BINARY in cwd with a frozen clock and gives a Result.

    stdout None captures standard output; any other value (a file object or
    descriptor) is handed to the program as it is, and Result.stdout is b"".
    preload names libraries loaded ahead of libfaketime.
    """
    command, run_env, cwd = _toval_command(cwd, args, clock, env, path_var,
                                           as_nobody, preload)
    capture = stdout is None
    start = time.monotonic()
    proc = subprocess.run(
        command, cwd=cwd, env=run_env,
        stdin=subprocess.DEVNULL if stdin is None else stdin,
        stdout=subprocess.PIPE if capture else stdout,
        stderr=subprocess.PIPE, timeout=TIMEOUT)
    elapsed = time.monotonic() - start
    return Result(proc.returncode, proc.stdout if capture else b"", elapsed,
                  proc.stderr)


def full_disk_at_each_write(test, fault_library, make, check):
    """In both modes, runs toval in a fresh scratch from `make(packet)` with
    its nth write failing for want of room, for n = 1, 2, ... until a run
    gets through; `check(s, packet)` tells, after each, what must hold."""
    for packet in (False, True):
        for nth in range(1, 40):
            s = make(packet)
            test.addCleanup(s.cleanup)
            env = {"TOVAL_FAULT_CALL": "write", "TOVAL_FAULT_NTH": str(nth),
                   "TOVAL_FAULT_TIMES": "0", "TOVAL_FAULT_ERRNO": "ENOSPC"}
            result = run_toval(s, env=env, preload=[fault_library])
            with test.subTest(packet=packet, nth=nth):
                check(s, packet)
            s.cleanup()
            if result.code == 0:
                break


def start_toval(cwd, args=(), clock=DEFAULT_CLOCK, env=None, preload=()):
    """Starts BINARY in cwd as run_toval does, without waiting: gives the
    Popen, its standard output and error captured."""
    command, run_env, cwd = _toval_command(cwd, args, clock, env, None,
                                           False, preload)
    return subprocess.Popen(command, cwd=cwd, env=run_env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def config_bytes(*lines):
    """The lines joined with CR LF, with a final CR LF."""
    return b"".join(_bytes(line) + CRLF for line in lines)


VERIFIED_STAMP = (2026, 6, 1, 0, 0, 0)
UNVERIFIED_STAMP = (2026, 6, 1, 12, 0, 0)


def make_config(scratch, rel="TOVAL.CFG", lines=(), verified=True):
    """Writes a configuration file with a verified (or unverified) stamp."""
    full = scratch.write(rel, config_bytes(*lines))
    scratch.set_stamp(rel, *(VERIFIED_STAMP if verified else UNVERIFIED_STAMP))
    return full


class Setup:
    """The paths of a standard_setup: directories, log file, config lines."""

    def __init__(self, **kw):
        self.__dict__.update(kw)


def standard_lines(inbound, sdn, output, logfile, packet=False):
    lines = [
        "SYSOP Ada Lovelace",
        "NET 170",
        "NODE 1",
        "NEXTNET 170",
        "NEXTNODE 2",
        "OUTPUT " + output,
        "LOGFILE " + logfile,
        "INBOUND " + inbound,
        "SDN_DIR " + sdn,
    ]
    if packet:
        lines += ["AREANAME SDN", "ORIGIN Analytical Engine BBS", "PACKET"]
    return lines


def standard_setup(scratch, packet=False, extra_lines=(), verified=True):
    """IN, SDN, ECHO (or OUT) and LOG.TXT under scratch, and a TOVAL.CFG."""
    inbound = scratch.mkdir("IN")
    sdn = scratch.mkdir("SDN")
    output = scratch.mkdir("OUT" if packet else "ECHO")
    logfile = scratch.join("LOG.TXT")
    lines = standard_lines(inbound, sdn, output, logfile, packet) + list(extra_lines)
    config = make_config(scratch, lines=lines, verified=verified)
    return Setup(inbound=inbound, sdn=sdn, output=output, logfile=logfile,
                 config=config, lines=lines, packet=packet)


def reading_line(config_path):
    """The empty line and the reading line of the configuration reader."""
    return CRLF + b"       Reading Config File: " + _bytes(config_path) + CRLF


def scan_line(inbound):
    return b"Checking for .SDA files in: " + _bytes(inbound) + b"\\" + CRLF


def report(message):
    """The five lines of a fatal error report."""
    return (CRLF + REPORT_TITLE + CRLF + b"        " + _bytes(message) + CRLF
            + REPORT_TAIL + CRLF + CRLF)


def after_banner(test, out):
    """Asserts the leading empty line and the banner; gives what follows."""
    test.assertTrue(out.startswith(banner_prefix), out[:80])
    end = out.find(CRLF, 2)
    test.assertNotEqual(end, -1, out[:80])
    test.assertTrue(out[:end].endswith(banner_suffix), out[:end])
    return out[end + 2:]


def full_upper(path):
    """The reading line's form of an absolute path: raised to upper case."""
    return _bytes(path).upper()


def set_dos_attributes(path, value):
    """Writes user.DOSATTRIB as the text "0x.." (value an int, e.g. 0x2).

    Gives False when the file system refuses extended attributes. (The
    setfattr tool would read "-v 0x2" as hex-encoded bytes, not as text.)
    """
    try:
        os.setxattr(path, "user.DOSATTRIB", ("0x%x" % value).encode())
        return True
    except OSError:
        return False
