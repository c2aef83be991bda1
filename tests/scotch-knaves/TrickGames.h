// Scotch Whist and Knaves on the game harness: each game with its fields in
// reach of the tests and an independent account of every trick (who takes
// it, what it is worth), a table to play it on, the rules checked after
// every tick, and the user's card played as the computer would, queued or
// clicked.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Knaves.h"
#include "games/trick/Scotch.h"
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
#include <type_traits>
#include <vector>

namespace TrickGamesTest {

// What a card is worth, written out from the rules rather than taken from
// the games.
inline std::int32_t ScotchWorth(const Card& card, std::uint32_t trump)
{
    if (card.suit != trump)
        return 0;
    switch (card.rank) {
    case 11: return 11;
    case 10: return 10;
    case 14: return 4;
    case 13: return 3;
    case 12: return 2;
    default: return 0;
    }
}

inline std::int32_t KnavesWorth(const Card& card)
{
    static const std::int32_t jacks[4] = {-1, -3, -4, -2}; // clubs, diamonds, hearts, spades
    return card.rank == 11 && card.suit < 4 ? jacks[card.suit] : 0;
}

// The seat whose card takes the trick: the highest trump, else the highest
// card of the led suit; `seats` when there is no trick.
inline unsigned TrickWinner(const std::vector<const Card*>& cards, unsigned leader, std::uint32_t trump)
{
    const unsigned n = static_cast<unsigned>(cards.size());
    const Card* lead = cards[leader];
    if (!lead)
        return n;
    unsigned best = leader;
    for (unsigned i = 1; i < n; ++i) {
        const unsigned seat = (leader + i) % n;
        const Card* c = cards[seat];
        const Card* b = cards[best];
        if (!c)
            continue;
        const bool ct = c->suit == trump;
        const bool bt = b->suit == trump;
        if ((ct && !bt) || (c->suit == b->suit && c->rank > b->rank))
            best = seat;
    }
    return best;
}

// The parts of a trick game the tests reach, and the account they keep.
template <typename Base>
class Tested : public TestSupport::Exposed<Base> {
public:
    using TestSupport::Exposed<Base>::Exposed;

    using Base::leftSeat;
    using Base::rightSeat;
    using Base::trickPoints;
    using TrickGame::tableHands;
    using TrickGame::taken;
    using TrickGame::trumpHand;
    using TestSupport::Exposed<Base>::tracker; // named in the template's own members

    static constexpr unsigned kSeatCount = Base::kSeats;

    LwLibrary::LwAppWindows& App() { return this->app; }

    std::int64_t TotalScore()
    {
        std::int64_t total = 0;
        for (unsigned seat = 0; seat < kSeatCount; ++seat)
            total += this->Seat(seat).score;
        return total;
    }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        CloseDealAccount();
        Base::StartHand(newGame, fromNetwork);
        ++handsStarted;
        dealStartTotal = TotalScore();
        dealTricks = 0;
        turnedUp.push_back(trumpHand->FirstCard());
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        Base::PlayCard(seat, card);
    }

    void EndTrick() override
    {
        std::vector<const Card*> cards(kSeatCount, nullptr);
        unsigned leader = 0; // the seat whose card was led, also in a restored trick
        for (unsigned seat = 0; seat < kSeatCount; ++seat) {
            cards[seat] = tableHands[seat]->FirstCard();
            if (cards[seat] && cards[seat] == tracker.leadCard)
                leader = seat;
        }
        const unsigned expected = TrickWinner(cards, leader, tracker.trumpSuit);
        std::int32_t worth = 1;
        for (const Card* card : cards)
            worth += card ? Worth(*card) : 0;
        std::vector<std::int32_t> before(kSeatCount);
        for (unsigned seat = 0; seat < kSeatCount; ++seat)
            before[seat] = this->Seat(seat).score;
        Base::EndTrick();
        ++tricksClosed;
        ++dealTricks;
        if (expected < kSeatCount) {
            for (unsigned seat = 0; seat < kSeatCount; ++seat) {
                const std::int32_t gain = this->Seat(seat).score - before[seat];
                if (gain != (seat == expected ? worth : 0))
                    faults.push_back("seat " + std::to_string(seat) + " gained " + std::to_string(gain) +
                                     " from a trick worth " + std::to_string(worth) + " to seat " +
                                     std::to_string(expected));
            }
        }
        if (tracker.playedCount != 0 || trickPoints != 0)
            faults.push_back("the trick is not cleared");
    }

    void EndGame() override
    {
        CloseDealAccount();
        ++gamesEnded;
        Base::EndGame();
    }

