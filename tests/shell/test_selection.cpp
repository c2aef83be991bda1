// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// The shell with games in its registry (small test-only games built into
// this test program): the start-up selection, the saved game taken up only
// once start-up can no longer fail, starting a game from the table, the
// tick, the quit question on closing, Quit, Save, and a game that cannot be
// made.
#include <doctest/doctest.h>

#include "app/MainWindow.h"
#include "app/VantrelApp.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// Compared with the whole text of the box, so the two spaces after the full stop count.
const wchar_t kQuitQuestion[] = L"You are in the middle of a game.  Are you sure you would like to quit?";

// What the games and the online stand-in saw, in order.
struct Journal {
    std::vector<std::wstring> events;
    int ticks = 0;
    // Set by a test to make the last step of creating the window fail, after a game has already
    // been selected.
    bool hintThrows = false;
};

// The journal of the test that runs. The registry's factories are plain
// functions, so the games find it here; the tests run one at a time.
Journal& CurrentJournal()
{
    // Built at the first call and shared by all fixtures; each fixture assigns a fresh Journal
    // before it does anything else.
    static Journal journal;
    return journal;
}

// Two seats, a few cards each; after the deal it waits for the local seat,
// which never plays: a game in progress until it is quit.
class WaitingGame : public CardGame {
public:
    WaitingGame(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer, const wchar_t* name)
        : CardGame(2001, statusBar, 2, 3, 1, mainWindow, 2000, 2002, renderer), name_(name)
    {
        Card::ResetSerialCounter();
        // Four suits of the ranks 2 to 14 make a deck of 52 cards.
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            for (std::uint32_t rank = 2; rank <= 14; ++rank)
                deck->AddCard(rank, suit);
        }
        for (unsigned seat = 0; seat < 2; ++seat)
            seats[seat] = std::make_unique<Player>(renderer, &app, this);
        // Recorded at the end of the constructor, so the entry means that the deck and both seats
        // were made.
        CurrentJournal().events.push_back(std::wstring(L"create ") + name_);
    }
    // The journal outlives the game, so a test can find out that a game was destroyed without
    // touching a pointer to it.
    ~WaitingGame() override { CurrentJournal().events.push_back(std::wstring(L"delete ") + name_); }

    // The base class goes first, so the state and the turn set here are what remains. The turn is
    // the local seat's, and as LocalPlay does nothing the hand stays in progress.
    void StartHand(bool newGame, bool fromNetwork) override
    {
        CardGame::StartHand(newGame, fromNetwork);
        STATUS = kStatePlaying;
        SetTurn(POSITION, true);
    }
    void LocalPlay(unsigned) override {}
    void Tick() override
    {
        ++CurrentJournal().ticks;
        CardGame::Tick();
    }
    // The entry records that the shell asked for the saved game. It appears as well when there is
    // no file to restore, which the tests of the start-up order rely on.
    void RestoreGame() override
    {
        CurrentJournal().events.push_back(std::wstring(L"restore ") + name_);
        CardGame::RestoreGame();
    }
    // Records the call and nothing more; the base class is not called.
    void LoadOptions() override { CurrentJournal().events.push_back(std::wstring(L"options ") + name_); }
    // This setter and the three after it pass the value on to the base class and keep a copy for
    // the test to read.
    void SetComputerDelay(unsigned ticks) override
    {
        CardGame::SetComputerDelay(ticks);
        delay = ticks;
    }
    void SetSortOrder(unsigned order) override
    {
        CardGame::SetSortOrder(order);
        sort = order;
    }
    void SetSingleClickPlay(bool single) override
    {
        CardGame::SetSingleClickPlay(single);
        singleClick = single;
    }
    void SetDataDirectory(const wchar_t* folder) override
    {
        CardGame::SetDataDirectory(folder);
        data = folder;
    }

    // 99 here and for the sort order is not a value the tests expect, so an option that never
    // reached the game shows as a failure.
    unsigned delay = 99;
    unsigned sort = 99;
    bool singleClick = true;
    std::wstring data;

