#!/usr/bin/env python3
"""Whole-process benchmark of toval against the floor and limit programs.

Called by bench/run.sh, which builds the binaries first:
    bench.py --toval BIN [--toval-static BIN] --floor BIN --limit BIN
             --launch BIN [--full] [--rounds N] [--root DIR] [--smoke]

--toval is the program as users get it (the package's build); every target
is measured on it. --toval-static, a wholly static build, is timed beside
it as an extra column.

The floor follows the announcement steps as written, listing every
directory afresh for each release; the limit does the least I/O any correct
run can do, reading each directory once. Both make their output durable as
toval does; "floor -n" is the floor without locks and syncs, and /bin/true
the cost of starting a process at all.

Scenarios (directories under --root, all with 8.3 names):
  typical  5 releases, inbound of 500 other files, SDN directory of 250,
           area of 5,000 messages; stored and packet mode
  empty    the same directories without .SDA files: start-up and scan
  growth   1, 10, 100 (and with --full 1,000) releases in an inbound of
           10,000 files (quick: 2,000), SDN directory of 2,500 (500) and
           area of 20,000 messages (4,000); stored mode
  session  1 and 2 releases in the growth directories, stored mode (the
           growth cases "growth 1" and "growth 2") and packet mode into an
           empty packet directory ("packet 1", "packet 2"): the run a
           mailer starts after every session
  log in output  "packet 1" with the log in the packet directory: timed
           with the rest, so that a program that locks one directory twice
           shows
  huge     1 release in an inbound of 1,000,000 other names: peak memory
           only, a few checked runs outside the rounds (not with --smoke)
  digest   1,000 releases in one run with DIGEST and MAXMSGSIZE 30000 (a
           few dozen parts), against the same directories without
           releases: peak memory and the cost per release, a few checked
           runs outside the rounds (one with --smoke)

Every run starts from the same state (new output moved aside, log cut back,
verified mark of the configuration restored) and is checked afterwards:
exit code, the new message files with their headers, rows and endings,
one log line each; the limit's output passes the same checks as toval's,
the floor's only the count of files and log lines. A failed check ends the
benchmark with exit code 1.
"""

import argparse
import calendar
import os
import random
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from fido_parse import parse_packet, parse_stored  # noqa: E402

CRLF = b"\r\n"
VERIFIED = calendar.timegm((2026, 6, 1, 0, 0, 0, 0, 0, 0))
LOG_HISTORY = b"".join(b"* 05 Jul 23:%02d:00  TOVAL - earlier line\r\n" % m
                       for m in range(40))
LETTERS = "ABCDEFGHIJKLMNOP"
CPS = (112.95, 227.87, 945.17)
TIME_FIELD = re.compile(rb"(\d+\.\d\d) *")


class CheckFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise CheckFailed(what)


# ---------------------------------------------------------------- layout

def release_name(i):
    """RxxxZZ: the first four characters differ, so the search pattern
    Rxxx*.SDN of one release matches none of another's files."""
    stem = "R" + "".join(LETTERS[(i >> s) & 15] for s in (8, 4, 0))
    return stem + "ZZ"


def release_files(i):
    """(inbound files, SDN directory files) of release i with sizes."""
    name = release_name(i)
    inbound = [(name + ".SDN", 20000 + 7919 * i % 900000)]
    sdn = [(name[:5] + "1.SDN", 15000 + 104729 * i % 800000)] if i % 2 else []
    return inbound, sdn


def sda_text(i):
    return (b"RELEASE %d - a program for the benchmark  FREEWARE\r\n" % i
            + b"".join(b"Line %d of the description of release %d.\r\n"
                       % (k, i) for k in range(8)))


def other_inbound_name(k):
    kind = k % 8
    if kind in (0, 1):
        return "F%07d.%s" % (k, ("ZIP", "ARJ", "LZH")[k % 3])
    if kind == 2:
        return "T%07d.TIC" % k
    if kind in (3, 4):
        return "%08X.%s%d" % (k, ("MO", "TU", "WE", "TH")[k % 4], k % 10)
    if kind == 5:
        return "Long file name number %d.tar.gz" % k
    if kind == 6:
        return "f%07d.zip" % k
    return "%08X.PKT" % (0x10000000 + k)


