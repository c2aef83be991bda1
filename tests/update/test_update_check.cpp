// The program and module checks against the web server, answered as the
// user would: which files are fetched, what is run, what lands in the
// program's folder and what the user is told. The registry values are the
// program's own, in the web tests' prefix.
// ctest: SERVER web --root update-web/check
// ctest: RESOURCE_LOCK loopback-web
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
// ctest: TIMEOUT 200
#include "online/Updater.h"

#include "dialogs/DialogScript.h"
#include "lib/LwApp.h"
#include "lib/LwColorText.h"
#include "lib/LwRegistry.h"
#include "online/LwProgressDialog.h"
#include "online/UpdateSchedule.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "update/UpdateTest.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VantrelUpdate;
using namespace TestSupport;
using namespace UpdateTest;
using namespace XferTest;

namespace {

const std::wstring kNoUpdate = L"There is no update available at this time.";
const std::wstring kRestart = L"New versions are available. Please restart Vantrel to load the new games.";

// Removes only the two values of the schedule, so other settings under the key stay. If the key
// does not exist there is nothing to do, and a value that is missing is no error, as the result of
// RegDeleteValueW is not looked at.
void ClearRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlemoor\\Vantrel", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        for (const wchar_t* name : {kFrequencyValue, kDueDayValue})
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

std::wstring Stored(const wchar_t* name)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    std::wstring out;
    return registry.ReadString(L"Vantrel", name, out) ? out : L"(none)";
}

void Store(const wchar_t* name, const std::wstring& value)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    REQUIRE(registry.WriteString(L"Vantrel", name, value.c_str()));
}

// One check's world: a main window, the web folder, the data and program
// folders, the registry cleared, and the day fixed at 17 March 2031.
struct World {
    World() : root(FreshWebRoot(L"check"))
    {
        ClearRegistry();
        places.webFolder = WebUrl(L"/");
        places.dataFolder = data.Path();
        places.programFolder = program.Path();
        places.ownVersion = L"1.0.0.1";
        places.key = TestKey();
    }
    ~World() { ClearRegistry(); }

    // Call it after the files are in place and after any change to places, such as clearing the
    // key, because the Updater gets places here. The fixed day makes the stored due days
    // predictable, and mark cuts off the requests of earlier worlds.
    Updater& Make()
    {
        updater = std::make_unique<Updater>(app, places);
        updater->SetToday(2031, 3, 17);
        mark = RequestLog().size();
        return *updater;
    }
    std::vector<std::string> Requests() const { return RequestsSince(mark); }
    std::wstring Marker() const { return data / L"vantrelsetup.exe.ran"; }

    // The order counts: app is given the handle of main, and updater, built later from app and
    // places, is destroyed before both.
    TestWindow main{640, 480, false, L"Vantrel"};
    LwLibrary::LwAppWindows app{2001, 2000, 2002, main.Get()};
    std::wstring root;
    TempFolder data, program;
    UpdatePlaces places;
    std::unique_ptr<Updater> updater;
    std::size_t mark = 0;
};

// Clicks Cancel once the progress bar has passed `position`.
class CancelAfter {
public:
    // The hook covers only the calling thread, so the progress dialog has to run on the thread
    // that creates this object. A message that comes before Current() is set finds null and is
    // just passed on.
    explicit CancelAfter(int position)
        : position_(position), hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, &Hook, nullptr, GetCurrentThreadId()))
    {
        Current() = this;
    }
    ~CancelAfter()
    {
        UnhookWindowsHookEx(hook_);
        Current() = nullptr;
    }
    bool clicked = false;

private:
    // A hook procedure has no parameter for an object of its own, so the active one is kept here,
    // one for each thread. A second CancelAfter on the same thread would take the first one's
    // place.
    static CancelAfter*& Current()
    {
        static thread_local CancelAfter* current = nullptr;
        return current;
    }
    // WH_CALLWNDPROCRET calls this after the window has handled a sent message. By then the bar
    // has its new position, so PBM_GETPOS gives the value the user would see. With a position of
    // 39 the click comes at 40 or above; at 39 nothing happens.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        CancelAfter* self = Current();
        if (code == HC_ACTION && self && call && call->message == LwLibrary::WM_PROGRESS_SETPOS && !self->clicked &&
            static_cast<int>(SendDlgItemMessageW(call->hwnd, LwLibrary::kProgressBarId, PBM_GETPOS, 0, 0)) >
                self->position_) {
            // Set before the click: handling IDCANCEL may send further messages through this same
            // hook, and the flag keeps them from clicking again.
            self->clicked = true;
            SendMessageW(call->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(call->hwnd, IDCANCEL)));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    int position_;
    HHOOK hook_;
};

