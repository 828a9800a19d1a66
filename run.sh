#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Installs what is missing, builds, and starts the trainer on the bundled courses.
set -euo pipefail
cd "$(dirname "$0")"

# Only what the window needs: the trainer, the course tool and the courses it
# speaks, and the program folder. The tests and benchmarks are ./test.sh's.
scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target orvalen program_folder

program=build/program/orvalen
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<MSG
Orvalen is built, but this session has no display to show its window on.
Run it under a virtual display instead:

    xvfb-run -a -s "-screen 0 1280x800x24" $program

or start it from a desktop session with: $program
MSG
  exit 1
fi
exec "$program"
