// ctest: TIMEOUT 300
// Rauber Skat in the real program, driven from outside as a user plays it:
// the game chosen in the Select Card Game dialog, a game started by a click
// on the table, the bid dialog until the user wins the bidding, the skat
// taken and two cards laid away by clicks, a Grand Open named in the game
// dialog, the matadors told, cards played by clicking, Save (the program
// closes), the next start resuming the game and removing the file, and the
// hand played to its end and scored.
// Screenshots: the game dialog (build/screenshots/skat_game_dialog.png) and
// the Open game (build/screenshots/skat_program.png).
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

const wchar_t kNotAllowed[] = L"That card is not allowed at this time.";
const wchar_t kNewGameOf[] = L"Would you like to start a new game of Rauber Skat?";

std::wstring SavePath()
{
    return UserDataFolder() + L"Rauber SkatSave.xml";
}


bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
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

struct Player {
    explicit Player(ProgramRun& run) : program(run) {}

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
                    CHECK(box.caption == L"Rauber Skat");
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
};

void Plant()
{
    // Fast computer players, cards played by a double click, no sound.
    PlantOptionsFile(L"<DOUBLECLICK>1</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
}

void SelectSkat(ProgramRun& program)
{
    program.PostCommand(1105);
    HWND dialog = WaitForWindowOf(program, L"Select Card Game");
    REQUIRE(dialog);
    HWND list = GetDlgItem(dialog, 3701);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    LRESULT skat = -1;
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (std::wstring(text) == L"Rauber Skat")
            skat = i;
    }
    REQUIRE(skat >= 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(skat), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < 5000)
        Sleep(10);
    while (program.Title() != L"Vantrel - Rauber Skat" && GetTickCount() - start < 5000)
        Sleep(10);
}

std::wstring ComboText(HWND combo, LRESULT index)
{
    wchar_t text[64] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 63)
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

void PressOk(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    WaitGone(dialog);
}

// The bidding and the skat as the user goes through them: he bids the next
// value or holds while he can, takes the skat, lays away his first card
// twice over, and names a Grand Open. False when his turn to play does not
// come.
struct Declarer {
    explicit Declarer(ProgramRun& run) : program(run), user(run) {}
    ProgramRun& program;
    Player user;
    int bidDialogs = 0;
    int laidAway = 0;
    bool gameDialog = false;
    bool askedSkat = false;
    std::wstring matadors;
    std::wstring gameList;

    bool Run(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        std::wstring lastPane;
        while (GetTickCount() - start < timeoutMs) {
            ProgramRun::MessageBoxSeen box;
            if (program.WaitForMessageBox(box, 0)) {
                HWND combo = GetDlgItem(box.window, 11409);
                if (box.caption == L"Please Select Your Bid") {
                    ++bidDialogs;
                    // "I Pass" first: the next item bids or holds.
                    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
                    CHECK(ComboText(combo, 0) == L"I Pass");
                    CHECK(ComboText(combo, static_cast<LRESULT>(SendMessageW(combo, CB_GETCURSEL, 0, 0))) == L"I Pass");
                    if (count > 1)
                        SendMessageW(combo, CB_SETCURSEL, 1, 0);
                    PressOk(box.window);
                } else if (box.caption == L"Please Select The Game") {
                    gameDialog = true;
                    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
                    for (LRESULT i = 0; i < count; ++i) {
                        gameList += ComboText(combo, i) + L",";
                        if (ComboText(combo, i) == L"Grand")
                            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                    }
                    CHECK(SendMessageW(GetDlgItem(box.window, 11404), BM_GETCHECK, 0, 0) == BST_CHECKED);
                    SendMessageW(GetDlgItem(box.window, 11406), BM_SETCHECK, BST_CHECKED, 0);
                    Sleep(200);
                    TakeScreenshot("skat_game_dialog");
                    PressOk(box.window);
                } else if (box.text == L"Do you take the Skat?") {
                    askedSkat = true;
                    CHECK(user.Dismiss(box, IDYES));
                } else if (box.text.find(L"matador") != std::wstring::npos) {
                    matadors = box.text;
                    CHECK(user.Dismiss(box, IDOK));
                } else {
                    FAIL("an unexpected box: " << std::string(box.text.begin(), box.text.end()));
                }
                continue;
            }
            const std::wstring turn = user.Pane(1);
            if (turn == L"It is your turn to lead" || turn == L"It is your turn to play")
                return true;
            const std::wstring news = user.Pane(2);
            const bool layAway = news == L"Select a card to exchange with the skat" ||
                                 news == L"Select another card to exchange with the skat";
            if (layAway && news != lastPane) {
                lastPane = news;
                const Table table = Table::Look(program.Window());
                REQUIRE(table.count == 10);
                table.ClickCard(0);
                Sleep(150);
                table.ClickCard(0);
                ++laidAway;
            }
            Sleep(20);
        }
        return false;
    }
};

} // namespace

