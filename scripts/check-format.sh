#!/usr/bin/env bash
# Fails, naming the files, when a C++ file under src/ tests/ bench/ fuzz/ is not as clang-format
# (14, with .clang-format) would write it. Fix with: scripts/check-format.sh --fix
# In a git checkout it checks the files git knows of (and new ones it does not ignore); in a plain
# copy of the source, every such file under those folders.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then mode=(-i); fi
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- src tests bench fuzz
  else
    find src tests bench fuzz -type f -print0
  fi
}
sources | grep -z -E '\.(cpp|hpp|h)$' | xargs -0 -r "$format" --style=file "${mode[@]}"
