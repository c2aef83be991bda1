#!/usr/bin/env python3
"""Draws the online lobby's seven pictures and writes them as PNG files.

    python3 make_lobby.py           writes the .png files beside this script

table.png (RCDATA 5303, 120 x 120): a green card table seen from above, a
square standing on one corner, with the four suit symbols on its felt. The
program draws it through a mask made from the bottom-left pixel's colour, so
everything outside the table is that one key colour and the table's edge is
hard (a soft edge would leave a fringe of the key colour on the felt).

down_*.png and up_*.png (RCDATA 5300-5302 and 5304-5306, 32 x 32): a round
red button on a grey square with a green arrow, pointing down or up; lighter
under the pointer, darker and pressed in when pressed.

The build uses the committed .png files; run this after changing a picture.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'icons'))
from iconkit import Canvas, rgb, mix, write_png  # noqa: E402
from pictures import suit_shape  # noqa: E402

KEY = (255, 0, 255)        # outside the table: the mask's colour
FACE = (192, 192, 192)     # the button's grey square, the dialog face colour
WOOD_LIGHT = rgb('c07a30')
WOOD_DARK = rgb('5a2e08')
FELT_LIGHT = rgb('3aa24a')
FELT_DARK = rgb('0e5a1c')
SUIT_PALE = rgb('d6ecd0')
SUIT_RED = rgb('f0a0a0')


def keyed_rows(cv, size):
    """Hard-edged pixels over the key colour: a pixel is the table's when
    at least half of it is covered."""
    px = cv.pixels()
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r, g, b, a = px[y * size + x]
            if a >= 128:
                colour = (r, g, b)
                if colour == KEY:
                    colour = (254, 0, 254)  # never the key by chance
                row.append(colour + (255,))
            else:
                row.append(KEY + (255,))
        rows.append(row)
    return rows


def table_picture():
    size = 120
    cv = Canvas(size)
    c = 16.0
    rim = cv.poly([(c, 0.4), (31.6, c), (c, 31.6), (0.4, c)])
    cv.fill(rim, cv.shade(rim, [(0.0, WOOD_LIGHT), (1.0, WOOD_DARK)], direction=(0.6, 1.0)))
    edge = cv.poly([(c, 2.3), (29.7, c), (c, 29.7), (2.3, c)])
    cv.fill(edge, mix(WOOD_DARK, (0, 0, 0), 0.3))
    felt = cv.poly([(c, 2.9), (29.1, c), (c, 29.1), (2.9, c)])
    cv.fill(felt, cv.radial(c, c - 2.0, 15.0, [(0.0, FELT_LIGHT), (1.0, FELT_DARK)]))
    # The suits around the middle, which keeps the table's number.
    for suit, x, y in (('spade', c, 8.6), ('heart', 23.4, c), ('diamond', c, 23.4), ('club', 8.6, c)):
        colour = SUIT_RED if suit in ('heart', 'diamond') else SUIT_PALE
        cv.fill(suit_shape(cv, suit, x, y, 5.2), colour)
    return size, keyed_rows(cv, size)


BUTTON_RED = {
    'normal': (rgb('f06050'), rgb('c01818'), rgb('701010')),
    'hot': (rgb('ffa090'), rgb('e84040'), rgb('982020')),
    'pressed': (rgb('c03828'), rgb('8c0c0c'), rgb('480404')),
}
ARROW = (rgb('60e070'), rgb('1c9a2c'), rgb('0a4a10'))


def arrow_picture(look, down):
    size = 32
    cv = Canvas(size)
    cv.fill(cv.rect(0, 0, 32, 32), FACE)
    shift = 0.8 if look == 'pressed' else 0.0
    light, mid, dark = BUTTON_RED[look]
    cx, cy = 16.0 + shift, 16.0 + shift
    if look != 'pressed':
        cv.fill(cv.circle(cx + 0.8, cy + 1.0, 13.4), rgb('808080'))  # its shadow
    cv.fill(cv.circle(cx, cy, 13.4), dark)
    ball = cv.circle(cx, cy, 12.4)
    cv.fill(ball, cv.radial(cx - 3.5, cy - 4.5, 16.0, [(0.0, light), (0.55, mid), (1.0, dark)]))
    # The arrow: a shaft and a head, pointing down or up.
    sign = 1.0 if down else -1.0
    pts = [(-2.6, -7.0), (2.6, -7.0), (2.6, 0.5), (6.8, 0.5), (0.0, 7.6), (-6.8, 0.5), (-2.6, 0.5)]
    outline = cv.poly([(cx + x * 1.12, cy + sign * (y * 1.12 + 0.2)) for x, y in pts])
    cv.fill(outline, ARROW[2])
    body = cv.poly([(cx + x, cy + sign * y) for x, y in pts])
    cv.fill(body, cv.shade(body, [(0.0, ARROW[0]), (1.0, ARROW[1])], direction=(0.3, 1.0)))
    px = cv.pixels()
    rows = [[px[y * size + x][:3] + (255,) for x in range(size)] for y in range(size)]
    return size, rows


def main():
    size, rows = table_picture()
    write_png(os.path.join(HERE, 'table.png'), size, size, rows)
    for down in (True, False):
        for look in ('normal', 'hot', 'pressed'):
            size, rows = arrow_picture(look, down)
            name = ('down_' if down else 'up_') + look + '.png'
            write_png(os.path.join(HERE, name), size, size, rows)


if __name__ == '__main__':
    main()