// Takes the place of CreateThread and fails as it would for lack of memory: null, with the reason
// in the last error.
HANDLE WINAPI NoThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Clicks Cancel when the text line first names the second module.
int g_secondModuleTexts = 0;
// The tests in the condition stand in this order for a reason: the counter goes up only when the
// progress text has just become VantrelGames2.dll. The first time clicks Cancel; later times are
// only counted, and the test demands a count of 1, so after Cancel the name must not be set again.
LRESULT CALLBACK CancelAtSecondModule(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call && call->message == WM_SETTEXT &&
        GetDlgCtrlID(call->hwnd) == LwLibrary::kProgressTextId && WindowText(call->hwnd) == L"VantrelGames2.dll" &&
        ++g_secondModuleTexts == 1) {
        HWND dialog = GetParent(call->hwnd);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Until the file is there and written (its writer closes it at once).
bool WaitForFile(const std::wstring& path, DWORD ms)
{
    return PumpUntil([&] { return !ReadAllBytes(path).empty(); }, ms);
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_CASE("the program check: only a higher version with a good signature is fetched, run and ends the program")
{
    REQUIRE(WebPort() > 0);
    const std::vector<std::string> versionOnly = {"GET /vantrel.ver"};
    const std::vector<std::string> all = {"GET /vantrel.ver", "GET /vantrelsetup.exe", "GET /vantrelsetup.exe.sig"};
    const std::vector<std::string> noSignature = {"GET /vantrel.ver", "GET /vantrelsetup.exe"};
    struct Case {
        const char* name;
        const wchar_t* versionText;  // null: no version file at all (404)
        const wchar_t* setup;        // the setup program served
        const wchar_t* signature;    // its signature ("": none)
        bool withKey;
        bool runs;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"equal", L"<Version>1.0.0.1</Version>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"lower", L"<Version>1.0.0.0</Version>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"lower by its major number", L"<Version>0.9.9.9</Version>", L"setup.exe", L"setup.exe.sig", true, false,
         versionOnly},
        {"no Version element", L"<Vantrel></Vantrel>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"an empty Version", L"<Version></Version>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"three numbers", L"<Version>1.0.2</Version>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"not numbers", L"<Version>newest</Version>", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"a damaged last Version", L"<Version>2.0.0.0</Version><Version>2.0.0.0", L"setup.exe", L"setup.exe.sig",
         true, false, versionOnly},
        {"an empty version file", L"", L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"no version file", nullptr, L"setup.exe", L"setup.exe.sig", true, false, versionOnly},
        {"the last Version counts", L"<Version>9.0.0.0</Version><version>1.0.0.1</version>", L"setup.exe",
         L"setup.exe.sig", true, false, versionOnly},
        {"higher, signed", L"<Version>1.0.0.2</Version>", L"setup.exe", L"setup.exe.sig", true, true, all},
        {"higher by its minor number, upper-case name",
         L"<VERSION> 1.1.0.0 </VERSION>", L"setup.exe", L"setup.exe.sig", true, true, all},
        {"higher, tampered", L"<Version>1.0.0.2</Version>", L"setup-tampered.exe", L"setup.exe.sig", true, false, all},
        {"higher, unsigned", L"<Version>1.0.0.2</Version>", L"setup.exe", L"", true, false, all},
        {"higher, signed with another key", L"<Version>1.0.0.2</Version>", L"setup.exe", L"setup-other.exe.sig",
         true, false, all},
        {"higher, signed, no key in the build", L"<Version>1.0.0.2</Version>", L"setup.exe", L"setup.exe.sig", false,
         false, all},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        World world;
        if (!c.withKey)
            world.places.key.clear();
        // Null and "" differ: null writes no file and the server has nothing to give, while ""
        // writes a file without content. Both end after the first request.
        if (c.versionText)
            REQUIRE(WriteXml(world.root + L"vantrel.ver", c.versionText));
        REQUIRE(CopyTo(SignedFile(c.setup), world.root + L"vantrelsetup.exe"));
        if (*c.signature)
            REQUIRE(CopyTo(SignedFile(c.signature), world.root + L"vantrelsetup.exe.sig"));
        Updater& updater = world.Make();

        // The answers are lined up before the call, since the call itself runs the dialogs and
        // returns only after the last. PressId presses a button, Leave lets a dialog end by
        // itself; their order must be the order in which the dialogs appear.
        DialogAnswerer answers;
        answers.PressId(IDOK); // "Yes" is chosen at the start
        answers.Leave();       // the progress dialog
        if (!c.runs)
            answers.PressId(IDOK);
        bool consented = false;
        const bool started = updater.CheckForProgramUpdate(consented, true, false);
        CHECK(started == c.runs);
        CHECK(consented);
        CHECK(world.Requests() == c.requests);
        CHECK(answers.UnexpectedCount() == 0);
        REQUIRE(answers.SeenDialogs().size() == (c.runs ? 2u : 3u));
        if (!c.runs) {
            CHECK(answers.SeenDialogs()[2].caption == L"Automatic Update");
            CHECK(answers.SeenDialogs()[2].text == kNoUpdate);
        }
        const std::wstring setup = world.data / L"vantrelsetup.exe";
        if (c.runs) {
            CHECK(WaitForFile(world.Marker(), 15000));
            // The marker holds UTF-16 text. Two bytes make one wchar_t, so the byte count is
            // halved for the length.
            const std::vector<std::uint8_t> line = ReadAllBytes(world.Marker());
            CHECK(std::wstring(reinterpret_cast<const wchar_t*>(line.data()), line.size() / 2).find(L"vantrelsetup.exe") !=
                  std::wstring::npos);
        } else {
            // A setup program that was started by mistake would need a moment to write its marker,
            // so the check for its absence waits 200 ms first.
            PumpFor(200);
            CHECK(GetFileAttributesW(world.Marker().c_str()) == INVALID_FILE_ATTRIBUTES);
            // A setup program that was fetched but failed its check is gone.
            if (c.requests == all || c.requests == noSignature)
                CHECK(GetFileAttributesW(setup.c_str()) == INVALID_FILE_ATTRIBUTES);
        }
        // The program's folder is never touched by the program check.
        CHECK(ListFolder(world.program.Path()).empty());
    }
}

TEST_CASE("the update dialog: Yes checks now, No postpones by the chosen period, Cancel stores nothing")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* name;
        const wchar_t* storedFrequency; // null: none
        int choose;                     // 0 Yes, else the list entry for "No, check again in"
        int button;
        bool fetches;
        std::wstring frequency, dueDay; // what is stored afterwards
    };
    // 17 March plus 7 days. The other days in the table follow the same way: 2 Weeks gives 31
    // March, a stored 1 Month gives 17 April, and Never puts in year 9999 and month 1 but keeps
    // the day, 17.
    const std::wstring inAWeek = std::to_wstring(EncodeDueDay(2031, 3, 24));
    const Case cases[] = {
        {"Yes and OK", nullptr, 0, IDOK, true, L"20714", inAWeek},
        {"Yes keeps the stored choice", L"20709", 0, IDOK, true, L"20709", std::to_wstring(EncodeDueDay(2031, 4, 17))},
        {"No, 2 Weeks", nullptr, 3, IDOK, false, L"20702", std::to_wstring(EncodeDueDay(2031, 3, 31))},
        {"No, Never", nullptr, 8, IDOK, false, L"20710", std::to_wstring(EncodeDueDay(9999, 1, 17))},
        {"a stored choice that is none of the nine", L"4711", 0, IDOK, true, L"20714", inAWeek},
        {"Cancel", L"20701", 0, IDCANCEL, false, L"20701", L"(before)"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        World world;
        REQUIRE(WriteXml(world.root + L"vantrel.ver", VersionFile(L"1.0.0.1")));
        if (c.storedFrequency)
            Store(kFrequencyValue, c.storedFrequency);
        // A day that is already past and that no choice can give, so an unchanged value after
        // Cancel cannot be mistaken for a new one.
        const std::wstring before = std::to_wstring(EncodeDueDay(2031, 3, 1));
        Store(kDueDayValue, before);
        Updater& updater = world.Make();

        DialogAnswerer answers;
        std::wstring caption, question, listed;
        // -1 is what CB_GETCURSEL gives for no selection and is expected in one case, so -2 marks
        // an action that never ran. The two flags below also start with the value that fails.
        int selected = -2;
        bool listEnabled = true, listEnabledAfter = false;
        answers.Act(
            [&](HWND dialog) {
                caption = WindowText(dialog);
                question = WindowText(GetDlgItem(dialog, 20713));
                HWND list = GetDlgItem(dialog, 20716);
                listEnabled = IsWindowEnabled(list) != FALSE;
                selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
                for (int i = 0; i < static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i) {
                    wchar_t text[64] = {};
                    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                    listed += std::wstring(text) + L"|";
                }
                if (c.choose) {
                    // CheckDlgButton changes the marks but sends no click, so both buttons are set
                    // by hand and the click on "No" is sent as a message. That message is what
                    // enables the list.
                    CheckDlgButton(dialog, 20718, BST_UNCHECKED);
                    CheckDlgButton(dialog, 20711, BST_CHECKED);
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(20711, BN_CLICKED), 0);
                    listEnabledAfter = IsWindowEnabled(list) != FALSE;
                    // CB_SETCURSEL does not notify the dialog either, so the choice takes effect
                    // only because the list is read when OK is pressed. Entry 3 is 2 Weeks, entry
                    // 8 is Never, counted from 0.
                    SendMessageW(list, CB_SETCURSEL, c.choose, 0);
                }
            },
            c.button);
        if (c.fetches) {
            answers.Leave();
            answers.PressId(IDOK);
        }
        // Starts as true so that No and Cancel have to clear it.
        bool consented = true;
        CHECK_FALSE(updater.CheckForProgramUpdate(consented, false, false));
        CHECK(consented == c.fetches);
        CHECK(answers.UnexpectedCount() == 0);
        CHECK(caption == L"Vantrel Auto-Update");
        CHECK(question == L"<body>Would you like to check for a new version of: <b>Vantrel</b>?</body>");
        CHECK(listed == L"1 Day|2 Days|1 Week|2 Weeks|1 Month|2 Months|6 Months|1 Year|Never|");
        CHECK_FALSE(listEnabled);
        if (c.choose)
            CHECK(listEnabledAfter);
        const std::wstring stored = c.storedFrequency ? c.storedFrequency : L"20714";
        // The entry the list should show at first: 1 Month is 4, 2 Months 5 and 1 Week 2, which is
        // also the choice when none is stored. For 4711 nothing is selected, yet OK stores 1 Week.
        const int expectedSelection = stored == L"20709" ? 4 : stored == L"20701" ? 5 : stored == L"20714" ? 2 : -1;
        CHECK(selected == expectedSelection);
        CHECK(world.Requests().size() == (c.fetches ? 1u : 0u));
        CHECK(Stored(kFrequencyValue) == c.frequency);
        CHECK(Stored(kDueDayValue) == (c.dueDay == L"(before)" ? before : c.dueDay));
    }
}