private:
    // Not owned. The names come from functions that return string literals, which last as long as
    // the program.
    const wchar_t* name_;
};

// A registry entry is three plain functions: one for the name, one for the id, one that makes the
// game. The id is what the GAME element of the options file stores.
const wchar_t* FirstName()
{
    return L"Alpha";
}
const wchar_t* SecondName()
{
    return L"Whist Test";
}
const wchar_t* BrokenName()
{
    return L"Broken";
}
const wchar_t* CardName()
{
    return L"Smartcard Test";
}
int FirstId()
{
    return 0;
}
int SecondId()
{
    return 19;
}
int BrokenId()
{
    return 7;
}
// The entry with this id is made by CreateFirst like the first one, but it stays out of the
// registry when the program is started without the smart-card switch.
int CardId()
{
    return 21;
}
// Gives null when there is no memory for the object itself; an exception thrown inside the
// constructor still passes through. The caller owns the game.
CardGame* CreateFirst(LwLibrary::LwStatusBar* bar, HWND main, const CardRenderer* renderer)
{
    return new (std::nothrow) WaitingGame(bar, main, renderer, FirstName());
}
CardGame* CreateSecond(LwLibrary::LwStatusBar* bar, HWND main, const CardRenderer* renderer)
{
    return new (std::nothrow) WaitingGame(bar, main, renderer, SecondName());
}
// The first of two ways to fail: no game and no exception. CreateThrowing is the other, and the
// shell has to treat both alike.
CardGame* CreateBroken(LwLibrary::LwStatusBar*, HWND, const CardRenderer*)
{
    return nullptr;
}
const wchar_t* ThrowingName()
{
    return L"Throwing";
}
int ThrowingId()
{
    return 8;
}
CardGame* CreateThrowing(LwLibrary::LwStatusBar*, HWND, const CardRenderer*)
{
    throw std::bad_alloc(); // a game whose constructor cannot get a drawing buffer
}

// Stands in for the online part without any network. The hint and the new connection leave entries
// in the journal, which place them in the order of start-up; the other methods do nothing or
// answer no.
class JournalOnline : public OnlinePlay {
public:
    bool CheckForUpdates(bool, bool) override { return false; }
    void SetLogin(const std::wstring&, const std::wstring&) override {}
    bool HasLogin() const override { return false; }
    void ShowDailyHint() override
    {
        // Recorded before the throw, so the journal shows that this step was reached even when it
        // fails.
        CurrentJournal().events.push_back(L"hint");
        if (CurrentJournal().hintThrows)
            throw std::bad_alloc();
    }
    void NewConnection() override { CurrentJournal().events.push_back(L"connection"); }
    LRESULT OnSocketMessage() override { return 0; }
    void OnCommand(WORD) override {}
    void PaintLobby(HDC, const RECT&) override {}
    void LayoutLobby(const RECT&, int) override {}
    void ClickLobby(int, int) override {}
    void DrawButton(const DRAWITEMSTRUCT&) override {}
    void SetLobbyTextColour(COLORREF) override {}
};

// The test games' saved game (named by their display name, string 2002).
std::wstring SavePath()
{
    return UserDataFolder() + L"VantrelSave.xml";
}

void RemoveSavedGame()
{
    DeleteFileW(SavePath().c_str());
    // One test puts a folder in the place of the save file. Whichever of the two calls does not
    // fit what is there simply fails, and that is harmless.
    RemoveDirectoryW(SavePath().c_str());
    DeleteFileW((UserDataFolder() + L"VantrelSave.bad").c_str());
}

// Holds one shell window at a time, run inside the test process. Options are planted before Open,
// which may be called again once the earlier window is gone; the destructor closes what is still
// open and removes the files.
struct SelectionFixture {
    VantrelStartup startup;
    HWND window = nullptr;
    VantrelApp* app = nullptr;

