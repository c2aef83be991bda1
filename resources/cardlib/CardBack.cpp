/*
 * Draws the patterned card backs as vector art on a CardCanvas, in card units with y growing
 * downwards. DrawBack refuses unknown numbers, lays down a blank card and hands over to one
 * painter per design. A painter calls BeginArea to fill and clip the picture area, draws from back
 * to front, then lifts the clip and strokes the frame, mostly through EndArea. Small helpers build
 * shapes as Paths, and painters often gather many of these to paint in one call. Nothing is kept
 * between calls: changed transforms are put back and random sequences start from fixed seeds.
 */
#include "CardBack.h"

#include "CardFace.h"
#include "CardSuits.h"

#include <algorithm>
#include <cmath>

namespace CardArt {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The picture area inside the white border.
constexpr double kX0 = 3.5, kY0 = 3.5, kX1 = kCardW - 3.5, kY1 = kCardH - 3.5;
constexpr double kCx = kCardW / 2, kCy = kCardH / 2;
// Shared by the fill, the clip and the edge line, so that all three follow the same rounded
// corner.
constexpr double kAreaRadius = 2.6;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Blends each channel by itself: t = 0 gives a, t = 1 gives b, and 26 to 76 at 0.5 gives 51. t is
// not limited here. The callers keep it between 0 and 1; beyond that a channel could leave 0 to
// 255, and RGB would keep just its low byte.
COLORREF Mix(COLORREF a, COLORREF b, double t)
{
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

// A fixed sequence, so a design looks the same every time it is drawn.
class Scatter {
public:
    explicit Scatter(unsigned seed) : s_(seed) {}
    double Next()
    {
        // The unsigned product wraps round on overflow, which the sequence relies on; a signed
        // type would make the overflow undefined.
        s_ = s_ * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat in short cycles, so the 16 bits above the low
        // 8 are used. The largest result is 65535 / 65536, so 1 is never reached.
        return double((s_ >> 8) & 0xFFFF) / 65536.0;
    }
    // Uses up one number of the sequence and stays below hi. Adding, dropping or reordering calls
    // shifts all later values of the same Scatter and so changes the picture.
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    unsigned s_;
};

// Paints 64 flat bands, each in the blend found at its middle. The bands run 1 unit past both
// sides of the picture area, so the clip from BeginArea must be in force.
void VerticalGradient(CardCanvas& c, double y0, double y1, COLORREF top, COLORREF bottom)
{
    const int bands = 64;
    for (int i = 0; i < bands; ++i) {
        const double a = y0 + (y1 - y0) * i / bands, b = y0 + (y1 - y0) * (i + 1) / bands;
        // Each band reaches 0.3 into the next, which is then painted over it. Without the overlap
        // thin lines of the ground could show between bands. The last one also runs 0.3 past y1.
        c.FillRect(kX0 - 1, a, kX1 + 1, b + 0.3, Mix(top, bottom, (i + 0.5) / bands));
    }
}

// Outer and inner corners alternate, starting at the top when turn is 0 and going clockwise on the
// screen. Four points give 8 corners, 45 degrees apart. The first corner is not repeated at the
// end.
Path Star(double cx, double cy, double outer, double inner, int points, double turn = 0)
{
    Path p;
    for (int i = 0; i < points * 2; ++i) {
        const double a = turn - kPi / 2 + kPi * i / points;
        const double r = (i % 2) ? inner : outer;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Path Curve(Pt p0, Pt c1, Pt c2, Pt p3, int steps = 14)
{
    Path p{p0};
    AddCubic(p, p0, c1, c2, p3, steps);
    return p;
}

// A body drawn along a curved spine, its half-width given along the way.
template <class Width>
Path AlongSpine(Pt p0, Pt c1, Pt c2, Pt p3, Width width, int steps = 24)
{
    Path spine = Curve(p0, c1, c2, p3, steps);
    Path left, right;
    for (size_t i = 0; i < spine.size(); ++i) {
        // The direction at a point is taken from its two neighbours. At either end the missing
        // neighbour is replaced by the point itself, which keeps the index inside the spine.
        const Pt a = spine[i == 0 ? 0 : i - 1], b = spine[std::min(i + 1, spine.size() - 1)];
        double dx = b.x - a.x, dy = b.y - a.y;
        // The lower limit avoids a division by zero when the two neighbours fall on the same spot.
        const double len = std::max(1e-6, std::sqrt(dx * dx + dy * dy));
        dx /= len;
        dy /= len;
        // width gets 0 at the start of the spine and 1 at its end, and answers with half the
        // thickness there. The division needs a spine of at least two points.
        const double w = width(double(i) / (spine.size() - 1));
        // The offset is the direction turned by a right angle. For a spine running to the right,
        // dx = 1 and dy = 0, so left lies w lower on the screen and right w higher.
        left.push_back({spine[i].x - dy * w, spine[i].y + dx * w});
        right.push_back({spine[i].x + dy * w, spine[i].y - dx * w});
    }
    // One side is walked forwards and the other backwards, so the outline runs round the body.
    // Without the reversal it would cross itself.
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// The leaf is built with its root at the origin and its tip along the x axis, then turned and
// moved, so (cx, cy) is the root and not the middle. width only places the control points: the
// leaf bulges about 0.68 of it to each side, or some 1.8 for a width of 2.6.
Path Leaf(double cx, double cy, double length, double width, double angle)
{
    Path p{{0, 0}};
    AddCubic(p, {0, 0}, {length * 0.3, -width}, {length * 0.75, -width * 0.8}, {length, 0});
    AddCubic(p, {length, 0}, {length * 0.75, width * 0.8}, {length * 0.3, width}, {0, 0});
    // The second curve ends at the root, where the path began, so the repeated point is dropped.
    p.pop_back();
    return Transformed(p, Affine::Rotate(angle).Then(Affine::Translate(cx, cy)));
}

// Fills the picture area and limits drawing to it.
void BeginArea(CardCanvas& c, COLORREF fill)
{
    c.FillPath(RoundRectPath(kX0, kY0, kX1, kY1, kAreaRadius), fill);
    // Painters count on this clip and let their patterns run over the edges. It stays until
    // ClipNone, which must come before the frame is stroked.
    c.ClipRoundRect(kX0, kY0, kX1, kY1, kAreaRadius);
}

void EndArea(CardCanvas& c, COLORREF edge, bool innerLine)
{
    // The edge line is centred on the border of the clip, so with the clip still set the outer
    // half of its width would be cut off.
    c.ClipNone();
    if (innerLine)
        c.StrokePath(RoundRectPath(kX0 + 2.2, kY0 + 2.2, kX1 - 2.2, kY1 - 2.2, 1.4), kWhite, 0.45, true);
    c.StrokePath(RoundRectPath(kX0, kY0, kX1, kY1, kAreaRadius), edge, 0.5, true);
}

// 53: the classic blue lattice of double lines.
void CrossHatch(CardCanvas& c)
{
    const COLORREF bg = RGB(26, 66, 168), line = RGB(226, 234, 252);
    BeginArea(c, bg);
    const double step = 5.2;
    std::vector<Path> lines, dots;
    // The two families lean opposite ways and drop 100 units at 45 degrees. Starting as far as 110
    // beyond the sides lets lines from outside reach the lower corners; the clip removes the
    // surplus.
    for (double k = -110; k < 110; k += step) {
        for (double off : {-0.55, 0.55}) {
            lines.push_back({{kX0 + k + off, kY0}, {kX0 + k + off + 100, kY0 + 100}});
            lines.push_back({{kX1 - k - off, kY0}, {kX1 - k - off - 100, kY0 + 100}});
        }
    }
    c.StrokePaths(lines, line, 0.32);
    // A dot where the lines cross.
    for (double y = kY0 - step; y < kY1 + step; y += step / 2)
        for (double x = kX0 - step; x < kX1 + step; x += step) {
            // Rounding recovers the whole row number from y, which gathers small errors as it is
            // stepped. Odd rows move by half a step: row 3 leaves a remainder of 1 and shifts by
            // 2.6.
            const double ox = std::fmod(std::lround((y - kY0 + step) / (step / 2)), 2.0) ? step / 2 : 0;
            dots.push_back(EllipsePath(x + ox, y, 0.55, 0.55, 12));
        }
    c.FillPaths(dots, line);
    EndArea(c, RGB(16, 40, 110), true);
}

// 54: a wicker basket weave.
void Wicker(CardCanvas& c)
{
    const COLORREF gap = RGB(84, 48, 22), reed = RGB(222, 178, 112), edge = RGB(150, 100, 52),
                   light = RGB(246, 214, 160);
    BeginArea(c, gap);
    const double cell = 8.0, strip = cell / 3;
    // Places the grid so that a corner between cells falls on the card's centre, four cells from
    // the left start and six from the upper one.
    const double ox = kCx - cell * 4, oy = kCy - cell * 6;
    std::vector<Path> reeds, shine;
    for (int row = -1; row < 13; ++row)
        for (int col = -1; col < 10; ++col) {
            const double x = ox + col * cell, y = oy + row * cell;
            // Neighbouring cells differ in direction, which makes the weave. For a sum of -1 the
            // remainder is -1, so the test against 0 still treats it as odd.
            const bool across = (row + col) % 2 == 0;
            for (int s = 0; s < 3; ++s) {
                if (across) {
                    // A strip is 8 / 3 wide and gives up 0.25 on each side, so the reed is about
                    // 2.17 thick and the dark ground shows between reeds.
                    reeds.push_back(RoundRectPath(x + 0.2, y + s * strip + 0.25, x + cell - 0.2, y + (s + 1) * strip - 0.25, 0.9));
                    shine.push_back({{x + 1.2, y + s * strip + 0.9}, {x + cell - 1.2, y + s * strip + 0.9}});
                } else {
                    reeds.push_back(RoundRectPath(x + s * strip + 0.25, y + 0.2, x + (s + 1) * strip - 0.25, y + cell - 0.2, 0.9));
                    shine.push_back({{x + s * strip + 0.9, y + 1.2}, {x + s * strip + 0.9, y + cell - 1.2}});
                }
            }
        }
    // All reeds go down before any highlight, so no reed can cover the shine of another.
    c.FillPathsOutlined(reeds, reed, edge, 0.3);
    c.StrokePaths(shine, light, 0.35);
    EndArea(c, RGB(70, 40, 18), false);
}

// 55: gold ribbons woven over and under on red.
void Trellis(CardCanvas& c)
{
    const COLORREF bg = RGB(158, 18, 34), ribbon = RGB(240, 206, 120), edge = RGB(120, 70, 20),
                   shine = RGB(255, 238, 190);
    BeginArea(c, bg);
    const Affine saved = c.Transform();
    // The ribbons are laid out upright round the origin, then turned by 45 degrees, moved to the
    // card's centre and passed through the canvas's earlier transform. That one must come last, or
    // its scale and position would be lost.
    c.SetTransform(Affine::Rotate(kPi / 4).Then(Affine::Translate(kCx, kCy)).Then(saved));
    // w is half a ribbon, so ribbons are 3.4 wide with gaps of 5.1. Eight steps each way cover at
    // least 68 units from the centre in every direction, whatever the turn.
    const double step = 8.5, w = 1.7;
    const int n = 8;
    std::vector<Path> bands, lights;
    auto vertical = [&](int i, double y0, double y1) {
        const double x = i * step;
        bands.push_back({{x - w, y0}, {x + w, y0}, {x + w, y1}, {x - w, y1}});
        lights.push_back({{x - w * 0.3, y0 + 0.6}, {x - w * 0.3, y1 - 0.6}});
    };
    auto horizontal = [&](int j, double x0, double x1) {
        const double y = j * step;
        bands.push_back({{x0, y - w}, {x1, y - w}, {x1, y + w}, {x0, y + w}});
        lights.push_back({{x0 + 0.6, y - w * 0.3}, {x1 - 0.6, y - w * 0.3}});
    };
    // Paints what has been gathered as one layer and empties both lists. The weave depends on the
    // order of the three layers: vertical ribbons, horizontal ones over them, then short vertical
    // pieces on top.
    auto flush = [&] {
        c.FillPathsOutlined(bands, ribbon, edge, 0.35);
        c.StrokePaths(lights, shine, 0.35);
        bands.clear();
        lights.clear();
    };
    for (int i = -n; i <= n; ++i) vertical(i, -n * step, n * step);
    flush();
    for (int j = -n; j <= n; ++j) horizontal(j, -n * step, n * step);
    flush();
    // Where a vertical ribbon lies on top, draw that stretch again.
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j)
            if (((i + j) % 2 + 2) % 2 == 0) vertical(i, j * step - w - 0.8, j * step + w + 0.8);
    flush();
    // Small studs in the open squares.
    std::vector<Path> studs;
    for (int i = -n; i < n; ++i)
        for (int j = -n; j < n; ++j) studs.push_back(Star((i + 0.5) * step, (j + 0.5) * step, 1.3, 0.45, 4));
    c.FillPaths(studs, RGB(230, 120, 60));
    // The frame is given in card coordinates, so the turned grid must be undone before EndArea.
    c.SetTransform(saved);
    EndArea(c, RGB(100, 10, 20), true);
}

// Returns one closed outline: the outer arc from horn to horn, then the inner arc back. The two
// circles must cross, so shift has to lie between 0.1 r and 1.9 r. With r = 11.5 and shift = 6
// that means 1.15 to 21.85.
Path Crescent(double cx, double cy, double r, double shift)
{
    // Outer disc less a disc moved up and to the right.
    const double ux = 0.8, uy = -0.6;
    // (0.8, -0.6) has length 1, so the inner centre moves by exactly shift. A moon at (43, 28)
    // with shift 6 gets its inner centre at (47.8, 24.4) and an inner radius of 10.35.
    const double ix = cx + shift * ux, iy = cy + shift * uy, ir = r * 0.9;
    // The outer circle's part outside the inner disc, centred on the side
    // away from it, then back along the inner circle inside the outer disc.
    Path arc;
    // The sweep is centred on the side that is kept, so the points cut away lie at its two ends
    // and the rest form a single run. The moon keeps i from -31 to 31. Started elsewhere, the run
    // could be split, and first and last would not be the horns.
    const double away = std::atan2(-uy, -ux);
    for (int i = -48; i <= 48; ++i) {
        const double a = away + kPi * i / 48.0;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if ((x - ix) * (x - ix) + (y - iy) * (y - iy) >= ir * ir) arc.push_back({x, y});
    }
    const Pt first = arc.front(), last = arc.back();
    // Both angles are seen from the inner centre. The way back starts at the horn where the outer
    // arc ended and finishes at the one where it began.
    const double a0 = std::atan2(last.y - iy, last.x - ix), a1 = std::atan2(first.y - iy, first.x - ix);
    double span = a1 - a0;
    const double toward = std::atan2(cy - iy, cx - ix);
    auto norm = [](double a) {
        while (a < -kPi) a += 2 * kPi;
        while (a > kPi) a -= 2 * kPi;
        return a;
    };
    span = norm(span);
    // Of the two ways round the inner circle, the right one passes the side facing the outer
    // centre. If the middle of the short way is more than a quarter turn from there, the opposite
    // way is taken. For the moon the short way, about 170 degrees, already fits.
    if (std::fabs(norm(a0 + span / 2 - toward)) > kPi / 2) span = span > 0 ? span - 2 * kPi : span + 2 * kPi;
    // The steps 0 and 48 are left out because both horns are already in the outline.
    for (int i = 1; i < 48; ++i) {
        const double a = a0 + span * i / 48;
        arc.push_back({ix + ir * std::cos(a), iy + ir * std::sin(a)});
    }
    return arc;
}

// 56: a crescent moon over dark hills.
void NightSky(CardCanvas& c)
{
    const COLORREF top = RGB(8, 14, 52), low = RGB(40, 64, 130), gold = RGB(250, 220, 120);
    BeginArea(c, top);
    VerticalGradient(c, kY0, kY1, top, low);
    Scatter rnd(56);
    std::vector<Path> dim, bright;
    for (int i = 0; i < 46; ++i) {
        // Each star takes four numbers in a fixed order: x, y, size and then its brightness group.
        // The limit for y keeps the centres 22 units above the lower edge, away from the hills.
        const double x = rnd.Range(kX0, kX1), y = rnd.Range(kY0, kY1 - 22), s = rnd.Range(0.25, 0.7);
        (rnd.Next() < 0.5 ? dim : bright).push_back(EllipsePath(x, y, s, s, 12));
    }
    c.FillPaths(dim, RGB(190, 200, 240));
    c.FillPaths(bright, kWhite);
    for (const Pt& p : {Pt{14, 16}, Pt{57, 44}, Pt{22, 52}, Pt{44, 12}, Pt{12, 37}})
        c.FillPath(Star(p.x, p.y, 2.2, 0.6, 4), RGB(255, 246, 200));
    // Glow, then the moon.
    for (int i = 5; i >= 1; --i)
        c.FillEllipse(43, 28, 11 + i * 1.6, 11 + i * 1.6, Mix(top, RGB(70, 90, 160), 0.12 * (6 - i)));
    c.FillPath(Crescent(43, 28, 11.5, 6.0), gold);
    c.StrokePath(Crescent(43, 28, 11.5, 6.0), RGB(255, 240, 180), 0.3, true);
    // Hills with a few lit windows.
    Path farHills{{kX0 - 1, kY1 + 1}, {kX0 - 1, 74}};
    // The outline starts and ends outside the picture area, so only the ridge is seen and the clip
    // trims the sides and the foot. The nearer hills are made the same way and painted over these.
    AddCubic(farHills, {kX0 - 1, 74}, {18, 66}, {34, 70}, {46, 72});
    AddCubic(farHills, {46, 72}, {56, 74}, {62, 68}, {kX1 + 1, 66});
    farHills.push_back({kX1 + 1, kY1 + 1});
    c.FillPath(farHills, RGB(22, 34, 78));
    Path nearHills{{kX0 - 1, kY1 + 1}, {kX0 - 1, 82}};
    AddCubic(nearHills, {kX0 - 1, 82}, {20, 76}, {30, 86}, {46, 82});
    AddCubic(nearHills, {46, 82}, {58, 79}, {64, 80}, {kX1 + 1, 78});
    nearHills.push_back({kX1 + 1, kY1 + 1});
    c.FillPath(nearHills, RGB(10, 16, 40));
    for (const Pt& p : {Pt{20, 71.5}, Pt{23, 72}, Pt{54, 71}})
        c.FillRect(p.x, p.y, p.x + 1.1, p.y + 1.1, RGB(255, 214, 110));
    EndArea(c, RGB(6, 10, 36), false);
}

// 57: daisies on rose.
void Flowers(CardCanvas& c)
{
    const COLORREF bg = RGB(196, 52, 96), petal = RGB(255, 250, 244);
    BeginArea(c, bg);
    std::vector<Path> leaves, petals, veins, hearts;
    const double r = 5.2;
    for (int row = -1; row < 8; ++row)
        for (int col = -1; col < 6; ++col) {
            // Odd rows are shifted by half a column. Row -1 leaves a remainder of -1, which also
            // counts as true, so the pattern continues unbroken above the edge.
            const double x = kX0 + 6 + col * 13 + (row % 2 ? 6.5 : 0), y = kY0 + 6 + row * 13;
            leaves.push_back(Leaf(x + 3, y + 3, 5.5, 1.6, kPi / 4));
            leaves.push_back(Leaf(x - 3, y + 3, 5.0, 1.5, 3 * kPi / 4));
            for (int i = 0; i < 10; ++i) {
                const double a = i * kPi / 5;
                petals.push_back(Leaf(x, y, r, r * 0.24, a));
                veins.push_back({{x + r * 0.35 * std::cos(a), y + r * 0.35 * std::sin(a)},
                                 {x + r * 0.8 * std::cos(a), y + r * 0.8 * std::sin(a)}});
            }
            hearts.push_back(EllipsePath(x, y, r * 0.3, r * 0.3, 20));
        }
    c.FillPathsOutlined(leaves, RGB(56, 132, 66), RGB(30, 90, 40), 0.25);
    // The rim of all petals first, so it runs round each flower as a whole.
    c.StrokePaths(petals, Mix(petal, RGB(120, 60, 80), 0.4), 0.5, true);
    // Covers the inner half of the rims and the lines where petals overlap, leaving about 0.25 of
    // rim round the whole flower.
    c.FillPaths(petals, petal);
    c.StrokePaths(veins, RGB(236, 214, 220), 0.25);
    c.FillPathsOutlined(hearts, RGB(252, 200, 40), RGB(190, 120, 20), 0.3);
    EndArea(c, RGB(130, 30, 60), true);
}

void VineStrand(CardCanvas& c, double x, bool phase, COLORREF stem, COLORREF leaf, COLORREF vein, COLORREF berry)
{
    const double amp = 5.0, period = 22.0;
    Path s;
    for (double y = kY0 - 4; y <= kY1 + 4; y += 0.5)
        s.push_back({x + amp * std::sin((y / period) * 2 * kPi + (phase ? kPi : 0)), y});
    c.StrokePath(s, stem, 0.9);
    int k = 0;
    // Nodes come every half wave, and the stem swings to the other side from one to the next. They
    // start a full wave above the area so that leaves rooted outside can still reach into it.
    for (double y = kY0 - period; y <= kY1 + period; y += period / 2, ++k) {
        const double t = (y / period) * 2 * kPi + (phase ? kPi : 0);
        const double px = x + amp * std::sin(t);
        const double side = (k % 2) ? 1.0 : -1.0;
        // Both angles point upwards, since y grows downwards: -0.5 goes up to the right and pi +
        // 0.5 up to the left. k alternates them along the stem.
        const double ang = side > 0 ? -0.5 : kPi + 0.5;
        c.FillPathOutlined(Leaf(px, y, 8.5, 2.6, ang), leaf, vein, 0.3);
        c.Line({px, y}, {px + 6.5 * std::cos(ang), y + 6.5 * std::sin(ang)}, vein, 0.3);
        const double bx = px - side * 2.6, by = y + 4.5;
        for (const Pt& d : {Pt{0, 0}, Pt{1.3, 0.7}, Pt{-0.2, 1.4}})
            c.FillEllipseOutlined(bx + d.x, by + d.y, 0.9, 0.9, berry, RGB(120, 10, 20), 0.2);
    }
}

// 58: green vines with red berries on cream.
void Vine(CardCanvas& c)
{
    const COLORREF bg = RGB(250, 244, 224);
    BeginArea(c, bg);
    // The middle strand runs half a wave out of step with its neighbours. The exact comparison
    // works because 35.5 has an exact binary form and is the same constant in both places.
    for (double x : {17.0, 35.5, 54.0})
        VineStrand(c, x, x == 35.5, RGB(70, 110, 40), RGB(74, 150, 60), RGB(30, 90, 30), RGB(210, 30, 40));
    // EndArea is not used here because its inner line is white and thin; this design has a thicker
    // green one. The clip must still be lifted before the frame.
    c.ClipNone();
    c.StrokePath(RoundRectPath(kX0 + 1.6, kY0 + 1.6, kX1 - 1.6, kY1 - 1.6, 1.6), RGB(40, 110, 40), 0.8, true);
    c.StrokePath(RoundRectPath(kX0, kY0, kX1, kY1, kAreaRadius), RGB(40, 90, 30), 0.5, true);
}

// 59: the deck's own back, interlaced rings on royal blue round a medallion.
void Classic(CardCanvas& c)
{
    const COLORREF bg = RGB(22, 58, 150), line = RGB(210, 224, 252), gold = RGB(236, 196, 90),
                   deep = RGB(12, 34, 100);
    BeginArea(c, bg);
    // Ring centres are one radius apart in a row, and with the half shift of odd rows this row
    // height puts neighbours in the next row at one radius as well. So each ring passes through
    // the centres of the six round it.
    const double r = 3.6, dy = r * std::sqrt(3.0) / 2;
    std::vector<Path> rings;
    for (int row = -2; row * dy < 100; ++row)
        for (int col = -2; col * r < 80; ++col) {
            const double x = kX0 + col * r + (row % 2 ? r / 2 : 0), y = kY0 + row * dy;
            rings.push_back(EllipsePath(x, y, r, r, 32));
        }
    c.StrokePaths(rings, line, 0.28, true);
    // A band inside the edge.
    c.ClipNone();
    const Path band = RoundRectPath(kX0 + 2.4, kY0 + 2.4, kX1 - 2.4, kY1 - 2.4, 1.6);
    // The gold line runs along the middle of the wider dark one, which leaves about 0.57 of dark
    // on either side. In the other order the gold would be hidden.
    c.StrokePath(band, deep, 1.6, true);
    c.StrokePath(band, gold, 0.45, true);
    // Medallion.
    const double mx = kCx, my = kCy, rx = 15.5, ry = 20.5;
    c.FillEllipseOutlined(mx, my, rx + 1.6, ry + 1.6, deep, gold, 0.7);
    c.FillEllipseOutlined(mx, my, rx, ry, bg, line, 0.4);
    c.StrokePath(EllipsePath(mx, my, rx - 1.4, ry - 1.4), gold, 0.3, true);
    c.FillPath(Star(mx, my, 12.5, 3.2, 4), deep);
    c.StrokePath(Star(mx, my, 12.5, 3.2, 4), gold, 0.35, true);
    // The medallion is taller than wide, so the upper and lower suits sit 9.9 from the centre and
    // those at the sides 7.8.
    const double d = 8.4;
    DrawSuit(c, kSpades, mx, my - d - 1.5, 6.4, false, kWhite);
    DrawSuit(c, kHearts, mx + d - 0.6, my, 6.0, false, kWhite);
    DrawSuit(c, kClubs, mx, my + d + 1.5, 6.4, false, kWhite);
    DrawSuit(c, kDiamonds, mx - d + 0.6, my, 6.6, false, kWhite);
    c.FillEllipseOutlined(mx, my, 1.5, 1.5, gold, deep, 0.3);
    // Corner flourishes.
    for (const Pt& p : {Pt{kX0 + 7, kY0 + 7}, Pt{kX1 - 7, kY0 + 7}, Pt{kX0 + 7, kY1 - 7}, Pt{kX1 - 7, kY1 - 7}}) {
        c.FillPathOutlined(Star(p.x, p.y, 3.4, 1.1, 4), deep, gold, 0.35);
        c.FillEllipse(p.x, p.y, 0.7, 0.7, gold);
    }
    c.StrokePath(RoundRectPath(kX0, kY0, kX1, kY1, kAreaRadius), deep, 0.5, true);
}

void Fish(CardCanvas& c, double x, double y, double len, bool left, COLORREF body, COLORREF fin)
{
    // Every offset along the length is multiplied by s, so one set of numbers serves both
    // directions. The head lies on the s side and the tail opposite.
    const double s = left ? -1 : 1;
    Path tail{{x - s * len * 0.42, y}, {x - s * len * 0.72, y - len * 0.26}, {x - s * len * 0.64, y},
              {x - s * len * 0.72, y + len * 0.26}};
    c.FillPathOutlined(tail, fin, RGB(120, 50, 10), 0.3);
    c.FillPathOutlined(Path{{x - s * len * 0.05, y - len * 0.2}, {x - s * len * 0.25, y - len * 0.38},
                            {x + s * len * 0.12, y - len * 0.22}},
                       fin, RGB(120, 50, 10), 0.3);
    // The body goes over the tail and the back fin. For a length of 16 the tail starts 6.7 from
    // the centre while the body reaches 7.4, so the joint is covered.
    c.FillEllipseOutlined(x, y, len * 0.46, len * 0.24, body, RGB(120, 50, 10), 0.35);
    for (double k : {0.05, -0.12})
        c.StrokePath(Curve({x + s * len * k, y - len * 0.2}, {x + s * len * (k + 0.07), y - len * 0.08},
                           {x + s * len * (k + 0.07), y + len * 0.08}, {x + s * len * k, y + len * 0.2}),
                     Mix(body, RGB(140, 40, 0), 0.5), 0.3);
    c.FillEllipseOutlined(x + s * len * 0.27, y - len * 0.04, len * 0.07, len * 0.07, kWhite, RGB(40, 30, 30), 0.2);
    c.FillEllipse(x + s * len * 0.285, y - len * 0.04, len * 0.035, len * 0.035, RGB(20, 20, 20));
}

// 60: fish among bubbles and weed.
void FishSea(CardCanvas& c)
{
    const COLORREF top = RGB(90, 200, 230), deep = RGB(20, 90, 170);
    BeginArea(c, top);
    VerticalGradient(c, kY0, kY1, top, deep);
    // Light rays.
    for (double x : {14.0, 30.0, 48.0})
        c.FillPath(Path{{x, kY0}, {x + 6, kY0}, {x + 16, kY1}, {x + 4, kY1}}, Mix(top, kWhite, 0.12));
    // Sand and weed.
    Path sand{{kX0 - 1, kY1 + 1}, {kX0 - 1, 86}};
    AddCubic(sand, {kX0 - 1, 86}, {20, 82}, {46, 88}, {kX1 + 1, 84});
    sand.push_back({kX1 + 1, kY1 + 1});
    c.FillPath(sand, RGB(226, 200, 140));
    for (const double x : {9.0, 13.0, 56.0, 61.0, 33.0}) {
        // The half-width falls evenly from 1.4 at the root to 0.2 at the tip. The weed is painted
        // before the fish, which therefore swim in front of it.
        c.FillPath(AlongSpine({x, 90}, {x - 4, 80}, {x + 4, 74}, {x + 1, 62}, [](double t) { return 1.2 * (1 - t) + 0.2; }),
                   RGB(40, 140, 70));
    }
    Fish(c, 26, 22, 16, false, RGB(255, 140, 30), RGB(255, 190, 60));
    Fish(c, 48, 40, 13, true, RGB(255, 210, 40), RGB(255, 150, 40));
    Fish(c, 22, 60, 12, false, RGB(250, 110, 60), RGB(255, 180, 80));
    Fish(c, 52, 70, 9, true, RGB(255, 160, 40), RGB(255, 210, 90));
    Scatter rnd(60);
    for (const Pt& b : {Pt{38, 17}, Pt{40, 12}, Pt{37.5, 8}, Pt{34, 47}, Pt{32, 42}, Pt{14, 74}, Pt{60, 56}}) {
        // Sizes are drawn in the order of the list, so moving or adding a bubble also changes the
        // size of those after it.
        const double r = rnd.Range(0.8, 1.6);
        c.StrokePath(EllipsePath(b.x, b.y, r, r, 24), RGB(230, 250, 255), 0.3, true);
        c.FillEllipse(b.x - r * 0.35, b.y - r * 0.35, r * 0.25, r * 0.25, kWhite);
    }
    EndArea(c, RGB(10, 60, 120), false);
}

void Koi(CardCanvas& c, Pt p0, Pt c1, Pt c2, Pt p3, double w)
{
    const COLORREF white = RGB(252, 246, 238), line = RGB(150, 90, 60), orange = RGB(240, 100, 30);
    // Half the body's thickness along the spine: 0.55 w at the nose, w at t = 0.3, where both
    // formulas meet, and 0.125 w at the tail. For w = 3.6 these are 1.98, 3.6 and 0.45.
    auto width = [w](double t) { return w * (t < 0.3 ? 0.55 + 1.5 * t : 1.0 - (t - 0.3) * 1.25); };
    // AlongSpine also takes 24 steps by default, so an index here marks the same place on the body
    // outline made later. A change to one needs the same change to the other.
    const Path spine = Curve(p0, c1, c2, p3, 24);
    // Gives a point beside spine point i, at distance out, with side -1 or 1 choosing the flank.
    // It reads both neighbours, so i must be neither the first nor the last index.
    auto at = [&](size_t i, double side, double out) {
        const Pt a = spine[i - 1], b = spine[i + 1];
        const double len = std::max(1e-6, std::hypot(b.x - a.x, b.y - a.y));
        return Pt{spine[i].x - (b.y - a.y) / len * side * out, spine[i].y + (b.x - a.x) / len * side * out};
    };
    // Pectoral fins behind the body, then the tail.
    for (double side : {-1.0, 1.0}) {
        // The two base corners of the fin lie inside the body's width, so the body painted later
        // hides the joint and just the part towards the tip sticks out.
        const Pt root = at(6, side, w * 0.7), tip = at(9, side, w * 2.1);
        c.FillPathOutlined(Path{root, tip, at(10, side, w * 0.8)}, white, line, 0.3);
    }
    const Pt end = spine.back(), before = spine[spine.size() - 3];
    const double ang = std::atan2(end.y - before.y, end.x - before.x);
    // The tail is built pointing along the x axis and then turned to the direction of the last
    // stretch of spine. It starts 0.4 before the end so that it joins the body without a gap.
    Path tail{{-0.4, 0}};
    AddCubic(tail, {-0.4, 0}, {w * 0.8, -w * 0.4}, {w * 1.8, -w * 1.6}, {w * 2.4, -w * 1.5});
    AddCubic(tail, {w * 2.4, -w * 1.5}, {w * 1.7, -w * 0.6}, {w * 1.7, w * 0.6}, {w * 2.4, w * 1.5});
    AddCubic(tail, {w * 2.4, w * 1.5}, {w * 1.8, w * 1.6}, {w * 0.8, w * 0.4}, {-0.4, 0});
    c.FillPathOutlined(Transformed(tail, Affine::Rotate(ang).Then(Affine::Translate(end.x, end.y))), white, line,
                       0.3);
    const Path body = AlongSpine(p0, c1, c2, p3, width);
    c.FillPathOutlined(body, white, line, 0.35);
    // Orange patches inside the body only.
    c.ClipPath(body);
    c.FillEllipse(spine[2].x, spine[2].y, w * 1.1, w * 0.9, orange);
    c.FillEllipse(at(10, 1, w * 0.3).x, at(10, 1, w * 0.3).y, w * 1.2, w * 0.8, orange);
    c.FillEllipse(at(17, -1, w * 0.2).x, at(17, -1, w * 0.2).y, w * 0.8, w * 0.6, orange);
    // Puts back the clip of the picture area instead of removing it, because the pond goes on
    // drawing after this fish and its second koi needs the same limits.
    c.ClipRoundRect(kX0, kY0, kX1, kY1, kAreaRadius);
    // The patches cover the inner half of the first outline, so it is stroked again.
    c.StrokePath(body, line, 0.35, true);
    for (double side : {-1.0, 1.0}) {
        const Pt eye = at(3, side, w * 0.55);
        c.FillEllipse(eye.x, eye.y, 0.5, 0.5, RGB(20, 20, 20));
    }
}

void LilyPad(CardCanvas& c, double x, double y, double r, double notch)
{
    Path p{{x, y}};
    for (int i = 0; i <= 40; ++i) {
        // The rim starts 0.35 radians past the notch direction and stops 0.35 before it, leaving a
        // wedge of about 40 degrees open down to the centre, where the path begins.
        const double a = notch + 0.35 + (2 * kPi - 0.7) * i / 40;
        p.push_back({x + r * std::cos(a), y + r * 0.8 * std::sin(a)});
    }
    c.FillPathOutlined(p, RGB(70, 150, 70), RGB(30, 90, 40), 0.35);
    for (int i = 1; i < 6; ++i) {
        const double a = notch + 0.35 + (2 * kPi - 0.7) * i / 6;
        // 0.68 is 0.85 times the flattening of 0.8 used for the rim, so the veins keep the same
        // proportion to it in every direction.
        c.Line({x, y}, {x + r * 0.85 * std::cos(a), y + r * 0.68 * std::sin(a)}, RGB(110, 180, 90), 0.3);
    }
}

// 61: koi in a dark pond with lily pads.
void KoiPond(CardCanvas& c)
{
    const COLORREF water = RGB(14, 64, 82);
    BeginArea(c, water);
    VerticalGradient(c, kY0, kY1, RGB(20, 84, 100), RGB(8, 44, 64));
    // Each spot gets rings of 3 by 2, 6 by 4 and 9 by 6 units, with blends of 0.5, 0.25 and about
    // 0.17, so the ripples fade outwards. They come first and pass under pads and fish.
    for (const Pt& p : {Pt{22, 40}, Pt{50, 58}, Pt{30, 78}, Pt{46, 22}})
        for (int i = 1; i <= 3; ++i)
            c.StrokePath(EllipsePath(p.x, p.y, 3.0 * i, 2.0 * i, 40), Mix(water, RGB(120, 190, 200), 0.5 / i), 0.3,
                         true);
    LilyPad(c, 14, 14, 8, 0.6);
    LilyPad(c, 59, 86, 9, 3.6);
    LilyPad(c, 61, 34, 5.5, 2.2);
    LilyPad(c, 9, 68, 6, 5.4);
    // A lotus on the first pad.
    for (int i = 0; i < 7; ++i)
        c.FillPathOutlined(Leaf(16, 13, 4.2, 1.4, -kPi / 2 + (i - 3) * 0.38), RGB(250, 170, 200), RGB(200, 90, 130),
                           0.25);
    c.FillEllipse(16, 12.5, 1.1, 1.1, RGB(255, 220, 90));
    Koi(c, {34, 22}, {46, 24}, {54, 34}, {50, 47}, 3.6);
    Koi(c, {36, 74}, {24, 72}, {16, 62}, {21, 50}, 3.4);
    EndArea(c, RGB(6, 36, 50), false);
}

void Scallop(CardCanvas& c, double x, double y, double r, COLORREF fill, COLORREF rib)
{
    // A fan opening upwards from the hinge at (x, y).
    Path p{{x - r * 0.22, y}, {x - r * 0.42, y + r * 0.12}, {x - r * 0.48, y - r * 0.05}};
    const int lobes = 9;
    // Six steps per lobe sample the wave every 60 degrees, which hits both its crests and its dips
    // exactly.
    for (int i = 0; i <= lobes * 6; ++i) {
        const double t = double(i) / (lobes * 6);
        // Runs from just above the left horizontal over the top to just above the right one; the
        // sine is negative throughout, which is upwards on the screen.
        const double a = kPi + 0.35 + (kPi - 0.7) * t;
        const double bump = 1 + 0.05 * std::cos(t * lobes * 2 * kPi);
        p.push_back({x + r * bump * std::cos(a) * 1.0, y - 0.2 * r + r * bump * std::sin(a)});
    }
    p.push_back({x + r * 0.48, y - r * 0.05});
    p.push_back({x + r * 0.42, y + r * 0.12});
    p.push_back({x + r * 0.22, y});
    c.FillPathOutlined(p, fill, rib, 0.35);
    std::vector<Path> ribs;
    for (int i = 0; i < lobes; ++i) {
        // The half step puts each rib in a dip of the rim, where bump is 0.95. With the factor
        // 0.95 below, the rib ends exactly on the outline.
        const double a = kPi + 0.35 + (kPi - 0.7) * (i + 0.5) / lobes;
        ribs.push_back({{x, y - 0.1 * r}, {x + r * 0.95 * std::cos(a), y - 0.2 * r + r * 0.95 * std::sin(a)}});
    }
    c.StrokePaths(ribs, rib, 0.3);
}

// 62: scallop shells on sand.
void Shells(CardCanvas& c)
{
    const COLORREF sand = RGB(242, 224, 184);
    BeginArea(c, sand);
    Scatter rnd(62);
    std::vector<Path> grains;
    for (int i = 0; i < 160; ++i) grains.push_back(EllipsePath(rnd.Range(kX0, kX1), rnd.Range(kY0, kY1), 0.3, 0.3, 8));
    c.FillPaths(grains, RGB(214, 190, 140));
    const COLORREF fills[] = {RGB(248, 150, 120), RGB(252, 196, 140), RGB(246, 176, 190)};
    const COLORREF ribs[] = {RGB(180, 70, 50), RGB(190, 120, 60), RGB(180, 90, 120)};
    // Counts on through the rows. A row has six shells, a multiple of the three colours, so each
    // row starts with the first pair again. Fill and rib colours share the index and must stay
    // matched.
    int k = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = -1; col < 5; ++col, ++k) {
            const double x = kX0 + 8 + col * 16 + (row % 2 ? 8 : 0), y = kY0 + 12 + row * 11.5;
            Scallop(c, x, y, 7.0, fills[k % 3], ribs[k % 3]);
        }
    EndArea(c, RGB(170, 130, 80), true);
}

// 63: a castle on a green hill under a summer sky.
void Castle(CardCanvas& c)
{
    const COLORREF sky = RGB(110, 170, 235);
    BeginArea(c, sky);
    // The gradient stops at 70 because the hill, whose ridge rises from there, hides the plain
    // ground below it.
    VerticalGradient(c, kY0, 70, RGB(70, 130, 220), RGB(200, 230, 250));
    for (const Pt& p : {Pt{16, 16}, Pt{52, 24}})
        for (const Pt& d : {Pt{0, 0}, Pt{-4, 1.5}, Pt{4, 1.2}, Pt{1.5, -2.2}})
            c.FillEllipse(p.x + d.x, p.y + d.y, 4.2, 2.6, kWhite);
    Path hill{{kX0 - 1, kY1 + 1}, {kX0 - 1, 70}};
    AddCubic(hill, {kX0 - 1, 70}, {20, 60}, {50, 60}, {kX1 + 1, 68});
    hill.push_back({kX1 + 1, kY1 + 1});
    c.FillPath(hill, RGB(80, 160, 70));
    Path front{{kX0 - 1, kY1 + 1}, {kX0 - 1, 84}};
    AddCubic(front, {kX0 - 1, 84}, {24, 78}, {46, 90}, {kX1 + 1, 80});
    front.push_back({kX1 + 1, kY1 + 1});
    c.FillPath(front, RGB(56, 130, 56));

    const COLORREF stone = RGB(196, 196, 204), edge = RGB(90, 90, 104), roof = RGB(200, 40, 44), dark = RGB(60, 50, 60);
    auto battlement = [&](double x0, double x1, double y, double h) {
        Path p{{x0, y + h}, {x0, y}};
        // Seven parts, the even ones raised and the odd ones 1.4 lower, so four merlons stand and
        // both ends are raised. An even count would leave the right end low.
        const double step = (x1 - x0) / 7;
        for (int i = 0; i < 7; ++i) {
            const double a = x0 + i * step;
            if (i % 2 == 0) {
                p.push_back({a + step, y});
                p.push_back({a + step, y + 1.4});
            } else {
                p.push_back({a + step, y + 1.4});
                p.push_back({a + step, y});
            }
        }
        p.push_back({x1, y + h});
        c.FillPathOutlined(p, stone, edge, 0.35);
    };
    auto tower = [&](double x, double w, double top, double base) {
        // w is half the width. The roof juts out 1.2 on each side and rises 2.8 w: a tower with w
        // = 4.2 and its top at 46 has its peak at about 34.2, with the flagpole 4 higher.
        c.FillPathOutlined(Path{{x - w, base}, {x - w, top}, {x + w, top}, {x + w, base}}, stone, edge, 0.35);
        c.FillPathOutlined(Path{{x - w - 1.2, top}, {x, top - w * 2.8}, {x + w + 1.2, top}}, roof, RGB(120, 20, 20),
                           0.35);
        c.Line({x, top - w * 2.8}, {x, top - w * 2.8 - 4}, dark, 0.35);
        c.FillPath(Path{{x, top - w * 2.8 - 4}, {x + 3.4, top - w * 2.8 - 3.2}, {x, top - w * 2.8 - 2.4}},
                   RGB(250, 210, 40));
        c.FillPath(RoundRectPath(x - 0.8, top + 3, x + 0.8, top + 6, 0.8), dark);
    };
    // The wall comes first. The side towers reach from outside to 22.2 and 48.8 and so cover its
    // ends at 22 and 49, and the foot of the middle tower at 52 overlaps the battlements at 50.
    battlement(22, 49, 50, 20);
    tower(35.5, 5.0, 38, 52);
    tower(18, 4.2, 46, 70);
    tower(53, 4.2, 46, 70);
    Path gate = RoundRectPath(32, 60, 39, 72, 3.5);
    c.FillPathOutlined(gate, dark, edge, 0.35);
    for (double x : {26.5, 44.5}) c.FillPath(RoundRectPath(x - 0.8, 56, x + 0.8, 59.5, 0.8), dark);
    // Path from the gate.
    c.FillPath(Path{{33, 72}, {38, 72}, {44, kY1 + 1}, {27, kY1 + 1}}, RGB(214, 190, 130));
    EndArea(c, RGB(40, 80, 140), false);
}

// 64: a palm island in the sunset.
void Island(CardCanvas& c)
{
    BeginArea(c, RGB(250, 150, 80));
    VerticalGradient(c, kY0, 62, RGB(120, 60, 150), RGB(252, 180, 90));
    // The sun is centred on the horizon at 62. Its lower half is hidden by the sea, so the sea's
    // gradient must be painted after it.
    c.FillEllipse(40, 62, 13, 13, RGB(255, 226, 120));
    c.FillEllipse(40, 62, 10.5, 10.5, RGB(255, 240, 170));
    VerticalGradient(c, 62, kY1 + 1, RGB(40, 90, 160), RGB(20, 50, 110));
    for (int i = 0; i < 7; ++i) {
        const double y = 64 + i * 3.2, w = 11 - i * 1.1;
        c.FillPath(RoundRectPath(40 - w, y, 40 + w, y + 0.9, 0.45), RGB(255, 214, 130));
    }
    // Island, trunk and fronds.
    Path isl{{6, 80}};
    AddCubic(isl, {6, 80}, {10, 72}, {30, 72}, {34, 80});
    c.FillPath(isl, RGB(236, 206, 140));
    c.FillPath(AlongSpine({20, 77}, {19, 62}, {22, 48}, {29, 36}, [](double t) { return 1.7 - 0.6 * t; }),
               RGB(120, 80, 40));
    for (int i = 0; i < 8; ++i) {
        // The control points must match those of the trunk above, or the bark marks would leave
        // it. The crown further down is the end of the same curve.
        const Path spine = Curve({20, 77}, {19, 62}, {22, 48}, {29, 36}, 8);
        const Pt a = spine[i];
        c.Line({a.x - 1.6, a.y}, {a.x + 1.6, a.y - 0.5}, RGB(80, 50, 20), 0.35);
    }
    const COLORREF frond = RGB(30, 110, 50), frondDark = RGB(20, 70, 30);
    const Pt crown{29, 36};
    const double angles[] = {-2.9, -2.3, -1.6, -0.9, -0.2, 0.5, 2.5};
    for (double a : angles) {
        // The tip is lowered by 6 and the middle raised by 2, so each frond arches up from the
        // crown and then droops.
        const Pt tip{crown.x + 15 * std::cos(a), crown.y + 15 * std::sin(a) + 6};
        const Pt mid{crown.x + 8 * std::cos(a), crown.y + 8 * std::sin(a) - 2};
        // The half-width follows a sine that starts a little open at the crown. The limit of 1
        // keeps it at zero near the tip; without it the sine would turn negative and the two edges
        // would cross.
        c.FillPathOutlined(AlongSpine(crown, mid, mid, tip, [](double t) { return 2.4 * std::sin(kPi * std::min(1.0, t + 0.08)); }),
                           frond, frondDark, 0.3);
    }
    for (const Pt& p : {Pt{28, 38}, Pt{30.5, 38.5}, Pt{29.4, 40}}) c.FillEllipse(p.x, p.y, 1.3, 1.3, RGB(110, 70, 30));
    // Gulls.
    for (const Pt& p : {Pt{50, 22}, Pt{56, 28}, Pt{45, 30}}) {
        c.StrokePath(Curve({p.x - 2.6, p.y}, {p.x - 1.6, p.y - 1.4}, {p.x - 0.6, p.y - 1.2}, {p.x, p.y}, 8),
                     RGB(60, 30, 70), 0.4);
        c.StrokePath(Curve({p.x, p.y}, {p.x + 0.6, p.y - 1.2}, {p.x + 1.6, p.y - 1.4}, {p.x + 2.6, p.y}, 8),
                     RGB(60, 30, 70), 0.4);
    }
    EndArea(c, RGB(70, 40, 80), false);
}

void MiniCard(CardCanvas& c, int suit, double angle)
{
    const Affine saved = c.Transform();
    // Pivot low in the middle, as a hand of cards is held.
    const double px = kCx, py = 74;
    // Moves the pivot to the origin, turns, moves it back and then applies the earlier transform.
    // The pivot lies 13 units below the card's lower edge, so cards with different angles spread
    // like a fan.
    c.SetTransform(Affine::Translate(-px, -py).Then(Affine::Rotate(angle)).Then(Affine::Translate(px, py)).Then(saved));
    const double w = 22, h = 31, x0 = px - w / 2, y0 = py - 44;
    c.FillPathOutlined(RoundRectPath(x0, y0, x0 + w, y0 + h, 2.0), kWhite, RGB(50, 50, 60), 0.4);
    DrawSuit(c, suit, x0 + w / 2, y0 + h / 2, 12, false);
    DrawSuit(c, suit, x0 + 3.2, y0 + 3.6, 3.6, false);
    DrawSuit(c, suit, x0 + w - 3.2, y0 + h - 3.6, 3.6, true);
    c.SetTransform(saved);
}

// 65: a hand of four aces on green baize.
void CardHand(CardCanvas& c)
{
    const COLORREF felt = RGB(20, 110, 56);
    BeginArea(c, felt);
    std::vector<Path> weave;
    for (int i = -12; i < 24; ++i) {
        weave.push_back({{kX0 + i * 6.0, kY0}, {kX0 + i * 6.0 + 90, kY0 + 90}});
        weave.push_back({{kX1 - i * 6.0, kY0}, {kX1 - i * 6.0 - 90, kY0 + 90}});
    }
    c.StrokePaths(weave, RGB(26, 122, 64), 0.3);
    // The largest and faintest ellipse is painted first, 32 by 38 at a blend of 0.08, and the
    // smallest last, 26 by 32 at 0.32, so the glow brightens towards the middle.
    for (int i = 4; i >= 1; --i)
        c.FillEllipse(kCx, 52, 24 + i * 2, 30 + i * 2, Mix(felt, RGB(60, 170, 90), 0.08 * (5 - i)));
    // The cards go from left to right, each over the one before, so the upper left mark of every
    // card stays visible.
    MiniCard(c, kClubs, -0.48);
    MiniCard(c, kDiamonds, -0.16);
    MiniCard(c, kHearts, 0.16);
    MiniCard(c, kSpades, 0.48);
    EndArea(c, RGB(10, 70, 30), true);
}

// 67: wave scales in purple and gold.
void Waves(CardCanvas& c)
{
    const COLORREF deep = RGB(70, 26, 104), gold = RGB(238, 194, 90), light = RGB(132, 70, 176);
    BeginArea(c, deep);
    const double r = 8.0;
    const COLORREF fills[] = {deep, light, deep, gold};
    // Row by row from the top, each row's scales over the one above.
    for (int row = -1; row < 26; ++row)
        for (int ring = 0; ring < 4; ++ring) {
            std::vector<Path> scales;
            // The four discs of a scale have radii 8, 6, 4 and 2 and are painted from large to
            // small, so each leaves a band of the one before.
            const double rr = r * (1 - ring * 0.25);
            for (int col = -1; col < 6; ++col) {
                const double x = kX0 + col * r * 2 + (row % 2 ? r : 0), y = kY0 + row * r * 0.5;
                scales.push_back(EllipsePath(x, y, rr, rr, 40));
            }
            c.FillPathsOutlined(scales, fills[ring], gold, 0.4);
        }
    EndArea(c, RGB(44, 14, 70), true);
}

// 68: rings on burnt orange.
void Rings(CardCanvas& c)
{
    const COLORREF bg = RGB(172, 80, 24), ring = RGB(250, 200, 120), dot = RGB(110, 40, 10);
    BeginArea(c, bg);
    std::vector<Path> rings, dots;
    for (int row = -1; row < 12; ++row)
        for (int col = -1; col < 8; ++col) {
            // A ring is 7.6 across with its line, while neighbours are 9 apart in a row and about
            // 9.2 between rows, so rings never touch.
            const double x = kX0 + 4 + col * 9 + (row % 2 ? 4.5 : 0), y = kY0 + 4 + row * 8;
            rings.push_back(EllipsePath(x, y, 3.4, 3.4, 32));
            dots.push_back(EllipsePath(x, y, 1.0, 1.0, 16));
        }
    c.StrokePaths(rings, ring, 0.8, true);
    c.FillPaths(dots, dot);
    EndArea(c, RGB(110, 40, 10), true);
}

}  // namespace

// 66 lies inside the range but has no painter. Without this exception DrawBack would send it to
// the default branch and show the design of 68.
bool IsBackDesign(int design) { return design >= kFirstBack && design <= kLastBack && design != 66; }

bool DrawBack(CardCanvas& canvas, int design)
{
    // A refused number returns false before anything is drawn, so the canvas is left as it was.
    if (!IsBackDesign(design)) return false;
    DrawBlankCard(canvas);
    switch (design) {
    case 53: CrossHatch(canvas); break;
    case 54: Wicker(canvas); break;
    case 55: Trellis(canvas); break;
    case 56: NightSky(canvas); break;
    case 57: Flowers(canvas); break;
    case 58: Vine(canvas); break;
    case 59: Classic(canvas); break;
    case 60: FishSea(canvas); break;
    case 61: KoiPond(canvas); break;
    case 62: Shells(canvas); break;
    case 63: Castle(canvas); break;
    case 64: Island(canvas); break;
    case 65: CardHand(canvas); break;
    case 67: Waves(canvas); break;
    // Stands for 68, the one number left after the check above. A design added to the range
    // without its own case would end up here and look like 68.
    default: Rings(canvas); break;
    }
    canvas.ClipNone();
    return true;
}

}  // namespace CardArt
