// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// The dialogs of the whole program, started as a user starts it and driven
// from outside: Options (what OK stores in "VantrelOptions.xml" and shows on
// the table, what Cancel and Defaults do, the card backs and the gaps between
// them), About, Select Game, Rules, the Hall of Fame with a planted list, and
// Help.
#include <doctest/doctest.h>

#include "framework/CardsDll.h"
#include "framework/HallOfFame.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// The other process answers these messages itself; the system carries the texts.
std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[512] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, &result);
    return text;
}

void SetItemText(HWND dialog, int id, const wchar_t* text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, &result);
}

void ClickButton(HWND dialog, int id)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

void PressButton(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// In a tab control (not buttons) moving the focus changes the page, as a
// click on the tab would.
void ShowPage(HWND dialog, int index)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, 3438), TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG,
                        5000, &result);
}

void ClickDialog(HWND dialog, int x, int y)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &result);
    SendMessageTimeoutW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &result);
}

struct CardSize {
    int w = 71;
    int h = 96;
    CardSize()
    {
        LwLibrary::LwAppConsole app(2001, 2000, 2002);
        CardRenderer renderer = CardsDll::CreateForProgram(app);
        w = renderer->GetCardWidth();
        h = renderer->GetCardHeight();
    }
};

// The program with a helper to open its dialogs and read the table.
struct DialogsFixture : ProgramFixture {
    HWND Open(WORD command, const std::wstring& title)
    {
        program.PostCommand(command);
        HWND dialog = WaitForWindowOf(program, title);
        REQUIRE(dialog);
        return dialog;
    }
    // The middle of the table once it shows `expected` (the program repaints
    // after a change in its own time), or whatever it shows after 5 s.
    COLORREF TablePixel(COLORREF expected) const
    {
        RECT client{};
        GetClientRect(program.Window(), &client);
        COLORREF pixel = CLR_INVALID;
        PumpUntil([&] { return (pixel = program.ClientPixel(client.right / 2, client.bottom / 2)) == expected; });
        return pixel;
    }
};

} // namespace

TEST_CASE("Options: OK stores the name, colours, back, clicks and speed, and the table takes the new colour")
{
    DialogsFixture f;
    const CardSize card;
    f.Launch();
    CHECK(f.TablePixel(RGB(0, 0, 102)) == RGB(0, 0, 102));
    HWND dialog = f.Open(1001, L"Vantrel Options");
    CHECK(ItemText(dialog, 3424) == L"Card Shark");
    SetItemText(dialog, 3424, L"Wilhelmina");
    ClickButton(dialog, 3426); // no status bar

    ShowPage(dialog, 1);
    SetItemText(dialog, 3431, L"0");
    SetItemText(dialog, 3423, L"100"); // background (0, 100, 0)
    SetItemText(dialog, 3416, L"0");
    CHECK(ItemText(dialog, 3423) == L"100");

    ShowPage(dialog, 2);
    ClickDialog(dialog, 15 + card.w + 2, 40);  // between the first two backs
    ClickDialog(dialog, 40, card.h + 37);      // between the rows
    ClickDialog(dialog, 15 + 2 * (card.w + 5) + 10, card.h + 60); // row 2, third: design 63

    ShowPage(dialog, 3);
    ClickButton(dialog, 3417); // single click
    ClickButton(dialog, 3421); // fast
    PressButton(dialog, IDOK);
    REQUIRE(WaitGone(dialog));

    const std::wstring text = ReadText(OptionsPath());
    CHECK(ElementText(text, L"NAME") == L"Wilhelmina");
    CHECK(ElementText(text, L"BACKCOLOR") == std::to_wstring(RGB(0, 100, 0)));
    CHECK(ElementText(text, L"FORECOLOR") == L"16777215");
    CHECK(ElementText(text, L"CARDBACK") == L"63");
    CHECK(ElementText(text, L"DOUBLECLICK") == L"");
    CHECK(ElementText(text, L"FAST") == L"1");
    CHECK(ElementText(text, L"STATUS") == L"");
    CHECK(f.TablePixel(RGB(0, 100, 0)) == RGB(0, 100, 0));
    HWND bar = f.program.FindChild(L"msctls_statusbar32");
    REQUIRE(bar);
    CHECK_FALSE(IsWindowVisible(bar));
    f.CloseNormally();
}

