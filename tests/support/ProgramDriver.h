// Drives the real program from outside, as a user would: starts Vantrel.exe
// (or another program) with a command line, waits for its main window,
// reads what is on screen (title, placement, status-bar panes, toolbar
// buttons, a pixel of the table), sends commands, clicks and keys, answers
// its message boxes by their text, and closes it. Used by the whole-program
// tests and by the command-line driver in tests/driver (for the benchmarks).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// Build-tree paths, found from the running test program (build/tests/...).
std::wstring BuildFolder();
std::wstring VantrelExePath();
// The program's own data folders in this prefix, ending with "\".
std::wstring UserDataFolder();
std::wstring CommonDataFolder();

class ProgramRun {
public:
    struct MessageBoxSeen {
        HWND window = nullptr;
        std::wstring caption;
        std::wstring text;
    };

    ProgramRun() = default;
    // A program still running is ended.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // `arguments` follow the program's quoted path on its command line.
    bool Start(const std::wstring& exe, const std::wstring& arguments = L"");
    // The visible top-level window of this class that belongs to the program;
    // null when none shows up in time (or the program ended first).
    HWND WaitForWindow(const wchar_t* className = L"Vantrel", DWORD timeoutMs = 15000);
    HWND Window() const { return window_; }
    DWORD ProcessId() const { return processId_; }
    HANDLE Process() const { return process_; }
    // Milliseconds from Start to the window found shown (0 before).
    double StartupMs() const { return startupMs_; }

    bool IsRunning() const;
    // True when the program ended in time; its exit code in `exitCode`.
    bool WaitForExit(DWORD timeoutMs = 10000, DWORD* exitCode = nullptr);
    void Kill();
    // The processor time (user + kernel) the program used so far, in ms.
    double CpuMs() const;

    // What the window shows.
    std::wstring Title() const;
    RECT WindowRect() const;
    HWND FindChild(const wchar_t* className) const;
    std::vector<std::wstring> StatusPanes() const;
    // Right edges of the status bar's panes (the last is -1).
    std::vector<int> StatusPaneEdges() const;
    // Command ids from left to right, 0 for a separator.
    std::vector<int> ToolbarCommands() const;
    bool ToolbarButtonEnabled(int command) const;
    // The colour on the screen at a point of the main window's client area.
    COLORREF ClientPixel(int x, int y) const;

    // Input (posted, so that a message box the program opens cannot block us).
    void PostCommand(WORD id) const;
    void PostClose() const;
    void Click(int x, int y) const;

    // The program's own message boxes ("#32770" with its text in static 0xFFFF).
    bool WaitForMessageBox(MessageBoxSeen& out, DWORD timeoutMs = 5000) const;
    bool Press(const MessageBoxSeen& box, int buttonId) const;
    // Waits for the box with exactly this text and presses the button; false
    // (and `seen` tells what came instead) when another box or none came.
    bool Answer(const std::wstring& text, int buttonId, MessageBoxSeen* seen = nullptr,
                DWORD timeoutMs = 5000) const;
    // Closes the program through its window and waits for the process to end.
    bool Close(DWORD timeoutMs = 10000, DWORD* exitCode = nullptr);

private:
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
    LARGE_INTEGER started_{};
    double startupMs_ = 0;
};

} // namespace TestSupport
