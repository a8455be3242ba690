#!/usr/bin/env python3
"""Compares two folders of PNG pictures (e.g. undulor-snapshot --all / --scopes before and after a
change) picture by picture: for each file name in both, the largest channel difference and how many
pixels differ at all and by more than 16 and 64 levels. Plain Python (zlib), 8-bit RGB/RGBA only.

    tools/compare_pictures.py BEFORE_FOLDER AFTER_FOLDER
"""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise ValueError(path + ": only 8-bit RGB or RGBA without interlace")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def compare(before, after):
    wb, hb, cb, rb = read_png(before)
    wa, ha, ca, ra = read_png(after)
    if (wb, hb) != (wa, ha):
        return None
    largest = differing = over16 = over64 = 0
    for y in range(hb):
        lb, la = rb[y], ra[y]
        if lb == la:
            continue
        for x in range(wb):
            d = max(abs(lb[x * cb + k] - la[x * ca + k]) for k in range(3))
            if d:
                differing += 1
                largest = max(largest, d)
                over16 += d > 16
                over64 += d > 64
    return wb, hb, largest, differing, over16, over64


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(before) if n.endswith(".png") and os.path.exists(os.path.join(after, n)))
    print("| picture | size | largest channel difference | pixels differing | > 16 | > 64 |")
    print("|---|---|---|---|---|---|")
    for name in names:
        result = compare(os.path.join(before, name), os.path.join(after, name))
        if result is None:
            print("| %s | sizes differ | | | | |" % name)
            continue
        w, h, largest, differing, over16, over64 = result
        print("| %s | %dx%d | %d | %d (%.2f %%) | %d | %d |" % (name, w, h, largest, differing,
                                                             100.0 * differing / (w * h), over16, over64))
    return 0


if __name__ == "__main__":
    sys.exit(main())
