// German Whist on the game harness: a game whose fields the tests can
// reach, which checks every draw from the stock and every computer card as
// it happens, the rules checked after every tick, and a table with the user
// at a seat and a computer player at the other.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/GermanWhist.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class TestGermanWhist : public TestSupport::Exposed<GermanWhist> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using GermanWhist::ChooseDuckSuit;
    using GermanWhist::ChooseLosingCard;
    using GermanWhist::duckSuit;
    using GermanWhist::LeadCardOfSuit;
    using GermanWhist::LeadForTopCard;
    using GermanWhist::opponent;
    using GermanWhist::showTop;
    using GermanWhist::tableHands;
    using GermanWhist::taken;
    using GermanWhist::trumpSuit;
    using GermanWhist::WinTopCard;

    Deck& Stock() { return *deck; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        GermanWhist::StartHand(newGame, fromNetwork);
        ++handsStarted;
        tricksThisHand = 0;
        showTopAtDeal = showTop;
        lastTrumpCard = deck->FirstCard();
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        if (card && seat < 2)
            CheckComputerCard(seat, *card);
        played.push_back(card ? card->id : 0);
        GermanWhist::PlayCard(seat, card);
    }

    void EndTrick() override
    {
        // What the stock gives, worked out here before the trick closes.
        const std::size_t stock = deck->Count();
        Card* top = stock > 0 ? deck->CardAt(stock - 1) : nullptr;
        Card* next = stock > 1 ? deck->CardAt(stock - 2) : nullptr;
        const unsigned winner = WinnerOnTable();
        const std::array<std::int32_t, 2> scores{seats[0]->score, seats[1]->score};
        const std::array<std::uint32_t, 2> tricks{seats[0]->tricks, seats[1]->tricks};
        GermanWhist::EndTrick();
        ++tricksClosed;
        ++tricksThisHand;
        const std::string at = "trick " + std::to_string(tricksThisHand) + ": ";
        if (winner > 1) {
            faults.push_back(at + "closed without two cards on the table");
            return;
        }
        const unsigned loser = 1 - winner;
        if (stock > 0) {
            if (stock != 28 - 2 * static_cast<std::size_t>(tricksThisHand))
                faults.push_back(at + "the stock held " + std::to_string(stock) + " cards");
            if (seats[winner]->FindCardById(top->id) != top || seats[loser]->FindCardById(next->id) != next)
                faults.push_back(at + "the winner did not draw the top card and the loser the next");
            if (tricks != std::array<std::uint32_t, 2>{seats[0]->tricks, seats[1]->tricks})
                faults.push_back(at + "a trick counted while the stock lasted");
            // The loser of the thirteenth trick takes the trump card.
            if (tricksThisHand == 13 && (deck->Count() != 0 || (lastTrumpCard && next != lastTrumpCard)))
                faults.push_back(at + "the trump card was not the stock's last card");
            if (tricksThisHand == 13 && next && (next->suit != trumpSuit || (loser != POSITION && next->isUp)))
                faults.push_back(at + "the trump card is not of the trump suit or shows in the other hand");
        } else {
            if (seats[winner]->tricks != tricks[winner] + 1 || seats[loser]->tricks != tricks[loser])
                faults.push_back(at + "the winner's tricks did not grow by one");
            if (!seats[winner]->ShowsTricks())
                faults.push_back(at + "the winner's label does not show his tricks");
        }
        if (tricksThisHand == 26) {
            const std::int32_t gainWinner = seats[0]->tricks > seats[1]->tricks ? 0 : 1;
            const std::int32_t diff = static_cast<std::int32_t>(seats[gainWinner]->tricks) -
                                      static_cast<std::int32_t>(seats[1 - gainWinner]->tricks);
            const std::int32_t gained0 = seats[0]->score - scores[0];
            const std::int32_t gained1 = seats[1]->score - scores[1];
            const std::int32_t gained = gainWinner == 0 ? gained0 : gained1;
            const std::int32_t other = gainWinner == 0 ? gained1 : gained0;
            if (seats[0]->tricks + seats[1]->tricks != 13 || gained != diff || other != 0 || gained < 1 ||
                gained > 13)
                faults.push_back(at + "the deal scored " + std::to_string(gained0) + "/" + std::to_string(gained1) +
                                 " for " + std::to_string(seats[0]->tricks) + "/" +
                                 std::to_string(seats[1]->tricks) + " tricks");
            dealGains.push_back(gained);
        }
    }

    void EndGame() override
    {
        ++gamesEnded;
        GermanWhist::EndGame();
    }

    // The higher trump on the table, else the higher card of the led suit: 2 with no full trick.
    unsigned WinnerOnTable() const
    {
        const Card* lead = tracker.leadCard;
        if (!lead || tableHands[0]->Count() != 1 || tableHands[1]->Count() != 1)
            return 2;
        const unsigned leader = tableHands[0]->FirstCard() == lead ? 0 : 1;
        const Card* follow = tableHands[1 - leader]->FirstCard();
        const bool beats = (follow->suit == trumpSuit && lead->suit != trumpSuit) ||
                           (follow->suit == lead->suit && follow->rank > lead->rank);
        return beats ? 1 - leader : leader;
    }

    // While the stock lasts the computer player keeps its trumps and cards
    // above nine rather than winning with them, unless it must, or it wins
    // the shown top card with a card below it.
    void CheckComputerCard(unsigned seat, const Card& card)
    {
        if (deck->Count() == 0 || tracker.playedCount != 1 || !tracker.BeatsWinner(&card))
            return;
        if (!tracker.IsTrump(&card) && card.rank <= 9)
            return;
        const Card* top = deck->PeekTopCard();
        if (showTop && top && tracker.CompareCards(top, &card))
            return;
        for (const HandEntry& entry : seats[seat]->Entries()) {
            if (tracker.IsLegalPlay(entry.card, *seats[seat]) && !tracker.BeatsWinner(entry.card)) {
                faults.push_back("seat " + std::to_string(seat) + " won a trick of the first phase with a high card");
                return;
            }
        }
    }

    std::vector<TestSupport::Pile> Piles()
    {
        return {{"table 0", tableHands[0].get()}, {"table 1", tableHands[1].get()}, {"taken", taken.get()}};
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestGermanWhist&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    std::vector<std::int32_t> dealGains;
    const Card* lastTrumpCard = nullptr;
    int handsStarted = 0;
    int tricksClosed = 0;
    int tricksThisHand = 0;
    int gamesEnded = 0;
    bool showTopAtDeal = false;
};

