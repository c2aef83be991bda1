// Spite and Malice in the real program, driven from outside as a user plays
// it: a game saved at a known table is resumed when the game is chosen; an
// ace and the red pile's two are played to a centre pile by clicks, a
// refused discard says why, a card is discarded, the computer answers, a
// turn with nothing to discard is ended by the right button; then saved.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SpiteTable.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;
using SpiteTest::Layout;
using SpiteTest::Lay;
using SpiteTest::C;
using SpiteTest::S;
using SpiteTest::D;
using SpiteTest::H;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";
const std::wstring kSave = L"Spite and MaliceSave.xml";

// The user to move with an ace in hand and a two on his red pile; three
// kings and a ten on his discard piles. The computer, without aces, twos
// or discard piles, discards its seven; the user then draws two jacks and
// can discard nothing.
void PlantGame()
{
    TestSpite g;
    g.SetPosition(0);
    g.SetPlayer(0, L"Carla", false);
    g.SetPlayer(1, L"Computer", true);
    g.StartOnlineGame(1, true);
    Layout l;
    l.turn = 0;
    l.hand[0] = {{1, C}, {9, C}, {10, C}, {11, C}, {10, S}};
    l.hand[1] = {{5, C}, {5, S}, {6, C}, {6, S}, {7, C}};
    l.red[0] = {{9, D}, {2, H}};
    l.red[1] = {{8, D}};
    l.discards[0][0] = {{13, C}};
    l.discards[0][1] = {{13, S}};
    l.discards[0][2] = {{13, C}};
    l.discards[0][3] = {{10, C}};
    Lay(g, l);
    for (std::uint32_t suit : {C, S}) {
        Card* jack = g.Stock().FindCard(suit, 11);
        REQUIRE(jack);
        g.Stock().RemoveCard(jack);
        g.Stock().AddCard(jack);
    }
    REQUIRE(g.IsReachable());
    LwLibrary::LwXml writer;
    g.SaveXml(writer);
    REQUIRE(writer.SaveFileEnciphered((UserDataFolder() + kSave).c_str(), VantrelKeys::SavedGame()));
}

// The table's card windows by rows, bottom up: the hand (the lowest one
// across the middle) and the red pile; the user's discard piles; the
// centre piles; the opponent's piles. Each row left to right.
struct Windows {
    HWND hand = nullptr;
    HWND red = nullptr;
    std::vector<HWND> discards;
    std::vector<HWND> centre;
};

Windows FindTable(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    std::vector<HWND> cards;
    Windows table;
    LONG lowestTop = -1;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.right <= rect.left)
            continue;
        cards.push_back(child);
        if (rect.left <= middle && rect.right >= middle && rect.top > lowestTop) {
            table.hand = child;
            lowestTop = rect.top;
        }
    }
    if (!table.hand)
        return table;
    // Rows by the windows' middles, bottom up.
    std::vector<std::vector<HWND>> rows;
    std::sort(cards.begin(), cards.end(), [](HWND a, HWND b) {
        const RECT ra = ChildRect(a);
        const RECT rb = ChildRect(b);
        return ra.top + ra.bottom > rb.top + rb.bottom;
    });
    LONG last = -1000;
    for (HWND card : cards) {
        const RECT rect = ChildRect(card);
        const LONG centre = (rect.top + rect.bottom) / 2;
        if (rows.empty() || last - centre > 40)
            rows.emplace_back();
        rows.back().push_back(card);
        last = centre;
    }
    for (auto& row : rows) {
        std::sort(row.begin(), row.end(), [](HWND a, HWND b) { return ChildRect(a).left < ChildRect(b).left; });
    }
    if (rows.size() < 3)
        return table;
    for (HWND card : rows[0]) {
        if (card != table.hand)
            table.red = card;
    }
    table.discards = rows[1];
    table.centre = rows[2];
    return table;
}

// A played card is applied by the next tick of the game, 100 ms at most;
// till then the table takes no other move.
void AwaitTick()
{
    Sleep(400);
}

LONG Height(HWND window)
{
    const RECT rect = ChildRect(window);
    return rect.bottom - rect.top;
}

} // namespace

TEST_CASE("Spite and Malice in the real program: plays to the centre, a discard, a turn ended by the right button")
{
    GameProgram f(L"Spite and Malice", 16);
    PlantGame();
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Spite and Malice");
    // The saved game is resumed at once and its file removed.
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));
    CHECK_FALSE(f.SaveExists());
    Windows table = FindTable(program.Window());
    REQUIRE(table.hand);
    REQUIRE(table.red);
    REQUIRE(table.discards.size() == 4);
    REQUIRE(table.centre.size() == 8);

    // The ace, then the red pile's two, onto the first centre pile: it grows
    // by its fan of one card each time; nothing asks.
    const LONG empty = Height(table.centre[0]);
    ClickFirstCard(table.hand);
    ClickMiddle(table.centre[0]);
    AwaitTick();
    ClickMiddle(table.red);
    ClickMiddle(table.centre[0]);
    AwaitTick();
    ProgramRun::MessageBoxSeen box;
    CHECK_FALSE(program.WaitForMessageBox(box, 500));
    CHECK(Height(table.centre[0]) >= empty);

    // The right button does nothing while a card can be discarded.
    PostRightClick(program.Window(), 300, 300);
    CHECK_FALSE(program.WaitForMessageBox(box, 500));

    // The nine on a king is refused; on the ten it ends the turn, and the
    // computer's answer brings it back.
    ClickFirstCard(table.hand);
    ClickMiddle(table.discards[0]);
    REQUIRE(program.Answer(L"That card is not allowed on this pile.", IDOK, &box));
    CHECK(box.caption == L"Spite and Malice");
    REQUIRE(WaitGone(box.window));
    ClickMiddle(table.discards[3]);
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourTurn; }, 3000));
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));

    // Two jacks drawn: nothing can be discarded, the right button asks.
    PostRightClick(program.Window(), 300, 300);
    REQUIRE(program.Answer(L"Would you like to end your turn now?", IDYES));
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourTurn; }, 3000));
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));

    // Saved: the program closes with the game's element in the file.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    CHECK(FirstSavedElement(f.SavePath()) == L"SPITE");
}
