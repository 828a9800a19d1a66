#!/usr/bin/env bash
# Puts the licence and copyright header at the top of every tracked source
# file that has none yet:
#
#   // SPDX-License-Identifier: GPL-3.0-or-later
#   // SPDX-FileCopyrightText: <year> The Orvalen developers
#
# C++ files take // comments; shell scripts, CMake files and Python take #
# comments, after the #! line where there is one. The year is that of the
# file's first commit. A file that already names a licence in its first
# lines is left as it is, so running the script again changes nothing.
#
#   scripts/spdx-headers.sh [--check]
#
# --check changes nothing and lists the files that lack the header (exit 1
# when there are any).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
[[ ${1:-} == --check ]] && check=1

licence="SPDX-License-Identifier: GPL-3.0-or-later"
holder="The Orvalen developers"

has_header() { head -n 5 "$1" | grep -q 'SPDX-License-Identifier:'; }

first_year() {
  local year
  year=$(git log --follow --diff-filter=A --format=%ad --date=format:%Y -- "$1" | tail -n 1)
  echo "${year:-$(date -u +%Y)}"
}

# add_header FILE MARK: MARK is the comment's opening ("//" or "#").
add_header() {
  local file=$1 mark=$2 tmp year
  year=$(first_year "$file")
  tmp=$(mktemp "$file.XXXXXX")
  {
    if [[ $mark == "#" ]] && head -n 1 "$file" | grep -q '^#!'; then
      head -n 1 "$file"
      printf '%s %s\n%s SPDX-FileCopyrightText: %s %s\n' "$mark" "$licence" "$mark" "$year" "$holder"
      tail -n +2 "$file"
    else
      printf '%s %s\n%s SPDX-FileCopyrightText: %s %s\n\n' "$mark" "$licence" "$mark" "$year" "$holder"
      cat "$file"
    fi
  } >"$tmp"
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
}

missing=0
while IFS= read -r -d '' file; do
  case $file in
    *.cpp | *.h | *.hpp | *.cc) mark="//" ;;
    *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.py | .ci/run) mark="#" ;;
    *) continue ;;
  esac
  [[ -f $file ]] || continue
  has_header "$file" && continue
  missing=$((missing + 1))
  if ((check)); then
    echo "$file"
  else
    add_header "$file" "$mark"
  fi
done < <(git ls-files -z -- src tools tests bench scripts cmake packaging data .ci \
  CMakeLists.txt run.sh test.sh)

if ((check)); then
  ((missing == 0)) || { echo "$missing file(s) without a licence header" >&2; exit 1; }
else
  echo "added the licence header to $missing file(s)"
fi