namespace GermanWhistTest {

inline const wchar_t* const kNames[2] = {L"Card Shark", L"Gretel"};

// A table with one game: the user at `position`, the computer player at the
// other seat acting at once, no card sound, data and hall of fame in a
// scratch folder, the option as given.
struct Table : TestSupport::OneGameTable<TestGermanWhist> {
    explicit Table(unsigned position = 0, bool showTop = false, bool shown = false)
        : OneGameTable(kNames, 2, position, shown, 800, 560, true,
                       [showTop](TestGermanWhist& g) { g.showTop = showTop; })
    {
    }
};

using TestSupport::NoNewGame;

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        int hand = -1;
        std::array<std::uint32_t, 2> voids{}; // per seat, suits it showed out of while the stock was gone
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestGermanWhist&>(game);
        Memory& m = *memory;
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.handsStarted == 0 || !g.IsGameInProgress())
            return;
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        if (!g.lastTrumpCard && g.Stock().Count() > 0)
            g.lastTrumpCard = g.Stock().CardAt(0); // a restored deal
        // Every state the game passes through is one a restore accepts. At
        // an online table the other program's card for the next trick can
        // come before this one has closed the trick: it waits in its seat's
        // queue, which no restore (always offline) holds. Such records are
        // set aside for the check and put back as they were.
        std::vector<std::pair<unsigned, std::vector<std::array<std::uint8_t, 64>>>> early;
        if (g.GetConnection()) {
            for (unsigned seat = 0; seat < 2; ++seat) {
                Player& player = g.Seat(seat);
                const std::size_t kept = g.KeptRecords(seat);
                if (seat == g.POSITION || player.isComputer || g.IsReachableQueue(seat) ||
                    player.MoveCount() <= kept)
                    continue;
                std::vector<std::array<std::uint8_t, 64>> queue(player.MoveCount());
                for (std::size_t i = 0; i < queue.size(); ++i)
                    std::memcpy(queue[i].data(), player.MoveAt(i), 64);
                for (std::size_t i = kept; i < queue.size(); ++i) {
                    if (player.MoveAt(i)[offsetof(MoveRecord, seat)] != seat)
                        problems.push_back("seat " + std::to_string(seat) + " has a record of another seat queued");
                }
                while (player.MoveCount() > 0)
                    player.PopMove();
                for (std::size_t i = 0; i < kept; ++i)
                    player.QueueMove(queue[i].data(), 64);
                early.emplace_back(seat, std::move(queue));
            }
        }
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

        Deck& stock = g.Stock();
        // The stock's faces: the trump card at its bottom always, the top
        // card only with the option of this deal.
        for (std::size_t i = 0; i < stock.Count(); ++i) {
            const bool up = i == 0 || (i + 1 == stock.Count() && g.showTopAtDeal);
            if (stock.CardAt(i)->isUp != up) {
                problems.push_back("stock card " + std::to_string(i) + " of " + std::to_string(stock.Count()) +
                                   (up ? " is face down" : " is face up"));
                break;
            }
        }
        if (g.IsShowTop() != g.showTopAtDeal)
            problems.push_back("the option changed during a deal");
        if (stock.Count() > 0 && stock.CardAt(0)->suit != g.tracker.trumpSuit)
            problems.push_back("the stock's bottom card is not of the trump suit");
        if (stock.Count() > 0 && (g.Seat(0).tricks != 0 || g.Seat(1).tricks != 0))
            problems.push_back("tricks counted while the stock lasts");
        for (unsigned seat = 0; seat < 2; ++seat) {
            Player& player = g.Seat(seat);
            if (player.ShowsTricks() != (player.tricks > 0))
                problems.push_back("seat " + std::to_string(seat) + "'s label shows tricks wrongly");
            if (player.Count() + g.tableHands[seat]->Count() > 13)
                problems.push_back("seat " + std::to_string(seat) + " holds too many cards");
            if (seat != g.POSITION && player.force != kForceBacks)
                problems.push_back("the other seat's cards may show");
        }
        // Follow suit, as seen from outside.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 2; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card || card == lead)
                    continue;
                if (card->suit != lead->suit && g.Seat(seat).CountSuit(lead->suit) > 0)
                    problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                if (stock.Count() == 0) {
                    if ((m.voids[seat] >> card->suit) & 1)
                        problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                    if (card->suit != lead->suit)
                        m.voids[seat] |= 1u << lead->suit;
                }
            }
        }
        if (g.GAME > 8)
            problems.push_back("a ninth deal");
    };
}

} // namespace GermanWhistTest
