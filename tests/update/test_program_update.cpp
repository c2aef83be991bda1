// The loopback build updating itself as a user sees it: a copy of the program
// in a folder of the test's own, the web server on the loopback build's
// address, the user answering the update dialog and the boxes that follow.
// ctest: SERVER loopback-web --root update-web/program
// ctest: RESOURCE_LOCK loopback-web
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
// ctest: TIMEOUT 240
#include "lib/LwApp.h"
#include "lib/LwFile.h"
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
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace UpdateTest;
using namespace XferTest;

namespace {

// Both checks use this same sentence, so a test tells their boxes apart by order and caption.
// FindBox compares the whole text, so a changed full stop in the program is enough to make Answer
// time out.
const std::wstring kNoUpdate = L"There is no update available at this time.";
const std::wstring kRestart = L"New versions are available. Please restart Vantrel to load the new games.";

std::wstring OwnVersion()
{
    // The tests carry the program's version block.
    LwLibrary::LwAppConsole app(2001, 2000, 2002);
    std::wstring version;
    app.GetFileVersion(version);
    return version;
}

// Writes 1 January of the given year as the due day: 2000 lies in the past, so the next start
// asks, and 9999 is the year that is never due. It has to run before the program starts, because
// the start reads the value.
void StoreDueDay(std::uint32_t year)
{
    LwLibrary::LwRegistry registry(L"Brindlemoor");
    registry.WriteString(L"Vantrel", VantrelUpdate::kFrequencyValue, L"20714");
    registry.WriteNumber(L"Vantrel", VantrelUpdate::kDueDayValue, VantrelUpdate::EncodeDueDay(year, 1, 1));
    registry.WriteString(L"Vantrel", L"HintShow", L"0");
}

// Carries one search through EnumWindows: process and text go in, found and caption come out. text
// points at the caller's string, which must live as long as the search, and found stays null until
// a box matches.
struct BoxSearch {
    DWORD process;
    const std::wstring* text;
    HWND found;
    std::wstring caption;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter)
{
    auto& s = *reinterpret_cast<BoxSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t type[16] = {};
    GetClassNameW(window, type, 16);
    // A standard message box keeps its text in a control with the ID 0xFFFF. Progress dialogs
    // share the class #32770 but have no such control, so this lookup is what tells the two apart.
    HWND message = GetDlgItem(window, 0xFFFF);
    if (owner != s.process || !IsWindowVisible(window) || std::wstring(type) != L"#32770" || !message)
        return TRUE;
    wchar_t body[512] = {};
    GetWindowTextW(message, body, 512);
    if (*s.text != body)
        return TRUE;
    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    s.caption = caption;
    s.found = window;
    return FALSE;
}

// The program copied into a folder of its own (the module check writes
// there, never into the build tree), the web folder emptied, the due day in
// the past and the data folder without earlier downloads.
struct ProgramWorld {
    // root comes from emptying the web folder, so a case that serves no version file gets none
    // left by the case before. exe is built from folder, which is declared first and therefore
    // already exists.
    ProgramWorld() : root(FreshWebRoot(L"program")), exe(folder / L"Vantrel.exe")
    {
        REQUIRE(CopyTo(BuildPath(L"loopback\\Vantrel.exe"), exe));
        StoreDueDay(2000);
        data = UserDataFolder();
        // A marker left by an earlier run would pass for a setup program that ran, and a left
        // download for one that was not removed, so both go before the start.
        for (const wchar_t* name : {L"vantrel.ver", L"vantrelsetup.exe", L"vantrelsetup.exe.ran",
                                    L"vantrelsetup.exe.lwxfer"})
            DeleteFileW((data + name).c_str());
        DeleteFileW(OptionsPath().c_str());
        // Taken last: Requests counts from here, so entries that earlier cases left in the
        // server's log do not show up in this one's list.
        mark = RequestLog().size();
    }
    // Runs after a failed REQUIRE too, when the program may still be open. It is ended first,
    // before the members and with them its folder are destroyed; the due day then goes to 9999 so
    // that a later start in this prefix does not ask.
    ~ProgramWorld()
    {
        if (run.IsRunning())
            run.Kill();
        StoreDueDay(9999);
        DeleteFileW(OptionsPath().c_str());
    }
    std::vector<std::string> Requests() const { return RequestsSince(mark); }
    void ServeVersion(const std::wstring& version) { REQUIRE(WriteXml(root + L"vantrel.ver", VersionFile(version))); }
    // An empty signature leaves the .sig file out. The program still asks for it, so the request
    // appears in the log although nothing can be delivered.
    void ServeSetup(const wchar_t* setup, const wchar_t* signature)
    {
        REQUIRE(CopyTo(SignedFile(setup), root + L"vantrelsetup.exe"));
        if (*signature)
            REQUIRE(CopyTo(SignedFile(signature), root + L"vantrelsetup.exe.sig"));
    }
    // The update dialog comes first: OK with "Yes" (the default).
    void AgreeToCheck()
    {
        HWND dialog = WaitForWindowOf(run, L"Vantrel Auto-Update", L"#32770", 15000);
        REQUIRE(dialog != nullptr);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        CHECK(WaitGone(dialog, 5000));
    }
    // Presses OK on the program's message box with this text, which may come
    // after progress dialogs (dialogs too, but with no message text).
    bool Answer(const std::wstring& text, ProgramRun::MessageBoxSeen* seen)
    {
        BoxSearch search{run.ProcessId(), &text, nullptr, L""};
        const DWORD start = GetTickCount();
        // Looks again every 25 ms for up to 20 seconds and stops early when the program has ended.
        // The unsigned subtraction stays right when the tick count wraps to zero.
        while (!search.found && run.IsRunning() && GetTickCount() - start < 20000) {
            EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                Sleep(25);
        }
        // Filled on failure too, so that CHECK_MESSAGE can print "(none)" in place of an expected
        // text that never came.
        if (seen) {
            seen->window = search.found;
            seen->caption = search.caption;
            seen->text = search.found ? text : L"(none)";
        }
        if (!search.found)
            return false;
        PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(search.found, IDOK)));
        // Waiting for the box to go matters when the next box has the same text: a second Answer
        // would otherwise find this one again.
        return WaitGone(search.found, 5000);
    }
    void CloseNormally()
    {
        DWORD code = 99;
        CHECK(run.Close(10000, &code));
        CHECK(code == 0);
    }

    // Members are built in this order and destroyed in reverse: exe needs folder, and run goes
    // before the folder its program was started from.
    TempFolder folder;
    std::wstring root, exe, data;
    ProgramRun run;
    std::size_t mark = 0;
};

