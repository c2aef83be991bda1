// Zetema on the game harness: a game whose fields the tests can reach and
// that checks every record it applies against the rules' points, a table
// with one game on it, the piles the harness must know, the rules checked
// after every tick, and a way to lay out a deal by hand.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/table/Zetema.h"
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

namespace ZetemaTest {

constexpr std::uint32_t C = kSuitClubs;
constexpr std::uint32_t D = kSuitDiamonds;
constexpr std::uint32_t H = kSuitHearts;
constexpr std::uint32_t S = kSuitSpades;

// The rules' points, written out here rather than taken from the game.
inline std::int32_t ClaimPoints(std::uint32_t rank)
{
    // Aces and fives give 15, jacks 20, queens and kings 50. Any rank not listed gives 5.
    static const std::map<std::uint32_t, std::int32_t> points{{1, 15}, {5, 15}, {11, 20}, {12, 50}, {13, 50}};
    const auto found = points.find(rank);
    return found == points.end() ? 5 : found->second;
}

// The rank is that of the assembled cards. Unlisted ranks score 100, so an assembly of sevens is
// worth 100 and one of kings 130.
inline std::int32_t AssemblyScore(std::uint32_t rank)
{
    static const std::map<std::uint32_t, std::int32_t> points{{1, 110}, {5, 110}, {11, 120}, {12, 130}, {13, 130}};
    const auto found = points.find(rank);
    return found == points.end() ? 100 : found->second;
}

// Count is the number of marriages declared at once, at most 5 because it indexes the table
// directly. Each spade marriage among them adds 10: two marriages with one in spades score 30 + 10
// = 40.
inline std::int32_t MarriageScore(std::size_t count, std::size_t spades)
{
    static const std::int32_t points[] = {0, 10, 30, 60, 100, 150};
    return points[count] + 10 * static_cast<std::int32_t>(spades);
}

} // namespace ZetemaTest

// Each override calls the real game and only watches around it, so play is the same as without the
// tests. Findings go into counters and into faults, which Rules() collects after each tick.
class TestZetema : public Zetema {
public:
    explicit TestZetema(TestSupport::GameTable& table) : Zetema(&table.statusBar, table.main.Get(), &table.renderer)
    {
    }
    // A game without windows, for tests of its rules alone.
    TestZetema() : Zetema(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::singleClickPlay;
    using CardGame::sortOrder;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Zetema::assemblyUsed;
    using Zetema::claimed;
    using Zetema::haveBid;
    using Zetema::married;
    using Zetema::rankPiles;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    Deck& Stock() { return *deck; }
    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        ++dealsStarted;
        Zetema::StartHand(newGame, fromNetwork);
    }

    void EndGame() override
    {
        ++gamesEnded;
        Zetema::EndGame();
    }

    // The base call may hand the turn on when the asked seat cannot move. The turn then differs
    // from that seat, taken modulo the number of seats, and counts as a pass.
    void SetTurn(unsigned seat, bool isLead) override
    {
        Zetema::SetTurn(seat, isLead);
        if (STATUS == kStatePlaying && TURN != seat % kSeats)
            ++passes;
    }

