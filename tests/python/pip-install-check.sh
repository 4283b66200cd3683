#!/usr/bin/env bash
# `pip install .` as its users run it: offline, in a fresh venv that sees Debian's packages, with
# Debian's own setuptools (no build isolation, no index); then the module, its stubs and the command.
# Usage: pip-install-check.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=${1:?usage: pip-install-check.sh SOURCE_DIR PYTHON}
python=${2:?usage: pip-install-check.sh SOURCE_DIR PYTHON}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A copy of the sources: the build writes into the tree it is given.
mkdir "$tmp/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude='*.egg-info' -cf - . | tar -C "$tmp/src" -xf -
"$python" -m venv --system-site-packages "$tmp/env"
(cd "$tmp/src" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$tmp/env/bin/pip" install --no-index --no-build-isolation . >"$tmp/pip.log" 2>&1) ||
  { tail -40 "$tmp/pip.log" >&2; echo "pip-install-check: pip install failed" >&2; exit 1; }

cd "$tmp"
"$tmp/env/bin/python" - <<'PY'
import os, numpy as np, vellora
here = os.path.dirname(vellora.__file__)
assert here.startswith(os.environ.get("VIRTUAL_ENV", os.path.dirname(os.path.dirname(here)))), here
assert "site-packages" in here, here
for name in ("py.typed", "__init__.pyi", "_vellora.pyi"):
    assert os.path.exists(os.path.join(here, name)), name
t = np.arange(16000) / 8000
rows = vellora.analyse(np.sin(2 * np.pi * 440 * t).astype(np.float32), 8000, frame=False)
assert set(rows["note"]) == {"A"}, rows["note"]
PY
version=$("$tmp/env/bin/python" -c 'import vellora; print(vellora.__version__)')
[ "$("$tmp/env/bin/vellora-batch" --version)" = "vellora-batch $version" ] ||
  { echo "pip-install-check: vellora-batch --version is not $version" >&2; exit 1; }
echo "pip-install-check: vellora $version installed into a fresh venv and imported"
