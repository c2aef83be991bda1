// Window placement, dialog items as numbers, fonts, off-screen buffers and tooltips.
#include <doctest/doctest.h>

#include "lib/LwFont.h"
#include "lib/LwHandle.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwToolTip.h"
#include "lib/LwWindowHelpers.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Runs small window, dialog, GDI and tooltip helpers on real windows and device contexts, then
// reads the outcome back through Win32 calls such as GetWindowRect, GetCurrentObject and GetPixel.
// Placement cases compare screen corners taken by TopLeft, mostly of bare popups whose size is
// known exactly. Drawing cases work in memory DCs, so nothing has to be visible. The tooltip cases
// depend on order: Create leaves no control yet, the first relayed mouse move makes it, and
// Destroy removes it and keeps later moves from making one.
POINT TopLeft(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return POINT{r.left, r.top};
}

// Without caption or border the window rectangle is exactly width by height, so tests can put the
// same numbers in their sums.
HWND Popup(int width, int height)
{
    return CreateWindowExW(0, L"Static", L"", WS_POPUP, 300, 300, width, height, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST_CASE("Centring in an area")
{
    RECT work;
    GetWorkArea(work);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    LwWindowHandle window(Popup(100, 50));

    // Half the spare room goes on each side: 200 + (300 - 100) / 2 = 300 and 100 + (250 - 50) / 2
    // = 200.
    CentreInArea(window.Get(), 200, 100, 300, 250);
    CHECK(TopLeft(window.Get()).x == 300);
    CHECK(TopLeft(window.Get()).y == 200);

    // An area off the work area: centred on the work area's size from (0, 0).
    CentreInArea(window.Get(), work.right + 50, 10, 300, 250);
    // The area's own 300 by 250 plays no part here; a 1920 by 1040 work area gives (910, 495).
    CHECK(TopLeft(window.Get()).x == (workWidth - 100) / 2);
    CHECK(TopLeft(window.Get()).y == (workHeight - 50) / 2);

    // Larger than its area: never at a negative position.
    LwWindowHandle large(Popup(500, 400));
    // Plain centring would give (300 - 500) / 2 = -100 on both axes, which is raised to 0.
    CentreInArea(large.Get(), 0, 0, 300, 200);
    CHECK(TopLeft(large.Get()).x == 0);
    CHECK(TopLeft(large.Get()).y == 0);

    // This one measures the whole primary screen, taskbar included, not the work area.
    CentreOnScreen(window.Get());
    CHECK(TopLeft(window.Get()).x == (GetSystemMetrics(SM_CXSCREEN) - 100) / 2);
}

TEST_CASE("Centring on the parent window")
{
    TestWindow parent(400, 300);
    // Away from the screen's origin, a parent offset left out of the sum would show.
    SetWindowPos(parent.Get(), nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT outer;
    GetWindowRect(parent.Get(), &outer);
    LwWindowHandle dialog(CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 120, 60, parent.Get(), nullptr, nullptr,
                                          nullptr));
    CentreOnParent(dialog.Get());
    // The sum uses the parent's outer rectangle, frame included. With a left edge of 100 and a
    // width of 416, x is 100 + (416 - 120) / 2 = 248.
    CHECK(TopLeft(dialog.Get()).x == outer.left + (outer.right - outer.left - 120) / 2);
    CHECK(TopLeft(dialog.Get()).y == outer.top + (outer.bottom - outer.top - 60) / 2);
}

TEST_CASE("Dialog items as text and numbers")
{
    TestWindow dialog;
    // For a child window the menu argument carries the control id, here 10.
    CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 80, 20, dialog.Get(), reinterpret_cast<HMENU>(10), nullptr,
                    nullptr);
    struct Case {
        const wchar_t* text;
        int number;
    };
    // Leading characters that are no digits are passed over, but a minus sign right before the
    // digits counts: abc12 reads as 12, x-7 as -7.
    for (const Case& c : {Case{L"abc12", 12}, Case{L"", 0}, Case{L"x-7", -7}, Case{L"42", 42}}) {
        SetDlgItemTextW(dialog.Get(), 10, c.text);
        CHECK(GetDlgItemNumber(dialog.Get(), 10) == c.number);
    }
    // Zero blanks the field instead of writing a 0.
    SetDlgItemTextNumber(dialog.Get(), 10, 0);
    CHECK(WindowText(GetDlgItem(dialog.Get(), 10)).empty());
    SetDlgItemTextNumber(dialog.Get(), 10, -5);
    CHECK(WindowText(GetDlgItem(dialog.Get(), 10)) == L"-5");

    // The old content shows that the string is replaced, not appended to; 3000 characters would
    // expose a short fixed buffer.
    std::wstring text = L"old";
    const std::wstring longText(3000, L'q');
    SetDlgItemTextW(dialog.Get(), 10, longText.c_str());
    GetWindowTextString(text, dialog.Get(), 10);
    CHECK(text == longText);
    SetDlgItemTextW(dialog.Get(), 10, L"");
    GetWindowTextString(text, dialog.Get(), 10);
    CHECK(text.empty());
}

TEST_CASE("A font remembers its measures and where it was selected")
{
    LwFont font(L"MS Sans Serif", 12, 400);
    REQUIRE(font.GetFont() != nullptr);
    LwDCHandle dc(CreateCompatibleDC(nullptr));
    HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_FONT);
    TEXTMETRICW metrics{};
    {
        // The inner scope ends before font.Select, so the DC has its original font back by the
        // time the font notes what it replaces.
        LwSelectObject selected(dc.Get(), font.GetFont());
        GetTextMetricsW(dc.Get(), &metrics);
    }
    CHECK(font.GetLineHeight() == metrics.tmHeight + metrics.tmExternalLeading);
    CHECK(font.GetAveCharWidth() == metrics.tmAveCharWidth);

    // Clear takes no arguments, so the DC and the object replaced in it must be remembered here.
    font.Select(dc.Get());
    CHECK(GetCurrentObject(dc.Get(), OBJ_FONT) == font.GetFont());
    font.Clear(); // unselects before deleting
    CHECK(GetCurrentObject(dc.Get(), OBJ_FONT) == original);
    CHECK(font.GetFont() == nullptr);
    CHECK(font.GetLineHeight() == 0);
}

