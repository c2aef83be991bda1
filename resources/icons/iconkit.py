"""A small anti-aliasing rasteriser and .ico/.png writer, standard library only.

Pictures are drawn in a 32 x 32 unit square whatever the output size. Every
pixel is split into SS x SS samples; a shape is a Region (per sample row, a
sorted list of covered [x0, x1) sample runs), so union, difference, growing
and shrinking work on any shape, and outlines are simply a shape minus the
same shape shrunk. Painting writes premultiplied colour into the samples; the
pixel is the mean of its samples.
"""

import math
import struct
import zlib

SS = 8  # samples per pixel along each axis


# ---------------------------------------------------------------- colours

def rgb(hexstr, a=1.0):
    h = hexstr.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(c1, c2, t):
    """c1 moved towards c2 by t (0..1)."""
    a1 = c1[3] if len(c1) > 3 else 1.0
    a2 = c2[3] if len(c2) > 3 else 1.0
    return (c1[0] + (c2[0] - c1[0]) * t, c1[1] + (c2[1] - c1[1]) * t,
            c1[2] + (c2[2] - c1[2]) * t, a1 + (a2 - a1) * t)


WHITE = (255, 255, 255, 1.0)
BLACK = (0, 0, 0, 1.0)


def alpha(c, a):
    return (c[0], c[1], c[2], a)


# ---------------------------------------------------------------- regions

def _merge(runs):
    runs.sort()
    out = []
    for a, b in runs:
        if b <= a:
            continue
        if out and a <= out[-1][1]:
            if b > out[-1][1]:
                out[-1][1] = b
        else:
            out.append([a, b])
    return [(a, b) for a, b in out]


def _intersect(r1, r2):
    out = []
    i = j = 0
    while i < len(r1) and j < len(r2):
        a = max(r1[i][0], r2[j][0])
        b = min(r1[i][1], r2[j][1])
        if a < b:
            out.append((a, b))
        if r1[i][1] < r2[j][1]:
            i += 1
        else:
            j += 1
    return out


def _subtract(r1, r2):
    out = []
    j = 0
    for a, b in r1:
        while j < len(r2) and r2[j][1] <= a:
            j += 1
        k = j
        cur = a
        while k < len(r2) and r2[k][0] < b:
            if r2[k][0] > cur:
                out.append((cur, r2[k][0]))
            cur = max(cur, r2[k][1])
            k += 1
        if cur < b:
            out.append((cur, b))
    return out


class Region:
    """Covered samples of an n x n sample grid, as runs per row."""

    def __init__(self, n, rows=None):
        self.n = n
        self.rows = rows if rows is not None else {}

    def __or__(self, o):
        rows = dict(self.rows)
        for y, r in o.rows.items():
            rows[y] = _merge(list(rows.get(y, [])) + list(r)) if y in rows else r
        return Region(self.n, rows)

    def __and__(self, o):
        rows = {}
        for y, r in self.rows.items():
            if y in o.rows:
                x = _intersect(r, o.rows[y])
                if x:
                    rows[y] = x
        return Region(self.n, rows)

    def __sub__(self, o):
        rows = {}
        for y, r in self.rows.items():
            x = _subtract(r, o.rows[y]) if y in o.rows else r
            if x:
                rows[y] = x
        return Region(self.n, rows)

    def grow(self, d):
        """Minkowski sum with a disc of radius d samples."""
        if d <= 0:
            return self
        R = int(math.floor(d))
        acc = {}
        for y, runs in self.rows.items():
            for dy in range(-R, R + 1):
                yy = y + dy
                if yy < 0 or yy >= self.n:
                    continue
                hw = math.sqrt(max(0.0, d * d - dy * dy))
                hwi = int(round(hw))
                lst = acc.setdefault(yy, [])
                for a, b in runs:
                    lst.append((max(0, a - hwi), min(self.n, b + hwi)))
        return Region(self.n, {y: _merge(r) for y, r in acc.items()})

    def shrink(self, d):
        """Samples at least d samples inside the shape (the grid's edge counts
        as outside)."""
        if d <= 0:
            return self
        n = self.n
        R = int(math.ceil(d))
        full = Region(n, {y: [(0, n)] for y in range(n)})
        frame = Region(n, {y: ([(0, n)] if y < R or y >= n - R else [(0, R), (n - R, n)])
                           for y in range(n)})
        return self - (full - self).grow(d) - frame

    def offset(self, dx, dy):
        rows = {}
        for y, r in self.rows.items():
            yy = y + dy
            if 0 <= yy < self.n:
                rr = [(max(0, a + dx), min(self.n, b + dx)) for a, b in r]
                rr = [(a, b) for a, b in rr if a < b]
                if rr:
                    rows[yy] = rr
        return Region(self.n, rows)

    def bbox(self):
        if not self.rows:
            return None
        ys = list(self.rows)
        x0 = min(r[0][0] for r in self.rows.values())
        x1 = max(r[-1][1] for r in self.rows.values())
        return x0, min(ys), x1, max(ys) + 1


