#!/usr/bin/env python3
"""Draws the Velmor logo and writes it as resources/logo.svg.

The artwork is two filled paths: an emblem (concentric rings cut by a cross into four quarters
around a round centre piece, the rings thinning outwards like a fading wave) and the wordmark
"VELMOR" as outlines, one closed contour per letter plus the counters of O and R. The logo
component cuts the emblem into its quarters and the wordmark into its letters, so every piece
must stay a separate closed sub-path and letters must never overlap horizontally.

    tools/make_logo.py [output.svg]          (default: resources/logo.svg beside this folder)
    tools/make_logo.py --check [logo.svg]    fails if the file differs from what the script draws
"""

import math
import pathlib
import sys

VIEW_WIDTH = 264.58333
VIEW_HEIGHT = 79.375
MIDDLE_Y = VIEW_HEIGHT / 2

# Emblem: centre dot, ring thicknesses from the inside out, gaps between rings, width of the cross.
EMBLEM_CENTRE_X = 39.6875
CENTRE_RADIUS = 4.6
RING_THICKNESSES = (5.8, 5.0, 4.2)
RING_GAP = 3.4
CROSS_WIDTH = 3.0

# Wordmark: cap height, vertical and horizontal stem weights, round weight, gap after the emblem.
CAP_HEIGHT = 28.0
STEM = 5.0
BAR = 4.5
ROUND = 5.4
OVERSHOOT = 0.45
WORDMARK_GAP = 13.0


def fmt(value):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class PathData:
    """Absolute SVG path commands; every contour is closed."""

    def __init__(self):
        self.parts = []
        self.transform = None  # an optional affine map applied to every point written

    def point(self, p):
        x, y = self.transform(p) if self.transform else p
        return f"{fmt(x)} {fmt(y)}"

    def move(self, p):
        self.parts.append("M" + self.point(p))

    def line(self, p):
        self.parts.append("L" + self.point(p))

    def cubic(self, c1, c2, p):
        self.parts.append("C" + " ".join(self.point(c) for c in (c1, c2, p)))

    def close(self):
        self.parts.append("Z")

    def polygon(self, points):
        self.move(points[0])
        for p in points[1:]:
            self.line(p)
        self.close()

    def arc(self, centre, radius, start, end):
        """Circular arc from angle start to end (radians, y down), as cubics of at most 90 degrees;
        the current point must already be the arc's start."""
        count = max(1, math.ceil(abs(end - start) / (math.pi / 2) - 1e-9))
        step = (end - start) / count
        k = 4.0 / 3.0 * math.tan(step / 4.0)
        cx, cy = centre
        for i in range(count):
            a0 = start + i * step
            a1 = a0 + step
            p0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0))
            p1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1))
            c1 = (p0[0] - k * radius * math.sin(a0), p0[1] + k * radius * math.cos(a0))
            c2 = (p1[0] + k * radius * math.sin(a1), p1[1] - k * radius * math.cos(a1))
            self.cubic(c1, c2, p1)

    def text(self):
        return "".join(self.parts)


def point_on_circle(centre, radius, angle):
    return (centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle))


# ---------------------------------------------------------------------------------------------
# Emblem


def ring_quarter(path, centre, inner, outer, sx, sy):
    """One ring's arc in one quadrant, with round ends that keep the cross between the quarters
    the same width on every ring."""
    middle = (inner + outer) / 2
    cap = (outer - inner) / 2
    first = math.asin((CROSS_WIDTH / 2 + cap) / middle)
    last = math.pi / 2 - first

    # Drawn in the lower-right quadrant (angles grow clockwise, y down), then mirrored.
    path.transform = lambda p: (centre[0] + sx * (p[0] - centre[0]), centre[1] + sy * (p[1] - centre[1]))
    path.move(point_on_circle(centre, outer, first))
    path.arc(centre, outer, first, last)
    path.arc(point_on_circle(centre, middle, last), cap, last, last + math.pi)
    path.arc(centre, inner, last, first)
    path.arc(point_on_circle(centre, middle, first), cap, first + math.pi, first + 2 * math.pi)
    path.close()
    path.transform = None


def emblem():
    path = PathData()
    centre = (EMBLEM_CENTRE_X, MIDDLE_Y)

    # Centre piece: a full circle drawn as four quarter arcs.
    path.move(point_on_circle(centre, CENTRE_RADIUS, 0.0))
    path.arc(centre, CENTRE_RADIUS, 0.0, 2 * math.pi)
    path.close()

    inner = CENTRE_RADIUS + RING_GAP
    for thickness in RING_THICKNESSES:
        outer = inner + thickness
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            ring_quarter(path, centre, inner, outer, sx, sy)
        inner = outer + RING_GAP

    return path, centre[0] + inner - RING_GAP


