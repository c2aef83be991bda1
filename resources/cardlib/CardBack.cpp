#include "CardBack.h"

#include "CardFace.h"

namespace CardArt {

bool IsBackDesign(int design) { return design >= kFirstBack && design <= kLastBack && design != 66; }

bool DrawBack(CardCanvas& canvas, int design)
{
    if (!IsBackDesign(design)) return false;
    DrawBlankCard(canvas);
    canvas.FillPath(RoundRectPath(4, 4, kCardW - 4, kCardH - 4, 2.5), RGB(30, 60, 150));
    return true;
}

}  // namespace CardArt
