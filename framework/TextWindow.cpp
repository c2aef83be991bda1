/*
 * Shows one line of text in a child window that fits itself to the text. SetText and Place both
 * end in the same measuring step, which works out a rectangle from the area, the flags and the
 * offsets and moves the window only when that rectangle differs from the last one. The window
 * procedure finds its object through the window's user data, which is set in WM_CREATE and cleared
 * in Destroy. Create has to run before anything is visible, but text, area and colours may be set
 * earlier and are kept.
 */
#include "framework/TextWindow.h"

#include "framework/BaseHand.h"
#include "lib/LwApp.h"
#include "lib/LwMemoryDC.h"

#include <algorithm>
#include <memory>

using namespace LwLibrary;

namespace {

const wchar_t kTextWindowClass[] = L"TEXTWINDOW";

} // namespace

TextWindow::TextWindow() : font_(L"Arial", 18, FW_BOLD) {}

TextWindow::~TextWindow()
{
    Destroy();
}

bool TextWindow::Create(LwAppWindows& app)
{
    Destroy();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterTableWindowClass(instance, kTextWindowClass, WindowProc);
    // A new window starts at zero size, so the remembered rectangle of an earlier window must not
    // let Place skip the first move.
    placed_ = false;
    // The last argument comes back in WM_CREATE as lpCreateParams, where WindowProc stores it.
    // Messages that arrive before that find no object and get the default handling.
    window_.Reset(CreateWindowExW(0, kTextWindowClass, kTextWindowClass, WS_CHILD, 0, 0, 0, 0,
                                  app.GetMainWindow(), nullptr, instance, this));
    if (!window_)
        return false;
    tooltip_.Create(window_.Get(), instance);
    return true;
}

void TextWindow::Destroy()
{
    // Messages sent while the window is being destroyed then find no object and cannot reach a
    // half-dismantled label.
    if (window_)
        SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
    tooltip_.Destroy();
    window_.Reset();
}

void TextWindow::SetText(const std::wstring& text)
{
    // Games set their labels after every card; most keep their text. Under
    // Wine each move and each measure of the text costs calls to the server.
    if (placed_ && text == text_)
        return;
    text_ = text;
    Place(area_);
}

void TextWindow::SetColours(const COLORREF* text, const COLORREF* back)
{
    if (text)
        textColour_ = *text;
    if (back)
        backColour_ = *back;
    if (window_)
        InvalidateRect(window_.Get(), nullptr, FALSE);
}

void TextWindow::Place(const RECT& area)
{
    area_ = area;
    const HWND window = window_.Get();
    if (!window)
        return;
    // Without a screen DC the size stays zero, and the window shrinks to its 15 by 5 pixels of
    // padding.
    SIZE size{};
    {
        LwWindowDC screen(nullptr);
        if (screen.Get()) {
            font_.Select(screen.Get());
            GetTextExtentPoint32W(screen.Get(), text_.c_str(), static_cast<int>(text_.size()), &size);
            font_.Unselect();
        }
    }
    int x;
    // Left and right count only when bit 1, the centre flag, is off; any mixture centres. In an
    // area from 100 to 300 a text 60 wide is centred at 100 + (100 - 30) = 170, and xOffset is
    // added to that.
    switch (xFlags & 0x19) {
    case 8:
        x = area.left + xOffset;
        break;
    case 0x10:
        x = area.right - xOffset - size.cx;
        break;
    default:
        x = area.left + ((area.right - area.left) / 2 - size.cx / 2) + xOffset;
        break;
    }
    int y;
    switch (yFlags & 7) {
    case 2:
        y = area.top + yOffset;
        break;
    case 4:
        y = area.bottom - yOffset - size.cy;
        break;
    default:
        y = area.top + ((area.bottom - area.top) / 2 - size.cy / 2) + yOffset;
        break;
    }
    // The label keeps inside its area from top to bottom only.
    const int top = std::min<int>(std::max<int>(y, area.top), area.bottom);
    // Five pixels are added below the text, then the area cuts them off: with an area from 0 to
    // 20, y = 10 and a text 18 high, top is 10 and bottom is min(33, 20) = 20. The outer max keeps
    // the height from going negative.
    const int bottom = std::max<int>(top, std::min<int>(y + size.cy + 5, area.bottom));
    const RECT rect{x, top, x + size.cx + 15, bottom};
    if (!placed_ || !EqualRect(&rect, &placedRect_)) {
        SetWindowPos(window, nullptr, x, top, size.cx + 15, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
        tooltip_.UpdateRect();
        placedRect_ = rect;
        placed_ = true;
    }
    // Repaints even when the rectangle stayed the same, since a new text can measure exactly like
    // the old one.
    InvalidateRect(window, nullptr, FALSE);
}

void TextWindow::Show(bool show)
{
    if (window_)
        ShowWindow(window_.Get(), show ? SW_SHOWNA : SW_HIDE);
}

HWND TextWindow::GetWindow() const
{
    return window_.Get();
}

const std::wstring& TextWindow::GetText() const
{
    return text_;
}

const RECT& TextWindow::GetArea() const
{
    return area_;
}

LRESULT CALLBACK TextWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1; // the paint covers everything
    auto* label = reinterpret_cast<TextWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (label) {
        label->tooltip_.RelayEvent(message, wParam, lParam);
        // A drawing buffer or a game's callback may fail; the failure must
        // stay on this side of the system's message dispatch.
        try {
            if (message == WM_PAINT)
                return label->Paint(window);
            if (message == WM_NOTIFY)
                return label->OnNotify(reinterpret_cast<NMHDR*>(lParam));
        } catch (...) {
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TextWindow::Paint(HWND window)
{
    LwPaintDC paint(window);
    RECT client{};
    GetClientRect(window, &client);
    std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(paint.Get(), client, backColour_);
    const HDC dc = buffer->GetDC();
    font_.Select(dc);
    SetTextColor(dc, textColour_);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, 0, 0, text_.c_str(), static_cast<int>(text_.size()));
    font_.Unselect();
    LwMemoryDC::Release(std::move(buffer));
    return 0;
}

LRESULT TextWindow::OnNotify(NMHDR* notification)
{
    if (tooltipCallback)
        AnswerTooltipRequest(notification,
                             [this](wchar_t* text) { tooltipCallback(callbackContext, text, callbackArgument); });
    return 0;
}
