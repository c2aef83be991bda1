// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK appdata
// The shell's small windows driven inside this test program: About, Select
// Card Game, Rules, the Hall of Fame, the Scores and Tricks windows and the
// help file.
#include <doctest/doctest.h>

#include "app/AboutDialog.h"
#include "app/HallOfFameDialog.h"
#include "app/HelpViewer.h"
#include "app/InfoWindow.h"
#include "app/RulesDialog.h"
#include "app/SelectGameDialog.h"
#include "app/VantrelApp.h"
#include "dialogs/DialogScript.h"
#include "dialogs/PageGame.h"
#include "lib/LwFile.h"
#include "lib/LwHTML2RTF.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace TestSupport;
using namespace DialogTest;
using namespace LwLibrary;

namespace {

std::wstring Text(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

std::wstring SelectedItem(HWND list)
{
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return L"<none>";
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Chooses an item as a user would. LB_SETCURSEL tells the parent nothing, so the notification (a
// selection change or a double-click) is sent separately, after the selection is in place for the
// dialog to read. The search covers the whole list; a text that is not there gives -1, which
// clears the selection instead of failing here.
void SelectItem(HWND dialog, int listId, const wchar_t* text, WORD notification)
{
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT index =
        SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(dialog, listId, notification);
}

// The registry's entries are plain functions.
const wchar_t* ArlingtonName() { return L"Arlington"; }
const wchar_t* ZetemaName() { return L"Zetema"; }
const wchar_t* WhistName() { return L"Whist"; }
const wchar_t* ScotchName() { return L"Scotch Whist"; }
const wchar_t* BlackjackName() { return L"Smartcard Blackjack"; }
const wchar_t* SpadesName() { return L"Spades"; }
// Index 0 is a real game, so a dialog that took 0 to mean "nothing chosen" would be found out by
// the double-click case.
int ArlingtonId() { return 0; }
int ZetemaId() { return 20; }
int WhistId() { return 19; }
int ScotchId() { return 15; }
int BlackjackId() { return 21; }
int SpadesId() { return 17; }

// The order differs from the order by name: Smartcard Blackjack stands before Scotch Whist here
// and after it in the list. The indexes also differ from the rows, Whist being fifth with index
// 19, so an answer by row would not pass.
GameRegistry TestRegistry()
{
    // In the class names' order, as the program's table has them.
    return {{ArlingtonName, ArlingtonId, nullptr}, {BlackjackName, BlackjackId, nullptr},
            {ScotchName, ScotchId, nullptr},       {SpadesName, SpadesId, nullptr},
            {WhistName, WhistId, nullptr},         {ZetemaName, ZetemaId, nullptr}};
}

// A hall of fame file of `count` entries for the game name.
void PlantList(const std::wstring& folder, const wchar_t* name, int count)
{
    // The list object goes away when this function returns; what the dialogs read later is the
    // file that Insert has written. The scores rise from 100, so no two entries are equal, and
    // Insert must give each one a place above 0.
    HallOfFame list;
    list.Load(folder.c_str(), name);
    for (int i = 0; i < count; ++i)
        REQUIRE(list.Insert(HofEntry{L"Player " + std::to_wstring(i), L"03/04/2026", 100 + i}, false) > 0);
}

} // namespace

TEST_CASE("About shows the version block's texts, the copyright in bold; Done and Escape close it")
{
    CardTable table(640, 480);
    // The expected texts come from the version block itself, so a new version number needs no
    // change here.
    std::wstring description, version, company, copyright;
    REQUIRE(table.app.GetVersionString(L"FileDescription", description));
    REQUIRE(table.app.GetVersionString(L"FileVersion", version));
    REQUIRE(table.app.GetVersionString(L"CompanyName", company));
    REQUIRE(table.app.GetVersionString(L"LegalCopyright", copyright));
    CHECK(copyright.find(L'\u00A9') != std::wstring::npos);

    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(WindowText(d) == L"About Vantrel");
            CHECK(Text(d, 3001) == description);
            CHECK(Text(d, 3002) == version);
            CHECK(Text(d, 3003) == company);
            CHECK(Text(d, 3004) == copyright);
            LOGFONTW font{};
            // A control that was never given a font answers WM_GETFONT with null. GetObjectW then
            // fills in nothing, the structure stays zeroed, and the weight check fails as it
            // should.
            GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(d, 3004, WM_GETFONT, 0, 0)), sizeof(font), &font);
            CHECK(font.lfWeight == FW_BOLD);
            CHECK(std::wstring(font.lfFaceName) == L"Arial");
            CHECK(SendDlgItemMessageW(d, 3008, STM_GETICON, 0, 0) != 0);
            // Finds the button by its caption and compares it with the one found by id, so both
            // the text and the id are tested at once.
            CHECK(FindChildByText(d, L"Home Page", L"Button") == GetDlgItem(d, 3007));
            CHECK(GetFocus() == GetDlgItem(d, IDCANCEL)); // Enter does not open the web page
        }, IDCANCEL);
        RunAboutDialog(table.app);
        CHECK(script.Ran());
        CHECK(answers.UnexpectedCount() == 0);
    }
}

