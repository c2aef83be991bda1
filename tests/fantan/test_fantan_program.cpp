// Fantan in the real program, driven from outside as a user plays it: its
// options set on the game's page, a saved game resumed in which the user
// holds the ace that decides the aces, the ace clicked and the question
// answered, cards played and buried by clicks, the game saved again,
// resumed and played on.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FantanTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace FantanTest;
using namespace ProgramPlay;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kAcesQuestion[] = L"Do you want aces to be high?";

bool MyTurn(const std::wstring& pane)
{
    return pane.rfind(L"You have ", 0) == 0 || pane == L"You must bury a card.";
}

struct Clicks {
    int plays = 0;
    int burials = 0;
    int refusals = 0;
    int questions = 0;
};

// Plays as a user would, for as many of his turns as asked: on his turn he
// clicks his cards from the left, answering each refusal, until one is
// taken; the aces question is answered Yes. False when nothing moves.
bool PlayByClicks(const ProgramRun& program, int turns, Clicks& clicks)
{
    int played = 0;
    for (int wait = 0; wait < 3000 && played < turns; ++wait) {
        const std::wstring pane = Pane(program, 1);
        HWND hand = FindUserHand(program.Window());
        if (!MyTurn(pane) || !hand) {
            Sleep(10);
            continue;
        }
        const bool bury = pane == L"You must bury a card.";
        const std::vector<POINT> points = CardPoints(hand);
        bool taken = false;
        for (std::size_t i = 0; i < points.size() && !taken; ++i) {
            ClickAt(hand, points[i]);
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 40)) {
                if (box.text == kAcesQuestion) {
                    ++clicks.questions;
                    if (!Dismiss(program, box, IDYES))
                        return false;
                } else {
                    if (box.text != kNotAllowed)
                        return false;
                    ++clicks.refusals;
                    if (!Dismiss(program, box, IDOK))
                        return false;
                    continue;
                }
            }
            for (int k = 0; k < 50 && !taken; ++k) {
                Sleep(10);
                taken = CardCount(hand) < points.size() || !MyTurn(Pane(program, 1));
            }
        }
        if (!taken)
            return false;
        ++played;
        ++(bury ? clicks.burials : clicks.plays);
    }
    return played >= turns;
}

// Plays a game of variable aces here, the user at seat 0, until he is to
// play and `where` names a card of his (its place in his hand, or -1), and
// saves it where the program keeps its saved games; returns the place.
std::size_t SaveWhere(const std::function<int(TestFantan&)>& where)
{
    Table t(0);
    t->SetDataDirectory(UserDataFolder().c_str());
    t->SetPlayer(0, L"Carla", false);
    AutoAnswer answers;
    GameDriver driver(*t, Piles(), &answers);
    t->StartOnlineGame(21, true);
    int found = -1;
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            if (t->STATUS != kStatePlaying || t->TURN != 0 || t->Seat(0).MoveCount() != 0 || t->DELAY > 1)
                return false;
            found = where(*t);
            return found >= 0;
        },
        20000));
    REQUIRE(t->SaveGame());
    return static_cast<std::size_t>(found);
}

} // namespace

TEST_CASE("Fantan in the real program: options set, the deciding ace clicked and answered, plays and burials by clicks, saved and resumed")
{
    GameProgram f(L"Fantan", 7);
    f.PlantNamed(L"<DOUBLECLICK/>\r\n");
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Fantan");

    // The game's page: aces the first-played way, the lead seven; fixed low
    // aces chosen, then back to the first-played way.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND first = FindChildByText(dialog, L"Aces First Played", L"Button");
    HWND low = FindChildByText(dialog, L"Aces Low", L"Button");
    HWND lead = FindChildByText(dialog, L"Lead Seven of Spades", L"Button");
    REQUIRE(first);
    REQUIRE(low);
    REQUIRE(lead);
    CHECK(Remote(first, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(low, BM_GETCHECK) == BST_UNCHECKED);
    CHECK(Remote(lead, BM_GETCHECK) == BST_CHECKED);
    CHECK(IsWindowEnabled(first));
    TakeScreenshot("fantan_options_dialog");
    Remote(low, BM_CLICK);
    CHECK(Remote(first, BM_GETCHECK) == BST_UNCHECKED);
    Remote(lead, BM_CLICK);
    PressButton(dialog, IDOK);
    const std::wstring options = ReadText(f.GameOptionsPath());
    CHECK(options.find(L"<FANTANOPTIONS>") != std::wstring::npos);
    CHECK(options.find(L"<ACESVARIABLE/>") != std::wstring::npos);
    CHECK(options.find(L"<LEADSPADES/>") != std::wstring::npos);
    f.CloseNormally();

    // A game of variable aces saved where the user is to play and holds the
    // ace that decides them.
    const std::size_t ace = SaveWhere([](TestFantan& g) {
        // Cards enough for the turns below, whatever the computer players do.
        if (g.Seat(0).Count() < 5)
            return -1;
        for (std::size_t i = 0; i < g.Seat(0).Count(); ++i) {
            if (g.IsDecidingAce(*g.Seat(0).CardAt(i)))
                return static_cast<int>(i);
        }
        return -1;
    });
    f.Launch();
    HWND hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(Pane(program, 0) == L"Aces: Unknown");
    CHECK(MyTurn(Pane(program, 1)));
    TakeScreenshot("fantan_program");
    std::vector<POINT> points = CardPoints(hand);
    REQUIRE(ace < points.size());
    ClickAt(hand, points[ace]);
    REQUIRE(program.Answer(kAcesQuestion, IDYES));
    for (int i = 0; i < 300 && Pane(program, 0) != L"Aces: High"; ++i)
        Sleep(10);
    CHECK(Pane(program, 0) == L"Aces: High");
    CHECK(CardCount(hand) == points.size() - 1);
    Clicks clicks;
    REQUIRE(PlayByClicks(program, 2, clicks));

    // Saved in the middle of the hand, resumed at the next start, played on.
    for (int i = 0; i < 300 && !MyTurn(Pane(program, 1)); ++i)
        Sleep(10);
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    REQUIRE(f.SaveExists());
    f.Launch();
    REQUIRE(WaitForUserHand(program));
    CHECK_FALSE(f.SaveExists());
    CHECK(Pane(program, 0) == L"Aces: High");
    REQUIRE(PlayByClicks(program, 1, clicks));
    QuitMidGame(program);

    // A game saved where the user has no card to play: his click buries.
    SaveWhere([](TestFantan& g) { return g.CountLegalMoves(0) == 0 && g.Seat(0).Count() >= 3 ? 0 : -1; });
    f.Launch();
    hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(Pane(program, 1) == L"You must bury a card.");
    points = CardPoints(hand);
    ClickAt(hand, points.back());
    for (int i = 0; i < 300 && Pane(program, 2) != L"Carla buried a card."; ++i)
        Sleep(10);
    CHECK(Pane(program, 2) == L"Carla buried a card.");
    CHECK(CardCount(hand) == points.size() - 1);
    CHECK(QuitMidGame(program) == 0);
}
