// What the table games' harness tests share: a table with one game on it
// (the user at his seat, computer players acting at once, no card sound,
// data and hall of fame in a scratch folder), No to another game, two
// programs at one online table, a restored game played on beside the game
// it was saved from or both played to the end, a game played into a chosen
// state, the trace of a seeded game, and the generator's draws counted.
#pragma once

#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "VantrelKeys.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TableGameTests {

// Seats the game of a test table: the user at `position` named first of
// `names`, the computer players after him round the table.
template <class Game>
void SeatGame(Game& game, const TestSupport::TempFolder& folder, unsigned position, const wchar_t* const* names,
              unsigned seats)
{
    TestSupport::MakeQuiet(game, folder.Path());
    TestSupport::SeatPlayers(game, position, names, seats);
    game.LayoutTable(0);
}

// A table with one game, seated by the fixture.
template <class Game>
struct GameOnTable {
    GameOnTable(int width, int height, bool shown) : table(width, height, shown), game(std::make_unique<Game>(table))
    {
    }
    Game& operator*() { return *game; }
    Game* operator->() { return game.get(); }

    TestSupport::TempFolder folder;
    TestSupport::GameTable table;
    std::unique_ptr<Game> game;
};

// The same with the answers to its boxes: its own, or those the tables of
// one test share (every answerer alive on the thread sees each dialog).
template <class Game>
struct AnsweredTable {
    AnsweredTable(TestSupport::AutoAnswer* shared, int width, int height, bool shown)
        : table(width, height, shown), own(shared ? nullptr : std::make_unique<TestSupport::AutoAnswer>()),
          answers(shared ? *shared : *own), game(std::make_unique<Game>(table))
    {
    }
    Game& operator*() { return *game; }
    Game* operator->() { return game.get(); }

    TestSupport::TempFolder folder;
    TestSupport::GameTable table;
    std::unique_ptr<TestSupport::AutoAnswer> own;
    TestSupport::AutoAnswer& answers;
    std::unique_ptr<Game> game;
};

using TestSupport::NoNewGame;

// Two programs at one online table, one AutoAnswer for both: every seat
// named alike on each (a person or a computer player), the host's user at
// `hostSeat`, the guest's at `guestSeat`.
template <class Table>
struct TwinTables {
    struct Seat {
        const wchar_t* name;
        bool computer;
    };

    TwinTables(unsigned hostSeat, unsigned guestSeat, const std::vector<Seat>& seats)
        : host(hostSeat, &answers), guest(guestSeat, &answers)
    {
        for (Table* t : {&host, &guest}) {
            for (unsigned seat = 0; seat < seats.size(); ++seat)
                (*t)->SetPlayer(seat, seats[seat].name, seats[seat].computer);
        }
    }
    ~TwinTables()
    {
        host->SetConnection(nullptr);
        guest->SetConnection(nullptr);
    }
    // The lines joined, after what must come before them.
    void Connect()
    {
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        answers.SetChoice(NoNewGame());
    }

    TestSupport::AutoAnswer answers;
    Table host;
    Table guest;
    TestSupport::FakeConnection hostLink;
    TestSupport::FakeConnection guestLink{0x56544C32};
};

// The game saved as the Save command writes it, into the folder of the
// other table under `fileName`, and restored there as the next start of the
// program restores it, asking nothing; the file's path.
template <class Game, class Table>
std::wstring SaveAndRestore(Game& unbroken, Table& restored, const std::wstring& fileName,
                            TestSupport::AutoAnswer& answers)
{
    const std::wstring path = restored.folder.Path() + fileName;
    {
        LwLibrary::LwXml writer;
        unbroken.SaveXml(writer);
        REQUIRE(writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()));
    }
    answers.Forget();
    restored->RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    return path;
}

// A game restored from a save beside the game it was saved from: both
// reseeded alike (the generator is not saved), then stepped together while
// `goOn(step)`, their `details` the same after every step.
template <class Game>
void PlayOnAlike(TestSupport::GameDriver& driver, Game& unbroken, Game& restored,
                 const TestSupport::GameDriver::PileList& piles, TestSupport::AutoAnswer& answers,
                 const TestSupport::GameDriver::Check& rules, const std::function<std::string(Game&)>& details,
                 const std::function<bool(int)>& goOn)
{
    restored.SeedRandom(99);
    unbroken.SeedRandom(99);
    TestSupport::GameDriver resDriver(restored, piles, &answers);
    if (rules)
        resDriver.SetCheck(rules);
    for (int i = 0; goOn(i); ++i) {
        REQUIRE(driver.Step());
        REQUIRE_MESSAGE(resDriver.Step(), resDriver.Report());
        REQUIRE(details(restored) == details(unbroken));
    }
}

