// A game in the real program, played as a user plays it: the table as he
// sees it (his hand is the lowest hand window shown), cards clicked until
// one may be played, the pauses after tricks and hands clicked short, the
// game chosen in the Select Card Game dialog, its options page opened, its
// saved game read, the status bar waited on, and the game's own files kept
// out of the way.
#pragma once

#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"

#include <VantrelKeys.h>

#include <doctest/doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ProgramPlay {

using namespace TestSupport;

// The shown hand windows of the main window, in the order of its children.
inline std::vector<HWND> ShownHands(HWND main)
{
    std::vector<HWND> hands;
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"HAND" && IsWindowVisible(child))
            hands.push_back(child);
    }
    return hands;
}

// The width of a card as the program draws it: the same card library here.
inline int RendererCardWidth()
{
    static const int width = [] {
        GameTable table;
        return table.renderer ? table.renderer->GetCardWidth() : 0;
    }();
    return width;
}

// The cards of a spread hand window whose cards stand a quarter of a card
// apart; an emptied hand keeps no window area.
inline int CardsIn(HWND window, int cardWidth)
{
    if (!window || cardWidth <= 0)
        return 0;
    const RECT r = ChildRect(window);
    if (r.right <= r.left)
        return 0;
    return (r.right - r.left - cardWidth) / (cardWidth / 4) + 1;
}

// A posted click on card `index` of `count` in such a hand: on the left
// edge that shows, the last card in its middle.
inline void PostCardClick(HWND hand, int index, int count, int cardWidth)
{
    const int step = cardWidth / 4;
    const int x = index + 1 < count ? index * step + 2 : index * step + cardWidth / 2;
    PostMessageW(hand, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, cardWidth));
    PostMessageW(hand, WM_LBUTTONUP, 0, MAKELPARAM(x, cardWidth));
}

// The table as the user sees it: his hand is the lowest shown hand window;
// a single card's window gives the card width, and cards of a hand stand a
// quarter of a card apart.
struct TableView {
    HWND hand = nullptr;
    int cardWidth = 0;
    int count = 0;

    // `cardWidth` as the program draws cards, or 0 to tell it from the table.
    static TableView Look(HWND main, int cardWidth = 0)
    {
        const std::vector<HWND> hands = ShownHands(main);
        TableView table;
        int lowest = -1;
        for (HWND window : hands) {
            const RECT r = ChildRect(window);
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
        if (hands.size() < 2 || table.cardWidth > 71)
            table.cardWidth = 71;
        if (cardWidth > 0)
            table.cardWidth = cardWidth;
        table.count = table.CountOf(table.hand);
        return table;
    }

    int CountOf(HWND window) const { return CardsIn(window, cardWidth); }

    void ClickCard(int index) const { PostCardClick(hand, index, count, cardWidth); }
};

// Presses the button and waits for the box to go, so that it is not taken
// for the next one; false when it stays.
inline bool Dismiss(const ProgramRun& program, const ProgramRun::MessageBoxSeen& box, int button)
{
    return program.Press(box, button) && WaitGone(box.window);
}

// Waits until it is the user's turn to lead or play (true). A box shown on
// the way goes to `onBox`, which answers it and says whether to wait on; no
// more waiting (false) when it does not or the time runs out. The pauses
// after tricks and hands are cut short with a click on the table as the
// user may, when `cutPauses`.
inline bool WaitForTurn(const ProgramRun& program, bool cutPauses,
                        const std::function<bool(const ProgramRun::MessageBoxSeen&)>& onBox, DWORD timeoutMs = 20000)
{
    const DWORD start = GetTickCount();
    std::wstring cut; // the pause already clicked away
    while (GetTickCount() - start < timeoutMs) {
        ProgramRun::MessageBoxSeen box;
        if (program.WaitForMessageBox(box, 0)) {
            if (!onBox(box))
                return false;
            continue;
        }
        const auto panes = program.StatusPanes();
        const std::wstring turn = panes.size() > 1 ? panes[1] : L"";
        const std::wstring deal = panes.empty() ? L"" : panes[0];
        if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
            return true;
        // One click per pause: a click that arrived after the game's end
        // would offer the next game.
        const bool pause = turn == L"This trick is over" || turn == L"This hand is over";
        if (cutPauses && pause && turn + deal != cut) {
            cut = turn + deal;
            program.Click(5, 300);
        } else if (!pause) {
            cut.clear();
        }
        Sleep(20);
    }
    return false;
}

struct User {
    User(ProgramRun& run, std::wstring game) : program(run), caption(std::move(game)) {}

