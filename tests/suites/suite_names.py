#!/usr/bin/env python3
"""The suites' names, held to their one list: the test presets of
CMakePresets.json (CMake reads no other file). For each suite:

- its make target (check, check-PROCESSOR for cross, else check-NAME) is
  .PHONY and runs that preset through scripts/suite.sh (make -n);
- .ci/run has its step, and docs/testing.md its make target in the block
  of targets, in its sentence on what CI runs where the step is a make
  target, and, where the suite picks its tests by a label, a row of the
  label table;
- the label it picks has tests in this build (for a suite of the default
  build).

Each label that the default preset leaves out is a suite's label, or its
tests are all in some suite, and testing.md's sentence on what
`ctest --preset default` leaves out names exactly those labels. Nothing
names a suite outside the list: a `scripts/suite.sh NAME` in the Makefile,
.ci/run, the docs or a script, a `ctest --preset NAME` or a
`--workflow --preset NAME` in the docs or a script, a `skip` row of
cmake/debian-releases.txt; and every `make check-X` in the docs and
.ci/run is a target of the Makefile.

With --cases it runs itself on copies of the tree, one fault each, and
requires each to fail naming its fault.

Usage: suite_names.py CTEST BUILD_DIR [--cases]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOCS = ["README.md", "docs/testing.md", "docs/development.md", "docs/hosts.md",
        "docs/performance.md", "docs/building.md"]
# What a copy of the tree needs for the checks (the Makefile runs
# scripts/processor.sh as it is read).
FILES = ["CMakePresets.json", "Makefile", ".ci/run", "cmake/debian-releases.txt",
         "cmake/processors.txt", "scripts/lib.sh", "scripts/processor.sh",
         "tests/hosts/judges_fail_on_nothing.sh"] + DOCS


def read(tree, name):
    path = os.path.join(tree, name)
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


class Build:
    """The labels of a build's tests, from CTest (asked once each)."""

    def __init__(self, ctest, build):
        self.ctest, self.build, self.cache = ctest, build, {}

    def tests(self, label):
        if label not in self.cache:
            out = subprocess.run([self.ctest, "--test-dir", self.build, "-N", "-L", f"^{label}$"],
                                 capture_output=True, text=True, check=False).stdout
            self.cache[label] = set(re.findall(r"Test +#\d+: (.+)$", out, re.M))
        return self.cache[label]


def make_dry_run(tree, target, cache):
    """make -n TARGET in TREE: its output, or None where make has no such target."""
    if target not in cache:
        run = subprocess.run(["make", "-n", "-C", tree, target], capture_output=True, text=True,
                             env=make_env(), check=False)
        cache[target] = run.stdout if run.returncode == 0 else None
    return cache[target]


def scripts(tree):
    """The scripts and tests that may run a suite (this one names strays on purpose)."""
    found = []
    for folder in ("scripts", "tests", "bench", "debian"):
        for top, _, names in os.walk(os.path.join(tree, folder)):
            found += [os.path.relpath(os.path.join(top, name), tree) for name in names
                      if name.endswith((".sh", ".py", ".cmake", ".txt")) or name == "rules"]
    return sorted(f for f in found if f != os.path.relpath(os.path.abspath(__file__), SOURCE))


