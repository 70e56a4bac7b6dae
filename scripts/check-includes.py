#!/usr/bin/env python3
"""Fails on an include that crosses the module layering.

Usage: check-includes.py LAYERS_FILE [SOURCE_ROOT]

LAYERS_FILE is written by CMake (build/<preset>/layers.txt): one module a line, its folder under
src/ (or "testing" for tests/testing), its target, and the fernway modules its target links.

- A module's dependencies must respect the layers: platform modules use platform modules only;
  components (every other folder that is not content, gl or app) use platform modules and the
  components they name; content uses platform and components; gl uses platform; app uses any.
  No module may depend on itself through others.
- A source or header under src/<folder> may include headers of its own module and of the modules
  it links, directly or through them.
- A test under tests/<folder> may include what the module of <folder> may include, and
  tests/testing.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)
SOURCES = {".hpp", ".cpp", ".h"}
NON_COMPONENTS = {"content", "gl", "app", "testing"}
ALLOWED_LAYERS = {
    "platform": {"platform"},
    "component": {"platform", "component"},
    "content": {"platform", "component"},
    "gl": {"platform"},
    "testing": {"platform"},
    "app": {"platform", "component", "content", "gl", "app"},
}


def layer_of(folder):
    top = folder.split("/")[0]
    if top == "platform":
        return "platform"
    return top if top in NON_COMPONENTS else "component"


def read_layers(path):
    folders, deps = {}, {}
    for line in Path(path).read_text().splitlines():
        if not line.strip():
            continue
        folder, target, *links = line.split()
        folders[target] = folder
        deps[target] = links
    return folders, deps


def closure(target, deps, seen=None):
    seen = set() if seen is None else seen
    for dep in deps.get(target, []):
        if dep not in seen:
            seen.add(dep)
            closure(dep, deps, seen)
    return seen


def owner(path, by_folder):
    """The folder of the module that `path` (relative to src/ or an include path) belongs to."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in by_folder:
            return folder
    return None


def check_layers(folders, deps):
    errors = []
    for target, folder in sorted(folders.items()):
        for dep in deps[target]:
            if dep not in folders:
                errors.append(f"{folder}: links {dep}, which is not a fernway module")
                continue
            if layer_of(folders[dep]) not in ALLOWED_LAYERS[layer_of(folder)]:
                errors.append(f"{folder}: a {layer_of(folder)} module may not depend on {folders[dep]}")
        if target in closure(target, deps):
            errors.append(f"{folder}: depends on itself through its dependencies")
    return errors


def check_includes(root, folders, deps):
    by_folder = {folder: target for target, folder in folders.items()}
    # Folders that hold module headers but are no module, e.g. "platform" itself.
    roots = {f.split("/")[0] for f in by_folder}
    errors = []
    for base in ("src", "tests"):
        for file in sorted((root / base).rglob("*")):
            if file.suffix not in SOURCES:
                continue
            relative = file.relative_to(root / base).as_posix()
            home = owner(relative, by_folder)
            if home is None:
                errors.append(f"{base}/{relative}: no module owns its folder")
                continue
            target = by_folder[home]
            visible = {folders[t] for t in closure(target, deps) | {target}}
            if base == "tests" and "testing" in by_folder:
                visible |= {folders[t] for t in closure(by_folder["testing"], deps)} | {"testing"}
            text = file.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                included = match.group(1)
                if included.split("/")[0] not in roots or "/" not in included:
                    continue  # a library's header or one beside the including file
                module = owner(included, by_folder)
                line = text.count("\n", 0, match.start()) + 1
                if module is None:
                    errors.append(f"{base}/{relative}:{line}: {included} belongs to no module")
                elif module not in visible:
                    errors.append(f"{base}/{relative}:{line}: includes {included}, but {by_folder[home]} "
                                  f"({home}) does not link {by_folder[module]} ({module})")
    return errors


def check(layers_file, root):
    folders, deps = read_layers(layers_file)
    return check_layers(folders, deps) + check_includes(Path(root), folders, deps), len(folders)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[2] if len(sys.argv) == 3 else Path(__file__).resolve().parent.parent
    errors, modules = check(sys.argv[1], root)
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        sys.exit(f"{len(errors)} layering error(s)")
    print(f"layering: {modules} modules, every include declared")


if __name__ == "__main__":
    main()
