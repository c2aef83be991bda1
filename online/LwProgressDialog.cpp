/*
 * Shows a modal progress dialog while a worker procedure runs on its own thread. Run resets the
 * shared State and opens the dialog; a short timer then starts ThreadMain, which calls the worker,
 * and the worker's reports come back as window messages to the dialog's thread. The first of a
 * normal end, a failure, a cancel time-out or a failed thread start reaches EndRun, which closes
 * the dialog and records the outcome Run returns. Copies of the dialog object and the running
 * thread share the State, whose lock covers window and endSent.
 */
#include "online/LwProgressDialog.h"

#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwWindowHelpers.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>

namespace LwLibrary {

namespace {

constexpr UINT_PTR kStartTimerId = 20900;   // starts the worker once the dialog shows
constexpr UINT_PTR kCancelTimerId = 20901;  // how long a cancelled worker is waited for
constexpr UINT kStartDelayMs = 25;
constexpr UINT kCancelWaitMs = 5000;
// 131072 is 128 KiB. With creation flags of 0, CreateThread takes it as the stack committed at the
// start, not the size reserved.
constexpr SIZE_T kWorkerStackBytes = 131072;
// A worker that has ended its run has only to return: its successor waits
// this long for it.
constexpr DWORD kWorkerExitWaitMs = 2000;

} // namespace

// The dialog procedure gets a bare State pointer, which is valid because the object running Run
// holds a share. shared_from_this turns it into a share for the thread, which may outlast that
// object.
struct LwProgressDialog::State : std::enable_shared_from_this<State> {
    const LwApp* app = nullptr;
    ThreadStarter starter = &CreateThread;

    // Read by the worker: the dialog while it runs (null once it has ended)
    // and whether the worker has already ended this run.
    std::mutex lock;
    HWND window = nullptr;
    bool endSent = false;
    // Set by the dialog's thread just before the worker is created and cleared as ThreadMain's
    // last step, or at once when creation fails.
    std::atomic<bool> workerRunning{false};

    // The user-interface thread's alone.
    std::wstring text;
    WorkerProcedure worker = nullptr;
    std::shared_ptr<void> parameter;
    CancelCallback cancel = nullptr;
    LwKernelHandle thread;
    bool secondBar = false;
    bool cancelPressed = false;
    LwProgressEnd outcome = LwProgressEnd::NotStarted;
    DWORD lastError = 0;

    // Copies the handle and lets go of the lock. Callers send their message afterwards: the
    // handler takes the same lock on the other thread, so sending while holding it would deadlock.
    HWND Window()
    {
        std::lock_guard<std::mutex> guard(lock);
        return window;
    }
};

namespace {

// Without Cancel the dialog ends below the last bar, with the margin it has
// above the text.
void DropButtonBand(HWND dialog, int lastBarId)
{
    RECT bar{};
    GetWindowRect(GetDlgItem(dialog, lastBarId), &bar);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bar), 2);
    RECT text{};
    GetWindowRect(GetDlgItem(dialog, kProgressTextId), &text);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&text), 2);
    RECT client{};
    RECT frame{};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &frame);
    // Both rectangles were mapped to client coordinates. With a client height of 120, a bar ending
    // at 70 and text starting at 10, drop is 120 - (70 + 10) = 40, and the window becomes 40
    // shorter. A result of 0 or less leaves the size alone.
    const int drop = client.bottom - (bar.bottom + text.top);
    if (drop > 0)
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - drop,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// What the worker thread holds: its own share of the dialog and of the
// parameter, so that neither goes while it runs.
struct ThreadStart {
    // Typed as void because State is a private type of LwProgressDialog that this struct cannot
    // name; ThreadMain casts it back.
    std::shared_ptr<void> state;
    std::shared_ptr<void> parameter;
    LwProgressDialog::WorkerProcedure worker = nullptr;
};

} // namespace

LwProgressDialog::LwProgressDialog(const LwApp& app) : state_(std::make_shared<State>())
{
    state_->app = &app;
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&init);
}

LwProgressDialog::LwProgressDialog(std::shared_ptr<State> state) : state_(std::move(state)) {}

LwProgressDialog::~LwProgressDialog() = default;

