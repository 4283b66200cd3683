#!/usr/bin/env bash
# A fresh vellora hears the microphone every time: with a 440 Hz tone already playing into the default
# source, the real program is started STARTS times in a row (20 unless given) and every start must light
# A within 4 s; Ctrl+Q then ends it. A start that stays deaf is the fault this guards against: the
# recording stream open and running on the server while the program never gets a sample.
# Usage: vellora-starts.sh VELLORA [STARTS]
set -euo pipefail
vellora=$1
starts=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"
harness_require vellora-starts Xvfb pulseaudio pactl pacat sox xdotool import convert
harness_session
HARNESS_TONE=440 harness_up

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
title="V E L L O R A "
lit_within() {   # lit_within WINDOW SCALE MS: the A key (device pixel 17, 210) turns red in time
  local deadline=$(( $(now_ms) + $3 )) c
  while [ "$(now_ms)" -lt "$deadline" ]; do
    harness_shot "$HARNESS_DIR/shot.png" "$1"
    c=$(convert "$HARNESS_DIR/shot.png" -format "%[hex:p{$(( 17 * $2 )),$(( 210 * $2 ))}]" info: | cut -c1-6)
    [ "$c" = FF0000 ] && return 0
    sleep 0.1
  done
  return 1
}

deaf=0
for run in $(seq "$starts"); do
  t0=$(now_ms)
  "$vellora" >"$HARNESS_DIR/run$run.log" 2>&1 &
  tuner=$!
  win=$(harness_window "$title" 20) || true
  [ -n "$win" ] || { echo "vellora-starts: start $run: no window"; cat "$HARNESS_DIR/run$run.log"; exit 1; }
  width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  scale=$(( width / 240 )); [ "$scale" -ge 1 ] || scale=1
  if lit_within "$win" "$scale" 4000; then
    echo "start $run: A lit after $(( $(now_ms) - t0 )) ms"
  else
    deaf=$(( deaf + 1 ))
    cp "$HARNESS_DIR/shot.png" "/tmp/vellora-starts-deaf-$run.png"
    echo "start $run: DEAF (screenshot /tmp/vellora-starts-deaf-$run.png)"; cat "$HARNESS_DIR/run$run.log"
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key ctrl+q || true
  for _ in $(seq 300); do kill -0 "$tuner" 2>/dev/null || break; sleep 0.01; done
  kill "$tuner" 2>/dev/null || true
  status=0; wait "$tuner" || status=$?; tuner=
  [ "$status" -eq 0 ] || { echo "vellora-starts: start $run: exit code $status"; exit 1; }
done
[ "$deaf" -eq 0 ] || { echo "vellora-starts: FAILED: $deaf of $starts starts never heard the tone"; exit 1; }
echo "vellora-starts: all $starts starts heard the tone"
