#!/usr/bin/env python3
"""The pedalboard that ships for MOD's interface, read as mod-ui reads it,
against the Turtle of the plugins it names:

- its manifest and its graph parse, and the manifest names the graph;
- every block is tovric (its URI and version those of the built bundle) or,
  given MOD's CV plugins' Turtle, one of them (its URI and version theirs);
- every port it describes is a port of its block's plugin, by symbol, with
  that port's direction and type (or mod-host's :bypass), and no other;
- every arc runs from an output to an input, and the arcs are the wiring
  the guide describes: the device's inputs to In 1 and In 2, the knob
  through CV to Audio to Prob, Out to both of the device's outputs;
- every value is in its port's range, and the knob's Smoothing, CV to
  Audio's dc_block and level are 0, 0 and 1, which the value needs to
  arrive exactly.

Without MOD_CV (MOD's CV plugins' bundles) only what concerns tovric and
the device's ports is checked; with a MOD_CV that is missing, the check is
skipped (exit 77).
Usage: pedalboard.py PEDALBOARD BUNDLE [MOD_CV]"""
import os
import subprocess
import sys

# scripts/ is on PYTHONPATH: CTest puts it there, with PYTHONDONTWRITEBYTECODE.
import modgui_page

LV2 = modgui_page.LV2
INGEN = "http://drobilla.net/ns/ingen#"
PEDAL = "http://moddevices.com/ns/modpedal#"
RDF_TYPE = modgui_page.RDF_TYPE
RDFS_SEE_ALSO = "http://www.w3.org/2000/01/rdf-schema#seeAlso"
CONTROL_TO_CV = "http://moddevices.com/plugins/mod-devel/mod-cv-control"
CV_TO_AUDIO = "http://moddevices.com/plugins/mod-devel/mod-cv-to-audio"
CV_BUNDLES = {CONTROL_TO_CV: "mod-cv-control.lv2", CV_TO_AUDIO: "mod-cv-to-audio.lv2"}
# Settings without which the knob's value does not arrive as it is.
REQUIRED = {(CONTROL_TO_CV, "Smoothing"): 0.0, (CV_TO_AUDIO, "dc_block"): 0.0,
            (CV_TO_AUDIO, "level"): 1.0}
KINDS = ("AudioPort", "CVPort", "ControlPort", "AtomPort")


def read(folder):
    try:
        return modgui_page.triples(folder)
    except subprocess.CalledProcessError as error:
        print("FAIL: the Turtle in %s does not parse (%s)" % (folder, error))
        sys.exit(1)


def direction(types):
    return [t for t in ("InputPort", "OutputPort") if t in types]


pedalboard, bundle = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
mod_cv = sys.argv[3] if len(sys.argv) > 3 else None
if mod_cv is not None and not all(os.path.isdir(os.path.join(mod_cv, b)) for b in CV_BUNDLES.values()):
    print("skipped: MOD's CV plugins' Turtle is not at %s (%s)" % (mod_cv, ", ".join(CV_BUNDLES.values())))
    sys.exit(77)

facts = read(pedalboard)
known = modgui_page.plugins(read(bundle))
if not known:
    print("FAIL: the bundle at %s describes no plugin" % bundle)
    sys.exit(1)
tovric = next(iter(known))
if mod_cv is not None:
    for name in CV_BUNDLES.values():
        known.update(modgui_page.plugins(read(os.path.join(mod_cv, name))))
errors = []
# The pedalboard's own URIs, percent-encoded as modgui_page reads them.
base = modgui_page.path_uri(pedalboard) + "/"


def name(uri):
    return uri[len(base):] if uri.startswith(base) else uri


graphs = {s for s, p, o in facts if p == RDF_TYPE and o == PEDAL + "Pedalboard"}
graph = next((g for g in graphs if g.endswith(".ttl") and (g, RDFS_SEE_ALSO, g) in set(facts)), None)
if graph is None:
    print("FAIL: the manifest names no pedalboard that it sees also as itself")
    sys.exit(1)
described = {}
for s, p, o in facts:
    described.setdefault(s, {}).setdefault(p, []).append(o)

# The blocks, and the plugins they are.
blocks = {}
for block in described[graph].get(INGEN + "block", []):
    prototype = described.get(block, {}).get(LV2 + "prototype", ["none"])[0]
    blocks[block] = prototype
    if prototype not in known:
        if mod_cv is None and prototype in CV_BUNDLES:
            continue
        errors.append("block %s is %s, which is neither tovric nor one of MOD's CV plugins"
                      % (name(block), prototype))
        continue
    for field in ("minorVersion", "microVersion"):
        given = described[block].get(LV2 + field, [None])[0]
        if given != known[prototype].get(field):
            errors.append("block %s: lv2:%s %s, the plugin's is %s"
                          % (name(block), field, given, known[prototype].get(field)))
if tovric not in blocks.values():
    errors.append("no block is tovric (%s)" % tovric)


def port_of(uri):
    """(plugin URI, symbol, its description) of a block's port, None for the
    pedalboard's own ports, or a reason it is neither."""
    block, _, symbol = uri.rpartition("/")
    if block not in blocks:
        return None
    plugin = blocks[block]
    if plugin not in known:
        return (plugin, symbol, None)
    if symbol == ":bypass":
        return (plugin, symbol, {"types": {"ControlPort", "InputPort"}, "minimum": "0",
                                 "maximum": "1"})
    port = known[plugin]["ports"].get(symbol)
    if port is None:
        return "%s has no port '%s' (%s)" % (name(block), symbol, plugin)
    return (plugin, symbol, port)


