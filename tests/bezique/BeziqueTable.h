// Bezique on the game harness: a game whose fields the tests can reach,
// which counts what happens, the rules checked after every tick, and a table
// with the user at a seat and the computer player at the other.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Bezique.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"
#include "support/TrickTable.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Each override forwards to the real game and notes what happened just before or after the call,
// so a test drives ordinary play and then reads the records. The checks returned by Rules look at
// the same exposed piles after a tick and add a line for each broken rule. Arrange swaps the
// current position for a named one but leaves the records as they were, and Rules stays silent
// until StartHand has run once. FaceName and Faces turn cards into short names, while Arrange and
// Face find cards from such names.
class TestBezique : public TestSupport::Exposed<Bezique> {
public:
    explicit TestBezique(TestSupport::GameTable& table) : Exposed(table)
    {
    }
    TestBezique() : Exposed()
    {
        SetComputerDelay(0);
        SetSoundEnabled(false);
    }

    using Bezique::carteBlanche;
    using Bezique::computerKeep;
    using Bezique::DrawFromStock;
    using Bezique::FindFreeCard;
    using Bezique::openHands;
    using Bezique::opponent;
    using Bezique::SetRankValues;
    using Bezique::SettleResult;
    using Bezique::tableHands;
    using Bezique::taken;
    using Bezique::trickPoints;
    using Bezique::whoCanDeclare;
    using CardGame::app;

    Deck& Stock() { return *deck; }

    // The per-hand records are wiped after the base call, so they start empty once the deal is
    // done. The played ids and the declarations are not wiped and run on from hand to hand.
    void StartHand(bool newGame, bool fromNetwork) override
    {
        Bezique::StartHand(newGame, fromNetwork);
        ++handsStarted;
        tricksThisHand = 0;
        stockAfterTrick.clear();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        // Noted before the base call, so the order of ids holds whatever the play sets off. A null
        // card is kept as 0.
        played.push_back(card ? card->id : 0);
        Bezique::PlayCard(seat, card);
    }
    void EndTrick() override
    {
        Bezique::EndTrick();
        ++tricksThisHand;
        // Read after the base call, so the count is what the stock holds once the trick has been
        // dealt with.
        stockAfterTrick.push_back(deck->Count());
    }
    void EndGame() override
    {
        // Counted first, so the total already includes this game while the base call runs.
        ++gamesEnded;
        Bezique::EndGame();
    }
    void ApplyQueuedPlay(unsigned seat) override
    {
        const Player& player = *seats[seat];
        // The front record is copied out before the base call, which may take it off the queue.
        // With an empty queue the record stays all zero.
        MoveRecord record{};
        if (player.MoveCount() > 0)
            std::memcpy(&record, player.FrontMove(), sizeof(record));
        const std::int32_t before = player.score;
        Bezique::ApplyQueuedPlay(seat);
        // A bid goes down as a declaration only if it raised the score: going from 40 to 80 stores
        // 40 points, while a bid that leaves the score alone stores nothing.
        if (record.kind == kMoveBid && player.score > before)
            declarations.push_back({seat, record.bid, player.score - before});
    }

    // The pointers are borrowed; the game keeps ownership of the piles.
    std::vector<TestSupport::Pile> Piles()
    {
        return {{"trick 0", tableHands[0].get()}, {"trick 1", tableHands[1].get()}, {"open 0", openHands[0].get()},
                {"open 1", openHands[1].get()},   {"taken", taken.get()}};
    }
    // The cast is unchecked, so the list may only be used with a driver whose game is a
    // TestBezique.
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestBezique&>(game).Piles(); };
    }

    struct Declared {
        unsigned seat;
        std::uint32_t code;
        std::int32_t points;
    };
    std::vector<std::uint32_t> played;
    std::vector<Declared> declarations;
    std::vector<std::size_t> stockAfterTrick;
    int handsStarted = 0;
    int tricksThisHand = 0;
    int gamesEnded = 0;
};

