#!/bin/sh
# tovric on MOD's pedalboard, as its users meet it: mod-host and mod-ui from
# ../shared/third_party, built into the build folder, on a private JACK
# server with the dummy driver, every server on 127.0.0.1 and free ports.
# Through mod-ui's HTTP API: the plugin is listed (also where only plugins
# with a pedal are shown), mod-ui reads its pedal and names, it is added,
# its four ports are connected, the pedalboard is saved and loaded again,
# and JACK shows the connections both times. Then headless Chromium loads
# the page and check_page.py checks the pedal drawn there; its screenshot is
# kept in BUILD_DIR/mod/. Every server started here is ended here.
# Usage: check_mod.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
here=$source/tests/mod
third_party=${TOVRIC_THIRD_PARTY:-$source/../shared/third_party}
uri=$(LV2_PATH=$build/lv2 lv2ls)
work=$build/mod
fail() { echo "FAIL: $*"; exit 1; }

for archive in mod-host-fae0c49.tar.gz mod-ui-5d52614d.tar.gz tornado-4.3.0.tar.gz; do
  if [ ! -f "$third_party/$archive" ]; then
    echo "SKIPPED: $third_party/$archive is missing: check-mod needs the mod-host, mod-ui"
    echo "and Tornado snapshots there (or TOVRIC_THIRD_PARTY naming their folder)."
    exit 0
  fi
done
# mod-ui's Python dependencies must be the system's (Debian's) modules.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)

# Unpack and build once per build folder; the changes are the ones the
# snapshots' README describes for Debian 12, plus loopback-only servers.
tools=$work/tools
if [ ! -f "$tools/built" ]; then
  rm -rf "$tools"
  mkdir -p "$tools"
  for archive in mod-host-fae0c49.tar.gz mod-ui-5d52614d.tar.gz tornado-4.3.0.tar.gz; do
    tar -xzf "$third_party/$archive" -C "$tools"
  done
  sed -i 's/^import collections$/import collections\nimport collections.abc/;
          s/collections\.MutableMapping/collections.abc.MutableMapping/' \
    "$tools/tornado-4.3.0/tornado/httputil.py"
  sed -i 's/htonl(INADDR_ANY)/htonl(INADDR_LOOPBACK)/' "$tools/mod-host/src/socket.c"
  sed -i 's/address=("127.0.0.1" if DESKTOP else "0.0.0.0")/address="127.0.0.1"/' \
    "$tools/mod-ui/mod/webserver.py"
  make -C "$tools/mod-host" -j "$(nproc)" >"$tools/mod-host.log" 2>&1 ||
    { tail -20 "$tools/mod-host.log"; fail "building mod-host"; }
  make -C "$tools/mod-ui/utils" -j "$(nproc)" >"$tools/mod-ui.log" 2>&1 ||
    { tail -20 "$tools/mod-ui.log"; fail "building mod-ui's utils"; }
  touch "$tools/built"
fi

run=$work/run
rm -rf "$run"
mkdir -p "$run/data" "$run/lv2"
mkdir -p "$run/data/download"
# A private plugin folder with the LV2 vocabularies alone: tovric comes in
# the way a user puts it on a device, through mod-ui.
# The folder of LV2's core bundle, as the build found it.
lv2dir=$(sed -n 's/^TOVRIC_SYSTEM_LV2_DIR:PATH=//p' "$build/CMakeCache.txt")
for vocabulary in core.lv2 schemas.lv2; do
  [ -d "$lv2dir/$vocabulary" ] && ln -s "$lv2dir/$vocabulary" "$run/lv2/$vocabulary"
done

