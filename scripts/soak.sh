#!/usr/bin/env bash
# Soak: the autopilot plays again and again under the sanitizer build for MINUTES of wall time (default
# 30), with random seeds and, now and then, a new game, a pause, a change of time scale, and a kill -9 of
# the process followed by a new start on the same save. One line per run.
#
# Stops at the first sanitizer report, crash, stuck state (no progress for a minute of play outside a
# pause), or save that fails to load, and keeps what shows it (seed, command, save folder, output) under
# build/soak/failure-*/.
#
# Usage: scripts/soak.sh [MINUTES]      (SOAK_SEED=N makes the choices of the soak itself repeatable)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"
if ! [[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "soak: MINUTES must be a number of minutes, not \"$minutes\"" >&2
  exit 2
fi

sim=build/asan/bin/sim
if [[ ! -x "$sim" ]]; then
  bash scripts/install-deps.sh
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j4 --target sim
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

root=build/soak
mkdir -p "$root"
work="$(mktemp -d "$root/run-XXXXXX")"
trap 'rm -rf "$work"' EXIT
RANDOM="${SOAK_SEED:-$$}"

deadline=$(( $(date +%s) + ${minutes%.*} * 60 ))
[[ "$minutes" == *.* ]] && deadline=$(( deadline + $(awk "BEGIN{printf \"%d\", 0.${minutes#*.} * 60}") ))
save="$work/save"
mkdir -p "$save"
run=0
games=1

# Keeps the evidence and stops: the seed, the command, the save as it was before the run, the output.
fail() {
  local why="$1" keep="$root/failure-$(date +%Y%m%d-%H%M%S)-run$run"
  mkdir -p "$keep"
  cp -r "$work/before" "$keep/save-before" 2>/dev/null || true
  cp -r "$save" "$keep/save-after"
  cp "$work/out.txt" "$work/cmd.txt" "$keep/" 2>/dev/null || true
  [[ -f "$work/input.jsonl" ]] && cp "$work/input.jsonl" "$keep/"
  [[ -f "$work/report.json" ]] && cp "$work/report.json" "$keep/"
  echo "soak: STOP at run $run: $why; kept in $keep" >&2
  echo "soak: to see it again: $(cat "$work/cmd.txt")" >&2
  exit 1
}

peaks=()
ended=0
while (( $(date +%s) < deadline )); do
  run=$((run + 1))
  seed=$(( (RANDOM << 15 | RANDOM) + 1 ))
  notes=""
  # Now and then a new game, and always after the end of the level; otherwise the game starts again on
  # the save the last run left.
  if (( run > 1 && (RANDOM % 4 == 0 || ended) )); then
    rm -rf "$save"
    mkdir -p "$save"
    games=$((games + 1))
    notes+=" new-game"
  fi
  seconds=$(( 120 + RANDOM % 600 ))
  args=(--autopilot --seconds "$seconds" --seed "$seed" --data-dir "$save" --report "$work/report.json"
        --trace /dev/null)
  rm -f "$work/input.jsonl" "$work/report.json"
  if (( RANDOM % 3 == 0 )); then
    at=$(( 10 + RANDOM % (seconds - 20) )) length=$(( 3 + RANDOM % 15 ))
    printf '{"t": %d, "tap": "Pause Button"}\n{"t": %d, "tap": "Resume Button"}\n' "$at" $((at + length)) \
      > "$work/input.jsonl"
    args+=(--input "$work/input.jsonl")
    notes+=" pause@${at}s+${length}s"
  fi
  if (( RANDOM % 3 == 0 )); then
    at=$(( 5 + RANDOM % (seconds - 10) ))
    scales=(0.5 2 3)
    scale=${scales[$((RANDOM % 3))]}
    back=$(( at + 10 + RANDOM % 60 ))
    args+=(--time-scale "$at:$scale" --time-scale "$back:1")
    notes+=" scale${scale}@${at}-${back}s"
  fi
  kill_after=0
  (( RANDOM % 5 == 0 )) && kill_after=$(( 3 + RANDOM % 20 ))
  rm -rf "$work/before"
  cp -r "$save" "$work/before"
  echo "$sim ${args[*]}" > "$work/cmd.txt"

  start=$(date +%s)
  set +e
  "$sim" "${args[@]}" > "$work/out.txt" 2>&1 &
  pid=$!
  if (( kill_after > 0 )); then
    for ((i = 0; i < kill_after * 10; ++i)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid"
  code=$?
  set -e
  wall=$(( $(date +%s) - start ))

  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Undefined)" "$work/out.txt"; then
    fail "sanitizer report (seed $seed)"
  fi
  if (( kill_after > 0 && code == 137 )); then
    ended=0
    printf 'run %3d  seed %-10d game %-3d %4ds wall  killed by kill -9 after %ds%s\n' "$run" "$seed" "$games" \
      "$wall" "$kill_after" "$notes"
    continue
  fi
  case "$code" in
    0) ;;
    3) fail "stuck: no progress for a minute of play (seed $seed)" ;;
    *) fail "exit $code (seed $seed)" ;;
  esac
  [[ -f "$work/report.json" ]] || fail "no report (seed $seed)"
  if ! grep -q '"saveProblems": \[\]' "$work/report.json"; then
    fail "the save failed to load (seed $seed)"
  fi
  field() { grep -o "\"$1\": [^,}]*" "$work/report.json" | head -1 | cut -d' ' -f2; }
  ended=0
  [[ "$(field reachedEnd)" == true ]] && ended=1
  peak=$(field peakKiB)
  peaks+=("$peak")
  printf 'run %3d  seed %-10d game %-3d %4ds wall %5ss play  end %-5s fence0 %-8s fence1 %-8s kills %-4s deaths %-2s peak %sKiB (%sKiB after a minute, %sKiB at the end)%s\n' \
    "$run" "$seed" "$games" "$wall" "$(field gameSeconds)" "$(field reachedEnd)" "$(field fence0Open)" \
    "$(field fence1Open)" "$(field kills)" "$(field deaths)" "$peak" "$(field afterFirstMinuteKiB)" \
    "$(field atEndKiB)" "$notes"
done
if (( ${#peaks[@]} > 0 )); then
  sorted=$(printf '%s\n' "${peaks[@]}" | sort -n)
  echo "soak: $run runs in $minutes minutes, no report, no crash, no stuck state; peak memory per run from" \
       "$(echo "$sorted" | head -1) to $(echo "$sorted" | tail -1) KiB"
else
  echo "soak: $run runs in $minutes minutes, none finished"
fi
