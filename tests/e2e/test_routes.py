"""ROUTE and EXCLUDE in a run: a release whose file echo a ROUTE matches is
announced in that route's area (stored: in the route's own directory,
numbered and locked there; packet: in the one packet), and one whose file
echo an EXCLUDE matches is said to be excluded, handled (moved with DONE)
and not recorded."""

import fcntl
import os
import unittest
import zlib

import harness as h
from harness import CRLF
from expected import STAMP
from fido_parse import parse_packet, parse_stored
from test_crashmail import CRASHMAIL, messages_in, toss_file, tosser_config
from test_done import FAULT_LIBRARY, LATER, wait_stopped

RELEASE = b"n" * 1234
OLDER = b"an older message"
LINK = "TICLINK 1:170/2 SECRET"
# One release of each file echo: README.SDA (SDN), NODE0006.TIC (NODELIST)
# and AGN0610.TIC (AGN), in the order a run announces them.
FILES = {
    "IN/README.SDA": b"Best release ever\r\n",
    "IN/README.SDN": b"x" * 1024,
    "IN/NODE0006.TIC": (b"Area NODELIST\r\nFile NODELIST.Z06\r\n"
                        b"Desc Nodelist for day 006\r\nCrc %08X\r\n"
                        b"From 1:170/2\r\nPw SECRET\r\n") % zlib.crc32(RELEASE),
    "IN/NODELIST.Z06": RELEASE,
    "IN/AGN0610.TIC": (b"Area AGN\r\nFile agn0610.zip\r\nDesc Agn news\r\n"
                       b"From 1:170/2\r\nPw secret\r\n"),
}
SUBJECTS = {"README.SDA": b"Best release ever",
            "NODE0006.TIC": b"Nodelist for day 006",
            "AGN0610.TIC": b"Agn news"}
# What the history holds of each release, by its subject.
RECORDED_AS = {b"Best release ever": b" README.SDA ",
               b"Nodelist for day 006": b" NODELIST.Z06 ",
               b"Agn news": b" agn0610.zip"}


def scratch_with(test, lines, packet=False, verified=False, dirs=()):
    """A scratch directory with the three releases, TIC on, the route
    directories `dirs` made and `lines` (each a text or a function of the
    scratch directory) added to the standard configuration."""
    s = h.Scratch()
    test.addCleanup(s.cleanup)
    for d in dirs:
        s.mkdir(d)
    lines = [line(s) if callable(line) else line for line in lines]
    h.standard_setup(s, packet=packet, verified=verified,
                     extra_lines=["TIC", LINK, "AREANAME sdnann"] + lines)
    for rel, data in FILES.items():
        s.write(rel, data)
    return s


def creating(s, name, rel):
    """The console line of the message `rel` (DIR/N.MSG) for `name`."""
    d, msg = rel.split("/")
    return (b"      Creating EchoMsg for: " + name.encode().ljust(14) + b" ("
            + s.join(d).encode() + b"\\" + msg.encode() + b")" + CRLF)


def created_log(s, name, rel):
    d, msg = rel.split("/")
    return (STAMP + b"TOVAL - Creating " + s.join(d).encode() + b"\\"
            + msg.encode() + b"  (" + name.encode() + b")" + CRLF)


def stored_in(s, d):
    """{N.MSG name: parsed message} of the directory `d`, but for the
    stand-ins of older messages."""
    return {n: parse_stored(s.read(d + "/" + n)) for n in s.listing(d)
            if n.upper().endswith(".MSG") and s.read(d + "/" + n) != OLDER}


def area_and_subject(msg):
    return (msg["lines"][0], msg["subject"])


