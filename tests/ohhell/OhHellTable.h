// Oh! Hell on the game harness: a table with one game whose fields the tests
// can reach, and the rules of the game checked after every tick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/OhHell.h"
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

// Runs Oh! Hell with its inner steps recorded, so tests can compare what happened with what the
// rules allow. The overridden steps note their figures in the counters and lists and hand on to
// the game's own step, before or after it depending on when the figures are valid. Rules() builds
// a check that reads those fields and the live table after a tick. handsStarted links the two:
// while it is 0 the check stays silent, and a change in it marks a new deal. A game that was
// restored rather than dealt therefore needs it set by hand before the check says anything.
class TestOhHell : public TestSupport::Exposed<OhHell> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using CardGame::cardsPerDeal;
    using OhHell::options;
    using OhHell::recap;
    using OhHell::SetOptions;
    using OhHell::tableHands;
    using OhHell::taken;
    using OhHell::trumpHand;


    void StartHand(bool newGame, bool fromNetwork) override
    {
        // The game's own step comes first: the trump suit, the turned-up card and the counts below
        // exist once the cards are dealt.
        OhHell::StartHand(newGame, fromNetwork);
        ++handsStarted;
        dealt.push_back({cardsPerDeal, trumpHand->Count(), deck->Count(), tracker.trumpSuit});
        for (unsigned seat = 0; seat < 4; ++seat)
            dealt.back().held[seat] = seats[seat]->Count();
    }
    void EndBidding() override
    {
        std::array<std::uint32_t, 4> bids{};
        // Reads the bids from the seat after the dealer, so index 0 is the first bidder and index
        // 3 the dealer. With dealer 1 the order is seats 2, 3, 0, 1.
        for (unsigned seat = 0; seat < 4; ++seat)
            bids[seat] = seats[(DEALER + 1 + seat) % 4]->bid;
        bidRounds.push_back(bids);
        OhHell::EndBidding();
        // The leader is settled inside the game's step, so TURN is read after it, while the bids
        // were taken before it.
        leaders.push_back(TURN);
    }
    void EndTrick() override
    {
        ++tricksClosed;
        OhHell::EndTrick();
    }
    void EndHand() override
    {
        // Added up before the game's step, which closes this deal and goes on to the next.
        std::uint32_t tricks = 0;
        for (auto& seat : seats)
            tricks += seat->tricks;
        tricksPerDeal.push_back(tricks);
        OhHell::EndHand();
    }
    void EndGame() override
    {
        ++gamesEnded;
        OhHell::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        // A null card is noted as 0, so the list keeps one entry for every call.
        played.push_back(card ? card->id : 0);
        OhHell::PlayCard(seat, card);
    }

    std::vector<TestSupport::Pile> Piles()
    {
        // Lists the places besides the seats' hands and the pack where a card can lie; a pile left
        // out here would make cards seem lost to the driver. The pointers belong to the game and
        // die with it.
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        piles.push_back({"turned up", trumpHand.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        // The cast is unchecked, so the driver using this list must run a TestOhHell.
        return [](CardGame& game) { return static_cast<TestOhHell&>(game).Piles(); };
    }

    struct Deal {
        unsigned cards;
        std::size_t turned;
        std::size_t left;
        std::uint32_t trump;
        std::array<std::size_t, 4> held{};
    };
    // One entry per StartHand, so in a game played from its beginning deal k is at index k - 1.
    std::vector<Deal> dealt;
    std::vector<std::uint32_t> played;
    // Per deal, the bids in order after the dealer.
    std::vector<std::array<std::uint32_t, 4>> bidRounds;
    // Seat numbers, unlike bidRounds, whose index counts on from the dealer.
    std::vector<unsigned> leaders;
    std::vector<std::uint32_t> tricksPerDeal;
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace OhHellTest {

// The lengths matter: the recap tests spell out these names padded to 15 characters, such as "Card
// Shark" with five dashes.
inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestOhHell> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 4, position, shown, 800, 560) {}
};

using TestSupport::NoNewGame;

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        int hand = -1;
        std::array<std::uint32_t, 4> voids{};
    };
    // Shared, so copies of the returned check use one memory. Call Rules() once per game: two
    // games on one memory would mix up their voids.
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestOhHell&>(game);
        Memory& m = *memory;
        if (g.handsStarted == 0 || g.STATUS == kStateIdle || g.STATUS == kStateFinished)
            return;
        // Suits a seat has shown out of count for one deal, so they are forgotten when the next
        // begins.
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        const bool over = g.STATUS == kStateGameOver;
        // At game over the checks work with the last deal's 13 cards instead of GAME.
        const unsigned n = over ? 13 : g.GAME;
        if (!over && g.cardsPerDeal != g.GAME)
            problems.push_back("deal " + std::to_string(g.GAME) + " of " + std::to_string(g.cardsPerDeal) + " cards");
        if (g.GAME > 13)
            problems.push_back("a fourteenth deal");
        // Each closed trick has put four cards on the taken pile, so three tricks must show 12
        // there.
        unsigned closed = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            closed += g.Seat(seat).tricks;
        if (closed > n || g.taken->Count() != 4 * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        // The turned-up card: there and showing trumps, except in the last deal.
        const Card* up = g.trumpHand->FirstCard();
        if ((n < 13) != (up != nullptr) || (up && (!up->isUp || g.tracker.trumpSuit != up->suit)) ||
            (!up && g.tracker.trumpSuit != kSuitNone))
            problems.push_back("the turned-up card does not show the trumps");
        // Deal 5 leaves 52 - 20 - 1 = 31 cards, deal 13 leaves 52 - 52 = 0.
        if (g.GetDeck()->Count() != 52 - 4 * n - (n < 13 ? 1u : 0u))
            problems.push_back("the pack keeps " + std::to_string(g.GetDeck()->Count()) + " cards");
        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            // Hand, table and closed tricks add up to the deal: in deal 5, two tricks closed and a
            // card on the table leave two in hand.
            if (here > 1 || g.Seat(seat).Count() + here + closed != n)
                problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back("the table and the trick memory disagree");
        const bool bidding = g.STATUS == kStateBidding || g.STATUS == kStateBidsMade;
        if (bidding && (closed != 0 || onTable != 0))
            problems.push_back("cards played during the bidding");
        // Every bid made is 0 to the deal's cards; with the exact bid
        // forbidden the four never add up to them.
        const unsigned made = g.STATUS == kStateBidding ? (g.TURN + 3 - g.DEALER) % 4 : 4;
        // Bids not made yet are left out of the sum. During the bidding TURN tells how many are
        // made: dealer 1 and TURN 1 give (1 + 3 - 1) % 4 = 3, with the dealer still to bid.
        std::uint32_t sum = 0;
        for (unsigned i = 0; i < made; ++i) {
            const std::uint32_t bid = g.Seat((g.DEALER + 1 + i) % 4).bid;
            if (bid > n)
                problems.push_back("a bid of " + std::to_string(bid) + " with " + std::to_string(n) + " cards");
            sum += bid;
        }
        if (made == 4 && !g.GetOptions()[kOhHellAllowExact] && sum == n)
            problems.push_back("the bids add up to the cards dealt");
        // Every card on the table follows suit.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card || card == lead)
                    continue;
                // Tested before the new mark is set. The mark is for the suit led, not the suit of
                // this card, so the same card seen again at the next tick does not trip over its
                // own mark.
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                if (card->suit != lead->suit) {
                    if (g.Seat(seat).CountSuit(lead->suit) > 0)
                        problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << lead->suit;
                }
            }
        }
        // The scores are the recap's, one line a deal played.
        const std::wstring& recap = g.GetRecap();
        // The names' line counts too: in deal 4 there are that line and three finished deals, four
        // in all, and at game over 1 + 13 = 14.
        std::size_t lines = 0;
        for (wchar_t c : recap)
            lines += c == L'\n' ? 1 : 0;
        if (lines != (over ? 14u : g.GAME))
            problems.push_back("the recap holds " + std::to_string(lines) + " lines in deal " +
                               std::to_string(g.GAME));
    };
}

inline bool Finished(CardGame& game)
{
    // Both halves are needed: a game that has not started is idle as well, and the count rises
    // before the state is idle again.
    return static_cast<TestOhHell&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace OhHellTest
