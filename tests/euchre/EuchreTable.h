// Euchre on the game harness: a table with one game whose fields the tests
// can reach, the rules of the game checked after every tick, and the user's
// exchange with the turned-up card made by clicking.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Euchre.h"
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

class TestEuchre : public TestSupport::Exposed<Euchre> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using Euchre::acrossSeat;
    using Euchre::bidRound;
    using Euchre::defender;
    using Euchre::leftSeat;
    using Euchre::LoneTurnUp;
    using Euchre::maker;
    using Euchre::makeSuit;
    using Euchre::options;
    using Euchre::playAlone;
    using Euchre::RankTrumps;
    using Euchre::rightSeat;
    using Euchre::SetOptions;
    using Euchre::tableHands;
    using Euchre::taken;
    using Euchre::trumpHand;

    unsigned PartnershipTricks(unsigned seat) { return seats[seat]->tricks + seats[(seat + 2) % 4]->tricks; }

    // What one deal came to.
    struct Deal {
        unsigned maker = kNoSeat;
        bool alone = false;
        bool defendedAlone = false;
        unsigned tricks = 0; // closed
        unsigned makerTricks = 0;
        std::array<std::int32_t, 4> gained{};
    };

    void StartHand(bool newGame, bool fromNetwork) override
    {
        Euchre::StartHand(newGame, fromNetwork);
        ++handsStarted;
        handStartScores.clear();
        for (auto& seat : seats)
            handStartScores.push_back(seat->score);
        closedThisDeal = 0;
    }
    void EndTrick() override
    {
        ++tricksClosed;
        ++closedThisDeal;
        // The trick's size: one card a seat that plays.
        std::size_t cards = 0;
        for (auto& hand : tableHands)
            cards += hand->Count();
        trickSizes.push_back(cards);
        Euchre::EndTrick();
        if (STATUS == kStateHandOver)
            NoteDeal();
    }
    void EndHand() override
    {
        // A passed-out deal ends from the bidding.
        if (maker == kNoSeat)
            NoteDeal();
        ++handsEnded;
        Euchre::EndHand();
    }
    void EndGame() override
    {
        ++gamesEnded;
        Euchre::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        Euchre::PlayCard(seat, card);
    }
    void ApplyQueuedBid(unsigned seat) override
    {
        if (seats[seat]->MoveCount() > 0) {
            MoveRecord record;
            std::memcpy(&record, seats[seat]->FrontMove(), sizeof(record));
            bids.push_back({bidRound, seat, record.kind == kMovePlay ? 0x100 + record.cardId : record.bid});
        }
        Euchre::ApplyQueuedBid(seat);
    }

    void NoteDeal()
    {
        if (handStartScores.size() != 4)
            return; // a deal restored from a file: its start is not known here
        Deal d;
        d.maker = maker;
        d.alone = playAlone;
        d.defendedAlone = defender != kNoSeat;
        d.tricks = closedThisDeal;
        d.makerTricks = maker < 4 ? PartnershipTricks(maker) : 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            d.gained[seat] = seats[seat]->score - handStartScores[seat];
        deals.push_back(d);
    }

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        // The turned-up card is a place of its own until the dealer takes it.
        if (LoneTurnUp())
            piles.push_back({"turn-up", trumpHand.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestEuchre&>(game).Piles(); };
    }

    struct Bid {
        std::uint32_t round;
        unsigned seat;
        std::uint32_t code;
    };
    std::vector<std::uint32_t> played;
    std::vector<Bid> bids;
    std::vector<Deal> deals;
    std::vector<std::size_t> trickSizes;
    std::vector<std::int32_t> handStartScores;
    unsigned closedThisDeal = 0;
    int handsStarted = 0;
    int handsEnded = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace EuchreTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestEuchre> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 4, position, shown, 800, 560) {}
};

using TestSupport::NoNewGame;

// The user's moves as the computer would choose them, but the card he gives
// up for the turned-up one clicked: raised by a first click, given by the
// second (one click with single-click play).
inline TestSupport::GameDriver::LocalPolicy ClickTheDiscard()
{
    return [](CardGame& game, unsigned seat) {
        auto& g = static_cast<TestEuchre&>(game);
        if (g.GetState() == kStateBidding && g.bidRound == kRoundDiscard) {
            const Card* up = g.trumpHand->FirstCard();
            REQUIRE(up);
            Card* card = g.LowestCard(seat, up->suit);
            REQUIRE(card);
            if (!g.singleClickPlay) {
                g.OnCardClicked(card);
                CHECK(card->raised);
                CHECK(g.Seat(seat).MoveCount() == 0);
            }
            g.OnCardClicked(card);
            CHECK(g.Seat(seat).MoveCount() == 1);
            return;
        }
        TestSupport::ComputerChoiceAsLocalMove(game, seat);
    };
}