def poly_region(n, pts):
    """Non-zero fill of a closed polygon given in sample coordinates."""
    if len(pts) < 3:
        return Region(n)
    edges = []
    m = len(pts)
    for i in range(m):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % m]
        if ay == by:
            continue
        w = 1 if by > ay else -1
        if ay > by:
            ax, ay, bx, by = bx, by, ax, ay
        edges.append((ay, by, ax, (bx - ax) / (by - ay), w))
    if not edges:
        return Region(n)
    ymin = min(e[0] for e in edges)
    ymax = max(e[1] for e in edges)
    y0 = max(0, int(math.floor(ymin - 0.5)))
    y1 = min(n - 1, int(math.ceil(ymax + 0.5)))
    rows = {}
    for y in range(y0, y1 + 1):
        yc = y + 0.5
        xs = []
        for ay, by, ax, slope, w in edges:
            if ay <= yc < by:
                xs.append((ax + (yc - ay) * slope, w))
        if not xs:
            continue
        xs.sort()
        wind = 0
        runs = []
        start = None
        for x, w in xs:
            before = wind
            wind += w
            if before == 0 and wind != 0:
                start = x
            elif before != 0 and wind == 0:
                a = max(0, int(math.ceil(start - 0.5)))
                b = min(n, int(math.ceil(x - 0.5)))
                if a < b:
                    runs.append((a, b))
        if runs:
            rows[y] = _merge(runs)
    return Region(n, rows)


# ---------------------------------------------------------------- geometry