    // Every applied record earns exactly what the rules give it.
    void ApplyQueuedPlay(unsigned seat) override
    {
        using namespace ZetemaTest;
        Player& player = Seat(seat);
        // Without a queued record there is nothing to check, but the game still gets its call.
        if (player.MoveCount() == 0) {
            Zetema::ApplyQueuedPlay(seat);
            return;
        }
        ZetemaMove record;
        // Copied before the game runs, because applying a record can take it off the queue.
        std::memcpy(&record, player.FrontMove(), sizeof(record));
        const std::int32_t before = player.score;
        const std::size_t queued = player.MoveCount();
        const bool bidBefore = haveBid;
        const unsigned turnBefore = TURN;
        std::size_t pileBefore = 0;
        std::uint32_t rank = 0;
        // A card id means a discard and zero means a declaration. The rank stays 0 when the seat
        // does not hold the card, which later marks the record as refused.
        if (record.cardId != 0) {
            if (const Card* card = player.FindCardById(record.cardId)) {
                rank = card->rank;
                pileBefore = rankPiles[rank]->Count();
            }
        }
        // Taken beforehand because a declaration of marriages is judged by how much this pile
        // grows.
        const std::size_t marriedBefore = married->Count();
        const std::size_t spadeKingsBefore = married->CountSuit(kSuitSpades);

        Zetema::ApplyQueuedPlay(seat);

        // Whether the record was applied is read from its effects. A discard counts when the card
        // was in the hand and has left it. A declaration counts when the queue got shorter and the
        // bid was newly made, the turn moved on or play ended.
        const std::int32_t gained = player.score - before;
        // A declaration whose marriages took the last cards passes the turn.
        const bool applied = record.cardId != 0
                                 ? rank != 0 && !player.FindCardById(record.cardId)
                                 : player.MoveCount() < queued &&
                                       ((haveBid && !bidBefore) || TURN != turnBefore || STATUS != kStatePlaying);
        std::int32_t expected = 0;
        // A refused record keeps an expected gain of 0, so any points given for it are reported as
        // well.
        if (!applied) {
            ++refused;
        } else if (record.cardId != 0) {
            ++discards;
            // The pile was one card short, so this discard completes the rank and earns its claim.
            // Any other discard earns nothing.
            if (pileBefore == kCardsOfRank - 1) {
                expected = ClaimPoints(rank);
                ++claims;
            }
        } else {
            ++declared[record.combination];
            switch (record.combination) {
            case kSequence:
                expected = 20;
                break;
            case kFlush:
                expected = 30;
                break;
            case kFlushSequence:
                expected = 50;
                break;
            case kAssembly:
                // For an assembly the record's value is the rank. For marriages, handled in the
                // default branch, it is their number.
                expected = AssemblyScore(record.value);
                break;
            default: {
                // Each marriage adds a queen and a king, so four more cards make two pairs. The
                // spade count includes both cards of a pair and is halved in the same way.
                const std::size_t pairs = (married->Count() - marriedBefore) / 2;
                const std::size_t spades = (married->CountSuit(kSuitSpades) - spadeKingsBefore) / 2;
                if (pairs != record.value)
                    faults.push_back("a declaration of " + std::to_string(record.value) + " marriages took " +
                                     std::to_string(pairs));
                expected = MarriageScore(pairs, spades);
                break;
            }
            }
        }
        // Only noted here, as text. Rules() passes it on as a problem at the next tick.
        if (gained != expected)
            faults.push_back("seat " + std::to_string(seat) + " gained " + std::to_string(gained) + " for a record worth " +
                             std::to_string(expected));
    }

    // Names and plain pointers for the harness; the game still owns the piles. Rank piles are
    // numbered from 1, and slot 0 is not listed.
    std::vector<TestSupport::Pile> Piles() const
    {
        std::vector<TestSupport::Pile> piles;
        for (std::uint32_t rank = 1; rank <= 13; ++rank)
            piles.push_back({"pile " + std::to_string(rank), rankPiles[rank].get()});
        piles.push_back({"claimed", claimed.get()});
        piles.push_back({"married", married.get()});
        return piles;
    }
    // The harness hands over a plain CardGame, and the cast is valid only when that game is a
    // TestZetema.
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestZetema&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    // Applied declarations counted by combination; refused ones go into refused alone.
    std::map<std::uint32_t, int> declared;
    // This count and gamesEnded run on through Table::Restart, while the other tallies go back to
    // zero there.
    int dealsStarted = 0;
    int gamesEnded = 0;
    int passes = 0;
    int discards = 0;
    int claims = 0;
    int refused = 0;
};

namespace ZetemaTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
// Tables of one test share one AutoAnswer: every answerer alive on the
// thread sees each dialog.
struct Table : TableGameTests::AnsweredTable<TestZetema> {
    explicit Table(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr, bool shown = false,
                   int width = 800, int height = 560)
        : AnsweredTable(shared, width, height, shown)
    {
        // Seating needs the game and the scratch folder, which the base class has already made by
        // this point.
        TableGameTests::SeatGame(*game, folder, position, kNames, 4);
    }
    // A new game on this table, for the next case of a test.
    void Restart(unsigned seed)
    {
        // The game starts first and the tallies are cleared afterwards, so nothing counted during
        // the start leaks into the next case. The same seed is meant to bring the same deal again.
        game->StartOnlineGame(seed, true);
        game->faults.clear();
        game->declared.clear();
        game->passes = game->discards = game->claims = game->refused = 0;
        answers.Forget();
    }
};

