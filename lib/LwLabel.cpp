#include "lib/LwLabel.h"

namespace LwLibrary {

struct LwLabel::Impl {
    bool asButton;
    bool sunken;
    bool ownerDraw;
};

LwLabel::LwLabel(const wchar_t* caption, bool asButton, bool sunken, bool ownerDraw)
    : impl_(new Impl{asButton, sunken, ownerDraw})
{
    if (ownerDraw)
        SetHoverTracking(true);
    if (caption)
        SetText(caption);
}

LwLabel::~LwLabel() = default;

bool LwLabel::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwLabel::Create(HWND parent, int id, int x, int y, int width, int height)
{
    // 0x0B is BS_OWNERDRAW for a button and SS_SIMPLE for a static;
    // 0x1000 is BS_PUSHLIKE and SS_SUNKEN.
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (impl_->ownerDraw)
        style |= 0x0B;
    if (impl_->sunken)
        style |= 0x1000;
    return CreateControl(impl_->asButton ? L"Button" : L"Static", style, 0, parent, id, x, y, width, height);
}

} // namespace LwLibrary
