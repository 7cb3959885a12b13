#!/usr/bin/env bash
# Records a play in the window, driven by synthetic X input (xdotool), and replays the
# recording headless: the replay must end in the same state as the window did.
# Runs on a virtual display of its own (DISPLAY set):  record_replay.sh TOYFRONT WORKDIR
set -euo pipefail
toyfront=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# A returning player's save: past the privacy prompt and the tutorial, coins to spend.
printf 'set PrivacyPolicy 1\nset Tutorial 1\nset Coins 200000\nset SoundVolume 0\n' > prepare.script
"$toyfront" script prepare.script --prefs save.db > /dev/null

LIBGL_ALWAYS_SOFTWARE=1 "$toyfront" --prefs save.db --seed 5 --quality 0 --record play.script \
  > window.out 2> window.err &
game=$!
trap 'kill -9 $game 2>/dev/null || true' EXIT

window=$(xdotool search --sync --onlyvisible --name '^Toyfront$' | head -n 1)
click() {  # x y, in window points (the window is 540 x 960, the whole game area)
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1 sleep 0.1 mouseup 1
  sleep 0.4
}
drag() {  # x1 y1 x2 y2
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --window "$window" $(( $1 + ($3 - $1) * i / 6 )) $(( $2 + ($4 - $2) * i / 6 ))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.4
}
# The splash first; clicks there are recorded too, but do nothing.
click 270 480
sleep 10
click 145 862            # buy a melee unit
click 395 862            # and a ranged one
drag 165 505 155 590     # the melee unit to the row behind
click 40 107             # the settings panel
xdotool windowfocus --sync "$window" key Escape   # closes it: a tap of its close button
sleep 0.5
click 270 788            # battle
sleep 2
kill -TERM $game
wait $game || { echo "the window game failed:"; cat window.err; exit 1; }
trap - EXIT

grep -q '^press ' play.script || { echo "no press was recorded"; cat play.script; exit 1; }
grep -q '^release' play.script || { echo "no release was recorded"; exit 1; }
grep -q '^tap .*/CloseSettings$' play.script || { echo "Escape was not recorded"; exit 1; }
"$toyfront" script play.script > replay.out 2> replay.err || {
  echo "the replay failed:"; cat replay.err; exit 1; }
tail -n 1 window.out > window.state
tail -n 1 replay.out > replay.state
if ! cmp -s window.state replay.state; then
  echo "the replay ended elsewhere than the window:"
  python3 - window.state replay.state <<'PY' || diff window.state replay.state | head -c 4000
import json, sys
a = json.load(open(sys.argv[1])); b = json.load(open(sys.argv[2]))
for k in sorted(set(a) | set(b)):
    if a.get(k) != b.get(k):
        print(k, "\n  window:", json.dumps(a.get(k))[:800], "\n  replay:", json.dumps(b.get(k))[:800])
PY
  exit 1
fi
echo "replayed $(grep -c . play.script) lines to the window's state"
