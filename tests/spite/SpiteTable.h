// Spite and Malice on the game harness: a game whose fields the tests can
// reach and that checks every applied record against the rules written out
// here, a table with one game on it, the places the harness must know, the
// rules checked after every tick, and a way to lay out a table by hand.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "games/table/Spite.h"
#include "support/GameHarness.h"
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

namespace SpiteTest {

constexpr std::uint32_t C = kSuitClubs;
constexpr std::uint32_t D = kSuitDiamonds;
constexpr std::uint32_t H = kSuitHearts;
constexpr std::uint32_t S = kSuitSpades;
constexpr std::uint32_t N = kSuitNone; // the jokers'
constexpr std::uint32_t JOKER = 0;

// Jokers carry the suit N, so they count as not red. The deal test relies on this when it requires
// that no hand or stock card is red, and Lay() leaves jokers in the stock for the same reason.
inline bool Red(const Card& card)
{
    return card.suit == D || card.suit == H;
}

// The ranks of the 52 red cards.
constexpr std::int32_t kRedRanks = 4 * 91;

// The bytes are copied into a record instead of being read through a cast pointer, so their
// alignment does not matter. No length is passed: the caller must hand over at least
// sizeof(record) bytes, as a queued move or a payload already checked to be 12 bytes long.
inline SpiteMoveRecord Record(const std::uint8_t* bytes)
{
    SpiteMoveRecord record{};
    std::memcpy(&record, bytes, sizeof(record));
    return record;
}

} // namespace SpiteTest

// The overrides count or judge and then call the game's own method, so play runs as in the
// program. Breaches found on the way are collected as text in faults and not asserted at once;
// Rules() passes them on after a tick, and tests without a driver look at the list themselves.
class TestSpite : public Spite {
public:
    explicit TestSpite(TestSupport::GameTable& table) : Spite(&table.statusBar, table.main.Get(), &table.renderer) {}
    // Without any window, as the mutation test makes games.
    TestSpite() : Spite(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Spite::centerPiles;
    using Spite::discardPiles;
    using Spite::isBlocked;
    using Spite::recyclePile;
    using Spite::redPiles;
    using Spite::selectedCard;
    using Spite::selectIndex;
    using Spite::selectType;
    using Spite::wantBlock;
    using Spite::wantToPlay;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    Deck& Stock() { return *deck; }
    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        ++handsStarted;
        Spite::StartHand(newGame, fromNetwork);
    }

    void EndHand() override
    {
        ++handsEnded;
        Spite::EndHand();
    }

    void EndGame() override
    {
        ++gamesEnded;
        Spite::EndGame();
    }

    // Every applied record is judged by the rules as written in the tests,
    // and a refused one changes no card.
    void ApplyQueuedPlay(unsigned seat) override
    {
        Player& player = Seat(seat);
        if (player.MoveCount() == 0) {
            Spite::ApplyQueuedPlay(seat);
            return;
        }
        // The record, the card order, the score and the red top are all taken before the game's
        // own method runs, because that call removes the record from the queue and may move the
        // very card the record names.
        const SpiteMoveRecord record = SpiteTest::Record(player.FrontMove());
        const std::string before = Cards();
        const bool legal = IsLegalRecord(seat, record);
        const std::int32_t redBefore = seats[seat]->score;
        const Card* redTop = redPiles[seat]->TopCard();
        const std::size_t queued = player.MoveCount();
        // The end of a turn without a discard has the card id 0. It is counted before the verdict
        // is known, so a refused one is counted too.
        if (record.targetKind == SpitePileKind::kDiscard && record.cardId == 0)
            ++ends;
        Spite::ApplyQueuedPlay(seat);
        if (player.MoveCount() >= queued)
            faults.push_back("a record stayed queued");
        // A refused record must still have left the queue, which the check above covers, but it
        // may not change the order of any place. The scoring and ace checks below are for legal
        // records.
        if (!legal) {
            ++refused;
            if (Cards() != before)
                faults.push_back("a refused record moved cards");
            return;
        }
        ++applied;
        if (record.targetKind == SpitePileKind::kCenter && record.sourceKind == SpitePileKind::kRed) {
            ++redPlays;
            const std::int32_t gained = seats[seat]->score - redBefore;
            const std::int32_t rank = redTop ? static_cast<std::int32_t>(redTop->rank) : -1;
            // A red card gains exactly its rank unless it is the last of its pile. Then the game
            // is over and the gain also holds the bonus and the opponent's remaining ranks, so a
            // lower bound is tested: a last eight with 25 left opposite gains 8 + 50 + 25 = 83, at
            // least 8 + 50. Rules() checks the exact sum.
            if (gained != rank && !(STATUS == kStateGameOver && gained >= rank + kOutBonus))
                faults.push_back("a red card scored " + std::to_string(gained) + " for a rank of " +
                                 std::to_string(rank));
        }
        // No turn ends with an ace to play.
        if (record.targetKind == SpitePileKind::kDiscard && (player.CountRank(1) > 0 ||
                                                             (redPiles[seat]->TopCard() &&
                                                              redPiles[seat]->TopCard()->rank == 1)))
            faults.push_back("a turn ended with an ace to play");
    }

