#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# How clearly each course voice speaks: builds a sample of the 900 course once
# per voice (and the courses' own alternating voices once more without the
# respellings), has each recognised by `orvalen-course check`, and prints a
# Markdown table of the word error rates.
#
#   scripts/voice-survey.sh [path/to/orvalen-course [LOGDIR]]
#
# With LOGDIR the full report of each check (every sentence as heard, the
# worst ones) is kept there, as check-VOICE-RESPELT.log.
# The sample is every 15th sentence, the very sentences `check --every 15`
# takes from the built course, so the figures compare with it. Run it niced;
# it takes some minutes.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-$repo/build/bin/orvalen-course}
logs=${2:-}
course=$repo/data/courses/900.tsv
pronunciations=$repo/data/courses/pronunciation.tsv
every=15
# The names `orvalen-course build --help` lists under --voice.
voices=(alternate slt-hts slt rms awb kal kal16)

if [[ ! -x "$tool" ]]; then
  echo "voice-survey: no course tool at $tool (build the target orvalen-course first)" >&2
  exit 2
fi

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/voice-survey.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# The sample keeps each sentence's topic group even or odd as in the whole
# course, so the alternating voices give it the voice it has there. The tool
# opens a new group at a heading once the current group holds a sentence;
# the sample repeats a heading only where the parity has to change.
LC_ALL=C awk -v every="$every" -v course="$course" '
  { sub(/\r$/, "") }
  NR == 1 { sub(/^\xef\xbb\xbf/, "") }
  /^[ \t\v\f]*$/ { next }
  /^#/ { headingSeen = 1; heading = $0; next }
  {
    if (headingSeen && sentences > 0) group++
    headingSeen = 0
    sentences++
    if (sentences % every != 0) next
    if (taken == 0 && group % 2 != 0) {
      printf "voice-survey: %s: sentence %d is in an odd topic group; a sample cannot start there\n",
             course, sentences > "/dev/stderr"
      exit 1
    }
    if (taken > 0 && group % 2 != sampleGroup % 2) { print heading; sampleGroup++ }
    print
    taken++
  }
' "$course" >"$work/sample.tsv"
cp -- "$pronunciations" "$work/pronunciation.tsv"

# One row per build: its name, the options that make it, and whether it uses
# the respellings.
runs=()
for v in "${voices[@]}"; do runs+=("$v|--voice $v|yes"); done
runs+=("alternate|--voice alternate --no-respell|no")

rows=()
for run in "${runs[@]}"; do
  IFS='|' read -r voice options respelt <<<"$run"
  out=$work/$voice-$respelt
  # shellcheck disable=SC2086 # the options are words of our own list
  if ! "$tool" build --code 900 --sentences "$work/sample.tsv" --out "$out" $options >"$work/build.log" 2>&1; then
    echo "voice-survey: building with $options failed:" >&2
    cat "$work/build.log" >&2
    exit 1
  fi
  if ! "$tool" check --program "$out" --code 900 >"$work/check.log" 2>&1; then
    echo "voice-survey: checking the build with $options failed:" >&2
    cat "$work/check.log" >&2
    exit 1
  fi
  if [[ -n "$logs" ]]; then
    mkdir -p -- "$logs"
    cp -- "$work/check.log" "$logs/check-$voice-$respelt.log"
  fi
  # "course 900: word error rate 7.5 % (21 errors in 280 words, 60 sentences)"
  summary=$(grep -E '^course 900: word error rate ' "$work/check.log" || true)
  if [[ ! "$summary" =~ rate\ ([0-9.]+)\ %\ \(([0-9]+)\ errors?\ in\ ([0-9]+)\ words,\ ([0-9]+)\ sentences ]]; then
    echo "voice-survey: no word error rate in the check of $options:" >&2
    cat "$work/check.log" >&2
    exit 1
  fi
  rows+=("| $voice | $respelt | ${BASH_REMATCH[4]} | ${BASH_REMATCH[3]} | ${BASH_REMATCH[2]} | ${BASH_REMATCH[1]} % |")
  echo "voice-survey: $voice (respelt: $respelt) done, ${BASH_REMATCH[1]} %" >&2
done

echo "Word error rate by voice: every ${every}th sentence of data/courses/900.tsv,"
echo "recognised by \`orvalen-course check\` (PocketSphinx, US English models)."
echo
echo "| voice | respelt | sentences | words | errors | word error rate |"
echo "|---|---|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
echo
elapsed=$((SECONDS - started))
echo "Took $((elapsed / 60)) min $((elapsed % 60)) s."
