// The program's entry and the main window's procedure.
#pragma once

#include "app/VantrelApp.h"

#include <windows.h>

#include <vector>

// Registers the window class, creates the (hidden) main window and runs the
// message loop; the exit code: 0 after a normal close, 1 when the window
// could not be made.
int RunVantrel(HINSTANCE instance, const VantrelStartup& startup);

// The steps of RunVantrel before the loop. The main window is created hidden;
// it shows itself at its first timer message. Null when creation failed.
bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance, const VantrelStartup& startup);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The main window's first rectangle: 800 by 600 (the work area's size when it
// is less than 600 high), centred in the work area.
RECT InitialMainWindowRect(const RECT& workArea);

// One message of the loop: the modeless dialogs' keys first, then the
// accelerators. True when the message was handled and must not be dispatched.
bool PreTranslateMainMessage(MSG& message, HWND mainWindow, HACCEL accelerators,
                             const std::vector<HWND>& modelessDialogs);