class StoredRoutes(unittest.TestCase):
    ROUTES = [lambda s: "ROUTE nodelist Node_Ann " + s.join("NODES"),
              lambda s: "ROUTE AG? AGN_ANN " + s.join("AGN")]

    def test_each_route_numbered_and_locked_in_its_own_directory(self):
        s = scratch_with(self, self.ROUTES, dirs=("NODES", "AGN"))
        s.write("ECHO/5.MSG", OLDER)
        s.write("NODES/7.MSG", OLDER)
        s.write("NODES/3.MSG", OLDER)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        made = [("README.SDA", "ECHO/6.MSG"), ("AGN0610.TIC", "AGN/2.MSG"),
                ("NODE0006.TIC", "NODES/8.MSG")]
        out = h.after_banner(self, result.stdout)
        self.assertEqual(
            out,
            h.reading_line(h.full_upper(s.join("TOVAL.CFG")).decode())
            + h.VERIFYING_LINE + CRLF + h.scan_line(s.join("IN"))
            + creating(s, *made[0])
            + b"Checking for .TIC files in: " + s.join("IN").encode()
            + b"\\" + CRLF + creating(s, *made[1]) + creating(s, *made[2]))
        self.assertEqual(s.read("LOG.TXT"),
                         b"".join(created_log(s, *m) for m in made))
        # The tag as written, whole; AREANAME's raised, as without routes.
        self.assertEqual(
            {d: {n: area_and_subject(m) for n, m in stored_in(s, d).items()
                 if m["lines"][0].startswith(b"AREA")}
             for d in ("ECHO", "NODES", "AGN")},
            {"ECHO": {"6.MSG": (b"AREA: SDNANN", SUBJECTS["README.SDA"])},
             "NODES": {"8.MSG": (b"AREA: Node_Ann",
                                 SUBJECTS["NODE0006.TIC"])},
             "AGN": {"2.MSG": (b"AREA: AGN_ANN", SUBJECTS["AGN0610.TIC"])}})
        for d in ("ECHO", "NODES", "AGN"):
            self.assertTrue(s.exists(d + "/" + h.LOCK_FILE), d)

    def test_the_numbers_go_on_in_each_directory(self):
        s = scratch_with(self, self.ROUTES, dirs=("NODES", "AGN"))
        self.assertEqual(h.run_toval(s).code, 0)
        for rel, data in FILES.items():
            s.write(rel, data)
        self.assertEqual(h.run_toval(s, clock=LATER).code, 0)
        self.assertEqual(
            {d: sorted(stored_in(s, d)) for d in ("ECHO", "NODES", "AGN")},
            {d: ["2.MSG", "3.MSG"] for d in ("ECHO", "NODES", "AGN")})

    def test_a_route_directory_another_run_holds_is_waited_for(self):
        s = scratch_with(self, self.ROUTES, dirs=("NODES", "AGN"),
                         verified=True)
        fd = os.open(s.join("AGN", h.LOCK_FILE), os.O_RDONLY | os.O_CREAT,
                     0o600)
        self.addCleanup(os.close, fd)
        fcntl.flock(fd, fcntl.LOCK_EX)
        result = h.run_toval(s, env={"TOVAL_LOCK_WAIT": "1"})
        self.assertEqual(result.code, 100, result)
        self.assertTrue(result.stdout.endswith(h.report(
            "Another TOVAL run is still using: " + s.join("AGN"))),
            result.stdout)
        self.assertEqual([s.listing(d) for d in ("ECHO", "NODES")], [[], []])

    def test_route_directories_refused_before_anything_is_written(self):
        # (lines, the report's message)
        cases = [
            ([lambda s: "ROUTE NODELIST NODE_ANN " + s.join("MISSING")],
             "Invalid ROUTE directory specified in Config File"),
            (["ROUTE NODELIST NODE_ANN"],
             "Invalid ROUTE directory specified in Config File"),
            ([lambda s: "ROUTE NODELIST NODE_ANN " + s.join("echo")],
             "ROUTE directory shared in Config File"),
            ([lambda s: "ROUTE NODELIST NODE_ANN " + s.join("NODES"),
              lambda s: "ROUTE AGN AGN_ANN " + s.join("nodes")],
             "ROUTE directory shared in Config File"),
            ([lambda s: "ROUTE NODELIST " + "T" * 36 + " " + s.join("NODES")],
             "Invalid ROUTE specified in Config File"),
        ]
        for lines, message in cases:
            with self.subTest(message=message, lines=len(lines)):
                s = scratch_with(self, lines, dirs=("NODES",))
                before = s.tree()
                result = h.run_toval(s)
                self.assertEqual(result.code, 100, result)
                self.assertIn(h.report(message), result.stdout)
                self.assertNotIn(b"Creating", result.stdout)
                self.assertEqual(s.listing("ECHO"), [])
                self.assertEqual(s.listing("NODES"), [])
                self.assertEqual(s.tree()["IN"], before["IN"])


