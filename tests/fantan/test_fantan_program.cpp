// Fantan in the real program, driven from outside as a user plays it: its
// options set on the game's page, a saved game resumed in which the user
// holds the ace that decides the aces, the ace clicked and the question
// answered, cards played and buried by clicks, the game saved again,
// resumed and played on.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FantanTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace FantanTest;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kAcesQuestion[] = L"Do you want aces to be high?";

struct FantanProgram : ProgramFixture {
    FantanProgram() { RemoveFantanFiles(); }
    ~FantanProgram() { RemoveFantanFiles(); }
    static void RemoveFantanFiles()
    {
        for (const std::wstring& path : {UserDataFolder() + L"FantanSave.xml", UserDataFolder() + L"FantanSave.bad",
                                         UserDataFolder() + L"FantanOptions.xml", CommonDataFolder() + L"Fantan.hof"})
            DeleteFileW(path.c_str());
    }
    // Fantan chosen, one click plays, fast computer players, no sound.
    void PlantFantan() const
    {
        Plant(L"<NAME>Carla</NAME>\r\n<GAME>7</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<DOUBLECLICK/>\r\n");
    }
};

LRESULT Remote(HWND window, UINT message, WPARAM wParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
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

// The user's hand: the lowest shown hand, centred, in the lower half.
HWND FindUserHand(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    HWND best = nullptr;
    LONG bestTop = 0;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) != L"HAND" || !IsWindowVisible(child))
            continue;
        const RECT rect = ChildRect(child);
        if (rect.right <= rect.left || rect.left > middle || rect.right < middle ||
            rect.top < (client.bottom - client.top) / 2)
            continue;
        if (!best || rect.top > bestTop) {
            best = child;
            bestTop = rect.top;
        }
    }
    return best;
}

HWND WaitForUserHand(const ProgramRun& program)
{
    HWND hand = nullptr;
    for (int i = 0; i < 300 && !hand; ++i) {
        Sleep(10);
        hand = FindUserHand(program.Window());
    }
    return hand;
}

// The points to click on each card of a spread hand, left to right.
std::vector<POINT> CardPoints(HWND hand)
{
    const RECT rect = ChildRect(hand);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int cardWidth = (height * 284 + 227) / 455;
    const int step = std::max(1, cardWidth / 4);
    const int count = std::max(1, (width - cardWidth) / step + 1);
    std::vector<POINT> points;
    for (int i = 0; i < count; ++i) {
        const int x = i + 1 < count ? i * step + step / 2 : i * step + cardWidth / 2;
        points.push_back(POINT{x, height * 2 / 3});
    }
    return points;
}

std::size_t CardCount(HWND hand)
{
    return IsWindowVisible(hand) ? CardPoints(hand).size() : 0;
}

void ClickAt(HWND window, POINT point)
{
    DWORD_PTR ignored = 0;
    const LPARAM at = MAKELPARAM(point.x, point.y);
    if (SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 250, &ignored))
        PostMessageW(window, WM_LBUTTONUP, 0, at);
}

bool Dismiss(const ProgramRun& program, const ProgramRun::MessageBoxSeen& box, int button)
{
    if (!program.Press(box, button))
        return false;
    for (int i = 0; i < 500 && IsWindow(box.window) && IsWindowVisible(box.window); ++i)
        Sleep(10);
    return true;
}

std::wstring Pane(const ProgramRun& program, std::size_t pane)
{
    const auto panes = program.StatusPanes();
    return panes.size() > pane ? panes[pane] : L"";
}

bool MyTurn(const std::wstring& pane)
{
    return pane.rfind(L"You have ", 0) == 0 || pane == L"You must bury a card.";
}

struct Clicks {
    int plays = 0;
    int burials = 0;
    int refusals = 0;
    int questions = 0;
};

// Plays as a user would, for as many of his turns as asked: on his turn he
// clicks his cards from the left, answering each refusal, until one is
// taken; the aces question is answered Yes. False when nothing moves.
bool PlayByClicks(const ProgramRun& program, int turns, Clicks& clicks)
{
    int played = 0;
    for (int wait = 0; wait < 3000 && played < turns; ++wait) {
        const std::wstring pane = Pane(program, 1);
        HWND hand = FindUserHand(program.Window());
        if (!MyTurn(pane) || !hand) {
            Sleep(10);
            continue;
        }
        const bool bury = pane == L"You must bury a card.";
        const std::vector<POINT> points = CardPoints(hand);
        bool taken = false;
        for (std::size_t i = 0; i < points.size() && !taken; ++i) {
            ClickAt(hand, points[i]);
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 40)) {
                if (box.text == kAcesQuestion) {
                    ++clicks.questions;
                    if (!Dismiss(program, box, IDYES))
                        return false;
                } else {
                    if (box.text != kNotAllowed)
                        return false;
                    ++clicks.refusals;
                    if (!Dismiss(program, box, IDOK))
                        return false;
                    continue;
                }
            }
            for (int k = 0; k < 50 && !taken; ++k) {
                Sleep(10);
                taken = CardCount(hand) < points.size() || !MyTurn(Pane(program, 1));
            }
        }
        if (!taken)
            return false;
        ++played;
        ++(bury ? clicks.burials : clicks.plays);
    }
    return played >= turns;
}

