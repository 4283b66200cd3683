#!/usr/bin/env bash
# vellora on the real devices under the harness (Xvfb and a private PulseAudio): a stale DISPLAY ends it at
# once with exit 2; started with an unknown option it names it once and runs, with its class and icon on
# the window; a 440 Hz microphone lights A within 5 s; 329.63 Hz fed from another shell replaces it and lights E; a press on the keyboard
# at x = 120 plays 546.875 Hz into the speaker sink and the release stops it; Ctrl+A opens the Info box and Enter closes it; a second
# vellora exits 0 at once; Ctrl+Q ends the program with exit code 0 within a second; without a sound
# server the record-device box and then dialog 106 come up, stderr says what to check, and the program
# ends with 3, the exit code of a run that ended on an error box. A window resized to 1000 x 700 is
# remembered: the next start (in the precise view) opens at 1000 x 700. Ctrl+V shows the precise view with A4 in tune and Ctrl+V again the classic view
# with A lit; --view with a bad value exits 1.
# Usage: vellora-e2e.sh VELLORA WAVE_PROBE
set -euo pipefail
vellora=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
harness=$here/harness.sh
# shellcheck source=harness.sh
source "$harness"
harness_require vellora-e2e Xvfb pulseaudio pactl pacat parecord sox xdotool xprop import convert
harness_session
HARNESS_TONE=440 harness_up

step() { echo "== $*"; }
fail() { echo "vellora-e2e: FAILED: $*" >&2; exit 1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

title="V E L L O R A "
# Device-screen pixels to window pixels: the host scales the 240 x 320 screen by a whole factor.
scale=1
to_window() { echo $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 )); }
pixel() {   # the colour (RRGGBB) of device pixel ($1, $2) in a fresh screenshot
  local xy; read -r -a xy <<<"$(to_window "$1" "$2")"
  harness_shot "$HARNESS_DIR/shot.png" "$win"
  convert "$HARNESS_DIR/shot.png" -format "%[hex:p{${xy[0]},${xy[1]}}]" info: | cut -c1-6
}
# Keys of the keyboard, below the black keys: A is the first white key, E the fifth (34 px apart).
key_a=(17 210)
key_e=(153 210)
wait_lit() {   # wait_lit NAME X Y SECONDS: the key turns red within the time
  local deadline=$(( $(now_ms) + $4 * 1000 )) c
  while [ "$(now_ms)" -lt "$deadline" ]; do
    c=$(pixel "$2" "$3")
    [ "$c" = FF0000 ] && { echo "$1 lit"; return 0; }
    sleep 0.1
  done
  harness_shot "$HARNESS_DIR/failed.png" "$win"; cp "$HARNESS_DIR/failed.png" /tmp/vellora-e2e-failed.png
  fail "$1 not lit within $4 s (last colour $c; screenshot /tmp/vellora-e2e-failed.png)"
}

# Whether the precise view's note (screen 60,30 to 180,90) shows `colour` within `seconds`; the last
# screenshot stays in $HARNESS_DIR/shot.png.
note_colour() {
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    harness_shot "$HARNESS_DIR/shot.png" "$win"
    read -r -a nw <<<"$(to_window 60 30)"; read -r -a se <<<"$(to_window 180 90)"
    if convert "$HARNESS_DIR/shot.png" -crop "$(( se[0] - nw[0] ))x$(( se[1] - nw[1] ))+${nw[0]}+${nw[1]}" \
        -format %c histogram:info: | grep -qi "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

step "--view with a bad value: exit 1 and a line that names --view"
status=0
"$vellora" --view sideways 2>"$HARNESS_DIR/view.err" >/dev/null || status=$?
[ "$status" -eq 1 ] && grep -q -- '--view needs classic, precise or strum' "$HARNESS_DIR/view.err" ||
  fail "--view sideways: exit $status, $(cat "$HARNESS_DIR/view.err")"

step "a stale display: exit 2 at once with the no-display line"
status=0
t0=$(now_ms)
env -u SDL_VIDEODRIVER DISPLAY=:987 timeout -k 2 10 "$vellora" >/dev/null 2>"$HARNESS_DIR/stale.log" || status=$?
[ "$status" -eq 2 ] || fail "exit $status on a stale display: $(cat "$HARNESS_DIR/stale.log")"
[ $(( $(now_ms) - t0 )) -lt 3000 ] || fail "a stale display took $(( $(now_ms) - t0 )) ms"
grep -q '^vellora: no display to show the tuner on' "$HARNESS_DIR/stale.log" || fail "stale display: $(cat "$HARNESS_DIR/stale.log")"

step "start with an unknown option: one line names it, then 440 Hz lights A within 5 s"
"$vellora" --bogus >"$HARNESS_DIR/out.log" 2>&1 &
tuner=$!
win=$(harness_window "$title" 20) || fail "no window titled '$title'"
[ -n "$win" ] || fail "no window titled '$title'"
[ "$(grep -c "unknown option '--bogus'" "$HARNESS_DIR/out.log")" -eq 1 ] || fail "--bogus: $(cat "$HARNESS_DIR/out.log")"
# Docks match the window to its launcher: WM_CLASS must hold the desktop entry's StartupWMClass.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$here/../../data/org.vellora.Vellora.desktop")
xprop -id "$win" WM_CLASS | grep -q "\"$wm_class\"" || fail "WM_CLASS $(xprop -id "$win" WM_CLASS) lacks $wm_class"
# The window carries icon 101's pictures: 16, 32 and 48 pixels square.
icon_sizes=$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -d '\n' || true)
for size in 16 32 48; do
  case "$icon_sizes" in *"($size x $size)"*) ;; *) fail "_NET_WM_ICON lacks ${size}x$size: '$icon_sizes'" ;; esac
