// The shell's pieces that need no running program: the smart-card switch,
// the registry, opponent names, the first window rectangle and the keys of
// modeless dialogs.
#include <doctest/doctest.h>

#include "app/GameRegistry.h"
#include "app/MainWindow.h"
#include "app/VantrelApp.h"
#include "support/GuiHarness.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

using namespace TestSupport;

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

namespace {

// A modeless dialog with two edit fields and a default button, built in memory.
struct TestDialog {
    HWND window = nullptr;
    int okPresses = 0;

    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            reinterpret_cast<TestDialog*>(GetWindowLongPtrW(dialog, DWLP_USER))->okPresses++;
            return TRUE;
        }
        return FALSE;
    }

    explicit TestDialog(HWND owner)
    {
        alignas(4) static const WORD kTemplate[] = {
            // DLGTEMPLATE: style, exStyle, 3 items, x, y, cx, cy; no menu, class, title.
            LOWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME), HIWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME), 0, 0, 3,
            10, 10, 200, 80, 0, 0, 0,
            // Edit 101.
            LOWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER), HIWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER),
            0, 0, 5, 5, 100, 14, 101, 0xFFFF, 0x0081, 0, 0, 0, // items start on whole words
            // Edit 102.
            LOWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER), HIWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER),
            0, 0, 5, 25, 100, 14, 102, 0xFFFF, 0x0081, 0, 0, 0,
            // Default button IDOK.
            LOWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON),
            HIWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON), 0, 0, 5, 45, 50, 14, IDOK, 0xFFFF, 0x0080,
            0, 0,
        };
        window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                            reinterpret_cast<const DLGTEMPLATE*>(kTemplate), owner, Procedure,
                                            reinterpret_cast<LPARAM>(this));
    }
    ~TestDialog()
    {
        if (window)
            DestroyWindow(window);
    }
};

// Posts a key press (down, the character it types, up) to a window and runs
// the messages through the main window's routing, as the program's loop
// does. The character is posted by hand: keys made up by a test carry no
// keyboard state for TranslateMessage to read.
void TypeKey(HWND target, UINT key, wchar_t character, HWND main, HACCEL accelerators,
             const std::vector<HWND>& dialogs)
{
    PostMessageW(target, WM_KEYDOWN, key, 1);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (PreTranslateMainMessage(message, main, accelerators, dialogs))
            continue;
        if (message.message == WM_KEYDOWN && message.wParam == key && character)
            PostMessageW(message.hwnd, WM_CHAR, character, 1);
        DispatchMessageW(&message);
    }
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!PreTranslateMainMessage(message, main, accelerators, dialogs))
            DispatchMessageW(&message);
    }
}

} // namespace

TEST_CASE("Keys in a modeless dialog are the dialog's, not the main window's shortcuts")
{
    TestWindow main(400, 300, true);
    HACCEL accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), L"VANTREL");
    REQUIRE(accelerators);
    TestDialog dialog(main.Get());
    REQUIRE(dialog.window);
    ShowWindow(dialog.window, SW_SHOW);
    HWND first = GetDlgItem(dialog.window, 101);
    HWND second = GetDlgItem(dialog.window, 102);
    SetFocus(first);
    REQUIRE(GetFocus() == first);

    SUBCASE("routed: Tab moves on, Enter presses the dialog's default button")
    {
        const std::vector<HWND> dialogs{dialog.window};
        TypeKey(first, VK_TAB, L'\t', main.Get(), accelerators, dialogs);
        CHECK(GetFocus() == second);
        TypeKey(second, VK_RETURN, L'\r', main.Get(), accelerators, dialogs);
        CHECK(dialog.okPresses == 1);
        CHECK(main.CountCommands(1204) == 0);
        // The shortcut of Select (character code 5, Ctrl+E) stays in the dialog too.
        TypeKey(second, 'E', 5, main.Get(), accelerators, dialogs);
        CHECK(main.CountCommands(1105) == 0);
    }
    SUBCASE("without routing every key would reach the accelerators (the fault mended)")
    {
        const std::vector<HWND> none;
        TypeKey(first, VK_RETURN, L'\r', main.Get(), accelerators, none);
        CHECK(dialog.okPresses == 0);
        CHECK(main.CountCommands(1204) == 1); // Enter is Ctrl+M, the Chat command
    }
    SUBCASE("keys for the main window still reach its shortcuts")
    {
        const std::vector<HWND> dialogs{dialog.window};
        SetFocus(main.Get());
        TypeKey(main.Get(), VK_F5, 0, main.Get(), accelerators, dialogs);
        CHECK(main.CountCommands(1001) == 1);
        TypeKey(main.Get(), 'E', 5, main.Get(), accelerators, dialogs);
        CHECK(main.CountCommands(1105) == 1);
    }
    SUBCASE("a destroyed dialog left in the list is skipped")
    {
        const std::vector<HWND> dialogs{dialog.window};
        DestroyWindow(dialog.window);
        dialog.window = nullptr;
        SetFocus(main.Get());
        TypeKey(main.Get(), VK_F5, 0, main.Get(), accelerators, dialogs);
        CHECK(main.CountCommands(1001) == 1);
    }
}