// Plays a game of variable aces here, the user at seat 0, until he is to
// play and `where` names a card of his (its place in his hand, or -1), and
// saves it where the program keeps its saved games; returns the place.
std::size_t SaveWhere(const std::function<int(TestFantan&)>& where)
{
    Table t(0);
    t->SetDataDirectory(UserDataFolder().c_str());
    t->SetPlayer(0, L"Carla", false);
    AutoAnswer answers;
    GameDriver driver(*t, Piles(), &answers);
    t->StartOnlineGame(21, true);
    int found = -1;
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            if (t->STATUS != kStatePlaying || t->TURN != 0 || t->Seat(0).MoveCount() != 0 || t->DELAY > 1)
                return false;
            found = where(*t);
            return found >= 0;
        },
        20000));
    REQUIRE(t->SaveGame());
    return static_cast<std::size_t>(found);
}

} // namespace

TEST_CASE("Fantan in the real program: options set, the deciding ace clicked and answered, plays and burials by clicks, saved and resumed")
{
    FantanProgram f;
    f.PlantFantan();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Fantan");

    // The game's page: aces the first-played way, the lead seven; fixed low
    // aces chosen, then back to the first-played way.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND first = FindChildByText(dialog, L"Aces First Played", L"Button");
    HWND low = FindChildByText(dialog, L"Aces Low", L"Button");
    HWND lead = FindChildByText(dialog, L"Lead Seven of Spades", L"Button");
    REQUIRE(first);
    REQUIRE(low);
    REQUIRE(lead);
    CHECK(Remote(first, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(low, BM_GETCHECK) == BST_UNCHECKED);
    CHECK(Remote(lead, BM_GETCHECK) == BST_CHECKED);
    CHECK(IsWindowEnabled(first));
    TakeScreenshot("fantan_options_dialog");
    Remote(low, BM_CLICK);
    CHECK(Remote(first, BM_GETCHECK) == BST_UNCHECKED);
    Remote(lead, BM_CLICK);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
    const std::wstring options = ReadText(UserDataFolder() + L"FantanOptions.xml");
    CHECK(options.find(L"<FANTANOPTIONS>") != std::wstring::npos);
    CHECK(options.find(L"<ACESVARIABLE/>") != std::wstring::npos);
    CHECK(options.find(L"<LEADSPADES/>") != std::wstring::npos);
    f.CloseNormally();

    // A game of variable aces saved where the user is to play and holds the
    // ace that decides them.
    const std::size_t ace = SaveWhere([](TestFantan& g) {
        // Cards enough for the turns below, whatever the computer players do.
        if (g.Seat(0).Count() < 5)
            return -1;
        for (std::size_t i = 0; i < g.Seat(0).Count(); ++i) {
            if (g.IsDecidingAce(*g.Seat(0).CardAt(i)))
                return static_cast<int>(i);
        }
        return -1;
    });
    f.Launch();
    HWND hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(Pane(program, 0) == L"Aces: Unknown");
    CHECK(MyTurn(Pane(program, 1)));
    TakeScreenshot("fantan_program");
    std::vector<POINT> points = CardPoints(hand);
    REQUIRE(ace < points.size());
    ClickAt(hand, points[ace]);
    REQUIRE(program.Answer(kAcesQuestion, IDYES));
    for (int i = 0; i < 300 && Pane(program, 0) != L"Aces: High"; ++i)
        Sleep(10);
    CHECK(Pane(program, 0) == L"Aces: High");
    CHECK(CardCount(hand) == points.size() - 1);
    Clicks clicks;
    REQUIRE(PlayByClicks(program, 2, clicks));

    // Saved in the middle of the hand, resumed at the next start, played on.
    for (int i = 0; i < 300 && !MyTurn(Pane(program, 1)); ++i)
        Sleep(10);
    REQUIRE(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    REQUIRE(LwLibrary::FileExists((UserDataFolder() + L"FantanSave.xml").c_str()));
    f.Launch();
    REQUIRE(WaitForUserHand(program));
    CHECK_FALSE(LwLibrary::FileExists((UserDataFolder() + L"FantanSave.xml").c_str()));
    CHECK(Pane(program, 0) == L"Aces: High");
    REQUIRE(PlayByClicks(program, 1, clicks));
    program.PostClose();
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    REQUIRE(program.WaitForExit(10000, &code));

    // A game saved where the user has no card to play: his click buries.
    SaveWhere([](TestFantan& g) { return g.CountLegalMoves(0) == 0 && g.Seat(0).Count() >= 3 ? 0 : -1; });
    f.Launch();
    hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(Pane(program, 1) == L"You must bury a card.");
    points = CardPoints(hand);
    ClickAt(hand, points.back());
    for (int i = 0; i < 300 && Pane(program, 2) != L"Carla buried a card."; ++i)
        Sleep(10);
    CHECK(Pane(program, 2) == L"Carla buried a card.");
    CHECK(CardCount(hand) == points.size() - 1);
    program.PostClose();
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}
