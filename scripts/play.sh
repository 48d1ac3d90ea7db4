#!/usr/bin/env bash
# Installs what the build needs, builds the game and starts it. Until the window arrives this runs the
# loading scene into the play scene headlessly and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target sim
exec build/dev/bin/sim --seconds "${CAMP_PLAY_SECONDS:-5}" "$@"
