// Arlington on the game harness: a game whose fields the tests can reach and
// that checks each hand's scoring against the rules' values written out
// here, a table with one game on it, the piles the harness must know, the
// rules checked after every tick, a way to lay out a deal by hand, and a
// user who plays only by clicking.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "games/table/Arlington.h"
#include "support/GameHarness.h"
#include "support/TableGameTests.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ArlingtonTest {

constexpr std::uint32_t C = kSuitClubs;
constexpr std::uint32_t D = kSuitDiamonds;
constexpr std::uint32_t H = kSuitHearts;
constexpr std::uint32_t S = kSuitSpades;
constexpr std::uint32_t J = kSuitNone; // with rank 0: the joker

// The rules' values, written out here rather than taken from the game.
inline std::int32_t ValueInHand(std::uint32_t rank, std::uint32_t suit, bool deucesWild)
{
    if (rank == 0)
        return 200;
    if (rank == 12 && suit == S)
        return 100;
    if (rank == 2 || rank == 14)
        return deucesWild ? 20 : 5;
    return rank >= 8 ? 10 : 5;
}

inline std::int32_t ValueInMeld(std::uint32_t rank, std::uint32_t suit, bool deucesWild, std::uint32_t standsFor)
{
    if (rank == 0)
        return 100;
    if (rank == 12 && suit == S)
        return 50;
    if (rank == 2 || rank == 14)
        return deucesWild ? (standsFor >= 8 ? 10 : 5) : 5;
    return rank >= 8 ? 10 : 5;
}

// A meld's points where it lies: the n-th card of a sequence stands for
// `bottom` + n - 1, every card of a set for the set's rank.
inline std::int32_t MeldPoints(const MeldInfo& meld, bool deucesWild)
{
    std::int32_t points = 0;
    std::uint32_t standsFor = meld.bottom;
    for (const HandEntry& entry : meld.Entries()) {
        points += ValueInMeld(entry.card->rank, entry.card->suit, deucesWild, standsFor);
        if (meld.isSequence)
            standsFor = standsFor == 14 ? 0 : standsFor + 1;
    }
    return points;
}

} // namespace ArlingtonTest

class TestArlington : public Arlington {
public:
    explicit TestArlington(TestSupport::GameTable& table)
        : Arlington(&table.statusBar, table.main.Get(), &table.renderer)
    {
    }
    // A game without windows, for tests of its rules alone.
    TestArlington() : Arlington(nullptr, nullptr, nullptr) {}

    using Arlington::computerState;
    using Arlington::deucesWild;
    using Arlington::jokerCard;
    using Arlington::needDraw;
    using Arlington::usedCounts;
    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::sortOrder;
    using CardGame::STATUS;
    using CardGame::tricksHeading;
    using CardGame::TURN;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    Deck& Stock() { return *deck; }
    SelectableHand& Pile() { return *discardPile; }
    Hand& Cleared() { return *cleared; }
    Hand& JokerHand() { return *jokerHand; }
    MeldInfo& Meld(unsigned seat, std::size_t slot) { return *meldSlots[seat * kSlots + slot]; }
    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        ++dealsStarted;
        Arlington::StartHand(newGame, fromNetwork);
    }

    void EndGame() override
    {
        ++gamesEnded;
        Arlington::EndGame();
    }

    // The end of a hand gives what the rules give: the bonus to the seat
    // that went out, the cards in hand against, the melds where they lie.
    void EndHand() override
    {
        using namespace ArlingtonTest;
        std::array<std::int32_t, 2> expected{};
        for (unsigned seat = 0; seat < 2; ++seat) {
            expected[seat] = seats[seat]->score;
            for (const HandEntry& entry : seats[seat]->Entries())
                expected[seat] -= ValueInHand(entry.card->rank, entry.card->suit, deucesWild);
            for (std::size_t slot = 0; slot < kSlots; ++slot)
                expected[seat] += MeldPoints(Meld(seat, slot), deucesWild);
        }
        const bool bothHold = seats[0]->Count() > 0 && seats[1]->Count() > 0;
        if (seats[POSITION]->Count() == 0)
            expected[POSITION] += kGoingOutBonus;
        else if (seats[opponent]->Count() == 0)
            expected[opponent] += kGoingOutBonus;
        if (bothHold)
            ++stockRanOut;
        else
            ++wentOut;
        Arlington::EndHand();
        for (unsigned seat = 0; seat < 2; ++seat) {
            if (seats[seat]->score != expected[seat])
                faults.push_back("seat " + std::to_string(seat) + " scored " + std::to_string(seats[seat]->score) +
                                 " at the end of a hand, not " + std::to_string(expected[seat]));
        }
    }

    std::vector<TestSupport::Pile> Piles() const
    {
        std::vector<TestSupport::Pile> piles;
        piles.push_back({"discards", discardPile.get()});
        for (std::size_t i = 0; i < meldSlots.size(); ++i)
            piles.push_back({"slot " + std::to_string(i), meldSlots[i].get()});
        piles.push_back({"cleared", cleared.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestArlington&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    int dealsStarted = 0;
    int gamesEnded = 0;
    int wentOut = 0;
    int stockRanOut = 0;
};

namespace ArlingtonTest {

inline const wchar_t* const kNames[2] = {L"Card Shark", L"Alfred"};

// A table with one game: the user at `position`, the computer at the other
// seat acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TableGameTests::AnsweredTable<TestArlington> {
    explicit Table(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr, bool shown = false)
        : AnsweredTable(shared, 800, 560, shown)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 2);
    }
};

