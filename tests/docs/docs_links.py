#!/usr/bin/env python3
"""The guides' links within the tree: each relative link of README.md and
docs/*.md names a file or folder that is there, and a link with an anchor
(#NAME) into a guide names a heading of it, by the anchor that a heading
gets (lower case, blanks to hyphens, no punctuation but hyphens and
underscores; a second heading of one name gets -1). Headings and links in
fenced blocks do not count. A section moved or renamed without its links
fails here, naming the guide, the line and the link.

Usage: docs_links.py [ROOT]     the guides of ROOT (default: the tree)
       docs_links.py --cases    the check on small trees of its own:
                                      each fault failing, named; good links
                                      passing"""
import os
import re
import sys
import tempfile

LINK = re.compile(r"\]\(([^()\s]+)\)")


def anchor(heading):
    return re.sub(r"[^a-z0-9 _-]", "", heading.strip().lower()).replace(" ", "-")


def lines_outside_fences(path):
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("```"):
                fenced = not fenced
                continue
            if not fenced:
                yield number, line


def anchors(path):
    seen = {}
    for _, line in lines_outside_fences(path):
        found = re.match(r"#+ +(.*)", line)
        if found:
            name = anchor(found.group(1))
            count = seen.get(name, 0)
            seen[name] = count + 1
            if count:
                seen[name + "-" + str(count)] = 1
    return set(seen)


def guides(root):
    docs = os.path.join(root, "docs")
    found = ["README.md"] if os.path.exists(os.path.join(root, "README.md")) else []
    if os.path.isdir(docs):
        found += sorted(os.path.join("docs", name) for name in os.listdir(docs) if name.endswith(".md"))
    return found


def check(root):
    """The faults of ROOT's guides' links, one line each."""
    faults = []
    names = guides(root)
    if not names:
        return ["FAIL: %s has no README.md and no docs/*.md" % root], 0
    links = 0
    for guide in names:
        path = os.path.join(root, guide)
        for number, line in lines_outside_fences(path):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                links += 1
                file, _, name = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
                if not os.path.exists(where):
                    faults.append("FAIL: %s:%d: the link %s names no file %s" % (
                        guide, number, target, os.path.relpath(where, root)))
                elif name and where.endswith(".md") and name not in anchors(where):
                    faults.append("FAIL: %s:%d: the link %s names no heading of %s (#%s)" % (
                        guide, number, target, os.path.relpath(where, root), name))
    return faults, links


def cases():
    # case, the guides' texts (README.md, docs/a.md), the words its
    # failure says (None: it passes)
    table = [
        ("good", "[a](docs/a.md#the-releases-files) [b](#top) [w](https://example.org/x#y)\n# Top\n",
         "## The release's files\n[back](../README.md#top)\n", None),
        ("no-file", "[a](docs/b.md)\n", "# A\n", "README.md:1: the link docs/b.md names no file docs/b.md"),
        ("no-heading", "[a](docs/a.md#gone)\n", "# A\n", "README.md:1: the link docs/a.md#gone names no heading of docs/a.md (#gone)"),
        ("own-heading", "# Top\n\n[b](#bottom)\n", "# A\n", "README.md:3: the link #bottom names no heading of README.md (#bottom)"),
        ("fenced-heading", "[a](docs/a.md#inside)\n", "```sh\n# inside\n```\n", "names no heading of docs/a.md (#inside)"),
        ("second-heading", "[a](docs/a.md#same-1) [b](docs/a.md#same-2)\n", "# Same\n## Same\n", "(#same-2)"),
        ("fenced-link", "```\n[a](nowhere.md)\n```\n", "# A\n", None),
        ("nothing", None, None, "has no README.md and no docs/*.md"),
    ]
    failed = False
    for name, readme, doc, words in table:
        with tempfile.TemporaryDirectory() as root:
            if readme is not None:
                os.makedirs(os.path.join(root, "docs"))
                with open(os.path.join(root, "README.md"), "w") as f:
                    f.write(readme)
                with open(os.path.join(root, "docs", "a.md"), "w") as f:
                    f.write(doc)
            faults, _ = check(root)
        said = "\n".join(faults)
        if words is None and not faults:
            print("pass  %s: no fault" % name)
        elif words is not None and words in said:
            print("pass  %s: %s" % (name, faults[0]))
        else:
            print("FAIL  %s: wanted %s, got:\n%s" % (name, repr(words) if words else "no fault", said or "  no fault"))
            failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--cases"]:
        return cases()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    faults, links = check(root)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("%s: %d links into the tree, each to a file that is there and a heading it has" % (
        ", ".join(guides(root)), links))
    return 0


if __name__ == "__main__":
    sys.exit(main())
