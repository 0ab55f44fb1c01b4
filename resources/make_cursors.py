#!/usr/bin/env python3
"""Draws the two hand cursors of the scrollable views as 32 x 32 PNG files.

scrolloff.png is the open hand (the view can be dragged), scrollon.png the
closed hand (a drag is under way). Both have their hot spot in the middle
(16, 16). Run it from anywhere; it writes next to itself into cursors/.
"""
import os

from make_icons import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "cursors")

OPEN_HAND = [
    "................",
    "......kk........",
    "...kk.kwk.kk....",
    "..kwwkkwk.kwk...",
    "..kwwkkwwkkwk...",
    "...kwwkkwwkwwk.k",
    "...kwwkkwwkwwkkwk",
    ".kk.kwwwwwwwwkwwk",
    "kwwkkwwwwwwwwwwk.",
    "kwwwkwwwwwwwwwwk.",
    ".kwwwwwwwwwwwwk..",
    "..kwwwwwwwwwwwk..",
    "...kwwwwwwwwwk...",
    "....kwwwwwwwwk...",
    ".....kwwwwwwk....",
    ".....kwwwwwwk....",
]

CLOSED_HAND = [
    "................",
    "................",
    "................",
    "................",
    "....kk.kk.kk....",
    "...kwwkwwkwwkk..",
    "...kwwwwwwwwkwk.",
    "....kwwwwwwwwwk.",
    "...kkwwwwwwwwwk.",
    "..kwwwwwwwwwwwk.",
    "..kwwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "....kwwwwwwwk...",
    ".....kwwwwwwk...",
    ".....kwwwwwwk...",
    "................",
]

COLOURS = {".": (0, 0, 0, 0), "k": (0, 0, 0, 255), "w": (255, 255, 255, 255)}


def save(rows, name):
    # Each drawn pixel becomes a 2 x 2 block centred in the 32 x 32 image.
    px = [[COLOURS["."]] * 32 for _ in range(32)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row[:16]):
            for dy in (0, 1):
                for dx in (0, 1):
                    px[2 * y + dy][2 * x + dx] = COLOURS[ch]
    write_png(os.path.join(OUT, name), 32, 32, px)


def main():
    os.makedirs(OUT, exist_ok=True)
    save(OPEN_HAND, "scrolloff.png")
    save(CLOSED_HAND, "scrollon.png")


if __name__ == "__main__":
    main()
