// The progress dialog around real downloads: the bar's stages, Cancel in the
// read loop and during a response that never comes, workers that fail or
// cannot start, and the dialog as the user sees it.
// ctest: SERVER web
// ctest: RESOURCE_LOCK desktop
// ctest: TIMEOUT 120
#include "online/LwProgressDialog.h"

#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "online/LwXfer.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;
using namespace XferTest;

namespace {

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// Watches the progress dialogs that this thread shows: the bar's position
// after each WM_PROGRESS_SETPOS it handled, and a hook for the test to act
// from inside the dialog's own message handling, as a user would.
class ProgressWatch {
public:
    ProgressWatch() : hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, &ProgressWatch::Hook, nullptr, GetCurrentThreadId()))
    {
        Current() = this;
    }
    ~ProgressWatch()
    {
        UnhookWindowsHookEx(hook_);
        Current() = nullptr;
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    std::vector<int> positions;
    HWND dialog = nullptr;
    std::function<void(HWND)> onInit;
    std::function<void(HWND, int)> onPosition;

private:
    static ProgressWatch*& Current()
    {
        static thread_local ProgressWatch* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        ProgressWatch* self = Current();
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && self && call) {
            if (call->message == WM_INITDIALOG && GetDlgItem(call->hwnd, kProgressBarId)) {
                self->dialog = call->hwnd;
                if (self->onInit)
                    self->onInit(call->hwnd);
            } else if (call->message == WM_PROGRESS_SETPOS && call->hwnd == self->dialog) {
                const int position = static_cast<int>(SendDlgItemMessageW(call->hwnd, kProgressBarId, PBM_GETPOS, 0, 0));
                self->positions.push_back(position);
                if (self->onPosition)
                    self->onPosition(call->hwnd, position);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook_;
};

// Without opening it: the worker holds it open for writing.
std::size_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

void ClickCancel(HWND dialog)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// A download job as the update code keeps one: shared by the caller and the
// worker, so that whichever lets go last frees it.
struct Job {
    Job(const LwApp& app, const std::wstring& base) : dialog(app), xfer(base.c_str()) {}
    ~Job()
    {
        destroyedOn = GetCurrentThreadId();
        if (destroyed)
            SetEvent(destroyed);
    }
    LwProgressDialog dialog;
    LwXferHTTP xfer;
    std::atomic<int> cancels{0};
    std::atomic<int> result{-1};
    HANDLE destroyed = nullptr;
    static inline std::atomic<DWORD> destroyedOn{0};
};

void DownloadWorker(void* parameter)
{
    auto* job = static_cast<Job*>(parameter);
    job->result = job->xfer.Download(&job->dialog, 20, 95);
    job->dialog.EndWorker(job->result);
}

void CancelJob(void* parameter)
{
    auto* job = static_cast<Job*>(parameter);
    ++job->cancels;
    job->xfer.Cancel();
}

struct Table {
    TestWindow main{800, 600};
    LwAppWindows app{2001, 2000, 2002, main.Get()};
};

} // namespace

TEST_CASE("the bar moves through the download's stages and then with the data received")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const wchar_t* request;
        std::vector<int> start; // the first positions
        int readFirst;          // the first position while reading (0: none)
        int readLast;
    };
    const Case cases[] = {
        {L"test/data/bytes/1048576", {20, 23, 27, 31, 35}, 38, 91},
        {L"test/data/bytes/1", {20, 23, 27, 31, 35}, 38, 91},
        {L"test/chunked/bytes/6123", {20, 23, 27, 31, 35}, 0, 0}, // no length: the stages only
    };
    Table table;
    for (const Case& c : cases) {
        CAPTURE(std::string(c.request, c.request + wcslen(c.request)));
        TempFolder folder;
        auto job = std::make_shared<Job>(table.app, WebUrl());
        job->xfer.SetRequestPath(c.request, (folder / L"file.bin").c_str());
        ProgressWatch watch;
        int low = -1, high = -1;
        watch.onInit = [&](HWND dialog) {
            PBRANGE range{};
            SendDlgItemMessageW(dialog, kProgressBarId, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
            low = range.iLow;
            high = range.iHigh;
        };

        CHECK(job->dialog.Run(L"Downloading", &DownloadWorker, job, &CancelJob) == LwProgressEnd::Done);
        CHECK(job->result == 0);
        CHECK(low == 0);
        CHECK(high == 100);
        const std::vector<int>& seen = watch.positions;
        REQUIRE(seen.size() >= c.start.size() + 1);
        CHECK(std::vector<int>(seen.begin(), seen.begin() + 5) == c.start);
        CHECK(seen.back() == 95);
        const std::vector<int> reading(seen.begin() + 5, seen.end() - 1);
        if (c.readFirst) {
            REQUIRE_FALSE(reading.empty());
            CHECK(reading.front() == c.readFirst);
            CHECK(reading.back() == c.readLast);
            CHECK(std::is_sorted(reading.begin(), reading.end()));
        } else {
            CHECK(reading.empty());
        }
    }
}