TEST_CASE("the automatic check asks only when it is due; the first start stores a week ahead")
{
    REQUIRE(WebPort() > 0);
    struct Case {
        const char* name;
        std::wstring dueDay; // "" none stored
        bool asks;
        std::wstring dueAfter;
    };
    const std::wstring inAWeek = std::to_wstring(EncodeDueDay(2031, 3, 24));
    // Being due means today or earlier: the 16th and the 17th ask, the 18th does not. After the
    // question the day moves to the 24th; without a question a stored day stays as it is, and only
    // a missing one is filled in.
    const Case cases[] = {
        {"the first start", L"", false, inAWeek},
        {"due yesterday", std::to_wstring(EncodeDueDay(2031, 3, 16)), true, inAWeek},
        {"due today", std::to_wstring(EncodeDueDay(2031, 3, 17)), true, inAWeek},
        {"due tomorrow", std::to_wstring(EncodeDueDay(2031, 3, 18)), false, std::to_wstring(EncodeDueDay(2031, 3, 18))},
        {"never", std::to_wstring(EncodeDueDay(9999, 1, 1)), false, std::to_wstring(EncodeDueDay(9999, 1, 1))},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        World world;
        REQUIRE(WriteXml(world.root + L"vantrel.ver", VersionFile(L"1.0.0.1")));
        if (!c.dueDay.empty())
            Store(kDueDayValue, c.dueDay);
        Updater& updater = world.Make();
        DialogAnswerer answers;
        // One agreed check shows four dialogs: the question, the progress of the program check,
        // that of the module check, and the box. If it is not due, an unexpected dialog would be
        // counted, because nothing is lined up to answer it.
        if (c.asks) {
            answers.PressId(IDOK);
            answers.Leave();
            answers.Leave(); // the module check's progress dialog
            answers.PressId(IDOK);
        }
        // At start-up: quiet, so an equal version shows nothing, and the
        // module check follows (the list is missing: nothing installed).
        CHECK_FALSE(updater.CheckForUpdates(false, true));
        CHECK(answers.UnexpectedCount() == 0);
        REQUIRE(answers.SeenDialogs().size() == (c.asks ? 4u : 0u));
        if (c.asks)
            CHECK(answers.SeenDialogs()[3].text == kNoUpdate);
        CHECK(world.Requests() == (c.asks ? std::vector<std::string>{"GET /vantrel.ver", "GET /download/dlls.ver"}
                                          : std::vector<std::string>{}));
        CHECK(Stored(kDueDayValue) == c.dueAfter);
    }
    // The menu command checks whatever is stored.
    World world;
    // Stored as never due, and still the menu command asks. Cancel then ends the whole check: no
    // request, no box and no module check.
    Store(kDueDayValue, std::to_wstring(EncodeDueDay(9999, 1, 1)));
    Updater& updater = world.Make();
    DialogAnswerer answers;
    answers.PressId(IDCANCEL);
    CHECK_FALSE(updater.CheckForUpdates(true, false));
    CHECK(answers.SeenDialogs().size() == 1u);
    CHECK(world.Requests().empty());
}