namespace BeziqueTest {

inline const wchar_t* const kNames[2] = {L"Card Shark", L"Hortense"};

// The user at `position`, the computer at the other seat acting at once, no
// sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestBezique> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 2, position, shown, 800, 600) {}
};

using TestSupport::NoNewGame;

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestBezique&>(game);
        if (g.handsStarted == 0 || !g.IsGameInProgress())
            return;
        // Every state a restore accepts, but for another program's early records.
        std::vector<std::pair<unsigned, std::vector<std::array<std::uint8_t, 64>>>> early;
        // In a connected game, the queue of a remote human seat may hold records that IsReachable
        // would not accept. Such a queue is saved whole, then cut to its first KeptRecords entries
        // for the test. With three records and one kept, IsReachable sees one and all three are
        // put back afterwards.
        if (g.GetConnection()) {
            for (unsigned seat = 0; seat < 2; ++seat) {
                Player& player = g.Seat(seat);
                if (seat == g.POSITION || player.isComputer || g.IsReachableQueue(seat))
                    continue;
                std::vector<std::array<std::uint8_t, 64>> queue(player.MoveCount());
                for (std::size_t i = 0; i < queue.size(); ++i)
                    std::memcpy(queue[i].data(), player.MoveAt(i), 64);
                // Asked while the queue is still full, since the loop below empties it.
                const std::size_t kept = g.KeptRecords(seat);
                while (player.MoveCount() > 0)
                    player.PopMove();
                for (std::size_t i = 0; i < kept && i < queue.size(); ++i)
                    player.QueueMove(queue[i].data(), 64);
                early.emplace_back(seat, std::move(queue));
            }
        }
        // The answer is held until the queues are whole again, so the check leaves the game as it
        // found it.
        const bool reachable = g.IsReachable();
        for (auto& [seat, queue] : early) {
            Player& player = g.Seat(seat);
            while (player.MoveCount() > 0)
                player.PopMove();
            for (const auto& record : queue)
                player.QueueMove(record.data(), 64);
        }
        if (!reachable)
            problems.push_back("a state the restore would refuse");
        // Every card must lie in exactly one of the stock, the taken pile, the hands, the open
        // hands or the table. A dropped card makes the sum 127, a card in two places 129.
        std::size_t cards = g.Stock().Count() + g.taken->Count();
        for (unsigned seat = 0; seat < 2; ++seat) {
            cards += g.Seat(seat).Count() + g.openHands[seat]->Count() + g.tableHands[seat]->Count();
            if (g.Stock().Count() == 0 && g.openHands[seat]->Count() != 0)
                problems.push_back("an open hand outlived the stock");
            if (g.Seat(seat).score < 0)
                problems.push_back("a score below nothing");
        }
        if (cards != 128)
            problems.push_back("the places hold " + std::to_string(cards) + " cards");
        // The test for kNobody has to come first, because the value then serves as an index into
        // tableHands.
        if (g.whoCanDeclare != Bezique::kNobody && g.tracker.playedCount > 0 &&
            g.tableHands[g.whoCanDeclare]->Count() > 0)
            problems.push_back("the winner may still declare after his lead");
    };
}

