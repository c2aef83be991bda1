// Tablanette in the real program, driven from outside as a user plays it:
// chosen from the options, dealt by a click on the table, a card laid on an
// empty place by two clicks, piles chosen and combined by a right click,
// the game saved and resumed, and quit.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kYourTurn[] = L"It is your turn to play";

struct TablanetteProgram : ProgramFixture {
    TablanetteProgram() { RemoveFiles(); }
    ~TablanetteProgram() { RemoveFiles(); }
    static void RemoveFiles()
    {
        for (const std::wstring& path : {UserDataFolder() + L"TablanetteSave.xml",
                                         UserDataFolder() + L"TablanetteSave.bad", CommonDataFolder() + L"Tablanette.hof"})
            DeleteFileW(path.c_str());
    }
};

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
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring(name) != L"HAND" || !IsWindowVisible(child))
            continue;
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

// A click as the user makes it: sent, so that it is handled before the next.
void ClickIn(HWND window, int x, int y)
{
    const LPARAM at = MAKELPARAM(x, y);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 2000, &ignored);
    SendMessageTimeoutW(window, WM_LBUTTONUP, 0, at, SMTO_NORMAL, 2000, &ignored);
}

void ClickMiddle(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    ClickIn(window, (rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
}

void RightClick(const ProgramRun& program)
{
    PostMessageW(program.Window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 300));
    PostMessageW(program.Window(), WM_RBUTTONUP, 0, MAKELPARAM(300, 300));
}

std::wstring DecipheredSave()
{
    LwLibrary::LwXml reader;
    if (!reader.LoadFile((UserDataFolder() + L"TablanetteSave.xml").c_str()))
        return L"";
    reader.DecipherText(VantrelKeys::SavedGame());
    wchar_t* text = reader.NextElement();
    return text ? std::wstring(text) : L"";
}

} // namespace

TEST_CASE("Tablanette chosen in the real program: a trail by two clicks, a right click to combine, saved and resumed")
{
    TablanetteProgram f;
    f.Plant(L"<NAME>Carla</NAME>\r\n<GAME>17</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n");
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
    RightClick(program);
    REQUIRE(program.Answer(L"You must select at least two piles to combine.", IDOK));

    // The first card rises, a click on the last place lays it there.
    RECT handRect{};
    GetClientRect(table.hand, &handRect);
    ClickIn(table.hand, 8, (handRect.bottom - handRect.top) / 2);
    ClickMiddle(table.piles[11]);
    CHECK(WaitForPane(program, 1, [](const std::wstring& text) { return text != kYourTurn; }, 3000));
    REQUIRE(WaitForPane(program, 1, [](const std::wstring& text) { return text == kYourTurn; }));

    // The first four places, those that hold a card, chosen and combined:
    // the hand may hold no card that takes their sum.
    for (int i = 0; i < 4; ++i)
        ClickMiddle(table.piles[i]);
    RightClick(program);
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
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    CHECK(DecipheredSave() == L"TABLANETTE");

    f.Launch();
    CHECK(program.Title() == L"Vantrel - Tablanette");
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text == L"Deal 1 of 4"; }, 3000));
    CHECK_FALSE(LwLibrary::FileExists((UserDataFolder() + L"TablanetteSave.xml").c_str()));
    CHECK(program.ToolbarButtonEnabled(1002));

    program.PostCommand(1102);
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    CHECK(WaitForPane(program, 0, [](const std::wstring& text) { return text.empty(); }, 3000));
    f.CloseNormally();
}
