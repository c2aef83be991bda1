/*
 * Gives GUI tests a window that records what its controls report, message pumping with a deadline,
 * automatic answers to modal dialogs, readers of control state, simulated input and screenshots.
 * Dialog answering runs in a chain: a thread hook sees a dialog being created and swaps its window
 * procedure, the new procedure waits for WM_INITDIALOG, and the innermost answerer then takes the
 * front entry of its queue and posts the click. The answerer pointer and the map of replaced
 * procedures are thread-local, so an answerer serves only dialogs of the thread that built it.
 * Answers must be queued before the dialog opens, because a modal call does not return until the
 * dialog closes.
 */
#include "support/GuiHarness.h"

#include <cwchar>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace TestSupport {

namespace {

const wchar_t kTestWindowClass[] = L"VantrelTestWindow";

// The dialog answerer of this thread; a hook has no context of its own.
thread_local DialogAnswerer* t_answerer = nullptr;

// Window procedures of the dialogs the answerer watches. They stay watched
// after it is gone (a dialog it left alone), so they live beside it.
thread_local std::unordered_map<HWND, WNDPROC> t_dialogProcs;

// Drops the mark that underlines a shortcut letter, so "&Yes" and "Yes" compare equal. A doubled
// ampersand vanishes too, which does no harm where both sides of a comparison pass through here.
std::wstring WithoutAmpersands(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c != L'&')
            out.push_back(c);
    }
    return out;
}

// The length -1 tells the call that both strings end at their terminator. A failed comparison
// returns 0, which is not CSTR_EQUAL and so counts as different.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

// Carries the search into the enumeration callback and its result back out through the LPARAM. A
// null className accepts every class.
struct ChildSearch {
    std::wstring text;
    const wchar_t* className;
    HWND found;
};

// Returning TRUE moves on to the next child and FALSE ends the enumeration, so the first match
// wins. EnumChildWindows also descends into children of children.
BOOL CALLBACK FindChild(HWND child, LPARAM parameter)
{
    auto* search = reinterpret_cast<ChildSearch*>(parameter);
    if (search->className && !SameTextIgnoringCase(ClassName(child), search->className))
        return TRUE;
    if (!SameTextIgnoringCase(WithoutAmpersands(WindowText(child)), WithoutAmpersands(search->text)))
        return TRUE;
    search->found = child;
    return FALSE;
}

// Joins the non-empty static texts with line breaks. Icons and other statics without text add no
// blank lines.
BOOL CALLBACK CollectStatic(HWND child, LPARAM parameter)
{
    auto* texts = reinterpret_cast<std::wstring*>(parameter);
    if (SameTextIgnoringCase(ClassName(child), L"Static")) {
        const std::wstring text = WindowText(child);
        if (!text.empty()) {
            if (!texts->empty())
                texts->push_back(L'\n');
            texts->append(text);
        }
    }
    return TRUE;
}

// Posted, not sent: the click waits in the queue until WM_INITDIALOG has returned and the dialog's
// own loop runs. A sent click would try to close the dialog while it is still being set up.
void PostClick(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Tries the least committing button first: a Yes/No box has no Cancel, so it gets No, and a box
// with OK alone gets OK. With none of the three, IDCANCEL is still returned, as a dialog may
// handle that command without having the button.
int CancelButton(HWND dialog)
{
    for (int id : {IDCANCEL, IDNO, IDOK}) {
        if (GetDlgItem(dialog, id))
            return id;
    }
    return IDCANCEL;
}

// When the buffer is too small the call returns the size it needs, not the length copied, so a
// length of sizeof(value) or more is treated like an unset variable.
std::string Environment(const char* name)
{
    char value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// Maps a Unix path onto Wine's Z: drive: "/tmp/a.png" becomes "Z:\tmp\a.png". The cast through
// unsigned char keeps bytes above 127 from being sign-extended.
std::wstring DosPath(const std::string& unixPath)
{
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

} // namespace

// ---- TestWindow

TestWindow::TestWindow(int clientWidth, int clientHeight, bool visible, const wchar_t* title)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TestWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour stands in for a brush handle only when 1 is added to its index.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kTestWindowClass;
    RegisterClassExW(&windowClass); // a second registration fails harmlessly

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, clientWidth, clientHeight};
    // Grows the rectangle outwards from the client area, so left and top turn negative. With
    // 8-pixel side borders an 800 wide client gives left -8 and right 808, hence the width of 816
    // taken below.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExW(0, kTestWindowClass, title, style, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ && visible) {
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
    }
}