def make_env():
    # The checks read the Makefile as a developer's make does, not as the
    # one that runs this test (its jobs) or debhelper's (another Makefile).
    return {k: v for k, v in os.environ.items()
            if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DEB_RULES_REQUIRES_ROOT")}


def phony(tree):
    """The Makefile's .PHONY targets, from make's own database."""
    out = subprocess.run(["make", "-pq", "-C", tree, ".PHONY"], capture_output=True, text=True,
                         env=make_env(), check=False).stdout
    return set(" ".join(re.findall(r"^\.PHONY: (.*)$", out, re.M)).split())


def check(tree, build):
    errors = []
    try:
        presets = json.loads(read(tree, "CMakePresets.json"))
    except ValueError as e:
        return [f"CMakePresets.json does not parse: {e}"]
    tests = {p["name"]: p for p in presets.get("testPresets", [])}

    def field(preset, *keys):
        # A preset's own value, else its parent's (inherits).
        while preset:
            value = preset
            for key in keys:
                value = value.get(key, {}) if isinstance(value, dict) else {}
            if value:
                return value
            parent = preset.get("inherits")
            preset = tests.get(parent[0] if isinstance(parent, list) else parent)
        return None

    suites = [name for name, p in tests.items() if not p.get("hidden")]
    if not suites:
        return ["CMakePresets.json has no test presets: no suite at all"]
    include = {s: field(tests[s], "filter", "include", "label") for s in suites}
    include = {s: re.fullmatch(r"\^(.+)\$", v).group(1) for s, v in include.items()
               if v and re.fullmatch(r"\^[a-z0-9-]+\$", v)}
    exclude_regex = field(tests.get("default", {}), "filter", "exclude", "label") or ""
    parsed = re.fullmatch(r"\^\(([a-z0-9|-]+)\)\$", exclude_regex)
    if not parsed:
        errors.append(f"the default preset's exclusion '{exclude_regex}' is not ^(label|...)$")
    excluded = parsed.group(1).split("|") if parsed else []

    cross = subprocess.run(["sh", os.path.join(tree, "scripts/processor.sh"), "cross"],
                           capture_output=True, text=True, check=True).stdout.split()
    ci = read(tree, ".ci/run")
    testing = read(tree, "docs/testing.md")
    makefile = read(tree, "Makefile")
    dry = {}
    phonies = phony(tree)
    ci_says = re.search(r"^CI \(`\.ci/run`\) runs (.*?)\.$", testing, re.S | re.M)
    if not ci_says:
        errors.append("docs/testing.md has no sentence 'CI (`.ci/run`) runs ...'")

    for suite in suites:
        targets = ["check"] if suite == "default" else (
            [f"check-{p}" for p in cross] if suite == "cross" else [f"check-{suite}"])
        runs = re.compile(rf"scripts/suite\.sh (--workflow )?{re.escape(suite)}( |$)", re.M)
        for target in targets:
            out = make_dry_run(tree, target, dry)
            if out is None:
                errors.append(f"suite {suite}: the Makefile has no target {target}")
            elif not runs.search(out):
                errors.append(f"suite {suite}: make {target} does not run scripts/suite.sh {suite}")
            if target not in phonies:
                errors.append(f"suite {suite}: {target} is not .PHONY in the Makefile")
        make_line = re.compile(rf"^[ \t]*(timed )?make ({'|'.join(map(re.escape, targets))})"
                               rf"([ \t]|$)", re.M)
        if not make_line.search(ci) and not runs.search(ci):
            errors.append(f"suite {suite}: .ci/run has no step that runs it")
        if not make_line.search(testing):
            errors.append(f"suite {suite}: docs/testing.md lists none of its make targets "
                          f"({', '.join(targets)})")
        if ci_says and make_line.search(ci) and not any(
                re.search(rf"`(make )?{re.escape(t)}`", ci_says.group(1)) for t in targets):
            errors.append(f"suite {suite}: docs/testing.md's sentence on what CI runs does not "
                          f"name {', '.join(targets)}")
        if suite in include:
            label = include[suite]
            if not re.search(rf"^\| `{re.escape(label)}`", testing, re.M):
                errors.append(f"suite {suite}: docs/testing.md's label table has no row for "
                              f"its label {label}")
            # A suite of a build folder of its own (windows) has its tests
            # there; CTest fails it when its label selects none
            # (noTestsAction).
            own_build = field(tests[suite], "configurePreset") in (None, "default")
            if own_build and not build.tests(label):
                errors.append(f"suite {suite}: no test of this build has its label {label}")

    in_suites = set().union(*(build.tests(label) for label in include.values()))
    for label in excluded:
        if label in include.values():
            continue
        if not build.tests(label):
            errors.append(f"the default preset leaves out the label {label}, which no test has")
        elif not build.tests(label) <= in_suites:
            errors.append(f"the default preset leaves out the label {label}, "
                          f"whose tests no suite runs")
    sentence = re.search(r"`ctest --preset default` leaves out (.*?)\.", testing, re.S)
    if not sentence:
        errors.append("docs/testing.md does not say what `ctest --preset default` leaves out")
    elif sorted(re.findall(r"`([^`]+)`", sentence.group(1))) != sorted(excluded):
        errors.append("docs/testing.md: `ctest --preset default` leaves out "
                      f"{', '.join(sorted(excluded))}, not what it says")

    def stray(where, names):
        for name in names:
            if name not in suites:
                errors.append(f"{where} names the suite {name}, which CMakePresets.json lacks")

    for name, text in (("Makefile", makefile), (".ci/run", ci)):
        stray(name, re.findall(r"scripts/suite\.sh (?:--workflow )?([a-z][a-z0-9-]*)", text))
    for doc in DOCS + scripts(tree):
        text = read(tree, doc)
        stray(doc, re.findall(r"(?:ctest|--workflow) --preset ([a-z][a-z0-9-]*)", text))
        stray(doc, re.findall(r"scripts/suite\.sh (?:--workflow )?([a-z][a-z0-9-]*)", text))
    skip_rows = [line.split() for line in read(tree, "cmake/debian-releases.txt").splitlines()
                 if line.startswith("skip ")]
    stray("cmake/debian-releases.txt's skip rows", [row[2] for row in skip_rows if len(row) > 2])
    for doc in DOCS + [".ci/run"]:
        for line in re.findall(r"\bmake((?: check[a-z0-9-]*)+)", read(tree, doc)):
            for target in line.split():
                if make_dry_run(tree, target, dry) is None:
                    errors.append(f"{doc} names make {target}, a target the Makefile lacks")
    return errors


def copy_tree(work):
    tree = tempfile.mkdtemp(dir=work)
    for name in FILES:
        if os.path.exists(os.path.join(SOURCE, name)):
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, name), os.path.join(tree, name))
    return tree


