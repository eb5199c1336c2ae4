#!/bin/sh
# Draws the pedal's screenshot and thumbnail from its own icon template and
# stylesheet, in headless Chromium, so that the pictures mod-ui shows in its
# plugin bar and pedalboard thumbnails are the pedal it draws.
# Usage: modgui-images.sh OUT_DIR (tovric.lv2/modgui to refresh the bundle's)
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: modgui-images.sh OUT_DIR}
gui=$source/tovric.lv2/modgui
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || { echo "modgui-images.sh: no chromium on PATH (set CHROMIUM)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The names mod-ui would fill in, from the plugin's own description.
ttl=$source/tovric.lv2/tovric.ttl.in
brand=$(sed -n 's/^[[:space:]]*mod:brand "\(.*\)" ;$/\1/p' "$ttl")
label=$(sed -n 's/^[[:space:]]*mod:label "\(.*\)" ;$/\1/p' "$ttl")
# The pedal as a plugin in use: its light on. Pedal size from the stylesheet.
width=$(sed -n '/^\.tovric{{{cns}}} {/,/}/s/^ *width: \([0-9]*\)px;/\1/p' "$gui/stylesheet-tovric.css")
height=$(sed -n '/^\.tovric{{{cns}}} {/,/}/s/^ *height: \([0-9]*\)px;/\1/p' "$gui/stylesheet-tovric.css")

page() { # ZOOM
  {
    printf '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>\n'
    printf 'html, body { margin: 0; background: transparent; overflow: hidden; }\n'
    printf 'body { zoom: %s; }\n' "$1"
    sed 's/{{{cns}}}/_shot/g' "$gui/stylesheet-tovric.css"
    printf '</style></head><body>\n'
    sed -e 's/{{{cns}}}/_shot/g' -e "s/{{brand}}/$brand/g" -e "s/{{label}}/$label/g" \
      -e 's/\(class="tovric_shot-light\)"/\1 on"/' "$gui/icon-tovric.html"
    printf '</body></html>\n'
  } >"$tmp/pedal.html"
}

shoot() { # WIDTH HEIGHT FILE
  run_as_root=""
  [ "$(id -u)" -eq 0 ] && run_as_root=--no-sandbox
  # shellcheck disable=SC2086
  "$chromium" --headless $run_as_root --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$tmp/profile" --hide-scrollbars --force-device-scale-factor=1 \
    --default-background-color=00000000 --window-size="$1,$2" \
    --screenshot="$3" "file://$tmp/pedal.html" >"$tmp/chromium.log" 2>&1 ||
    { cat "$tmp/chromium.log" >&2; exit 1; }
}

page 1
shoot "$width" "$height" "$out/screenshot-tovric.png"
# The thumbnail is 64 pixels high, as mod-ui's own are.
thumb_height=64
thumb_width=$(( (width * thumb_height + height - 1) / height ))
page "$(echo "$thumb_height $height" | awk '{ printf "%.6f", $1 / $2 }')"
shoot "$thumb_width" "$thumb_height" "$out/thumbnail-tovric.png"
echo "$out/screenshot-tovric.png ($width x $height)"
echo "$out/thumbnail-tovric.png ($thumb_width x $thumb_height)"
