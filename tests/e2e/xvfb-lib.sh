# Sourced by the SDL2 end-to-end tests: a private Xvfb (display number chosen by the server itself), a
# private runtime directory, and cleanup that ends only the processes these scripts started.
# Needs $dir (a fresh temporary directory). Sets DISPLAY, XDG_RUNTIME_DIR and the SDL drivers.
xvfb_pid='' app_pid=''
xvfb_require_tools() {
  local tool
  for tool in Xvfb xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit "$([ -n "${CI:-}" ] && echo 1 || echo 77)"; }
  done
}
xvfb_cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$dir/out" "$dir/err" 2>/dev/null || true; exit 1; }
xvfb_up() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.025; done
  [ -s "$dir/display" ] || { cat "$dir/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$dir/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  mkdir -m 700 "$dir/rt"
  export XDG_RUNTIME_DIR="$dir/rt"  # a private instance socket, never the user's
}
# xvfb_window TITLE: the id of the visible window with exactly that title, waiting up to 10 s.
xvfb_window() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1 || true; }
# xvfb_matches WID EXPECTED.png...: true once a screenshot of WID equals one of the images (2 s at most).
xvfb_matches() {
  local wid=$1 image; shift
  for _ in $(seq 20); do
    import -window "$wid" "$dir/shot.png"
    for image in "$@"; do
      [ "$(compare -metric AE "$image" "$dir/shot.png" null: 2>&1 || true)" = 0 ] && return 0
    done
    sleep 0.1
  done
  return 1
}
