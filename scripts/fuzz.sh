#!/usr/bin/env bash
# Builds the fuzz targets (their own preset, clang with the address and undefined-behaviour sanitizers)
# and runs each for the given time, from the seeds in fuzz/seeds/ and the files under levels/.
# Usage: scripts/fuzz.sh [SECONDS] [save|level]...   (default: 60 seconds, every target)
# Inputs that grow the coverage stay in build/fuzz/corpus/ for the next run. A finding stops that target,
# is kept in build/fuzz/findings/ and makes the script exit 1 once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(save level); fi

bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"

bin=build/fuzz/bin
corpus=build/fuzz/corpus
findings=build/fuzz/findings
mkdir -p "$findings"
# The level seeds are made afresh each run, so they follow the level as it is now.
rm -rf "$corpus/level-seeds"
"$bin/fuzz_seeds" levels "$corpus/level-seeds" 16384

# Leaks are findings too: a reader runs once per file, but one that leaks on bad input leaks in the game.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in "${targets[@]}"; do
  case "$target" in
    save) seeds=fuzz/seeds/save max_len=16384 extra=(-dict=fuzz/save.dict) ;;
    level) seeds="$corpus/level-seeds" max_len=32768 extra=() ;;
    *) echo "fuzz: unknown target '$target' (save or level)" >&2; exit 2 ;;
  esac
  mkdir -p "$corpus/$target"
  echo "fuzz: $target for ${seconds}s"
  # -timeout: one input taking this long is a hang, far beyond any real file; the memory limit is well
  # under the machine's and far above what a reader needs.
  if ! "$bin/fuzz_$target" "$corpus/$target" "$seeds" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$findings/$target-" -print_final_stats=1 "${extra[@]}" \
      >"build/fuzz/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "build/fuzz/$target.log" >&2
  fi
  grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "build/fuzz/$target.log" | sed "s/^/fuzz: $target /"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}; the inputs are in $findings/" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz: no findings"
