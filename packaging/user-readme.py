#!/usr/bin/env python3
"""Writes the user's part of README.md, as installed with the Debian package: the title,
the introduction and the named sections, without pictures (they stay in the source tree)
and with the render tool called by its installed name.

    python3 packaging/user-readme.py README.md OUT "Section title"...
"""
import re
import sys


def sections(lines):
    """The lines before the first second-level heading, then one list per section."""
    current, found = "", {"": []}
    order = [""]
    for line in lines:
        if line.startswith("## "):
            current = line[3:].strip()
            found[current] = []
            order.append(current)
        found[current].append(line)
    return order, found


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    source, out, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(source, encoding="utf-8") as f:
        order, found = sections(f.read().splitlines())

    missing = [title for title in wanted if title not in found]
    if missing:
        sys.exit("%s has no section %s" % (source, ", ".join(repr(t) for t in missing)))

    # The introduction without the developer's command block that opens the README.
    intro, in_code = [], False
    for line in found[""]:
        if line.startswith("```"):
            in_code = not in_code
            continue
        if not in_code:
            intro.append(line)

    kept = intro + [line for title in order if title in wanted for line in found[title]]
    kept = [line for line in kept if not re.match(r"\s*!\[", line)]
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(kept).replace("build/tools/render/vuskcomp-render", "vuskcomp-render"))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text.strip() + "\n")


if __name__ == "__main__":
    main()
