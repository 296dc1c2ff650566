#!/usr/bin/env bash
# Sets up, builds and runs Sambrelovintrax on Debian 12.
#   ./setup.sh run [options]   install what is missing, build, start the editor
#   ./setup.sh test            install what is missing, build, run every test
#   ./setup.sh build           install what is missing and build everything
# JOBS=N limits the build (and the test run) to N jobs at once.
# Installing needs root or sudo; without either it names the missing packages.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config dpkg-dev file
  libncurses-dev libadplug-dev libsdl2-dev zlib1g-dev libx11-dev librtmidi-dev libfluidsynth-dev libsndfile1-dev libasound2-dev libjack-dev libsoxr-dev
  timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux jackd1 jack-tools python3-rtmidi clang clang-format libclang-rt-14-dev git python3 python3-mido sndfile-tools adplay timidity
  xvfb xdotool console-setup-linux lintian bash-completion
  libspeechd-dev speech-dispatcher
  pulseaudio
)

missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "These Debian packages are missing: $missing" >&2
      echo "Install them as root (apt-get install $missing) and run this again." >&2
      exit 1
    fi
  fi
  echo "Installing: $missing"
  # No questions (the JACK package asks one): through sudo too, which drops
  # the caller's environment.
  local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  # shellcheck disable=SC2086
  if ! "${apt[@]}" install -y --no-install-recommends $missing; then
    "${apt[@]}" update
    # shellcheck disable=SC2086
    "${apt[@]}" install -y --no-install-recommends $missing
  fi
}

# JOBS=N limits the build to N jobs at once (default: one per processor).
JOBS=${JOBS:-$(nproc)}

# Builds the targets given (default: everything, tests and benchmarks too).
build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$JOBS" "$@"
}

command=${1:-run}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_packages
    # Only the editor and its drive: the tests are built by ./setup.sh test.
    build --target sambrelovintrax
    exec ./build/sambrelovintrax "$@"
    ;;
  test)
    install_packages
    build
    cd build && ctest --output-on-failure -j"$JOBS" "$@"
    ;;
  build)
    install_packages
    build
    ;;
  *)
    echo "usage: ./setup.sh run|test|build" >&2
    exit 2
    ;;
esac