TEST_CASE("An off-screen buffer copies its block to the rectangle's place")
{
    LwWindowDC screen(nullptr);
    LwDCHandle target(CreateCompatibleDC(screen.Get()));
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield a
    // bitmap without colours.
    LwGdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 200, 100));
    LwSelectObject selected(target.Get(), bitmap.Get());
    RECT all{0, 0, 200, 100};
    FillRect(target.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    // Right and bottom are exclusive: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    auto buffer = LwMemoryDC::Create(target.Get(), RECT{10, 20, 110, 70}, RGB(255, 0, 0));
    REQUIRE(buffer);
    CHECK(buffer->GetWidth() == 100);
    CHECK(buffer->GetHeight() == 50);
    SetPixel(buffer->GetDC(), 0, 0, RGB(0, 0, 255)); // buffer coordinates start at the corner
    // This consumes the buffer, so the target is read only afterwards.
    LwMemoryDC::Release(std::move(buffer));

    // Buffer pixel (0, 0) lands on (10, 20) and the last one on (109, 69); (110, 70) and (9, 20)
    // lie just outside and stay black.
    CHECK(GetPixel(target.Get(), 10, 20) == RGB(0, 0, 255));
    CHECK(GetPixel(target.Get(), 11, 21) == RGB(255, 0, 0));
    CHECK(GetPixel(target.Get(), 109, 69) == RGB(255, 0, 0));
    CHECK(GetPixel(target.Get(), 110, 70) == RGB(0, 0, 0));
    CHECK(GetPixel(target.Get(), 9, 20) == RGB(0, 0, 0));
}

