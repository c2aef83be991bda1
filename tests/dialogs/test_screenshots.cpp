// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK appdata
// Pictures of every dialog of the shell, for the eye: each page of the
// options dialog, About, Select Card Game, Rules, Hall of Fame and the Scores
// and Tricks windows, each over a shown table. The checks only make sure
// each picture was taken.
#include <doctest/doctest.h>

#include "app/AboutDialog.h"
#include "app/HallOfFameDialog.h"
#include "app/InfoWindow.h"
#include "app/RulesDialog.h"
#include "app/SelectGameDialog.h"
#include "app/VantrelApp.h"
#include "app/VantrelOptions.h"
#include "framework/Player.h"
#include "dialogs/DialogScript.h"
#include "dialogs/PageGame.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

using namespace TestSupport;
using namespace DialogTest;

namespace {

// Brings the page of the given zero-based index to the front. TCM_SETCURSEL moves the selection
// but sends no TCN_SELCHANGE to the parent, so the dialog would keep its old page; the
// notification is therefore built and sent by hand. The wait at the end lets the new page paint
// before a picture is taken.
void SelectTab(HWND dialog, int index)
{
    HWND tabs = GetDlgItem(dialog, 3438);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR header{tabs, 3438, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 3438, reinterpret_cast<LPARAM>(&header));
    PumpFor(250);
}

// Registry entries hold plain function pointers, so each name and each index needs a function of
// its own. NameN belongs with IdN, and the index is not the row: Name4 is the fifth entry but Id4
// gives 23.
const wchar_t* Name0() { return L"Arlington"; }
const wchar_t* Name1() { return L"Canasta"; }
const wchar_t* Name2() { return L"Euchre"; }
const wchar_t* Name3() { return L"German Whist"; }
const wchar_t* Name4() { return L"Knockout Whist"; }
const wchar_t* Name5() { return L"Oh! Hell"; }
const wchar_t* Name6() { return L"Spite and Malice"; }
const wchar_t* Name7() { return L"Whist"; }
const wchar_t* Name8() { return L"Zetema"; }
int Id0() { return 0; }
int Id1() { return 2; }
int Id2() { return 5; }
int Id3() { return 9; }
int Id4() { return 23; }
int Id5() { return 13; }
int Id6() { return 16; }
int Id7() { return 19; }
int Id8() { return 20; }

} // namespace

TEST_CASE("the options dialog, page by page")
{
    GameTable table(800, 560, true);
    TempFolder folder;
    // The options file lies in a temporary folder, and the two colours below are set in memory, so
    // the pictures do not depend on stored options.
    VantrelOptions options(table.app, folder / L"VantrelOptions.xml");
    options.Values().backColor = RGB(0, 100, 0);
    options.Values().foreColor = RGB(255, 255, 0);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer);
    DialogAnswerer answers;
    std::vector<std::string> shots;
    // The script runs while the dialog is open, since RunDialog returns only once it has closed.
    // Cancel then ends it.
    DialogScript script(answers, [&](HWND d) {
        shots.push_back(TakeScreenshot("options_general"));
        SelectTab(d, 1);
        shots.push_back(TakeScreenshot("options_colors"));
        // The drop-down list is opened for one picture and closed again before the page changes,
        // so that it does not hang over the card backs.
        SendDlgItemMessageW(d, 3433, CB_SHOWDROPDOWN, TRUE, 0);
        PumpFor(250);
        shots.push_back(TakeScreenshot("options_colors_list"));
        SendDlgItemMessageW(d, 3433, CB_SHOWDROPDOWN, FALSE, 0);
        SelectTab(d, 2);
        shots.push_back(TakeScreenshot("options_cardbacks"));
        SelectTab(d, 3);
        shots.push_back(TakeScreenshot("options_cardplay"));
        SelectTab(d, 4);
        shots.push_back(TakeScreenshot("options_gamepage"));
    }, IDCANCEL);
    options.RunDialog(&game, false, table.renderer.get());
    // Without this check a script that never ran would leave `shots` empty and the loop below
    // would pass without testing anything.
    CHECK(script.Ran());
    for (const std::string& shot : shots)
        CHECK_FALSE(shot.empty());
}

