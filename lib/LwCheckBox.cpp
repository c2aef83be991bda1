/*
 * Wraps the system Button class: the constructor fixes the style bits, both Create overloads hand
 * them to CreateControl, and the check state is kept by the window itself and reached by messages.
 */
#include "lib/LwCheckBox.h"

namespace LwLibrary {

struct LwCheckBox::Impl {
    DWORD buttonStyle;
};

LwCheckBox::LwCheckBox(bool leftText, bool radio)
    : impl_(new Impl{static_cast<DWORD>((radio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX) | (leftText ? BS_LEFTTEXT : 0))})
{
}

LwCheckBox::~LwCheckBox() = default;

bool LwCheckBox::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwCheckBox::Create(HWND parent, int id, int x, int y, int width, int height)
{
    return CreateControl(L"Button", WS_CHILD | WS_VISIBLE | impl_->buttonStyle, 0, parent, id, x, y, width, height);
}

bool LwCheckBox::IsChecked() const
{
    return GetHwnd() && SendMessageW(GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Before the window exists the call is dropped, not remembered for Create.
void LwCheckBox::SetChecked(bool flag)
{
    if (GetHwnd())
        SendMessageW(GetHwnd(), BM_SETCHECK, flag ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace LwLibrary
