// The Rules dialog (3500): the current game's rules page in a rich-text
// view, titled with the game's name. The game is paused while it is open.
#pragma once

#include <windows.h>

class CardGame;

namespace LwLibrary {
class LwApp;
class LwHTML2RTF;
} // namespace LwLibrary

struct RulesDialogContext {
    const LwLibrary::LwApp* app = nullptr;
    LwLibrary::LwHTML2RTF* view = nullptr;
    CardGame* game = nullptr;
};

constexpr int kRulesViewId = 3501;

// Pauses the game, shows its rules until OK, then lets the game go on.
void RunRulesDialog(const LwLibrary::LwApp& app, CardGame& game);

INT_PTR CALLBACK RulesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
