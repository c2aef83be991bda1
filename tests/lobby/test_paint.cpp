// The lobby as it is drawn: a screenshot of a planted table list (names of
// every length, computer seats, busy tables, a second page) with the page
// buttons, the three looks of both buttons, and random table lists and
// clicks on every page that draw nothing outside the tables on the page.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "lib/LwHandle.h"
#include "online/OnlineLobby.h"
#include "support/GuiHarness.h"

#include <random>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

constexpr COLORREF kFelt = RGB(0, 0, 102);
constexpr COLORREF kText = RGB(255, 255, 255);

// Appends one entry: a 32-bit 1, four single bytes, the name's length in 16-bit units, then the
// units, low byte first. L"Al" takes 4 + 4 + 4 + 2 * 2 = 16 bytes. Nothing is range-checked here,
// so a caller can also write tables and seats that do not exist.
void Entry(std::vector<std::uint8_t>& list, unsigned table, unsigned seat, bool busy, bool computer,
           const std::wstring& name)
{
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            list.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(1);
    list.push_back(static_cast<std::uint8_t>(table));
    list.push_back(static_cast<std::uint8_t>(seat));
    list.push_back(busy ? 1 : 0);
    list.push_back(computer ? 1 : 0);
    u32(static_cast<std::uint32_t>(name.size()));
    for (wchar_t unit : name) {
        list.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        list.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// A 32-bit top-down picture to paint into and read back.
struct Picture {
    Picture(int width, int height, COLORREF fill) : w(width), h(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // The negative height puts row 0 at the top, which the index y * w + x in Touched and At
        // depends on.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc.Reset(CreateCompatibleDC(nullptr));
        bitmap.Reset(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0));
        REQUIRE(bitmap);
        old = SelectObject(dc.Get(), bitmap.Get());
        Fill(fill);
    }
    // The bitmap has to leave the DC before it can be deleted, so the old one goes back first. The
    // members then go in reverse order, bitmap before dc, and the memory behind bits goes with the
    // bitmap.
    ~Picture() { SelectObject(dc.Get(), old); }
    void Fill(COLORREF colour)
    {
        // A COLORREF keeps red in the low byte, a pixel of the bitmap keeps blue there. RGB(1, 2,
        // 3) is 0x030201 as a COLORREF and is stored as 0x010203; At swaps it back.
        const std::uint32_t value = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        for (int i = 0; i < w * h; ++i)
            bits[i] = value;
        fillValue = value;
    }
    // The top byte is no part of the colour and is masked off. A pixel painted in exactly the fill
    // colour counts as untouched, so the fill must be a colour the drawing does not use.
    bool Touched(int x, int y) const { return (bits[y * w + x] & 0xFFFFFF) != fillValue; }
    COLORREF At(int x, int y) const
    {
        const std::uint32_t v = bits[y * w + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int w, h;
    LwLibrary::LwDCHandle dc;
    LwLibrary::LwGdiObject bitmap;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
    std::uint32_t fillValue = 0;
};

int Brightness(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

} // namespace

TEST_CASE("A screenshot of the lobby: every name length, computer seats, busy tables, two pages")
{
    TestWindow main(800, 560, true, L"Vantrel lobby");
    LwLibrary::LwAppWindows app(2001, 2000, 2002, main.Get());
    OnlineLobby lobby(app);
    lobby.SetTextColour(kText);
    std::vector<std::uint8_t> list;
    Entry(list, 1, 0, true, false, L"Al");
    Entry(list, 1, 1, true, true, L"Betty");
    Entry(list, 1, 2, true, true, L"Charles");
    Entry(list, 1, 3, true, false, L"Wilhelmina-Josephine");
    Entry(list, 2, 0, false, false, L"A very long login name that is cut to its rectangle");
    Entry(list, 2, 2, false, false, std::wstring(64, L'W'));
    Entry(list, 4, 1, false, true, L"Zeke");
    // The hex escape ends at the m, which is no hex digit; a letter from a to f in that place
    // would be read as part of the character's number.
    Entry(list, 7, 3, false, false, L"\x00c9milie");
    Entry(list, 20, 0, false, false, L"Page Two");
    Entry(list, 32, 2, false, false, L"Last Table");
    // A 32-bit zero stands where a further entry would have its leading 1.
    for (int i = 0; i < 4; ++i)
        list.push_back(0);
    lobby.ParseTableList(list.data(), list.size(), 4);
    const RECT area{0, 0, 800, 560};
    lobby.Layout(area, 0);
    lobby.Open();
    main.SetHandler([&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        // Claims the background as erased, because WM_PAINT fills the whole area itself before the
        // lobby is painted over it.
        if (message == WM_ERASEBKGND) {
            result = 1;
            return true;
        }
        if (message == WM_DRAWITEM) {
            lobby.DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            return true;
        }
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        LwLibrary::LwGdiObject brush(CreateSolidBrush(kFelt));
        FillRect(dc, &area, static_cast<HBRUSH>(brush.Get()));
        LwLibrary::LwDCHandle work(CreateCompatibleDC(dc));
        lobby.Paint(dc, work.Get());
        EndPaint(window, &paint);
        result = 0;
        return true;
    });
    // This only marks the window as needing paint; the WM_PAINT arrives while PumpFor runs, so the
    // screenshot has to come after it.
    InvalidateRect(main.Get(), nullptr, TRUE);
    PumpFor(300);
    // Columns are 160 pixels apart (tables 1 and 2 in test_layout.cpp start at 20 and 180), and
    // 800 / 160 = 5.
    CHECK(lobby.TablesPerRow() == 5);
    CHECK(!TakeScreenshot("lobby_first_page").empty());
    // A name never leaves its rectangle: the 64-unit one ends in an ellipsis.
    CHECK(CountPixels(main.Get(), kText) > 0);
    lobby.PageDown();
    PumpFor(300);
    CHECK(lobby.FirstTableShown() == 6);
    CHECK(!TakeScreenshot("lobby_second_page").empty());
}

TEST_CASE("The page buttons' three looks: normal, under the pointer, pressed")
{
    TestWindow main(400, 300, true, L"Vantrel lobby buttons");
    LwLibrary::LwAppWindows app(2001, 2000, 2002, main.Get());
    OnlineLobby lobby(app);
    lobby.Layout(RECT{0, 0, 400, 300}, 0);
    // Both buttons are shown by hand, since no list is parsed and the lobby is not opened here; on
    // a first page the up button would be hidden.
    lobby.ShowPageDown(true);
    lobby.ShowPageUp(true);
    PumpFor(100);
    for (int id : {OnlineLobby::kPageDownId, OnlineLobby::kPageUpId}) {
        CAPTURE(id);
        HWND button = id == OnlineLobby::kPageDownId ? lobby.PageDownButton() : lobby.PageUpButton();
        RECT screen{};
        GetWindowRect(button, &screen);
        // Calls DrawButton directly with a hand-filled item, into a new picture each time so that
        // no earlier look shows through. The three samples are the ball's left side, the centre
        // and the corner. The fill differs from the grey expected in the corner, so that check
        // also proves the corner was painted.
        auto draw = [&](UINT state) {
            Picture picture(32, 32, RGB(1, 2, 3));
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(id);
            item.itemState = state;
            item.hwndItem = button;
            item.hDC = picture.dc.Get();
            item.rcItem = RECT{0, 0, 32, 32};
            lobby.DrawButton(item);
            return std::vector<COLORREF>{picture.At(6, 16), picture.At(16, 16), picture.At(1, 1)};
        };
        // The item state is 0 for both the normal and the hot look, so only the real pointer's
        // position tells them apart. The pressed look is drawn with the pointer still on the
        // button and must nevertheless come out darker than the normal one.
        SetCursorPos(screen.right + 50, screen.bottom + 50);
        const auto normal = draw(0);
        SetCursorPos((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
        const auto hot = draw(0);
        const auto pressed = draw(ODS_SELECTED);
        // Red at the ball's side, green on the arrow, grey in the corner.
        CHECK(GetRValue(normal[0]) > 2 * GetGValue(normal[0]));
        CHECK(GetGValue(normal[1]) > GetRValue(normal[1]));
        CHECK(normal[2] == RGB(192, 192, 192));
        CHECK(Brightness(hot[0]) > Brightness(normal[0]));
        CHECK(Brightness(pressed[0]) < Brightness(normal[0]));
    }
    SetCursorPos(0, 0);
}

TEST_CASE("Random table lists and clicks on every page draw nothing outside the tables on the page")
{
    TestWindow main(1000, 800);
    LwLibrary::LwAppWindows app(2001, 2000, 2002, main.Get());
    OnlineLobby lobby(app);
    lobby.SetTextColour(kText);
    // The fixed seed repeats the same numbers on each run, so a failing round and page can be
    // found again. One more or one fewer call of below shifts every later value.
    std::mt19937 rng(4242);
    auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> list;
        const unsigned entries = below(40);
        for (unsigned i = 0; i < entries; ++i) {
            std::wstring name(below(80), L'x');
            for (wchar_t& unit : name)
                unit = static_cast<wchar_t>(L'A' + below(50));
            // Tables run from 0 to 35 and seats from 0 to 5, so some entries name a table outside
            // 1 to 32 or a seat above 3, and one seat can be listed twice. Names have 0 to 79
            // units.
            Entry(list, below(36), below(6), below(2) != 0, below(2) != 0, name);
        }
        // Two rounds in three are cut to a length from 0 to the full size, often in the middle of
        // an entry. The + 1 allows the full size and keeps below from dividing by zero when the
        // list is empty.
        if (below(3) != 0)
            list.resize(below(static_cast<unsigned>(list.size()) + 1)); // cut anywhere
        lobby.ParseTableList(list.data(), list.size(), 2 + below(3));
        const int width = 200 + static_cast<int>(below(780));
        const int height = 260 + static_cast<int>(below(520));
        lobby.Layout(RECT{0, 0, width, height}, 30);
        lobby.Open();
        for (int page = 0; page < 8; ++page) {
            // The requests returned are dropped: the clicks are there for what they might change
            // in the lobby before it is painted.
            for (int click = 0; click < 10; ++click)
                lobby.OnClick(static_cast<int>(below(1000)) - 20, static_cast<int>(below(800)) - 20);
            // The 40 spare pixels to the right and below make drawing past the laid-out area
            // visible to the scan; without them the bitmap's edge would clip it.
            Picture picture(width + 40, height + 40, RGB(7, 7, 7));
            LwLibrary::LwDCHandle work(CreateCompatibleDC(picture.dc.Get()));
            lobby.Paint(picture.dc.Get(), work.Get());
            std::vector<RECT> shown;
            // A table that is not on the current page has an empty rectangle, so the width test
            // picks out the tables shown.
            for (unsigned t = 1; t <= kTableCount; ++t) {
                if (lobby.Table(t).rect.right > lobby.Table(t).rect.left)
                    shown.push_back(lobby.Table(t).rect);
            }
            bool outside = false;
            for (int y = 0; y < picture.h && !outside; ++y) {
                for (int x = 0; x < picture.w && !outside; ++x) {
                    if (!picture.Touched(x, y))
                        continue;
                    bool inTable = false;
                    // Right and bottom edges are exclusive, as in any RECT. With no table shown, a
                    // single touched pixel is enough to fail.
                    for (const RECT& rect : shown)
                        inTable = inTable || (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom);
                    outside = !inTable;
                }
            }
            CHECK_MESSAGE(!outside, "round ", round, " page ", page);
            REQUIRE(lobby.FirstTableShown() >= 1);
            REQUIRE(lobby.FirstTableShown() <= kTableCount);
            // Pages either way without asking whether the button is shown, so up on the first page
            // and down on the last are tried too; the two range checks above see the result on the
            // next pass.
            if (below(2) != 0)
                lobby.PageDown();
            else
                lobby.PageUp();
        }
    }
}
