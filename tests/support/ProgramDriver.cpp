/*
 * Starts a program as a separate process, then watches and controls it with window messages and
 * process handles. A run begins with Start, whose process handle and id the other methods need,
 * and WaitForWindow then stores the main window that the reading and input methods work on; until
 * that has succeeded they return empty results or do nothing. Message boxes are looked up afresh
 * by process id, so answering them does not depend on the stored window. Status bar and toolbar
 * data is fetched through memory allocated inside the other process. Waiting is done by polling
 * against a time limit.
 */
#include "support/ProgramDriver.h"

#include "lib/LwApp.h"

#include <commctrl.h>

#include <cstring>

namespace TestSupport {

namespace {

constexpr DWORD kPollMs = 10;

// Memory inside the other process, for messages that fill a buffer.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, SIZE_T size) : process_(process), size_(size)
    {
        // The status bar and toolbar messages used below carry a plain pointer that the system
        // does not translate between processes, so it must be an address valid in the receiving
        // process. The handle has to stay open for the buffer's whole life, because reading and
        // freeing use it too.
        address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer()
    {
        if (address_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }
    bool Valid() const { return address_ != nullptr; }
    // Succeeds when the full size was copied; a request larger than the allocation is refused
    // before any memory is read.
    bool Read(void* out, SIZE_T size) const
    {
        SIZE_T got = 0;
        return size <= size_ && ReadProcessMemory(process_, address_, out, size, &got) && got == size;
    }

private:
    HANDLE process_;
    SIZE_T size_;
    void* address_ = nullptr;
};

double Elapsed(const LARGE_INTEGER& since)
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Multiplying by 1000.0 first keeps the fraction: 25,000 counts at 10,000,000 counts per
    // second give 2.5 ms.
    return 1000.0 * static_cast<double>(now.QuadPart - since.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct FindWindowOf {
    DWORD processId;
    const wchar_t* className;
    bool visibleOnly;
    HWND found;
};

// Called by EnumWindows for each top-level window: TRUE moves on to the next one, FALSE stops with
// the match stored in the struct behind the parameter. The class name is compared without regard
// to case.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM parameter)
{
    auto* find = reinterpret_cast<FindWindowOf*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != find->processId)
        return TRUE;
    if (find->visibleOnly && !IsWindowVisible(window))
        return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, find->className) != 0)
        return TRUE;
    find->found = window;
    return FALSE;
}

HWND TopLevelOf(DWORD processId, const wchar_t* className, bool visibleOnly)
{
    FindWindowOf find{processId, className, visibleOnly, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

std::wstring TextOf(HWND window)
{
    if (!window)
        return {};
    wchar_t buffer[2048] = {};
    GetWindowTextW(window, buffer, 2048);
    return buffer;
}

// Keeps the trailing backslash, so a file name can be appended directly and the result can be
// passed in again: "C:\b\tests\" gives "C:\b\". A path with no backslash left to cut at comes back
// without a parent, as "C:\" gives "C:".
std::wstring ParentFolder(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(0, slash + 1);
}

} // namespace

std::wstring BuildFolder()
{
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // <build>\tests\program.exe or <build>\tests\driver\program.exe
    std::wstring folder = ParentFolder(own);
    // Climbs one folder per pass until the program is found. A drive root such as "C:\" has 3
    // characters, which ends the search.
    while (folder.size() > 3) {
        if (GetFileAttributesW((folder + L"Vantrel.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
            return folder;
        folder = ParentFolder(folder);
    }
    // Nothing found: fall back to two levels up, so "<build>\tests\program.exe" gives "<build>\".
    return ParentFolder(ParentFolder(own));
}

std::wstring VantrelExePath()
{
    return BuildFolder() + L"Vantrel.exe";
}

std::wstring UserDataFolder()
{
    LwLibrary::LwAppConsole app(2001, 2000, 2002);
    std::wstring folder;
    app.GetUserDataFolder(folder);
    return folder;
}

std::wstring CommonDataFolder()
{
    LwLibrary::LwAppConsole app(2001, 2000, 2002);
    std::wstring folder;
    app.GetCommonDataFolder(folder);
    return folder;
}

ProgramRun::~ProgramRun()
{
    // Kill needs the process handle, so it must come before the handles are closed.
    Kill();
    if (thread_)
        CloseHandle(thread_);
    if (process_)
        CloseHandle(process_);
}

bool ProgramRun::Start(const std::wstring& exe, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    // CreateProcessW may modify the command line in place, so it gets a writable, null-terminated
    // copy.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Taken before the process is created, so that StartupMs includes the creation itself.
    QueryPerformanceCounter(&started_);
    if (!CreateProcessW(exe.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    process_ = info.hProcess;
    thread_ = info.hThread;
    processId_ = info.dwProcessId;
    window_ = nullptr;
    startupMs_ = 0;
    return true;
}

HWND ProgramRun::WaitForWindow(const wchar_t* className, DWORD timeoutMs)
{
    // The unsigned difference of tick counts stays right when the counter wraps round to 0.
    const DWORD start = GetTickCount();
    while (process_) {
        if (HWND found = TopLevelOf(processId_, className, true)) {
            startupMs_ = Elapsed(started_);
            window_ = found;
            return found;
        }
        if (!IsRunning() || GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(2); // fine steps: the benchmark times this wait
    }
    return nullptr;
}

bool ProgramRun::IsRunning() const
{
    // A process handle becomes signalled when the process ends, so a zero-length wait that times
    // out means it is still running.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ProgramRun::WaitForExit(DWORD timeoutMs, DWORD* exitCode)
{
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        GetExitCodeProcess(process_, exitCode);
    return true;
}

void ProgramRun::Kill()
{
    if (IsRunning()) {
        TerminateProcess(process_, 99);
        // TerminateProcess returns before the process is really gone, hence the wait.
        WaitForSingleObject(process_, 5000);
    }
}

double ProgramRun::CpuMs() const
{
    FILETIME created, ended, kernel, user;
    if (!process_ || !GetProcessTimes(process_, &created, &ended, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts units of 100 ns, 10,000 to a millisecond: 150,000 kernel plus 50,000 user
    // ticks give 20 ms.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

std::wstring ProgramRun::Title() const
{
    return TextOf(window_);
}

RECT ProgramRun::WindowRect() const
{
    RECT rect{};
    if (window_)
        GetWindowRect(window_, &rect);
    return rect;
}

HWND ProgramRun::FindChild(const wchar_t* className) const
{
    return window_ ? FindWindowExW(window_, nullptr, className, nullptr) : nullptr;
}

std::vector<std::wstring> ProgramRun::StatusPanes() const
{
    std::vector<std::wstring> panes;
    HWND bar = FindChild(STATUSCLASSNAMEW);
    if (!bar)
        return panes;
    const int count = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT info = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0);
        // The low word holds the length without the terminator; the high word holds the drawing
        // type. A text of 5 characters needs a buffer of 6.
        const SIZE_T length = LOWORD(info);
        RemoteBuffer buffer(process_, (length + 1) * sizeof(wchar_t));
        std::wstring text(length + 1, L'\0');
        if (buffer.Valid()) {
            SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(i), buffer.Address());
            buffer.Read(&text[0], (length + 1) * sizeof(wchar_t));
        }
        text.resize(length);
        // A pane whose buffer could not be allocated is still added, as empty text, so indexes
        // keep matching the status bar.
        panes.push_back(text.c_str());
    }
    return panes;
}

std::vector<int> ProgramRun::StatusPaneEdges() const
{
    std::vector<int> edges;
    HWND bar = FindChild(STATUSCLASSNAMEW);
    if (!bar)
        return edges;
    // With a zero count and no buffer, SB_GETPARTS just returns the number of panes; the second
    // call below fills in the edges.
    const int count = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    if (count <= 0)
        return edges;
    RemoteBuffer buffer(process_, sizeof(int) * static_cast<SIZE_T>(count));
    if (!buffer.Valid())
        return edges;
    SendMessageW(bar, SB_GETPARTS, static_cast<WPARAM>(count), buffer.Address());
    edges.resize(static_cast<std::size_t>(count));
    if (!buffer.Read(edges.data(), sizeof(int) * edges.size()))
        edges.clear();
    return edges;
}

std::vector<int> ProgramRun::ToolbarCommands() const
{
    std::vector<int> commands;
    HWND toolbar = FindChild(TOOLBARCLASSNAMEW);
    if (!toolbar)
        return commands;
    // One buffer serves all buttons in turn. The bytes are read back as this program's TBBUTTON,
    // so both processes must share its layout, which differs between 32-bit and 64-bit.
    RemoteBuffer buffer(process_, sizeof(TBBUTTON));
    if (!buffer.Valid())
        return commands;
    const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), buffer.Address()) ||
            !buffer.Read(&button, sizeof(button)))
            continue;
        commands.push_back((button.fsStyle & TBSTYLE_SEP) ? 0 : button.idCommand);
    }
    return commands;
}

bool ProgramRun::ToolbarButtonEnabled(int command) const
{
    HWND toolbar = FindChild(TOOLBARCLASSNAMEW);
    return toolbar && SendMessageW(toolbar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

COLORREF ProgramRun::ClientPixel(int x, int y) const
{
    POINT point{x, y};
    if (!window_ || !ClientToScreen(window_, &point))
        return CLR_INVALID;
    // Reads the screen itself, so a window lying over the point supplies the colour.
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

void ProgramRun::PostCommand(WORD id) const
{
    if (window_)
        PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void ProgramRun::PostClose() const
{
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
}

void ProgramRun::Click(int x, int y) const
{
    if (!window_)
        return;
    // Posted in the order a real click produces; the actual mouse pointer does not move.
    PostMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Any visible dialog of the program matches, not just message boxes; one without the text control
// gives an empty text.
bool ProgramRun::WaitForMessageBox(MessageBoxSeen& out, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND box = TopLevelOf(processId_, L"#32770", true)) {
            // The text is in place once the box is shown.
            out.window = box;
            out.caption = TextOf(box);
            out.text = TextOf(GetDlgItem(box, 0xFFFF));
            return true;
        }
        if (!IsRunning() || GetTickCount() - start > timeoutMs)
            return false;
        Sleep(kPollMs);
    }
}

bool ProgramRun::Press(const MessageBoxSeen& box, int buttonId) const
{
    HWND button = GetDlgItem(box.window, buttonId);
    if (!button)
        return false;
    // Imitates the notification a clicked button sends to its parent. True means that the message
    // was queued, not that it was handled.
    return PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button)) !=
           FALSE;
}

bool ProgramRun::Answer(const std::wstring& text, int buttonId, MessageBoxSeen* seen, DWORD timeoutMs) const
{
    MessageBoxSeen box;
    if (!WaitForMessageBox(box, timeoutMs))
        return false;
    // Filled before the comparison, so the caller can see an unexpected box; that box is left
    // open.
    if (seen)
        *seen = box;
    if (box.text != text)
        return false;
    if (!Press(box, buttonId))
        return false;
    // Gone before the next question is looked for.
    const DWORD start = GetTickCount();
    // The time limit starts anew here, so with 5000 ms the whole call can take about 10 seconds.
    while (IsWindow(box.window) && IsWindowVisible(box.window) && GetTickCount() - start < timeoutMs)
        Sleep(kPollMs);
    return true;
}

// If the program asks a question on closing, this waits without answering it; use PostClose,
// Answer and WaitForExit instead. A program that outlasts the limit is left running.
bool ProgramRun::Close(DWORD timeoutMs, DWORD* exitCode)
{
    PostClose();
    return WaitForExit(timeoutMs, exitCode);
}

} // namespace TestSupport