    std::int32_t Worth(const Card& card) const;

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < kSeatCount; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        // Knaves' turned-up card lies there alone; Scotch Whist's is the dealer's.
        if (std::is_same<Base, Knaves>::value)
            piles.push_back({"turned up", trumpHand.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<Tested&>(game).Piles(); };
    }

    // Each finished deal: its tricks and the points it gave.
    struct Deal {
        unsigned tricks;
        std::int64_t points;
    };
    std::vector<Deal> deals;
    std::vector<const Card*> turnedUp; // per deal, the trump hand's card as dealt
    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
    std::int64_t dealStartTotal = 0;
    unsigned dealTricks = 0;

private:
    void CloseDealAccount()
    {
        if (handsStarted > 0 && dealTricks > 0) {
            deals.push_back({dealTricks, TotalScore() - dealStartTotal});
            dealTricks = 0;
        }
    }
};

template <>
inline std::int32_t Tested<Scotch>::Worth(const Card& card) const
{
    return ScotchWorth(card, tracker.trumpSuit);
}

template <>
inline std::int32_t Tested<Knaves>::Worth(const Card& card) const
{
    return KnavesWorth(card);
}

using TestScotch = Tested<Scotch>;
using TestKnaves = Tested<Knaves>;

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, the data and hall of fame in a scratch folder.
template <typename G>
struct Table : TestSupport::OneGameTable<G> {
    explicit Table(unsigned position = 0, bool shown = false, int width = 800, int height = 560)
        : TestSupport::OneGameTable<G>(kNames, G::kSeatCount, position, shown, width, height)
    {
    }
};

using TestSupport::NoNewGame;

// The rules both games share, checked after every tick: cards against the
// tricks played, one card a seat on the table, the trick memory's count,
// follow suit, every card's value, and no ninth deal.
template <typename G>
TestSupport::GameDriver::Check CommonRules()
{
    struct Memory {
        std::array<std::uint32_t, 4> voids{};
        int hand = -1;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<G&>(game);
        Memory& m = *memory;
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.handsStarted == 0 || g.STATUS == kStateIdle)
            return;
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        const unsigned n = G::kSeatCount;
        const unsigned perDeal = g.GetCardsPerDeal();
        unsigned closed = 0;
        for (unsigned seat = 0; seat < n; ++seat)
            closed += g.Seat(seat).tricks;
        if (g.taken->Count() != n * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < n; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            if (here > 1)
                problems.push_back("seat " + std::to_string(seat) + " has " + std::to_string(here) + " cards out");
            if (g.Seat(seat).Count() + here + closed != perDeal)
                problems.push_back("seat " + std::to_string(seat) + " holds " + std::to_string(g.Seat(seat).Count()) +
                                   " cards after " + std::to_string(closed) + " tricks");
            if (g.Seat(seat).MoveCount() > 1)
                problems.push_back("seat " + std::to_string(seat) + " has moves queued");
            for (const HandEntry& entry : g.Seat(seat).Entries()) {
                if (entry.card->points != g.Worth(*entry.card) || !entry.card->isUp)
                    problems.push_back("a card in seat " + std::to_string(seat) + " has the wrong value or face");
            }
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back(std::to_string(onTable) + " cards on the table, the trick memory counts " +
                               std::to_string(g.tracker.playedCount));
        if (g.STATUS == kStatePlaying && g.tableHands[g.TURN]->Count() != 0)
            problems.push_back("seat " + std::to_string(g.TURN) + " is to play a second card");
        std::int32_t points = 0;
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < n; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card)
                    continue;
                points += card->points;
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                if (card->suit != lead->suit) {
                    if (g.Seat(seat).CountSuit(lead->suit) > 0)
                        problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << lead->suit;
                }
            }
        }
        if (points != g.trickPoints)
            problems.push_back("the trick counts " + std::to_string(g.trickPoints) + " points, its cards " +
                               std::to_string(points));
        if (g.trumpHand->Count() != 1 || !g.trumpHand->FirstCard()->isUp)
            problems.push_back("no face-up trump card");
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

inline TestSupport::GameDriver::Check ScotchRules()
{
    auto common = CommonRules<TestScotch>();
    return [common](CardGame& game, std::vector<std::string>& problems) {
        common(game, problems);
        auto& g = static_cast<TestScotch&>(game);
        if (g.handsStarted == 0 || g.STATUS == kStateIdle || g.trumpHand->Count() != 1)
            return;
        // The trump card is the dealer's, wherever his cards went.
        const Card* trump = g.trumpHand->FirstCard();
        const bool held = g.Seat(g.DEALER).FindCardById(trump->id) == trump ||
                          g.tableHands[g.DEALER]->FindCardById(trump->id) == trump ||
                          g.taken->FindCardById(trump->id) == trump;
        if (!held || trump->suit != g.tracker.trumpSuit)
            problems.push_back("the trump card is not the dealer's card of the trump suit");
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (g.Seat(seat).ShowsTricks())
                problems.push_back("a label shows tricks");
        }
    };
}

