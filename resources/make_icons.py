#!/usr/bin/env python3
"""Draws the program's tree icons, button glyphs and about picture as PNG files.

Every picture is our own pixel drawing: 16 x 16 node icons (one per node
state), 16 x 16 button glyphs and the 200 x 100 about picture. Run it from
anywhere; it writes next to itself into icons/. Only the standard library is
used, so the PNGs can be regenerated on any machine.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")

PALETTE = {
    ".": None,
    "k": (0, 0, 0),
    "w": (255, 255, 255),
    "r": (215, 0, 0),
    "R": (120, 0, 0),
    "y": (255, 225, 0),
    "o": (235, 130, 0),
    "g": (0, 170, 40),
    "G": (0, 95, 20),
    "l": (130, 230, 130),
    "b": (40, 90, 220),
    "B": (0, 0, 128),
    "c": (160, 210, 255),
    "s": (200, 200, 200),
    "d": (128, 128, 128),
    "D": (70, 70, 70),
    "m": (220, 170, 30),
    "n": (130, 80, 10),
}


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for (r, g, b, a) in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    def __init__(self, rows=None):
        self.p = [["."] * 16 for _ in range(16)]
        if rows:
            self.draw(rows)

    def draw(self, rows, top=0, left=0):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch != "." and 0 <= y + top < 16 and 0 <= x + left < 16:
                    self.p[y + top][x + left] = ch
        return self

    def set(self, x, y, ch):
        if 0 <= x < 16 and 0 <= y < 16:
            self.p[y][x] = ch

    def save(self, name):
        for row in self.p:
            assert len(row) == 16
        px = []
        for row in self.p:
            px.append([(0, 0, 0, 0) if PALETTE[c] is None else PALETTE[c] + (255,) for c in row])
        write_png(os.path.join(OUT, name), 16, 16, px)


def check(rows):
    assert len(rows) == 16, len(rows)
    for r in rows:
        assert len(r) == 16, r
    return rows


def ball(letter_rows):
    c = Canvas()
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 7.6:
                c.set(x, y, "G" if d > 6.5 else "g")
            if d <= 3.2 and math.hypot(x - 5, y - 4.5) < 2.5:
                c.set(x, y, "l")
    c.draw(letter_rows, top=4, left=5)
    return c


def page():
    return [
        "..ddddddddd.....",
        "..dwwwwwwwdd....",
        "..dwDDDDwwdwd...",
        "..dwwwwwwwdddd..",
        "..dwDDDDDDwwwd..",
        "..dwwwwwwwwwwd..",
        "..dwDDDDDDDwwd..",
        "..dwwwwwwwwwwd..",
        "..dwDDDDDDwwwd..",
        "..dwwwwwwwwwwd..",
        "..dwDDDDDwwwwd..",
        "..dwwwwwwwwwwd..",
        "..dwDDDDDDDwwd..",
        "..dwwwwwwwwwwd..",
        "..dddddddddddd..",
        "................",
    ]


def letter_box():
    glyphs = {
        "A": [".k.", "k.k", "kkk", "k.k", "k.k"],
        "B": ["kk.", "k.k", "kk.", "k.k", "kk."],
        "C": [".kk", "k..", "k..", "k..", ".kk"],
    }
    c = Canvas()
    for y in range(3, 13):
        for x in range(16):
            c.set(x, y, "d" if y in (3, 12) or x in (0, 15) else "w")
    for i, ch in enumerate("ABC"):
        rows = [r.replace("k", "B") for r in glyphs[ch]]
        c.draw(rows, top=5, left=2 + 4 * i)
    return c


def node_icons():
    icons = {}
    icons[0] = Canvas(check([  # schema root: globe
        ".....BBBBBB.....",
        "...BBbbggbbBB...",
        "..BbbbgggbbbbB..",
        ".BbggggggbbbbbB.",
        ".BbbgggggbbggbB.",
        "BbbbbgggbbgggbbB",
        "BbbbbggbbgggggbB",
        "BcbbbbgbbbggggbB",
        "BcbbbbbbbbbggbbB",
        "BbggbbbbbbbbbbbB",
        "BbgggbbbbbbbbbbB",
        ".BbgggbbbbbggbB.",
        ".BbbggbbbbggbbB.",
        "..BbbbbbbbbbbB..",
        "...BBbbbbbbBB...",
        ".....BBBBBB.....",
    ]))
    icons[1] = Canvas(check([  # table grid in a window frame
        "................",
        "kkkkkkkkkkkkkkkk",
        "kbbbbbbbbbbbbbbk",
        "kkkkkkkkkkkkkkkk",
        "kssssdssssdssssk",
        "kddddddddddddddk",
        "kwwwwdwwwwdwwwwk",
        "kddddddddddddddk",
        "kwwwwdwwwwdwwwwk",
        "kddddddddddddddk",
        "kwwwwdwwwwdwwwwk",
        "kddddddddddddddk",
        "kwwwwdwwwwdwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
    ]))
    icons[2] = letter_box()
    c = Canvas(check(page()))  # source differs: page, burst and cross
    c.draw([
        "o.y..y..o",
        ".yyyyyyy.",
        "yyrryyrry",
        ".yyrrrryy",
        "yyyyrryy.",
        ".yyrrrryy",
        "yyrryyrry",
        ".yyyyyyy.",
        "o.y..y..o",
    ], top=7, left=7)
    icons[3] = c
    marked = page()
    marked[4] = "..dwrrrrrrwwwd.."
    marked[8] = "..dwrrrrrrwwwd.."
    marked[10] = "..dwrrrrrwwwwd.."
    marked[12] = "..dwwwwwwwwwwd.."
    c = Canvas(check(marked))  # contains differences: page with red marks
    c.draw(["r", "r", "r", ".", "r"], top=7, left=0)
    c.draw(["r", "r", "r", ".", "r"], top=7, left=1)
    icons[4] = c
    icons[5] = Canvas(check([  # branching diagram
        "................",
        ".BBBB...........",
        ".BbbB...........",
        ".BBBB...........",
        "...k............",
        "...k....BBBB....",
        "...kkkkkBbbB....",
        "...k....BBBB....",
        "...k............",
        "...k....BBBB....",
        "...kkkkkBbbB....",
        "...k....BBBB....",
        "...k............",
        "...k....BBBB....",
        "...kkkkkBbbB....",
        "........BBBB....",
    ]))
    icons[6] = Canvas(check([  # two overlapping table windows
        "kkkkkkkkkk......",
        "kbbbbbbbbk......",
        "kkkkkkkkkk......",
        "kwwdwwdwwk......",
        "kddddddddk......",
        "kwwdwwkkkkkkkkkk",
        "kdddddkbbbbbbbbk",
        "kwwdwwkkkkkkkkkk",
        "kkkkkkkwwdwwdwwk",
        "......kddddddddk",
        "......kwwdwwdwwk",
        "......kddddddddk",
        "......kwwdwwdwwk",
        "......kkkkkkkkkk",
        "................",
        "................",
    ]))
    icons[7] = Canvas(check([  # window linked to two boxes
        "kkkkkkkkk.......",
        "kbbbbbbbk.......",
        "kkkkkkkkk.......",
        "kwwwwwwwk.......",
        "kwwwwwwwk.......",
        "kwwwwwwwk.......",
        "kkkkkkkkk.......",
        "....k...........",
        "....k.....kkkkk.",
        "....kkkkkkkyyyk.",
        "....k.....kkkkk.",
        "....k...........",
        "....k.....kkkkk.",
        "....kkkkkkkgggk.",
        "..........kkkkk.",
        "................",
    ]))
    icons[8] = ball([  # function: green ball with F
        "wwwwww",
        "ww....",
        "ww....",
        "wwwww.",
        "ww....",
        "ww....",
        "ww....",
        "ww....",
    ])
    icons[9] = Canvas(check([  # key
        "................",
        "................",
        "................",
        "..nnnn..........",
        ".nmmmmn.........",
        "nmmmmmmn........",
        "nmm..mmnnnnnnnn.",
        "nmm..mmmmmmmmmmn",
        "nmmmmmmnnnnmmnmn",
        ".nmmmmn....nn.n.",
        "..nnnn..........",
        "................",
        "................",
        "................",
        "................",
        "................",
    ]))
    icons[10] = Canvas(check([  # spectacles
        "................",
        "................",
        "................",
        ".k............k.",
        "k..............k",
        "k..............k",
        ".kkkkk....kkkkk.",
        "kcwccckkkkcwccck",
        "kwcccck..kwcccck",
        "kccccck..kccccck",
        "kccccck..kccccck",
        ".kkkkk....kkkkk.",
        "................",
        "................",
        "................",
        "................",
    ]))
    icons[11] = Canvas(check([  # cube
        "................",
        ".......kk.......",
        ".....kkyykk.....",
        "...kkyyyyyykk...",
        ".kkyyyyyyyyyykk.",
        "kmkkyyyyyyyykkok",
        "kmmmkkyyyykkoook",
        "kmmmmmkkkkoooook",
        "kmmmmmmkkooooook",
        "kmmmmmmkkooooook",
        "kmmmmmmkkooooook",
        "kmmmmmmkkooooook",
        "kmmmmmmkkooooook",
        ".kkmmmmkkooookk.",
        "...kkmmkkookk...",
        ".....kkkkkk.....",
    ]))
    icons[12] = ball([  # procedure: green ball with P
        "wwwww.",
        "ww..ww",
        "ww..ww",
        "wwwww.",
        "ww....",
        "ww....",
        "ww....",
        "ww....",
    ])
    icons[13] = Canvas(check([  # three linked cards
        "kkkkkkk.........",
        "kwDDDwk.........",
        "kwwwwwk.........",
        "kwDDwwk.........",
        "kkkkkkk.........",
        "...b............",
        "...b.kkkkkkk....",
        "...bbkwDDDwk....",
        ".....kwwwwwk....",
        ".....kwDDwwk....",
        ".....kkkkkkk....",
        "........b.......",
        "........bkkkkkkk",
        "........bkwDDDwk",
        ".........kwwwwwk",
        ".........kkkkkkk",
    ]))
    icons[14] = Canvas(check([  # computer
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kssssssssssssk.",
        ".ksbcbbbbbbbbsk.",
        ".ksbbbbbbbbbbsk.",
        ".ksbbbbbbbbbbsk.",
        ".ksbbbbbbbbbbsk.",
        ".ksbbbbbbbbbbsk.",
        ".ksbbbbbbbbbbsk.",
        ".kssssssssssssk.",
        ".kkkkkkkkkkkkkk.",
        "......kssk......",
        "...kkkkkkkkkk...",
        "...kssssssgsk...",
        "...kkkkkkkkkk...",
        "................",
    ]))
    c = Canvas()  # this schema only: red cross
    for y in range(1, 15):
        for x in range(1, 15):
            if abs(x - y) <= 1 or abs(x + y - 15) <= 1:
                c.set(x, y, "r")
    icons[15] = c
    c = Canvas()  # trigger: grey ring
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if 3.4 <= d <= 7.4:
                c.set(x, y, "D" if d > 6.6 or d < 4.2 else "d")
    icons[16] = c
    return icons


def glyphs():
    g = {}
    g["compare"] = Canvas(check([  # two texts side by side with arrows
        "kkkkkk....kkkkkk",
        "kwwwwk....kwwwwk",
        "kwDDwk....kwDDwk",
        "kwwwwk....kwwwwk",
        "kwDDwk.g..kwDDwk",
        "kwwwwk.gg.kwwwwk",
        "kwDDwkggggkwDDwk",
        "kwwwwk.gg.kwwwwk",
        "kwDDwk.g..kwDDwk",
        "kwwwwk..r.kwwwwk",
        "kwDDwk..rrkwDDwk",
        "kwwwwkrrrrkwwwwk",
        "kwDDwk..rrkwDDwk",
        "kwwwwk..r.kwwwwk",
        "kkkkkk....kkkkkk",
        "................",
    ]))
    g["expand"] = Canvas(check([  # tree with open boxes
        "kkkkk...........",
        "kwwwk...........",
        "kbbbk...........",
        "kwwwk...........",
        "kkkkk...........",
        "..d.............",
        "..d...kkkkk.....",
        "..dddkkwbwkk....",
        "..d...kbbbk.....",
        "..d...kwbwk.....",
        "..d...kkkkk.....",
        "..d.............",
        "..d...kkkkk.....",
        "..dddkkwbwk.....",
        "......kbbbk.....",
        "......kkkkk.....",
    ]))
    g["diff"] = Canvas(check([  # funnel: keep only the differences
        "................",
        "kkkkkkkkkkkkkkkk",
        "kssssssssssssssk",
        ".kssssssssssssk.",
        "..kssssssssssk..",
        "...kssssssssk...",
        "....kssssssk....",
        ".....kssssk.....",
        "......kssk......",
        "......kssk......",
        "......kssk......",
        "......krrk......",
        "......krrk......",
        "......krrk......",
        "......kkkk......",
        "................",
    ]))
    g["report"] = Canvas(check([  # printer
        "................",
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwDDDDwk....",
        "....kwwwwwwk....",
        ".kkkkkkkkkkkkkk.",
        "kssssssssssssssk",
        "ksssssssssssgssk",
        "kssssssssssssssk",
        "kddddddddddddddk",
        "kdkkkkkkkkkkkkdk",
        "kdkwwwwwwwwwwkdk",
        "kkkwDDDDDDDDwkkk",
        "...kwwwwwwwwk...",
        "...kkkkkkkkkk...",
        "................",
    ]))
    g["close"] = Canvas(check([  # open door with an arrow out
        "kkkkkkkkkk......",
        "kddddddddk......",
        "kdnnnnn.dk......",
        "kdnnnnnn.k......",
        "kdnnnnnnnk......",
        "kdnnnnnnnk......",
        "kdnnnnmnnk..r...",
        "kdnnnnmnnk..rr..",
        "kdnnnnnnnkrrrrr.",
        "kdnnnnnnnk..rr..",
        "kdnnnnnnnk..r...",
        "kdnnnnnnnk......",
        "kdnnnnnn.k......",
        "kdnnnnn..k......",
        "kkkkkkkkkk......",
        "................",
    ]))
    c = Canvas()  # about: blue disc with an i
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 7.6:
                c.set(x, y, "B" if d > 6.5 else "b")
    c.draw(["ww", "ww", "..", "ww", "ww", "ww", "ww", "ww", "ww"], top=3, left=7)
    c.draw(["wwww"], top=11, left=6)
    g["about"] = c
    g["options"] = Canvas(check([  # ticked check boxes
        "................",
        "kkkkk...........",
        "kwwgk.DDDDDDDDD.",
        "kwggk...........",
        "kgwwk...........",
        "kkkkk...........",
        "kkkkk...........",
        "kwwwk.DDDDDDD...",
        "kwwwk...........",
        "kwwwk...........",
        "kkkkk...........",
        "kkkkk...........",
        "kwwgk.DDDDDDDDDD",
        "kwggk...........",
        "kgwwk...........",
        "kkkkk...........",
    ]))
    return g


def about_picture():
    """200 x 100: two database drums joined by arrows, over a soft gradient.
    The dialog shows the band of rows 22-65 (the text below covers the rest),
    so the drawing keeps to it."""
    w, h = 200, 100
    px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def put(x, y, col):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = col + (255,)

    for y in range(23, 65):
        for x in range(10, 190):
            t = (x - 10) / 180.0
            put(x, y, (int(225 - 40 * t), int(235 - 20 * t), 255))

    def drum(cx, top, bottom, rx, ry, body, rim):
        for y in range(top - ry, bottom + ry + 1):
            for x in range(cx - rx, cx + rx + 1):
                dx = (x - cx) / rx
                inside_body = top <= y <= bottom and abs(dx) <= 1
                e_top = dx * dx + ((y - top) / ry) ** 2
                e_bot = dx * dx + ((y - bottom) / ry) ** 2
                if inside_body or e_bot <= 1 or e_top <= 1:
                    put(x, y, body)
                if e_top <= 1:
                    put(x, y, rim)
                if abs(e_top - 1) < 0.12 or (y > bottom and abs(e_bot - 1) < 0.12) or (
                        top <= y <= bottom and abs(abs(dx) - 1) < 0.05):
                    put(x, y, (20, 20, 60))

    drum(45, 31, 51, 22, 6, (60, 120, 200), (140, 190, 240))
    drum(155, 31, 51, 22, 6, (200, 110, 40), (240, 180, 120))
    for y in (37, 47):
        for x in range(74, 127):
            put(x, y, (20, 20, 60))
            put(x, y + 1, (20, 20, 60))
    for i in range(6):  # arrow heads: right on the upper line, left on the lower
        for j in range(-i, i + 2):
            put(126 - i, 37 + j, (20, 20, 60))
            put(74 + i, 47 + j, (20, 20, 60))
    write_png(os.path.join(OUT, "about.png"), w, h, px)


def main():
    os.makedirs(OUT, exist_ok=True)
    for i, c in node_icons().items():
        c.save("node%02d.png" % i)
    for name, c in glyphs().items():
        c.save("btn_%s.png" % name)
    about_picture()


if __name__ == "__main__":
    main()
