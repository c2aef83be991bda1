// Comet in the real program, driven from outside as a user plays it: chosen
// from the options, dealt by a click on the table, cards clicked (a refused
// one answered with the game's message), the game saved and resumed, and a
// game saved in its last deal played to the end and into the hall of fame.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "CometTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace TestSupport;
using namespace CometTest;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kYourTurn[] = L"It is your turn to play";

// The program with Comet chosen, one click plays, fast computer players and
// no sound; Comet's own files are gone before and after each test.
struct CometProgram : ProgramFixture {
    CometProgram() { RemoveCometFiles(); }
    ~CometProgram() { RemoveCometFiles(); }
    static void RemoveCometFiles()
    {
        for (const std::wstring& path :
             {UserDataFolder() + L"CometSave.xml", UserDataFolder() + L"CometSave.bad", CommonDataFolder() + L"Comet.hof"})
            DeleteFileW(path.c_str());
    }
    void PlantComet() const
    {
        Plant(L"<NAME>Carla</NAME>\r\n<GAME>3</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<DOUBLECLICK/>\r\n");
    }
};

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

// The points to click on each card of a spread hand, left to right: the
// cards stand a quarter of a card's width apart, the last one whole.
std::vector<POINT> CardPoints(HWND hand)
{
    const RECT rect = ChildRect(hand);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The window is a card high plus the step by which unraised cards sit
    // lower, a quarter of a card's width: h = 96/71 w + w/4 for cards of
    // the usual shape.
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

// A click, and the program done with it or showing a message box. Sent, not
// posted: a user cannot click the table while the game's box is open.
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

std::wstring TurnPane(const ProgramRun& program)
{
    const auto panes = program.StatusPanes();
    return panes.size() > 1 ? panes[1] : L"";
}

// Plays cards as a user would, for as many of his turns as asked: on his
// turn he clicks his cards from the right, answering each refusal, until
// one is taken. A click on the table ends the pause after a hand. Stops at
// a message box other than a refusal (true, in `result`), or after `turns`
// plays (true, no box), or when nothing moves any more (false).
bool PlayByClicks(const ProgramRun& program, int turns, int& refusals, ProgramRun::MessageBoxSeen& result)
{
    int played = 0;
    for (int wait = 0; wait < 3000 && played < turns; ++wait) {
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0)) {
            result = box;
            return true;
        }
        const std::wstring pane = TurnPane(program);
        if (pane == L"This hand is over") {
            program.Click(5, 60);
            Sleep(50);
            continue;
        }
        HWND hand = FindUserHand(program.Window());
        if (pane != kYourTurn || !hand) {
            Sleep(10);
            continue;
        }
        const std::vector<POINT> points = CardPoints(hand);
        bool taken = false;
        for (auto point = points.rbegin(); point != points.rend() && !taken; ++point) {
            ClickAt(hand, *point);
            if (program.WaitForMessageBox(box, 40)) {
                if (box.text != kNotAllowed) {
                    result = box;
                    return true;
                }
                ++refusals;
                if (!Dismiss(program, box, IDOK))
                    return false;
                continue;
            }
            // Taken: the card leaves the hand at the next tick.
            for (int i = 0; i < 50 && !taken; ++i) {
                Sleep(10);
                taken = CardCount(hand) < points.size() || TurnPane(program) != kYourTurn;
            }
        }
        if (!taken)
            return false;
        ++played;
    }
    result = ProgramRun::MessageBoxSeen{};
    return played >= turns;
}

} // namespace

TEST_CASE("Comet in the real program: dealt by a click on the table, cards clicked, a refused one, saved and resumed")
{
    CometProgram f;
    f.PlantComet();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Comet");

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Comet?", IDYES));
    HWND hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(CardCount(hand) == 12);
    const auto panes = program.StatusPanes();
    REQUIRE(panes.size() == 4);
    CHECK(panes[0] == L"Deal 1 of 8");
    TakeScreenshot("comet_program");

    // Cards are clicked from the right, so that the user's highest card of
    // a suit, which he may not play while he holds a lower one, comes up
    // before long.
    int refusals = 0;
    ProgramRun::MessageBoxSeen box;
    for (int round = 0; round < 6 && refusals == 0; ++round) {
        REQUIRE(PlayByClicks(program, 1, refusals, box));
        REQUIRE(box.text.empty());
    }
    CHECK(refusals > 0);

    REQUIRE(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    REQUIRE(LwLibrary::FileExists((UserDataFolder() + L"CometSave.xml").c_str()));

    // The next start resumes the game at once and lets its file go.
    f.Launch();
    hand = WaitForUserHand(program);
    REQUIRE(hand);
    CHECK(CardCount(hand) < 12);
    CHECK_FALSE(LwLibrary::FileExists((UserDataFolder() + L"CometSave.xml").c_str()));
    CHECK(program.ToolbarButtonEnabled(1002));
    REQUIRE(PlayByClicks(program, 1, refusals, box));
    CHECK(box.text.empty());

    program.PostClose();
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}

TEST_CASE("A game saved in its last deal is resumed in the real program and played to the end and the hall of fame")
{
    CometProgram f;
    {
        // Played here into the eighth deal, then saved where the program
        // keeps its saved games.
        Table t(0);
        t->SetDataDirectory(UserDataFolder().c_str());
        t->SetPlayer(0, L"Carla", false);
        AutoAnswer answers;
        GameDriver driver(*t, Piles(), &answers);
        t->StartOnlineGame(8, true);
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return t->GAME == 8 && t->STATUS == kStatePlaying && t->Seat(t->TURN).MoveCount() == 0 &&
                       t->GetCurrentPile().Count() >= 24;
            },
            20000));
        REQUIRE(t->SaveGame());
    }
    f.PlantComet();
    f.Launch();
    ProgramRun& program = f.program;
    REQUIRE(WaitForUserHand(program));
    CHECK(program.StatusPanes().at(0) == L"Deal 8 of 8");

    int refusals = 0;
    ProgramRun::MessageBoxSeen result;
    REQUIRE(PlayByClicks(program, 100, refusals, result));
    CHECK(result.caption == L"Comet");
    const bool won = result.text.rfind(L"Congratulations Carla! You won the game", 0) == 0;
    CHECK((won || result.text.rfind(L"Too bad, ", 0) == 0));
    CHECK(result.text.find(L"high score") != std::wstring::npos);
    REQUIRE(Dismiss(program, result, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    CHECK(LwLibrary::FileExists((CommonDataFolder() + L"Comet.hof").c_str()));
    CHECK(TurnPane(program) == L"This game is finished");
    f.CloseNormally();
}