TEST_CASE("Rauber Skat in the program: bid, take the skat, lay away, name an Open Grand, save, resume, score")
{
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(SavePath().c_str());
    Plant();

    int handBeforeSave = 0;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectSkat(program);
        CHECK(program.Title() == L"Vantrel - Rauber Skat");
        program.Click(300, 300);
        REQUIRE(program.Answer(kNewGameOf, IDYES));
        Declarer declarer(program);
        REQUIRE(declarer.Run(40000));
        Player& user = declarer.user;
        CHECK(user.Pane(0) == L"Deal 1 of 8");
        CHECK(declarer.askedSkat);
        CHECK(declarer.laidAway == 2);
        CHECK(declarer.gameDialog);
        // The skat was taken: no Null, no Reject.
        CHECK(declarer.gameList == L"Clubs,Spades,Hearts,Diamonds,Grand,");
        const bool told = declarer.matadors.find(L"Card Shark is with") == 0;
        CHECK_MESSAGE(told, std::string(declarer.matadors.begin(), declarer.matadors.end()));
        CHECK(user.HandCount() == 10);

        for (int trick = 0; trick < 2; ++trick) {
            REQUIRE(user.PlayACard());
            REQUIRE(user.WaitForTurn(true));
        }
        CHECK(user.played == 2);
        Sleep(200);
        TakeScreenshot("skat_program");

        handBeforeSave = user.HandCount();
        program.PostCommand(1002);
        DWORD code = 99;
        REQUIRE(program.WaitForExit(10000, &code));
        CHECK(code == 0);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes the hand; it is played to its end and scored.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        Player user(program);
        REQUIRE(user.WaitForTurn(true));
        CHECK_FALSE(Exists(SavePath()));
        CHECK(user.HandCount() == handBeforeSave);
        // Cards played at every turn until the hand's result is shown.
        while (user.WaitForTurn(true, 20000))
            REQUIRE(user.PlayACard());
        CHECK(user.HandCount() == 0);
        CHECK(user.played == handBeforeSave);
        ProgramRun::MessageBoxSeen box;
        REQUIRE(program.WaitForMessageBox(box, 15000));
        CHECK(box.caption == L"Rauber Skat");
        CHECK(box.text.find(L"Card Shark") == 0);
        CHECK(user.Dismiss(box, IDOK));
        // The next deal has begun: the program closes after the question,
        // whatever the deal asks on its way (a pass, no skat, the plain game).
        PumpUntil([&] { return user.Pane(0) == L"Deal 2 of 8"; }, 10000);
        CHECK(user.Pane(0) == L"Deal 2 of 8");
        program.PostClose();
        bool asked = false;
        const DWORD start = GetTickCount();
        while (program.IsRunning() && GetTickCount() - start < 20000) {
            ProgramRun::MessageBoxSeen seen;
            if (!program.WaitForMessageBox(seen, 200))
                continue;
            if (seen.caption == L"Please Select Your Bid" || seen.caption == L"Please Select The Game") {
                PressOk(seen.window);
            } else if (seen.text == L"Do you take the Skat?") {
                user.Dismiss(seen, IDNO);
            } else if (seen.text.find(L"middle of a game") != std::wstring::npos) {
                asked = true;
                user.Dismiss(seen, IDYES);
            } else {
                user.Dismiss(seen, IDOK);
            }
        }
        CHECK(asked);
        DWORD code = 99;
        REQUIRE(program.WaitForExit(10000, &code));
        CHECK(code == 0);
    }
    DeleteFileW(SavePath().c_str());
    DeleteFileW(OptionsPath().c_str());
}
