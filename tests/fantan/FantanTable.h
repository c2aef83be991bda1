// Fantan on the game harness: a table with one game whose fields the tests
// can reach, every play and burial checked against the rules as a player
// reads them (not as the game codes them), each hand's score changes checked
// when it ends, and ways to lay out a hand by card names.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/table/Fantan.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/SavedGames.h"
#include "support/TableGameTests.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Runs the rules of Fantan a second time beside the game and notes where the two disagree.
// StartHand takes the scores and clears the tallies, PlayCard judges a card from the hands and
// piles before it passes it to the game and then compares what moved, and CheckHandScores works
// out the scores once the state says the hand is over. Disagreements go as text into faults, which
// Rules() hands to the driver after a tick. Rig() lays out a position instead of a dealt hand and
// switches the score check off through watching.
class TestFantan : public Fantan {
public:
    explicit TestFantan(TestSupport::GameTable& table) : Fantan(&table.statusBar, table.main.Get(), &table.renderer)
    {
    }
    // Without any window: the rules are the same.
    TestFantan() : Fantan(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::cardsPerDeal;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::singleClickPlay;
    using CardGame::STATUS;
    using CardGame::tricksHeading;
    using CardGame::TURN;
    using Fantan::acesDecided;
    using Fantan::acesHigh;
    using Fantan::acesStillLow;
    using Fantan::acesVariable;
    using Fantan::atStart;
    using Fantan::buriedAces;
    using Fantan::buriedInARow;
    using Fantan::buriedPoints;
    using Fantan::heldCards;
    using Fantan::highInHand;
    using Fantan::lastPlayed;
    using Fantan::leadSpades;
    using Fantan::pileBottoms;
    using Fantan::pileTops;
    using Fantan::suitPiles;
    using Fantan::wantAcesHigh;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    const Player& Seat(unsigned seat) const { return *seats[seat]; }
    LwLibrary::LwAppWindows& App() { return app; }

    // ---- The rules as a player reads them.

    // The ranks on a suit's pile, lowest first (an ace as 1 or 14 as it lies).
    std::vector<std::uint32_t> PileRanks(std::uint32_t suit) const
    {
        // The ranks are copied and sorted, so front() and back() are the pile's two ends whatever
        // order its entries lie in. Callers must test for an empty result before they use either.
        std::vector<std::uint32_t> ranks;
        for (const HandEntry& entry : GetPile(suit).Entries())
            ranks.push_back(entry.card->rank);
        std::sort(ranks.begin(), ranks.end());
        return ranks;
    }
    bool NothingPlayed() const
    {
        // The four suits are looked at; the fifth pile, which no legal play reaches, is left to
        // Rules().
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            if (GetPile(suit).Count() > 0)
                return false;
        }
        return true;
    }
    // Which way aces go in this hand so far: 0 open, 1 low, 2 high.
    int AceWay() const
    {
        // A hand restored in its middle was dealt elsewhere: its way is the saved one.
        if (!acesVariable)
            return (watching ? acesHighAtDeal : highInHand) ? 2 : 1;
        // With variable aces the way is read off the piles: a rank 1 at a lower end means low, a
        // 14 at an upper end means high, and the first one found decides. Clubs 5 to 9 and hearts
        // 7 to 14 give 2.
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            const std::vector<std::uint32_t> ranks = PileRanks(suit);
            if (!ranks.empty() && ranks.front() == 1)
                return 1;
            if (!ranks.empty() && ranks.back() == 14)
                return 2;
        }
        return 0;
    }
    // Reads hands and piles instead of asking the game's CanPlay, so a mistake there cannot hide
    // itself here. The card must still be in the hand when this is asked.
    bool RulesAllow(unsigned seat, const Card& card) const
    {
        // The pointer is compared too: the hand must hold this very card object, not just one with
        // the same id.
        if (Seat(seat).FindCardById(card.id) != &card || card.suit > 3)
            return false;
        // On an untouched table just a spade gets past this, and the empty pile's rule below
        // narrows that to the seven of spades.
        if (leadSpades && NothingPlayed() && card.suit != kSuitSpades)
            return false;
        const std::vector<std::uint32_t> ranks = PileRanks(card.suit);
        const bool ace = card.baseRank == 1;
        if (ranks.empty())
            return card.baseRank == 7;
        const int way = AceWay();
        // An ace is judged by its neighbour, king or two, because its own rank may still be 1
        // while it is about to go high. On 7 to 13 it is refused once aces are low: the king is
        // there but the way is wrong, and the front is no two.
        if (ace)
            return (ranks.back() == 13 && way != 1) || (ranks.front() == 2 && way != 2);
        // On a pile from 5 to 9 the ten and the four pass. Adding 1 to the card's rank avoids
        // subtracting from an unsigned front.
        return card.rank == ranks.back() + 1 || card.rank + 1 == ranks.front();
    }
    // Tells a forced burial from a wrong one: a card that does not fit is in order when this is
    // false for the seat.
    bool CanPlayAny(unsigned seat) const
    {
        for (const HandEntry& entry : Seat(seat).Entries()) {
            if (RulesAllow(seat, *entry.card))
                return true;
        }
        return false;
    }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        // The game deals first, so the scores and the option taken below are those the new hand
        // begins with.
        Fantan::StartHand(newGame, fromNetwork);
        ++handsStarted;
        // From here the whole hand is seen, which the score check needs.
        watching = true;
        acesHighAtDeal = acesHigh;
        for (unsigned seat = 0; seat < 4; ++seat) {
            handStart[seat] = Seat(seat).score;
            // 0 is no card's rank, so a seat that never reaches a pile is not mistaken for one
            // whose last card was a seven.
            lastSeen[seat] = 0;
            buriedSeen[seat] = {};
        }
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        // Checked before the card is used for anything; the game is not called with it.
        if (!card) {
            faults.push_back("a play without a card");
            return;
        }
        if (TURN != seat)
            faults.push_back("seat " + std::to_string(seat) + " played out of turn");
        // This has to come before Fantan::PlayCard, which takes the card out of the hand and
        // changes the pile it is judged against.
        const bool allowed = RulesAllow(seat, *card);
        if (!allowed && CanPlayAny(seat))
            faults.push_back("seat " + std::to_string(seat) + " buried card " + std::to_string(card->id) +
                             " while it could play");
        const int wayBefore = AceWay();
        // The first ace of a hand whose way is still open. With fixed aces AceWay() is 1 or 2, so
        // this stays false.
        const bool acePlay = allowed && card->baseRank == 1 && wayBefore == 0;
        // Both ends are open when the pile runs from two to king. An allowed ace means the pile is
        // not empty, so back() and front() can be used.
        const bool both = acePlay && PileRanks(card->suit).back() == 13 && PileRanks(card->suit).front() == 2;
        // All four hands are kept, not just the player's, as the fourth burial in a row empties
        // every hand within this one call.
        std::array<std::vector<const Card*>, 4> before;
        for (unsigned s = 0; s < 4; ++s) {
            for (const HandEntry& entry : Seat(s).Entries())
                before[s].push_back(entry.card);
        }
        const std::size_t pileBefore = GetPile(card->suit).Count();
        played.push_back(card->id);
        Fantan::PlayCard(seat, card);

        if (allowed) {
            if (GetPile(card->suit).Count() != pileBefore + 1 || !GetPile(card->suit).FindCardById(card->id))
                faults.push_back("a legal card did not reach its pile");
            // An ace is noted by the way it went, since its rank before the play says nothing
            // about that.
            lastSeen[seat] = card->baseRank == 1 ? (AceWay() == 2 ? 14 : 1) : card->rank;
            // With one end open nobody has a choice: the way must match the end of the pile where
            // the ace now lies.
            if (acePlay && !both && AceWay() != (PileRanks(card->suit).back() == 14 ? 2 : 1))
                faults.push_back("the first ace went the wrong way");
            if (both)
                ++openAceDecisions;
        }
        // Whatever left a hand without reaching a pile was buried by it.
        for (unsigned s = 0; s < 4; ++s) {
            for (const Card* c : before[s]) {
                if (Seat(s).FindCardById(c->id))
                    continue;
                // This card left its hand by a legal play and lies on its pile.
                if (c == card && allowed)
                    continue;
                if (GetPile(c->suit).FindCardById(c->id))
                    faults.push_back("a buried card lies on a pile");
                // Aces are just counted, because they are worth 1 or 15 by a way that may not be
                // known yet. Other cards count rank + 1, a two 3 and a king 14.
                if (c->baseRank == 1)
                    ++buriedSeen[s][1];
                else
                    buriedSeen[s][0] += static_cast<std::int32_t>(c->rank) + 1;
                buriedSeen[s][2] += 1;
            }
        }
        // The game moves to these states inside its PlayCard, so the scores can be compared right
        // after the card that ended the hand.
        if (STATUS == kStateHandOver || STATUS == kStateGameOver)
            CheckHandScores();
    }

    void EndGame() override
    {
        ++gamesEnded;
        Fantan::EndGame();
    }

    // The score changes of a finished hand, from the cards as they went.
    void CheckHandScores()
    {
        // Counted before the return below, so that a hand not watched from its start still counts
        // as ended.
        ++handsEnded;
        if (!watching)
            return; // a hand restored in its middle: what went before is not known here
        bool over = false;
        // When no ace reached a pile, highInHand decides what buried aces cost.
        const bool high = AceWay() == 2 || (AceWay() == 0 && highInHand);
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (Seat(seat).Count() != 0)
                faults.push_back("the hand ended with cards in a hand");
            std::int32_t expected = 0;
            // A seat that buried nothing gains -25, or -100 if its last card was a seven.
            // Otherwise 3 points and two buried aces make 5 with aces low and 33 with aces high.
            if (buriedSeen[seat][2] == 0)
                expected = lastSeen[seat] == 7 ? -100 : -25;
            else
                expected = buriedSeen[seat][0] + buriedSeen[seat][1] * (high ? 15 : 1);
            // Only the change is compared; the running total may be below zero.
            const std::int32_t gained = Seat(seat).score - handStart[seat];
            if (gained != expected)
                faults.push_back("seat " + std::to_string(seat) + " gained " + std::to_string(gained) + ", not " +
                                 std::to_string(expected));
            if (static_cast<std::int32_t>(Seat(seat).tricks) != buriedSeen[seat][2])
                faults.push_back("the BURIED count is not the cards buried");
            over = over || Seat(seat).score >= 300;
        }
        // Checked both ways: no game may go on with a seat at 300, and none may end without one.
        if (over != (STATUS == kStateGameOver))
            faults.push_back("the game's end does not follow the 300 points");
        handScores.push_back({Seat(0).score, Seat(1).score, Seat(2).score, Seat(3).score});
    }

    // Texts wait here until Rules() passes them on and clears the list.
    std::vector<std::string> faults;
    // Ids in the order of the moves, burials included.
    std::vector<std::uint32_t> played;
    // Running totals after each watched hand, not what the hand itself gained.
    std::vector<std::array<std::int32_t, 4>> handScores;
    std::array<std::int32_t, 4> handStart{};
    std::array<std::uint32_t, 4> lastSeen{};
    // Per seat: points of buried cards but aces, buried aces, cards buried.
    std::array<std::array<std::int32_t, 3>, 4> buriedSeen{};
    // The option as it stood at the deal, so that a later change of acesHigh does not alter how
    // this hand is judged.
    bool acesHighAtDeal = false;
    // False for a restored or rigged hand, whose earlier burials were not seen.
    bool watching = false;
    int handsStarted = 0;
    int handsEnded = 0;
    int gamesEnded = 0;
    // Counts first aces played on a pile from two to king, where an answer or a wish had to
    // decide.
    int openAceDecisions = 0;
};

