// Oh! Hell in the real program, driven from outside as a user plays it: the
// options changed on the game's page and found in its file, a game started
// by a click on the table, the user's bids through the bid dialog (with the
// number that completes the deal left out), cards played by clicking the
// hand window, Save (the program closes) and the next start resuming the
// game; and a game saved in its last deal resumed and played to its end by
// clicks, the recap shown before the result.
// Screenshots: build/screenshots/ohhell_options.png, ohhell_bid.png, ohhell_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OhHellTable.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";

std::wstring SavePath()
{
    return UserDataFolder() + L"Oh! HellSave.xml";
}

std::wstring GameOptionsPath()
{
    return UserDataFolder() + L"Oh! HellOptions.xml";
}

// The program with Oh! Hell chosen, fast computer players, cards played by
// a double click, no sound; the game's own files gone before and after.
struct OhHellProgram : ProgramFixture {
    OhHellProgram() { RemoveFiles(); }
    ~OhHellProgram() { RemoveFiles(); }
    static void RemoveFiles()
    {
        for (const std::wstring& path : {GameOptionsPath(), SavePath(), UserDataFolder() + L"Oh! HellSave.bad",
                                         CommonDataFolder() + L"Oh! Hell.hof"})
            DeleteFileW(path.c_str());
    }
    void PlantOhHell() const
    {
        Plant(L"<GAME>12</GAME>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
    }
};

LRESULT Remote(HWND window, UINT message, WPARAM wParam = 0)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// The options dialog (Tools, Options) on its last page, the game's own.
HWND OpenOptionsOnGamePage(const ProgramRun& program)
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

std::wstring DecipheredSave()
{
    LwLibrary::LwXml reader;
    if (!reader.LoadFile(SavePath().c_str()))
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

struct Children {
    HWND parent;
    std::vector<HWND> hands;
};

BOOL CALLBACK CollectHand(HWND window, LPARAM context)
{
    auto* found = reinterpret_cast<Children*>(context);
    if (GetParent(window) == found->parent && ClassName(window) == L"HAND" && IsWindowVisible(window))
        found->hands.push_back(window);
    return TRUE;
}

RECT ClientRectOf(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The table as the user sees it: his hand is the lowest shown hand window;
// a single card's window gives the card width, and cards of a hand stand a
// quarter of a card apart.
struct Table {
    HWND hand = nullptr;
    int cardWidth = 0;
    int count = 0;

    static Table Look(HWND main)
    {
        Children children{main, {}};
        EnumChildWindows(main, &CollectHand, reinterpret_cast<LPARAM>(&children));
        Table table;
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
    explicit User(ProgramRun& run) : program(run) {}

    ProgramRun& program;
    int illegalRefused = 0;
    int played = 0;
    int raisedOnly = 0;
    std::wstring result;
    std::string why; // what stopped the play

    std::wstring Pane(int index) const
    {
        const std::vector<std::wstring> panes = program.StatusPanes();
        return index < static_cast<int>(panes.size()) ? panes[static_cast<std::size_t>(index)] : L"";
    }

    int HandCount() const { return Table::Look(program.Window()).count; }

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

    // Tries the cards of the hand from the left until one may be played:
    // a first click raises the card and plays nothing, the second plays it
    // or is refused with a message.
    bool PlayACard()
    {
        const Table table = Table::Look(program.Window());
        REQUIRE(table.count > 0);
        for (int i = 0; i < table.count; ++i) {
            table.ClickCard(i);
            Sleep(150);
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0))
                FAIL("a box after the first click: " << std::string(box.text.begin(), box.text.end()));
            if (table.CountOf(table.hand) == table.count)
                ++raisedOnly;
            table.ClickCard(i);
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < 3000) {
                if (program.WaitForMessageBox(box, 0)) {
                    CHECK(box.text == kNotAllowed);
                    CHECK(box.caption == L"Oh! Hell");
                    CHECK(Dismiss(box, IDOK));
                    ++illegalRefused;
                    break;
                }
                if (table.CountOf(table.hand) == table.count - 1) {
                    ++played;
                    return true;
                }
                Sleep(20);
            }
        }
        return false;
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

} // namespace

namespace {

// Answers the bid dialog with the item at `pick` (-1: the one it opens on)
// and gives the list's items, as "0,1,3,".
std::wstring AnswerBid(const ProgramRun& program, int pick)
{
    HWND bid = WaitForWindowOf(program, L"Please Select Your Bid");
    if (!bid)
        return L"no dialog";
    HWND list = GetDlgItem(bid, 11204);
    const LRESULT opened = Remote(list, CB_GETCURSEL);
    const int count = static_cast<int>(Remote(list, CB_GETCOUNT));
    std::wstring items;
    for (int i = 0; i < count; ++i) {
        // The selected item's text, as the closed list shows it.
        Remote(list, CB_SETCURSEL, static_cast<WPARAM>(i));
        wchar_t item[16] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(list, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 5000, &copied);
        items += std::wstring(item) + L",";
    }
    Remote(list, CB_SETCURSEL, static_cast<WPARAM>(pick >= 0 ? pick : opened));
    PostMessageW(bid, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(bid, IDOK)));
    if (!WaitGone(bid))
        return L"dialog stays";
    return items;
}

} // namespace

TEST_CASE("Oh! Hell in the program: options on the page and in the file, bids, cards clicked, Save and resume")
{
    OhHellProgram f;
    f.PlantOhHell();
    f.Launch();
    ProgramRun& program = f.program;
    CHECK(program.Title() == L"Vantrel - Oh! Hell");

    // The exact bid forbidden, the recap shown.
    HWND dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    HWND exact = FindChildByText(dialog, L"Allow exact bid", L"Button");
    HWND highLead = FindChildByText(dialog, L"High bid leads to first trick", L"Button");
    HWND recap = FindChildByText(dialog, L"Show game recap", L"Button");
    REQUIRE(exact);
    REQUIRE(highLead);
    REQUIRE(recap);
    CHECK(Remote(exact, BM_GETCHECK) == BST_CHECKED);
    CHECK(Remote(highLead, BM_GETCHECK) == BST_UNCHECKED);
    CHECK(Remote(recap, BM_GETCHECK) == BST_UNCHECKED);
    CHECK(IsWindowEnabled(exact));
    TakeScreenshot("ohhell_options");
    Remote(exact, BM_CLICK);
    Remote(recap, BM_CLICK);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    REQUIRE(WaitGone(dialog));
    const std::wstring file = ReadText(GameOptionsPath());
    CHECK(file.rfind(L"<OHHELLOPTIONS>\r\n<ALLOWEXACT/>\r\n<HIGHLEAD/>\r\n<SHOWRECAP>1</SHOWRECAP>", 0) == 0);

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Oh! Hell?", IDYES));
    // The first deal: one card each; the user bids 1 or, where 1 would
    // complete the deal, what the list offers.
    User user(program);
    const std::wstring first = AnswerBid(program, -1);
    CHECK_MESSAGE((first == L"0,1," || first == L"0," || first == L"1,"), std::string(first.begin(), first.end()));
    REQUIRE(user.WaitForTurn(true));
    CHECK(user.Pane(0) == L"Deal 1 of 13");
    CHECK(user.HandCount() == 1);
    REQUIRE(user.PlayACard());
    // The second deal: two cards; the bid dialog again once the pauses,
    // cut short by clicks, are over.
    CHECK_FALSE(user.WaitForTurn(true));
    const std::wstring second = AnswerBid(program, 1);
    CHECK_MESSAGE((second == L"0,1,2," || second == L"0,1," || second == L"0,2," || second == L"1,2,"), std::string(second.begin(), second.end()));
    Sleep(100);
    TakeScreenshot("ohhell_bid");
    REQUIRE(user.WaitForTurn(true));
    CHECK(user.Pane(0) == L"Deal 2 of 13");
    CHECK(user.HandCount() == 2);
    TakeScreenshot("ohhell_program");

    // The options page is shown but cannot be changed in a game.
    dialog = OpenOptionsOnGamePage(program);
    REQUIRE(dialog);
    exact = FindChildByText(dialog, L"Allow exact bid", L"Button");
    REQUIRE(exact);
    CHECK(Remote(exact, BM_GETCHECK) == BST_UNCHECKED);
    CHECK_FALSE(IsWindowEnabled(exact));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    REQUIRE(WaitGone(dialog));

    REQUIRE(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
    const std::wstring saved = DecipheredSave();
    CHECK(saved.rfind(L"<OHHELL><CARDGAME>", 0) == 0);
    CHECK(saved.find(L"<TRUMP><HAND>") != std::wstring::npos);
    CHECK(saved.find(L"<OSS>") != std::wstring::npos);

    // The next start resumes the game where it was and removes the file.
    f.Launch();
    User resumed(program);
    REQUIRE(resumed.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(SavePath().c_str()));
    CHECK(resumed.Pane(0) == L"Deal 2 of 13");
    CHECK(resumed.HandCount() == 2);
    REQUIRE(resumed.PlayACard());
    CHECK(program.ToolbarButtonEnabled(1002));
    program.PostCommand(1002);
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}

TEST_CASE("A game saved in its last deal is resumed in the program and played to its end: the recap, then the result")
{
    OhHellProgram f;
    std::wstring recap;
    {
        // Played here to the last deal's tenth trick, the user to play, the
        // recap to be shown.
        OhHellTest::Table t;
        t->SetDataDirectory(UserDataFolder().c_str());
        t->SetOptions({true, false, true});
        AutoAnswer answers;
        answers.SetChoice(OhHellTest::NoNewGame());
        GameDriver driver(*t, TestOhHell::PileList(), &answers);
        t->StartOnlineGame(1901, true);
        TestOhHell& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return g.GAME == 13 && g.taken->Count() >= 40 && g.STATUS == kStatePlaying && g.TURN == 0 &&
                       g.DELAY == 0;
            },
            20000));
        recap = g.GetRecap();
        REQUIRE(g.SaveGame());
    }
    f.PlantOhHell();
    f.Launch();
    ProgramRun& program = f.program;
    User user(program);
    REQUIRE(user.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(SavePath().c_str()));
    CHECK(user.Pane(0) == L"Deal 13 of 13");
    CHECK(user.HandCount() == 3);
    REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
    CHECK(user.played == 3);
    // The recap: the saved deals, the last one and the totals.
    CHECK(user.result.rfind(recap, 0) == 0);
    CHECK(user.result.find(L"\n13)\t") != std::wstring::npos);
    CHECK(user.result.find(L"Total     \t") != std::wstring::npos);
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.WaitForMessageBox(box, 5000));
    const bool won = box.text.rfind(L"Congratulations Card Shark! You won the game", 0) == 0;
    const bool lost = box.text.rfind(L"Too bad, ", 0) == 0;
    CHECK_MESSAGE((won || lost), std::string(box.text.begin(), box.text.end()));
    REQUIRE(user.Dismiss(box, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    f.CloseNormally();
}
