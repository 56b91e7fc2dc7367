#!/usr/bin/env python3
"""The layer check: every #include "..." of the sources must point along an
arrow of the table below, so that a folder uses only the folders beneath it.

Usage: check_layers.py [ROOT]   (ROOT defaults to the source tree this
script lies in). Prints each include the table does not allow and exits 1;
exits 0 when there is none.
"""
import os
import re
import sys

# The layers from the bottom: support/ (text, paths, byte layouts and the
# DOS-name rules, the same on every system and without a system call),
# platform/ (every call to the operating system and nothing else), core/
# (the run-state record, the run-end exceptions, the console, text files
# and DOS paths), then config/, announce/ and fidonet/ side by side, none
# of them using another, and run/ (the driver, the fatal report, the
# activity log, main) on top. tests/, fuzz/ and bench/ drive the program
# from outside. Each folder may include itself and the folders listed with
# it, nothing else.
_BELOW_SUBSYSTEMS = ["core", "platform", "support"]
_EVERYTHING = ["support", "platform", "core", "config", "announce", "fidonet",
               "run", "tests", "fuzz"]
ALLOWED = {
    "support": [],
    "platform": ["support"],
    "core": ["platform", "support"],
    "config": _BELOW_SUBSYSTEMS,
    "announce": _BELOW_SUBSYSTEMS,
    "fidonet": _BELOW_SUBSYSTEMS,
    "run": ["config", "announce", "fidonet"] + _BELOW_SUBSYSTEMS,
    "tests": _EVERYTHING,
    "fuzz": _EVERYTHING,
    "bench": [],
}

# Unit tests (*_test.cc) beside the code also use the fixtures of tests/.
TEST_FOLDERS = ["tests"]

SOURCE_SUFFIXES = (".cc", ".h", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root):
    """The source files under `root`, relative, '/'-separated; build trees
    and hidden folders left out."""
    found = []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(
            d for d in subdirs
            if not d.startswith((".", "build"))
            and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.relpath(os.path.join(directory, name), root)
                found.append(path.replace(os.sep, "/"))
    return found


def resolve(root, source, included):
    """The included file relative to `root`: a path from the root, or a bare
    name beside the source or among the fixtures of tests/. None when it is
    found nowhere."""
    candidates = [included]
    if "/" not in included:
        candidates = [os.path.dirname(source) + "/" + included,
                      "tests/" + included]
    for candidate in candidates:
        # A header the build makes from a template beside it counts as there.
        for made_from in ("", ".in"):
            if os.path.isfile(os.path.join(root, candidate + made_from)):
                return candidate.lstrip("/")
    return None


def folder_of(path):
    return path.split("/", 1)[0] if "/" in path else ""


def includes_of(root, source):
    """(line number, included path as written) of each #include "..."."""
    with open(os.path.join(root, source), encoding="utf-8",
              errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def problems(root):
    """One line for each include that the table does not allow."""
    found = []
    for source in source_files(root):
        folder = folder_of(source)
        if folder not in ALLOWED:
            found.append("%s: the folder %s/ is in no layer of the table"
                         % (source, folder))
            continue
        allowed = set(ALLOWED[folder]) | {folder}
        if source.endswith("_test.cc"):
            allowed |= set(TEST_FOLDERS)
        for number, written in includes_of(root, source):
            target = resolve(root, source, written)
            where = "%s:%d" % (source, number)
            if target is None:
                found.append('%s: "%s" is found nowhere' % (where, written))
            elif folder_of(target) not in allowed:
                found.append('%s: %s -> %s ("%s") is no arrow of the table'
                             % (where, folder, folder_of(target), written))
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    found = problems(root)
    for line in found:
        print(line)
    if found:
        print("%d include(s) against the layers" % len(found))
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
