// Exacta on the game harness: a table with one game whose fields the tests
// can reach, and the rules of the game checked after every tick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Exacta.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Plays Exacta through its real code while keeping a log of each deal and opening up fields for
// the tests. The overrides pass every call on to the game and note what they need just before or
// just after it, so the log follows the order of play: deal, bidding, cards and tricks, end of the
// hand, end of the game. The helpers below build on that: a table owns one such game, a policy
// makes the user's moves by clicks, and a check compares hands, piles and trick counts between
// ticks. The check stays silent until the log shows a started hand.
class TestExacta : public TestSupport::Exposed<Exacta> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using Exacta::options;
    using Exacta::SetOptions;
    using Exacta::tableHands;
    using Exacta::taken;
    using Exacta::trumpHand;


    void StartHand(bool newGame, bool fromNetwork) override
    {
        Exacta::StartHand(newGame, fromNetwork);
        ++handsStarted;
        userCardsAtDeal = seats[POSITION]->Count();
    }
    void EndBidding() override
    {
        std::array<const Card*, 4> laid{};
        for (unsigned seat = 0; seat < 4; ++seat)
            laid[seat] = tableHands[seat]->FirstCard();
        Exacta::EndBidding();
        std::array<std::uint32_t, 4> bid{};
        for (unsigned seat = 0; seat < 4; ++seat)
            bid[seat] = seats[seat]->bid;
        // Read after the base call, so the row holds what the bidding settled. One entry goes into
        // each of these logs per deal, which lets a test use the same index in all of them.
        bids.push_back(bid);
        trumps.push_back(tracker.trumpSuit);
        leaders.push_back(TURN);
        // Looked up by id in the user's hand once the bidding is over; a true here means his zero
        // card stayed behind.
        zeroLeft.push_back(seats[POSITION]->FindCardById(ZeroCard(POSITION)->id) != nullptr);
    }
    void EndTrick() override
    {
        ++tricksClosed;
        Exacta::EndTrick();
    }
    void EndHand() override
    {
        // Scores and tricks are copied before the base call, which settles the hand. The gain is
        // the difference, so a seat going from 20 to 70 is logged as 50.
        std::array<std::int32_t, 4> before{};
        for (unsigned seat = 0; seat < 4; ++seat)
            before[seat] = seats[seat]->score;
        std::array<std::uint32_t, 4> tricks{};
        for (unsigned seat = 0; seat < 4; ++seat)
            tricks[seat] = seats[seat]->tricks;
        Exacta::EndHand();
        handTricks.push_back(tricks);
        std::array<std::int32_t, 4> gained{};
        for (unsigned seat = 0; seat < 4; ++seat)
            gained[seat] = seats[seat]->score - before[seat];
        handScores.push_back(gained);
    }
    void EndGame() override
    {
        ++gamesEnded;
        Exacta::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        // A null card is logged as 0, so the log keeps one entry for each call.
        played.push_back(card ? card->id : 0);
        Exacta::PlayCard(seat, card);
    }

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        // The trump pile is left out of the list, because when play starts its card is also still
        // in the high bidder's hand.
        piles.push_back({"taken", taken.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestExacta&>(game).Piles(); };
    }

    // These logs are only appended to. A game made anew for a restore starts with empty ones, so
    // its log covers just the part played after the restore.
    std::vector<std::uint32_t> played;
    std::vector<std::array<std::uint32_t, 4>> bids;
    std::vector<std::array<std::uint32_t, 4>> handTricks;
    std::vector<std::array<std::int32_t, 4>> handScores;
    std::vector<std::uint32_t> trumps;
    std::vector<unsigned> leaders;
    std::vector<bool> zeroLeft;
    std::size_t userCardsAtDeal = 0;
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace ExactaTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

struct Table : TestSupport::OneGameTable<TestExacta> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 4, position, shown, 800, 560) {}
};

using TestSupport::NoNewGame;

// The user's bid and cards as the computer would choose them, clicked:
// raised by a first click, given by the second.
inline TestSupport::GameDriver::LocalPolicy ClickTheComputersCard()
{
    return [](CardGame& game, unsigned seat) {
        auto& g = static_cast<TestExacta&>(game);
        Card* card = g.GetState() == kStateBidding ? g.ChooseBidCard(seat) : nullptr;
        // The tracker evaluates this hand against the current trump suit first, and the card is
        // chosen after that. In a state other than bidding or playing the card stays null and the
        // check below fails.
        if (g.GetState() == kStatePlaying) {
            g.GetTracker().EvaluateHand(g.Seat(seat), g.GetTracker().trumpSuit, 0);
            card = g.ChooseComputerCard(seat);
        }
        REQUIRE(card);
        // The zero card is his only while the option gives it to him.
        if (g.IsZeroCard(card) && !g.Seat(seat).FindCardById(card->id)) {
            // The computer may choose a zero bid even when the option is off. The card is then not
            // in the hand and cannot be clicked, so the choice is handed over without clicks.
            TestSupport::ComputerChoiceAsLocalMove(game, seat);
            return;
        }
        TestSupport::ClickToPlay(g, seat, card);
    };
}

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestExacta&>(game);
        if (g.handsStarted == 0 || g.STATUS == kStateIdle)
            return;
        const bool bidding = g.STATUS == kStateBidding || g.STATUS == kStateBidsMade;
        unsigned closed = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            closed += g.Seat(seat).tricks;
        // Each closed trick moves four cards to the taken pile: five tricks won among the seats
        // mean 20 cards there.
        if (g.taken->Count() != 4 * closed)
            problems.push_back("cards taken and tricks disagree");
        for (unsigned seat = 0; seat < 4; ++seat) {
            const Player& p = g.Seat(seat);
            for (const HandEntry& entry : p.Entries()) {
                // A zero card may be in a hand only while bidding lasts, and then just in that of
                // a seat not played by the computer, as that seat's own card, with the option on.
                if (g.IsZeroCard(entry.card) && (!bidding || p.isComputer || entry.card != g.ZeroCard(seat) ||
                                                 !g.GetOptions().allowZero))
                    problems.push_back("a zero card in seat " + std::to_string(seat) + "'s hand");
            }
            if (!bidding) {
                if (p.bid > 13)
                    problems.push_back("a bid of " + std::to_string(p.bid));
                // Every closed trick cost the seat one card, so three held, one on the table and
                // nine tricks closed make 13. The sum is not asked for during bidding, when a hand
                // can hold a fourteenth card.
                if (p.Count() + g.tableHands[seat]->Count() + closed != 13)
                    problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
            }
        }
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
        // The trump pile is empty when all four bid zero, so the suits are compared only when a
        // card is there.
        if (!bidding && g.trumpHand->Count() == 1 && g.trumpHand->FirstCard()->suit != g.tracker.trumpSuit)
            problems.push_back("the trump card is not of the trump suit");
    };
}

// Being idle does not prove that a game was played out, since a reset also leaves the game idle,
// so one call of EndGame is required too.
inline bool Finished(CardGame& game)
{
    return static_cast<TestExacta&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace ExactaTest
