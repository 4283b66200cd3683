# The end-to-end harness: a private X server (Xvfb) and a private PulseAudio daemon (no D-Bus, own socket)
# with a speaker sink `spk`, a microphone feed sink `mic` and the default source `vmic` that hears `mic`.
# Source it, then:
#   harness_up                 bring everything up (retried; HARNESS_DIR, HARNESS_RATE=8000, HARNESS_TONE=440,
#                              HARNESS_LAT=20 ms stream latency, 250 for cost measurements, HARNESS_MEMFD=no:
#                              the tests keep the server's harmless memfd warnings out of its log; yes is the
#                              desktop server's default transport, for cost measurements)
#   harness_feed HZ|FILE       what the microphone hears from now on (a sine, or a sound file looped);
#                              from any shell with the same HARNESS_DIR
#   harness_feed_stop          the microphone hears silence (the feed's pid is in $HARNESS_DIR/feed.pid)
#   harness_record_sink S OUT  record S seconds of what was played to `spk` into OUT.wav
#   harness_record_sink_start OUT / harness_record_sink_stop   the same, for as long as it takes
#   harness_window TITLE [S]   the X window id of a visible window with that title
#   harness_shot OUT.png [ID]  a screenshot of a window (or the whole screen)
#   harness_kill_sound_server  the sound server dies (for device-loss tests)
#   harness_restart_sound_server  a new one on the same socket, with the same sinks and feed
#   harness_down               stop everything this harness started, and nothing else
# Safe under `set -euo pipefail`. Only recorded pids are ever signalled.

_harness_log() { echo "harness: $*" >&2; }

_harness_up_once() {
  local r=${HARNESS_RATE:-8000} i s
  mkdir -p "$HARNESS_DIR/rt" "$HARNESS_DIR/home"; chmod 700 "$HARNESS_DIR/rt"; : >"$HARNESS_DIR/pids"
  rm -f "$HARNESS_DIR/display"
  # The tuner's settings go to a folder of the run's, never the user's.
  export XDG_RUNTIME_DIR=$HARNESS_DIR/rt PULSE_SERVER=unix:$HARNESS_DIR/rt/pulse/native \
         PULSE_COOKIE=$HARNESS_DIR/cookie PULSE_CLIENTCONFIG=$HARNESS_DIR/client.conf \
         SDL_AUDIODRIVER=pulseaudio VELLORA_CONFIG_DIR=$HARNESS_DIR/config
  echo 'autospawn = no' >"$PULSE_CLIENTCONFIG"
  Xvfb -displayfd 3 -screen 0 "${HARNESS_SCREEN:-1024x768}x24" -nolisten tcp -noreset \
      3>"$HARNESS_DIR/display" >"$HARNESS_DIR/xvfb.log" 2>&1 & echo $! >>"$HARNESS_DIR/pids"
  for i in $(seq 400); do [ -s "$HARNESS_DIR/display" ] && break; sleep 0.025; done
  [ -s "$HARNESS_DIR/display" ] || { cat "$HARNESS_DIR/xvfb.log" >&2; return 1; }
  export DISPLAY=:$(head -n1 "$HARNESS_DIR/display")
  cat >"$HARNESS_DIR/pa.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$HARNESS_DIR/rt/pulse/native
load-module module-null-sink sink_name=spk rate=$r channels=1 sink_properties=device.description=TestSpeaker
load-module module-null-sink sink_name=mic rate=$r channels=1 sink_properties=device.description=TestMicFeed
load-module module-remap-source master=mic.monitor source_name=vmic source_properties=device.description=TestMic
set-default-sink spk
set-default-source vmic
PA
  _harness_pulse_up
}

# The sound server on the harness's socket, its keep-alive streams and the microphone's feed.
_harness_pulse_up() {
  local r=${HARNESS_RATE:-8000} i s
  env -u DISPLAY HOME="$HARNESS_DIR/home" DBUS_SESSION_BUS_ADDRESS=disabled: \
      pulseaudio --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit=yes --enable-memfd=${HARNESS_MEMFD:-no} \
      -n -F "$HARNESS_DIR/pa.pa" --log-target=stderr >"$HARNESS_DIR/pulse.log" 2>&1 &
  HARNESS_PULSE_PID=$!; echo $! >>"$HARNESS_DIR/pids"
  for i in $(seq 400); do pactl info >/dev/null 2>&1 && break; sleep 0.025; done
  pactl info >/dev/null 2>&1 || { tail -n 20 "$HARNESS_DIR/pulse.log" >&2; return 1; }
  for s in spk mic; do   # silent keep-alive streams, then drop the idle 2 s block of a null sink
    pacat -d $s --raw --rate="$r" --channels=1 --format=s16le --latency-msec="${HARNESS_LAT:-20}" \
        </dev/zero >/dev/null 2>&1 &
    echo $! >>"$HARNESS_DIR/pids"; _harness_wait_stream $! || return 1
  done
  for s in spk mic; do pactl suspend-sink $s 1 && pactl suspend-sink $s 0 || return 1; done
  harness_feed "${HARNESS_TONE:-440}"
}

harness_up() {
  local attempt t0; t0=$(date +%s%N)
  export HARNESS_DIR=${HARNESS_DIR:-$(mktemp -d)}
  for attempt in 1 2 3; do
    if _harness_up_once; then
      _harness_log "up in $(( ($(date +%s%N) - t0) / 1000000 )) ms on DISPLAY=$DISPLAY (attempt $attempt)"
      return 0
    fi
    _harness_log "bring-up attempt $attempt failed; retrying"
    harness_down
    sleep "$attempt"
  done
  return 1
}

