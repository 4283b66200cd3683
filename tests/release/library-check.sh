#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and builds the example program against the installed
# library twice, with pkg-config and with CMake's find_package(Vellora); both must run and read a
# generated A4 from a file and a streamed tone.
# Usage: library-check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: library-check.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: library-check.sh BUILD_DIR SOURCE_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
sox -n -r 44100 -b 16 -c 1 "$tmp/a4.wav" synth 2.5 sine 440 gain -6

# A sanitizer build's library needs its runtime in the program too.
flags=()
if grep -q '^VELLORA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  flags=(-fsanitize=address,undefined)
fi

failures=0
fail() { echo "library-check: $*" >&2; failures=$((failures + 1)); }

check_output() {  # how program
  local out
  if ! out=$(LD_LIBRARY_PATH="$libdir" "$2" "$tmp/a4.wav" 2>&1); then
    fail "$1: the example failed: $out"
    return
  fi
  grep -q ' A  ' <<<"$out" || fail "$1: no A read from the file: $out"
  grep -q 'streamed tone: +11\.[0-9] cents' <<<"$out" || fail "$1: the streamed 443 Hz is not 11.x cents sharp: $out"
}

pc=$(find "$tmp/prefix" -name vellora.pc)
[ -n "$pc" ] || fail "vellora.pc is not installed"
libdir=$(dirname "$(dirname "$pc")")
[ -n "$(find "$tmp/prefix" -name VelloraConfig.cmake)" ] || fail "VelloraConfig.cmake is not installed"

# Only the public names are exported.
others=$(nm -DC --defined-only "$libdir/libvellora.so" | awk '{ $1 = ""; $2 = ""; print }' | grep -v '^  vellora::' || true)
[ -z "$others" ] || fail "libvellora.so exports more than namespace vellora: $(head -3 <<<"$others")"

# shellcheck disable=SC2046
if c++ -std=c++20 -Wall -Werror "${flags[@]}" -o "$tmp/with-pkg-config" "$source/examples/tuner-readings.cpp" \
  $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vellora) 2>"$tmp/pc.log"; then
  check_output pkg-config "$tmp/with-pkg-config"
else
  fail "the example does not build with pkg-config: $(cat "$tmp/pc.log")"
fi

if cmake -S "$source/examples" -B "$tmp/example" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_FLAGS="${flags[*]}" >"$tmp/cmake.log" 2>&1 &&
  cmake --build "$tmp/example" >>"$tmp/cmake.log" 2>&1; then
  check_output CMake "$tmp/example/tuner-readings"
else
  fail "the example does not build with find_package(Vellora): $(tail -20 "$tmp/cmake.log")"
fi

[ "$failures" -eq 0 ] || { echo "library-check: $failures problem(s)" >&2; exit 1; }
echo "library-check: the installed library builds and runs the example with pkg-config and with CMake"
