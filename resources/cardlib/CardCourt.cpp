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

struct Palette {
    COLORREF robe;  // the main colour of the gown
    COLORREF trim;  // sleeves and bands
};

class Figure {
public:
    Figure(CardCanvas& canvas, bool mirrored) : c_(canvas)
    {
        // Mirroring about the card's centre line turns the figure to face the
        // other way; the canvas transform does the rest.
        base_ = canvas.Transform();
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

Path Curve(Pt p0, Pt c1, Pt c2, Pt p3)
{
    Path p{p0};
    AddCubic(p, p0, c1, c2, p3);
    return p;
}

void Robe(Figure& f, const Palette& pal, int rank)
{
    // Gown from the shoulders down to the middle of the card.
    f.Shape({{16, 49}, {17.5, 37}, {22, 32}, {30, 29.6}, {41, 29.6}, {49, 32}, {53.5, 37}, {55, 49}}, pal.robe);
    // The sleeve of the arm that holds the emblem, and the other arm folded.
    f.Shape({{45, 32}, {50, 33.5}, {53, 38}, {52.5, 42.5}, {48, 42.5}, {46.5, 38}}, pal.trim);
    f.Shape({{17.8, 38}, {22, 33}, {27, 36}, {30.5, 42}, {28, 45}, {22, 43}}, pal.trim);
    // Front panel with its embroidery.
    f.Shape({{31, 30}, {40, 30}, {43, 49}, {28, 49}}, kGold);
    for (double y = 33; y < 49; y += 4) {
        f.Shape({{35.5, y - 1.6}, {37.3, y}, {35.5, y + 1.6}, {33.7, y}}, rank == 12 ? kCourtRed : kCourtBlue);
    }
    f.Stroke({{29.6, 40}, {41.4, 40}}, kInk, 0.35);
    // Bands of the gown beside the panel.
    f.Shape({{28, 30.3}, {31, 30}, {28, 49}, {24.5, 49}}, pal.trim == kGold ? pal.robe : kGold);
    f.Shape({{40, 30}, {43, 30.3}, {46.5, 49}, {43, 49}}, pal.trim == kGold ? pal.robe : kGold);
    f.Stroke({{26.2, 33}, {23, 49}}, kInk, 0.3);
    f.Stroke({{44.8, 33}, {48, 49}}, kInk, 0.3);
    // Hands: the folded one over the panel, the other at the emblem.
    f.Oval(29.6, 43.6, 2.0, 1.6, kFlesh);
    f.Oval(50.3, 41.6, 1.9, 1.7, kFlesh);
}

void Face(Figure& f, int rank)
{
    const double cx = kCardW / 2, cy = 20.8;
    // Neck and ruff.
    f.Shape({{33.4, 24}, {37.6, 24}, {37.8, 29}, {33.2, 29}}, kFlesh);
    f.Shape(EllipsePath(cx, 29.6, 7.2, 2.3), kWhite);
    for (double x = cx - 5.4; x <= cx + 5.5; x += 1.8) f.Stroke({{x, 28.1}, {x + 0.3, 31.1}}, kInk, 0.25);

    // Hair behind the face.
    if (rank == 12) {
        f.Shape({{cx - 5.8, 16}, {cx - 7.6, 24}, {cx - 8.2, 31.5}, {cx - 4.6, 29}, {cx - 4, 22},
                 {cx + 4, 22}, {cx + 4.6, 29}, {cx + 8.2, 31.5}, {cx + 7.6, 24}, {cx + 5.8, 16}},
                kGold);
        f.Stroke({{cx - 6.6, 21}, {cx - 6.9, 29}}, kInk, 0.25);
        f.Stroke({{cx + 6.6, 21}, {cx + 6.9, 29}}, kInk, 0.25);
    } else {
        f.Oval(cx, cy - 0.4, 5.9, 5.9, kGold);
        for (double s : {-1.0, 1.0}) f.Shape(EllipsePath(cx + s * 5.2, cy + 2.2, 1.6, 2.6), kGold);
    }

    f.Oval(cx, cy, 4.5, 5.3, kFlesh);

    if (rank == 13) {
        // Beard and moustache.
        f.Shape({{cx - 4.4, 21.5}, {cx - 3.4, 25.8}, {cx, 28.2}, {cx + 3.4, 25.8}, {cx + 4.4, 21.5},
                 {cx + 2.6, 23.6}, {cx, 23.1}, {cx - 2.6, 23.6}},
                kGold);
        f.Stroke({{cx - 1.5, 25}, {cx - 0.8, 27}}, kInk, 0.25);
        f.Stroke({{cx + 1.5, 25}, {cx + 0.8, 27}}, kInk, 0.25);
        f.Stroke(Curve({cx - 2.6, 23.2}, {cx - 1.4, 22.2}, {cx - 0.5, 22.3}, {cx, 22.8}), kInk, 0.35);
        f.Stroke(Curve({cx + 2.6, 23.2}, {cx + 1.4, 22.2}, {cx + 0.5, 22.3}, {cx, 22.8}), kInk, 0.35);
    } else {
        f.Plain(EllipsePath(cx, 24.0, 1.15, 0.55), kCourtRed);
    }

    // Eyes, brows and nose.
    for (double s : {-1.0, 1.0}) {
        f.Plain(EllipsePath(cx + s * 1.75, 19.7, 0.95, 0.55), kWhite);
        f.Dot(cx + s * 1.75 + 0.2, 19.7, 0.45, kInk);
        f.Stroke(Curve({cx + s * 0.7, 18.2}, {cx + s * 1.3, 17.6}, {cx + s * 2.2, 17.6}, {cx + s * 2.9, 18.3}), kInk,
                 0.3);
    }
    f.Stroke({{cx + 0.2, 19.8}, {cx + 0.7, 22.0}, {cx - 0.2, 22.2}}, kInk, 0.3);
    if (rank == 12) {
        f.Plain(EllipsePath(cx - 2.9, 22.4, 0.9, 0.6), RGB(246, 170, 160));
        f.Plain(EllipsePath(cx + 2.9, 22.4, 0.9, 0.6), RGB(246, 170, 160));
    }
}

void Crown(Figure& f, int rank, const Palette& pal)
{
    const double cx = kCardW / 2;
    if (rank == 13) {
        // Five-pointed crown with jewels.
        f.Shape({{cx - 6, 16.4}, {cx - 6.8, 9}, {cx - 3.6, 12.4}, {cx - 1.8, 7.6}, {cx, 11.6}, {cx + 1.8, 7.6},
                 {cx + 3.6, 12.4}, {cx + 6.8, 9}, {cx + 6, 16.4}},
                kGold);
        f.Shape({{cx - 6.1, 14.2}, {cx + 6.1, 14.2}, {cx + 6, 16.6}, {cx - 6, 16.6}}, pal.robe);
        for (double x : {-3.6, 0.0, 3.6}) f.Oval(cx + x, 15.4, 0.8, 0.8, kWhite);
        for (double x : {-6.8, -1.8, 1.8, 6.8}) f.Oval(cx + x, x == -6.8 || x == 6.8 ? 9 : 7.6, 0.7, 0.7, kGold);
    } else if (rank == 12) {
        // Lower crown with arches and an orb.
        f.Shape({{cx - 5.2, 16.0}, {cx - 5.6, 11.6}, {cx - 2.6, 13.2}, {cx, 10.2}, {cx + 2.6, 13.2}, {cx + 5.6, 11.6},
                 {cx + 5.2, 16.0}},
                kGold);
        f.Shape({{cx - 5.3, 14.2}, {cx + 5.3, 14.2}, {cx + 5.2, 16.2}, {cx - 5.2, 16.2}}, kCourtBlue);
        f.Oval(cx, 9.3, 1.2, 1.2, kCourtRed);
        for (double x : {-2.8, 2.8}) f.Oval(cx + x, 15.2, 0.6, 0.6, kCourtRed);
    } else {
        // Jack: a flat cap with a plume.
        f.Shape(Curve({cx - 6.4, 16.2}, {cx - 6.4, 10.6}, {cx + 6.4, 10.6}, {cx + 6.4, 16.2}), pal.trim);
        f.Shape({{cx - 6.6, 14.6}, {cx + 6.6, 14.6}, {cx + 6.4, 16.6}, {cx - 6.4, 16.6}}, kGold);
        Path plume = Curve({cx - 2, 12.6}, {cx - 8, 11}, {cx - 12, 8}, {cx - 13, 5.6});
        Path back = Curve({cx - 13, 5.6}, {cx - 9, 7.4}, {cx - 5, 8.4}, {cx - 1.2, 11.4});
        plume.insert(plume.end(), back.begin() + 1, back.end());
        f.Shape(plume, kCourtRed == pal.trim ? kCourtBlue : kCourtRed);
        f.Stroke(Curve({cx - 2, 12}, {cx - 6, 10.4}, {cx - 9, 8.4}, {cx - 12, 6.2}), kInk, 0.25);
    }
}

void Emblem(Figure& f, int rank)
{
    const double x = 50.4;
    if (rank == 13) {
        // Sword held upright.
        f.Shape({{x - 1.1, 39}, {x - 1.1, 11}, {x, 8.6}, {x + 1.1, 11}, {x + 1.1, 39}}, kSteel);
        f.Stroke({{x, 11}, {x, 37}}, RGB(150, 158, 170), 0.3);
        f.Shape({{x - 3.6, 38.4}, {x + 3.6, 38.4}, {x + 3.6, 39.8}, {x - 3.6, 39.8}}, kGold);
        f.Shape({{x - 0.8, 39.8}, {x + 0.8, 39.8}, {x + 0.8, 44.5}, {x - 0.8, 44.5}}, kCourtRed);
    } else if (rank == 12) {
        // A flower on a long stem.
        f.Stroke(Curve({x, 41}, {x + 1.5, 34}, {x - 1.5, 27}, {x, 19}), kInk, 0.55);
        f.Shape({{x, 30}, {x + 4, 27.5}, {x + 4.6, 29.8}, {x + 0.4, 31.2}}, kCourtBlue);
        for (int i = 0; i < 5; ++i) {
            const double a = i * 1.2566 - 1.5708;
            f.Oval(x + 2.3 * std::cos(a), 17 + 2.3 * std::sin(a), 1.8, 1.8, kCourtRed);
        }
        f.Oval(x, 17, 1.3, 1.3, kGold);
    } else {
        // A halberd.
        f.Shape({{x - 0.7, 44.5}, {x - 0.7, 10}, {x + 0.7, 10}, {x + 0.7, 44.5}}, kGold);
        f.Shape({{x, 6.8}, {x + 1.4, 10.2}, {x - 1.4, 10.2}}, kSteel);
        f.Shape(Curve({x + 0.7, 10.6}, {x + 4.8, 10.2}, {x + 5.6, 14}, {x + 4.6, 17.2}), kSteel);
        f.Shape({{x + 0.7, 10.6}, {x + 4.6, 17.2}, {x + 0.7, 16}}, kSteel);
        f.Shape({{x - 0.7, 12}, {x - 3.6, 11}, {x - 3, 13.4}, {x - 0.7, 14}}, kSteel);
    }
}

}  // namespace

void DrawCourt(CardCanvas& canvas, int rank, int suit)
{
    const Palette pal = (suit == kClubs || suit == kSpades) ? Palette{kCourtBlue, kCourtRed}
                                                             : Palette{kCourtRed, kCourtBlue};
    const bool mirrored = suit == kDiamonds || suit == kSpades;

    canvas.ClipRect(kCourtLeft, kCourtTop, kCourtRight, kMidY);
    {
        Figure f(canvas, mirrored);
        Robe(f, pal, rank);
        Emblem(f, rank);
        Face(f, rank);
        Crown(f, rank, pal);
    }
    // The suit in the picture's free upper corner.
    DrawSuit(canvas, suit, mirrored ? kCourtRight - 5.2 : kCourtLeft + 5.2, kCourtTop + 5.6, 6.4, false);
    canvas.ClipNone();

    // Frame, then the lower half as the upper one turned about the centre.
    const COLORREF frame = IsRed(suit) ? kCourtRed : kCourtBlue;
    canvas.StrokePath(Path{{kCourtLeft, kMidY}, {kCourtLeft, kCourtTop}, {kCourtRight, kCourtTop}, {kCourtRight, kMidY}},
                      frame, 0.8);
    canvas.RotateCopy(0, 0, kCardW, kMidY);
    canvas.Line({kCourtLeft, kMidY}, {kCourtRight, kMidY}, kInk, 0.5);
}

}  // namespace CardArt
