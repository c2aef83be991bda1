/*
 * Draws shapes and text, given in card units, on an oversized 32-bit bitmap, then sums blocks of
 * its pixels into a smaller image, which gives smooth edges. Shapes become lists of points that
 * pass through the current transform xf_, then through the scale sx_, sy_, and end as GDI
 * polygons, polylines or a clip region. Clearing, the rotated copy and the final summing work on
 * the bitmap memory directly, so they flush GDI first and ignore both transform and clip. A clip
 * stays in force until it is replaced or removed.
 */
#include "CardCanvas.h"

#include "CardImage.h"

#include <algorithm>
#include <cmath>

namespace CardArt {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Largest card we agree to draw; beyond that the buffers get silly.
constexpr int kMaxSide = 2048;

// Supersampling factor per axis, chosen by the longer side so that small cards get more samples. A
// 200 x 300 card gets 3 and is drawn at 600 x 900; a side of 801 or more is drawn at its real
// size.
int FactorFor(int width, int height)
{
    const int side = std::max(width, height);
    if (side <= 200) return 4;
    if (side <= 400) return 3;
    if (side <= 800) return 2;
    return 1;
}

// DIB pixels are 0x00RRGGBB, COLORREF is 0x00BBGGRR.
inline DWORD ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Owns one GDI handle and deletes it at scope end. Declare it before the Selection that uses it:
// destructors run in reverse, so the handle is out of the DC before it is deleted.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ h) : h_(h) {}
    ~GdiObject()
    {
        if (h_) DeleteObject(h_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ Get() const { return h_; }

private:
    HGDIOBJ h_;
};

// Selects an object for the length of a scope and puts the former one back. A null object leaves
// the DC as it was.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
    ~Selection()
    {
        if (old_) SelectObject(dc_, old_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// Hairlines get a cosmetic pen: Wine draws one-pixel geometric pens some
// hundred times slower, and at that width the caps make no difference.
HPEN MakePen(COLORREF color, double width)
{
    const long w = std::lround(width);
    // The width is in device pixels and already rounded, so 1.4 still takes the cheap pen while
    // 1.5 becomes a geometric pen of 2.
    if (w <= 1) return CreatePen(PS_SOLID, 1, color);
    LOGBRUSH lb = {BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, DWORD(w), &lb, 0, nullptr);
}

}  // namespace

// Order matters. Shifting by (10, 0) and then rotating by 90 degrees gives e = 0 and f = 10, so
// the origin lands on (0, 10); the other way round it would land on (10, 0).
Affine Affine::Then(const Affine& o) const
{
    // o applied to the result of this
    Affine r;
    r.a = o.a * a + o.c * b;
    r.b = o.b * a + o.d * b;
    r.c = o.a * c + o.c * d;
    r.d = o.b * c + o.d * d;
    r.e = o.a * e + o.c * f + o.e;
    r.f = o.b * e + o.d * f + o.f;
    return r;
}

// Turns about the origin of the coordinates, not the middle of a shape. To turn about another
// point, chain a shift to the origin, this, and the shift back with Then.
Affine Affine::Rotate(double radians)
{
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

void AddCubic(Path& path, Pt p0, Pt c1, Pt c2, Pt p3, int steps)
{
    // The start point is added only to an empty path, so consecutive curves share their joint
    // without a duplicate. On a path with points, p0 should equal the last one, or the join gets a
    // stray straight segment.
    if (path.empty()) path.push_back(p0);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        // Bernstein weights, which add up to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. The
        // last step has t = 1 and lands exactly on p3.
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        path.push_back({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p3.x, w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p3.y});
    }
}

// The first point is not repeated at the end, so stroking the result needs closed set; filling
// closes it anyway.
Path EllipsePath(double cx, double cy, double rx, double ry, int steps)
{
    if (steps <= 0) steps = 64;
    Path p;
    p.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * kPi * i / steps;
        p.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
    return p;
}

Path RoundRectPath(double x0, double y0, double x1, double y1, double r)
{
    // Limits the radius to half the shorter side so that arcs can't overlap: a 10 x 4 box asked
    // for 5 gets 2. Negative radii become 0.
    r = std::max(0.0, std::min(r, std::min(x1 - x0, y1 - y0) / 2));
    Path p;
    const int q = 10;
    // Arc centres in the order top right, bottom right, bottom left, top left. It must match the
    // angles below, where corner k starts at -90 + 90k degrees; the straight sides come from
    // joining one arc's end to the next one's start.
    const double cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r};
    const double cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= q; ++i) {
            const double t = kPi * (-0.5 + 0.5 * k) + (kPi / 2) * i / q;
            p.push_back({cx[k] + r * std::cos(t), cy[k] + r * std::sin(t)});
        }
    }
    return p;
}

