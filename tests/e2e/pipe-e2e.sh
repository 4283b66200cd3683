#!/usr/bin/env bash
# The pitch pipe of vellora on the real devices under the harness: in the precise view with a guitar, key 5
# plays string 5 (A2, 110 Hz) into the speaker sink, V makes it louder and is saved in the settings
# folder, and P stops it.
# Usage: pipe-e2e.sh VELLORA WAVE_PROBE
set -euo pipefail
vellora=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"
harness_require pipe-e2e Xvfb pulseaudio pactl pacat parecord xdotool
harness_session
HARNESS_TONE=110 harness_up
fail() { echo "pipe-e2e: FAILED: $*" >&2; exit 1; }

"$vellora" --view precise --instrument guitar >"$HARNESS_DIR/out.log" 2>&1 &
tuner=$!
win=$(harness_window "V E L L O R A " 20) || fail "no window"
[ -n "$win" ] || fail "no window"
sleep 1
harness_record_sink 6 "$HARNESS_DIR/spk.wav" &
recorder=$!
sleep 0.5
xdotool key 5
sleep 0.2
xdotool key v
sleep 2.8
xdotool key p
wait "$recorder"
"$probe" check-playback "$HARNESS_DIR/spk.wav" 110 2 1.5 || fail "no 110 Hz pipe, or it went on"
grep -q '^pitch-pipe-volume = 60$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "volume not saved: $(cat "$VELLORA_CONFIG_DIR/settings.ini")"
echo "pipe-e2e: passed"
