#!/usr/bin/env bash
# Installs the Debian packages Orvalen needs to build, test and run, and only
# those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6sql6-sqlite libsqlite3-dev qt6-qpa-plugins
  qt6-translations-l10n
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont flite1-dev
  libpulse-dev libsoundtouch-dev
  festival festvox-us-slt-hts libpocketsphinx-dev pocketsphinx-en-us
  # practice, shadowing and import: loudness, pitch and spectra, media keys
  libebur128-dev libaubio-dev dbus
  fonts-noto-cjk pulseaudio
  # tests, benchmarks and looking at the window
  xvfb xauth imagemagick sqlite3 ffmpeg mpv lame libxcb1-dev pulseaudio-utils
  # the Debian package: icons, dependencies, checks, driving the installed program
  librsvg2-bin dpkg-dev lintian desktop-file-utils appstream xdotool
)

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
