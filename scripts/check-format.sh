#!/usr/bin/env bash
# Fails, naming the files, when a C++ file under src/ tests/ bench/ fuzz/ is not as clang-format
# (14, with .clang-format) would write it. Fix with: scripts/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mode=(--dry-run --Werror)
if [ "${1:-}" = --fix ]; then mode=(-i); fi
git ls-files -z --cached --others --exclude-standard -- src tests bench fuzz \
  | grep -z -E '\.(cpp|hpp|h)$' | xargs -0 -r "$format" --style=file "${mode[@]}"