    SelectionFixture()
    {
        CurrentJournal() = Journal();
        DeleteFileW(OptionsPath().c_str());
        RemoveSavedGame();
        // A window class can be registered only once in a process, so the static keeps the result
        // for the fixtures that follow.
        static const bool registered = RegisterMainWindowClass(GetModuleHandleW(nullptr));
        REQUIRE(registered);
        // The order matters: the first entry is the game chosen when the stored id is not found.
        // The card entry comes second, so leaving it out must not disturb the others.
        startup.games = {{FirstName, FirstId, CreateFirst},
                         {CardName, CardId, CreateFirst},
                         {BrokenName, BrokenId, CreateBroken},
                         {ThrowingName, ThrowingId, CreateThrowing},
                         {SecondName, SecondId, CreateSecond}};
        startup.online = [](VantrelApp&) { return std::make_unique<JournalOnline>(); };
    }
    ~SelectionFixture()
    {
        // Some tests end the window themselves and the handle stays in the field, so it is checked
        // again before use.
        if (window && IsWindow(window)) {
            DialogAnswerer answers;
            answers.PressId(IDYES); // a quit question, if a game is still on
            SendMessageW(window, WM_CLOSE, 0, 0);
        }
        // A WM_QUIT left in the queue of this thread would end the message handling of the next
        // test.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        // Removed after the close, because closing writes the options file.
        DeleteFileW(OptionsPath().c_str());
        RemoveSavedGame();
    }
    void Plant(const std::wstring& inner) const
    {
        PlantOptionsFile(inner);
    }
    void Open()
    {
        MSG message;
        // Needed here too: Save ends the first window, and the same fixture then opens a second
        // one.
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        window = CreateMainWindow(GetModuleHandleW(nullptr), startup);
        REQUIRE(window);
        // The wait also handles the other messages that come in. The restore at the first timer
        // message is expected to be done when Open returns.
        REQUIRE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 5000));
        app = VantrelApp::FromWindow(window);
        REQUIRE(app);
    }
    bool MenuEnabled(WORD id) const
    {
        const UINT state = GetMenuState(GetMenu(window), id, MF_BYCOMMAND);
        // GetMenuState gives -1 for an id the menu does not have, so a missing item counts as not
        // enabled, the same as a greyed one.
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
    // Starts a game the way the user does: a click on the table, Yes.
    void StartGameFromTable()
    {
        // Must exist before the click: the question is modal, and with nobody to answer it the
        // test would stop there.
        DialogAnswerer answers;
        answers.PressId(IDYES);
        ClickAt(window, 300, 300);
        PumpFor(50);
        // Exactly one question, and a REQUIRE because the next line reads entry 0.
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text.find(L"Would you like to start a new game of ") == 0);
        REQUIRE(app->CurrentGame().IsGameInProgress());
    }
    // A reference to the live list: it grows as events come in and is emptied when the journal is
    // reset.
    const std::vector<std::wstring>& Events() const { return CurrentJournal().events; }
    bool Happened(const std::wstring& event) const
    {
        // Matches a whole entry anywhere in the list; tests that care about the order index
        // Events() instead.
        for (const std::wstring& e : Events()) {
            if (e == event)
                return true;
        }
        return false;
    }
};

} // namespace