TEST_CASE("Cancel during the setup download, or a worker that cannot start, starts nothing")
{
    REQUIRE(WebPort() > 0);
    {
        World world;
        REQUIRE(WriteXml(world.root + L"vantrel.ver", VersionFile(L"2.0.0.0")));
        // Big enough that the bar moves many times while it comes.
        std::vector<std::uint8_t> big = ReadAllBytes(SignedFile(L"setup.exe"));
        // The padding makes the signature wrong, so the setup program would be refused in any
        // case. What shows that Cancel worked is the request list, which stops before the .sig.
        big.resize(24 * 1024 * 1024, 0x5A);
        REQUIRE(WriteAllBytes(world.root + L"vantrelsetup.exe", big));
        REQUIRE(CopyTo(SignedFile(L"setup.exe.sig"), world.root + L"vantrelsetup.exe.sig"));
        Updater& updater = world.Make();
        int runs = 0;
        // Stands in for the start of the setup program and only counts, so nothing is really
        // started if the check fails.
        updater.SetProgramRunner([&](const wchar_t*) {
            ++runs;
            return 0;
        });
        CancelAfter cancel(39); // the first data of the setup program has come
        DialogAnswerer answers;
        answers.PressId(IDOK);
        answers.Leave();
        answers.PressId(IDOK);
        bool consented = false;
        CHECK_FALSE(updater.CheckForProgramUpdate(consented, true, false));
        CHECK(cancel.clicked);
        CHECK(runs == 0);
        REQUIRE(answers.SeenDialogs().size() == 3u);
        CHECK(answers.SeenDialogs().back().text == kNoUpdate);
        CHECK(world.Requests() == std::vector<std::string>{"GET /vantrel.ver", "GET /vantrelsetup.exe"});
        CHECK(GetFileAttributesW((world.data / L"vantrelsetup.exe").c_str()) == INVALID_FILE_ATTRIBUTES);
    }
    {
        World world;
        REQUIRE(WriteXml(world.root + L"vantrel.ver", VersionFile(L"2.0.0.0")));
        Updater& updater = world.Make();
        // With no worker nothing is fetched, but the user did agree, so both checks still open
        // their progress dialogs and the module check's box ends the run. The program check shows
        // none, as its box is held back by the second argument of CheckForUpdates.
        updater.SetThreadStarter(&NoThread);
        DialogAnswerer answers;
        answers.PressId(IDOK);
        answers.Leave();
        answers.Leave(); // the module check's
        answers.PressId(IDOK);
        CHECK_FALSE(updater.CheckForUpdates(true, true));
        CHECK(answers.UnexpectedCount() == 0);
        CHECK(world.Requests().empty());
    }
}