namespace FantanTest {

// Indexed by seat. Tests with the user at seat 0 look for these names in the texts, as in "It is
// Alfred's turn to play".
inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TableGameTests::GameOnTable<TestFantan> {
    explicit Table(unsigned position = 0, bool shown = false, int width = 800, int height = 560)
        : GameOnTable(width, height, shown)
    {
        Setup(position);
    }
    // Apart from the constructor so that a test can seat a new game object on the same table after
    // it has replaced the old one.
    void Setup(unsigned position) { TableGameTests::SeatGame(*game, folder, position, kNames, 4); }
};

inline TestSupport::GameDriver::PileList Piles()
{
    // The addresses point into the game passed in, so the list is good for as long as that game
    // lives.
    return [](CardGame& g) {
        auto& f = static_cast<Fantan&>(g);
        std::vector<TestSupport::Pile> piles;
        const char* names[5] = {"clubs", "diamonds", "hearts", "spades", "none"};
        for (std::size_t k = 0; k < 5; ++k)
            piles.push_back({names[k], &f.GetPile(k)});
        return piles;
    };
}

// The game's own faults (rules, turns, hand scores) and its bookkeeping,
// after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestFantan&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        // Emptied here, so that a fault is reported once and not again after every later tick.
        g.faults.clear();
        // In other states the cards need not lie as the checks below expect.
        if (g.STATUS != kStatePlaying && g.STATUS != kStateHandOver && g.STATUS != kStateGameOver)
            return;
        std::size_t onPiles = 0;
        for (std::uint32_t suit = 0; suit < 5; ++suit) {
            const std::vector<std::uint32_t> ranks = g.PileRanks(suit);
            onPiles += ranks.size();
            if (ranks.empty())
                continue;
            // The fifth pile must stay empty. On the others the ends must enclose 7, and with no
            // gap found below that means the seven itself is there.
            if (suit == 4 || ranks.front() > 7 || ranks.back() < 7)
                problems.push_back("a pile without its seven");
            for (std::size_t i = 1; i < ranks.size(); ++i) {
                // Two cards of the same rank fail here as well as a missing one.
                if (ranks[i] != ranks[i - 1] + 1)
                    problems.push_back("a pile with a gap");
            }
            for (const HandEntry& entry : g.GetPile(suit).Entries()) {
                if (entry.card->suit != suit)
                    problems.push_back("a card on another suit's pile");
            }
            if (g.GetPileBottom(suit) != ranks.front() || g.GetPileTop(suit) != ranks.back())
                problems.push_back("a pile's bounds are not its cards");
        }
        // An ace at the end the hand decided.
        const int way = g.AceWay();
        // AceWay() stops at the first ace it finds, so an ace that went the other way on a later
        // pile shows up here.
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            const std::vector<std::uint32_t> ranks = g.PileRanks(suit);
            if (!ranks.empty() && ((ranks.front() == 1 && way != 1) || (ranks.back() == 14 && way != 2)))
                problems.push_back("an ace at the wrong end");
        }
        std::size_t inHands = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            inHands += g.Seat(seat).Count();
            if (g.Seat(seat).MoveCount() > 1)
                problems.push_back("seat " + std::to_string(seat) + " has two plays queued");
            for (std::uint32_t suit = 0; suit < 5; ++suit) {
                // Compared for all 75 places, so a flag left set after a play is found as well as
                // one never set. An ace that turns high must move from place 1 to place 14.
                for (std::uint32_t rank = 0; rank < 15; ++rank) {
                    const bool holds = g.Seat(seat).FindCard(suit, rank) != nullptr;
                    if (g.Holds(seat, suit, rank) != holds)
                        problems.push_back("seat " + std::to_string(seat) + "'s memory of its cards is wrong");
                }
            }
        }
        // While a hand is played the deck holds the buried cards, so the three places together
        // account for all 52.
        if (onPiles + g.GetDeck()->Count() + inHands != 52)
            problems.push_back("piles, buried cards and hands do not add up to 52");
        // Stops a game whose scores never bring any seat to 300.
        if (g.handsStarted > 300)
            problems.push_back("more than 300 hands");
    };
}

