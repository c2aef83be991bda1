/*
 * Wraps the common-controls status bar and turns part widths in percent into the pixel edges the
 * control expects. Create destroys an earlier bar, makes the window without a size and leaves the
 * placing to Resize, which has to run again when the parent's size changes. The shown flag is kept
 * apart from the window, and both must be set for IsShown or a nonzero height.
 */
#include "lib/LwStatusBar.h"

#include "lib/LwHandle.h"

#include <commctrl.h>

namespace LwLibrary {

struct LwStatusBar::Impl {
    LwWindowHandle window;
    std::vector<std::uint8_t> widths{100};
    std::vector<int> edges;
    bool shown = false;
};

LwStatusBar::LwStatusBar() : impl_(std::make_unique<Impl>())
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
}

LwStatusBar::~LwStatusBar()
{
    Destroy();
}

void LwStatusBar::Destroy()
{
    // The parent may have taken the bar with it already.
    if (impl_->window && !IsWindow(impl_->window.Get()))
        impl_->window.Release();
    impl_->window.Reset();
    impl_->shown = false;
}

bool LwStatusBar::Create(HWND parent, const std::vector<std::uint8_t>& widthsInPercent)
{
    Destroy();
    impl_->widths = widthsInPercent;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    impl_->window.Reset(CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                        nullptr, instance, nullptr));
    if (!impl_->window)
        return false;
    // A new bar is shown even if the previous one was hidden through Show.
    impl_->shown = true;
    ShowWindow(impl_->window.Get(), SW_SHOW);
    Resize();
    return true;
}

void LwStatusBar::Resize()
{
    HWND window = impl_->window.Get();
    if (!window)
        return;
    HWND parent = GetParent(window);
    RECT client{};
    const bool haveClient = parent && GetClientRect(parent, &client);
    const int width = client.right - client.left;
    // A minimised parent has a client width of 0; the parts and edges of the last layout then stay
    // as they are.
    if (haveClient && width > 0 && !impl_->widths.empty()) {
        impl_->edges.clear();
        int sum = 0;
        // Edges are running sums, not single widths: 50, 30 and 20 percent of 400 pixels give 200,
        // 320 and 400. Adding the percents before dividing keeps rounding errors from piling up.
        for (std::uint8_t part : impl_->widths) {
            sum += part;
            impl_->edges.push_back(sum * width / 100);
        }
        impl_->edges.back() = -1; // the last part always reaches the right border
        SendMessageW(window, SB_SETPARTS, impl_->edges.size(), reinterpret_cast<LPARAM>(impl_->edges.data()));
    }
    // The control works out its own position and height on WM_SIZE, so this is sent even when the
    // parts were left alone.
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, client.bottom - client.top));
}

int LwStatusBar::GetHeight() const
{
    RECT client;
    if (!impl_->shown || !impl_->window || !GetClientRect(impl_->window.Get(), &client))
        return 0;
    return client.bottom - client.top;
}

void LwStatusBar::SetText(int part, const wchar_t* text)
{
    if (impl_->window)
        SendMessageW(impl_->window.Get(), SB_SETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text ? text : L""));
}

void LwStatusBar::SetTextString(int part, const std::wstring& text)
{
    SetText(part, text.c_str());
}

void LwStatusBar::Show(bool shown)
{
    impl_->shown = shown;
    if (impl_->window)
        ShowWindow(impl_->window.Get(), shown ? SW_SHOW : SW_HIDE);
}

bool LwStatusBar::IsShown() const
{
    return impl_->shown && impl_->window;
}

HWND LwStatusBar::GetHwnd() const
{
    return impl_->window.Get();
}

const std::vector<int>& LwStatusBar::GetEdges() const
{
    return impl_->edges;
}

} // namespace LwLibrary
