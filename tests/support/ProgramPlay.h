// A trick game in the real program, played as a user plays it: the table as
// he sees it (his hand is the lowest hand window shown), cards clicked until
// one may be played, the pauses after tricks and hands clicked short, the
// game chosen in the Select Card Game dialog, its options page opened, its
// saved game read, and the game's own files kept out of the way.
#pragma once

#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"

#include <VantrelKeys.h>

#include <doctest/doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ProgramPlay {

using namespace TestSupport;

struct Children {
    HWND parent;
    std::vector<HWND> hands;
};

inline BOOL CALLBACK CollectHand(HWND window, LPARAM context)
{
    auto* found = reinterpret_cast<Children*>(context);
    if (GetParent(window) == found->parent && ClassName(window) == L"HAND" && IsWindowVisible(window))
        found->hands.push_back(window);
    return TRUE;
}

inline RECT ClientRectOf(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The table as the user sees it: his hand is the lowest shown hand window;
// a single card's window gives the card width, and cards of a hand stand a
// quarter of a card apart.
struct TableView {
    HWND hand = nullptr;
    int cardWidth = 0;
    int count = 0;

    static TableView Look(HWND main)
    {
        Children children{main, {}};
        EnumChildWindows(main, &CollectHand, reinterpret_cast<LPARAM>(&children));
        TableView table;
        int lowest = -1;
        for (HWND window : children.hands) {
            const RECT r = ClientRectOf(window);
            if (r.right <= r.left)
                continue; // an empty trick hand
            if (table.cardWidth == 0 || r.right - r.left < table.cardWidth)
                table.cardWidth = r.right - r.left;
            if (r.top > lowest) {
                lowest = r.top;
                table.hand = window;
            }
        }
        // With no card on the table the hand is the only window shown: the
        // renderer's cards are cards.dll's 71 pixels wide.
        if (children.hands.size() < 2 || table.cardWidth > 71)
            table.cardWidth = 71;
        table.count = table.CountOf(table.hand);
        return table;
    }

    // An emptied hand keeps no window area.
    int CountOf(HWND window) const
    {
        if (!window || cardWidth <= 0)
            return 0;
        const RECT r = ClientRectOf(window);
        if (r.right <= r.left)
            return 0;
        return (r.right - r.left - cardWidth) / (cardWidth / 4) + 1;
    }

    void ClickCard(int index) const
    {
        const int step = cardWidth / 4;
        const int x = index + 1 < count ? index * step + 2 : index * step + cardWidth / 2;
        PostMessageW(hand, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, cardWidth));
        PostMessageW(hand, WM_LBUTTONUP, 0, MAKELPARAM(x, cardWidth));
    }
};

struct User {
    User(ProgramRun& run, std::wstring game) : program(run), caption(std::move(game)) {}

    ProgramRun& program;
    std::wstring caption; // the game's boxes carry its name
    int illegalRefused = 0;
    int played = 0;
    int raisedOnly = 0;
    std::wstring cutPause; // the pause Look clicked away
    std::wstring result;
    std::string why; // what stopped the play
    // The other setting of the click option: one click plays the card.
    bool singleClick = false;
    bool nearLastPlayed = false; // see TryOrder
    int lastPlayed = -1;         // where his last card lay in his hand

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return TableView::Look(program.Window()).count; }

    // Presses the button and waits for the box to go, so that it is not
    // taken for the next one.
    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        if (!program.Press(box, button))
            return false;
        const DWORD start = GetTickCount();
        while (IsWindow(box.window) && IsWindowVisible(box.window)) {
            if (GetTickCount() - start > 5000)
                return false;
            Sleep(10);
        }
        return true;
    }

    // Waits until it is the user's turn, cutting the pauses after tricks and
    // hands short with a click on the table as the user may. False when a
    // box came instead (the end of the game) or the time ran out.
    bool WaitForTurn(bool cutPauses, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        std::wstring cut; // the pause already clicked away
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0))
                return false;
            const std::wstring turn = Pane(1);
            if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
                return true;
            // One click per pause: a click that arrived after the game's end
            // would offer the next game.
            const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
            if (cutPauses && pause && turn + Pane(0) != cut) {
                cut = turn + Pane(0);
                program.Click(5, 300);
            } else if (!pause) {
                cut.clear();
            }
            Sleep(20);
        }
        return false;
    }

    // The order in which PlayACard tries the cards of a hand of `count`:
    // from the left, or (nearLastPlayed) out to both sides from where his
    // last card lay, since the hand is sorted by suit and a suit is often
    // led again.
    std::vector<int> TryOrder(int count) const
    {
        const int first = nearLastPlayed && lastPlayed >= 0 ? std::min(lastPlayed, count - 1) : 0;
        std::vector<int> order{first};
        for (int step = 1; static_cast<int>(order.size()) < count; ++step) {
            if (first - step >= 0)
                order.push_back(first - step);
            if (first + step < count)
                order.push_back(first + step);
        }
        return order;
    }

    // Tries the cards of the hand until one may be played (TryOrder): a
    // first click raises the card and plays nothing, the second plays it
    // or is refused with a message (with single clicks, the only click).
    bool PlayACard()
    {
        const TableView table = TableView::Look(program.Window());
        REQUIRE(table.count > 0);
        for (const int i : TryOrder(table.count)) {
            ProgramRun::MessageBoxSeen box;
            if (!singleClick) {
                table.ClickCard(i);
                Sleep(150);
                if (program.WaitForMessageBox(box, 0))
                    FAIL("a box after the first click: " << std::string(box.text.begin(), box.text.end()));
                if (table.CountOf(table.hand) == table.count)
                    ++raisedOnly;
            }
            table.ClickCard(i);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                if (program.WaitForMessageBox(box, 0)) {
                    CHECK(box.text == L"That card is not allowed at this time.");
                    CHECK(box.caption == caption);
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (table.CountOf(table.hand) == table.count - 1) {
                    ++played;
                    lastPlayed = i;
                    return true;
                }
                Sleep(20);
            }
        }
        return false;
    }

    // One look at a table the user shares with other people, for a test
    // that drives several programs by turns: his turn plays a card, a pause
    // is clicked short once (unless `cutPauses` is false); a box is left
    // open for the caller.
    enum class Seen { Nothing, Played, Box, Stuck };
    Seen Look(bool cutPauses = true)
    {
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0))
            return Seen::Box;
        const std::wstring turn = Pane(1);
        if (turn == L"It is your turn to lead" || turn == L"It is your turn to play") {
            if (PlayACard())
                return Seen::Played;
            // A box that came meanwhile (the table out of step, the server
            // gone) tells more than the hand.
            if (program.WaitForMessageBox(box, 0))
                return Seen::Box;
            const std::wstring pane = Pane(0) + L" / " + Pane(1);
            why = "no card could be played: " + std::string(pane.begin(), pane.end()) + ", hand of " +
                  std::to_string(HandCount());
            return Seen::Stuck;
        }
        // His hand tells one trick's pause from the next one's.
        const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
        const std::wstring which = pause ? turn + Pane(0) + std::to_wstring(HandCount()) : L"";
        if (cutPauses && pause && which != cutPause) {
            cutPause = which;
            program.Click(5, 300);
        } else if (!pause) {
            cutPause.clear();
        }
        return Seen::Nothing;
    }

    // Plays until the game's result is shown; true when it was.
    bool PlayToTheEnd(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (!WaitForTurn(true)) {
                ProgramRun::MessageBoxSeen box;
                if (!program.WaitForMessageBox(box, 0)) {
                    const std::wstring pane = Pane(0) + L" / " + Pane(1);
                    why = "no turn and no box: " + std::string(pane.begin(), pane.end());
                    return false;
                }
                result = box.text;
                return Dismiss(box, IDOK);
            }
            if (!PlayACard()) {
                const std::wstring pane = Pane(0) + L" / " + Pane(1);
                why = "no card could be played: " + std::string(pane.begin(), pane.end()) + ", hand of " +
                      std::to_string(HandCount());
                return false;
            }
        }
        return false;
    }
};

