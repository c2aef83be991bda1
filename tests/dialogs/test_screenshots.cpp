// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK appdata
// Pictures of every dialog of the shell, for the eye: each page of the
// options dialog, About, Select Card Game, Rules, Hall of Fame and the Scores
// and Tricks windows, each over a shown table. The checks only make sure
// each picture was taken.
#include <doctest/doctest.h>

#include "app/VantrelOptions.h"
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

void SelectTab(HWND dialog, int index)
{
    HWND tabs = GetDlgItem(dialog, 3438);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR header{tabs, 3438, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 3438, reinterpret_cast<LPARAM>(&header));
    PumpFor(250);
}

} // namespace

TEST_CASE("the options dialog, page by page")
{
    GameTable table(800, 560, true);
    TempFolder folder;
    VantrelOptions options(table.app, folder / L"VantrelOptions.xml");
    options.Values().backColor = RGB(0, 100, 0);
    options.Values().foreColor = RGB(255, 255, 0);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer);
    DialogAnswerer answers;
    std::vector<std::string> shots;
    DialogScript script(answers, [&](HWND d) {
        shots.push_back(TakeScreenshot("options_general"));
        SelectTab(d, 1);
        shots.push_back(TakeScreenshot("options_colors"));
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
    CHECK(script.Ran());
    for (const std::string& shot : shots)
        CHECK_FALSE(shot.empty());
}
