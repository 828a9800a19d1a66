#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Installs the Debian packages Orvalen needs to build, test and run, and only
# those that are missing. Uses sudo when not run as root. With "build" it
# installs only what building the programs and their packages needs; with
# "run", what building the trainer and starting it needs (./run.sh).
set -euo pipefail

# What building the programs, the courses and the Debian packages needs
# (cmake -DBUILD_TESTING=OFF, then the package target): the course tool
# speaks the courses with flite and Festival's HTS voice during the build.
build_packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libsqlite3-dev libicu-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsndfile1-dev libfluidsynth-dev flite1-dev
  libpulse-dev libsoundtouch-dev libnova-dev
  festival festvox-us-slt-hts libpocketsphinx-dev
  libebur128-dev libaubio-dev libzip-dev
  librsvg2-bin dpkg-dev
)
# What the trainer needs to run from the build folder (./run.sh): the Chinese
# font, the window's platform plugin, the import's speech model, the recorder's
# soundfont, Qt's Chinese buttons, media keys on the session bus.
run_packages=(
  qt6-qpa-plugins fonts-noto-cjk pocketsphinx-en-us timgm6mb-soundfont
  qt6-translations-l10n dbus pulseaudio
)
# What the tests, the benchmarks, the clang and ThreadSanitizer builds and the
# package check add.
test_packages=(
  xvfb xauth imagemagick sqlite3 ffmpeg mpv lame libxcb1-dev pulseaudio-utils
  clang clang-format clang-tidy lintian desktop-file-utils appstream xdotool python3-debian
  poppler-utils libtsan2
)

usage() {
  cat <<USAGE
Usage: scripts/install-deps.sh [all|build|run|test]
  all    everything (the default): build, run and test
  build  only what building the programs and the Debian packages needs
  run    what building the trainer and starting it needs (./run.sh)
  test   the same as all: what ./test.sh and .ci/run need
USAGE
}
case ${1:-all} in
  all | test) packages=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}") ;;
  build) packages=("${build_packages[@]}") ;;
  run) packages=("${build_packages[@]}" "${run_packages[@]}") ;;
  -h | --help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

# Not a Debian-like system: say what is needed instead of failing half-way.
if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "This system has no apt-get. Orvalen needs these Debian 12 packages, or their"
  echo "equivalents from your system's package manager:"
  printf '  %s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