# Every port it describes: its plugin's, as its plugin has it.
ports = {}
for s, props in described.items():
    types = {t[len(LV2):] for t in props.get(RDF_TYPE, []) if t.startswith(LV2)}
    if not (set(KINDS) & types):
        continue
    found = port_of(s)
    if isinstance(found, str):
        errors.append(found)
        continue
    ports[s] = (found, types)
    if found is None:
        if s not in described[graph].get(LV2 + "port", []):
            errors.append("port %s belongs to no block and not to the pedalboard" % name(s))
        continue
    plugin, symbol, port = found
    if port is None:
        continue
    if direction(types) != direction(port["types"]):
        errors.append("port %s is described as %s, but %s is %s"
                      % (name(s), " and ".join(direction(types)) or "no direction", symbol,
                         " and ".join(direction(port["types"]))))
    kind = set(KINDS) & types
    if kind and not kind & port["types"]:
        errors.append("port %s is described as %s, %s is %s" % (
            name(s), "/".join(sorted(kind)), symbol, "/".join(sorted(set(KINDS) & port["types"]))))
    for value in props.get(INGEN + "value", []):
        v = float(value)
        low, high = float(port.get("minimum", "-inf")), float(port.get("maximum", "inf"))
        if not low <= v <= high:
            errors.append("%s = %s, outside %s's range [%s, %s]" % (name(s), value, symbol, low, high))
        if (plugin, symbol) in REQUIRED and v != REQUIRED[(plugin, symbol)]:
            errors.append("%s = %s: it must be %s" % (name(s), value, REQUIRED[(plugin, symbol)]))
for block, plugin in blocks.items():
    for symbol in known.get(plugin, {}).get("ports", {}):
        uri = block + "/" + symbol
        if uri not in ports:
            errors.append("port %s of %s is not described" % (symbol, name(block)))
for (plugin, symbol), value in REQUIRED.items():
    if plugin in known and not any(found and found[:2] == (plugin, symbol) and
                                   INGEN + "value" in described[s]
                                   for s, (found, _) in ports.items()):
        errors.append("%s of %s has no value: it must be %s" % (symbol, plugin, value))


SHORT = {CONTROL_TO_CV: "mod-cv-control", CV_TO_AUDIO: "mod-cv-to-audio"}


def end(uri):
    """An arc's end as the guide names it: plugin:symbol, or the
    pedalboard's own port."""
    found = ports.get(uri, (None, None))[0]
    if not found:
        return name(uri or "nothing")
    return "%s:%s" % ("tovric" if found[0] == tovric else SHORT.get(found[0], found[0]), found[1])


# The arcs: from an output to an input, and the wiring the guide gives.
FLIPPED = {"InputPort": "OutputPort", "OutputPort": "InputPort"}
arcs = set()
for arc in described[graph].get(INGEN + "arc", []):
    tail = described.get(arc, {}).get(INGEN + "tail", [None])[0]
    head = described.get(arc, {}).get(INGEN + "head", [None])[0]
    for uri, want, role in ((tail, "OutputPort", "from"), (head, "InputPort", "to")):
        if uri not in ports:
            errors.append("an arc runs %s %s, which is described nowhere" % (role, name(uri or "nothing")))
            continue
        found, types = ports[uri]
        if found is None:
            # The pedalboard's own inputs are where its signals come from.
            ok = direction(types) == [FLIPPED[want]]
        else:
            ok = direction(types if found[2] is None else found[2]["types"]) == [want]
        if not ok:
            errors.append("an arc runs %s %s, which is not an %s" % (
                role, name(uri), "output" if want == "OutputPort" else "input"))
    arcs.add((end(tail), end(head)))
wiring = {("capture_1", "tovric:in1"), ("capture_2", "tovric:in2"),
          ("mod-cv-control:Cvoutput", "mod-cv-to-audio:cv_in"),
          ("mod-cv-to-audio:audio_out", "tovric:probability"),
          ("tovric:out", "playback_1"), ("tovric:out", "playback_2")}
if mod_cv is None:
    wiring = {(t, h) for t, h in wiring if not (t.startswith("mod-cv") or h.startswith("mod-cv"))}
    arcs = {(t, h) for t, h in arcs if not (t.startswith("mod-cv") or h.startswith("mod-cv"))}
for missing in sorted(wiring - arcs):
    errors.append("no arc %s -> %s" % missing)
for extra in sorted(arcs - wiring):
    errors.append("an arc %s -> %s, which the guide does not describe" % extra)

if errors:
    for error in errors:
        print("FAIL: " + error)
    sys.exit(1)
print("%s: %d blocks (%s), %d arcs, every port and value as its plugin has it%s" % (
    os.path.basename(pedalboard), len(blocks),
    ", ".join(sorted("tovric" if p == tovric else SHORT.get(p, p) for p in blocks.values())),
    len(arcs), "" if mod_cv else " (tovric's side; MOD's CV plugins not checked)"))