// The game of a table played from a seed, every seat by the computer's
// choice and the rules checked, until `stop` holds between two ticks.
template <class Game, class Table>
void PlayInto(Table& t, TestSupport::AutoAnswer& answers, unsigned seed, const TestSupport::GameDriver::PileList& piles,
              const TestSupport::GameDriver::Check& rules, int ticks, const std::function<bool(Game&)>& stop)
{
    TestSupport::GameDriver driver(*t, piles, &answers);
    driver.SetCheck(rules);
    t->StartOnlineGame(seed, true);
    REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->STATUS == kStatePlaying && stop(*t); }, ticks),
                    driver.Report());
}

// No seat has a move on its way.
template <class Game>
bool NothingQueued(Game& game, unsigned seats)
{
    bool idle = true;
    for (unsigned s = 0; s < seats; ++s)
        idle = idle && game.Seat(s).MoveCount() == 0;
    return idle;
}

// A game resumed from a save and the straight game it was saved from, both
// played on by the computer's choices to the end: the same boxes on the
// way, the same cards played after the save, the same scores.
template <class Game>
void PlayBothToTheEnd(Game& straight, Game& resumed, TestSupport::GameDriver& resumedDriver,
                      const TestSupport::GameDriver::PileList& piles, const TestSupport::GameDriver::Check& rules,
                      TestSupport::AutoAnswer& answers, bool (*finished)(CardGame&), int ticks)
{
    const std::size_t playedBefore = straight.played.size();
    TestSupport::GameDriver straightDriver(straight, piles, &answers);
    straightDriver.SetCheck(rules);
    answers.Forget();
    CHECK_MESSAGE(straightDriver.RunUntil(finished, ticks), straightDriver.Report());
    const std::vector<std::wstring> straightTexts = answers.Texts();
    answers.Forget();
    CHECK_MESSAGE(resumedDriver.RunUntil(finished, ticks), resumedDriver.Report());
    CHECK(answers.Texts() == straightTexts);
    CHECK(std::vector<std::uint32_t>(straight.played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                     straight.played.end()) == resumed.played);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(resumed.Seat(seat).score == straight.Seat(seat).score);
}

// A seeded game on a fresh table, every seat by the computer's choice, No
// to another game: `state` after each tick while `goOn` (the game and the
// ticks so far); the dealt table checked first when `checkFirst`.
template <class Game, class Table>
std::vector<std::string> SeededTrace(unsigned seed, const TestSupport::GameDriver::PileList& piles, bool checkFirst,
                                     const std::function<bool(Game&, int)>& goOn,
                                     const std::function<std::string(Game&)>& state)
{
    std::vector<std::string> trace;
    Table t;
    t.answers.SetChoice(NoNewGame());
    TestSupport::GameDriver driver(*t, piles, &t.answers);
    t->StartOnlineGame(seed, true);
    if (checkFirst)
        driver.CheckNow();
    for (int tick = 0; goOn(*t, tick); ++tick) {
        REQUIRE(driver.Step());
        trace.push_back(state(*t));
    }
    return trace;
}

// How many numbers `used` has drawn since it was seeded with `seed`: its
// next number looked up in a generator seeded alike.
inline int DrawsSince(LwLibrary::LwRandom& used, std::uint32_t seed)
{
    const std::uint32_t next = used.Next(0);
    LwLibrary::LwRandom reference;
    reference.Seed(seed);
    for (int k = 0; k < 64; ++k) {
        if (reference.Next(0) == next)
            return k;
    }
    return -1;
}

// A seed whose first draw among n is `start`.
inline std::uint32_t SeedForStart(std::uint32_t n, std::uint32_t start)
{
    for (std::uint32_t seed = 1; seed < 10000; ++seed) {
        LwLibrary::LwRandom probe;
        probe.Seed(seed);
        if (probe.Next(n) == start)
            return seed;
    }
    FAIL("no seed starts at " << start);
    return 0;
}

} // namespace TableGameTests