free_port() {
  "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
host_port=$(free_port)
web_port=$(free_port)
# A fixed name: JACK keeps a slot per server name, and a run that was
# killed leaves its slot behind.
export JACK_DEFAULT_SERVER=tovric-check-mod
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH=$run/lv2
export PATH=/usr/bin:$PATH

pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

jackd --no-realtime -d dummy -r 48000 -p 256 >"$run/jackd.log" 2>&1 &
pids="$pids $!"
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$run/jackd.log"; fail "JACK did not start"; }

"$tools/mod-host/mod-host" -n -p "$host_port" -f "$((host_port + 1))" >"$run/mod-host.log" 2>&1 &
pids="$pids $!"
for _ in $(seq 50); do grep -q 'mod-host ready' "$run/mod-host.log" && break; sleep 0.1; done

# mod-ui reads its settings from the environment (mod/settings.py).
export_ui_env() {
  export PYTHONPATH="$tools/tornado-4.3.0" MOD_DEV_ENVIRONMENT=0 MOD_DEV_HOST=0 MOD_DEV_HMI=1 \
    MOD_DEVICE_HOST_PORT="$host_port" MOD_DEVICE_WEBSERVER_PORT="$web_port" \
    MOD_HTML_DIR="$tools/mod-ui/html" MOD_DATA_DIR="$run/data" \
    MOD_USER_PLUGINS_DIR="$run/lv2" MOD_USER_PEDALBOARDS_DIR="$run/data/pedalboards" \
    MOD_KEYS_PATH="$run/data/keys" MOD_DEFAULT_PEDALBOARD="$tools/mod-ui/default.pedalboard" \
    MOD_DOWNLOAD_TMP_DIR="$run/data/download" MOD_USER_FILES_DIR="$run/data/user-files" \
    MOD_LOG=1
}

(cd "$tools/mod-ui" && export_ui_env && exec "$python" "$here/run_mod_ui.py" "$tools/mod-ui") \
  >"$run/mod-ui.log" 2>&1 &
pids="$pids $!"
base=http://127.0.0.1:$web_port
for _ in $(seq 100); do curl -sf --max-time 60 "$base/ping" >/dev/null 2>&1 && break; sleep 0.1; done
curl -sf --max-time 60 "$base/ping" >/dev/null || { tail -30 "$run/mod-ui.log"; fail "mod-ui did not start"; }

get() { curl -sf --max-time 60 "$base$1"; }
encoded=$("$python" -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$uri")

echo "== Installed through mod-ui, as a bundle archive"
# The archive as the release makes it (tovric.lv2/ at the top), base64 as
# mod-ui's /sdk/install route takes it.
tar -czf "$run/tovric.tar.gz" -C "$build/lv2" tovric.lv2
base64 -w 0 "$run/tovric.tar.gz" >"$run/tovric.tar.gz.b64"
installed=$(curl -sf --max-time 60 -F "package=@$run/tovric.tar.gz.b64;filename=tovric.tar.gz" \
  "$base/sdk/install") || fail "posting the archive to /sdk/install"
echo "$installed" | "$python" -c 'import json, sys; r = json.load(sys.stdin); sys.exit(0 if r["ok"] and sys.argv[1] in r["installed"] else 1)' "$uri" ||
  fail "/sdk/install answered: $installed"
[ -f "$run/lv2/tovric.lv2/tovric.so" ] && [ -f "$run/lv2/tovric.lv2/modgui/icon-tovric.html" ] ||
  fail "the bundle is not in mod-ui's plugin folder"
echo "installed: $installed"

echo "== Listed where mod-ui shows only plugins with a pedal"
listed=$(cd "$tools/mod-ui" && export_ui_env && MOD_UI_ONLY_SHOW_PLUGINS_WITH_MODGUI=1 "$python" -c '
from modtools.utils import init, get_all_plugins
init()
print("\n".join(p["uri"] for p in get_all_plugins()))')
echo "$listed" | grep -qx "$uri" || fail "mod-ui hides tovric when it shows only plugins with a pedal"
echo "listed: $uri"

echo "== mod-ui's view of the plugin (/effect/get)"
get "/effect/list" | "$python" -c 'import json, sys; uris = [p["uri"] for p in json.load(sys.stdin)]; sys.exit(0 if sys.argv[1] in uris else 1)' "$uri" ||
  fail "tovric is not in /effect/list"
get "/effect/get?uri=$encoded" >"$work/effect.json" || fail "/effect/get"
"$python" - "$work/effect.json" <<'EOF' || fail "mod-ui's view of the plugin"
import json, sys
info = json.load(open(sys.argv[1]))
gui = info["gui"]
view = {"brand": info["brand"], "label": info["label"],
        "gui": {k: gui.get(k) for k in ("resourcesDirectory", "iconTemplate", "stylesheet",
                                        "screenshot", "thumbnail", "brand", "label")},
        "ports": {p["symbol"]: p["shortName"] for p in
                  info["ports"]["audio"]["input"] + info["ports"]["audio"]["output"]}}
print(json.dumps(view, indent=1))
assert view["brand"] == "Kuvet" and view["label"] == "Tovric", "brand and label"
assert all(view["gui"][k] for k in ("iconTemplate", "stylesheet", "screenshot", "thumbnail")), "gui files"
assert view["ports"] == {"in1": "In 1", "in2": "In 2", "probability": "Prob", "out": "Out"}, "short names"
EOF
for kind in screenshot thumbnail; do
  curl -sf --max-time 60 -o "$work/$kind.png" "$base/effect/image/$kind.png?uri=$encoded" || fail "no $kind from mod-ui"
  cmp -s "$work/$kind.png" "$build/lv2/tovric.lv2/modgui/$kind-tovric.png" ||
    fail "mod-ui serves another $kind than the bundle's"
done

echo "== Added, connected, saved and loaded again"
instance=/graph/tovric
get "/effect/add/$instance?uri=$encoded&x=420&y=160" >/dev/null || fail "adding the plugin"
connections="capture_1:in1 capture_2:in2 capture_1:probability out:playback_1"
for pair in $connections; do
  from=${pair%%:*} to=${pair#*:}
  case $from in
  out) from=$instance/$from to=/graph/$to ;;
  *) from=/graph/$from to=$instance/$to ;;
  esac
  [ "$(get "/effect/connect/$from,$to")" = true ] || fail "connecting $from to $to"
done
# mod-host names the plugin's JACK client effect_N, and routes mod-ui's
# playback ports through its own monitor client.
in_jack() {
  listing=$(jack_lsp -c)
  for pair in $connections; do
    from=${pair%%:*} to=${pair#*:}
    case $from in
    out) port="effect_[0-9]*:out" peer="^(system:$to|mod-monitor:in_${to#playback_})\$" ;;
    *) port="effect_[0-9]*:$to" peer="^system:$from\$" ;;
    esac
    echo "$listing" | awk -v port="^$port\$" -v peer="$peer" '
      $0 ~ port { inside = 1; next }
      /^[^ ]/ { inside = 0 }
      inside && $1 ~ peer { found = 1 }
      END { exit found ? 0 : 1 }' || return 1
  done
}
in_jack || { jack_lsp -c; fail "JACK does not show the four connections"; }
echo "JACK: capture_1 -> in1 and probability, capture_2 -> in2, out -> playback_1 (through mod-monitor)"
saved=$(curl -sf --max-time 60 -X POST -d "title=tovric check&asNew=1" "$base/pedalboard/save") || fail "saving"
bundle=$(echo "$saved" | "$python" -c 'import json, sys; r = json.load(sys.stdin); assert r["ok"]; print(r["bundlepath"])') ||
  fail "saving: $saved"
get "/reset" >/dev/null || fail "clearing the pedalboard"
for _ in $(seq 50); do in_jack || break; sleep 0.1; done
! in_jack || fail "the connections outlived the reset"
loaded=$(curl -sf --max-time 60 -X POST -d "bundlepath=$bundle" "$base/pedalboard/load_bundle/") || fail "loading"
echo "$loaded" | grep -q '"ok": true' || fail "loading: $loaded"
for _ in $(seq 50); do in_jack && break; sleep 0.1; done
in_jack || { jack_lsp -c; fail "the loaded pedalboard lost connections"; }
echo "saved as $bundle and loaded: the four connections are back"

echo "== The page in headless Chromium"
"$python" "$here/check_page.py" "$base/" "$instance" "$work/pedalboard.png" >"$work/page.log" 2>&1 ||
  { cat "$work/page.log"; fail "the page"; }
tail -n 1 "$work/page.log"
echo "screenshot: $work/pedalboard.png"
echo "check-mod: all passed"