LwProgressEnd LwProgressDialog::Run(const wchar_t* text, WorkerProcedure worker, std::shared_ptr<void> parameter,
                                    CancelCallback cancel)
{
    State& s = *state_;
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        ended = s.endSent;
    }
    // Waits only for a worker that has already reported its end and is about to return. One left
    // behind by a cancel time-out has not reported, so Run refuses at once with ERROR_BUSY.
    if (s.workerRunning.load() && s.thread && ended)
        WaitForSingleObject(s.thread.Get(), kWorkerExitWaitMs);
    if (s.workerRunning.load()) {
        s.lastError = ERROR_BUSY;
        return LwProgressEnd::NotStarted;
    }
    s.thread.Reset();
    s.lastError = 0;
    s.outcome = LwProgressEnd::NotStarted;
    if (!worker) {
        s.lastError = ERROR_INVALID_PARAMETER;
        return s.outcome;
    }
    s.text = text ? text : L"";
    s.worker = worker;
    s.parameter = std::move(parameter);
    s.cancel = cancel;
    s.cancelPressed = false;
    {
        // Cleared only now that no earlier worker is running; otherwise a late EndWorker from that
        // run could end this one.
        std::lock_guard<std::mutex> guard(s.lock);
        s.endSent = false;
        s.window = nullptr;
    }
    s.app->RunModalDialog(kProgressDialogId, &LwProgressDialog::DialogProc, reinterpret_cast<LPARAM>(&s));
    // No start error was recorded, so the dialog failed to open or closed without EndRun. The ::
    // matters: the member GetLastError would just return the stored 0.
    if (s.outcome == LwProgressEnd::NotStarted && s.lastError == 0)
        s.lastError = ::GetLastError() ? ::GetLastError() : ERROR_CANCELLED;
    // Gives up only this side's share. A worker still running after a cancel keeps the parameter
    // alive through its ThreadStart.
    s.parameter.reset();
    s.cancel = nullptr;
    s.worker = nullptr;
    return s.outcome;
}

void LwProgressDialog::SetPos(int position)
{
    if (HWND window = state_->Window())
        SendMessageW(window, WM_PROGRESS_SETPOS, static_cast<WPARAM>(position), 0);
}

void LwProgressDialog::SetPos2(int position)
{
    if (HWND window = state_->Window())
        SendMessageW(window, WM_PROGRESS_SETPOS2, static_cast<WPARAM>(position), 0);
}

void LwProgressDialog::SetText(const wchar_t* text)
{
    if (HWND window = state_->Window())
        SetDlgItemTextW(window, kProgressTextId, text ? text : L"");
}

void LwProgressDialog::EndWorker(int code)
{
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->endSent)
            return;
        // Set even when the dialog has gone, because the next Run reads it to tell whether the old
        // worker is nearly finished. The message goes out after the lock is released, since EndRun
        // takes the same lock.
        state_->endSent = true;
        window = state_->window;
    }
    if (window)
        SendMessageW(window, code == 0 ? WM_PROGRESS_DONE : WM_PROGRESS_FAILED, 0, 0);
}

int LwProgressDialog::Finish(int code)
{
    EndWorker(code);
    return 0;
}

DWORD LwProgressDialog::GetLastError() const
{
    return state_->lastError;
}

void LwProgressDialog::SetThreadStarter(ThreadStarter starter)
{
    state_->starter = starter ? starter : &CreateThread;
}

DWORD WINAPI LwProgressDialog::ThreadMain(void* start)
{
    // Ownership of the heap block passes to this thread; the timer handler releases its pointer
    // once the thread exists.
    std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
    auto state = std::static_pointer_cast<State>(owned->state);
    LwProgressDialog dialog(state);
    // An exception leaving a thread procedure would end the process. Here it turns into a Failed
    // run through EndWorker(1), unless the worker had already reported its end.
    try {
        owned->worker(owned->parameter.get());
    } catch (...) {
    }
    // A worker that forgot to end its run must not leave the dialog open.
    dialog.EndWorker(1);
    // The parameter's share goes before the flag is cleared, so a Run that sees false knows the
    // old thread no longer holds it. The local state keeps the flag itself alive.
    owned.reset();
    state->workerRunning.store(false);
    return 0;
}

