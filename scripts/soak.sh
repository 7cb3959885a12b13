#!/usr/bin/env bash
# Plays random levels with a random player for MINUTES minutes under AddressSanitizer and
# UndefinedBehaviorSanitizer, then reports the levels played, sanitizer reports, leaks, battles
# past 120 s of game time and sessions stuck with nothing to do. Exit 0 when there was none of
# the last four.
#
#   scripts/soak.sh MINUTES [SEED]
#
# The game runs in rounds of at most five minutes, each a new process (its leaks are checked
# when it exits) with its own seed; a round that a sanitizer stops is counted and the next
# one starts. The log of every round is kept in build-asan/soak/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "usage: scripts/soak.sh MINUTES [SEED]" >&2
  exit 2
fi
minutes=$1
seed=${2:-1}
. scripts/deps.sh
toyfront_ensure_packages || exit 1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOYFRONT_SANITIZE=ON -DTOYFRONT_WERROR=ON >/dev/null
cmake --build build-asan --target toyfront_soak -j "$(toyfront_jobs)"

logs=build-asan/soak
rm -rf "$logs"
mkdir -p "$logs"
end=$(( $(date +%s) + $(awk "BEGIN { printf \"%d\", $minutes * 60 }") ))
levels=0 battles=0 long=0 stuck=0 reports=0 leaks=0 rounds=0 stopped=0 longest=0
while [ "$(date +%s)" -lt "$end" ]; do
  left=$(( end - $(date +%s) ))
  [ "$left" -gt 300 ] && left=300
  log="$logs/round-$rounds.log"
  rc=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ./build-asan/toyfront_soak --seconds "$left" --seed "$(( seed * 1000 + rounds ))" >"$log" 2>&1 || rc=$?
  summary=$(grep -E '^levels: ' "$log" | tail -1 || true)
  if [ -n "$summary" ]; then
    levels=$(( levels + $(sed -E 's/^levels: ([0-9]+).*/\1/' <<<"$summary") ))
    battles=$(( battles + $(sed -E 's/.*battles: ([0-9]+), longest.*/\1/' <<<"$summary") ))
    long=$(( long + $(sed -E 's/.*past 120 s: ([0-9]+).*/\1/' <<<"$summary") ))
    stuck=$(( stuck + $(sed -E 's/.*stuck sessions: ([0-9]+).*/\1/' <<<"$summary") ))
    longest=$(awk -v a="$longest" -v b="$(sed -E 's/.*longest battle: ([0-9.]+) s.*/\1/' <<<"$summary")" \
      'BEGIN { print (b > a ? b : a) }')
  elif [ "$rc" -ne 0 ]; then
    stopped=$(( stopped + 1 ))
  fi
  reports=$(( reports + $(grep -cE 'ERROR: AddressSanitizer|runtime error:' "$log" || true) ))
  leaks=$(( leaks + $(grep -c 'ERROR: LeakSanitizer' "$log" || true) ))
  rounds=$(( rounds + 1 ))
done

grep -hE '^(battle past|stuck for)' "$logs"/*.log | cut -c1-300 || true
echo "soak: ${minutes} min in $rounds rounds: levels played: $levels, battles: $battles," \
     "longest battle: $longest s, battles past 120 s: $long, stuck sessions: $stuck, sanitizer reports: $reports," \
     "leaks: $leaks, rounds stopped early: $stopped (logs in $logs)"
[ "$reports" -eq 0 ] && [ "$leaks" -eq 0 ] && [ "$long" -eq 0 ] && [ "$stuck" -eq 0 ] && [ "$stopped" -eq 0 ]
