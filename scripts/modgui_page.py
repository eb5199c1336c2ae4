"""The pedal of tovric as a page of its own, drawn by headless Chromium.

MOD's pedalboard interface fills the icon template's {{brand}} and
{{label}} from the plugin's Turtle, gives its class names a per-instance
suffix ({{{cns}}}) and places the jacks of a pedal itself. This page does
the same, so that the pictures shipped in the bundle and the layout the
tests measure are what the template and stylesheet draw.
"""
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse

SUFFIX = "_shot"
MODGUI = "http://moddevices.com/ns/modgui#"

# Where the pedalboard puts a pedal's jacks: inputs on its left edge and
# outputs on its right, the first 106 px from the top, then one every 69 px
# (56 px jack, 13 px gap). The jacks are left unpainted, so that the
# pictures show the pedal alone, as MOD's own pictures do.
JACK_LAYOUT = """
.mod-drag-handle { position: absolute; top: 0; right: 0; bottom: 0; left: 0; }
.mod-pedal-input, .mod-pedal-output { position: absolute; top: 106px; }
.mod-pedal-input { left: 0; }
.mod-pedal-output { right: 0; }
.mod-input, .mod-output { width: 40px; height: 56px; margin-bottom: 13px; }
"""


def triples(bundle):
    """Every statement of the bundle's Turtle, as sordi reads it: (subject,
    predicate, object) with URIs bare and literals as their text."""
    found = []
    for name in sorted(os.listdir(bundle)):
        if not name.endswith(".ttl"):
            continue
        # A file URI percent-encodes the path (a space, a %, a letter beyond
        # ASCII), as every URI that sordi then writes does.
        uri = path_uri(os.path.abspath(os.path.join(bundle, name)))
        text = subprocess.run(["sordi", "-o", "ntriples", uri], check=True,
                              stdout=subprocess.PIPE, universal_newlines=True).stdout
        for line in text.splitlines():
            s, p, o = re.match(r'(\S+) <([^>]*)> (.*) \.$', line).groups()
            literal = re.match(r'"(.*)"(\^\^<.*>|@\S+)?$', o)
            found.append((file_uri(s.strip("<>")), p,
                          literal.group(1) if literal else file_uri(o.strip("<>"))))
    return found


def path_uri(path):
    """The file URI of the absolute PATH: a space, a % or a letter beyond
    ASCII percent-encoded, the characters that Turtle's relative URIs keep
    (a colon, an apostrophe) as they are."""
    return "file://" + urllib.parse.quote(path, safe="/:'()!*,;=@&+$~")


def file_uri(uri):
    """URI, a file URI in the one spelling of path_uri. sordi writes
    the files' own URIs in serd's spelling (a % as %%, an apostrophe bare),
    so that they would not equal a URI made here of the same path."""
    if not uri.startswith("file://"):
        return uri
    encoded, path, i = uri[len("file://"):], bytearray(), 0
    while i < len(encoded):
        if encoded.startswith("%%", i):
            path += b"%"
            i += 2
        elif encoded[i] == "%" and re.match(r"[0-9A-Fa-f]{2}", encoded[i + 1:i + 3]):
            path.append(int(encoded[i + 1:i + 3], 16))
            i += 3
        else:
            path += encoded[i].encode()
            i += 1
    return path_uri(path.decode("utf-8", "surrogateescape"))


LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"


def plugins(facts):
    """Each plugin of FACTS (triples), by URI: its lv2:minorVersion and
    lv2:microVersion, and its ports by symbol, each a dict of its lv2:
    properties (index, name, shortName, minimum, ...), its lv2: classes as
    "types" (InputPort, AudioPort, ...) and its lv2:portProperty values as
    "properties" (isSideChain, ...)."""
    found, ports = {}, {}
    for s, p, o in facts:
        if p == RDF_TYPE and o == LV2 + "Plugin":
            found.setdefault(s, {"ports": {}})
        elif p == LV2 + "port":
            ports.setdefault(o, {"types": set(), "properties": set()})["plugin"] = s
    for s, p, o in facts:
        if s in ports:
            port = ports[s]
            if p == RDF_TYPE and o.startswith(LV2):
                port["types"].add(o[len(LV2):])
            elif p == LV2 + "portProperty" and o.startswith(LV2):
                port["properties"].add(o[len(LV2):])
            elif p.startswith(LV2):
                port[p[len(LV2):]] = o
        elif s in found and p in (LV2 + "minorVersion", LV2 + "microVersion"):
            found[s][p[len(LV2):]] = o
    for port in ports.values():
        if port.get("plugin") in found and "symbol" in port:
            found[port["plugin"]]["ports"][port["symbol"]] = port
    return found


