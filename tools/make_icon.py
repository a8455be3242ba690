#!/usr/bin/env python3
"""Makes the standalone application's icon from the logo: the logo's emblem, light on a rounded
square of the editor's background colour, as a square SVG for the desktop's icon theme.

    make_icon.py resources/logo.svg ICON.svg
"""

import re
import sys

BACKGROUND = "#1d1e20"  # velmor::Palette::background, the editor's background
EMBLEM = "#e4e4e7"  # velmor::Palette::strong


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)

    with open(sys.argv[1], encoding="utf-8") as file:
        logo = file.read()

    # The emblem is the first path, drawn in the logo's first 79.375 x 79.375 units.
    emblem = re.search(r'<path id="emblem"[^>]*\bd="([^"]+)"', logo)
    if emblem is None:
        sys.exit(f"{sys.argv[1]} has no emblem path")

    size = 79.375
    icon = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        "<!-- Undulor's application icon, made from resources/logo.svg by tools/make_icon.py. -->\n"
        f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 {size} {size}">\n'
        f'  <rect width="{size}" height="{size}" rx="14" fill="{BACKGROUND}"/>\n'
        f'  <path fill="{EMBLEM}" d="{emblem.group(1)}"/>\n'
        "</svg>\n"
    )

    with open(sys.argv[2], "w", encoding="utf-8") as file:
        file.write(icon)


if __name__ == "__main__":
    main()
