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
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kNewGameOf[] = L"Would you like to start a new game of Rauber Skat?";

std::wstring SavePath()
{
    return UserDataFolder() + L"Rauber SkatSave.xml";
}


bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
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
    explicit Declarer(ProgramRun& run) : program(run), user(run, L"Rauber Skat") {}
    ProgramRun& program;
    User user;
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
                const TableView table = TableView::Look(program.Window());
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
    PlantFastOptions();

    int handBeforeSave = 0;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectGame(program, L"Rauber Skat");
        CHECK(program.Title() == L"Vantrel - Rauber Skat");
        program.Click(300, 300);
        REQUIRE(program.Answer(kNewGameOf, IDYES));
        Declarer declarer(program);
        REQUIRE(declarer.Run(40000));
        User& user = declarer.user;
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
        SaveAndExit(program);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes the hand; it is played to its end and scored.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        const HWND window = program.WaitForWindow();
        ProgramRun::MessageBoxSeen first;
        if (!window && program.WaitForMessageBox(first, 0))
            FAIL_CHECK("a box before the window: " << std::string(first.text.begin(), first.text.end()));
        REQUIRE(window);
        User user(program, L"Rauber Skat");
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
