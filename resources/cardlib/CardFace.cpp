/*
 * Draws a complete card face from a card number. DrawFace splits the number into rank and suit,
 * paints the blank card and the upper left index, and then chooses between the ace, the pip grid
 * and the court picture. The index is drawn once and reaches the opposite corner through
 * RotateCopy, called here for ace to ten and inside DrawCourt for court cards, so it must be in
 * place before either copy.
 */
#include "CardFace.h"

#include "CardCourt.h"
#include "CardSuits.h"

namespace CardArt {

namespace {

constexpr COLORREF kCardWhite = RGB(255, 255, 255);
constexpr COLORREF kRim = RGB(84, 84, 92);

// Where the corner index sits, and the box that is copied upside down into
// the opposite corner.
constexpr double kIndexX = 7.3;
constexpr double kIndexRankY = 8.6;
constexpr double kIndexRankCap = 8.4;
constexpr double kIndexSuitY = 19.2;
constexpr double kIndexSuitH = 7.4;
// The box must enclose the whole index or the copy is cut off. The widest rank text, 11.6 centred
// on 7.3, ends at 13.1.
constexpr double kIndexBoxW = 14.2;
constexpr double kIndexBoxH = 25.0;

// Pip grid.
constexpr double kPipH = 12.6;
constexpr double kColL = 21.5;
constexpr double kColC = kCardW / 2;
// The right column and the bottom row are derived from the left and top ones, so the grid stays
// symmetric: columns at 21.5 and 49.5, rows at 16.8 and 79.2.
constexpr double kColR = kCardW - kColL;
constexpr double kRowTop = 16.8;
constexpr double kRowBottom = kCardH - kRowTop;
constexpr double kMid = kCardH / 2;

struct Pip {
    double x;
    double y;
};

// Returns pip centres for ranks 2 to 10 and an empty list for any other rank.
std::vector<Pip> PipLayout(int rank)
{
    const double third = (kRowBottom - kRowTop) / 3;
    // Four evenly spaced rows for nine and ten: 16.8, 37.6, 58.4 and 79.2.
    const double r2 = kRowTop + third, r3 = kRowBottom - third;
    std::vector<Pip> pips;
    auto one = [&](double y) { pips.push_back({kColC, y}); };
    auto pair = [&](double y) {
        pips.push_back({kColL, y});
        pips.push_back({kColR, y});
    };
    switch (rank) {
    case 2: one(kRowTop); one(kRowBottom); break;
    case 3: one(kRowTop); one(kMid); one(kRowBottom); break;
    case 4: pair(kRowTop); pair(kRowBottom); break;
    case 5: pair(kRowTop); pair(kRowBottom); one(kMid); break;
    case 6: pair(kRowTop); pair(kMid); pair(kRowBottom); break;
    case 7:
        pair(kRowTop); pair(kMid); pair(kRowBottom);
        // Halfway between the top and middle rows, at 32.4. The eight adds its counterpart at
        // 63.6, while the seven has none and so looks different upside down.
        one((kRowTop + kMid) / 2);
        break;
    case 8:
        pair(kRowTop); pair(kMid); pair(kRowBottom);
        one((kRowTop + kMid) / 2);
        one((kRowBottom + kMid) / 2);
        break;
    case 9:
        pair(kRowTop); pair(r2); pair(r3); pair(kRowBottom);
        one(kMid);
        break;
    case 10:
        pair(kRowTop); pair(r2); pair(r3); pair(kRowBottom);
        // The single pips sit between the outer two rows at each end, at 27.2 and 68.8.
        one((kRowTop + r2) / 2);
        one((kRowBottom + r3) / 2);
        break;
    default: break;
    }
    return pips;
}

const wchar_t* RankText(int rank)
{
    static const wchar_t* const texts[] = {L"A", L"2", L"3", L"4", L"5", L"6", L"7",
                                           L"8", L"9", L"10", L"J", L"Q", L"K"};
    // Rank must be 1 to 13, as the table is indexed without a check.
    return texts[rank - 1];
}

void DrawIndex(CardCanvas& canvas, int rank, int suit)
{
    const COLORREF color = SuitColor(suit);
    // The ten has two characters and gets a little more width before it is squeezed.
    canvas.Text(RankText(rank), kIndexX, kIndexRankY, kIndexRankCap, rank == 10 ? 11.6 : 10.5, color);
    DrawSuit(canvas, suit, kIndexX, kIndexSuitY, kIndexSuitH, false);
}

void DrawPips(CardCanvas& canvas, int rank, int suit)
{
    // Pips below the middle row are turned upside down; the small margin keeps those on the row
    // itself upright.
    for (const Pip& p : PipLayout(rank)) DrawSuit(canvas, suit, p.x, p.y, kPipH, p.y > kMid + 0.01);
}

void DrawAce(CardCanvas& canvas, int suit)
{
    if (suit != kSpades) {
        DrawSuit(canvas, suit, kColC, kMid, suit == kDiamonds ? 30 : 27, false);
        return;
    }
    // The ace of spades carries the deck's large ornamental spade.
    const double cy = kMid + 0.5, h = 46;
    DrawSuit(canvas, kSpades, kColC, cy, h, false, kBlack);
    const std::vector<Path> shape = SuitShape(kSpades);
    // Inner lines follow the blade only, not the stem.
    canvas.ClipRect(0, 0, kCardW, cy + 11.5);
    // The blade's outline is scaled to 80 and then 70 percent of the big spade and moved up
    // slightly, giving two nested lines.
    const Affine inner{h * 0.80, 0, 0, h * 0.80, kColC, cy - 1.2};
    canvas.StrokePath(Transformed(shape[0], inner), RGB(250, 250, 250), 0.7, true);
    const Affine inner2{h * 0.70, 0, 0, h * 0.70, kColC, cy - 2.0};
    canvas.StrokePath(Transformed(shape[0], inner2), RGB(200, 160, 60), 0.5, true);
    // The scrolls lie below the clip's edge at y = 60, so the clip has to go first.
    canvas.ClipNone();
    // Scrolls curling out from the foot of the stem.
    const COLORREF gold = RGB(200, 160, 60);
    for (double side : {-1.0, 1.0}) {
        const double x = kColC;
        Path scroll{{x + side * 9.5, cy + 22.6}};
        // AddCubic takes its points by value, so passing scroll.back() is fine even though the
        // path grows during the call.
        AddCubic(scroll, scroll.back(), {x + side * 15, cy + 23.8}, {x + side * 21.6, cy + 23.4}, {x + side * 22.2, cy + 20.2});
        AddCubic(scroll, scroll.back(), {x + side * 22.6, cy + 17.8}, {x + side * 19.8, cy + 17.2}, {x + side * 19.2, cy + 19.2});
        canvas.StrokePath(scroll, kBlack, 0.9);
        canvas.FillEllipseOutlined(x + side * 20.5, cy + 19.8, 0.9, 0.9, gold, kBlack, 0.4);
        Path leaf{{x + side * 12.0, cy + 23.0}};
        AddCubic(leaf, leaf.back(), {x + side * 13.2, cy + 21.0}, {x + side * 15.0, cy + 20.2}, {x + side * 16.4, cy + 20.2});
        AddCubic(leaf, leaf.back(), {x + side * 15.8, cy + 21.8}, {x + side * 14.2, cy + 22.8}, {x + side * 12.0, cy + 23.0});
        canvas.FillPath(leaf, kBlack);
    }
    // A small medallion in the heart of the spade.
    const double my = cy - 3.0;
    // Painted over the spade and its inner lines, so it has to come after them.
    canvas.FillEllipseOutlined(kColC, my, 6.0, 6.0, RGB(250, 250, 250), gold, 0.6);
    DrawSuit(canvas, kSpades, kColC, my, 7.0, false, kBlack);
}

}  // namespace

void DrawBlankCard(CardCanvas& canvas)
{
    // The rim is what remains of this colour around the white area. Both the inset and the cut in
    // corner radius are 1 unit, which keeps the rim even around the corners.
    canvas.Clear(kRim);
    canvas.FillPath(RoundRectPath(1.0, 1.0, kCardW - 1.0, kCardH - 1.0, kCornerRadius - 1.0), kCardWhite);
}

// Returns false for a number out of range and leaves the canvas untouched. Cards run suit by suit
// within a rank: 36 gives rank 10 and suit 0, 39 the same rank and suit 3.
bool DrawFace(CardCanvas& canvas, int card)
{
    if (card < 0 || card >= kFaceCount) return false;
    const int rank = card / 4 + 1;
    const int suit = card % 4;

    DrawBlankCard(canvas);
    if (rank >= 11) {
        // The court picture includes its own upside-down half and indices.
        DrawIndex(canvas, rank, suit);
        DrawCourt(canvas, rank, suit);
        return true;
    }
    DrawIndex(canvas, rank, suit);
    canvas.RotateCopy(0, 0, kIndexBoxW, kIndexBoxH);
    if (rank == 1)
        DrawAce(canvas, suit);
    else
        DrawPips(canvas, rank, suit);
    return true;
}

}  // namespace CardArt
