/*
 * Wraps a Win32 window so that its messages pass through one shared procedure before the control's
 * own. Subclassing stores the address of the wrapper's state in the window's GWLP_USERDATA;
 * WindowProc reads it back from there, looks up the saved procedure and lets Handle consume the
 * message or forward it. The state holds one current window, while earlier ones wait on a stack
 * that Attach pushes and Detach pops. Releasing a window the wrapper created destroys it, whereas
 * an adopted one only gets its procedure back.
 */
#include "lib/LwWindow.h"

#include "lib/LwFont.h"
#include "lib/LwHandle.h"
#include "lib/LwToolTip.h"

#include <commctrl.h>

#include <vector>

namespace LwLibrary {

// Subclassed windows hold this object's address as a plain number, so it must neither move nor be
// deleted while one of them still points here.
struct LwWindowData {
    struct CommandHandler {
        WORD controlId;
        LwCommandCallback callback;
        void* context;
    };

    LwWheelCallback wheel = nullptr;
    void* wheelContext = nullptr;
    LwPopupPrepareCallback prepare = nullptr;
    std::vector<CommandHandler> handlers;
    std::vector<LwWindow::AttachEntry> stack;
    std::unique_ptr<LwToolTip> tooltip;
    LwFont font;
    // Null without a window, and also for an adopted window that Attach left unsubclassed because
    // its user data was in use.
    WNDPROC previousProc = nullptr;
    void* popupContext = nullptr;
    std::wstring caption;
    LwMenuHandle popupMenu;
    HWND window = nullptr;
    HWND popupOwner = nullptr;
    // True while TrackHover holds the mouse capture for the hot look; a button release counts as a
    // click only then.
    bool captured = false;
    // Decides what Release does: true restores an adopted window, false destroys one of the
    // wrapper's own.
    bool attached = false;
    bool hoverTracking = false;

    ~LwWindowData();

