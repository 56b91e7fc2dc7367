"""Runs the bundled example with the Linux build and with toval.exe under
Wine, once writing stored messages and once writing a packet, and checks
that both give the same files byte for byte, the same time stamp on the
configuration file, the same exit code and the same console lines, apart
from the reading line, whose path has the Windows form there.

Usage: compare_example.py LINUX_TOVAL TOVAL_EXE
"""

import os
import random
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
CLOCK = "2026-07-06 14:05:09"
READING = re.compile(rb"^       Reading Config File: .*$", re.M)


def prepare(packet):
    """A copy of the example in a fresh directory with an 8.3 name."""
    while True:
        place = "/tmp/TV%06d" % random.randrange(1000000)
        try:
            os.mkdir(place)
            break
        except FileExistsError:
            continue
    for name in ("TOVAL.CFG", "IN", "SDN"):
        source = os.path.join(EXAMPLES, name)
        target = os.path.join(place, name)
        if os.path.isdir(source):
            shutil.copytree(source, target)
        else:
            shutil.copy2(source, target)
    os.mkdir(os.path.join(place, "ECHO"))
    if packet:
        config = os.path.join(place, "TOVAL.CFG")
        with open(config, "rb") as f:
            text = f.read()
        text, count = re.subn(rb"(?m)^;\s*PACKET", b"PACKET", text)
        assert count == 1, "no ;PACKET line in the example"
        stamp = os.stat(config)
        with open(config, "wb") as f:
            f.write(text)
        os.utime(config, (stamp.st_atime, stamp.st_mtime))
    return place


def run(command, cwd):
    env = {"TZ": "UTC", "PATH": "/usr/bin:/bin", "LD_PRELOAD": FAKETIME_LIB,
           "FAKETIME": CLOCK, "NO_FAKE_STAT": "1",
           "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
    env.update({k: os.environ[k] for k in ("WINEPREFIX", "WINEDEBUG", "HOME")
                if k in os.environ})
    proc = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=120)
    return proc.returncode, proc.stdout


def files(place):
    """Every file below `place` with its bytes, and the config's stamp. The
    lock files of the Linux runs are left out: Windows locks by a named
    mutex, which leaves no file."""
    found = {}
    for root, _, names in os.walk(place):
        for name in names:
            if name == ".toval.lock":
                continue
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, place)] = f.read()
    found["TOVAL.CFG stamp"] = int(os.stat(os.path.join(place, "TOVAL.CFG"))
                                   .st_mtime)
    return found


def compare(linux, exe, packet):
    mode = "packet" if packet else "stored messages"
    places = [prepare(packet), prepare(packet)]
    try:
        linux_code, linux_out = run([linux], places[0])
        wine_code, wine_out = run(["wine", exe], places[1])
        problems = []
        if linux_code != 0 or wine_code != 0:
            problems.append("exit codes %d (Linux) and %d (Wine)"
                            % (linux_code, wine_code))
        shown = [READING.sub(b"READING", out) for out in (linux_out, wine_out)]
        if shown[0] != shown[1] or len(READING.findall(wine_out)) != 1:
            problems.append("console differs:\n%r\n%r" % tuple(shown))
        got = [files(place) for place in places]
        if sorted(got[0]) != sorted(got[1]):
            problems.append("files differ: %s and %s"
                            % (sorted(got[0]), sorted(got[1])))
        for name in sorted(set(got[0]) & set(got[1])):
            if got[0][name] != got[1][name]:
                problems.append("%s differs" % name)
        written = [n for n in got[1] if n.startswith("ECHO")]
        if not written:
            problems.append("nothing written to ECHO")
        for problem in problems:
            print("FAIL (%s): %s" % (mode, problem))
        if not problems:
            print("ok (%s): %s the same" % (mode, ", ".join(sorted(written))))
        return not problems
    finally:
        for place in places:
            shutil.rmtree(place, ignore_errors=True)


def main():
    linux, exe = sys.argv[1], os.path.abspath(sys.argv[2])
    results = [compare(linux, exe, packet) for packet in (False, True)]
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
