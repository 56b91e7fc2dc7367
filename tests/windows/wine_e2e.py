"""Runs the end-to-end tests against toval.exe under Wine.

The tests of tests/e2e run unchanged, with the harness's runner replaced:
the program starts through Wine with the same frozen clock (libfaketime is
preloaded into Wine, whose clock calls it serves) and environment. Runs that
need POSIX permissions (as the unprivileged user) or preload libraries of
their own are skipped; so are the cases named in SKIPPED below, each for
the reason given there.

Usage: wine_e2e.py TOVAL_EXE   (WINEPREFIX and WINEDEBUG pass through)
"""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

EXE = os.path.abspath(sys.argv[1])
os.environ["TOVAL_BINARY"] = EXE

import harness  # noqa: E402  (reads TOVAL_BINARY when imported)

MODULES = ["test_startup", "test_usage", "test_stored", "test_packet",
           "test_crashmail", "test_failures", "test_line_ends", "test_check",
           "test_tic", "test_tic_crashmail"]

# Test ids (or their beginnings) that cannot hold on Windows, and why.
SKIPPED = {
    # Windows finds names without regard to case by itself, so a second
    # spelling of a name is the same file, and a check that no file of
    # another spelling was made cannot hold.

    # The shipped batch step is a POSIX shell script for the Linux program.
    "test_tic.BatchStep": "the batch step runs the Linux program",
}

# A run is tried again when Wine hangs, up to this many times in all.
ATTEMPTS = 3
WINE_TIMEOUT = 20

WINE_SETTINGS = ("WINEPREFIX", "WINEDEBUG", "HOME", "WINELOADER")


def windows_full_path(path):
    """The reading line's form of an absolute path on Wine's Z: drive."""
    return b"Z:" + harness._bytes(path).upper().replace(b"/", b"\\")


def run_under_wine(cwd, args=(), clock=harness.DEFAULT_CLOCK, env=None,
                   path_var=None, as_nobody=False, stdin=None, stdout=None,
                   preload=()):
    if as_nobody:
        raise unittest.SkipTest("needs POSIX permissions")
    if preload:
        raise unittest.SkipTest("needs a preload library of its own")
    if path_var is not None:
        raise unittest.SkipTest("Wine hands the program its own PATH")
    if isinstance(cwd, harness.Scratch):
        cwd = cwd.path
    run_env = {"TZ": "UTC", "PATH": "/usr/bin:/bin",
               "LD_PRELOAD": harness.FAKETIME_LIB, "FAKETIME": clock,
               "NO_FAKE_STAT": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
    run_env.update({k: os.environ[k] for k in WINE_SETTINGS if k in os.environ})
    if env:
        run_env.update(env)
    capture = stdout is None
    for attempt in range(ATTEMPTS):
        start = time.monotonic()
        try:
            proc = subprocess.run(
                ["wine", EXE] + list(args), cwd=cwd, env=run_env,
                stdin=subprocess.DEVNULL if stdin is None else stdin,
                stdout=subprocess.PIPE if capture else stdout,
                stderr=subprocess.PIPE, timeout=WINE_TIMEOUT)
            # The program never ends with 1; Wine does when it fails to
            # start it, now and then, with nothing written.
            if (proc.returncode != 1 or proc.stdout or not capture
                    or attempt + 1 == ATTEMPTS):
                break
            print("note: Wine failed to start the program, run again",
                  file=sys.stderr)
        except subprocess.TimeoutExpired:
            # Wine's start-up now and then waits for ever under a frozen
            # clock; the program itself is done in well under a second.
            if attempt + 1 == ATTEMPTS or not capture:
                raise
            print("note: Wine hung at a start, run again", file=sys.stderr)
    elapsed = time.monotonic() - start
    return harness.Result(proc.returncode, proc.stdout if capture else b"",
                          elapsed, proc.stderr)


harness.run_toval = run_under_wine
harness.full_upper = windows_full_path


def skip_listed(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            skip_listed(test)
            continue
        for start, reason in SKIPPED.items():
            if test.id().startswith(start):
                setattr(test, test._testMethodName,
                        unittest.skip(reason)(getattr(test,
                                                      test._testMethodName)))


def main():
    os.chdir(os.path.join(HERE, "..", "e2e"))
    suite = unittest.TestSuite()
    for name in MODULES:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromName(name))
    skip_listed(suite)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed, %d skipped" % (
        result.testsRun - failed - len(result.skipped), failed,
        len(result.skipped)))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
