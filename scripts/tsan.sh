#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Builds the threaded tests (the engine, practice, import, takes and the
# recorder) with ThreadSanitizer and runs them with the tsan preset, under a
# private sound server. Not part of ./test.sh or .ci/run: a second sanitizer
# build of its own takes too long for them. Extra arguments go to ctest
# (for example -R tst_audioplayer).
#
# tst_audioplayer_device is built but not run: its Qt sound sink rows report
# hand-overs inside Qt Multimedia and GLib that no suppression can name
# without hiding our own code (run build-tsan/tests/tst_audioplayer_device by
# hand, with the preset's TSAN_OPTIONS, to see them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

pulse_dir=$(scripts/sound-server.sh start)
trap 'scripts/sound-server.sh stop "$pulse_dir"' EXIT
export XDG_RUNTIME_DIR="$pulse_dir"

jobs=$(nproc)
start=$SECONDS
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
built=$SECONDS
status=0
ctest --preset tsan -j "$jobs" "$@" || status=1
echo "tsan: built in $((built - start)) s, tested in $((SECONDS - built)) s"
exit $status
