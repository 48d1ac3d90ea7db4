#!/usr/bin/env bash
# The balance report: plays the autopilot through the shipped level on many seeds at once (release build)
# and writes a report folder: report.md (the goals, the medians, a table per seed), summary.json, and
# currency.png, deaths.png, damage.png; each run's report and trace stay in runs/.
#
#   scripts/balance.sh [SEEDS]   SEEDS: a count (20: seeds 1 to 20, the default), a range (5-24) or a list (3,7,9)
#
#   CAMP_JOBS            runs at once (default: the number of cores); also caps the build's jobs
#   CAMP_BALANCE_OUT     the report folder (default build/balance/<date-time>)
#   CAMP_BALANCE_SECONDS the longest run in game seconds (default 3600)
#   CAMP_BALANCE_TRACE   1 (default) keeps each run's trace, gzipped; 0 sends it nowhere
set -euo pipefail
cd "$(dirname "$0")/.."

seeds_arg="${1:-20}"
jobs="${CAMP_JOBS:-$(nproc)}"
seconds="${CAMP_BALANCE_SECONDS:-3600}"
keep_trace="${CAMP_BALANCE_TRACE:-1}"
out="${CAMP_BALANCE_OUT:-build/balance/$(date -u +%Y%m%d-%H%M%S)}"

seeds=()
if [[ "$seeds_arg" =~ ^[0-9]+$ ]]; then
  seeds=($(seq 1 "$seeds_arg"))
elif [[ "$seeds_arg" =~ ^([0-9]+)-([0-9]+)$ ]]; then
  seeds=($(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"))
elif [[ "$seeds_arg" =~ ^[0-9]+(,[0-9]+)*$ ]]; then
  IFS=, read -r -a seeds <<<"$seeds_arg"
else
  echo "balance: SEEDS must be a count (20), a range (5-24) or a list (3,7,9), not '$seeds_arg'" >&2
  exit 2
fi
if [ ${#seeds[@]} -eq 0 ]; then
  echo "balance: no seeds in '$seeds_arg'" >&2
  exit 2
fi
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "balance: CAMP_JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

bash scripts/install-deps.sh --balance
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
sim="$PWD/build/release/bin/sim"

mkdir -p "$out/runs"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One run: its own save folder, its report and (gzipped) trace in runs/, its log beside them.
play() {
  local seed="$1"
  local trace=/dev/null
  if [ "$keep_trace" = 1 ]; then trace="$scratch/$seed.jsonl"; fi
  local code=0
  mkdir -p "$scratch/save-$seed"
  "$sim" --autopilot --seconds "$seconds" --seed "$seed" --data-dir "$scratch/save-$seed" \
    --report "$out/runs/$seed.json" --trace "$trace" 2>"$out/runs/$seed.log" || code=$?
  if [ "$keep_trace" = 1 ]; then gzip -c "$trace" >"$out/runs/$seed.trace.jsonl.gz" && rm -f "$trace"; fi
  echo "balance: seed $seed done (exit $code)"
}
export -f play
export sim seconds keep_trace out scratch

echo "balance: ${#seeds[@]} seeds, $jobs at a time, into $out"
printf '%s\n' "${seeds[@]}" | xargs -P "$jobs" -I{} bash -c 'play {}'

# Debian's own Python, which the plotting package belongs to (a python3 earlier on PATH may lack it).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" scripts/balance_report.py "$out" levels/battle.json
echo "balance: report in $out/report.md"
