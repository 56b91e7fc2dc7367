"""The man pages: groff with every warning switched on prints nothing,
lexgrog finds each NAME line, the sections come in the usual order, every
page that SEE ALSO names exists, and the binkd hook and the cron line that
the pages and the README show are one and the same and work: binkd reads
the hook, and the shell hands the batch step the settings as written.
Ends with 77 (skipped) when a tool is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77
SOURCE_DIR = os.environ.get(
    "TOVAL_SOURCE_DIR",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MAN_DIR = os.path.join(SOURCE_DIR, "man")
README = os.path.join(SOURCE_DIR, "README.md")
TOOLS = {
    "groff (package groff-base)": shutil.which("groff"),
    "lexgrog and man (package man-db)": shutil.which("lexgrog"),
    "binkd": shutil.which("binkd"),
}

# man-pages(7) order; CONFIGURATION follows the description it builds on.
ORDER = ["NAME", "SYNOPSIS", "DESCRIPTION", "CONFIGURATION", "OPTIONS",
         "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "AUTHORS",
         "SEE ALSO"]
# Each page: its NAME line and the sections it must have.
PAGES = {
    "toval.1": ("toval - announce incoming SDN releases as FidoNet echomail",
                ORDER),
    "toval-after-mail.1": (
        "toval-after-mail - run toval, the file processor and the tosser"
        " after a mailer session",
        ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT",
         "EXAMPLES", "AUTHORS", "SEE ALSO"]),
}
HOOK = re.compile(r'^ *(exec "[^"]*toval-after-mail[^"]*" .*)$', re.M)
CRON = re.compile(r"^ *(\*/\d+ .*toval-after-mail.*)$", re.M)
# The tosser command both lines hand to the batch step.
TOSS = ("crashmail SETTINGS /var/spool/ftn/crashmail/crashmail.prefs"
        " TOSSDIR /var/spool/ftn/toval")


def run_tool(*command, **kwargs):
    return subprocess.run(list(command), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), **kwargs)


def page_path(name):
    return os.path.join(MAN_DIR, name)


def rendered(name):
    """The page as plain ASCII text, without bold or underline."""
    result = run_tool("groff", "-man", "-Tascii", "-P-cbou", page_path(name))
    assert result.returncode == 0, result.stderr
    return result.stdout.decode("ascii")


def headings(name):
    with open(page_path(name), encoding="ascii") as f:
        return [line[4:].strip().strip('"') for line in f
                if line.startswith(".SH ")]


def see_also(name):
    """The (page, section) pairs named under SEE ALSO."""
    with open(page_path(name), encoding="ascii") as f:
        source = f.read()
    part = source[source.index(".SH SEE ALSO"):]
    return [(page.replace("\\-", "-"), section) for page, section in
            re.findall(r"^\.BR (\S+) \((\d)\)", part, re.M)]


class ManPages(unittest.TestCase):
    def test_groff_prints_no_warning(self):
        for name, (title, _) in PAGES.items():
            with self.subTest(page=name):
                result = run_tool("groff", "-ww", "-man", "-Tutf8",
                                  "-P-cbou", page_path(name))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.decode(), "")
                text = result.stdout.decode().replace("\u2010", "-")
                self.assertIn(title, " ".join(text.split()))

    def test_lexgrog_reads_the_name_line(self):
        for name, (title, _) in PAGES.items():
            with self.subTest(page=name):
                result = run_tool("lexgrog", page_path(name))
                self.assertEqual(result.returncode, 0, result)
                self.assertIn(('"%s"' % title).encode(), result.stdout)

    def test_sections_present_and_in_order(self):
        for name, (_, required) in PAGES.items():
            with self.subTest(page=name):
                found = headings(name)
                for section in required:
                    self.assertIn(section, found)
                known = [h for h in found if h in ORDER]
                self.assertEqual(known, sorted(known, key=ORDER.index))

    def test_see_also_names_pages_that_exist(self):
        for name in PAGES:
            for page, section in see_also(name):
                with self.subTest(page=name, reference=page + section):
                    if "%s.%s" % (page, section) in PAGES:
                        continue
                    result = run_tool("man", "-w", section, page)
                    self.assertEqual(result.returncode, 0,
                                     "%s(%s) is not installed" % (page,
                                                                  section))


class DocumentedHook(unittest.TestCase):
    """The lines a sysop copies into binkd.cfg and /etc/cron.d."""

    @classmethod
    def setUpClass(cls):
        with open(README, encoding="utf-8") as f:
            cls.readme = f.read()
        cls.pages = {name: rendered(name) for name in PAGES}

    def test_pages_and_readme_show_the_same_lines(self):
        for pattern in (HOOK, CRON):
            full = [line for line in pattern.findall(self.readme)
                    if "TOVAL_TOSS" in line]
            self.assertEqual(len(set(full)), 1, full)
            for name, text in self.pages.items():
                with self.subTest(page=name, line=pattern.pattern):
                    self.assertEqual(pattern.findall(text), full[:1])

    def test_binkd_reads_every_hook(self):
        work = tempfile.mkdtemp(prefix="toval-hook-")
        self.addCleanup(shutil.rmtree, work)
        os.mkdir(os.path.join(work, "outb"))
        os.mkdir(os.path.join(work, "in"))
        for hook in sorted(set(HOOK.findall(self.readme))):
            with self.subTest(hook=hook):
                config = os.path.join(work, "binkd.cfg")
                with open(config, "w") as f:
                    f.write("\n".join([
                        'sysname "Test"', 'sysop "Test"',
                        'location "Test"', "nodeinfo 115200,TCP,BINKP",
                        "domain fidonet %s/outb 1" % work,
                        "address 1:170/1@fidonet",
                        "inbound %s/in" % work, hook, ""]))
                result = run_tool("binkd", "-d", config)
                dump = result.stdout.decode()
                self.assertEqual(result.returncode, 0, result.stderr)
                command = re.match(r'exec "(.*)" (\S+)$', hook)
                self.assertIn('"%s" on "%s"' % command.groups(), dump)

    def test_shell_hands_the_settings_to_the_batch_step(self):
        """binkd and cron run the line through /bin/sh: each setting must
        reach the batch step whole, and it gets no arguments."""
        work = tempfile.mkdtemp(prefix="toval-hook-")
        self.addCleanup(shutil.rmtree, work)
        stub = os.path.join(work, "toval-after-mail")
        got = os.path.join(work, "got")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "${TOVAL_LOCK-unset}"'
                    ' "$TOVAL_TOSS" "$#" >%s\n' % got)
        os.chmod(stub, 0o755)
        text = self.pages["toval.1"]
        hook = re.match(r'exec "(.*)" \S+$', HOOK.findall(text)[0]).group(1)
        # A cron line: five time fields and the user, then the command.
        cron = CRON.findall(text)[0].split(" ", 6)[6]
        for label, command, lock in (
                ("binkd", hook, "/var/spool/ftn/toval.lock"),
                ("cron", cron, "unset")):
            with self.subTest(line=label):
                command = command.replace("/usr/bin/toval-after-mail", stub)
                result = run_tool("/bin/sh", "-c", command, cwd=work)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(got) as f:
                    self.assertEqual(f.read().splitlines(), [lock, TOSS, "0"])


if __name__ == "__main__":
    absent = [name for name, path in TOOLS.items() if not path]
    if absent:
        print("SKIPPED: the man page test needs " + ", ".join(absent))
        sys.exit(SKIPPED)
    unittest.main()
