#!/usr/bin/env bash
# The platform demo on the SDL2 host under a private X server: each screenshot must equal one of the
# screens the core presented last (enlarged by the host's scale), and taps on the menu bar and on the top
# bar's OK button must drive the program as on the headless device; Ctrl+Q ends it with code 0.
set -euo pipefail
run=$1
dir=$(mktemp -d)
source "$(dirname "$0")/xvfb-lib.sh"
xvfb_require_tools
trap xvfb_cleanup EXIT
xvfb_up

mkdir "$dir/frames"
"$run" "$dir/frames" >"$dir/out" 2>"$dir/err" &
app_pid=$!
wid=$(xvfb_window Demo)
[ -n "$wid" ] || fail "no window titled Demo"
width=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')
scale=$((width / 240))

# The demo redraws four times a second, so the screenshot is matched against the latest frames.
matches_a_recent_frame() {
  local frame
  for _ in $(seq 20); do
    import -window "$wid" "$dir/shot.png"
    for frame in $(ls -1v "$dir/frames" | tail -n 3); do
      convert "$dir/frames/$frame" -sample "$((scale * 100))%" "$dir/candidate.png"
      [ "$(compare -metric AE "$dir/candidate.png" "$dir/shot.png" null: 2>&1 || true)" = 0 ] && return 0
    done
  done
  return 1
}
tap() { xdotool mousemove --window "$wid" $(($1 * scale)) $(($2 * scale)) click 1; }

matches_a_recent_frame || fail "the window shows none of the presented screens"
tap 60 310  # "Info" on the menu bar
[ -n "$(xvfb_window 'About the demo')" ] || fail "Info did not open the dialog"
matches_a_recent_frame || fail "the dialog on screen is none of the presented screens"
tap 220 12  # the dialog's OK button on the top bar
[ -n "$(xvfb_window Demo)" ] || fail "OK did not close the dialog"
xdotool key ctrl+q
wait "$app_pid" || fail "the demo ended with an error"
app_pid=''
grep -qx 'exit 0' "$dir/out" || fail "no clean exit"
echo "ok: scale $scale, screenshots equal presented screens, menu and dialog driven by the mouse"
