#!/usr/bin/env python3
"""What the guide states about a shipped file, held against that file: one
row a value, as (file, value, what the guide says, what the file holds).

- the MOD pedalboard (docs/hosts.md: "Control to CV (Control 0.5, Smoothing
  off) into CV to Audio (level 1, dc_block off) into Prob, and Out to both
  of the device's outputs"): its values, every block enabled and none
  bypassed, and its arcs;
- README.md's Ports table, column by column: index, symbol, name,
  direction and type as the bundle's Turtle gives them, and the meaning the
  guide gives each port;
- the examples the Debian package and the release ship
  (debian/PACKAGE.examples, which scripts/release.sh reads too), against
  the ones docs/hosts.md tells users to copy from the package;
- the package's name, wherever README.md and docs/*.md give it (its
  folder under /usr/share/doc, its .deb files, its debhelper files, apt
  remove), against debian/control's Package;
- the folder make install writes, as a user and as root (README.md);
- the processors whose Debian hosts make check-arm-hosts runs
  (docs/testing.md).

A row fails naming its file, its value, and both sides.
Usage: docs_shipped_values.py BUNDLE [--pedalboard FOLDER]"""
import os
import re
import subprocess
import sys
import tempfile

# scripts/ is on PYTHONPATH: CTest puts it there, with PYTHONDONTWRITEBYTECODE.
import modgui_page

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

INGEN = "http://drobilla.net/ns/ingen#"
PEDALBOARD = os.path.join("docs", "mod", "Tovric_probability_knob.pedalboard")
args = sys.argv[1:]
pedalboard = os.path.join(SOURCE, PEDALBOARD)
if "--pedalboard" in args:
    at = args.index("--pedalboard")
    pedalboard = os.path.abspath(args[at + 1])
    del args[at:at + 2]
if len(args) != 1:
    sys.exit("usage: docs_shipped_values.py BUNDLE [--pedalboard FOLDER]")
bundle = args[0]


def read(path):
    return open(os.path.join(SOURCE, path)).read()


# The pedalboard, its subjects named relative to its folder.
try:
    facts = modgui_page.triples(pedalboard)
except (OSError, subprocess.CalledProcessError) as error:
    facts = []
    print("the pedalboard's Turtle at %s does not read: %s" % (pedalboard, error))
base = modgui_page.path_uri(pedalboard) + "/"


def local(uri):
    return uri[len(base):] if uri.startswith(base) else uri


def pedal_value(subject, predicate):
    found = [o for s, p, o in facts if local(s) == subject and p == INGEN + predicate]
    return found[0] if len(found) == 1 else "%d values" % len(found)


def number(text):
    try:
        return float(text)
    except ValueError:
        return text


arcs = {}
for s, p, o in facts:
    if p in (INGEN + "tail", INGEN + "head"):
        arcs.setdefault(s, {})[p[len(INGEN):]] = local(o)
wiring = sorted("%s -> %s" % (a.get("tail"), a.get("head")) for a in arcs.values())

# README.md's Ports table, and the ports of the bundle's Turtle.
section = re.search(r"^## Ports\n(.*?)^## ", read("README.md"), re.M | re.S)
table = [[cell.strip() for cell in line.strip().strip("|").split("|")]
         for line in (section.group(1) if section else "").splitlines()
         if re.match(r"^\| *\d", line)]
readme_rows = {row[1].strip("`"): row for row in table if len(row) >= 6}
ports = sorted((port for plugin in modgui_page.plugins(modgui_page.triples(bundle)).values()
                for port in plugin["ports"].values()), key=lambda p: int(p["index"]))
MEANING = {"in1": "taken when the draw does not exceed the probability",
           "in2": "taken otherwise",
           "probability": "chance of taking Input 1, one value per sample",
           "out": "the selected samples"}


def readme_cell(symbol, column):
    row = readme_rows.get(symbol)
    return row[column] if row else "no row"


# The package's name is written in debian/control alone; the guides give it
# to users in these places.
found = re.search(r"^Package: *(\S+)", read(os.path.join("debian", "control")), re.M)
package = found.group(1) if found else "none"
NAMED = re.compile(r"/usr/share/doc/([a-z0-9][a-z0-9.+-]*)/|debian/([a-z0-9][a-z0-9.+-]*)\.examples"
                   r"|([a-z0-9][a-z0-9.+-]*)_(?:VERSION-1|\*)_|apt\s+remove\s+([a-z0-9][a-z0-9.+-]*)")
guides = ["README.md"] + sorted(os.path.join("docs", name) for name in os.listdir(os.path.join(SOURCE, "docs"))
                                if name.endswith(".md"))
named = [(guide, "".join(m.groups(""))) for guide in guides for m in NAMED.finditer(read(guide))]
named_files = sorted(set(guide for guide, _ in named))

# The examples: what the package installs, and what the guide tells users
# to copy from it.
examples = sorted(os.path.basename(line.strip()) for line in read(
    os.path.join("debian", package + ".examples")).splitlines() if line.strip())
