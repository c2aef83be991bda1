// Durok on the game harness: a game whose fields the tests can reach and
// that checks every move it applies against the rules written out here, a
// table with one game on it, the piles the harness must know, the rules
// checked after every tick, and a way to lay out a hand by hand.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "games/table/Durok.h"
#include "support/GameHarness.h"
#include "support/TableGameTests.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace DurokTest {

constexpr std::uint32_t C = kSuitClubs;
constexpr std::uint32_t D = kSuitDiamonds;
constexpr std::uint32_t H = kSuitHearts;
constexpr std::uint32_t S = kSuitSpades;

struct Face {
    std::uint32_t rank;
    std::uint32_t suit;
};

// The rules as the tests read them, written out apart from the game's.
inline bool Beats(const Card& cover, const Card& sent, const Card* trump)
{
    if (cover.suit == sent.suit)
        return cover.rank > sent.rank;
    return trump && cover.suit == trump->suit;
}

inline std::int32_t Points(const Card& card, const Card* trump)
{
    return static_cast<std::int32_t>(card.rank) + (trump && card.suit == trump->suit ? 5 : 0);
}

// One card, a pair and one, or two pairs and one.
inline bool IsSendShape(const std::vector<const Card*>& cards)
{
    std::map<std::uint32_t, int> ranks;
    for (const Card* card : cards)
        ++ranks[card->rank];
    int pairs = 0;
    for (const auto& r : ranks)
        pairs += r.second / 2;
    return (cards.size() == 1) || (cards.size() == 3 && pairs == 1) || (cards.size() == 5 && pairs == 2);
}

} // namespace DurokTest