def arc_points(cx, cy, rx, ry, a0, a1, steps=None):
    """Points along an ellipse arc, angles in degrees, y pointing down,
    0 degrees = east, 90 = south."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 6))
    pts = []
    for i in range(steps + 1):
        t = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
    return pts


def rrect_points(x0, y0, x1, y1, r):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    if r <= 0:
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pts = []
    pts += arc_points(x1 - r, y0 + r, r, r, -90, 0, 6)
    pts += arc_points(x1 - r, y1 - r, r, r, 0, 90, 6)
    pts += arc_points(x0 + r, y1 - r, r, r, 90, 180, 6)
    pts += arc_points(x0 + r, y0 + r, r, r, 180, 270, 6)
    return pts


class Affine:
    def __init__(self, a=1.0, b=0.0, c=0.0, d=1.0, e=0.0, f=0.0):
        # x' = a x + c y + e ; y' = b x + d y + f
        self.m = (a, b, c, d, e, f)

    def __mul__(self, o):
        a, b, c, d, e, f = self.m
        A, B, C, D, E, F = o.m
        return Affine(a * A + c * B, b * A + d * B, a * C + c * D, b * C + d * D,
                      a * E + c * F + e, b * E + d * F + f)

    def apply(self, x, y):
        a, b, c, d, e, f = self.m
        return a * x + c * y + e, b * x + d * y + f

    @staticmethod
    def translate(x, y):
        return Affine(1, 0, 0, 1, x, y)

    @staticmethod
    def scale(sx, sy=None):
        return Affine(sx, 0, 0, sx if sy is None else sy, 0, 0)

    @staticmethod
    def rotate(deg, cx=0.0, cy=0.0):
        t = math.radians(deg)
        co, si = math.cos(t), math.sin(t)
        return Affine.translate(cx, cy) * Affine(co, si, -si, co, 0, 0) * Affine.translate(-cx, -cy)


# ---------------------------------------------------------------- canvas

class Canvas:
    """An icon of `size` pixels drawn in 32 x 32 units."""

    def __init__(self, size):
        self.size = size
        self.n = size * SS
        self.unit = self.n / 32.0       # samples per unit
        self.px = 32.0 / size           # units per output pixel
        self.small = size <= 16
        N = self.n * self.n
        self.R = [0.0] * N
        self.G = [0.0] * N
        self.B = [0.0] * N
        self.A = [0.0] * N
        self._tf = [Affine()]

    # transforms -------------------------------------------------------
    class _Push:
        def __init__(self, cv, tf):
            self.cv, self.tf = cv, tf

        def __enter__(self):
            self.cv._tf.append(self.cv._tf[-1] * self.tf)

        def __exit__(self, *exc):
            self.cv._tf.pop()

    def transform(self, tf):
        return Canvas._Push(self, tf)

    def rotated(self, deg, cx, cy):
        return self.transform(Affine.rotate(deg, cx, cy))

    def _dev(self, pts):
        tf = self._tf[-1]
        u = self.unit
        out = []
        for x, y in pts:
            X, Y = tf.apply(x, y)
            out.append((X * u, Y * u))
        return out

    def to_samples(self, d):
        """A length in units as samples (transform scale included)."""
        a, b, c, d2 = self._tf[-1].m[:4]
        s = math.sqrt(abs(a * d2 - b * c))
        return d * s * self.unit

    # shapes ------------------------------------------------------------
    def poly(self, pts):
        return poly_region(self.n, self._dev(pts))

    def rect(self, x0, y0, x1, y1):
        return self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

    def rrect(self, x0, y0, x1, y1, r):
        return self.poly(rrect_points(x0, y0, x1, y1, r))

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        steps = max(24, int(max(rx, ry) * 8))
        return self.poly(arc_points(cx, cy, rx, ry, 0, 360, steps)[:-1])

    def circle(self, cx, cy, r):
        return self.ellipse(cx, cy, r, r)

    def line(self, pts, width):
        """A polyline of the given width with round joins and caps."""
        dev = self._dev(pts)
        thin = 0.6
        reg = Region(self.n)
        for (ax, ay), (bx, by) in zip(dev, dev[1:]):
            dx, dy = bx - ax, by - ay
            L = math.hypot(dx, dy) or 1.0
            nx, ny = -dy / L * thin, dx / L * thin
            reg = reg | poly_region(self.n, [(ax + nx, ay + ny), (bx + nx, by + ny),
                                             (bx - nx, by - ny), (ax - nx, ay - ny)])
        for x, y in dev:
            reg = reg | poly_region(self.n, [(x - thin, y - thin), (x + thin, y - thin),
                                             (x + thin, y + thin), (x - thin, y + thin)])
        return reg.grow(max(0.0, self.to_samples(width) / 2 - thin))

    def grow(self, reg, d):
        return reg.grow(d * self.unit)

    def shrink(self, reg, d):
        return reg.shrink(d * self.unit)

    def offset(self, reg, dx, dy):
        return reg.offset(int(round(dx * self.unit)), int(round(dy * self.unit)))

    # painting ------------------------------------------------------------
    def fill(self, reg, paint):
        n = self.n
        R, G, B, A = self.R, self.G, self.B, self.A
        if isinstance(paint, tuple):
            r, g, b = paint[0] / 255.0, paint[1] / 255.0, paint[2] / 255.0
            a = paint[3] if len(paint) > 3 else 1.0
            if a >= 1.0:
                for y, runs in reg.rows.items():
                    base = y * n
                    for x0, x1 in runs:
                        k = x1 - x0
                        R[base + x0:base + x1] = [r] * k
                        G[base + x0:base + x1] = [g] * k
                        B[base + x0:base + x1] = [b] * k
                        A[base + x0:base + x1] = [1.0] * k
            else:
                ra, ga, ba, ia = r * a, g * a, b * a, 1.0 - a
                for y, runs in reg.rows.items():
                    base = y * n
                    for x0, x1 in runs:
                        for i in range(base + x0, base + x1):
                            R[i] = ra + R[i] * ia
                            G[i] = ga + G[i] * ia
                            B[i] = ba + B[i] * ia
                            A[i] = a + A[i] * ia
            return
        paint.paint(self, reg)

    def shade(self, reg, stops, direction=(0.35, 1.0)):
        """A gradient across the region's own extent along `direction`."""
        bb = reg.bbox()
        if bb is None:
            return Linear(0, 0, 1, 1, stops)
        x0, y0, x1, y1 = bb
        dx, dy = direction
        L = math.hypot(dx, dy)
        dx, dy = dx / L, dy / L
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        half = abs(dx) * (x1 - x0) / 2 + abs(dy) * (y1 - y0) / 2
        return Linear(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half, stops)

    def radial(self, cx, cy, r, stops):
        return Radial(self, cx, cy, r, stops)

    # output --------------------------------------------------------------
    def pixels(self):
        """Straight-alpha (r, g, b, a) tuples, 0..255, row by row, top first."""
        out = []
        n, s, size = self.n, SS, self.size
        area = float(s * s)
        R, G, B, A = self.R, self.G, self.B, self.A
        for py in range(size):
            for px in range(size):
                sr = sg = sb = sa = 0.0
                for sy in range(py * s, py * s + s):
                    i0 = sy * n + px * s
                    sr += sum(R[i0:i0 + s])
                    sg += sum(G[i0:i0 + s])
                    sb += sum(B[i0:i0 + s])
                    sa += sum(A[i0:i0 + s])
                a = sa / area
                if a <= 0.0:
                    out.append((0, 0, 0, 0))
                else:
                    out.append((min(255, int(round(sr / sa * 255))), min(255, int(round(sg / sa * 255))),
                                min(255, int(round(sb / sa * 255))), min(255, int(round(a * 255)))))
        return out


