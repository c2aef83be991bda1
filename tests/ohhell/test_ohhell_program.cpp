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
#include "support/ProgramPlay.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TestSupport;

using namespace ProgramPlay;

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
    GameProgram f(L"Oh! Hell", 12);
    f.PlantGame();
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
    PressButton(dialog, IDOK);
    const std::wstring file = ReadText(f.GameOptionsPath());
    CHECK(file.rfind(L"<OHHELLOPTIONS>\r\n<ALLOWEXACT/>\r\n<HIGHLEAD/>\r\n<SHOWRECAP>1</SHOWRECAP>", 0) == 0);

    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of Oh! Hell?", IDYES));
    // The first deal: one card each; the user bids 1 or, where 1 would
    // complete the deal, what the list offers.
    User user(program, L"Oh! Hell");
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
    CancelDialog(OpenReadOnlyPage(program, L"Allow exact bid", BST_UNCHECKED));

    REQUIRE(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
    const std::wstring saved = DecipheredSave(f.SavePath());
    CHECK(saved.rfind(L"<OHHELL><CARDGAME>", 0) == 0);
    CHECK(saved.find(L"<TRUMP><HAND>") != std::wstring::npos);
    CHECK(saved.find(L"<OSS>") != std::wstring::npos);

    // The next start resumes the game where it was and removes the file.
    f.Launch();
    User resumed(program, L"Oh! Hell");
    REQUIRE(resumed.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
    CHECK(resumed.Pane(0) == L"Deal 2 of 13");
    CHECK(resumed.HandCount() == 2);
    REQUIRE(resumed.PlayACard());
    CHECK(program.ToolbarButtonEnabled(1002));
    SaveAndExit(program);
}

TEST_CASE("A game saved in its last deal is resumed in the program and played to its end: the recap, then the result")
{
    GameProgram f(L"Oh! Hell", 12);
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
    f.PlantGame();
    f.Launch();
    ProgramRun& program = f.program;
    User user(program, L"Oh! Hell");
    REQUIRE(user.WaitForTurn(true));
    CHECK_FALSE(LwLibrary::FileExists(f.SavePath().c_str()));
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
    CHECK_MESSAGE(WonOrLost(box.text, L"Card Shark"), std::string(box.text.begin(), box.text.end()));
    REQUIRE(user.Dismiss(box, IDOK));
    REQUIRE(program.Answer(L"Would you like to play a new game?", IDNO));
    f.CloseNormally();
}
