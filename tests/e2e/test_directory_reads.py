"""How often a run reads each directory: the inbound, the SDN directory and
the output directory once, however many releases it announces, and a
directory above the configuration named in another case than it is stored
in at most once, however often the path is used."""

import os
import re
import shutil
import subprocess
import unittest

import harness as h

OPEN = re.compile(r'^\d+ +openat\((?:AT_FDCWD|\d+), "([^"]*)", ([^)]*)\) = (\d+)')
READ = re.compile(r"^\d+ +getdents64\((\d+),")


def directory_reads(trace, cwd):
    """How many times each directory was read: opened, then listed."""
    opened = {}  # descriptor -> directory
    reads = {}
    for line in trace:
        opening = OPEN.match(line)
        if opening and "O_DIRECTORY" in opening.group(2) \
                and "O_TMPFILE" not in opening.group(2):
            path = os.path.normpath(os.path.join(cwd, opening.group(1)))
            opened[int(opening.group(3))] = path
            continue
        reading = READ.match(line)
        if reading and int(reading.group(1)) in opened:
            path = opened.pop(int(reading.group(1)))
            reads[path] = reads.get(path, 0) + 1
    return reads


@unittest.skipUnless(shutil.which("strace"), "no strace")
class DirectoryReads(unittest.TestCase):

    def trace(self, packet):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        setup = h.standard_setup(s, packet=packet)
        for stem in ("ALPHA", "BRAVO", "CHARLIE"):
            s.write("IN/%s.SDA" % stem, stem.encode() + b" release\r\n")
            s.write("SDN/%s.SDN" % stem, b"x" * 100)
        # The configuration in a directory stored in lower case, named in
        # upper case: DOS names know no case.
        s.write("conf/toval.cfg", s.read("TOVAL.CFG"))
        s.write("LOG.TXT", b"")  # as the first run left it
        log = s.join("TRACE.TXT")
        quiet = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
                 + ":detect_leaks=0"}
        command, env, cwd = h._toval_command(s, ("/CCONF\\TOVAL.CFG",),
                                             h.DEFAULT_CLOCK, quiet, None,
                                             False, ())
        proc = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e",
                               "trace=openat,getdents64"] + command, cwd=cwd,
                              env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=h.TIMEOUT)
        self.assertEqual(proc.returncode, 0, proc)
        self.assertIn(b"Creating", proc.stdout)
        with open(log) as f:
            reads = directory_reads(f, cwd)
        return reads, s, setup

    def check_each_read_once(self, packet):
        reads, s, setup = self.trace(packet)
        for directory in (setup.inbound, setup.sdn, setup.output):
            self.assertEqual(reads.get(directory, 0), 1, (directory, reads))
        # The stored name of a short DOS name is asked for spelling by
        # spelling; a directory is read for it at most once.
        self.assertLessEqual(reads.get(s.path, 0), 1, reads)

    def test_stored(self):
        self.check_each_read_once(packet=False)

    def test_packet(self):
        self.check_each_read_once(packet=True)


if __name__ == "__main__":
    unittest.main()