Path Transformed(const Path& path, const Affine& t)
{
    Path out;
    out.reserve(path.size());
    for (const Pt& p : path) out.push_back(t.Apply(p));
    return out;
}

CardCanvas::CardCanvas(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    width_ = width;
    height_ = height;
    factor_ = FactorFor(width, height);
    devW_ = width * factor_;
    devH_ = height * factor_;
    // Device pixels per card unit, kept per axis, so a size with other proportions stretches the
    // card instead of cropping it.
    sx_ = devW_ / kCardW;
    sy_ = devH_ / kCardH;

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = devW_;
    // A negative height makes the bitmap top-down, so row 0 is the top edge. With 32 bits per
    // pixel the rows have no padding, and all the direct access to bits_ counts on a stride of
    // exactly devW_ pixels.
    bi.bmiHeader.biHeight = -devH_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return;
    void* bits = nullptr;
    dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib_) return;
    oldBitmap_ = SelectObject(dc_, dib_);
    // Paths filled together that overlap and run the same way merge, while an inner path running
    // the opposite way cuts a hole.
    SetPolyFillMode(dc_, WINDING);
    SetBkMode(dc_, TRANSPARENT);
    // Set last, once the bitmap exists and is selected; an early return above leaves it untouched.
    bits_ = static_cast<DWORD*>(bits);
}

CardCanvas::~CardCanvas()
{
    if (dc_) SelectClipRgn(dc_, nullptr);
    // The bitmap has to leave the DC before it is deleted, and the DC goes last. Each step checks
    // its own handle because the constructor may have stopped halfway.
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
    if (dib_) DeleteObject(dib_);
    if (dc_) DeleteDC(dc_);
}

// The transform works in card units and so comes before scaling. Rounding is to device pixels,
// which at factor 4 means a quarter of a final pixel.
POINT CardCanvas::ToDevice(Pt p) const
{
    const Pt q = xf_.Apply(p);
    return {LONG(std::lround(q.x * sx_)), LONG(std::lround(q.y * sy_))};
}

std::vector<POINT> CardCanvas::ToDevice(const Path& path) const
{
    std::vector<POINT> pts;
    pts.reserve(path.size());
    for (const Pt& p : path) pts.push_back(ToDevice(p));
    return pts;
}

// A pen has one width for both directions, so the two scales are averaged. The transform is not
// counted: enlarging a shape through xf_ does not thicken its outline.
double CardCanvas::PenScale() const { return (sx_ + sy_) / 2; }

// Common end of all fill and stroke calls. The fill goes first in a single call so that the
// winding rule works across all paths; outlines follow on top, centred on the edges. A lineWidth
// of 0 or less means no outline.
void CardCanvas::Polygons(const std::vector<Path>& paths, COLORREF fill, bool filled, COLORREF line,
                          double lineWidth, bool closed)
{
    if (!Ok()) return;
    std::vector<POINT> pts;
    std::vector<INT> counts;
    for (const Path& path : paths) {
        if (path.size() < 2) continue;
        for (const Pt& p : path) pts.push_back(ToDevice(p));
        size_t n = path.size();
        // Polyline does not close a figure by itself, so the first point is repeated here and
        // counted. Filled paths stay open in the list, since PolyPolygon closes them and the
        // outline loop adds its own closing point.
        if (!filled && closed) {
            pts.push_back(ToDevice(path.front()));
            ++n;
        }
        counts.push_back(INT(n));
    }
    if (counts.empty()) return;
    const bool outlined = lineWidth > 0;

    if (filled) {
        GdiObject brush(CreateSolidBrush(fill));
        Selection usePen(dc_, GetStockObject(NULL_PEN));
        Selection useBrush(dc_, brush.Get());
        ::PolyPolygon(dc_, pts.data(), counts.data(), int(counts.size()));
    }
    if (!outlined) return;
    // Outlines one by one: Wine unites the strokes of a wide PolyPolyline
    // into one region, which gets very slow with many of them.
    GdiObject pen(MakePen(line, lineWidth * PenScale()));
    Selection usePen(dc_, pen.Get());
    const POINT* at = pts.data();
    for (size_t i = 0; i < counts.size(); ++i) {
        const size_t n = size_t(counts[i]);
        if (filled) {
            std::vector<POINT> ring(at, at + n);
            ring.push_back(at[0]);
            ::Polyline(dc_, ring.data(), int(ring.size()));
        } else {
            ::Polyline(dc_, at, int(n));  // already closed when asked
        }
        at += n;
    }
}

void CardCanvas::Clear(COLORREF color)
{
    if (!Ok()) return;
    // GDI may still hold batched drawing calls; without the flush they could land on top of the
    // pixels written here.
    GdiFlush();
    std::fill(bits_, bits_ + size_t(devW_) * devH_, ToPixel(color));
}

void CardCanvas::FillPath(const Path& path, COLORREF fill) { Polygons({path}, fill, true, 0, 0, true); }

