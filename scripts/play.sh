#!/usr/bin/env bash
# Builds Toyfront and starts the game. Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toyfront_ensure_packages || exit 1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target toyfront -j "$(toyfront_jobs)"
exec ./build/toyfront "$@"