    // Every card's place, in order, for "nothing moved".
    std::string Cards() const
    {
        std::ostringstream out;
        std::vector<const BaseHand*> places;
        CardPlaces(places);
        for (const BaseHand* place : places) {
            for (const HandEntry& entry : place->Entries())
                out << entry.card->id << ',';
            // The bar closes each place, so a card that goes from the end of one pile to the start
            // of the next changes the text: "12,7,|" is not "12,|7,". Whether a card is face up or
            // raised does not show here.
            out << '|';
        }
        return out.str();
    }

    std::vector<TestSupport::Pile> Places() const
    {
        std::vector<TestSupport::Pile> places;
        for (unsigned seat = 0; seat < kSeats; ++seat) {
            places.push_back({"red " + std::to_string(seat), redPiles[seat].get()});
            for (std::size_t k = 0; k < kDiscardPiles; ++k)
                places.push_back({"discard " + std::to_string(seat) + "." + std::to_string(k),
                                  discardPiles[seat][k].get()});
        }
        for (std::size_t i = 0; i < kCenterPiles; ++i)
            places.push_back({"center " + std::to_string(i), centerPiles[i].get()});
        places.push_back({"recycle", recyclePile.get()});
        return places;
    }
    // The cast is unchecked, so the list may be given only to a driver whose game is a TestSpite.
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestSpite&>(game).Places(); };
    }

    std::array<std::int32_t, 2> Scores() const { return {seats[0]->score, seats[1]->score}; }

    std::vector<std::string> faults;
    int handsStarted = 0;
    int handsEnded = 0;
    int gamesEnded = 0;
    int applied = 0;
    int refused = 0;
    int redPlays = 0;
    int ends = 0;
};

namespace SpiteTest {

// The red cards of two packs are four suits of 1 to 13, 91 each and 364 together. Taking both
// piles' sums from 364 gives the ranks played so far, which is how Lay() and Rules() tie the
// scores to the cards.
inline std::int32_t RedPileRanks(TestSpite& g, unsigned seat)
{
    std::int32_t sum = 0;
    for (const HandEntry& entry : g.redPiles[seat]->Entries())
        sum += static_cast<std::int32_t>(entry.card->rank);
    return sum;
}

const wchar_t* const kNames[] = {L"Card Shark", L"Alfred"};

// The position is the user's seat. A test with several tables can pass one AutoAnswer to all of
// them, so that the message boxes of each land in one list; without it the table's own answers
// member is used.
struct Table : TableGameTests::AnsweredTable<TestSpite> {
    explicit Table(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr, bool shown = false)
        : AnsweredTable(shared, 800, 560, shown)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 2);
    }
};

using TableGameTests::NoNewGame;

inline bool GameDone(TestSpite& g)
{
    // EndGame() is counted on entry, while the status is still game over. Waiting for the status
    // to move on as well means that the closing messages have been answered and the scores are
    // final.
    return g.gamesEnded > 0 && g.STATUS != kStateGameOver;
}

// A card face: rank and suit.
struct Face {
    std::uint32_t rank;
    std::uint32_t suit;
};
using Faces = std::vector<Face>;

