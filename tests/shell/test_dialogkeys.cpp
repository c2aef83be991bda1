// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// Keys typed into a modeless dialog go to the dialog before the main
// window's shortcuts. (The lock keeps the whole-program tests, whose windows
// take the activation, from running meanwhile.)
#include <doctest/doctest.h>

#include "app/MainWindow.h"
#include "support/GuiHarness.h"

#include <windows.h>

#include <vector>

using namespace TestSupport;

namespace {

// A modeless dialog with two edit fields and a default button, built in memory.
struct TestDialog {
    HWND window = nullptr;
    int okPresses = 0;
    int moves = 0; // the dialog's own move to the next control (Tab)

    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return TRUE;
        }
        auto* self = reinterpret_cast<TestDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (self && message == WM_NEXTDLGCTL)
            self->moves++; // and on to the default handling, which moves the focus
        if (self && message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            self->okPresses++;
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
    // Where the focus ends up depends on the activation, which windows of
    // other tests can take meanwhile; what the dialog did with the key does not.
    SetFocus(first);

    SUBCASE("routed: Tab moves on, Enter presses the dialog's default button")
    {
        const std::vector<HWND> dialogs{dialog.window};
        TypeKey(first, VK_TAB, L'\t', main.Get(), accelerators, dialogs);
        CHECK(dialog.moves == 1);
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
        TypeKey(first, VK_TAB, L'\t', main.Get(), accelerators, none);
        CHECK(dialog.moves == 0);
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
