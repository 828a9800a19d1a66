#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers
# Starts or stops a private PulseAudio server with a null sink as speakers and
# a 440 Hz sine source as microphone, for tests on machines without a sound
# card. "start" prints the XDG_RUNTIME_DIR to export; "stop DIR" ends it.
set -euo pipefail

case "${1:-}" in
  start)
    dir=$(mktemp -d /tmp/orvalen-pulse.XXXXXX)
    chmod 700 "$dir"
    XDG_RUNTIME_DIR="$dir" pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
      --load="module-native-protocol-unix" \
      --load="module-null-sink sink_name=speakers" \
      --load="module-sine-source source_name=microphone frequency=440" \
      --log-target=file:"$dir/pulse.log" >/dev/null 2>&1 || {
        echo "pulseaudio did not start; see $dir/pulse.log" >&2; exit 1; }
    answered=no
    for _ in $(seq 100); do
      if XDG_RUNTIME_DIR="$dir" pactl info >/dev/null 2>&1; then answered=yes; break; fi
      sleep 0.1
    done
    # A server that never answers, or lacks the output or the microphone,
    # must not let the sound tests pass by default.
    if [[ $answered != yes ]]; then
      echo "the sound server never answered; see $dir/pulse.log" >&2
      XDG_RUNTIME_DIR="$dir" pulseaudio --kill >/dev/null 2>&1 || true
      exit 1
    fi
    XDG_RUNTIME_DIR="$dir" pactl set-default-sink speakers >/dev/null
    XDG_RUNTIME_DIR="$dir" pactl set-default-source microphone >/dev/null
    sinks=$(XDG_RUNTIME_DIR="$dir" pactl list short sinks | grep -c speakers || true)
    sources=$(XDG_RUNTIME_DIR="$dir" pactl list short sources | grep -c '^[0-9]*[[:space:]]microphone' || true)
    if [[ $sinks -lt 1 || $sources -lt 1 ]]; then
      echo "the sound server lacks the speakers or the microphone" >&2
      XDG_RUNTIME_DIR="$dir" pulseaudio --kill >/dev/null 2>&1 || true
      exit 1
    fi
    echo "$dir"
    ;;
  stop)
    dir=${2:?runtime dir}
    XDG_RUNTIME_DIR="$dir" pulseaudio --kill >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
