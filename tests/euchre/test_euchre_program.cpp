// Euchre in the real program, driven from outside as a user plays it: the
// game's options page, a game saved by the harness in the last deal with
// the user as dealer and the three others passed, resumed at the start;
// the bid dialog with its "Alone" box, the question on the turned-up card,
// the card given up for it clicked, cards played by clicking the hand
// window, Save (the program closes), the next start resuming the game, and
// the deal played to the end of the game and its result.
// Screenshots: build/screenshots/euchre_bid.png, euchre_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "EuchreTable.h"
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

TEST_CASE("Euchre in the program: the bid dialog with Alone, the turn-up question, the card given up, Save, resume, "
          "and the game played to its result")
{
    GameProgram f(L"Euchre", 5);
    {
        // The last deal, the user (seat 0) dealing: the three others pass,
        // and it is his turn to bid.
        unsigned seed = 1901;
        for (;; ++seed) {
            TestEuchre probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1)
                break;
        }
        EuchreTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        AutoAnswer answers;
        answers.SetChoice(EuchreTest::NoNewGame());
        GameDriver driver(*t, TestEuchre::PileList(), &answers);
        driver.SetLocalPolicy(EuchreTest::ClickTheDiscard());
        t->StartOnlineGame(seed, true);
        TestEuchre& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return g.GAME == 16 && g.STATUS == kStateBidding && g.bidRound == kRoundTurnUp && g.TURN == 1 &&
                       g.Seat(1).MoveCount() == 0;
            },
            20000));
        REQUIRE(g.DEALER == 0);
        for (unsigned seat = 1; seat < 4; ++seat) {
            REQUIRE(g.TURN == seat);
            g.SubmitBid(seat, kEuchrePass, false);
            REQUIRE_MESSAGE(driver.Step(), driver.Report());
        }
        REQUIRE(g.TURN == 0);
        REQUIRE(g.Seat(0).MoveCount() == 0);
        REQUIRE(g.SaveGame());
    }
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Euchre");

    // The bid dialog: the dealer's wording, "Alone" offered.
    HWND bid = WaitForWindowOf(program, L"Please select your bid");
    REQUIRE(bid);
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    HWND list = GetDlgItem(bid, 10506);
    HWND alone = GetDlgItem(bid, 10508);
    CHECK(Remote(list, CB_GETCOUNT) == 2);
    CHECK(Remote(list, CB_GETCURSEL) == 0);
    CHECK(WindowText(alone) == L"Alone");
    CHECK(IsWindowVisible(alone));
    Remote(list, CB_SETCURSEL, 1);
    Sleep(100);
    TakeScreenshot("euchre_bid");
    PressButton(bid, IDOK);

    // The dealer took it up: will he take the card itself?
    ProgramRun::MessageBoxSeen question;
    REQUIRE(program.Answer(L"Will you accept the turn-up card?", IDYES, &question, 15000));
    CHECK(question.caption == L"Euchre");
    User user(program, L"Euchre");
    const DWORD start = GetTickCount();
    while (user.Pane(1) != L"Exchange a card with the Turn-Up." && GetTickCount() - start < 10000)
        Sleep(20);
    REQUIRE(user.Pane(1) == L"Exchange a card with the Turn-Up.");
    CHECK(user.Pane(2) == L"Maker: Card Shark");
    CHECK(user.HandCount() == 5);
    // A first click raises the card, the second gives it up; the hand keeps five.
    const TableView table = TableView::Look(program.Window());
    table.ClickCard(0);
    Sleep(150);
    CHECK(user.Pane(1) == L"Exchange a card with the Turn-Up.");
    table.ClickCard(0);
    const DWORD exchange = GetTickCount();
    while (user.Pane(1) == L"Exchange a card with the Turn-Up." && GetTickCount() - exchange < 10000)
        Sleep(20);
    CHECK(user.Pane(1) != L"Exchange a card with the Turn-Up.");
    CHECK(user.HandCount() == 5);

    // Two cards played, then Save: the program closes.
    CHECK(user.Pane(0) == L"Deal 16 of 16");
    for (int trick = 0; trick < 2; ++trick) {
        REQUIRE(user.WaitForTurn(true));
        REQUIRE(user.PlayACard());
    }
    REQUIRE(user.WaitForTurn(true));
    TakeScreenshot("euchre_program");
    const int handBeforeSave = user.HandCount();
    CHECK(handBeforeSave == 3);
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    const std::wstring saved = DecipheredSave(f.SavePath());
    CHECK(saved.rfind(L"<EUCHRE><CARDGAME>", 0) == 0);
    CHECK(saved.find(L"<TRUMP><HAND>") != std::wstring::npos);

    // The next start resumes the game where it was; the deal is played out.
    f.Launch();
    User resumed(program, L"Euchre");
    REQUIRE(resumed.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    CHECK(resumed.HandCount() == handBeforeSave);
    REQUIRE_MESSAGE(resumed.PlayToTheEnd(60000), "played " << resumed.played << ": " << resumed.why);
    CHECK(resumed.played == 3);
    CHECK_MESSAGE(WonOrLost(resumed.result, L"Card Shark"), std::string(resumed.result.begin(), resumed.result.end()));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists((CommonDataFolder() + L"Euchre.hof").c_str()));

    // With no game in progress the options may be changed.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND defend = FindChildByText(dialog, L"Allow Player to Defend Alone", L"Button");
    HWND make = FindChildByText(dialog, L"Allow Player to Make Alone", L"Button");
    REQUIRE(defend);
    REQUIRE(make);
    CHECK(Remote(defend, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(make, BM_GETCHECK) == BST_CHECKED);
    CHECK(IsWindowEnabled(defend));
    Remote(defend, BM_CLICK);
    PressButton(dialog, IDOK);
    const std::wstring file = ReadText(UserDataFolder() + L"EuchreOptions.xml");
    CHECK(file.rfind(L"<EUCHREOPTIONS>\r\n<DEFENDALONE/>\r\n<MAKEALONE>1</MAKEALONE>", 0) == 0);
    f.CloseNormally();
}
