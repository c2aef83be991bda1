// The Scores (3600) and Tricks (3800) windows: modeless windows beside the
// table that show the current game's scores and tricks, painted by the game.
#pragma once

#include <windows.h>

namespace LwLibrary {
class LwApp;
}

struct InfoWindowRecord;

constexpr UINT kScoresTemplate = 3600;
constexpr UINT kTricksTemplate = 3800;
constexpr int kScoresArea = 3601;
constexpr int kTricksArea = 3801;

// Creates the window (hidden) for the record; null when it cannot be made.
HWND CreateInfoWindow(const LwLibrary::LwApp& app, InfoWindowRecord& record, UINT templateId);

INT_PTR CALLBACK ScoresDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TricksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
