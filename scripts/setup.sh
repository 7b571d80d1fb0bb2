#!/usr/bin/env bash
# Sets up Pelquin on Debian 12: installs the Debian packages that are
# missing, builds everything, then starts the main program (default) or runs
# every test (--test).
#
#   scripts/setup.sh          install, build, start kxmain
#   scripts/setup.sh --test   install, build, run the tests
set -euo pipefail
cd "$(dirname "$0")/.."

mode=run
case "${1:-}" in
  --test) mode=test ;;
  ""|--run) mode=run ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

packages=(
  # building
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libsqlite3-dev libtiff-dev libzip-dev libsodium-dev libcrypt-dev
  libtesseract-dev libleptonica-dev libasound2-dev libcups2-dev
  qt6-base-dev libsqlite3-dev libtiff-dev libzip-dev libsodium-dev
  libtesseract-dev libleptonica-dev libasound2-dev libcups2-dev libspandsp-dev
  # testing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # tools the tests use to make and check sample files
  libtiff-tools netpbm imagemagick poppler-utils tesseract-ocr tesseract-ocr-eng crudini python3 unzip
  # an X server and a window manager for the desktop tests
  xvfb openbox xdotool x11-utils
  # a private print scheduler for the printing tests (started by the tests)
  cups cups-client printer-driver-cups-pdf
  # the terminal's test hosts and the reference emulator of its benchmark
  vttest lrzsz libvterm-dev
  # fonts for the offscreen platform
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${PELQUIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"

if [ "$mode" = test ]; then
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
  exit $?
fi

# Without a display the programs run on Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running on Qt's offscreen platform."
  export QT_QPA_PLATFORM=offscreen
fi
# The main program stays open until it is closed; on its first start it
# makes the suite folder with its factory settings and runs the setup wizard.
exec "$build/bin/kxmain"
