// German Whist in the real program, driven from outside as a user plays it:
// the game chosen in the Select Card Game dialog, "Show top card in deck"
// ticked on the game's page of the options, a game started by a click on
// the table, cards played by clicking the hand (a first click raises, a
// second plays, an illegal card is refused) through the thirteen tricks
// for the stock and into the thirteen that count, Save (the program
// closes), the next start resuming the game; and a game saved in its last
// deal resumed and played to its end and its hall-of-fame result.
// A screenshot of the program in play: build/screenshots/germanwhist_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "GermanWhistTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kNewGameOf[] = L"Would you like to start a new game of German Whist?";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

// The user, his cards as wide as the program draws them.
User GermanWhistUser(ProgramRun& program)
{
    User user(program, L"German Whist");
    user.cardWidth = RendererCardWidth();
    return user;
}

// The stock is the hand window at the left edge of the table.
bool StockShown(const ProgramRun& program)
{
    for (HWND window : ShownHands(program.Window())) {
        const RECT r = ChildRect(window);
        if (r.right > r.left && r.left <= 12)
            return true;
    }
    return false;
}

} // namespace

TEST_CASE("German Whist in the program: chosen, its option ticked, played by clicks into the counted tricks, saved and resumed")
{
    GameProgram f(L"German Whist", 9);
    PlantFastOptions();
    f.Launch();
    ProgramRun& program = f.program;
    SelectGame(program, L"German Whist");
    REQUIRE(program.Title() == L"Vantrel - German Whist");

    // The game's page: one box, off, changed while no game runs.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND box = FindChildByText(dialog, L"Show top card in deck", L"Button");
    REQUIRE(box);
    CHECK(IsWindowVisible(box));
    CHECK(IsWindowEnabled(box));
    CHECK(Remote(box, BM_GETCHECK) == BST_UNCHECKED);
    Remote(box, BM_CLICK);
    PressButton(dialog, IDOK);
    CHECK(ReadAllBytes(f.GameOptionsPath()) ==
          Utf16Bytes(L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n"));

    program.Click(5, 300);
    REQUIRE(program.Answer(kNewGameOf, IDYES));
    User user = GermanWhistUser(program);
    REQUIRE(user.WaitForTurn(true));
    CHECK(user.Pane(0) == L"Deal 1 of 8");
    CHECK(user.HandCount() == 13);
    CHECK(StockShown(program));

    // The thirteen tricks for the stock: each gives the hand its card back.
    for (int trick = 1; trick <= 13; ++trick) {
        CAPTURE(trick);
        REQUIRE(user.PlayACard());
        REQUIRE(user.WaitForTurn(true));
        CHECK(user.HandCount() == 13);
        if (trick == 3) {
            Sleep(200);
            TakeScreenshot("germanwhist_program");
        }
    }
    // The stock is gone; now each trick leaves the hand one card shorter.
    CHECK_FALSE(StockShown(program));
    for (int trick = 14; trick <= 15; ++trick) {
        REQUIRE(user.PlayACard());
        REQUIRE(user.WaitForTurn(true));
        CHECK(user.HandCount() == 26 - trick);
    }
    CHECK(user.played == 15);
    CHECK(user.raisedOnly == user.played + user.illegalRefused);

    // While the game runs the option is shown, not editable.
    CancelDialog(OpenReadOnlyPage(program, L"Show top card in deck", BST_CHECKED));

    const int handBeforeSave = user.HandCount();
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    CHECK(f.SaveExists());

    // The next start resumes the game where it was and removes the file.
    ProgramRun again;
    REQUIRE(again.Start(VantrelExePath()));
    REQUIRE(again.WaitForWindow());
    User resumed = GermanWhistUser(again);
    REQUIRE(resumed.WaitForTurn(true));
    CHECK(again.Title() == L"Vantrel - German Whist");
    CHECK_FALSE(f.SaveExists());
    CHECK(resumed.Pane(0) == L"Deal 1 of 8");
    CHECK(resumed.HandCount() == handBeforeSave);
    CHECK_FALSE(StockShown(again));
    REQUIRE(resumed.PlayACard());
    REQUIRE(resumed.WaitForTurn(true));
    CHECK(resumed.HandCount() == handBeforeSave - 1);
    SaveAndExit(again);
}

TEST_CASE("A game saved in its last deal is resumed in the program and played to its end by clicks")
{
    GameProgram f(L"German Whist", 9);
    {
        // Played here into the counted tricks of the last deal, then saved
        // where the program keeps its saved games.
        TestSupport::GameTable table;
        TestGermanWhist game(table);
        game.SetComputerDelay(0);
        game.SetSoundEnabled(false);
        game.SetDataDirectory(UserDataFolder().c_str());
        game.SetPosition(0);
        game.SetPlayer(0, L"Card Shark", false);
        game.SetPlayer(1, L"Gretel", true);
        AutoAnswer answers;
        GameDriver driver(game, TestGermanWhist::PileList(), &answers);
        game.StartOnlineGame(2718, true);
        REQUIRE_MESSAGE(driver.RunUntil(
                            [&](CardGame&) {
                                return game.GAME == 8 && game.tricksThisHand == 20 && game.STATUS == kStatePlaying &&
                                       game.TURN == 0;
                            },
                            20000),
                        driver.Report());
        REQUIRE(game.SaveGame());
    }
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - German Whist");
    User user = GermanWhistUser(program);
    REQUIRE(user.WaitForTurn(true));
    CHECK_FALSE(f.SaveExists());
    CHECK(user.Pane(0) == L"Deal 8 of 8");
    CHECK(user.HandCount() == 6);

    REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
    CHECK(user.played == 6);
    CHECK_MESSAGE(WonOrLost(user.result, L"Card Shark"), std::string(user.result.begin(), user.result.end()));
    ProgramRun::MessageBoxSeen next;
    REQUIRE_MESSAGE(program.Answer(kAnotherGame, IDNO, &next), std::string(next.text.begin(), next.text.end()));
    CHECK(Exists(f.HallOfFamePath()));
    f.CloseNormally();
}
