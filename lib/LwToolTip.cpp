/*
 * Shows a tooltip for an owner window, making the control only when it is needed. Create just
 * records the owner; the first mouse move given to RelayEvent runs MakeControl, and that move and
 * later mouse messages are relayed. UpdateRect and MakeControl must name the tool by the same
 * pair, the owner and id 0.
 */
#include "lib/LwToolTip.h"

#include "lib/LwHandle.h"

#include <commctrl.h>

namespace LwLibrary {

// Eight 4-byte fields and a 16-byte rectangle make 48, which holds only in a 32-bit build with
// lpReserved included.
static_assert(sizeof(TTTOOLINFOW) == 48, "the tool record the tooltip control expects");

struct LwToolTip::Impl {
    LwWindowHandle window;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    bool tried = false; // the control was asked for (made or not)

    bool MakeControl();
};

bool LwToolTip::Impl::MakeControl()
{
    // Set before anything can fail, so that a failed creation is not repeated at every mouse move.
    tried = true;
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    window.Reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                                 nullptr));
    if (!window)
        return false;
    ::SetWindowPos(window.Get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = 0;
    if (!::GetClientRect(owner, &tool.rect))
        return false;
    tool.hinst = instance;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(window.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

LwToolTip::LwToolTip() : impl_(std::make_unique<Impl>()) {}

LwToolTip::~LwToolTip()
{
    Destroy();
}

bool LwToolTip::Create(HWND owner, HINSTANCE instance)
{
    // Any earlier owner and control are dropped first, even when the new owner is then refused.
    Destroy();
    if (!owner || !IsWindow(owner))
        return false;
    impl_->owner = owner;
    impl_->instance = instance;
    impl_->tried = false;
    return true;
}

void LwToolTip::RelayEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool mouse = message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                       message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_MBUTTONDOWN ||
                       message == WM_MBUTTONUP;
    if (!mouse || !impl_->owner)
        return;
    if (!impl_->window) {
        // A button message never makes the control, and after a failed attempt none is made until
        // Create is called again.
        if (message != WM_MOUSEMOVE || impl_->tried || !impl_->MakeControl())
            return;
    }
    // Time and position come from the message being handled, so RelayEvent must be called while
    // the owner processes it.
    MSG relayed{impl_->owner, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    const DWORD position = GetMessagePos();
    // The casts keep the sign: left of the primary monitor, a low word of 65526 means x = -10.
    relayed.pt = POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    SendMessageW(impl_->window.Get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void LwToolTip::UpdateRect()
{
    // A control still to be made takes the client area as it is then.
    if (!impl_->window || !impl_->owner)
        return;
    // Room for the text the query may write out.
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
    // Without an owner, RelayEvent and UpdateRect return early; impl_ stays, so Create may follow.
    impl_->owner = nullptr;
    impl_->window.Reset();
}

HWND LwToolTip::GetHwnd() const
{
    return impl_->window.Get();
}

} // namespace LwLibrary
