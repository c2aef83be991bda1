// Bezique in the real program, driven from outside as a user plays it: a
// game saved here just after a trick the user won with a combination in
// hand, resumed at the program's start; the right click and the two lists
// of the declaration (the combination, then its suit); a card played from
// the open hand on the table; Save (the program closes), the next start
// resuming the game, and clicks on the hand through the last phase to the
// result and the hall of fame.
// A screenshot of a table with open hands: build/screenshots/bezique_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "BeziqueTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using ProgramPlay::CardsIn;
using ProgramPlay::GameProgram;
using ProgramPlay::PostCardClick;
using ProgramPlay::PostRightClick;
using ProgramPlay::PressButton;
using ProgramPlay::RendererCardWidth;
using ProgramPlay::SaveAndExit;
using ProgramPlay::ShownHands;
using ProgramPlay::WonOrLost;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

std::string Ascii(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

// The user's two rows: his hand the lowest shown hand, his open hand the
// next one up (both only when they hold cards).
struct Rows {
    HWND hand = nullptr;
    HWND open = nullptr;

    static Rows Look(HWND main)
    {
        std::vector<std::pair<int, HWND>> filled;
        for (HWND window : ShownHands(main)) {
            const RECT r = ChildRect(window);
            if (r.right > r.left)
                filled.emplace_back(r.top, window);
        }
        std::sort(filled.begin(), filled.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        Rows rows;
        if (!filled.empty())
            rows.hand = filled[0].second;
        // The open hand sits a row above the hand, below the middle of the table.
        RECT client{};
        GetClientRect(main, &client);
        if (filled.size() > 1 && filled[1].first > client.bottom / 2)
            rows.open = filled[1].second;
        return rows;
    }
};

int CountOf(HWND window)
{
    return CardsIn(window, RendererCardWidth());
}

void ClickCard(HWND window, int index)
{
    PostCardClick(window, index, CountOf(window), RendererCardWidth());
}

struct User {
    explicit User(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    int played = 0;
    int illegalRefused = 0;
    std::vector<std::wstring> notes; // the game's messages on the way
    std::wstring result;
    std::string why;

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        return ProgramPlay::Dismiss(program, box, button);
    }

    // A message of the game on the way (a carte-blanche draw, the Rubicon):
    // noted and closed. False for any other box.
    bool NoteMessage(const ProgramRun::MessageBoxSeen& box)
    {
        const bool note = box.text.find(L" scored 50 points.") != std::wstring::npos ||
                          box.text.find(L" suffered a Rubicon") != std::wstring::npos;
        if (!note)
            return false;
        notes.push_back(box.text);
        return Dismiss(box, IDOK);
    }

    // Until it is the user's turn, the pauses cut short with a click on the
    // table. False when another box came (the end of the game) or time ran out.
    bool WaitForTurn(DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        std::wstring cut;
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0)) {
                if (NoteMessage(box))
                    continue;
                return false;
            }
            const std::wstring turn = Pane(1);
            if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
                return true;
            const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
            if (pause && turn != cut) {
                cut = turn;
                program.Click(5, 300);
            } else if (!pause) {
                cut.clear();
            }
            Sleep(20);
        }
        return false;
    }

    // A first click raises a card of the row, the second plays it or is
    // refused; from the left until one goes.
    bool PlayFrom(bool openRow)
    {
        const Rows rows = Rows::Look(program.Window());
        HWND row = openRow ? rows.open : rows.hand;
        const int count = CountOf(row);
        REQUIRE(count > 0);
        for (int i = 0; i < count; ++i) {
            ClickCard(row, i);
            Sleep(120);
            ClickCard(row, i);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                ProgramRun::MessageBoxSeen box;
                if (program.WaitForMessageBox(box, 0)) {
                    if (NoteMessage(box))
                        continue;
                    CHECK(box.text == kNotAllowed);
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (CountOf(row) == count - 1 || (count == 1 && !IsWindowVisible(row)) ||
                    (Pane(1) != L"It is your turn to lead" && Pane(1) != L"It is your turn to play")) {
                    ++played;
                    return true;
                }
                Sleep(15);
            }
        }
        return false;
    }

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
            if (!PlayFrom(false)) {
                why = "no card could be played";
                return false;
            }
        }
        why = "out of time";
        return false;
    }
};

// Picks the line with this text in the open list dialog and presses OK.
void ChooseInList(HWND dialog, const std::wstring& text)
{
    HWND combo = GetDlgItem(dialog, 10104);
    REQUIRE(combo);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    LRESULT found = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t line[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        if (text == line)
            found = i;
    }
    REQUIRE_MESSAGE(found >= 0, Ascii(text));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    PressButton(dialog, IDOK);
}

// What the user may declare in the saved game: the list's line and, for a
// marriage or sequence, the suit's.
struct Choice {
    std::wstring combination;
    std::wstring suit;
};

} // namespace