using TableGameTests::NoNewGame;

inline bool IsJoker(const Card& card)
{
    return card.baseRank == 0;
}

// The rules that hold after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        std::size_t exchanges = 0;
        bool jokerInMeld = false;
        unsigned lastDeal = 0;
        bool first = true;
        // A restored hand: its exchanges before the save are not known.
        bool restored = false;
        // What the last check saw, for the points of the melds cleared since.
        bool seen = false;
        int deal = 0;
        GameState state = kStateIdle;
        std::size_t cleared = 0;
        std::int32_t scores = 0;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestArlington&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        const GameState state = g.STATUS;
        if (state != kStatePlaying && state != kStateHandOver)
            return;
        if (g.GAME < 1 || g.GAME > 8)
            problems.push_back("deal " + std::to_string(g.GAME));
        if (memory->first) {
            memory->first = false;
            memory->restored = g.dealsStarted == 0;
        }
        if (g.dealsStarted != static_cast<int>(memory->lastDeal)) {
            memory->lastDeal = static_cast<unsigned>(g.dealsStarted);
            memory->exchanges = 0;
            memory->jokerInMeld = false;
            memory->restored = false;
        }
        for (unsigned seat = 0; seat < 2; ++seat) {
            const Player& player = g.Seat(seat);
            if (player.tricks != player.Count())
                problems.push_back("seat " + std::to_string(seat) + " counts " + std::to_string(player.tricks) +
                                   " cards left but holds " + std::to_string(player.Count()));
        }
        std::size_t jokerSlots = 0;
        bool jokerInMeld = false;
        std::array<std::array<int, 15>, 4> natural{};
        auto countNatural = [&](const BaseHand& hand) {
            for (const HandEntry& entry : hand.Entries()) {
                const Card& card = *entry.card;
                const bool wild = IsJoker(card) || (g.deucesWild && card.rank == 2);
                if (!wild && card.suit < 4)
                    ++natural[card.suit][card.rank];
            }
        };
        for (unsigned seat = 0; seat < 2; ++seat) {
            for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot) {
                const MeldInfo& meld = g.Meld(seat, slot);
                const std::string name = "slot " + std::to_string(seat * 8 + slot);
                if (meld.Count() > 4)
                    problems.push_back(name + " holds " + std::to_string(meld.Count()) + " cards");
                if (meld.Count() > 0 && meld.Count() < 3)
                    problems.push_back(name + " holds a meld of " + std::to_string(meld.Count()));
                bool holds = false;
                for (const HandEntry& entry : meld.Entries())
                    holds = holds || IsJoker(*entry.card);
                if (holds != meld.hasJoker)
                    problems.push_back(name + "'s joker mark disagrees with its cards");
                if (meld.hasJoker)
                    ++jokerSlots;
                jokerInMeld = jokerInMeld || holds;
                if (meld.Count() == 4 && !meld.hasJoker)
                    problems.push_back(name + " keeps a complete meld");
                countNatural(meld);
            }
        }
        countNatural(g.Cleared());
        if (jokerSlots > 1)
            problems.push_back("two slots hold the joker");
        const bool jokerSet = g.jokerCard.rank != kRankNone || g.jokerCard.suit != kSuitNone;
        if (jokerSet != (jokerSlots == 1))
            problems.push_back("the joker's card is set without a joker in a meld, or missing");
        // The joker went from a meld into a hand: an exchange, whose card
        // lies in the meld without having been counted.
        if (memory->jokerInMeld && !jokerInMeld) {
            bool inHand = false;
            for (unsigned seat = 0; seat < 2; ++seat) {
                for (const HandEntry& entry : g.Seat(seat).Entries())
                    inHand = inHand || IsJoker(*entry.card);
            }
            if (inHand)
                ++memory->exchanges;
        }
        memory->jokerInMeld = jokerInMeld;
        std::size_t uncounted = 0;
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            for (std::uint32_t rank = 0; rank < 15; ++rank) {
                const int used = g.UsedCount(suit, rank);
                if (used > natural[suit][rank])
                    problems.push_back("more cards counted as melded than lie in melds");
                else
                    uncounted += static_cast<std::size_t>(natural[suit][rank] - used);
            }
        }
        if (uncounted > memory->exchanges && !memory->restored)
            problems.push_back("natural cards in melds not counted: " + std::to_string(uncounted) + " with " +
                               std::to_string(memory->exchanges) + " exchanges");
        if (state == kStatePlaying && g.Stock().Count() == 0 && g.needDraw)
            problems.push_back("a turn starts with an empty stock");

        // During a hand the scores change only by the melds cleared, each
        // worth its cards where they lay: the n-th from the meld's bottom
        // (its first card's rank, a leading ace low) in a sequence, the
        // set's rank in a set.
        const std::int32_t scores = g.Seat(0).score + g.Seat(1).score;
        const Hand& out = g.Cleared();
        if (memory->seen && memory->deal == g.dealsStarted && memory->state == kStatePlaying &&
            state == kStatePlaying && out.Count() >= memory->cleared) {
            std::int32_t expected = 0;
            for (std::size_t first = memory->cleared; first + 4 <= out.Count(); first += 4) {
                std::vector<const Card*> meld;
                for (std::size_t i = first; i < first + 4; ++i)
                    meld.push_back(out.CardAt(i));
                std::uint32_t setRank = kRankNone;
                bool isSet = true;
                for (const Card* card : meld) {
                    if (IsJoker(*card) || (g.deucesWild && card->rank == 2))
                        continue;
                    if (setRank != kRankNone && card->rank != setRank)
                        isSet = false;
                    setRank = card->rank;
                }
                std::uint32_t standsFor = isSet ? setRank : (meld[0]->rank == 14 ? 1 : meld[0]->rank);
                for (const Card* card : meld) {
                    expected += ValueInMeld(card->rank, card->suit, g.deucesWild, standsFor);
                    if (!isSet)
                        standsFor = standsFor == 14 ? 0 : standsFor + 1;
                }
            }
            if ((out.Count() - memory->cleared) % 4 != 0)
                problems.push_back("a meld cleared with other than four cards");
            else if (scores - memory->scores != expected)
                problems.push_back("the scores changed by " + std::to_string(scores - memory->scores) +
                                   " for melds worth " + std::to_string(expected));
        }
        memory->seen = true;
        memory->deal = g.dealsStarted;
        memory->state = state;
        memory->cleared = out.Count();
        memory->scores = scores;
    };
}