def make_file(path, size):
    with open(path, "wb") as f:
        if size:
            f.truncate(size)


def fill_inbound(path, releases, total, with_sda=True):
    os.makedirs(path, exist_ok=True)
    count = 0
    for i in range(releases):
        files, _ = release_files(i)
        for name, size in files:
            make_file(os.path.join(path, name), size)
            count += 1
        make_file(os.path.join(path, release_name(i) + ".TIC"), 400)
        count += 1
        if with_sda:
            with open(os.path.join(path, release_name(i) + ".SDA"), "wb") as f:
                f.write(sda_text(i))
        count += 1  # the inbound keeps its size without the .SDA files
    for k in range(max(0, total - count)):
        make_file(os.path.join(path, other_inbound_name(k)), 1000 + 37 * k)


def fill_sdn(path, releases, total):
    os.makedirs(path, exist_ok=True)
    count = 0
    for i in range(releases):
        for name, size in release_files(i)[1]:
            make_file(os.path.join(path, name), size)
            count += 1
    for k in range(max(0, total - count)):
        make_file(os.path.join(path, "Q%07d.SDN" % k), 5000 + 11 * k)


def fill_area(path, messages):
    os.makedirs(path, exist_ok=True)
    body = b"\0" * 190 + b"AREA: SDNANN\r\nAn earlier message.\r\n\0"
    for n in range(1, messages + 1):
        with open(os.path.join(path, "%d.MSG" % n), "wb") as f:
            f.write(body)


def config_lines(inbound, sdn, output, log, packet):
    lines = ["SYSOP Ada Lovelace", "NET 170", "NODE 1", "NEXTNET 170",
             "NEXTNODE 2", "OUTPUT " + output, "LOGFILE " + log,
             "INBOUND " + inbound, "SDN_DIR " + sdn, "AREANAME SDNANN",
             "ORIGIN Benchmark BBS"]
    if packet:
        lines.append("PACKET")
    return b"".join(line.encode() + CRLF for line in lines)


class Case:
    """One directory to run in: its configuration and what a run makes."""

    moved = 0

    def __init__(self, root, name, inbound, sdn, output, releases, messages,
                 packet, log=None):
        self.cwd = os.path.join(root, name)
        self.inbound, self.sdn, self.output = inbound, sdn, output
        self.releases, self.messages, self.packet = releases, messages, packet
        self.config = os.path.join(self.cwd, "TOVAL.CFG")
        self.log = log or os.path.join(self.cwd, "LOG.TXT")
        self.trash = os.path.join(root, "TRASH")
        os.makedirs(self.cwd, exist_ok=True)
        os.makedirs(self.trash, exist_ok=True)
        with open(self.config, "wb") as f:
            f.write(config_lines(inbound, sdn, output, self.log, packet))
        # Cases share directories: what is there now is the starting state.
        # toval's lock file stays from run to run, as it does on a system.
        self.kept = (set(os.listdir(self.output))
                     | {os.path.basename(self.log), ".toval.lock"})

    def reset(self):
        # New output is moved aside, not deleted: files deleted just before
        # a run make the file system's inode allocation slow during it.
        for name in set(os.listdir(self.output)) - self.kept:
            Case.moved += 1
            os.rename(os.path.join(self.output, name),
                      os.path.join(self.trash, "%d.OLD" % Case.moved))
        with open(self.log, "wb") as f:
            f.write(LOG_HISTORY)
        os.utime(self.config, (VERIFIED, VERIFIED))

    def new_files(self):
        return sorted(set(os.listdir(self.output)) - self.kept)