done
width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
scale=$(( width / 240 )); [ "$scale" -ge 1 ] || scale=1
echo "window $win, scale $scale"
wait_lit A "${key_a[@]}" 5

step "329.63 Hz, fed from another shell, lights E; the 440 Hz feed stops"
old_feed=$(cat "$HARNESS_DIR/feed.pid")
env -u PULSE_SERVER -u XDG_RUNTIME_DIR HARNESS_DIR="$HARNESS_DIR" bash -c "source '$harness'; harness_feed 329.63"
if pactl list sink-inputs | grep -q "process.id = \"$old_feed\""; then fail "the 440 Hz feed still plays"; fi
wait_lit E "${key_e[@]}" 5

step "a press at x = 120 on the keyboard plays 546.875 Hz; the release stops it"
harness_feed 0
read -r -a at <<<"$(to_window 120 190)"
harness_record_sink 6 "$HARNESS_DIR/spk.wav" &
recorder=$!
sleep 0.5
xdotool mousemove --window "$win" "${at[0]}" "${at[1]}" mousedown 1
sleep 3
xdotool mouseup 1
wait "$recorder"
"$probe" check-playback "$HARNESS_DIR/spk.wav" 546.875 2 1.5 || fail "no 546.875 Hz tone, or it went on"

step "Ctrl+A opens the Info box; Enter closes it"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key ctrl+a
harness_window "ZEPO" 5 >/dev/null || fail "no Info box"
xdotool key Return
harness_window "$title" 5 >/dev/null || fail "the Info box did not close"

step "Ctrl+V shows the precise view: 440 Hz reads A4 in the in-tune green within 2 s; Ctrl+V brings back A lit"
harness_feed 440
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key ctrl+v
note_colour '#00E63C' 2 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "no green note in the precise view (screenshot /tmp/vellora-e2e-failed.png)"; }
echo "precise view: green note"

step "Right twice sets A4 to 442 Hz: 440 Hz turns red and settings.ini holds it; F10 Right Down Down Down Down Down Enter is A4 440 Hz, green again"
xdotool key Right Right
note_colour '#FF3C1E' 2 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "440 Hz not red at A4 442 (screenshot /tmp/vellora-e2e-failed.png)"; }
grep -q '^a4 = 442.0$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "settings.ini: $(cat "$VELLORA_CONFIG_DIR/settings.ini" 2>&1)"
xdotool key F10 Right Down Down Down Down Down Return
note_colour '#00E63C' 2 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "the A4 menu did not set 440 Hz (screenshot /tmp/vellora-e2e-failed.png)"; }
grep -q '^a4 = 440.0$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "settings.ini after the menu: $(cat "$VELLORA_CONFIG_DIR/settings.ini" 2>&1)"

