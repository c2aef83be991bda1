// Tablanette on the game harness: a game whose fields the tests can reach
// and that recomputes the points of every move it applies from the rules,
// a table with one game on it, the places the harness must know, the rules
// checked after every tick, and a way to lay out a table by hand.
#pragma once

#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "games/table/Tablanette.h"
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

namespace TablanetteTest {

// Referees Tablanette while tests play it. TestTablanette takes a snapshot before each queued
// record and each EndTrick, lets the real game act, then works out scores and taken cards on its
// own with Count and Points and stores any difference in faults. The check made by Rules empties
// faults on every tick and adds its own tests of the whole table, remembering the tick before to
// spot deals, redeals and combinations. Rig sets up a position directly, Flags names piles for a
// move, and Details writes the state out for comparison.
constexpr std::uint32_t C = kSuitClubs;
constexpr std::uint32_t D = kSuitDiamonds;
constexpr std::uint32_t H = kSuitHearts;
constexpr std::uint32_t S = kSuitSpades;
constexpr std::uint32_t J = 11;
constexpr std::uint32_t Q = 12;
constexpr std::uint32_t K = 13;
constexpr std::uint32_t A = 14;

// The rules' counts and points, written out here rather than taken from the game.
inline std::int32_t Count(const Card& card)
{
    // The count is not the rank for the court cards: queen and king count one more than their
    // rank, and the ace, rank 14, counts 1. The jack's 0 lets it go through Counts without adding
    // anything.
    switch (card.rank) {
    case J:
        return 0;
    case Q:
        return 13;
    case K:
        return 14;
    case A:
        return 1;
    default:
        return static_cast<std::int32_t>(card.rank);
    }
}

// A whole pack gives 22: the twenty cards from ten to ace give 1 each, and the ten of diamonds and
// jack of clubs one more each. Rules relies on that total at the end of a hand.
inline std::int32_t Points(const Card& card)
{
    if (card.rank == 10 && card.suit == D)
        return 2;
    if (card.rank == J && card.suit == C)
        return 2;
    return card.rank >= 10 ? 1 : 0;
}

inline std::int32_t Points(const std::vector<const Card*>& cards)
{
    std::int32_t sum = 0;
    for (const Card* card : cards)
        sum += Points(*card);
    return sum;
}

// Needed only where a move empties the table, by a jack or a sweep; an ordinary capture scores
// Points alone.
inline std::int32_t Counts(const std::vector<const Card*>& cards)
{
    std::int32_t sum = 0;
    for (const Card* card : cards)
        sum += Count(*card);
    return sum;
}

// The pointers are borrowed from the hand's entries, so they still name the same cards after a
// move has carried them elsewhere.
inline std::vector<const Card*> CardsOf(const BaseHand& hand)
{
    std::vector<const Card*> cards;
    for (const HandEntry& entry : hand.Entries())
        cards.push_back(entry.card);
    return cards;
}

} // namespace TablanetteTest

// Wraps the moves of the real game with a before-and-after comparison. A play can be verified in
// two stages: when its record is applied, and again in EndTrick if the card waited in playedCard.
class TestTablanette : public Tablanette {
public:
    explicit TestTablanette(TestSupport::GameTable& table)
        : Tablanette(&table.statusBar, table.main.Get(), &table.renderer)
    {
    }
    // Without any window, as the mutation test makes games.
    TestTablanette() : Tablanette(nullptr, nullptr, nullptr) {}

    using CardGame::busy;
    using CardGame::DEALER;
    using CardGame::DELAY;
    using CardGame::GAME;
    using CardGame::POSITION;
    using CardGame::random;
    using CardGame::sortOrder;
    using CardGame::STATUS;
    using CardGame::TURN;
    using Tablanette::combinedPile;
    using Tablanette::lastCapturer;
    using Tablanette::overflow;
    using Tablanette::piles;
    using Tablanette::playedCard;
    using Tablanette::taken;
    using Tablanette::untaken;