class TestDurok : public Durok {
public:
    explicit TestDurok(TestSupport::GameTable& table) : Durok(&table.statusBar, table.main.Get(), &table.renderer) {}
    TestDurok() : Durok(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::sortOrder;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Durok::coverPiles;
    using Durok::isSend;
    using Durok::notCovered;
    using Durok::outOfPlay;
    using Durok::sentPiles;
    using Durok::trumpCard;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    Deck& Stock() { return *deck; }
    LwLibrary::LwAppWindows& App() { return app; }

    void EndGame() override
    {
        ++gamesEnded;
        Durok::EndGame();
    }

    // A deal may come at any time: the host starts a new game while this
    // one is still playing its hand.
    void StartHand(bool newGame, bool fromNetwork) override
    {
        ++dealsStarted;
        Durok::StartHand(newGame, fromNetwork);
    }

    // Every applied move as the rules have it: a send of the sender's own
    // cards in the shape the rules allow, a cover that beats its sent card.
    void ApplyQueuedPlay(unsigned seat) override
    {
        using namespace DurokTest;
        Player& player = Seat(seat);
        if (player.MoveCount() == 0) {
            Durok::ApplyQueuedPlay(seat);
            return;
        }
        DurokMove record;
        std::memcpy(&record, player.FrontMove(), sizeof(record));
        const std::size_t queued = player.MoveCount();
        const std::size_t held = player.Count();
        // A refused send leaves the piles as they were, and a cover may
        // already lie on them.
        const std::size_t sentBefore = sentPiles[0]->Count();
        const bool wasSend = isSend;
        const GameState stateBefore = STATUS;
        std::vector<const Card*> named;
        if (record.isSend) {
            for (std::size_t i = 0; i < record.count && i < 5; ++i) {
                if (const Card* card = player.FindCardById(record.cardIds[i]))
                    named.push_back(card);
            }
        }
        const Card* sentCard = record.pile < 5 ? sentPiles[record.pile]->TopCard() : nullptr;
        const Card* coverCard = record.pile < 5 && !record.isSend && record.count == 1
                                    ? player.FindCardById(record.cardIds[record.pile])
                                    : nullptr;

        Durok::ApplyQueuedPlay(seat);

        // A send is followed by the draw-up, which may give back as many.
        const bool changed = record.isSend ? sentPiles[0]->Count() > sentBefore : held != player.Count();
        const bool applied = player.MoveCount() < queued && (changed || STATUS != stateBefore);
        if (!applied) {
            ++refused;
            std::ostringstream why;
            why << "refused seat " << seat << " send " << int(record.isSend) << " count " << int(record.count)
                << " pile " << int(record.pile) << " state " << STATUS << " isSend " << isSend << " turn " << TURN;
            refusals.push_back(why.str());
            return;
        }
        if (record.isSend) {
            ++sends;
            if (!wasSend)
                faults.push_back("a send applied while covering");
            if (named.size() != record.count || !IsSendShape(named))
                faults.push_back("a send of " + std::to_string(named.size()) + " cards out of shape");
            for (std::size_t i = 0; i < named.size(); ++i) {
                if (sentPiles[i]->TopCard() != named[i])
                    faults.push_back("sent pile " + std::to_string(i) + " holds another card than the record names");
            }
            sendSizes[record.count]++;
        } else if (record.count == 1) {
            ++covers;
            if (!coverCard || !sentCard || !Beats(*coverCard, *sentCard, trumpCard))
                faults.push_back("a cover that does not beat its card");
            if (coverPiles[record.pile]->TopCard() != coverCard || coverPiles[record.pile]->Count() != 1)
                faults.push_back("a cover that did not land alone on its pile");
        } else {
            ++ends;
        }
    }

    std::vector<TestSupport::Pile> Piles() const
    {
        std::vector<TestSupport::Pile> piles;
        for (std::size_t k = 0; k < kPiles; ++k) {
            piles.push_back({"sent " + std::to_string(k), sentPiles[k].get()});
            piles.push_back({"cover " + std::to_string(k), coverPiles[k].get()});
        }
        piles.push_back({"out of play", outOfPlay.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestDurok&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    std::vector<std::string> refusals;
    std::map<std::size_t, int> sendSizes;
    int gamesEnded = 0;
    int dealsStarted = 0;
    int sends = 0;
    int covers = 0;
    int ends = 0;
    int refused = 0;
};

namespace DurokTest {

// A table with one game: the user at `position`, the computer at the other
// seat acting at once, no card sound, data and hall of fame in a scratch
// folder. Tables of one test share one AutoAnswer.
inline const wchar_t* const kNames[2] = {L"Card Shark", L"Boris"};

struct Table : TableGameTests::AnsweredTable<TestDurok> {
    explicit Table(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr, bool shown = false)
        : AnsweredTable(shared, 800, 600, shown)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 2);
    }
};

using TableGameTests::NoNewGame;

inline bool GameDone(TestDurok& g)
{
    return g.gamesEnded == 1 && g.STATUS == kStateIdle;
}

// The rules that hold after every tick of a hand.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        const Card* trump = nullptr;
        bool wasOver = false;
        int deals = 0;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestDurok&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        const GameState state = g.STATUS;
        const bool playing = state == kStatePlaying || state == kStateTrickComplete;
        const bool over = state == kStateHandOver || state == kStateGameOver;
        // A new deal since the last tick: its own trump card, its own end.
        if (memory->deals != g.dealsStarted) {
            memory->deals = g.dealsStarted;
            memory->trump = nullptr;
            memory->wasOver = false;
        }
        if (!playing && !over) {
            memory->trump = nullptr;
            memory->wasOver = false;
            return;
        }
        const Card* trump = g.trumpCard;
        if (!trump)
            problems.push_back("no trump card in a hand");
        if (memory->trump && memory->trump != trump)
            problems.push_back("the trump card changed in the hand");
        memory->trump = trump;

        // The stock face down but for the trump card at its bottom.
        for (std::size_t i = 0; i < g.Stock().Count(); ++i) {
            const Card* card = g.Stock().CardAt(i);
            if (card->isUp != (card == trump) || (card == trump && i != 0))
                problems.push_back("the stock shows a card other than the trump card at its bottom");
        }
        for (unsigned seat = 0; seat < 2; ++seat) {
            for (const HandEntry& entry : g.Seat(seat).Entries()) {
                if (entry.card->isUp != (seat == g.POSITION))
                    problems.push_back("a card of seat " + std::to_string(seat) + " lies the wrong way up");
            }
        }
        std::size_t sent = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            const BaseHand& s = *g.sentPiles[k];
            const BaseHand& c = *g.coverPiles[k];
            if (s.Count() > 1 || c.Count() > 1)
                problems.push_back("pile " + std::to_string(k) + " holds more than one card");
            if (s.Count() == 1 && sent++ != k)
                problems.push_back("the sent piles are not filled from the first");
            if (c.Count() == 1 && (s.Count() == 0 || !Beats(*c.TopCard(), *s.TopCard(), trump)))
                problems.push_back("cover " + std::to_string(k) + " does not beat a sent card");
            if (g.IsMarked(k) && (state != kStateTrickComplete || s.Count() == 0 || c.Count() > 0))
                problems.push_back("a marker on pile " + std::to_string(k) + " out of place");
            if (state == kStateTrickComplete && s.Count() == 1 && c.Count() == 0 && !g.IsMarked(k))
                problems.push_back("an uncovered pile " + std::to_string(k) + " without its marker");
        }
        if (g.GetOutOfPlay().Count() % 2 != 0)
            problems.push_back("an odd number of cards out of play");
        if (state == kStatePlaying && g.isSend && sent != 0)
            problems.push_back("cards on the table at a send");
        if (playing && !g.isSend && sent == 0)
            problems.push_back("a cover without sent cards");
        if (state == kStatePlaying && g.isSend && g.Stock().Count() > 0 &&
            (g.Seat(0).Count() < 5 || g.Seat(1).Count() < 5))
            problems.push_back("a hand not drawn up while the stock lasts");
        if (playing) {
            if (g.Seat(0).score != 0 || g.Seat(1).score != 0)
                problems.push_back("a score during the hand");
        } else if (!memory->wasOver) {
            // The winner, out of cards with the stock gone, holds the points
            // of what is left: the other hand and the sent cards.
            const unsigned winner = g.Seat(0).Count() == 0 ? 0 : 1;
            std::int32_t points = 0;
            for (unsigned seat = 0; seat < 2; ++seat) {
                for (const HandEntry& entry : g.Seat(seat).Entries())
                    points += Points(*entry.card, trump);
            }
            for (std::size_t k = 0; k < 5; ++k) {
                if (const Card* card = g.sentPiles[k]->TopCard())
                    points += Points(*card, trump);
            }
            if (g.Stock().Count() != 0 || g.Seat(winner).Count() != 0)
                problems.push_back("a hand over with cards to play");
            if (g.Seat(winner).score != points || g.Seat(1 - winner).score != 0)
                problems.push_back("scores " + std::to_string(g.Seat(0).score) + "," +
                                   std::to_string(g.Seat(1).score) + " where the winner makes " +
                                   std::to_string(points));
        }
        memory->wasOver = over;
    };
}

