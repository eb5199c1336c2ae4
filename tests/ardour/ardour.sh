#!/bin/sh
# Runs tovric in Ardour, headless: the release's Lua tool (ardourN-lua, N
# its Ardour's major version, both from cmake/debian-releases.txt) on the
# Dummy backend, with HOME and Ardour's configuration in a temporary folder,
# and the build's bundle as the only plugin. render.lua makes and saves the
# session in one run and renders it in the next; judge_render judges the
# render before Ardour closes it. Exits 77 (skipped) where the release has
# no Ardour; skipped where the tool is not installed (its declaration
# finds it).
# Usage: ardour.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
here=$source/tests/ardour
if ! ardour_lua=$(debian_release ardour_lua native) || ! major=$(debian_release ardour native); then
  skip "this machine's release has no row in cmake/debian-releases.txt"
fi
[ "$ardour_lua" != - ] || skip "Debian $(debian_release native) has no Ardour (cmake/debian-releases.txt)"
echo "Ardour $major ($ardour_lua)"
make_work

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
config=$XDG_CONFIG_HOME/ardour$major
mkdir -p "$config/scripts" "$config/export" "$work/render"
cp "$here/tovric_test_signal.lua" "$config/scripts/"
cp "$here/float-wav.preset" "$config/export/"

# The build's bundle and the LV2 core data (which names the plugin's class),
# but no other plugin: an installed copy of tovric would be a duplicate.
export LV2_PATH=$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH
export TOVRIC_URI SESSION_DIR=$work/session RENDER_DIR=$work/render VERDICT=$work/verdict
export CHECKER=$TOVRIC_TESTS_DIR/judge_render TOVRIC_ARDOUR_LUA=$here
SIGNAL_FRAMES=$("$CHECKER" frames --no-specials)
export SIGNAL_FRAMES
[ -x "$CHECKER" ] || { echo "FAIL: $CHECKER is not built"; exit 1; }

# Two sessions of Ardour, as a user works: one makes and saves the session,
# the next loads and renders it.
# What counts is the saved session, not how Ardour exits after saving it.
STEP=build timeout 120 "$ardour_lua" "$here/render.lua" </dev/null >"$work/build.log" 2>&1 || true
grep '^tovric-test:' "$work/build.log" || true
if ! grep -qx 'tovric-test: session saved' "$work/build.log" ||
   [ ! -s "$SESSION_DIR/tovric.ardour" ]; then
  echo "FAIL: making the session failed; Ardour's log:"
  cat "$work/build.log"
  exit 1
fi
status=0
STEP=render timeout 120 "$ardour_lua" "$here/render.lua" </dev/null >"$work/render.log" 2>&1 || status=$?
grep '^tovric-test:' "$work/render.log" || true
# Ardour 7.3 sometimes aborts in the engine thread while it tears down a
# finished export ("free(): invalid pointer" in ~ExportFormatSpecification),
# after the file is written and closed. The render is then judged here; a
# file cut short fails the check.
if [ ! -s "$VERDICT" ] && [ -s "$RENDER_DIR/render.wav" ]; then
  echo "($ardour_lua exited with $status while finishing the export; judging the render it wrote)"
  "$CHECKER" judge --exact-length --no-specials "$RENDER_DIR/render.wav" >"$VERDICT" 2>&1 || true
fi
if [ ! -s "$VERDICT" ]; then
  echo "FAIL: no verdict ($ardour_lua exited with $status); its log:"
  cat "$work/render.log"
  exit 1
fi
cat "$VERDICT"
[ "$status" -eq 0 ] || echo "($ardour_lua exited with $status after the verdict)"
tail -n 1 "$VERDICT" | grep -qx PASS
