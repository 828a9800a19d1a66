#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Builds the Debian packages (orvalen and orvalen-data) and checks them as a
# learner meets them: lintian with its pedantic tags, the copyright file
# read by Debian's DEP-5 parser, the desktop entry and the software-centre
# data, then `apt-get install --no-install-recommends` (what the packages
# depend on and nothing more), a Chinese font found for the interface's
# text, then the installed program started under a virtual display by a new
# unprivileged user, who marks a sentence into the notebook. Last, the
# packages are built a second time from scratch and must come out byte for
# byte the same. Removes the packages and the user again on every
# way out.
#
#   scripts/package-check.sh [BUILD_DIR]     (default: build, the default preset)
#
# ORVALEN_SKIP_REPRODUCIBLE=1 leaves out the second build.
# Needs root (or sudo) for apt-get and useradd.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

step() { echo "=== package check: $*"; }
fail() { echo "package check FAILED: $*" >&2; exit 1; }

step "building the package"
if [[ $build == build ]]; then
  cmake --preset default >/dev/null
fi
rm -f "$build"/orvalen_*.deb "$build"/orvalen-data_*.deb
cmake --build "$build" --target package
# one_deb NAME: the one package NAME_*.deb the build made.
one_deb() {
  local found=("$build/$1"_*.deb)
  ((${#found[@]} == 1)) && [[ -f ${found[0]} ]] || fail "expected one $1_*.deb in $build, found: ${found[*]}"
  realpath "${found[0]}"
}
deb=$(one_deb orvalen)
data_deb=$(one_deb orvalen-data)
version=$(dpkg-deb --field "$deb" Version)
[[ $(dpkg-deb --field "$data_deb" Version) == "$version" ]] || fail "orvalen-data's version is not $version"
[[ $(dpkg-deb --field "$data_deb" Architecture) == all ]] || fail "orvalen-data is not Architecture: all"
[[ $(dpkg-deb --field "$deb" Architecture) != all ]] || fail "orvalen is Architecture: all"
dpkg-deb --field "$deb" Depends | grep -qF "orvalen-data (= $version)" \
  || fail "orvalen does not depend on orvalen-data (= $version)"

work=$(mktemp -d)
user=orvalen-check-$$
installed_here=0
cleanup() {
  set +e
  if id "$user" >/dev/null 2>&1; then
    # Only this run's own user: its programs end before the user goes.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      pgrep -u "$user" >/dev/null || break
      "${sudo[@]}" pkill -KILL -u "$user"
      sleep 1
    done
    "${sudo[@]}" userdel --remove "$user" 2>/dev/null
    id "$user" >/dev/null 2>&1 && echo "package check: could not remove the user $user" >&2
  fi
  if ((installed_here)); then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvalen orvalen-data >/dev/null
  fi
  if [[ -n ${set_aside:-} && -d $set_aside ]]; then
    rm -rf "$build_path"
    mv "$set_aside" "$build_path"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step "lintian --pedantic"
lintian --pedantic --fail-on error,warning,pedantic "$deb" "$data_deb"

step "the copyright files, read by the DEP-5 parser"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$data_deb" "$work/root"
for package in orvalen orvalen-data; do
  /usr/bin/python3 scripts/check-copyright.py "$work/root/usr/share/doc/$package/copyright" . "$work/root" \
    || fail "the copyright file of $package"
  cmp -s "$work/root/usr/share/doc/$package/copyright" packaging/copyright \
    || fail "$package's copyright file is not packaging/copyright"
done

step "a licence header on every source file"
scripts/spdx-headers.sh --check || fail "source files without the licence header (scripts/spdx-headers.sh adds it)"

step "desktop-file-validate and appstreamcli"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml

step "installing $deb and $data_deb without their recommendations"
for package in orvalen orvalen-data; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fail "$package is already installed on this machine; remove it first"
  fi
done
installed_here=1
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$deb" "$data_deb" >/dev/null

step "a Chinese font for the interface's text"
# The font fontconfig gives the window's Chinese (the menu entry 练习窗口 and
# the notebook 生句本), and the package it comes from: one that orvalen
# depends on, not one that happened to be on the machine.
text=练习窗口生句本
charset=$(printf '%s' "$text" | iconv -f UTF-8 -t UTF-32LE | od -An -tx4 --endian=little | xargs -n1 | sed 's/^0*//' | paste -sd' ')
font=$(fc-match --format='%{file}' "sans-serif:lang=zh-cn:charset=$charset")
[[ -n $font ]] || fail "fontconfig finds no font for $text"
fc-query --format='%{charset}\n' "$font" >/dev/null || fail "fontconfig cannot read $font"
for code in $charset; do
  fc-list --format='%{file}\n' ":charset=$code" | grep -qxF "$font" \
    || fail "$font, the font given to $text, has no glyph U+$code"
done
font_package=$(dpkg-query -S "$(realpath "$font")" 2>/dev/null | cut -d: -f1 | head -n1)
[[ -n $font_package ]] || font_package=$(dpkg-query -S "$font" 2>/dev/null | cut -d: -f1 | head -n1)
dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep -qxF "$font_package" \
  || fail "the Chinese font $font comes from ${font_package:-no package}, which orvalen does not depend on"
echo "package check: $text is drawn with $font ($font_package)"

step "orvalen --version"
[[ $(command -v orvalen) == /usr/bin/orvalen ]] || fail "orvalen is not /usr/bin/orvalen"
out=$(orvalen --version)
[[ $out == "orvalen $version" ]] || fail "orvalen --version printed \"$out\", not \"orvalen $version\""
out=$(orvalen-course --version)
[[ $out == "orvalen-course $version" ]] || fail "orvalen-course --version printed \"$out\""

shipped=/usr/share/orvalen/cEnglish.mdb
shipped_sum=$(sha256sum "$shipped" | cut -d' ' -f1)

step "starting the installed program as the new user $user"
"${sudo[@]}" useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
cp scripts/package-check-learner.sh "$work/learner.sh"
chmod 755 "$work" "$work/learner.sh"
"${sudo[@]}" runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/learner.sh" \
  || fail "the learner's session failed (see above)"

step "checking the files"
copy=$home/.local/share/orvalen/cEnglish.mdb
"${sudo[@]}" test -f "$copy" || fail "no learner's copy at $copy"
"${sudo[@]}" test -f "$home/.local/share/orvalen/Recorder.wav" || fail "no learner's Recorder.wav"
marks=$("${sudo[@]}" sqlite3 "file:$copy?mode=ro" \
  "SELECT (SELECT count(*) FROM en900 WHERE isreaded <> 0) + (SELECT count(*) FROM en365 WHERE isreaded <> 0)")
((marks >= 1)) || fail "the mark made through the program is not in $copy"
[[ $(sha256sum "$shipped" | cut -d' ' -f1) == "$shipped_sum" ]] || fail "the installed database changed"
shipped_marks=$(sqlite3 "file:$shipped?mode=ro" \
  "SELECT (SELECT count(*) FROM en900 WHERE isreaded <> 0) + (SELECT count(*) FROM en365 WHERE isreaded <> 0)")
((shipped_marks == 0)) || fail "the installed database carries $shipped_marks notebook marks"

if [[ ${ORVALEN_SKIP_REPRODUCIBLE:-0} != 1 ]]; then
  step "building the packages a second time, from scratch, in the same place"
  # The first build folder is set aside and a fresh one made at the same path
  # (paths reach the programs' build ids through their debug information),
  # with the same compiler and build type and without the tests, which are
  # not in the packages. The first folder comes back on every way out.
  mkdir -p "$work/first"
  cp "$deb" "$data_deb" "$work/first/"
  build_path=$(realpath "$build")
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_path/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build_path/CMakeCache.txt")
  set_aside=$build_path.first-$$
  mv "$build_path" "$set_aside"
  cmake -S . -B "$build_path" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$compiler" \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build_path" --target package
  for first in "$work"/first/*.deb; do
    name=$(basename "$first")
    second=$build_path/$name
    [[ -f $second ]] || fail "the second build made no $name"
    if ! cmp "$first" "$second"; then
      if command -v diffoscope >/dev/null; then
        diffoscope "$first" "$second" | head -n 200 || true
      else
        mkdir -p "$work/a" "$work/b"
        dpkg-deb -R "$first" "$work/a/$name"
        dpkg-deb -R "$second" "$work/b/$name"
        diff -r "$work/a" "$work/b" | head -n 50 || true
      fi
      fail "two builds of the same sources gave different $name"
    fi
  done
  echo "package check: the second build gave the same bytes"
fi

step "passed: $deb $data_deb"
