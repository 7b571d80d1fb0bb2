#!/usr/bin/env bash
# Sets up Pelquin on Debian 12: installs the Debian packages that are
# missing, builds everything, then starts the main program (default) or runs
# every test (--test).
#
#   scripts/setup.sh                    install, build, start kxmain
#   scripts/setup.sh --test             install, build, run the tests
#   scripts/setup.sh --test --sanitize  the same with AddressSanitizer and
#                                       UndefinedBehaviorSanitizer, in a build
#                                       folder of its own; any report fails
#   scripts/setup.sh --fuzz [SECONDS]   build the fuzz targets with clang and
#                                       run each for SECONDS (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=run
sanitize=0
fuzz_seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --test) mode=test ;;
    --run) mode=run ;;
    --sanitize) sanitize=1 ;;
    --fuzz)
      mode=fuzz
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then fuzz_seconds=$2; shift; fi
      ;;
    *) echo "usage: $0 [--test [--sanitize] | --fuzz [SECONDS]]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$sanitize" = 1 ] && [ "$mode" != test ]; then
  echo "--sanitize goes with --test" >&2
  exit 2
fi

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
  libtiff-tools netpbm imagemagick icoutils poppler-utils tesseract-ocr tesseract-ocr-eng crudini python3 unzip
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

if [ "$mode" = fuzz ]; then
  # libFuzzer needs clang; the readers are instrumented as well as the targets.
  build=${PELQUIN_FUZZ_BUILD_DIR:-build-fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELQUIN_FUZZ=ON \
    -DPELQUIN_BUILD_TESTS=OFF -DPELQUIN_BUILD_BENCH=OFF
  cmake --build "$build" --parallel "$(nproc)" --target pelquin_fuzz
  status=0
  for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus" "$build/fuzz-artifacts"
    # Seeds kept beside a target (fuzz/seeds/<name without fuzz_>) start its corpus.
    seeds=()
    while IFS= read -r d; do seeds+=("$d"); done < <(find . -path "./build*" -prune -o -type d -path "*/fuzz/seeds/${name#fuzz_}" -print)
    echo "Fuzzing $name for ${fuzz_seconds}s"
    if ! "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
         -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "${seeds[@]}" > "$build/fuzz-$name.log" 2>&1; then
      echo "$name found a fault:" >&2
      tail -40 "$build/fuzz-$name.log" >&2
      status=1
    else
      grep -E "stat::number_of_executed_units" "$build/fuzz-$name.log" || true
    fi
  done
  exit $status
fi

build=${PELQUIN_BUILD_DIR:-build}
config=()
if [ "$sanitize" = 1 ]; then
  build=${PELQUIN_SANITIZE_BUILD_DIR:-build-sanitize}
  config=(-DPELQUIN_SANITIZE=ON -DPELQUIN_BUILD_BENCH=OFF)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}"
cmake --build "$build" --parallel "$(nproc)"

if [ "$mode" = test ]; then
  if [ "$sanitize" = 1 ]; then
    # Every program a test starts is built the same way; its reports land in
    # one folder, so a report from a program whose end no test looks at still
    # fails the run.  Leak checking is off: the platform's registries live
    # for the whole program on purpose.
    reports="$PWD/$build/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
  fi
  # Sanitized programs are several times slower: fewer run at once, so the
  # tests' generous waits stay generous.
  jobs=$(nproc)
  [ "$sanitize" = 1 ] && jobs=$(( (jobs + 1) / 2 ))
  status=0
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 || status=$?
  if [ "$sanitize" = 1 ] && [ -n "$(ls -A "$reports")" ]; then
    echo "Sanitizer reports:" >&2
    cat "$reports"/* >&2
    status=1
  fi
  exit $status
fi

# Without a display the programs run on Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: running on Qt's offscreen platform."
  export QT_QPA_PLATFORM=offscreen
fi
# The main program stays open until it is closed; on its first start it
# makes the suite folder with its factory settings and runs the setup wizard.
exec "$build/bin/kxmain"