def edit(tree, name, old, new):
    path = os.path.join(tree, name)
    text = read(tree, name)
    if old not in text:
        raise SystemExit(f"FAIL: the case's text is not in {name}: {old!r}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


# Each case: its edits (file, text, replacement) and a text of the error wanted.
CASES = [
    ("no list at all",
     [("CMakePresets.json", '"testPresets"', '"tests"')],
     "CMakePresets.json has no test presets"),
    ("a suite's row missing from the label table",
     [("docs/testing.md", "| `arm-hosts` (and", "| arm hosts (and")],
     "suite arm-hosts: docs/testing.md's label table has no row"),
    ("a suite's target missing from testing.md",
     [("docs/testing.md", "make check-ardour   #", "make ardour   #")],
     "suite ardour: docs/testing.md lists none of its make targets"),
    ("a suite's target missing from the sentence on what CI runs",
     [("docs/testing.md", "`check-hosts`, `check-mod` and", "`check-hosts` and")],
     "suite mod: docs/testing.md's sentence on what CI runs does not name check-mod"),
    ("a suite that no step of CI runs",
     [(".ci/run", "timed make check-mod\n", "")],
     "suite mod: .ci/run has no step"),
    ("a suite whose make target lost its rule",
     [("Makefile", "check-hosts: tests", "check-host: tests")],
     "suite hosts: make check-hosts does not run scripts/suite.sh hosts"),
    ("a suite's target not .PHONY",
     [("Makefile", "check-unstable check-arm-hosts check-ardour", "check-unstable check-ardour")],
     "suite arm-hosts: check-arm-hosts is not .PHONY"),
    ("a make target that runs another suite",
     [("Makefile", "sh scripts/suite.sh ardour", "sh scripts/suite.sh hosts")],
     "suite ardour: make check-ardour does not run scripts/suite.sh ardour"),
    ("a new suite with nothing else",
     [("CMakePresets.json", '{"name": "ardour",', '{"name": "lilv", "inherits": "base",'
       ' "filter": {"include": {"label": "^tools$"}}},\n    {"name": "ardour",')],
     "suite lilv: the Makefile has no target check-lilv"),
    ("a stray label in the default preset's exclusion",
     [("CMakePresets.json", "|chromium)$", "|chromium|armhosts)$")],
     "leaves out the label armhosts, which no test has"),
    ("an excluded label whose tests no suite runs",
     [("CMakePresets.json", "|chromium)$", "|chromium|install)$")],
     "leaves out the label install, whose tests no suite runs"),
    ("the docs' copy of the exclusion",
     [("docs/testing.md", "`releases` and `chromium`", "`releases`")],
     "not what it says"),
    ("a stray suite in the docs",
     [("docs/testing.md", "ctest --preset hosts ", "ctest --preset host  ")],
     "docs/testing.md names the suite host,"),
    ("a stray suite in a test's command",
     [("tests/hosts/judges_fail_on_nothing.sh", "ctest --preset arm-hosts", "ctest --preset armhosts")],
     "tests/hosts/judges_fail_on_nothing.sh names the suite armhosts,"),
    ("a stray suite in a skip row",
     [("cmake/debian-releases.txt", "skip    *        asan   Memcheck",
       "skip    *        asan1  Memcheck")],
     "skip rows names the suite asan1,"),
    ("a stray make target in the docs",
     [("docs/testing.md", "make check-tsan ", "make check-tsen ")],
     "names make check-tsen, a target the Makefile lacks"),
]


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--cases"]):
        raise SystemExit(__doc__.splitlines()[-1])
    build = Build(sys.argv[1], sys.argv[2])
    if not build.tests("suites"):
        raise SystemExit(f"FAIL: {sys.argv[2]} has no test of the label suites: not a build of the tests")
    if sys.argv[3:] != ["--cases"]:
        errors = check(SOURCE, build)
        for error in errors:
            print(f"FAIL: {error}")
        if not errors:
            print("pass: every suite of CMakePresets.json has its target, its step and its rows, "
                  "and nothing names another")
        return 1 if errors else 0
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        errors = check(copy_tree(work), build)
        if errors:
            print("FAIL: the copy of the tree, unchanged, does not pass:\n  " + "\n  ".join(errors))
            failed = 1
        for case, edits, wanted in CASES:
            tree = copy_tree(work)
            for name, old, new in edits:
                edit(tree, name, old, new)
            errors = check(tree, build)
            if any(wanted in error for error in errors):
                print(f"pass: {case}: {next(e for e in errors if wanted in e)}")
            else:
                print(f"FAIL: {case}: no error says '{wanted}'; they are: {errors or 'none'}")
                failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
