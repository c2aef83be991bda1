// The daily hint: at most once a day, at start-up, a small hint file
// ("popup.xml", string 2003) is fetched from the product's web site and a
// message the user has not seen yet is shown in dialog 20250. Three registry
// values remember the choice ("HintShow"), the last day of checking
// ("LastHint", DDMMYYYY) and the last message shown ("HintDate").
//
// The download never holds the start-up: it runs on a thread of its own,
// which hands the file to a message-only window of the hint's own. The hint
// is shown once the main window is on the screen and no dialog or message box
// of the program is open; a file that comes more than 10 s after the start is
// dropped, and so is one over 64 KiB.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace LwLibrary {
class LwApp;
class LwDate;
} // namespace LwLibrary

namespace VantrelHint {

constexpr std::size_t kMaxHintBytes = 64 * 1024;
constexpr DWORD kArrivalLimitMs = 10000;
constexpr UINT kHintDialogId = 20250;
constexpr int kHideCheckId = 20251;
constexpr int kViewId = 20252;

// What a hint file says: the last MESSAGE and the last DATE inside its
// REGISTERED section (names compared ignoring case, entities decoded).
struct HintFile {
    std::wstring message;
    std::wstring date;
};
// The file's bytes are its characters (one byte, one character).
HintFile ParseHintFile(const std::string& bytes);

// The HTML the view is given for a message: the view shows only what stands
// inside a body element, which a hint's message need not have.
std::wstring HintHtml(const std::wstring& message);

// The hint holder: the application, the rich-text view and the text to
// show, with the registry values it reads and writes.
class LwHintView {
public:
    explicit LwHintView(const LwLibrary::LwApp& app);
    ~LwHintView();
    LwHintView(const LwHintView&) = delete;
    LwHintView& operator=(const LwHintView&) = delete;

    // False when "HintShow" is 0 or "LastHint" names today; otherwise stores
    // today in "LastHint" and answers true.
    bool ShouldCheckHints(const LwLibrary::LwDate& today);
    bool ShouldCheckHints();
    // False only when "HintDate" is stored and equal to `date`.
    bool IsNewHintDate(const std::wstring& date) const;
    void SetHintDate(const std::wstring& date);
    void SetHintShow(bool show);
    // Dialog 20250, modal, with the text; false when it could not be shown.
    bool ShowHintDialog(const std::wstring& text);
    // The new message of a file, stored as seen and shown; false when there
    // was nothing new to show.
    bool ShowIfNew(const HintFile& hint);

    const LwLibrary::LwApp& App() const;
    const std::wstring& Text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

// The daily step as the shell starts it: Start returns at once.
class DailyHint {
public:
    // `url` is the hint file's address; the main window is the application's.
    DailyHint(const LwLibrary::LwApp& app, std::wstring url);
    explicit DailyHint(const LwLibrary::LwApp& app); // string 2003
    ~DailyHint();
    DailyHint(const DailyHint&) = delete;
    DailyHint& operator=(const DailyHint&) = delete;

    void Start();

    // For tests: the day taken as today, and how late a file may come.
    void SetToday(std::uint32_t year, std::uint32_t month, std::uint32_t day);
    void SetArrivalLimit(DWORD milliseconds);
    // How the step ended so far.
    enum class Outcome { Running, NotChecked, Failed, Late, NothingNew, Shown };
    Outcome GetOutcome() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace VantrelHint