TestWindow::~TestWindow()
{
    // Procedure clears window_ on WM_NCDESTROY, so a window the test has already destroyed is not
    // destroyed again.
    if (window_)
        DestroyWindow(window_);
}

// Only the low word of wParam is compared, so every notification code from that control counts,
// not just clicks.
int TestWindow::CountCommands(WORD id) const
{
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [id](const Record& r) {
        return r.message == WM_COMMAND && LOWORD(r.wParam) == id;
    }));
}

int TestWindow::CountNotifications(UINT code) const
{
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [code](const Record& r) {
        return r.message == WM_NOTIFY && r.notifyCode == code;
    }));
}

LRESULT CALLBACK TestWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object pointer arrives with the creation data and is stored on the window here. Messages
    // that come earlier find no object and take the default path below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM) {
        Record record{message, wParam, lParam, 0, 0};
        // The header is read now because the sender's structure need only live as long as this
        // message, while the record is kept.
        if (message == WM_NOTIFY && lParam) {
            record.notifyCode = reinterpret_cast<const NMHDR*>(lParam)->code;
            record.notifyId = reinterpret_cast<const NMHDR*>(lParam)->idFrom;
        }
        self->records_.push_back(record);
    }
    // The handler runs after recording, so messages it swallows are still counted. Returning true
    // ends processing with its result; for WM_NCDESTROY that would also skip the clean-up below.
    if (self->handler_) {
        LRESULT result = 0;
        if (self->handler_(window, message, wParam, lParam, result))
            return result;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- Pumping

void PumpPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // leave it for whoever runs the loop
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Pumps and tests the condition before looking at the clock, so even a timeout of 0 gives one full
// attempt. The condition runs on this thread, between messages.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        // Short slices so that conditions set by other threads are seen soon.
        const DWORD wait = std::min<DWORD>(timeoutMs - elapsed, 25);
        // MWMO_INPUTAVAILABLE makes the wait return for input that is already in the queue, even
        // if an earlier peek has seen it.
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void PumpFor(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// ---- DialogAnswerer

DialogAnswerer::DialogAnswerer() : previous_(t_answerer)
{
    // Answerers form a stack through previous_, so they must be destroyed in the reverse order of
    // their creation, on the same thread. The outermost one owns the hook and has to outlive the
    // rest.
    t_answerer = this;
    // One hook per thread: nested answerers share it, and the innermost answers.
    if (!previous_)
        hook_ = SetWindowsHookExW(WH_CBT, &DialogAnswerer::Hook, nullptr, GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
    t_answerer = previous_;
}

void DialogAnswerer::PressId(int buttonId)
{
    Answer answer;
    answer.buttonId = buttonId;
    answers_.push_back(std::move(answer));
}

void DialogAnswerer::PressText(const std::wstring& buttonText)
{
    Answer answer;
    answer.buttonText = buttonText;
    answers_.push_back(std::move(answer));
}

// The action runs inside the dialog's WM_INITDIALOG, before the click is posted. A buttonId of 0
// posts no click, leaving the dialog open after the action.
void DialogAnswerer::Act(std::function<void(HWND dialog)> action, int buttonId)
{
    Answer answer;
    answer.action = std::move(action);
    answer.buttonId = buttonId;
    answers_.push_back(std::move(answer));
}

void DialogAnswerer::Leave()
{
    Answer answer;
    answer.leave = true;
    answers_.push_back(std::move(answer));
}

int DialogAnswerer::UnexpectedCount() const
{
    return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [](const Seen& s) { return !s.expected; }));
}

// A hook on every sent message costs Wine three server calls a message, most
// of a harnessed game's time; a creation hook that watches only the dialogs
// sees the same WM_INITDIALOG for a few calls a dialog.
LRESULT CALLBACK DialogAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // This hook code comes before the window receives its first message, so the replaced procedure
    // is in place well ahead of WM_INITDIALOG.
    if (code == HCBT_CREATEWND && t_answerer) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // The system's class for dialogs, message boxes included.
        if (ClassName(window) == L"#32770") {
            const auto previous =
                reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
            t_dialogProcs[window] = previous;
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogAnswerer::WatchDialog));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK DialogAnswerer::WatchDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = t_dialogProcs.find(dialog);
    // Without a remembered procedure the message falls back to the standard dialog handling.
    if (found == t_dialogProcs.end())
        return DefDlgProcW(dialog, message, wParam, lParam);
    const WNDPROC previous = found->second;
    // The last message a window gets. The entry must go, since Windows may reuse the handle for
    // another window; the procedure was copied out above because erasing invalidates the iterator.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        t_dialogProcs.erase(found);
        return CallWindowProcW(previous, dialog, message, wParam, lParam);
    }
    // The original procedure goes first, so the dialog has filled in its texts and controls before
    // OnDialog reads them. Its result is returned unchanged, as for WM_INITDIALOG it decides the
    // keyboard focus.
    const LRESULT result = CallWindowProcW(previous, dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG && t_answerer)
        t_answerer->OnDialog(dialog);
    return result;
}

