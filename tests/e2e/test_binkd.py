"""A real mailer in front: two binkd nodes on the loopback interface, a feed
1:170/2 and this system 1:170/1, with a session password between them so
that what the feed sends lands in the secure inbound. Our node runs the
shipped batch step from one exec line after each session; the batch step
runs toval in packet mode, moves what it announced and tosses the packet
with crashmail into a *.MSG area.

The feed calls twice. First: a release with its archive, and a second
description whose archive has not come yet. Second: that late archive and
a third release. The test reads what a sysop would: the mailer's log, both
inbounds, the moved descriptions, the tosser's log, its bad area and the
messages of the area.

What binkd does that matters here: it runs an exec line once per session,
after the session, through /bin/sh, when any file received matches one of
its masks (without regard to case); it logs "executing `COMMAND'" and then
"rc=N" for it; the hook inherits the mailer's environment and its standard
output. `binkd -p -P ADDRESS` calls that node once and ends when its queue
is empty. Both nodes run as the unprivileged user, and toval with the real
clock, as the mailer would run it.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import time
import unittest

import harness
from harness import NOBODY, Scratch, make_config, standard_lines
import expected
from expected import TEAR
from fido_parse import reader_lines
from test_crashmail import messages_in, tosser_config

BINKD = shutil.which("binkd", path="/usr/sbin:/usr/bin:/sbin:/bin")
CRASHMAIL = shutil.which("crashmail")
BATCH_STEP = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "examples", "toval-after-mail.sh")
PASSWORD = "Sdn-Feed-7"
WAIT = 60  # seconds any one step may take before the test fails

HEADING = expected.lines(expected.HEADING)
TABLE_END = expected.lines(expected.TABLE_END)
NOT_YET = expected.lines(expected.NOT_YET)
ORIGIN = b" * Origin: Analytical Engine BBS (170/1) "
FIDO_DATE = re.compile(rb"\d\d [A-Z][a-z]{2} \d\d  \d\d:\d\d:\d\d")

# What the feed sends in each session: names and contents. The second
# session's release comes with lower-case names, as a feed on Linux may
# send them.
SESSIONS = [
    {"ALPHA.SDA": b"Alpha 1.0 - the first release\r\nWith its archive.\r\n",
     "ALPHA.SDN": b"a" * 12345,
     "BRAVO.SDA": b"Bravo 2.0 - its archive comes later\r\n"},
    {"BRAVO.SDN": b"b" * 250000,
     "charlie.sda": b"Charlie 3.0 - the third release\r\n",
     "charlie.sdn": b"c" * 1024},
]

# The three announcements in the area: subject and the lines a reader
# shows.
ANNOUNCEMENTS = [
    (b"Alpha 1.0 - the first release",
     HEADING
     + [b"   ALPHA.SDN      12345   Bytes      1.82       0.90"
        b"       0.22       "]
     + TABLE_END
     + [b"", b"Alpha 1.0 - the first release", b"With its archive.", b"",
        TEAR, ORIGIN]),
    (b"Bravo 2.0 - its archive comes later",
     HEADING + NOT_YET + TABLE_END
     + [b"", b"Bravo 2.0 - its archive comes later", b"", TEAR, ORIGIN]),
    (b"Charlie 3.0 - the third release",
     HEADING
     + [b"   charlie.sdn    1024    Bytes      0.15       0.07"
        b"       0.02       "]
     + TABLE_END
     + [b"", b"Charlie 3.0 - the third release", b"", TEAR, ORIGIN]),
]

MSGID_LINE = re.compile(rb"\x01MSGID: ([^\r]*)\r")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def as_nobody(command):
    """The command run as the unprivileged user, with a bare environment
    (the sanitizer settings of a checked build pass through)."""
    settings = ["PATH=/usr/bin:/bin", "TZ=UTC"] + [
        "%s=%s" % (name, os.environ[name])
        for name in harness.SANITIZER_SETTINGS if name in os.environ]
    return (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
             "--clear-groups", "env", "-i"] + settings + command)


def stop_group(process, sig):
    """Signals the process group that process leads, if any of it is left."""
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass


def binkd_config(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def node_lines(base, address, sysname):
    return [
        'log %s/binkd.log' % base,
        "loglevel 4",  # Debian's: the hook's "rc=" line shows at it
        'domain fidonet %s/OUTB 1' % base,
        "address %s@fidonet" % address,
        'sysname "%s"' % sysname,
        'sysop "Test Sysop"',
        'location "Loopback"',
        "nodeinfo 115200,TCP,BINKP",
        'pid-file %s/binkd.pid' % base,
    ]


def read(path):
    with open(path, "rb") as f:
        return f.read()


@unittest.skipUnless(BINKD and CRASHMAIL,
                     "binkd and crashmail are not installed (Debian packages"
                     " binkd and crashmail); the mailer test needs both")
class BehindBinkd(unittest.TestCase):

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.cleanup)
        self.port = free_port()

    def lay_out(self, extra_lines):
        """Our node, its toval, crashmail and the feed, all under the
        scratch directory and owned by the unprivileged user."""
        s = self.scratch
        our = s.mkdir("OUR")
        self.inbound = s.mkdir("OUR/IN")
        self.nonsecure = s.mkdir("OUR/INSEC")
        # toval itself moves what it announced, and records it.
        self.done = s.mkdir("OUR/DONE")
        s.mkdir("OUR/OUTB")
        sdn = s.mkdir("OUR/SDN")
        self.tosser = s.mkdir("CM")
        crashmail_config = tosser_config(self.tosser, "SDNANN")
        self.toval_log = s.join("OUR/TOVAL.LOG")
        config = make_config(
            s, "OUR/TOVAL.CFG",
            standard_lines(self.inbound, sdn, os.path.join(self.tosser,
                                                           "inbound"),
                           self.toval_log, packet=True)
            + ["AREANAME SDNANN", "DONE " + self.done,
               "HISTORY " + s.join("OUR/TOVAL.HIS")] + list(extra_lines))

        # A copy the unprivileged user can read wherever the clone lies.
        batch_step = s.join("BIN", "toval-after-mail.sh")
        os.makedirs(os.path.dirname(batch_step))
        shutil.copyfile(BATCH_STEP, batch_step)
        hook = ("TOVAL=%s TOVAL_CONFIG=%s"
                " TOVAL_LOCK=%s/toval.lock TOVAL_LOCK_WAIT=%d"
                " TOVAL_TOSS='crashmail SETTINGS %s TOSS'"
                " /bin/sh %s"
                % (harness._binary_for_nobody(), config, our, WAIT,
                   crashmail_config, batch_step))
        self.our_config = binkd_config(
            s.join("OUR/binkd.cfg"),
            node_lines(our, "1:170/1", "Analytical Engine BBS") + [
                "listen 127.0.0.1:%d" % self.port,
                "inbound %s" % self.inbound,
                "inbound-nonsecure %s" % self.nonsecure,
                "node 1:170/2@fidonet - %s" % PASSWORD,
                'exec "%s" *.sda' % hook,
            ])
        self.our_log = os.path.join(our, "binkd.log")

        feed = s.mkdir("FEED")
        s.mkdir("FEED/OUTB")
        s.mkdir("FEED/IN")
        s.mkdir("FEED/FILES")
        self.feed_config = binkd_config(
            s.join("FEED/binkd.cfg"),
            node_lines(feed, "1:170/2", "SDN Feed") + [
                "inbound %s/IN" % feed,
                "inbound-nonsecure %s/IN" % feed,
                "node 1:170/1@fidonet 127.0.0.1:%d %s"
                % (self.port, PASSWORD),
            ])
        s.chown_nobody()

    def start_our_node(self):
        output = open(self.scratch.join("OUR/binkd.out"), "wb")
        self.addCleanup(output.close)
        node = subprocess.Popen(
            as_nobody([BINKD, "-s", self.our_config]),
            cwd=self.scratch.join("OUR"), stdin=subprocess.DEVNULL,
            stdout=output, stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(self.stop, node)
        listening = "servmgr listen on 127.0.0.1:%d" % self.port
        self.wait_for(lambda: listening.encode() in self.our_log_bytes(),
                      "our node to listen", node)

    def stop(self, node):
        """Ends the node with its session processes and their hooks: the
        process group it leads."""
        stop_group(node, signal.SIGTERM)
        try:
            node.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            pass
        stop_group(node, signal.SIGKILL)
        node.wait()

    def our_log_bytes(self):
        try:
            return read(self.our_log)
        except FileNotFoundError:
            return b""

    def context(self):
        """What the nodes, the batch step and the tosser said, for a
        failure message."""
        parts = []
        for rel in ("OUR/binkd.log", "OUR/binkd.out", "FEED/binkd.log",
                    "OUR/TOVAL.LOG", "CM/crashmail.log"):
            path = self.scratch.join(rel)
            text = read(path) if os.path.exists(path) else b"(none)"
            parts.append(b"--- " + rel.encode() + b"\n" + text)
        return b"\n".join(parts).decode("latin-1")

    def wait_for(self, condition, what, node=None):
        deadline = time.monotonic() + WAIT
        while not condition():
            if node is not None and node.poll() is not None:
                self.fail("our node ended (%s) while waiting for %s\n%s"
                          % (node.returncode, what, self.context()))
            if time.monotonic() > deadline:
                self.fail("no %s within %d s\n%s"
                          % (what, WAIT, self.context()))
            time.sleep(0.05)

    def session(self, files, number):
        """The feed sends the files in one call; returns once our node's
        session process, hook included, has ended."""
        feed_files = self.scratch.join("FEED/FILES")
        flo = []
        for name, data in files.items():
            path = os.path.join(feed_files, name)
            with open(path, "wb") as f:
                f.write(data)
            os.chown(path, NOBODY, NOBODY)
            flo.append("^" + path)
        # The feed's queue for 1:170/1 (net 170, node 1, in hex).
        flo_path = self.scratch.join("FEED/OUTB/00aa0001.flo")
        with open(flo_path, "w") as f:
            f.write("\n".join(flo) + "\n")
        os.chown(flo_path, NOBODY, NOBODY)
        call = subprocess.Popen(
            as_nobody([BINKD, "-p", "-P", "1:170/1", self.feed_config]),
            cwd=self.scratch.join("FEED"), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        try:
            call.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            stop_group(call, signal.SIGKILL)
            call.wait()
            self.fail("the feed's call did not end within %d s\n%s"
                      % (WAIT, self.context()))
        self.assertEqual(call.returncode, 0, self.context())
        self.assertEqual(os.listdir(feed_files), [],
                         "the feed did not send everything\n"
                         + self.context())
        # The server process of each session ends with "rc(PID)=N" in the
        # log of the process that started it.
        self.wait_for(
            lambda: len(re.findall(rb"\] rc\(\d+\)=",
                                   self.our_log_bytes())) >= number,
            "end of session %d on our node" % number)

    def run_chain(self, extra_lines=(), between=None):
        """Both sessions through binkd, toval and crashmail, with
        `between` (when given) done between them; checks what every setup
        must give and returns the messages of the area."""
        self.lay_out(extra_lines)
        self.start_our_node()
        self.rotated_log = b""
        for number, files in enumerate(SESSIONS, 1):
            if number == 2 and between is not None:
                between()
            self.session(files, number)
        context = self.context()

        # One hook per session, each ended with 0 (binkd logs the wait
        # status: an exit code of 100 shows as rc=25600).
        log = self.our_log_bytes().decode("latin-1")
        started = re.findall(r"\[(\d+)\] executing `", log)
        ended = dict(re.findall(r"\[(\d+)\] rc=(\d+)\n", log))
        self.assertEqual([ended.get(pid) for pid in started], ["0", "0"],
                         context)

        self.assertEqual(os.listdir(self.nonsecure), [], context)
        self.assertEqual(sorted(os.listdir(self.done)),
                         ["ALPHA.SDA", "BRAVO.SDA", "charlie.sda"], context)
        self.assertEqual(sorted(os.listdir(self.inbound)),
                         ["ALPHA.SDN", "BRAVO.SDN", "charlie.sdn"], context)
        # Each description announced once: one "Adding" line in toval's
        # log each, in the order the sessions brought them.
        added = re.findall(rb"TOVAL - Adding .*\\(\w+\.sda)\r\n",
                           self.rotated_log + read(self.toval_log),
                           re.IGNORECASE)
        self.assertEqual(added, [b"ALPHA.SDA", b"BRAVO.SDA", b"charlie.sda"],
                         context)

        tosser_log = read(os.path.join(self.tosser, "crashmail.log"))
        errors = [line for line in tosser_log.splitlines()
                  if line.startswith(b"!")]
        self.assertEqual(errors, [], context)
        self.assertEqual(len(re.findall(rb"Tossing \S+\.pkt .*from 1:170/2\.0",
                                        tosser_log, re.IGNORECASE)), 2,
                         context)
        self.assertEqual(harness.names_in(os.path.join(self.tosser, "inbound")), [],
                         context)
        self.assertEqual(messages_in(os.path.join(self.tosser, "bad")), [],
                         context)
        self.assertEqual(messages_in(os.path.join(self.tosser, "netmail")),
                         [], context)

        arrived = messages_in(os.path.join(self.tosser, "area"))
        self.assertEqual(len(arrived), len(ANNOUNCEMENTS), context)
        for msg, (subject, lines) in zip(arrived, ANNOUNCEMENTS):
            with self.subTest(subject=subject):
                self.assertEqual(msg["from"], b"Ada Lovelace")
                self.assertEqual(msg["to"], b"All")
                self.assertEqual(msg["subject"], subject)
                self.assertRegex(msg["date"], FIDO_DATE)
                self.assertEqual(reader_lines(msg["text"]), lines)
        return arrived

    def test_three_announcements_arrive(self):
        for msg in self.run_chain():
            self.assertEqual(MSGID_LINE.findall(msg["text"]), [])

    def test_message_ids_arrive(self):
        arrived = self.run_chain(["ZONE 1", "KLUDGES", "LOWERCASE"])
        serials = []
        for msg in arrived:
            [msgid] = MSGID_LINE.findall(msg["text"])
            address, serial = msgid.split(b" ")
            self.assertEqual(address, b"1:170/1")
            self.assertRegex(serial, rb"^[0-9a-f]{8}$")
            serials.append(int(serial, 16))
        # The second session's run goes on from the first one's serials.
        self.assertEqual(serials, sorted(set(serials)))

    def test_a_root_run_by_hand_between_sessions(self):
        # After the log is rotated away, the sysop runs toval by hand as
        # root with a configuration just edited: the check creates the log
        # anew. The next session's hook, as the mailer's user, must still
        # append to it.
        def root_run_by_hand():
            self.rotated_log = read(self.toval_log)
            os.remove(self.toval_log)
            config = self.scratch.join("OUR/TOVAL.CFG")
            self.scratch.set_stamp("OUR/TOVAL.CFG", *harness.UNVERIFIED_STAMP)
            run = subprocess.run([harness.BINARY, "/C" + config],
                                 cwd=self.scratch.path, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=WAIT)
            self.assertEqual(run.returncode, 0, run)
            self.assertEqual(os.stat(self.toval_log).st_uid, NOBODY)
        self.run_chain(between=root_run_by_hand)


if __name__ == "__main__":
    unittest.main()
