// Comet on the game harness: a table with one game whose fields the tests
// can reach, every play checked against the rules as they are written for
// players (not as the game codes them) together with the turn that follows
// it, the scores of each hand checked when it ends, and ways to lay out a
// hand by card names.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/table/Comet.h"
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

class TestComet : public Comet {
public:
    explicit TestComet(TestSupport::GameTable& table) : Comet(&table.statusBar, table.main.Get(), &table.renderer) {}
    // A game without windows, for tests of its rules alone.
    TestComet() : Comet(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::cardsPerDeal;
    using CardGame::computerDelay;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::singleClickPlay;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Comet::cometHolder;
    using Comet::currentPile;
    using Comet::IsReachable;
    using Comet::kingList;
    using Comet::rankLists;
    using Comet::RecomputeFromCards;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    const Player& Seat(unsigned seat) const { return *seats[seat]; }
    LwLibrary::LwAppWindows& App() { return app; }

    // The card that continues the run on the pile, wherever it is; null
    // after a seven or a king, or on an empty pile.
    const Card* NextOfRun() const
    {
        const Card* top = currentPile->TopCard();
        if (!top || top->rank == 7 || top->rank == 13)
            return nullptr;
        for (const Card* card : everyCard) {
            if (card->suit == top->suit && card->rank == top->rank + 1)
                return card;
        }
        return nullptr;
    }
    // The seat holding that card; 4 when nobody does (a stop).
    unsigned HolderOfNext() const
    {
        const Card* next = NextOfRun();
        for (unsigned seat = 0; next && seat < 4; ++seat) {
            if (Seat(seat).FindCardById(next->id) == next)
                return seat;
        }
        return 4;
    }
    // What a player reading the rules would allow.
    bool RulesAllow(unsigned seat, const Card& card) const
    {
        if (Seat(seat).FindCardById(card.id) != &card)
            return false;
        if (HolderOfNext() == seat)
            return &card == NextOfRun();
        if (card.rank == 9 && card.suit == kSuitDiamonds)
            return true;
        for (const HandEntry& entry : Seat(seat).Entries()) {
            if (entry.card->suit == card.suit && entry.card->rank < card.rank)
                return false;
        }
        return true;
    }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        Comet::StartHand(newGame, fromNetwork);
        ++handsStarted;
        playsThisHand = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            handStart[seat] = Seat(seat).score;
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        if (!card) {
            faults.push_back("a play without a card");
            return;
        }
        if (!RulesAllow(seat, *card))
            faults.push_back("seat " + std::to_string(seat) + " played card " + std::to_string(card->id) +
                             " against the rules");
        if (TURN != seat)
            faults.push_back("seat " + std::to_string(seat) + " played out of turn");
        played.push_back(card->id);
        ++playsThisHand;
        Comet::PlayCard(seat, card);
        if (STATUS == kStatePlaying) {
            const unsigned holder = HolderOfNext();
            const unsigned expected = holder < 4 ? holder : seat;
            if (TURN != expected)
                faults.push_back("the turn went to seat " + std::to_string(TURN) + ", not " +
                                 std::to_string(expected));
        } else if (STATUS == kStateHandOver) {
            CheckHandScores(seat);
        }
    }

    void EndGame() override
    {
        ++gamesEnded;
        Comet::EndGame();
    }

    // The points of a finished hand: its kings and comet as played, the
    // cards left, and the unplayed comet's three points.
    void CheckHandScores(unsigned out)
    {
        if (Seat(out).Count() != 0)
            faults.push_back("the hand ended with cards in the last player's hand");
        std::int32_t expected = 0;
        bool cometPlayed = false;
        for (const HandEntry& entry : currentPile->Entries()) {
            if (entry.card->rank == 13)
                expected += 1;
            if (entry.card->rank == 9 && entry.card->suit == kSuitDiamonds) {
                expected += 2;
                cometPlayed = true;
            }
        }
        std::int32_t gained = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            expected += static_cast<std::int32_t>(Seat(seat).Count());
            gained += Seat(seat).score - handStart[seat];
        }
        if (!cometPlayed)
            expected += 3;
        if (gained != expected)
            faults.push_back("a hand gave " + std::to_string(gained) + " points, not " + std::to_string(expected));
        if (playsThisHand > 48)
            faults.push_back(std::to_string(playsThisHand) + " plays in one hand");
    }

    std::vector<const Card*> everyCard;
    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> handStart{};
    int handsStarted = 0;
    int playsThisHand = 0;
    int gamesEnded = 0;
};

