// The window wrapper base: subclassing and giving windows back, the attach
// stack, the messages the shared procedure takes or passes on, hover clicks.
#include <doctest/doctest.h>

#include "lib/LwLabel.h"
#include "lib/LwWindow.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

#include <new>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// A control whose own procedure records every message it sees. Its record
// lives in the window's extra bytes, so its user data stays free; declare it
// before the parent window, so that it outlives the control.
const wchar_t kRecorderClass[] = L"VantrelTestRecorder";

// Messages stay in order of arrival with repeats kept, so a test can compare the count before and
// after a send.
struct Recorder {
    std::vector<UINT> messages;
    int Count(UINT message) const
    {
        int n = 0;
        // The comparison adds 1 or 0: a record of WM_USER, WM_SIZE, WM_USER gives 2 for WM_USER.
        for (UINT m : messages)
            n += m == message;
        return n;
    }
};

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer passed to CreateWindowExW is stored before the lookup below, so WM_NCCREATE
    // itself is recorded. A message that came earlier would find zero in the extra bytes and go
    // unrecorded.
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    if (auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(window, 0)))
        recorder->messages.push_back(message);
    // Recording never replaces the default handling. WM_NCCREATE in particular needs the nonzero
    // reply that DefWindowProcW gives, or the creation of the window fails.
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeRecorder(HWND parent, Recorder& recorder, int id = 100)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecorderProc;
    // Room for exactly one pointer. Windows fills it with zeros, which RecorderProc takes as "no
    // recorder yet".
    windowClass.cbWndExtra = sizeof(void*);
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kRecorderClass;
    // Runs on every call. Once the class exists the registration fails, and that result can be
    // ignored because the first registration stays in force.
    RegisterClassExW(&windowClass);
    // For a child window the menu argument carries the control id, hence the cast of `id`.
    return CreateWindowExW(0, kRecorderClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), &recorder);
}

// The smallest real wrapper: it creates a recorder control.
class RecorderWrapper : public LwWindow {
public:
    // Tests that only attach existing windows leave the recorder null and do not call Create.
    explicit RecorderWrapper(Recorder* recorder = nullptr) : recorder_(recorder) {}
    ~RecorderWrapper() override = default;
    bool Create(HWND parent, int id) override { return Create(parent, id, 0, 0, 0, 0); }
    bool Create(HWND parent, int id, int x, int y, int width, int height) override
    {
        // Position and size are ignored: MakeRecorder places each control at 0,0 with 50 by 20
        // pixels. The casts only keep the compiler quiet about unused parameters.
        static_cast<void>(x), static_cast<void>(y), static_cast<void>(width), static_cast<void>(height);
        return AttachCreated(recorder_ ? MakeRecorder(parent, *recorder_, id) : nullptr);
    }

private:
    Recorder* recorder_;
};

// Procedures compared as numbers (doctest cannot print function pointers).
LONG_PTR ProcOf(HWND window)
{
    // Windows returns the real address only when the call and the window's procedure agree on
    // Unicode. On a mismatch it may return an opaque handle, and a comparison with kSharedProc
    // would fail.
    return GetWindowLongPtrW(window, GWLP_WNDPROC);
}

const LONG_PTR kSharedProc = reinterpret_cast<LONG_PTR>(&LwWindow::WindowProc);

LONG_PTR UserDataOf(HWND window)
{
    return GetWindowLongPtrW(window, GWLP_USERDATA);
}

} // namespace