TEST_CASE("Options: Cancel stores nothing and changes nothing on the table; a click between backs keeps the back")
{
    DialogsFixture f;
    const CardSize card;
    f.Launch();

    HWND dialog = f.Open(1001, L"Vantrel Options");
    SetItemText(dialog, 3424, L"Nobody");
    ShowPage(dialog, 1);
    SetItemText(dialog, 3431, L"250");
    PressButton(dialog, IDCANCEL);
    REQUIRE(WaitGone(dialog));
    CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    PumpFor(150); // time for a repaint that must not come
    CHECK(f.TablePixel(RGB(0, 0, 102)) == RGB(0, 0, 102));

    dialog = f.Open(1001, L"Vantrel Options");
    CHECK(ItemText(dialog, 3424) == L"Card Shark");
    ShowPage(dialog, 2);
    for (int i = 0; i < 5; ++i)
        ClickDialog(dialog, 15 + card.w + i * (card.w + 5) + 2, 60); // every gap of row 1
    ClickDialog(dialog, 10, 60);                                      // left of the first back
    ClickDialog(dialog, 40, 30);                                      // above row 1
    PressButton(dialog, IDOK);
    REQUIRE(WaitGone(dialog));
    CHECK(ElementText(ReadText(OptionsPath()), L"CARDBACK") == L"62");
    f.CloseNormally();
}

TEST_CASE("Options: Defaults resets the General page and OK stores it")
{
    DialogsFixture f;
    f.Plant(L"<NAME>Dora</NAME>\r\n<SERVER>cards.example</SERVER>\r\n<TRACK/>\r\n<STATUS/>\r\n<SOUND/>\r\n"
            L"<COMPUTERSCORES/>\r\n<FAST>1</FAST>\r\n<CARDBACK>55</CARDBACK>\r\n");
    f.Launch();
    HWND dialog = f.Open(1001, L"Vantrel Options");
    CHECK(ItemText(dialog, 3424) == L"Dora");
    CHECK(ItemText(dialog, 3434) == L"cards.example");
    PressButton(dialog, 3420);
    PumpUntil([&] { return ItemText(dialog, 3424) == L"Card Shark"; });
    CHECK(ItemText(dialog, 3424) == L"Card Shark");
    PressButton(dialog, IDOK);
    REQUIRE(WaitGone(dialog));
    const std::wstring text = ReadText(OptionsPath());
    CHECK(ElementText(text, L"NAME") == L"Card Shark");
    CHECK(ElementText(text, L"SERVER") == L"127.0.0.1");
    for (const wchar_t* element : {L"TRACK", L"STATUS", L"SOUND", L"COMPUTERSCORES"})
        CHECK(ElementText(text, element) == L"1");
    CHECK(ElementText(text, L"FAST") == L"1");       // Card Play is not reset
    CHECK(ElementText(text, L"CARDBACK") == L"55"); // nor the back
    f.CloseNormally();
}

TEST_CASE("About shows the program's version block")
{
    DialogsFixture f;
    f.Launch();
    HWND dialog = f.Open(1300, L"About Vantrel");
    LwLibrary::LwAppConsole app(2001, 2000, 2002);
    const wchar_t* keys[] = {L"FileDescription", L"FileVersion", L"CompanyName", L"LegalCopyright"};
    for (int i = 0; i < 4; ++i) {
        std::wstring expected;
        REQUIRE(app.GetVersionString(keys[i], expected));
        CHECK(ItemText(dialog, 3001 + i) == expected);
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); // Escape
    CHECK(WaitGone(dialog));
    f.CloseNormally();
}