    Player& Seat(unsigned seat) { return *seats[seat]; }
    Deck& Stock() { return *deck; }
    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        // Rules compares this number with the one it saw last, which shows a new deal even when no
        // tick fell between two hands.
        ++handsStarted;
        if (newGame)
            handScores = {0, 0};
        Tablanette::StartHand(newGame, fromNetwork);
    }

    void EndGame() override
    {
        ++gamesEnded;
        Tablanette::EndGame();
    }

    // Every applied move earns exactly what the rules give it.
    void ApplyQueuedPlay(unsigned seat) override
    {
        Player& player = Seat(seat);
        // With no record there is nothing to copy or verify, but the game still gets its call.
        if (player.MoveCount() == 0) {
            Tablanette::ApplyQueuedPlay(seat);
            return;
        }
        // The record is copied because the game takes it off the queue while applying it, and it
        // is still needed afterwards.
        TablanetteMove record;
        std::memcpy(&record, player.FrontMove(), sizeof(record));
        // The card must be looked up now, while it is still in the hand. A combination plays no
        // card, so it gets null.
        const Before before = Take(seat, record.kind == TablanetteMove::kPlay ? player.FindCardById(record.cardId)
                                                                               : nullptr,
                                   record.piles);
        const std::size_t queued = player.MoveCount();
        // Legality depends on the hands and piles as they stand, so it has to be asked before the
        // game changes them.
        const bool legal = IsLegalRecord(seat, record);
        Tablanette::ApplyQueuedPlay(seat);
        // A refused record must leave the queue just as an applied one does.
        if (player.MoveCount() == queued) {
            faults.push_back("a record stayed queued");
            return;
        }
        if (!legal) {
            // A refused record may change neither score nor taken cards, which is what a null card
            // makes Verify expect.
            ++refused;
            Verify(before, nullptr);
            return;
        }
        if (record.kind == TablanetteMove::kCombine) {
            ++combines;
            // The range test comes first, since combinedPile equal to kPiles would index past the
            // piles.
            if (combinedPile >= kPiles || piles[combinedPile]->value != record.value)
                faults.push_back("a combination of " + std::to_string(record.value) + " made no such pile");
            Verify(before, nullptr);
            return;
        }
        // The opponent's card waits in playedCard; the local one took at once.
        Verify(before, STATUS == kStateTrickComplete ? nullptr : before.card);
    }

    // Settles the play that ApplyQueuedPlay left waiting. Its record is gone from the queue by
    // now, so the selected piles stand in for the record's flags, and the card is read from
    // playedCard before the game moves it away.
    void EndTrick() override
    {
        Tablanette::PileFlags flags{};
        for (std::size_t i = 0; i < kPiles; ++i)
            flags[i] = piles[i]->IsSelected() ? 1 : 0;
        const Before before = Take(TURN, playedCard->FirstCard(), flags.data());
        Tablanette::EndTrick();
        Verify(before, before.card);
    }

    // The pointers belong to the game, so the list must not outlive it.
    std::vector<TestSupport::Pile> Places() const
    {
        std::vector<TestSupport::Pile> places;
        for (std::size_t i = 0; i < kPiles; ++i)
            places.push_back({"pile " + std::to_string(i), piles[i].get()});
        places.push_back({"played", playedCard.get()});
        places.push_back({"overflow", overflow.get()});
        places.push_back({"taken 0", taken[0].get()});
        places.push_back({"taken 1", taken[1].get()});
        places.push_back({"untaken", untaken.get()});
        return places;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        // The cast holds only for a driver whose games are TestTablanette objects.
        return [](CardGame& game) { return static_cast<TestTablanette&>(game).Places(); };
    }

    std::array<std::int32_t, 2> Scores() const { return {seats[0]->score, seats[1]->score}; }

    // Differences found while the game acts wait here until the next Rules check reports and
    // clears them.
    std::vector<std::string> faults;
    int handsStarted = 0;
    int gamesEnded = 0;
    int plays = 0;
    int jacks = 0;
    // Captures by a card other than a jack that leave nothing on the table; a jack that clears it
    // is counted in jacks alone.
    int sweeps = 0;
    int trails = 0;
    int beyond = 0;
    int combines = 0;
    int refused = 0;
    int majorities = 0;
    std::array<std::int32_t, 2> handScores{};

