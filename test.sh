#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Installs what is missing, builds, and runs every test twice: in the normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# A private PulseAudio server (null sink, sine microphone) serves the sound
# tests; it is stopped on every way out.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

pulse_dir=$(scripts/sound-server.sh start)
trap 'scripts/sound-server.sh stop "$pulse_dir"' EXIT
export XDG_RUNTIME_DIR="$pulse_dir"

jobs=$(nproc)
status=0
for preset in default asan; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
