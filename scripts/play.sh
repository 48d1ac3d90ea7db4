#!/usr/bin/env bash
# Installs what the build needs, builds the game and opens its window. Without a display the game says so
# and points to `sim --screenshot`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target game sim level
exec build/release/bin/game "$@"
