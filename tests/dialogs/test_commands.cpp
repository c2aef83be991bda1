// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK appdata
// The commands behind the dialogs, on the whole shell inside this test
// program with two test games in its registry: Options (the game goes on
// meanwhile and gets what OK stored), Select Game, Rules, New, Hall of Fame,
// Help and the Scores and Tricks windows.
#include <doctest/doctest.h>

#include "app/HallOfFameDialog.h"
#include "app/HelpViewer.h"
#include "app/MainWindow.h"
#include "app/VantrelApp.h"
#include "dialogs/DialogScript.h"
#include "dialogs/PageGame.h"
#include "framework/HallOfFame.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <new>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace DialogTest;

namespace {

// A game enters the shell's registry as three plain functions: name, id and factory. Both test
// games are the same class, so name and id are what tells them apart in the title bar, the lists
// and the options file.
const wchar_t* FirstName()
{
    return L"Page Game";
}
const wchar_t* SecondName()
{
    return L"Other Game";
}
int FirstId()
{
    return 0;
}
// Differs from FirstId, as the options file remembers the selected game by this number: the Select
// Game test finds "19" in the GAME element.
int SecondId()
{
    return 19;
}
// With nothrow, a failed allocation of the game object gives the caller a null pointer instead of
// an exception. ShellFixture::Game relies on both factories making a PageGame.
CardGame* CreateFirst(LwLibrary::LwStatusBar* bar, HWND main, const CardRenderer* renderer)
{
    return new (std::nothrow) PageGame(bar, main, renderer, FirstName());
}
CardGame* CreateSecond(LwLibrary::LwStatusBar* bar, HWND main, const CardRenderer* renderer)
{
    return new (std::nothrow) PageGame(bar, main, renderer, SecondName());
}

// Carries the wanted title into the enumeration and the match out of it, through the single LPARAM
// that EnumThreadWindows passes on.
struct FindWindowByTitle {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM parameter)
{
    // Returning TRUE asks for the next window and FALSE ends the enumeration, so the first window
    // with the title wins.
    auto* find = reinterpret_cast<FindWindowByTitle*>(parameter);
    if (WindowText(window) != find->title)
        return TRUE;
    find->found = window;
    return FALSE;
}

// A top-level window of this thread with this title.
HWND ThreadWindow(const wchar_t* title)
{
    // The enumeration is over before EnumThreadWindows returns, so the callback may point at this
    // local. Hidden windows are enumerated too, which lets a test find the Scores window before it
    // is shown. With no match the result stays null.
    FindWindowByTitle find{title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchTitle, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// TCM_SETCURSEL moves the selection without telling the parent, so the TCN_SELCHANGE of a real
// click is built and sent by hand. Without it the dialog would go on showing the old page. Here
// the index is the tab's position, counted from 0.
void SelectPage(HWND dialog, int index)
{
    HWND tabs = GetDlgItem(dialog, 3438);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR header{tabs, 3438, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 3438, reinterpret_cast<LPARAM>(&header));
}

// One run of the whole shell. Construction clears the stored options and fills the registry; a
// test then calls Open before it uses Game or Command, as both need the window. The destructor
// closes whatever is still open. Its body runs before the members go, so infoWindows is still
// there while the main window closes.
struct ShellFixture {
    VantrelStartup startup;
    HWND window = nullptr;
    VantrelApp* app = nullptr;
    // The Scores and Tricks windows are dialogs of this thread too.
    DialogAnswerer infoWindows;

    ShellFixture()
    {
        // Options left by an earlier test would change the starting game, the colours and the
        // checks that no file was written.
        DeleteFileW(OptionsPath().c_str());
        // A window class can be registered once per process under its name, while a fixture is
        // built for every test and every subcase. The static keeps the first result for all of
        // them.
        static const bool registered = RegisterMainWindowClass(GetModuleHandleW(nullptr));
        REQUIRE(registered);
        // With no options file the shell opens on the first entry, which is why the tests expect
        // "Page Game" after Open.
        startup.games = {{FirstName, FirstId, CreateFirst}, {SecondName, SecondId, CreateSecond}};
        // One call for each of the two windows, Scores and Tricks.
        infoWindows.Leave();
        infoWindows.Leave();
    }
    ~ShellFixture()
    {
        // A test may have closed the window itself, as the Scores and Tricks test does; the handle
        // is then not null but no longer names a window.
        if (window && IsWindow(window)) {
            // The answer has to be queued beforehand, because SendMessageW does not return while
            // the quit question is open.
            DialogAnswerer answers;
            answers.PressId(IDYES); // the quit question of a game still on
            SendMessageW(window, WM_CLOSE, 0, 0);
        }
        // A WM_QUIT still in the thread's queue would end the first message loop of the next test.
        // The filter takes out that message alone and leaves the others.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        // Comes after the close, since closing the shell writes the file again.
        DeleteFileW(OptionsPath().c_str());
    }
    // Kept out of the constructor: when a REQUIRE fails here the fixture is already complete, so
    // its destructor still runs and closes the window.
    void Open()
    {
        window = CreateMainWindow(GetModuleHandleW(nullptr), startup);
        REQUIRE(window);
        REQUIRE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000));
        app = VantrelApp::FromWindow(window);
        REQUIRE(app);
    }
    // Call this again after Select Game rather than keep the reference, as the current game is
    // then another object with its own counters.
    PageGame& Game() const { return static_cast<PageGame&>(app->CurrentGame()); }
    // Returns when the command is done, which for a modal dialog means after it has closed.
    // Scripts and answers must therefore be in place before the call.
    void Command(WORD id) const { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

} // namespace

TEST_CASE("Options: the game plays on while the dialog is open, and gets what OK stored")
{
    ShellFixture f;
    f.Open();
    PageGame& game = f.Game();
    // Compared at the end, so that finding design 54 proves a change and not a default.
    const int designBefore = f.app->Renderer()->GetBackDesign();
    DialogAnswerer answers;
    int ticksWhileOpen = 0;
    // Runs inside the Command call below, while the dialog is open. The pumping lets the shell's
    // timer reach the game, and the difference in its tick count shows that the game was not held
    // up.
    DialogScript script(answers, [&](HWND d) {
        const int before = game.ticks;
        PumpFor(400);
        ticksWhileOpen = game.ticks - before;
        CHECK_FALSE(game.IsBusy());
        Click(d, 3426); // no status bar
        SelectPage(d, 1);
        SetDlgItemTextW(d, 3431, L"120"); // background red
        // Entry 1 is the text colour. From here on the number edits belong to it, so the red of
        // 120 stays with the background and the 0 for green goes to the text.
        SendDlgItemMessageW(d, 3419, CB_SETCURSEL, 1, 0);
        Notify(d, 3419, CBN_SELCHANGE);
        SetDlgItemTextW(d, 3423, L"0"); // text green: (255, 0, 255)
        SelectPage(d, 2);
        const int w = f.app->Renderer()->GetCardWidth();
        // The first back starts at x 15 and y 35, so half a card width further right and y 60 are
        // well inside it.
        SendMessageW(d, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15 + w / 2, 60)); // design 54
        SelectPage(d, 3);
        Click(d, 3417); // single click
        Click(d, 3421); // fast
        Click(d, 3432); // S-H-C-D
    }, IDOK);
    f.Command(1001);
    CHECK(script.Ran());
    CHECK(ticksWhileOpen >= 2);

    CHECK(game.textColour == RGB(255, 0, 255));
    CHECK(game.singleClickPlay);
    CHECK(game.computerDelay == 0);
    CHECK(game.sortOrder == 1);
    CHECK(f.app->Renderer()->GetBackDesign() == 54);
    CHECK(designBefore != 54);
    CHECK_FALSE(IsWindowVisible(f.app->StatusBar().GetHwnd()));
    const std::wstring text = ReadText(OptionsPath());
    // A colour is stored as the decimal COLORREF, with red in the lowest byte: 120 + 0 * 256 + 102
    // * 65536 = 6684792. Red was typed; green 0 and blue 102 are the background's earlier values.
    CHECK(ElementText(text, L"BACKCOLOR") == std::to_wstring(RGB(120, 0, 102)));
    CHECK(ElementText(text, L"FORECOLOR") == std::to_wstring(RGB(255, 0, 255)));
    CHECK(ElementText(text, L"CARDBACK") == L"54");
    // An option that is off reads back as empty text and one that is on as "1"; DOUBLECLICK and
    // STATUS were switched off above.
    CHECK(ElementText(text, L"DOUBLECLICK") == L"");
    CHECK(ElementText(text, L"FAST") == L"1");
    CHECK(ElementText(text, L"SORTREVERSE") == L"1");
    CHECK(ElementText(text, L"STATUS") == L"");
}

TEST_CASE("Options: Cancel leaves the game, the window and the file as they were")
{
    ShellFixture f;
    f.Open();
    PageGame& game = f.Game();
    const COLORREF colour = game.textColour;
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        Click(d, 3426);
        SelectPage(d, 3);
        Click(d, 3421);
    }, IDCANCEL);
    f.Command(1001);
    CHECK(script.Ran());
    CHECK(game.textColour == colour);
    CHECK(game.computerDelay == kComputerDelayTicks);
    CHECK(IsWindowVisible(f.app->StatusBar().GetHwnd()));
    // The fixture removed the file before the shell started, so its absence shows that Cancel
    // wrote nothing.
    CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
}

