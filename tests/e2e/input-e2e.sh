#!/usr/bin/env bash
# The recording device of vellora on the real devices under the harness. A second sound source `vline`
# (TestLineIn) hears 452 Hz, 47 cents sharp of A4, while the default TestMic hears an in-tune 440 Hz:
# --input-device TestLineIn shows a red note; File's device items chosen by keys switch to TestMic,
# the note turns green and settings.ini remembers the name. vline removed while it records: the view
# records from the default within a few seconds and says so. With vline gone, the remembered TestLineIn
# gives one line on stderr, the note of the default, and the run goes on.
# Usage: input-e2e.sh VELLORA
set -euo pipefail
vellora=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"
harness_require input-e2e Xvfb pulseaudio pactl pacat sox xdotool import convert identify
harness_session
HARNESS_TONE=440 harness_up
fail() { echo "input-e2e: FAILED: $*" >&2; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
title="V E L L O R A "

# Whether the precise view's note (screen 60,30 to 180,90, scaled as the window is) shows `colour`
# within `seconds`; the last screenshot stays in $HARNESS_DIR/shot.png.
note_colour() {
  local deadline=$(( $(now_ms) + $2 * 1000 )) k
  while [ "$(now_ms)" -lt "$deadline" ]; do
    harness_shot "$HARNESS_DIR/shot.png" "$win"
    k=$(( $(identify -format %w "$HARNESS_DIR/shot.png") / 240 ))
    if convert "$HARNESS_DIR/shot.png" -crop "$((120 * k))x$((60 * k))+$((60 * k))+$((30 * k))" \
        -format %c histogram:info: | grep -qi "$1"; then
      return 0
    fi
    sleep 0.1
  done
  cp "$HARNESS_DIR/shot.png" /tmp/input-e2e-failed.png
  return 1
}
start() {   # start ARGS...: vellora in the background, its window in $win
  "$vellora" --view precise "$@" >"$HARNESS_DIR/out.log" 2>&1 &
  tuner=$!
  win=$(harness_window "$title" 20) || fail "no window"
  [ -n "$win" ] || fail "no window"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}
quit() {
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key ctrl+q
  local status=0; wait "$tuner" || status=$?; tuner=
  [ "$status" -eq 0 ] || fail "exit code $status"
}
red='#FF3C1E' green='#00E63C'

echo "== a second source, TestLineIn, hearing 452 Hz"
sink=$(pactl load-module module-null-sink sink_name=line rate=8000 channels=1 \
  sink_properties=device.description=TestLineFeed)
remap=$(pactl load-module module-remap-source master=line.monitor source_name=vline \
  source_properties=device.description=TestLineIn)
sox -q -n -t raw -r 8000 -c 1 -b 16 -e signed-integer - synth 3600 sine 452 vol 0.5 2>/dev/null |
  pacat -d line --raw --rate=8000 --channels=1 --format=s16le --latency-msec=20 >/dev/null 2>&1 &
echo $! >>"$HARNESS_DIR/pids"; _harness_wait_stream $!
pactl suspend-sink line 1 && pactl suspend-sink line 0   # drop the idle null sink's 2 s block

echo "== --input-device TestLineIn: the note is red"
start --input-device TestLineIn
note_colour "$red" 5 || fail "no red note from TestLineIn (screenshot /tmp/input-e2e-failed.png)"

echo "== File > TestMic by keys (Switch View, Default input, TestMic, ...): green, and remembered"
xdotool key F10 Down Down Down Return
note_colour "$green" 5 || fail "no green note after choosing TestMic (screenshot /tmp/input-e2e-failed.png)"
grep -q '^input-device = TestMic$' "$VELLORA_CONFIG_DIR/settings.ini" ||
  fail "not remembered: $(cat "$VELLORA_CONFIG_DIR/settings.ini")"
echo "== File > TestLineIn by keys: red again"
xdotool key F10 Down Down Down Down Return
note_colour "$red" 5 || fail "no red note after choosing TestLineIn (screenshot /tmp/input-e2e-failed.png)"
grep -q '^input-device = TestLineIn$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "TestLineIn not remembered"

echo "== TestLineIn removed while it records: within a check the default's green note and one stderr line"
pactl unload-module "$remap"
pactl unload-module "$sink"
note_colour "$green" 10 || fail "no green note after TestLineIn went (screenshot /tmp/input-e2e-failed.png)"
# The server may move the stream to the default itself, so the green can come before the tuner's own
# check of the device (every 3 s) has said so: wait for the line.
removal_said() {
  local deadline=$(( $(now_ms) + 10000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    grep -q "the recording device 'TestLineIn' is not available; recording from the default" \
      "$HARNESS_DIR/out.log" && return 0
    sleep 0.2
  done
  return 1
}
removal_said || fail "the removal was not noticed: $(cat "$HARNESS_DIR/out.log")"
quit

echo "== TestLineIn gone: one line on stderr, the default's green note, still running"
start
note_colour "$green" 5 || fail "no green note from the default (screenshot /tmp/input-e2e-failed.png)"
kill -0 "$tuner" || fail "vellora ended"
quit
[ "$(grep -c "the recording device 'TestLineIn' is not available; recording from the default" \
  "$HARNESS_DIR/out.log")" -eq 1 ] || fail "stderr: $(cat "$HARNESS_DIR/out.log")"
grep -q '^input-device = TestLineIn$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "the remembered name was lost"
echo "input-e2e: passed"
