#!/usr/bin/env bash
# Instructions per measured frame of the horde bench, counted by callgrind: a figure that other work on
# the machine cannot move, to see what grows faster than the horde. Slow: some minutes, the sizes side by side.
#   bench/horde-instructions.sh [--cache] [sizes...]     default: 0 100 2000 10000; needs the release build
# --cache also simulates the caches (a 48 KiB first level and, as "LL", 1 MiB: this machine's L1 data and
# L2 per core) and gives the misses per zombie above the empty scene: what a crowd's frame waits on memory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$root/build/release/bin/camp_bench"
[ -x "$bench" ] || { echo "horde-instructions: build the release preset first ($bench missing)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "horde-instructions: valgrind missing (scripts/install-deps.sh)" >&2; exit 1; }
cache=()
if [ "${1:-}" = --cache ]; then
  cache=(--cache-sim=yes --D1=49152,12,64 --LL=1048576,16,64)
  shift
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(0 100 2000 10000)
for n in "${sizes[@]}"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "horde-instructions: '$n' is not a number of zombies" >&2; exit 1; }
done
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
frames=240  # the bench's iterations for one size and round
# Every size at once, each on its own core and with its own temporary folder for the horde level, made
# first at full speed (writing a big horde level under valgrind would take most of an hour).
for n in "${sizes[@]}"; do
  mkdir -p "$out/tmp.$n"
  TMPDIR="$out/tmp.$n" "$bench" --benchmark_filter="BM_HordeFrame/zombies:$n/chase:0/round:1/" \
    >"$out/make.$n" 2>&1 &
done
wait
for n in "${sizes[@]}"; do
  TMPDIR="$out/tmp.$n" CAMP_HORDE_KEEP=1 valgrind --tool=callgrind "${cache[@]}" \
    --toggle-collect='*HordeMeasuredFrame*' --callgrind-out-file="$out/cg.$n" "$bench" \
    --benchmark_filter="BM_HordeFrame/zombies:$n/chase:0/round:1/" >"$out/log.$n" 2>&1 &
done
wait
for n in "${sizes[@]}"; do
  grep -q '^summary:' "$out/cg.$n" 2>/dev/null || {
    echo "horde-instructions: the run of $n zombies failed:" >&2
    tail -5 "$out/log.$n" >&2
    exit 1
  }
done
# The totals by event name (Ir; with --cache also D1mr D1mw DLmr DLmw), per frame and per zombie above
# the empty scene when it was among the sizes; the spread is the most over the least of those.
for n in "${sizes[@]}"; do
  awk -v n="$n" '/^events:/ { for (i = 2; i <= NF; i++) name[i] = $i }
                 /^summary:/ { for (i = 2; i <= NF; i++) printf "%s %s %s\n", n, name[i], $i }' "$out/cg.$n"
done | awk -v frames="$frames" -v cache="${#cache[@]}" '
  { total[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++count] = $1 } }
  function per(n, e) { return total[n, e] / frames }
  function misses(n, level) { return per(n, level "mr") + per(n, level "mw") }
  END {
    hasEmpty = ((0, "Ir") in total)
    printf "%8s %14s %14s %14s", "zombies", "instrPerFrame", "instrPerZombie", "aboveEmpty"
    if (cache) printf " %18s %18s", "L1missesAboveEmpty", "L2missesAboveEmpty"
    printf "\n"
    lo = hi = 0
    for (k = 1; k <= count; k++) {
      n = order[k]
      printf "%8d %14d %14s", n, per(n, "Ir"), n ? sprintf("%d", per(n, "Ir") / n) : "-"
      if (n && hasEmpty) {
        above = (per(n, "Ir") - per(0, "Ir")) / n
        printf " %14d", above
        if (!lo || above < lo) lo = above
        if (above > hi) hi = above
        if (cache)
          printf " %18.1f %18.1f", (misses(n, "D1") - misses(0, "D1")) / n, (misses(n, "DL") - misses(0, "DL")) / n
      } else {
        printf " %14s", "-"
        if (cache) printf " %18s %18s", "-", "-"
      }
      printf "\n"
    }
    if (lo > 0) printf "spreadAboveEmpty %.3f (most over least instructions per zombie; goal <= 1.5)\n", hi / lo
  }'