step "temperament, instrument and transposition by keys: 330 Hz is yellow in equal temperament (+1.96 c) and green after T x4 (Werckmeister III on C: E4 = 330 Hz); back to equal, 98 Hz is a green G2 and stays one after I (guitar: the note heard, with the A string lit and the way to tune); K (Bb) keeps it green; all remembered"
harness_feed 330
note_colour '#FFD200' 3 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "330 Hz not yellow in equal temperament (screenshot /tmp/vellora-e2e-failed.png)"; }
xdotool key T T T T
note_colour '#00E63C' 3 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "330 Hz not green under Werckmeister III (screenshot /tmp/vellora-e2e-failed.png)"; }
grep -q '^temperament = werckmeister3$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "temperament not remembered: $(cat "$VELLORA_CONFIG_DIR/settings.ini" 2>&1)"
xdotool key T T
harness_feed 98
note_colour '#00E63C' 3 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "98 Hz not a green G2 (screenshot /tmp/vellora-e2e-failed.png)"; }
xdotool key I
sleep 0.5
note_colour '#00E63C' 3 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "98 Hz on the guitar not the green G2 heard (screenshot /tmp/vellora-e2e-failed.png)"; }
grep -q '^instrument = guitar$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "instrument not remembered: $(cat "$VELLORA_CONFIG_DIR/settings.ini" 2>&1)"
xdotool key I I I I I I I I I I I I
xdotool key K
note_colour '#00E63C' 3 || { cp "$HARNESS_DIR/shot.png" /tmp/vellora-e2e-failed.png; fail "98 Hz written for Bb not green (screenshot /tmp/vellora-e2e-failed.png)"; }
grep -q '^transpose = Bb$' "$VELLORA_CONFIG_DIR/settings.ini" || fail "transposition not remembered: $(cat "$VELLORA_CONFIG_DIR/settings.ini" 2>&1)"
xdotool key K K K
harness_feed 440
xdotool key ctrl+v
wait_lit A "${key_a[@]}" 5

step "a second vellora exits 0 at once"
t0=$(now_ms)
timeout 10 "$vellora" >/dev/null 2>&1 || fail "the second vellora exited with $?"
[ $(( $(now_ms) - t0 )) -lt 3000 ] || fail "the second vellora took $(( $(now_ms) - t0 )) ms"
kill -0 "$tuner" || fail "the first vellora is gone"

step "Ctrl+Q ends the program with exit code 0 within a second; the size the window was given is remembered"
xdotool windowsize --sync "$win" 1000 700 2>/dev/null || xdotool windowsize "$win" 1000 700
sleep 0.3
xdotool windowfocus --sync "$win" 2>/dev/null || true
t0=$(now_ms)
xdotool key ctrl+q
status=0
for _ in $(seq 100); do kill -0 "$tuner" 2>/dev/null || break; sleep 0.01; done
kill -0 "$tuner" 2>/dev/null && fail "still running a second after Ctrl+Q"
wait "$tuner" || status=$?
tuner=
[ "$status" -eq 0 ] || fail "exit code $status after Ctrl+Q"
echo "ended after $(( $(now_ms) - t0 )) ms"
grep -q "^width = 1000$" "$VELLORA_CONFIG_DIR/settings.ini" && grep -q "^height = 700$" "$VELLORA_CONFIG_DIR/settings.ini" ||
  fail "window size not remembered: $(tr "\n" " " <"$VELLORA_CONFIG_DIR/settings.ini")"

step "started again in the precise view, the window is 1000 x 700; Ctrl+Q, and settings.ini still holds it"
"$vellora" --view precise >"$HARNESS_DIR/again.log" 2>&1 &
tuner=$!
win=$(harness_window "$title" 20) || fail "no window on the second start"
sleep 1
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
[ "$geometry" = 1000x700 ] || fail "the second start's window is $geometry, not 1000x700"
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key ctrl+q
status=0
for _ in $(seq 200); do kill -0 "$tuner" 2>/dev/null || break; sleep 0.01; done
wait "$tuner" || status=$?
tuner=
[ "$status" -eq 0 ] || fail "exit code $status after Ctrl+Q on the second start"
grep -q "^width = 1000$" "$VELLORA_CONFIG_DIR/settings.ini" && grep -q "^height = 700$" "$VELLORA_CONFIG_DIR/settings.ini" ||
  fail "window size lost by the second start: $(tr "\n" " " <"$VELLORA_CONFIG_DIR/settings.ini")"

step "no sound server: the record-device box, then dialog 106, then exit code 3"
PULSE_SERVER=unix:$HARNESS_DIR/no-such-server "$vellora" >"$HARNESS_DIR/nosound.log" 2>&1 &
tuner=$!
box=$(harness_window "Error" 20) || fail "no 'Error' box"
harness_shot "$HARNESS_DIR/box.png" "$box"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
dialog=$(harness_window "ZEPO Error" 10) || fail "no dialog 106 after the box"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Return
status=0
for _ in $(seq 500); do kill -0 "$tuner" 2>/dev/null || break; sleep 0.01; done
wait "$tuner" || status=$?
tuner=
[ "$status" -eq 3 ] || fail "exit code $status after dialog 106, expected 3"
# Beside the boxes, stderr has one line that says what failed and what to check.
[ "$(grep -c '^vellora: sound: .*check that a sound server' "$HARNESS_DIR/nosound.log")" -eq 1 ] ||
  fail "no sound server, stderr: $(cat "$HARNESS_DIR/nosound.log")"
echo "vellora-e2e: all passed"
