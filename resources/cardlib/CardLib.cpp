// The card-drawing library's four entry points.
#include <windows.h>

#include "CardBack.h"
#include "CardCanvas.h"
#include "CardFace.h"

namespace {

constexpr int kWidth = 71;
constexpr int kHeight = 96;

enum Mode { kFaceUp = 0, kFaceDown = 1, kHighlight = 2 };

BOOL Draw(HDC hdc, int x, int y, int dx, int dy, int card, int mode)
{
    if (!hdc || dx <= 0 || dy <= 0) return FALSE;
    bool invert = false;
    switch (mode) {
    case kFaceUp: break;
    case kHighlight: invert = true; break;
    case kFaceDown: break;
    default: return FALSE;
    }
    if (mode == kFaceDown ? !CardArt::IsBackDesign(card) : (card < 0 || card >= CardArt::kFaceCount)) return FALSE;
    try {
        CardArt::CardCanvas canvas(dx, dy);
        if (!canvas.Ok()) return FALSE;
        const bool drawn = mode == kFaceDown ? CardArt::DrawBack(canvas, card) : CardArt::DrawFace(canvas, card);
        return drawn && canvas.Present(hdc, x, y, invert) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

extern "C" {

BOOL WINAPI cdtInit(int* width, int* height)
{
    if (width) *width = kWidth;
    if (height) *height = kHeight;
    return TRUE;
}

BOOL WINAPI cdtDraw(HDC hdc, int x, int y, int card, int mode, DWORD /*color*/)
{
    return Draw(hdc, x, y, kWidth, kHeight, card, mode);
}

BOOL WINAPI cdtDrawExt(HDC hdc, int x, int y, int dx, int dy, int card, int mode, DWORD /*color*/)
{
    return Draw(hdc, x, y, dx, dy, card, mode);
}

void WINAPI cdtTerm() {}

}  // extern "C"