# The sound server's address follows from HARNESS_DIR, so a shell that did not bring the harness up can
# still reach it (HARNESS_DIR=... bash -c 'source harness.sh; harness_feed 329.63').
_harness_env() {
  export XDG_RUNTIME_DIR=$HARNESS_DIR/rt PULSE_SERVER=unix:$HARNESS_DIR/rt/pulse/native \
         PULSE_COOKIE=$HARNESS_DIR/cookie PULSE_CLIENTCONFIG=$HARNESS_DIR/client.conf
}

# The running feed's pid lives in $HARNESS_DIR/feed.pid, not in a shell variable: whichever shell calls
# harness_feed or harness_feed_stop next replaces or stops it, and the microphone never hears two feeds.
harness_feed_stop() {
  local pid
  [ -s "${HARNESS_DIR:?}/feed.pid" ] || return 0
  pid=$(cat "$HARNESS_DIR/feed.pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  local i; for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done   # another shell's child
  grep -vx "$pid" "$HARNESS_DIR/pids" >"$HARNESS_DIR/pids.n" || true
  mv "$HARNESS_DIR/pids.n" "$HARNESS_DIR/pids"
  rm -f "$HARNESS_DIR/feed.pid"
}

harness_feed() {
  local r=${HARNESS_RATE:-8000} raw=(-t raw -r "${HARNESS_RATE:-8000}" -c 1 -b 16 -e signed-integer -)
  _harness_env
  harness_feed_stop
  if [ -f "$1" ]; then sox -q "$1" "${raw[@]}" repeat 9999 2>/dev/null
  else sox -q -n "${raw[@]}" synth 3600 sine "$1" vol 0.5 2>/dev/null; fi |
    pacat -d mic --raw --rate="$r" --channels=1 --format=s16le --latency-msec="${HARNESS_LAT:-20}" \
        >/dev/null 2>&1 &
  echo $! >"$HARNESS_DIR/feed.pid"; echo $! >>"$HARNESS_DIR/pids"; _harness_wait_stream $!   # pacat's pid
}

_harness_wait_stream() {   # until client pid $1 has a playback stream (up to 10 s on a loaded machine)
  local i; for i in $(seq 250); do
    pactl list sink-inputs 2>/dev/null | grep -q "process.id = \"$1\"" && return 0
    sleep 0.04; done
  _harness_log "no stream from pid $1"; return 1
}

harness_record_sink() {
  timeout -s INT "$1" parecord -d spk.monitor --rate="${HARNESS_RATE:-8000}" --channels=1 \
      --format=s16le --latency-msec="${HARNESS_LAT:-20}" --file-format=wav "$2" || [ $? -eq 124 ]
}

harness_record_sink_start() {   # harness_record_sink_start OUT.wav: records `spk` until harness_record_sink_stop
  parecord -d spk.monitor --rate="${HARNESS_RATE:-8000}" --channels=1 --format=s16le \
      --latency-msec="${HARNESS_LAT:-20}" --file-format=wav "$1" &
  HARNESS_RECORD_PID=$!; echo $! >>"$HARNESS_DIR/pids"
}

harness_record_sink_stop() {
  [ -n "${HARNESS_RECORD_PID:-}" ] || return 0
  kill -INT "$HARNESS_RECORD_PID" 2>/dev/null || true; wait "$HARNESS_RECORD_PID" 2>/dev/null || true
  unset HARNESS_RECORD_PID
}

harness_kill_sound_server() {   # the sound server goes away, as when it crashes
  [ -n "${HARNESS_PULSE_PID:-}" ] || return 0
  kill -9 "$HARNESS_PULSE_PID" 2>/dev/null || true; wait "$HARNESS_PULSE_PID" 2>/dev/null || true
}

harness_restart_sound_server() {   # a new sound server where the killed one was, as a session restarts it
  _harness_env
  _harness_pulse_up
}

harness_window() { timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }

harness_shot() { import -window "${2:-root}" "$1"; }

harness_down() {
  [ -f "${HARNESS_DIR:-}/pids" ] || return 0
  local p i pids; pids=$(tac "$HARNESS_DIR/pids")
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  for p in $pids; do for i in $(seq 40); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  : >"$HARNESS_DIR/pids"; rm -f "$HARNESS_DIR/feed.pid"
}

# harness_require NAME TOOL...: every tool on PATH, or a line naming the missing one and the exit a test
# takes without it (1 in CI, where bootstrap installs them; 77, a skip, elsewhere).
harness_require() {
  local name=$1 tool; shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$name: $tool is not installed (scripts/bootstrap)"; exit "$([ -n "${CI:-}" ] && echo 1 || echo 77)"; }
  done
}

# harness_session: a fresh HARNESS_DIR, and on exit the tuner whose pid the caller keeps in $tuner
# stopped, the harness taken down and the folder removed.
harness_session() {
  HARNESS_DIR=$(mktemp -d)
  tuner=
  trap _harness_session_end EXIT
}
_harness_session_end() {
  if [ -n "${tuner:-}" ]; then kill "$tuner" 2>/dev/null || true; wait "$tuner" 2>/dev/null || true; fi
  harness_down
  rm -rf "$HARNESS_DIR"
}
