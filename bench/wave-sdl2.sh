#!/usr/bin/env bash
# The SDL2 host's sound path under the end-to-end harness, measured by hand (not a ctest):
#  - CPU per second of audio of wave-probe capturing (libpulse's read callback + FIFO + winmm completion +
#    message loop), against parecord recording the same source with the same fragment size as the baseline;
#  - latency from a sample entering the virtual microphone to its buffer's MM_WIM_DATA: the buffer's own
#    length and the server's buffering are the floor; the probe measures what it adds on top (from the
#    capture callback that delivered a buffer's last sample to the window procedure seeing MM_WIM_DATA).
# Usage: bench/wave-sdl2.sh [BUFFERS] [path/to/wave-probe]   (build the release preset first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
buffers=${1:-30}
probe=${2:-$root/build/release/tests/e2e/wave-probe}
[ -x "$probe" ] || { echo "wave-sdl2: build $probe first (cmake --build --preset release)" >&2; exit 1; }
# shellcheck source=../tests/e2e/harness.sh
source "$root/tests/e2e/harness.sh"
HARNESS_DIR=$(mktemp -d)
export HARNESS_LAT=250   # the feed and keep-alive streams wake the server rarely, as a real microphone does
trap 'harness_down; rm -rf "$HARNESS_DIR"' EXIT
harness_up
harness_feed 440

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

parecord -d vmic --raw --rate=8000 --channels=1 --format=s16le --latency-msec=64 >/dev/null &
baseline=$!; echo "$baseline" >>"$HARNESS_DIR/pids"
sleep 1
"$probe" capture "$buffers" --hz 440 --timeout $((buffers * 2 + 20)) >"$HARNESS_DIR/probe.out" &
run=$!
ticks0=$(cpu_ticks "$baseline"); t0=$(date +%s%N)
sleep 3
pactl list source-outputs >"$HARNESS_DIR/outputs.txt"
wait "$run"
ticks1=$(cpu_ticks "$baseline"); t1=$(date +%s%N); hz=$(getconf CLK_TCK)
probe_ms=$(awk '/^cpu/ {print $9}' "$HARNESS_DIR/probe.out")
base_ms=$(awk -v t=$((ticks1 - ticks0)) -v hz="$hz" -v ns=$((t1 - t0)) \
    'BEGIN {printf "%.3f", 1000 * t / hz / (ns / 1e9)}')
server_ms=$(awk '/application.name = "wave-probe"/ {print lat} /Buffer Latency/ {lat = $3 / 1000}' \
    "$HARNESS_DIR/outputs.txt" | tail -n1)
own=$(awk '/own delay/ {v = $(NF - 1); s += v; n++; if (v > m) m = v} END {printf "%.3f %.3f", s / n, m}' \
    "$HARNESS_DIR/probe.out")
echo "buffers:            $buffers of 8192 samples ($(awk '/^cpu/ {print $5}' "$HARNESS_DIR/probe.out") s)"
echo "cpu, wave-probe:    $probe_ms ms per second of audio"
echo "cpu, parecord:      $base_ms ms per second of audio (baseline, same source and fragment, same run)"
echo "ratio:              $(awk -v a="$probe_ms" -v b="$base_ms" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
echo "server buffering:   ${server_ms:-?} ms (the record stream's buffer latency)"
echo "own delay:          mean ${own% *} ms, max ${own#* } ms (last sample's callback to MM_WIM_DATA)"
echo "latency, last sample of a buffer:  ${server_ms:-?} ms + own delay"
echo "latency, first sample of a buffer: 1024 ms + ${server_ms:-?} ms + own delay"
