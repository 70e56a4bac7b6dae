#!/usr/bin/env bash
# Sets up (Debian packages), builds the release preset and runs fernway with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash scripts/install-deps.sh; fi
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target fernway
exec ./build/release/src/app/fernway "$@"
