// War on the game harness: a table with one game on it, the piles the
// harness must know, the game's own checks after every tick, a simulated
// user who clicks like a person (several quick clicks, takes a moment to
// take), and ways to lay out a deal by hand.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/table/War.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace WarTest {

// One War game on its own table: the computer in the seat after the user's,
// computer seats act at once, no sound, data and hall of fame in a scratch
// folder. Tables of one test share one AutoAnswer: every answerer alive
// on the thread sees each dialog, and the innermost one would answer it
// once for each of them.
struct WarTable {
    explicit WarTable(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr)
        : own(shared ? nullptr : std::make_unique<TestSupport::AutoAnswer>()), answers(shared ? *shared : *own),
          game(&table.statusBar, table.main.Get(), &table.renderer)
    {
        game.SetComputerDelay(0);
        game.SetSoundEnabled(false);
        game.SetDataDirectory(folder.Path().c_str());
        game.SetHallOfFameDirectory(folder.Path().c_str());
        game.SetPlayer(0, L"Alice", position != 0);
        game.SetPlayer(1, L"Bob", position != 1);
        game.SetPosition(position);
    }

    TestSupport::GameTable table;
    TestSupport::TempFolder folder;
    std::unique_ptr<TestSupport::AutoAnswer> own;
    TestSupport::AutoAnswer& answers;
    War game;
};

inline TestSupport::GameDriver::PileList Piles()
{
    return [](CardGame& g) {
        auto& w = static_cast<War&>(g);
        return std::vector<TestSupport::Pile>{{"current 0", &w.GetCurrent(0)},
                                              {"current 1", &w.GetCurrent(1)},
                                              {"discards 0", &w.GetDiscards(0)},
                                              {"discards 1", &w.GetDiscards(1)}};
    };
}

inline const Card* Top(const BaseHand& hand)
{
    return hand.TopCard();
}

inline bool Higher(const War& w, unsigned seat, unsigned other)
{
    const Card* a = Top(w.GetCurrent(seat));
    const Card* b = Top(w.GetCurrent(other));
    return a && b && a->rank > b->rank;
}

// What the rules promise after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& g, std::vector<std::string>& problems) {
        auto& w = static_cast<War&>(g);
        const GameState state = w.GetState();
        if (state != kStatePlaying && state != kStateGameOver)
            return;
        for (unsigned seat = 0; seat < 2; ++seat) {
            const std::string s = std::to_string(seat);
            for (const BaseHand* hand : {static_cast<const BaseHand*>(w.GetSeat(seat)),
                                         static_cast<const BaseHand*>(&w.GetDiscards(seat))}) {
                for (const HandEntry& entry : hand->Entries()) {
                    if (entry.card->isUp)
                        problems.push_back("a face-up card in a stack or won pile of seat " + s);
                }
            }
            if (w.GetNeedCards(seat) > w.GetWarCards() + 1)
                problems.push_back("seat " + s + " owes " + std::to_string(w.GetNeedCards(seat)));
            const std::int32_t expected =
                w.IsFullGame() ? 0 : static_cast<std::int32_t>(10 * w.GetDiscards(seat).Count());
            if (w.GetSeat(seat)->score != expected)
                problems.push_back("seat " + s + " scores " + std::to_string(w.GetSeat(seat)->score) +
                                   " for its won cards");
            if (w.GetNeedCards(seat) == 0 && w.GetCurrent(seat).Count() > 0 && !Top(w.GetCurrent(seat))->isUp)
                problems.push_back("seat " + s + " fights with a face-down card");
        }
        if (state == kStatePlaying && w.GetNeedCards(0) == 0 && w.GetNeedCards(1) == 0) {
            const Card* a = Top(w.GetCurrent(0));
            const Card* b = Top(w.GetCurrent(1));
            if (!a || !b)
                problems.push_back("nothing owed but a current pile is empty");
            else if (a->rank == b->rank)
                problems.push_back("equal cards and no war");
        }
    };
}

