#!/usr/bin/env bash
# Builds the Debian package and checks it as a learner meets it: the three
# validators, then `apt-get install`, then the installed program started
# under a virtual display by a new unprivileged user, who marks a sentence
# into the notebook. Removes the package and the user again on every way out.
#
#   scripts/package-check.sh [BUILD_DIR]     (default: build, the default preset)
#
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
cmake --build "$build" --target package
debs=("$build"/orvalen_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one orvalen_*.deb in $build, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb --field "$deb" Version)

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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvalen >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step "lintian"
lintian --fail-on error "$deb"

step "desktop-file-validate and appstreamcli"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml

step "installing $deb"
if dpkg-query -W -f='${Status}' orvalen 2>/dev/null | grep -q "install ok installed"; then
  fail "orvalen is already installed on this machine; remove it first"
fi
installed_here=1
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null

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

step "passed: $deb"