struct Face {
    std::uint32_t rank;
    std::uint32_t suit;
};

// Lays out a hand by hand: the seats' hands, the slots and the discard pile
// (bottom first) hold these cards, the stock `stock` of the others (all when
// negative), and the rest lies among the cleared cards.
inline void Rig(TestArlington& g, const std::vector<std::vector<Face>>& hands, const std::vector<Face>& pile = {},
                int stock = -1)
{
    for (unsigned seat = 0; seat < 2; ++seat) {
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
        for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot)
            g.Meld(seat, slot).Clear();
    }
    g.Pile().Clear();
    g.Cleared().Clear();
    g.JokerHand().Clear();
    g.jokerCard.rank = g.jokerCard.baseRank = kRankNone;
    g.jokerCard.suit = g.jokerCard.baseSuit = kSuitNone;
    for (auto& counts : g.usedCounts)
        counts.fill(0);
    g.Stock().Clear();
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (const Face& face : seat < hands.size() ? hands[seat] : std::vector<Face>{}) {
            Card* card = g.Stock().FindCard(face.suit, face.rank);
            REQUIRE_MESSAGE(card, "no more cards of rank " << face.rank << " and suit " << face.suit);
            g.Stock().RemoveCard(card);
            card->isUp = true;
            g.Seat(seat).AddCard(card);
        }
        g.Seat(seat).tricks = static_cast<std::uint32_t>(g.Seat(seat).Count());
    }
    for (const Face& face : pile) {
        Card* card = g.Stock().FindCard(face.suit, face.rank);
        REQUIRE(card);
        g.Stock().RemoveCard(card);
        card->isUp = true;
        g.Pile().AddCard(card);
    }
    while (stock >= 0 && g.Stock().Count() > static_cast<std::size_t>(stock))
        g.Cleared().AddCard(g.Stock().RemoveCard(nullptr));
}