    void Subclass(HWND target);
    void Release();
    WNDPROC PreviousFor(HWND target) const;
    void Forget(HWND target);
    void ShowPopupMenu();
    void TrackHover(HWND target, LPARAM position);
    LRESULT Handle(HWND target, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous);
};

namespace {

LRESULT Pass(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // CallWindowProcW is needed instead of a direct call, since the value GetWindowLongPtrW gives
    // for a procedure may be a handle that only this function can resolve.
    if (previous)
        return CallWindowProcW(previous, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The windows go in the destructor's body, before the members, so the font and the handlers still
// exist while the last messages arrive.
LwWindowData::~LwWindowData()
{
    Release();
    while (!stack.empty()) {
        const LwWindow::AttachEntry entry = stack.back();
        stack.pop_back();
        // Release works on the current fields alone, so each stacked entry is loaded into them
        // first. An entry whose window was forgotten is null and is passed over.
        window = entry.window;
        previousProc = entry.previousProc;
        attached = entry.attached;
        Release();
    }
}

// Must not run twice on the same window: the second call would save WindowProc itself as the
// previous procedure, and Pass would then call back into it without end.
void LwWindowData::Subclass(HWND target)
{
    previousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(target, GWLP_WNDPROC));
    SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LwWindow::WindowProc));
    SetWindowLongPtrW(target, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void LwWindowData::Release()
{
    if (!window)
        return;
    if (attached) {
        // Without a saved procedure the adopted window was never subclassed here, and its user
        // data belongs to someone else, so both stay untouched.
        if (previousProc) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
    } else {
        // WM_NCDESTROY gives the procedure back and forgets the handle.
        DestroyWindow(window);
    }
    window = nullptr;
    previousProc = nullptr;
    attached = false;
    captured = false;
}

WNDPROC LwWindowData::PreviousFor(HWND target) const
{
    if (target == window)
        return previousProc;
    // A window waiting on the attach stack is still subclassed and keeps its own procedure.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->window == target)
            return it->previousProc;
    }
    return nullptr;
}

// Runs on WM_NCDESTROY, for the current window or a stacked one, so that no handle to a dead
// window is used later.
void LwWindowData::Forget(HWND target)
{
    WNDPROC previous = PreviousFor(target);
    if (previous) {
        SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        SetWindowLongPtrW(target, GWLP_USERDATA, 0);
    }
    if (target == window) {
        window = nullptr;
        previousProc = nullptr;
        attached = false;
        captured = false;
    }
    // The entries are blanked but not removed, which keeps one stack entry for each Attach and so
    // keeps later Detach calls in step.
    for (LwWindow::AttachEntry& entry : stack) {
        if (entry.window == target) {
            entry.window = nullptr;
            entry.previousProc = nullptr;
        }
    }
}

void LwWindowData::ShowPopupMenu()
{
    if (!popupMenu)
        return;
    HMENU submenu = GetSubMenu(popupMenu.Get(), 0);
    // The callback gets the submenu before it is shown and can still change its items.
    if (prepare)
        prepare(submenu, popupContext);
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    // A popup menu closes on a click elsewhere only if its owner is the foreground window, so no
    // menu is shown when that cannot be had.
    if (popupOwner != GetForegroundWindow() && !SetForegroundWindow(popupOwner))
        return;
    // The menu opens upwards from the cursor, and the chosen item goes to popupOwner as
    // WM_COMMAND.
    TrackPopupMenu(submenu, TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, popupOwner, nullptr);
}

void LwWindowData::TrackHover(HWND target, LPARAM position)
{
    RECT client;
    if (!::GetClientRect(target, &client))
        return;
    // Unsigned on purpose: left of or above the window counts as far outside.
    const unsigned x = LOWORD(position);
    // With the capture held, moves outside the window arrive too: x = -1 comes as 65535 and so
    // fails the test against a right edge of, say, 200.
    const unsigned y = HIWORD(position);
    const bool inside = static_cast<LONG>(x) >= client.left && static_cast<LONG>(x) <= client.right &&
                        static_cast<LONG>(y) >= client.top && static_cast<LONG>(y) <= client.bottom;
    if (inside && !captured) {
        captured = true;
        // Without the capture the window would not get the move that leaves it, and the hot look
        // would stay on.
        SetCapture(target);
        InvalidateRect(target, nullptr, FALSE);
    } else if (!inside && captured) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that branch then
        // finds nothing left to do.
        captured = false;
        ReleaseCapture();
        InvalidateRect(target, nullptr, FALSE);
    }
}

// A branch that returns 0 has consumed the message; one that breaks out lets it go on to the
// previous procedure.
LRESULT LwWindowData::Handle(HWND target, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous)
{
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A right click in a child common control reaches its parent as this notification, while
        // one on the window itself comes as WM_RBUTTONDOWN; both open the same menu.
        if (header && header->code == static_cast<UINT>(NM_RCLICK) && popupMenu) {
            ShowPopupMenu();
            return 0;
        }
        break;
    }
    case WM_COMMAND: {
        // A handler may add handlers: walk a copy.
        const std::vector<CommandHandler> current = handlers;
        bool called = false;
        for (const CommandHandler& handler : current) {
            // Handlers sharing an id all run, in the order they were added, and one match is
            // enough to keep the message from the control.
            if (handler.controlId == LOWORD(wParam)) {
                handler.callback(handler.context, HIWORD(wParam));
                called = true;
            }
        }
        if (called)
            return 0;
        break;
    }
    case WM_MOUSEMOVE:
        if (hoverTracking)
            TrackHover(target, lParam);
        break;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the hot look ends.
        if (captured && reinterpret_cast<HWND>(lParam) != target) {
            captured = false;
            InvalidateRect(target, nullptr, FALSE);
        }
        break;
    case WM_LBUTTONUP:
        if (captured) {
            // The capture goes before the send, because SendMessageW waits for the parent's
            // handlers and a dialog opened there needs the mouse.
            captured = false;
            ReleaseCapture();
            // This is the command a button sends on a click: the control's id in the low word,
            // notification 0 in the high word and the window as lParam.
            SendMessageW(GetParent(target), WM_COMMAND,
                         static_cast<WPARAM>(LOWORD(GetWindowLongPtrW(target, GWLP_ID))),
                         reinterpret_cast<LPARAM>(target));
            return 0;
        }
        break;
    case WM_RBUTTONDOWN:
        if (popupMenu) {
            ShowPopupMenu();
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        if (wheel) {
            // The cast restores the sign: a high word of 0xFF88 is 65416 unsigned but -120 as a
            // short, one notch towards the user.
            wheel(wheelContext, static_cast<short>(HIWORD(wParam)));
            return 0;
        }
        break;
    default:
        break;
    }
    return Pass(previous, target, message, wParam, lParam);
}

