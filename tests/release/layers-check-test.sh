#!/usr/bin/env bash
# The layering check on a small tree of its own: it names each include that breaks a rule (an upward
# include of tools/, a bare spelling with no file beside it, a system header in quotes) and no other.
set -euo pipefail
check=${1:?usage: layers-check-test.sh LAYERS_CHECK}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .
mkdir -p tools/prog app tests
printf '#pragma once\n' >tools/prog/Beside.h
printf '#include "Beside.h"\n#include "VelloraVersion.h"\n#include "app/Window.h"\n#include "Missing.h"\n' \
  >tools/prog/main.cpp
printf '#pragma once\n' >app/Window.h
printf '#include "Window.h"\n#include "tools/prog/Beside.h"\n' >app/Window.cpp
printf '#include "sndfile.h"\n#include <sndfile.h>\n#include "tools/prog/Beside.h"\n' >tests/Test.cpp
git add -A

status=0
out=$("$check" "$tree" 2>&1) || status=$?
expected='layers: app/Window.cpp includes "tools/prog/Beside.h": app/ may not include tools/
layers: tests/Test.cpp includes "sndfile.h": no such file beside it (spell it from the source root; a system header takes <>)
layers: tools/prog/main.cpp includes "Missing.h": no such file beside it (spell it from the source root; a system header takes <>)
layers: 3 include(s) break the layering'
[ "$status" -eq 1 ] || { echo "expected exit 1, got $status: $out" >&2; exit 1; }
[ "$(sort <<<"$out")" = "$(sort <<<"$expected")" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out" >&2; exit 1; }

git rm -q --cached tools/prog/main.cpp app/Window.cpp tests/Test.cpp
"$check" "$tree" >/dev/null || { echo "the good files alone were refused" >&2; exit 1; }
echo "layers-check-test: the check names exactly the three broken includes"
