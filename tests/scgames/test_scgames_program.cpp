// Both smart-card games in the real program, started with /S and driven
// from outside as a user plays them, against the simulated card behind the
// test winscard.dll: the controls and the credit after New, a blackjack
// hand won and one lost, a poker hand with raised cards, the double-up and
// a pick; no reader, then one; no card, then one; and without /S no game.
// The simulated serial reader waits on COM1: all the while: the games never
// open a serial port.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK winscard
// ctest: ENVIRONMENT WINEDLLOVERRIDES=winscard=n,b
// ctest: FIXTURES_REQUIRED winscard
// ctest: SERVER reader
// ctest: RESOURCE_LOCK serialports
#include <doctest/doctest.h>

#include "scard/CardBytes.h"
#include "scard/WinscardFiles.h"
#include "serial/ReaderSimulator.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace TestSupport;
using namespace ScardTest;

namespace {

const std::wstring kLost = L"Too bad. Better luck next time.";
const std::wstring kQuit = L"You are in the middle of a game.  Are you sure you would like to quit?";

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

bool Visible(HWND window)
{
    return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
}

// The program's button or list of this text or class on its main window.
HWND Control(const ProgramRun& program, const wchar_t* className, const std::wstring& text = L"")
{
    for (HWND child = GetWindow(program.Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == className && (text.empty() || WindowText(child) == text))
            return child;
    }
    return nullptr;
}

// The shown hand windows from the top of the table down.
std::vector<HWND> Hands(const ProgramRun& program)
{
    std::vector<std::pair<LONG, HWND>> hands;
    for (HWND child = GetWindow(program.Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"HAND" && Visible(child)) {
            const RECT rect = ChildRect(child);
            if (rect.right > rect.left)
                hands.emplace_back(rect.top, child);
        }
    }
    std::sort(hands.begin(), hands.end());
    std::vector<HWND> out;
    for (const auto& hand : hands)
        out.push_back(hand.second);
    return out;
}

void Press(HWND button)
{
    PostMessageW(button, BM_CLICK, 0, 0);
}

// A click in a hand window, sent (the program is done with it, or shows a box).
void ClickIn(HWND window, int x, int y)
{
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_NORMAL, 2000, &ignored))
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The commands the card got, as hex text.
std::vector<std::string> SentHex(const WinscardFiles& files)
{
    std::vector<std::string> sent;
    for (const Bytes& command : files.Sent())
        sent.push_back(Hex(command));
    return sent;
}

bool SentNow(const WinscardFiles& files, std::size_t count)
{
    return files.Sent().size() >= count;
}

std::wstring Pane(const ProgramRun& program, std::size_t pane)
{
    const auto panes = program.StatusPanes();
    return pane < panes.size() ? panes[pane] : L"<none>";
}

struct CardProgram : ProgramFixture {
    WinscardFiles files;
    void PlantGame(int index) const
    {
        Plant(L"<NAME>Carla</NAME>\r\n<GAME>" + std::to_wstring(index) + L"</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n");
    }
    // Quits the game in progress (the question answered) and closes.
    void QuitAndClose()
    {
        program.PostCommand(1102);
        CHECK(program.Answer(kQuit, IDYES));
        CloseNormally();
    }
};

} // namespace

