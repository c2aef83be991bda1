// The shell's pieces that need no running program: the smart-card switch,
// the registry, opponent names, the first window rectangle, and the menu and
// shortcuts as the resources hold them.
#include <doctest/doctest.h>

#include "app/GameRegistry.h"
#include "app/MainWindow.h"
#include "app/VantrelApp.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Each Index instantiates a separate plain function, so its address can stand in a table entry as
// an id function without carrying any state: IdOf<23> is a function that returns 23.
template <int Index>
int IdOf()
{
    return Index;
}
const wchar_t* NameOf()
{
    return L"Test game";
}
// Only the entries' ids are compared here, so the creator just has to match the signature and
// returns no game.
CardGame* CreateNothing(LwLibrary::LwStatusBar*, HWND, const CardRenderer*)
{
    return nullptr;
}

// The entries differ in nothing but their id function and stand in the order of the ids given,
// which the registry test relies on.
std::vector<GameEntry> TableOf(const std::vector<GameEntry::IdFn>& ids)
{
    std::vector<GameEntry> table;
    for (GameEntry::IdFn id : ids)
        table.push_back(GameEntry{NameOf, id, CreateNothing});
    return table;
}

// Calls each entry's id function in registry order, so one vector comparison checks both which
// games are registered and their order.
std::vector<int> IdsOf(const GameRegistry& registry)
{
    std::vector<int> ids;
    for (const GameEntry& entry : registry)
        ids.push_back(entry.id());
    return ids;
}

} // namespace

TEST_CASE("The smart-card switch: a slash or hyphen followed by S in either case")
{
    struct Row {
        const wchar_t* commandLine;
        bool expected;
    };
    // The pairs mark the limits: text after the S does not matter (-Sx), a quote may stand before
    // the slash ("/s"), but a slash after a space inside quotes does not count ("a /s"). The lone
    // hyphen ends the string just where the S would be read.
    const Row rows[] = {
        {L"\"C:\\Games\\Vantrel.exe\"", false},
        {L"\"C:\\Games\\Vantrel.exe\" /S", true},
        {L"\"C:\\Games\\Vantrel.exe\" -s", true},
        {L"Vantrel.exe -Sx", true},
        {L"Vantrel.exe S", false},
        {L"Vantrel.exe /x -t", false},
        {L"Vantrel.exe \"/s\"", true},
        {L"Vantrel.exe \"a /s\"", false},
        {L"/Shome/Vantrel.exe", true}, // the program's own path counts too
        {L"", false},
        {L"-", false},
    };
    for (const Row& row : rows) {
        CAPTURE(std::wstring(row.commandLine));
        CHECK(HasSmartCardSwitch(row.commandLine) == row.expected);
    }
    // A null command line is accepted and means no switch.
    CHECK_FALSE(HasSmartCardSwitch(nullptr));
}

TEST_CASE("The registry keeps the table's order and adds the smart-card games only with the switch")
{
    // 21 and 22 stand between other games, so dropping them also shows that the remaining ones
    // keep their places; 23 stays, which rules out a simple cut-off by number.
    const std::vector<GameEntry> table =
        TableOf({IdOf<0>, IdOf<1>, IdOf<23>, IdOf<21>, IdOf<13>, IdOf<22>, IdOf<19>});
    GameRegistry registry;
    RegisterGames(registry, table, false);
    CHECK(IdsOf(registry) == std::vector<int>{0, 1, 23, 13, 19});
    // The registry still holds five games from the call before. Exactly seven are expected, not
    // twelve, so registering replaces the old contents; the empty table below then leaves nothing.
    RegisterGames(registry, table, true);
    CHECK(IdsOf(registry) == std::vector<int>{0, 1, 23, 21, 13, 22, 19});
    RegisterGames(registry, {}, true);
    CHECK(registry.empty());

    // Filled again without the switch: 21 is in the table but not in the registry, so looking it
    // up must give end().
    RegisterGames(registry, table, false);
    CHECK(FindGameEntry(registry.begin(), registry.end(), 13)->id() == 13);
    CHECK(FindGameEntry(registry.begin(), registry.end(), 21) == registry.end());
    CHECK(FindGameEntry(registry.begin(), registry.end(), kNoGameIndex) == registry.end());
}

