// ctest: RESOURCE_LOCK appdata
// The application object inside this test program, with a stand-in for the
// online part: failed start-ups, the calls the shell makes into online play,
// and the menus and toolbar following the online state.
#include <doctest/doctest.h>

#include "app/MainWindow.h"
#include "app/VantrelApp.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// What the shell asked of the online part.
struct OnlineLog {
    // This mixes what the fake records with two answers the tests give it: updateAnswer and
    // hasLogin are read by FakeOnline, the rest is written by it. The counters start at zero, so a
    // check for 0 proves that no call came.
    int updateChecks = 0;
    bool lastManual = false;
    bool lastAtStart = false;
    bool updateAnswer = false;
    std::wstring login;
    std::wstring password;
    bool hasLogin = false;
    int hints = 0;
    int connections = 0;
    int socketMessages = 0;
    std::vector<WORD> commands;
    int lobbyPaints = 0;
    int lobbyLayouts = 0;
    std::vector<POINT> lobbyClicks;
    // CLR_INVALID is no drawable colour, so a later match with a real one can only come from a
    // call to SetLobbyTextColour.
    COLORREF lobbyColour = CLR_INVALID;
};

// It keeps nothing itself and writes to a log it only refers to, so a test can still read the log
// after the object is gone. The log must outlive it.
class FakeOnline : public OnlinePlay {
public:
    explicit FakeOnline(OnlineLog& log) : log_(log) {}
    bool CheckForUpdates(bool manual, bool atStart) override
    {
        ++log_.updateChecks;
        log_.lastManual = manual;
        log_.lastAtStart = atStart;
        // True stands for a setup program having been started: window creation then fails, or an
        // open main window closes.
        return log_.updateAnswer;
    }
    void SetLogin(const std::wstring& login, const std::wstring& password) override
    {
        log_.login = login;
        log_.password = password;
    }
    bool HasLogin() const override { return log_.hasLogin; }
    void ShowDailyHint() override { ++log_.hints; }
    void NewConnection() override { ++log_.connections; }
    LRESULT OnSocketMessage() override
    {
        ++log_.socketMessages;
        return 0;
    }
    void OnCommand(WORD id) override { log_.commands.push_back(id); }
    void PaintLobby(HDC, const RECT&) override { ++log_.lobbyPaints; }
    void LayoutLobby(const RECT&, int) override { ++log_.lobbyLayouts; }
    void ClickLobby(int x, int y) override { log_.lobbyClicks.push_back(POINT{x, y}); }
    void DrawButton(const DRAWITEMSTRUCT&) override {}
    void SetLobbyTextColour(COLORREF colour) override { log_.lobbyColour = colour; }

private:
    OnlineLog& log_;
};

// It has the signature of an online maker but never returns one, so the exception leaves from
// inside the start-up code that called it.
std::unique_ptr<OnlinePlay> MakeThrowing(VantrelApp&)
{
    throw std::bad_alloc();
}

// The order of use is: construct, which deletes any options file; plant a file if the test needs
// one; then Open. The destructor closes the window in its body, before log is destroyed, so the
// fake's reference holds to the end.
struct AppFixture {
    OnlineLog log;
    VantrelStartup startup;
    HWND window = nullptr;

    AppFixture()
    {
        DeleteFileW(OptionsPath().c_str());
        // The fixture is built anew for each test and each subcase, but a window class can be
        // registered only once in a process; the static keeps the first result.
        static const bool registered = RegisterMainWindowClass(GetModuleHandleW(nullptr));
        REQUIRE(registered);
    }
    ~AppFixture()
    {
        // A test may have closed the window already, as the Check for Update one does, so the
        // handle is tested before it is used.
        if (window && IsWindow(window))
            SendMessageW(window, WM_CLOSE, 0, 0);
        DrainQuit();
        DeleteFileW(OptionsPath().c_str());
    }
    // The main window's end posts the quit message meant for the program's
    // loop; this test program has none, and the pumps would keep it forever.
    static void DrainQuit()
    {
        MSG message;
        // Both ends of the filter are WM_QUIT, so other waiting messages stay in the queue.
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    OnlinePlayMaker Fake()
    {
        // The lambda holds the fixture's address, so the fixture must not be moved or copied while
        // its maker is in use.
        return [this](VantrelApp&) { return std::make_unique<FakeOnline>(log); };
    }
    // Creates the main window and waits for its first timer message to show it.
    VantrelApp* Open(OnlinePlayMaker maker)
    {
        // The maker has to be in place before CreateMainWindow, which makes the online part during
        // creation. A quit message left from an earlier window is removed first.
        startup.online = maker;
        DrainQuit();
        window = CreateMainWindow(GetModuleHandleW(nullptr), startup);
        REQUIRE(window);
        REQUIRE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000));
        VantrelApp* app = VantrelApp::FromWindow(window);
        REQUIRE(app);
        return app;
    }
    bool MenuEnabled(WORD id) const
    {
        const UINT state = GetMenuState(GetMenu(window), id, MF_BYCOMMAND);
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
    HWND Toolbar() const { return FindWindowExW(window, nullptr, L"ToolbarWindow32", nullptr); }
    // The toolbar answers -1 for a command it has no button for.
    bool OnToolbar(WORD id) const { return SendMessageW(Toolbar(), TB_COMMANDTOINDEX, id, 0) >= 0; }
    // A button that is not on the toolbar answers neither way.
    bool ButtonEnabled(WORD id) const
    {
        // For a missing button TB_ISBUTTONENABLED gives 0, which would look like a disabled one
        // and let a CHECK_FALSE pass for the wrong reason.
        REQUIRE(OnToolbar(id));
        return SendMessageW(Toolbar(), TB_ISBUTTONENABLED, id, 0) != 0;
    }
};

} // namespace