void DialogAnswerer::OnDialog(HWND dialog)
{
    Seen seen{WindowText(dialog), {}, 0, false};
    // A control with this id supplies the message alone; a dialog without one has all its static
    // texts gathered.
    if (HWND messageText = GetDlgItem(dialog, 0xFFFF))
        seen.text = WindowText(messageText);
    else
        EnumChildWindows(dialog, &CollectStatic, reinterpret_cast<LPARAM>(&seen.text));

    // No answer was queued: the entry stays marked unexpected, and the dialog is dismissed so that
    // the modal call returns.
    if (answers_.empty()) {
        seen.pressed = CancelButton(dialog);
        seen_.push_back(seen);
        PostClick(dialog, seen.pressed);
        return;
    }
    // Taken off the queue before the action runs, so a dialog opened by that action gets the next
    // answer and not this one again.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    seen.expected = true;
    if (answer.leave) {
        seen_.push_back(seen);
        return;
    }
    int id = answer.buttonId;
    // A button text overrides the id. The id is then read from the button found, since the click
    // is posted by id.
    if (!answer.buttonText.empty()) {
        HWND button = FindChildByText(dialog, answer.buttonText, L"Button");
        if (!button) {
            // The asked-for button is not there: count it as unexpected, but never hang.
            seen.expected = false;
            id = CancelButton(dialog);
        } else {
            id = GetDlgCtrlID(button);
        }
    }
    seen.pressed = id;
    // Recorded before the action, so that dialogs it opens are listed after this one.
    seen_.push_back(seen);
    if (answer.action)
        answer.action(dialog);
    if (id)
        PostClick(dialog, id);
}

// ---- Window state

std::wstring WindowText(HWND window)
{
    // The reported length may exceed the real one, so the string is cut to what was actually
    // copied.
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

std::vector<std::wstring> ListBoxItems(HWND list)
{
    std::vector<std::wstring> items;
    // On an error the count is negative, the loop does not run and the list comes back empty.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // As long as the item is: a chat line is over a thousand units.
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(std::wcslen(text.c_str()));
        items.push_back(text);
    }
    return items;
}

