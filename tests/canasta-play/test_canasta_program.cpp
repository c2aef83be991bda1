// Canasta in the real program, driven from outside as a user plays it: a
// saved game resumed at the user's turn, the stock clicked to draw, a card
// raised and discarded by clicks, the computer seats playing on until the
// user's next turn.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace CanastaTest;
using ProgramPlay::ClickAt;
using ProgramPlay::FindUserHand;
using ProgramPlay::GameProgram;
using ProgramPlay::Pane;
using ProgramPlay::QuitMidGame;
using ProgramPlay::ShownHands;
using ProgramPlay::WaitForPane;

namespace {

// The stock ends just left of the table's centre line, the discard pile
// starts just right of it.
HWND FindStock(HWND main, bool discards)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    for (HWND hand : ShownHands(main)) {
        const RECT rect = ChildRect(hand);
        if (!discards && std::abs(rect.right - middle) <= 3)
            return hand;
        if (discards && std::abs(rect.left - middle) <= 3)
            return hand;
    }
    return nullptr;
}

// A game saved at the user's draw, in a hand's first turn for him: no meld
// of his partnership on the table, no bonus card or wild card first in his
// hand, no bonus card on the stock.
void SaveAtUsersDraw()
{
    Table t(0);
    t->SetDataDirectory(UserDataFolder().c_str());
    t->SetPlayer(0, L"Carla", false);
    AutoAnswer answers;
    GameDriver driver(*t, Piles(), &answers);
    t->StartOnlineGame(31, true);
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            if (t->STATUS != kStatePlaying || t->TURN != 0 || !t->needDraw || t->Seat(0).MoveCount() != 0 ||
                t->DELAY > 1)
                return false;
            for (std::size_t slot = 0; slot < 8; ++slot) {
                if (t->Slot(0, slot).Count() > 0)
                    return false;
            }
            const Card* first = t->Seat(0).CardAt(0);
            const Card* next = t->GetDeck()->PeekTopCard();
            for (const HandEntry& entry : t->Seat(0).Entries()) {
                if (t->IsBonusCard(*entry.card))
                    return false;
            }
            return first && next && !Canasta::IsWild(*first) && !t->IsBonusCard(*next) && t->Seat(0).Count() >= 5;
        },
        20000));
    REQUIRE(t->SaveGame());
}

} // namespace

TEST_CASE("Canasta in the real program: a saved game resumed, the stock clicked, a card raised and discarded")
{
    GameProgram f(L"Canasta", 2);
    SaveAtUsersDraw();
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Canasta");
    REQUIRE(WaitForPane(program, 1, L"It is your turn to draw.", 5000));
    HWND stock = FindStock(program.Window(), false);
    HWND discards = FindStock(program.Window(), true);
    HWND hand = FindUserHand(program.Window(), true);
    REQUIRE(stock);
    REQUIRE(discards);
    REQUIRE(hand);
    TakeScreenshot("canasta_program");
    const RECT before = ChildRect(hand);

    ClickAt(stock, POINT{10, 10});
    REQUIRE(WaitForPane(program, 1, L"It is your turn to play", 5000));
    // One more card: the hand grew.
    for (int i = 0; i < 200 && ChildRect(hand).right - ChildRect(hand).left <= before.right - before.left; ++i)
        Sleep(10);
    CHECK(ChildRect(hand).right - ChildRect(hand).left > before.right - before.left);

    // The first card raised, then discarded.
    const RECT rect = ChildRect(hand);
    ClickAt(hand, POINT{5, (rect.bottom - rect.top) * 2 / 3});
    Sleep(300);
    ClickAt(discards, POINT{10, 10});
    // The turn passes; the computer seats play on to the user's next draw.
    bool passed = false;
    for (int i = 0; i < 500 && !passed; ++i) {
        passed = Pane(program, 1) != L"It is your turn to play";
        Sleep(10);
    }
    CHECK(passed);
    ProgramRun::MessageBoxSeen box;
    CHECK_FALSE(program.WaitForMessageBox(box, 100));
    CHECK(QuitMidGame(program) == 0);
}
