/*
 * Builds the suit symbols from curves and fills them on a canvas. Each shape is laid out on the
 * design grid and converted by G, or by an equal matrix, to about one unit around (0, 0);
 * Placement then scales it to the wanted height and moves it to its centre. SuitShape returns a
 * list because a club is made of several overlapping parts, so the drawing functions loop over the
 * parts.
 */
#include "CardSuits.h"

namespace CardArt {

namespace {

// Shapes are designed on a 100 x 100 grid with the centre at (50, 50).
Pt G(double x, double y) { return {(x - 50) / 96.0, (y - 50) / 96.0}; }

// Continues from the last point of p, so p must already hold its starting point.
void Cubic(Path& p, double x1, double y1, double x2, double y2, double x3, double y3)
{
    AddCubic(p, p.back(), G(x1, y1), G(x2, y2), G(x3, y3));
}

Path Heart()
{
    Path p{G(50, 27)};
    Cubic(p, 46, 15, 37, 9, 27, 9);
    Cubic(p, 11, 9, 2, 22, 2, 38);
    Cubic(p, 2, 62, 32, 76, 50, 97);
    Cubic(p, 68, 76, 98, 62, 98, 38);
    Cubic(p, 98, 22, 89, 9, 73, 9);
    Cubic(p, 63, 9, 54, 15, 50, 27);
    return p;
}

Path Diamond()
{
    Path p{G(50, 2)};
    Cubic(p, 60, 19, 72, 35, 87, 50);
    Cubic(p, 72, 65, 60, 81, 50, 98);
    Cubic(p, 40, 81, 28, 65, 13, 50);
    Cubic(p, 28, 35, 40, 19, 50, 2);
    return p;
}

Path Spade()
{
    Path p{G(50, 2)};
    Cubic(p, 58, 18, 98, 38, 98, 61);
    Cubic(p, 98, 76, 87, 84, 75, 84);
    Cubic(p, 65, 84, 58, 80, 53.5, 73);
    Cubic(p, 54.5, 86, 60, 94, 71, 98);
    p.push_back(G(29, 98));
    Cubic(p, 40, 94, 45.5, 86, 46.5, 73);
    Cubic(p, 42, 80, 35, 84, 25, 84);
    Cubic(p, 13, 84, 2, 76, 2, 61);
    Cubic(p, 2, 38, 42, 18, 50, 2);
    return p;
}

std::vector<Path> Club()
{
    const double r = 21.5;
    std::vector<Path> parts;
    // The same mapping as G, written as a matrix because the ellipse is given in grid coordinates:
    // y = 50 becomes 50 / 96 - 50 / 96 = 0.
    parts.push_back(Transformed(EllipsePath(50, 26, r, r), {1 / 96.0, 0, 0, 1 / 96.0, -50 / 96.0, -50 / 96.0}));
    parts.push_back(Transformed(EllipsePath(26.5, 59, r, r), {1 / 96.0, 0, 0, 1 / 96.0, -50 / 96.0, -50 / 96.0}));
    parts.push_back(Transformed(EllipsePath(73.5, 59, r, r), {1 / 96.0, 0, 0, 1 / 96.0, -50 / 96.0, -50 / 96.0}));
    // Covers the gap that the three circles leave between them around the middle.
    parts.push_back(Path{G(50, 36), G(34, 62), G(66, 62)});
    Path stem{G(46.5, 58)};
    Cubic(stem, 46.5, 78, 42, 91, 29, 98);
    stem.push_back(G(71, 98));
    Cubic(stem, 58, 91, 53.5, 78, 53.5, 58);
    parts.push_back(stem);
    return parts;
}

Affine Placement(double cx, double cy, double height, bool flipped)
{
    // A negative scale on both axes is a half turn, not a mirror image.
    const double s = flipped ? -height : height;
    return {s, 0, 0, s, cx, cy};
}

}  // namespace

std::vector<Path> SuitShape(int suit)
{
    switch (suit) {
    case kClubs: return Club();
    case kDiamonds: return {Diamond()};
    case kHearts: return {Heart()};
    // Any other value also ends up as a spade, matching the default in SuitWidth.
    default: return {Spade()};
    }
}

double SuitWidth(int suit, double height)
{
    switch (suit) {
    // The diamond spans 13 to 87 on the grid, and 74 / 96 is about 0.77.
    case kDiamonds: return height * 0.77;
    case kClubs: return height * 0.96;
    default: return height;
    }
}

void DrawSuit(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped, COLORREF color)
{
    const Affine t = Placement(cx, cy, height, flipped);
    for (const Path& part : SuitShape(suit)) canvas.FillPath(Transformed(part, t), color);
}

void DrawSuit(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped)
{
    DrawSuit(canvas, suit, cx, cy, height, flipped, SuitColor(suit));
}

void DrawSuitOutlined(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped,
                      COLORREF fill, COLORREF rim, double rimWidth)
{
    const Affine t = Placement(cx, cy, height, flipped);
    const std::vector<Path> parts = SuitShape(suit);
    // A wide stroke of every part, then the fills over it: the rim then
    // follows the outline of the whole symbol, not of each part.
    for (const Path& part : parts) canvas.FillPathOutlined(Transformed(part, t), rim, rim, rimWidth * 2);
    for (const Path& part : parts) canvas.FillPath(Transformed(part, t), fill);
}

}  // namespace CardArt