inline TestSupport::GameDriver::Check KnavesRules()
{
    auto common = CommonRules<TestKnaves>();
    return [common](CardGame& game, std::vector<std::string>& problems) {
        common(game, problems);
        auto& g = static_cast<TestKnaves&>(game);
        if (g.handsStarted == 0 || g.STATUS == kStateIdle || g.trumpHand->Count() != 1)
            return;
        const Card* turned = g.trumpHand->FirstCard();
        const std::uint32_t trump = turned->rank == 11 ? kSuitNone : turned->suit;
        if (g.tracker.trumpSuit != trump)
            problems.push_back("trumps are not the turned-up card's suit (none for a jack)");
        if (g.tracker.badRank != 11)
            problems.push_back("the computer players do not keep the jacks apart");
        // A suit is dangerous until its jack has been played.
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            bool played = false;
            for (const HandEntry& entry : g.taken->Entries())
                played = played || (entry.card->rank == 11 && entry.card->suit == suit);
            for (unsigned seat = 0; seat < 3; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                played = played || (card && card->rank == 11 && card->suit == suit);
            }
            if (g.IsJackOut(suit) == played)
                problems.push_back("the flag of suit " + std::to_string(suit) + " is wrong");
        }
        for (unsigned seat = 0; seat < 3; ++seat) {
            if (!g.Seat(seat).ShowsTricks())
                problems.push_back("a label does not show tricks");
        }
    };
}

// The seat that opens the first deal of a game from this seed.
template <typename G>
unsigned FirstToPlay(unsigned seed)
{
    G probe;
    probe.SetComputerDelay(0);
    probe.StartOnlineGame(seed, true);
    return probe.TURN;
}

// A person's choice, which draws nothing from the game's generator: the
// first card of his hand, in his own order, that he may play; sent to the
// table as his click would.
template <typename G>
TestSupport::GameDriver::LocalPolicy FirstLegalCard()
{
    return [](CardGame& game, unsigned seat) {
        auto& g = static_cast<G&>(game);
        for (const HandEntry& entry : g.Seat(seat).Entries()) {
            if (g.IsLegalPlay(seat, *entry.card)) {
                g.SubmitPlay(seat, entry.card, true);
                return;
            }
        }
        FAIL("no legal card");
    };
}

// Puts the named cards (TrickTable's short names, "JH" the jack of hearts)
// into the seat's hand, taking each from wherever it lies among the seats;
// the seat's old cards go to the seats the new ones came from, so every
// hand keeps its size.
template <typename G>
void GiveCards(G& g, unsigned seat, const std::vector<std::string>& names)
{
    const std::string suits = "CDHS";
    const std::string ranks = "??23456789TJQKA";
    for (const std::string& name : names) {
        REQUIRE(name.size() == 2);
        const std::uint32_t rank = static_cast<std::uint32_t>(ranks.find(name[0]));
        const std::uint32_t suit = static_cast<std::uint32_t>(suits.find(name[1]));
        Card* card = nullptr;
        unsigned holder = G::kSeatCount;
        for (unsigned s = 0; s < G::kSeatCount && !card; ++s) {
            for (const HandEntry& entry : g.Seat(s).Entries()) {
                if (entry.card->rank == rank && entry.card->suit == suit) {
                    card = entry.card;
                    holder = s;
                }
            }
        }
        REQUIRE_MESSAGE(card, name << " is in no hand");
        if (holder == seat)
            continue;
        // Swap it for a card of this seat that is not wanted.
        Card* spare = nullptr;
        for (const HandEntry& entry : g.Seat(seat).Entries()) {
            bool wanted = false;
            for (const std::string& other : names)
                wanted = wanted || (entry.card->rank == ranks.find(other[0]) && entry.card->suit == suits.find(other[1]));
            if (!wanted)
                spare = entry.card;
        }
        REQUIRE(spare);
        g.Seat(holder).RemoveCard(card);
        g.Seat(seat).RemoveCard(spare);
        g.Seat(seat).AddCard(card);
        g.Seat(holder).AddCard(spare);
    }
}

} // namespace TrickGamesTest