// Lays out a hand by hand: the seats hold these cards, sent pile k the
// k-th of `sent`, the trump card is the given face at the stock's bottom,
// the stock holds `stock` cards (the trump card among them while it is
// above 0), and the rest lies out of play (a restore takes an even number
// there only: choose the stock so). Turn and mode as given.
inline void Rig(TestDurok& g, const std::vector<Face>& local, const std::vector<Face>& other, Face trump, int stock,
                const std::vector<Face>& sent = {}, unsigned turn = 0, bool isSend = true)
{
    if (g.STATUS == kStateIdle) {
        g.StartOnlineGame(1, true);
    }
    for (unsigned seat = 0; seat < 2; ++seat) {
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
        while (g.Seat(seat).MoveCount() > 0)
            g.Seat(seat).PopMove();
        g.Seat(seat).score = 0;
    }
    for (std::size_t k = 0; k < 5; ++k) {
        g.sentPiles[k]->Clear();
        g.coverPiles[k]->Clear();
        g.notCovered[k] = false;
    }
    g.outOfPlay->Clear();
    g.Stock().Clear();
    auto take = [&g](const Face& face) {
        Card* card = g.Stock().FindCard(face.suit, face.rank);
        REQUIRE_MESSAGE(card, "no card of rank " << face.rank << " and suit " << face.suit);
        g.Stock().RemoveCard(card);
        return card;
    };
    Card* trumpCard = take(trump);
    const unsigned otherSeat = (g.POSITION + 1) % 2;
    for (const Face& face : local) {
        Card* card = take(face);
        card->isUp = true;
        g.Seat(g.POSITION).AddCard(card);
    }
    for (const Face& face : other)
        g.Seat(otherSeat).AddCard(take(face));
    for (std::size_t k = 0; k < sent.size(); ++k) {
        Card* card = take(sent[k]);
        card->isUp = true;
        g.sentPiles[k]->AddCard(card);
    }
    // The rest: the stock's top part, the trump card under it, the rest out.
    std::vector<Card*> rest;
    while (Card* card = g.Stock().RemoveCard(nullptr))
        rest.push_back(card);
    trumpCard->isUp = true;
    g.trumpCard = trumpCard;
    if (stock > 0) {
        g.Stock().AddCard(trumpCard);
        for (int i = 1; i < stock; ++i) {
            REQUIRE(!rest.empty());
            g.Stock().AddCard(rest.back());
            rest.pop_back();
        }
    } else {
        g.outOfPlay->AddCard(trumpCard);
    }
    for (Card* card : rest) {
        card->isUp = true;
        g.outOfPlay->AddCard(card);
    }
    for (const HandEntry& entry : g.outOfPlay->Entries())
        entry.card->isUp = true;
    g.STATUS = kStatePlaying;
    g.TURN = turn;
    g.DELAY = 0;
    g.isSend = isSend;
}

