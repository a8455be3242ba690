#!/usr/bin/env python3
"""Writes the third-party licences text that the plug-in compiles in.

    tools/make_licenses.py OUTPUT PRODUCT "Name|licence file|more files..." ...

Each component argument gives the component's name and the licence files its installed package
ships, joined by "|". The text is a title, one introductory sentence, then one section per
component: its name between two lines of 40 equals signs, followed by its files, verbatim apart
from line endings. A missing or empty file stops the build rather than leaving a section out.
"""

import pathlib
import sys

RULE = "=" * 40


def read_licence(path):
    data = pathlib.Path(path).read_bytes()
    text = data.decode("utf-8", errors="replace").replace("\r\n", "\n").replace("\r", "\n")
    text = text.strip("\n")
    if not text.strip():
        raise ValueError(f"licence file is empty: {path}")
    return text


def section(component):
    name, *files = component.split("|")
    name = name.strip()
    if not name or not files:
        raise ValueError(f'expected "Name|file[|file...]", got "{component}"')
    body = "\n\n".join(read_licence(f) for f in files)
    return f"{RULE}\n{name}\n{RULE}\n\n{body}\n"


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2

    output, product, components = pathlib.Path(argv[1]), argv[2], argv[3:]
    try:
        sections = [section(c) for c in components]
    except (OSError, ValueError) as error:
        print(f"make_licenses.py: {error}", file=sys.stderr)
        return 1

    text = (
        "Third-party software licenses\n\n"
        f"{product} contains the following third-party software, each listed with the copyright "
        "notices and license terms under which it is distributed.\n\n" + "\n".join(sections)
    )

    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