// The seat's turn: still to draw, or drawn already.
inline void TurnTo(TestArlington& g, unsigned seat, bool drawn)
{
    g.STATUS = kStatePlaying;
    g.TURN = seat;
    g.DELAY = 0;
    g.needDraw = !drawn;
    g.computerState = drawn ? 1 : 0;
}

inline Card* Find(const BaseHand& hand, std::uint32_t rank, std::uint32_t suit, int skip = 0)
{
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->rank == rank && entry.card->suit == suit && skip-- == 0)
            return entry.card;
    }
    return nullptr;
}

// Raises exactly these cards of the seat's hand (rank, suit; a repeated
// face takes the second copy).
inline void Raise(TestArlington& g, unsigned seat, const std::vector<Face>& faces)
{
    for (const HandEntry& entry : g.Seat(seat).Entries())
        entry.card->raised = false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> seen;
    for (const Face& face : faces) {
        Card* card = Find(g.Seat(seat), face.rank, face.suit, seen[{face.rank, face.suit}]++);
        REQUIRE_MESSAGE(card, "the hand holds no card of rank " << face.rank << " and suit " << face.suit);
        card->raised = true;
    }
}

inline ArlingtonMove Move(unsigned seat, ArlingtonMoveKind kind, std::uint32_t value = 0, std::uint8_t slot = 0,
                          std::uint8_t rank = 0, std::uint8_t suit = 0)
{
    ArlingtonMove record{};
    record.value = value;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = static_cast<std::uint8_t>(kind);
    record.slot = slot;
    record.rank = rank;
    record.suit = suit;
    record.jokerFlag = kind == ArlingtonMoveKind::JokerRank || kind == ArlingtonMoveKind::JokerSuit ? 1 : 0;
    return record;
}

inline void Ticks(CardGame& g, int n)
{
    for (int i = 0; i < n; ++i)
        g.Tick();
}

inline std::string Scores(TestArlington& g)
{
    return std::to_string(g.Seat(0).score) + "," + std::to_string(g.Seat(1).score);
}

// A person who plays only by clicking, as the user would: one click before
// a tick, and only while nothing of his is still queued. He raises the
// cards of what he means to do, then clicks its place: a set of three or
// more (a pair and a wild card too), a run of three in a suit, a lay-off,
// the joker's exchange, and last a discard, the lowest card he may give.
// He draws nothing from the game's generator.
class User {
public:
    explicit User(unsigned seed = 0) : seed_(seed) {}

    void operator()(Arlington& g)
    {
        const unsigned me = g.GetPosition();
        Player& hand = *g.GetSeat(me);
        if (g.GetState() != kStatePlaying || g.GetTurn() != me || hand.MoveCount() > 0 || g.IsBusy())
            return;
        std::vector<Card*> cards;
        for (const HandEntry& entry : hand.Entries())
            cards.push_back(entry.card);
        std::sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) { return a->id < b->id; });
        std::vector<Card*> want;
        std::function<void()> act;
        ChooseAction(g, me, cards, want, act);
        // The selection first, one card a click; then the action.
        for (Card* card : cards) {
            const bool wanted = std::find(want.begin(), want.end(), card) != want.end();
            if (card->raised != wanted) {
                g.OnCardClicked(card);
                return;
            }
        }
        if (act)
            act();
    }

