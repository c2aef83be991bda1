// German Whist in the real program, driven from outside as a user plays it:
// the game chosen in the Select Card Game dialog, "Show top card in deck"
// ticked on the game's page of the options, a game started by a click on
// the table, cards played by clicking the hand (a first click raises, a
// second plays, an illegal card is refused) through the thirteen tricks
// for the stock and into the thirteen that count, Save (the program
// closes), the next start resuming the game; and a game saved in its last
// deal resumed and played to its end and its hall-of-fame result.
// A screenshot of the program in play: build/screenshots/germanwhist_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "GermanWhistTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kNewGameOf[] = L"Would you like to start a new game of German Whist?";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

std::wstring SavePath()
{
    return UserDataFolder() + L"German WhistSave.xml";
}

std::wstring OptionsFilePath()
{
    return UserDataFolder() + L"German WhistOptions.xml";
}

std::wstring HallOfFamePath()
{
    return CommonDataFolder() + L"German Whist.hof";
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

// The program with fast computer players, cards played by a double click,
// no sound; German Whist's own files gone before and after.
struct GermanWhistProgram : ProgramFixture {
    GermanWhistProgram() { RemoveFiles(); }
    ~GermanWhistProgram() { RemoveFiles(); }
    static void RemoveFiles()
    {
        for (const std::wstring& path : {OptionsFilePath(), SavePath(), HallOfFamePath()})
            DeleteFileW(path.c_str());
    }
    void PlantFast(const std::wstring& more = L"") const
    {
        Plant(L"<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n" + more);
    }
};

LRESULT Remote(HWND window, UINT message, WPARAM wParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

struct Children {
    HWND parent;
    std::vector<HWND> hands;
};

BOOL CALLBACK CollectHand(HWND window, LPARAM context)
{
    auto* found = reinterpret_cast<Children*>(context);
    if (GetParent(window) == found->parent && ClassName(window) == L"HAND" && IsWindowVisible(window))
        found->hands.push_back(window);
    return TRUE;
}

RECT ClientRectOf(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The width of a card as the program draws it: the same card library here.
int CardWidth()
{
    static const int width = [] {
        TestSupport::GameTable table;
        return table.renderer ? table.renderer->GetCardWidth() : 0;
    }();
    return width;
}

// The table as the user sees it: his hand is the lowest shown hand window,
// the stock the one at the left edge; cards of a hand stand a quarter of a
// card apart.
struct Table {
    HWND hand = nullptr;
    HWND stock = nullptr;
    int cardWidth = 0;
    int count = 0;

    static Table Look(HWND main)
    {
        Children children{main, {}};
        EnumChildWindows(main, &CollectHand, reinterpret_cast<LPARAM>(&children));
        Table table;
        table.cardWidth = CardWidth();
        int lowest = -1;
        for (HWND window : children.hands) {
            const RECT r = ClientRectOf(window);
            if (r.right <= r.left)
                continue; // an empty hand
            if (r.top > lowest) {
                lowest = r.top;
                table.hand = window;
            }
            if (r.left <= 12)
                table.stock = window;
        }
        table.count = table.CountOf(table.hand);
        return table;
    }

    int CountOf(HWND window) const
    {
        if (!window || cardWidth <= 0)
            return 0;
        const RECT r = ClientRectOf(window);
        if (r.right <= r.left)
            return 0;
        return (r.right - r.left - cardWidth) / (cardWidth / 4) + 1;
    }

    void ClickCard(int index) const
    {
        const int step = cardWidth / 4;
        const int x = index + 1 < count ? index * step + 2 : index * step + cardWidth / 2;
        PostMessageW(hand, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, cardWidth));
        PostMessageW(hand, WM_LBUTTONUP, 0, MAKELPARAM(x, cardWidth));
    }
};

struct User {
    explicit User(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    int illegalRefused = 0;
    int played = 0;
    int raisedOnly = 0;
    std::wstring result;
    std::string why;

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return Table::Look(program.Window()).count; }
    bool StockShown() const { return Table::Look(program.Window()).stock != nullptr; }

    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        if (!program.Press(box, button))
            return false;
        const DWORD start = GetTickCount();
        while (IsWindow(box.window) && IsWindowVisible(box.window)) {
            if (GetTickCount() - start > 5000)
                return false;
            Sleep(10);
        }
        return true;
    }

    // Waits until it is the user's turn, cutting the pauses after tricks and
    // hands short with a click on the table, as the user may. False when a
    // box came instead (the end of the game) or the time ran out.
    bool WaitForTurn(DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        std::wstring cut;
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0))
                return false;
            const std::wstring turn = Pane(1);
            if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
                return true;
            const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
            if (pause && turn + Pane(0) != cut) {
                cut = turn + Pane(0);
                program.Click(5, 300);
            } else if (!pause) {
                cut.clear();
            }
            Sleep(20);
        }
        return false;
    }

    // Tries the cards of the hand from the left until one may be played: a
    // first click raises the card, the second plays it or is refused.
    bool PlayACard()
    {
        const Table table = Table::Look(program.Window());
        REQUIRE(table.count > 0);
        for (int i = 0; i < table.count; ++i) {
            table.ClickCard(i);
            Sleep(120);
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0))
                FAIL("a box after the first click: " << std::string(box.text.begin(), box.text.end()));
            if (table.CountOf(table.hand) == table.count)
                ++raisedOnly;
            table.ClickCard(i);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                if (program.WaitForMessageBox(box, 0)) {
                    CHECK(box.text == kNotAllowed);
                    CHECK(box.caption == L"German Whist");
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (table.CountOf(table.hand) == table.count - 1) {
                    ++played;
                    return true;
                }
                Sleep(15);
            }
        }
        return false;
    }

    // Plays until the game's result is shown; true when it was.
    bool PlayToTheEnd(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (!WaitForTurn()) {
                ProgramRun::MessageBoxSeen box;
                if (!program.WaitForMessageBox(box, 0)) {
                    const std::wstring pane = Pane(0) + L" / " + Pane(1);
                    why = "no turn and no box: " + std::string(pane.begin(), pane.end());
                    return false;
                }
                result = box.text;
                return Dismiss(box, IDOK);
            }
            if (!PlayACard()) {
                why = "no card could be played";
                return false;
            }
        }
        return false;
    }
};