using TableGameTests::NoNewGame;

// The card of the deck by a short name: rank (A, 2-9, T, J, Q, K) and suit
// (C, D, H, S).
inline Card* Named(TestFantan& g, const std::string& name)
{
    REQUIRE(name.size() == 2);
    // The place in the text plus 1 is the base rank: A gives 1, T 10 and K 13. A letter not found
    // wraps round to 0, which the check on rank catches.
    const std::string ranks = "A23456789TJQK";
    const std::string suits = "CDHS";
    const std::size_t rank = ranks.find(name[0]) + 1;
    const std::size_t suit = suits.find(name[1]);
    REQUIRE(rank >= 1);
    REQUIRE(suit != std::string::npos);
    // Goes through the deck's stored cards, which are there whether a card is held, played or
    // buried. Base values are compared, so an ace is found even while it ranks as 14.
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        const Card* card = g.GetDeck()->StoredCard(i);
        if (card->baseRank == rank && card->baseSuit == suit)
            return const_cast<Card*>(card);
    }
    FAIL("no card " << name);
    return nullptr;
}

// Lays out a hand being played: each seat's cards by name and each suit's
// pile as its lowest and highest rank (0 for an empty pile), every other card
// buried (in the deck); the bounds, memories and TURN follow. Aces are
// rank 1 unless `acesHighNow`.
struct Rigged {
    std::array<std::vector<std::string>, 4> hands;
    // Left as they are, the pairs are 0 and the piles empty.
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> piles{};
    unsigned turn = 0;
    bool acesHighNow = false;
};