TEST_CASE("Start-up that cannot complete fails the window's creation and leaves nothing behind")
{
    AppFixture f;
    SUBCASE("an allocation failure while the application object is built")
    {
        f.startup.online = MakeThrowing;
        CHECK(CreateMainWindow(GetModuleHandleW(nullptr), f.startup) == nullptr);
    }
    SUBCASE("a newer setup program was started by the update check")
    {
        // One automatic check is expected, with manual false and atStart true; its answer alone
        // ends the creation.
        f.log.updateAnswer = true;
        f.startup.online = f.Fake();
        CHECK(CreateMainWindow(GetModuleHandleW(nullptr), f.startup) == nullptr);
        CHECK(f.log.updateChecks == 1);
        CHECK_FALSE(f.log.lastManual);
        CHECK(f.log.lastAtStart);
        CHECK(f.log.hints == 0); // creation ended before the hint
    }
    // These checks run after either subcase. The fixture deleted the options file beforehand, so
    // one found here would have been written by the failed start-up.
    CHECK(FindWindowW(L"Vantrel", nullptr) == nullptr);
    CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
}

TEST_CASE("The shell's calls into online play")
{
    AppFixture f;
    // It is planted after the fixture, whose constructor deletes the file, and before Open, which
    // reads it. A COLORREF holds red in its lowest byte, so FORECOLOR 255 is RGB(255, 0, 0).
    PlantOptionsFile(L"<LOGIN>shark</LOGIN>\r\n<TOOLBAR>12,17</TOOLBAR>\r\n<FORECOLOR>255</FORECOLOR>\r\n");
    VantrelApp* app = f.Open(f.Fake());
    CHECK(f.log.updateChecks == 1);
    CHECK(f.log.login == L"shark");
    CHECK(f.log.hints == 1);
    CHECK(f.log.lobbyColour == RGB(255, 0, 0));
    CHECK(f.log.lobbyLayouts > 0);
    // Enter Login is a button that starts enabled when online play exists.
    CHECK(f.ButtonEnabled(1203));

    SUBCASE("online commands and the socket notification are handed over")
    {
        for (WORD id : {1200, 1201, 1202, 1203, 1204, 1205, 3900, 3901})
            SendCommand(f.window, id);
        // Comparing the whole list also proves the order and that no command came twice.
        CHECK(f.log.commands == std::vector<WORD>{1200, 1201, 1202, 1203, 1204, 1205, 3900, 3901});
        SendMessageW(f.window, WM_SOCKET_NOTIFY, 0, 0);
        CHECK(f.log.socketMessages == 1);
    }
    SUBCASE("the lobby is painted and clicked only while it is shown")
    {
        InvalidateRect(f.window, nullptr, FALSE);
        // UpdateWindow has the paint done before it returns, so the counter can be read on the
        // next line.
        UpdateWindow(f.window);
        CHECK(f.log.lobbyPaints == 0);
        ClickAt(f.window, 100, 200);
        CHECK(f.log.lobbyClicks.empty());

        app->SetOnlineState(OnlineInLobby);
        InvalidateRect(f.window, nullptr, FALSE);
        UpdateWindow(f.window);
        CHECK(f.log.lobbyPaints == 1);
        ClickAt(f.window, 100, 200);
        REQUIRE(f.log.lobbyClicks.size() == 1);
        CHECK(f.log.lobbyClicks[0].x == 100);
        // The lobby counts y from below the toolbar: with a toolbar 30 high, a click at 200 in the
        // window would arrive as 170.
        CHECK(f.log.lobbyClicks[0].y == 200 - app->GetToolbarHeight());
    }
    SUBCASE("Check for Update: a started setup program ends Vantrel")
    {
        SendCommand(f.window, 1305);
        CHECK(f.log.lastManual);
        // The check at start-up left this flag true, so false shows that the command made a call
        // of its own.
        CHECK_FALSE(f.log.lastAtStart);
        CHECK(IsWindow(f.window));
        f.log.updateAnswer = true;
        SendCommand(f.window, 1305);
        CHECK_FALSE(IsWindow(f.window));
    }
}