TEST_CASE("Select Game: another game is selected and remembered; Cancel or the same game keeps it; both resume")
{
    // doctest runs the test case from the top for each subcase, so each has a fresh shell and
    // counters that start at 0.
    ShellFixture f;
    f.Open();
    CHECK(WindowText(f.window) == L"Vantrel - Page Game");

    SUBCASE("Cancel")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(f.Game().IsBusy());
            CHECK(SendDlgItemMessageW(d, 3701, LB_GETCOUNT, 0, 0) == 2);
        }, IDCANCEL);
        f.Command(1105);
        CHECK(script.Ran());
        CHECK(f.Game().pauses == 1);
        CHECK(f.Game().resumes == 1);
        CHECK_FALSE(f.Game().IsBusy());
        CHECK(WindowText(f.window) == L"Vantrel - Page Game");
    }
    SUBCASE("OK on the game already on the table")
    {
        DialogAnswerer answers;
        // The script touches nothing: OK is pressed on the list's own first selection, which has
        // to be the current game.
        DialogScript script(answers, [&](HWND) {}, IDOK);
        f.Command(1105);
        CHECK(f.Game().resumes == 1);
        CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    }
    SUBCASE("another game")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            HWND list = GetDlgItem(d, 3701);
            // Starting at -1 searches the whole list. Looking the game up by its text keeps the
            // test independent of the order of the list.
            const LRESULT other = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(L"Other Game"));
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(other), 0);
        }, IDOK);
        f.Command(1105);
        CHECK(WindowText(f.window) == L"Vantrel - Other Game");
        CHECK(std::wstring(f.Game().GetDisplayName()) == L"Other Game");
        // This counter belongs to the newly made game: the old one was paused for the dialog, and
        // the new one has to be set running.
        CHECK(f.Game().resumes == 1);
        CHECK_FALSE(f.Game().IsBusy());
        CHECK(ElementText(ReadText(OptionsPath()), L"GAME") == L"19");
    }
}