// Each client keeps a partnership's tricks on its own seat of it: twins
// compare them by partnership.
inline unsigned SeatTricks(CardGame& game, unsigned seat)
{
    return static_cast<TestEuchre&>(game).PartnershipTricks(seat);
}

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        int hand = -1;
        std::array<std::uint32_t, 4> voids{};
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestEuchre&>(game);
        Memory& m = *memory;
        if (g.handsStarted == 0 || g.STATUS == kStateIdle)
            return;
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (g.Seat(seat).score != g.Seat((seat + 2) % 4).score)
                problems.push_back("partners' scores differ");
        }
        if (g.Seat(g.acrossSeat).tricks != 0 || g.Seat(g.rightSeat).tricks != 0)
            problems.push_back("tricks counted on the partner's or the right seat");
        if (g.GAME > 16)
            problems.push_back("a seventeenth deal");
        const bool play = g.STATUS == kStatePlaying || g.STATUS == kStateTrickComplete;
        const bool bidding = g.STATUS == kStateBidding || g.STATUS == kStateBidsMade;
        unsigned playing = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            playing += g.IsSeatPlaying(seat) ? 1 : 0;
        if (g.STATUS == kStateBidding && playing != 4 && g.bidRound < kRoundDefend)
            problems.push_back("a seat sits out before trumps are made");
        if (g.maker == kNoSeat && playing != 4)
            problems.push_back("a seat sits out without a maker");
        const unsigned closed = g.PartnershipTricks(0) + g.PartnershipTricks(1);
        if (g.taken->Count() != closed * playing && g.maker != kNoSeat)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks of " + std::to_string(playing));
        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            const bool plays = g.IsSeatPlaying(seat);
            if (!plays && (here != 0 || g.Seat(seat).Count() != 5))
                problems.push_back("seat " + std::to_string(seat) + " plays though it sits out");
            if (plays && g.Seat(seat).Count() + here + closed != 5)
                problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back("the table and the trick memory disagree");
        if (bidding && (onTable != 0 || closed != 0))
            problems.push_back("cards played during the bidding");
        if (g.GetDeck()->Count() + (g.LoneTurnUp() ? 1 : 0) != 12)
            problems.push_back("the deck holds " + std::to_string(g.GetDeck()->Count()) + " cards");
        if (play) {
            // The bowers and the trumps' ranks; faces stay printed.
            for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
                const Card& c = *g.GetDeck()->StoredCard(i);
                const bool right = c.baseRank == 11 && c.baseSuit == g.makeSuit;
                const bool left = c.baseRank == 11 && c.baseSuit == SameColourSuit(g.makeSuit);
                if ((right && (c.rank != 14 || c.suit != g.makeSuit)) || (left && (c.rank != 13 || c.suit != g.makeSuit)))
                    problems.push_back("a bower ranks wrongly");
                if (!right && !left && c.baseSuit == g.makeSuit && c.rank != c.baseRank - 2)
                    problems.push_back("a trump ranks wrongly");
                if (!right && !left && c.baseSuit != g.makeSuit && (c.rank != c.baseRank || c.suit != c.baseSuit))
                    problems.push_back("a plain card changed");
            }
            // Every counter of the trick memory: the cards of that face not
            // yet played (and a turned-up card nobody took).
            std::uint32_t unseen[5][15] = {};
            for (unsigned seat = 0; seat < 4; ++seat) {
                for (const HandEntry& entry : g.Seat(seat).Entries())
                    ++unseen[entry.card->suit][entry.card->rank];
            }
            if (const Card* lone = g.LoneTurnUp())
                ++unseen[lone->suit][lone->rank];
            for (unsigned suit = 0; suit < 5; ++suit) {
                for (unsigned rank = 0; rank < 15; ++rank) {
                    if (g.tracker.unseen[suit][rank] != unseen[suit][rank])
                        problems.push_back("the trick memory counts " + std::to_string(g.tracker.unseen[suit][rank]) +
                                           " unplayed of suit " + std::to_string(suit) + " rank " +
                                           std::to_string(rank) + ", the hands hold " +
                                           std::to_string(unseen[suit][rank]));
                }
            }
            if (g.STATUS == kStatePlaying && !g.IsSeatPlaying(g.TURN))
                problems.push_back("the turn rests on a seat that sits out");
        }
        // Follow suit, the left bower as a trump.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card || card == lead)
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
    };
}

inline bool Finished(CardGame& game)
{
    return static_cast<TestEuchre&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace EuchreTest