private:
    // The state just before a move. table holds every card lying out, the overflow included, while
    // takenByPlay holds those in flagged piles only; last is 2 while nobody has captured.
    struct Before {
        unsigned seat;
        const Card* card;
        std::array<bool, kPiles> flagged;
        std::array<std::int32_t, 2> score;
        std::array<std::uint32_t, 2> tricks;
        std::vector<const Card*> table;
        std::vector<const Card*> takenByPlay;
        bool anyFlag;
        bool trail;
        bool clears;
        std::uint32_t last;
    };

    Before Take(unsigned seat, const Card* card, const std::uint8_t* flags) const
    {
        using namespace TablanetteTest;
        Before b{};
        b.seat = seat;
        b.card = card;
        b.score = Scores();
        b.tricks = {seats[0]->tricks, seats[1]->tricks};
        b.last = lastCapturer;
        // Piles are flagged but overflow cards cannot be, so a capture clears the table only if
        // overflow is empty and each pile with cards is flagged.
        b.clears = overflow->Count() == 0;
        for (std::size_t i = 0; i < kPiles; ++i) {
            b.flagged[i] = flags[i] != 0;
            b.anyFlag = b.anyFlag || b.flagged[i];
            for (const Card* c : CardsOf(*piles[i])) {
                b.table.push_back(c);
                if (b.flagged[i])
                    b.takenByPlay.push_back(c);
            }
            if (!b.flagged[i] && piles[i]->Count() > 0)
                b.clears = false;
        }
        for (const Card* c : CardsOf(*overflow))
            b.table.push_back(c);
        std::size_t flaggedCount = 0;
        std::size_t flaggedEmpty = 0;
        for (std::size_t i = 0; i < kPiles; ++i) {
            flaggedCount += b.flagged[i] ? 1 : 0;
            flaggedEmpty += b.flagged[i] && piles[i]->Count() == 0 ? 1 : 0;
        }
        // A single flag on an empty place means the card is laid there. A flag on a filled pile
        // means a capture, and no flag at all sends the card beyond the places.
        b.trail = flaggedCount == 1 && flaggedEmpty == 1;
        return b;
    }

    // The points the rules give for the card played (null: none was), and
    // for the end of the hand when this move ended it.
    void Verify(const Before& b, const Card* card)
    {
        using namespace TablanetteTest;
        // Expectations start from the snapshot and are built up from the move alone; the game's
        // new numbers are read only in the comparison at the end.
        std::array<std::int32_t, 2> expected = b.score;
        std::array<std::uint32_t, 2> tricks = b.tricks;
        std::vector<const Card*> left = b.table;
        std::uint32_t last = b.last;
        if (card) {
            ++plays;
            const unsigned s = b.seat;
            if (card->rank == J) {
                ++jacks;
                // A jack takes everything, overflow included. With a five and a king out, the jack
                // of hearts earns 1 for the king, 1 for itself and 5 + 14 for the counts, 21 in
                // all, and adds three cards.
                expected[s] += Points(b.table) + Points(*card) + Counts(b.table);
                tricks[s] += static_cast<std::uint32_t>(b.table.size() + 1);
                // A jack played to an empty table goes to its player's taken cards but captures
                // nothing, so the last capturer stays the same.
                if (!b.table.empty())
                    last = s;
                left.clear();
            } else if (!b.anyFlag || b.trail) {
                ++(b.trail ? trails : beyond);
                left.push_back(card);
            } else {
                expected[s] += Points(b.takenByPlay) + Points(*card);
                if (b.clears) {
                    ++sweeps;
                    // A sweep adds the counts of the cards taken and of the card played. The ten
                    // of diamonds sweeping a four and a six earns 2 points plus 4 + 6 + 10, so 22.
                    expected[s] += Counts(b.table) + Count(*card);
                }
                tricks[s] += static_cast<std::uint32_t>(b.takenByPlay.size() + 1);
                last = s;
                // What remains matters only if this move ends the hand, when it goes to the last
                // capturer.
                left.erase(std::remove_if(left.begin(), left.end(),
                                          [&](const Card* c) {
                                              return std::find(b.takenByPlay.begin(), b.takenByPlay.end(), c) !=
                                                     b.takenByPlay.end();
                                          }),
                           left.end());
            }
        }
        if (STATUS == kStateHandOver) {
            // This move's own capture counts here, as last was updated above. If nobody captured
            // in the whole hand, last is still 2 and the leftovers score for no one.
            if (last < 2) {
                expected[last] += Points(left);
                tricks[last] += static_cast<std::uint32_t>(left.size());
            }
            // The leftovers are added before the majority is decided, so they can tip it. 27 cards
            // against 25 give 3 points; 26 each give none.
            if (tricks[0] != tricks[1]) {
                expected[tricks[0] > tricks[1] ? 0 : 1] += 3;
                ++majorities;
            }
        }
        for (unsigned seat = 0; seat < 2; ++seat) {
            if (seats[seat]->score != expected[seat])
                faults.push_back("seat " + std::to_string(seat) + " scored " +
                                 std::to_string(seats[seat]->score - b.score[seat]) + " where the rules give " +
                                 std::to_string(expected[seat] - b.score[seat]));
            if (seats[seat]->tricks != tricks[seat])
                faults.push_back("seat " + std::to_string(seat) + " holds " + std::to_string(seats[seat]->tricks) +
                                 " cards taken where the rules give " + std::to_string(tricks[seat]));
        }
    }
};

