#!/usr/bin/env bash
# Installs what the build needs, builds every target of a preset and runs every test.
# Usage: scripts/test.sh [dev|asan|release]   (CAMP_WERROR=ON turns warnings into errors;
# CAMP_JOBS=N caps the parallel jobs, nproc by default)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
bash scripts/install-deps.sh
jobs="${CAMP_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