using TableGameTests::NoNewGame;

// The rules that hold after every tick, and the scores that never fall.
inline TestSupport::GameDriver::Check Rules()
{
    // Held through a shared pointer, so copies of the check compare against the same remembered
    // scores. They begin at zero.
    auto last = std::make_shared<std::array<std::int32_t, 4>>();
    return [last](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestZetema&>(game);
        // Collected before the state is looked at, so a wrong score is reported even when the
        // checks below are skipped.
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        const GameState state = g.STATUS;
        // In other states the cards may be on their way between piles, and the rules below need
        // not hold.
        if (state != kStatePlaying && state != kStateHandOver && state != kStateGameOver)
            return;
        // Scores return to zero with a new game. Resetting the remembered ones here keeps that
        // from being reported as a fall.
        if (g.GAME == 1 && g.Stock().Count() == 41)
            last->fill(0);
        std::size_t held = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const Player& player = g.Seat(seat);
            const std::string s = std::to_string(seat);
            if (player.score < (*last)[seat])
                problems.push_back("seat " + s + "'s score fell");
            (*last)[seat] = player.score;
            // A hand holds five cards, or six between a draw and the discard. It may shrink below
            // five only once the stock is empty.
            if (player.Count() > 6)
                problems.push_back("seat " + s + " holds " + std::to_string(player.Count()) + " cards");
            if (g.Stock().Count() > 0 && player.Count() < 5)
                problems.push_back("seat " + s + " holds fewer than five cards while the stock lasts");
            for (const HandEntry& entry : player.Entries()) {
                // Only the cards of the user's own seat lie face up; every other hand stays
                // hidden.
                if (entry.card->isUp != (seat == g.POSITION))
                    problems.push_back("a card of seat " + s + " lies the wrong way up");
            }
            held += player.Count();
        }
        for (const HandEntry& entry : g.Stock().Entries()) {
            if (entry.card->isUp)
                problems.push_back("a face-up card in the stock");
        }
        for (std::uint32_t rank = 1; rank <= 13; ++rank) {
            // A fifth card completes a rank and the whole set moves to the claimed cards. A pile
            // therefore never rests above four, and the claimed cards hold either none or all five
            // of a rank.
            const BaseHand& pile = *g.rankPiles[rank];
            if (pile.Count() > 4)
                problems.push_back("pile " + std::to_string(rank) + " holds " + std::to_string(pile.Count()));
            if (pile.CountRank(rank) != pile.Count())
                problems.push_back("a card of another rank on pile " + std::to_string(rank));
            for (const HandEntry& entry : pile.Entries()) {
                if (!entry.card->isUp || entry.card->raised)
                    problems.push_back("a card on pile " + std::to_string(rank) + " is face down or raised");
            }
            const std::size_t out = g.claimed->CountRank(rank);
            if (out != 0 && out != 5)
                problems.push_back(std::to_string(out) + " claimed cards of rank " + std::to_string(rank));
        }
        // The loop counts from clubs to spades and relies on the four suit constants following one
        // another.
        for (std::uint32_t suit = C; suit <= S; ++suit) {
            std::size_t queens = 0;
            std::size_t kings = 0;
            for (const HandEntry& entry : g.married->Entries()) {
                // Whatever is not a queen counts as a king, so a stray card of another rank would
                // also upset the balance.
                if (entry.card->suit == suit)
                    ++(entry.card->rank == 12 ? queens : kings);
            }
            if (queens != kings)
                problems.push_back("married queens and kings of suit " + std::to_string(suit) + " differ");
        }
        if (g.GAME > 8)
            problems.push_back("deal " + std::to_string(g.GAME));
        // A seat without cards must be passed over, or the game would wait for a move that cannot
        // come.
        if (state == kStatePlaying && g.Seat(g.TURN).Count() == 0)
            problems.push_back("the seat to move holds no card");
        if (state != kStatePlaying && held > 0)
            problems.push_back("a deal over with cards in hand");
    };
}

