// The modal progress dialog (20300): a line of text, a bar and, when the
// caller can stop the work, Cancel. It runs a worker procedure on a thread of
// its own; the worker reports through SetPos, SetText and EndWorker, which
// wait until the dialog has handled them.
//
// A worker that WinINet holds cannot always be stopped, so after Cancel the
// dialog waits at most 5 s and then ends without it. The worker may thus
// outlive Run: its parameter is owned jointly by the caller and the worker
// (whoever lets go last frees it), copies of an LwProgressDialog share one
// dialog (so a copy kept in the worker's job stays valid), and whatever the
// worker sends after the dialog has ended is dropped.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace LwLibrary {

class LwApp;

constexpr UINT WM_PROGRESS_SETPOS = WM_USER + 1;
constexpr UINT WM_PROGRESS_SETPOS2 = WM_USER + 2;
constexpr UINT WM_PROGRESS_FAILED = WM_USER + 3;
constexpr UINT WM_PROGRESS_DONE = WM_USER + 4;

constexpr UINT kProgressDialogId = 20300;
constexpr int kProgressTextId = 20302;
constexpr int kProgressBarId = 20304;
constexpr int kProgressBar2Id = 20305;

// How a run ended.
enum class LwProgressEnd {
    Done,       // the worker ended with code 0 (the dialog ended with 1)
    Failed,     // the worker ended with another code
    Cancelled,  // Cancel was pressed and the worker had not ended 5 s later
    NotStarted, // the worker thread could not be created (nothing was done)
};

class LwProgressDialog {
public:
    using WorkerProcedure = void (*)(void* parameter);
    using CancelCallback = void (*)(void* parameter);
    // CreateThread's signature; a seam so that a failed start can be tested.
    using ThreadStarter = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                          LPDWORD);

    // The dialog is owned by the application's main window.
    explicit LwProgressDialog(const LwApp& app);
    ~LwProgressDialog();
    LwProgressDialog(const LwProgressDialog&) = default;
    LwProgressDialog& operator=(const LwProgressDialog&) = default;

    // Shows the dialog with `text` and runs `worker`(parameter) on its own
    // thread until the worker ends it. Without a cancel callback there is no
    // Cancel button. Refused (NotStarted) while the worker of an earlier run
    // of this dialog is still running.
    LwProgressEnd Run(const wchar_t* text, WorkerProcedure worker, std::shared_ptr<void> parameter,
                      CancelCallback cancel);

    // From the worker's thread; each does nothing once the dialog has ended.
    void SetPos(int position);
    void SetPos2(int position);
    void SetText(const wchar_t* text);
    // Ends the dialog: code 0 as Done, any other as Failed. Only the first
    // call of a run counts; a worker that returns without one ends as Failed.
    void EndWorker(int code);
    int Finish(int code);

    // Why the last run did not start (a system error code).
    DWORD GetLastError() const;
    void SetThreadStarter(ThreadStarter starter);

private:
    struct State;
    explicit LwProgressDialog(std::shared_ptr<State> state);
    static DWORD WINAPI ThreadMain(void* start);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, State& state);
    static void EndRun(HWND dialog, State& state, LwProgressEnd outcome);
    std::shared_ptr<State> state_;
};

} // namespace LwLibrary
