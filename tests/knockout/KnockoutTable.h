// Knockout Whist on the game harness: a table with one game whose fields the
// tests can reach, the rules checked after every tick, and a user who plays
// the computer player's card, answers his dog's question through the message
// boxes and clicks his dog's card on the last trick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/KnockoutWhist.h"
#include "support/GameHarness.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class TestKnockout : public TestSupport::Exposed<KnockoutWhist> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using CardGame::cardsPerDeal;
    using KnockoutWhist::allowDog;
    using KnockoutWhist::bidder;
    using KnockoutWhist::dog1;
    using KnockoutWhist::dog2;
    using KnockoutWhist::knockoutTotal;
    using KnockoutWhist::MayPass;
    using KnockoutWhist::out;
    using KnockoutWhist::setAside;
    using KnockoutWhist::tableHands;
    using KnockoutWhist::taken;
    using KnockoutWhist::trickNumber;
    using KnockoutWhist::trumpHand;
    using KnockoutWhist::twos;

    LwLibrary::LwAppWindows& App() { return app; }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        if (newGame) {
            dealSizes.clear();
            everOut.fill(false);
            everDog.fill(false);
        }
        KnockoutWhist::StartHand(newGame, fromNetwork);
        dealSizes.push_back(cardsPerDeal);
        ++handsStarted;
        for (unsigned seat = 0; seat < 4; ++seat)
            everDog[seat] = everDog[seat] || IsDog(seat);
    }

    void EndTrick() override
    {
        // The winner worked out here, without the trick memory.
        const unsigned expected = WinnerOnTable();
        const std::uint32_t before = expected < 4 ? Seat(expected).tricks : 0;
        KnockoutWhist::EndTrick();
        if (expected >= 4)
            faults.push_back("a trick closed without a card");
        else if (Seat(expected).tricks != before + 1)
            faults.push_back("the trick did not go to seat " + std::to_string(expected));
        ++tricksClosed;
    }

    void EndHand() override
    {
        std::array<std::uint32_t, 4> tricks{};
        for (unsigned seat = 0; seat < 4; ++seat)
            tricks[seat] = Seat(seat).tricks;
        lastDealTricks = tricks;
        KnockoutWhist::EndHand();
        for (unsigned seat = 0; seat < 4; ++seat)
            everOut[seat] = everOut[seat] || out[seat] > 0;
    }

    void EndGame() override
    {
        ++gamesEnded;
        finalTricks = lastDealTricks;
        KnockoutWhist::EndGame();
    }

    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        KnockoutWhist::PlayCard(seat, card);
    }

    // The highest trump on the table, else the highest card of the led suit
    // (4: no card on the table).
    unsigned WinnerOnTable() const
    {
        const Card* lead = tracker.leadCard;
        unsigned best = 4;
        const Card* bestCard = nullptr;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const Card* card = tableHands[seat]->FirstCard();
            if (!card || !lead)
                continue;
            const bool trump = card->suit == tracker.trumpSuit;
            const bool bestTrump = bestCard && bestCard->suit == tracker.trumpSuit;
            bool better = false;
            if (!bestCard)
                better = trump || card->suit == lead->suit;
            else if (trump != bestTrump)
                better = trump;
            else
                better = card->suit == bestCard->suit && card->rank > bestCard->rank;
            if (better) {
                best = seat;
                bestCard = card;
            }
        }
        return best;
    }

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        piles.push_back({"set aside", setAside.get()});
        // The first deal's turned card belongs to nobody; later ones only show a two.
        if (cardsPerDeal == 7)
            piles.push_back({"turned card", trumpHand.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestKnockout&>(game).Piles(); };
    }

    std::vector<std::string> faults;
    std::vector<std::uint32_t> played;
    std::vector<unsigned> dealSizes;
    std::array<bool, 4> everOut{};
    std::array<bool, 4> everDog{};
    std::array<std::uint32_t, 4> lastDealTricks{};
    std::array<std::uint32_t, 4> finalTricks{};
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace KnockoutTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};
inline const wchar_t kPlayNow[] = L"Would you like to play your card now?";

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, the hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestKnockout> {
    explicit Table(unsigned position = 0, bool shown = false, int width = 800, int height = 560)
        : OneGameTable(kNames, 4, position, shown, width, height)
    {
    }
};

using TestSupport::NoNewGame;

// ... and No to the dog's question as well.
inline TestSupport::AutoAnswer::Choice NoNewGameNoDogPlay()
{
    return [](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (text == L"Would you like to play a new game?" || text == kPlayNow)
            return IDNO;
        return TestSupport::AutoAnswer::DefaultChoice(caption, text, dialog);
    };
}

// The user: as a dog before the last trick the game asks him (the message
// box is answered by the test's AutoAnswer); as a dog on the last trick he
// clicks his card; otherwise the computer player's choice is his, queued
// and, at a table, sent.
inline TestSupport::GameDriver::LocalPolicy AskingUser()
{
    return [](CardGame& game, unsigned seat) {
        auto& g = static_cast<TestKnockout&>(game);
        if (g.GetState() == kStatePlaying && g.IsDog(seat) && g.Seat(seat).Count() == 1) {
            if (g.cardsPerDeal > g.trickNumber) {
                g.LocalPlay(seat);
                return;
            }
            Card* card = g.Seat(seat).FirstCard();
            if (!g.singleClickPlay)
                g.OnCardClicked(card);
            g.OnCardClicked(card);
            return;
        }
        TestSupport::ComputerChoiceAsLocalMove(game, seat);
    };
}