// A card's printed face, "TS" the ten of spades.
inline std::string FaceName(const Card* card)
{
    if (!card)
        return "none";
    // The printed rank is the index, so rank 10 with suit 3 gives "TS". A rank of 15 or more shows
    // as "?" and a suit of 4 or more as "X".
    static const char* const ranks[] = {"?", "1", "2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    std::string name = card->baseRank < 15 ? ranks[card->baseRank] : "?";
    name += card->baseSuit < 4 ? "CDHS"[card->baseSuit] : 'X';
    return name;
}

// Names follow the order of the hand with one space between them; an empty hand gives an empty
// string.
inline std::string Faces(const BaseHand& hand)
{
    std::string out;
    for (const HandEntry& entry : hand.Entries())
        out += (out.empty() ? "" : " ") + FaceName(entry.card);
    return out;
}

// A table of our own making in the middle of the first phase: the seats'
// hands and open hands as named, `stock` cards left in the stock, the rest
// taken; the tracker counting what is not taken; `trump` the trump suit;
// seat `turn` to lead, `declarer` the seat that may declare.
inline void Arrange(TestBezique& g, const std::string& hand0, const std::string& open0, const std::string& hand1,
                    const std::string& open1, std::size_t stock, std::uint32_t trump, unsigned turn,
                    unsigned declarer)
{
    for (unsigned seat = 0; seat < 2; ++seat) {
        g.Seat(seat).Clear();
        g.openHands[seat]->Clear();
        g.tableHands[seat]->Clear();
        // Moves still queued belong to the old position and would otherwise be applied to the new
        // one.
        while (g.Seat(seat).MoveCount() > 0)
            g.Seat(seat).PopMove();
        g.Seat(seat).bid = 0;
        g.Seat(seat).score = 0;
        g.Seat(seat).tricks = 0;
        g.carteBlanche[seat] = false;
    }
    g.taken->Clear();
    // The deck takes its cards back with their printed ranks.
    g.Stock().Clear();
    // Must follow the Clear above, which puts the printed ranks back.
    g.SetRankValues();
    // Takes the first matching card out of the stock, so naming a face twice yields two different
    // copies. A bad name, or a face with no copy left, ends the test.
    auto take = [&g](const std::string& name) -> Card* {
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        REQUIRE_MESSAGE(TestSupport::ParseCardName(name, rank, suit), name);
        for (const HandEntry& entry : g.Stock().Entries()) {
            if (entry.card->baseRank == rank && entry.card->baseSuit == suit) {
                Card* card = entry.card;
                // Removing during the loop is harmless only because the function returns before
                // the loop moves on.
                g.Stock().RemoveCard(card);
                card->tag = 0;
                card->raised = false;
                card->isUp = true;
                return card;
            }
        }
        FAIL("no card " << name << " left");
        return nullptr;
    };
    // The two arrays run in parallel: each list of names fills the place at the same index.
    const std::string* hands[4] = {&hand0, &open0, &hand1, &open1};
    BaseHand* places[4] = {&g.Seat(0), g.openHands[0].get(), &g.Seat(1), g.openHands[1].get()};
    for (int i = 0; i < 4; ++i) {
        for (const std::string& name : TestSupport::SplitNames(*hands[i]))
            places[i]->AddCard(take(name));
    }
    // With 18 cards named and a stock of 20, 110 of the 128 remain here and 90 go to the taken
    // pile. If fewer than `stock` remain, nothing moves and the stock is simply smaller.
    while (g.Stock().Count() > stock) {
        Card* card = g.Stock().DealCard();
        card->isUp = true;
        g.taken->AddCard(card);
    }
    for (std::size_t i = 0; i < g.Stock().Count(); ++i)
        g.Stock().CardAt(i)->isUp = false;
    // Reset comes first so that the trump and the counts set next are not lost. The table piles
    // can be left out of the recount because they were emptied above.
    g.tracker.Reset();
    g.tracker.trumpSuit = trump;
    g.tracker.RecountUnplayed({&g.Stock(), &g.Seat(0), &g.Seat(1), g.openHands[0].get(), g.openHands[1].get()});
    g.STATUS = kStatePlaying;
    g.TURN = turn;
    g.DELAY = 0;
    g.whoCanDeclare = declarer;
}

// The card of that printed face in the hand; null when there is none.
inline Card* Face(const BaseHand& hand, const std::string& name, std::size_t nth = 0)
{
    std::uint32_t rank = 0;
    std::uint32_t suit = 0;
    REQUIRE_MESSAGE(TestSupport::ParseCardName(name, rank, suit), name);
    for (const HandEntry& entry : hand.Entries()) {
        // The nth copy counts from zero, and the countdown runs only when the face matches. Asking
        // for nth 1 of "AS" in "AS KH AS" passes the first ace, skips the king untouched and
        // returns the last card.
        if (entry.card->baseRank == rank && entry.card->baseSuit == suit && nth-- == 0)
            return entry.card;
    }
    return nullptr;
}

} // namespace BeziqueTest
