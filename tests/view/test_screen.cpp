// ctest: RESOURCE_LOCK desktop
// Windows shown on the screen and read back from it, and the screenshot of a
// rules page in the view (build/screenshots/view_rules_page.png).
#include <doctest/doctest.h>

#include "lib/LwColorText.h"
#include "lib/LwFont.h"
#include "lib/LwHTML2RTF.h"
#include "support/GuiHarness.h"

#include <windows.h>

#include <string>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Contains the colours that the pixel counts below look for, along with relative sizes, unclosed
// paragraphs, and both named and numeric entities.
const wchar_t kRulesPage[] =
    L"<html><head><title>Whist</title></head><body>"
    L"<font face=\"Arial\" size=+6 color=\"#000080\"><b>Whist</b></font>"
    L"<p><b>Object of the game.</b> Two partnerships of two players each try to win more "
    L"<font color=\"#C00000\"><b>tricks</b></font> than the other side. Partners sit opposite each other."
    L"<p><font color=\"#006400\"><b>The deal.</b></font> All 52 cards are dealt one at a time, face down, "
    L"so that every player holds thirteen. The last card, which belongs to the dealer, is turned face up: "
    L"its suit is <i>trumps</i> for the whole hand."
    L"<p><font color=\"#800080\"><b>Play.</b></font> The player to the dealer's left leads. Each player "
    L"must <u>follow suit</u> if he can; otherwise he may play any card.<br>"
    L"The highest trump wins the trick, or, if no trump was played, the highest card of the suit led."
    L"<p><b>Scoring.</b> Every trick over six scores one point for the side that took it &#8212; "
    L"the first side to reach <font color=\"#C00000\" size=+2><b>5 points</b></font> wins the game &#9829; "
    L"&copy; Brindlemoor &amp; friends.</body></html>";

} // namespace

TEST_CASE("a new colour text replaces the old one on the screen")
{
    TestWindow host(380, 90, true, L"Colour text");
    HWND control = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 360, 70, host.Get(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    REQUIRE(control != nullptr);
    // A large bold face gives strokes wide enough to hold many pixels of the pure colour; smoothed
    // edges do not match an exact RGB value.
    LwFont font(L"Arial", 40, FW_BOLD);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.GetFont()), FALSE);
    LwColorText::Install(control);

    // Five wide letters first, then one narrow one: red left over from the old text would show
    // beside the x.
    SetWindowTextW(control, L"<body><color red>WWWWW</body>");
    PumpFor(150);
    CHECK(CountPixels(control, RGB(255, 0, 0)) > 100);
    CHECK(CountPixels(control, RGB(0, 0, 255)) == 0);

    SetWindowTextW(control, L"<body><color blue>x</body>");
    PumpFor(150);
    CHECK(CountPixels(control, RGB(255, 0, 0)) == 0); // the old text is gone
    // The limit is lower than for red because a single x covers far less than five capitals.
    CHECK(CountPixels(control, RGB(0, 0, 255)) > 10);

    SetWindowTextW(control, L"<color blue>outside the body");
    PumpFor(150);
    CHECK(CountPixels(control, RGB(0, 0, 255)) == 0);
    // Text outside the body is not drawn at all, so all 360 * 70 = 25200 pixels must have the
    // button face colour.
    CHECK(CountPixels(control, GetSysColor(COLOR_BTNFACE)) == 360 * 70);
}

TEST_CASE("a rules page in the view: bold, colours and paragraphs")
{
    TestWindow host(624, 440, true, L"Whist rules");
    LwHTML2RTF view(false);
    REQUIRE(view.Create(host.Get(), 100, 8, 8, 608, 424));
    view.SetText(kRulesPage);
    // Gives the control time to paint before its pixels are read.
    PumpFor(200);

    // This red is used for "tricks" and "5 points", the green below for "The deal." and the dark
    // blue for the title. Each count therefore shows that the colour of one part of the page
    // reached the screen.
    CHECK(CountPixels(view.GetHwnd(), RGB(0xC0, 0, 0)) > 20);
    CHECK(CountPixels(view.GetHwnd(), RGB(0, 0x64, 0)) > 20);
    CHECK(CountPixels(view.GetHwnd(), RGB(0, 0, 0x80)) > 20);

    std::string shot = TakeScreenshot("view_rules_page");
    // An empty result means that no screenshot was saved.
    CHECK_FALSE(shot.empty());
    MESSAGE("screenshot: " << shot);
}