namespace TablanetteTest {

inline const wchar_t* const kNames[2] = {L"Card Shark", L"Alfred"};

// A table with one game: the user at `position`, the computer at the other
// seat acting at once, no card sound, data and hall of fame in a scratch
// folder. Tables of one test share one AutoAnswer.
struct Table : TableGameTests::AnsweredTable<TestTablanette> {
    // SeatGame works on the game and folder of the base, which are ready by the time this body
    // runs.
    explicit Table(unsigned position = 0, TestSupport::AutoAnswer* shared = nullptr, bool shown = false)
        : AnsweredTable(shared, 800, 560, shown)
    {
        TableGameTests::SeatGame(*game, folder, position, kNames, 2);
    }
};

using TableGameTests::NoNewGame;

// A card of the pack by its face: a pack holds each once.
inline std::uint32_t FaceOf(const Card& card)
{
    // Suit values stay below 8, so no two faces share a number: rank 10 with suit value 1 gives
    // 81.
    return card.baseRank * 8 + card.baseSuit;
}

// The rules that hold after every tick. A fresh memory each call.
inline TestSupport::GameDriver::Check Rules()
{
    // What one tick has to know of the tick before it. It is held by a shared pointer so that
    // copies of the returned check go on using the same memory.
    struct Memory {
        std::array<std::int32_t, 2> last{};
        std::size_t stock = 0;
        int redeals = 0;
        int lastDeals = 0;
        bool inHand = false;
        bool fromStart = false; // the hand was seen from its deal (not restored in it)
        int handsStarted = 0;
        // The combination on the table at the last tick (its faces), and the
        // play it waits for: the hand, the cards not yet played, the seat to move.
        std::vector<std::uint32_t> combined;
        unsigned combinedHand = 0;
        std::size_t combinedUnplayed = 0;
        unsigned combinedTurn = 0;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestTablanette&>(game);
        Memory& m = *memory;
        // Faults are passed on before the state is looked at, so one found as the game leaves play
        // is still reported.
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        const GameState state = g.STATUS;
        const bool inHand = state == kStatePlaying || state == kStateTrickComplete;
        if (!inHand && state != kStateHandOver && state != kStateGameOver)
            return;
        const std::size_t stock = g.Stock().Count();
        // A deal may come at any time: the other program may start a new game.
        const bool dealt = g.handsStarted != m.handsStarted;
        m.handsStarted = g.handsStarted;
        if (dealt)
            m.combined.clear();
        // The second condition catches a deal that follows another hand without a tick outside
        // play in between.
        if (inHand && (!m.inHand || dealt)) {
            // A fresh hand: four each, four on the first places, 40 in the stock.
            if (g.GAME == 1)
                m.last = {0, 0};
            m.redeals = m.lastDeals = 0;
            m.stock = stock;
            // 52 cards less four for each seat and four on the table leave 40. A hand restored
            // later in its course fails this test and is excused from the redeal count.
            m.fromStart = stock == 40 && g.Seat(0).Count() + g.Seat(1).Count() == 8;
        }
        // A redeal gives each seat four cards, so the stock falls by exactly 8: 40, 32, 24, 16, 8,
        // 0. That makes five redeals, of which the one reaching 0 is the last deal.
        if (inHand && stock + 8 == m.stock) {
            ++m.redeals;
            if (stock == 0) {
                ++m.lastDeals;
                if (g.App().GetResString(11706) != std::wstring(L"Last Deal"))
                    problems.push_back("no \"Last Deal\" text");
            }
        } else if (inHand && stock != m.stock) {
            problems.push_back("the stock went from " + std::to_string(m.stock) + " to " + std::to_string(stock));
        }
        m.stock = stock;
        // m.inHand still tells of the previous tick, so these totals are checked once, on the
        // first tick after the hand ends.
        if (state == kStateHandOver && m.inHand) {
            if (m.fromStart && (m.redeals != 5 || m.lastDeals != 1))
                problems.push_back("a hand of " + std::to_string(m.redeals) + " redeals and " +
                                   std::to_string(m.lastDeals) + " last deals");
            std::int32_t cardPoints = 0;
            for (unsigned seat = 0; seat < 2; ++seat)
                cardPoints += Points(CardsOf(*g.taken[seat]));
            // Cards nobody took may carry points, so the total of 22 is required only when untaken
            // is empty.
            if (g.untaken->Count() == 0 && cardPoints != 22)
                problems.push_back("the cards of a hand gave " + std::to_string(cardPoints) + " points");
            if (g.Seat(0).tricks + g.Seat(1).tricks + g.untaken->Count() != 52)
                problems.push_back("not all 52 cards were played out");
        }
        m.inHand = inHand;

        for (unsigned seat = 0; seat < 2; ++seat) {
            const Player& player = g.Seat(seat);
            const std::string s = std::to_string(seat);
            if (player.score < m.last[seat])
                problems.push_back("seat " + s + "'s score fell");
            m.last[seat] = player.score;
            if (player.Count() > 4)
                problems.push_back("seat " + s + " holds " + std::to_string(player.Count()) + " cards");
            if (player.tricks != g.taken[seat]->Count())
                problems.push_back("seat " + s + "'s count of taken cards differs from its cards");
        }
        std::size_t onTable = 0;
        for (std::size_t i = 0; i < 12; ++i) {
            const SelectableHand& pile = *g.piles[i];
            onTable += pile.Count();
            if (pile.Count() == 0) {
                // An empty place must count 0, and any other place holds one card with that card's
                // own count. Only the pile named by combinedPile may hold several.
                if (pile.value != 0)
                    problems.push_back("empty pile " + std::to_string(i) + " counts " + std::to_string(pile.value));
                continue;
            }
            if (i == g.combinedPile)
                continue;
            if (pile.Count() != 1 || pile.value != Count(*pile.FirstCard()))
                problems.push_back("pile " + std::to_string(i) + " of " + std::to_string(pile.Count()) +
                                   " cards counts " + std::to_string(pile.value));
        }
        // tricks stands for the taken piles here, since the two were found equal, or reported,
        // just above.
        const std::size_t total = stock + g.Seat(0).Count() + g.Seat(1).Count() + onTable + g.playedCard->Count() +
                                  g.overflow->Count() + g.Seat(0).tricks + g.Seat(1).tricks + g.untaken->Count();
        if (total != 52)
            problems.push_back(std::to_string(total) + " cards in all");
        // A combination waits for the play of its turn (a person may take his
        // time, a remote one's play may still be on its way); that play takes
        // it, so its cards lie with the mover's taken cards once a card went.
        const std::size_t unplayed = stock + g.Seat(0).Count() + g.Seat(1).Count() + g.playedCard->Count();
        // A redeal only moves cards from stock to hands and a waiting card still counts as
        // unplayed, so this sum changes only when a play is finished. By then the seat that
        // combined must have taken each of those cards.
        if (!m.combined.empty() && g.GAME == m.combinedHand && unplayed != m.combinedUnplayed) {
            const BaseHand& took = *g.taken[m.combinedTurn];
            for (std::uint32_t face : m.combined) {
                const auto& entries = took.Entries();
                if (std::none_of(entries.begin(), entries.end(),
                                 [face](const HandEntry& e) { return FaceOf(*e.card) == face; })) {
                    problems.push_back("a combined pile left over from a turn");
                    break;
                }
            }
        }
        // The memory is rebuilt on each tick, so a combination that has been taken is not looked
        // for again.
        m.combined.clear();
        if (g.combinedPile < 12) {
            if (!inHand)
                problems.push_back("a combined pile left over from a hand");
            else if (g.piles[g.combinedPile]->Count() < 2)
                problems.push_back("a combined pile of " + std::to_string(g.piles[g.combinedPile]->Count()) +
                                   " cards");
            for (const HandEntry& entry : g.piles[g.combinedPile]->Entries())
                m.combined.push_back(FaceOf(*entry.card));
            m.combinedHand = g.GAME;
            m.combinedUnplayed = unplayed;
            m.combinedTurn = g.TURN;
        }
        // The two must go together: one card in playedCard while the state is kStateTrickComplete,
        // none in any other state.
        if ((state == kStateTrickComplete) != (g.playedCard->Count() == 1) || g.playedCard->Count() > 1)
            problems.push_back("playedCard holds " + std::to_string(g.playedCard->Count()) + " in state " +
                               std::to_string(state));
        if (state == kStateTrickComplete && g.TURN != g.GetOpponentSeat())
            problems.push_back("the user's card waits in playedCard");
        if (g.GAME > 4)
            problems.push_back("hand " + std::to_string(g.GAME));
    };
}

struct Face {
    std::uint32_t rank;
    std::uint32_t suit;
};

// Lays out a table by hand: the seats' hands, the piles (index, cards; a
// single card counts itself), the stock of `stock` cards, and whatever is
// left lies among the untaken cards, or among those `leftTo` took (then
// the last taker, its points scored). The seat to move is `turn`, and it
// leads the deal.
inline void Rig(TestTablanette& g, const std::array<std::vector<Face>, 2>& hands,
                const std::vector<std::pair<std::size_t, std::vector<Face>>>& piles, std::size_t stock = 0,
                unsigned turn = 0, unsigned leftTo = 2)
{
    // A Rules check that has already watched the hand can take the jump in stock and scores for a
    // fault, so start a fresh one after rigging. GAME and the seats' queued moves are not set
    // here.
    for (unsigned seat = 0; seat < 2; ++seat) {
        while (g.Seat(seat).RemoveCard(nullptr)) {
        }
        g.Seat(seat).tricks = 0;
        g.Seat(seat).score = 0;
        g.taken[seat]->Clear();
    }
    for (auto& pile : g.piles)
        pile->Clear();
    g.playedCard->Clear();
    g.overflow->Clear();
    g.untaken->Clear();
    // Clearing the stock brings the whole pack back into it, so it comes after the hands and piles
    // have been emptied.
    g.Stock().Clear();
    auto take = [&g](const Face& face) {
        // FindCard wants the suit first, the other way round from Face. Each card found leaves the
        // stock, so asking for the same face twice stops the test.
        Card* card = g.Stock().FindCard(face.suit, face.rank);
        REQUIRE_MESSAGE(card, "no more cards of rank " << face.rank << " and suit " << face.suit);
        g.Stock().RemoveCard(card);
        card->isUp = true;
        return card;
    };
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (const Face& face : hands[seat])
            g.Seat(seat).AddCard(take(face));
    }
    for (const auto& pile : piles) {
        SelectableHand& place = *g.piles[pile.first];
        std::int32_t value = 0;
        for (const Face& face : pile.second) {
            Card* card = take(face);
            value += TablanetteTest::Count(*card);
            place.AddCard(card);
        }
        // The sum matters for a place given several cards: a three and a queen count 16.
        place.value = value;
    }
    g.lastCapturer = 2;
    // Runs after the named cards have been taken, so only the rest is shared out. If fewer than
    // `stock` cards remain, the stock simply keeps them all.
    while (g.Stock().Count() > stock) {
        Card* card = g.Stock().RemoveCard(nullptr);
        if (leftTo < 2) {
            g.taken[leftTo]->AddCard(card);
            // The seat's count and score grow with each card, so they agree with its taken pile as
            // Rules demands. The 3 points for the majority are not added.
            ++g.Seat(leftTo).tricks;
            g.Seat(leftTo).score += TablanetteTest::Points(*card);
            g.lastCapturer = leftTo;
        } else {
            g.untaken->AddCard(card);
        }
    }
    // The old dealer's mark must go before DEALER changes, or it would stay on the wrong seat.
    // With seat 0 to move, seat 1 becomes dealer.
    g.Seat(g.DEALER).ClearDealer();
    g.DEALER = (turn + 1) % 2;
    g.Seat(g.DEALER).SetDealer();
    // One past the last index, 11, meaning that no pile is combined.
    g.combinedPile = 12;
    g.STATUS = kStatePlaying;
    g.TURN = turn;
    g.DELAY = 0;
}