TEST_CASE("Smartcard Blackjack in the real program: New, a hand won with Draw and Hold, a hand lost")
{
    SerialTest::ReaderSimulator serialReader;
    serialReader.Reset();
    CardProgram f;
    f.files.Write("reader ACS ACR38U 0\ncard 1\ncredit 500\nseed 3\n" + WinscardFiles::Stack({C(10), C(6), D(10), D(7), S(4)}) +
                  WinscardFiles::Stack({H(10), H(6), S(10), S(7), C(9)}));
    f.PlantGame(21);
    f.Launch(L"/S");
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Smartcard Blackjack");
    HWND draw = Control(program, L"Button", L"Draw");
    HWND hold = Control(program, L"Button", L"Hold");
    HWND bets = Control(program, L"ComboBox");
    REQUIRE(draw);
    REQUIRE(hold);
    REQUIRE(bets);
    CHECK_FALSE(Visible(draw));
    CHECK_FALSE(Visible(bets));

    program.PostCommand(1101);
    REQUIRE(WaitFor([&] { return Visible(draw) && Visible(hold) && Visible(bets); }));
    CHECK(IsWindowEnabled(draw));
    CHECK_FALSE(IsWindowEnabled(hold));
    CHECK(IsWindowEnabled(bets));
    REQUIRE(WaitFor([&] { return SentNow(f.files, 1); }));
    CHECK(SentHex(f.files) == std::vector<std::string>{"FF1A000004"});
    CHECK(SendMessageW(bets, CB_GETCOUNT, 0, 0) == 25);
    CHECK(SendMessageW(bets, CB_GETCURSEL, 0, 0) == 0);

    const auto started = std::chrono::steady_clock::now();
    Press(draw);
    // Dealt once the credit has been read after the deal.
    REQUIRE(WaitFor([&] { return SentNow(f.files, 3) && Hands(program).size() == 2; }));
    const double dealMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    CHECK(dealMs < 1500);
    CHECK(IsWindowEnabled(hold));
    CHECK_FALSE(IsWindowEnabled(bets));
    Press(draw);
    REQUIRE(WaitFor([&] { return SentNow(f.files, 4); }));
    TakeScreenshot("scblackjack_program_hand");
    Press(hold);
    REQUIRE(WaitFor([&] { return Pane(program, 2) == L"Congratulations! You won 4 units"; }));
    CHECK(SentHex(f.files) == std::vector<std::string>{"FF1A000004", "FF30020003", "FF1A000004", "FF32000001",
                                                        "FF3400000C", "FF1A000004"});
    CHECK(IsWindowEnabled(bets));
    CHECK_FALSE(IsWindowEnabled(hold));

    // The bet 4, and a bust: the box comes with the game's own name.
    SendMessageW(bets, CB_SETCURSEL, 1, 0);
    Press(draw);
    REQUIRE(WaitFor([&] { return SentNow(f.files, 8); }));
    Press(draw);
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.Answer(kLost, IDOK, &box));
    CHECK(box.caption == L"Smartcard Blackjack");
    CHECK(SentHex(f.files)[6] == "FF30040003");
    CHECK_FALSE(IsWindowEnabled(hold));

    f.QuitAndClose();
    // The card keeps its credit: 500 - 2 + 4 - 4.
    CHECK(f.files.State().find("credit 498") != std::string::npos);
    CHECK(serialReader.Log().empty());
}

