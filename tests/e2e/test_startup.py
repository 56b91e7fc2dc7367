"""Start-up: banner, locating the configuration file, the scan line."""

import os
import random
import unittest

import harness as h
from harness import CRLF


def start(config_shown, with_argument=False):
    """What follows the banner up to and including the reading line."""
    return (CRLF if with_argument else b"") + h.reading_line(config_shown)


MISSING_DEFAULT = (
    b"Error #1 - Config File not present!!\n\r\n"
    b'Please be sure the file "TOVAL.CFG" is present in your path\r\n'
    b"before attempting to run, or specify new config with the /c command\r\n")


class StartupCase(unittest.TestCase):
    def scratch(self):
        s = h.Scratch()
        self.addCleanup(s.cleanup)
        return s


class BannerAndScan(StartupCase):
    def test_normal_start_up_lines_and_no_files(self):
        for packet in (False, True):
            with self.subTest(packet=packet):
                s = self.scratch()
                setup = h.standard_setup(s, packet=packet)
                before = s.tree()
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                # The very first byte pair is the empty line before the banner.
                self.assertTrue(result.stdout.startswith(b"\r\nTOVAL v1.11"))
                rest = h.after_banner(self, result.stdout)
                self.assertEqual(
                    rest,
                    start(h.full_upper(setup.config)) + h.scan_line(setup.inbound))
                # Nothing is created without a description file: no packet,
                # no message, no log.
                self.assertEqual(s.tree(), before)

    def test_missing_inbound_directory_ends_normally(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        os.rmdir(setup.inbound)
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertTrue(h.after_banner(self, result.stdout).endswith(
            h.scan_line(setup.inbound)))
        self.assertEqual(s.listing("ECHO"), [])

    def test_release_files_without_description_are_not_announced(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.write("IN/NODESC.SDN", b"archive bytes")
        s.write("IN/NODESC.SDX", b"description under another extension\r\n")
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertTrue(result.stdout.endswith(h.scan_line(setup.inbound)))
        self.assertEqual(s.listing("ECHO"), [])
        self.assertFalse(os.path.exists(setup.logfile))


class HiddenDescriptions(StartupCase):
    def mark(self, path, value):
        if not h.set_dos_attributes(path, value):
            self.skipTest("file system refuses user.DOSATTRIB")

    def test_hidden_and_system_descriptions_are_not_announced(self):
        for value in (0x2, 0x4, 0x22, 0x6):
            with self.subTest(attribute=hex(value)):
                s = self.scratch()
                setup = h.standard_setup(s)
                path = s.write("IN/SECRET.SDA", b"Secret release\r\nNot for anyone.\r\n")
                self.mark(path, value)
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                self.assertTrue(result.stdout.endswith(h.scan_line(setup.inbound)))
                self.assertEqual(s.listing("ECHO"), [])
                self.assertFalse(os.path.exists(setup.logfile))

    def test_only_the_visible_one_of_two_is_announced(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        self.mark(s.write("IN/AHIDDEN.SDA", b"Hidden release\r\nSecret.\r\n"), 0x2)
        s.write("IN/VISIBLE.SDA", b"Visible release\r\nFor everyone.\r\n")
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertNotIn(b"AHIDDEN", result.stdout)
        self.assertIn(b"VISIBLE.SDA", result.stdout)
        messages = s.listing("ECHO")
        self.assertEqual(len(messages), 1, messages)
        body = s.read(os.path.join("ECHO", messages[0]))
        self.assertIn(b"For everyone.", body)
        self.assertNotIn(b"Secret.", body)


class ConfigSwitch(StartupCase):
    def test_switch_in_either_case_names_the_file(self):
        # The argument is raised to upper case before anything else, so the
        # name is taken (and expanded) in upper case.
        for switch in ("/C", "/c"):
            with self.subTest(switch=switch):
                s = self.scratch()
                setup = h.standard_setup(s)
                os.rename(setup.config, s.join("alt.cfg"))
                result = h.run_toval(s, args=[switch + "alt.cfg"])
                self.assertEqual(result.code, 0, result)
                shown = h.full_upper(s.join("ALT.CFG"))
                self.assertEqual(h.after_banner(self, result.stdout),
                                 start(shown, with_argument=True)
                                 + h.scan_line(setup.inbound))

    def test_switch_with_absolute_path_in_subdirectory(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.mkdir("SUB")
        os.rename(setup.config, s.join("SUB", "MY.CFG"))
        work = s.mkdir("WORK")
        result = h.run_toval(work, args=["/C" + s.join("sub", "my.cfg")])
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(h.full_upper(s.join("SUB", "MY.CFG")), True)
                         + h.scan_line(setup.inbound))

    def test_switch_path_with_dot_parts_is_resolved(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        s.mkdir("SUB")
        result = h.run_toval(s.join("SUB"), args=["/C../sub/./../toval.cfg"])
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(h.full_upper(setup.config), True)
                         + h.scan_line(setup.inbound))

    def test_switch_name_found_through_path(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        first = s.mkdir("P1")
        second = s.mkdir("P2")
        os.rename(setup.config, os.path.join(second, "OTHER.CFG"))
        work = s.mkdir("WORK")
        result = h.run_toval(work, args=["/cother.cfg"],
                             path_var=first + ":" + second)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(second + "\\OTHER.CFG", True)
                         + h.scan_line(setup.inbound))

    def test_switch_followed_by_blank_leaves_an_empty_name(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        before = s.tree()
        result = h.run_toval(s, args=["/C", "TOVAL.CFG"])
        self.assertEqual(result.code, 100, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         CRLF + h.report("Config File not found: ")
                         + h.report("File Access Denied to ConfigFile!"))
        self.assertGreaterEqual(result.elapsed, 1.0)
        self.assertEqual(s.tree(), before)
        self.assertEqual(s.stamp("TOVAL.CFG"), h.VERIFIED_STAMP)

    def test_other_argument_reads_current_directory_without_search(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        result = h.run_toval(s, args=["x"])
        self.assertEqual(result.code, 0, result)
        # The name stays as it is: relative, neither expanded nor searched.
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(b"TOVAL.CFG", True) + h.scan_line(setup.inbound))

    def test_other_argument_never_searches_path(self):
        s = self.scratch()
        elsewhere = s.mkdir("P1")
        h.make_config(s, "P1/TOVAL.CFG", lines=["SYSOP A B"], verified=False)
        work = s.mkdir("WORK")
        result = h.run_toval(work, args=["HELLO"], path_var=elsewhere)
        self.assertEqual(result.code, 100, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(b"TOVAL.CFG", True)
                         + h.report("Unable to read ConfigFile: TOVAL.CFG")
                         + h.report("File Access Denied to ConfigFile!"))
        self.assertEqual(s.stamp("P1/TOVAL.CFG"), h.UNVERIFIED_STAMP)
        self.assertEqual(s.listing("WORK"), [])


class PathSearch(StartupCase):
    def test_file_only_in_second_path_directory(self):
        # Each PATH entry is joined to the name with a backslash as the entry
        # is written; an entry ending in "/" gives "/\".
        for trailing in ("", "/"):
            with self.subTest(trailing=trailing):
                s = self.scratch()
                setup = h.standard_setup(s)
                first = s.mkdir("P1")
                second = s.mkdir("P2")
                os.rename(setup.config, os.path.join(second, "TOVAL.CFG"))
                work = s.mkdir("WORK")
                path_var = first + trailing + ":" + second + trailing
                result = h.run_toval(work, path_var=path_var)
                self.assertEqual(result.code, 0, result)
                shown = (second + trailing + "\\TOVAL.CFG").encode()
                self.assertEqual(h.after_banner(self, result.stdout),
                                 start(shown) + h.scan_line(setup.inbound))

    def test_current_directory_comes_before_path(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        other = s.mkdir("P1")
        h.make_config(s, "P1/TOVAL.CFG", lines=["INBOUND /nowhere"])
        result = h.run_toval(s, path_var=other)
        self.assertEqual(result.code, 0, result)
        self.assertEqual(h.after_banner(self, result.stdout),
                         start(h.full_upper(setup.config))
                         + h.scan_line(setup.inbound))

    def test_missing_default_file_ends_with_code_10(self):
        for path_var in ("", None, "P1:P2"):
            with self.subTest(path_var=path_var):
                s = self.scratch()
                if path_var == "P1:P2":
                    path_var = s.mkdir("P1") + ":" + s.mkdir("P2")
                before = s.tree()
                result = h.run_toval(s, path_var=path_var)
                self.assertEqual(result.code, 10, result)
                self.assertEqual(h.after_banner(self, result.stdout),
                                 MISSING_DEFAULT)
                # Two beeps come before the message.
                self.assertGreaterEqual(result.elapsed, 0.5)
                self.assertEqual(s.tree(), before)


def junk(seed, size):
    rnd = random.Random(seed)
    return bytes(rnd.randrange(256) for _ in range(size))


class BadConfigurationInput(StartupCase):
    """Hostile configuration bytes end the run normally or with a report."""

    CASES = {
        "binary junk": junk(1, 4096),
        "one megabyte": junk(2, 1 << 20),
        "ten thousand character line": b"SYSOP " + b"x" * 10000 + b"\r\n",
        "no line end": b"NET 170 and " + b"y" * 5000,
        "nul bytes": b"\x00" * 300 + b"\r\nSYSOP \x00\x00 \x00\r\nNET \x00170\r\n",
        "control bytes": bytes(range(1, 32)) * 50,
        "line feeds only": b"SYSOP A B\nNET 170\n" * 2000,
        "bytes above 127": bytes(range(128, 256)) * 40 + b"\r\n",
        "empty": b"",
    }

    def test_never_crashes(self):
        for name, data in self.CASES.items():
            for verified in (True, False):
                with self.subTest(case=name, verified=verified):
                    s = self.scratch()
                    s.write("TOVAL.CFG", data)
                    stamp = h.VERIFIED_STAMP if verified else h.UNVERIFIED_STAMP
                    s.set_stamp("TOVAL.CFG", *stamp)
                    result = h.run_toval(s)
                    self.assertIn(result.code, (0, 100), result)
                    h.after_banner(self, result.stdout)

    def test_long_line_is_cut_and_the_rest_skipped(self):
        # The part of a line beyond 255 characters is skipped, not read as a
        # line of its own, even when it looks like a keyword line.
        s = self.scratch()
        setup = h.standard_setup(s)
        long_line = "SYSOP " + "x" * 249 + "INBOUND /nowhere" + "z" * 9000
        h.make_config(s, lines=setup.lines + [long_line])
        result = h.run_toval(s)
        self.assertEqual(result.code, 0, result)
        self.assertTrue(result.stdout.endswith(h.scan_line(setup.inbound)),
                        result.stdout[-200:])

    def test_last_line_without_line_end_and_ctrl_z(self):
        s = self.scratch()
        setup = h.standard_setup(s)
        cases = {
            "no line end": h.config_bytes(*setup.lines[:-2])
                           + b"INBOUND " + setup.inbound.encode(),
            "ctrl-z ends the file": h.config_bytes(*setup.lines)
                                    + b"\x1aINBOUND /nowhere\r\n",
        }
        for name, data in cases.items():
            with self.subTest(case=name):
                s.write("TOVAL.CFG", data)
                s.set_stamp("TOVAL.CFG", *h.VERIFIED_STAMP)
                result = h.run_toval(s)
                self.assertEqual(result.code, 0, result)
                self.assertTrue(result.stdout.endswith(h.scan_line(setup.inbound)),
                                result.stdout)


if __name__ == "__main__":
    unittest.main()