// Chooses German Whist in the Select Card Game dialog (the list, then OK).
void SelectGermanWhist(ProgramRun& program)
{
    program.PostCommand(1105);
    HWND dialog = WaitForWindowOf(program, L"Select Card Game");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 3701);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    LRESULT found = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (std::wstring(text) == L"German Whist")
            found = i;
    }
    REQUIRE(found >= 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
    const DWORD start = GetTickCount();
    while (program.Title() != L"Vantrel - German Whist" && GetTickCount() - start < 5000)
        Sleep(10);
}

// The options dialog (Tools, Options) on its last page, the game's own.
HWND OpenOptionsOnGamePage(const ProgramRun& program)
{
    program.PostCommand(1001);
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !dialog; ++i) {
        Sleep(10);
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0) && box.caption == L"Vantrel Options")
            dialog = box.window;
    }
    if (!dialog)
        return nullptr;
    HWND tabs = GetDlgItem(dialog, 3438);
    Remote(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(Remote(tabs, TCM_GETITEMCOUNT) - 1));
    return dialog;
}

} // namespace

TEST_CASE("German Whist in the program: chosen, its option ticked, played by clicks into the counted tricks, saved and resumed")
{
    GermanWhistProgram f;
    f.PlantFast();
    f.Launch();
    ProgramRun& program = f.program;
    SelectGermanWhist(program);
    REQUIRE(program.Title() == L"Vantrel - German Whist");

    // The game's page: one box, off, changed while no game runs.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND box = FindChildByText(dialog, L"Show top card in deck", L"Button");
    REQUIRE(box);
    CHECK(IsWindowVisible(box));
    CHECK(IsWindowEnabled(box));
    CHECK(Remote(box, BM_GETCHECK) == BST_UNCHECKED);
    Remote(box, BM_CLICK);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
    CHECK(ReadAllBytes(OptionsFilePath()) ==
          Utf16Bytes(L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n"));

    program.Click(5, 300);
    REQUIRE(program.Answer(kNewGameOf, IDYES));
    User user(program);
    REQUIRE(user.WaitForTurn());
    CHECK(user.Pane(0) == L"Deal 1 of 8");
    CHECK(user.HandCount() == 13);
    CHECK(user.StockShown());

    // The thirteen tricks for the stock: each gives the hand its card back.
    for (int trick = 1; trick <= 13; ++trick) {
        CAPTURE(trick);
        REQUIRE(user.PlayACard());
        REQUIRE(user.WaitForTurn());
        CHECK(user.HandCount() == 13);
        if (trick == 3) {
            Sleep(200);
            TakeScreenshot("germanwhist_program");
        }
    }
    // The stock is gone; now each trick leaves the hand one card shorter.
    CHECK_FALSE(user.StockShown());
    for (int trick = 14; trick <= 15; ++trick) {
        REQUIRE(user.PlayACard());
        REQUIRE(user.WaitForTurn());
        CHECK(user.HandCount() == 26 - trick);
    }
    CHECK(user.played == 15);
    CHECK(user.raisedOnly == user.played + user.illegalRefused);

    // While the game runs the option is shown, not editable.
    dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    box = FindChildByText(dialog, L"Show top card in deck", L"Button");
    REQUIRE(box);
    CHECK(Remote(box, BM_GETCHECK) == BST_CHECKED);
    CHECK_FALSE(IsWindowEnabled(box));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    REQUIRE(WaitGone(dialog));

    const int handBeforeSave = user.HandCount();
    REQUIRE(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    CHECK(Exists(SavePath()));

    // The next start resumes the game where it was and removes the file.
    ProgramRun again;
    REQUIRE(again.Start(VantrelExePath()));
    REQUIRE(again.WaitForWindow());
    User resumed(again);
    REQUIRE(resumed.WaitForTurn());
    CHECK(again.Title() == L"Vantrel - German Whist");
    CHECK_FALSE(Exists(SavePath()));
    CHECK(resumed.Pane(0) == L"Deal 1 of 8");
    CHECK(resumed.HandCount() == handBeforeSave);
    CHECK_FALSE(resumed.StockShown());
    REQUIRE(resumed.PlayACard());
    REQUIRE(resumed.WaitForTurn());
    CHECK(resumed.HandCount() == handBeforeSave - 1);
    again.PostCommand(1002);
    REQUIRE(again.WaitForExit(10000, &code));
    CHECK(code == 0);
}

TEST_CASE("A game saved in its last deal is resumed in the program and played to its end by clicks")
{
    GermanWhistProgram f;
    {
        // Played here into the counted tricks of the last deal, then saved
        // where the program keeps its saved games.
        TestSupport::GameTable table;
        TestGermanWhist game(table);
        game.SetComputerDelay(0);
        game.SetSoundEnabled(false);
        game.SetDataDirectory(UserDataFolder().c_str());
        game.SetPosition(0);
        game.SetPlayer(0, L"Card Shark", false);
        game.SetPlayer(1, L"Gretel", true);
        AutoAnswer answers;
        GameDriver driver(game, TestGermanWhist::PileList(), &answers);
        game.StartOnlineGame(2718, true);
        REQUIRE_MESSAGE(driver.RunUntil(
                            [&](CardGame&) {
                                return game.GAME == 8 && game.tricksThisHand == 20 && game.STATUS == kStatePlaying &&
                                       game.TURN == 0;
                            },
                            20000),
                        driver.Report());
        REQUIRE(game.SaveGame());
    }
    f.PlantFast(L"<GAME>9</GAME>\r\n");
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - German Whist");
    User user(program);
    REQUIRE(user.WaitForTurn());
    CHECK_FALSE(Exists(SavePath()));
    CHECK(user.Pane(0) == L"Deal 8 of 8");
    CHECK(user.HandCount() == 6);

    REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
    CHECK(user.played == 6);
    const bool won = user.result.rfind(L"Congratulations Card Shark! You won the game", 0) == 0;
    const bool lost = user.result.rfind(L"Too bad, ", 0) == 0;
    CHECK_MESSAGE((won || lost), std::string(user.result.begin(), user.result.end()));
    ProgramRun::MessageBoxSeen next;
    REQUIRE_MESSAGE(program.Answer(kAnotherGame, IDNO, &next), std::string(next.text.begin(), next.text.end()));
    CHECK(Exists(HallOfFamePath()));
    f.CloseNormally();
}