TEST_CASE("A pen is selected and given back")
{
    LwDCHandle dc(CreateCompatibleDC(nullptr));
    HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_PEN);
    auto pen = GdiPenSelect(dc.Get(), RGB(1, 2, 3));
    HGDIOBJ selected = GetCurrentObject(dc.Get(), OBJ_PEN);
    CHECK(selected != original);
    LOGPEN info{};
    GetObjectW(selected, sizeof(info), &info);
    CHECK(info.lopnColor == RGB(1, 2, 3));
    // A LOGPEN keeps its width in x alone; GdiPenSelect picks 2 without being asked for a width.
    CHECK(info.lopnWidth.x == 2);
    GdiPenRestore(std::move(pen));
    CHECK(GetCurrentObject(dc.Get(), OBJ_PEN) == original);
}

TEST_CASE("A tooltip is made at the first mouse move, covers its owner's client area and follows it")
{
    TestWindow owner(300, 200);
    LwToolTip tip;
    REQUIRE(tip.Create(owner.Get(), GetModuleHandleW(nullptr)));
    // The owner hands its messages on, as a hand or a label does.
    owner.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
        tip.RelayEvent(message, wParam, lParam);
        return false;
    });
    // Asks the control itself: hwnd and uId together name the tool, and the text buffer is there
    // because the message also writes the tool's text back.
    auto toolRect = [&] {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = owner.Get();
        tool.uId = 0;
        wchar_t text[80] = {};
        tool.lpszText = text;
        SendMessageW(tip.GetHwnd(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
        return tool.rect;
    };
    // Takes a client size and adds the frame, since SetWindowPos expects the outer size.
    auto resize = [&](int width, int height) {
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, GetWindowLongW(owner.Get(), GWL_STYLE), FALSE, 0);
        SetWindowPos(owner.Get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
    };
    // Until the pointer comes by there is no control; a layout meanwhile is
    // taken as it stands when the control is made.
    CHECK(tip.GetHwnd() == nullptr);
    resize(320, 210);
    tip.UpdateRect();
    SendMessageW(owner.Get(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); // a button alone makes nothing
    CHECK(tip.GetHwnd() == nullptr);
    MouseMove(owner.Get(), 10, 10);
    REQUIRE(tip.GetHwnd() != nullptr);
    CHECK(ClassName(tip.GetHwnd()) == TOOLTIPS_CLASSW);
    CHECK(GetWindow(tip.GetHwnd(), GW_OWNER) == owner.Get());
    CHECK(SendMessageW(tip.GetHwnd(), TTM_GETTOOLCOUNT, 0, 0) == 1);
    // 320 rather than the 300 at Create: the rectangle is taken when the control is made.
    CHECK(toolRect().right == 320);
    CHECK(toolRect().bottom == 210);
    // Kept aside because GetHwnd is null after Destroy, while IsWindow still needs the old handle.
    const HWND control = tip.GetHwnd();
    MouseMove(owner.Get(), 20, 20);
    CHECK(tip.GetHwnd() == control); // made once

    resize(500, 260);
    // The control stores its own copy of the rectangle, so the owner must call this after each
    // size change.
    tip.UpdateRect();
    CHECK(toolRect().right == 500);
    CHECK(toolRect().bottom == 260);

    tip.Destroy();
    CHECK(tip.GetHwnd() == nullptr);
    CHECK_FALSE(IsWindow(control));
    tip.UpdateRect(); // nothing left to update
}

TEST_CASE("A tooltip that goes before the pointer came is never made")
{
    SUBCASE("destroyed")
    {
        TestWindow owner(300, 200);
        LwToolTip tip;
        REQUIRE(tip.Create(owner.Get(), GetModuleHandleW(nullptr)));
        tip.Destroy();
        // Relayed by hand with the owner still alive, so only the earlier Destroy can keep the
        // control from being made.
        tip.RelayEvent(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        CHECK(tip.GetHwnd() == nullptr);
    }
    SUBCASE("no owner")
    {
        LwToolTip tip;
        CHECK_FALSE(tip.Create(nullptr, GetModuleHandleW(nullptr)));
        tip.RelayEvent(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        CHECK(tip.GetHwnd() == nullptr);
    }
}