TEST_CASE("Deleting a wrapper gives an adopted control its procedure and user data back")
{
    Recorder recorder;
    TestWindow parent;
    HWND control = MakeRecorder(parent.Get(), recorder);
    // Read before Attach, since afterwards the window reports the shared procedure.
    const LONG_PTR original = ProcOf(control);
    {
        // The inner block ends the wrapper's life while the control still exists, so the checks
        // after it look at a live window.
        RecorderWrapper wrapper;
        wrapper.Attach(control);
        CHECK(wrapper.IsSubclassed());
        CHECK(ProcOf(control) == kSharedProc);
        CHECK(UserDataOf(control) != 0);
    }
    CHECK(ProcOf(control) == original);
    CHECK(UserDataOf(control) == 0);
    SendMessageW(control, WM_USER + 1, 0, 0);
    SendMessageW(control, WM_RBUTTONDOWN, 0, 0);
    // Sent with the wrapper gone, each message must arrive exactly once: neither lost nor
    // delivered twice.
    CHECK(recorder.Count(WM_USER + 1) == 1);
    CHECK(recorder.Count(WM_RBUTTONDOWN) == 1);
}

TEST_CASE("A created control destroyed with its parent leaves the wrapper without a handle")
{
    Recorder recorder;
    RecorderWrapper wrapper(&recorder);
    {
        // Here the window dies first: the parent goes at the end of this block and Windows
        // destroys its child controls with it, while wrapper and recorder live on.
        TestWindow parent;
        REQUIRE(wrapper.Create(parent.Get(), 7));
        REQUIRE(wrapper.GetHwnd() != nullptr);
    }
    CHECK(recorder.Count(WM_DESTROY) == 1); // the control saw its own destruction
    CHECK(wrapper.GetHwnd() == nullptr);
    CHECK(wrapper.GetWidth() == 0);
    wrapper.Show(true); // no stale handle to act on
    wrapper.Detach();
}

TEST_CASE("Attach stacks windows and Detach resumes them in reverse order")
{
    Recorder first, second;
    TestWindow parent;
    HWND a = MakeRecorder(parent.Get(), first, 101);
    // A system control has no recorder, so the test proves that its procedure still runs by
    // setting its text and reading it back.
    HWND b = CreateWindowExW(0, L"Static", L"b", WS_CHILD, 0, 0, 10, 10, parent.Get(), nullptr, nullptr, nullptr);
    HWND c = MakeRecorder(parent.Get(), second, 103);
    const LONG_PTR procA = ProcOf(a), procB = ProcOf(b), procC = ProcOf(c);

    RecorderWrapper wrapper;
    wrapper.Attach(a);
    wrapper.Attach(b);
    wrapper.Attach(c);
    CHECK(wrapper.GetHwnd() == c);

    // A window waiting on the stack keeps running through its own procedure.
    SendMessageW(a, WM_USER + 2, 0, 0);
    CHECK(first.Count(WM_USER + 2) == 1);
    CHECK(SendMessageW(b, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"static")));
    CHECK(WindowText(b) == L"static");

    // The stack is a, b, c with c on top. Each Detach restores the top window's procedure and
    // makes the one below current: c, then b, then a.
    wrapper.Detach();
    CHECK(wrapper.GetHwnd() == b);
    CHECK(ProcOf(c) == procC);
    wrapper.Detach();
    CHECK(wrapper.GetHwnd() == a);
    CHECK(ProcOf(b) == procB);
    wrapper.Detach();
    CHECK(wrapper.GetHwnd() == nullptr);
    CHECK(ProcOf(a) == procA);
    wrapper.Detach(); // empty stack: nothing happens
    CHECK(wrapper.GetHwnd() == nullptr);

    // Deleting a wrapper with a full stack gives every window back.
    {
        RecorderWrapper other;
        // Attaching a and c again relies on the earlier Detach calls having cleared their user
        // data. A window with a nonzero value there would not be subclassed, and the checks below
        // would prove nothing.
        other.Attach(a);
        other.Attach(c);
    }
    CHECK(ProcOf(a) == procA);
    CHECK(ProcOf(c) == procC);
    CHECK(UserDataOf(a) == 0);
}