// What two clients of one table must agree on.
inline std::string Snapshot(TestKnockout& g, const std::vector<unsigned>& inOrder = {})
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " cards "
        << g.cardsPerDeal << " trick " << g.trickNumber << " bidder " << g.bidder << " dogs " << g.dog1 << g.dog2
        << " allow " << g.allowDog << " total " << g.knockoutTotal;
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | seat " << seat << " out " << g.out[seat] << " score " << g.Seat(seat).score << " tricks "
            << g.Seat(seat).tricks << " [" << TestSupport::SortedIds(g.Seat(seat)) << "] table ["
            << TestSupport::SortedIds(*g.tableHands[seat]) << "]";
    }
    out << " | trump [" << TestSupport::SortedIds(*g.trumpHand) << "] aside [" << TestSupport::SortedIds(*g.setAside)
        << "]";
    for (unsigned seat : inOrder)
        out << " | order " << seat << " [" << TestSupport::OrderedIds(g.Seat(seat)) << "]";
    return out.str();
}

// The rules of the game, checked after every tick.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        std::array<std::uint32_t, 4> voids{}; // per seat, suits it showed out of in this deal
        std::array<bool, 4> wasOut{};
        int hand = -1;
        int game = -1;
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestKnockout&>(game);
        Memory& m = *memory;
        for (const std::string& fault : g.faults)
            problems.push_back(fault);
        g.faults.clear();
        if (g.handsStarted == 0 || !g.IsGameInProgress())
            return;
        if (m.game != g.gamesEnded) {
            m.game = g.gamesEnded;
            m.wasOut.fill(false);
        }
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        auto seatText = [](unsigned seat) { return "seat " + std::to_string(seat); };

        if (g.GAME + g.cardsPerDeal != 8 || g.cardsPerDeal < 1 || g.cardsPerDeal > 7)
            problems.push_back("deal " + std::to_string(g.GAME) + " of " + std::to_string(g.cardsPerDeal) + " cards");
        std::uint32_t closed = 0;
        unsigned in = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            closed += g.Seat(seat).tricks;
            in += g.out[seat] == 0 ? 1 : 0;
        }
        if (in == 0)
            problems.push_back("every seat is out");
        if (closed + 1 != g.trickNumber)
            problems.push_back(std::to_string(closed) + " tricks closed before trick " + std::to_string(g.trickNumber));
        for (unsigned seat = 0; seat < 4; ++seat) {
            const Player& player = g.Seat(seat);
            const std::size_t here = g.tableHands[seat]->Count();
            if (player.score != 0)
                problems.push_back(seatText(seat) + " scored during the game");
            if (m.wasOut[seat] && g.out[seat] == 0)
                problems.push_back(seatText(seat) + " came back in");
            m.wasOut[seat] = g.out[seat] > 0;
            // Offline one record waits at most (the seat's own, applied at
            // its next tick). Online a remote person may be tricks ahead
            // while the user, knocked out, skips turns and holds nobody
            // back: his records wait behind the kept one for their turns.
            if (here > 1 || g.KeptRecords(seat) > 1 || (!g.GetConnection() && player.MoveCount() > 1))
                problems.push_back(seatText(seat) + " moved twice");
            if (g.out[seat] > 0) {
                if (player.Count() + here != 0 || player.tricks != 0)
                    problems.push_back(seatText(seat) + " is out and plays");
                if (g.IsDog(seat))
                    problems.push_back(seatText(seat) + " is out and a dog");
            } else if (g.IsDog(seat)) {
                if (player.Count() + here > 1)
                    problems.push_back(seatText(seat) + " is a dog with " + std::to_string(player.Count()) + " cards");
            } else if (player.Count() + here + closed != g.cardsPerDeal) {
                problems.push_back(seatText(seat) + " holds " + std::to_string(player.Count()) + " cards after " +
                                   std::to_string(closed) + " tricks of " + std::to_string(g.cardsPerDeal));
            }
        }
        if (g.IsDog(g.bidder) && g.cardsPerDeal < 7)
            problems.push_back("the bidder is a dog");
        if (g.dog1 != 4 && !g.allowDog)
            problems.push_back("a dog after dog's life was given");

        // Trumps: the turned card in the first deal, the two of the chosen
        // suit later; none while the bidder chooses.
        if (g.STATUS == kStateBidding) {
            if (g.trumpHand->Count() != 0 || g.TURN != g.bidder || g.cardsPerDeal == 7)
                problems.push_back("the trump choice is not the bidder's, or a card shows trumps");
        } else if (g.trumpHand->Count() != 1) {
            problems.push_back("the trump hand holds " + std::to_string(g.trumpHand->Count()) + " cards");
        } else {
            const Card* trump = g.trumpHand->FirstCard();
            if (!trump->isUp || trump->suit != g.tracker.trumpSuit || (g.cardsPerDeal < 7 && trump->rank != 2))
                problems.push_back("the trump card does not show trumps");
        }

        // Follow suit.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card)
                    continue;
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back(seatText(seat) + " plays a suit it showed out of");
                if (card->suit != lead->suit) {
                    if (g.Seat(seat).CountSuit(lead->suit) > 0)
                        problems.push_back(seatText(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << lead->suit;
                }
            }
        }
    };
}

} // namespace KnockoutTest
