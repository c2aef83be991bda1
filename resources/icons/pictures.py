"""The pictures: one function per icon, drawn in 32 x 32 units.

At 16 pixels one pixel is two units; the functions look at `cv.small` and
leave out what would only blur there, and keep edges on whole pixels.
Light comes from the top left; bodies have a one-pixel outline in a dark
shade of their own colour.
"""

import math

from iconkit import Affine, rgb, mix, alpha, WHITE, BLACK, arc_points

# colour ramps: (light, base, outline)
BLUE = (rgb('a6caf0'), rgb('2860d0'), rgb('082888'))
GREEN = (rgb('b0ec70'), rgb('20a020'), rgb('0a4a0a'))
RED = (rgb('ff8060'), rgb('d01010'), rgb('640000'))
GOLD = (rgb('fff080'), rgb('d8a000'), rgb('6a4000'))
STEEL = (rgb('f8f8fc'), rgb('9090a0'), rgb('383848'))
WOOD = (rgb('f0b070'), rgb('a05a18'), rgb('4a2000'))
PAPER = (WHITE, rgb('e8e8e0'), rgb('404048'))
INK = rgb('202028')
CARD_RED = rgb('d81010')
LINE = rgb('8a8a9a')


# ------------------------------------------------------------------ style

def outlined(cv, shape, ramp, direction=(0.35, 1.0), width=None):
    """An outlined body shaded from light (top left) to base; returns the inside."""
    light, base, outline = ramp
    cv.fill(shape, outline)
    inner = cv.shrink(shape, cv.px if width is None else width)
    cv.fill(inner, cv.shade(inner, [(0.0, light), (1.0, base)], direction))
    return inner


def rim_light(cv, inner, colour):
    """A one-pixel light edge along the top left of a body's inside."""
    cv.fill(inner - cv.offset(inner, cv.px, cv.px), colour)


def halo(cv, shape):
    """A white pixel round a shape laid over another picture."""
    cv.fill(cv.grow(shape, cv.px), WHITE)


def ball(cv, cx, cy, r, ramp):
    """A shaded sphere."""
    light, base, outline = ramp
    disc = cv.circle(cx, cy, r)
    cv.fill(disc, outline)
    inner = cv.shrink(disc, cv.px)
    cv.fill(inner, cv.radial(cx - r * 0.4, cy - r * 0.5, r * 1.75,
                             [(0.0, light), (0.55, base), (1.0, mix(base, outline, 0.35))]))
    return inner


