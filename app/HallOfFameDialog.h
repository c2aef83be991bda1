// The Hall of Fame dialog (3100): every game with a hall-of-fame file in the
// common data folder, the chosen game's best scores, and clearing a game's
// list. The games write the files; the dialog only reads and deletes them.
#pragma once

#include "framework/HallOfFame.h"
#include "lib/LwListBox.h"

#include <windows.h>

#include <string>

namespace LwLibrary {
class LwApp;
}

struct HallOfFameContext {
    const LwLibrary::LwApp* app = nullptr;
    LwLibrary::LwListBox list; // 3102
    std::wstring gameName;     // the current game's list is chosen first
    HallOfFame scores;
};

constexpr int kHallOfFameList = 3102;
constexpr int kHallOfFameArea = 3103;
constexpr int kClearScoresButton = 3101;

void RunHallOfFameDialog(const LwLibrary::LwApp& app, const wchar_t* gameName);

INT_PTR CALLBACK HallOfFameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