inline Card* Find(BaseHand& hand, std::uint32_t rank, std::uint32_t suit)
{
    return hand.FindCard(suit, rank);
}

inline void Ticks(TestDurok& g, int n)
{
    for (int i = 0; i < n; ++i)
        g.Tick();
}

inline DurokMove Send(unsigned seat, const std::vector<std::uint32_t>& ids, int count = -1)
{
    DurokMove record{};
    for (std::size_t i = 0; i < ids.size() && i < 5; ++i)
        record.cardIds[i] = ids[i];
    record.count = static_cast<std::uint8_t>(count < 0 ? ids.size() : static_cast<std::size_t>(count));
    record.isSend = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    return record;
}

inline DurokMove Cover(unsigned seat, std::uint32_t id, unsigned pile)
{
    DurokMove record{};
    record.count = 1;
    record.pile = static_cast<std::uint8_t>(pile);
    record.cardIds[pile % 5] = id;
    record.seat = static_cast<std::uint8_t>(seat);
    return record;
}

inline DurokMove EndCover(unsigned seat)
{
    DurokMove record{};
    record.seat = static_cast<std::uint8_t>(seat);
    return record;
}

inline std::vector<std::uint8_t> Bytes(const DurokMove& record, std::size_t length = 24)
{
    std::vector<std::uint8_t> out(std::max<std::size_t>(length, 24));
    std::memcpy(out.data(), &record, 24);
    out.resize(length);
    return out;
}

// Everything a game must have back after a restore, and two games that
// played alike must agree on.
inline std::string Details(TestDurok& g)
{
    using TestSupport::SortedIds;
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " send " << g.isSend << " trump " << (g.trumpCard ? g.trumpCard->id : 0) << " | stock "
        << SortedIds(g.Stock());
    for (unsigned seat = 0; seat < 2; ++seat)
        out << " | seat " << seat << " score " << g.Seat(seat).score << " [" << SortedIds(g.Seat(seat)) << "] moves "
            << g.Seat(seat).MoveCount();
    for (std::size_t k = 0; k < 5; ++k)
        out << " | " << k << " " << SortedIds(*g.sentPiles[k]) << "/" << SortedIds(*g.coverPiles[k])
            << (g.IsMarked(k) ? "*" : "");
    out << " | out " << SortedIds(*g.outOfPlay);
    return out.str();
}

} // namespace DurokTest
