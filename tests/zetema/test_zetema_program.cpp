// Zetema in the real program, driven from outside as a user plays it:
// chosen from the options, dealt by a click on the table, a combination
// declared by a right click and the dialog, a card discarded by two clicks,
// and the game quit.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";

// The user's hand: the lowest shown card window centred on the table.
HWND FindHand(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    HWND lowest = nullptr;
    LONG lowestTop = -1;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.left > middle || rect.right < middle || rect.top <= lowestTop)
            continue;
        lowest = child;
        lowestTop = rect.top;
    }
    return lowest;
}

} // namespace

TEST_CASE("Zetema chosen in the real program: dealt by a click, a declaration through the dialog, a discard by two clicks")
{
    GameProgram f(L"Zetema", 20);
    f.PlantNamed(L"<DOUBLECLICK>1</DOUBLECLICK>\r\n");
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Zetema");

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Zetema?", IDYES));
    // The computer players are fast: the user's turn comes at once.
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));
    const auto panes = program.StatusPanes();
    CHECK(panes[0] == L"Deal 1 of 8");
    HWND hand = FindHand(program.Window());
    REQUIRE(hand);
    RECT before{};
    GetWindowRect(hand, &before);

    // A right click on the table: the dialog, "Sequence", OK.
    PostRightClick(program.Window(), 300, 200);
    HWND dialog = WaitForWindowOf(program, L"Which Combination Do You Declare?");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 12071);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(list, CB_GETCURSEL, 0, 0, SMTO_NORMAL, 2000, &result);
    CHECK(result == 0); // "None"
    SendMessageTimeoutW(list, CB_SETCURSEL, 1, 0, SMTO_NORMAL, 2000, &result);
    PressButton(dialog, IDOK);
    // A random hand seldom holds one: refused with a message, or announced.
    ProgramRun::MessageBoxSeen box;
    if (program.WaitForMessageBox(box, 1500)) {
        CHECK(box.caption == L"Zetema");
        CHECK(box.text == L"You do not have a sequence.");
        REQUIRE(program.Press(box, IDOK));
        REQUIRE(WaitGone(box.window));
    } else {
        CHECK(WaitForPane(program, 2, [](const std::wstring& text) { return text == L"Carla declares a sequence."; }));
    }

    // The first click raises the card, the second discards it; the turn
    // goes round the table and comes back.
    ClickFirstCard(hand);
    CHECK(program.StatusPanes()[1] == kYourTurn);
    ClickFirstCard(hand);
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourTurn; }, 3000));
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));
    CHECK(IsWindowVisible(hand));

    // Quitting a game in progress asks first.
    QuitGameInProgress(program);
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text.empty(); }, 3000));
    f.CloseNormally();
}
