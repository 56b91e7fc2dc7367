#!/usr/bin/env python3
"""Writes cmake/hot-functions.txt: the functions of toval that the
benchmark's runs execute, one mangled name a line, which the link puts side
by side (lld's --symbol-ordering-file), so that a short run touches a few
pages of the program's code instead of every page.

    bench/hot_functions.py BUILD/toval [--root DIR]

BUILD/toval: a toval built as the package builds it, not stripped (the
names are read from its symbol table). Each case of the quick benchmark
runs once under callgrind (valgrind must be installed); the list is sorted
by name, so that a change of code shows as a small change of the list. A
name the code no longer has is left out by the link without a word; run
this again when the code a run executes has changed much.
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                   "cmake", "hot-functions.txt")


def executed(binary, case, profile):
    """The functions of `binary` a run in `case` executes."""
    case.reset()
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                    "--compress-strings=no", "--compress-pos=no",
                    "--callgrind-out-file=" + profile, binary],
                   cwd=case.cwd, capture_output=True, check=True)
    case.reset()
    names, obj = set(), None
    real = os.path.realpath(binary)
    for line in open(profile, errors="replace"):
        if line.startswith("ob="):
            obj = line[3:].strip()
        elif line.startswith("fn=") and obj and os.path.realpath(obj) == real:
            names.add(line[3:].strip())
    return names


def defined_functions(binary):
    listing = subprocess.run(["nm", "--defined-only", binary],
                             capture_output=True, text=True,
                             check=True).stdout
    return {fields[2] for fields in (line.split() for line in
                                     listing.splitlines())
            if len(fields) == 3 and fields[1] in "tTwW"}


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("binary")
    p.add_argument("--root", default="/tmp/TVBENCH")
    args = p.parse_args()
    cases = bench.build_layout(args.root, False)[0]
    hot = set()
    with tempfile.TemporaryDirectory() as scratch:
        for name, case in cases.items():
            hot |= executed(args.binary, case,
                            os.path.join(scratch, name.replace(" ", "_")))
        for leftover in glob.glob(os.path.join(scratch, "*")):
            os.remove(leftover)
    hot &= defined_functions(args.binary)
    with open(OUT, "w") as f:
        f.writelines(name + "\n" for name in sorted(hot))
    print("%d functions in %s" % (len(hot), os.path.relpath(OUT)))


if __name__ == "__main__":
    main()