// Rank comes first here, while the search of the stock takes the suit first.
struct Face {
    std::uint32_t rank;
    std::uint32_t suit;
};

// Lays out a deal by hand: the seats' hands and the piles hold these cards
// (a pile's in the order given), the stock `stock` of the others (all of
// them when negative), and whatever is left lies among the claimed cards.
inline void Rig(TestZetema& g, const std::array<std::vector<Face>, 4>& hands, const std::vector<Face>& piles = {},
                int stock = -1)
{
    for (unsigned seat = 0; seat < 4; ++seat) {
        // Each call without a named card takes one away, and the loop ends when the hand has none
        // left to give.
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
    }
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        g.rankPiles[rank]->Clear();
    g.claimed->Clear();
    g.married->Clear();
    // Hands and piles are emptied first, and from here on the stock is the source of every card
    // laid out.
    g.Stock().Clear();
    // Taking a card removes it from the stock, so asking for the same face again finds its next
    // copy. Once the copies run out, the test stops with a message.
    auto take = [&g](const Face& face) {
        Card* card = g.Stock().FindCard(face.suit, face.rank);
        REQUIRE_MESSAGE(card, "no more cards of rank " << face.rank << " and suit " << face.suit);
        g.Stock().RemoveCard(card);
        return card;
    };
    for (unsigned seat = 0; seat < 4; ++seat) {
        for (const Face& face : hands[seat]) {
            Card* card = take(face);
            // Set here because Rules() expects the user's cards face up and all others face down.
            card->isUp = seat == g.POSITION;
            g.Seat(seat).AddCard(card);
        }
    }
    for (const Face& face : piles) {
        Card* card = take(face);
        card->isUp = true;
        g.rankPiles[face.rank]->AddCard(card);
    }
    // With a stock of 3, cards move over until three are left. They need not come in full sets of
    // five, so Rules() may complain about the claimed cards of such a layout.
    while (stock >= 0 && g.Stock().Count() > static_cast<std::size_t>(stock))
        g.claimed->AddCard(g.Stock().RemoveCard(nullptr));
}

// The seat's turn, as it stands after its draw.
inline void TurnTo(TestZetema& g, unsigned seat)
{
    // The fields are set directly and SetTurn is not called, so the seat draws no card and no pass
    // is counted. Clearing the delay lets the next tick act, and clearing the bid allows a
    // declaration.
    g.STATUS = kStatePlaying;
    g.TURN = seat;
    g.DELAY = 0;
    g.haveBid = false;
}

// Sorted, so a test can compare hands without depending on the order in which cards arrived.
inline std::vector<std::uint32_t> Ranks(const BaseHand& hand)
{
    std::vector<std::uint32_t> ranks;
    for (const HandEntry& entry : hand.Entries())
        ranks.push_back(entry.card->rank);
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// All four scores in one text, such as 20,0,0,5, so a failed comparison shows every seat at once.
inline std::string Scores(TestZetema& g)
{
    std::ostringstream out;
    for (unsigned seat = 0; seat < 4; ++seat)
        out << (seat ? "," : "") << g.Seat(seat).score;
    return out.str();
}

inline void Ticks(TestZetema& g, int n)
{
    for (int i = 0; i < n; ++i)
        g.Tick();
}

// A discard record of the seat's card, as a program queues or sends it.
inline MoveRecord Discard(unsigned seat, std::uint32_t cardId)
{
    // Zeroed first, so the fields not set here hold no leftover bytes.
    MoveRecord record{};
    record.cardId = cardId;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    return record;
}

inline ZetemaMove Declaration(unsigned seat, std::uint32_t combination, std::uint8_t value)
{
    // The card id stays zero, which is what tells a declaration from a discard. The value is a
    // rank for an assembly and a count for marriages.
    ZetemaMove record{};
    record.combination = combination;
    record.seat = static_cast<std::uint8_t>(seat);
    record.value = value;
    return record;
}

} // namespace ZetemaTest
