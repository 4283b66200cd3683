#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a desktop needs from it: the programs
# run, the desktop entry and the metainfo validate, the icon, manual pages, guide, licence, examples and
# API reference are in place and name the prefix's paths; a tree built only in part refuses to install
# and says how to build it.
# Usage: install-check.sh BUILD_DIR [PROGRAM...]; ICONS=1, GUIDE=1 and API_REFERENCE=1 when the build
# makes those.
set -euo pipefail
build=${1:?usage: install-check.sh BUILD_DIR [PROGRAM...]}
shift
programs=("$@")
app_id=org.vellora.Vellora
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp" >"$tmp.log" 2>&1 || { cat "$tmp.log"; rm -f "$tmp.log"; exit 1; }
rm -f "$tmp.log"

failures=0
fail() { echo "install-check: $*" >&2; failures=$((failures + 1)); }
expect_file() { [ -s "$tmp/$1" ] || fail "missing or empty: $1"; }

# The programs that the build made must be installed and answer --version with the project's version.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in "${programs[@]}"; do
  if [ ! -x "$tmp/bin/$program" ]; then
    fail "not installed: bin/$program"
    continue
  fi
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tmp/bin/$program" --version 2>&1) || fail "$program --version failed: $out"
  case "$out" in
    *"$version"*) ;;
    *) fail "$program --version does not name $version: $out" ;;
  esac
done

expect_file "share/applications/$app_id.desktop"
desktop-file-validate "$tmp/share/applications/$app_id.desktop" || fail "desktop entry does not validate"
grep -qx "Icon=$app_id" "$tmp/share/applications/$app_id.desktop" || fail "desktop entry names another icon"
# Docks match a window to its launcher by this class; the e2e test checks the window's WM_CLASS.
grep -qx "StartupWMClass=vellora" "$tmp/share/applications/$app_id.desktop" || fail "desktop entry lacks StartupWMClass"
# The launcher's menu starts either view; a plain start opens the view used last.
grep -qx "Exec=vellora --view precise" "$tmp/share/applications/$app_id.desktop" &&
  grep -qx "Name=Precise view" "$tmp/share/applications/$app_id.desktop" || fail "desktop entry lacks the Precise view action"

expect_file "share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$tmp/share/metainfo/$app_id.metainfo.xml" >"$tmp/as.log" 2>&1 ||
  { cat "$tmp/as.log" >&2; fail "metainfo does not validate"; }