    ProgramRun& program;
    std::wstring caption; // the game's boxes carry its name
    int illegalRefused = 0;
    int played = 0;
    int raisedOnly = 0;
    std::wstring cutPause; // the pause TakeTurn clicked away
    std::wstring result;
    std::string why; // what stopped the play
    int cardWidth = 0; // as the program draws cards; 0: told from the table
    // The other setting of the click option: one click plays the card.
    bool singleClick = false;
    bool nearLastPlayed = false; // see TryOrder
    int lastPlayed = -1;         // where his last card lay in his hand

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return Look().count; }
    TableView Look() const { return TableView::Look(program.Window(), cardWidth); }

    bool Dismiss(const ProgramRun::MessageBoxSeen& box, int button) const
    {
        return ProgramPlay::Dismiss(program, box, button);
    }

    // Waits until it is the user's turn, cutting the pauses after tricks and
    // hands short with a click on the table as the user may. False when a
    // box came instead (the end of the game) or the time ran out.
    bool WaitForTurn(bool cutPauses, DWORD timeoutMs = 20000)
    {
        return ProgramPlay::WaitForTurn(
            program, cutPauses, [](const ProgramRun::MessageBoxSeen&) { return false; }, timeoutMs);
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
        const TableView table = Look();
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
    Seen TakeTurn(bool cutPauses = true)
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
    REQUIRE(WaitGone(dialog));
    const DWORD start = GetTickCount();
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
    void PlantGame(const std::wstring& more = L"") const
    {
        Plant(L"<GAME>" + std::to_wstring(gameIndex) +
              L"</GAME>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n" + more);
    }
    // The user Carla, the game chosen, fast computer players, no sound, and
    // what else the test adds.
    void PlantNamed(const std::wstring& more = L"") const
    {
        Plant(L"<NAME>Carla</NAME>\r\n<GAME>" + std::to_wstring(gameIndex) +
              L"</GAME>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n" + more);
    }
    bool SaveExists() const { return LwLibrary::FileExists(SavePath().c_str()); }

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

// The first shown child of this class.
inline HWND FindShown(HWND parent, const wchar_t* className)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == className && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            return child;
    }
    return nullptr;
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

// The game's page while a game runs: the check box of this text shows
// `state` and cannot be changed. The dialog stays open.
inline HWND OpenReadOnlyPage(const ProgramRun& program, const std::wstring& text, LRESULT state)
{
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND box = FindChildByText(dialog, text, L"Button");
    REQUIRE(box);
    CHECK(Remote(box, BM_GETCHECK) == state);
    CHECK_FALSE(IsWindowEnabled(box));
    return dialog;
}

// Cancel, and the dialog gone.
inline void CancelDialog(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    REQUIRE(WaitGone(dialog));
}

// A saved game's elements in order, as "<Name><CARDGAME>...</CARDGAME>";
// the elements named in `withText` with their text ("<A>text</A>").
inline std::wstring DecipheredSave(const std::wstring& path, const std::vector<std::wstring>& withText = {})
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
        if (!reader.IsEndTag() && std::find(withText.begin(), withText.end(), name) != withText.end()) {
            if (const wchar_t* value = reader.ReadText(name))
                text += std::wstring(value) + L"</" + name + L">";
        }
    }
    return text;
}

// The first element of a saved game: the game's own.
inline std::wstring FirstSavedElement(const std::wstring& path)
{
    LwLibrary::LwXml reader;
    if (!reader.LoadFile(path.c_str()))
        return L"";
    reader.DecipherText(VantrelKeys::SavedGame());
    wchar_t* text = reader.NextElement();
    return text ? std::wstring(text) : L"";
}

// A status pane's text ("" when there is no such pane).
inline std::wstring Pane(const ProgramRun& program, std::size_t pane)
{
    const auto panes = program.StatusPanes();
    return panes.size() > pane ? panes[pane] : L"";
}

// Waits until `test` holds; its last answer when the time is up.
inline bool WaitFor(const std::function<bool()>& test, DWORD timeoutMs = 10000)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (test())
            return true;
        Sleep(10);
    }
    return test();
}