namespace CometTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TableGameTests::GameOnTable<TestComet> {
    explicit Table(unsigned position = 0, bool shown = false, int width = 800, int height = 560)
        : GameOnTable(width, height, shown)
    {
        Setup(position);
    }
    void Setup(unsigned position)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 4);
        Deck& deck = *game->GetDeck();
        deck.Clear();
        game->everyCard.clear();
        for (const HandEntry& entry : deck.Entries())
            game->everyCard.push_back(entry.card);
    }
};

inline TestSupport::GameDriver::PileList Piles()
{
    return [](CardGame& g) {
        return std::vector<TestSupport::Pile>{{"pile", &static_cast<Comet&>(g).GetCurrentPile()}};
    };
}

// The game's own faults (rules, turns, hand scores) and its bookkeeping,
// after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestComet&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.STATUS != kStatePlaying && g.STATUS != kStateHandOver)
            return;
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (g.Seat(seat).MoveCount() > 1)
                problems.push_back("seat " + std::to_string(seat) + " has two plays queued");
            for (std::uint32_t suit = 0; suit < 4; ++suit) {
                std::uint32_t lowest = 13;
                for (const HandEntry& entry : g.Seat(seat).Entries()) {
                    if (entry.card->suit == suit)
                        lowest = std::min(lowest, entry.card->rank);
                }
                if (g.GetLowestRank(seat, suit) != lowest)
                    problems.push_back("seat " + std::to_string(seat) + "'s lowest rank is wrong");
            }
        }
        const Card* comet = nullptr;
        for (const Card* card : g.everyCard) {
            if (Comet::IsComet(card))
                comet = card;
        }
        unsigned holder = 4;
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (comet && g.Seat(seat).FindCardById(comet->id) == comet)
                holder = seat;
        }
        if (g.cometHolder != holder)
            problems.push_back("the comet's holder is " + std::to_string(g.cometHolder) + ", not " +
                               std::to_string(holder));
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

using TableGameTests::NoNewGame;

// The card of the deck by a short name: rank (A, 2-7, 9, T, J, Q, K) and
// suit (C, D, H, S), "9D" the comet.
inline Card* Named(TestComet& g, const std::string& name)
{
    REQUIRE(name.size() == 2);
    const std::string ranks = "A234567.9TJQK";
    const std::string suits = "CDHS";
    const std::size_t rank = ranks.find(name[0]) + 1;
    const std::size_t suit = suits.find(name[1]);
    REQUIRE(rank >= 1);
    REQUIRE(suit != std::string::npos);
    for (const Card* card : g.everyCard) {
        if (card->rank == rank && card->suit == suit)
            return const_cast<Card*>(card);
    }
    FAIL("no card " << name);
    return nullptr;
}

// Lays out a hand being played: each seat's cards and the pile (bottom
// first) by name, every other card back in the deck, where the rules never
// look; the kings' seats and lowest ranks follow the cards, and TURN is set.
inline void Rig(TestComet& g, const std::array<std::vector<std::string>, 4>& hands, const std::vector<std::string>& pile,
                unsigned turn)
{
    for (unsigned seat = 0; seat < 4; ++seat) {
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
    }
    while (g.currentPile->RemoveCard(nullptr)) {
    }
    while (g.GetDeck()->RemoveCard(nullptr)) {
    }
    std::vector<Card*> placed;
    for (unsigned seat = 0; seat < 4; ++seat) {
        for (const std::string& name : hands[seat]) {
            Card* card = Named(g, name);
            card->isUp = seat == g.POSITION;
            card->raised = false;
            g.Seat(seat).AddCard(card);
            placed.push_back(card);
        }
    }
    for (const std::string& name : pile) {
        Card* card = Named(g, name);
        card->isUp = true;
        g.currentPile->AddCard(card);
        placed.push_back(card);
    }
    for (const Card* card : g.everyCard) {
        if (std::find(placed.begin(), placed.end(), card) == placed.end())
            g.GetDeck()->AddCard(const_cast<Card*>(card));
    }
    g.RecomputeFromCards();
    g.TURN = turn;
    g.STATUS = kStatePlaying;
    g.DELAY = 0;
}

// The saved game's text, as the game writes it.
// What a game holds that a restore must give back, and two programs at a
// table must agree on.
inline std::string Details(const TestComet& g)
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " comet "
        << g.cometHolder << " kings";
    for (std::uint32_t seat : g.kingList)
        out << " " << seat;
    out << " | pile";
    for (const HandEntry& entry : g.currentPile->Entries())
        out << " " << entry.card->id;
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " [" << TestSupport::SortedIds(g.Seat(seat))
            << "] lowest";
        for (std::uint32_t rank : g.rankLists[seat])
            out << " " << rank;
    }
    return out.str();
}

} // namespace CometTest