TEST_CASE("Select Card Game lists the registry by name and answers with the game's index")
{
    CardTable table(640, 480);
    const GameRegistry registry = TestRegistry();
    const std::vector<std::wstring> sorted{L"Arlington", L"Scotch Whist", L"Smartcard Blackjack", L"Spades",
                                           L"Whist", L"Zetema"};

    // The test body starts again for each subcase, so every one gets a fresh table and registry.
    SUBCASE("the current game is selected; OK on it gives its own index")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(WindowText(d) == L"Select Card Game");
            CHECK(ListBoxItems(GetDlgItem(d, 3701)) == sorted);
            CHECK(SelectedItem(GetDlgItem(d, 3701)) == L"Whist");
        }, IDOK);
        CHECK(RunSelectGameDialog(table.app, registry, 19) == 19);
    }
    SUBCASE("another game, chosen and OK")
    {
        DialogAnswerer answers;
        // The script only moves the selection to Zetema; the OK that follows it closes the dialog,
        // and the answer is Zetema's index, 20.
        DialogScript script(answers, [&](HWND d) { SelectItem(d, 3701, L"Zetema", LBN_SELCHANGE); }, IDOK);
        CHECK(RunSelectGameDialog(table.app, registry, 19) == 20);
    }
    SUBCASE("a double-click on Arlington (index 0) chooses it")
    {
        DialogAnswerer answers;
        // The closing button is 0, so the script presses nothing and the dialog has to end through
        // the double-click itself. Ran() shows that the answer 0 was reached by way of the script.
        DialogScript script(answers, [&](HWND d) { SelectItem(d, 3701, L"Arlington", LBN_DBLCLK); }, 0);
        CHECK(RunSelectGameDialog(table.app, registry, 19) == 0);
        CHECK(script.Ran());
    }
    SUBCASE("Cancel, or Escape, chooses nothing")
    {
        DialogAnswerer answers;
        // The selection is moved to Spades first, so the test shows that Cancel drops a choice
        // already made: the answer is kNoGameIndex and not 17.
        DialogScript script(answers, [&](HWND d) { SelectItem(d, 3701, L"Spades", LBN_SELCHANGE); }, IDCANCEL);
        CHECK(RunSelectGameDialog(table.app, registry, 19) == kNoGameIndex);
    }
    SUBCASE("an empty registry offers only \"No games loaded\"")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(ListBoxItems(GetDlgItem(d, 3701)) == std::vector<std::wstring>{L"No games loaded"});
        }, IDOK);
        // OK on the placeholder row gives 0, the same index that was passed in.
        CHECK(RunSelectGameDialog(table.app, GameRegistry{}, 0) == 0);
    }
}