grep -q "version=\"$version\"" "$tmp/share/metainfo/$app_id.metainfo.xml" || fail "metainfo lacks release $version"
# Its releases are the changelog's, in the same order.
source_dir=$(sed -n 's/^vellora_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
changelog=$(sed -n 's/^## \([0-9.]*\) .* \([0-9-]*\)$/\1 \2/p' "$source_dir/CHANGELOG.md")
releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$tmp/share/metainfo/$app_id.metainfo.xml")
if [ -z "$changelog" ] || [ "$changelog" != "$releases" ]; then
  fail "metainfo releases ($releases) are not CHANGELOG.md's ($changelog)"
fi
# The whole tree: the metainfo's launchable names the installed desktop entry, and so on.
appstreamcli validate-tree --no-net "$tmp" >"$tmp/as-tree.log" 2>&1 ||
  { cat "$tmp/as-tree.log" >&2; fail "the installed tree does not validate"; }

for page in vellora vellora-render vellora-analyse; do
  expect_file "share/man/man1/$page.1"
  if [ -s "$tmp/share/man/man1/$page.1" ]; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$tmp/share/man/man1/$page.1" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page $page.1: $warnings"
    grep -q "$version" "$tmp/share/man/man1/$page.1" || fail "man page $page.1 lacks version $version"
  fi
done

# Installed pages name the paths of the prefix they went to, whatever the configured prefix was.
for page in share/man/man1/vellora.1 share/doc/vellora/Vellora.html; do
  [ -s "$tmp/$page" ] || continue
  grep -q "$tmp/share/doc/vellora/COPYING" "$tmp/$page" || fail "$page does not name $tmp/share/doc/vellora/COPYING"
  if grep -n '/usr/local\|@[A-Z_]*@' "$tmp/$page"; then fail "$page names another prefix or a placeholder"; fi
done
# The licence's own text, installed with the documentation.
expect_file "share/doc/vellora/COPYING"
grep -q 'GNU GENERAL PUBLIC LICENSE' "$tmp/share/doc/vellora/COPYING" || fail "COPYING is not the GPL's text"
cmp -s "$source_dir/COPYING" "$tmp/share/doc/vellora/COPYING" || fail "COPYING differs from the source tree's"

# The Python module, when the build made it: importable from the prefix's module folder alone.
if [ -n "${PYTHON:-}" ]; then
  module_dir="$tmp/${PYTHON_DIR:?PYTHON_DIR names the module folder below the prefix}"
  # PYTHON_PRELOAD: the sanitizers' runtimes, which an instrumented module needs loaded first.
  out=$(cd "$tmp" && PYTHONPATH="$module_dir" LD_PRELOAD="${PYTHON_PRELOAD:-}" ASAN_OPTIONS=detect_leaks=0 "$PYTHON" -c '
import sys, numpy, vellora
assert vellora.__file__.startswith(sys.argv[1]), vellora.__file__
rows = vellora.analyse(numpy.sin(numpy.arange(20000) * 0.3), 8000, frame=False)
print(vellora.__version__, rows["note"][0])' "$module_dir" 2>&1) || fail "the Python module does not work: $out"
  [ "$out" = "$version G" ] || fail "the Python module answers '$out', not '$version G'"
fi

# Installing from a build that made nothing yet stops before it writes anything, naming the command that
# builds what is missing.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
cmake -S "$source_dir" -B "$tmp/unbuilt" -G "$generator" -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF \
    >"$tmp/unbuilt.log" 2>&1 || { cat "$tmp/unbuilt.log" >&2; fail "cannot configure a second build"; }
if cmake --install "$tmp/unbuilt" --prefix "$tmp/unbuilt-prefix" >"$tmp/unbuilt.log" 2>&1; then
  fail "an unbuilt tree installed"
fi
grep -q -- "--target vellora_installables" "$tmp/unbuilt.log" || fail "unbuilt install: $(cat "$tmp/unbuilt.log")"
[ ! -e "$tmp/unbuilt-prefix" ] || fail "an unbuilt install left files in its prefix"

# Icons: one PNG per size, exactly that many pixels square.
if [ "${ICONS:-0}" = 1 ]; then
  for size in 16 32 48 64 128 256; do
    png="share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    expect_file "$png"
    [ -s "$tmp/$png" ] || continue
    dims=$(file -b "$tmp/$png" | sed -n 's/.*PNG image data, \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
  done
else
  echo "install-check: icons are not built yet, skipped"
fi

# The user guide: installed once, where the manual page says.
if [ "${GUIDE:-0}" = 1 ]; then
  guides=$(find "$tmp" -name Vellora.html | wc -l)
  [ "$guides" -eq 1 ] || fail "Vellora.html installed $guides times"
  expect_file "share/doc/vellora/Vellora.html"
else
  echo "install-check: the user guide is not part of this build yet, skipped"
fi

# The library's version policy, which the guide and the API reference link.
expect_file "share/doc/vellora/ABI.md"
cmp -s "$source_dir/docs/ABI.md" "$tmp/share/doc/vellora/ABI.md" || fail "ABI.md differs from the source tree's"

# The example programs, as they are in the source tree (library-check.sh builds and runs these copies).
for example in README.md CMakeLists.txt tuner-readings.c tuner-readings.cpp; do
  expect_file "share/doc/vellora/examples/$example"
  [ ! -s "$tmp/share/doc/vellora/examples/$example" ] ||
    cmp -s "$source_dir/examples/$example" "$tmp/share/doc/vellora/examples/$example" ||
    fail "share/doc/vellora/examples/$example differs from the source tree's"
done

# The API reference (Doxygen), when the build made it: the front page and the pages of the C++ and C
# interfaces, every link among the installed documents resolving (the guide's, the examples', the Python
# reference's), and no path of the machine it was built on.
if [ "${API_REFERENCE:-0}" = 1 ]; then
  api=share/doc/vellora/api
  for page in index.html namespacevellora.html classvellora_1_1PitchTracker.html structvellora_1_1PreciseRow.html \
    vellora__c_8h.html structvellora__precise__row.html columns_8h.html; do
    expect_file "$api/$page"
  done
  grep -q 'libvellora' "$tmp/$api/index.html" 2>/dev/null || fail "$api/index.html is not the library's reference"
  grep -q 'vellora_precise_stream_new' "$tmp/$api/vellora__c_8h.html" 2>/dev/null ||
    fail "$api/vellora__c_8h.html lacks the C streams"
  grep -q 'api/index.html' "$tmp/share/doc/vellora/Vellora.html" || fail "the user guide does not link the API reference"
  if grep -rl -e "$source_dir" -e "$(cd "$build" && pwd)" "$tmp/$api"; then fail "the API reference names the build machine's paths"; fi
  broken=$(python3 - "$tmp" "$tmp/$api"/*.html "$tmp/share/doc/vellora/Vellora.html" <<'PY'
import html.parser, os, sys, urllib.parse
root = os.path.realpath(sys.argv[1])
class Links(html.parser.HTMLParser):
    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.links.append(value)
for page in sys.argv[2:]:
    parser = Links()
    parser.links = []
    parser.feed(open(page, encoding="utf-8", errors="replace").read())
    for link in parser.links:
        parts = urllib.parse.urlsplit(link)
        if parts.scheme or parts.netloc or not parts.path:
            continue
        target = os.path.realpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
        if not target.startswith(root + os.sep) or not os.path.exists(target):
            print(f"{os.path.relpath(page, root)} -> {link}")
PY
  ) || fail "cannot check the links of the installed pages"
  [ -z "$broken" ] || fail "links to nothing installed: $(head -5 <<<"$broken")"
else
  echo "install-check: the API reference is not part of this build (no doxygen), skipped"
fi

[ "$failures" -eq 0 ] || { echo "install-check: $failures problem(s)" >&2; exit 1; }
echo "install-check: all installed files are in order"
