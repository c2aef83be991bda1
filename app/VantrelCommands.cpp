// The commands that open windows of their own: options, new game, rules,
// game selection, help, About, hall of fame, the home page and the support
// e-mail, and the Scores and Tricks windows beside the table.
#include "app/VantrelApp.h"

#include "app/AboutDialog.h"
#include "app/HallOfFameDialog.h"
#include "app/InfoWindow.h"
#include "app/RulesDialog.h"
#include "app/SelectGameDialog.h"
#include "lib/LwWindowHelpers.h"

using namespace LwLibrary;

namespace {

constexpr UINT kHomePageId = 2700;
constexpr UINT kSupportMailId = 2701;

} // namespace

void VantrelApp::OnExit()
{
    // Through closing, so the game is asked to quit and the options are kept.
    SendMessageW(mainWindow_, WM_CLOSE, 0, 0);
}

void VantrelApp::OnOptions(bool startOnGamePage)
{
    // At an online table the host's options are the table's: nobody else
    // may change them, or his next deal would differ from the host's.
    const bool atTable = onlineState_ == OnlineSeated || onlineState_ == OnlinePlaying;
    const bool mayEdit = !atTable || hostId_ == ownPlayerId_;
    // The game goes on meanwhile: the dialog does not pause it.
    if (options_.RunDialog(game_.get(), startOnGamePage, renderer_.get(), mayEdit)) {
        ApplyViewOptions();
        app_.InvalidateMainWindow();
    }
}

void VantrelApp::OnNewGame()
{
    if (onlineState_ == OnlineOffline) {
        if (!game_->QuitGame())
            return;
        game_->Pause();
        SetUpOpponents();
        game_->LayoutTable(toolbar_.GetHeight());
        game_->Deal(true);
        UpdateMenus(true);
        // Paused only while dealing: the tick plays the new hand.
        game_->Resume();
    } else if (onlineState_ == OnlinePlaying) {
        // At a table only the host may deal; nobody is asked.
        if (game_->ConfirmNewGame(true)) {
            game_->Pause();
            game_->Deal(true);
            game_->Resume();
        }
    }
}

void VantrelApp::OnRules()
{
    RunRulesDialog(app_, *game_);
}

void VantrelApp::OnSelectGame()
{
    game_->Pause();
    const int chosen = RunSelectGameDialog(app_, registry_, gameId_);
    if (chosen < kNoGameIndex && chosen != gameId_)
        SelectGame(chosen, true);
    // The game now on the table, whichever it is.
    game_->Resume();
}

void VantrelApp::OnHelp()
{
    help_.Show(app_, mainWindow_);
}

void VantrelApp::OnAbout()
{
    RunAboutDialog(app_);
}

void VantrelApp::OnHallOfFame()
{
    RunHallOfFameDialog(app_, game_->GetDisplayName());
}

void VantrelApp::OnHomePage()
{
    OpenWithShell(app_.GetResString(kHomePageId));
}

void VantrelApp::OnSupportMail()
{
    OpenWithShell(app_.GetResString(kSupportMailId));
}

void VantrelApp::CreateInfoWindows()
{
    for (InfoWindowRecord* record : {&scoresWindow_, &tricksWindow_}) {
        record->game = game_.get();
        record->background = options_.Values().backColor;
        const UINT templateId = record == &scoresWindow_ ? kScoresTemplate : kTricksTemplate;
        // Keys such as Escape reach it through the main loop.
        AddModelessDialog(CreateInfoWindow(app_, *record, templateId));
    }
}