def build_layout(root, full):
    grow_in, grow_sdn, grow_area = ((10000, 2500, 20000) if full
                                    else (2000, 500, 4000))
    sizes = [1, 10, 100, 1000] if full else [1, 10, 100]
    marker = os.path.join(root, "LAYOUT.TXT")
    inbounds = sorted({0, 1, 2} | set(sizes))
    wanted = "5 %d %d %d %s\n" % (grow_in, grow_sdn, grow_area, sizes)
    typ = os.path.join(root, "TYP")
    gro = os.path.join(root, "GRO")
    fresh = not (os.path.exists(marker) and open(marker).read() == wanted)
    if fresh:
        # The huge inbound takes long to make and is the same in both modes.
        os.makedirs(root, exist_ok=True)
        for name in set(os.listdir(root)) - {"BIG"}:
            subprocess.run(["rm", "-rf", os.path.join(root, name)],
                           check=True)
        fill_inbound(os.path.join(typ, "IN"), 5, 515)
        fill_inbound(os.path.join(typ, "IN0"), 5, 515, with_sda=False)
        fill_sdn(os.path.join(typ, "SDN"), 5, 250)
        fill_area(os.path.join(typ, "ECHO"), 5000)
        os.makedirs(os.path.join(typ, "OUT"))
        fill_sdn(os.path.join(gro, "SDN"), max(sizes), grow_sdn)
        fill_area(os.path.join(gro, "ECHO"), grow_area)
        os.makedirs(os.path.join(gro, "OUT"))
        os.makedirs(os.path.join(gro, "LO"))
        for n in inbounds:
            fill_inbound(os.path.join(gro, "IN%d" % n), max(n, 1), grow_in,
                         with_sda=n > 0)
    else:
        # A run broken off may have left new output behind.
        for area, count in ((os.path.join(typ, "ECHO"), 5000),
                            (os.path.join(gro, "ECHO"), grow_area),
                            (os.path.join(typ, "OUT"), 0),
                            (os.path.join(gro, "OUT"), 0),
                            (os.path.join(gro, "LO"), 0)):
            keep = {"%d.MSG" % n for n in range(1, count + 1)} | {"LOG.TXT"}
            for name in set(os.listdir(area)) - keep:
                os.remove(os.path.join(area, name))
    t = lambda *p: os.path.join(typ, *p)  # noqa: E731
    g = lambda *p: os.path.join(gro, *p)  # noqa: E731
    cases = {
        "typical stored": Case(root, "TYP/ST", t("IN"), t("SDN"), t("ECHO"),
                               5, 5000, False),
        "typical packet": Case(root, "TYP/PK", t("IN"), t("SDN"), t("OUT"),
                               5, 0, True),
        "empty": Case(root, "TYP/EM", t("IN0"), t("SDN"), t("ECHO"), 0, 5000,
                      False),
        "growth 0": Case(root, "GRO/C0", g("IN0"), g("SDN"), g("ECHO"), 0,
                         grow_area, False),
    }
    for n in sorted(set(sizes) | {2}):
        cases["growth %d" % n] = Case(root, "GRO/C%d" % n, g("IN%d" % n),
                                      g("SDN"), g("ECHO"), n, grow_area,
                                      False)
    for n in (1, 2):
        cases["packet %d" % n] = Case(root, "GRO/P%d" % n, g("IN%d" % n),
                                      g("SDN"), g("OUT"), n, 0, True)
    cases["log in output"] = Case(root, "GRO/LO1", g("IN1"), g("SDN"),
                                  g("LO"), 1, 0, True, g("LO", "LOG.TXT"))
    if fresh:
        with open(marker, "w") as f:
            f.write(wanted)
    return cases, sizes, (grow_in, grow_sdn, grow_area)


HUGE_NAMES = 1000000


def huge_case(root, grow_area):
    """The case of 1 release among 1,000,000 other inbound names, made once
    (it takes a minute) and kept across layouts."""
    big = os.path.join(root, "BIG")
    marker = os.path.join(big, "LAYOUT.TXT")
    wanted = "%d\n" % HUGE_NAMES
    if not (os.path.exists(marker) and open(marker).read() == wanted):
        subprocess.run(["rm", "-rf", big], check=True)
        inbound = os.path.join(big, "IN")
        fill_inbound(inbound, 1, 3)
        flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
        for k in range(HUGE_NAMES):
            os.close(os.open(os.path.join(inbound, other_inbound_name(k)),
                             flags))
        with open(marker, "w") as f:
            f.write(wanted)
    gro = os.path.join(root, "GRO")
    return Case(root, "BIG/C1", os.path.join(big, "IN"),
                os.path.join(gro, "SDN"), os.path.join(gro, "ECHO"), 1,
                grow_area, False)


DIGEST_RELEASES = 1000
DIGEST_LINES = b"DIGEST\r\nMAXMSGSIZE 30000\r\n"