TEST_CASE("Cancel during the read loop stops before the next chunk and keeps the old target; a second click does nothing")
{
    REQUIRE(WebPort() > 0);
    Table table;
    TempFolder folder;
    const std::wstring target = folder / L"file.bin";
    REQUIRE(WriteAllBytes(target, kOld));
    auto job = std::make_shared<Job>(table.app, WebUrl());
    job->xfer.SetRequestPath(L"test/slow/bytes/40000/parts/4/pause/300", target.c_str());

    ProgressWatch watch;
    std::size_t partialAtCancel = 0;
    bool enabledAfter = true;
    DWORD cancelledAt = 0;
    watch.onPosition = [&](HWND dialog, int position) {
        if (position <= 38 || cancelledAt)
            return;
        // The first chunk is written: the user clicks Cancel, twice.
        partialAtCancel = FileSize(target + L".lwxfer");
        cancelledAt = GetTickCount();
        ClickCancel(dialog);
        enabledAfter = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
        ClickCancel(dialog);
    };

    CHECK(job->dialog.Run(L"Downloading", &DownloadWorker, job, &CancelJob) == LwProgressEnd::Failed);
    REQUIRE(cancelledAt != 0);
    CHECK(GetTickCount() - cancelledAt < 2000);
    CHECK(job->cancels == 1);
    CHECK_FALSE(enabledAfter);
    CHECK(job->result == 1);
    CHECK(job->xfer.GetLastError() == ERROR_CANCELLED);
    CHECK(ReadAllBytes(target) == kOld);
    CHECK(partialAtCancel > 0);
    CHECK(FileSize(target + L".lwxfer") == partialAtCancel);
    // After the cancel only the final position came.
    CHECK(watch.positions.back() == 95);
    CHECK(watch.positions[watch.positions.size() - 2] < 95);
}

namespace {

DWORD g_cancelledAt = 0;

void CALLBACK ClickCancelLater(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dialog, id);
    g_cancelledAt = GetTickCount();
    ClickCancel(dialog);
}

} // namespace

TEST_CASE("Cancel during a response that never comes ends the dialog within 5 s; the worker finishes on its own")
{
    REQUIRE(WebPort() > 0);
    Table table;
    TempFolder folder;
    const std::wstring target = folder / L"file.bin";
    REQUIRE(WriteAllBytes(target, kOld));
    HANDLE destroyed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto job = std::make_shared<Job>(table.app, WebUrl());
    job->destroyed = destroyed;
    // The server holds the request until the test releases it (30 s at
    // most): no step below depends on how fast this machine is.
    const std::wstring key = L"cancel" + std::to_wstring(GetCurrentProcessId());
    job->xfer.SetRequestPath((L"test/stall/key/" + key).c_str(), target.c_str());

    ProgressWatch watch;
    g_cancelledAt = 0;
    watch.onPosition = [](HWND dialog, int position) {
        // The request is about to go out: click Cancel once it waits for the answer.
        if (position == 23)
            SetTimer(dialog, 77, 300, &ClickCancelLater);
    };
    const LwProgressEnd end = job->dialog.Run(L"Downloading", &DownloadWorker, job, &CancelJob);
    const DWORD waited = GetTickCount() - g_cancelledAt;
    CHECK(end == LwProgressEnd::Cancelled);
    REQUIRE(g_cancelledAt != 0);
    CHECK(waited >= 4900);
    CHECK(waited < 8000);
    CHECK(job->result == -1); // the worker is still inside WinINet

    // The program goes on: the same dialog refuses a second run while its
    // worker is busy, and a new dialog runs a new download meanwhile.
    CHECK(job->dialog.Run(L"Again", &DownloadWorker, job, &CancelJob) == LwProgressEnd::NotStarted);
    CHECK(job->dialog.GetLastError() == ERROR_BUSY);
    {
        auto other = std::make_shared<Job>(table.app, WebUrl());
        other->xfer.SetRequestPath(L"test/data/bytes/5000", (folder / L"other.bin").c_str());
        CHECK(other->dialog.Run(L"Downloading", &DownloadWorker, other, &CancelJob) == LwProgressEnd::Done);
        CHECK(ReadAllBytes(folder / L"other.bin") == Body(1, 5000));
    }
    CHECK(job->result == -1);

    // The caller lets go first; the worker frees the job when WinINet lets it go.
    Job::destroyedOn = 0;
    job.reset();
    std::string released;
    DWORD error = 0;
    CHECK(LwHttpGet(L"test", WebUrl(L"/test/release/key/" + key).c_str(), 100, released, error));
    CHECK(released == "released");
    CHECK(WaitForSingleObject(destroyed, 15000) == WAIT_OBJECT_0);
    CHECK(Job::destroyedOn != 0);
    CHECK(Job::destroyedOn != GetCurrentThreadId());
    CHECK(ReadAllBytes(target) == kOld);
    CloseHandle(destroyed);
}

