#!/usr/bin/env bash
# Measures a battle's frame times in the page (headless chromium, software WebGL) and in the
# native window (a virtual X display, Mesa's software GL), run for run in turn at the same
# quality and render scale, and prints each run's median and p99, the pooled figures, the
# ratio of the page's median to the window's and the renderer each drew with. A measurement to
# read, not a test: nothing fails on a figure. Builds build/ and build-web/ first when they are
# missing.
#
#   scripts/web-frames.sh [--quality 0,1] [--runs 3] [--render-scale 1]
#                         [--battle tests/window/big_battle.script]
#                         [--webgl swiftshader|llvmpipe] [--stats]
#
# --webgl swiftshader (the default) draws the page through chromium's own software rasterizer;
# --webgl llvmpipe through Mesa's llvmpipe, the window's rasterizer, so that the ratio compares
# the two hosts rather than the two rasterizers. --stats prints each run's time per zone of the
# frame in both hosts (the game's --stats): the page's "finish" is its wait for the browser's
# GPU process to draw what the frame asked for.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
args=(--battle "$root/tests/window/big_battle.script" --quality 0,1 --runs 3)
[ $# -gt 0 ] && args+=("$@")
if [ ! -x build/toyfront ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target toyfront
fi
[ -f build-web/toyfront.wasm ] || scripts/web.sh
# The page test's browser driver, installed once beside the build as the web test does.
driver=build/web/driver
mkdir -p "$driver"
cp tests/web/package.json tests/web/package-lock.json tests/web/page_test.mjs "$driver/"
if [ ! -d "$driver/node_modules/puppeteer-core" ]; then
  (cd "$driver" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$driver/page_test.mjs" --site "$root/build-web" --toyfront "$root/build/toyfront" \
  --measure "${args[@]}"