TEST_CASE("Menus and toolbar follow the online state")
{
    AppFixture f;
    VantrelApp* app = f.Open(f.Fake());

    SUBCASE("offline: entry commands come on when asked; Change Login needs a stored login")
    {
        app->UpdateMenus(false);
        CHECK_FALSE(f.MenuEnabled(1101));
        app->UpdateMenus(true);
        for (WORD id : {1105, 1101, 1103, 1202, 1203}) {
            CAPTURE(id);
            CHECK(f.MenuEnabled(id));
            // Not all of these commands have a button in the default layout, and ButtonEnabled
            // ends the test for one that is missing.
            if (f.OnToolbar(id))
                CHECK(f.ButtonEnabled(id));
        }
        for (WORD id : {1102, 1002, 1204, 1205, 1201, 1200}) {
            CAPTURE(id);
            CHECK_FALSE(f.MenuEnabled(id));
        }
        // The stored login counts only at the next UpdateMenus; changing the flag alone moves no
        // menu item.
        f.log.hasLogin = true;
        app->UpdateMenus(false);
        CHECK(f.MenuEnabled(1200));
        CHECK(f.MenuEnabled(1101)); // left as the earlier update set it
    }
    SUBCASE("online: the game commands go, chat and leaving come")
    {
        // The commands are switched on first, so finding them off later shows that the online
        // state turned them off.
        app->UpdateMenus(true);
        app->SetOnlineState(OnlineInLobby);
        app->UpdateMenus(false);
        for (WORD id : {1105, 1101, 1102, 1002, 1202, 1203}) {
            CAPTURE(id);
            CHECK_FALSE(f.MenuEnabled(id));
            if (f.OnToolbar(id))
                CHECK_FALSE(f.ButtonEnabled(id));
        }
        for (WORD id : {1204, 1205}) {
            CAPTURE(id);
            CHECK(f.MenuEnabled(id));
            CHECK(f.ButtonEnabled(id));
        }
        CHECK(f.MenuEnabled(1103)); // Rules are left alone
        CHECK_FALSE(f.MenuEnabled(1201));
    }
    SUBCASE("Add Computer Players: only the host, seated and waiting")
    {
        app->SetOnlineState(OnlineSeated);
        app->SetHostId(7);
        // Only equality with the host's id matters: 8 against 7 is a guest, 7 against 7 the host.
        app->SetOwnPlayerId(8);
        app->UpdateMenus(false);
        CHECK_FALSE(f.MenuEnabled(1201));
        app->SetOwnPlayerId(7);
        app->UpdateMenus(false);
        CHECK(f.MenuEnabled(1201));
    }
    SUBCASE("playing at a table: the tick offers New to the host between games")
    {
        app->SetOnlineState(OnlinePlaying);
        app->SetHostId(3);
        app->SetOwnPlayerId(4);
        // Calling the tick directly settles the guest's case at once; the host's case below waits
        // for the timer instead.
        app->Tick();
        CHECK_FALSE(f.MenuEnabled(1101));
        CHECK_FALSE(f.ButtonEnabled(1101));
        app->SetOwnPlayerId(3);
        PumpFor(250); // the real tick
        CHECK(f.MenuEnabled(1101));
        CHECK(f.ButtonEnabled(1101));
    }
}

TEST_CASE("Without online play its commands never come alive")
{
    AppFixture f;
    // The layout holds the buttons of all six online commands, as ButtonEnabled requires. The
    // stored login rules out that 1200 is off merely for want of one.
    PlantOptionsFile(L"<TOOLBAR>17,16,13,14,15,18</TOOLBAR>\r\n<LOGIN>shark</LOGIN>\r\n");
    VantrelApp* app = f.Open(nullptr);
    CHECK_FALSE(app->HasOnlinePlay());
    app->UpdateMenus(true);
    for (WORD id : {1200, 1201, 1202, 1203, 1204, 1205}) {
        CAPTURE(id);
        CHECK_FALSE(f.MenuEnabled(id));
        CHECK_FALSE(f.ButtonEnabled(id));
    }
    // An ordinary command did come on, so the update ran and left just the online ones off.
    CHECK(f.MenuEnabled(1101));
    SendCommand(f.window, 1202); // nothing to hand it to, and no harm
    SendCommand(f.window, 1305);
    CHECK(IsWindow(f.window));
}
