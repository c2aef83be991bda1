// Exacta in the real program, driven from outside as a user plays it: a
// game saved by the harness in the last deal's bidding, at the user's bid,
// resumed at the start with his zero card last in his hand; Save during the
// bidding (the program closes) and the next start finding it again; the
// zero card bid by clicking it, the deal played by clicking the hand window
// to the end of the game and its result; then the options page.
// Screenshots: build/screenshots/exacta_bid.png, exacta_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ExactaTable.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";

std::wstring SavePath()
{
    return UserDataFolder() + L"ExactaSave.xml";
}

// The program with Exacta chosen, fast computer players, cards played by a
// double click, no sound; Exacta's own files gone before and after.
struct ExactaProgram : ProgramFixture {
    ExactaProgram() { RemoveFiles(); }
    ~ExactaProgram() { RemoveFiles(); }
    static void RemoveFiles()
    {
        for (const std::wstring& path : {UserDataFolder() + L"ExactaOptions.xml", SavePath(),
                                         UserDataFolder() + L"ExactaSave.bad", CommonDataFolder() + L"Exacta.hof"})
            DeleteFileW(path.c_str());
    }
    void PlantExacta() const
    {
        Plant(L"<GAME>6</GAME>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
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
    HWND dialog = WaitForWindowOf(program, L"Vantrel Options");
    if (!dialog)
        return nullptr;
    HWND tabs = GetDlgItem(dialog, 3438);
    // Moving the focus in a tab control changes the page, as a click would.
    Remote(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(Remote(tabs, TCM_GETITEMCOUNT) - 1));
    return dialog;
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
        // With no card on the table the hand is the only window shown: the
        // renderer's cards are cards.dll's 71 pixels wide.
        if (children.hands.size() < 2 || table.cardWidth > 71)
            table.cardWidth = 71;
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

struct User {
    explicit User(ProgramRun& run) : program(run) {}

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
                    CHECK(box.caption == L"Exacta");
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

} // namespace

TEST_CASE("Exacta in the program: Save in the bidding and resumed, the zero card bid by clicking, the deal played "
          "to the game's result, the options page")
{
    ExactaProgram f;
    {
        // The last deal's bidding, the user's turn to bid.
        ExactaTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        AutoAnswer answers;
        answers.SetChoice(ExactaTest::NoNewGame());
        GameDriver driver(*t, TestExacta::PileList(), &answers);
        driver.SetLocalPolicy(ExactaTest::ClickTheComputersCard());
        t->StartOnlineGame(1901, true);
        TestExacta& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return g.GAME == 8 && g.STATUS == kStateBidding && g.TURN == 0 && g.Seat(0).MoveCount() == 0 &&
                       g.DELAY == 0;
            },
            30000));
        REQUIRE(g.SaveGame());
    }
    f.PlantExacta();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Exacta");
    User user(program);
    auto waitForBid = [&] {
        const DWORD start = GetTickCount();
        while (user.Pane(1) != L"It is your turn to bid" && GetTickCount() - start < 10000)
            Sleep(20);
        return user.Pane(1) == L"It is your turn to bid";
    };
    REQUIRE(waitForBid());
    CHECK_FALSE(LwLibrary::FileExists(SavePath().c_str()));
    CHECK(user.Pane(0) == L"Deal 8 of 8");
    CHECK(user.HandCount() == 14);

    // Save in the bidding: the program closes, the next start finds the bid still to make.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    REQUIRE(LwLibrary::FileExists(SavePath().c_str()));
    f.Launch();
    User resumed(program);
    REQUIRE(waitForBid());
    CHECK(resumed.HandCount() == 14);
    TakeScreenshot("exacta_bid");

    // The zero card, last in the hand: raised by a first click, bid by the second.
    const Table table = Table::Look(program.Window());
    REQUIRE(table.count == 14);
    table.ClickCard(13);
    Sleep(150);
    CHECK(resumed.HandCount() == 14);
    table.ClickCard(13);
    const DWORD bid = GetTickCount();
    while (resumed.HandCount() != 13 && GetTickCount() - bid < 10000)
        Sleep(20);
    CHECK(resumed.HandCount() == 13);

    REQUIRE(resumed.WaitForTurn(true));
    TakeScreenshot("exacta_program");
    CHECK(resumed.HandCount() == 13);
    REQUIRE_MESSAGE(resumed.PlayToTheEnd(90000), "played " << resumed.played << ": " << resumed.why);
    CHECK(resumed.played == 13);
    const bool won = resumed.result.rfind(L"Congratulations Card Shark! You won the game", 0) == 0;
    const bool lost = resumed.result.rfind(L"Too bad, ", 0) == 0;
    CHECK_MESSAGE((won || lost), std::string(resumed.result.begin(), resumed.result.end()));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));

    // With no game in progress the options may be changed.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND zero = FindChildByText(dialog, L"Allow bid of 0", L"Button");
    HWND high = FindChildByText(dialog, L"High bidder leads to first trick", L"Button");
    REQUIRE(zero);
    REQUIRE(high);
    CHECK(Remote(zero, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(high, BM_GETCHECK) == BST_UNCHECKED);
    Remote(high, BM_CLICK);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
    const std::wstring file = ReadText(UserDataFolder() + L"ExactaOptions.xml");
    CHECK(file.rfind(L"<EXACTAOPTIONS>\r\n<ALLOWZERO>1</ALLOWZERO>\r\n<HIGHLEAD>1</HIGHLEAD>", 0) == 0);
    f.CloseNormally();
}
