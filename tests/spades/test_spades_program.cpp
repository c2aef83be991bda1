// Spades in the real program, driven from outside as a user plays it: the
// game's options changed on its page and found in its file, a game started
// by a click on the table, a blind bid through the question and the bid
// dialog, cards played by clicking the hand window, Save (the program
// closes) and the next start resuming the game; and a game saved in its last
// deal resumed and played to its end by clicks.
// Screenshots: build/screenshots/spades_options.png, spades_bid.png, spades_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SpadesTable.h"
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

TEST_CASE("Spades in the program: options on the page and in the file, a blind bid, cards clicked, Save and resume")
{
    GameProgram f(L"Spades", 15);
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Spades");

    // Blind bids for everyone: allowed, and no deficit needed.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND blind = FindChildByText(dialog, L"Allow Blind Bids", L"Button");
    HWND sandbag = FindChildByText(dialog, L"Use the Sandbag Penalty", L"Button");
    REQUIRE(blind);
    REQUIRE(sandbag);
    CHECK(FindChildByText(dialog, L"Score Deficit for Blind Bid", L"Static"));
    CHECK(Remote(blind, BM_GETCHECK) == BST_UNCHECKED);
    CHECK(Remote(sandbag, BM_GETCHECK) == BST_CHECKED);
    CHECK(IsWindowEnabled(blind));
    HWND deficit = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"ComboBox" && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            deficit = child;
    }
    REQUIRE(deficit);
    CHECK(Remote(deficit, CB_GETCURSEL) == 1); // 0, 100, 200
    TakeScreenshot("spades_options");
    Remote(blind, BM_CLICK);
    Remote(deficit, CB_SETCURSEL, 0);
    PressButton(dialog, IDOK);
    const std::wstring file = ReadText(f.GameOptionsPath());
    CHECK(file.rfind(L"<SpadesOPTIONS>\r\n<DEFICIT/>\r\n<ALLOWBLIND>1</ALLOWBLIND>\r\n<ALLOWBLINDNIL>1</ALLOWBLINDNIL>", 0) == 0);

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Spades?", IDYES));
    // The user's turn to bid comes within the first round.
    ProgramRun::MessageBoxSeen question;
    REQUIRE(program.Answer(L"Would you like to bid blind?", IDYES, &question, 15000));
    CHECK(question.caption == L"Spades");
    HWND bid = WaitForWindowOf(program, L"Please Select Your Bid");
    REQUIRE(bid);
    HWND list = GetDlgItem(bid, 11504);
    CHECK(Remote(list, CB_GETCOUNT) == 14); // Nil and 1 to 13
    CHECK(Remote(list, CB_GETCURSEL) == 0);
    Remote(list, CB_SETCURSEL, 3);
    Sleep(100);
    TakeScreenshot("spades_bid");
    PressButton(bid, IDOK);

    User user(program, L"Spades");
    REQUIRE(user.WaitForTurn(true));
    CHECK(user.Pane(0) == L"Deal 1 of 8");
    CHECK(user.HandCount() == 13);
    for (int trick = 0; trick < 2; ++trick) {
        REQUIRE(user.PlayACard());
        REQUIRE(user.WaitForTurn(true));
    }
    CHECK(user.played == 2);
    TakeScreenshot("spades_program");
    const int handBeforeSave = user.HandCount();

    // The options page is shown but cannot be changed in a game.
    CancelDialog(OpenReadOnlyPage(program, L"Allow Blind Bids", BST_CHECKED));

    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    const std::wstring saved = DecipheredSave(f.SavePath());
    CHECK(saved.rfind(L"<Spades><CARDGAME>", 0) == 0);
    CHECK(saved.find(L"<CURRENT><INDEX>") != std::wstring::npos);

    // The next start resumes the game where it was and removes the file.
    f.Launch();
    User resumed(program, L"Spades");
    REQUIRE(resumed.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    CHECK(resumed.HandCount() == handBeforeSave);
    CHECK(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
}

TEST_CASE("A game saved in its last deal is resumed in the program and played to its end by clicks")
{
    GameProgram f(L"Spades", 15);
    {
        // Played here to the last deal's tenth trick, the user to play.
        SpadesTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        AutoAnswer answers;
        answers.SetChoice(SpadesTest::NoNewGame());
        GameDriver driver(*t, TestSpades::PileList(), &answers);
        t->StartOnlineGame(1901, true);
        TestSpades& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return g.GAME == 8 && g.tricksClosed >= 7 * 13 + 10 && g.STATUS == kStatePlaying && g.TURN == 0 &&
                       g.DELAY == 0;
            },
            20000));
        REQUIRE(g.SaveGame());
    }
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    User user(program, L"Spades");
    REQUIRE(user.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    CHECK(user.Pane(0) == L"Deal 8 of 8");
    CHECK(user.HandCount() == 3);
    REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
    CHECK_MESSAGE(WonOrLost(user.result, L"Card Shark"), std::string(user.result.begin(), user.result.end()));
    CHECK(user.played == 3);
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists((CommonDataFolder() + L"Spades.hof").c_str()));
    f.CloseNormally();
}
