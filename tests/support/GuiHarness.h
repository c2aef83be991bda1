// Helpers for tests that open real windows (on the Xvfb display that
// tools/test starts): a hidden parent window, message pumping with time-outs,
// automatic answers to message boxes and modal dialogs, reading window state,
// synthetic input and screenshots. See tests/README.md.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// A top-level window (hidden unless asked) to parent the controls under test.
// It records the messages a parent gets from its children and lets the test
// answer any message first.
class TestWindow {
public:
    struct Record {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        UINT notifyCode; // WM_NOTIFY's code
        UINT_PTR notifyId; // WM_NOTIFY's idFrom
    };
    // Return true and set `result` to answer the message yourself.
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)>;

    explicit TestWindow(int clientWidth = 640, int clientHeight = 480, bool visible = false,
                        const wchar_t* title = L"Vantrel test");
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return window_; }
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    // WM_COMMAND, WM_NOTIFY and WM_DRAWITEM as they arrived.
    const std::vector<Record>& Messages() const { return records_; }
    void ClearMessages() { records_.clear(); }
    int CountCommands(WORD id) const;
    int CountNotifications(UINT code) const;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    Handler handler_;
    std::vector<Record> records_;
};

// Dispatches messages until `done` holds or the time is up; sleeps in
// MsgWaitForMultipleObjects between messages. True when `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Dispatches whatever is queued now.
void PumpPending();
// Dispatches messages for a while (for paints and timers to settle).
void PumpFor(DWORD milliseconds);

// Answers the dialogs ("#32770": message boxes, modal dialogs) that this
// thread opens while the object lives, one queued answer per dialog in
// order. Product code knows nothing of it: a thread-local hook sees each
// dialog's WM_INITDIALOG, records its caption and text, and posts the
// chosen button's click, which the dialog's own modal loop then handles.
// A dialog with no queued answer is recorded as unexpected and cancelled
// (IDCANCEL, else IDNO, else IDOK) so that a test never hangs.
class DialogAnswerer {
public:
    struct Seen {
        std::wstring caption;
        // A message box's text, or a dialog's static texts joined by "\n".
        std::wstring text;
        int pressed;     // the button id clicked, 0 when left alone
        bool expected;   // an answer was queued for it
    };

    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Click the button with this id (IDOK, IDYES, a dialog's own ids).
    void PressId(int buttonId);
    // Click the button showing this text ("&" ignored, case ignored).
    void PressText(const std::wstring& buttonText);
    // Run `action` on the dialog once it is initialised, then click `buttonId`
    // (0: click nothing; the action ends the dialog itself).
    void Act(std::function<void(HWND dialog)> action, int buttonId);
    // Leave the next dialog alone (a modeless one the product keeps).
    void Leave();

    const std::vector<Seen>& SeenDialogs() const { return seen_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    int UnexpectedCount() const;

private:
    struct Answer {
        int buttonId = 0;
        std::wstring buttonText;
        std::function<void(HWND)> action;
        bool leave = false;
    };
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WatchDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnDialog(HWND dialog);

    HHOOK hook_ = nullptr;
    DialogAnswerer* previous_ = nullptr;
    std::deque<Answer> answers_;
    std::vector<Seen> seen_;
};

// Window state.
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
bool IsEnabled(HWND window);
bool IsShown(HWND window);
std::wstring StatusPaneText(HWND statusBar, int pane);
int StatusPaneCount(HWND statusBar);
int ToolbarButtonCount(HWND toolbar);
// Command ids from left to right; 0 for a separator.
std::vector<int> ToolbarCommands(HWND toolbar);
bool ToolbarButtonEnabled(HWND toolbar, int command);
// A list box's items, top to bottom.
std::vector<std::wstring> ListBoxItems(HWND list);
// How many pixels of the window's client area show this colour.
int CountPixels(HWND window, COLORREF colour);
// The first descendant with this text ("&" ignored) and, when given, class.
HWND FindChildByText(HWND parent, const std::wstring& text, const wchar_t* className = nullptr);

// Input.
LRESULT SendCommand(HWND target, WORD id, WORD code = 0, HWND control = nullptr);
// Move, press and release the left button at a client position (sent, not posted).
void ClickAt(HWND window, int x, int y);
void MouseMove(HWND window, int x, int y);

// Saves the whole test display as <build>/screenshots/<name>.png with
// ImageMagick's `import`, run on the Linux side, and returns its Linux path
// ("" when it could not be made). Give the test `// ctest: RESOURCE_LOCK desktop`.
std::string TakeScreenshot(const std::string& name, DWORD timeoutMs = 20000);

} // namespace TestSupport
