"""The layer check fails on the includes its table does not allow, an
upward one planted into a copy of the real tree among them."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import check_layers

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class LayerCheckTest(unittest.TestCase):

    def tree(self, files):
        """A scratch source tree of {path: content}; gives its root."""
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for path, content in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(content)
        return root

    def check(self, root):
        """The exit code and the printed lines of a check of `root`."""
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            code = check_layers.main(["check_layers.py", root])
        return code, printed.getvalue().splitlines()

    def test_planted_upward_include_in_the_real_tree(self):
        copy = self.tree({})
        templates = [os.path.relpath(os.path.join(d, n), SOURCE_ROOT)
                     for d, _, names in os.walk(SOURCE_ROOT)
                     if "/build" not in d and "/." not in d
                     for n in names if n.endswith(".h.in")]
        for path in check_layers.source_files(SOURCE_ROOT) + templates:
            os.makedirs(os.path.join(copy, os.path.dirname(path)),
                        exist_ok=True)
            shutil.copy(os.path.join(SOURCE_ROOT, path),
                        os.path.join(copy, path))
        self.assertEqual(self.check(copy)[0], 0)

        planted = os.path.join(copy, "core", "run_end.h")
        with open(planted, encoding="utf-8") as text:
            lines = text.read().split("\n")
        at = next(i for i, line in enumerate(lines)
                  if line.startswith('#include "'))
        lines.insert(at, '#include "run/driver.h"')
        with open(planted, "w", encoding="utf-8") as out:
            out.write("\n".join(lines))
        code, printed = self.check(copy)
        self.assertEqual(code, 1)
        self.assertEqual(printed[:-1], [
            'core/run_end.h:%d: core -> run ("run/driver.h") is no arrow of '
            "the table" % (at + 1)])

    def test_includes_against_the_table(self):
        lowest = {"support/text.h": "", "platform/file.h":
                  '#include "support/text.h"\n', "tests/test_support.h": ""}
        cases = [
            ("down the layers", {
                "core/state.h": '#include "support/text.h"\n',
                "run/driver.cc": '#include "core/state.h"\n'
                                 '#include "support/text.h"\n'}, []),
            ("up a layer", {
                "run/driver.h": "",
                "config/reader.cc": '#include "run/driver.h"\n'},
             ['config/reader.cc:1: config -> run ("run/driver.h")']),
            ("sideways between subsystems", {
                "config/reader.h": "",
                "fidonet/packet.cc": '\n#include "config/reader.h"\n'},
             ['fidonet/packet.cc:2: fidonet -> config ("config/reader.h")']),
            ("a test's fixtures, bare or with their folder", {
                "fidonet/packet_test.cc": '#include "test_support.h"\n'
                                          '#include "tests/test_support.h"\n'},
             []),
            ("fixtures in the program", {
                "fidonet/packet.cc": '#include "test_support.h"\n'},
             ['fidonet/packet.cc:1: fidonet -> tests ("test_support.h")']),
            ("a folder in no layer", {"extra/x.cc": ""},
             ["extra/x.cc: the folder extra/ is in no layer"]),
            ("a file that is nowhere", {
                "run/x.cc": '#include "run/none.h"\n'},
             ['run/x.cc:1: "run/none.h" is found nowhere']),
            ("the bottom folder including the system seam", {
                "support/name.cc": '#include "platform/file.h"\n'},
             ['support/name.cc:1: support -> platform ("platform/file.h")']),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                code, printed = self.check(self.tree({**lowest, **files}))
                self.assertEqual(code, 1 if expected else 0, printed)
                found = printed[:-1]
                self.assertEqual(len(found), len(expected), printed)
                for line, start in zip(found, expected):
                    self.assertTrue(line.startswith(start), line)

    def test_build_trees_and_hidden_folders_are_not_sources(self):
        root = self.tree({
            "build-x/CMakeCache.txt": "",
            "build-x/run/x.cc": '#include "nowhere.h"\n',
            "out/CMakeCache.txt": "",
            "out/gen/version.h": '#include "nowhere.h"\n',
            ".git/x.h": '#include "nowhere.h"\n',
            "core/a.h": ""})
        self.assertEqual(check_layers.source_files(root), ["core/a.h"])


if __name__ == "__main__":
    unittest.main()