inline void Ticks(TestTablanette& g, int n)
{
    for (int i = 0; i < n; ++i)
        g.Tick();
}

// Indexes must be below 12. An empty list describes a card played beyond the places, and the index
// of one empty pile describes a card laid there.
inline Tablanette::PileFlags Flags(std::initializer_list<std::size_t> indexes)
{
    Tablanette::PileFlags flags{};
    for (std::size_t i : indexes)
        flags[i] = 1;
    return flags;
}

// Takes rank before suit, as Face does, and swaps them for FindCard.
inline Card* Find(BaseHand& hand, std::uint32_t rank, std::uint32_t suit)
{
    return hand.FindCard(suit, rank);
}

inline bool GameDone(TestTablanette& g)
{
    // Exactly one game must have ended; the count is never reset here, so a second ending makes
    // this false.
    return g.gamesEnded == 1 && g.STATUS == kStateIdle;
}

// Everything a game must have back after a restore, and two games that
// played alike must agree on.
inline std::string Details(TestTablanette& g)
{
    using TestSupport::SortedIds;
    std::ostringstream out;
    // The test's own counters are left out, because a restored game is a new object in which they
    // start from zero.
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " last " << g.lastCapturer << " combined " << g.combinedPile << " | stock "
        << SortedIds(g.Stock());
    for (unsigned seat = 0; seat < 2; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " taken " << g.Seat(seat).tricks << " ["
            << SortedIds(g.Seat(seat)) << "] moves " << g.Seat(seat).MoveCount() << " won ["
            << SortedIds(*g.taken[seat]) << "]";
    }
    for (std::size_t i = 0; i < 12; ++i) {
        // A star marks a selected pile, so a play waiting for EndTrick is compared along with the
        // piles it will take.
        out << " | " << i << (g.piles[i]->IsSelected() ? "*" : "") << " " << g.piles[i]->value << " ["
            << SortedIds(*g.piles[i]) << "]";
    }
    out << " | played [" << SortedIds(*g.playedCard) << "] beyond [" << SortedIds(*g.overflow) << "] untaken ["
        << SortedIds(*g.untaken) << "]";
    return out.str();
}

} // namespace TablanetteTest
