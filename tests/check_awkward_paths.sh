#!/bin/sh
# The checks that read the Turtle through file URIs, on copies of the
# bundle and the pedalboard in a folder whose name has a space, an
# apostrophe, a % and a letter beyond ASCII: sordi spells such a path in a
# URI otherwise than a URI made of it here, and each check must still find
# the pedalboard's arcs, the ports and the license.
# Usage: check_awkward_paths.sh BUILD_DIR PYTHON
set -eu
build=$(cd "${1:?usage: check_awkward_paths.sh BUILD_DIR PYTHON}" && pwd)
python=${2:?usage: check_awkward_paths.sh BUILD_DIR PYTHON}
. "$build/tovric-build.env"
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awkward="$work/Zoë d'Arc 100%"
mkdir -p "$awkward"
cp -r "$TOVRIC_LV2_PATH/tovric.lv2" "$awkward/"
cp -r "$source/docs/mod/Tovric_probability_knob.pedalboard" "$awkward/"
failed=0
for check in "mod/check_pedalboard.py $awkward/Tovric_probability_knob.pedalboard $awkward/tovric.lv2" \
  "check_docs_ports.py $awkward/tovric.lv2"; do
  script=${check%% *} args=${check#* }
  # The two paths as two arguments: each ends at its bundle's name.
  first=${args%" $awkward/tovric.lv2"}
  if [ "$first" = "$args" ]; then set -- "$args"; else set -- "$first" "$awkward/tovric.lv2"; fi
  if "$python" "$source/tests/$script" "$@" >"$work/out" 2>&1; then
    echo "pass: $script in $awkward"
  else
    cat "$work/out"
    echo "FAIL: $script in $awkward"
    failed=1
  fi
done
if sh "$source/tests/check_docs_license.sh" "$awkward/tovric.lv2" >"$work/out" 2>&1; then
  echo "pass: check_docs_license.sh in $awkward"
else
  cat "$work/out"; echo "FAIL: check_docs_license.sh in $awkward"; failed=1
fi
exit $failed