def star_points(cx, cy, ro, ri, n=5, rot=-90.0):
    pts = []
    for i in range(n * 2):
        r = ro if i % 2 == 0 else ri
        a = math.radians(rot + 180.0 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def bitmap(cv, rows, x, y, colour):
    """Pixel art: each 'X' of `rows` is one output pixel, the first at unit (x, y)."""
    p = cv.px
    reg = None
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == 'X':
                r = cv.rect(x + i * p, y + j * p, x + (i + 1) * p, y + (j + 1) * p)
                reg = r if reg is None else reg | r
    if reg is not None:
        cv.fill(reg, colour)


SMALL_HEART = ['.X.X.', 'XXXXX', 'XXXXX', '.XXX.', '..X..']
SMALL_SPADE = ['..X..', '.XXX.', 'XXXXX', 'XXXXX', '..X..', '.XXX.']
SMALL_CROSS = ['X..X', '.XX.', '.XX.', 'X..X']
SMALL_PLUS = ['..XX..', '..XX..', 'XXXXXX', 'XXXXXX', '..XX..', '..XX..']
SMALL_SPARKLE = ['...X...', '...X...', '..XXX..', 'XXXXXXX', '..XXX..', '...X...', '...X...']
SMALL_SPARKLE_CORE = ['.......', '.......', '...X...', '..XXX..', '...X...', '.......', '.......']


# ------------------------------------------------------------------ motifs

def suit_shape(cv, suit, cx, cy, s):
    """A suit symbol centred on (cx, cy), s units tall."""
    h = s / 2.0
    if suit == 'diamond':
        return cv.poly([(cx, cy - h), (cx + h * 0.75, cy), (cx, cy + h), (cx - h * 0.75, cy)])
    if suit == 'heart':
        r = s * 0.27
        ly = cy - s * 0.2
        lobes = cv.circle(cx - r, ly, r) | cv.circle(cx + r, ly, r)
        return lobes | cv.poly([(cx - 2 * r * 0.98, ly + r * 0.25), (cx + 2 * r * 0.98, ly + r * 0.25),
                                (cx, cy + h)])
    if suit == 'spade':
        r = s * 0.25
        ly = cy + s * 0.06
        lobes = cv.circle(cx - r, ly, r) | cv.circle(cx + r, ly, r)
        top = cv.poly([(cx - 2 * r * 0.98, ly - r * 0.25), (cx, cy - h), (cx + 2 * r * 0.98, ly - r * 0.25)])
        stem = cv.poly([(cx, cy), (cx + s * 0.2, cy + h), (cx - s * 0.2, cy + h)])
        return lobes | top | stem
    if suit == 'club':
        r = s * 0.21
        leaves = (cv.circle(cx, cy - h + r, r) | cv.circle(cx - r * 1.15, cy + s * 0.05, r)
                  | cv.circle(cx + r * 1.15, cy + s * 0.05, r) | cv.circle(cx, cy - s * 0.05, r * 0.6))
        stem = cv.poly([(cx, cy - s * 0.05), (cx + s * 0.2, cy + h), (cx - s * 0.2, cy + h)])
        return leaves | stem
    raise ValueError(suit)


def suit_colour(suit):
    return CARD_RED if suit in ('heart', 'diamond') else INK


def card(cv, cx, cy, w, h, angle=0.0, pivot=None, suit=None, pip=True, corner=True, shadow=0.0):
    """A playing card centred on (cx, cy), turned by `angle` degrees about
    `pivot`: white face, a small suit in the top left corner and, with `pip`,
    a large one in the middle. `shadow` darkens what lies to its left."""
    px, py = pivot if pivot else (cx, cy)
    x0, y0, x1, y1 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    with cv.rotated(angle, px, py):
        shape = cv.rrect(x0, y0, x1, y1, 2.0 if cv.small else 1.6)
        if shadow:
            for k in (1.6, 0.8):
                cv.fill(cv.rrect(x0 - k, y0 + k * 0.3, x1, y1, 1.6), alpha(BLACK, shadow))
        cv.fill(shape, rgb('50505e'))
        inner = cv.shrink(shape, cv.px)
        cv.fill(inner, WHITE)
        if suit == 'back':
            # the back: a blue panel with a lattice inside a white margin
            panel = cv.shrink(inner, cv.px * (1 if cv.small else 1.5))
            cv.fill(panel, cv.shade(panel, [(0, rgb('4a7ae0')), (1, rgb('1a3a98'))]))
            if not cv.small:
                lattice = None
                for k in range(-6, 8):
                    d = x0 + k * 3.2
                    a = cv.line([(d, y0), (d + h, y1 + 0.001)], 0.7)
                    b = cv.line([(d + h, y0), (d, y1 + 0.001)], 0.7)
                    lattice = a | b if lattice is None else lattice | a | b
                cv.fill(lattice & panel, alpha(WHITE, 0.35))
        elif suit:
            col = suit_colour(suit)
            if corner and cv.small:
                cv.fill(cv.rect(x0 + 3, y0 + 3, x0 + 7, y0 + 8), col)
            elif corner:
                cs = w * 0.36
                cv.fill(suit_shape(cv, suit, x0 + cs * 0.5 + 1.3, y0 + cs * 0.55 + 1.4, cs) & inner, col)
            if pip:
                size = (w - 2 * cv.px) * 0.92 if cv.small else min(w, h) * 0.6
                cv.fill(suit_shape(cv, suit, cx, cy + h * 0.04, size) & inner, col)
    return shape


def fan(cv, suits, cx, bottom, w, h, spread, drop=10.0, shadow=0.0):
    """Cards fanned about a point below them; the last is in front and shows
    its large suit."""
    n = len(suits)
    pivot = (cx, bottom + drop)
    for i, suit in enumerate(suits):
        ang = (i - (n - 1) / 2.0) * spread
        card(cv, cx, bottom - h / 2, w, h, ang, pivot, suit, pip=(i == n - 1), shadow=shadow if i else 0.0)


def fan_in_box(cv, suits, w, h, spread, drop, box, shadow=0.0):
    """A fan scaled and moved to fill `box` (x0, y0, x1, y1), resting on its
    bottom edge."""
    n = len(suits)
    corners = []
    for i in range(n):
        tf = Affine.rotate((i - (n - 1) / 2.0) * spread, 16, 28 + drop)
        for x, y in ((16 - w / 2, 28 - h), (16 + w / 2, 28 - h), (16 - w / 2, 28), (16 + w / 2, 28)):
            corners.append(tf.apply(x, y))
    x0, y0 = min(p[0] for p in corners), min(p[1] for p in corners)
    x1, y1 = max(p[0] for p in corners), max(p[1] for p in corners)
    bx0, by0, bx1, by1 = box
    s = min((bx1 - bx0) / (x1 - x0), (by1 - by0) / (y1 - y0))
    tx = (bx0 + bx1) / 2 - s * (x0 + x1) / 2
    ty = by1 - s * y1
    with cv.transform(Affine.translate(tx, ty) * Affine.scale(s)):
        fan(cv, suits, 16, 28, w, h, spread, drop, shadow)


def game_fan(cv):
    """The cards of the game commands, leaving the bottom right free."""
    if cv.small:
        card(cv, 8, 11, 16, 22, suit='diamond', pip=False)
        cv.fill(cv.rect(8, 6, 10, 22), alpha(BLACK, 0.25))
        card(cv, 18, 18, 20, 24, suit=None)
        bitmap(cv, SMALL_SPADE, 14, 12, INK)
    else:
        fan(cv, ('club', 'diamond', 'spade'), 14, 27, 12, 17, 17)


def badge(cv, cx, cy, r, ramp, glyph):
    """A round badge with a white glyph ('plus', 'cross') over the picture."""
    disc = cv.circle(cx, cy, r)
    halo(cv, disc)
    inner = ball(cv, cx, cy, r, ramp)
    if cv.small:
        rows = SMALL_PLUS if glyph == 'plus' else SMALL_CROSS
        n = len(rows)
        bitmap(cv, rows, cx - n * cv.px / 2, cy - n * cv.px / 2, WHITE)
        return
    k = r * 0.48
    if glyph == 'plus':
        t = 2.0 if cv.small else max(2.2, r * 0.42)
        g = cv.rect(cx - k, cy - t / 2, cx + k, cy + t / 2) | cv.rect(cx - t / 2, cy - k, cx + t / 2, cy + k)
    else:
        t = 2.6 if cv.small else max(2.0, r * 0.36)
        k *= 0.95
        g = cv.line([(cx - k, cy - k), (cx + k, cy + k)], t) | cv.line([(cx + k, cy - k), (cx - k, cy + k)], t)
    cv.fill(g & inner, WHITE)


def globe(cv, cx, cy, r):
    inner = ball(cv, cx, cy, r, (rgb('c8e4ff'), rgb('3a80e0'), rgb('082888')))

    def P(pts):
        return cv.poly([(cx + x * r, cy + y * r) for x, y in pts])
    land = P([(-0.80, -0.50), (-0.40, -0.86), (0.05, -0.78), (0.02, -0.50), (-0.22, -0.34),
              (-0.12, 0.02), (-0.42, 0.16), (-0.50, 0.55), (-0.86, 0.22)])
    land = land | P([(0.28, -0.24), (0.66, -0.50), (0.98, -0.12), (0.86, 0.30), (0.56, 0.38),
                     (0.46, 0.82), (0.14, 0.90), (0.20, 0.42), (0.06, 0.10)])
    land = land & inner
    cv.fill(land, cv.radial(cx - r * 0.4, cy - r * 0.5, r * 1.75,
                            [(0, rgb('c0f080')), (0.5, rgb('40a828')), (1, rgb('1a6a10'))]))
    return cv.circle(cx, cy, r)


def person(cv, cx, top, s, ramp):
    """A head-and-shoulders figure, s units tall, in one colour."""
    hr = s * 0.23
    body = cv.rrect(cx - s * 0.44, top + s * 0.52, cx + s * 0.44, top + s * 1.3, s * 0.34)
    body = body & cv.rect(cx - s, top, cx + s, top + s)
    outlined(cv, body, ramp)
    head = cv.circle(cx, top + hr + 0.3, hr)
    halo(cv, head)
    ball(cv, cx, top + hr + 0.3, hr, ramp)
    return body | head


def pencil(cv, x0, y0, x1, y1, w):
    """A pencil with its point at (x0, y0)."""
    ang = math.degrees(math.atan2(y1 - y0, x1 - x0))
    L = math.hypot(x1 - x0, y1 - y0)
    with cv.rotated(ang, x0, y0):
        wood = cv.poly([(x0, y0), (x0 + L * 0.3, y0 - w / 2), (x0 + L * 0.3, y0 + w / 2)])
        body = cv.rect(x0 + L * 0.28, y0 - w / 2, x0 + L, y0 + w / 2)
        halo(cv, body | wood)
        outlined(cv, body, (rgb('fff090'), rgb('e8a000'), rgb('6a4000')), (0, 1))
        if not cv.small:
            cv.fill(cv.rect(x0 + L * 0.3, y0 - 0.5, x0 + L * 0.86, y0 + 0.5), rgb('c88000'))
        outlined(cv, cv.rect(x0 + L * 0.84, y0 - w / 2, x0 + L, y0 + w / 2),
                 (rgb('ffc0c0'), rgb('d85050'), rgb('6a2020')), (0, 1))
        outlined(cv, wood, (rgb('fff0d0'), rgb('e0b080'), rgb('6a4000')))
        cv.fill(cv.poly([(x0, y0), (x0 + L * 0.11, y0 - w * 0.2), (x0 + L * 0.11, y0 + w * 0.2)]), INK)


def envelope(cv, x0, y0, x1, y1):
    env = cv.rect(x0, y0, x1, y1)
    inner = outlined(cv, env, (WHITE, rgb('dcdce6'), PAPER[2]))
    mx = (x0 + x1) / 2
    flap = cv.line([(x0, y0), (mx, y0 + (y1 - y0) * 0.58), (x1, y0)], cv.px)
    cv.fill(flap & inner, rgb('7080a0'))
    return env


def gear(cv, cx, cy, r_out, r_in, teeth, hole, turn=0.0):
    pts = []
    w = 360.0 / teeth
    for i in range(teeth):
        a = turn + w * i
        pts += arc_points(cx, cy, r_in, r_in, a - w * 0.5, a - w * 0.3, 3)
        pts += arc_points(cx, cy, r_out, r_out, a - w * 0.2, a + w * 0.2, 3)
        pts += arc_points(cx, cy, r_in, r_in, a + w * 0.3, a + w * 0.5, 3)
    return cv.poly(pts) - cv.circle(cx, cy, hole)


# ------------------------------------------------------------------ pictures

def info_disc(cv):
    inner = ball(cv, 16, 16, 14, BLUE)
    if not cv.small:
        cv.fill(cv.ellipse(15, 9, 9, 5) & inner, alpha(WHITE, 0.3))
    return inner


def draw_about(cv):
    info_disc(cv)
    if cv.small:
        glyph = cv.rect(14, 6, 18, 10) | cv.rect(14, 12, 18, 24) | cv.rect(12, 12, 14, 14) | cv.rect(12, 22, 20, 24)
    else:
        glyph = (cv.circle(16, 8.5, 2.5) | cv.rect(14, 13, 18, 23) | cv.rect(12, 13, 14, 15)
                 | cv.rect(12, 22, 20, 24))
    cv.fill(glyph, WHITE)


def draw_help(cv):
    info_disc(cv)
    if cv.small:
        # drawn pixel by pixel: a curve would blur at this size
        q = (cv.rect(12, 6, 20, 8) | cv.rect(10, 8, 14, 12) | cv.rect(18, 8, 22, 14) | cv.rect(16, 14, 20, 16)
             | cv.rect(14, 16, 18, 20) | cv.rect(14, 22, 18, 26))
    else:
        q = cv.line(arc_points(16, 11.5, 4.5, 4.0, 195, 395, 20) + [(16.2, 17.2), (16.2, 18.8)], 3.4)
        q = q | cv.circle(16.2, 23.4, 2.1)
    cv.fill(q, WHITE)


def draw_home(cv):
    if cv.small:
        outlined(cv, cv.rect(6, 14, 26, 30), (rgb('fffbf0'), rgb('e0ccb0'), rgb('6a4a2a')))
        outlined(cv, cv.rect(20, 4, 24, 12), RED)
        roof = cv.poly([(16, 1), (31, 16), (27, 16), (16, 5.5), (5, 16), (1, 16)])
        outlined(cv, roof, RED)
        outlined(cv, cv.rect(10, 20, 16, 30), WOOD)
        cv.fill(cv.rect(18, 20, 24, 26), rgb('2a4a7a'))
        cv.fill(cv.rect(20, 22, 22, 24), rgb('80c0ff'))
        return
    outlined(cv, cv.rect(7, 15, 25, 29), (rgb('fffbf0'), rgb('e0ccb0'), rgb('6a4a2a')))
    outlined(cv, cv.rect(20, 4, 24, 12), RED)
    roof = cv.poly([(16, 2), (30.5, 16.5), (27.5, 17.5), (16, 6.5), (4.5, 17.5), (1.5, 16.5)])
    outlined(cv, roof, RED)
    outlined(cv, cv.rect(10, 19, 15, 29), WOOD)
    cv.fill(cv.rect(13, 23, 14, 24), GOLD[2])
    win = cv.rect(17, 19, 23, 25)
    wi = outlined(cv, win, (rgb('e0f0ff'), rgb('4a8ae0'), rgb('2a4a7a')))
    cv.fill((cv.rect(19.5, 19, 20.5, 25) | cv.rect(17, 21.5, 23, 22.5)) & wi, rgb('2a4a7a'))


def draw_support(cv):
    if cv.small:
        envelope(cv, 0, 4, 22, 20)
        cx, cy, ro, ri = 22, 22, 10, 4
    else:
        envelope(cv, 1, 5, 24, 21)
        cx, cy, ro, ri = 22, 22, 9, 3.8
    ring = cv.circle(cx, cy, ro) - cv.circle(cx, cy, ri)
    halo(cv, cv.circle(cx, cy, ro))
    cv.fill(ring, rgb('6a1010'))
    body = cv.shrink(ring, cv.px)
    with cv.rotated(45, cx, cy):
        q = ro * 0.36
        bands = cv.rect(cx - ro, cy - q, cx + ro, cy + q) | cv.rect(cx - q, cy - ro, cx + q, cy + ro)
    reds = body & bands
    cv.fill(reds, cv.shade(reds, [(0, rgb('ff7050')), (1, rgb('c01010'))]))
    whites = body - bands
    cv.fill(whites, cv.shade(whites, [(0, WHITE), (1, rgb('d0d0dc'))]))


def arrow_arc(cv, cx, cy, r, a0, a1, width, head):
    """A curved arrow along a circle from a0 to a1 degrees, head at a1."""
    band = cv.line(arc_points(cx, cy, r, r, a0, a1, 18), width)
    t = math.radians(a1)
    # the head points along the direction of travel
    ex, ey = cx + r * math.cos(t), cy + r * math.sin(t)
    dx, dy = -math.sin(t) * (1 if a1 > a0 else -1), math.cos(t) * (1 if a1 > a0 else -1)
    nx, ny = math.cos(t), math.sin(t)
    tip = (ex + dx * head, ey + dy * head)
    b1 = (ex + nx * head, ey + ny * head)
    b2 = (ex - nx * head, ey - ny * head)
    return band | cv.poly([b1, tip, b2])


def draw_update(cv):
    globe(cv, 14, 14, 12)
    if cv.small:
        arrow = arrow_arc(cv, 17, 17, 11, 100, 0, 4, 6)
        halo(cv, arrow)
        cv.fill(arrow, rgb('109010'))
        return
    arrow = arrow_arc(cv, 17.5, 17.5, 10.5, 105, -8, 4.2, 5.6)
    halo(cv, arrow)
    outlined(cv, arrow, GREEN, (1, 0.2))


def draw_exit(cv):
    if cv.small:
        outlined(cv, cv.rect(2, 2, 20, 30), (rgb('c08040'), rgb('6a3a10'), WOOD[2]))
        cv.fill(cv.rect(4, 4, 18, 30), rgb('202030'))
        door = cv.poly([(4, 4), (12, 6), (12, 32), (4, 30)])
        outlined(cv, door, WOOD)
        arrow = cv.poly([(14, 14), (22, 14), (22, 8), (31, 17), (22, 26), (22, 20), (14, 20)])
        outlined(cv, arrow, GREEN, (0.3, 1))
        return
    outlined(cv, cv.rect(3, 3, 19, 30), (rgb('c08040'), rgb('6a3a10'), WOOD[2]))
    cv.fill(cv.rect(5, 5, 17, 30), rgb('202030'))
    door = cv.poly([(5, 5), (12.5, 7), (12.5, 31.5), (5, 30)])
    inner = outlined(cv, door, WOOD)
    rim_light(cv, inner, rgb('ffd090'))
    cv.fill(cv.circle(11, 18.5, 1.1), GOLD[2])
    arrow = cv.poly([(14, 14.5), (22, 14.5), (22, 9.5), (30.5, 17.5), (22, 25.5), (22, 20.5), (14, 20.5)])
    outlined(cv, arrow, GREEN, (0.3, 1))


def draw_options(cv):
    if cv.small:
        big = gear(cv, 14, 14, 13, 9.5, 8, 4, 22.5)
        outlined(cv, big, STEEL)
        small = gear(cv, 25, 25, 7, 4.8, 6, 2)
        halo(cv, small)
        outlined(cv, small, GOLD)
        return
    big = gear(cv, 13, 13, 12.5, 9.5, 8, 3.8, 22.5)
    inner = outlined(cv, big, STEEL)
    rim_light(cv, inner, WHITE)
    small = gear(cv, 23.5, 23.5, 7.5, 5.6, 7, 2.2)
    halo(cv, small)
    outlined(cv, small, GOLD)


def draw_fame(cv):
    if cv.small:
        handles = cv.line(arc_points(8, 9, 4, 4, 100, 260, 8), 2.6) | cv.line(arc_points(24, 9, 4, 4, -80, 80, 8), 2.6)
        cv.fill(handles, GOLD[2])
        cup = cv.poly([(6, 2), (26, 2)] + arc_points(16, 6, 10, 11, 0, 180, 16)[1:-1])
        outlined(cv, cup, GOLD, (1, 0.4))
        outlined(cv, cv.rect(14, 16, 18, 24), GOLD, (1, 0))
        outlined(cv, cv.rect(8, 24, 24, 30), (rgb('b07040'), rgb('6a3010'), rgb('2a1000')))
        return
    handles = (cv.line(arc_points(7.5, 9.5, 4.3, 4.3, 100, 262, 10), 2.6)
               | cv.line(arc_points(24.5, 9.5, 4.3, 4.3, -82, 80, 10), 2.6))
    cv.fill(handles, GOLD[2])
    cv.fill(cv.shrink(handles, cv.px * 0.8), rgb('e8b820'))
    cup = cv.poly([(7, 3), (25, 3)] + arc_points(16, 7.5, 9, 10.5, 0, 180, 16)[1:-1])
    stem = cv.poly([(14.5, 17), (17.5, 17), (18.5, 23), (13.5, 23)])
    outlined(cv, stem, GOLD, (1, 0))
    outlined(cv, cv.rrect(9, 23, 23, 30, 1), (rgb('b07040'), rgb('6a3010'), rgb('2a1000')))
    cv.fill(cv.rect(12, 25, 20, 28), rgb('f0d060'))
    inner = outlined(cv, cup, GOLD, (1, 0.4))
    cv.fill(cv.rect(10, 4, 12.5, 13) & inner, alpha(WHITE, 0.65))
    cv.fill(cv.rect(6, 3, 26, 5) & inner, rgb('fff8c0'))


def draw_new(cv):
    game_fan(cv)
    if cv.small:
        bitmap(cv, SMALL_SPARKLE, 18, 0, rgb('c08000'))
        bitmap(cv, SMALL_SPARKLE_CORE, 18, 0, rgb('ffff60'))
        return
    sp = cv.poly(star_points(25.5, 6.5, 6.5, 1.9, 4))
    halo(cv, sp)
    outlined(cv, sp, (rgb('ffffa0'), rgb('f0c000'), rgb('8a5a00')))


def draw_quit(cv):
    game_fan(cv)
    if cv.small:
        badge(cv, 24, 24, 8, RED, 'cross')
    else:
        badge(cv, 23.5, 23.5, 7.5, RED, 'cross')


def draw_rules(cv):
    if cv.small:
        cover = cv.poly([(0, 8), (16, 10), (32, 8), (32, 28), (16, 30), (0, 28)])
        outlined(cv, cover, (rgb('5a8ae8'), rgb('1c48b0'), BLUE[2]))
        left = cv.rect(2, 4, 16, 26)
        right = cv.rect(16, 4, 30, 26)
        for page in (left, right):
            outlined(cv, page, PAPER)
        for y in (9, 13, 17, 21):
            cv.fill(cv.rect(5, y - 1, 13, y + 1) | cv.rect(19, y - 1, 27, y + 1), LINE)
        return
    cover = cv.poly([(1, 9), (16, 11.5), (31, 9), (31, 27), (16, 29.5), (1, 27)])
    outlined(cv, cover, (rgb('5a8ae8'), rgb('1c48b0'), BLUE[2]))
    left = cv.poly([(3, 6), (9, 5.5), (15.5, 8), (15.5, 27), (9, 25), (3, 25.5)])
    right = cv.poly([(16.5, 8), (23, 5.5), (29, 6), (29, 25.5), (23, 25), (16.5, 27)])
    for page in (left, right):
        outlined(cv, page, PAPER)
    lines = None
    for i in range(5):
        y = 10.5 + i * 3
        a = cv.line([(5.5, y - 0.9), (13.5, y + 0.3)], 1.0)
        b = cv.line([(18.5, y + 0.3), (26.5, y - 0.9)], 1.0)
        lines = a | b if lines is None else lines | a | b
    cv.fill(lines & (left | right), LINE)


def draw_save(cv):
    if cv.small:
        body = cv.poly([(2, 2), (26, 2), (30, 6), (30, 30), (2, 30)])
        outlined(cv, body, (rgb('6a9af0'), rgb('1c48b0'), BLUE[2]))
        outlined(cv, cv.rect(8, 2, 24, 12), STEEL)
        cv.fill(cv.rect(18, 4, 22, 10), STEEL[2])
        outlined(cv, cv.rect(6, 16, 26, 30), PAPER)
        cv.fill(cv.rect(10, 21, 22, 23), LINE)
        return
    body = cv.poly([(3, 3), (26, 3), (29, 6), (29, 29), (3, 29)])
    inner = outlined(cv, body, (rgb('6a9af0'), rgb('1c48b0'), BLUE[2]))
    rim_light(cv, inner, rgb('a6caf0'))
    outlined(cv, cv.rect(9, 3, 23, 12), STEEL)
    cv.fill(cv.rect(18, 5, 21, 10), STEEL[2])
    outlined(cv, cv.rect(7, 16, 25, 29), PAPER)
    for y in (19.5, 22.5, 25.5):
        cv.fill(cv.rect(9.5, y - 0.5, 22.5, y + 0.5), LINE)


def arrow_pointer(cv, x, y, s):
    """The mouse pointer with its tip at (x, y), s units tall."""
    k = s / 16.0
    pts = [(0, 0), (0, 16), (4, 12.5), (6.8, 18), (9.2, 17), (6.5, 11.6), (11.5, 11.6)]
    shape = cv.poly([(x + px * k, y + py * k) for px, py in pts])
    cv.fill(shape, BLACK)
    cv.fill(cv.shrink(shape, cv.px), WHITE)


def draw_select(cv):
    if cv.small:
        outlined(cv, cv.rect(0, 2, 24, 30), PAPER)
        for i, (suit, y) in enumerate((('spade', 8), ('heart', 16), ('club', 24))):
            if i == 1:
                cv.fill(cv.rect(2, y - 4, 22, y + 4), rgb('2a5ad0'))
            col = WHITE if i == 1 else (CARD_RED if suit == 'heart' else INK)
            cv.fill(cv.rect(4, y - 2, 8, y + 2), col)
            cv.fill(cv.rect(10, y - 1, 20, y + 1), WHITE if i == 1 else LINE)
        arrow_pointer(cv, 18, 12, 19)
        return
    outlined(cv, cv.rect(1, 2, 25, 29), PAPER)
    for i, (suit, y) in enumerate((('spade', 7.5), ('heart', 15.5), ('club', 23.5))):
        if i == 1:
            cv.fill(cv.rect(2, y - 4, 24, y + 4), rgb('2a5ad0'))
        col = WHITE if i == 1 else suit_colour(suit)
        cv.fill(suit_shape(cv, suit, 7, y, 7), col)
        cv.fill(cv.rect(12, y - 0.5, 22, y + 0.5), WHITE if i == 1 else LINE)
    arrow_pointer(cv, 17.5, 13, 14.5)


SHIRT_BLUE = (rgb('a6caf0'), rgb('2860d0'), rgb('082888'))
SHIRT_GREEN = (rgb('b0ec70'), rgb('20a020'), rgb('0a4a0a'))
SHIRT_ORANGE = (rgb('ffd080'), rgb('e07010'), rgb('6a2a00'))


def draw_chlogin(cv):
    if cv.small:
        person(cv, 11, 1, 24, SHIRT_BLUE)
        pen = cv.line([(20, 28), (29, 19)], 6)
        halo(cv, pen)
        outlined(cv, pen, (rgb('fff090'), rgb('e8a000'), rgb('6a4000')))
        cv.fill(cv.rect(16, 28, 20, 32) - cv.rect(18, 28, 20, 30), INK)
        return
    person(cv, 12.5, 2, 25, SHIRT_BLUE)
    pencil(cv, 15, 30, 30.5, 14.5, 5.4)


def draw_message(cv):
    ramp = (WHITE, rgb('fff0b0'), rgb('8a6a10'))
    if cv.small:
        balloon = cv.rrect(0, 2, 32, 22, 6) | cv.poly([(6, 18), (16, 18), (4, 30)])
        outlined(cv, balloon, ramp)
        cv.fill(cv.rect(6, 9, 26, 11) | cv.rect(6, 13, 20, 15), rgb('9a8050'))
        return
    balloon = cv.rrect(2, 3, 30, 22, 7) | cv.poly([(8, 19), (15.5, 19), (5.5, 29.5)])
    inner = outlined(cv, balloon, ramp)
    rim_light(cv, inner, WHITE)
    cv.fill(cv.rect(8, 9, 24, 10) | cv.rect(8, 12, 24, 13) | cv.rect(8, 15, 19, 16), rgb('9a8050'))


def monitor(cv):
    plastic = (rgb('f8f4ec'), rgb('c0bcb0'), rgb('4a4a44'))
    if cv.small:
        outlined(cv, cv.rect(0, 2, 28, 22), plastic)
        cv.fill(cv.rect(2, 4, 26, 18), rgb('2a3448'))
        si = cv.rect(4, 6, 24, 16)
        cv.fill(si, cv.shade(si, [(0, rgb('a0d0ff')), (1, rgb('2050c0'))]))
        outlined(cv, cv.rect(10, 22, 18, 26), plastic)
        outlined(cv, cv.rect(4, 26, 24, 30), plastic)
        return
    inner = outlined(cv, cv.rrect(2, 3, 28, 22, 1.5), plastic)
    rim_light(cv, inner, WHITE)
    screen = cv.rect(5, 6, 25, 19)
    cv.fill(screen, rgb('2a3448'))
    si = cv.shrink(screen, cv.px)
    cv.fill(si, cv.shade(si, [(0, rgb('a0d0ff')), (1, rgb('2050c0'))]))
    cv.fill(cv.poly([(6, 7), (15, 7), (6, 13)]), alpha(WHITE, 0.35))
    outlined(cv, cv.rect(12, 22, 18, 25), plastic)
    outlined(cv, cv.rrect(7, 25, 23, 29, 1.2), plastic)


def draw_addcomp(cv):
    monitor(cv)
    if cv.small:
        badge(cv, 24, 24, 8, GREEN, 'plus')
    else:
        badge(cv, 24, 23.5, 7.5, GREEN, 'plus')


def draw_join(cv):
    if cv.small:
        globe(cv, 20, 12, 12)
        person(cv, 10, 9, 24, SHIRT_GREEN)
        return
    globe(cv, 19, 12, 11)
    person(cv, 9.5, 11, 20, SHIRT_GREEN)
    person(cv, 22, 14, 17.5, SHIRT_ORANGE)


def draw_login(cv):
    with cv.rotated(-45, 16, 16):
        if cv.small:
            bow = cv.circle(8, 16, 7.5) - cv.circle(6, 16, 2.5)
            key = bow | cv.rect(14, 13, 30, 19) | cv.rect(22, 19, 26, 24) | cv.rect(27, 19, 30, 23)
        else:
            bow = cv.circle(8.5, 16, 7.2) - cv.circle(6.3, 16, 2.2)
            key = bow | cv.rect(14, 13.8, 30, 18.2) | cv.rect(21.5, 18, 24.5, 22.5) | cv.rect(26.5, 18, 29.5, 21.5)
    inner = outlined(cv, key, GOLD)
    if not cv.small:
        rim_light(cv, inner, rgb('fff8c0'))


def draw_quitonline(cv):
    if cv.small:
        globe(cv, 13, 13, 12)
        badge(cv, 24, 24, 8, RED, 'cross')
    else:
        globe(cv, 14, 14, 12)
        badge(cv, 23.5, 23.5, 7.5, RED, 'cross')


def draw_vantrel(cv):
    """The program's emblem: a blue-backed card and the ace of hearts."""
    if cv.small:
        # upright cards drawn to the pixel: a turned fan blurs at this size
        card(cv, 9, 13, 18, 26, suit='back')
        cv.fill(cv.rect(10, 8, 12, 26), alpha(BLACK, 0.25))
        card(cv, 22, 19, 20, 26, suit=None)
        bitmap(cv, SMALL_HEART, 18, 14, CARD_RED)
        return
    cv.fill(cv.ellipse(16.5, 30.2, 11, 1.6), alpha(BLACK, 0.2))
    fan_in_box(cv, ('back', 'heart'), 16, 22, 30, 6, (1, 1.5, 31, 30.5), 0.12)


TOOLBAR = [
    ('about', draw_about), ('help', draw_help), ('homepage', draw_home), ('support', draw_support),
    ('update', draw_update), ('exit', draw_exit), ('options', draw_options), ('halloffame', draw_fame),
    ('newgame', draw_new), ('quitgame', draw_quit), ('rules', draw_rules), ('savegame', draw_save),
    ('selectgame', draw_select), ('changelogin', draw_chlogin), ('message', draw_message),
    ('addcomputer', draw_addcomp), ('joinonline', draw_join), ('enterlogin', draw_login),
    ('quitonline', draw_quitonline),
]
PROGRAM = ('vantrel', draw_vantrel)