TEST_CASE("Select Game lists the registered games by name; another one is selected and shown in the title")
{
    DialogsFixture f;
    f.Launch();
    const std::wstring titleBefore = f.program.Title();
    HWND dialog = f.Open(1105, L"Select Card Game");
    const std::vector<std::wstring> items = ListBoxItems(GetDlgItem(dialog, 3701));
    REQUIRE_FALSE(items.empty());
    if (items == std::vector<std::wstring>{L"No games loaded"}) {
        // This build registers no game yet.
        PressButton(dialog, IDOK);
        REQUIRE(WaitGone(dialog));
        CHECK(f.program.Title() == titleBefore);
    } else {
        for (std::size_t i = 1; i < items.size(); ++i)
            CHECK(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, items[i - 1].c_str(), -1, items[i].c_str(),
                                 -1) == CSTR_LESS_THAN);
        // The first listed game that is not the current one, or the current
        // one chosen again when it is the only game.
        std::size_t pick = 0;
        while (pick < items.size() && titleBefore == L"Vantrel - " + items[pick])
            ++pick;
        const bool another = pick < items.size();
        if (!another)
            pick = 0;
        SendMessageW(GetDlgItem(dialog, 3701), LB_SETCURSEL, pick, 0);
        PressButton(dialog, IDOK);
        REQUIRE(WaitGone(dialog));
        // The program makes the game after the dialog has gone.
        PumpUntil([&] { return f.program.Title() == L"Vantrel - " + items[pick]; });
        CHECK(f.program.Title() == L"Vantrel - " + items[pick]);
        if (another)
            PumpUntil([&] { return ElementText(ReadText(OptionsPath()), L"GAME") != L"<absent>"; });
        if (another) // the game on the table chosen again changes nothing
            CHECK(ElementText(ReadText(OptionsPath()), L"GAME") != L"<absent>");

        // Rules: the page of the game now on the table.
        HWND rules = f.Open(1103, items[pick] + L" Rules");
        CHECK_FALSE(ItemText(rules, 3501).empty());
        PressButton(rules, IDOK);
        CHECK(WaitGone(rules));
    }
    f.CloseNormally();
}

TEST_CASE("Hall of Fame shows a planted list and clears it")
{
    const std::wstring folder = CommonDataFolder();
    const std::wstring file = folder + L"Dialog Test.hof";
    {
        HallOfFame list;
        list.Load(folder.c_str(), L"Dialog Test");
        REQUIRE(list.Insert(HofEntry{L"Card Shark", L"03/04/2026", 42}, false) == 1);
        REQUIRE(list.Insert(HofEntry{L"Zeke", L"03/05/2026", 17}, false) == 2);
    }
    DialogsFixture f;
    f.Launch();
    HWND dialog = f.Open(1100, L"Vantrel Hall Of Fame");
    HWND list = GetDlgItem(dialog, 3102);
    const std::vector<std::wstring> items = ListBoxItems(list);
    const auto found = std::find(items.begin(), items.end(), L"Dialog Test");
    REQUIRE(found != items.end());
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found - items.begin()), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(3102, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));

    // The list is painted: cyan headings on black.
    HWND area = GetDlgItem(dialog, 3103);
    const auto hasCyan = [&] {
        Sleep(150);
        HDC screen = GetDC(nullptr);
        RECT box{};
        GetWindowRect(area, &box);
        bool cyan = false;
        for (int y = box.top + 4; y < box.top + 40 && !cyan; ++y) {
            for (int x = box.left + 4; x < box.right - 4 && !cyan; x += 2)
                cyan = GetPixel(screen, x, y) == RGB(0, 255, 255);
        }
        ReleaseDC(nullptr, screen);
        return cyan;
    };
    CHECK(hasCyan());

    PressButton(dialog, 3101);
    // The question is the program's other dialog, captioned with its name.
    HWND question = WaitForWindowOf(f.program, L"Vantrel");
    REQUIRE(question);
    wchar_t asked[256] = {};
    GetWindowTextW(GetDlgItem(question, 0xFFFF), asked, 256);
    CHECK(std::wstring(asked) == L"Clear the scores for Dialog Test?");
    PressButton(question, IDYES);
    REQUIRE(WaitGone(question));
    PumpUntil([&] { return !LwLibrary::FileExists(file.c_str()); });
    CHECK_FALSE(LwLibrary::FileExists(file.c_str()));
    CHECK_FALSE(hasCyan());
    CHECK(ListBoxItems(list) == items); // listed until the dialog opens again
    PressButton(dialog, IDOK);
    CHECK(WaitGone(dialog));
    f.CloseNormally();
    DeleteFileW(file.c_str());
}

TEST_CASE("Help opens the help file, written into the user's own data folder")
{
    const std::wstring own = UserDataFolder() + L"Vantrel.chm";
    const std::wstring shared = CommonDataFolder() + L"Vantrel.chm";
    DeleteFileW(own.c_str());
    DeleteFileW(shared.c_str());
    DialogsFixture f;
    f.Launch();
    f.program.PostCommand(1302);
    CHECK(WaitForWindowOf(f.program, L"Vantrel Help", L"") != nullptr);
    DWORD size = 0;
    LwLibrary::LoadRcData(GetModuleHandleW(nullptr), 1402, size);
    CHECK(ReadAllBytes(own).size() == size);
    CHECK_FALSE(LwLibrary::FileExists(shared.c_str()));
    f.CloseNormally();
    DeleteFileW(own.c_str());
}