TEST_CASE("Start-up selects the stored game, or the first one when none of that index is registered")
{
    struct Row {
        const wchar_t* stored;
        const wchar_t* title;
        int id;
    };
    const Row rows[] = {
        {L"", L"Vantrel - Alpha", 0},               // a fresh installation
        {L"<GAME>19</GAME>\r\n", L"Vantrel - Whist Test", 19},
        {L"<GAME>24</GAME>\r\n", L"Vantrel - Alpha", 0}, // no choice
        {L"<GAME>3</GAME>\r\n", L"Vantrel - Alpha", 0},  // not built
        {L"<GAME>21</GAME>\r\n", L"Vantrel - Alpha", 0}, // a smart-card game, without the switch
    };
    for (const Row& row : rows) {
        CAPTURE(std::wstring(row.stored));
        // Made inside the loop, so the window of one row is closed and its files are gone before
        // the next row starts.
        SelectionFixture f;
        // The empty row plants no file at all, instead of a file without a GAME element.
        if (*row.stored)
            f.Plant(row.stored);
        const std::vector<std::uint8_t> before = ReadAllBytes(OptionsPath());
        f.Open();
        CHECK(WindowText(f.window) == row.title);
        CHECK(f.app->GetGameId() == row.id);
        // Five entries are offered and the one with id 21 is dropped, which leaves four.
        CHECK(f.app->Registry().size() == 4); // the smart-card entry needs the switch
        CHECK(ReadAllBytes(OptionsPath()) == before); // remembered only when chosen
        // A game to start and to read about; nothing to quit or save yet.
        CHECK(f.MenuEnabled(1101));
        CHECK(f.MenuEnabled(1103));
        CHECK(f.MenuEnabled(1105));
        CHECK_FALSE(f.MenuEnabled(1102));
        CHECK_FALSE(f.MenuEnabled(1002));
    }
}

TEST_CASE("The options reach the selected game")
{
    SelectionFixture f;
    // Two of these arrive in another form: FAST 1 becomes a computer delay of 0, and DOUBLECLICK
    // off becomes single-click play on. SORTREVERSE 1 is passed on as order 1.
    f.Plant(L"<FAST>1</FAST>\r\n<SORTREVERSE>1</SORTREVERSE>\r\n<DOUBLECLICK/>\r\n");
    f.Open();
    // The cast holds because the factories here that return a game return a WaitingGame.
    auto& game = static_cast<WaitingGame&>(f.app->CurrentGame());
    CHECK(game.delay == 0);
    CHECK(game.sort == 1);
    CHECK(game.singleClick);
    CHECK(game.data == UserDataFolder());
    CHECK(f.Happened(L"options Alpha"));
}

TEST_CASE("The saved game is taken up only once start-up can no longer fail")
{
    SUBCASE("after the whole creation, at the first timer message")
    {
        SelectionFixture f;
        f.Open();
        const auto& e = f.Events();
        REQUIRE(e.size() >= 4);
        CHECK(e[0] == L"create Alpha");
        CHECK(e[1] == L"options Alpha");
        CHECK(e[2] == L"connection");
        CHECK(e[3] == L"hint"); // the last step of creation
        CHECK(e[4] == L"restore Alpha");
        CHECK(e.size() == 5);
    }
    SUBCASE("a creation that fails after the selection leaves the saved game alone")
    {
        SelectionFixture f;
        f.Open();
        // Makes a real saved game first: a game is started, then Save writes it and ends the
        // program.
        f.StartGameFromTable();
        SendCommand(f.window, 1002); // saves and ends
        REQUIRE_FALSE(IsWindow(f.window));
        const std::vector<std::uint8_t> saved = ReadAllBytes(SavePath());
        REQUIRE_FALSE(saved.empty());

        // The first start already recorded a "restore Alpha"; without a fresh journal the check
        // for its absence below would fail.
        CurrentJournal() = Journal();
        CurrentJournal().hintThrows = true;
        // The exception from the hint must not get out of CreateMainWindow. It comes back as a
        // null window, and the game already made is destroyed.
        CHECK(CreateMainWindow(GetModuleHandleW(nullptr), f.startup) == nullptr);
        CHECK(f.Happened(L"create Alpha"));
        CHECK(f.Happened(L"delete Alpha"));
        CHECK_FALSE(f.Happened(L"restore Alpha"));
        // The same bytes as before: the failed start neither used up nor rewrote the saved game.
        CHECK(ReadAllBytes(SavePath()) == saved);
    }
    SUBCASE("a game chosen later takes up its saved game at once")
    {
        SelectionFixture f;
        f.Open();
        f.app->SelectGame(19, true);
        CHECK(f.Events().back() == L"connection");
        // No messages are pumped between the choice and this check, so the restore cannot have
        // waited for the timer.
        CHECK(f.Happened(L"restore Whist Test"));
        CHECK(WindowText(f.window) == L"Vantrel - Whist Test");
    }
}

