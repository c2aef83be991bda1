// The shell's pieces that need no running program: the smart-card switch,
// the registry, opponent names and the first window rectangle.
#include <doctest/doctest.h>

#include "app/GameRegistry.h"
#include "app/MainWindow.h"
#include "app/VantrelApp.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

template <int Index>
int IdOf()
{
    return Index;
}
const wchar_t* NameOf()
{
    return L"Test game";
}
CardGame* CreateNothing(LwLibrary::LwStatusBar*, HWND, const CardRenderer*)
{
    return nullptr;
}

std::vector<GameEntry> TableOf(const std::vector<GameEntry::IdFn>& ids)
{
    std::vector<GameEntry> table;
    for (GameEntry::IdFn id : ids)
        table.push_back(GameEntry{NameOf, id, CreateNothing});
    return table;
}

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
    CHECK_FALSE(HasSmartCardSwitch(nullptr));
}

TEST_CASE("The registry keeps the table's order and adds the smart-card games only with the switch")
{
    const std::vector<GameEntry> table =
        TableOf({IdOf<0>, IdOf<1>, IdOf<23>, IdOf<21>, IdOf<13>, IdOf<22>, IdOf<19>});
    GameRegistry registry;
    RegisterGames(registry, table, false);
    CHECK(IdsOf(registry) == std::vector<int>{0, 1, 23, 13, 19});
    RegisterGames(registry, table, true);
    CHECK(IdsOf(registry) == std::vector<int>{0, 1, 23, 21, 13, 22, 19});
    RegisterGames(registry, {}, true);
    CHECK(registry.empty());

    RegisterGames(registry, table, false);
    CHECK(FindGameEntry(registry.begin(), registry.end(), 13)->id() == 13);
    CHECK(FindGameEntry(registry.begin(), registry.end(), 21) == registry.end());
    CHECK(FindGameEntry(registry.begin(), registry.end(), kNoGameIndex) == registry.end());
}

TEST_CASE("Opponent names: four different ones of the 25, drawn anew each time")
{
    std::set<std::wstring> seen;
    for (int round = 0; round < 100; ++round) {
        Sleep(2); // the generator is seeded from the clock, in milliseconds
        wchar_t names[4][16] = {};
        PickRandomOpponentNames(names);
        std::set<std::wstring> once;
        for (const auto& name : names) {
            CHECK(name[0] != 0);
            once.insert(name);
            seen.insert(name);
        }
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
