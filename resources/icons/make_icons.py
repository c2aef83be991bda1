#!/usr/bin/env python3
"""Draws Vantrel's toolbar icons and program icon and writes them as .ico files.

    python3 make_icons.py                 writes every .ico beside this script
    python3 make_icons.py --sheet out.png also renders a contact sheet
                          (--zoom 2 enlarges it; names limit the run)

The build uses the committed .ico files; run this after changing a picture.

The toolbar puts its icons into 8-bit image lists with a mask, so each toolbar
picture is finished for that: alpha becomes a hard mask (edge pixels are
blended with a neutral button grey first) and every colour is moved to one
that both the Windows halftone table and Wine's default 8-bit table hold, so
the picture survives the reduction to 256 colours without banding or shifts.
Disabled pictures are the same shapes in four greys that every 8-bit table
holds. The program icon keeps its full alpha.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from iconkit import Canvas, write_ico, write_png, dib32, dib8, median_cut  # noqa: E402
from pictures import TOOLBAR, PROGRAM  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# ------------------------------------------------------------------ palettes

STATIC = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
          (192, 192, 192), (192, 220, 192), (166, 202, 240), (255, 251, 240), (160, 160, 164),
          (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
          (0, 255, 255), (255, 255, 255)]


def wine_table():
    """Wine's default 8-bit colour table: 3-3-2 cube inside the static colours."""
    cube = [((i & 7) * 32, ((i >> 3) & 7) * 32, (i >> 6) * 64) for i in range(256)]
    return STATIC[:10] + cube[10:246] + STATIC[10:]


def halftone_table():
    return STATIC + [(r * 51, g * 51, b * 51) for b in range(6) for g in range(6) for r in range(6)]


def _dist(a, b):
    """Brightness counts most, then hue: a greyish blue must not turn olive."""
    dl = (0.30 * (a[0] - b[0]) + 0.59 * (a[1] - b[1]) + 0.11 * (a[2] - b[2]))
    d1 = (a[0] - a[1]) - (b[0] - b[1])
    d2 = ((a[0] + a[1]) / 2 - a[2]) - ((b[0] + b[1]) / 2 - b[2])
    return 4 * dl * dl + d1 * d1 + d2 * d2


