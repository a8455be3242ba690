#!/usr/bin/env python3
"""Puts the scale points of the LV2 bundle's parameters on the parameters' own scale, and declares
the stepped parameters as enumerations of whole numbers.

JUCE 7.0.5's LV2 helper writes each stepped parameter (a choice, a switch) with lv2:minimum and
lv2:maximum in the parameter's own units (0 to 3 for the four modes) but its scale points at the
normalised values 0, 1/3, 2/3, 1. A host shows the labels and sends the value of the label chosen,
and the plug-in reads what it receives in the parameter's own units: "Phase" would send 0.33, which
the plug-in takes as "Volume". The points come in step order, point i at i / (steps - 1); each is
put at minimum + i * (maximum - minimum) / (steps - 1), so that "Phase" is 1.

The helper marks a stepped parameter lv2:enumeration only; its values are the whole numbers from
minimum to maximum, so it is marked lv2:integer too, which hosts read to offer its labels as a menu
and to send whole numbers only.

Run after the helper, on the bundle's dsp.ttl; a file already treated is left as it is.

    lv2_scale_points.py BUNDLE/dsp.ttl
"""

import re
import sys

MINIMUM = re.compile(r"lv2:minimum (\S+?)\s*;")
MAXIMUM = re.compile(r"lv2:maximum (\S+?)\s*;")
VALUE = re.compile(r"(rdf:value )(\S+?)( ;)")
PROPERTIES = re.compile(r"(lv2:portProperty )([^;]*?)(\s*;)")


def number(text):
    value = float(text)
    return str(int(value)) if value == int(value) else repr(value)


def declare_integer(block):
    def add(match):
        properties = [p.strip() for p in match.group(2).split(",")]
        if "lv2:enumeration" not in properties or "lv2:integer" in properties:
            return match.group(0)
        return match.group(1) + " , ".join(properties + ["lv2:integer"]) + match.group(3)

    return PROPERTIES.sub(add, block)


def rescale(block):
    minimum = MINIMUM.search(block)
    maximum = MAXIMUM.search(block)
    values = VALUE.findall(block)
    if minimum is None or maximum is None or not values:
        return block

    low, high = float(minimum.group(1)), float(maximum.group(1))
    if max(float(v[1]) for v in values) != 1.0 or (low == 0.0 and high == 1.0):
        return block

    steps = iter(range(len(values)))
    last = len(values) - 1
    return VALUE.sub(lambda m: m.group(1) + number(low + next(steps) * (high - low) / last) + m.group(3), block)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)

    path = sys.argv[1]
    with open(path, encoding="utf-8") as file:
        text = file.read()

    # One statement per paragraph; a parameter's statement starts "plug:<id>" then "a lv2:Parameter".
    paragraphs = text.split("\n\n")
    fixed = "\n\n".join(
        declare_integer(rescale(p)) if p.startswith("plug:") and "a lv2:Parameter" in p else p for p in paragraphs
    )

    if fixed != text:
        with open(path, "w", encoding="utf-8") as file:
            file.write(fixed)


if __name__ == "__main__":
    main()
