#!/bin/sh
# Runs tovric in Ardour, headless: ardour7-lua on the Dummy backend, with
# HOME and Ardour's configuration in a temporary folder and the build's
# folder of bundles ahead of the system's. render.lua builds and renders the
# session; check_render judges the render before Ardour closes it.
# Usage: check_ardour.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v ardour7-lua >/dev/null || { echo "FAIL: ardour7-lua is missing (Debian package ardour)"; exit 1; }

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
config=$XDG_CONFIG_HOME/ardour7
mkdir -p "$config/scripts" "$config/export" "$work/render"
cp "$here/tovric_test_signal.lua" "$config/scripts/"
cp "$here/float-wav.preset" "$config/export/"

export LV2_PATH=$build/lv2:/usr/lib/lv2
export TOVRIC_URI
TOVRIC_URI=$(LV2_PATH=$build/lv2 lv2ls)
export SESSION_DIR=$work/session RENDER_DIR=$work/render VERDICT=$work/verdict
export CHECKER=$build/tests/check_render
[ -x "$CHECKER" ] || { echo "FAIL: $CHECKER is not built"; exit 1; }

status=0
timeout 120 ardour7-lua "$here/render.lua" </dev/null >"$work/ardour.log" 2>&1 || status=$?
grep '^tovric-test:' "$work/ardour.log" || true
if [ ! -s "$VERDICT" ]; then
  echo "FAIL: no verdict (ardour7-lua exited with $status); its log:"
  cat "$work/ardour.log"
  exit 1
fi
cat "$VERDICT"
[ "$status" -eq 0 ] || echo "(ardour7-lua exited with $status after the verdict)"
tail -n 1 "$VERDICT" | grep -qx PASS
