// Klabberjass on the game harness: a game whose fields the tests can reach,
// which checks every card played and every deal's result as it happens, the
// rules checked after every tick, and a table with the user at a seat and a
// computer player at the other.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/Jass.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"
#include "support/TrickTable.h"

#include <doctest/doctest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TestJass : public TestSupport::Exposed<Jass> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using Jass::bella;
    using Jass::bidRound;
    using Jass::EvaluateSequences;
    using Jass::FillHandPoints;
    using Jass::handPoints;
    using Jass::lastBid;
    using Jass::maker;
    using Jass::makeSuit;
    using Jass::schmeiss;
    using Jass::ScoreSequences;
    using Jass::seqSuit;
    using Jass::seqTop;
    using Jass::sequence;
    using Jass::SetCardPoints;
    using Jass::SetMaker;
    using Jass::SetPlayOrder;
    using Jass::tableHands;
    using Jass::taken;
    using Jass::trickPoints;
    using Jass::trumpHand;

    Deck& Stock() { return *deck; }

    // What one deal came to.
    struct Deal {
        unsigned maker = kSeats;
        std::array<std::uint32_t, 2> points{};
        std::array<std::int32_t, 2> gained{};
        std::int32_t runs = 0;
        std::int32_t bella = 0;
        std::int32_t cardPoints = 0; // of the closed tricks' cards
    };

    void StartHand(bool newGame, bool fromNetwork) override
    {
        Jass::StartHand(newGame, fromNetwork);
        ++handsStarted;
        runs = -1;
        bellaPoints = 0;
        for (unsigned seat = 0; seat < 2; ++seat)
            scoresAtDeal[seat] = seats[seat]->score;
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        if (card && seat < 2) {
            if (!IsLegalPlay(seat, *card))
                faults.push_back("seat " + std::to_string(seat) + " played a card the rules refuse");
            // Before the first card the seats' points are their runs alone.
            if (runs < 0)
                runs = static_cast<std::int32_t>(seats[0]->tricks + seats[1]->tricks);
        }
        played.push_back(card ? card->id : 0);
        const std::uint32_t before = seat < 2 ? seats[seat]->tricks : 0;
        Jass::PlayCard(seat, card);
        if (seat < 2)
            bellaPoints += static_cast<std::int32_t>(seats[seat]->tricks - before);
    }

    void EndHand() override
    {
        Deal deal;
        deal.maker = maker;
        for (unsigned seat = 0; seat < 2; ++seat)
            deal.points[seat] = seats[seat]->tricks;
        deal.runs = runs < 0 ? 0 : runs;
        deal.bella = bellaPoints;
        for (const HandEntry& entry : taken->Entries())
            deal.cardPoints += entry.card->points;
        const std::array<std::int32_t, 2> before{seats[0]->score, seats[1]->score};
        // A restored deal started before this run: its scores at the deal are unknown.
        const bool known = handsStarted > 0 && scoresAtDeal[0] == before[0] && scoresAtDeal[1] == before[1];
        Jass::EndHand();
        // The next deal, dealt inside, leaves the scores alone.
        for (unsigned seat = 0; seat < 2; ++seat)
            deal.gained[seat] = seats[seat]->score - before[seat];
        if (known)
            deals.push_back(deal);
    }

    void Tick() override
    {
        ++ticks;
        Jass::Tick();
    }

    void EndGame() override
    {
        ++gamesEnded;
        Jass::EndGame();
    }

    std::vector<TestSupport::Pile> Piles()
    {
        return {{"trick 0", tableHands[0].get()},
                {"trick 1", tableHands[1].get()},
                {"taken", taken.get()},
                {"turned up", trumpHand.get()}};
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestJass&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    std::vector<Deal> deals;
    std::array<std::int32_t, 2> scoresAtDeal{};
    std::int32_t runs = -1;
    std::int32_t bellaPoints = 0;
    int handsStarted = 0;
    int gamesEnded = 0;
    int ticks = 0;
};

namespace JassTest {

inline const wchar_t* const kNames[2] = {L"Card Shark", L"Klaas"};

// Cards by their printed face: rank A K Q J T 9 8 7, suit C D H S.
inline std::string BaseName(const Card* card)
{
    if (!card)
        return "none";
    static const char* const ranks[] = {"?", "?", "?", "?", "?", "?", "?", "7", "8", "9", "T", "J", "Q", "K", "A"};
    std::string name = card->baseRank < 15 ? ranks[card->baseRank] : "?";
    name += card->baseSuit < 4 ? "CDHS"[card->baseSuit] : 'X';
    return name;
}

// A table with one game: the user at `position`, the computer player at the
// other seat acting at once (or a person there with `twoPeople`), no card
// sound, data and hall of fame in a scratch folder, messages recorded
// instead of shown.
struct Table : TestSupport::OneGameTable<TestJass> {
    explicit Table(unsigned position = 0, bool twoPeople = false, bool shown = false)
        : OneGameTable(kNames, 2, position, shown, 800, 560, !twoPeople)
    {
        Answer(*game);
    }
    void SetUp(TestJass& g, unsigned position, bool twoPeople)
    {
        Prepare(g, position, !twoPeople);
        Answer(g);
    }
    // Every message kept; no to another game, the chosen answer to other questions.
    void Answer(TestJass& g)
    {
        g.SetMessageHandler([this](const std::wstring& text, bool yesNo) {
            messages.push_back(text);
            if (yesNo && text == L"Would you like to play a new game?")
                return false;
            return yesNo ? answerYes : true;
        });
    }