// A table laid out by hand; the rest of the pack in the stock. The red
// cards not named lie under the named red tops, up to redCount cards a
// pile; those left over count as played (aside in the recycle pile, and
// scored for the user).
struct Layout {
    Faces hand[2];
    Faces red[2]; // bottom to top; the top is face up
    Faces discards[2][4];
    Faces center[8]; // from the ace up
    unsigned turn = 0;
    // The limit includes the named tops. With the default 26 and 26 all 52 red cards fit and none
    // goes aside; with 2 and 2 and two named cards a pile, 48 go to the recycle pile.
    std::size_t redCount[2] = {26, 26};
};

// The cards are placed directly, without a deal, a draw or a decision by the computer, so the
// hands stay exactly as named even when they are short. The layout can be put over a game in
// progress, which is why piles, queues, selection and flags are all reset.
inline void Lay(TestSpite& g, const Layout& l)
{
    g.Stock().Clear();
    for (unsigned seat : {0u, 1u}) {
        g.Seat(seat).Clear();
        g.redPiles[seat]->Clear();
        for (auto& pile : g.discardPiles[seat])
            pile->Clear();
        // A record still waiting from the layout before would otherwise be applied to the new
        // table at the next tick.
        while (g.Seat(seat).MoveCount() > 0)
            g.Seat(seat).PopMove();
        g.Seat(seat).score = 0;
    }
    for (auto& pile : g.centerPiles)
        pile->Clear();
    g.recyclePile->Clear();
    g.Stock().TurnAllFaceUp();
    // Each call takes the card out of the stock, so a face named twice gets the pack's two copies
    // and a third request fails the test. Raised is cleared because a click on an earlier layout
    // may have left the card up.
    auto take = [&](const Face& face) {
        Card* card = g.Stock().FindCard(face.suit, face.rank);
        REQUIRE_MESSAGE(card, "no more cards of rank " << face.rank << " and suit " << face.suit);
        g.Stock().RemoveCard(card);
        card->isUp = true;
        card->raised = false;
        return card;
    };
    for (std::size_t p = 0; p < 8; ++p) {
        for (const Face& face : l.center[p])
            g.centerPiles[p]->AddCard(take(face));
    }
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (const Face& face : l.hand[seat])
            g.Seat(seat).AddCard(take(face));
        for (std::size_t k = 0; k < 4; ++k) {
            for (const Face& face : l.discards[seat][k])
                g.discardPiles[seat][k]->AddCard(take(face));
        }
    }
    // The named tops leave the stock before the remaining red cards are gathered, or they would be
    // laid as fillers too. They go onto their piles last, so that they lie on top.
    std::vector<Card*> tops[2];
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (const Face& face : l.red[seat])
            tops[seat].push_back(take(face));
    }
    // The red cards are listed first and moved afterwards, since taking cards out of the stock
    // while walking its entries would disturb the walk.
    std::vector<Card*> rest;
    for (const HandEntry& entry : g.Stock().Entries()) {
        if (Red(*entry.card))
            rest.push_back(entry.card);
    }
    for (Card* card : rest) {
        g.Stock().RemoveCard(card);
        card->isUp = true;
        // Pile 0 is filled first, then pile 1, leaving room for the tops. With one top each and
        // the default limits, 25 fillers go to each pile.
        unsigned seat = g.redPiles[0]->Count() + tops[0].size() < l.redCount[0] ? 0 : 1;
        if (seat == 1 && g.redPiles[1]->Count() + tops[1].size() >= l.redCount[1]) {
            // Played already: aside with the completed piles.
            g.recyclePile->AddCard(card);
            continue;
        }
        card->isUp = false;
        g.redPiles[seat]->AddCard(card);
    }
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (Card* card : tops[seat]) {
            card->isUp = false;
            g.redPiles[seat]->AddCard(card);
        }
        if (Card* top = g.redPiles[seat]->TopCard())
            top->isUp = true;
    }
    // Every red card off the red piles was played from one: the user is
    // given them all.
    g.Seat(0).score = kRedRanks - RedPileRanks(g, 0) - RedPileRanks(g, 1);
    g.Seat(1).score = 0;
    // The flag sits on the player, so it is taken from the old dealer before DEALER changes. The
    // dealer is the seat opposite the one to move, as after a real deal.
    g.Seat(g.DEALER).ClearDealer();
    g.DEALER = (l.turn + 1) % 2;
    g.Seat(g.DEALER).SetDealer();
    g.selectedCard = nullptr;
    g.selectType = 0;
    g.selectIndex = 0;
    g.isBlocked = false;
    g.wantToPlay = false;
    g.wantBlock = false;
    g.STATUS = kStatePlaying;
    g.TURN = l.turn;
    g.DELAY = 0;
}

