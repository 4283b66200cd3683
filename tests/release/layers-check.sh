#!/usr/bin/env bash
# The folders are layers: each may include only the folders below it (docs/ARCHITECTURE.md draws them).
# Checks every quoted include of the sources against that table, and that the FFT's kernels and stages
# are included only inside analysis/fft. Prints each include that breaks a rule; exits 1 if there is one.
set -euo pipefail
cd "${1:?usage: layers-check.sh SOURCE_DIR}"

# What each folder of the program may include, besides itself. win32/ and platform/ are the public
# platform headers (platform/include); core/ and backends/ are the platform's private roots.
# vellora/ is the library's public header (libvellora/include).
declare -A allowed=(
  [records]="" [cpu]="" [signals]=""
  [analysis]="cpu records"
  [libvellora]="analysis signals records cpu vellora"
  [resources]="win32 platform"
  [display]="analysis records win32 platform"
  [audio]="display analysis records resources win32 platform"
  [app]="audio display analysis records resources win32 platform"
  [platform]="win32 platform core backends cpu signals"
)

problems=0
while IFS= read -r -d '' file; do
  top=${file%%/*}
  [ -n "${allowed[$top]+set}" ] || continue
  while IFS= read -r line; do
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$line")
    [ -n "$target" ] || continue
    case $target in
      */*) ;;
      *) continue ;;  # a header beside the file
    esac
    folder=${target%%/*}
    if [ "$folder" = .. ] || [ "$folder" = . ]; then
      echo "layers: $file includes \"$target\": a relative path, not one spelling from a root" >&2
      problems=$((problems + 1))
      continue
    fi
    [ "$folder" = "$top" ] && continue
    if [[ " ${allowed[$top]} " != *" $folder "* ]]; then
      echo "layers: $file includes \"$target\": $top/ may not include $folder/" >&2
      problems=$((problems + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files -z -- '*.h' '*.cpp' 2>/dev/null || find . -name '*.h' -o -name '*.cpp' -print0)

# Inside analysis/: the strum estimator stands on the precise estimator's transform and the tuning's
# strings; nothing else in analysis/ includes it.
while IFS= read -r hit; do
  echo "layers: ${hit%%:*} includes ${hit#*:}: analysis/strum may include only analysis/pitch and analysis/tuning" >&2
  problems=$((problems + 1))
done < <(git grep -n -E '#include "analysis/' -- 'analysis/strum/*.h' 'analysis/strum/*.cpp' 2>/dev/null |
           grep -v -E '"analysis/(strum|pitch|tuning)/' || true)
while IFS= read -r hit; do
  echo "layers: ${hit%%:*} includes the strum estimator: only the layers above analysis/ may" >&2
  problems=$((problems + 1))
done < <(git grep -n -E '#include "analysis/strum/' -- 'analysis/*.h' 'analysis/*.cpp' ':!analysis/strum' 2>/dev/null || true)

# The FFT's public faces are ComplexFft.h and, for tests and benchmarks, FftTesting.h.
while IFS= read -r hit; do
  echo "layers: ${hit%%:*} includes an internal header of analysis/fft: ${hit#*:}" >&2
  problems=$((problems + 1))
done < <(git grep -n -E '#include "analysis/fft/' -- '*.h' '*.cpp' ':!analysis/fft' |
           grep -v -E '"analysis/fft/(ComplexFft|FftTesting)\.h"' || true)

[ "$problems" -eq 0 ] || { echo "layers: $problems include(s) break the layering" >&2; exit 1; }
echo "layers: every include keeps to the layers"
