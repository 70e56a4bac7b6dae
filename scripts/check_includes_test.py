#!/usr/bin/env python3
"""Cases for check-includes.py, each on a small tree of its own."""

import runpy
import types
import tempfile
import unittest
from pathlib import Path

# The checker's file name has a dash, so it is loaded by path rather than imported.
check_includes = types.SimpleNamespace(**runpy.run_path(str(Path(__file__).with_name("check-includes.py"))))

LAYERS = """platform/math fernway_math
platform/core fernway_core fernway_math
platform/xr fernway_xr fernway_core
shell fernway_shell fernway_xr
gl fernway_gl fernway_core
app fernway_runner fernway_gl fernway_shell
testing fernway_testing fernway_core
"""


class CheckIncludesTest(unittest.TestCase):
    def check(self, files, layers=LAYERS):
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                path = Path(root) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            (Path(root) / "layers.txt").write_text(layers)
            errors, _ = check_includes.check(Path(root) / "layers.txt", root)
            return errors

    def test_own_direct_and_transitive_includes_pass(self):
        self.assertEqual(self.check({
            "src/shell/a.cpp": '#include "shell/a.hpp"\n#include "platform/xr/x.hpp"\n'
                               '#include "platform/math/m.hpp"\n#include <vector>\n#include "local.hpp"\n',
            "src/app/desktop/d.cpp": '#include "gl/r.hpp"\n#include "shell/a.hpp"\n',
            "tests/shell/a_test.cpp": '#include "shell/a.hpp"\n#include "testing/engine_fixture.hpp"\n',
            "tests/testing/engine_fixture.hpp": '#include "platform/core/engine.hpp"\n',
        }), [])

    def test_undeclared_includes_are_named_with_file_and_line(self):
        cases = [
            ("src/gl/r.cpp", '#include <map>\n#include "shell/a.hpp"\n', "src/gl/r.cpp:2: includes shell/a.hpp"),
            ("src/platform/core/e.hpp", '#include "platform/xr/x.hpp"\n', "src/platform/core/e.hpp:1"),
            ("src/shell/a.hpp", '  #  include <app/app.hpp>\n', "src/shell/a.hpp:1: includes app/app.hpp"),
            ("src/shell/a.cpp", '#include "testing/engine_fixture.hpp"\n', "testing/engine_fixture.hpp"),
            ("tests/gl/r_test.cpp", '#include "shell/a.hpp"\n', "tests/gl/r_test.cpp:1"),
            ("src/shell/a.cpp", '#include "platform/nav/n.hpp"\n', "platform/nav/n.hpp belongs to no module"),
            ("src/hands/h.cpp", '#include "shell/a.hpp"\n', "src/hands/h.cpp: no module owns its folder"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                errors = self.check({name: text})
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(expected, errors[0])

    def test_dependencies_that_break_the_layers_fail(self):
        cases = [
            ("platform/core fernway_core fernway_shell\nshell fernway_shell\n",
             "platform/core: a platform module may not depend on shell"),
            ("gl fernway_gl fernway_shell\nshell fernway_shell\n", "gl: a gl module may not depend on shell"),
            ("shell fernway_shell fernway_content\ncontent fernway_content\n",
             "shell: a component module may not depend on content"),
            ("shell fernway_shell fernway_hands\nhands fernway_hands fernway_shell\n",
             "hands: depends on itself"),
            ("shell fernway_shell fernway_sound\n", "shell: links fernway_sound, which is not a fernway module"),
        ]
        for layers, expected in cases:
            with self.subTest(layers=layers):
                errors = self.check({}, layers)
                self.assertTrue(any(expected in e for e in errors), errors)


if __name__ == "__main__":
    unittest.main()
