// Durok in the real program, driven from outside as a user plays it: chosen
// from the options, dealt by a click on the table, cards raised by clicks,
// sent by a right click, sent cards covered by clicks on them (or the cover
// refused with the game's message) and the cover ended by a right click,
// and the game quit.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kYourSend[] = L"Your turn to send";
const wchar_t kYourCover[] = L"Your turn to cover";

struct Table {
    HWND hand = nullptr;     // the user's, the lowest centred window
    HWND other = nullptr;    // the computer's, the highest centred one
    HWND sent = nullptr;     // sent pile 0, in the middle
    RECT handRect{};
    RECT otherRect{};
};

Table FindTable(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    const int half = (client.bottom - client.top) / 2;
    Table table;
    LONG lowest = -1;
    LONG highest = 1 << 30;
    int nearest = 1 << 30;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.right <= rect.left || rect.left > middle || rect.right < middle)
            continue;
        const int centreY = (rect.top + rect.bottom) / 2;
        if (rect.top > lowest && centreY > half) {
            lowest = rect.top;
            table.hand = child;
            table.handRect = rect;
        }
        if (rect.top < highest && centreY < half / 2) {
            highest = rect.top;
            table.other = child;
            table.otherRect = rect;
        }
        // The sent card is centred; the card that covers it stands 10 pixels left.
        const int offCentre = std::abs((rect.left + rect.right) / 2 - middle);
        if (centreY > half / 2 && centreY < half + half / 2 && offCentre < 5 && offCentre < nearest) {
            nearest = offCentre;
            table.sent = child;
        }
    }
    return table;
}

// Where card i of the user's hand can be clicked. The computer's hand,
// never drawn raised, is a card high; the user's is one step higher, and a
// step apart are its cards.
struct HandGeometry {
    int step = 0;
    int count = 0;
    int cardWidth = 0;
    int X(int i) const { return i + 1 < count ? i * step + 2 : (count - 1) * step + cardWidth / 2; }
};

HandGeometry Measure(const Table& table)
{
    HandGeometry g;
    const int cardHeight = table.otherRect.bottom - table.otherRect.top;
    g.cardWidth = cardHeight * 71 / 96;
    g.step = (table.handRect.bottom - table.handRect.top) - cardHeight;
    const int width = table.handRect.right - table.handRect.left;
    g.count = g.step > 0 ? (width - g.cardWidth) / g.step + 1 : 1;
    return g;
}

} // namespace

TEST_CASE("Durok chosen in the real program: dealt by a click, a send by clicks and a right click, covers by clicks")
{
    GameProgram f(L"Durok", 4);
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Durok");

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Durok?", IDYES));
    auto mine = [](const std::wstring& text) { return text == kYourSend || text == kYourCover; };

    bool sent = false;
    bool coverTried = false;
    int covers = 0;
    int refusals = 0;
    const DWORD start = GetTickCount();
    while (!(sent && coverTried) && GetTickCount() - start < 30000) {
        REQUIRE(WaitForPane(program, 1, mine));
        Sleep(50); // the table laid out after the draw-up
        const std::wstring turn = program.StatusPanes()[1];
        Table table = FindTable(program.Window());
        REQUIRE(table.hand);
        REQUIRE(table.other);
        const HandGeometry geometry = Measure(table);
        REQUIRE(geometry.count >= 1);
        const int y = (table.handRect.bottom - table.handRect.top) / 2;

        if (turn == kYourSend) {
            // One card raised and sent: always a legal send.
            SendClick(table.hand, geometry.X(0), y);
            PostRightClick(program.Window(), 20, 200);
            CHECK(WaitForPane(
                program, 1, [](const std::wstring& text) { return text.find(L"'s turn to cover") != std::wstring::npos; },
                3000));
            sent = true;
            continue;
        }
        // Covering: each card in turn is raised and offered for the first
        // sent card, until one beats it; a refusal says so and the card is lowered.
        REQUIRE(table.sent);
        const RECT sentRect = ChildRect(table.sent);
        const int sx = (sentRect.right - sentRect.left) / 2;
        const int sy = (sentRect.bottom - sentRect.top) / 2;
        const LONG widthBefore = table.handRect.right - table.handRect.left;
        for (int i = 0; i < geometry.count; ++i) {
            SendClick(table.hand, geometry.X(i), y);
            PostClick(table.sent, sx, sy);
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 600)) {
                CHECK(box.caption == L"Durok");
                CHECK(box.text == L"That play is not legal.");
                REQUIRE(program.Press(box, IDOK));
                REQUIRE(WaitGone(box.window));
                SendClick(table.hand, geometry.X(i), y);
                coverTried = true;
                ++refusals;
                continue;
            }
            // Covered: the card left the hand.
            const DWORD wait = GetTickCount();
            while (GetTickCount() - wait < 2000 && ChildRect(table.hand).right - ChildRect(table.hand).left >= widthBefore)
                Sleep(10);
            CHECK(ChildRect(table.hand).right - ChildRect(table.hand).left < widthBefore);
            coverTried = true;
            ++covers;
            break;
        }
        // The end of the cover: what is left is picked up.
        Sleep(150);
        PostRightClick(program.Window(), 20, 200);
        CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourCover; }, 3000));
    }
    CHECK(sent);
    CHECK(coverTried);
    CHECK(covers + refusals > 0);

    // Quitting a game in progress asks first.
    QuitGameInProgress(program);
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text.empty(); }, 3000));
    f.CloseNormally();
}