TEST_CASE("A window destroyed while it waits on the stack is forgotten there too")
{
    Recorder first, second;
    TestWindow parent;
    HWND a = MakeRecorder(parent.Get(), first, 101);
    HWND b = MakeRecorder(parent.Get(), second, 102);
    RecorderWrapper wrapper;
    wrapper.Attach(a);
    wrapper.Attach(b);
    // The window destroyed is the lower one while b is current, so the wrapper has to drop an
    // entry from the middle of its state without disturbing b.
    DestroyWindow(a);
    CHECK(first.Count(WM_DESTROY) == 1);
    CHECK(wrapper.GetHwnd() == b);
    wrapper.Detach();
    CHECK(wrapper.GetHwnd() == nullptr); // not the dead handle of a
    CHECK(UserDataOf(b) == 0);
}

TEST_CASE("A window that already carries user data is not subclassed")
{
    TestWindow parent;
    HWND control = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, parent.Get(), nullptr, nullptr, nullptr);
    // Any nonzero value marks the slot as taken. It has to be set before Attach, which then leaves
    // the procedure alone but still adopts the handle, so SetText works.
    SetWindowLongPtrW(control, GWLP_USERDATA, 1234);
    const LONG_PTR original = ProcOf(control);
    RecorderWrapper wrapper;
    wrapper.Attach(control);
    CHECK_FALSE(wrapper.IsSubclassed());
    CHECK(ProcOf(control) == original);
    wrapper.SetText(L"still works");
    CHECK(WindowText(control) == L"still works");
    wrapper.Detach();
    CHECK(ProcOf(control) == original);
    // Detach must not clear a slot that the wrapper did not fill.
    CHECK(UserDataOf(control) == 1234);
}

TEST_CASE("Messages no handler takes reach the control's own procedure")
{
    Recorder recorder;
    TestWindow parent;
    HWND control = MakeRecorder(parent.Get(), recorder);
    RecorderWrapper wrapper;
    wrapper.Attach(control);
    REQUIRE(wrapper.IsSubclassed());

    // The id 100 is MakeRecorder's default. The structure is a local, which is enough because
    // SendMessageW returns only after the message has been handled.
    NMHDR rightClick{control, 100, static_cast<UINT>(NM_RCLICK)};
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0},
        {"right button", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3)},
        {"right click notification", WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&rightClick)},
        {"command", WM_COMMAND, MAKEWPARAM(55, 0), 0},
        {"left button up", WM_LBUTTONUP, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // Comparing with the earlier count keeps each case independent of messages that the
        // control received before.
        const int before = recorder.Count(c.message);
        SendMessageW(control, c.message, c.wParam, c.lParam);
        CHECK(recorder.Count(c.message) == before + 1);
    }

    // WM_DESTROY too, and the wrapper then forgets the window.
    DestroyWindow(control);
    CHECK(recorder.Count(WM_DESTROY) == 1);
    // WM_NCDESTROY is the last message a window gets, so the link to the control's own procedure
    // has to hold until then.
    CHECK(recorder.Count(WM_NCDESTROY) == 1);
    CHECK(wrapper.GetHwnd() == nullptr);
}