// Empties the table, then fills hands, piles and deck in that order. The options, the scores,
// acesDecided, highInHand and wantAcesHigh stay as they were, so a test that depends on them sets
// them itself, the last three after the deal.
inline void Rig(TestFantan& g, const Rigged& r)
{
    for (unsigned seat = 0; seat < 4; ++seat) {
        // Repeated until nothing comes back, which empties the hand.
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
        // A move still queued from before would otherwise be carried out on the new layout.
        while (g.Seat(seat).MoveCount() > 0)
            g.Seat(seat).PopMove();
    }
    for (auto& pile : g.suitPiles) {
        while (pile->RemoveCard(nullptr)) {
        }
    }
    while (g.GetDeck()->RemoveCard(nullptr)) {
    }
    // Must come before any card is placed: the pile ranges and the memories below go by the card's
    // current rank.
    g.GetDeck()->SetRankValue(1, r.acesHighNow ? 14 : 1);
    g.acesStillLow = !r.acesHighNow;
    std::vector<Card*> placed;
    for (unsigned seat = 0; seat < 4; ++seat) {
        for (const std::string& name : r.hands[seat]) {
            Card* card = Named(g, name);
            card->isUp = seat == g.POSITION;
            card->raised = false;
            g.Seat(seat).AddCard(card);
            placed.push_back(card);
        }
    }
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        // 15, above every rank, marks the bounds of an empty pile; a suit whose low rank is 0
        // keeps it.
        g.pileBottoms[suit] = 15;
        g.pileTops[suit] = 15;
        const auto [low, high] = r.piles[suit];
        if (low == 0)
            continue;
        g.pileBottoms[suit] = low;
        g.pileTops[suit] = high;
        for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
            Card* card = const_cast<Card*>(g.GetDeck()->StoredCard(i));
            // Clubs from 2 to 13 leave the ace out, whether it ranks 1 or 14 at that moment.
            if (card->baseSuit == suit && card->rank >= low && card->rank <= high) {
                card->isUp = true;
                g.suitPiles[suit]->AddCard(card);
                placed.push_back(card);
            }
        }
        g.suitPiles[suit]->Sort(0);
    }
    g.pileBottoms[4] = 15;
    g.pileTops[4] = 15;
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        Card* card = const_cast<Card*>(g.GetDeck()->StoredCard(i));
        // Whatever was not placed counts as buried, though the tallies below start at none.
        if (std::find(placed.begin(), placed.end(), card) == placed.end()) {
            card->isUp = false;
            g.GetDeck()->AddCard(card);
        }
    }
    for (unsigned seat = 0; seat < 4; ++seat) {
        // Cleared first and set again from the hands, or cards of the former deal would stay
        // marked as held.
        for (auto& suit : g.heldCards[seat])
            suit.fill(false);
        for (const HandEntry& entry : g.Seat(seat).Entries())
            g.heldCards[seat][entry.card->suit][entry.card->rank] = true;
        g.Seat(seat).tricks = 0;
        g.buriedAces[seat] = 0;
        g.buriedPoints[seat] = 0;
        // 15 here means that the seat has played no card yet.
        g.lastPlayed[seat] = 15;
    }
    // Taken from the piles, so it has to follow their filling.
    g.atStart = g.NothingPlayed();
    g.buriedInARow = 0;
    g.TURN = r.turn;
    g.STATUS = kStatePlaying;
    g.DELAY = 0;
    // The burials behind this layout were never tallied, so CheckHandScores must not judge the
    // scores.
    g.watching = false;
    g.faults.clear();
}