guide = " ".join(read(name) for name in ("README.md", os.path.join("docs", "hosts.md")))
told = sorted(set(re.findall(r"/usr/share/doc/[^/\s`]+/examples/([A-Za-z0-9_.-]+)", guide)))


def lv2dir(uid):
    """The Makefile's LV2DIR for a user whose id is UID."""
    with tempfile.TemporaryDirectory() as bin_dir:
        with open(os.path.join(bin_dir, "id"), "w") as fake:
            fake.write("#!/bin/sh\necho %d\n" % uid)
        os.chmod(os.path.join(bin_dir, "id"), 0o755)
        env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], HOME="/home/someone")
        for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "LV2DIR", "PREFIX"):
            env.pop(name, None)
        done = subprocess.run(["make", "-s", "-C", SOURCE, "--eval",
                               "shipped-lv2dir: ; @echo $(LV2DIR)", "shipped-lv2dir"],
                              env=env, stdout=subprocess.PIPE, universal_newlines=True)
        return done.stdout.strip()


def readme_install(who):
    found = re.search(r"make install +# (\S+) as a user, (\S+) as root", read("README.md"))
    return (found.group(1) if who == "user" else found.group(2)) if found else "not said"


marked = subprocess.run(["sh", os.path.join(SOURCE, "scripts", "processor.sh"), "where", "arm_hosts", "yes"],
                        stdout=subprocess.PIPE, universal_newlines=True).stdout.split()
arm_hosts = re.search(r"make check-arm-hosts +# the release in Debian's own (\S+) and (\S+) hosts",
                      read(os.path.join("docs", "testing.md")))

# file, value, what the guide says, what the file holds.
rows = [
    (PEDALBOARD, "knob/Control's value", 0.5, number(pedal_value("knob/Control", "value"))),
    (PEDALBOARD, "knob/Smoothing's value (off)", 0.0, number(pedal_value("knob/Smoothing", "value"))),
    (PEDALBOARD, "knob_to_audio/level's value", 1.0, number(pedal_value("knob_to_audio/level", "value"))),
    (PEDALBOARD, "knob_to_audio/dc_block's value (off)", 0.0,
     number(pedal_value("knob_to_audio/dc_block", "value"))),
]
for block in ("knob", "knob_to_audio", "tovric"):
    rows.append((PEDALBOARD, "%s enabled" % block, "true", pedal_value(block, "enabled")))
    rows.append((PEDALBOARD, "%s bypassed (:bypass)" % block, 0.0, number(pedal_value(block + "/:bypass", "value"))))
rows.append((PEDALBOARD, "arcs", sorted([
    "capture_1 -> tovric/in1", "capture_2 -> tovric/in2", "knob/Cvoutput -> knob_to_audio/cv_in",
    "knob_to_audio/audio_out -> tovric/probability", "tovric/out -> playback_1",
    "tovric/out -> playback_2"]), wiring))
rows.append(("README.md", "Ports table: the ports", [p["symbol"] for p in ports],
             [row[1].strip("`") for row in table]))
for port in ports:
    symbol = port["symbol"]
    kind = "audio (sidechain)" if "isSideChain" in port["properties"] else "audio"
    direction = "output" if "OutputPort" in port["types"] else "input"
    for column, title, want in ((0, "Index", port["index"]), (1, "Symbol", "`%s`" % symbol),
                                (2, "Name", port["name"]), (3, "Direction", direction),
                                (4, "Type", kind), (5, "Meaning", MEANING.get(symbol, "?"))):
        rows.append(("README.md", "Ports table, %s's %s" % (symbol, title), want, readme_cell(symbol, column)))
rows.append(("debian/control", "the package's name, as %d mention(s) in %s give it"
             % (len(named), ", ".join(named_files) or "no guide"),
             sorted(set(name for _, name in named)), [package]))
rows.append(("debian/%s.examples" % package, "the examples the package and the release ship",
             told, examples))
rows.append(("debian/%s.examples" % package, "the pedalboards the release's mod-pedalboard archive holds",
             ["Tovric_probability_knob.pedalboard"], [e for e in examples if e.endswith(".pedalboard")]))
rows.append(("Makefile", "make install's folder as a user", readme_install("user").replace("~", "/home/someone"),
             lv2dir(1000) + "/tovric.lv2"))
rows.append(("Makefile", "make install's folder as root", readme_install("root"), lv2dir(0) + "/tovric.lv2"))
rows.append(("cmake/processors.txt", "the processors with arm_hosts yes (make check-arm-hosts)",
             list(arm_hosts.groups()) if arm_hosts else "not said", marked))

failed = 0
for path, value, want, got in rows:
    if want == got:
        print("ok    %s: %s = %s" % (path, value, got))
    else:
        failed += 1
        print("FAIL  %s: %s is %s, the guide says %s" % (path, value, got, want))
if not ports:
    failed += 1
    print("FAIL  %s: the bundle's Turtle describes no ports" % bundle)
print("%d of %d values as the guide says" % (len(rows) - failed, len(rows)))
sys.exit(1 if failed else 0)