TEST_CASE("Handlers take their messages; an exception stays inside the procedure")
{
    Recorder recorder;
    TestWindow parent;
    HWND control = MakeRecorder(parent.Get(), recorder);
    RecorderWrapper wrapper;
    wrapper.Attach(control);

    struct Seen {
        short delta = 0;
        std::vector<WORD> codes;
    } seen;
    // The lambdas capture nothing and reach the test's state through the context pointer, here the
    // address of `seen`.
    wrapper.SetWheelCallback([](void* context, short delta) { static_cast<Seen*>(context)->delta = delta; }, &seen);
    wrapper.AddCommandHandler(
        55, [](void* context, WORD code) { static_cast<Seen*>(context)->codes.push_back(code); }, &seen);
    wrapper.AddCommandHandler(
        56, [](void*, WORD) { throw std::bad_alloc(); }, nullptr);

    SendMessageW(control, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // The high word holds -120 as the unsigned value 65416, and the handler must get it back as a
    // signed number.
    CHECK(seen.delta == -120);
    CHECK(recorder.Count(WM_MOUSEWHEEL) == 0);

    CHECK(SendMessageW(control, WM_COMMAND, MAKEWPARAM(55, 9), 0) == 0);
    // The id is the low word and the code the high word: MAKEWPARAM(55, 9) calls the handler for
    // 55 with 9.
    CHECK(seen.codes == std::vector<WORD>{9});
    SendMessageW(control, WM_COMMAND, MAKEWPARAM(57, 0), 0); // nobody's: passed on
    // Only id 57 is counted, because the handler for 55 kept its message from the control.
    CHECK(recorder.Count(WM_COMMAND) == 1);

    // A C++ exception must not unwind through Windows' own frames, so the bad_alloc ends in the
    // shared procedure and the sender gets 0.
    CHECK(SendMessageW(control, WM_COMMAND, MAKEWPARAM(56, 0), 0) == 0);
    SendMessageW(control, WM_USER + 3, 0, 0); // still alive and subclassed
    CHECK(recorder.Count(WM_USER + 3) == 1);
    CHECK(wrapper.IsSubclassed());
}

TEST_CASE("SetWindowPos keeps what negative values leave alone")
{
    Recorder recorder;
    TestWindow parent;
    RecorderWrapper wrapper(&recorder);
    REQUIRE(wrapper.Create(parent.Get(), 5));
    ::SetWindowPos(wrapper.GetHwnd(), nullptr, 20, 30, 40, 20, SWP_NOZORDER);
    auto place = [&] {
        RECT r;
        GetWindowRect(wrapper.GetHwnd(), &r);
        // GetWindowRect answers in screen coordinates. Mapping both corners makes them relative to
        // the parent's client area, the system in which a child is placed.
        MapWindowPoints(nullptr, parent.Get(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Negative x and y keep 20,30 while the size changes from 40 by 20 to 100 by 50. The second
    // call does the reverse.
    wrapper.SetWindowPos(-1, -1, 100, 50, nullptr);
    RECT r = place();
    CHECK(r.left == 20);
    CHECK(r.top == 30);
    CHECK(wrapper.GetWidth() == 100);
    CHECK(wrapper.GetHeight() == 50);
    wrapper.SetWindowPos(10, 10, -1, -1, nullptr);
    r = place();
    CHECK(r.left == 10);
    CHECK(r.top == 10);
    CHECK(wrapper.GetWidth() == 100);

    RecorderWrapper empty;
    CHECK(empty.GetWidth() == 0);
    CHECK(empty.GetHeight() == 0);
    RECT none;
    // `none` is uninitialised, so only the return value may be looked at.
    CHECK_FALSE(empty.GetClientRect(none));
}

TEST_CASE("A hover-tracking button reports one click when released over it")
{
    TestWindow parent;
    LwLabel button(L"", true, false, true);
    REQUIRE(button.Create(parent.Get(), 321, 10, 10, 80, 24));
    HWND window = button.GetHwnd();

    MouseMove(window, 5, 5);
    CHECK(GetCapture() == window); // hot
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
    // Handles what is still queued before counting, so that a posted command is counted too.
    PumpPending();
    CHECK(parent.CountCommands(321) == 1);
    CHECK(GetCapture() != window);

    // In, then out again: the capture is taken and given back, no click.
    parent.ClearMessages();
    MouseMove(window, 40, 12);
    CHECK(GetCapture() == window);
    // As a WORD, -3 becomes 65533 and must be read back as signed to count as outside. The button
    // sees this move in real use only because it holds the capture.
    MouseMove(window, static_cast<WORD>(-3), 12); // left of the window
    CHECK(GetCapture() != window);
    // The point 2,2 lies inside the button, yet the release must not count: the capture is gone
    // and no press came before it.
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    PumpPending();
    CHECK(parent.CountCommands(321) == 0);
}
