// One short path through the real program for a trick game under test: the
// game chosen in the Select Card Game dialog, a game started by a click on
// the table, tricks played by clicking the hand window (a first click
// raises, a second plays, an illegal card is refused), a screenshot of the
// table in play, Save (the program closes), the next start resuming the
// game and removing the file, Quit asking first; then a game in its last
// deal, saved by the harness, resumed and played to its end by clicks, with
// its result and hall of fame.
#pragma once

#include "support/ProgramPlay.h"
#include "TrickGames.h"
#include "lib/LwFile.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <string>

namespace ProgramPlay {

inline bool Exists(const std::wstring& path)
{
    return LwLibrary::FileExists(path.c_str());
}

template <typename G>
void PlayInProgram(const std::wstring& name, int handSize, unsigned lateSeed, const char* screenshot)
{
    const std::wstring savePath = UserDataFolder() + name + L"Save.xml";
    const std::wstring hallOfFame = CommonDataFolder() + name + L".hof";
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(savePath.c_str());
    DeleteFileW(hallOfFame.c_str());
    PlantFastOptions();

    int handBeforeSave = 0;
    std::wstring dealBeforeSave;
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        SelectGame(program, name);
        CHECK(program.Title() == L"Vantrel - " + name);
        program.Click(300, 300);
        REQUIRE(program.Answer(L"Would you like to start a new game of " + name + L"?", IDYES));
        User user(program, name);
        REQUIRE(user.WaitForTurn(false));
        CHECK(user.Pane(0) == L"Deal 1 of 8");
        CHECK(user.HandCount() == handSize);
        for (int trick = 0; trick < 2; ++trick) {
            REQUIRE(user.PlayACard());
            REQUIRE(user.WaitForTurn(false));
        }
        CHECK(user.played == 2);
        CHECK(user.raisedOnly == user.played + user.illegalRefused);
        Sleep(200);
        TakeScreenshot(screenshot);

        handBeforeSave = user.HandCount();
        dealBeforeSave = user.Pane(0);
        CHECK(handBeforeSave == handSize - 2);
        program.PostCommand(1002);
        DWORD code = 99;
        REQUIRE(program.WaitForExit(10000, &code));
        CHECK(code == 0);
        CHECK(Exists(savePath));
    }

    // The next start resumes the game where it was and removes the file;
    // leaving it asks first.
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        CHECK(program.Title() == L"Vantrel - " + name);
        User user(program, name);
        REQUIRE(user.WaitForTurn(true));
        CHECK_FALSE(Exists(savePath));
        CHECK(user.Pane(0) == dealBeforeSave);
        CHECK(user.HandCount() == handBeforeSave);
        program.PostClose();
        ProgramRun::MessageBoxSeen box;
        REQUIRE(program.WaitForMessageBox(box));
        CHECK(box.text.rfind(L"You are in the middle of a game.", 0) == 0);
        CHECK(user.Dismiss(box, IDYES));
        DWORD code = 99;
        REQUIRE(program.WaitForExit(10000, &code));
        CHECK(code == 0);
    }

    // A game in its last deal, two tricks before the end, saved as the
    // program saves one.
    {
        TrickGamesTest::Table<G> t(0);
        AutoAnswer answers;
        GameDriver driver(*t, G::PileList(), &answers);
        t->SetDataDirectory(UserDataFolder().c_str());
        t->StartOnlineGame(lateSeed, true);
        const unsigned lastTricks = t->GetCardsPerDeal() - 2;
        REQUIRE(driver.RunUntil(
            [&](CardGame& g) {
                return g.GetDealNumber() == 8 && g.GetSeat(0)->Count() == 2 && g.GetState() == kStatePlaying &&
                       g.GetTurn() == 0 && g.GetDelay() == 0;
            },
            20000));
        unsigned tricks = 0;
        for (unsigned seat = 0; seat < G::kSeatCount; ++seat)
            tricks += t->Seat(seat).tricks;
        CHECK(tricks == lastTricks);
        REQUIRE(t->SaveGame());
        REQUIRE(Exists(savePath));
    }
    {
        ProgramRun program;
        REQUIRE(program.Start(VantrelExePath()));
        REQUIRE(program.WaitForWindow());
        User user(program, name);
        REQUIRE(user.WaitForTurn(true));
        CHECK(user.Pane(0) == L"Deal 8 of 8");
        CHECK(user.HandCount() == 2);
        REQUIRE_MESSAGE(user.PlayToTheEnd(60000), "played " << user.played << ": " << user.why);
        CHECK(user.played == 2);
        const bool won = user.result.rfind(L"Congratulations ", 0) == 0;
        const bool lost = user.result.rfind(L"Too bad, ", 0) == 0;
        CHECK_MESSAGE((won || lost), std::string(user.result.begin(), user.result.end()));
        ProgramRun::MessageBoxSeen next;
        REQUIRE_MESSAGE(program.Answer(L"Would you like to play a new game?", IDNO, &next),
                        std::string(next.text.begin(), next.text.end()));
        PumpUntil([&] { return user.Pane(1) == L"This game is finished"; });
        CHECK(user.Pane(1) == L"This game is finished");
        CHECK(Exists(hallOfFame));
        CHECK_FALSE(program.ToolbarButtonEnabled(1002));
        DWORD code = 99;
        REQUIRE(program.Close(10000, &code));
        CHECK(code == 0);
    }
    DeleteFileW(OptionsPath().c_str());
    DeleteFileW(hallOfFame.c_str());
}

} // namespace ProgramPlay