LRESULT CALLBACK LwWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<LwWindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!data)
        return DefWindowProcW(window, message, wParam, lParam);
    // Looked up before Forget erases it, so that the control's own procedure still gets
    // WM_NCDESTROY.
    WNDPROC previous = data->PreviousFor(window);
    if (message == WM_NCDESTROY) {
        // The window goes: give its procedure back and never keep its handle.
        data->Forget(window);
        return Pass(previous, window, message, wParam, lParam);
    }
    // No exception may cross the system's code that called us.
    try {
        return data->Handle(window, message, wParam, lParam, previous);
    } catch (...) {
        // The message ends here as handled and is not passed on, since the control may already
        // have had it when the exception came.
        return 0;
    }
}

LwWindow::LwWindow() : data_(std::make_unique<LwWindowData>()) {}

LwWindow::~LwWindow() = default;

bool LwWindow::GetClientRect(RECT& out) const
{
    if (!data_->window)
        return false;
    return ::GetClientRect(data_->window, &out) != FALSE;
}

// The pointer leads into the stored caption and holds only until the next SetText.
const wchar_t* LwWindow::GetText() const
{
    return data_->caption.c_str();
}

int LwWindow::GetWidth() const
{
    RECT client;
    // The qualified call bypasses overrides, so the size is that of the real client area even if a
    // derived class reports another rectangle.
    if (!LwWindow::GetClientRect(client))
        return 0;
    return client.right - client.left;
}

int LwWindow::GetHeight() const
{
    RECT client;
    if (!LwWindow::GetClientRect(client))
        return 0;
    return client.bottom - client.top;
}

void LwWindow::Detach()
{
    if (data_->stack.empty())
        return;
    ReleaseWindow();
    // Copied only after the release: destroying the current window also destroys its children, and
    // if a stacked window is among them, Forget has just blanked its entry.
    const AttachEntry entry = data_->stack.back();
    data_->stack.pop_back();
    data_->window = entry.window;
    data_->previousProc = entry.previousProc;
    data_->attached = entry.attached;
}

// Attaching to an empty wrapper pushes an entry with a null window, so the matching Detach ends
// with no window again. The caption, handlers and callbacks belong to the wrapper and do not
// change.
void LwWindow::Attach(HWND window)
{
    data_->stack.push_back(AttachEntry{data_->previousProc, data_->window, data_->attached});
    data_->window = window;
    data_->attached = true;
    data_->previousProc = nullptr;
    data_->captured = false;
    // User data in use means that the window has another owner, perhaps another wrapper. It is
    // then tracked as current, but its messages do not come here.
    if (window && GetWindowLongPtrW(window, GWLP_USERDATA) == 0)
        data_->Subclass(window);
}

void LwWindow::Refresh()
{
    // These values switch off moving, sizing and reordering, which leaves the tooltip's update and
    // whatever an override of SetWindowPos adds.
    SetWindowPos(-1, -1, -1, -1, nullptr);
}

void LwWindow::Move(int x, int y, int width, int height)
{
    SetWindowPos(x, y, width, height, nullptr);
}

void LwWindow::SetWindowPos(int x, int y, int width, int height, HWND insertAfter)
{
    if (!data_->window)
        return;
    UINT flags = 0;
    // HWND_TOP is null as well, so it cannot be asked for here: null keeps the present order.
    if (!insertAfter)
        flags |= SWP_NOZORDER;
    // One negative coordinate drops both: x = 10 with y = -1 moves nothing.
    if (x < 0 || y < 0)
        flags |= SWP_NOMOVE;
    if (width < 0 || height < 0)
        flags |= SWP_NOSIZE;
    ::SetWindowPos(data_->window, insertAfter, x, y, width, height, flags);
    if (data_->tooltip)
        data_->tooltip->UpdateRect();
}