TEST_CASE("Rules: the game's page under its name, the game paused while it shows; only OK closes it")
{
    GameTable table(640, 480);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer, L"Whist");
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        CHECK(WindowText(d) == L"Whist Rules");
        // Checked inside the script because the game is busy only while the rules are open; after
        // the dialog has closed, the same call must say no.
        CHECK(game.IsBusy());
        HWND view = GetDlgItem(d, kRulesViewId);
        CHECK(view);
        // CHECK goes on after a failure, so the script leaves here rather than measure a window
        // that does not exist. The OK still closes the dialog.
        if (!view)
            return;
        CHECK(WindowText(view).find(L"Whist is played with a full pack of 52 cards") != std::wstring::npos);
        RECT client{};
        GetClientRect(d, &client);
        RECT box = ChildRect(view);
        // The view keeps 10 pixels free on the left, top and right, and 45 at the bottom, where
        // the button is. In a client area of 400 by 300 it would be 380 wide and 245 high and end
        // at y = 255.
        CHECK(box.left == 10);
        CHECK(box.top == 10);
        CHECK(box.right - box.left == client.right - 20);
        CHECK(box.bottom - box.top == client.bottom - 55);
        // Escape asks the dialog for Cancel, which it does not know.
        Notify(d, IDCANCEL, BN_CLICKED);
        // Gives a close that was only posted time to arrive; without the wait the window could
        // still be visible merely because the message was waiting.
        PumpFor(50);
        CHECK(IsWindowVisible(d));
    }, IDOK);
    RunRulesDialog(table.app, game);
    CHECK(script.Ran());
    // One pause and one resume: a second pause, or a resume left out, would leave the game's count
    // out of balance.
    CHECK(game.pauses == 1);
    CHECK(game.resumes == 1);
    CHECK_FALSE(game.IsBusy());
}

TEST_CASE("Rules: a view that cannot be made ends the dialog at once")
{
    GameTable table(640, 480);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer);
    // The view is offered a single library and window class, neither of which exists, so it has
    // nothing to fall back on. That is why the dialog procedure is run directly with a context
    // made here, instead of through RunRulesDialog, which takes no view.
    LwHTML2RTF view(false, {{L"no-such-richedit.dll", L"NoSuchClass"}});
    RulesDialogContext context{&table.app, &view, &game};
    DialogAnswerer answers;
    answers.Leave(); // it ends by itself
    CHECK_FALSE(table.app.RunModalDialog(3500, RulesDialogProc, reinterpret_cast<LPARAM>(&context)));
    // One dialog seen means that the rules dialog did start and that no message box followed its
    // failure.
    CHECK(answers.SeenDialogs().size() == 1);
}

TEST_CASE("Hall of Fame: every game's list, the current one first, and clearing a list")
{
    GameTable table(640, 480);
    std::wstring common;
    table.app.GetCommonDataFolder(common);
    // The three lists have 3, 1 and 2 entries, so the number of entries alone tells which list is
    // loaded.
    PlantList(common, L"Whist", 3);
    PlantList(common, L"Page Game", 1);
    PlantList(common, L"Spades.old", 2); // two dots: only the last goes
    // Reads the context pointer that the dialog keeps in DWLP_USER, to look at the loaded scores
    // directly, as the list is painted and has no text to read. The pointer may be used only while
    // the dialog is open.
    const auto context = [](HWND d) { return reinterpret_cast<HallOfFameContext*>(GetWindowLongPtrW(d, DWLP_USER)); };

    SUBCASE("shown, switched, cleared: No keeps the file, Yes deletes it and the name stays listed")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(WindowText(d) == L"Vantrel Hall Of Fame");
            HWND list = GetDlgItem(d, 3102);
            CHECK(ListBoxItems(list) == std::vector<std::wstring>{L"Page Game", L"Spades.old", L"Whist"});
            CHECK(IsWindowEnabled(list));
            CHECK(SelectedItem(list) == L"Page Game");
            CHECK(context(d)->scores.Entries().size() == 1);
            SelectItem(d, 3102, L"Whist", LBN_SELCHANGE);
            CHECK(context(d)->scores.Entries().size() == 3);
            // The question opens inside this call and is answered from the queue filled below, so
            // the entries can be checked as soon as the call returns.
            Notify(d, 3101, BN_CLICKED); // answered No
            CHECK(context(d)->scores.Entries().size() == 3);
            Notify(d, 3101, BN_CLICKED); // answered Yes
            CHECK(context(d)->scores.Entries().empty());
            CHECK(ListBoxItems(list).size() == 3);
            // Going to another list and back makes the dialog load Whist again. Its entries are
            // still gone then, so the clearing reached the file and not only the copy in memory.
            SelectItem(d, 3102, L"Spades.old", LBN_SELCHANGE);
            CHECK(context(d)->scores.Entries().size() == 2);
            SelectItem(d, 3102, L"Whist", LBN_SELCHANGE);
            CHECK(context(d)->scores.Entries().empty());
            // Escape does not close the list.
            Notify(d, IDCANCEL, BN_CLICKED);
            PumpFor(50);
            CHECK(IsWindowVisible(d));
        }, IDOK);
        // The answers are used in the order they are queued. The script took the first place for
        // the dialog itself, so No goes to the first question and Yes to the second; both must be
        // queued before the dialog runs.
        answers.PressId(IDNO);
        answers.PressId(IDYES);
        RunHallOfFameDialog(table.app, L"Page Game");
        CHECK(script.Ran());
        // The dialog and its two questions make three, so index 1 below is the first question.
        // REQUIRE is needed here because a shorter list would be read past its end.
        REQUIRE(answers.SeenDialogs().size() == 3);
        CHECK(answers.SeenDialogs()[1].caption == L"Vantrel");
        CHECK(answers.SeenDialogs()[1].text == L"Clear the scores for Whist?");
        CHECK(answers.UnexpectedCount() == 0);
        CHECK_FALSE(FileExists((common + L"Whist.hof").c_str()));
        CHECK(FileExists((common + L"Page Game.hof").c_str()));
    }
    SUBCASE("a game whose name no file carries opens with nothing chosen")
    {
        DialogAnswerer answers;
        DialogScript script(answers, [&](HWND d) {
            CHECK(SelectedItem(GetDlgItem(d, 3102)) == L"<none>");
            CHECK(context(d)->scores.Entries().empty());
        }, IDOK);
        // No planted file has this name, so the dialog must not settle on some other game's list
        // instead.
        RunHallOfFameDialog(table.app, L"Smartcard Poker");
        CHECK(script.Ran());
    }
}