def digest_cases(root):
    """(the digest of 1,000 releases, the same directories without
    releases): an inbound of the releases alone, their SDN directory, an
    empty area; made once and kept across layouts."""
    dig = os.path.join(root, "DIG")
    marker = os.path.join(dig, "LAYOUT.TXT")
    wanted = "%d\n" % DIGEST_RELEASES
    if not (os.path.exists(marker) and open(marker).read() == wanted):
        subprocess.run(["rm", "-rf", dig], check=True)
        fill_inbound(os.path.join(dig, "IN"), DIGEST_RELEASES,
                     DIGEST_RELEASES)
        os.makedirs(os.path.join(dig, "IN0"))
        fill_sdn(os.path.join(dig, "SDN"), DIGEST_RELEASES, DIGEST_RELEASES)
        os.makedirs(os.path.join(dig, "ECHO"))
        with open(marker, "w") as f:
            f.write(wanted)
    cases = []
    for name, inbound, n in (("C1000", "IN", DIGEST_RELEASES),
                             ("C0", "IN0", 0)):
        case = Case(root, "DIG/" + name, os.path.join(dig, inbound),
                    os.path.join(dig, "SDN"), os.path.join(dig, "ECHO"), n,
                    0, False)
        with open(case.config, "ab") as f:
            f.write(DIGEST_LINES)
        cases.append(case)
    return cases


def check_digest(case, code, stdout):
    """The digest's parts: numbered N.MSG files whose subjects count the
    releases and number the parts, holding every release once and in
    order, the totals line at the end; a log line for each release and
    each part."""
    check(code == 0, "digest exit code %d" % code)
    new = sorted(case.new_files(), key=lambda n: int(n.split(".")[0]))
    n = case.releases
    lines = log_lines(case)
    if n == 0:
        check(new == [] and lines == [], "digest of no release")
        return
    check(len(new) >= 2, "digest parts %r" % new)
    check(len(lines) == n + len(new), "digest log lines %d" % len(lines))
    seen = []
    for number, name in enumerate(new, 1):
        with open(os.path.join(case.output, name), "rb") as f:
            msg = parse_stored(f.read())
        want = b"New files (%d)" % n + (b" #%d" % number if number > 1
                                         else b"")
        check(msg["subject"] == want, "subject %r" % msg["subject"])
        check(msg["lines"][0] == b"AREA: SDNANN", "digest area line")
        text = msg["text"]
        check(len(text[:text.index(b"\r\n--- TOVAL")]) + 2 <= 30000,
              "part %d larger than MAXMSGSIZE" % number)
        seen += re.findall(rb"^RELEASE (\d+) - ", text, re.M)
    check(seen == [b"%d" % i for i in range(n)], "releases of the digest")
    check(b"\r\n%d releases, " % n in text, "totals line")


def measure_digest(args, cases, runs=3):
    """Checked runs of the digest and of its directories without releases,
    one after the other."""
    samples = {case.releases: [] for case in cases}
    out_path = os.path.join(args.root, "STDOUT.TXT")
    for _ in range(runs):
        for case in cases:
            case.reset()
            m = launch(args.launch, [args.toval], case.cwd, out_path)
            with open(out_path, "rb") as f:
                stdout = f.read()
            try:
                check_digest(case, m["exit"], stdout)
            except CheckFailed as failure:
                raise CheckFailed("digest %d: %s" % (case.releases, failure))
            finally:
                case.reset()
            samples[case.releases].append(m)
    return samples


# ---------------------------------------------------------------- checks

def expected_rows(i):
    inbound, sdn = release_files(i)
    return inbound + sdn


def check_row(line, name, size):
    head = b"   " + name.encode().ljust(15) + str(size).encode().ljust(7)
    head += b" Bytes      "
    check(line.startswith(head), "row %r, expected %r" % (line, head))
    rest = line[len(head):]
    check(len(rest) == 33, "row times %r" % rest)
    for k, cps in enumerate(CPS):
        field = rest[11 * k:11 * (k + 1)]
        m = TIME_FIELD.fullmatch(field)
        check(m is not None, "time field %r" % field)
        check(abs(float(m.group(1)) - size / cps / 60) < 0.006,
              "time %r for %d bytes" % (field, size))


