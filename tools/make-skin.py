#!/usr/bin/env python3
"""Draws the program's skin picture, res/0.png, from nothing but arithmetic.

The picture is 560 x 466, the size of the player window; the toolkit draws it in nine parts with
corners of 16 px left and right, 76 px on top and 40 px at the bottom (ui/skin_painter.cpp), so
the caption band, the light panel's rounded corners and the footer band keep their shape in the
smaller main window too.

Layout, in picture pixels:
  0..29     caption band, darker, with a thin highlight under it
  68..431   light panel (x 2..557), rounded corners of 6 px, where the result list sits
  436..465  footer band, a little darker
  the rest  a deep blue to teal gradient with a faint diagonal weave

Usage: tools/make-skin.py [output]   (default: res/0.png beside this script's folder)
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 560, 466
CAPTION = 30
PANEL = (2, 68, 558, 432)  # left, top, right, bottom (exclusive)
PANEL_RADIUS = 6.0
FOOTER_TOP = 436

DEEP_BLUE = (0x12, 0x2e, 0x62)
TEAL = (0x11, 0x7d, 0x86)
PANEL_FILL = (0xf1, 0xf6, 0xfb)
PANEL_EDGE = (0x86, 0xae, 0xcc)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(base, colour, alpha):
    return mix(base, colour, max(0.0, min(1.0, alpha)))


def background(x, y):
    # Diagonal gradient, a soft light from the top right, and a faint woven pattern.
    t = (0.65 * x / WIDTH + 0.35 * y / HEIGHT)
    colour = mix(DEEP_BLUE, TEAL, t)
    glow = math.exp(-(((x - WIDTH * 0.85) / 260.0) ** 2 + ((y - 40) / 180.0) ** 2))
    colour = over(colour, (0x6f, 0xd6, 0xe8), 0.22 * glow)
    weave = ((x + y) % 9 == 0) or ((x - y) % 9 == 0)
    if weave:
        colour = over(colour, (255, 255, 255), 0.045)
    return colour


def bands(colour, y):
    if y < CAPTION:
        colour = over(colour, (0, 0, 0), 0.42 - 0.12 * y / CAPTION)
    elif y == CAPTION:
        colour = over(colour, (255, 255, 255), 0.18)
    if y >= FOOTER_TOP:
        colour = over(colour, (0, 0, 0), 0.22)
    if y == FOOTER_TOP:
        colour = over(colour, (255, 255, 255), 0.10)
    return colour


def rounded_distance(x, y):
    """Signed distance from the pixel centre to the panel's rounded outline (negative inside)."""
    left, top, right, bottom = PANEL
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, left + PANEL_RADIUS), right - PANEL_RADIUS)
    cy = min(max(py, top + PANEL_RADIUS), bottom - PANEL_RADIUS)
    return math.hypot(px - cx, py - cy) - PANEL_RADIUS


def panel(colour, x, y):
    d = rounded_distance(x, y)
    # A soft shadow below and around the panel.
    if d > 0:
        return over(colour, (0, 0, 0), 0.18 * math.exp(-d / 2.5))
    inside = min(1.0, -d)  # anti-aliased outline
    filled = over(colour, PANEL_FILL, 0.93)
    top_light = max(0.0, 1.0 - (y - PANEL[1]) / 40.0)
    filled = over(filled, (255, 255, 255), 0.5 * top_light)
    edge = max(0.0, 1.0 - abs(d + 0.5))
    filled = over(filled, PANEL_EDGE, edge)
    return mix(colour, filled, inside)


def frame(colour, x, y):
    if x == 0 or y == 0 or x == WIDTH - 1 or y == HEIGHT - 1:
        return over(colour, (0x05, 0x12, 0x26), 0.85)
    if x == 1 or y == 1 or x == WIDTH - 2 or y == HEIGHT - 2:
        return over(colour, (255, 255, 255), 0.10)
    return colour


def pixel(x, y):
    colour = bands(background(x, y), y)
    colour = panel(colour, x, y)
    colour = frame(colour, x, y)
    return bytes(int(round(max(0, min(255, c)))) for c in colour)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res", "0.png")
    rows = [b"".join(pixel(x, y) for x in range(WIDTH)) for y in range(HEIGHT)]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "wb") as file:
        file.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