TEST_CASE("Hall of Fame without any list: \"No High Scores\", disabled, and clearing deletes nothing")
{
    GameTable table(640, 480);
    std::wstring common;
    table.app.GetCommonDataFolder(common);
    for (const std::wstring& name : ListFolder(common)) {
        // The length test comes first because with a shorter name the subtraction would wrap round
        // and substr would throw. A file called just ".hof" is left alone.
        if (name.size() > 4 && name.substr(name.size() - 4) == L".hof")
            DeleteFileW((common + name).c_str());
    }
    // Taken after the lists are deleted, so the comparison at the end concerns only what the
    // dialog did.
    const std::vector<std::wstring> before = ListFolder(common);
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        HWND list = GetDlgItem(d, 3102);
        CHECK(ListBoxItems(list) == std::vector<std::wstring>{L"No High Scores"});
        CHECK_FALSE(IsWindowEnabled(list));
        Notify(d, 3101, BN_CLICKED);
    }, IDOK);
    answers.PressId(IDYES);
    RunHallOfFameDialog(table.app, L"Whist");
    REQUIRE(answers.SeenDialogs().size() == 2);
    // With no game chosen the name in the question is empty. It is answered with Yes all the same,
    // the harder case, and the folder must still be unchanged.
    CHECK(answers.SeenDialogs()[1].text == L"Clear the scores for ?");
    CHECK(ListFolder(common) == before);
}

TEST_CASE("The Scores and Tricks windows: created hidden, painted by the game in the table's colour, Hide hides")
{
    GameTable table(640, 480);
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer);
    InfoWindowRecord scores;
    InfoWindowRecord tricks;
    for (InfoWindowRecord* record : {&scores, &tricks}) {
        record->game = &game;
        record->background = RGB(0, 90, 0);
    }
    DialogAnswerer answers;
    // Both windows are dialogs that stay open, so the answerer is told twice to leave one alone
    // before either is created.
    answers.Leave();
    answers.Leave();
    REQUIRE(CreateInfoWindow(table.app, scores, kScoresTemplate));
    REQUIRE(CreateInfoWindow(table.app, tricks, kTricksTemplate));
    CHECK(WindowText(scores.window) == L"Scores");
    CHECK(WindowText(tricks.window) == L"Tricks");
    CHECK_FALSE(IsWindowVisible(scores.window));

    ShowWindow(scores.window, SW_SHOW);
    ShowWindow(tricks.window, SW_SHOW);
    // The test shows the windows itself, so it also sets the flags that go with that; Hide must
    // later clear the one for the scores.
    scores.shown = tricks.shown = true;
    PumpFor(200);
    CHECK(game.scoresDrawn > 0);
    CHECK(game.tricksDrawn > 0);
    // A point close to the corner, where the background shows rather than anything the game draws.
    CHECK(ScreenPixel(GetDlgItem(scores.window, 3601), 3, 3) == RGB(0, 90, 0));
    CHECK(ScreenPixel(GetDlgItem(tricks.window, 3801), 3, 3) == RGB(0, 90, 0));

    // Without a game the window is only the table's colour.
    scores.game = nullptr;
    // The count is kept before a repaint is forced. If it has not grown afterwards, the window
    // painted itself without calling the game it no longer has.
    const int drawn = game.scoresDrawn;
    InvalidateRect(GetDlgItem(scores.window, 3601), nullptr, FALSE);
    PumpFor(100);
    CHECK(game.scoresDrawn == drawn);

    // Hide carries the Cancel id. The window is only hidden and its handle stays valid, which is
    // why it still has to be destroyed below; the tricks window keeps its own flag.
    Notify(scores.window, IDCANCEL, BN_CLICKED);
    CHECK_FALSE(IsWindowVisible(scores.window));
    CHECK_FALSE(scores.shown);
    CHECK(tricks.shown);
    DestroyWindow(scores.window);
    DestroyWindow(tricks.window);
}

