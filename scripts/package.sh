#!/usr/bin/env bash
# Builds the Debian package with the release preset (build-release/) and prints its path.
# Install it with: sudo apt-get install ./build-release/toyfront_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
toyfront_ensure_packages || exit 1
cmake --preset release >/dev/null
cmake --build --preset release -j "$(toyfront_jobs)"
rm -f build-release/toyfront_*.deb
(cd build-release && cpack -G DEB >/dev/null)
ls build-release/toyfront_*.deb