private:
    static bool Wild(const Arlington& g, const Card& c) { return g.IsWild(c); }

    static std::size_t EmptySlot(const Arlington& g, unsigned seat)
    {
        for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot) {
            if (g.GetSlot(seat, slot).Count() == 0)
                return slot;
        }
        return Arlington::kSlots;
    }

    void ChooseAction(Arlington& g, unsigned me, const std::vector<Card*>& cards, std::vector<Card*>& want,
                      std::function<void()>& act)
    {
        const std::size_t empty = EmptySlot(g, me);
        auto clickSlot = [&g, me](std::size_t slot) {
            return [&g, me, slot] { g.OnMeldSlotClicked(const_cast<MeldInfo*>(&g.GetSlot(me, slot))); };
        };
        std::vector<Card*> naturals;
        std::vector<Card*> wilds;
        for (Card* card : cards)
            (Wild(g, *card) ? wilds : naturals).push_back(card);

        if (g.GetNeedDraw()) {
            const SelectableHand& pile = g.GetDiscardPile();
            const Card* top = pile.Count() > 0 ? pile.CardAt(pile.Count() - 1) : nullptr;
            if (top && !Wild(g, *top) && empty < Arlington::kSlots && (seed_ + top->id) % 3 != 0) {
                for (Card* card : naturals) {
                    if (card->rank == top->rank && want.size() < 2)
                        want.push_back(card);
                }
                if (want.size() == 2) {
                    act = [&g] { g.OnDiscardPileClicked(); };
                    return;
                }
                want.clear();
            }
            act = [&g] { g.OnStockClicked(nullptr); };
            return;
        }
        // The joker's exact card.
        const Card& joker = g.GetJokerCard();
        if (joker.rank <= 14 && joker.suit <= 3) {
            for (Card* card : cards) {
                if (card->rank == joker.rank && card->suit == joker.suit) {
                    want = {card};
                    act = [&g] { g.OnJokerClicked(); };
                    return;
                }
            }
        }
        if (empty < Arlington::kSlots) {
            // A set: three or four of a rank, or a pair and a wild card.
            std::map<std::uint32_t, std::vector<Card*>> byRank;
            for (Card* card : naturals)
                byRank[card->rank].push_back(card);
            for (auto& [rank, same] : byRank) {
                if (same.size() >= 3 || (same.size() == 2 && !wilds.empty())) {
                    want.assign(same.begin(), same.begin() + static_cast<long>(std::min<std::size_t>(same.size(), 4)));
                    if (want.size() == 2)
                        want.push_back(wilds.front());
                    act = clickSlot(empty);
                    return;
                }
            }
            // A run of three in a suit, from a three up to a king.
            for (Card* a : naturals) {
                Card* b = nullptr;
                Card* c = nullptr;
                for (Card* card : naturals) {
                    if (card->suit == a->suit && card->rank == a->rank + 1 && !b)
                        b = card;
                    if (card->suit == a->suit && card->rank == a->rank + 2 && !c)
                        c = card;
                }
                if (a->rank >= 3 && a->rank + 2 <= 13 && b && c) {
                    want = {a, b, c};
                    act = clickSlot(empty);
                    return;
                }
            }
        }
        // A lay-off onto one of his melds.
        for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot) {
            if (g.GetSlot(me, slot).Count() == 0)
                continue;
            for (Card* card : cards) {
                if ((cards.size() > 2 && Wild(g, *card)) || !g.LayOff(me, slot, card, true))
                    continue;
                want = {card};
                act = clickSlot(slot);
                return;
            }
        }
        // The discard: the cheapest card he may give, wild cards last.
        Card* best = nullptr;
        for (Card* card : cards) {
            if (!g.CanDiscard(me, *card))
                continue;
            auto cost = [&g](const Card* c) {
                return (g.IsWild(*c) ? 1000 : 0) + g.CardValue(*c, false, 15);
            };
            if (!best || cost(card) < cost(best))
                best = card;
        }
        if (best) {
            want = {best};
            act = [&g] { g.OnDiscardPileClicked(); };
        }
    }

    unsigned seed_;
};

} // namespace ArlingtonTest