TEST_CASE("Opponent names: four different ones of the 25, drawn anew each time")
{
    std::set<std::wstring> seen;
    // With even draws a given name is missed in one round with chance 21/25, and in all 100 with
    // about 3 in 100 million, so expecting all 25 names is reliable.
    for (int round = 0; round < 100; ++round) {
        Sleep(2); // the generator is seeded from the clock, in milliseconds
        // Room for 15 characters and the terminator. The zeroes make a name that was never filled
        // in show up as empty below.
        wchar_t names[4][16] = {};
        PickRandomOpponentNames(names);
        std::set<std::wstring> once;
        for (const auto& name : names) {
            CHECK(name[0] != 0);
            once.insert(name);
            seen.insert(name);
        }
        // A set drops duplicates, so four entries mean four different names.
        CHECK(once.size() == 4);
    }
    CHECK(seen.size() == 25);
    CHECK(seen.count(L"Persephone") == 1);
    CHECK(seen.count(L"Xavier") == 0);
}

TEST_CASE("The first window rectangle: centred in the work area, its origin included")
{
    struct Row {
        RECT work;
        RECT expected;
    };
    // The window is 800 by 600, cut down to the work area where that is smaller. For 1024 by 740
    // the left edge is (1024 - 800) / 2 = 112 and the top (740 - 600) / 2 = 70. At 801 by 601 the
    // odd pixel halves to 0. With the top at 40, the height is 728 and the top edge 40 + 64 = 104.
    const Row rows[] = {
        {{0, 0, 1024, 740}, {112, 70, 912, 670}},
        {{0, 0, 800, 570}, {0, 0, 800, 570}},
        {{0, 0, 1024, 768}, {112, 84, 912, 684}},
        {{0, 0, 801, 601}, {0, 0, 800, 600}},
        // A taskbar on the left or at the top moves the work area's origin.
        {{120, 0, 1144, 740}, {232, 70, 1032, 670}},
        {{0, 40, 1024, 768}, {112, 104, 912, 704}},
        {{60, 30, 860, 600}, {60, 30, 860, 600}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.work.left);
        CAPTURE(row.work.top);
        CAPTURE(row.work.right);
        CAPTURE(row.work.bottom);
        const RECT got = InitialMainWindowRect(row.work);
        CHECK(got.left == row.expected.left);
        CHECK(got.top == row.expected.top);
        CHECK(got.right == row.expected.right);
        CHECK(got.bottom == row.expected.bottom);
    }
}

namespace {

// The text is kept as the resource has it, with the ampersand of the access key and the tab before
// the shortcut.
struct MenuRow {
    int id; // 0: a separator, -1: a pop-up
    std::wstring text;
    bool grayed;
};

// A pop-up's items in order; a nested pop-up is listed as -1, then its items.
std::vector<MenuRow> ItemsOf(HMENU menu)
{
    std::vector<MenuRow> rows;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        // Fresh for each item, because the call overwrites cch with the length of the text it
        // copied.
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 127;
        // TRUE asks by position, since separators have no id of their own to ask for. A failed
        // call leaves the fields unfilled, so the test stops here.
        REQUIRE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
        const bool grayed = (info.fState & MFS_GRAYED) != 0;
        if (info.fType & MFT_SEPARATOR) {
            rows.push_back({0, L"", false});
        } else if (info.hSubMenu) {
            // The nested items follow directly, and nothing marks where they end: the list alone
            // does not tell whether a row after &Toolbar lies inside that pop-up or behind it.
            rows.push_back({-1, text, grayed});
            for (const MenuRow& row : ItemsOf(info.hSubMenu))
                rows.push_back(row);
        } else {
            rows.push_back({static_cast<int>(info.wID), text, grayed});
        }
    }
    return rows;
}

} // namespace