class Excluded(unittest.TestCase):

    def scratch(self, excludes):
        done = lambda s: "DONE " + s.join("DONE")
        history = lambda s: "HISTORY " + s.join("HIST.TXT")
        return scratch_with(self, [done, history] + excludes, dirs=("DONE",),
                            verified=True)

    def test_excluded_release_said_moved_and_not_recorded(self):
        s = self.scratch(["EXCLUDE agn", "EXCLUDE NODE*"])
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        inbound = s.join("IN").encode()
        out = h.after_banner(self, result.stdout)
        self.assertTrue(out.endswith(
            creating(s, "README.SDA", "ECHO/2.MSG")
            + b"Checking for .TIC files in: " + inbound + b"\\" + CRLF
            + b"        Not announced: AGN0610.TIC    (excluded)" + CRLF
            + b"        Not announced: NODE0006.TIC   (excluded)" + CRLF),
            out)
        self.assertEqual(
            s.read("LOG.TXT"),
            STAMP + b"TOVAL - Not announcing " + inbound
            + b"\\AGN0610.TIC  (excluded)" + CRLF
            + STAMP + b"TOVAL - Not announcing " + inbound
            + b"\\NODE0006.TIC  (excluded)" + CRLF
            + created_log(s, "README.SDA", "ECHO/2.MSG"))
        self.assertEqual(s.listing("DONE"),
                         ["AGN0610.TIC", "NODE0006.TIC", "README.SDA"])
        self.assertEqual(s.listing("ECHO"), ["2.MSG"])
        record = s.read("HIST.TXT")
        self.assertIn(b" README.SDA ", record)
        self.assertNotIn(b"agn0610", record)
        self.assertNotIn(b"NODELIST", record)
        # Not recorded: without the EXCLUDE lines they are announced.
        for name in ("AGN0610.TIC", "NODE0006.TIC"):
            os.rename(s.join("DONE", name), s.join("IN", name))
        lines = [l for l in s.read("TOVAL.CFG").split(CRLF)
                 if not l.startswith(b"EXCLUDE")]
        s.write("TOVAL.CFG", CRLF.join(lines))
        again = h.run_toval(s, clock=LATER)
        self.assertEqual(again.code, 0, again)
        self.assertNotIn(b"Not announced", again.stdout)
        self.assertEqual(sorted(m["subject"]
                                for m in stored_in(s, "ECHO").values()),
                         sorted(SUBJECTS.values()))

    def test_excluded_is_told_before_a_repeat(self):
        # Announced once; an EXCLUDE added since says why it is not now.
        s = self.scratch([])
        self.assertEqual(h.run_toval(s).code, 0)
        s.write("IN/README.SDA", FILES["IN/README.SDA"])
        s.write("TOVAL.CFG", s.read("TOVAL.CFG") + b"EXCLUDE SDN" + CRLF)
        result = h.run_toval(s, clock=LATER)
        self.assertEqual(result.code, 0, result)
        self.assertIn(b"        Not announced: README.SDA     (excluded)"
                      + CRLF, result.stdout)
        self.assertNotIn(b"announced on", result.stdout)
        self.assertEqual(s.listing("DONE"),
                         ["AGN0610.TIC", "NODE0006.TIC", "README.SDA",
                          "README.SDA.1"])


class PacketRoutes(unittest.TestCase):

    def test_every_area_in_the_one_packet_route_directories_unused(self):
        # A route's directory is not looked at in packet mode: a missing
        # one passes, an existing one is not locked.
        s = scratch_with(self, [
            lambda s: "ROUTE NODELIST NODE_ANN " + s.join("MISSING"),
            lambda s: "ROUTE AGN Agn_Ann " + s.join("AGN")], packet=True,
            dirs=("AGN",))
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(s.listing("AGN"), [])
        self.assertFalse(s.exists("MISSING"))
        self.assertEqual(s.listing("OUT"), ["06140509.PKT"])
        self.assertFalse(s.exists("AGN/" + h.LOCK_FILE))
        packet = parse_packet(s.read("OUT/06140509.PKT"))
        self.assertEqual(
            [(m["lines"][0], m["subject"]) for m in packet["messages"]],
            [(b"AREA: SDNANN", SUBJECTS["README.SDA"]),
             (b"AREA: Agn_Ann", SUBJECTS["AGN0610.TIC"]),
             (b"AREA: NODE_ANN", SUBJECTS["NODE0006.TIC"])])

    @unittest.skipUnless(CRASHMAIL, "the crashmail tosser is not installed"
                         " (Debian package crashmail); the toss test needs it")
    def test_crashmail_tosses_each_message_into_its_area(self):
        s = scratch_with(self, ["ROUTE NODELIST NODE_ANN", "ROUTE AGN AGN_ANN"],
                         packet=True)
        self.assertEqual(h.run_toval(s).code, 0)
        base = s.mkdir("CM")
        prefs = tosser_config(
            base, "SDNANN",
            more_areas=(("NODE_ANN", "nodes"), ("AGN_ANN", "agn")))
        toss_file(self, base, prefs, s.join("OUT", "06140509.PKT"), 3)
        for sub, name in (("area", "README.SDA"), ("nodes", "NODE0006.TIC"),
                          ("agn", "AGN0610.TIC")):
            [msg] = messages_in(os.path.join(base, sub))
            self.assertEqual(msg["subject"], SUBJECTS[name], sub)