bool PumpUntilFile(const std::wstring& path)
{
    return PumpUntil([&] { return !ReadAllBytes(path).empty(); }, 15000);
}

// std::sort goes by code unit, so capitals come before small letters: Vantrel.exe,
// VantrelGames1.dll, dlls.ver. Expected lists have to be written in that order.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_CASE("start-up with the check due: Yes fetches the version file; only a higher, signed setup program runs")
{
    REQUIRE(WebPort() > 0);
    const std::wstring own = OwnVersion();
    REQUIRE(own.size() >= 7);
    const std::wstring higher = L"99.0.0.0";
    // When no setup program runs, the module check follows and asks for its list, so dlls.ver ends
    // both lists. The signed case stops after the .sig because the program ends there.
    const std::vector<std::string> checked = {"GET /vantrel.ver", "GET /download/dlls.ver"};
    const std::vector<std::string> fetched = {"GET /vantrel.ver", "GET /vantrelsetup.exe", "GET /vantrelsetup.exe.sig",
                                              "GET /download/dlls.ver"};
    struct Case {
        const char* name;
        std::wstring version; // "" no version file
        const wchar_t* setup;
        const wchar_t* signature;
        bool runs;
        std::vector<std::string> requests;
    };
    // The three refused higher versions are fetched in full before they are refused: the signature
    // can be judged only against the complete file.
    const Case cases[] = {
        {"equal", own, L"setup.exe", L"setup.exe.sig", false, checked},
        {"lower", L"0.9.0.0", L"setup.exe", L"setup.exe.sig", false, checked},
        {"no version file", L"", L"setup.exe", L"setup.exe.sig", false, checked},
        {"higher and signed", higher, L"setup.exe", L"setup.exe.sig", true, {"GET /vantrel.ver", "GET /vantrelsetup.exe",
                                                                            "GET /vantrelsetup.exe.sig"}},
        {"higher, tampered", higher, L"setup-tampered.exe", L"setup.exe.sig", false, fetched},
        {"higher, unsigned", higher, L"setup.exe", L"", false, fetched},
        {"higher, signed with another key", higher, L"setup.exe", L"setup-other.exe.sig", false, fetched},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        ProgramWorld world;
        if (!c.version.empty())
            world.ServeVersion(c.version);
        world.ServeSetup(c.setup, c.signature);
        REQUIRE(world.run.Start(world.exe));
        world.AgreeToCheck();
        const std::wstring marker = world.data + L"vantrelsetup.exe.ran";
        if (c.runs) {
            // The setup program runs and the program ends without its window.
            DWORD code = 0;
            CHECK(world.run.WaitForExit(20000, &code));
            CHECK(world.run.WaitForWindow(L"Vantrel", 500) == nullptr);
            // The setup program is a process of its own and may write its marker after the program
            // has ended, so this waits for it.
            CHECK(PumpUntilFile(marker));
        } else {
            // Quietly at start-up: the only box is the module check's.
            ProgramRun::MessageBoxSeen seen;
            CHECK_MESSAGE(world.Answer(kNoUpdate, &seen), seen.text);
            CHECK(world.run.WaitForWindow() != nullptr);
            CHECK(GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES);
            // A setup program that failed its check is gone.
            CHECK(GetFileAttributesW((world.data + L"vantrelsetup.exe").c_str()) == INVALID_FILE_ATTRIBUTES);
            world.CloseNormally();
        }
        CHECK(world.Requests() == c.requests);
        // Nothing but the program itself in its folder (no list was served).
        CHECK(ListFolder(world.folder.Path()) == std::vector<std::wstring>{L"Vantrel.exe"});
    }
}