TEST_CASE("Rules opens the current game's page and pauses the game meanwhile")
{
    ShellFixture f;
    f.Open();
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        CHECK(WindowText(d) == L"Page Game Rules");
        CHECK(f.Game().IsBusy());
        CHECK(WindowText(GetDlgItem(d, 3501)).find(L"Whist") != std::wstring::npos);
    }, IDOK);
    f.Command(1103);
    CHECK(script.Ran());
    CHECK(f.Game().pauses == 1);
    CHECK(f.Game().resumes == 1);
    CHECK_FALSE(f.Game().IsBusy());
}

TEST_CASE("New deals with the player's name; with a game in progress it asks, and No leaves the game alone")
{
    ShellFixture f;
    f.Open();
    PageGame& game = f.Game();
    // Nothing has been dealt yet, so this first New asks no question and needs no answer prepared.
    f.Command(1101);
    CHECK(game.deals == 1);
    CHECK(game.IsGameInProgress());
    CHECK(game.GetSeat(0)->GetName() == L"Card Shark");
    // Paused while it deals, then running: the tick plays the new hand.
    CHECK(game.pauses == 1);
    CHECK(game.resumes == 1);
    CHECK_FALSE(game.IsBusy());

    DialogAnswerer answers;
    answers.PressId(IDNO);
    f.Command(1101);
    REQUIRE(answers.SeenDialogs().size() == 1);
    CHECK(answers.SeenDialogs()[0].text ==
          L"You are in the middle of a game.  Are you sure you would like to quit?");
    CHECK(game.deals == 1);
    // Still 1 from the first deal: after No the command ends without having paused the game.
    CHECK(game.pauses == 1);
    CHECK_FALSE(game.IsBusy());
    CHECK(game.IsGameInProgress());

    answers.PressId(IDYES);
    f.Command(1101);
    CHECK(game.deals == 2);
}

