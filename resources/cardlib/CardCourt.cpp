/*
 * Draws the picture on a jack, queen or king from polygons and curves at fixed card-unit
 * coordinates. DrawCourt paints a half figure above the middle line and then has the canvas copy
 * that half turned by 180 degrees, so the upper half must be complete before the copy. The part
 * functions draw through a Figure, which adds the ink outline and, for two of the suits, a
 * mirroring transform, so they are written for one direction only. They rely on the order emblem,
 * body, head, crown, because later parts cover earlier ones.
 */
#include "CardCourt.h"

#include "CardSuits.h"

#include <cmath>

namespace CardArt {

namespace {

constexpr COLORREF kInk = RGB(20, 20, 24);
constexpr COLORREF kCourtRed = RGB(200, 28, 36);
constexpr COLORREF kCourtBlue = RGB(30, 70, 160);
constexpr COLORREF kGold = RGB(246, 196, 40);
constexpr COLORREF kFlesh = RGB(252, 222, 186);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSteel = RGB(214, 220, 228);
constexpr double kOutline = 0.45;
constexpr double kMidY = kCardH / 2;

// The two court colours swap places: black suits wear blue with red trim, red suits the reverse.
// The jack's plume tests trim against kCourtRed, so a third trim colour would give a red plume.
struct Palette {
    COLORREF robe;  // the main colour of the gown
    COLORREF trim;  // sleeves and bands
};

// Changes the canvas transform for as long as it lives and puts the old one back in its
// destructor. It keeps a reference, so the canvas must outlive it, and it cannot be copied because
// a copy would restore the transform a second time.
class Figure {
public:
    Figure(CardCanvas& canvas, bool mirrored) : c_(canvas)
    {
        // Mirroring about the card's centre line turns the figure to face the
        // other way; the canvas transform does the rest.
        base_ = canvas.Transform();
        // x becomes 71 - x before the caller's own transform applies: the emblem at x = 50.6 lands
        // at 20.4 and the head at 33.5 moves to 37.5.
        if (mirrored) canvas.SetTransform(Affine{-1, 0, 0, 1, kCardW, 0}.Then(base_));
    }
    ~Figure() { c_.SetTransform(base_); }
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    void Shape(const Path& p, COLORREF fill) { c_.FillPathOutlined(p, fill, kInk, kOutline); }
    void Plain(const Path& p, COLORREF fill) { c_.FillPath(p, fill); }
    void Stroke(const Path& p, COLORREF color, double w) { c_.StrokePath(p, color, w); }
    void Oval(double cx, double cy, double rx, double ry, COLORREF fill)
    {
        c_.FillEllipseOutlined(cx, cy, rx, ry, fill, kInk, kOutline);
    }
    void Dot(double cx, double cy, double r, COLORREF fill) { c_.FillEllipse(cx, cy, r, r, fill); }
    CardCanvas& Canvas() { return c_; }

private:
    CardCanvas& c_;
    Affine base_;
};

// Alternates outer and inner vertices at steps of pi / points, starting at -90 degrees, which is
// straight up because y grows downwards. Four points give eight vertices 45 degrees apart, the
// first at (cx, cy - outer).
Path Star(double cx, double cy, double outer, double inner, int points)
{
    Path p;
    for (int i = 0; i < points * 2; ++i) {
        const double a = -1.5708 + 3.14159265 * i / points;
        const double r = (i % 2) ? inner : outer;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Path Leaf(Pt at, double length, double width, double angle)
{
    Path p{{0, 0}};
    AddCubic(p, {0, 0}, {length * 0.3, -width}, {length * 0.75, -width * 0.8}, {length, 0});
    AddCubic(p, {length, 0}, {length * 0.75, width * 0.8}, {length * 0.3, width}, {0, 0});
    // The second curve ends where the path began, so the repeated point is dropped.
    p.pop_back();
    // Turning comes before moving, so the leaf swings about its base and the base ends up exactly
    // at the given point.
    return Transformed(p, Affine::Rotate(angle).Then(Affine::Translate(at.x, at.y)));
}

// The path is seeded with p0 before the curve is added. Passed to Shape, the open curve is filled
// as if a straight line joined its ends, which is how the cap and the moustache are made.
Path Curve(Pt p0, Pt c1, Pt c2, Pt p3)
{
    Path p{p0};
    AddCubic(p, p0, c1, c2, p3);
    return p;
}

// Two units left of the card's centre line at 35.5, which leaves room for the emblem at x = 50.6.
constexpr double kHx = 33.5;  // centre of the head
constexpr double kHy = 21.6;

// Gown, cape and the arm that holds the emblem.
void Body(Figure& f, const Palette& pal, int rank)
{
    // The gown spans x 14 to 57 and runs down to y = 49, while DrawCourt clips to 14.5, 56.5 and
    // 48. Its side and bottom outlines therefore fall outside the clip and the cloth seems to
    // continue behind the frame. Pulling these points inwards would make ink lines appear there.
    const double cx = kHx;
    // The gown reaches the middle line, where the other half takes over.
    f.Shape({{14, 49}, {14, 40.5}, {16.6, 35.4}, {21.5, 32.4}, {27.5, 30.6}, {39.5, 30.6}, {45.5, 32.4}, {50.4, 35.4},
             {57, 40.5}, {57, 49}},
            pal.robe);
    // The garment under the gown, seen in the opening.
    f.Shape({{cx - 5.5, 32}, {cx + 5.5, 32}, {cx + 7.5, 49}, {cx - 7.5, 49}}, pal.trim);
    // Centres fall at 35.5, 39.7, 43.9 and 48.1; the clip at 48 cuts the last star in half.
    for (double y = 35.5; y < 49; y += 4.2)
        f.Shape(Star(cx, y, 1.9, 0.8, 4), kGold);
    // Gold borders of the opening.
    f.Shape({{cx - 5.5, 32}, {cx - 3.6, 32}, {cx - 5.6, 49}, {cx - 8.6, 49}}, kGold);
    f.Shape({{cx + 3.6, 32}, {cx + 5.5, 32}, {cx + 8.6, 49}, {cx + 5.6, 49}}, kGold);
    // The offset grows with y because the borders spread towards the bottom: about 5.0 from the
    // centre at y = 34.5 and 7.1 at y = 46.5.
    for (double y = 34.5; y < 49; y += 3)
        for (double s : {-1.0, 1.0}) f.Dot(cx + s * (4.6 + (y - 32) * 0.17), y, 0.42, kInk);
    // Embroidery on the gown.
    for (const Pt& p : {Pt{17.6, 45.6}, Pt{24.6, 47.2}, Pt{45.8, 47.0}, Pt{53.4, 46.4}, Pt{18.6, 39.6}})
        f.Shape(Star(p.x, p.y, 1.5, 0.6, 4), kGold);

    // Collar: ermine for the king, a ruff for the queen, a plain band for the jack.
    if (rank == 13) {
        f.Shape({{19.6, 34.6}, {22.5, 31.4}, {28, 29.2}, {39, 29.2}, {44.5, 31.4}, {47.4, 34.6}, {43.6, 35.2},
                 {39, 32.6}, {28, 32.6}, {23.4, 35.2}},
                kWhite);
        for (const Pt& p : {Pt{22.4, 33.4}, Pt{26.4, 31.3}, Pt{31, 30.6}, Pt{36, 30.6}, Pt{40.6, 31.3}, Pt{44.6, 33.4}}) {
            f.Plain({{p.x, p.y - 0.9}, {p.x + 0.55, p.y + 0.8}, {p.x - 0.55, p.y + 0.8}}, kInk);
        }
    } else if (rank == 12) {
        // The outer edge runs left to right along the lower half of a flattened ellipse, its
        // radius switching between 8.6 and 7.6 to form scallops. The inner edge then runs back
        // right to left, so the two join into one closed band. Sixteen steps put a full 8.6 at
        // both ends.
        Path ruff;
        for (int i = 0; i <= 16; ++i) {
            const double a = 3.14159 * i / 16;
            const double r = (i % 2) ? 7.6 : 8.6;
            ruff.push_back({cx - r * std::cos(a), 29.6 + 0.45 * r * std::sin(a)});
        }
        for (int i = 16; i >= 0; --i) {
            const double a = 3.14159 * i / 16;
            ruff.push_back({cx - 4.6 * std::cos(a), 29.2 + 0.3 * 4.6 * std::sin(a)});
        }
        f.Shape(ruff, kWhite);
        // Odd steps are the notches of the outer edge, and 3.4 is close to 0.45 * 7.6, so the
        // pleats end in the notches.
        for (int i = 1; i < 16; i += 2) {
            const double a = 3.14159 * i / 16;
            f.Stroke({{cx - 4.8 * std::cos(a), 29.3 + 1.3 * std::sin(a)}, {cx - 7.6 * std::cos(a), 29.6 + 3.4 * std::sin(a)}},
                     kInk, 0.25);
        }
    } else {
        f.Shape({{cx - 7.6, 33.2}, {cx - 5, 29}, {cx + 5, 29}, {cx + 7.6, 33.2}, {cx + 4, 32}, {cx - 4, 32}}, kGold);
        f.Stroke({{cx - 6.2, 31.4}, {cx + 6.2, 31.4}}, kInk, 0.25);
    }

    // The raised arm with the emblem's hand, and the other hand on the chest.
    f.Shape({{44.5, 33}, {49.5, 34}, {53.2, 38.6}, {53, 43.4}, {48.2, 43.4}, {47, 38.6}}, pal.trim);
    f.Shape({{48.2, 42.2}, {53, 42.2}, {53, 43.8}, {48.2, 43.8}}, kGold);
    // This hand shares its x with Emblem, so both must move together.
    f.Oval(50.6, 40.6, 2.0, 1.8, kFlesh);
    f.Shape({{20.5, 39}, {24, 36}, {29.5, 40.2}, {30.5, 43.6}, {26.5, 44.4}, {22, 42.4}}, pal.trim);
    f.Shape({{26.2, 43.4}, {29.8, 42}, {30.7, 43.6}, {27, 45}}, kGold);
    f.Oval(31.4, 42.4, 1.9, 1.6, kFlesh);
}

// Works from back to front: neck, hair, face, features, then the beard. Body has already drawn the
// collar, so the neck and the queen's long hair lie over it.
void Head(Figure& f, int rank)
{
    const double cx = kHx, cy = kHy;
    // Neck.
    f.Shape({{cx - 2.2, 25}, {cx + 2.2, 25}, {cx + 2.5, 30.2}, {cx - 2.5, 30.2}}, kFlesh);

    // Hair behind the face.
    if (rank == 12) {
        f.Shape({{cx - 5.9, 16}, {cx - 7.8, 23}, {cx - 8.8, 31}, {cx - 6.6, 33.6}, {cx - 4.8, 28}, {cx - 4.6, 22},
                 {cx + 4.6, 22}, {cx + 4.8, 28}, {cx + 6.6, 33.6}, {cx + 8.8, 31}, {cx + 7.8, 23}, {cx + 5.9, 16}},
                kGold);
        for (double s : {-1.0, 1.0}) {
            f.Stroke(Curve({cx + s * 6.2, 19}, {cx + s * 7.2, 23}, {cx + s * 6.6, 27}, {cx + s * 7.6, 31.6}), kInk, 0.25);
            f.Stroke(Curve({cx + s * 5.4, 21}, {cx + s * 6.0, 24}, {cx + s * 5.4, 27}, {cx + s * 6.2, 30}), kInk, 0.22);
        }
    } else {
        f.Shape(EllipsePath(cx, cy - 0.8, 6.4, 6.6), kGold);
        for (double s : {-1.0, 1.0}) {
            Path lock = EllipsePath(cx + s * 5.6, cy + 3.2, 1.9, 3.0);
            f.Shape(lock, kGold);
            f.Stroke(Curve({cx + s * 5.2, cy + 0.8}, {cx + s * 6.2, cy + 2.4}, {cx + s * 5.0, cy + 4}, {cx + s * 6.0, cy + 5.6}),
                     kInk, 0.22);
        }
    }

    // Face.
    f.Oval(cx, cy, 5.0, 6.0, kFlesh);

    // Eyes, brows and nose.
    for (double s : {-1.0, 1.0}) {
        // Only the eye's position is mirrored by s. The pupil's shift of 0.15 is the same for both
        // eyes, so they look the same way, towards the emblem.
        const double ex = cx + s * 1.9, ey = cy - 0.8;
        f.Plain({{ex - 1.1, ey}, {ex, ey - 0.6}, {ex + 1.1, ey}, {ex, ey + 0.5}}, kWhite);
        f.Dot(ex + 0.15, ey, 0.42, RGB(40, 60, 120));
        f.Stroke({{ex - 1.1, ey}, {ex, ey - 0.6}, {ex + 1.1, ey}}, kInk, 0.25);
        f.Stroke(Curve({ex - 1.2, ey - 1.4}, {ex - 0.6, ey - 2.0}, {ex + 0.6, ey - 2.0}, {ex + 1.2, ey - 1.5}), kInk,
                 0.3);
    }
    f.Stroke(Curve({cx + 0.2, cy - 0.2}, {cx + 0.6, cy + 1.2}, {cx + 1.0, cy + 2.0}, {cx - 0.1, cy + 2.3}), kInk, 0.28);
    for (double s : {-1.0, 1.0}) f.Plain(EllipsePath(cx + s * 3.0, cy + 2.0, 1.0, 0.65), RGB(248, 180, 160));

    if (rank == 13) {
        // Beard and moustache.
        f.Shape({{cx - 4.7, cy + 0.6}, {cx - 4.0, cy + 4.8}, {cx - 1.6, cy + 7.6}, {cx, cy + 8.2}, {cx + 1.6, cy + 7.6},
                 {cx + 4.0, cy + 4.8}, {cx + 4.7, cy + 0.6}, {cx + 3.0, cy + 3.2}, {cx, cy + 2.9}, {cx - 3.0, cy + 3.2}},
                kGold);
        for (double x : {-2.4, -0.8, 0.8, 2.4})
            f.Stroke({{cx + x, cy + 4.4}, {cx + x * 0.7, cy + 7.2}}, RGB(150, 100, 20), 0.25);
        // The beard covers this spot, so the king's mouth has to be drawn after it.
        f.Plain(EllipsePath(cx, cy + 4.1, 1.1, 0.5), kCourtRed);
        for (double s : {-1.0, 1.0})
            f.Shape(Curve({cx, cy + 2.9}, {cx + s * 1.6, cy + 2.2}, {cx + s * 3.0, cy + 2.6}, {cx + s * 3.6, cy + 3.8}),
                    kGold);
    } else {
        f.Plain({{cx - 1.4, cy + 3.6}, {cx, cy + 3.3}, {cx + 1.4, cy + 3.6}, {cx, cy + 4.4}}, kCourtRed);
    }
}

void Crown(Figure& f, int rank, const Palette& pal)
{
    // The base is at y = 16.6 and there is little headroom: the king's tallest points reach 8.0
    // and the balls on them 7.25, just inside the clip at kCourtTop, 7.0.
    const double cx = kHx, base = kHy - 5.0;
    if (rank == 13) {
        // Five-pointed crown with jewels.
        f.Shape({{cx - 6.2, base}, {cx - 7.0, base - 7.4}, {cx - 3.8, base - 4.2}, {cx - 1.9, base - 8.6},
                 {cx, base - 4.6}, {cx + 1.9, base - 8.6}, {cx + 3.8, base - 4.2}, {cx + 7.0, base - 7.4},
                 {cx + 6.2, base}},
                kGold);
        f.Shape({{cx - 6.4, base - 2.4}, {cx + 6.4, base - 2.4}, {cx + 6.2, base + 0.2}, {cx - 6.2, base + 0.2}}, pal.robe);
        // Comparing with 0 is exact here because x comes straight from the list and is not
        // computed.
        for (double x : {-3.6, 0.0, 3.6}) f.Oval(cx + x, base - 1.1, 0.75, 0.75, x == 0 ? kCourtBlue : kWhite);
        for (const Pt& p : {Pt{-7.0, -7.4}, Pt{-1.9, -8.6}, Pt{1.9, -8.6}, Pt{7.0, -7.4}})
            f.Oval(cx + p.x, base + p.y, 0.75, 0.75, kGold);
    } else if (rank == 12) {
        // A lower crown with arches and an orb.
        f.Shape({{cx - 5.4, base}, {cx - 5.9, base - 4.8}, {cx - 2.9, base - 3.0}, {cx, base - 6.2},
                 {cx + 2.9, base - 3.0}, {cx + 5.9, base - 4.8}, {cx + 5.4, base}},
                kGold);
        f.Shape({{cx - 5.5, base - 2.0}, {cx + 5.5, base - 2.0}, {cx + 5.4, base + 0.2}, {cx - 5.4, base + 0.2}},
                kCourtBlue);
        f.Oval(cx, base - 7.2, 1.2, 1.2, kCourtRed);
        for (double x : {-2.9, 2.9}) f.Oval(cx + x, base - 0.9, 0.6, 0.6, kCourtRed);
    } else {
        // Jack: a soft cap with a gold band and a plume.
        f.Shape(Curve({cx - 7.0, base + 0.6}, {cx - 7.4, base - 6.6}, {cx + 7.4, base - 6.6}, {cx + 7.0, base + 0.6}),
                pal.trim);
        f.Shape({{cx - 7.2, base - 1.4}, {cx + 7.2, base - 1.4}, {cx + 7.0, base + 0.8}, {cx - 7.0, base + 0.8}}, kGold);
        // Five dots, from -5.4 to 5.4; the limit of 6 leaves slack for rounding in the repeated
        // addition.
        for (double x = -5.4; x < 6; x += 2.7) f.Dot(cx + x, base - 0.3, 0.45, kInk);
        Path plume = Curve({cx - 2.4, base - 3.2}, {cx - 7, base - 4.2}, {cx - 11, base - 5.4}, {cx - 13.4, base - 7.6});
        Path back = Curve({cx - 13.4, base - 7.6}, {cx - 9, base - 7.0}, {cx - 5, base - 6.6}, {cx - 1.4, base - 4.8});
        // The lower edge runs out to the tip and the upper edge returns from it. Both hold the
        // tip, so the second copy is skipped.
        plume.insert(plume.end(), back.begin() + 1, back.end());
        f.Shape(plume, pal.trim == kCourtRed ? kCourtBlue : kCourtRed);
        f.Stroke(Curve({cx - 2.2, base - 4.0}, {cx - 6.4, base - 5.0}, {cx - 9.6, base - 6.0}, {cx - 12.8, base - 7.4}),
                 kInk, 0.25);
    }
}

void Emblem(Figure& f, int rank)
{
    // Drawn before the body, so the sleeve, hand and gown cover the lower end of whatever is held.
    const double x = 50.6;
    if (rank == 13) {
        // Sword held upright.
        f.Shape({{x - 1.15, 38.4}, {x - 1.15, 11.4}, {x, 8.6}, {x + 1.15, 11.4}, {x + 1.15, 38.4}}, kSteel);
        f.Stroke({{x, 11.4}, {x, 37}}, RGB(140, 148, 162), 0.3);
        f.Shape({{x - 3.8, 37.4}, {x + 3.8, 37.4}, {x + 3.8, 39}, {x - 3.8, 39}}, kGold);
        f.Oval(x, 44.6, 1.1, 1.1, kGold);
    } else if (rank == 12) {
        // A flower on a long stem.
        f.Stroke(Curve({x - 0.4, 40}, {x + 1.5, 33}, {x - 1.5, 26}, {x, 16.6}), kInk, 0.55);
        f.Shape(Leaf({x + 0.2, 30}, 4.8, 1.4, -0.5), kCourtBlue);
        f.Shape(Leaf({x - 0.2, 24.4}, 4.2, 1.2, 3.14159 + 0.5), kCourtBlue);
        for (int i = 0; i < 5; ++i) {
            // Steps of 72 degrees starting from the top. Neighbouring petal centres are about 2.7
            // apart and each petal is 3.8 wide, so they overlap; the gold centre goes on last to
            // cover where they meet.
            const double a = i * 1.2566 - 1.5708;
            f.Oval(x + 2.3 * std::cos(a), 14.6 + 2.3 * std::sin(a), 1.9, 1.9, kCourtRed);
        }
        f.Oval(x, 14.6, 1.3, 1.3, kGold);
    } else {
        // A halberd.
        f.Shape({{x - 0.7, 46}, {x - 0.7, 11.6}, {x + 0.7, 11.6}, {x + 0.7, 46}}, kGold);
        for (double y = 15; y < 37; y += 3.2) f.Stroke({{x - 0.7, y}, {x + 0.7, y + 1.2}}, kInk, 0.22);
        f.Shape({{x, 7.6}, {x + 1.4, 11.8}, {x - 1.4, 11.8}}, kSteel);
        f.Shape({{x + 0.7, 12.2}, {x + 4.4, 11.2}, {x + 5.6, 14.2}, {x + 5.0, 18.4}, {x + 0.7, 17}}, kSteel);
        f.Shape({{x - 0.7, 13}, {x - 3.8, 12}, {x - 3.2, 14.6}, {x - 0.7, 15.2}}, kSteel);
        f.Shape({{x - 1.6, 18.4}, {x + 1.6, 18.4}, {x + 1.2, 19.8}, {x - 1.2, 19.8}}, kCourtRed);
    }
}

}  // namespace

// Expects the blank card and the corner index to be drawn already, since the copy carries along
// everything in the upper half. Rank is not checked: any value other than 12 or 13 gives a jack.
// The clip is lifted on return.
void DrawCourt(CardCanvas& canvas, int rank, int suit)
{
    const Palette pal = (suit == kClubs || suit == kSpades) ? Palette{kCourtBlue, kCourtRed}
                                                             : Palette{kCourtRed, kCourtBlue};
    // One suit of each colour is mirrored, so the two figures of a colour face opposite ways.
    const bool mirrored = suit == kDiamonds || suit == kSpades;

    canvas.ClipRect(kCourtLeft, kCourtTop, kCourtRight, kMidY);
    {
        // The inner block ends the mirroring before the suit is drawn. The suit's x is already
        // chosen for the finished picture, 51.3 when mirrored and 19.7 otherwise, on the side away
        // from the emblem.
        Figure f(canvas, mirrored);
        Emblem(f, rank);
        Body(f, pal, rank);
        Head(f, rank);
        Crown(f, rank, pal);

    }
    // The suit in the picture's free upper corner.
    DrawSuit(canvas, suit, mirrored ? kCourtRight - 5.2 : kCourtLeft + 5.2, kCourtTop + 5.6, 6.4, false);
    // The frame is centred on the clip's edge, so with the clip still set the outer 0.4 of its 0.8
    // width would be lost.
    canvas.ClipNone();

    // Frame, then the lower half as the upper one turned about the centre.
    const COLORREF frame = IsRed(suit) ? kCourtRed : kCourtBlue;
    canvas.StrokePath(Path{{kCourtLeft, kMidY}, {kCourtLeft, kCourtTop}, {kCourtRight, kCourtTop}, {kCourtRight, kMidY}},
                      frame, 0.8);
    // A point (x, y) lands on (71 - x, 96 - y). The frame was left open at the middle line, and
    // its turned copy closes it. Anything drawn earlier in the lower half is replaced.
    canvas.RotateCopy(0, 0, kCardW, kMidY);
    // Comes after the copy so that it covers the join of the two halves.
    canvas.Line({kCourtLeft, kMidY}, {kCourtRight, kMidY}, kInk, 0.5);
}

}  // namespace CardArt
