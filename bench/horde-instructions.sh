#!/usr/bin/env bash
# Instructions per measured frame of the horde bench, counted by callgrind: a figure that other work on
# the machine cannot move, to see what grows faster than the horde. Slow: some minutes, the sizes side by side.
#   bench/horde-instructions.sh [sizes...]     default: 0 100 2000 10000; needs the release build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$root/build/release/bin/camp_bench"
[ -x "$bench" ] || { echo "horde-instructions: build the release preset first ($bench missing)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "horde-instructions: valgrind missing (scripts/install-deps.sh)" >&2; exit 1; }
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 100 2000 10000)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
frames=240  # the bench's iterations for one size and round
empty=""
lo="" hi=""  # the least and most instructions per zombie above the empty scene
printf '%8s %16s %18s %26s\n' zombies instrPerFrame instrPerZombie instrPerZombieAboveEmpty
# Every size at once, each on its own core and with its own temporary folder for the horde level, made
# first at full speed (writing a big horde level under valgrind would take most of an hour).
for n in "${sizes[@]}"; do
  mkdir -p "$out/tmp.$n"
  TMPDIR="$out/tmp.$n" "$bench" --benchmark_filter="BM_HordeFrame/zombies:$n/chase:0/round:1/" \
    >"$out/make.$n" 2>&1 &
done
wait
for n in "${sizes[@]}"; do
  TMPDIR="$out/tmp.$n" CAMP_HORDE_KEEP=1 valgrind --tool=callgrind --toggle-collect='*HordeMeasuredFrame*' \
    --callgrind-out-file="$out/cg.$n" "$bench" --benchmark_filter="BM_HordeFrame/zombies:$n/chase:0/round:1/" \
    >"$out/log.$n" 2>&1 &
done
wait
for n in "${sizes[@]}"; do
  total=$(grep -m1 '^summary:' "$out/cg.$n" | awk '{print $2}')
  [ -n "$total" ] || { echo "horde-instructions: the run of $n zombies failed:" >&2; tail -5 "$out/log.$n" >&2; exit 1; }
  perFrame=$((total / frames))
  [ "$n" = 0 ] && empty=$perFrame
  if [ "$n" = 0 ]; then
    printf '%8s %16s %18s %26s\n' 0 "$perFrame" - -
  elif [ -n "$empty" ]; then
    above=$(((perFrame - empty) / n))
    printf '%8s %16s %18s %26s\n' "$n" "$perFrame" $((perFrame / n)) "$above"
    [ -z "$lo" ] || [ "$above" -lt "$lo" ] && lo=$above
    [ -z "$hi" ] || [ "$above" -gt "$hi" ] && hi=$above
  else
    printf '%8s %16s %18s %26s\n' "$n" "$perFrame" $((perFrame / n)) -
  fi
done
if [ -n "$lo" ] && [ "$lo" -gt 0 ]; then
  awk -v hi="$hi" -v lo="$lo" 'BEGIN { printf "spreadAboveEmpty %.3f (most over least per zombie; goal <= 1.5)\n", hi / lo }'
fi
