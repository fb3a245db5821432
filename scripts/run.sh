#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TAVRIX_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j "$(nproc)"
if [ ! -x "$BUILD/bin/pairvix" ]; then
  echo "The program itself is not built yet; the libraries and their tests are." >&2
  exit 0
fi
exec "$BUILD/bin/pairvix" "$@"
