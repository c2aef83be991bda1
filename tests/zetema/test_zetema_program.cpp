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
#include "support/WideText.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";

struct ZetemaProgram : ProgramFixture {
    ZetemaProgram() { RemoveFiles(); }
    ~ZetemaProgram() { RemoveFiles(); }
    static void RemoveFiles()
    {
        for (const std::wstring& path : {UserDataFolder() + L"ZetemaSave.xml", UserDataFolder() + L"ZetemaSave.bad",
                                         CommonDataFolder() + L"Zetema.hof"})
            DeleteFileW(path.c_str());
    }
};

// The user's hand: the lowest shown card window centred on the table.
HWND FindHand(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    HWND lowest = nullptr;
    LONG lowestTop = -1;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) != L"HAND" || !IsWindowVisible(child))
            continue;
        const RECT rect = ChildRect(child);
        if (rect.left > middle || rect.right < middle || rect.top <= lowestTop)
            continue;
        lowest = child;
        lowestTop = rect.top;
    }
    return lowest;
}

bool WaitForPane(const ProgramRun& program, int pane, const std::function<bool(const std::wstring&)>& test,
                 DWORD timeoutMs = 10000)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        const auto panes = program.StatusPanes();
        if (panes.size() > static_cast<std::size_t>(pane) && test(panes[pane]))
            return true;
        Sleep(10);
    }
    return false;
}

// A click on the hand's first card, as the user makes it: sent, so that it
// is handled before the next one.
void ClickFirstCard(HWND hand)
{
    RECT rect{};
    GetClientRect(hand, &rect);
    const LPARAM at = MAKELPARAM(8, (rect.bottom - rect.top) / 2);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hand, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 2000, &ignored);
    SendMessageTimeoutW(hand, WM_LBUTTONUP, 0, at, SMTO_NORMAL, 2000, &ignored);
}

} // namespace

TEST_CASE("Zetema chosen in the real program: dealt by a click, a declaration through the dialog, a discard by two clicks")
{
    ZetemaProgram f;
    f.Plant(L"<NAME>Carla</NAME>\r\n<GAME>20</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n");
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
    PostMessageW(program.Window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 200));
    PostMessageW(program.Window(), WM_RBUTTONUP, 0, MAKELPARAM(300, 200));
    HWND dialog = WaitForWindowOf(program, L"Which Combination Do You Declare?");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 12071);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(list, CB_GETCURSEL, 0, 0, SMTO_NORMAL, 2000, &result);
    CHECK(result == 0); // "None"
    SendMessageTimeoutW(list, CB_SETCURSEL, 1, 0, SMTO_NORMAL, 2000, &result);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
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
    program.PostCommand(1102);
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text.empty(); }, 3000));
    f.CloseNormally();
}
