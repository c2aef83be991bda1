// The help file: written out of the resources (RCDATA 1402) into the user's
// own data folder and shown by HTML Help, whose library is loaded at the
// first Help command and kept until the program ends.
#pragma once

#include "lib/LwHandle.h"

#include <windows.h>

#include <string>

namespace LwLibrary {
class LwApp;
}

constexpr UINT kHelpFileResource = 1402;

class HelpViewer {
public:
    HelpViewer();
    // Closes the help windows before the library goes.
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // True when the help window was opened. A help file that cannot be put
    // in place is reported to the user and nothing is opened; without HTML
    // Help nothing happens.
    bool Show(const LwLibrary::LwApp& app, HWND owner);

    // Writes the file (replacing another), or finds the same bytes already
    // there when it cannot be replaced; true when `path` holds the help file.
    static bool PlaceHelpFile(const LwLibrary::LwApp& app, std::wstring& path);

private:
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

    LwLibrary::LwModule library_;
    HtmlHelpFn htmlHelp_ = nullptr;
    bool loadTried_ = false;
};
