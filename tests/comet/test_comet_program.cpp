// Comet in the real program, driven from outside as a user plays it: chosen
// from the options, dealt by a click on the table, cards clicked (a refused
// one answered with the game's message), the game saved and resumed, and a
// game saved in its last deal played to the end and into the hall of fame.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "CometTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace TestSupport;
using namespace CometTest;
using namespace ProgramPlay;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kYourTurn[] = L"It is your turn to play";

// Plays cards as a user would, for as many of his turns as asked: on his
// turn he clicks his cards from the right, answering each refusal, until
// one is taken. A click on the table ends the pause after a hand. Stops at
// a message box other than a refusal (true, in `result`), or after `turns`
// plays (true, no box), or when nothing moves any more (false).
bool PlayByClicks(const ProgramRun& program, int turns, int& refusals, ProgramRun::MessageBoxSeen& result)
{
    int played = 0;
    for (int wait = 0; wait < 3000 && played < turns; ++wait) {
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0)) {
            result = box;
            return true;
        }
        const std::wstring pane = Pane(program, 1);
        if (pane == L"This hand is over") {
            program.Click(5, 60);
            Sleep(50);
            continue;
        }
        HWND hand = FindUserHand(program.Window());
        if (pane != kYourTurn || !hand) {
            Sleep(10);
            continue;
        }
        const std::vector<POINT> points = CardPoints(hand);
        bool taken = false;
        for (auto point = points.rbegin(); point != points.rend() && !taken; ++point) {
            ClickAt(hand, *point);
            if (program.WaitForMessageBox(box, 40)) {
                if (box.text != kNotAllowed) {
                    result = box;
                    return true;
                }
                ++refusals;
                if (!Dismiss(program, box, IDOK))
                    return false;
                continue;
            }
            // Taken: the card leaves the hand at the next tick.
            for (int i = 0; i < 50 && !taken; ++i) {
                Sleep(10);
                taken = CardCount(hand) < points.size() || Pane(program, 1) != kYourTurn;
            }
        }
        if (!taken)
            return false;
        ++played;
    }
    result = ProgramRun::MessageBoxSeen{};
    return played >= turns;
}

} // namespace

TEST_CASE("Comet in the real program: dealt by a click on the table, cards clicked, a refused one, saved and resumed")
{
    GameProgram f(L"Comet", 3);
    f.PlantNamed(L"<DOUBLECLICK/>\r\n");
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Comet");

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Comet?", IDYES));
    HWND hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(CardCount(hand) == 12);
    const auto panes = program.StatusPanes();
    REQUIRE(panes.size() == 4);
    CHECK(panes[0] == L"Deal 1 of 8");
    TakeScreenshot("comet_program");

    // Cards are clicked from the right, so that the user's highest card of
    // a suit, which he may not play while he holds a lower one, comes up
    // before long.
    int refusals = 0;
    ProgramRun::MessageBoxSeen box;
    for (int round = 0; round < 6 && refusals == 0; ++round) {
        REQUIRE(PlayByClicks(program, 1, refusals, box));
        REQUIRE(box.text.empty());
    }
    CHECK(refusals > 0);

    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    REQUIRE(f.SaveExists());

    // The next start resumes the game at once and lets its file go.
    f.Launch();
    hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(CardCount(hand) < 12);
    CHECK_FALSE(f.SaveExists());
    CHECK(program.ToolbarButtonEnabled(1002));
    REQUIRE(PlayByClicks(program, 1, refusals, box));
    CHECK(box.text.empty());

    CHECK(QuitMidGame(program) == 0);
}

TEST_CASE("A game saved in its last deal is resumed in the real program and played to the end and the hall of fame")
{
    GameProgram f(L"Comet", 3);
    {
        // Played here into the eighth deal, then saved where the program
        // keeps its saved games.
        Table t(0);
        t->SetDataDirectory(UserDataFolder().c_str());
        t->SetPlayer(0, L"Carla", false);
        AutoAnswer answers;
        GameDriver driver(*t, Piles(), &answers);
        t->StartOnlineGame(8, true);
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return t->GAME == 8 && t->STATUS == kStatePlaying && t->Seat(t->TURN).MoveCount() == 0 &&
                       t->GetCurrentPile().Count() >= 24;
            },
            20000));
        REQUIRE(t->SaveGame());
    }
    f.PlantNamed(L"<DOUBLECLICK/>\r\n");
    f.Launch();
    ProgramRun& program = f.program;
    REQUIRE(WaitForUserHand(program));
    CHECK(program.StatusPanes().at(0) == L"Deal 8 of 8");

    int refusals = 0;
    ProgramRun::MessageBoxSeen result;
    REQUIRE(PlayByClicks(program, 100, refusals, result));
    CHECK(result.caption == L"Comet");
    CHECK(WonOrLost(result.text, L"Carla"));
    CHECK(result.text.find(L"high score") != std::wstring::npos);
    REQUIRE(Dismiss(program, result, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists(f.HallOfFamePath().c_str()));
    CHECK(Pane(program, 1) == L"This game is finished");
    f.CloseNormally();
}
