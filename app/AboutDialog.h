// The About dialog (3000): the program's icon and the texts of its version
// block, and a way to its home page.
#pragma once

#include "lib/LwFont.h"

#include <windows.h>

namespace LwLibrary {
class LwApp;
}

struct AboutDialogContext {
    const LwLibrary::LwApp* app = nullptr;
    // The copyright line's bold face, made when the dialog opens.
    LwLibrary::LwFont font{L"Arial", 18, 400};
};

void RunAboutDialog(const LwLibrary::LwApp& app);

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