// Fast computer players, cards played by a double click, no sound.
inline void PlantFastOptions()
{
    PlantOptionsFile(L"<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
}

// Chooses the game in the Select Card Game dialog (the list, then OK) and
// waits for the program to have switched to it.
inline void SelectGame(ProgramRun& program, const std::wstring& name)
{
    program.PostCommand(1105);
    HWND dialog = WaitForWindowOf(program, L"Select Card Game");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 3701);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    LRESULT found = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (std::wstring(text) == name)
            found = i;
    }
    REQUIRE(found >= 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < 5000)
        Sleep(10);
    CHECK_FALSE(IsWindowVisible(dialog));
    while (program.Title() != L"Vantrel - " + name && GetTickCount() - start < 5000)
        Sleep(10);
}

// The program with one game stored as chosen, fast computer players, cards
// played by a double click, no sound; the game's own files (options, saved
// game, hall of fame) gone before and after.
struct GameProgram : ProgramFixture {
    GameProgram(std::wstring game, int index) : name(std::move(game)), gameIndex(index) { RemoveFiles(); }
    ~GameProgram() { RemoveFiles(); }

    std::wstring SavePath() const { return UserDataFolder() + name + L"Save.xml"; }
    std::wstring GameOptionsPath() const { return UserDataFolder() + name + L"Options.xml"; }
    std::wstring HallOfFamePath() const { return CommonDataFolder() + name + L".hof"; }
    void RemoveFiles() const
    {
        for (const std::wstring& path :
             {GameOptionsPath(), SavePath(), UserDataFolder() + name + L"Save.bad", HallOfFamePath()})
            DeleteFileW(path.c_str());
    }
    void PlantGame() const
    {
        Plant(L"<GAME>" + std::to_wstring(gameIndex) +
              L"</GAME>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
    }

    std::wstring name;
    int gameIndex;
};

// A message to another program's window; its answer (0 when it hangs).
inline LRESULT Remote(HWND window, UINT message, WPARAM wParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// The options dialog (Tools, Options) on its last page, the game's own.
inline HWND OpenOptionsOnGamePage(const ProgramRun& program)
{
    program.PostCommand(1001);
    HWND dialog = WaitForWindowOf(program, L"Vantrel Options");
    if (!dialog)
        return nullptr;
    HWND tabs = GetDlgItem(dialog, 3438);
    // Moving the focus in a tab control changes the page, as a click would.
    Remote(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(Remote(tabs, TCM_GETITEMCOUNT) - 1));
    return dialog;
}

// A saved game's elements in order, as "<Name><CARDGAME>...</CARDGAME>".
inline std::wstring DecipheredSave(const std::wstring& path)
{
    LwLibrary::LwXml reader;
    if (!reader.LoadFile(path.c_str()))
        return L"";
    reader.DecipherText(VantrelKeys::SavedGame());
    std::wstring text;
    while (const wchar_t* name = reader.NextElement()) {
        text += reader.IsEndTag() ? L"</" : L"<";
        text += name;
        text += L">";
    }
    return text;
}

} // namespace ProgramPlay
