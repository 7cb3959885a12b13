#!/usr/bin/env bash
# Builds everything and runs every test; builds the web version and plays it in chromium; then
# builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test once
# more; then builds the engine and the game
# with ThreadSanitizer and runs the tests of worlds on several threads; last, builds the fuzz
# targets with clang and runs each over its seeds for a fixed number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toyfront_ensure_packages || exit 1
jobs=$(toyfront_jobs)
# Every build here starts from nothing (a fresh clone on CI), so compile time is most of the run:
# sources compile in groups of eight as one unit each, so that the headers they share are parsed
# and their inline code compiled once a group (a fresh build in about a third of the CPU time).
fresh=(-DCMAKE_UNITY_BUILD=ON)

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYFRONT_WERROR=ON "${fresh[@]}" \
  -DTOYFRONT_WEB_SITE="$(pwd)/build-web" >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" -LE web

echo "== web build (Emscripten) and the page's test in chromium"
scripts/web.sh
ctest --test-dir build --output-on-failure -L web

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOYFRONT_SANITIZE=ON -DTOYFRONT_WERROR=ON \
  "${fresh[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== build (ThreadSanitizer: engine, game and the threads tests only)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYFRONT_TSAN=ON -DTOYFRONT_WERROR=ON \
  "${fresh[@]}" >/dev/null
cmake --build build-tsan -j "$jobs" --target toyfront_tsan_tests
echo "== threads tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -L tsan --output-on-failure -j "$jobs"

echo "== fuzz targets (clang, AddressSanitizer)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOYFRONT_FUZZ=ON -DTOYFRONT_WERROR=ON \
  "${fresh[@]}" >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
