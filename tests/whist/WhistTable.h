// Whist on the game harness: a table with one game whose fields the tests
// can reach, the rules checked after every tick, and local policies that
// play the computer player's card for the user, with or without clicking it.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Whist.h"
#include "support/GameHarness.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

class TestWhist : public TestSupport::Exposed<Whist> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using CardGame::computerDelay;
    using Whist::acrossSeat;
    using Whist::firstSuit;
    using Whist::haveTrump;
    using Whist::leftSeat;
    using Whist::rightSeat;
    using Whist::tableHands;
    using Whist::taken;
    using Whist::trumpHand;

    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        Whist::StartHand(newGame, fromNetwork);
        ++handsStarted;
    }

    void EndTrick() override
    {
        // The winner worked out here, without the trick memory.
        const unsigned expected = WinnerOnTable(); // 4: no trick on the table
        const std::uint32_t before = expected < 4 ? PartnershipTricks(expected) : 0;
        Whist::EndTrick();
        if (expected < 4 && PartnershipTricks(expected) != before + 1)
            faults.push_back("the trick did not go to seat " + std::to_string(expected) + "'s partnership");
        ++tricksClosed;
    }

    void EndGame() override
    {
        ++gamesEnded;
        Whist::EndGame();
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        Whist::PlayCard(seat, card);
    }

    std::uint32_t PartnershipTricks(unsigned seat) { return Seat(seat).tricks + Seat((seat + 2) % 4).tricks; }

    // The highest trump on the table, else the highest card of the led suit.
    unsigned WinnerOnTable() const
    {
        const Card* lead = tracker.leadCard;
        unsigned best = 4;
        const Card* bestCard = nullptr;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const Card* card = tableHands[seat]->FirstCard();
            if (!card || !lead)
                continue;
            const bool trump = card->suit == tracker.trumpSuit;
            const bool bestTrump = bestCard && bestCard->suit == tracker.trumpSuit;
            bool better = false;
            if (!bestCard)
                better = trump || card->suit == lead->suit;
            else if (trump != bestTrump)
                better = trump;
            else
                better = card->suit == bestCard->suit && card->rank > bestCard->rank;
            if (better) {
                best = seat;
                bestCard = card;
            }
        }
        return best;
    }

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
        return [](CardGame& game) { return static_cast<TestWhist&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace WhistTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, the hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestWhist> {
    explicit Table(unsigned position = 0, bool shown = false, int width = 800, int height = 560)
        : OneGameTable(kNames, 4, position, shown, width, height)
    {
    }
};

using TestSupport::NoNewGame;

// What two clients of one table must agree on. Each client keeps a
// partnership's tricks on its own seat of that partnership, so tricks are
// compared by partnership. The hands of the seats `inOrder` (the computer
// players') are listed in their order as well.
inline std::string Snapshot(TestWhist& g, const std::vector<unsigned>& inOrder = {})
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME;
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " [" << TestSupport::SortedIds(g.Seat(seat))
            << "] table [" << TestSupport::SortedIds(*g.tableHands[seat]) << "]";
    }
    out << " | tricks " << g.PartnershipTricks(0) << "/" << g.PartnershipTricks(1) << " | trump ["
        << TestSupport::SortedIds(*g.trumpHand) << "]";
    for (unsigned seat : inOrder)
        out << " | order " << seat << " [" << TestSupport::OrderedIds(g.Seat(seat)) << "]";
    return out.str();
}

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        std::array<std::int32_t, 4> handStartScore{};
        std::array<std::uint32_t, 4> voids{}; // per seat, suits it showed out of this hand
        int hand = -1;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestWhist&>(game);
        Memory& m = *memory;
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.handsStarted == 0 || g.STATUS == kStateIdle)
            return;

        auto points = [&g](unsigned seat) {
            const std::uint32_t tricks = g.PartnershipTricks(seat);
            return tricks > 6 ? static_cast<std::int32_t>(tricks - 6) : 0;
        };
        // A new hand (or a hand read from a file): the scores it started
        // with, nobody void yet.
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
            for (unsigned seat = 0; seat < 4; ++seat)
                m.handStartScore[seat] = g.Seat(seat).score - points(seat);
        }

        const unsigned closed = g.PartnershipTricks(0) + g.PartnershipTricks(1);
        if (g.taken->Count() != 4 * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        if (g.Seat(g.acrossSeat).tricks != 0 || g.Seat(g.rightSeat).tricks != 0)
            problems.push_back("tricks counted on the partner's or the right seat");

        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            if (here > 1)
                problems.push_back("seat " + std::to_string(seat) + " has " + std::to_string(here) + " cards out");
            if (g.Seat(seat).Count() + here + closed != 13)
                problems.push_back("seat " + std::to_string(seat) + " holds " + std::to_string(g.Seat(seat).Count()) +
                                   " cards after " + std::to_string(closed) + " tricks");
            // Offline one record waits at most (the seat's own, applied
            // at its next tick); online a remote person may already be in
            // the next trick while his card still lies on this one.
            const std::size_t queueable = g.GetConnection() ? here + 1 : 1;
            if (g.Seat(seat).MoveCount() > queueable)
                problems.push_back("seat " + std::to_string(seat) + " has " +
                                   std::to_string(g.Seat(seat).MoveCount()) + " moves queued");
            if (g.firstSuit[seat] > kSuitNone || (g.haveTrump[seat] != 0 && g.haveTrump[seat] != 1))
                problems.push_back("seat " + std::to_string(seat) + " remembers nonsense");
            if (g.Seat(seat).score != g.Seat((seat + 2) % 4).score)
                problems.push_back("partners' scores differ");
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back(std::to_string(onTable) + " cards on the table, the trick memory counts " +
                               std::to_string(g.tracker.playedCount));
        if (g.STATUS == kStatePlaying && g.tableHands[g.TURN]->Count() != 0)
            problems.push_back("seat " + std::to_string(g.TURN) + " is to play a second card");

        // Follow suit: a seat that shows out holds none of the led suit, and
        // never plays it again in this hand.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card)
                    continue;
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                if (card->suit != lead->suit) {
                    if (g.Seat(seat).CountSuit(lead->suit) > 0)
                        problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << lead->suit;
                }
            }
        }

        // One point per trick above six, the same to both partners.
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (g.Seat(seat).score - m.handStartScore[seat] != points(seat))
                problems.push_back("seat " + std::to_string(seat) + " scored " +
                                   std::to_string(g.Seat(seat).score - m.handStartScore[seat]) + " for " +
                                   std::to_string(g.PartnershipTricks(seat)) + " tricks");
        }

        // The trump card: face up, of the trump suit, and otherwise where its
        // dealer's card would be.
        if (g.trumpHand->Count() != 1) {
            problems.push_back("the trump hand holds " + std::to_string(g.trumpHand->Count()) + " cards");
        } else {
            const Card* trump = g.trumpHand->FirstCard();
            const unsigned dealer = g.DEALER;
            const bool held = g.Seat(dealer).FindCardById(trump->id) == trump ||
                              g.tableHands[dealer]->FindCardById(trump->id) == trump ||
                              g.taken->FindCardById(trump->id) == trump;
            if (!trump->isUp || trump->suit != g.tracker.trumpSuit || !held)
                problems.push_back("the trump card is not the dealer's face-up card of the trump suit");
        }
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

} // namespace WhistTest
