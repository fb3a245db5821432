#!/usr/bin/env bash
# Builds the program and what it needs at run time, in an optimised build
# without the tests and benchmarks: scripts/build-program.sh [build folder]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-${TAVRIX_BUILD_DIR:-$ROOT/build}}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAVRIX_BUILD_TESTS=OFF -DTAVRIX_BUILD_BENCH=OFF
cmake --build "$BUILD" --target program -j "$(nproc)"
