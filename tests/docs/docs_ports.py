#!/usr/bin/env python3
"""The docs' copies of the ports, held to the bundle's Turtle, which is
where each port's index, symbol, name, short name, direction and sidechain
mark are written:

- README.md's Ports table: a row for each port, in index order, with its
  index, symbol, name, direction and type ("audio", "audio (sidechain)"),
  and no other row;
- docs/hosts.md's opening sentence names the ports by name, in index
  order, and its MOD section the pedal's jacks by short name.

Usage: docs_ports.py BUNDLE"""
import os
import re
import sys

# scripts/ is on PYTHONPATH: CTest puts it there, with PYTHONDONTWRITEBYTECODE.
import modgui_page

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ports = sorted((port for plugin in modgui_page.plugins(modgui_page.triples(sys.argv[1])).values()
                for port in plugin["ports"].values()), key=lambda p: int(p["index"]))
for port in ports:
    port["direction"] = "output" if "OutputPort" in port["types"] else "input"
errors = []
if not ports:
    errors.append("the bundle's Turtle describes no ports")

readme = open(os.path.join(SOURCE, "README.md")).read()
section = re.search(r"^## Ports\n(.*?)^## ", readme, re.M | re.S)
rows = [[cell.strip() for cell in line.strip().strip("|").split("|")]
        for line in (section.group(1) if section else "").splitlines()
        if re.match(r"^\| *\d", line)]
want = [[port["index"], "`%s`" % port["symbol"], port["name"], port["direction"],
         "audio (sidechain)" if "isSideChain" in port["properties"] else "audio"] for port in ports]
got = [row[:5] for row in rows]
if got != want:
    errors.append("README.md's Ports table has the rows\n  %s\nbut the Turtle gives\n  %s" % (
        "\n  ".join(" | ".join(r) for r in got), "\n  ".join(" | ".join(r) for r in want)))

hosts = open(os.path.join(SOURCE, "docs", "hosts.md")).read()
names = [port["name"] for port in ports]
sentence = ", ".join(names[:-1]) + " and " + names[-1] if names else ""
opening = re.search(r"all audio-rate: (.*?)\.", " ".join(hosts.split()))
if not opening or opening.group(1) != sentence:
    errors.append("docs/hosts.md's opening names the ports '%s', the Turtle '%s'" % (
        opening.group(1) if opening else "nowhere", sentence))
inputs = ["**%s**" % p["shortName"] for p in ports if p["direction"] == "input"]
outputs = ["**%s**" % p["shortName"] for p in ports if p["direction"] == "output"]
labels = "(%s on the left, %s on the right)" % (", ".join(inputs), ", ".join(outputs))
if labels not in " ".join(hosts.split()):
    errors.append("docs/hosts.md's MOD section does not label the jacks %s" % labels)

if errors:
    for error in errors:
        print("FAIL: " + error)
    sys.exit(1)
print("README.md's Ports table and docs/hosts.md name the %d ports as the Turtle does: %s"
      % (len(ports), ", ".join("%s (%s)" % (p["name"], p["shortName"]) for p in ports)))
