// Exacta in the real program, driven from outside as a user plays it: a
// game saved by the harness in the last deal's bidding, at the user's bid,
// resumed at the start with his zero card last in his hand; Save during the
// bidding (the program closes) and the next start finding it again; the
// zero card bid by clicking it, the deal played by clicking the hand window
// to the end of the game and its result; then the options page.
// Screenshots: build/screenshots/exacta_bid.png, exacta_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ExactaTable.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

TEST_CASE("Exacta in the program: Save in the bidding and resumed, the zero card bid by clicking, the deal played "
          "to the game's result, the options page")
{
    GameProgram f(L"Exacta", 6);
    {
        // The last deal's bidding, the user's turn to bid.
        ExactaTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        AutoAnswer answers;
        answers.SetChoice(ExactaTest::NoNewGame());
        GameDriver driver(*t, TestExacta::PileList(), &answers);
        driver.SetLocalPolicy(ExactaTest::ClickTheComputersCard());
        t->StartOnlineGame(1901, true);
        TestExacta& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return g.GAME == 8 && g.STATUS == kStateBidding && g.TURN == 0 && g.Seat(0).MoveCount() == 0 &&
                       g.DELAY == 0;
            },
            30000));
        REQUIRE(g.SaveGame());
    }
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Exacta");
    User user(program, L"Exacta");
    auto waitForBid = [&] {
        const DWORD start = GetTickCount();
        while (user.Pane(1) != L"It is your turn to bid" && GetTickCount() - start < 10000)
            Sleep(20);
        return user.Pane(1) == L"It is your turn to bid";
    };
    REQUIRE(waitForBid());
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    CHECK(user.Pane(0) == L"Deal 8 of 8");
    CHECK(user.HandCount() == 14);

    // Save in the bidding: the program closes, the next start finds the bid still to make.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    REQUIRE(LwLibrary::FileExists(f.SavePath().c_str()));
    f.Launch();
    User resumed(program, L"Exacta");
    REQUIRE(waitForBid());
    CHECK(resumed.HandCount() == 14);
    TakeScreenshot("exacta_bid");

    // The zero card, last in the hand: raised by a first click, bid by the second.
    const TableView table = TableView::Look(program.Window());
    REQUIRE(table.count == 14);
    table.ClickCard(13);
    Sleep(150);
    CHECK(resumed.HandCount() == 14);
    table.ClickCard(13);
    const DWORD bid = GetTickCount();
    while (resumed.HandCount() != 13 && GetTickCount() - bid < 10000)
        Sleep(20);
    CHECK(resumed.HandCount() == 13);

    REQUIRE(resumed.WaitForTurn(true));
    TakeScreenshot("exacta_program");
    CHECK(resumed.HandCount() == 13);
    REQUIRE_MESSAGE(resumed.PlayToTheEnd(90000), "played " << resumed.played << ": " << resumed.why);
    CHECK(resumed.played == 13);
    CHECK_MESSAGE(WonOrLost(resumed.result, L"Card Shark"), std::string(resumed.result.begin(), resumed.result.end()));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));

    // With no game in progress the options may be changed.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND zero = FindChildByText(dialog, L"Allow bid of 0", L"Button");
    HWND high = FindChildByText(dialog, L"High bidder leads to first trick", L"Button");
    REQUIRE(zero);
    REQUIRE(high);
    CHECK(Remote(zero, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(high, BM_GETCHECK) == BST_UNCHECKED);
    Remote(high, BM_CLICK);
    PressButton(dialog, IDOK);
    const std::wstring file = ReadText(UserDataFolder() + L"ExactaOptions.xml");
    CHECK(file.rfind(L"<EXACTAOPTIONS>\r\n<ALLOWZERO>1</ALLOWZERO>\r\n<HIGHLEAD>1</HIGHLEAD>", 0) == 0);
    f.CloseNormally();
}
