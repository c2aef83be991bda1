// War in the real program, driven from outside as a user plays it: chosen
// from the options, dealt by a click on the table, played to the end by
// clicks on the stack and the cards in the middle, a saved game resumed,
// and the options file's full game in force.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "WarTable.h"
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
#include <utility>
#include <vector>

using namespace TestSupport;
using namespace WarTest;
using ProgramPlay::CancelDialog;
using ProgramPlay::ClickAt;
using ProgramPlay::DecipheredSave;
using ProgramPlay::Dismiss;
using ProgramPlay::FindShown;
using ProgramPlay::GameProgram;
using ProgramPlay::OpenOptionsOnGamePage;
using ProgramPlay::OpenReadOnlyPage;
using ProgramPlay::PressButton;
using ProgramPlay::Remote;
using ProgramPlay::SaveAndExit;
using ProgramPlay::ShownHands;
using ProgramPlay::WonOrLost;

namespace {

const wchar_t kNotYourTurn[] = L"It is not your turn to play.";
const wchar_t kMayNotTake[] = L"You may not take the cards";

struct Hands {
    HWND stack = nullptr;   // the user's
    HWND current = nullptr; // the user's cards in the middle, when there are any
};

// The user's stack is the lowest card-wide window centred on the table; the
// user's current pile, when it holds cards, the centred one just above it.
Hands FindHands(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    std::vector<std::pair<HWND, RECT>> centred;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.right <= rect.left || rect.left > middle || rect.right < middle)
            continue;
        centred.emplace_back(child, rect);
    }
    std::sort(centred.begin(), centred.end(),
              [](const auto& a, const auto& b) { return a.second.top > b.second.top; });
    Hands hands;
    if (!centred.empty() && centred[0].second.top > (client.bottom - client.top) / 2)
        hands.stack = centred[0].first;
    if (centred.size() > 1 && centred[1].second.top > (client.bottom - client.top) / 2)
        hands.current = centred[1].first;
    return hands;
}

// The deal is laid out once the new-game question is gone.
Hands WaitForStack(const ProgramRun& program)
{
    Hands hands;
    for (int i = 0; i < 200 && !hands.stack; ++i) {
        Sleep(10);
        hands = FindHands(program.Window());
    }
    return hands;
}

// Clicks the stack and the cards in the middle as a user would, answering
// the game's refusals, until a box other than those comes up (true) or the
// clicks run out (false).
bool PlayByClicks(ProgramRun& program, int maxRounds, ProgramRun::MessageBoxSeen& result, int& refusals)
{
    for (int round = 0; round < maxRounds; ++round) {
        for (int click = 0; click < 2; ++click) {
            const Hands hands = FindHands(program.Window());
            HWND target = click == 0 ? hands.stack : hands.current;
            if (target)
                ClickAt(target, POINT{5, 5});
            // The end of the game comes from the tick, with or without a click.
            ProgramRun::MessageBoxSeen box;
            if (!program.WaitForMessageBox(box, target ? 30 : 0)) {
                Sleep(20);
                continue;
            }
            if (box.text == kNotYourTurn || box.text == kMayNotTake) {
                ++refusals;
                if (!Dismiss(program, box, IDOK))
                    return false;
                // The game stands still while its box is open: give the
                // computer a tick before the next click.
                Sleep(150);
                continue;
            }
            result = box;
            return true;
        }
    }
    return false;
}

} // namespace

