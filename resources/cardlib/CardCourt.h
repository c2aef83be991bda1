// The pictures of jack, queen and king: a framed half figure printed twice,
// the second time upside down, in the traditional red, blue, yellow and black.
#pragma once

#include "CardCanvas.h"

namespace CardArt {

// The frame the picture fills, in card units.
constexpr double kCourtLeft = 14.5;
constexpr double kCourtTop = 7.0;
constexpr double kCourtRight = kCardW - kCourtLeft;
constexpr double kCourtBottom = kCardH - kCourtTop;

// rank 11 jack, 12 queen, 13 king.
void DrawCourt(CardCanvas& canvas, int rank, int suit);

}  // namespace CardArt
