#!/usr/bin/env bash
# The wave-audio operations on the real SDL2 devices under the harness: a tone into the virtual
# microphone comes back as full buffers at its pitch; the index signal comes back without a gap; a looped
# 546.875 Hz buffer reaches the speaker sink at that pitch, and reset silences it; a sound server that
# dies turns into a failing buffer operation; with no sound server at all the open fails at once.
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb pulseaudio pactl pacat parecord sox; do
  command -v "$tool" >/dev/null || { echo "wave-e2e: $tool is not installed (scripts/bootstrap)"; exit "$([ -n "${CI:-}" ] && echo 1 || echo 77)"; }
done
# shellcheck source=harness.sh
source "$here/harness.sh"
HARNESS_DIR=$(mktemp -d)
trap 'harness_down; rm -rf "$HARNESS_DIR"' EXIT
step() { echo "== $*"; }

step "no sound server: the open fails at once and says why"
echo 'autospawn = no' >"$HARNESS_DIR/none.conf"
status=0
env -u SDL_AUDIODRIVER PULSE_SERVER="unix:$HARNESS_DIR/no-server" PULSE_CLIENTCONFIG="$HARNESS_DIR/none.conf" \
    timeout -k 5 20 "$probe" capture 1 2>"$HARNESS_DIR/none.err" || status=$?
cat "$HARNESS_DIR/none.err"
[ "$status" -eq 1 ] && grep -q '^vellora: sound: ' "$HARNESS_DIR/none.err"

harness_up

step "tone: 440 Hz into the microphone"
harness_feed 440
timeout -k 5 60 "$probe" capture 6 --hz 440 --timeout 40

step "index signal: every buffer the next 8192 samples"
"$probe" make-index "$HARNESS_DIR/index.wav"
# The feed gets a deep buffer: a 20 ms feed underruns on a loaded machine, and the server's silence would
# read as a gap in the capture this step checks.
HARNESS_LAT=250 harness_feed "$HARNESS_DIR/index.wav"
timeout -k 5 60 "$probe" capture 12 --index --timeout 40

step "playback: a looped 546.875 Hz buffer, then reset"
harness_feed 0   # a silent microphone
harness_record_sink_start "$HARNESS_DIR/spk.wav"
sleep 1
timeout -k 5 30 "$probe" play 546.875 4 2.5   # the tone for 4 s, then 2.5 s of reset device
harness_record_sink_stop
"$probe" check-playback "$HARNESS_DIR/spk.wav" 546.875 3 1.5

step "device loss: the sound server dies during capture"
harness_feed 440
timeout -k 5 60 "$probe" capture 100 --expect-loss --timeout 40 &
prober=$!
sleep 3
harness_kill_sound_server
wait "$prober"
echo "wave-e2e: all passed"