TEST_CASE("Choosing a game: remembered, the old one asked first, a game that cannot be made keeps the current one")
{
    SelectionFixture f;
    f.Open();

    SUBCASE("a choice is remembered in the options file")
    {
        f.app->SelectGame(19, true);
        CHECK(f.app->GetGameId() == 19);
        CHECK(f.Happened(L"delete Alpha"));
        const std::vector<std::uint8_t> bytes = ReadAllBytes(OptionsPath());
        // The file is UTF-16, so the element is turned into bytes the same way and searched for in
        // the raw contents.
        const std::vector<std::uint8_t> game = Utf16Bytes(L"<GAME>19</GAME>");
        CHECK(std::search(bytes.begin(), bytes.end(), game.begin(), game.end()) != bytes.end());
    }
    SUBCASE("in the middle of a game the quit question comes first; No keeps the game")
    {
        f.StartGameFromTable();
        CardGame* before = &f.app->CurrentGame();
        DialogAnswerer answers;
        answers.PressId(IDNO);
        f.app->SelectGame(19, true);
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == kQuitQuestion);
        // The same address together with a game still in progress shows that the object was kept
        // and not replaced by a new one.
        CHECK(&f.app->CurrentGame() == before);
        CHECK(before->IsGameInProgress());
        CHECK(f.app->GetGameId() == 0);
        // A choice that was refused must not be remembered, so no options file appears.
        CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    }
    SUBCASE("a game that cannot be made: the user is told and the current game stays")
    {
        // Both ways to fail end in the same message. The second round runs in the same window, so
        // it also shows that the first failure left the shell able to try again.
        for (int broken : {7, 8}) { // null, or an allocation failure
            CAPTURE(broken);
            CardGame* before = &f.app->CurrentGame();
            DialogAnswerer answers;
            answers.PressId(IDOK);
            f.app->SelectGame(broken, true);
            REQUIRE(answers.SeenDialogs().size() == 1);
            CHECK(answers.SeenDialogs()[0].text ==
                  L"This game could not be started.  Please try again, or close some other programs first.");
            CHECK(answers.SeenDialogs()[0].caption == L"Vantrel");
            CHECK(&f.app->CurrentGame() == before);
            CHECK(f.app->GetGameId() == 0);
            CHECK(WindowText(f.window) == L"Vantrel - Alpha");
            CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
            CHECK(f.MenuEnabled(1105));
        }
    }
}