inline void Ticks(TestSpite& g, int n)
{
    for (int i = 0; i < n; ++i)
        g.Tick();
}

// The rules that hold after every tick. A fresh memory each call.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        int turns = 0;
        unsigned lastTurn = 99;
    };
    // The check is handed on as a copyable function object; the shared pointer lets its copies
    // count the turns together.
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestSpite&>(game);
        Memory& m = *memory;
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.STATUS != kStatePlaying && g.STATUS != kStateGameOver)
            return;
        // Seat 99 does not exist, so the first tick counts as a turn. The limit below catches a
        // game that goes round without coming to an end.
        if (g.TURN != m.lastTurn) {
            ++m.turns;
            m.lastTurn = g.TURN;
        }
        if (m.turns > 2000)
            problems.push_back("more than 2000 turns");
        std::size_t total = g.Stock().Count() + g.recyclePile->Count();
        // Red cards leave the red piles only by being played, and score then.
        const std::int32_t played = kRedRanks - RedPileRanks(g, 0) - RedPileRanks(g, 1);
        for (const auto& pile : g.centerPiles) {
            total += pile->Count();
            if (pile->Count() >= 13)
                problems.push_back("a centre pile of 13 at rest");
            for (std::size_t i = 0; i < pile->Count(); ++i) {
                const Card& card = *pile->CardAt(i);
                // The card at index i must have the rank i + 1: index 5 holds a six. A joker may
                // stand at index 2 or higher, because the ace and the two have to be real cards.
                if (card.rank != 0 ? card.rank != i + 1 : i < 2)
                    problems.push_back("a centre pile out of order");
            }
        }
        for (unsigned seat = 0; seat < 2; ++seat) {
            total += g.Seat(seat).Count() + g.redPiles[seat]->Count();
            for (const auto& pile : g.discardPiles[seat])
                total += pile->Count();
            const Hand& red = *g.redPiles[seat];
            for (std::size_t i = 0; i < red.Count(); ++i) {
                if (!Red(*red.CardAt(i)))
                    problems.push_back("a black card in a red pile");
                if (red.CardAt(i)->isUp != (i + 1 == red.Count()))
                    problems.push_back("a red pile shows a card under its top, or hides its top");
            }
            if (g.Seat(seat).Count() > 5)
                problems.push_back("a hand of more than five");
        }
        if (total != 108)
            problems.push_back("the table holds " + std::to_string(total) + " cards");
        const std::int32_t scored = g.Seat(0).score + g.Seat(1).score;
        if (g.STATUS == kStatePlaying && scored != played)
            problems.push_back("the scores " + std::to_string(scored) + " are not the red ranks played " +
                               std::to_string(played));
        // The expected total is worked out from the piles alone. If the last card leaves 13 and 12
        // opposite, 339 ranks have been played and the bonus is 50 + 25, so both scores together
        // must be 414. In a blocked game no pile is empty and the bonus stays 0.
        if (g.STATUS == kStateGameOver) {
            const bool out = g.redPiles[0]->Count() == 0 || g.redPiles[1]->Count() == 0;
            std::int32_t bonus = 0;
            for (unsigned seat = 0; seat < 2; ++seat) {
                if (g.redPiles[seat]->Count() == 0) {
                    bonus = 50;
                    for (const HandEntry& entry : g.redPiles[1 - seat]->Entries())
                        bonus += static_cast<std::int32_t>(entry.card->rank);
                }
            }
            if (scored != played + bonus)
                problems.push_back("the final scores do not add up");
            if (!out && g.handsEnded == 0)
                problems.push_back("a game over without a red pile out or a block");
        }
    };
}

} // namespace SpiteTest