TEST_CASE("New at an online table: only the host deals, and nobody is asked")
{
    ShellFixture f;
    f.Open();
    PageGame& game = f.Game();
    f.app->SetOnlineState(OnlinePlaying);
    DialogAnswerer answers;

    // StartOnlineGame may deal by itself, so the count is read after it. The finished status keeps
    // a game in progress from being the reason why New does nothing.
    game.StartOnlineGame(77, false); // this side a guest
    game.STATUS = kStateFinished;
    const int dealt = game.deals;
    f.Command(1101);
    CHECK(game.deals == dealt);

    game.StartOnlineGame(78, true); // this side the host
    game.STATUS = kStateFinished;
    f.Command(1101);
    // Counted from before the second StartOnlineGame: starting as host and the New command
    // together make two deals.
    CHECK(game.deals == dealt + 2);
    CHECK_FALSE(game.IsBusy());
    CHECK(answers.SeenDialogs().empty());
    f.app->SetOnlineState(OnlineOffline);
}

TEST_CASE("Hall of Fame opens on the current game's list and leaves the game running")
{
    // The list's file is named after the game, in the common data folder, so the entry stored here
    // is the one the dialog finds for "Page Game".
    const std::wstring file = CommonDataFolder() + L"Page Game.hof";
    {
        HallOfFame list;
        list.Load(CommonDataFolder().c_str(), L"Page Game");
        REQUIRE(list.Insert(HofEntry{L"Card Shark", L"03/04/2026", 12}, false) == 1);
    }
    ShellFixture f;
    f.Open();
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        HWND list = GetDlgItem(d, 3102);
        const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
        CHECK(index >= 0);
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        CHECK(std::wstring(text) == L"Page Game");
        // While it is open, the dialog keeps a pointer to its context in DWLP_USER; the single
        // entry inserted above must have been loaded into it.
        auto* context = reinterpret_cast<HallOfFameContext*>(GetWindowLongPtrW(d, DWLP_USER));
        CHECK(context->scores.Entries().size() == 1);
        CHECK_FALSE(f.Game().IsBusy());
    }, IDOK);
    f.Command(1100);
    CHECK(script.Ran());
    CHECK(f.Game().pauses == 0);
    DeleteFileW(file.c_str());
}

TEST_CASE("Help opens the help file written into the user's own data folder")
{
    const std::wstring shared = CommonDataFolder() + L"Vantrel.chm";
    const std::wstring own = UserDataFolder() + L"Vantrel.chm";
    // Both copies go first, so that a file from an earlier run can neither pass for a new one nor
    // fail the check on the shared folder.
    DeleteFileW(shared.c_str());
    DeleteFileW(own.c_str());
    {
        // The inner scope ends the shell before the last checks, which need the program closed.
        ShellFixture f;
        f.Open();
        f.Command(1302);
        CHECK(PumpUntil([] { return ThreadWindow(L"Vantrel Help") != nullptr; }, 3000));
        DWORD size = 0;
        LwLibrary::LoadRcData(GetModuleHandleW(nullptr), kHelpFileResource, size);
        CHECK(ReadAllBytes(own).size() == size);
        CHECK_FALSE(LwLibrary::FileExists(shared.c_str()));
    }
    // Closing the program closes its help.
    PumpFor(100);
    CHECK(ThreadWindow(L"Vantrel Help") == nullptr);
    DeleteFileW(own.c_str());
}

TEST_CASE("The Scores and Tricks windows: hidden at first, shown by their commands; hidden again, they store no place")
{
    ShellFixture f;
    f.Open();
    // Both windows exist from the start and are merely hidden, so they can be looked up before any
    // command has shown them.
    HWND scores = ThreadWindow(L"Scores");
    HWND tricks = ThreadWindow(L"Tricks");
    REQUIRE(scores);
    REQUIRE(tricks);
    CHECK_FALSE(IsWindowVisible(scores));
    CHECK_FALSE(IsWindowVisible(tricks));
    f.Command(1104);
    f.Command(1106);
    CHECK(IsWindowVisible(scores));
    CHECK(IsWindowVisible(tricks));
    PumpFor(100);
    CHECK(f.Game().scoresDrawn > 0);
    CHECK(f.Game().tricksDrawn > 0);

    Notify(scores, IDCANCEL, BN_CLICKED); // Hide
    CHECK_FALSE(IsWindowVisible(scores));
    // Closing writes the options file. Scores is hidden by now and leaves its four place elements
    // empty, while Tricks is still showing and stores its place.
    SendMessageW(f.window, WM_CLOSE, 0, 0);
    const std::wstring text = ReadText(OptionsPath());
    for (const wchar_t* element : {L"SCOREL", L"SCORET", L"SCORER", L"SCOREB"})
        CHECK(ElementText(text, element) == L"");
    CHECK(ElementText(text, L"TRICKR") != L"");
}
