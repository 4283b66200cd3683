#!/usr/bin/env bash
# The SDL2 host on a private X server: a screenshot of its window must equal the presented frame
# enlarged by the host's scale, pixel for pixel; a click and keys must arrive as device input; without a
# display, or with a stale one, the host must fail with a message; a second start must wake the first
# through the instance socket.
set -euo pipefail
demo=$1
dir=$(mktemp -d)
source "$(dirname "$0")/xvfb-lib.sh"
xvfb_require_tools
trap xvfb_cleanup EXIT

# No display, or a stale one nothing answers on: a clear error at once, never SDL's invisible fallback
# drivers unless SDL_VIDEODRIVER asks for them. Each row: what is set, then the message expected.
while IFS='|' read -r what setting expected; do
  status=0
  # shellcheck disable=SC2086 # the setting is a list of env arguments
  timeout -k 2 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $setting "$demo" "$dir/none.ppm" \
      >/dev/null 2>"$dir/nodisplay" || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then fail "$what: the host opened (status $status)"; fi
  grep -q "$expected" "$dir/nodisplay" || fail "$what: $(cat "$dir/nodisplay")"
done <<'ROWS'
no display, x11 asked for|SDL_VIDEODRIVER=x11|cannot open a window
stale DISPLAY|DISPLAY=:987|cannot open a window
stale DISPLAY, no Wayland either|DISPLAY=:987 WAYLAND_DISPLAY=wayland-987|cannot open a window
ROWS

xvfb_up

"$demo" "$dir/frame.ppm" >"$dir/out" 2>"$dir/err" &
app_pid=$!
wid=$(xvfb_window 'Vellora Present Test')
[ -n "$wid" ] || fail "no window"
for _ in $(seq 200); do grep -q '^scale' "$dir/out" && break; sleep 0.025; done
scale=$(awk '/^scale/ {print $2}' "$dir/out")
[ -n "$scale" ] || fail "no scale reported"
convert "$dir/frame.ppm" -sample "$((scale * 100))%" "$dir/expected.png"

# The first expose may still be on its way: screenshots are retried for a while.
xvfb_matches "$wid" "$dir/expected.png" || fail "screenshot differs from the frame (scale $scale)"

# A second start finds the first, asks it to come to the front and ends; the first wakes and says so.
status=0
"$demo" "$dir/second.ppm" >"$dir/second" 2>&1 || status=$?
[ "$status" = 4 ] || fail "second start ended with $status: $(cat "$dir/second")"
grep -q 'held by another: raised' "$dir/second" || fail "second start: $(cat "$dir/second")"
for _ in $(seq 100); do grep -qx 'Raise' "$dir/out" && break; sleep 0.02; done
grep -qx 'Raise' "$dir/out" || fail "the first instance did not wake for the raise request"

# Widened, the window letterboxes the same picture: black bars of 110 pixels left and right at scale 2.
width=$((240 * scale + 220)) height=$((320 * scale))
xdotool windowsize "$wid" "$width" "$height"
convert "$dir/expected.png" -background black -gravity center -extent "${width}x${height}" "$dir/boxed.png"
xvfb_matches "$wid" "$dir/boxed.png" || fail "the letterboxed screenshot differs from the frame"

# A click in the letterbox is nothing; device pixel (100, 50) is window pixel (110 + 100 * scale, 50 * scale)
# and the scale - 1 pixels after it.
xdotool mousemove --window "$wid" 20 300 click 1
xdotool mousemove --window "$wid" $((110 + 100 * scale + scale - 1)) $((50 * scale)) click 1
xdotool key ctrl+q
xdotool key Escape
wait "$app_pid" || fail "the demo did not end on Escape"
app_pid=''
[ "$(grep -c '^StylusDown' "$dir/out")" = 1 ] || fail "a letterbox click reached the device"
grep -qx 'StylusDown 100 50 0' "$dir/out" || fail "no stylus press at 100,50"
grep -qx 'StylusUp 100 50 0' "$dir/out" || fail "no stylus release at 100,50"
grep -qx 'KeyDown 0 0 81 ctrl' "$dir/out" || fail "no Ctrl+Q"
grep -qx 'KeyDown 0 0 27' "$dir/out" || fail "no Escape"
echo "ok: scale $scale, screenshot equals the frame"
