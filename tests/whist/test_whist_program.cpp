// ctest: TIMEOUT 900
// Whist in the real program, driven from outside as a user plays it: the
// game chosen in the Select Card Game dialog, a game started by a click on
// the table, cards
// played by clicking the hand window (a first click raises, a second plays,
// an illegal card is refused), tricks passing with the fast option, Save
// (the program closes), the next start resuming the game and removing the
// file, and the game played to its end and its hall-of-fame result.
// A screenshot of the program in play: build/screenshots/whist_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kNewGameOf[] = L"Would you like to start a new game of Whist?";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

std::wstring SavePath()
{
    return UserDataFolder() + L"WhistSave.xml";
}

std::wstring HallOfFamePath()
{
    return CommonDataFolder() + L"Whist.hof";
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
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

// The table as the user sees it: his hand is the lowest shown hand window;
// a single card's window gives the card width, and cards of a hand stand a
// quarter of a card apart.
struct Table {
    HWND hand = nullptr;
    int cardWidth = 0;
    int count = 0;

    static Table Look(HWND main)
    {
        Children children{main, {}};
        EnumChildWindows(main, &CollectHand, reinterpret_cast<LPARAM>(&children));
        Table table;
        int lowest = -1;
        for (HWND window : children.hands) {
            const RECT r = ClientRectOf(window);
            if (r.right <= r.left)
                continue; // an empty trick hand
            if (table.cardWidth == 0 || r.right - r.left < table.cardWidth)
                table.cardWidth = r.right - r.left;
            if (r.top > lowest) {
                lowest = r.top;
                table.hand = window;
            }
        }
        table.count = table.CountOf(table.hand);
        return table;
    }

    // An emptied hand keeps no window area.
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

struct Player {
    explicit Player(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    int illegalRefused = 0;
    int played = 0;
    int raisedOnly = 0;
    std::wstring result;
    std::string why; // what stopped the play

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return Table::Look(program.Window()).count; }

    // Presses the button and waits for the box to go, so that it is not
    // taken for the next one.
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
    // hands short with a click on the table as the user may. False when a
    // box came instead (the end of the game) or the time ran out.
    bool WaitForTurn(bool cutPauses, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        std::wstring cut; // the pause already clicked away
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0))
                return false;
            const std::wstring turn = Pane(1);
            if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
                return true;
            // One click per pause: a click that arrived after the game's end
            // would offer the next game.
            const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
            if (cutPauses && pause && turn + Pane(0) != cut) {
                cut = turn + Pane(0);
                program.Click(5, 300);
            } else if (!pause) {
                cut.clear();
            }
            Sleep(20);
        }
        return false;
    }

    // Tries the cards of the hand from the left until one may be played:
    // a first click raises the card and plays nothing, the second plays it
    // or is refused with a message.
    bool PlayACard()
    {
        const Table table = Table::Look(program.Window());
        REQUIRE(table.count > 0);
        for (int i = 0; i < table.count; ++i) {
            table.ClickCard(i);
            Sleep(150);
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
                    CHECK(box.caption == L"Whist");
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (table.CountOf(table.hand) == table.count - 1) {
                    ++played;
                    return true;
                }
                Sleep(20);
            }
        }
        return false;
    }

    // Plays until the game's result is shown; true when it was.
    bool PlayToTheEnd(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (!WaitForTurn(true)) {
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
                const std::wstring pane = Pane(0) + L" / " + Pane(1);
                why = "no card could be played: " + std::string(pane.begin(), pane.end()) + ", hand of " +
                      std::to_string(HandCount());
                return false;
            }
        }
        return false;
    }
};

void Plant()
{
    // Fast computer players, cards played by a double click, no sound.
    PlantOptionsFile(L"<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
}

// Chooses Whist in the Select Card Game dialog (the list, then OK).
void SelectWhist(ProgramRun& program)
{
    program.PostCommand(1105);
    HWND dialog = WaitForWindowOf(program, L"Select Card Game");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 3701);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    LRESULT whist = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (std::wstring(text) == L"Whist")
            whist = i;
    }
    REQUIRE(whist >= 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(whist), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < 5000)
        Sleep(10);
    CHECK_FALSE(IsWindowVisible(dialog));
    // The dialog is gone before the program has switched games.
    while (program.Title() != L"Vantrel - Whist" && GetTickCount() - start < 5000)
        Sleep(10);
}

} // namespace

TEST_CASE("Whist in the program: start, play by clicking, save, resume, play to the end")
{
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(SavePath().c_str());
    DeleteFileW(HallOfFamePath().c_str());
    Plant();

    // The first start: Whist is on the table; a click on it starts a game.
    int handBeforeSave = 0;
    std::wstring dealBeforeSave;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectWhist(program);
        CHECK(program.Title() == L"Vantrel - Whist");
        program.Click(300, 300);
        REQUIRE(program.Answer(kNewGameOf, IDYES));
        Player user(program);
        REQUIRE(user.WaitForTurn(false));
        CHECK(user.Pane(0) == L"Deal 1 of 8");
        CHECK(user.HandCount() == 13);
        CHECK(program.ToolbarButtonEnabled(1002));

        // A few tricks, each pause left to run out by itself.
        for (int trick = 0; trick < 3; ++trick) {
            REQUIRE(user.PlayACard());
            REQUIRE(user.WaitForTurn(false));
        }
        CHECK(user.played == 3);
        CHECK(user.raisedOnly == user.played + user.illegalRefused);

        Sleep(200);
        TakeScreenshot("whist_program");

        handBeforeSave = user.HandCount();
        dealBeforeSave = user.Pane(0);
        program.PostCommand(1002);
        DWORD code = 99;
        REQUIRE(program.WaitForExit(10000, &code));
        CHECK(code == 0);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes the game where it was and removes the file.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        Player user(program);
        REQUIRE(user.WaitForTurn(true));
        CHECK_FALSE(Exists(SavePath()));
        CHECK(user.Pane(0) == dealBeforeSave);
        CHECK(user.HandCount() == handBeforeSave);
        CHECK(program.ToolbarButtonEnabled(1002));

        REQUIRE_MESSAGE(user.PlayToTheEnd(240000), "played " << user.played << ": " << user.why);
        const bool won = user.result.rfind(L"Congratulations Card Shark! You won the game", 0) == 0;
        const bool lost = user.result.rfind(L"Too bad, ", 0) == 0;
        CHECK_MESSAGE((won || lost), std::string(user.result.begin(), user.result.end()));
        CHECK(user.played == 8 * 13 - 3);
        CHECK(user.illegalRefused > 0);
        ProgramRun::MessageBoxSeen next;
        REQUIRE_MESSAGE(program.Answer(kAnotherGame, IDNO, &next), std::string(next.text.begin(), next.text.end()));
        PumpUntil([&] { return user.Pane(1) == L"This game is finished"; });
        CHECK(user.Pane(1) == L"This game is finished");
        CHECK(Exists(HallOfFamePath()));
        // A finished game is no longer one to save.
        CHECK_FALSE(program.ToolbarButtonEnabled(1002));
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(HallOfFamePath().c_str());
}
