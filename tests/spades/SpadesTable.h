// Spades on the game harness: a table with one game whose fields the tests
// can reach, and the rules of the game checked after every tick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Spades.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Opens up a Spades game to the tests and logs its stages, seats it at a ready table, and checks
// its rules while it runs. The overrides note what they need around a call to the base class, so
// the game still plays by its own code. A GameDriver finds the cards through PileList() and calls
// the checker from Rules(), which sets the logged counters against the hands, the trick tracker
// and the taken pile. Finished() then tells the driver when to stop.
class TestSpades : public TestSupport::Exposed<Spades> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using Spades::bags;
    using Spades::options;
    using Spades::SetOptions;
    using Spades::tableHands;
    using Spades::taken;


    void StartHand(bool newGame, bool fromNetwork) override
    {
        // The base goes first, so the scores and bags copied below are the ones the new hand
        // begins with.
        Spades::StartHand(newGame, fromNetwork);
        ++handsStarted;
        handStartScores.clear();
        for (auto& seat : seats)
            handStartScores.push_back(seat->score);
        bagsAtStart = bags;
    }
    void EndBidding() override
    {
        // Copied in seat order, not bidding order, before the base closes the bidding; a game of
        // eight deals logs 32 words.
        for (auto& seat : seats)
            bidWords.push_back(seat->bid);
        Spades::EndBidding();
        // TURN is read after the base call, because ending the bidding is what settles who leads.
        leaders.push_back(TURN);
    }
    void EndTrick() override
    {
        ++tricksClosed;
        Spades::EndTrick();
        // Just the last trick of a hand leaves this state, so a whole game gives eight entries.
        if (STATUS == kStateHandOver)
            bagsAfterHands.push_back(bags);
    }
    void EndGame() override
    {
        ++gamesEnded;
        Spades::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        // Logged before the base acts; a null card becomes 0, so the log keeps one entry per call.
        played.push_back(card ? card->id : 0);
        Spades::PlayCard(seat, card);
    }

    // Lists the piles besides the seats' own hands. The pointers are borrowed, so a list is good
    // only as long as the game lives.
    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestSpades&>(game).Piles(); };
    }

    std::vector<std::uint32_t> played;
    std::vector<std::uint32_t> bidWords;
    std::vector<unsigned> leaders;
    std::vector<std::array<std::uint32_t, 4>> bagsAfterHands;
    std::vector<std::int32_t> handStartScores;
    std::array<std::uint32_t, 4> bagsAtStart{};
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace SpadesTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestSpades> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 4, position, shown, 800, 560) {}
};

using TestSupport::NoNewGame;

