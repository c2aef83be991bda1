// The daily hint in the real program (the loopback build, copied into a
// folder of the test's own): once a day, after the main window, and never
// holding the start-up, whatever the web server does.
// ctest: SERVER loopback-web --root update-web/program-hint
// ctest: RESOURCE_LOCK loopback-web
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
// ctest: TIMEOUT 200
#include "lib/LwRegistry.h"
#include "online/UpdateSchedule.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "update/UpdateTest.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace UpdateTest;
using namespace XferTest;

namespace {

// A value that can't be read comes back as "(none)", so a check against an expected text fails
// visibly instead of comparing with an empty string.
std::wstring Stored(const wchar_t* name)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    std::wstring out;
    return registry.ReadString(L"Vantrel", name, out) ? out : L"(none)";
}

// A null value deletes the entry, which lets a test tell "never set" from "set to something".
void Store(const wchar_t* name, const wchar_t* value)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    if (value)
        registry.WriteString(L"Vantrel", name, value);
    else {
        HKEY key = nullptr;
        // If the key can't be opened nothing is deleted and no error is raised; on a first run
        // there may be no key yet.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlemoor\\Vantrel", 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, name);
            RegCloseKey(key);
        }
    }
}

// Day, month, year in local time without separators: 17 March 2031 gives 17032031. LastHint is
// compared with this form, which differs from the year-first date in the hint file.
std::wstring Today()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[16] = {};
    swprintf(text, 16, L"%02u%02u%04u", now.wDay, now.wMonth, now.wYear);
    return text;
}

// Everything one run of the program needs. The registry values and the options file lie outside
// the scratch folder and are shared by all instances, so only one may exist at a time. A test
// changes settings after construction, which resets them, and before it starts the program.
struct HintWorld {
    HintWorld() : root(FreshWebRoot(L"program-hint")), exe(folder / L"Vantrel.exe")
    {
        REQUIRE(CopyTo(BuildPath(L"loopback\\Vantrel.exe"), exe));
        // No update check: the hint alone.
        Store(VantrelUpdate::kFrequencyValue, L"20710");
        // A due day in the year 9999 keeps the update check from falling due during the test.
        Store(VantrelUpdate::kDueDayValue, std::to_wstring(VantrelUpdate::EncodeDueDay(9999, 1, 1)).c_str());
        // With all three gone the program starts as if it had never checked for a hint or shown
        // one.
        for (const wchar_t* name : {L"HintShow", L"LastHint", L"HintDate"})
            Store(name, nullptr);
        DeleteFileW(OptionsPath().c_str());
        // The request log may already hold earlier entries; Requests() returns only those after
        // this mark.
        mark = RequestLog().size();
    }
    // Also runs when a REQUIRE fails halfway, so the program may still be open. It is stopped
    // before the settings are written, and hints are left off so that a later start with the same
    // registry doesn't fetch.
    ~HintWorld()
    {
        if (run.IsRunning())
            run.Kill();
        Store(L"HintShow", L"0");
        DeleteFileW(OptionsPath().c_str());
    }
    void Serve(const std::string& file) { REQUIRE(WriteAllBytes(root + L"popup.xml", file)); }
    std::vector<std::string> Requests() const { return RequestsSince(mark); }
    // The hint dialog: the program's "Vantrel" dialog with the rich-text view.
    HWND WaitForHint(DWORD ms)
    {
        // Looks in slices of 50 ms and gives up early once the program has ended. Title and window
        // class alone don't single out the hint, so the rich-text control 20252 must be there as
        // well. Null means that no hint came in time.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms && run.IsRunning()) {
            HWND dialog = WaitForWindowOf(run, L"Vantrel", L"#32770", 50);
            if (dialog && GetDlgItem(dialog, 20252))
                return dialog;
        }
        return nullptr;
    }
    void CloseNormally()
    {
        // Starts at a value other than zero, so an exit code that was never filled in fails the
        // check.
        DWORD code = 99;
        CHECK(run.Close(10000, &code));
        CHECK(code == 0);
    }

    // The folder must be declared before exe, whose path is built from it, because members are
    // initialised in the order of their declaration.
    TempFolder folder;
    std::wstring root, exe;
    ProgramRun run;
    std::size_t mark = 0;
};

const std::string kHint =
    "<POPUP>\r\n<REGISTERED>\r\n<MESSAGE>&lt;b&gt;New&lt;/b&gt; games at the caf\xE9</MESSAGE>\r\n"
    "<DATE>20310317</DATE>\r\n</REGISTERED>\r\n</POPUP>\r\n";

} // namespace