void LwWindow::SetText(const wchar_t* text)
{
    // Kept even without a window, so that AttachCreated can apply a text set before creation.
    data_->caption = text ? text : L"";
    if (data_->window)
        SetWindowTextW(data_->window, data_->caption.c_str());
}

void LwWindow::SetTextString(const std::wstring& text)
{
    SetText(text.c_str());
}

// Destroys an adopted window too, unlike ReleaseWindow, and leaves the stack alone, so a later
// Detach still resumes the entry below.
void LwWindow::Destroy()
{
    if (!data_->window)
        return;
    HWND window = data_->window;
    DestroyWindow(window);
    // WM_NCDESTROY has normally forgotten it already.
    if (data_->window == window) {
        // Reached for an adopted window that was never subclassed, as WindowProc did not see its
        // WM_NCDESTROY.
        data_->window = nullptr;
        data_->previousProc = nullptr;
        data_->attached = false;
        data_->captured = false;
    }
}

void LwWindow::Enable(bool flag)
{
    if (data_->window)
        EnableWindow(data_->window, flag ? TRUE : FALSE);
}

void LwWindow::Show(bool flag)
{
    if (data_->window)
        ShowWindow(data_->window, flag ? SW_SHOW : SW_HIDE);
}

void LwWindow::SetDefaultFont(int weight)
{
    if (!data_->window)
        return;
    data_->font.Create(L"MS Sans Serif", 12, weight);
    // Only the handle is handed over; the font object stays with the wrapper.
    SendMessageW(data_->window, WM_SETFONT, reinterpret_cast<WPARAM>(data_->font.GetFont()), FALSE);
}

HWND LwWindow::GetHwnd() const
{
    return data_->window;
}

bool LwWindow::IsSubclassed() const
{
    // The user data must be this wrapper's own state: a window whose slot belongs to another
    // wrapper answers false.
    return data_->window && data_->previousProc &&
           GetWindowLongPtrW(data_->window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(data_.get());
}

void LwWindow::AddCommandHandler(WORD controlId, LwCommandCallback callback, void* context)
{
    if (callback)
        data_->handlers.push_back(LwWindowData::CommandHandler{controlId, callback, context});
}

void LwWindow::SetWheelCallback(LwWheelCallback callback, void* context)
{
    data_->wheel = callback;
    data_->wheelContext = context;
}

void LwWindow::SetPopupMenu(HMENU menu, HWND owner, LwPopupPrepareCallback prepare, void* context)
{
    data_->popupMenu.Reset(menu);
    data_->popupOwner = owner;
    data_->prepare = prepare;
    data_->popupContext = context;
}

void LwWindow::SetToolTip(std::unique_ptr<LwToolTip> tooltip)
{
    data_->tooltip = std::move(tooltip);
}

LwToolTip* LwWindow::GetToolTip() const
{
    return data_->tooltip.get();
}

bool LwWindow::AttachCreated(HWND window)
{
    // The old window goes first, so after a failed creation, with a null handle, the wrapper is
    // left with none.
    ReleaseWindow();
    data_->window = window;
    data_->attached = false;
    data_->previousProc = nullptr;
    if (!window)
        return false;
    if (!data_->caption.empty())
        SetWindowTextW(window, data_->caption.c_str());
    data_->Subclass(window);
    return true;
}

bool LwWindow::CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int id, int x, int y,
                             int width, int height)
{
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND window = CreateWindowExW(exStyle, className, L"", style, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    return AttachCreated(window);
}

void LwWindow::ReleaseWindow()
{
    data_->Release();
}

void LwWindow::SetHoverTracking(bool flag)
{
    data_->hoverTracking = flag;
}

void LwWindow::ShowPopupMenu()
{
    data_->ShowPopupMenu();
}

} // namespace LwLibrary