TEST_CASE("War chosen in the real program, dealt by a click on the table and played to the end by clicks")
{
    GameProgram f(L"War", 18);
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - War");
    CHECK(program.ToolbarButtonEnabled(1101));

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of War?", IDYES));
    const Hands dealt = WaitForStack(program);
    REQUIRE(dealt.stack);
    CHECK_FALSE(dealt.current);

    ProgramRun::MessageBoxSeen result;
    int refusals = 0;
    REQUIRE(PlayByClicks(program, 400, result, refusals));
    CHECK(result.caption == L"War");
    CHECK(WonOrLost(result.text, L"Carla"));
    // A round is scored and enters the hall of fame.
    CHECK(result.text.find(L"high score") != std::wstring::npos);
    REQUIRE(Dismiss(program, result, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists(f.HallOfFamePath().c_str()));
    const auto panes = program.StatusPanes();
    REQUIRE(panes.size() == 4);
    CHECK(panes[1] == L"This game is finished");

    f.CloseNormally(); // no game in progress: no question
}

TEST_CASE("War's page in the real options dialog: changed while no game runs, kept in the file, the saved game and shown read-only")
{
    GameProgram f(L"War", 18);
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;

    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND oneRound = FindChildByText(dialog, L"Play one round only: ", L"Button");
    HWND warCards = FindShown(dialog, L"ComboBox");
    REQUIRE(oneRound);
    REQUIRE(warCards);
    CHECK(Remote(warCards, CB_GETCURSEL) == 3); // "0" to "4": the items are the numbers
    CHECK(FindChildByText(dialog, L"Number of Cards Conceded in War: ", L"Static"));
    CHECK(FindChildByText(dialog, L"Warning! Scores will NOT be kept if you uncheck this box.", L"Static"));
    CHECK(IsWindowVisible(oneRound));
    CHECK(IsWindowEnabled(oneRound));
    CHECK(IsWindowEnabled(warCards));
    CHECK(Remote(oneRound, BM_GETCHECK) == BST_CHECKED);
    TakeScreenshot("war_options_dialog");
    Remote(oneRound, BM_CLICK);
    Remote(warCards, CB_SETCURSEL, 1);
    PressButton(dialog, IDOK);
    CHECK(ReadAllBytes(f.GameOptionsPath()) ==
          Utf16Bytes(L"<WAROPTIONS>\r\n<WARCARDS>1</WARCARDS>\r\n<FULLGAME>1</FULLGAME>\r\n</WAROPTIONS>\r\n"));

    // A full game with one card conceded: played a little, then shown
    // read-only, then saved.
    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of War?", IDYES));
    REQUIRE(WaitForStack(program).stack);
    ProgramRun::MessageBoxSeen result;
    int refusals = 0;
    PlayByClicks(program, 6, result, refusals);
    dialog = OpenReadOnlyPage(program, L"Play one round only: ", BST_UNCHECKED);
    HWND shownCards = FindShown(dialog, L"ComboBox");
    REQUIRE(shownCards);
    CHECK(Remote(shownCards, CB_GETCURSEL) == 1);
    CHECK_FALSE(IsWindowEnabled(shownCards));
    CancelDialog(dialog);

    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    const std::wstring saved = DecipheredSave(f.SavePath(), {L"WARCARDS", L"FULLGAME"});
    CHECK(saved.find(L"<WAR><CARDGAME>") == 0);
    CHECK(saved.find(L"<WARCARDS>1</WARCARDS><FULLGAME>1</FULLGAME>") != std::wstring::npos);
}

TEST_CASE("A round saved near its end is resumed in the real program and finished by clicks")
{
    GameProgram f(L"War", 18);
    {
        // Played here up to the last two battles, then saved where the
        // program keeps its saved games.
        WarTable t;
        t.game.SetDataDirectory(UserDataFolder().c_str());
        t.game.SetPlayer(0, L"Carla", false);
        GameDriver driver(t.game, Piles(), &t.answers);
        driver.SetLocalPolicy(nullptr);
        t.game.StartOnlineGame(8, true);
        User user(8, 1, 1);
        REQUIRE(Play(
            driver, user,
            [](War& w) {
                return w.GetState() == kStatePlaying && w.GetSeat(0)->Count() <= 2 && w.GetSeat(1)->Count() <= 2 &&
                       w.GetNeedCards(0) == 1 && w.GetNeedCards(1) == 1 && w.GetCurrent(0).Count() == 0;
            },
            5000));
        REQUIRE(t.game.SaveGame());
    }
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - War");
    // The saved game is on the table at once, and its file is gone.
    REQUIRE(WaitForStack(program).stack);
    CHECK(program.ToolbarButtonEnabled(1002));
    CHECK_FALSE(f.SaveExists());

    ProgramRun::MessageBoxSeen result;
    int refusals = 0;
    REQUIRE(PlayByClicks(program, 60, result, refusals));
    CHECK((result.text.rfind(L"Congratulations Carla! You won the game", 0) == 0 ||
           result.text.rfind(L"Too bad, Bob won the game", 0) == 0));
    REQUIRE(Dismiss(program, result, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    f.CloseNormally();
}