# ---------------------------------------------------------------------------------------------
# Wordmark. Each letter function draws at x0 with the cap line at `top` and returns its width.


def line_at_y(p, q, y):
    """x where the line through p and q crosses the height y."""
    return p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1])


def diagonal_width(dx, dy, thickness):
    """Horizontal width of a stroke of the given perpendicular thickness along (dx, dy)."""
    return thickness * math.hypot(dx, dy) / dy


def letter_v(path, x0, top):
    width, foot = 24.0, 5.6
    bottom = top + CAP_HEIGHT
    mid = x0 + width / 2
    stroke = diagonal_width(width / 2 - foot / 2, CAP_HEIGHT, STEM * 1.06)
    inner_y = top + (width / 2 - stroke) * CAP_HEIGHT / (width / 2 - foot / 2)
    path.polygon([
        (x0, top), (x0 + stroke, top), (mid, inner_y), (x0 + width - stroke, top), (x0 + width, top),
        (mid + foot / 2, bottom), (mid - foot / 2, bottom),
    ])
    return width


def letter_e(path, x0, top):
    width, middle_inset = 18.0, 1.6
    bottom = top + CAP_HEIGHT
    middle = top + CAP_HEIGHT / 2 - 0.2
    path.polygon([
        (x0, top), (x0 + width, top), (x0 + width, top + BAR), (x0 + STEM, top + BAR),
        (x0 + STEM, middle - BAR / 2), (x0 + width - middle_inset, middle - BAR / 2),
        (x0 + width - middle_inset, middle + BAR / 2), (x0 + STEM, middle + BAR / 2),
        (x0 + STEM, bottom - BAR), (x0 + width, bottom - BAR), (x0 + width, bottom), (x0, bottom),
    ])
    return width


def letter_l(path, x0, top):
    width = 16.0
    bottom = top + CAP_HEIGHT
    path.polygon([
        (x0, top), (x0 + STEM, top), (x0 + STEM, bottom - BAR), (x0 + width, bottom - BAR),
        (x0 + width, bottom), (x0, bottom),
    ])
    return width


def letter_m(path, x0, top):
    width, foot = 29.0, 5.0
    bottom = top + CAP_HEIGHT
    mid = x0 + width / 2
    thickness = STEM * 0.98

    # The diagonals run from the stems' tops down to a flat foot on the baseline. Find the lower
    # edge's slope so that the upper edge, `thickness` away, leaves the cap line a shoulder's
    # width inside the stem: the top corners then read as one flat stroke end.
    shoulder = 1.6
    foot_left = (mid - foot / 2, bottom)

    def upper_start_x(slope_dx):
        # Lower edge: from foot_left going up-left with direction (-slope_dx, -CAP_HEIGHT).
        # The upper edge is the lower one moved by `thickness` along the normal pointing up-right.
        length = math.hypot(slope_dx, CAP_HEIGHT)
        shifted = (foot_left[0] + CAP_HEIGHT / length * thickness, foot_left[1] - slope_dx / length * thickness)
        return line_at_y(shifted, (shifted[0] - slope_dx, shifted[1] - CAP_HEIGHT), top)

    low, high = 1.0, 40.0
    target = x0 + STEM + shoulder
    for _ in range(80):
        slope = (low + high) / 2
        if upper_start_x(slope) > target:
            low = slope
        else:
            high = slope
    slope = (low + high) / 2
    length = math.hypot(slope, CAP_HEIGHT)
    upper_point = (foot_left[0] + CAP_HEIGHT / length * thickness, foot_left[1] - slope / length * thickness)
    upper_other = (upper_point[0] - slope, upper_point[1] - CAP_HEIGHT)
    lower_other = (foot_left[0] - slope, foot_left[1] - CAP_HEIGHT)
    apex_y = upper_point[1] + (upper_point[1] - upper_other[1]) * (mid - upper_point[0]) / (upper_point[0] - upper_other[0])
    stem_join_y = foot_left[1] + (lower_other[1] - foot_left[1]) * (x0 + STEM - foot_left[0]) / (lower_other[0] - foot_left[0])
    top_x = line_at_y(upper_point, upper_other, top)

    path.polygon([
        (x0, bottom), (x0, top), (top_x, top), (mid, apex_y), (2 * mid - top_x, top), (x0 + width, top),
        (x0 + width, bottom), (x0 + width - STEM, bottom), (x0 + width - STEM, stem_join_y),
        (mid + foot / 2, bottom), (mid - foot / 2, bottom), (x0 + STEM, stem_join_y), (x0 + STEM, bottom),
    ])
    return width