def routed_subjects(s):
    """Every subject in ECHO and NODES, in no set order."""
    return sorted(m["subject"] for d in ("ECHO", "NODES")
                  for m in stored_in(s, d).values())


@unittest.skipUnless(os.path.exists(FAULT_LIBRARY), "no fault library built")
class RoutedEarlyEnds(unittest.TestCase):
    """Messages of two directories waiting together: an early end or a
    kill loses none of them and announces none twice but for the window
    between a name and its record."""

    def scratch(self):
        return scratch_with(self, [
            lambda s: "DONE " + s.join("DONE"),
            lambda s: "HISTORY " + s.join("HIST.TXT"),
            lambda s: "ROUTE AGN AGN_ANN " + s.join("NODES")],
            dirs=("DONE", "NODES"), verified=True)

    def test_a_failed_name_leaves_the_others_published(self):
        # The second message (AGN0610's, the route's) cannot take its name:
        # the first and the third (in the output directory) are published,
        # recorded and moved; the second comes with the next run.
        s = self.scratch()
        env = {"TOVAL_FAULT_CALL": "rename", "TOVAL_FAULT_NTH": "2",
               "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_ERRNO": "EIO"}
        result = h.run_toval(s, env=env, preload=[FAULT_LIBRARY])
        self.assertNotEqual(result.code, 0, result)
        self.assertEqual(routed_subjects(s), sorted(
            [SUBJECTS["README.SDA"], SUBJECTS["NODE0006.TIC"]]))
        self.assertEqual(s.listing("DONE"), ["NODE0006.TIC", "README.SDA"])
        self.assertNotIn(b"agn0610", s.read("HIST.TXT"))
        clean = h.run_toval(s, clock=LATER)
        self.assertEqual(clean.code, 0, clean)
        self.assertEqual(routed_subjects(s), sorted(SUBJECTS.values()))
        self.assertEqual(list(stored_in(s, "NODES")), ["2.MSG"])

    def test_killed_at_each_change(self):
        stops = 0
        for nth in range(1, 400):
            s = self.scratch()
            env = {"TOVAL_FAULT_CALL": "change", "TOVAL_FAULT_NTH": str(nth),
                   "TOVAL_FAULT_TIMES": "1", "TOVAL_FAULT_STOP": "1"}
            proc = h.start_toval(s, env=env, preload=[FAULT_LIBRARY])
            if not wait_stopped(proc):
                proc.communicate()
                self.assertEqual(proc.returncode, 0)
                break
            stops += 1
            published = set(routed_subjects(s))
            recorded = s.read("HIST.TXT") if s.exists("HIST.TXT") else b""
            proc.kill()
            proc.communicate()
            with self.subTest(killed_before_change=nth):
                clean = h.run_toval(s, clock=LATER)
                self.assertEqual(clean.code, 0, clean)
                got = routed_subjects(s)
                self.assertEqual(sorted(set(got)), sorted(SUBJECTS.values()))
                twice = {r for r in got if got.count(r) > 1}
                # Only a release published and not yet recorded repeats.
                for subject in twice:
                    self.assertIn(subject, published)
                    self.assertNotIn(RECORDED_AS[subject], recorded)
        self.assertGreater(stops, 10)


if __name__ == "__main__":
    unittest.main()