TEST_CASE("Help: the file is put in the user's own data folder and opened; one that cannot be put there is told")
{
    CardTable table(640, 480);
    std::wstring user;
    table.app.GetUserDataFolder(user);
    const std::wstring path = user + L"Vantrel.chm";
    DWORD size = 0;
    // The help file inside this test program's own resources is the measure: whatever is placed in
    // the folder must match it byte for byte.
    const void* data = LoadRcData(GetModuleHandleW(nullptr), kHelpFileResource, size);
    REQUIRE(data);
    const std::vector<std::uint8_t> expected(static_cast<const std::uint8_t*>(data),
                                             static_cast<const std::uint8_t*>(data) + size);
    // Searches by title alone, whatever the window class is.
    const auto helpWindow = [] { return FindWindowW(nullptr, L"Vantrel Help"); };

    SUBCASE("a stale file is replaced, and a second Help while it is open still opens it")
    {
        REQUIRE(WriteAllBytes(path, std::string("not a help file")));
        HelpViewer help;
        DialogAnswerer answers;
        CHECK(help.Show(table.app, table.main.Get()));
        CHECK(ReadAllBytes(path) == expected);
        // The help window may appear some time after Show has returned, so the test waits up to
        // three seconds for it.
        CHECK(PumpUntil([&] { return helpWindow() != nullptr; }, 3000));
        CHECK(help.Show(table.app, table.main.Get()));
        // Neither call may have shown a message, not even the second, made while the file was in
        // use.
        CHECK(answers.SeenDialogs().empty());
    }
    SUBCASE("a file that cannot be replaced is used only when it is the help file")
    {
        REQUIRE(WriteAllBytes(path, expected));
        // Held open with read sharing only: others can still read the file and compare it, but an
        // attempt to write or delete it fails until the handle is closed.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        std::wstring placed;
        CHECK(HelpViewer::PlaceHelpFile(table.app, placed));
        CHECK(placed == path);
        // The handle must go before the next write, which it would otherwise block just as it
        // blocked the replacement.
        CloseHandle(held);

        REQUIRE(WriteAllBytes(path, std::string("somebody else's file")));
        held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        // The file is held in the same way and only its contents differ, so it is the comparison
        // that makes this call fail.
        CHECK_FALSE(HelpViewer::PlaceHelpFile(table.app, placed));
        CloseHandle(held);
    }
    SUBCASE("no file can be written: the user is told and nothing is opened")
    {
        DeleteFileW(path.c_str());
        // A folder with the file's own name makes every attempt to create the file fail. Any file
        // left there has to be deleted first, or the folder could not be made.
        REQUIRE(CreateDirectoryW(path.c_str(), nullptr));
        HelpViewer help;
        DialogAnswerer answers;
        answers.PressId(IDOK);
        CHECK_FALSE(help.Show(table.app, table.main.Get()));
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text.find(L"could not write its help file") != std::wstring::npos);
        // Leaves time for a help window that comes late, so that finding none means something.
        PumpFor(200);
        CHECK(helpWindow() == nullptr);
        // DeleteFileW does not remove folders, so this one is taken away here; left behind, it
        // would block the help file in later tests.
        RemoveDirectoryW(path.c_str());
    }
    // Runs after each subcase, so the next one does not start with this one's file.
    DeleteFileW(path.c_str());
}
