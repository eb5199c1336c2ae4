"""Loads mod-ui's pedalboard page in headless Chromium, driven over the
DevTools protocol, and checks how it draws tovric: the pedal comes from
tovric's own icon template (not mod-ui's default pedal), it has a jack for
each of the four ports, and each jack has its label, readable at the
page's zoom, beside it and not covered. Saves a screenshot of the pedal.
Usage: check_page.py URL INSTANCE SCREENSHOT.png"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

url, instance, screenshot = sys.argv[1:4]
LABELS = {"in1": "In 1", "in2": "In 2", "probability": "Prob", "out": "Out"}
SMALLEST_READABLE_PX = 11

chromium = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
if not chromium:
    sys.exit("check_page.py: no chromium on PATH (set CHROMIUM)")
profile = tempfile.mkdtemp()
args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + profile, "--remote-debugging-port=0", "--window-size=1400,900",
        "about:blank"]
if hasattr(os, "geteuid") and os.geteuid() == 0:
    args.insert(2, "--no-sandbox")
browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


try:
    port_file = os.path.join(profile, "DevToolsActivePort")
    for _ in range(200):
        if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
            break
        time.sleep(0.05)
    else:
        fail("chromium did not start its DevTools server")
    port = open(port_file).read().split("\n")[0]
    targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port))
    page = next(t for t in targets if t["type"] == "page")
    ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30)
    next_id = [0]

    def call(method, **params):
        next_id[0] += 1
        ws.send(json.dumps({"id": next_id[0], "method": method, "params": params}))
        while True:
            message = json.loads(ws.recv())
            if message.get("id") == next_id[0]:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message["result"]

    def evaluate(expression):
        result = call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    call("Page.navigate", url=url)

    # Everything the checks need, measured in the page as the user sees it.
    probe = """(() => {
      const host = document.querySelector('[mod-instance="%s"]');
      if (!host) return null;
      const root = host.firstElementChild;
      const jacks = {}, labels = {};
      for (const el of host.querySelectorAll('[mod-port-symbol]')) {
        const r = el.getBoundingClientRect();
        jacks[el.getAttribute('mod-port-symbol')] = {
          role: el.getAttribute('mod-role'), x: r.x, y: r.y, w: r.width, h: r.height};
      }
      for (const el of host.querySelectorAll('[class*="-jack-label"]')) {
        const r = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        const scale = el.offsetHeight ? r.height / el.offsetHeight : 0;
        // What lies on top of the label, at five points across it: the
        // label itself, or the pedal's drag handle, which is transparent and
        // takes the clicks.
        const see_through = t => t && t.classList.contains('mod-drag-handle') &&
          root.contains(t) && getComputedStyle(t).backgroundColor === 'rgba(0, 0, 0, 0)' &&
          getComputedStyle(t).backgroundImage === 'none';
        const covers = [];
        for (const f of [0.1, 0.3, 0.5, 0.7, 0.9]) {
          const t = document.elementFromPoint(r.x + f * r.width, r.y + r.height / 2);
          if (!(t && (t === el || el.contains(t) || see_through(t)))) {
            covers.push(t ? t.tagName + '.' + t.className : 'nothing');
          }
        }
        labels[el.textContent.trim()] = {
          x: r.x, y: r.y, w: r.width, h: r.height,
          px: parseFloat(style.fontSize) * scale,
          shown: style.visibility === 'visible' && style.display !== 'none' &&
                 parseFloat(style.opacity) > 0,
          covered_by: covers, uncovered: covers.length === 0};
      }
      const blocker = document.querySelector('.screen-loading');
      return {loading: !!blocker && getComputedStyle(blocker).display !== 'none',
              rootClass: root ? root.className : '',
              defaultPedal: !!host.querySelector('.mod-pedal-default'),
              jacks: jacks, labels: labels,
              viewport: [innerWidth, innerHeight],
              pedal: root ? (r => [r.x, r.y, r.width, r.height])(root.getBoundingClientRect()) : null};
    })()""" % instance

    state = None
    deadline = time.time() + 40
    while time.time() < deadline:
        state = evaluate(probe)
        # Complete, and past mod-ui's loading screen.
        if (state and not state["loading"] and len(state["labels"]) >= len(LABELS) and
                len(state["jacks"]) >= len(LABELS)):
            break
        time.sleep(0.25)
    if not state:
        fail("the page shows no plugin at %s" % instance)
    time.sleep(1.0)  # let the cables settle before measuring and shooting
    state = evaluate(probe)
    print(json.dumps(state, indent=1))

    errors = []
    if state["defaultPedal"] or "tovric_" not in state["rootClass"]:
        errors.append("the pedal is not tovric's own (root class '%s')" % state["rootClass"])
    width, height = state["viewport"]
    for symbol, text in LABELS.items():
        jack = state["jacks"].get(symbol)
        want = "output-audio-port" if symbol == "out" else "input-audio-port"
        if not jack or jack["role"] != want:
            errors.append("no %s jack for %s" % (want, symbol))
            continue
        label = state["labels"].get(text)
        if not label:
            errors.append("no label '%s'" % text)
            continue
        if not (label["shown"] and label["uncovered"] and label["w"] > 0 and
                0 <= label["x"] and label["x"] + label["w"] <= width and
                0 <= label["y"] and label["y"] + label["h"] <= height):
            errors.append("label '%s' is not visible: %s" % (text, label))
        if label["px"] < SMALLEST_READABLE_PX:
            errors.append("label '%s' is %.1f px on screen, under %d" %
                          (text, label["px"], SMALLEST_READABLE_PX))
        # Beside its jack: at the jack's height, on the jack's side.
        jack_mid = jack["y"] + jack["h"] / 2
        label_mid = label["y"] + label["h"] / 2
        if abs(jack_mid - label_mid) > jack["h"] / 2:
            errors.append("label '%s' is not level with its jack (%.0f vs %.0f)" %
                          (text, label_mid, jack_mid))
        pedal_mid = state["pedal"][0] + state["pedal"][2] / 2
        if (label["x"] < pedal_mid) != (symbol != "out"):
            errors.append("label '%s' is on the wrong side" % text)

    x, y, w, h = state["pedal"]
    margin = 90
    clip = {"x": max(0, x - margin), "y": max(0, y - 40), "width": w + 2 * margin,
            "height": h + 80, "scale": 1}
    shot = call("Page.captureScreenshot", format="png", clip=clip)
    with open(screenshot, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    shot = call("Page.captureScreenshot", format="png")
    with open(screenshot.replace(".png", "-page.png"), "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    if errors:
        fail("; ".join(errors))
    print("page: tovric's own pedal, four jacks, each labelled (%s)" %
          ", ".join("%s %.1f px" % (t, state["labels"][t]["px"]) for t in LABELS.values()))
finally:
    browser.terminate()
    browser.wait()
    shutil.rmtree(profile, ignore_errors=True)