void CardCanvas::FillPathOutlined(const Path& path, COLORREF fill, COLORREF line, double lineWidth)
{
    Polygons({path}, fill, true, line, lineWidth, true);
}

void CardCanvas::StrokePath(const Path& path, COLORREF line, double lineWidth, bool closed)
{
    Polygons({path}, 0, false, line, lineWidth, closed);
}

void CardCanvas::FillPaths(const std::vector<Path>& paths, COLORREF fill) { Polygons(paths, fill, true, 0, 0, true); }

void CardCanvas::FillPathsOutlined(const std::vector<Path>& paths, COLORREF fill, COLORREF line, double lineWidth)
{
    Polygons(paths, fill, true, line, lineWidth, true);
}

void CardCanvas::StrokePaths(const std::vector<Path>& paths, COLORREF line, double lineWidth, bool closed)
{
    Polygons(paths, 0, false, line, lineWidth, closed);
}

void CardCanvas::Line(Pt a, Pt b, COLORREF line, double lineWidth) { StrokePath(Path{a, b}, line, lineWidth); }

void CardCanvas::FillEllipse(double cx, double cy, double rx, double ry, COLORREF fill)
{
    FillPath(EllipsePath(cx, cy, rx, ry), fill);
}

void CardCanvas::FillEllipseOutlined(double cx, double cy, double rx, double ry, COLORREF fill, COLORREF line,
                                     double lineWidth)
{
    FillPathOutlined(EllipsePath(cx, cy, rx, ry), fill, line, lineWidth);
}

void CardCanvas::FillRect(double x0, double y0, double x1, double y1, COLORREF fill)
{
    FillPath(Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, fill);
}

void CardCanvas::Text(const wchar_t* text, double cx, double cy, double capHeight, double maxWidth, COLORREF color,
                      const wchar_t* face, int weight)
{
    if (!Ok() || !text || !*text) return;
    const int len = lstrlenW(text);
    // Only the centre point is transformed; the letters themselves stay upright and keep their
    // size under any rotation or scaling.
    const Pt c = xf_.Apply({cx, cy});

    LOGFONTW lf = {};
    // First guess, taking capitals as 0.72 of the em: a cap height of 36 device pixels asks for
    // 50. The minus sign makes GDI read it as em height, not cell height. If the capitals then
    // measure 33, the corrected size is 50 * 36 / 33, rounded to 55.
    lf.lfHeight = -LONG(std::lround(capHeight * sy_ / 0.72));
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);

    // First pass measures the real cap height and width, the second draws
    // with the size corrected so every font lands on the same box.
    double cap = capHeight * sy_;
    {
        GdiObject font(CreateFontIndirectW(&lf));
        if (!font.Get()) return;
        Selection use(dc_, font.Get());
        OUTLINETEXTMETRICW otm = {};
        otm.otmSize = sizeof(otm);
        if (GetOutlineTextMetricsW(dc_, sizeof(otm), &otm) && otm.otmsCapEmHeight > 0)
            lf.lfHeight = -LONG(std::lround(double(-lf.lfHeight) * cap / otm.otmsCapEmHeight));
    }
    {
        GdiObject font(CreateFontIndirectW(&lf));
        if (!font.Get()) return;
        Selection use(dc_, font.Get());
        OUTLINETEXTMETRICW otm = {};
        otm.otmSize = sizeof(otm);
        if (GetOutlineTextMetricsW(dc_, sizeof(otm), &otm) && otm.otmsCapEmHeight > 0) cap = otm.otmsCapEmHeight;
        SIZE size = {};
        TEXTMETRICW tm = {};
        // Text that is too wide is squeezed sideways at full height: with an average character
        // width of 20, a text 200 wide and room for 150, lfWidth becomes 15. Otherwise it stays 0
        // and the font keeps its own proportions.
        if (GetTextExtentPoint32W(dc_, text, len, &size) && GetTextMetricsW(dc_, &tm) && maxWidth > 0 &&
            size.cx > maxWidth * sx_)
            lf.lfWidth = std::max(1L, LONG(tm.tmAveCharWidth * maxWidth * sx_ / size.cx));
    }
    GdiObject font(CreateFontIndirectW(&lf));
    if (!font.Get()) return;
    Selection use(dc_, font.Get());
    const UINT oldAlign = SetTextAlign(dc_, TA_CENTER | TA_BASELINE | TA_NOUPDATECP);
    const COLORREF oldColor = SetTextColor(dc_, color);
    // The y given is the baseline and y grows downwards, so half the cap height is added: centre
    // 100 with capitals of 36 puts the baseline at 118 and the tops at 82.
    ExtTextOutW(dc_, int(std::lround(c.x * sx_)), int(std::lround(c.y * sy_ + cap / 2)), 0, nullptr, text, UINT(len),
                nullptr);
    SetTextColor(dc_, oldColor);
    SetTextAlign(dc_, oldAlign);
}