namespace {

struct WorkerCase {
    const char* name;
    void (*worker)(void*);
    LwProgressEnd end;
};

void EndsWithZero(void* p)
{
    static_cast<Job*>(p)->dialog.Finish(0);
}
void EndsWithOne(void* p)
{
    static_cast<Job*>(p)->dialog.EndWorker(1);
}
void EndsTwice(void* p)
{
    static_cast<Job*>(p)->dialog.EndWorker(1);
    static_cast<Job*>(p)->dialog.EndWorker(0);
}
void ReturnsWithoutEnding(void*) {}
void Throws(void*)
{
    throw std::runtime_error("worker failed");
}

} // namespace

TEST_CASE("the worker's end code decides how the dialog ends; a worker that ends badly never leaves it open")
{
    const WorkerCase cases[] = {
        {"code 0", &EndsWithZero, LwProgressEnd::Done},
        {"code 1", &EndsWithOne, LwProgressEnd::Failed},
        {"the first end counts", &EndsTwice, LwProgressEnd::Failed},
        {"returns without ending", &ReturnsWithoutEnding, LwProgressEnd::Failed},
        {"throws", &Throws, LwProgressEnd::Failed},
    };
    Table table;
    for (const WorkerCase& c : cases) {
        CAPTURE(c.name);
        auto job = std::make_shared<Job>(table.app, L"http://127.0.0.1:1/");
        CHECK(job->dialog.Run(L"Working", c.worker, job, nullptr) == c.end);
        // The same dialog runs again once its worker is gone.
        CHECK(job->dialog.Run(L"Working", &EndsWithZero, job, nullptr) == LwProgressEnd::Done);
    }
}

namespace {

HANDLE WINAPI NoThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

std::atomic<int> g_workerRuns{0};
void CountingWorker(void* p)
{
    ++g_workerRuns;
    static_cast<Job*>(p)->dialog.EndWorker(0);
}

} // namespace

TEST_CASE("a worker thread that cannot be created ends the dialog as not started, not as done")
{
    Table table;
    auto job = std::make_shared<Job>(table.app, L"http://127.0.0.1:1/");
    job->dialog.SetThreadStarter(&NoThread);
    ProgressWatch watch;
    g_workerRuns = 0;
    CHECK(job->dialog.Run(L"Checking", &CountingWorker, job, &CancelJob) == LwProgressEnd::NotStarted);
    CHECK(job->dialog.GetLastError() == ERROR_NOT_ENOUGH_MEMORY);
    CHECK(g_workerRuns == 0);
    CHECK(watch.dialog != nullptr);
    CHECK_FALSE(IsWindow(watch.dialog));
    // The job's only owner is the caller again.
    CHECK(job.use_count() == 1);
}

