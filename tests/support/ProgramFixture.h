// What the whole-program tests share besides the driver: the program's
// options file (planted, read back), waiting for the program's own windows,
// and a fixture that starts every test from a known options file and leaves
// no program running.
#pragma once

#include "support/ProgramDriver.h"

#include <windows.h>

#include <string>

namespace TestSupport {

// The program's options file in the user's data folder.
std::wstring OptionsPath();
// Writes the options file with these elements inside OPTIONS (the test
// stops when it cannot be written).
void PlantOptionsFile(const std::wstring& inner);
// A UTF-16LE file as text (what the XML writer stores).
std::wstring ReadText(const std::wstring& path);
// The text of element `name` ("" when empty, "<absent>" when missing).
std::wstring ElementText(const std::wstring& document, const std::wstring& name);

// A shown top-level window of the program with this title and class (any
// class for ""); null when none shows in time or the program has ended.
HWND WaitForWindowOf(const ProgramRun& program, const std::wstring& title, const std::wstring& className = L"#32770",
                     DWORD timeoutMs = 5000);
// True once the window is gone or hidden.
bool WaitGone(HWND window, DWORD timeoutMs = 5000);

struct ProgramFixture {
    ProgramRun program;

    ProgramFixture();
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    void Plant(const std::wstring& inner) const;
    // Starts the program and waits for its main window.
    HWND Launch(const std::wstring& arguments = L"");
    // Closes the program through its window; it must end with exit code 0.
    void CloseNormally();
};

} // namespace TestSupport