TEST_CASE("The menu: its pop-ups, texts, order and start-up grays, and the 21 shortcuts")
{
    // A null module name means the running program, so the test executable itself must contain the
    // VANTREL menu and shortcuts.
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), L"VANTREL");
    REQUIRE(menu);
    struct Popup {
        const wchar_t* title;
        std::vector<MenuRow> items;
    };
    const Popup popups[] = {
        {L"&Game",
         {{1105, L"S&elect...\tCtrl-E", false},
          {0, L"", false},
          {1101, L"&New\tCtrl-N", true},
          {1102, L"&Quit\tCtrl-Q", true},
          {1002, L"&Save\tCtrl-S", true},
          {0, L"", false},
          {1103, L"&Rules...\tCtrl-R", true},
          {1104, L"Show S&cores\tCtrl-O", false},
          {1106, L"Show &Tricks\tCtrl-T", false},
          {0, L"", false},
          {1100, L"&Hall of Fame...\tCtrl-G", false},
          {0, L"", false},
          {1000, L"E&xit", false}}},
        {L"&Tools",
         {{-1, L"&Toolbar", false}, {1003, L"&Customize...\tF4", false}, {0, L"", false},
          {1001, L"&Options...\tF5", false}}},
        {L"&Online",
         {{1203, L"&Enter Login Information...\tCtrl-L", true},
          {1200, L"&Change Login Information...\tCtrl-Z", true},
          {0, L"", false},
          {1202, L"&Join online game...\tCtrl-J", true},
          {1205, L"&Quit online game", true},
          {0, L"", false},
          {1204, L"C&hat...\tCtrl-M", true},
          {0, L"", false},
          {1201, L"&Add Computer Players\tCtrl-A", true}}},
        {L"&Help",
         {{1302, L"Vantrel &Help\tF1", false},
          {0, L"", false},
          {1303, L"Vantrel Home Page\tF9", false},
          {1304, L"&EMail Technical Support\tF11", false},
          {1305, L"Check for &Update\tF10", false},
          {0, L"", false},
          {1300, L"&About Vantrel...\tF12", false}}},
    };
    // The whole bar comes as one flat list. The index walks through it once, taking a title row
    // and then that pop-up's items, so a missing, extra or moved item shows up as a mismatch.
    const std::vector<MenuRow> bar = ItemsOf(menu);
    std::size_t at = 0;
    for (const Popup& popup : popups) {
        CAPTURE(std::wstring(popup.title));
        REQUIRE(at < bar.size());
        CHECK(bar[at].id == -1);
        CHECK(bar[at].text == popup.title);
        ++at;
        for (const MenuRow& expected : popup.items) {
            CAPTURE(expected.id);
            // Stops the test before a read past the end when the menu is shorter than expected.
            REQUIRE(at < bar.size());
            CHECK(bar[at].id == expected.id);
            CHECK(bar[at].text == expected.text);
            CHECK(bar[at].grayed == expected.grayed);
            ++at;
        }
    }
    // Catches items left over after the last expected one.
    CHECK(at == bar.size());
    DestroyMenu(menu);

    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), L"VANTREL");
    REQUIRE(table);
    // With no buffer the call only returns the number of entries; the second call copies them.
    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, keys.data(), static_cast<int>(keys.size()));
    // A set, because the order of the shortcuts in the resource does not matter. Of the flags only
    // FVIRTKEY is compared.
    std::set<std::vector<int>> got;
    for (const ACCEL& key : keys)
        got.insert({(key.fVirt & FVIRTKEY) ? 1 : 0, key.key, key.cmd});
    // Rows starting with 1 hold virtual keys, those with 0 character codes, where Ctrl and a
    // letter give the letter's place in the alphabet: Ctrl-E is 5 and selects 1105. Code 4,
    // Ctrl-D, belongs to 1205, whose menu text names no shortcut.
    const std::set<std::vector<int>> expected = {
        {1, VK_F1, 1302}, {1, VK_F4, 1003}, {1, VK_F5, 1001}, {1, VK_F9, 1303}, {1, VK_F10, 1305},
        {1, VK_F11, 1304}, {1, VK_F12, 1300}, {0, 1, 1201},   {0, 4, 1205},    {0, 5, 1105},
        {0, 7, 1100},      {0, 10, 1202},     {0, 12, 1203},  {0, 13, 1204},   {0, 14, 1101},
        {0, 15, 1104},     {0, 17, 1102},     {0, 18, 1103},  {0, 19, 1002},   {0, 20, 1106},
        {0, 26, 1200}};
    // Counted on the vector, since the set would hide an entry listed twice.
    CHECK(keys.size() == 21);
    CHECK(got == expected);
    DestroyAcceleratorTable(table);
}
