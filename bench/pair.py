"""Interleaved runs of a few programs in one case of the benchmark, for
weighing one change at a time: the case's own reset before and after each
run, the order rotated each round, medians and the median of the
round-by-round differences to the last program named.

    bench/pair.py [--root DIR] [--full] [--rounds N] CASE PROGRAM...

CASE is a case of bench.py ("growth 1", "packet 2", "empty", ...); each
PROGRAM is a command line, split at blanks, run in the case's directory
(so a toval, the floor or the limit program takes the case's TOVAL.CFG).
The directories are laid out as bench.py lays them out; a layout of the
other size is made anew. Nothing is checked: run bench/run.sh --smoke for
that.
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--root", default="/tmp/TVBENCH")
    p.add_argument("--full", action="store_true")
    p.add_argument("--rounds", type=int, default=40)
    p.add_argument("--launch", required=True)
    p.add_argument("case")
    p.add_argument("programs", nargs="+")
    args = p.parse_args()
    cases = bench.build_layout(args.root, args.full)[0]
    case = cases[args.case]
    out_path = os.path.join(args.root, "STDOUT.TXT")
    walls = {program: [] for program in args.programs}
    for r in range(args.rounds):
        shift = r % len(args.programs)
        for program in args.programs[shift:] + args.programs[:shift]:
            case.reset()
            m = bench.launch(args.launch, program.split(), case.cwd, out_path)
            case.reset()
            walls[program].append(m["wall_us"] / 1000.0)
    base = args.programs[-1]
    for program in args.programs:
        line = "%9.3f ms  %s" % (statistics.median(walls[program]), program)
        if program != base:
            line += "   (%+.3f ms against the last, %.3f of it)" % (
                statistics.median([a - b for a, b in
                                   zip(walls[program], walls[base])]),
                statistics.median(walls[program]) /
                statistics.median(walls[base]))
        print(line)


if __name__ == "__main__":
    main()
