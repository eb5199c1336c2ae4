#!/usr/bin/env python3
"""The pedal that MOD's pedalboard draws for tovric, checked in headless
Chromium from the built bundle's own template and stylesheet, the files
its Turtle names:

- every port has a jack of its direction, titled with the port's name,
  and beside it a label naming the port (its short name), whose title
  begins with the port's name: shown, at least 11 px on screen at the
  pedalboard's usual zoom of one half, level with the jack, on the jack's
  side of the pedal, and covered by nothing but the transparent drag handle;
- the screenshot and thumbnail that the bundle ships are what the template
  draws (pixel for pixel, up to antialiasing), the thumbnail within 256x64.

Exits 77 (a skip, to CTest) when Chromium or PIL is missing.
Usage: pedal.py BUNDLE"""
import os
import shutil
import sys
import tempfile

# scripts/ is on PYTHONPATH: CTest puts it there, with PYTHONDONTWRITEBYTECODE.
import modgui_page

ZOOM = 0.5
SMALLEST_READABLE_PX = 11

try:
    modgui_page.chromium()
    from PIL import Image, ImageChops
except (FileNotFoundError, ImportError) as missing:
    print("skipped: %s" % missing)
    sys.exit(77)

bundle = sys.argv[1]
facts = modgui_page.triples(bundle)
names = modgui_page.pedal_names(facts)
gui = modgui_page.pedal_files(facts)
missing = [key for key, path in gui.items() if not path or not os.path.isfile(path)]
if missing:
    print("FAIL: the Turtle names no file of the bundle as modgui:" + ", modgui:".join(missing))
    sys.exit(1)
ports = [port for plugin in modgui_page.plugins(facts).values()
         for port in plugin["ports"].values()]
errors = []

try:
    state = modgui_page.measure(names, ZOOM, gui)
except ValueError as wrong:
    print("FAIL: %s" % wrong)
    sys.exit(1)
pedal = state["pedal"]
pedal_middle = pedal["x"] + pedal["w"] / 2
width, height = state["viewport"]
jacks = {jack["symbol"]: jack for jack in state["jacks"]}
labels = {label["text"]: label for label in state["labels"]}
for port in ports:
    symbol, text = port["symbol"], port.get("shortName", "")
    role = "output-audio-port" if "OutputPort" in port["types"] else "input-audio-port"
    jack = jacks.get(symbol)
    if not jack or jack["role"] != role:
        errors.append("no %s jack for %s" % (role, symbol))
        continue
    if jack.get("title") != port.get("name"):
        errors.append("the %s jack's title is '%s', the port's name '%s'"
                      % (symbol, jack.get("title"), port.get("name")))
    label = labels.get(text)
    if not text or not label:
        errors.append("no label '%s' naming %s" % (text, symbol))
        continue
    if not (label.get("title") or "").startswith(port.get("name", "")):
        errors.append("the title of label '%s' is '%s', which does not begin with the port's name '%s'"
                      % (text, label.get("title"), port.get("name")))
    if not (label["shown"] and label["w"] > 0 and 0 <= label["x"] and
            label["x"] + label["w"] <= width and 0 <= label["y"] and
            label["y"] + label["h"] <= height):
        errors.append("label '%s' is not visible: %s" % (text, label))
    if label["covered_by"]:
        errors.append("label '%s' is covered by %s" % (text, ", ".join(label["covered_by"])))
    if label["px"] < SMALLEST_READABLE_PX:
        errors.append("label '%s' is %.1f px on screen, under %d" %
                      (text, label["px"], SMALLEST_READABLE_PX))
    jack_middle = jack["y"] + jack["h"] / 2
    if abs(jack_middle - (label["y"] + label["h"] / 2)) > jack["h"] / 2:
        errors.append("label '%s' is not level with its jack (%.1f vs %.1f)" %
                      (text, label["y"] + label["h"] / 2, jack_middle))
    if (label["x"] + label["w"] / 2 < pedal_middle) != (jack["x"] + jack["w"] / 2 < pedal_middle):
        errors.append("label '%s' is not on its jack's side" % text)
if not ports:
    errors.append("the bundle describes no ports")

work = tempfile.mkdtemp()
try:
    drawn = modgui_page.pictures(names, work, gui)
    for path, key in zip(drawn, ("screenshot", "thumbnail")):
        shipped = Image.open(gui[key]).convert("RGBA")
        fresh = Image.open(path).convert("RGBA")
        name = os.path.basename(path)
        if shipped.size != fresh.size:
            errors.append("%s is %dx%d, the template draws %dx%d (make modgui-images)" %
                          (name, *shipped.size, *fresh.size))
            continue
        # Antialiasing may move a channel by a step or two between builds of
        # the browser; a changed pedal moves whole areas.
        difference = ImageChops.difference(shipped, fresh).convert("L").point(
            lambda v: 255 if v > 24 else 0)
        changed = sum(difference.histogram()[255:])
        if changed > shipped.size[0] * shipped.size[1] // 200:
            errors.append("%s is not what the template draws: %d pixels differ (make modgui-images)"
                          % (name, changed))
    thumb = Image.open(drawn[1])
    if thumb.size[0] > 256 or thumb.size[1] > 64:
        errors.append("the thumbnail is %dx%d, over 256x64" % thumb.size)
finally:
    shutil.rmtree(work, ignore_errors=True)

if errors:
    for error in errors:
        print("FAIL: " + error)
    sys.exit(1)
print("pedal: %s by %s, %d jacks labelled (%s) at zoom %s; pictures as drawn" %
      (names["label"], names["brand"], len(ports),
       ", ".join("%s %.0f px" % (p["shortName"], labels[p["shortName"]]["px"]) for p in ports), ZOOM))
