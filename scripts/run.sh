#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TAVRIX_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/install-deps.sh"
# The electronic board's USB node is root-only without this rule.
RULE="$ROOT/dist/udev/70-pairvix-board.rules"
if [ -d /etc/udev/rules.d ] && ! cmp -s "$RULE" /etc/udev/rules.d/70-pairvix-board.rules; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if $SUDO install -m 644 "$RULE" /etc/udev/rules.d/70-pairvix-board.rules; then
    $SUDO udevadm control --reload-rules 2>/dev/null || true
    $SUDO udevadm trigger --subsystem-match=hidraw 2>/dev/null || true
  else
    echo "The board rule could not be installed; boards then need root." >&2
  fi
fi
bash "$ROOT/scripts/build-program.sh" "$BUILD"
exec "$BUILD/bin/pairvix" "$@"