TEST_CASE("the module check installs only allowed, signed modules of a higher version, beside nothing else")
{
    REQUIRE(WebPort() > 0);
    // present and served pair a name in the program or web folder with the signed test file whose
    // bytes go there. installed is what the Updater reports, after is what is on disk; both are
    // checked, so a report that does not match the folder shows.
    struct Case {
        const char* name;
        std::vector<Entry> list;
        std::vector<std::pair<std::wstring, std::wstring>> present; // file in the program folder, signed file copied
        std::vector<std::pair<std::wstring, std::pair<std::wstring, std::wstring>>> served; // name, file, signature
        std::vector<std::wstring> installed;
        std::vector<std::string> moduleRequests; // after the list's
        std::vector<std::pair<std::wstring, std::wstring>> after; // the program folder afterwards
    };
    const auto g10 = std::make_pair(std::wstring(L"games-1.0.dll"), std::wstring(L"games-1.0.dll.sig"));
    const auto g11 = std::make_pair(std::wstring(L"games-1.1.dll"), std::wstring(L"games-1.1.dll.sig"));
    const std::vector<std::string> fetch1 = {"GET /download/VantrelGames1.dll", "GET /download/VantrelGames1.dll.sig"};
    const Case cases[] = {
        {"a new module",
         {{L"VantrelGames1.dll", L"1.1.0.0"}},
         {},
         {{L"VantrelGames1.dll", g11}},
         {L"VantrelGames1.dll"},
         fetch1,
         {{L"VantrelGames1.dll", L"games-1.1.dll"}}},
        {"an older one replaced",
         {{L"VantrelGames1.dll", L"1.1.0.0"}},
         {{L"VantrelGames1.dll", L"games-1.0.dll"}},
         {{L"VantrelGames1.dll", g11}},
         {L"VantrelGames1.dll"},
         fetch1,
         {{L"VantrelGames1.dll", L"games-1.1.dll"}}},
        {"the same version skipped",
         {{L"VantrelGames1.dll", L"1.1.0.0"}},
         {{L"VantrelGames1.dll", L"games-1.1.dll"}},
         {{L"VantrelGames1.dll", g11}},
         {},
         {},
         {{L"VantrelGames1.dll", L"games-1.1.dll"}}},
        {"a lower version skipped",
         {{L"VantrelGames1.dll", L"1.0.0.0"}},
         {{L"VantrelGames1.dll", L"games-1.1.dll"}},
         {{L"VantrelGames1.dll", g10}},
         {},
         {},
         {{L"VantrelGames1.dll", L"games-1.1.dll"}}},
        {"names that are not modules of ours",
         {{L"..\\VantrelGames1.dll", L"1.1.0.0"},
          {L"../VantrelGames1.dll", L"1.1.0.0"},
          {L"winscard.dll", L"1.1.0.0"},
          {L"version.dll", L"1.1.0.0"},
          {L"con.dll", L"1.1.0.0"},
          {L"Vantrel.exe", L"1.1.0.0"},
          {L"VantrelGames1.dll.", L"1.1.0.0"},
          {L"VantrelGames1.dll ", L"1.1.0.0"},
          {L"C:VantrelGames1.dll", L"1.1.0.0"},
          {L"download\\VantrelGames1.dll", L"1.1.0.0"},
          {L"Vantrel.dll", L"1.1.0.0"},
          {L"VantrelGames1.dll::$DATA", L"1.1.0.0"},
          {L"VantrelGames*.dll", L"1.1.0.0"}},
         {},
         {{L"VantrelGames1.dll", g11}, {L"winscard.dll", g11}, {L"Vantrel.exe", g11}},
         {},
         {},
         {}},
        {"the name's case is the product's choice",
         {{L"VANTRELGAMES2.DLL", L"1.1.0.0"}},
         {},
         {{L"VANTRELGAMES2.DLL", g11}},
         {L"VANTRELGAMES2.DLL"},
         {"GET /download/VANTRELGAMES2.DLL", "GET /download/VANTRELGAMES2.DLL.sig"},
         {{L"VANTRELGAMES2.DLL", L"games-1.1.dll"}}},
        {"a second Update with only a Filename takes the first one's Version",
         {{L"VantrelGames1.dll", L"1.1.0.0"}, {L"VantrelGames2.dll", L""}},
         {},
         {{L"VantrelGames1.dll", g11}, {L"VantrelGames2.dll", g11}},
         {L"VantrelGames1.dll", L"VantrelGames2.dll"},
         {"GET /download/VantrelGames1.dll", "GET /download/VantrelGames1.dll.sig", "GET /download/VantrelGames2.dll",
          "GET /download/VantrelGames2.dll.sig"},
         {{L"VantrelGames1.dll", L"games-1.1.dll"}, {L"VantrelGames2.dll", L"games-1.1.dll"}}},
        {"unsigned", {{L"VantrelGames1.dll", L"1.1.0.0"}}, {{L"VantrelGames1.dll", L"games-1.0.dll"}},
         {{L"VantrelGames1.dll", {L"games-1.1.dll", L""}}}, {}, fetch1, {{L"VantrelGames1.dll", L"games-1.0.dll"}}},
        {"tampered", {{L"VantrelGames1.dll", L"1.1.0.0"}}, {{L"VantrelGames1.dll", L"games-1.0.dll"}},
         {{L"VantrelGames1.dll", {L"games-1.1-tampered.dll", L"games-1.1.dll.sig"}}}, {}, fetch1,
         {{L"VantrelGames1.dll", L"games-1.0.dll"}}},
        {"signed with another key", {{L"VantrelGames1.dll", L"1.1.0.0"}}, {},
         {{L"VantrelGames1.dll", {L"games-1.1.dll", L"games-1.1-other.dll.sig"}}}, {}, fetch1, {}},
        {"signed, but not the listed version", {{L"VantrelGames1.dll", L"1.2.0.0"}},
         {{L"VantrelGames1.dll", L"games-1.0.dll"}}, {{L"VantrelGames1.dll", g11}}, {}, fetch1,
         {{L"VantrelGames1.dll", L"games-1.0.dll"}}},
        {"a listed version that is no version", {{L"VantrelGames1.dll", L"latest"}}, {},
         {{L"VantrelGames1.dll", g11}}, {}, {}, {}},
        {"missing on the web folder", {{L"VantrelGames1.dll", L"1.1.0.0"}}, {}, {}, {},
         {"GET /download/VantrelGames1.dll"}, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        World world;
        REQUIRE(WriteXml(world.root + L"download\\dlls.ver", ModuleList(c.list)));
        for (const auto& [name, file] : c.present)
            REQUIRE(CopyTo(SignedFile(file), world.program / name));
        for (const auto& [name, files] : c.served)
            REQUIRE(Serve(world.root, name, files.first, files.second));
        Updater& updater = world.Make();
        DialogAnswerer answers;
        answers.Leave();
        answers.PressId(IDOK);
        // Gives true exactly when something was installed. Then it shows no box of its own, so
        // only the progress dialog is seen; the restart box belongs to CheckForUpdates.
        CHECK(updater.CheckGameModules() == !c.installed.empty());
        CHECK(updater.InstalledModules() == c.installed);
        CHECK(answers.UnexpectedCount() == 0);
        REQUIRE(answers.SeenDialogs().size() == (c.installed.empty() ? 2u : 1u));
        if (c.installed.empty())
            CHECK(answers.SeenDialogs().back().text == kNoUpdate);
        std::vector<std::string> expected = {"GET /download/dlls.ver"};
        expected.insert(expected.end(), c.moduleRequests.begin(), c.moduleRequests.end());
        CHECK(world.Requests() == expected);
        // File by file: the list, and the modules as expected, nothing else.
        std::vector<std::wstring> names = {L"dlls.ver"};
        for (const auto& [name, file] : c.after) {
            names.push_back(name);
            CHECK(ReadAllBytes(world.program / name) == ReadAllBytes(SignedFile(file)));
        }
        CHECK(Sorted(ListFolder(world.program.Path())) == Sorted(names));
    }
}

TEST_CASE("after the user agreed, installed modules ask for a restart, even when the check was cancelled")
{
    REQUIRE(WebPort() > 0);
    World world;
    REQUIRE(WriteXml(world.root + L"vantrel.ver", VersionFile(L"1.0.0.1")));
    REQUIRE(WriteXml(world.root + L"download\\dlls.ver",
                     ModuleList({{L"VantrelGames1.dll", L"1.1.0.0"}, {L"VantrelGames2.dll", L"1.1.0.0"}})));
    REQUIRE(Serve(world.root, L"VantrelGames1.dll", L"games-1.1.dll", L"games-1.1.dll.sig"));
    REQUIRE(Serve(world.root, L"VantrelGames2.dll", L"games-1.1.dll", L"games-1.1.dll.sig"));
    Updater& updater = world.Make();
    DialogAnswerer answers;
    answers.PressId(IDOK);
    answers.Leave();
    answers.Leave();
    answers.PressId(IDOK);
    // Cancel while the second module is being fetched: the first stays.
    g_secondModuleTexts = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &CancelAtSecondModule, nullptr, GetCurrentThreadId());
    // False although a module was installed: the restart is only asked for, not carried out.
    CHECK_FALSE(updater.CheckForUpdates(true, true));
    UnhookWindowsHookEx(hook);
    CHECK(g_secondModuleTexts == 1);
    // The second was cut off, so it is neither reported nor on disk; the first is complete and is
    // not taken back.
    CHECK(updater.InstalledModules() == std::vector<std::wstring>{L"VantrelGames1.dll"});
    REQUIRE(answers.SeenDialogs().size() == 4u);
    CHECK(answers.SeenDialogs()[3].caption == L"Vantrel");
    CHECK(answers.SeenDialogs()[3].text == kRestart);
    CHECK(Sorted(ListFolder(world.program.Path())) == std::vector<std::wstring>{L"VantrelGames1.dll", L"dlls.ver"});
}

