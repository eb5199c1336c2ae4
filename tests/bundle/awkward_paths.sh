#!/bin/sh
# The checks that read the Turtle through file URIs, on copies of the
# bundle and the pedalboard in a folder whose name has a space, an
# apostrophe, a % and a letter beyond ASCII: sordi spells such a path in a
# URI otherwise than a URI made of it here, and each check must still find
# the pedalboard's arcs, the ports and the license, and validate the bundle
# (sord_validate skips a file under a % and passes, unless told otherwise).
# Usage: awkward_paths.sh BUILD_DIR PYTHON
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: awkward_paths.sh BUILD_DIR PYTHON}"
python=${2:?usage: awkward_paths.sh BUILD_DIR PYTHON}
make_work
awkward="$work/Zoë d'Arc 100%"
mkdir -p "$awkward"
cp -r "$TOVRIC_LV2_PATH/tovric.lv2" "$awkward/"
cp -r "$source/docs/mod/Tovric_probability_knob.pedalboard" "$awkward/"
failed=0
# Runs one check: SCRIPT (python or sh) of tests/ with its arguments.
check() { # RUNNER SCRIPT ARG...
  runner=$1 script=$2
  shift 2
  status=0
  timeout 120 "$runner" "$source/tests/$script" "$@" >"$work/out" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "pass: $script in $awkward"
  else
    cat "$work/out"; echo "FAIL: $script in $awkward (exit $status)"; failed=1
  fi
}
check "$python" mod/pedalboard.py "$awkward/Tovric_probability_knob.pedalboard" "$awkward/tovric.lv2"
check "$python" docs/docs_ports.py "$awkward/tovric.lv2"
# The shell checks; sord_validate handed a piece of a split path that
# names a folder reads it without end, hence the time limit.
check sh docs/docs_license.sh "$awkward/tovric.lv2"
check sh bundle/turtle_valid.sh "$awkward/tovric.lv2" "$TOVRIC_SYSTEM_LV2_DIR"
# And a fault there is found: an undefined LV2 property, in a copy.
mkdir -p "$awkward/broken"
cp -r "$awkward/tovric.lv2" "$awkward/broken/"
printf '<%s> <http://lv2plug.in/ns/lv2core#noSuchProperty> 1 .\n' "$TOVRIC_URI" \
  >>"$awkward/broken/tovric.lv2/tovric.ttl"
if timeout 120 sh "$source/tests/bundle/turtle_valid.sh" "$awkward/broken/tovric.lv2" \
  "$TOVRIC_SYSTEM_LV2_DIR" >"$work/out" 2>&1 || ! grep -q 'noSuchProperty' "$work/out"; then
  cat "$work/out"; echo "FAIL: turtle_valid.sh passed a bundle with an undefined property in $awkward"
  failed=1
else
  echo "pass: turtle_valid.sh finds the undefined property in $awkward"
fi
exit $failed
