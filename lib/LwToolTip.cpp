#include "lib/LwToolTip.h"

#include "lib/LwHandle.h"

#include <commctrl.h>

namespace LwLibrary {

static_assert(sizeof(TTTOOLINFOW) == 48, "the tool record the tooltip control expects");

struct LwToolTip::Impl {
    LwWindowHandle window;
    HWND owner = nullptr;
};

LwToolTip::LwToolTip() : impl_(std::make_unique<Impl>())
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
}

LwToolTip::~LwToolTip()
{
    Destroy();
}

bool LwToolTip::Create(HWND owner, HINSTANCE instance)
{
    impl_->window.Reset();
    impl_->owner = owner;
    impl_->window.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                        instance, nullptr));
    if (!impl_->window)
        return false;
    ::SetWindowPos(impl_->window.Get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = 0;
    if (!::GetClientRect(owner, &tool.rect))
        return false;
    tool.hinst = instance;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(impl_->window.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void LwToolTip::UpdateRect()
{
    if (!impl_->window || !impl_->owner)
        return;
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = impl_->owner;
    tool.uId = 0;
    tool.lpszText = text;
    if (!SendMessageW(impl_->window.Get(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
        return;
    RECT client;
    if (!::GetClientRect(impl_->owner, &client))
        return;
    tool.rect = client;
    tool.lpszText = LPSTR_TEXTCALLBACKW; // the owner keeps answering for the text
    SendMessageW(impl_->window.Get(), TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
}

void LwToolTip::Destroy()
{
    impl_->owner = nullptr;
    impl_->window.Reset();
}

HWND LwToolTip::GetHwnd() const
{
    return impl_->window.Get();
}

} // namespace LwLibrary
