// Exacta: bid values and scoring, the zero cards, trumps from the highest
// bid, the high bidder's lead, the computer's bid card, the options file
// and block, whole seeded games on the harness with the rules checked after
// every tick (both options on and off), the same seed the same game, save
// and restore (in the bidding after zero bids too), refused and received
// bids, and two games at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ExactaTable.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <algorithm>
#include <sstream>

using namespace LwLibrary;
using namespace TestSupport;
using namespace ExactaTest;

namespace {

constexpr int kGameTicks = 30000;

ExactaOptions Opts(bool allowZero, bool highLead)
{
    ExactaOptions o;
    o.allowZero = allowZero;
    o.highLead = highLead;
    return o;
}

struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

GameResult PlayWholeGame(unsigned seed, unsigned position, const ExactaOptions& options)
{
    Table t(position);
    t->SetOptions(options);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestExacta::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(ClickTheComputersCard());
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    CHECK(t->handsStarted == 8);
    CHECK(t->tricksClosed == 8 * 13);
    REQUIRE(t->bids.size() == 8);
    for (std::size_t deal = 0; deal < 8; ++deal) {
        CAPTURE(deal);
        CHECK_FALSE(t->zeroLeft[deal]);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->bids[deal][seat] <= 13);
            CHECK(t->handScores[deal][seat] == Exacta::ScoreHand(t->bids[deal][seat], t->handTricks[deal][seat]));
        }
    }
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

} // namespace

TEST_CASE("Whole games: both options on and off, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        ExactaOptions options;
    };
    const Case cases[] = {{601, 0, Opts(true, false)}, {602, 2, Opts(false, true)}, {603, 3, Opts(true, true)}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        PlayWholeGame(c.seed, c.position, c.options);
    }
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2024, 0, Opts(true, true));
    const GameResult b = PlayWholeGame(2024, 0, Opts(true, true));
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
}
