// Card faces: the white card, the corner indices, the pips of ace to ten and
// the framed court pictures.
#pragma once

#include "CardCanvas.h"

namespace CardArt {

constexpr int kFaceCount = 52;

// Face number (rank - 1) * 4 + suit, ranks 1 (ace) to 13 (king).
bool DrawFace(CardCanvas& canvas, int card);

// The white card with its dark rim, shared with the backs.
void DrawBlankCard(CardCanvas& canvas);

}  // namespace CardArt