TEST_CASE("a new hint shows once, after the main window; Hide these messages and Close turn hints off")
{
    REQUIRE(WebPort() > 0);
    HintWorld world;
    world.Serve(kHint);
    REQUIRE(world.run.Start(world.exe));
    HWND main = world.run.WaitForWindow();
    REQUIRE(main != nullptr);
    HWND hint = world.WaitForHint(10000);
    REQUIRE(hint != nullptr);
    CHECK(IsWindowVisible(main));
    CHECK(GetWindow(hint, GW_OWNER) == main);
    // The date and the day are already stored while the dialog is still open, not only after it
    // closes.
    CHECK(Stored(L"HintDate") == L"20310317");
    CHECK(Stored(L"LastHint") == Today());
    CHECK(world.Requests() == std::vector<std::string>{"GET /popup.xml"});
    // The user ticks the box and closes.
    PostMessageW(GetDlgItem(hint, 20251), BM_CLICK, 0, 0);
    // Gives the program time to handle the posted click on the box before the command that closes
    // the dialog.
    PumpFor(200);
    PostMessageW(hint, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hint, IDOK)));
    CHECK(WaitGone(hint, 5000));
    CHECK(Stored(L"HintShow") == L"0");
    world.CloseNormally();
}

TEST_CASE("no fetch while hints are off or after today's check; a hint already seen is not shown again")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* name;
        const wchar_t* show;
        bool checkedToday;
        const wchar_t* seen;
        bool fetches;
    };
    // In the last row the previous check was on 1 January 2000, so the program fetches. The file's
    // date equals the stored HintDate, so no dialog comes, yet LastHint still moves to today.
    const Case cases[] = {
        {"hints off", L"0", false, nullptr, false},
        {"already checked today", nullptr, true, nullptr, false},
        {"the same date", L"1", false, L"20310317", true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        HintWorld world;
        world.Serve(kHint);
        Store(L"HintShow", c.show);
        if (c.checkedToday)
            Store(L"LastHint", Today().c_str());
        else
            Store(L"LastHint", L"01012000");
        Store(L"HintDate", c.seen);
        REQUIRE(world.run.Start(world.exe));
        REQUIRE(world.run.WaitForWindow() != nullptr);
        // The wait also gives a fetch time to reach the server before the requests are counted.
        CHECK(world.WaitForHint(1500) == nullptr);
        CHECK(world.Requests().size() == (c.fetches ? 1u : 0u));
        CHECK(Stored(L"LastHint") == (c.fetches || c.checkedToday ? Today() : std::wstring(L"01012000")));
        world.CloseNormally();
    }
}

TEST_CASE("a server that never answers holds neither the start nor the close, and nothing shows later")
{
    REQUIRE(WebPort() > 0);
    // Each start has its own block, so the first world is gone, with its final write of HintShow,
    // before the second one resets the settings.
    double quiet = 0, stalled = 0;
    {
        // Side by side: a start that fetches nothing...
        HintWorld world;
        world.Serve(kHint);
        Store(L"HintShow", L"0");
        REQUIRE(world.run.Start(world.exe));
        REQUIRE(world.run.WaitForWindow() != nullptr);
        quiet = world.run.StartupMs();
        world.CloseNormally();
    }
    {
        // ...and one whose request the server takes and never answers.
        HintWorld world;
        world.Serve(kHint);
        REQUIRE(WriteAllBytes(world.root + L"popup.xml.stall", std::string("stall")));
        REQUIRE(world.run.Start(world.exe));
        REQUIRE(world.run.WaitForWindow() != nullptr);
        stalled = world.run.StartupMs();
        CHECK(world.WaitForHint(2000) == nullptr);
        // Proves that the request was really pending; without it the timings would compare two
        // starts that fetch nothing.
        CHECK(world.Requests() == std::vector<std::string>{"GET /popup.xml"});
        const DWORD before = GetTickCount();
        world.CloseNormally();
        // Well under the 10 seconds that CloseNormally allows, so a close that waits for the
        // server fails here even if it ends normally.
        CHECK(GetTickCount() - before < 3000);
    }
    MESSAGE("start-up without a fetch " << quiet << " ms, with a stalled fetch " << stalled << " ms");
    // The fixed half second absorbs noise when starts are quick: with a quiet start of 400 ms the
    // stalled one may take up to 1100 ms.
    CHECK(stalled < quiet * 1.5 + 500);
}