    std::vector<std::wstring> messages;
    bool answerYes = true;
};

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    return [](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestJass&>(game);
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (!g.IsGameInProgress())
            return;
        // Every state the game passes through is one a restore accepts. At
        // an online table the other program's record can come before this
        // one is ready for it: it waits in its seat's queue, which no
        // restore (always offline) holds, so it is set aside for the check.
        std::vector<std::pair<unsigned, std::vector<std::array<std::uint8_t, 64>>>> early;
        if (g.GetConnection()) {
            for (unsigned seat = 0; seat < 2; ++seat) {
                Player& player = g.Seat(seat);
                const std::size_t kept = g.KeptRecords(seat);
                if (seat == g.POSITION || player.isComputer || g.IsReachableQueue(seat) || player.MoveCount() <= kept)
                    continue;
                std::vector<std::array<std::uint8_t, 64>> queue(player.MoveCount());
                for (std::size_t i = 0; i < queue.size(); ++i)
                    std::memcpy(queue[i].data(), player.MoveAt(i), 64);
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
        for (unsigned seat = 0; seat < 2; ++seat) {
            Player& player = g.Seat(seat);
            if (player.Count() + g.tableHands[seat]->Count() > 9)
                problems.push_back("seat " + std::to_string(seat) + " holds too many cards");
            if (seat != g.POSITION && player.force != kForceBacks)
                problems.push_back("the other seat's cards may show");
        }
        if (g.GAME > 12)
            problems.push_back("a thirteenth deal");
    };
}

// Each deal's result as the maker's result says, and its points: the
// played cards' points (eighteen of the 32 are played), the last trick's
// ten, the runs and bella.
inline void CheckDeals(const TestJass& g)
{
    for (const TestJass::Deal& d : g.deals) {
        if (d.maker >= 2) {
            CHECK(d.gained == std::array<std::int32_t, 2>{0, 0});
            CHECK(d.points == std::array<std::uint32_t, 2>{0, 0});
            continue;
        }
        CHECK(static_cast<std::int32_t>(d.points[0] + d.points[1]) == d.cardPoints + 10 + d.runs + d.bella);
        CHECK(d.cardPoints <= 152);
        const unsigned m = d.maker;
        const unsigned o = 1 - m;
        const std::int32_t own = static_cast<std::int32_t>(d.points[m]);
        const std::int32_t theirs = static_cast<std::int32_t>(d.points[o]);
        if (own > theirs) {
            CHECK(d.gained[m] == own);
            CHECK(d.gained[o] == theirs);
        } else if (own == theirs) {
            CHECK(d.gained[m] == 0);
            CHECK(d.gained[o] == theirs);
        } else {
            CHECK(d.gained[m] == 0);
            CHECK(d.gained[o] == own + theirs);
        }
    }
}

// Every card of the game by its printed name.
inline std::map<std::string, Card*> CardsByName(TestJass& g)
{
    std::map<std::string, Card*> cards;
    for (std::size_t i = 0; i < g.Stock().StoredCount(); ++i) {
        Card* card = const_cast<Card*>(g.Stock().StoredCard(i));
        cards[BaseName(card)] = card;
    }
    return cards;
}

// A first bidding round of our own making on a dealt game: the seats'
// six cards, the turned-up card, and the stock's next cards (dealt in the
// order named); the rest of the stock after them.
inline void ArrangeDeal(TestJass& g, const std::string& seat0, const std::string& seat1, const std::string& turned,
                        const std::string& next = "")
{
    std::map<std::string, Card*> cards = CardsByName(g);
    std::vector<BaseHand*> places{&g.Stock(), &g.Seat(0), &g.Seat(1), g.trumpHand.get(), g.taken.get(),
                                  g.tableHands[0].get(), g.tableHands[1].get()};
    for (auto& [name, card] : cards) {
        for (BaseHand* place : places) {
            if (place->FindCardById(card->id) == card)
                place->RemoveCard(card);
        }
        card->isUp = false;
        card->raised = false;
    }
    auto take = [&](const std::string& names, BaseHand& hand) {
        for (const std::string& name : TestSupport::SplitNames(names)) {
            hand.AddCard(cards.at(name));
            cards.erase(name);
        }
    };
    take(seat0, g.Seat(0));
    take(seat1, g.Seat(1));
    take(turned, *g.trumpHand);
    g.trumpHand->FirstCard()->isUp = true;
    const std::vector<std::string> nextNames = TestSupport::SplitNames(next);
    std::vector<Card*> nextCards;
    for (const std::string& name : nextNames) {
        nextCards.push_back(cards.at(name));
        cards.erase(name);
    }
    for (auto& [name, card] : cards)
        g.Stock().AddCard(card);
    // The stock deals from its end.
    for (auto it = nextCards.rbegin(); it != nextCards.rend(); ++it)
        g.Stock().AddCard(*it);
    g.Seat(g.POSITION).TurnAllFaceUp();
    g.SetCardPoints(g.trumpHand->FirstCard()->suit);
    g.tracker.Reset();
    g.tracker.RecountUnplayed({&g.Seat(0), &g.Seat(1), &g.Stock(), g.trumpHand.get()});
    g.tracker.SetTrump(kSuitNone);
}

} // namespace JassTest