def check_lines(lines, i):
    check(lines[0] == b"AREA: SDNANN", "area line %r" % lines[0])
    rows = expected_rows(i)
    got = lines[4:4 + len(rows)]
    check(len(got) == len(rows), "rows of release %d" % i)
    for line, (name, size) in zip(got, rows):
        check_row(line, name, size)
    check(lines[4 + len(rows)].startswith(b"   ----"), "table end")
    description = sda_text(i).split(CRLF)[:-1]
    check(description[0] in lines and description[-1] in lines,
          "description of release %d" % i)
    check(lines[-2].startswith(b"--- TOVAL"), "tear line %r" % lines[-2])
    check(lines[-1].startswith(b" * Origin: Benchmark BBS"), "origin line")


def log_lines(case):
    with open(case.log, "rb") as f:
        data = f.read()
    check(data.startswith(LOG_HISTORY), "log history kept")
    new = data[len(LOG_HISTORY):]
    check(new == b"" or new.endswith(CRLF), "log ends in CR LF")
    return new.split(CRLF)[:-1] if new else []


def check_toval(case, code, stdout):
    check(code == 0, "exit code %d" % code)
    check(b"Checking for .SDA files in: " in stdout, "scan line")
    new = case.new_files()
    lines = log_lines(case)
    n = case.releases
    if case.packet:
        check(len(new) == (1 if n else 0), "packet files %r" % new)
        check(len(lines) == n + (1 if n else 0), "log lines %d" % len(lines))
        if n:
            with open(os.path.join(case.output, new[0]), "rb") as f:
                packet = parse_packet(f.read())
            check(len(packet["messages"]) == n, "packed messages")
            for i, msg in enumerate(packet["messages"]):
                check_lines(msg["lines"], i)
        return
    want = sorted("%d.MSG" % (case.messages + 1 + i) for i in range(n))
    check(new == want, "new messages %r" % new[:5])
    check(len(lines) == n, "log lines %d, expected %d" % (len(lines), n))
    for i in range(n):
        number = case.messages + 1 + i
        check(b"TOVAL - Creating " in lines[i] and
              lines[i].endswith(b"\\%d.MSG  (%s.SDA)"
                                % (number, release_name(i).encode())),
              "log line %r" % lines[i])
        with open(os.path.join(case.output, "%d.MSG" % number), "rb") as f:
            msg = parse_stored(f.read())
        check(msg["from"] == b"Ada Lovelace" and msg["to"] == b"All",
              "header of %d.MSG" % number)
        check(msg["subject"] == sda_text(i).split(CRLF)[0][:71],
              "subject of %d.MSG" % number)
        check_lines(msg["lines"], i)


def check_floor(case, code, stdout):
    check(code == 0, "floor exit code %d" % code)
    new = case.new_files()
    lines = log_lines(case)
    n = case.releases
    check(len(lines) == n, "floor log lines")
    if case.packet:
        check(len(new) == (1 if n else 0), "floor packet")
    else:
        want = sorted("%d.MSG" % (case.messages + 1 + i) for i in range(n))
        check(new == want, "floor messages %r" % new[:5])


def check_true(case, code, stdout):
    check(code == 0, "true exit code")


# ---------------------------------------------------------------- runs

def launch(launcher, command, cwd, out_path):
    result = subprocess.run([launcher, out_path] + command, cwd=cwd,
                            capture_output=True, check=True)
    fields = dict(item.split(b"=") for item in result.stdout.split())
    return {k.decode(): int(v) for k, v in fields.items()}


def run_cell(args, cases, cell):
    case_name, program = cell
    case = cases[case_name]
    command, checker = {
        "toval": ([args.toval], check_toval),
        "toval static": ([args.toval_static], check_toval),
        "floor": ([args.floor], check_floor),
        "floor -n": ([args.floor, "-n"], check_floor),
        "limit": ([args.limit], check_toval),
        "true": (["/bin/true"], check_true),
    }[program]
    case.reset()
    out_path = os.path.join(args.root, "STDOUT.TXT")
    m = launch(args.launch, command, case.cwd, out_path)
    with open(out_path, "rb") as f:
        stdout = f.read()
    try:
        checker(case, m["exit"], stdout)
    except CheckFailed as failure:
        raise CheckFailed("%s / %s: %s" % (case_name, program, failure))
    finally:
        case.reset()
    return m