// Waits until the status pane's text passes `test`.
inline bool WaitForPane(const ProgramRun& program, int pane, const std::function<bool(const std::wstring&)>& test,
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

inline bool WaitForPane(const ProgramRun& program, int pane, const std::wstring& text, DWORD timeoutMs = 10000)
{
    return WaitForPane(program, pane, [&](const std::wstring& shown) { return shown == text; }, timeoutMs);
}

// A click as the user makes it: sent, so that it is handled before the next.
inline void SendClick(HWND window, int x, int y)
{
    const LPARAM at = MAKELPARAM(x, y);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 2000, &ignored);
    SendMessageTimeoutW(window, WM_LBUTTONUP, 0, at, SMTO_NORMAL, 2000, &ignored);
}

inline void ClickMiddle(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    SendClick(window, (rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2);
}

// The first card of a hand: its left edge shows.
inline void ClickFirstCard(HWND hand)
{
    RECT rect{};
    GetClientRect(hand, &rect);
    SendClick(hand, 8, (rect.bottom - rect.top) / 2);
}

// A click that the game may answer with a box: the press sent (a user cannot
// click the table while the game's box is open), the release posted.
inline void ClickAt(HWND window, POINT point)
{
    DWORD_PTR ignored = 0;
    const LPARAM at = MAKELPARAM(point.x, point.y);
    if (SendMessageTimeoutW(window, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, 250, &ignored))
        PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Posted: the game may answer them with a box.
inline void PostClick(HWND window, int x, int y)
{
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

inline void PostRightClick(HWND window, int x, int y)
{
    PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
}

// The user's spread hand in a table game: the lowest shown hand centred on
// the table, holding cards in its lower half unless `anywhere`.
inline HWND FindUserHand(HWND main, bool anywhere = false)
{
    RECT client{};
    GetClientRect(main, &client);
    const int middle = (client.left + client.right) / 2;
    HWND best = nullptr;
    LONG bestTop = 0;
    for (HWND child : ShownHands(main)) {
        const RECT rect = ChildRect(child);
        if (rect.left > middle || rect.right < middle)
            continue;
        if (!anywhere && (rect.right <= rect.left || rect.top < (client.bottom - client.top) / 2))
            continue;
        if (!best || rect.top > bestTop) {
            best = child;
            bestTop = rect.top;
        }
    }
    return best;
}

inline HWND WaitForUserHand(const ProgramRun& program)
{
    HWND hand = nullptr;
    for (int i = 0; i < 300 && !hand; ++i) {
        Sleep(10);
        hand = FindUserHand(program.Window());
    }
    return hand;
}

// The points to click on each card of a spread hand, left to right, at
// `numerator / denominator` of its height: the cards stand a quarter of a
// card's width apart, the last one whole.
inline std::vector<POINT> CardPoints(HWND hand, int numerator = 2, int denominator = 3)
{
    const RECT rect = ChildRect(hand);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The window is a card high plus the step by which unraised cards sit
    // lower, a quarter of a card's width: h = 96/71 w + w/4 for cards of
    // the usual shape.
    const int cardWidth = (height * 284 + 227) / 455;
    const int step = std::max(1, cardWidth / 4);
    const int count = std::max(1, (width - cardWidth) / step + 1);
    std::vector<POINT> points;
    for (int i = 0; i < count; ++i) {
        const int x = i + 1 < count ? i * step + step / 2 : i * step + cardWidth / 2;
        points.push_back(POINT{x, height * numerator / denominator});
    }
    return points;
}

inline std::size_t CardCount(HWND hand)
{
    return IsWindowVisible(hand) ? CardPoints(hand).size() : 0;
}

// Save on the toolbar: the program closes with exit code 0.
inline void SaveAndExit(ProgramRun& program)
{
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}

// Quit (Game menu) in the middle of a game asks first; the program stays.
inline void QuitGameInProgress(const ProgramRun& program)
{
    program.PostCommand(1102);
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
}

// Closing in the middle of a game asks first; the program then ends, with
// the exit code returned.
inline DWORD QuitMidGame(ProgramRun& program)
{
    program.PostClose();
    REQUIRE(program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?", IDYES));
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    return code;
}

// The end of a game for this user: won, or lost.
inline bool WonOrLost(const std::wstring& result, const std::wstring& user)
{
    return result.rfind(L"Congratulations " + user + L"! You won the game", 0) == 0 ||
           result.rfind(L"Too bad, ", 0) == 0;
}

// A button of a dialog of the program pressed as a click would, and the
// dialog gone.
inline void PressButton(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    REQUIRE(WaitGone(dialog));
}

} // namespace ProgramPlay
