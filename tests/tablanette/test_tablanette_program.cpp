// Tablanette in the real program, driven from outside as a user plays it:
// chosen from the options, dealt by a click on the table, a card laid on an
// empty place by two clicks, piles chosen and combined by a right click,
// the game saved and resumed, and quit.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "lib/LwFile.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramPlay.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";

struct Table {
    HWND hand = nullptr;
    std::vector<HWND> piles; // the upper row left to right, then the lower
};

// The user's hand is the lowest card window centred on the table; the
// piles are the card windows of the two rows above it.
Table FindTable(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    std::vector<HWND> cards;
    Table table;
    LONG lowestTop = -1;
    for (HWND child : ShownHands(main)) {
        cards.push_back(child);
        const RECT rect = ChildRect(child);
        if (rect.left <= middle && rect.right >= middle && rect.top > lowestTop) {
            table.hand = child;
            lowestTop = rect.top;
        }
    }
    if (!table.hand)
        return table;
    const LONG handTop = ChildRect(table.hand).top;
    for (HWND card : cards) {
        // An empty hand has no size; an empty place keeps a card's.
        const RECT rect = ChildRect(card);
        if (rect.bottom < handTop && rect.right > rect.left)
            table.piles.push_back(card);
    }
    std::sort(table.piles.begin(), table.piles.end(), [](HWND a, HWND b) {
        const RECT ra = ChildRect(a);
        const RECT rb = ChildRect(b);
        if (ra.top / 20 != rb.top / 20)
            return ra.top < rb.top;
        return ra.left < rb.left;
    });
    return table;
}

} // namespace

TEST_CASE("Tablanette chosen in the real program: a trail by two clicks, a right click to combine, saved and resumed")
{
    GameProgram f(L"Tablanette", 17);
    f.PlantNamed();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Tablanette");

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Tablanette?", IDYES));
    // The opponent's card, if it plays first, shows for two seconds.
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));
    CHECK(program.StatusPanes()[0] == L"Deal 1 of 4");
    Table table = FindTable(program.Window());
    REQUIRE(table.hand);
    REQUIRE(table.piles.size() == 12);

    // A right click with no pile chosen says what it needs.
    PostRightClick(program.Window(), 300, 300);
    REQUIRE(program.Answer(L"You must select at least two piles to combine.", IDOK));

    // The first card rises, a click on the last place lays it there.
    ClickFirstCard(table.hand);
    ClickMiddle(table.piles[11]);
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourTurn; }, 3000));
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));

    // The first four places, those that hold a card, chosen and combined:
    // the hand may hold no card that takes their sum.
    for (int i = 0; i < 4; ++i)
        ClickMiddle(table.piles[i]);
    PostRightClick(program.Window(), 300, 300);
    ProgramRun::MessageBoxSeen box;
    if (program.WaitForMessageBox(box, 1500)) {
        CHECK(box.caption == L"Tablanette");
        CHECK((box.text == L"You may not combine these cards." ||
               box.text == L"You must select at least two piles to combine."));
        REQUIRE(program.Press(box, IDOK));
        REQUIRE(WaitGone(box.window));
    }

    // Saved: the program closes, and the next start resumes the game.
    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    CHECK(FirstSavedElement(f.SavePath()) == L"TABLANETTE");

    f.Launch();
    CHECK(program.Title() == L"Vantrel - Tablanette");
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text == L"Deal 1 of 4"; }, 3000));
    CHECK_FALSE(f.SaveExists());
    CHECK(program.ToolbarButtonEnabled(1002));

    QuitGameInProgress(program);
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text.empty(); }, 3000));
    f.CloseNormally();
}
