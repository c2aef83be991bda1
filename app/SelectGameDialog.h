// The Select Card Game dialog (3700): the registered games by name.
#pragma once

#include "app/GameRegistry.h"

#include <windows.h>

namespace LwLibrary {
class LwApp;
class LwListBox;
} // namespace LwLibrary

struct SelectGameContext {
    const LwLibrary::LwApp* app = nullptr;
    LwLibrary::LwListBox* list = nullptr;
    const GameRegistry* registry = nullptr;
    // In: the current game's index; out: the game chosen.
    int selected = 0;
};

constexpr int kGameListId = 3701;

// The index of the game chosen, or kNoGameIndex when the dialog was cancelled.
int RunSelectGameDialog(const LwLibrary::LwApp& app, const GameRegistry& registry, int currentId);

INT_PTR CALLBACK SelectGameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
