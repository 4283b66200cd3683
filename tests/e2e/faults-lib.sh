# shellcheck shell=bash
# Helpers of faults-e2e.sh (sourced): finding the window, waiting, killing one of the harness's servers.
# Expects $work, $app_pid and the harness's $HARNESS_DIR.

fail() {
  echo "faults-e2e: $*" >&2
  for f in "$work/stderr" "$HARNESS_DIR/pulse.log"; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

main_window() {   # main_window TIMEOUT: the id of the tuner's X window
  timeout "$1" xdotool search --sync --onlyvisible --name 'V E L L O R A' 2>/dev/null | head -n1 | grep .
}

wait_for_note() {   # wait_for_note WINDOW TIMEOUT: the first input buffers have come and gone
  local i
  for i in $(seq $(($2 * 10))); do
    kill -0 "$app_pid" 2>/dev/null || return 1
    [ "$i" -ge 30 ] && return 0
    sleep 0.1
  done
  return 1
}

recording_again() {   # recording_again PID TIMEOUT: the sound server has a recording stream of PID
  local i
  for i in $(seq $(($2 * 4))); do
    kill -0 "$1" 2>/dev/null || return 1
    pactl list source-outputs 2>/dev/null | grep -q "application.process.id = \"$1\"" && return 0
    sleep 0.25
  done
  return 1
}

kill_harness_process() {   # kill_harness_process COMMAND: SIGKILL to the harness's process of that name
  local p
  for p in $(cat "$HARNESS_DIR/pids"); do
    if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ]; then
      kill -9 "$p"
      return 0
    fi
  done
  fail "the harness runs no $1"
}

wait_exit() {   # wait_exit PID TIMEOUT: sets exit_status once PID has ended; fails after TIMEOUT seconds
  local i
  for i in $(seq $(($2 * 20))); do
    if ! kill -0 "$1" 2>/dev/null; then
      exit_status=0
      wait "$1" || exit_status=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

wait_for_dialog() {   # wait_for_dialog WINDOW ID TIMEOUT
  local i
  for i in $(seq $(($3 * 4))); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing dialog $2"
    dialog_shown "$1" "$2" && return 0
    sleep 0.25
  done
  return 1
}

dialog_shown() {   # dialog_shown WINDOW ID: the window shows that error dialog, pixel for pixel
  local name diff
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  [ "$name" = "ZEPO Error" ] || return 1
  harness_shot "$work/shot.png" "$1" || return 1
  # The host shows the 240 x 320 device screen scaled by a whole factor; one pixel of each block.
  convert "$work/shot.png" -sample '240x320!' "$work/shot-device.png" || return 1
  diff=$(compare -metric AE "$work/dialog-$2.png" "$work/shot-device.png" null: 2>&1) || true
  [ "${diff%% *}" = 0 ] && return 0
  cp "$work/shot-device.png" "/tmp/faults-e2e-dialog-$2.png"
  echo "faults-e2e: the dialog differs from dialog $2 in ${diff%% *} pixels (/tmp/faults-e2e-dialog-$2.png)" >&2
  return 1
}

close_dialog() {   # close_dialog WINDOW: Enter is the OK of the dialog's caption
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key Return
}
