/*
 * Fetches the hint file in the background and shows its message when the main window is free.
 * Start asks the registry whether to check today, makes a message-only window and starts
 * DownloadThread, which posts WM_HINT_READY when it is done. OnReady drops a failed, late or known
 * hint, and TryShow retries on a timer until the dialog can open. The two threads share one
 * Delivery, guarded by its lock and freed by whichever lets go last. The rest runs on the thread
 * that called Start, which must pump messages.
 */
#include "online/DailyHint.h"

#include "lib/LwApp.h"
#include "lib/LwDate.h"
#include "lib/LwHTML2RTF.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwRegistry.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"
#include "online/LwXfer.h"

#include <cwchar>
#include <mutex>

namespace VantrelHint {

using namespace LwLibrary;

namespace {

constexpr UINT kHintUrlId = 2003;
constexpr const wchar_t* kShowValue = L"HintShow";
constexpr const wchar_t* kLastValue = L"LastHint";
constexpr const wchar_t* kDateValue = L"HintDate";

constexpr UINT WM_HINT_READY = WM_APP + 1;
constexpr UINT_PTR kRetryTimerId = 1;
constexpr UINT kRetryMs = 250;
// A hint that could not be shown this long after it came is not shown.
constexpr DWORD kShowLimitMs = 60000;

const wchar_t* const kWindowClass = L"VantrelHintWindow";

std::wstring DayText(const LwDate& day)
{
    // Day, month, year: 5 March 2024 gives 05032024.
    wchar_t text[16] = {};
    swprintf(text, 16, L"%02u%02u%04u", static_cast<unsigned>(day.GetDay()), static_cast<unsigned>(day.GetMonth()),
             static_cast<unsigned>(day.GetYear()));
    return text;
}

} // namespace

// ---- The hint file

HintFile ParseHintFile(const std::string& bytes)
{
    std::wstring text(bytes.size(), L'\0');
    // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes U+00E9, where a
    // signed char would be extended to 0xFFE9.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    LwXml xml;
    xml.LoadText(text.data(), text.size());
    HintFile hint;
    bool inSection = false;
    while (wchar_t* name = xml.NextElement()) {
        if (StrEqualsIgnoreCase(name, L"REGISTERED")) {
            inSection = !xml.IsEndTag();
            continue;
        }
        if (!inSection || xml.IsEndTag())
            continue;
        std::wstring* field = StrEqualsIgnoreCase(name, L"MESSAGE") ? &hint.message
                              : StrEqualsIgnoreCase(name, L"DATE") ? &hint.date
                                                                    : nullptr;
        if (!field)
            continue;
        // A damaged element counts as empty: nothing half-read is shown.
        if (const wchar_t* raw = xml.ReadText(field == &hint.message ? L"MESSAGE" : L"DATE"))
            LwXml::Unescape(*field, raw);
        else
            field->clear();
    }
    return hint;
}

std::wstring HintHtml(const std::wstring& message)
{
    // Each "<" is tested for a body tag in any case. "Hi" becomes "<body>Hi</body>", while a
    // message holding "<BODY>" is returned as it is.
    for (std::size_t at = message.find(L'<'); at != std::wstring::npos; at = message.find(L'<', at + 1)) {
        if (StrEqualsIgnoreCase(message.c_str() + at, L"<body", 5))
            return message;
    }
    return L"<body>" + message + L"</body>";
}

// ---- The holder

struct LwHintView::Impl {
    explicit Impl(const LwApp& app) : app(app), registry(app.GetMakerName().c_str()) {}
    const wchar_t* SubKey() const { return app.GetProductName().c_str(); }