// Counts exact colour matches over the client area with one GetPixel call per pixel, which is
// slow: 800 by 560 means 448,000 calls.
int CountPixels(HWND window, COLORREF colour)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    int count = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (GetPixel(dc, x, y) == colour)
                ++count;
    ReleaseDC(window, dc);
    return count;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    const int got = GetClassNameW(window, name, 256);
    return std::wstring(name, got > 0 ? static_cast<std::size_t>(got) : 0);
}

bool IsEnabled(HWND window)
{
    return IsWindowEnabled(window) != FALSE;
}

// True only if the parents are visible too: a child of a hidden window reports false whatever its
// own style.
bool IsShown(HWND window)
{
    return IsWindowVisible(window) != FALSE;
}

std::wstring StatusPaneText(HWND statusBar, int pane)
{
    // The low word holds the length and the high word the drawing style, which has to be masked
    // off. The extra character allocated next is for the terminator, dropped again at the end.
    const LRESULT length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(pane), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

int StatusPaneCount(HWND statusBar)
{
    return static_cast<int>(SendMessageW(statusBar, SB_GETPARTS, 0, 0));
}

int ToolbarButtonCount(HWND toolbar)
{
    return static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
}

std::vector<int> ToolbarCommands(HWND toolbar)
{
    std::vector<int> commands;
    const int count = ToolbarButtonCount(toolbar);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
        // Separators are listed as 0 so that indexes in the result match button positions.
        commands.push_back((button.fsStyle & TBSTYLE_SEP) ? 0 : button.idCommand);
    }
    return commands;
}

bool ToolbarButtonEnabled(HWND toolbar, int command)
{
    return SendMessageW(toolbar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
}

// Compares without regard to case or ampersands and returns null when no child matches.
HWND FindChildByText(HWND parent, const std::wstring& text, const wchar_t* className)
{
    ChildSearch search{text, className, nullptr};
    EnumChildWindows(parent, &FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// ---- Input

LRESULT SendCommand(HWND target, WORD id, WORD code, HWND control)
{
    return SendMessageW(target, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void MouseMove(HWND window, int x, int y)
{
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

// Sends the move first, as a real pointer would arrive before it presses. The messages go straight
// to the window procedure in client coordinates, so the real cursor stays put and each step is
// finished when its call returns.
void ClickAt(HWND window, int x, int y)
{
    MouseMove(window, x, y);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// ---- Screenshots

std::string TakeScreenshot(const std::string& name, DWORD timeoutMs)
{
    const std::string build = Environment("VANTREL_BUILD_DIR");
    const std::string display = Environment("DISPLAY");
    // Without a build folder or a display there is nowhere to write or nothing to capture, so the
    // empty string tells the caller that no picture was made.
    if (build.empty() || display.empty())
        return {};
    const std::string folder = build + "/screenshots";
    const std::string file = folder + "/" + name + ".png";
    const std::string part = folder + "/." + name + ".part.png";
    const std::wstring dosFile = DosPath(file);
    // Removes an earlier picture of the same name; otherwise the wait below would succeed at once
    // on the old file.
    DeleteFileW(dosFile.c_str());

    // Wine starts a Linux program like a Windows one, but its process handle
    // cannot be waited for: wait for the file, which appears whole (renamed).
    const std::string script = "mkdir -p '" + folder + "' && import -window root -display " + display + " '" + part +
                               "' && mv -f '" + part + "' '" + file + "'";
    std::wstring commandLine = L"/bin/sh -c \"";
    for (char c : script)
        commandLine.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    commandLine += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer.
    if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return {};
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    // Pumping while waiting lets this thread's windows keep painting while the capture runs.
    const bool made =
        PumpUntil([&] { return GetFileAttributesW(dosFile.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs);
    return made ? file : std::string();
}

} // namespace TestSupport
