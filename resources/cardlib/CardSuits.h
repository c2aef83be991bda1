// The four suit symbols as filled shapes, so they look the same whatever
// fonts a machine has.
#pragma once

#include "CardCanvas.h"

namespace CardArt {

enum Suit { kClubs = 0, kDiamonds = 1, kHearts = 2, kSpades = 3 };

constexpr COLORREF kRed = RGB(206, 18, 38);
constexpr COLORREF kBlack = RGB(22, 22, 26);

inline bool IsRed(int suit) { return suit == kDiamonds || suit == kHearts; }
inline COLORREF SuitColor(int suit) { return IsRed(suit) ? kRed : kBlack; }

// The parts of a suit symbol about (0, 0), one unit high.
std::vector<Path> SuitShape(int suit);

// How wide a symbol of that height is.
double SuitWidth(int suit, double height);

// A symbol of the given height centred on (cx, cy), turned upside down when
// flipped. The canvas's current transform applies.
void DrawSuit(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped, COLORREF color);
void DrawSuit(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped);

// The same symbol with a contrasting rim around the whole of it.
void DrawSuitOutlined(CardCanvas& canvas, int suit, double cx, double cy, double height, bool flipped,
                      COLORREF fill, COLORREF rim, double rimWidth);

}  // namespace CardArt