    const LwApp& app;
    LwRegistry registry;
    std::unique_ptr<LwHTML2RTF> view;
    std::wstring text;
};

LwHintView::LwHintView(const LwApp& app) : impl_(std::make_unique<Impl>(app)) {}

LwHintView::~LwHintView() = default;

const LwApp& LwHintView::App() const
{
    return impl_->app;
}

const std::wstring& LwHintView::Text() const
{
    return impl_->text;
}

bool LwHintView::ShouldCheckHints(const LwDate& today)
{
    // Stays 1 when the value cannot be read, so hints are on by default.
    std::int32_t show = 1;
    if (impl_->registry.ReadNumber(impl_->SubKey(), kShowValue, show) && show == 0)
        return false;
    const std::wstring day = DayText(today);
    std::wstring last;
    // The first eight characters decide, so text after the date in the stored value is ignored.
    if (impl_->registry.ReadString(impl_->SubKey(), kLastValue, last) && last.compare(0, 8, day) == 0)
        return false;
    // Stored before anything is fetched: a download that fails is not tried again until another
    // day, and a second call on the same day answers false.
    impl_->registry.WriteString(impl_->SubKey(), kLastValue, day.c_str());
    return true;
}

bool LwHintView::ShouldCheckHints()
{
    LwDate today;
    return ShouldCheckHints(today);
}

bool LwHintView::IsNewHintDate(const std::wstring& date) const
{
    std::wstring stored;
    // Equality counts, not order: a file with an earlier date than the stored one is new as well.
    return !(impl_->registry.ReadString(impl_->SubKey(), kDateValue, stored) && stored == date);
}

void LwHintView::SetHintDate(const std::wstring& date)
{
    impl_->registry.WriteString(impl_->SubKey(), kDateValue, date.c_str());
}

void LwHintView::SetHintShow(bool show)
{
    impl_->registry.WriteString(impl_->SubKey(), kShowValue, show ? L"1" : L"0");
}

bool LwHintView::ShowIfNew(const HintFile& hint)
{
    if (hint.message.empty() || !IsNewHintDate(hint.date))
        return false;
    // Stored first: a message is shown once, whatever happens to the dialog.
    SetHintDate(hint.date);
    return ShowHintDialog(hint.message);
}

bool LwHintView::ShowHintDialog(const std::wstring& text)
{
    // Kept in the holder because DialogProc reads it from there at WM_INITDIALOG, while
    // RunModalDialog is still running.
    impl_->text = text;
    const bool shown = impl_->app.RunModalDialog(kHintDialogId, &LwHintView::DialogProc, reinterpret_cast<LPARAM>(this));
    impl_->view.reset();
    return shown;
}

INT_PTR CALLBACK LwHintView::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            auto* self = reinterpret_cast<LwHintView*>(lParam);
            Impl& d = *self->impl_;
            CentreOnParent(dialog);
            RECT client{};
            GetClientRect(dialog, &client);
            d.view = std::make_unique<LwHTML2RTF>(true);
            // The margin is 10 at the left, top and right. A client area of 400 by 300 gives a
            // view of 380 by 245, which leaves 45 free below it.
            if (!d.view->Create(dialog, kViewId, 10, 10, client.right - 20, client.bottom - 55)) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            d.view->SetTextString(HintHtml(d.text));
            SetWindowTextW(dialog, d.app.GetDisplayName().c_str());
            SetFocus(GetDlgItem(dialog, IDOK));
            // FALSE tells the system to leave the focus where it was just set.
            return FALSE;
        }
        auto* self = reinterpret_cast<LwHintView*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!self || message != WM_COMMAND)
            return FALSE;
        // Close, and Escape alike.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // An unchecked box writes nothing, so closing the dialog can turn hints off but not
            // on.
            if (IsDlgButtonChecked(dialog, kHideCheckId) == BST_CHECKED)
                self->SetHintShow(false);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

// ---- The daily step

namespace {

// What the download thread shares with the step: where to post the file,
// cleared when the step goes first.
struct Delivery {
    std::mutex lock;
    HWND window = nullptr;
    // Filled in before the thread starts and left alone afterwards, so the thread reads them
    // without the lock.
    std::wstring agent, url;
    bool done = false;
    bool ok = false;
    std::string body;
};

DWORD WINAPI DownloadThread(void* parameter)
{
    // The thread's own reference keeps the Delivery alive even when the DailyHint is destroyed
    // during the download.
    std::unique_ptr<std::shared_ptr<Delivery>> owned(static_cast<std::shared_ptr<Delivery>*>(parameter));
    Delivery& d = **owned;
    std::string body;
    DWORD error = 0;
    // Fetched into locals without the lock, so the destructor of Impl does not have to wait for
    // the network.
    const bool ok = LwHttpGet(d.agent.c_str(), d.url.c_str(), kMaxHintBytes, body, error);
    // Declared after `owned`, so the lock is given up before the last reference can free the
    // mutex.
    std::lock_guard<std::mutex> guard(d.lock);
    d.ok = ok;
    d.body.swap(body);
    d.done = true;
    // The destructor of Impl clears this under the same lock before it destroys the window, so a
    // handle found here still belongs to a live window.
    if (d.window)
        PostMessageW(d.window, WM_HINT_READY, 0, 0);
    return 0;
}

} // namespace