TEST_CASE("Bezique in the program: a declaration by the right click and its lists, a card from the open hand, saved, resumed and played to its end")
{
    GameProgram f(L"Bezique", 1);
    Choice choice;
    std::size_t openBefore = 0;
    {
        // Played here until the user has won a trick late in the stock with
        // a marriage or sequence to declare, then saved where the program
        // keeps its saved games.
        bool found = false;
        for (unsigned seed = 1; seed < 40 && !found; ++seed) {
            TestSupport::GameTable table;
            TestBezique game(table);
            game.SetComputerDelay(0);
            game.SetSoundEnabled(false);
            game.SetDataDirectory(UserDataFolder().c_str());
            game.SetHallOfFameDirectory(CommonDataFolder().c_str());
            game.SetPosition(0);
            game.SetPlayer(0, L"Card Shark", false);
            game.SetPlayer(1, L"Hortense", true);
            game.SetMessageHandler([](const std::wstring&, bool) { return true; });
            AutoAnswer answers;
            GameDriver driver(game, TestBezique::PileList(), &answers);
            game.StartOnlineGame(seed, true);
            auto ready = [&](CardGame&) {
                if (game.STATUS != kStatePlaying || game.TURN != 0 || game.whoCanDeclare != 0 ||
                    game.Seat(0).MoveCount() != 0 || game.Stock().Count() > 16)
                    return false;
                for (std::uint32_t suit = 0; suit < 4; ++suit) {
                    if (game.DeclareMarriage(0, suit, true)) {
                        choice = {L"Marriage", GetSuitName(game.app, suit)};
                        return true;
                    }
                }
                return false;
            };
            if (!driver.RunUntil(ready, 6000) || !ready(game))
                continue;
            openBefore = game.GetOpenHand(0).Count();
            REQUIRE(game.SaveGame());
            found = true;
        }
        REQUIRE(found);
    }
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Bezique");
    User user(program);
    REQUIRE(user.WaitForTurn());
    CHECK_FALSE(f.SaveExists());
    CHECK(user.Pane(1) == L"It is your turn to lead");
    CHECK(user.Pane(2).rfind(L"Trump: ", 0) == 0);
    CHECK(CountOf(Rows::Look(program.Window()).open) == static_cast<int>(openBefore));

    // The right click: the combination, then the suit.
    PostRightClick(program.Window(), 300, 300);
    HWND dialog = WaitForWindowOf(program, L"Which Combination Do You Declare?");
    REQUIRE(dialog);
    ChooseInList(dialog, choice.combination);
    dialog = WaitForWindowOf(program, L"Which " + choice.combination + L" Suit?");
    REQUIRE(dialog);
    ChooseInList(dialog, choice.suit);
    // The pane names the points, trumps move to the suit, the cards lie open.
    const std::wstring scored = L" points for a Marriage.";
    const DWORD start = GetTickCount();
    while (user.Pane(1).find(scored) == std::wstring::npos && GetTickCount() - start < 5000)
        Sleep(20);
    const std::wstring pane = user.Pane(1);
    CHECK(pane.rfind(L"Card Shark scored ", 0) == 0);
    CHECK((pane.size() > scored.size() && pane.compare(pane.size() - scored.size(), scored.size(), scored) == 0));
    CHECK(user.Pane(2) == L"Trump: " + choice.suit);
    CHECK(CountOf(Rows::Look(program.Window()).open) >= static_cast<int>(openBefore) + 1);
    Sleep(200);
    TakeScreenshot("bezique_program");

    // A card from the open hand leads the next trick.
    const int openCount = CountOf(Rows::Look(program.Window()).open);
    REQUIRE(user.PlayFrom(true));
    REQUIRE(user.WaitForTurn());
    // The trick is over and both drew: the open hand is one card shorter
    // unless the stock ran out and the open cards went back into the hand.
    const Rows rows = Rows::Look(program.Window());
    CHECK((CountOf(rows.open) == openCount - 1 || rows.open == nullptr));

    // Save: the program closes; the next start resumes the game.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    CHECK(f.SaveExists());
    ProgramRun again;
    REQUIRE(again.Start(VantrelExePath()));
    REQUIRE(again.WaitForWindow());
    CHECK(again.Title() == L"Vantrel - Bezique");
    User resumed(again);
    REQUIRE_MESSAGE(resumed.PlayToTheEnd(60000), "played " << resumed.played << ": " << resumed.why);
    CHECK(resumed.played >= 9);
    CHECK_MESSAGE(WonOrLost(resumed.result, L"Card Shark"), Ascii(resumed.result));
    ProgramRun::MessageBoxSeen next;
    REQUIRE_MESSAGE(again.Answer(kAnotherGame, IDNO, &next), Ascii(next.text));
    CHECK(Exists(f.HallOfFamePath()));
    again.PostClose();
    DWORD code = 99;
    CHECK(again.WaitForExit(10000, &code));
}
