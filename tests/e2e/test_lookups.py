"""What a run asks the system besides reading its directories: a name that
the run's read of the output directory showed missing (a new message's,
the packet's) is not asked for in its spellings while the directory shows
no change since that read (once it changed, as another program may have
made one meanwhile, each spelling is asked when the name is given), a
path typed in lower case and shown in upper case is not looked for
spelling by spelling, and the log's directory is synced only when the run
created the log in it."""

import os
import re
import shutil
import subprocess
import time
import unittest

import harness as h

CALL = re.compile(r'^\d+ +(\w+)\((.*)\) += (-?\d+)')
PATH_ARG = re.compile(r'"([^"]*)"')


def calls(trace):
    """(name, first path argument or None, descriptor argument, result)."""
    for line in trace:
        m = CALL.match(line)
        if not m:
            continue
        name, args, result = m.group(1), m.group(2), int(m.group(3))
        path = PATH_ARG.search(args)
        first = args.split(",")[0].strip()
        yield (name, path.group(1) if path else None,
               int(first) if first.isdigit() else None, result)


def failed_lookups(trace):
    """The paths of the status calls that found nothing."""
    return [path for name, path, _, result in calls(trace)
            if name in ("newfstatat", "statx", "lstat", "stat")
            and result < 0 and path]


def synced_paths(trace, cwd):
    """The paths of the descriptors the run synced, in order."""
    opened = {}
    synced = []
    for name, path, fd, result in calls(trace):
        if name == "openat" and result >= 0 and path is not None:
            opened[result] = os.path.normpath(os.path.join(cwd, path))
        elif name in ("fsync", "fdatasync") and result == 0:
            synced.append(opened.get(fd))
    return synced


