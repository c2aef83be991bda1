// Drives one run of a program from the command line, for the benchmarks
// and for looking at the program by hand:
//
//   VantrelDriver [--exe PATH] [--class NAME] [--args "ARGUMENTS"] [--options XML] ACTION...
//
// The program (Vantrel.exe of this build unless --exe names another) is
// started with ARGUMENTS, with --options first written as its options file
// (the elements inside OPTIONS, "" for none at all); then each action runs in
// order and prints one line:
//   wait            wait for the main window to show: "window <ms since start>"
//   title           "title <text>"
//   rect            "rect <left> <top> <right> <bottom>"
//   panes           "pane <i> <text>" for every status-bar pane
//   toolbar         "toolbar <ids>" (0 for a separator) and "enabled <id> <0|1>"
//   command ID      posts the command
//   click X Y       clicks the table at a client position
//   answer ID TEXT  waits for the message box with TEXT and presses button ID
//   sleep MS        waits
//   cpu MS          "cpu <ms of processor time> <ms waited> <ms since start>" over a wait
//   pid             "pid <the program's process id>"
//   close           closes the program: "exit <code>"
//   kill            ends it at once
// Exit code 0 when every action succeeded, 1 otherwise.
#include "support/ProgramDriver.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

using namespace TestSupport;

namespace {

void Print(const std::wstring& line)
{
    // Plain ASCII output for the scripts that read it.
    std::string narrow;
    for (wchar_t c : line)
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    std::printf("%s\n", narrow.c_str());
    std::fflush(stdout);
}

int Number(const wchar_t* text)
{
    return static_cast<int>(std::wcstol(text, nullptr, 10));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring exe = VantrelExePath();
    std::wstring className = L"Vantrel";
    std::wstring arguments;
    bool plant = false;
    std::wstring options;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        if (option == L"--exe")
            exe = argv[i + 1];
        else if (option == L"--class")
            className = argv[i + 1];
        else if (option == L"--args")
            arguments = argv[i + 1];
        else if (option == L"--options") {
            plant = true;
            options = argv[i + 1];
        }
        else
            break;
    }
    if (plant) {
        const std::wstring path = UserDataFolder() + L"VantrelOptions.xml";
        if (options.empty())
            DeleteFileW(path.c_str());
        else if (!WriteAllBytes(path, Utf16Bytes(L"<OPTIONS>\r\n" + options + L"\r\n</OPTIONS>\r\n"))) {
            Print(L"error cannot write " + path);
            return 1;
        }
    }
    ProgramRun program;
    if (!program.Start(exe, arguments)) {
        Print(L"error cannot start " + exe);
        return 1;
    }
    bool ok = true;
    for (; i < argc && ok; ++i) {
        const std::wstring action = argv[i];
        const bool hasOne = i + 1 < argc;
        if (action == L"wait") {
            ok = program.WaitForWindow(className.c_str()) != nullptr;
            wchar_t line[64];
            std::swprintf(line, 64, L"window %.1f", program.StartupMs());
            Print(ok ? line : L"error no window");
        } else if (action == L"title") {
            Print(L"title " + program.Title());
        } else if (action == L"rect") {
            const RECT r = program.WindowRect();
            Print(L"rect " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
                  std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom));
        } else if (action == L"panes") {
            int index = 0;
            for (const std::wstring& pane : program.StatusPanes())
                Print(L"pane " + std::to_wstring(index++) + L" " + pane);
        } else if (action == L"toolbar") {
            std::wstring line = L"toolbar";
            const auto commands = program.ToolbarCommands();
            for (int command : commands)
                line += L" " + std::to_wstring(command);
            Print(line);
            for (int command : commands) {
                if (command)
                    Print(L"enabled " + std::to_wstring(command) + L" " +
                          (program.ToolbarButtonEnabled(command) ? L"1" : L"0"));
            }
        } else if (action == L"command" && hasOne) {
            program.PostCommand(static_cast<WORD>(Number(argv[++i])));
        } else if (action == L"click" && i + 2 < argc) {
            const int x = Number(argv[++i]);
            const int y = Number(argv[++i]);
            program.Click(x, y);
        } else if (action == L"answer" && i + 2 < argc) {
            const int button = Number(argv[++i]);
            const std::wstring text = argv[++i];
            ProgramRun::MessageBoxSeen seen;
            ok = program.Answer(text, button, &seen);
            Print(ok ? L"answered " + text : L"error box " + seen.text);
        } else if (action == L"sleep" && hasOne) {
            Sleep(static_cast<DWORD>(Number(argv[++i])));
        } else if (action == L"cpu" && hasOne) {
            const int wait = Number(argv[++i]);
            const double before = program.CpuMs();
            Sleep(static_cast<DWORD>(wait));
            const double after = program.CpuMs();
            wchar_t line[96];
            std::swprintf(line, 96, L"cpu %.1f %d %.1f", after - before, wait, after);
            Print(line);
        } else if (action == L"pid") {
            Print(L"pid " + std::to_wstring(program.ProcessId()));
        } else if (action == L"close") {
            DWORD code = 0;
            ok = program.Close(10000, &code);
            Print(ok ? L"exit " + std::to_wstring(code) : L"error still running");
        } else if (action == L"kill") {
            program.Kill();
        } else {
            Print(L"error unknown action " + action);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