void LwProgressDialog::EndRun(HWND dialog, State& state, LwProgressEnd outcome)
{
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The first end wins: it sets window to null, so a worker's DONE that arrives after the
        // cancel time-out fails this test and cannot change the outcome.
        if (state.window != dialog)
            return;
        state.window = nullptr;
    }
    KillTimer(dialog, kStartTimerId);
    KillTimer(dialog, kCancelTimerId);
    state.outcome = outcome;
    EndDialog(dialog, outcome == LwProgressEnd::Done ? 1 : 0);
}

INT_PTR CALLBACK LwProgressDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!state)
        return FALSE;
    // Exceptions must not travel through the system code that calls a dialog procedure.
    try {
        return Handle(dialog, message, wParam, *state);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR LwProgressDialog::Handle(HWND dialog, UINT message, WPARAM wParam, State& s)
{
    State* state = &s;
    switch (message) {
    case WM_INITDIALOG: {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->window = dialog;
        }
        if (!state->app->GetDisplayName().empty())
            SetWindowTextW(dialog, state->app->GetDisplayName().c_str());
        ShowWindow(GetDlgItem(dialog, kProgressBar2Id), state->secondBar ? SW_SHOW : SW_HIDE);
        if (!state->cancel)
            DropButtonBand(dialog, state->secondBar ? kProgressBar2Id : kProgressBarId);
        // Comes after DropButtonBand so that the final height is what gets centred.
        CentreOnParent(dialog);
        SetDlgItemTextW(dialog, kProgressTextId, state->text.c_str());
        SendDlgItemMessageW(dialog, kProgressBarId, PBM_SETRANGE32, 0, 100);
        SendDlgItemMessageW(dialog, kProgressBar2Id, PBM_SETRANGE32, 0, 100);
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        ShowWindow(cancel, state->cancel ? SW_SHOW : SW_HIDE);
        EnableWindow(cancel, state->cancel ? TRUE : FALSE);
        SetTimer(dialog, kStartTimerId, kStartDelayMs, nullptr);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kStartTimerId) {
            // A window timer repeats until killed; left running, it would start a second worker 25
            // ms later.
            KillTimer(dialog, kStartTimerId);
            auto start = std::make_unique<ThreadStart>();
            start->state = state->shared_from_this();
            start->parameter = state->parameter;
            start->worker = state->worker;
            // Has to precede the thread's creation: a very quick worker could otherwise clear the
            // flag before it was set, and later runs would be refused as busy.
            state->workerRunning.store(true);
            DWORD id = 0;
            HANDLE thread = state->starter(nullptr, kWorkerStackBytes, &LwProgressDialog::ThreadMain, start.get(), 0, &id);
            if (!thread) {
                state->lastError = ::GetLastError() ? ::GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
                state->workerRunning.store(false);
                EndRun(dialog, *state, LwProgressEnd::NotStarted);
            } else {
                // The thread owns the block from here. On the failure path above, start still owns
                // it and frees it.
                start.release();
                state->thread.Reset(thread);
            }
            return TRUE;
        }
        if (wParam == kCancelTimerId) {
            EndRun(dialog, *state, LwProgressEnd::Cancelled);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            return FALSE;
        // Escape and Alt+F4 come here too: without a callback, or a second
        // time, nothing happens.
        if (state->cancel && !state->cancelPressed && state->Window() == dialog) {
            state->cancelPressed = true;
            EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
            SetTimer(dialog, kCancelTimerId, kCancelWaitMs, nullptr);
            // Runs on the dialog's thread while the worker may be using the same parameter. It
            // does not close the dialog: a worker that ends with code 0 two seconds later still
            // gives Done, and Cancelled comes only from the timer.
            state->cancel(state->parameter.get());
        }
        return TRUE;
    case WM_PROGRESS_SETPOS:
    case WM_PROGRESS_SETPOS2:
        if (state->Window() == dialog)
            SendDlgItemMessageW(dialog, message == WM_PROGRESS_SETPOS ? kProgressBarId : kProgressBar2Id, PBM_SETPOS,
                                wParam, 0);
        return TRUE;
    case WM_PROGRESS_FAILED:
        EndRun(dialog, *state, LwProgressEnd::Failed);
        return TRUE;
    case WM_PROGRESS_DONE:
        EndRun(dialog, *state, LwProgressEnd::Done);
        return TRUE;
    case WM_DESTROY: {
        // Covers a window destroyed without EndRun: once the handle is null, later reports from
        // the worker are dropped.
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->window == dialog)
            state->window = nullptr;
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace LwLibrary
