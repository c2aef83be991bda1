// The real program at a table of the game server, driven as its user would:
// Join Online Game and Enter Login with his own name, a click on his seat
// of table 1 in the lobby, and the host's Add Computer Players.
#pragma once

#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace ProgramOnline {

using TestSupport::ProgramRun;

// Polls `done` (from another process's windows) until it holds.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(25);
    }
    return true;
}

// In the lobby or at a table: Join is greyed and Leave is not.
inline bool Online(const ProgramRun& program)
{
    return !program.ToolbarButtonEnabled(1202) && program.ToolbarButtonEnabled(1205);
}

inline void SetText(HWND dialog, int id, const std::wstring& text)
{
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Join, with this name and password in Enter Login, and wait for the lobby.
inline void LogIn(const ProgramRun& program, const std::wstring& name, const std::wstring& password)
{
    program.PostCommand(1202);
    HWND dialog = TestSupport::WaitForWindowOf(program, L"Enter Login Information");
    REQUIRE(dialog);
    SetText(dialog, 3205, name);
    SetText(dialog, 3207, password);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(TestSupport::WaitGone(dialog));
    REQUIRE(WaitFor([&] { return Online(program); }));
}

// A click on a seat of table 1 in the lobby: the table's picture is 120
// pixels square, 20 in and 82 below the toolbar; seat 0 is its bottom right
// quarter, 1 bottom left, 2 top left, 3 top right.
inline void Sit(const ProgramRun& program, unsigned seat)
{
    RECT bar{};
    GetWindowRect(program.FindChild(L"ToolbarWindow32"), &bar);
    const int toolbar = bar.bottom - bar.top;
    Sleep(300); // the table list
    const bool right = seat == 0 || seat == 3;
    const bool bottom = seat == 0 || seat == 1;
    program.Click(20 + 20 + (right ? 90 : 30), toolbar + 82 + (bottom ? 90 : 30));
}

// The host's Add Computer Players, once he is seated as the host (the
// command is enabled only then).
inline void AddComputerPlayers(const ProgramRun& program)
{
    REQUIRE(WaitFor([&] { return program.ToolbarButtonEnabled(1201); }));
    program.PostCommand(1201);
}

} // namespace ProgramOnline