def letter_o(path, x0, top):
    radius = CAP_HEIGHT / 2 + OVERSHOOT
    centre = (x0 + radius, top + CAP_HEIGHT / 2)
    path.move(point_on_circle(centre, radius, math.pi))
    path.arc(centre, radius, math.pi, 3 * math.pi)
    path.close()
    # The counter runs the other way, so it stays open under the non-zero rule too.
    inner = radius - ROUND
    path.move(point_on_circle(centre, inner, math.pi))
    path.arc(centre, inner, math.pi, -math.pi)
    path.close()
    return 2 * radius


def letter_r(path, x0, top):
    width = 21.0
    bottom = top + CAP_HEIGHT
    bowl_bottom = top + 16.0
    outer_radius = (bowl_bottom - top) / 2
    bowl_right = x0 + width - 1.8
    outer_centre = (bowl_right - outer_radius, top + outer_radius)
    inner_radius = outer_radius - BAR
    inner_centre = (outer_centre[0] - (ROUND - BAR), outer_centre[1])

    # The leg leaves the bowl's underside just left of the bowl's turn and ends flat on the
    # baseline at the letter's right edge.
    leg_top_right = (outer_centre[0] - 0.4, bowl_bottom)
    leg_bottom_right = (x0 + width, bottom)
    leg_width = diagonal_width(leg_bottom_right[0] - leg_top_right[0], CAP_HEIGHT - (bowl_bottom - top), STEM * 1.04)
    leg_top_left = (leg_top_right[0] - leg_width, bowl_bottom)
    leg_bottom_left = (leg_bottom_right[0] - leg_width, bottom)

    path.move((x0, top))
    path.line((outer_centre[0], top))
    path.arc(outer_centre, outer_radius, -math.pi / 2, math.pi / 2)
    path.line(leg_top_right)
    path.line(leg_bottom_right)
    path.line(leg_bottom_left)
    path.line(leg_top_left)
    if leg_top_left[0] > x0 + STEM:
        path.line((x0 + STEM, bowl_bottom))
    path.line((x0 + STEM, bottom))
    path.line((x0, bottom))
    path.close()

    # Counter of the bowl, drawn against the outline's direction.
    path.move((x0 + STEM, bowl_bottom - BAR))
    path.line((inner_centre[0], bowl_bottom - BAR))
    path.arc(inner_centre, inner_radius, math.pi / 2, -math.pi / 2)
    path.line((x0 + STEM, top + BAR))
    path.close()
    return width


# Letters with the space that follows each (optical: open or slanted sides sit closer).
WORDMARK = (
    (letter_v, 4.6),
    (letter_e, 6.8),
    (letter_l, 4.4),
    (letter_m, 6.6),
    (letter_o, 6.4),
    (letter_r, 0.0),
)


def wordmark(x0):
    path = PathData()
    top = MIDDLE_Y - CAP_HEIGHT / 2
    x = x0
    for draw, space in WORDMARK:
        x += draw(path, x, top) + space
    return path, x


def main(argv):
    check = len(argv) > 1 and argv[1] == "--check"
    paths = argv[2:] if check else argv[1:]
    here = pathlib.Path(__file__).resolve().parent
    output = pathlib.Path(paths[0]) if paths else here.parent / "resources" / "logo.svg"

    emblem_path, emblem_right = emblem()
    wordmark_path, _ = wordmark(emblem_right + WORDMARK_GAP)

    svg = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        "<!-- Velmor Hesk logo. Generated by tools/make_logo.py: change the script, not this file. -->\n"
        '<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="300" viewBox="0 0 264.58333 79.375">\n'
        f'  <path id="emblem" fill="#1d1e20" d="{emblem_path.text()}"/>\n'
        f'  <path id="wordmark" fill="#1d1e20" d="{wordmark_path.text()}"/>\n'
        "</svg>\n"
    )
    if check:
        if not output.is_file() or output.read_bytes() != svg.encode("utf-8"):
            print(f"{output} is not what tools/make_logo.py draws; run the script", file=sys.stderr)
            return 1
        return 0

    output.write_text(svg, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