TEST_CASE("the update dialog as the user sees it: centred, the question with the name in bold, nothing clipped")
{
    World world;
    ShowWindow(world.main.Get(), SW_SHOW);
    LwLibrary::LwAppWindows& app = world.app;
    // Set before the Updater is built. Make is not used, as no request is expected and the day
    // plays no part: the dialog is left with Cancel before any download.
    world.places.webFolder = L"http://127.0.0.1:1/";
    Updater updater(app, world.places);
    DialogAnswerer answers;
    RECT dialogRect{}, owner{}, client{};
    std::vector<RECT> controls;
    LONG_PTR questionProc = 0, plainProc = 0;
    DialogTest::DialogScript script(
        answers,
        [&](HWND dialog) {
            GetWindowRect(dialog, &dialogRect);
            GetWindowRect(world.main.Get(), &owner);
            GetClientRect(dialog, &client);
            // Measured while the dialog is open, checked after it has closed, when its windows no
            // longer exist. The order of the IDs fixes the indexes used below: 2 is "No, check
            // again in", 3 its list.
            for (int id : {20713, 20718, 20711, 20716, IDOK, IDCANCEL}) {
                RECT r{};
                GetWindowRect(GetDlgItem(dialog, id), &r);
                // GetWindowRect gives screen coordinates. Mapping both corners into the dialog
                // makes them comparable with its client area, which starts at 0, 0.
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
                controls.push_back(r);
            }
            // The window procedure shows which code handles the control. The "Yes" button serves
            // as a counterexample: if both had the same one, the check would say nothing about the
            // question.
            questionProc = GetWindowLongPtrW(GetDlgItem(dialog, 20713), GWLP_WNDPROC);
            plainProc = GetWindowLongPtrW(GetDlgItem(dialog, 20718), GWLP_WNDPROC);
            TakeScreenshot("update_dialog");
        },
        IDCANCEL);
    bool consented = true;
    CHECK_FALSE(updater.CheckForProgramUpdate(consented, true, false));
    CHECK_FALSE(consented);
    CHECK(questionProc == reinterpret_cast<LONG_PTR>(&LwLibrary::LwColorText::WindowProc));
    CHECK(questionProc != plainProc);
    const int dx = (dialogRect.left + dialogRect.right) / 2 - (owner.left + owner.right) / 2;
    const int dy = (dialogRect.top + dialogRect.bottom) / 2 - (owner.top + owner.bottom) / 2;
    // Halving whole numbers can lose half a pixel on each side, for example 301 / 2 = 150, so a
    // difference of 1 still counts as centred.
    CHECK(std::abs(dx) <= 1);
    CHECK(std::abs(dy) <= 1);
    REQUIRE(controls.size() == 6u);
    for (const RECT& r : controls) {
        CHECK(r.left >= 0);
        CHECK(r.right <= client.right);
        CHECK(r.bottom <= client.bottom);
    }
    // "No, check again in" ends before its list begins, on the same line.
    CHECK(controls[2].right <= controls[3].left);
    // Compares the middle of the label with a point 11 pixels below the list's top. A label from
    // 100 to 116 has its middle at 108; with the list's top at 97 the difference is 0, and up to 4
    // pixels are allowed.
    CHECK(std::abs((controls[2].top + controls[2].bottom) / 2 - (controls[3].top + 11)) <= 4);
}
