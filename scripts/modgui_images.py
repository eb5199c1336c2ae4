#!/usr/bin/env python3
"""Draws the pedal's screenshot and thumbnail from the icon template and
stylesheet of a built bundle, so that the pictures the pedalboard shows in
its plugin bar and thumbnails are the pedal it draws.
Usage: modgui_images.py BUNDLE OUT_DIR (tovric.lv2/modgui refreshes the source's)"""
import os
import sys

# The source tree gets no bytecode of the module beside this script.
sys.dont_write_bytecode = True
import modgui_page  # noqa: E402

bundle, out = sys.argv[1:3]
os.makedirs(out, exist_ok=True)
facts = modgui_page.triples(bundle)
names = modgui_page.pedal_names(facts)
for path in modgui_page.pictures(names, out, modgui_page.pedal_files(facts)):
    print(path)