def _lut(stops, size=256):
    stops = [(t, c if len(c) > 3 else (c[0], c[1], c[2], 1.0)) for t, c in stops]
    lut = []
    for i in range(size):
        t = i / (size - 1)
        if t <= stops[0][0]:
            c = stops[0][1]
        elif t >= stops[-1][0]:
            c = stops[-1][1]
        else:
            for (ta, ca), (tb, cb) in zip(stops, stops[1:]):
                if ta <= t <= tb:
                    c = mix(ca, cb, (t - ta) / ((tb - ta) or 1.0))
                    break
        lut.append((c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3]))
    return lut


class _Gradient:
    def paint(self, cv, reg):
        n = cv.n
        R, G, B, A = cv.R, cv.G, cv.B, cv.A
        lut = self.lut
        for y, runs in reg.rows.items():
            base = y * n
            for x0, x1 in runs:
                ts = self.ts(y + 0.5, x0, x1)
                for i, t in zip(range(base + x0, base + x1), ts):
                    k = 0 if t <= 0 else (255 if t >= 1 else int(t * 255))
                    r, g, b, a = lut[k]
                    if a >= 1.0:
                        R[i], G[i], B[i], A[i] = r, g, b, 1.0
                    else:
                        ia = 1.0 - a
                        R[i] = r * a + R[i] * ia
                        G[i] = g * a + G[i] * ia
                        B[i] = b * a + B[i] * ia
                        A[i] = a + A[i] * ia


class Linear(_Gradient):
    """From stop 0 at (X0, Y0) to stop 1 at (X1, Y1), in samples."""

    def __init__(self, X0, Y0, X1, Y1, stops):
        dx, dy = X1 - X0, Y1 - Y0
        L2 = dx * dx + dy * dy or 1.0
        self.X0, self.Y0, self.dx, self.dy = X0, Y0, dx / L2, dy / L2
        self.lut = _lut(stops)

    def ts(self, yc, x0, x1):
        base = (yc - self.Y0) * self.dy - self.X0 * self.dx
        dx = self.dx
        return [base + (x + 0.5) * dx for x in range(x0, x1)]