// Whether a bid word is one of the game's: a number 1-13 or 0, nil, blind
// n, blind nil.
inline bool IsBidWord(std::uint32_t bid)
{
    // The low four bits hold the number, 0x10 marks nil and 0x20 blind. So 0x25 (blind 5) and 0x30
    // (blind nil) pass, while 14, 0x13 (nil with a number) and 0x40 fail.
    if (bid & ~0x3Fu)
        return false;
    const std::uint32_t n = bid & 0x0F;
    return n <= 13 && (!(bid & 0x10) || n == 0);
}

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    // What a single look at the game cannot show: for each seat a bit mask of the suits it has
    // failed to follow, and whether spades are broken.
    struct Memory {
        int hand = -1;
        std::array<std::uint32_t, 4> voids{};
        bool spadePlayed = false;
        unsigned closedBefore = 0;
    };
    // Shared, so that copies of the checker keep one memory, while a second call of Rules() starts
    // a separate one for another game.
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestSpades&>(game);
        Memory& m = *memory;
        if (g.handsStarted == 0 || g.STATUS == kStateIdle)
            return;
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
            // Read from the taken pile rather than set to false, because a restored game may be
            // first seen in mid-hand with spades already taken.
            m.spadePlayed = g.taken->CountSuit(kSuitSpades) > 0;
        }
        const SpadesOptions& o = g.GetOptions();
        unsigned closed = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            closed += g.Seat(seat).tricks;
        if (g.taken->Count() != 4 * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            // A seat's cards in hand, on the table and gone in closed tricks add up to 13: after
            // three tricks and one more card played, 9 + 1 + 3.
            if (here > 1 || g.Seat(seat).Count() + here + closed != 13)
                problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
            if (o.flags[kUseSandbag] && g.bags[seat] >= 10)
                problems.push_back("seat " + std::to_string(seat) + " keeps 10 or more bags");
            if (!o.flags[kUseSandbag] && g.bags[seat] != g.bagsAtStart[seat])
                problems.push_back("bags counted without the sandbag penalty");
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back("the table and the trick memory disagree");
        if (g.STATUS == kStateBidding || g.STATUS == kStateBidsMade) {
            if (closed != 0 || onTable != 0)
                problems.push_back("cards played during the bidding");
        }
        // Every card on the table follows the rules of its trick.
        if (const Card* lead = g.tracker.leadCard) {
            const std::uint32_t led = lead->suit;
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card || card == lead)
                    continue;
                // The bit tested is the card's own suit and the bit set below is the suit led, so
                // an off-suit card seen again on later ticks of its trick does not trip this.
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                if (card->suit != led) {
                    if (g.Seat(seat).CountSuit(led) > 0)
                        problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << led;
                    // The spade has already left the hand. If what remains is all spades, the seat
                    // had nothing else and was free to play it.
                    if (closed == 0 && card->suit == kSuitSpades && !o.flags[kAllowTrumpFirst] &&
                        g.Seat(seat).Count() != g.Seat(seat).CountSuit(kSuitSpades))
                        problems.push_back("a spade on a void suit in the first trick");
                }
            }
            // With one card down, the winner so far is the leader.
            if (g.tracker.playedCount == 1 && led == kSuitSpades && !o.flags[kAllowSpadeLead] && !m.spadePlayed) {
                const unsigned leader = g.tracker.winnerSeat;
                if (g.Seat(leader).Count() != g.Seat(leader).CountSuit(kSuitSpades))
                    problems.push_back("a spade led before spades were broken");
            }
            // Runs after the lead check and waits for a full trick, so a spade lead cannot count
            // as its own permission.
            for (unsigned seat = 0; seat < 4; ++seat) {
                if (g.tableHands[seat]->CountSuit(kSuitSpades) > 0 && g.tracker.playedCount == 4)
                    m.spadePlayed = true;
            }
        }
        if (g.taken->CountSuit(kSuitSpades) > 0)
            m.spadePlayed = true;
        // Faces stay printed; the spades rank by the option.
        for (const auto* hand : {static_cast<const BaseHand*>(g.taken.get()), static_cast<const BaseHand*>(&g.Seat(0))}) {
            for (const HandEntry& entry : hand->Entries()) {
                const Card& c = *entry.card;
                // With the two high it ranks 14 and the others move down one: the ace to 13, the
                // three to 2.
                const std::uint32_t want = c.baseSuit == kSuitSpades && o.flags[kSpadeTwoHigh]
                                               ? (c.baseRank == 2 ? 14 : c.baseRank - 1)
                                               : c.baseRank;
                if (c.rank != want || c.suit != c.baseSuit)
                    problems.push_back("a card ranks " + std::to_string(c.rank) + " for its face " +
                                       std::to_string(c.baseRank));
            }
        }
        if (g.STATUS == kStatePlaying || g.STATUS == kStateTrickComplete) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                if (!IsBidWord(g.Seat(seat).bid))
                    problems.push_back("seat " + std::to_string(seat) + " holds bid word " +
                                       std::to_string(g.Seat(seat).bid));
            }
        }
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

inline bool Finished(CardGame& game)
{
    // EndGame() raises the counter before the base does its work, so the idle state is needed too.
    return static_cast<TestSpades&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace SpadesTest
