// Arlington in the real program, driven from outside as a user plays it:
// chosen and dealt by a click on the table, a card raised a tick after its
// click, the stock refusing to draw under a raised card and then drawing, an
// empty slot of the opponent listed, a discard; then a saved game with a set
// in hand: the set melded into a slot by clicks, the slot listed, a discard,
// Save (the program closes) and the game found again at the next start;
// and a last deal ended by melding the last cards, up to the hall of fame.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "arlington/ArlingtonTable.h"
#include "lib/LwFile.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ArlingtonTest;
using namespace ProgramPlay;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";

struct ArlingtonProgram : GameProgram {
    ArlingtonProgram() : GameProgram(L"Arlington", 0) { PlantNamed(); }
};

// The table's shown hands: the user's (the lowest), his eight slots (the
// row above it, left to right), the stock and the discard pile (the middle
// row's two at the right, the pile the rightmost) and the opponent's slots
// (the top row).
struct TableWindows {
    HWND hand = nullptr;
    std::vector<HWND> mySlots;
    std::vector<HWND> theirSlots;
    HWND stock = nullptr;
    HWND pile = nullptr;
};

TableWindows FindTable(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    std::vector<std::pair<RECT, HWND>> shown;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.right > rect.left)
            shown.emplace_back(rect, child);
    }
    TableWindows t;
    if (shown.empty())
        return t;
    auto lowest = std::max_element(shown.begin(), shown.end(),
                                   [](const auto& a, const auto& b) { return a.first.top < b.first.top; });
    t.hand = lowest->second;
    const LONG handTop = lowest->first.top;
    LONG topRow = client.bottom;
    for (const auto& [rect, window] : shown)
        topRow = std::min(topRow, rect.top);
    const LONG middle = (client.bottom - client.top) / 2;
    std::vector<std::pair<RECT, HWND>> mine;
    std::vector<std::pair<RECT, HWND>> theirs;
    std::vector<std::pair<RECT, HWND>> centre;
    for (const auto& entry : shown) {
        const RECT& rect = entry.first;
        if (entry.second == t.hand)
            continue;
        if (rect.top < topRow + 20)
            theirs.push_back(entry);
        else if (rect.top < middle)
            centre.push_back(entry);
        else if (rect.top < handTop)
            mine.push_back(entry);
    }
    auto byLeft = [](const auto& a, const auto& b) { return a.first.left < b.first.left; };
    std::sort(mine.begin(), mine.end(), byLeft);
    std::sort(theirs.begin(), theirs.end(), byLeft);
    std::sort(centre.begin(), centre.end(), byLeft);
    for (const auto& entry : mine)
        t.mySlots.push_back(entry.second);
    for (const auto& entry : theirs)
        t.theirSlots.push_back(entry.second);
    if (centre.size() >= 2) {
        t.pile = centre.back().second;
        t.stock = centre[centre.size() - 2].second;
    }
    return t;
}

// The cards of the spread hand are clicked half way down.
std::vector<POINT> HandPoints(HWND hand)
{
    return CardPoints(hand, 1, 2);
}

void Click(HWND window, POINT at = POINT{10, 10})
{
    PostClick(window, at.x, at.y);
}

} // namespace