def pedal_names(facts):
    """The names the pedalboard prints on the pedal: the pedal's own."""
    names = {}
    for _, p, o in facts:
        if p.startswith(MODGUI):
            names.setdefault(p[len(MODGUI):], o)
    return {"brand": names["brand"], "label": names["label"]}


def pedal_files(facts):
    """The pedal's files, as the Turtle names them: paths of its icon
    template, stylesheet, screenshot and thumbnail (None where not named)."""
    files = dict.fromkeys(("iconTemplate", "stylesheet", "screenshot", "thumbnail"))
    for _, p, o in facts:
        key = p[len(MODGUI):] if p.startswith(MODGUI) else None
        if key in files and o.startswith("file://"):
            files[key] = urllib.parse.unquote(o[len("file://"):])
    return files


def chromium():
    path = (os.environ.get("CHROMIUM") or shutil.which("chromium") or
            shutil.which("chromium-browser"))
    if not path:
        raise FileNotFoundError("no chromium on PATH (Debian package chromium, or set CHROMIUM)")
    return path


def pedal_size(gui):
    """The pedal's width and height in pixels, as its stylesheet sets them."""
    css = open(gui["stylesheet"]).read()
    found = re.search(r"^\.tovric\{\{\{cns\}\}\} \{(.*?)\}", css, re.M | re.S)
    if not found:
        raise ValueError("%s sets no size for .tovric{{{cns}}}: is it the stylesheet?"
                         % gui["stylesheet"])
    block = found.group(1)
    size = [int(re.search(r"\b%s: (\d+)px;" % side, block).group(1))
            for side in ("width", "height")]
    return size[0], size[1]


def page(names, gui, zoom=1.0, script=""):
    """The pedal, its light on, with the names that the pedalboard fills in,
    drawn at ZOOM from GUI's template and stylesheet (pedal_files)."""
    css = open(gui["stylesheet"]).read().replace("{{{cns}}}", SUFFIX)
    html = open(gui["iconTemplate"]).read()
    html = html.replace("{{{cns}}}", SUFFIX)
    for key, value in names.items():
        html = html.replace("{{%s}}" % key, value)
    html = html.replace('class="tovric%s-light"' % SUFFIX, 'class="tovric%s-light on"' % SUFFIX)
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
            "html, body { margin: 0; background: transparent; overflow: hidden; }\n"
            "#board { position: absolute; top: 0; left: 0;"
            " zoom: %s; }\n%s\n%s</style></head><body>\n"
            "<div id=\"board\">%s</div>\n%s</body></html>\n"
            % (repr(zoom), css, JACK_LAYOUT, html, script))


def _run(args, html, work):
    path = os.path.join(work, "pedal.html")
    with open(path, "w") as f:
        f.write(html)
    command = [chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
               "--user-data-dir=" + os.path.join(work, "profile")] + args + [pathlib.Path(path).as_uri()]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    # Chromium writes crash reports and a dconf cache under HOME whatever
    # its profile folder: give it the work folder as its home.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_CACHE_HOME=os.path.join(work, "cache"))
    # Chromium draws the pedal in a few seconds; one that has drawn nothing
    # after two minutes has hung (seen on a machine at a load of 70), not
    # judged the pedal: it is stopped, with every process it started, and
    # started again, twice at most.
    for attempt in range(3):
        shutil.rmtree(os.path.join(work, "profile"), ignore_errors=True)
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 universal_newlines=True, env=env, start_new_session=True)
        try:
            out, err = child.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.communicate()
            sys.stderr.write("chromium drew nothing in 120 s (attempt %d of 3)\n" % (attempt + 1))
            continue
        if child.returncode != 0:
            raise RuntimeError("chromium failed:\n" + err)
        return out
    raise RuntimeError("chromium hung three times, drawing nothing in 120 s each")