// A person at the table: puts down up to maxClicks cards a tick while the
// seat owes some, and takes a won battle at once or a little later.
struct User {
    explicit User(unsigned seed, unsigned maxClicks = 3, unsigned takeOdds = 2)
        : rng(seed), maxClicks(maxClicks), takeOdds(takeOdds)
    {
    }

    void operator()(War& w)
    {
        if (w.GetState() != kStatePlaying || w.IsBusy())
            return;
        const unsigned me = w.GetPosition();
        const unsigned other = w.GetOpponent();
        if (w.GetNeedCards(me) > 0) {
            const unsigned n = rng() % (maxClicks + 1);
            for (unsigned i = 0; i < n; ++i) {
                w.OnCardClicked(w.GetSeat(me)->TopCard());
                ++clicks;
            }
            return;
        }
        if (w.GetNeedCards(other) == 0 && Higher(w, me, other) && rng() % takeOdds == 0) {
            w.TryTakeCards();
            ++takes;
        }
    }

    std::mt19937 rng;
    unsigned maxClicks;
    unsigned takeOdds;
    int clicks = 0;
    int takes = 0;
};

// Ticks with the user acting before every tick, until done (true), a
// problem, or the cap (false).
inline bool Play(TestSupport::GameDriver& driver, User& user, const std::function<bool(War&)>& done, int maxTicks)
{
    auto& w = static_cast<War&>(driver.Game());
    for (int i = 0; i < maxTicks; ++i) {
        if (done(w))
            return true;
        user(w);
        if (!driver.Step())
            return false;
    }
    return done(w);
}

inline std::string Ids(const BaseHand& hand, bool faces)
{
    std::ostringstream out;
    for (const HandEntry& entry : hand.Entries())
        out << entry.card->id << (faces && entry.card->isUp ? "u" : "") << ",";
    return out.str();
}

// Everything two programs at one table must agree on, the order of every
// pile included.
inline std::string State(const War& w)
{
    std::ostringstream out;
    out << "state " << w.GetState() << " cards " << w.GetWarCards() << " full " << w.IsFullGame();
    for (unsigned seat = 0; seat < 2; ++seat) {
        out << " | seat " << seat << " score " << w.GetSeat(seat)->score << " owes " << w.GetNeedCards(seat)
            << " hand " << Ids(*w.GetSeat(seat), true) << " current " << Ids(w.GetCurrent(seat), true)
            << " won " << Ids(w.GetDiscards(seat), true);
    }
    return out.str();
}

// Lays out a deal by hand: each seat's stack holds cards of these ranks,
// the first to be played first; every other card goes back to the deck,
// where the rules never look.
inline void Rig(War& w, const std::vector<std::uint32_t>& seat0, const std::vector<std::uint32_t>& seat1)
{
    std::vector<Card*> pool;
    for (unsigned seat = 0; seat < 2; ++seat) {
        while (Card* card = w.GetSeat(seat)->RemoveCard(nullptr))
            pool.push_back(card);
    }
    while (Card* card = w.GetDeck()->RemoveCard(nullptr))
        pool.push_back(card);
    auto deal = [&](unsigned seat, const std::vector<std::uint32_t>& ranks) {
        for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank) {
            auto found = std::find_if(pool.begin(), pool.end(), [&](Card* c) { return c->rank == *rank; });
            REQUIRE(found != pool.end());
            (*found)->isUp = false;
            w.GetSeat(seat)->AddCard(*found);
            pool.erase(found);
        }
    };
    deal(0, seat0);
    deal(1, seat1);
    for (Card* card : pool)
        w.GetDeck()->AddCard(card);
}

// A two-byte options block, as the host would send it.
inline bool SetOptions(War& w, std::uint8_t warCards, bool fullGame)
{
    const std::uint8_t block[2] = {warCards, static_cast<std::uint8_t>(fullGame ? 1 : 0)};
    return w.ApplyRemoteOptions(block, 2);
}

inline MoveRecord Record(unsigned seat, std::uint32_t cardId, std::uint8_t kind = kMovePlay)
{
    MoveRecord record{};
    record.cardId = cardId;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kind;
    return record;
}

inline void Ticks(War& w, int n)
{
    for (int i = 0; i < n; ++i)
        w.Tick();
}

} // namespace WarTest