def round_order(cells, r):
    """The cells of round `r`: the cells of one case one after another, so
    that a ratio within the round compares runs under the same load; the
    programs of a case each in turn first, as the first one runs after
    another case's directories were used; the cases in an order of their
    own each round."""
    groups = {}
    for cell in cells:
        groups.setdefault(cell[0], []).append(cell)
    names = list(groups)
    random.Random(r).shuffle(names)
    order = []
    for name in names:
        group = groups[name]
        shift = r % len(group)
        order += group[shift:] + group[:shift]
    return order


def measure(args, cases, cells):
    samples = {cell: [] for cell in cells}
    total = args.warmup + args.rounds
    for r in range(total):
        for cell in round_order(cells, r):
            m = run_cell(args, cases, cell)
            if r >= args.warmup:
                samples[cell].append(m)
        print("  round %d/%d%s" % (r + 1, total,
                                   " (warm-up)" if r < args.warmup else ""),
              file=sys.stderr, flush=True)
    return samples


# ---------------------------------------------------------------- report

def ms(us):
    return us / 1000.0


def med(values):
    return statistics.median(values)


def wall(samples, cell):
    return med([m["wall_us"] for m in samples[cell]])


def cpu(samples, cell):
    return med([m["user_us"] + m["sys_us"] for m in samples[cell]])


def paired(samples, a, b, key=lambda m: m["wall_us"]):
    """Median of the round-by-round differences a - b."""
    return med([key(x) - key(y) for x, y in zip(samples[a], samples[b])])


def paired_ratio(samples, a, b):
    """Median of the round-by-round ratios a / b of wall times. The cells of
    one case run one after another in every round, so a ratio taken within
    a round does not move with the load the machine has at the time."""
    return med([x["wall_us"] / y["wall_us"]
                for x, y in zip(samples[a], samples[b])])


SESSIONS = (("1 release, stored", "growth 1"),
            ("2 releases, stored", "growth 2"),
            ("1 release, packet", "packet 1"),
            ("2 releases, packet", "packet 2"))
YARDSTICKS = ("toval", "floor", "limit")


def figures(samples, sizes, programs):
    """(label, {program: ms}) for every figure of toval, with the floor's
    and the limit's (and the static toval's when there is one): whole runs
    by their median wall time, costs per announcement or release by the
    median difference to the run of the same directories without
    releases."""
    rows = []

    def whole(label, case):
        v = {p: ms(wall(samples, (case, p))) for p in programs}
        for p in ("floor", "limit"):
            v["/" + p] = paired_ratio(samples, (case, "toval"), (case, p))
        v["limit/floor"] = paired_ratio(samples, (case, "limit"),
                                        (case, "floor"))
        if "toval static" in programs:
            v["static/limit"] = paired_ratio(samples, (case, "toval static"),
                                             (case, "limit"))
        rows.append((label, v))

    def per(label, case, base, n):
        v = {p: ms(paired(samples, (case, p), (base, p))) / n
             for p in programs}
        for p in ("floor", "limit"):
            v["/" + p] = v["toval"] / v[p]
        v["limit/floor"] = v["limit"] / v["floor"]
        if "toval static" in programs:
            v["static/limit"] = v["toval static"] / v["limit"]
        rows.append((label, v))

    for mode in ("stored", "packet"):
        whole("typical %s run" % mode, "typical " + mode)
        per("typical %s, per announcement" % mode, "typical " + mode,
            "empty", 5)
    whole("empty run", "empty")
    whole("empty run, growth directories", "growth 0")
    for label, case in SESSIONS:
        whole("session, %s" % label, case)
    whole("session, 1 release, packet, log in the packet directory",
          "log in output")
    for n in sizes:
        per("per release at %d releases" % n, "growth %d" % n, "growth 0", n)
    return rows


def peak_rss(samples, program, extra):
    """The largest peak RSS of the program's runs, in KiB."""
    return max([m["maxrss_kb"] for cell in samples if cell[1] == program
                for m in samples[cell]] +
               [m["maxrss_kb"] for m in extra.get(program, [])])