class Radial(_Gradient):
    def __init__(self, cv, cx, cy, r, stops):
        (X, Y), = cv._dev([(cx, cy)])
        self.X, self.Y, self.r = X, Y, cv.to_samples(r)
        self.lut = _lut(stops)

    def ts(self, yc, x0, x1):
        dy2 = (yc - self.Y) ** 2
        X, r = self.X, self.r
        return [math.sqrt((x + 0.5 - X) ** 2 + dy2) / r for x in range(x0, x1)]


# ---------------------------------------------------------------- files

def write_png(path, width, height, rgba_rows):
    """rgba_rows: list of rows, each a list of (r, g, b, a) 0..255."""
    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def _and_mask(size, opaque):
    """1 bit per pixel, bottom-up rows padded to 32 bits; 1 = transparent."""
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(stride)
        for x in range(size):
            if not opaque[y * size + x]:
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def _bih(size, bits, colours):
    stride = ((size * bits + 31) // 32) * 4
    mstride = ((size + 31) // 32) * 4
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0,
                       stride * size + mstride * size, 0, 0, colours, 0)


def dib32(size, px, opaque):
    data = bytearray(_bih(size, 32, 0))
    for y in range(size - 1, -1, -1):
        for x in range(size):
            i = y * size + x
            r, g, b, a = px[i]
            if not opaque[i]:
                data += b'\0\0\0\0'
            else:
                data += bytes((b, g, r, a))
    data += _and_mask(size, opaque)
    return bytes(data)


def dib8(size, px, opaque, palette):
    """An 8-bit paletted image; `palette` is a list of up to 256 (r, g, b)."""
    pal = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    data = bytearray(_bih(size, 8, 256))
    for r, g, b in pal:
        data += bytes((b, g, r, 0))
    cache = {}
    stride = ((size * 8 + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        row = bytearray(stride)
        for x in range(size):
            i = y * size + x
            if opaque[i]:
                c = px[i][:3]
                k = cache.get(c)
                if k is None:
                    k = min(range(len(palette)), key=lambda j: (palette[j][0] - c[0]) ** 2 * 3
                            + (palette[j][1] - c[1]) ** 2 * 4 + (palette[j][2] - c[2]) ** 2 * 2)
                    cache[c] = k
                row[x] = k
        data += row
    data += _and_mask(size, opaque)
    return bytes(data)


def write_ico(path, images):
    """images: list of (size, bits, dib bytes)."""
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    body = b''
    for size, bits, dib in images:
        entries += struct.pack('<BBBBHHII', size & 0xff, size & 0xff, 0, 0, 1, bits, len(dib), offset)
        offset += len(dib)
        body += dib
    with open(path, 'wb') as f:
        f.write(head + entries + body)


def median_cut(colours, limit=256):
    """A palette of at most `limit` colours for a list of (r, g, b)."""
    uniq = {}
    for c in colours:
        uniq[c] = uniq.get(c, 0) + 1
    if len(uniq) <= limit:
        return list(uniq)
    boxes = [list(uniq.items())]
    while len(boxes) < limit:
        best = None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            s = max(spans)
            if best is None or s > best[0]:
                best = (s, i, spans.index(s))
        if best is None or best[0] == 0:
            break
        _, i, k = best
        box = sorted(boxes.pop(i), key=lambda c: c[0][k])
        total = sum(w for _, w in box)
        acc = 0
        cut = 1
        for j, (_, w) in enumerate(box):
            acc += w
            if acc * 2 >= total:
                cut = max(1, min(len(box) - 1, j + 1))
                break
        boxes += [box[:cut], box[cut:]]
    pal = []
    for box in boxes:
        tw = sum(w for _, w in box)
        pal.append(tuple(int(round(sum(c[k] * w for c, w in box) / tw)) for k in range(3)))
    return pal