// The saved game's text, as the game writes it.
// What a game holds that a restore must give back, and two programs at a
// table must agree on.
inline std::string Details(const TestFantan& g)
{
    // One text holds it all, so a single comparison covers it. The user's seat, DELAY and the
    // options are left out and ids are sorted, which lets programs with different seats and sort
    // orders compare equal.
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " aces "
        << g.acesDecided << g.highInHand << g.acesStillLow << " start " << g.atStart << " row " << g.buriedInARow
        << " buried [" << TestSupport::SortedIds(*g.GetDeck()) << "]";
    for (std::uint32_t suit = 0; suit < 5; ++suit)
        out << " | pile " << suit << " " << g.pileBottoms[suit] << "-" << g.pileTops[suit] << " ["
            << TestSupport::SortedIds(g.GetPile(suit)) << "]";
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " buried " << g.Seat(seat).tricks << " "
            << g.buriedAces[seat] << "/" << g.buriedPoints[seat] << " last " << g.lastPlayed[seat] << " want "
            << g.wantAcesHigh[seat] << " [" << TestSupport::SortedIds(g.Seat(seat)) << "] held";
        // Five suits of fifteen ranks give 75 digits for each seat.
        for (const auto& suit : g.heldCards[seat])
            for (bool held : suit)
                out << (held ? '1' : '0');
    }
    return out.str();
}

} // namespace FantanTest
