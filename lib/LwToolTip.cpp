#include "lib/LwToolTip.h"

#include "lib/LwHandle.h"

#include <commctrl.h>

namespace LwLibrary {

static_assert(sizeof(TTTOOLINFOW) == 48, "the tool record the tooltip control expects");

namespace {

constexpr UINT_PTR kWaitingSubclass = 0x4C77;

} // namespace

struct LwToolTip::Impl {
    LwWindowHandle window;
    HWND owner = nullptr;
    HINSTANCE instance = nullptr;
    bool waiting = false; // for the first mouse move over the owner

    bool MakeControl();
    void StopWaiting();
    static LRESULT CALLBACK WaitProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
};

bool LwToolTip::Impl::MakeControl()
{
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
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = 0;
    if (!::GetClientRect(owner, &tool.rect))
        return false;
    tool.hinst = instance;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(window.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void LwToolTip::Impl::StopWaiting()
{
    if (waiting && owner)
        RemoveWindowSubclass(owner, WaitProc, kWaitingSubclass);
    waiting = false;
}

LRESULT CALLBACK LwToolTip::Impl::WaitProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data)
{
    auto* impl = reinterpret_cast<Impl*>(data);
    if (message == WM_NCDESTROY) {
        impl->StopWaiting();
    } else if (message == WM_MOUSEMOVE) {
        impl->StopWaiting();
        if (impl->MakeControl()) {
            // The control subclasses the owner only now: hand it this move.
            MSG move{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
            const DWORD position = GetMessagePos();
            move.pt = POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
            SendMessageW(impl->window.Get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LwToolTip::LwToolTip() : impl_(std::make_unique<Impl>()) {}

LwToolTip::~LwToolTip()
{
    Destroy();
}

bool LwToolTip::Create(HWND owner, HINSTANCE instance)
{
    Destroy();
    if (!owner || !IsWindow(owner))
        return false;
    impl_->owner = owner;
    impl_->instance = instance;
    impl_->waiting = SetWindowSubclass(owner, Impl::WaitProc, kWaitingSubclass, reinterpret_cast<DWORD_PTR>(impl_.get()));
    if (!impl_->waiting) // no way to wait: the control at once
        return impl_->MakeControl();
    return true;
}

void LwToolTip::UpdateRect()
{
    // A control still to be made takes the client area as it is then.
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
    impl_->StopWaiting();
    impl_->owner = nullptr;
    impl_->window.Reset();
}

HWND LwToolTip::GetHwnd() const
{
    return impl_->window.Get();
}

} // namespace LwLibrary