TEST_CASE("About, Select Card Game, Rules and Hall of Fame")
{
    GameTable table(800, 560, true);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer, L"Whist");
    // Shared by the four blocks below. Each block has its own answerer and script and adds one
    // picture, so the final count of 4 also proves that all four scripts ran.
    std::vector<std::string> shots;
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND) { shots.push_back(TakeScreenshot("about")); }, IDCANCEL);
        RunAboutDialog(table.app);
    }
    {
        // The third member stays null in every entry, as the dialog is run here only for its list.
        // The current index 19 is what Id7 returns, so the current game is Whist.
        const GameRegistry registry{{Name0, Id0, nullptr}, {Name1, Id1, nullptr}, {Name2, Id2, nullptr},
                                    {Name3, Id3, nullptr}, {Name4, Id4, nullptr}, {Name5, Id5, nullptr},
                                    {Name6, Id6, nullptr}, {Name7, Id7, nullptr}, {Name8, Id8, nullptr}};
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND) { shots.push_back(TakeScreenshot("select_game")); }, IDCANCEL);
        RunSelectGameDialog(table.app, registry, 19);
    }
    {
        DialogAnswerer answers;
        // Closed with OK because the rules dialog does not react to Cancel; the Hall of Fame below
        // is closed with OK for the same reason.
        DialogScript script(answers, [&](HWND) { shots.push_back(TakeScreenshot("rules")); }, IDOK);
        RunRulesDialog(table.app, game);
    }
    {
        std::wstring common;
        table.app.GetCommonDataFolder(common);
        HallOfFame list;
        list.Load(common.c_str(), L"Whist");
        const wchar_t* names[] = {L"Card Shark", L"Persephone", L"Alfred", L"Josephine", L"Card Shark",
                                  L"Quincy", L"Tabitha", L"Ulrich"};
        // The score drops by 3 before each insert, so the eight entries get 28, 25, 22 and so on
        // down to 7. One name comes twice, to show a player with two entries.
        int score = 31;
        for (const wchar_t* name : names)
            list.Insert(HofEntry{name, L"12/07/2026", score -= 3}, false);
        // A second list, so that the dialog has more than one game to offer.
        HallOfFame other;
        other.Load(common.c_str(), L"Spades");
        other.Insert(HofEntry{L"Card Shark", L"01/02/2026", 512}, false);
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND) { shots.push_back(TakeScreenshot("hall_of_fame")); }, IDOK);
        RunHallOfFameDialog(table.app, L"Whist");
    }
    CHECK(shots.size() == 4);
    for (const std::string& shot : shots)
        CHECK_FALSE(shot.empty());
}

TEST_CASE("the Scores and Tricks windows beside a table")
{
    GameTable table(700, 500, true);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer, L"Whist");
    game.SetPlayer(0, L"Card Shark", false);
    game.SetPlayer(1, L"Persephone", true);
    game.GetSeat(0)->score = 5;
    game.GetSeat(1)->score = 3;
    game.GetSeat(0)->tricks = 7;
    game.GetSeat(1)->tricks = 6;
    const COLORREF white = RGB(255, 255, 255);
    game.SetColours(&white, nullptr);
    InfoWindowRecord scores;
    InfoWindowRecord tricks;
    DialogAnswerer answers;
    // One Leave for each of the two windows, queued before they are created, so that the answerer
    // lets them stand until the test destroys them.
    answers.Leave();
    answers.Leave();
    const int x = 740;
    // The loop goes over pointers because the records themselves must be filled in. The address
    // tells the two apart and picks the template and the height on the screen: 20 for the scores,
    // 260 for the tricks.
    for (InfoWindowRecord* record : {&scores, &tricks}) {
        record->game = &game;
        record->background = RGB(0, 0, 102);
        REQUIRE(CreateInfoWindow(table.app, *record, record == &scores ? kScoresTemplate : kTricksTemplate));
        // SWP_NOSIZE makes the two zeros for width and height count for nothing; the size from the
        // template stays.
        SetWindowPos(record->window, nullptr, x, record == &scores ? 20 : 260, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(record->window, SW_SHOWNOACTIVATE);
    }
    PumpFor(300);
    CHECK_FALSE(TakeScreenshot("scores_tricks").empty());
    // No modal loop ends these windows, so they are destroyed here, while the records and the game
    // they refer to still exist.
    DestroyWindow(scores.window);
    DestroyWindow(tricks.window);
}