TEST_CASE("F10 checks whatever is stored; a failed check says so; Cancel during the setup download starts nothing")
{
    REQUIRE(WebPort() > 0);
    {
        ProgramWorld world;
        StoreDueDay(9999);
        world.ServeVersion(L"99.0.0.0");
        world.ServeSetup(L"setup-tampered.exe", L"setup.exe.sig");
        REQUIRE(world.run.Start(world.exe));
        REQUIRE(world.run.WaitForWindow() != nullptr);
        // Never due: nothing was fetched at the start.
        CHECK(world.Requests().empty());
        world.run.PostCommand(1305);
        world.AgreeToCheck();
        ProgramRun::MessageBoxSeen seen;
        CHECK_MESSAGE(world.Answer(kNoUpdate, &seen), seen.text); // the program check's
        CHECK(seen.caption == L"Automatic Update");
        CHECK_MESSAGE(world.Answer(kNoUpdate, &seen), seen.text); // the module check's
        CHECK(world.Requests() == std::vector<std::string>{"GET /vantrel.ver", "GET /vantrelsetup.exe",
                                                           "GET /vantrelsetup.exe.sig", "GET /download/dlls.ver"});
        world.CloseNormally();
    }
    {
        ProgramWorld world;
        world.ServeVersion(L"99.0.0.0");
        // Correctly signed and higher, so it would run if the download finished: only Cancel can
        // keep the marker away.
        world.ServeSetup(L"setup.exe", L"setup.exe.sig");
        // The setup program comes in ten parts, a second apart.
        REQUIRE(WriteAllBytes(world.root + L"vantrelsetup.exe.slow", std::string("10 1000")));
        REQUIRE(world.run.Start(world.exe));
        world.AgreeToCheck();
        HWND progress = WaitForWindowOf(world.run, L"Vantrel", L"#32770", 15000);
        REQUIRE(progress != nullptr);
        HWND bar = GetDlgItem(progress, 20304);
        REQUIRE(bar != nullptr);
        // Once the first part has come, the user clicks Cancel.
        CHECK(PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) > 38; }, 15000));
        PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
        // The program goes on: the module check, then the table.
        ProgramRun::MessageBoxSeen seen;
        CHECK_MESSAGE(world.Answer(kNoUpdate, &seen), seen.text);
        CHECK(world.run.WaitForWindow() != nullptr);
        CHECK(GetFileAttributesW((world.data + L"vantrelsetup.exe.ran").c_str()) == INVALID_FILE_ATTRIBUTES);
        CHECK(GetFileAttributesW((world.data + L"vantrelsetup.exe").c_str()) == INVALID_FILE_ATTRIBUTES);
        world.CloseNormally();
    }
}

