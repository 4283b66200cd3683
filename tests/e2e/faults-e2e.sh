#!/usr/bin/env bash
# Faults on the real path: vellora under Xvfb and PulseAudio, then one of the two servers goes away.
#   faults-e2e.sh VELLORA sound-server REFERENCE   the sound server dies and stays away: after 30 s of
#                                                  retries dialog 105 (the screen that REFERENCE draws
#                                                  headless), OK, exit code 3, and one stderr line saying
#                                                  what to check
#   faults-e2e.sh VELLORA sound-server-returns REFERENCE [precise]   the sound server dies and a new one
#                                                  starts 4 s later: no dialog, the tuner records from
#                                                  the new server within 10 s, Ctrl+Q ends it with 0
#   faults-e2e.sh VELLORA x-server REFERENCE       the X server dies: the process ends by itself, not by
#                                                  a signal, so without a core dump
#   faults-e2e.sh VELLORA recording-stall REFERENCE  the default source is suspended, so the open stream
#                                                  brings nothing: the retries' streams bring nothing
#                                                  either, dialog 105 within 50 s, one stderr line, exit 3
# Needs harness.sh beside it; leaves no process behind (the harness kills only what it started).
set -euo pipefail
usage="usage: faults-e2e.sh VELLORA sound-server|sound-server-returns|x-server|recording-stall REFERENCE [precise]"
app=${1:?$usage}
case_name=${2:?$usage}
reference=${3:?$usage}
view=${4:-classic}
for tool in Xvfb pulseaudio pactl pacat sox xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "faults-e2e: $tool is not installed (scripts/bootstrap)"; exit "$([ -n "${CI:-}" ] && echo 1 || echo 77)"; }
done
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$here/harness.sh"
. "$here/faults-lib.sh"

work=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -9 "$app_pid" 2>/dev/null || true; fi
  harness_down
  rm -rf "$work"
}
trap cleanup EXIT

"$reference" "$work/dialog-105.png" || fail "cannot draw the expected dialog 105"
harness_up
ulimit -c 0   # a crash must show in the exit status, not fill the disk
"$app" --view "$view" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
wid=$(main_window 20) || fail "the main window did not appear"
wait_for_note "$wid" 10 || fail "the tuner did not start measuring"

case "$case_name" in
  sound-server)
    harness_kill_sound_server
    t0=$(date +%s%N)
    wait_for_dialog "$wid" 105 45 || fail "dialog 105 did not appear after the sound server went away"
    echo "dialog 105 after $(( ($(date +%s%N) - t0) / 1000000 )) ms"
    close_dialog "$wid"
    wait_exit "$app_pid" 5 || fail "the program did not exit within 5 s of OK"
    app_pid=
    [ "$exit_status" -eq 3 ] || fail "exit code $exit_status, expected 3 (ended on an error box)"
    [ "$(grep -c '^vellora: sound: the recording stream stopped.*check that a sound server' "$work/stderr")" -eq 1 ] ||
      fail "stderr does not say once what failed and what to check: $(cat "$work/stderr")"
    ;;
  recording-stall)
    pactl suspend-source vmic 1
    t0=$(date +%s%N)
    wait_for_dialog "$wid" 105 50 || fail "dialog 105 did not appear after the recording stopped delivering"
    echo "dialog 105 after $(( ($(date +%s%N) - t0) / 1000000 )) ms"
    [ "$(grep -c '^vellora: sound: ' "$work/stderr")" -eq 1 ] &&
      grep -q '^vellora: sound: the recording device has delivered nothing.*check that a sound server' "$work/stderr" ||
      fail "stderr does not say once that the recording brought nothing: $(cat "$work/stderr")"
    close_dialog "$wid"
    wait_exit "$app_pid" 5 || fail "the program did not exit within 5 s of OK"
    app_pid=
    [ "$exit_status" -eq 3 ] || fail "exit code $exit_status, expected 3"
    ;;
  sound-server-returns)
    harness_kill_sound_server
    t0=$(date +%s%N)
    sleep 4
    harness_restart_sound_server || fail "the sound server did not start again"
    recording_again "$app_pid" 10 || fail "the tuner did not record from the new sound server within 10 s"
    echo "recording again $(( ($(date +%s%N) - t0) / 1000000 )) ms after the server died"
    sleep 2
    [ "$(xdotool getwindowname "$wid")" = "V E L L O R A " ] || fail "a box or dialog came up"
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key ctrl+q
    wait_exit "$app_pid" 5 || fail "the program did not exit within 5 s of Ctrl+Q"
    app_pid=
    [ "$exit_status" -eq 0 ] || fail "exit code $exit_status, expected 0"
    ;;
  x-server)
    kill_harness_process Xvfb 2>/dev/null
    t0=$(date +%s%N)
    wait_exit "$app_pid" 5 || fail "the program still runs 5 s after the X server went away"
    app_pid=
    [ "$exit_status" -lt 128 ] || fail "the program ended by signal $((exit_status - 128))"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "faults-e2e $case_name: passed (exit code $exit_status, $(( ($(date +%s%N) - t0) / 1000000 )) ms after the fault)"
