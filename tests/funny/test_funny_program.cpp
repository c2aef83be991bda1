// ctest: TIMEOUT 300
// Funny Game in the real program, driven from outside as a user plays it: a
// game saved as the user is to name the last deal's contract, the game
// chosen in the Select Card Game dialog and resumed, the contract chosen in
// its dialog, cards played by clicks, Save (the program closes), the next
// start resuming with the contract's name in the status bar, and the deal
// played to the end of the game. Screenshots:
// build/screenshots/funny_contract.png, funny_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FunnyTable.h"
#include "lib/LwFile.h"
#include "support/ProgramPlay.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace TestSupport;
using namespace ProgramPlay;

namespace {

const wchar_t kName[] = L"Funny Game";

std::wstring SavePath()
{
    return UserDataFolder() + L"Funny GameSave.xml";
}

std::wstring HallOfFamePath()
{
    return CommonDataFolder() + L"Funny Game.hof";
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

// A contract whose deal is played to its last trick.
bool PlaysEveryTrick(std::uint32_t contract)
{
    return (contract & (kFunnyPositive | kFunnyNoTricks1 | kFunnyNoTricks2 | kFunnyNoLastTrick1 |
                        kFunnyNoLastTrick2)) != 0;
}

} // namespace

TEST_CASE("Funny Game in the program: chosen and resumed, the contract named, cards clicked, saved, resumed and played to the end")
{
    for (const std::wstring& path : {OptionsPath(), SavePath(), HallOfFamePath()})
        DeleteFileW(path.c_str());

    // Played here to the last deal, the user dealing: a first dealer at
    // seat 1 makes seat 0 the twelfth.
    std::vector<std::uint32_t> offer;
    {
        FunnyTest::Table t(0);
        AutoAnswer answers;
        GameDriver driver(*t, TestFunny::PileList(), &answers);
        t->SetDataDirectory(UserDataFolder().c_str());
        unsigned seed = 2631;
        for (;; ++seed) {
            TestFunny probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1)
                break;
        }
        t->StartOnlineGame(seed, true);
        TestFunny& g = *t;
        REQUIRE(driver.RunUntil(
            [&](CardGame&) { return g.GAME == 12 && g.STATUS == kStateBidding && g.TURN == 0; }, 30000));
        REQUIRE(g.DEALER == 0);
        offer = FunnyGame::OfferedContracts(g.BIDSALLOWED, g.FORCE[0], g.PLAYERBIDS[0]);
        REQUIRE_FALSE(offer.empty());
        REQUIRE(g.SaveGame());
        REQUIRE(Exists(SavePath()));
    }
    TestFunny names;

    PlantFastOptions();
    int handBeforeSave = 0;
    std::wstring contractName;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectGame(program, kName);
        CHECK(program.Title() == L"Vantrel - Funny Game");

        // The user's contract, from the list of those left to him.
        HWND dialog = WaitForWindowOf(program, L"Please Select Your Bid");
        REQUIRE(dialog);
        HWND list = GetDlgItem(dialog, 10851);
        REQUIRE(list);
        REQUIRE(Remote(list, CB_GETCOUNT) == static_cast<LRESULT>(offer.size()));
        CHECK(Remote(list, CB_GETCURSEL) == 0);
        std::size_t pick = 0;
        for (std::size_t i = 0; i < offer.size(); ++i) {
            CHECK(static_cast<std::uint32_t>(Remote(list, CB_GETITEMDATA, i)) == offer[i]);
            if (PlaysEveryTrick(offer[i]) && !PlaysEveryTrick(offer[pick]))
                pick = i;
        }
        Remote(list, CB_SETCURSEL, pick);
        contractName = names.ContractName(offer[pick]);
        Sleep(100);
        TakeScreenshot("funny_contract");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        REQUIRE(WaitGone(dialog));
        CHECK_FALSE(Exists(SavePath()));

        User user(program, kName);
        REQUIRE(user.WaitForTurn(true));
        CHECK(user.Pane(0) == L"Deal 12 of 12");
        CHECK(user.Pane(2) == contractName);
        CHECK(user.HandCount() == 13);
        for (int trick = 0; trick < 2; ++trick) {
            REQUIRE(user.PlayACard());
            REQUIRE(user.WaitForTurn(true));
        }
        CHECK(user.played == 2);
        Sleep(200);
        TakeScreenshot("funny_program");
        handBeforeSave = user.HandCount();
        CHECK(handBeforeSave == 11);

        REQUIRE(program.ToolbarButtonEnabled(1002));
        SaveAndExit(program);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes the deal with its contract and plays it to the
    // end of the game.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        CHECK(program.Title() == L"Vantrel - Funny Game");
        User user(program, kName);
        REQUIRE(user.WaitForTurn(true));
        CHECK_FALSE(Exists(SavePath()));
        CHECK(user.Pane(0) == L"Deal 12 of 12");
        CHECK(user.Pane(2) == contractName);
        CHECK(user.HandCount() == handBeforeSave);
        REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
        CHECK(user.played == handBeforeSave);
        const bool won = user.result.rfind(L"Congratulations ", 0) == 0;
        const bool lost = user.result.rfind(L"Too bad, ", 0) == 0;
        CHECK_MESSAGE((won || lost), std::string(user.result.begin(), user.result.end()));
        ProgramRun::MessageBoxSeen next;
        REQUIRE_MESSAGE(program.Answer(L"Would you like to play a new game?", IDNO, &next),
                        std::string(next.text.begin(), next.text.end()));
        PumpUntil([&] { return user.Pane(1) == L"This game is finished"; });
        CHECK(user.Pane(1) == L"This game is finished");
        CHECK(Exists(HallOfFamePath()));
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }
    for (const std::wstring& path : {OptionsPath(), HallOfFamePath()})
        DeleteFileW(path.c_str());
}