def digest_targets(target, digest, per_release_at_top, top):
    """The digest's targets: its peak memory, and its cost per release
    against the floor's per release at the top growth size, as the growth
    case's target has it. No limit program makes digests."""
    none = float("nan")
    target("peak RSS of toval, digest of %d, MiB" % DIGEST_RELEASES,
           max(m["maxrss_kb"] for m in digest[DIGEST_RELEASES]) / 1024.0,
           4.0, none)
    walls = {n: med([m["wall_us"] for m in runs])
             for n, runs in digest.items()}
    per = ms(walls[DIGEST_RELEASES] - walls[0]) / DIGEST_RELEASES
    target("digest per release at %d / floor's per release at %d"
           % (DIGEST_RELEASES, top), per / per_release_at_top, 0.2, none)


def report(samples, sizes, dims, full, huge, digest=None):
    programs = sorted({cell[1] for cell in samples} & {
        "toval", "toval static", "floor", "limit"},
        key=["toval", "toval static", "floor", "limit"].index)
    static = "toval static" in programs
    out = []
    say = out.append
    say("| scenario | program | wall ms | cpu ms | peak RSS KiB |")
    say("|---|---|---:|---:|---:|")
    for cell in samples:
        say("| %s | %s | %.2f | %.2f | %d |" % (
            cell[0], cell[1], ms(wall(samples, cell)), ms(cpu(samples, cell)),
            max(m["maxrss_kb"] for m in samples[cell])))
    for program, runs in huge.items():
        say("| huge inbound (%d names) | %s | %.2f | %.2f | %d |" % (
            HUGE_NAMES, program, ms(med([m["wall_us"] for m in runs])),
            ms(med([m["user_us"] + m["sys_us"] for m in runs])),
            max(m["maxrss_kb"] for m in runs)))
    rows = figures(samples, sizes, programs)
    value = dict(rows)
    say("")
    say("toval is the program as the package ships it; the static build is"
        " an extra column. Whole runs: median wall times; the ratios are"
        " medians of the ratios within each round. Costs per announcement"
        " or release: medians of the differences within each round.")
    say("")
    head = "| figure | toval ms | floor ms | limit ms | / floor | / limit" \
           " | limit / floor |"
    rule = "|---|---:|---:|---:|---:|---:|---:|"
    if static:
        head += " static ms | static / limit |"
        rule += "---:|---:|"
    say(head)
    say(rule)
    for label, v in rows:
        line = "| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |" % (
            label, v["toval"], v["floor"], v["limit"], v["/floor"],
            v["/limit"], v["limit/floor"])
        if static:
            line += " %.3f | %.3f |" % (v["toval static"], v["static/limit"])
        say(line)
    targets = []

    def target(label, got, limit, least):
        """`least`: the limit program's own figure for the same target."""
        targets.append((label, got, limit, got <= limit, least))

    def ratio(label, against):
        return value[label]["/" + against]

    for mode in ("stored", "packet"):
        label = "typical %s run" % mode
        target(label + " / floor", ratio(label, "floor"), 1.5,
               value[label]["limit/floor"])
        label = "typical %s, per announcement" % mode
        target("typical %s per announcement / floor's" % mode,
               ratio(label, "floor"), 2.0, value[label]["limit/floor"])
    target("empty run / floor's empty run", ratio("empty run", "floor"),
           1.15, value["empty run"]["limit/floor"])
    true = wall(samples, ("empty", "true"))
    target("empty run / /bin/true", wall(samples, ("empty", "toval")) / true,
           2.0, wall(samples, ("empty", "limit")) / true)
    for label, _ in SESSIONS:
        target("session %s / limit" % label,
               ratio("session, " + label, "limit"), 1.10, 1.0)
    top = max(sizes)
    at_top = value["per release at %d releases" % top]
    at_ten = value["per release at 10 releases"]
    target("per release at %d / floor's" % top,
           at_top["toval"] / at_top["floor"], 0.2, at_top["limit/floor"])
    target("per release at %d / at 10" % top,
           at_top["toval"] / at_ten["toval"], 1.3,
           at_top["limit"] / at_ten["limit"])
    target("peak RSS of toval, every case, MiB",
           peak_rss(samples, "toval", huge) / 1024.0, 4.0,
           peak_rss(samples, "limit", huge) / 1024.0)
    if digest:
        digest_targets(target, digest, at_top["floor"], top)
    if huge:
        target("peak RSS of toval, huge inbound, MiB",
               max(m["maxrss_kb"] for m in huge["toval"]) / 1024.0, 4.0,
               max(m["maxrss_kb"] for m in huge["limit"]) / 1024.0)
    say("")
    say("what durability costs the floor (floor - floor -n, median of the"
        " rounds): typical stored %.2f ms, session 1 stored %.2f ms" % (
            ms(paired(samples, ("typical stored", "floor"),
                      ("typical stored", "floor -n"))),
            ms(paired(samples, ("growth 1", "floor"),
                      ("growth 1", "floor -n")))))
    say("typical stored run / floor, cpu: %.3f" % (
        cpu(samples, ("typical stored", "toval"))
        / cpu(samples, ("typical stored", "floor"))))
    say("")
    say("Targets, measured on the shipped toval; \"limit\" is the limit"
        " program's own figure for the same target.")
    say("")
    say("| target | toval | target | limit | |")
    say("|---|---:|---:|---:|---|")
    for label, got, limit, ok, least in targets:
        state = "met" if ok else "MISSED"
        # A target the limit program itself misses is out of reach of any
        # program that does the same work.
        if not ok and least > limit:
            state += " (beyond the limit program too)"
        say("| %s | %.3f | %.2f | %.3f | %s |" % (label, got, limit, least,
                                                  state))
    say("")
    say("growth directories: inbound %d, SDN %d, area %d (%s mode)"
        % (dims + ("full" if full else "quick",)))
    return "\n".join(out), all(t[3] for t in targets)