TEST_CASE("Smartcard Poker in the real program: raised cards, the double-up question and a pick")
{
    CardProgram f;
    f.files.Write("reader ACS ACR38U 0\ncard 1\ncredit 500\nseed 5\n" +
                  WinscardFiles::Stack({C(1), D(3), D(1), H(7), S(9), C(8), S(2)}) +
                  WinscardFiles::Stack({H(9), C(2), D(5), H(10), S(13)}));
    f.PlantGame(22);
    f.Launch(L"/S");
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Smartcard Poker");
    HWND draw = Control(program, L"Button", L"Draw");
    HWND bets = Control(program, L"ComboBox");
    REQUIRE(draw);
    REQUIRE(bets);
    CHECK_FALSE(Control(program, L"Button", L"Hold"));

    program.PostCommand(1101);
    REQUIRE(WaitFor([&] { return Visible(draw) && Visible(bets); }));
    CHECK(SendMessageW(bets, CB_GETCOUNT, 0, 0) == 5);
    Press(draw);
    // Dealt once the credit has been read after the deal.
    REQUIRE(WaitFor([&] { return SentNow(f.files, 3); }));
    REQUIRE(WaitFor([&] { return !Hands(program).empty(); }));
    CHECK_FALSE(IsWindowEnabled(bets));
    std::vector<HWND> hands = Hands(program);
    REQUIRE(hands.size() >= 1);
    HWND local = hands.back();
    // The second and fifth cards raised: a quarter card apart, the last whole.
    const RECT handRect = ChildRect(local);
    const int step = (handRect.right - handRect.left - 71) / 4;
    ClickIn(local, step + 3, 60);
    ClickIn(local, 4 * step + 20, 60);
    TakeScreenshot("scpoker_program_raised");
    Press(draw);
    REQUIRE(program.Answer(L"Do you want to double up?", IDYES));
    // The user's one card and the dealer's four, side by side, 10 pixels apart.
    int cardWidth = 0;
    REQUIRE(WaitFor([&] {
        const std::vector<HWND> shown = Hands(program);
        if (shown.size() != 2)
            return false;
        const RECT one = ChildRect(shown.back());
        const RECT four = ChildRect(shown.front());
        cardWidth = one.right - one.left;
        return four.right - four.left == 4 * cardWidth + 30;
    }));
    const std::vector<std::string> drawn = SentHex(f.files);
    REQUIRE(drawn.size() >= 4);
    CHECK(drawn[3] == "FF1200000500FF0000FF");
    CHECK(Pane(program, 2) == L"Congratulations! You won 1 units");
    REQUIRE(WaitFor([&] { return !IsWindowEnabled(draw); }));

    hands = Hands(program);
    REQUIRE(hands.size() == 2);
    HWND dealer = hands.front();
    TakeScreenshot("scpoker_program_double_up");
    // The second card from the left: the 5 against the user's 9.
    ClickIn(dealer, cardWidth + 10 + cardWidth / 2, 40);
    REQUIRE(program.Answer(L"Do you want to double up?", IDNO));
    const std::vector<std::string> sent = SentHex(f.files);
    CHECK(std::find(sent.begin(), sent.end(), "FF180100") != sent.end());
    CHECK(Pane(program, 2) == L"Congratulations! You won 2 units");
    REQUIRE(WaitFor([&] { return IsWindowEnabled(draw) != FALSE; }));

    f.QuitAndClose();
    // 500 - 1 + 1 (a pair of aces), staked again and doubled: 501.
    CHECK(f.files.State().find("credit 501") != std::string::npos);
}

TEST_CASE("No reader, then one attached; no card, then one inserted: New works without selecting the game again")
{
    CardProgram f;
    f.files.Write("card 1\n");
    f.PlantGame(21);
    f.Launch(L"/S");
    ProgramRun& program = f.program;
    program.PostCommand(1101);
    REQUIRE(program.Answer(L"Please attach a smart card reader and try again.", IDOK));
    HWND draw = Control(program, L"Button", L"Draw");
    REQUIRE(draw);
    CHECK_FALSE(Visible(draw));

    f.files.Write("reader ACS ACR38U 0\ncard 0\ncredit 40\n");
    program.PostCommand(1101);
    REQUIRE(program.Answer(L"Please insert a smart card and try again.", IDOK));
    CHECK_FALSE(Visible(draw));

    f.files.Write("reader ACS ACR38U 0\ncard 1\ncredit 40\n");
    program.PostCommand(1101);
    REQUIRE(WaitFor([&] { return Visible(draw); }));
    CHECK(SentHex(f.files) == std::vector<std::string>{"FF1A000004"});
    f.QuitAndClose();
}

TEST_CASE("Without /S neither smart-card game is offered")
{
    CardProgram f;
    f.files.Write("reader ACS ACR38U 0\ncard 1\n");
    f.PlantGame(22);
    f.Launch();
    // The stored game is not in the list: the first game listed is chosen.
    CHECK(f.program.Title().find(L"Smartcard") == std::wstring::npos);
    CHECK_FALSE(Control(f.program, L"Button", L"Draw"));
    f.CloseNormally();
    CHECK(f.files.Log().empty());
}
