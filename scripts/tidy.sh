#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Runs clang-tidy (.clang-tidy at the root) over every source file of the
# tree, compiled as the clang build compiles it; fails on any finding.
# Generates the clang build's moc files first, since the sources include
# them; that builds the libraries they are made after, not the programs.
#   scripts/tidy.sh [-jN] [regex of files to check]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
if [[ ${1:-} == -j* ]]; then
  jobs=${1#-j}
  shift
fi
tool=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [[ -z $tool ]]; then
  echo "SKIPPED: clang-tidy is not installed (scripts/install-deps.sh test)"
  exit 0
fi
cmake --preset clang -DCMAKE_GLOBAL_AUTOGEN_TARGET=ON >/dev/null
cmake --build --preset clang -j "$jobs" --target autogen >/dev/null
files=${1:-"^$root/(src|tests|bench|tools)/"}
"$tool" -quiet -j "$jobs" -p build-clang \
  -header-filter="^$root/(src|tests|bench|tools)/" "$files"
