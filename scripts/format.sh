#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Lays out every C++ file as .clang-format says; "--check" changes nothing and
# fails, naming the files, when one is not laid out so.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $tool ]]; then
  echo "SKIPPED: clang-format is not installed (scripts/install-deps.sh test)"
  exit 0
fi
mapfile -t files < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort)
if [[ ${1:-} == --check ]]; then
  "$tool" --dry-run -Werror "${files[@]}"
  echo "all ${#files[@]} files are laid out"
else
  "$tool" -i "${files[@]}"
fi
