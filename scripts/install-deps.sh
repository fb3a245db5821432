#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: asks dpkg first
# and only touches apt when something is missing.
set -euo pipefail

PACKAGES=(
  # build, tests, benchmarks
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # user interface
  qt6-base-dev qt6-svg-dev libgl-dev
  # the keyboard library Qt's configuration looks for (else it says it is missing)
  libxkbcommon-dev
  # Qt's own texts (wizard, message box, file and print dialogs) in Chinese
  qt6-translations-l10n
  # forms of the draw skin, loaded at run time
  qt6-tools-dev libqt6opengl6-dev
  # storage, formats
  libsqlite3-dev mdbtools-dev libjsoncpp-dev libzip-dev libpugixml-dev
  libxlsxwriter-dev
  # devices, network, crypto
  libhidapi-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  # text, speech, codes
  opencc libopencc-dev espeak-ng libespeak-ng-dev libqrencode-dev
  # the speech engine's sound output, asked whether a device can be opened
  libpcaudio-dev
  # weighted matching for the pairers' fewest-repeat fallback
  liblemon-dev
  # fonts, locales, test tools
  fonts-wqy-microhei locales poppler-utils
  # the font configuration, read ahead while the program starts
  libfontconfig-dev
  # converts written .docx documents to PDF in the document tests
  libreoffice-writer-nogui
  # a real X display for the program's rendered-window test
  xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales the tests need: a UTF-8 Chinese locale and one with a comma decimal
# separator (number formatting must not follow the process locale).
need_locales=()
for l in zh_CN.UTF-8 de_DE.UTF-8; do
  norm=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/-//g')
  if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/-//g' | grep -qx "$norm"; then
    need_locales+=("$l")
  fi
done
if [ ${#need_locales[@]} -gt 0 ]; then
  for l in "${need_locales[@]}"; do
    if ! grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen >/dev/null
fi
