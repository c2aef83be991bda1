// The commands that open windows of their own. Exit is whole; the dialogs
// behind the others (options, rules, game selection, help, About, hall of
// fame, the Scores and Tricks windows) are not built yet, so those commands
// do nothing for now.
#include "app/VantrelApp.h"

void VantrelApp::OnExit()
{
    // Through closing, so the game is asked to quit and the options are kept.
    SendMessageW(mainWindow_, WM_CLOSE, 0, 0);
}

void VantrelApp::OnOptions(bool)
{
}

void VantrelApp::OnNewGame()
{
}

void VantrelApp::OnRules()
{
}

void VantrelApp::OnSelectGame()
{
}

void VantrelApp::OnHelp()
{
}

void VantrelApp::OnAbout()
{
}

void VantrelApp::OnHallOfFame()
{
}

void VantrelApp::OnHomePage()
{
}

void VantrelApp::OnSupportMail()
{
}

void VantrelApp::CreateInfoWindows()
{
}