def screenshot(names, width, height, out, zoom, gui):
    """Draws the pedal at ZOOM into the PNG OUT, WIDTH x HEIGHT pixels."""
    work = tempfile.mkdtemp()
    try:
        _run(["--default-background-color=00000000", "--window-size=%d,%d" % (width, height),
              "--screenshot=" + os.path.abspath(out)], page(names, gui, zoom), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def pictures(names, out_dir, gui):
    """The screenshot (the pedal at its size) and the thumbnail (64 px high,
    as the pedalboard's own are) into OUT_DIR, under the names GUI gives
    them; returns their paths."""
    width, height = pedal_size(gui)
    shot = os.path.join(out_dir, os.path.basename(gui["screenshot"]))
    screenshot(names, width, height, shot, 1.0, gui)
    thumb_height = 64
    thumb_width = (width * thumb_height + height - 1) // height
    thumb = os.path.join(out_dir, os.path.basename(gui["thumbnail"]))
    screenshot(names, thumb_width, thumb_height, thumb, thumb_height / height, gui)
    return shot, thumb


# Measures the page as the user sees it: every jack, and every label with
# its size on screen and what lies on top of it at five points across.
PROBE = """<script>
(() => {
  const pedal = document.querySelector('#board > .mod-pedal');
  const box = el => { const r = el.getBoundingClientRect();
                      return {x: r.x, y: r.y, w: r.width, h: r.height}; };
  const jacks = [], labels = [];
  for (const el of pedal.querySelectorAll('[mod-port-symbol]')) {
    jacks.push(Object.assign(box(el), {symbol: el.getAttribute('mod-port-symbol'),
                                       role: el.getAttribute('mod-role'),
                                       title: el.getAttribute('title')}));
  }
  // The drag handle lies over the whole pedal: transparent, it hides nothing.
  const see_through = t => t && t.classList.contains('mod-drag-handle') &&
    getComputedStyle(t).backgroundColor === 'rgba(0, 0, 0, 0)' &&
    getComputedStyle(t).backgroundImage === 'none';
  for (const el of pedal.querySelectorAll('[class*="-jack-label"]')) {
    const b = box(el), style = getComputedStyle(el);
    const covered_by = [];
    for (const f of [0.1, 0.3, 0.5, 0.7, 0.9]) {
      const t = document.elementFromPoint(b.x + f * b.w, b.y + b.h / 2);
      if (!(t && (t === el || el.contains(t) || see_through(t)))) {
        covered_by.push(t ? t.tagName + '.' + t.className : 'nothing');
      }
    }
    labels.push(Object.assign(b, {
      text: el.textContent.trim(),
      title: el.getAttribute('title'),
      px: parseFloat(style.fontSize) * (el.offsetHeight ? b.h / el.offsetHeight : 0),
      shown: style.visibility === 'visible' && style.display !== 'none' &&
             parseFloat(style.opacity) > 0,
      covered_by: covered_by}));
  }
  const out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = JSON.stringify({pedal: box(pedal), jacks: jacks, labels: labels,
                                    viewport: [innerWidth, innerHeight]});
  document.body.appendChild(out);
})();
</script>
"""


def measure(names, zoom, gui):
    """The pedal's jacks and labels as drawn at ZOOM, in screen pixels."""
    work = tempfile.mkdtemp()
    try:
        dom = _run(["--window-size=1400,900", "--virtual-time-budget=2000", "--dump-dom"],
                   page(names, gui, zoom, PROBE), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    found = re.search(r'<pre id="probe">(.*?)</pre>', dom, re.S)
    if not found:
        raise RuntimeError("the page did not measure itself:\n" + dom[-2000:])
    text = found.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
    return json.loads(text.replace("&amp;", "&"))
