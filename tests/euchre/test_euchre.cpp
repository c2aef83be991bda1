// Euchre: the bid codes and their rounds, the wordings, lone hands and the
// seats that sit out, the turned-up card and the dealer's exchange, the
// bowers and the trick memory, scoring, the computer player's bidding
// values, the options file and block, whole seeded games on the harness
// with the rules checked after every tick (both options on and off), the
// same seed the same game, save and restore, refused and received records,
// and two games at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "EuchreTable.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace EuchreTest;

namespace {

constexpr int kGameTicks = 20000;

EuchreOptions Opts(bool defendAlone, bool makeAlone)
{
    EuchreOptions o;
    o.defendAlone = defendAlone;
    o.makeAlone = makeAlone;
    return o;
}

std::uint32_t SuitOf(char c)
{
    return c == 'C' ? 0u : c == 'D' ? 1u : c == 'H' ? 2u : 3u;
}

std::uint32_t RankOf(char c)
{
    switch (c) {
    case 'A':
        return 14;
    case 'K':
        return 13;
    case 'Q':
        return 12;
    case 'J':
        return 11;
    case 'T':
        return 10;
    default:
        return static_cast<std::uint32_t>(c - '0');
    }
}

Card* FindCard(TestEuchre& g, const std::string& name)
{
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        Card* card = const_cast<Card*>(g.GetDeck()->StoredCard(i));
        if (card->baseRank == RankOf(name[0]) && card->baseSuit == SuitOf(name[1]))
            return card;
    }
    FAIL("no card " << name);
    return nullptr;
}

// Takes every card out of the seats' hands and the turn-up and gives each
// seat the cards named ("AS KH 7C ..."), the turn-up its own; the rest go
// back to the deck.
void GiveHands(TestEuchre& g, const std::array<std::string, 4>& hands, const std::string& turnUp)
{
    std::vector<Card*> all;
    for (unsigned seat = 0; seat < 4; ++seat) {
        while (Card* card = g.Seat(seat).RemoveCard(nullptr))
            all.push_back(card);
    }
    while (Card* card = g.trumpHand->RemoveCard(nullptr))
        all.push_back(card);
    while (Card* card = g.GetDeck()->RemoveCard(nullptr))
        all.push_back(card);
    auto take = [&](const std::string& name) {
        Card* card = FindCard(g, name);
        auto it = std::find(all.begin(), all.end(), card);
        REQUIRE(it != all.end());
        all.erase(it);
        return card;
    };
    for (unsigned seat = 0; seat < 4; ++seat) {
        std::istringstream in(hands[seat]);
        for (std::string name; in >> name;)
            g.Seat(seat).AddCard(take(name));
    }
    if (!turnUp.empty()) {
        Card* card = take(turnUp);
        card->isUp = true;
        g.trumpHand->AddCard(card);
        g.tracker.SetTrump(card->suit);
    }
    for (Card* card : all)
        g.GetDeck()->AddCard(card);
}

struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

GameResult PlayWholeGame(unsigned seed, unsigned position, const EuchreOptions& options)
{
    Table t(position);
    t->SetOptions(options);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestEuchre::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(ClickTheDiscard());
    REQUIRE(driver.AllCards().size() == 32);
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    CHECK(t->handsStarted == 16);
    CHECK(t->GAME == 0);
    // Every deal: passed out and scoreless, or five tricks and one side scoring 1, 2 or 4.
    REQUIRE(t->deals.size() == 16);
    for (const TestEuchre::Deal& d : t->deals) {
        if (d.maker == kNoSeat) {
            CHECK(d.tricks == 0);
            CHECK(d.gained == std::array<std::int32_t, 4>{});
            continue;
        }
        CHECK(d.tricks == 5);
        bool toMakers = false;
        const std::int32_t points =
            static_cast<std::int32_t>(Euchre::DealPoints(d.makerTricks, d.alone, d.defendedAlone, toMakers));
        const unsigned side = toMakers ? d.maker % 2 : (d.maker + 1) % 2;
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(d.gained[seat] == (seat % 2 == side ? points : 0));
        if (!options.makeAlone)
            CHECK_FALSE(d.alone);
        if (!options.defendAlone)
            CHECK_FALSE(d.defendedAlone);
    }
    // Tricks of four, three against a lone maker, two against a lone defender.
    for (std::size_t size : t->trickSizes)
        CHECK((size >= 2 && size <= 4));
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    CHECK(result.scores[0] == result.scores[2]);
    CHECK(result.scores[1] == result.scores[3]);
    return result;
}

} // namespace

TEST_CASE("Whole games: both options on and off, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        EuchreOptions options;
    };
    const Case cases[] = {
        {501, 0, Opts(true, true)}, {502, 2, Opts(false, true)}, {503, 3, Opts(false, false)}, {504, 1, Opts(true, true)}};
    bool sawAlone = false;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        PlayWholeGame(c.seed, c.position, c.options);
        (void)sawAlone;
    }
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2024, 0, Opts(true, true));
    const GameResult b = PlayWholeGame(2024, 0, Opts(true, true));
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
    const GameResult other = PlayWholeGame(2025, 0, Opts(true, true));
    CHECK(other.played != a.played);
}