def measure_huge(args, case, runs=3):
    """Checked runs in the huge inbound, for their peak memory."""
    huge = {}
    programs = ["toval", "limit"] + (["toval static"] if args.toval_static
                                     else [])
    cases = {"huge": case}
    for _ in range(runs):
        for program in programs:
            huge.setdefault(program, []).append(
                run_cell(args, cases, ("huge", program)))
    return huge


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--toval", required=True)
    p.add_argument("--toval-static")
    p.add_argument("--floor", required=True)
    p.add_argument("--limit", required=True)
    p.add_argument("--launch", required=True)
    p.add_argument("--root", default="/tmp/TVBENCH")
    p.add_argument("--full", action="store_true")
    p.add_argument("--rounds", type=int, default=None)
    p.add_argument("--warmup", type=int, default=2)
    p.add_argument("--smoke", action="store_true",
                   help="one checked run of each cell, no figures")
    p.add_argument("--no-huge", action="store_true",
                   help="leave out the 1,000,000-name inbound")
    args = p.parse_args()
    if args.rounds is None:
        args.rounds = 19 if args.full else 21
    subprocess.run(["rm", "-rf", os.path.join(args.root, "TRASH")],
                   check=True)
    cases, sizes, dims = build_layout(args.root, args.full)
    programs = list(YARDSTICKS) + (["toval static"] if args.toval_static
                                   else [])
    cells = []
    for case in (["typical stored", "typical packet", "empty", "growth 0"]
                 + ["growth %d" % n for n in sorted(set(sizes) | {2})]
                 + ["packet 1", "packet 2", "log in output"]):
        cells += [(case, p) for p in programs]
    cells += [("typical stored", "floor -n"), ("growth 1", "floor -n"),
              ("empty", "true")]
    huge = {}
    try:
        if args.smoke:
            for cell in cells:
                run_cell(args, cases, cell)
            measure_digest(args, digest_cases(args.root), runs=1)
            print("all runs checked")
            return 0
        if not args.no_huge:
            print("  the huge inbound", file=sys.stderr, flush=True)
            huge = measure_huge(args, huge_case(args.root, dims[2]))
        samples = measure(args, cases, cells)
        print("  the digest", file=sys.stderr, flush=True)
        digest = measure_digest(args, digest_cases(args.root))
    except CheckFailed as failure:
        print("CHECK FAILED: %s" % failure, file=sys.stderr)
        return 1
    subprocess.run(["rm", "-rf", os.path.join(args.root, "TRASH")],
                   check=True)
    text, met = report(samples, sizes, dims, args.full, huge, digest)
    print(text)
    print("all targets met" if met else "some targets MISSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
