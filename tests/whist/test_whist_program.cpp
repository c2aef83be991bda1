// ctest: TIMEOUT 900
// Whist in the real program, driven from outside as a user plays it: the
// game chosen in the Select Card Game dialog, a game started by a click on
// the table, cards
// played by clicking the hand window (a first click raises, a second plays,
// an illegal card is refused), tricks passing with the fast option, Save
// (the program closes), the next start resuming the game and removing the
// file, and the game played to its end and its hall-of-fame result.
// A screenshot of the program in play: build/screenshots/whist_program.png.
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

const wchar_t kNewGameOf[] = L"Would you like to start a new game of Whist?";
const wchar_t kAnotherGame[] = L"Would you like to play a new game?";

std::wstring SavePath()
{
    return UserDataFolder() + L"WhistSave.xml";
}

std::wstring HallOfFamePath()
{
    return CommonDataFolder() + L"Whist.hof";
}

bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

} // namespace

TEST_CASE("Whist in the program: start, play by clicking, save, resume, play to the end")
{
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(SavePath().c_str());
    DeleteFileW(HallOfFamePath().c_str());
    PlantFastOptions();

    // The first start: Whist is on the table; a click on it starts a game.
    int handBeforeSave = 0;
    std::wstring dealBeforeSave;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectGame(program, L"Whist");
        CHECK(program.Title() == L"Vantrel - Whist");
        program.Click(300, 300);
        REQUIRE(program.Answer(kNewGameOf, IDYES));
        User user(program, L"Whist");
        REQUIRE(user.WaitForTurn(false));
        CHECK(user.Pane(0) == L"Deal 1 of 8");
        CHECK(user.HandCount() == 13);
        CHECK(program.ToolbarButtonEnabled(1002));

        // A few tricks, each pause left to run out by itself.
        for (int trick = 0; trick < 3; ++trick) {
            REQUIRE(user.PlayACard());
            REQUIRE(user.WaitForTurn(false));
        }
        CHECK(user.played == 3);
        CHECK(user.raisedOnly == user.played + user.illegalRefused);

        Sleep(200);
        TakeScreenshot("whist_program");

        handBeforeSave = user.HandCount();
        dealBeforeSave = user.Pane(0);
        SaveAndExit(program);
        CHECK(Exists(SavePath()));
    }

    // The next start resumes the game where it was and removes the file.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        User user(program, L"Whist");
        REQUIRE(user.WaitForTurn(true));
        CHECK_FALSE(Exists(SavePath()));
        CHECK(user.Pane(0) == dealBeforeSave);
        CHECK(user.HandCount() == handBeforeSave);
        CHECK(program.ToolbarButtonEnabled(1002));

        REQUIRE_MESSAGE(user.PlayToTheEnd(240000), "played " << user.played << ": " << user.why);
        CHECK_MESSAGE(WonOrLost(user.result, L"Card Shark"), std::string(user.result.begin(), user.result.end()));
        CHECK(user.played == 8 * 13 - 3);
        CHECK(user.illegalRefused > 0);
        ProgramRun::MessageBoxSeen next;
        REQUIRE_MESSAGE(program.Answer(kAnotherGame, IDNO, &next), std::string(next.text.begin(), next.text.end()));
        PumpUntil([&] { return user.Pane(1) == L"This game is finished"; });
        CHECK(user.Pane(1) == L"This game is finished");
        CHECK(Exists(HallOfFamePath()));
        // A finished game is no longer one to save.
        CHECK_FALSE(program.ToolbarButtonEnabled(1002));
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(HallOfFamePath().c_str());
}