TEST_CASE("A game started from the table: opponents named, menus for a game in progress, the tick")
{
    SelectionFixture f;
    f.Plant(L"<NAME>Dora</NAME>\r\n");
    f.Open();
    f.StartGameFromTable();
    CardGame& game = f.app->CurrentGame();
    // Seat 0 is the local player and takes the NAME from the options. The opponent's name is not
    // fixed, so it only has to be there.
    CHECK(game.GetSeat(0)->GetName() == L"Dora");
    CHECK_FALSE(game.GetSeat(0)->isComputer);
    CHECK_FALSE(game.GetSeat(1)->GetName().empty());
    CHECK(game.GetSeat(1)->isComputer);
    CHECK(f.MenuEnabled(1102));
    CHECK(f.MenuEnabled(1002));

    SUBCASE("the tick runs every 100 ms, and not while the game is busy")
    {
        const int first = CurrentJournal().ticks;
        PumpFor(450);
        // 450 ms hold about four ticks of 100 ms; asking for three leaves room for a late timer.
        CHECK(CurrentJournal().ticks - first >= 3);
        game.Pause();
        PumpFor(50);
        // Read after a short pump, so that a tick already on its way is not counted against the
        // pause.
        const int paused = CurrentJournal().ticks;
        PumpFor(350);
        CHECK(CurrentJournal().ticks == paused);
        game.Resume();
        PumpFor(350);
        CHECK(CurrentJournal().ticks > paused);
    }
    SUBCASE("a click while the game runs asks nothing more")
    {
        // No answer is set: the object only watches for a dialog that should not come.
        DialogAnswerer answers;
        ClickAt(f.window, 300, 300);
        PumpFor(50);
        CHECK(answers.SeenDialogs().empty());
    }
    SUBCASE("Quit asks, and a game quit leaves nothing to quit or save")
    {
        DialogAnswerer answers;
        answers.PressId(IDYES);
        SendCommand(f.window, 1102);
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == kQuitQuestion);
        // Quitting ends the game in progress but keeps the game object, so the reference taken
        // above is still good.
        CHECK_FALSE(game.IsGameInProgress());
        CHECK_FALSE(f.MenuEnabled(1102));
        CHECK_FALSE(f.MenuEnabled(1002));
        CHECK(f.MenuEnabled(1101));
    }
    SUBCASE("Save writes the game and ends the program; the next start resumes it and removes the file")
    {
        DialogAnswerer answers; // nothing is asked: a saved game is no game in progress
        SendCommand(f.window, 1002);
        CHECK(answers.SeenDialogs().empty());
        CHECK_FALSE(IsWindow(f.window));
        REQUIRE(LwLibrary::FileExists(SavePath().c_str()));

        // The second start in the same fixture. The file must be gone after it, or the same game
        // could be resumed again later.
        f.Open();
        CHECK(f.app->CurrentGame().IsGameInProgress());
        CHECK(f.MenuEnabled(1102));
        CHECK(f.MenuEnabled(1002));
        CHECK_FALSE(LwLibrary::FileExists(SavePath().c_str()));
    }
    SUBCASE("Save that fails is reported, and the program goes on")
    {
        // A folder with the name of the save file makes the write fail; RemoveSavedGame takes it
        // away afterwards.
        REQUIRE(CreateDirectoryW(SavePath().c_str(), nullptr)); // the file cannot be put there
        DialogAnswerer answers;
        answers.PressId(IDOK);
        SendCommand(f.window, 1002);
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == L"There was a problem saving your game.");
        CHECK(answers.SeenDialogs()[0].caption == L"Vantrel");
        CHECK(IsWindow(f.window));
        CHECK(game.IsGameInProgress());
    }
}

TEST_CASE("Closing during a game asks the quit question")
{
    SelectionFixture f;
    f.Open();
    f.StartGameFromTable();
    CardGame* game = &f.app->CurrentGame();

    SUBCASE("No keeps the window, the game and the tick exactly as they were")
    {
        DialogAnswerer answers;
        answers.PressId(IDNO);
        // The message is sent, not posted, so the question has been asked and answered when the
        // call returns.
        SendMessageW(f.window, WM_CLOSE, 0, 0);
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].text == kQuitQuestion);
        CHECK(answers.SeenDialogs()[0].caption == L"Vantrel");
        REQUIRE(IsWindow(f.window));
        CHECK(&f.app->CurrentGame() == game);
        CHECK(game->IsGameInProgress());
        // A game left busy would get no more ticks; the count below confirms that they go on.
        CHECK_FALSE(game->IsBusy());
        const int ticks = CurrentJournal().ticks;
        PumpFor(350);
        CHECK(CurrentJournal().ticks > ticks);
        CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    }
    SUBCASE("Yes closes: the game goes and the options are kept")
    {
        DialogAnswerer answers;
        answers.PressId(IDYES);
        SendMessageW(f.window, WM_CLOSE, 0, 0);
        CHECK(answers.SeenDialogs().size() == 1);
        CHECK_FALSE(IsWindow(f.window));
        // The journal is asked because the pointer taken above no longer leads to a game once the
        // window is closed.
        CHECK(f.Happened(L"delete Alpha"));
        CHECK(LwLibrary::FileExists(OptionsPath().c_str()));
    }
}
