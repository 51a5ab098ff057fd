#!/usr/bin/env python3
"""Draws the client's images with ImageMagick and writes them next to this script.

    loading.gif     the splash animation: a chat bubble with typing dots, looping for ever; its
                    transparent pixels become the splash window's shape, so edges are kept hard
    icon.ico        the window icon, 16 to 256 px
    sysTrayIcon.png the tray icon, 64 px with alpha

Needs Debian's imagemagick (convert). Run it from anywhere: python3 ui/img/draw.py
"""

import math
import os
import subprocess
import sys
import tempfile

CONVERT = "/usr/bin/convert"
HERE = os.path.dirname(os.path.abspath(__file__))

BUBBLE = "#2B6CB0"
BUBBLE_EDGE = "#234E8C"
TRACK = "#4F86C6"
LIGHT = "#F2F8FF"

FRAME = 180          # splash frame size; the client stretches it to 360
# The splash keeps playing while the client sits in the tray, and every frame costs a scaling
# and a mask: a typing indicator reads well at a few frames a second.
FRAMES = 4
FRAME_DELAY_CS = 30  # GIF delays are in 1/100 s
SUPER = 4            # drawn this many times larger, then scaled down for smooth curves


def run(*args):
    subprocess.run([CONVERT, *args], check=True)


def bubble_path(size):
    """A rounded bubble with its tail at the lower left, in a size x size box."""
    u = size / 180.0
    left, top, right, bottom, r = 12 * u, 10 * u, 168 * u, 146 * u, 44 * u
    tail_root_l, tail_root_r = 34 * u, 78 * u
    tip_x, tip_y = 22 * u, 172 * u
    return (
        f"M {left + r:.1f},{top:.1f} "
        f"L {right - r:.1f},{top:.1f} "
        f"A {r:.1f},{r:.1f} 0 0,1 {right:.1f},{top + r:.1f} "
        f"L {right:.1f},{bottom - r:.1f} "
        f"A {r:.1f},{r:.1f} 0 0,1 {right - r:.1f},{bottom:.1f} "
        f"L {tail_root_r:.1f},{bottom:.1f} "
        f"Q {44 * u:.1f},{bottom + 4 * u:.1f} {tip_x:.1f},{tip_y:.1f} "
        f"Q {tail_root_l - 2 * u:.1f},{bottom - 6 * u:.1f} {tail_root_l:.1f},{bottom - 10 * u:.1f} "
        f"A {r:.1f},{r:.1f} 0 0,1 {left:.1f},{bottom - r:.1f} "
        f"L {left:.1f},{top + r:.1f} "
        f"A {r:.1f},{r:.1f} 0 0,1 {left + r:.1f},{top:.1f} Z"
    )


def arc_path(cx, cy, radius, start_deg, end_deg):
    """An SVG arc path; angles in degrees, clockwise from three o'clock."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    x0, y0 = cx + radius * math.cos(a0), cy + radius * math.sin(a0)
    x1, y1 = cx + radius * math.cos(a1), cy + radius * math.sin(a1)
    large = 1 if (end_deg - start_deg) % 360 > 180 else 0
    return f"M {x0:.1f},{y0:.1f} A {radius:.1f},{radius:.1f} 0 {large},1 {x1:.1f},{y1:.1f}"


def bubble_draw(size, edge_width):
    return ["-fill", BUBBLE, "-stroke", BUBBLE_EDGE, "-strokewidth", str(edge_width),
            "-draw", f"path '{bubble_path(size)}'"]


def arc_draw(cx, cy, radius, start_deg, end_deg, colour, steps):
    """An open arc as short strokes (a single long path would be closed with a chord)."""
    draw = ["-stroke", colour]
    for i in range(steps):
        a0 = start_deg + (end_deg - start_deg) * i / steps
        a1 = start_deg + (end_deg - start_deg) * (i + 1) / steps
        draw += ["-draw", f"path '{arc_path(cx, cy, radius, a0, a1)}'"]
    return draw


def dot_draw(cx, cy, radius, deg, dot_radius, colour):
    x = cx + radius * math.cos(math.radians(deg))
    y = cy + radius * math.sin(math.radians(deg))
    return ["-stroke", "none", "-fill", colour, "-draw", f"circle {x:.1f},{y:.1f} {x + dot_radius:.1f},{y:.1f}"]


def dots_draw(size, lit):
    """Three typing dots in the bubble; the dot numbered lit is bright, the others faint."""
    u = size / 180.0
    cy, radius = 78 * u, 13 * u
    draw = []
    for i, cx in enumerate((52 * u, 90 * u, 128 * u)):
        colour = LIGHT if i == lit else TRACK
        draw += ["-stroke", "none", "-fill", colour,
                 "-draw", f"circle {cx:.1f},{cy:.1f} {cx + radius:.1f},{cy:.1f}"]
    return draw


def mark_draw(size):
    """The still mark of the icons: a bright ring open at the top."""
    u = size / 180.0
    cx, cy, radius, width = 90 * u, 78 * u, 38 * u, 20 * u
    start, end = -45, 225
    return (["-fill", "none", "-strokewidth", f"{width:.1f}"]
            + arc_draw(cx, cy, radius, start, end, LIGHT, 12)
            + dot_draw(cx, cy, radius, start, width / 2, LIGHT)
            + dot_draw(cx, cy, radius, end, width / 2, LIGHT))


def render(out, size, parts, hard_edges):
    """Draws parts at SUPER x size and scales down to size x size."""
    big = size * SUPER
    args = ["-size", f"{big}x{big}", "xc:none"]
    for part in parts:
        args += part(big)
    args += ["-filter", "Box", "-resize", f"{size}x{size}"]
    if hard_edges:
        # The window shape follows the alpha channel: either opaque or gone, no fringe.
        args += ["-channel", "A", "-threshold", "50%", "+channel"]
    args += ["-strip", "-depth", "8", out]
    run(*args)


def draw_loading(tmp):
    frames = []
    for n in range(FRAMES):
        path = os.path.join(tmp, f"frame{n:02d}.png")
        render(path, FRAME, [lambda s: bubble_draw(s, 3 * s / 180), lambda s, lit=n: dots_draw(s, lit)], True)
        frames.append(path)
    run("-delay", str(FRAME_DELAY_CS), "-dispose", "Background", *frames,
        "-loop", "0", "+dither", "-colors", "48", "-layers", "RemoveDups",
        os.path.join(HERE, "loading.gif"))


ICON_PARTS = [lambda size: bubble_draw(size, 4 * size / 180), mark_draw]


def draw_icons(tmp):
    sizes = [16, 32, 48, 64, 256]
    pngs = []
    for size in sizes:
        path = os.path.join(tmp, f"icon{size}.png")
        render(path, size, ICON_PARTS, False)
        pngs.append(path)
    run(*pngs, "-strip", os.path.join(HERE, "icon.ico"))
    run(os.path.join(tmp, "icon64.png"), "-strip", "PNG32:" + os.path.join(HERE, "sysTrayIcon.png"))


def main():
    if not os.access(CONVERT, os.X_OK):
        sys.exit(f"{CONVERT} not found: apt-get install imagemagick")
    with tempfile.TemporaryDirectory() as tmp:
        draw_loading(tmp)
        draw_icons(tmp)


if __name__ == "__main__":
    main()
