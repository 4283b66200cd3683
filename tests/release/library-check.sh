#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and builds the installed example programs (C++20 and C99,
# share/doc/vellora/examples) against the installed library twice, with pkg-config and with CMake's
# find_package(Vellora); each must run and read a generated A4 from a file and a streamed tone. The
# soname is the library's own ABI version, and a C++ compiler below C++20 is told what the header needs.
# Usage: library-check.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: library-check.sh BUILD_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
sox -n -r 44100 -b 16 -c 1 "$tmp/a4.wav" synth 2.5 sine 440 gain -6
examples="$tmp/prefix/share/doc/vellora/examples"
[ -s "$examples/tuner-readings.c" ] || { echo "library-check: the examples are not installed in $examples" >&2; exit 1; }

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

# Only the public names are exported: namespace vellora and the C interface's vellora_ functions.
others=$(nm -DC --defined-only "$libdir/libvellora.so" | awk '{ $1 = ""; $2 = ""; print }' |
  grep -v '^  vellora::\|^  vellora_[a-z0-9_]*$' || true)
[ -z "$others" ] || fail "libvellora.so exports more than namespace vellora and vellora_*: $(head -3 <<<"$others")"
soname=$(objdump -p "$libdir/libvellora.so" | awk '/SONAME/ { print $2 }')
abi=$(sed -n 's/^Version: //p' "$pc")
[ "$soname" = "libvellora.so.${abi%%.*}" ] || fail "the soname $soname does not follow the library's version $abi"

# shellcheck disable=SC2046
if c++ -std=c++20 -Wall -Werror "${flags[@]}" -o "$tmp/with-pkg-config" "$examples/tuner-readings.cpp" \
  $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vellora) 2>"$tmp/pc.log"; then
  check_output pkg-config "$tmp/with-pkg-config"
else
  fail "the example does not build with pkg-config: $(cat "$tmp/pc.log")"
fi

# shellcheck disable=SC2046
if cc -std=c99 -Wall -Wextra -pedantic -Werror "${flags[@]}" -o "$tmp/c-with-pkg-config" \
  "$examples/tuner-readings.c" $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs vellora) -lm \
  2>"$tmp/c.log"; then
  check_output "C with pkg-config" "$tmp/c-with-pkg-config"
else
  fail "the C example does not build with pkg-config: $(cat "$tmp/c.log")"
fi

# An older C++ standard gets the header's own message, not an error deep in <span>.
# shellcheck disable=SC2046
if c++ -std=c++17 -fsyntax-only -x c++ - $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags vellora) \
  <<<'#include <vellora/vellora.h>' 2>"$tmp/cxx17.log"; then
  fail "the C++ header compiles under -std=c++17"
fi
grep -q 'needs C++20' "$tmp/cxx17.log" || fail "-std=c++17 does not say what the header needs: $(head -3 "$tmp/cxx17.log")"

if cmake -S "$examples" -B "$tmp/example" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_FLAGS="${flags[*]}" -DCMAKE_C_FLAGS="${flags[*]}" >"$tmp/cmake.log" 2>&1 &&
  cmake --build "$tmp/example" >>"$tmp/cmake.log" 2>&1; then
  check_output CMake "$tmp/example/tuner-readings"
  check_output "C with CMake" "$tmp/example/tuner-readings-c"
else
  fail "the example does not build with find_package(Vellora): $(tail -20 "$tmp/cmake.log")"
fi

[ "$failures" -eq 0 ] || { echo "library-check: $failures problem(s)" >&2; exit 1; }
echo "library-check: the installed library builds and runs the installed C++ and C examples with pkg-config and with CMake"