def common_table(tol=20):
    """Colours close to an entry of both tables (the midpoint of the pair)."""
    out = set()
    wt, ht = set(wine_table()), set(halftone_table())
    for w in wt:
        for h in ht:
            if max(abs(p - q) for p, q in zip(w, h)) <= tol:
                out.add(tuple((p + q) // 2 for p, q in zip(w, h)))
    return sorted(out)


class Snapper:
    """Nearest table colour; a near-grey only ever becomes a grey."""

    def __init__(self, table):
        self.table = table
        self.greys = [t for t in table if max(t) - min(t) <= 8]
        self.cache = {}

    def __call__(self, c):
        k = self.cache.get(c)
        if k is None:
            pool = self.greys if max(c) - min(c) <= 24 else self.table
            k = min(pool, key=lambda t: _dist(t, c))
            self.cache[c] = k
        return k


COMMON = Snapper(common_table())
MATTE = (226, 224, 218)               # what a soft edge is blended with


def finish_toolbar(px):
    """(normal pixels, disabled pixels, opaque flags) of one toolbar picture."""
    normal, disabled, opaque = [], [], []
    for r, g, b, a in px:
        if a < 128:
            normal.append((0, 0, 0, 0))
            disabled.append((0, 0, 0, 0))
            opaque.append(False)
            continue
        # A kept edge pixel takes most of its own colour: hard edges read
        # better in a masked image than light fringes.
        t = min(1.0, 0.4 + 0.6 * a / 255.0)
        c = (int(round(r * t + MATTE[0] * (1 - t))), int(round(g * t + MATTE[1] * (1 - t))),
             int(round(b * t + MATTE[2] * (1 - t))))
        s = COMMON(c)
        normal.append((s[0], s[1], s[2], 255))
        disabled.append(disabled_grey(c) + (255,))
        opaque.append(True)
    return normal, disabled, opaque


def disabled_grey(c):
    """Outlines stay the darkest grey, colours become light greys, light becomes
    white. Brightness is judged mostly by the strongest channel, so that
    colours of one luminance (sea and land) stay apart."""
    tone = 0.7 * max(c) + 0.3 * (0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2])
    if tone < 112:
        return (128, 128, 128)
    if tone < 158:
        return (160, 160, 164)
    if tone < 236:
        return (192, 192, 192)
    return (255, 255, 255)


# ------------------------------------------------------------------ output

def render(draw, size):
    cv = Canvas(size)
    draw(cv)
    return cv.pixels()


def toolbar_icon(draw):
    """{size: (normal, disabled, opaque)}"""
    return {size: finish_toolbar(render(draw, size)) for size in (32, 16)}


def program_icon(draw):
    out = {}
    for size in (32, 16):
        px = render(draw, size)
        out[size] = (px, [p[3] >= 128 for p in px])
    return out


def ico_images(images):
    """images: {size: (pixels, opaque)} -> the .ico entries (32-bit, then 8-bit)."""
    entries = []
    for size in (32, 16):
        px, op = images[size]
        entries.append((size, 32, dib32(size, px, op)))
    for size in (32, 16):
        px, op = images[size]
        pal = median_cut([p[:3] for p, o in zip(px, op) if o]) or [(0, 0, 0)]
        entries.append((size, 8, dib8(size, px, op, pal)))
    return entries


def build(names=None):
    results = {}
    for stem, draw in TOOLBAR:
        if names and stem not in names:
            continue
        imgs = toolbar_icon(draw)
        write_ico(os.path.join(HERE, stem + '.ico'),
                  ico_images({s: (imgs[s][0], imgs[s][2]) for s in imgs}))
        write_ico(os.path.join(HERE, stem + '_disabled.ico'),
                  ico_images({s: (imgs[s][1], imgs[s][2]) for s in imgs}))
        results[stem] = imgs
    stem, draw = PROGRAM
    if not names or stem in names:
        imgs = program_icon(draw)
        write_ico(os.path.join(HERE, stem + '.ico'), ico_images(imgs))
        results[stem] = imgs
    return results


def contact_sheet(results, path, zoom=1):
    """Every picture at 32 and 16 pixels, normal and disabled, on a toolbar
    grey and on white: two tiles per line, toolbar order, program icon last."""
    backs = [(236, 233, 216), (255, 255, 255)]
    names = [s for s, _ in TOOLBAR if s in results] + ([PROGRAM[0]] if PROGRAM[0] in results else [])
    part = 4 + 36 + 36 + 20 + 20            # one background's strip
    tile_w, tile_h = part * len(backs) + 8, 40
    cols = 2
    rows = (len(names) + cols - 1) // cols
    W, H = cols * tile_w + 8, rows * tile_h + 8
    img = [[(96, 96, 104, 255)] * W for _ in range(H)]

    def blit(px, size, op, x0, y0, bg):
        for y in range(size):
            row = img[y0 + y]
            for x in range(size):
                p = px[y * size + x]
                a = p[3] / 255.0 if op is None else (1.0 if op[y * size + x] else 0.0)
                row[x0 + x] = tuple(int(round(p[k] * a + bg[k] * (1 - a))) for k in range(3)) + (255,)

    for n, name in enumerate(names):
        tx = 4 + (n % cols) * tile_w
        ty = 4 + (n // cols) * tile_h
        imgs = results[name]
        if name == PROGRAM[0]:
            sets = [(imgs[32][0], None, imgs[16][0], None)]
        else:
            sets = [(imgs[32][0], imgs[32][2], imgs[16][0], imgs[16][2]),
                    (imgs[32][1], imgs[32][2], imgs[16][1], imgs[16][2])]
        for b, bg in enumerate(backs):
            x = tx + b * part
            for y in range(ty, ty + tile_h - 4):
                img[y][x:x + part - 2] = [bg + (255,)] * (part - 2)
            for k, (p32, o32, p16, o16) in enumerate(sets):
                blit(p32, 32, o32, x + 2 + k * 36, ty + 2, bg)
                blit(p16, 16, o16, x + 2 + 72 + k * 20, ty + 10, bg)
    if zoom > 1:
        img = [[p for p in row for _ in range(zoom)] for row in img for _ in range(zoom)]
        W, H = W * zoom, H * zoom
    write_png(path, W, H, img)


def main(argv):
    sheet = None
    zoom = 1
    names = []
    i = 0
    while i < len(argv):
        if argv[i] == '--sheet':
            sheet = argv[i + 1]
            i += 2
        elif argv[i] == '--zoom':
            zoom = int(argv[i + 1])
            i += 2
        else:
            names.append(argv[i])
            i += 1
    results = build(set(names) if names else None)
    if sheet:
        contact_sheet(results, sheet, zoom)


if __name__ == '__main__':
    main(sys.argv[1:])
