// Saved games of the trick games under test: what a restored game must have
// back, and a game saved mid-way and resumed.
#pragma once

#include "TrickGames.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

namespace TrickGamesTest {

// Everything a restored game must have back.
template <typename G>
std::string Details(G& g)
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " position " << g.POSITION << " trick " << g.tracker.playedCount << " winner "
        << g.tracker.winnerSeat << " trump " << g.tracker.trumpSuit << " points " << g.trickPoints;
    for (unsigned seat = 0; seat < G::kSeatCount; ++seat) {
        out << " | " << seat << " score " << g.Seat(seat).score << " tricks " << g.Seat(seat).tricks << " ["
            << TestSupport::SortedIds(g.Seat(seat)) << "] table [" << TestSupport::SortedIds(*g.tableHands[seat])
            << "] moves " << g.Seat(seat).MoveCount() << " shows " << g.Seat(seat).ShowsTricks();
    }
    out << " | taken [" << TestSupport::SortedIds(*g.taken) << "] trump [" << TestSupport::SortedIds(*g.trumpHand)
        << "]";
    return out.str();
}

// A number element as the writer writes it: empty for 0.
inline std::wstring NumberElement(const std::wstring& name, long long value)
{
    if (value == 0)
        return L"<" + name + L"/>";
    return L"<" + name + L">" + std::to_wstring(value) + L"</" + name + L">";
}

inline bool GameOver(CardGame& game)
{
    return game.GetState() == kStateIdle;
}

// The game saved at a tick chosen by the seed, restored into a fresh game
// as the next start of the program does, and both played on to the end
// from the same numbers: the restored game ends as the uninterrupted one.
template <typename G>
void SaveAndResume(unsigned seed, unsigned position, TestSupport::GameDriver::Check (*rules)(),
                   const std::wstring& fileName, int maxTicks)
{
    using namespace TestSupport;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table<G> saved(position);
    Table<G> straight(position);
    GameDriver savedDriver(*saved, G::PileList(), &answers);
    GameDriver straightDriver(*straight, G::PileList(), &answers);
    savedDriver.SetCheck(rules());
    straightDriver.SetCheck(rules());
    saved->StartOnlineGame(seed, true);
    straight->StartOnlineGame(seed, true);
    const int saveTick = 50 + static_cast<int>(seed * 7919u % 1500u);
    for (int tick = 0; tick < saveTick; ++tick) {
        REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
        REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
    }
    REQUIRE(saved->IsGameInProgress());
    const std::string before = Details(*saved);
    REQUIRE(before == Details(*straight));
    REQUIRE(saved->SaveGame());
    CHECK(saved->STATUS == kStateSaved);
    const std::wstring path = saved.folder / fileName;
    CHECK(Exists(path));

    G& resumed = saved.Remake();
    GameDriver resumedDriver(resumed, G::PileList(), &answers);
    resumedDriver.SetCheck(rules());
    answers.Forget();
    resumed.RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    CHECK_FALSE(Exists(path));
    CHECK(Details(resumed) == before);
    CHECK(resumed.Seat(position).visible);
    CHECK(resumed.trumpHand->visible);
    resumed.handsStarted = 1; // its deal is checked as any other
    resumedDriver.CheckNow();
    CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

    // The generator is not saved: the same numbers from here on on both.
    resumed.SeedRandom(99);
    straight->SeedRandom(99);
    const std::size_t playedBefore = straight->played.size();
    answers.Forget();
    CHECK_MESSAGE(straightDriver.RunUntil(GameOver, maxTicks), straightDriver.Report());
    const std::vector<std::wstring> straightTexts = answers.Texts();
    answers.Forget();
    CHECK_MESSAGE(resumedDriver.RunUntil(GameOver, maxTicks), resumedDriver.Report());
    CHECK(answers.Texts() == straightTexts);
    CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                     straight->played.end()) == resumed.played);
    for (unsigned seat = 0; seat < G::kSeatCount; ++seat)
        CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
}

} // namespace TrickGamesTest