namespace {

// A worker that holds the dialog open until the test lets it end.
struct HeldJob : Job {
    using Job::Job;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~HeldJob() { CloseHandle(release); }
};

void HeldWorker(void* p)
{
    auto* job = static_cast<HeldJob*>(p);
    // The text first: the test looks once the position has come.
    job->dialog.SetText(L"Downloading VantrelGames1.dll");
    job->dialog.SetPos(40);
    WaitForSingleObject(job->release, 20000);
    job->dialog.EndWorker(0);
}

} // namespace

namespace {

// What the user sees, read from inside the dialog's own loop once the worker
// has set the bar and the text and the dialog has painted.
struct Look {
    HeldJob* job = nullptr;
    bool cancellable = false;
    const char* screenshot = "";
    std::wstring caption, text;
    RECT dialog{}, owner{};
    bool bar = false, bar2 = false, spare = false, cancelShown = false, cancelEnabled = false;
    bool openAfterEscape = false;
    int position = -1;
    std::string shot;
};
Look* g_look = nullptr;

void CALLBACK LookAtDialog(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    Look& look = *g_look;
    look.caption = WindowText(window);
    look.text = WindowText(GetDlgItem(window, kProgressTextId));
    GetWindowRect(window, &look.dialog);
    GetWindowRect(GetWindow(window, GW_OWNER), &look.owner);
    look.bar = IsWindowVisible(GetDlgItem(window, kProgressBarId)) != FALSE;
    look.bar2 = IsWindowVisible(GetDlgItem(window, kProgressBar2Id)) != FALSE;
    look.spare = IsWindowVisible(GetDlgItem(window, 20303)) != FALSE;
    look.cancelShown = IsWindowVisible(GetDlgItem(window, IDCANCEL)) != FALSE;
    look.cancelEnabled = IsWindowEnabled(GetDlgItem(window, IDCANCEL)) != FALSE;
    look.position = static_cast<int>(SendDlgItemMessageW(window, kProgressBarId, PBM_GETPOS, 0, 0));
    look.shot = TakeScreenshot(look.screenshot);
    // Escape comes as IDCANCEL: without a way to stop, nothing happens.
    if (!look.cancellable) {
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        look.openAfterEscape = IsWindowVisible(window) != FALSE;
    }
    SetEvent(look.job->release);
}

} // namespace

TEST_CASE("the dialog as the user sees it: centred, the text line, the bar, Cancel only when the work can stop")
{
    struct Case {
        const char* screenshot;
        bool cancellable;
    };
    const Case cases[] = {{"xfer_progress_cancel", true}, {"xfer_progress_plain", false}};
    TestWindow main(800, 600, true, L"Vantrel");
    LwAppWindows app(2001, 2000, 2002, main.Get());
    for (const Case& c : cases) {
        CAPTURE(c.screenshot);
        auto job = std::make_shared<HeldJob>(app, L"http://127.0.0.1:1/");
        Look look;
        look.job = job.get();
        look.cancellable = c.cancellable;
        look.screenshot = c.screenshot;
        g_look = &look;
        ProgressWatch watch;
        watch.onPosition = [](HWND dialog, int) { SetTimer(dialog, 78, 300, &LookAtDialog); };

        const LwProgressEnd end = job->dialog.Run(L"Checking for newer version.", &HeldWorker, job,
                                                  c.cancellable ? &CancelJob : nullptr);
        g_look = nullptr;
        CHECK(end == LwProgressEnd::Done);
        CHECK(look.caption == L"Vantrel");
        CHECK(look.text == L"Downloading VantrelGames1.dll");
        CHECK(look.position == 40);
        CHECK(look.bar);
        CHECK_FALSE(look.bar2);
        CHECK_FALSE(look.spare);
        CHECK(look.cancelShown == c.cancellable);
        CHECK(look.cancelEnabled == c.cancellable);
        if (!c.cancellable)
            CHECK(look.openAfterEscape);
        const int dx = (look.dialog.left + look.dialog.right) / 2 - (look.owner.left + look.owner.right) / 2;
        const int dy = (look.dialog.top + look.dialog.bottom) / 2 - (look.owner.top + look.owner.bottom) / 2;
        CHECK(std::abs(dx) <= 1);
        CHECK(std::abs(dy) <= 1);
        CHECK_FALSE(look.shot.empty());
        CHECK(job->cancels == 0);
    }
}