void CardCanvas::ClipRect(double x0, double y0, double x1, double y1)
{
    ClipPath(Path{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void CardCanvas::ClipRoundRect(double x0, double y0, double x1, double y1, double r)
{
    ClipPath(RoundRectPath(x0, y0, x1, y1, r));
}

// Replaces the former clip instead of intersecting with it. The region is fixed in device pixels
// with the transform of this moment, so later changes to xf_ don't move it. A path of fewer than 3
// points leaves the old clip in place.
void CardCanvas::ClipPath(const Path& path)
{
    if (!Ok() || path.size() < 3) return;
    const std::vector<POINT> pts = ToDevice(path);
    GdiObject rgn(CreatePolygonRgn(pts.data(), int(pts.size()), WINDING));
    // SelectClipRgn keeps its own copy, so the region can be deleted at scope end.
    if (rgn.Get()) SelectClipRgn(dc_, static_cast<HRGN>(rgn.Get()));
}

void CardCanvas::ClipNone()
{
    if (Ok()) SelectClipRgn(dc_, nullptr);
}

// Copies a rectangle to the place it takes when the whole card is turned by 180 degrees. On a
// bitmap 800 wide, column 0 goes to column 799.
void CardCanvas::RotateCopy(double x0, double y0, double x1, double y1)
{
    if (!Ok()) return;
    GdiFlush();
    const int X0 = std::clamp(int(std::lround(x0 * sx_)), 0, devW_);
    const int X1 = std::clamp(int(std::lround(x1 * sx_)), 0, devW_);
    const int Y0 = std::clamp(int(std::lround(y0 * sy_)), 0, devH_);
    const int Y1 = std::clamp(int(std::lround(y1 * sy_)), 0, devH_);
    if (X1 <= X0 || Y1 <= Y0) return;
    const int w = X1 - X0;
    // The source is saved first, because a rectangle reaching past the middle overlaps its own
    // target and would be overwritten while being read.
    std::vector<DWORD> src(size_t(w) * (Y1 - Y0));
    for (int y = Y0; y < Y1; ++y)
        std::copy(bits_ + size_t(y) * devW_ + X0, bits_ + size_t(y) * devW_ + X1, src.begin() + size_t(y - Y0) * w);
    for (int y = Y0; y < Y1; ++y) {
        DWORD* row = bits_ + size_t(devH_ - 1 - y) * devW_;
        const DWORD* s = src.data() + size_t(y - Y0) * w;
        for (int x = X0; x < X1; ++x) row[devW_ - 1 - x] = s[x - X0];
    }
}

std::unique_ptr<CardImage> CardCanvas::Resolve()
{
    if (!Ok()) return nullptr;
    GdiFlush();
    auto image = std::make_unique<CardImage>(width_, height_, factor_ * factor_);

    // Which supersampled pixels of row j lie on the card.
    const double r = kCornerRadius;
    // Gives the first and last pixel of row j whose centres lie inside the rounded outline. With a
    // radius of 5 and a row 3 units into the corner zone, dx is 4 and the row starts at 1. For
    // straight rows the result is 0 to devW_ - 1.
    auto span = [&](int j, int& i0, int& i1) {
        const double v = (j + 0.5) / sy_;
        double left = 0, right = kCardW;
        double dy = 0;
        if (v < r)
            dy = r - v;
        else if (v > kCardH - r)
            dy = v - (kCardH - r);
        if (dy > 0) {
            const double dx = dy >= r ? 0 : std::sqrt(r * r - dy * dy);
            left = r - dx;
            right = kCardW - r + dx;
        }
        i0 = std::max(0, int(std::ceil(left * sx_ - 0.5)));
        i1 = std::min(devW_ - 1, int(std::floor(right * sx_ - 0.5)));
    };

    const int f = factor_;
    for (int Y = 0; Y < height_; ++Y) {
        CardImage::Sample* out = image->Row(Y);
        for (int j = Y * f; j < Y * f + f; ++j) {
            int i0, i1;
            span(j, i0, i1);
            const DWORD* row = bits_ + size_t(j) * devW_;
            for (int i = i0; i <= i1; ++i) {
                const DWORD p = row[i];
                CardImage::Sample& s = out[i / f];
                // Plain sums, not averages; count tells how many pixels went in, and it is lower
                // at the rounded corners. At most 4 x 4 pixels meet in one sample, so a channel
                // reaches 4080 and fits 16 bits.
                s.r = uint16_t(s.r + ((p >> 16) & 0xFF));
                s.g = uint16_t(s.g + ((p >> 8) & 0xFF));
                s.b = uint16_t(s.b + (p & 0xFF));
                ++s.count;
            }
        }
    }
    return image;
}

}  // namespace CardArt
