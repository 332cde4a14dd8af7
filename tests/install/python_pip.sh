#!/bin/sh
# The Python package as a user installs it: `pip install .` from the sources into a fresh
# virtual environment that sees the system's packages, offline (no index, no build isolation).
# There, with nothing else on the module path: the package's tests, the examples of
# examples/python against the programs' examples, and mypy --strict on the examples and the
# package's sources; then a wheel built the same way holds the package.
# Usage: python_pip.sh PYTHON SOURCE_DIR WORK
# Environment: what python/tests/test_ordseqval.py reads (ORDSEQVAL_SOURCE_DIR, EXPECTED_VERSION).
set -eu
python=$1 source_dir=$2 work=$3
failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

rm -rf "$work"
mkdir -p "$work/run"
"$python" -m venv --system-site-packages "$work/venv"
venv_python=$work/venv/bin/python
# The venv's own module path must not reach the sources: it runs from a scratch directory.
cd "$work/run"
"$venv_python" -m pip install --no-build-isolation --no-index --no-cache-dir "$source_dir" \
  > "$work/pip.log" 2>&1 || { cat "$work/pip.log"; echo "FAIL: pip install"; exit 1; }
tail -n 1 "$work/pip.log"
site=$("$venv_python" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
case $site in
  "$work/venv/"*) ;;
  *) fail "the venv's packages are in $site" ;;
esac

ORDSEQVAL_EXPECTED_DIR=$site "$venv_python" -m pytest -q -p no:cacheprovider \
  --rootdir "$source_dir/python/tests" "$source_dir/python/tests" > "$work/pytest.log" 2>&1 ||
  { cat "$work/pytest.log"; fail "the package's tests in the venv"; }
tail -n 1 "$work/pytest.log"

# The examples answer each example input as the programs do (seqval answers the first clause).
for program in ordval seqval; do
  example=$source_dir/examples/python/clauses.py
  [ "$program" = seqval ] || example=$source_dir/examples/python/signature.py
  for input in "$source_dir/examples/$program"/*.in; do
    "$venv_python" "$example" < "$input" > "$work/example.out" 2>/dev/null ||
      fail "$example < $input: status $?"
    got=$(head -n 1 "$work/example.out")
    [ "$got" = "$(cat "${input%.in}.out")" ] || fail "$example < $input: $got"
  done
done

"$venv_python" -m mypy --strict --cache-dir "$work/mypy-cache" "$source_dir/examples/python" \
  > "$work/mypy.log" 2>&1 || { cat "$work/mypy.log"; fail "mypy on the examples"; }
cat "$work/mypy.log"
(cd "$source_dir/python" &&
  "$venv_python" -m mypy --strict --cache-dir "$work/mypy-cache" -p ordseqval) \
  > "$work/mypy-package.log" 2>&1 || { cat "$work/mypy-package.log"; fail "mypy on the package"; }
cat "$work/mypy-package.log"

"$venv_python" -m build --no-isolation --wheel --outdir "$work/dist" "$source_dir" \
  > "$work/wheel.log" 2>&1 || { cat "$work/wheel.log"; fail "python3 -m build --wheel"; }
"$venv_python" - "$work/dist" <<'PYTHON' || fail "the wheel"
import pathlib, sys, sysconfig, zipfile
(wheel,) = pathlib.Path(sys.argv[1]).glob("ordseqval-*.whl")
names = set(zipfile.ZipFile(wheel).namelist())
print(wheel.name, sorted(name for name in names if name.startswith("ordseqval/")))
suffix = sysconfig.get_config_var("EXT_SUFFIX")
missing = {f"ordseqval/{name}" for name in
           ("__init__.py", "_types.py", "py.typed", "_core.pyi", "_core" + suffix)} - names
sys.exit(f"the wheel lacks {sorted(missing)}" if missing else 0)
PYTHON

[ "$failed" -eq 0 ]