struct DailyHint::Impl {
    Impl(const LwApp& app, std::wstring url) : app(app), url(std::move(url)), holder(app) {}
    ~Impl()
    {
        if (delivery) {
            std::lock_guard<std::mutex> guard(delivery->lock);
            delivery->window = nullptr;
        }
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeWindow();
    void OnReady();
    void TryShow();

    const LwApp& app;
    std::wstring url;
    LwHintView holder;
    std::shared_ptr<Delivery> delivery;
    LwWindowHandle window;
    DWORD startTick = 0;
    DWORD arrivedTick = 0;
    DWORD limit = kArrivalLimitMs;
    bool fixedToday = false;
    std::uint32_t year = 0, month = 0, day = 0;
    HintFile pending;
    Outcome outcome = Outcome::NotChecked;
};

bool DailyHint::Impl::MakeWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    if (!GetClassInfoExW(instance, kWindowClass, &type)) {
        type = WNDCLASSEXW{};
        type.cbSize = sizeof(type);
        type.lpfnWndProc = &Impl::WindowProc;
        type.hInstance = instance;
        type.lpszClassName = kWindowClass;
        // Another thread may have registered the class since the lookup; that counts as success.
        if (!RegisterClassExW(&type) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
    }
    window.Reset(CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
    if (!window)
        return false;
    // Messages that arrive during creation find no pointer yet and go to DefWindowProcW.
    SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

LRESULT CALLBACK DailyHint::Impl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    try {
        if (self && message == WM_HINT_READY) {
            self->OnReady();
            return 0;
        }
        if (self && message == WM_TIMER && wParam == kRetryTimerId) {
            self->TryShow();
            return 0;
        }
    } catch (...) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void DailyHint::Impl::OnReady()
{
    if (outcome != Outcome::Running)
        return;
    bool ok = false;
    std::string body;
    {
        std::lock_guard<std::mutex> guard(delivery->lock);
        ok = delivery->ok;
        body.swap(delivery->body);
    }
    // Measured when the message is handled, not when the download ended, so time in which the
    // message loop stood still counts too. The unsigned difference survives a wrap: from
    // 0xFFFFFF00 to 0x100 is 512 ms. With a limit of 10000, a file at exactly 10000 ms is still in
    // time.
    arrivedTick = GetTickCount();
    if (!ok) {
        outcome = Outcome::Failed;
        return;
    }
    if (arrivedTick - startTick > limit) {
        outcome = Outcome::Late;
        return;
    }
    pending = ParseHintFile(body);
    if (pending.message.empty() || !holder.IsNewHintDate(pending.date)) {
        outcome = Outcome::NothingNew;
        return;
    }
    TryShow();
}

void DailyHint::Impl::TryShow()
{
    HWND main = app.GetMainWindow();
    // A modal dialog disables its owner, so the enabled test also keeps the hint from opening on
    // top of one.
    const bool free = main && IsWindowVisible(main) && IsWindowEnabled(main) && !IsIconic(main);
    if (!free) {
        if (GetTickCount() - arrivedTick > kShowLimitMs) {
            KillTimer(window.Get(), kRetryTimerId);
            outcome = Outcome::Late;
        } else {
            // Setting the same id again restarts the one timer instead of adding another.
            SetTimer(window.Get(), kRetryTimerId, kRetryMs, nullptr);
        }
        return;
    }
    // Stopped before the dialog opens: its modal loop dispatches timer messages too, and they
    // would enter TryShow again.
    KillTimer(window.Get(), kRetryTimerId);
    // This is what GetOutcome reports while the dialog is open, and what remains if it cannot be
    // shown; Shown is set after it closes.
    outcome = Outcome::NothingNew;
    if (holder.ShowIfNew(pending))
        outcome = Outcome::Shown;
}

DailyHint::DailyHint(const LwApp& app, std::wstring url) : impl_(std::make_shared<Impl>(app, std::move(url))) {}

DailyHint::DailyHint(const LwApp& app) : DailyHint(app, app.GetResString(kHintUrlId)) {}

DailyHint::~DailyHint() = default;

void DailyHint::SetToday(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    // Start reads the day, so this must be called before it; the arrival limit is read later, in
    // OnReady.
    impl_->fixedToday = true;
    impl_->year = year;
    impl_->month = month;
    impl_->day = day;
}

void DailyHint::SetArrivalLimit(DWORD milliseconds)
{
    impl_->limit = milliseconds;
}

DailyHint::Outcome DailyHint::GetOutcome() const
{
    return impl_->outcome;
}

void DailyHint::Start()
{
    Impl& d = *impl_;
    // One download at most for each object. When the registry says no, the outcome stays
    // NotChecked and a later Start may ask again.
    if (d.outcome != Outcome::NotChecked || d.delivery)
        return;
    d.startTick = GetTickCount();
    LwDate today;
    if (d.fixedToday) {
        today.SetYear(d.year);
        today.SetMonth(d.month);
        today.SetDay(d.day);
    }
    if (!d.holder.ShouldCheckHints(today))
        return;
    // Set in advance, so that each early return below leaves Failed behind.
    d.outcome = Outcome::Failed;
    if (d.url.empty() || !d.MakeWindow())
        return;
    d.delivery = std::make_shared<Delivery>();
    d.delivery->window = d.window.Get();
    d.delivery->agent = d.app.GetProductName();
    d.delivery->url = d.url;
    // CreateThread passes a plain pointer, so the reference travels in a heap copy. The thread
    // deletes it; if no thread was made, it is deleted here.
    auto* parameter = new std::shared_ptr<Delivery>(d.delivery);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 262144, &DownloadThread, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (!thread) {
        delete parameter;
        return;
    }
    // The thread runs on by itself; nothing ever waits for it.
    CloseHandle(thread);
    // Setting this after the thread has started loses nothing: the posted message is not handled
    // before this thread returns to its message loop, and OnReady ignores it in any other state.
    d.outcome = Outcome::Running;
}

} // namespace VantrelHint