TEST_CASE("the module check puts only the product's signed modules beside the program and asks for a restart")
{
    REQUIRE(WebPort() > 0);
    ProgramWorld world;
    // The program's own version, so the program check stops at vantrel.ver and the download
    // requests below come from the module check alone.
    world.ServeVersion(OwnVersion());
    REQUIRE(WriteXml(world.root + L"download\\dlls.ver",
                     ModuleList({{L"VantrelGames1.dll", L"1.1.0.0"},
                                 {L"..\\VantrelGames3.dll", L""},
                                 {L"winscard.dll", L""},
                                 {L"Vantrel.exe", L""},
                                 {L"VantrelGames1.dll.", L""},
                                 {L"VantrelGames2.dll", L""}})));
    REQUIRE(Serve(world.root, L"VantrelGames1.dll", L"games-1.1.dll", L"games-1.1.dll.sig"));
    REQUIRE(Serve(world.root, L"VantrelGames2.dll", L"games-1.1-tampered.dll", L"games-1.1.dll.sig"));
    // Served with a valid signature, as is Vantrel.exe below, so that only the rule about names
    // can keep them out.
    REQUIRE(Serve(world.root, L"winscard.dll", L"games-1.1.dll", L"games-1.1.dll.sig"));
    REQUIRE(Serve(world.root, L"Vantrel.exe", L"games-1.1.dll", L"games-1.1.dll.sig"));
    const std::vector<std::uint8_t> program = ReadAllBytes(world.exe);
    REQUIRE(world.run.Start(world.exe));
    world.AgreeToCheck();
    ProgramRun::MessageBoxSeen seen;
    CHECK_MESSAGE(world.Answer(kRestart, &seen), seen.text);
    CHECK(seen.caption == L"Vantrel");
    CHECK(world.run.WaitForWindow() != nullptr);
    world.CloseNormally();
    // Refused names do not appear at all: they are turned down before anything is fetched.
    // VantrelGames2.dll is fetched with its signature and turned down after that.
    CHECK(world.Requests() == std::vector<std::string>{"GET /vantrel.ver", "GET /download/dlls.ver",
                                                       "GET /download/VantrelGames1.dll",
                                                       "GET /download/VantrelGames1.dll.sig",
                                                       "GET /download/VantrelGames2.dll",
                                                       "GET /download/VantrelGames2.dll.sig"});
    // File by file.
    CHECK(Sorted(ListFolder(world.folder.Path())) ==
          std::vector<std::wstring>{L"Vantrel.exe", L"VantrelGames1.dll", L"dlls.ver"});
    CHECK(ReadAllBytes(world.exe) == program);
    CHECK(ReadAllBytes(world.folder / L"VantrelGames1.dll") == ReadAllBytes(SignedFile(L"games-1.1.dll")));
}
