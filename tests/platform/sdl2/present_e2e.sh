#!/usr/bin/env bash
# The SDL2 host on a private X server: a screenshot of its window must equal the presented frame
# enlarged by the host's scale, pixel for pixel; a click and keys must arrive as device input; without a
# display the host must fail with a message; a second start must wake the first through the instance socket.
set -euo pipefail
demo=$1
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
xvfb_pid='' demo_pid=''
cleanup() {
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- demo output"; cat "$dir/out" "$dir/err" 2>/dev/null || true; exit 1; }

# No display: a clear error, not a crash.
if env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$demo" "$dir/none.ppm" 2>"$dir/nodisplay"; then
  fail "the host opened without a display"
fi
grep -q 'cannot open a window' "$dir/nodisplay" || fail "no display: $(cat "$dir/nodisplay")"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.025; done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$dir/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
mkdir -m 700 "$dir/rt"
export XDG_RUNTIME_DIR="$dir/rt"  # a private instance socket, never the user's

"$demo" "$dir/frame.ppm" >"$dir/out" 2>"$dir/err" &
demo_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Vellora Present Test$' | head -n1) || true
[ -n "$wid" ] || fail "no window"
for _ in $(seq 200); do grep -q '^scale' "$dir/out" && break; sleep 0.025; done
scale=$(awk '/^scale/ {print $2}' "$dir/out")
[ -n "$scale" ] || fail "no scale reported"
convert "$dir/frame.ppm" -sample "$((scale * 100))%" "$dir/expected.png"

# The first expose may still be on its way: try a few screenshots.
differing=unknown
for _ in $(seq 20); do
  import -window "$wid" "$dir/shot.png"
  differing=$(compare -metric AE "$dir/expected.png" "$dir/shot.png" null: 2>&1) || true
  [ "$differing" = 0 ] && break
  sleep 0.1
done
[ "$differing" = 0 ] || fail "screenshot differs from the frame in $differing pixels (scale $scale)"

# A second start finds the first, asks it to come to the front and ends; the first wakes and says so.
status=0
"$demo" "$dir/second.ppm" >"$dir/second" 2>&1 || status=$?
[ "$status" = 4 ] || fail "second start ended with $status: $(cat "$dir/second")"
grep -q 'held by another: raised' "$dir/second" || fail "second start: $(cat "$dir/second")"
for _ in $(seq 100); do grep -qx 'Raise' "$dir/out" && break; sleep 0.02; done
grep -qx 'Raise' "$dir/out" || fail "the first instance did not wake for the raise request"

# Device pixel (100, 50) is window pixel (100 * scale, 50 * scale) and the scale - 1 pixels after it.
xdotool mousemove --window "$wid" $((100 * scale + scale - 1)) $((50 * scale)) click 1
xdotool key ctrl+q
xdotool key Escape
wait "$demo_pid" || fail "the demo did not end on Escape"
demo_pid=''
grep -qx 'StylusDown 100 50 0' "$dir/out" || fail "no stylus press at 100,50"
grep -qx 'StylusUp 100 50 0' "$dir/out" || fail "no stylus release at 100,50"
grep -qx 'KeyDown 0 0 81 ctrl' "$dir/out" || fail "no Ctrl+Q"
grep -qx 'KeyDown 0 0 27' "$dir/out" || fail "no Escape"
echo "ok: scale $scale, screenshot equals the frame"