TEST_CASE("Arlington in the real program: dealt, a card raised, a draw, a slot listed, a meld, Save and resumed")
{
    ArlingtonProgram f;
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Arlington");
    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Arlington?", IDYES));
    REQUIRE(WaitFor([&] { return Pane(program, 1) == kYourTurn; }));
    CHECK(Pane(program, 0) == L"Deal 1 of 8");
    TableWindows table = FindTable(program.Window());
    REQUIRE(table.hand);
    REQUIRE(table.stock);
    REQUIRE(table.pile);
    CHECK(table.mySlots.size() == 8);
    CHECK(table.theirSlots.size() == 8);

    // A click raises the card at the next tick: the stock then refuses.
    std::vector<POINT> points = HandPoints(table.hand);
    CHECK(points.size() == 13);
    Click(table.hand, points[0]);
    Sleep(400);
    Click(table.stock);
    REQUIRE(program.Answer(L"You may not meld with an unknown card.", IDOK));
    // Lowered again, the stock draws.
    Click(table.hand, points[0]);
    Sleep(400);
    Click(table.stock);
    REQUIRE(WaitFor([&] { return HandPoints(table.hand).size() == 14; }, 3000));

    // An opponent's slot is listed whenever it is clicked: its cards, or
    // that it is empty (the computer may have melded already).
    Click(table.theirSlots.back());
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.WaitForMessageBox(box, 5000));
    CHECK(box.caption == L"Arlington");
    CHECK((box.text == L"This slot is empty." || box.text.find(L" of ") != std::wstring::npos));
    REQUIRE(program.Press(box, IDOK));
    REQUIRE(WaitGone(box.window));

    // The last card (hearts or a high spade, never the queen of spades
    // alone) goes on the pile; the turn goes round and comes back.
    points = HandPoints(table.hand);
    Click(table.hand, points.back());
    Sleep(400);
    Click(table.pile);
    if (program.WaitForMessageBox(box, 800)) {
        // It was the queen of spades: the one before it goes instead.
        CHECK(box.text == L"That is not a legal discard");
        REQUIRE(program.Press(box, IDOK));
        Click(table.hand, points.back());
        Click(table.hand, points[points.size() - 2]);
        Sleep(400);
        Click(table.pile);
    }
    CHECK(WaitFor([&] { return Pane(program, 1) == kYourTurn && HandPoints(table.hand).size() == 13; }));
    QuitMidGame(program);

    // A game saved in the user's turn after his draw, three sevens in hand.
    {
        AutoAnswer answers;
        Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        t->StartOnlineGame(31, true);
        Rig(*t, {{{7, C}, {7, D}, {7, H}, {4, S}, {9, S}, {13, S}}, {{3, C}, {8, D}, {10, H}, {11, H}}}, {{5, D}}, 60);
        TurnTo(*t, 0, true);
        t->TURN = 0;
        REQUIRE(t->SaveGame());
    }
    f.Launch();
    REQUIRE(WaitFor([&] { return Pane(program, 1) == kYourTurn; }));
    table = FindTable(program.Window());
    REQUIRE(table.hand);
    REQUIRE(table.mySlots.size() == 8);
    points = HandPoints(table.hand);
    REQUIRE(points.size() == 6);
    // Sorted clubs, diamonds, spades, hearts: the sevens are the first two and the last.
    const int emptyHeight = ChildRect(table.mySlots[0]).bottom - ChildRect(table.mySlots[0]).top;
    for (std::size_t i : {0u, 1u, 5u}) {
        Click(table.hand, points[i]);
        Sleep(250);
    }
    Sleep(300);
    Click(table.mySlots[0]);
    CHECK(WaitFor([&] { return HandPoints(table.hand).size() == 3; }, 3000));
    CHECK(ChildRect(table.mySlots[0]).bottom - ChildRect(table.mySlots[0]).top > emptyHeight);
    // Listed with nothing raised.
    Click(table.mySlots[0]);
    REQUIRE(program.WaitForMessageBox(box, 5000));
    CHECK(box.caption == L"Arlington");
    CHECK(box.text.find(L"of Clubs") != std::wstring::npos);
    CHECK(std::count(box.text.begin(), box.text.end(), L'\n') == 3);
    REQUIRE(program.Press(box, IDOK));
    REQUIRE(WaitGone(box.window));

    // Save closes the program; the next start finds the game again.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    REQUIRE(f.SaveExists());
    f.Launch();
    REQUIRE(WaitFor([&] { return Pane(program, 1) == kYourTurn; }));
    CHECK_FALSE(f.SaveExists());
    table = FindTable(program.Window());
    REQUIRE(table.hand);
    CHECK(HandPoints(table.hand).size() == 3);
    REQUIRE(table.mySlots.size() == 8);
    Click(table.mySlots[0]);
    REQUIRE(program.WaitForMessageBox(box, 5000));
    CHECK(std::count(box.text.begin(), box.text.end(), L'\n') == 3);
    REQUIRE(program.Press(box, IDOK));
    REQUIRE(WaitGone(box.window));
    QuitMidGame(program);
}

TEST_CASE("Arlington in the real program: the last deal ended by melding the last cards, the result and the hall of fame")
{
    ArlingtonProgram f;
    {
        // Deal 8, the user's turn after his draw, three sevens his last cards.
        Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        t->StartOnlineGame(37, true);
        t->GAME = 8;
        Rig(*t, {{{7, C}, {7, D}, {7, H}}, {{3, C}, {8, D}, {10, H}, {11, H}}}, {{5, D}}, 50);
        TurnTo(*t, 0, true);
        t->Seat(0).score = 400;
        t->Seat(1).score = 150;
        REQUIRE(t->SaveGame());
    }
    f.Launch();
    ProgramRun& program = f.program;
    REQUIRE(WaitFor([&] { return Pane(program, 1) == kYourTurn; }));
    CHECK(Pane(program, 0) == L"Deal 8 of 8");
    TableWindows table = FindTable(program.Window());
    REQUIRE(table.hand);
    REQUIRE(table.mySlots.size() == 8);
    std::vector<POINT> points = HandPoints(table.hand);
    REQUIRE(points.size() == 3);
    for (const POINT& at : points) {
        Click(table.hand, at);
        Sleep(250);
    }
    Sleep(300);
    Click(table.mySlots[0]);
    // Out by melding: the bonus, the hand's pause, the end of the game.
    CHECK(WaitFor([&] { return Pane(program, 1) == L"This hand is over"; }, 3000));
    ProgramRun::MessageBoxSeen result;
    REQUIRE(program.WaitForMessageBox(result, 15000));
    CHECK(result.caption == L"Arlington");
    CHECK(result.text.rfind(L"Congratulations ", 0) == 0);
    CHECK(result.text.find(L"You won the game") != std::wstring::npos);
    REQUIRE(program.Press(result, IDOK));
    REQUIRE(WaitGone(result.window));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists(f.HallOfFamePath().c_str()));
    program.PostClose();
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}