@unittest.skipUnless(shutil.which("strace"), "no strace")
class Lookups(unittest.TestCase):

    def run_traced(self, s, args=()):
        # As on a system after its first run, every directory has the lock
        # file a run keeps there: the run changes none of them before its
        # reads. The fixture's directories were changed just now: a change
        # within the system clock's present tick could not be told from a
        # later one, so the run would not trust its read of them.
        for root, _, names in os.walk(s.path):
            if h.LOCK_FILE not in names:
                with open(os.path.join(root, h.LOCK_FILE), "wb"):
                    pass
        time.sleep(0.03)
        log = s.join("TRACE.TXT")
        quiet = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
                 + ":detect_leaks=0"}
        command, env, cwd = h._toval_command(s, args, h.DEFAULT_CLOCK, quiet,
                                             None, False, ())
        proc = subprocess.run(["strace", "-f", "-qq", "-o", log] + command,
                              cwd=cwd, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=h.TIMEOUT)
        self.assertEqual(proc.returncode, 0, proc)
        with open(log) as f:
            trace = f.readlines()
        os.remove(log)
        return proc.stdout, trace, cwd

    def scratch(self, releases=("ALPHA", "BRAVO", "CHARLIE"), packet=False):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        setup = h.standard_setup(s, packet=packet)
        for stem in releases:
            s.write("IN/%s.SDA" % stem, stem.encode() + b" release\r\n")
        return s, setup

    def test_new_message_names(self):
        # (what the area holds, the names the releases take, the names
        # never asked for): a name above the highest the read saw needs no
        # asking, neither when it is chosen nor when it is given; one at or
        # below it is asked, and one held by another entry is passed over.
        cases = [
            ({"1.MSG": "file", "2.msg": "file"}, ["3.MSG", "4.MSG", "5.MSG"],
             ["3.MSG", "4.MSG", "5.MSG"]),
            ({"1.MSG": "file", "4.MSG": "directory"},
             ["2.MSG", "3.MSG", "5.MSG"], ["5.MSG"]),
        ]
        for area, taken, unasked in cases:
            with self.subTest(area=area):
                s, setup = self.scratch()
                for name, kind in area.items():
                    if kind == "directory":
                        s.mkdir("ECHO/" + name)
                    else:
                        s.write("ECHO/" + name, b"\0" * 190)
                out, trace, _ = self.run_traced(s)
                new = sorted(set(s.listing("ECHO")) - set(area))
                self.assertEqual(new, sorted(taken))
                self.assertEqual(out.count(b"Creating EchoMsg"), 3, out)
                asked = [os.path.basename(p).upper()
                         for p in failed_lookups(trace)]
                for name in unasked:
                    self.assertNotIn(name, asked)
                if "2.MSG" in taken:
                    self.assertIn("2.MSG", asked)

    def test_packet_name(self):
        # The one read of the packet directory answers for the packet's name
        # in every spelling and finds the temporary name a killed run left.
        # Removing that changes the directory after the read: the name is
        # then asked for in each of its eight spellings once, when it is
        # given; else never.
        for stale, spellings_asked in ((True, 8), (False, 0)):
            with self.subTest(stale=stale):
                s, setup = self.scratch(packet=True)
                if stale:
                    s.write("OUT/TOVAL$01.TMP", b"half a packet")
                out, trace, _ = self.run_traced(s)
                self.assertEqual(len([n for n in s.listing("OUT")
                                      if n.upper().endswith(".PKT")]), 1)
                self.assertFalse(s.exists("OUT/TOVAL$01.TMP"))
                asked = [p for p in failed_lookups(trace)
                         if p.upper().endswith(".PKT")]
                self.assertEqual(len(asked), spellings_asked, asked)

    def test_lower_case_directories(self):
        # Directories and the log in lower case, as the README's Debian
        # paths are: the new names (two messages, or the packet) are asked
        # for in no spelling, and no configured directory in another case.
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = h.Scratch()
                self.addCleanup(s.cleanup)
                inbound, sdn = s.mkdir("spool/inb"), s.mkdir("files/sdn")
                output = s.mkdir("spool/out" if packet else "msg/sdnfiles")
                lines = h.standard_lines(inbound, sdn, output,
                                         s.join("log/toval.log"), packet)
                s.mkdir("log")
                s.write("log/toval.log", b"")
                h.make_config(s, lines=lines)
                for stem in ("ALPHA", "BRAVO"):
                    s.write("spool/inb/%s.SDA" % stem, b"release\r\n")
                out, trace, _ = self.run_traced(s)
                self.assertEqual(out.count(b"Adding: " if packet
                                           else b"Creating EchoMsg"), 2, out)
                missed = failed_lookups(trace)
                self.assertEqual(
                    [p for p in missed
                     if p.upper().endswith((".MSG", ".PKT"))
                     or os.path.basename(p).upper() in
                     ("SPOOL", "INB", "OUT", "MSG", "SDNFILES", "FILES",
                      "SDN", "LOG", "TOVAL.LOG")], [])

    def test_typed_lower_case_paths(self):
        # The configuration named by its path as typed (lower case, as the
        # README writes it), and by the default name in the current
        # directory: shown in upper case either way, and no directory of
        # the path is looked for in another spelling.
        for typed in (True, False):
            with self.subTest(typed=typed):
                s, setup = self.scratch(releases=("ALPHA",))
                s.write("conf/toval.cfg", s.read("TOVAL.CFG"))
                args = ("/C" + s.join("conf/toval.cfg"),) if typed else ()
                out, trace, cwd = self.run_traced(s, args)
                shown = (s.join("conf/toval.cfg") if typed
                         else os.path.join(cwd, "TOVAL.CFG")).upper()
                self.assertIn(h.reading_line(shown), out)
                directories = os.path.dirname(shown).split("/")
                spelled = {"/".join(directories[:n]).upper()
                           for n in range(2, len(directories) + 1)}
                missed = [p for p in failed_lookups(trace)
                          if p.upper() in spelled]
                self.assertEqual(missed, [])

    def test_log_directory_synced_only_for_a_new_log(self):
        for log_before in (True, False):
            with self.subTest(log_before=log_before):
                s, setup = self.scratch(releases=("ALPHA",))
                if log_before:
                    s.write("LOG.TXT", b"")
                elif s.exists("LOG.TXT"):
                    os.remove(s.join("LOG.TXT"))
                _, trace, cwd = self.run_traced(s)
                synced = synced_paths(trace, cwd)
                self.assertIn(os.path.normpath(setup.logfile), synced)
                self.assertIn(os.path.normpath(setup.output), synced)
                log_dir = os.path.normpath(os.path.dirname(setup.logfile))
                self.assertEqual(log_dir in synced, not log_before, synced)


if __name__ == "__main__":
    unittest.main()
