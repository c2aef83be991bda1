// Funny Game on the game harness: a table with one game whose fields the
// tests can reach, and the rules of the game checked after every tick.
#pragma once

#include "framework/BaseHand.h"
#include "framework/Card.h"
#include "framework/Deck.h"
#include "framework/MoveRecord.h"
#include "framework/Player.h"
#include "games/trick/FunnyGame.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "support/TrickFixture.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TestFunny : public TestSupport::Exposed<FunnyGame> {
public:
    // On a test's table, or without windows for tests of its rules alone.
    using Exposed::Exposed;

    using FunnyGame::BIDSALLOWED;
    using FunnyGame::CURBID;
    using FunnyGame::CURRENTPOINTS;
    using FunnyGame::FORCE;
    using FunnyGame::MAXPONITS;
    using FunnyGame::PLAYERBIDS;
    using FunnyGame::tableHands;
    using FunnyGame::taken;
    using FunnyGame::TRICKPOINTS;


    // A restored game is checked as any dealt one: the contracts named
    // before it (their order is not saved), this deal's last.
    void AdoptRestored()
    {
        if (handsStarted != 0 || !IsGameInProgress())
            return;
        handsStarted = 1;
        contracts.clear();
        for (std::uint32_t bit = 1; bit <= kFunnyNoKingOfHearts; bit <<= 1) {
            if (!(BIDSALLOWED & bit) && bit != CURBID)
                contracts.push_back(bit);
        }
        if (CURBID != 0)
            contracts.push_back(CURBID);
    }

    void StartHand(bool newGame, bool fromNetwork) override
    {
        if (newGame) {
            contracts.clear();
            dealers.clear();
            dealScores.clear();
            dealTricks.clear();
        }
        FunnyGame::StartHand(newGame, fromNetwork);
        ++handsStarted;
        for (unsigned seat = 0; seat < 4; ++seat)
            startScores[seat] = seats[seat]->score;
    }
    void ApplyQueuedBid(unsigned seat) override
    {
        FunnyGame::ApplyQueuedBid(seat);
        if (STATUS == kStatePlaying) {
            contracts.push_back(CURBID);
            dealers.push_back(seat);
        }
    }
    void EndTrick() override
    {
        ++tricksClosed;
        trickValues.push_back(TRICKPOINTS);
        FunnyGame::EndTrick();
        if (STATUS == kStateHandOver) {
            std::int32_t gained = 0;
            for (unsigned seat = 0; seat < 4; ++seat)
                gained += seats[seat]->score - startScores[seat];
            dealScores.push_back(gained);
            unsigned tricks = 0;
            for (unsigned seat = 0; seat < 4; ++seat)
                tricks += seats[seat]->tricks;
            dealTricks.push_back(tricks);
        }
    }
    void EndGame() override
    {
        ++gamesEnded;
        FunnyGame::EndGame();
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        played.push_back(card ? card->id : 0);
        FunnyGame::PlayCard(seat, card);
    }

    std::vector<TestSupport::Pile> Piles()
    {
        std::vector<TestSupport::Pile> piles;
        for (unsigned seat = 0; seat < 4; ++seat)
            piles.push_back({"table " + std::to_string(seat), tableHands[seat].get()});
        piles.push_back({"taken", taken.get()});
        return piles;
    }
    static TestSupport::GameDriver::PileList PileList()
    {
        return [](CardGame& game) { return static_cast<TestFunny&>(game).Piles(); };
    }

    std::vector<std::uint32_t> played;
    // What each closed trick was worth, in order.
    std::vector<std::int32_t> trickValues;
    // Per deal: its contract and dealer, what the four scores gained
    // together, and the tricks it took.
    std::vector<std::uint32_t> contracts;
    std::vector<unsigned> dealers;
    std::vector<std::int32_t> dealScores;
    std::vector<unsigned> dealTricks;
    std::array<std::int32_t, 4> startScores{};
    int handsStarted = 0;
    int tricksClosed = 0;
    int gamesEnded = 0;
};

namespace FunnyTest {

inline const wchar_t* const kNames[4] = {L"Card Shark", L"Alfred", L"Betty", L"Charles"};

// A table with one game: the user at `position`, computer players elsewhere
// acting at once, no card sound, data and hall of fame in a scratch folder.
struct Table : TestSupport::OneGameTable<TestFunny> {
    explicit Table(unsigned position = 0, bool shown = false) : OneGameTable(kNames, 4, position, shown, 800, 560) {}
};

using TestSupport::NoNewGame;

inline unsigned Bits(std::uint32_t bits)
{
    unsigned n = 0;
    for (; bits != 0; bits &= bits - 1)
        ++n;
    return n;
}

// The rules of the game, checked after every tick, worked out here apart
// from the game's own counters where they can be.
inline TestSupport::GameDriver::Check Rules()
{
    struct Memory {
        int hand = -1;
        std::array<std::uint32_t, 4> voids{};
    };
    auto memory = std::make_shared<Memory>();
    return [memory](CardGame& game, std::vector<std::string>& problems) {
        auto& g = static_cast<TestFunny&>(game);
        Memory& m = *memory;
        if (g.STATUS == kStateIdle || g.STATUS == kStateFinished)
            return;
        if (m.hand != g.handsStarted) {
            m.hand = g.handsStarted;
            m.voids.fill(0);
        }
        unsigned closed = 0;
        for (unsigned seat = 0; seat < 4; ++seat)
            closed += g.Seat(seat).tricks;
        if (g.taken->Count() != 4 * closed)
            problems.push_back(std::to_string(g.taken->Count()) + " cards taken in " + std::to_string(closed) +
                               " tricks");
        std::size_t onTable = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            const std::size_t here = g.tableHands[seat]->Count();
            onTable += here;
            if (here > 1 || g.Seat(seat).Count() + here + closed != 13)
                problems.push_back("seat " + std::to_string(seat) + " holds the wrong number of cards");
            // Exactly one positive contract, at most two penalties before it.
            const std::uint32_t chosen = g.PLAYERBIDS[seat];
            const bool positive = (chosen & kFunnyPositive) != 0;
            if (positive && (chosen & kFunnyPositive) != kFunnyPositive)
                problems.push_back("seat " + std::to_string(seat) + " holds part of the positive bits");
            if (Bits(chosen & kFunnyPenalty) > 2)
                problems.push_back("seat " + std::to_string(seat) + " named three penalty contracts");
            if (!positive && g.FORCE[seat] != 2 - static_cast<std::int32_t>(Bits(chosen & kFunnyPenalty)))
                problems.push_back("seat " + std::to_string(seat) + " has force " + std::to_string(g.FORCE[seat]));
            if (positive && g.FORCE[seat] >= 0)
                problems.push_back("a seat with its positive contract has force " + std::to_string(g.FORCE[seat]));
        }
        if (onTable != g.tracker.playedCount)
            problems.push_back("the table and the trick memory disagree");
        if (g.STATUS == kStateBidding && (closed != 0 || onTable != 0 || g.CURBID != 0 || g.TURN != g.DEALER))
            problems.push_back("cards played or a contract set while the dealer chooses");
        // Every contract once, by its dealer, and what the dealers' choices left.
        std::uint32_t named = 0;
        for (std::size_t i = 0; i < g.contracts.size(); ++i) {
            if (named & g.contracts[i])
                problems.push_back("a contract named twice");
            named |= g.contracts[i];
        }
        if ((named & g.BIDSALLOWED) != 0 || Bits(named) + Bits(g.BIDSALLOWED) != 13)
            problems.push_back("the contracts left do not match the contracts named");
        if (g.STATUS == kStatePlaying || g.STATUS == kStateTrickComplete) {
            if (g.contracts.empty() || g.CURBID != g.contracts.back())
                problems.push_back("the deal is played without its contract");
            if (g.CURRENTPOINTS >= g.MAXPONITS)
                problems.push_back("a deal plays on with all of its points taken");
            const std::uint32_t trump = FunnyGame::TrumpOf(g.CURBID);
            if (g.tracker.trumpSuit != trump)
                problems.push_back("trumps are not the contract's");
            // The value of the trick on the table, from its cards.
            std::int32_t value = 0;
            for (unsigned seat = 0; seat < 4; ++seat) {
                if (const Card* card = g.tableHands[seat]->FirstCard())
                    value += FunnyGame::CardPoints(g.CURBID, card->rank, card->suit);
            }
            if (onTable > 0) {
                if (g.CURBID & kFunnyPositive)
                    value = 10;
                else if (g.CURBID & (kFunnyNoTricks1 | kFunnyNoTricks2))
                    value = -5;
                else if (g.CURBID & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2))
                    value = closed == 12 ? -50 : 0;
            }
            if (g.TRICKPOINTS != value)
                problems.push_back("the trick is worth " + std::to_string(g.TRICKPOINTS) + ", not " +
                                   std::to_string(value));
        }
        // Follow suit.
        if (const Card* lead = g.tracker.leadCard) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                const Card* card = g.tableHands[seat]->FirstCard();
                if (!card || card == lead)
                    continue;
                if ((m.voids[seat] >> card->suit) & 1)
                    problems.push_back("seat " + std::to_string(seat) + " plays a suit it showed out of");
                if (card->suit != lead->suit) {
                    if (g.Seat(seat).CountSuit(lead->suit) > 0)
                        problems.push_back("seat " + std::to_string(seat) + " did not follow suit");
                    m.voids[seat] |= 1u << lead->suit;
                }
            }
        }
        if (g.GAME > 12)
            problems.push_back("a thirteenth deal");
    };
}

inline bool Finished(CardGame& game)
{
    return static_cast<TestFunny&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// The user's contract through the dialog, as a person would choose it: the
// line `pick` chooses from the list's codes (null: the preselected one).
using Pick = std::function<std::size_t(const std::vector<std::uint32_t>& codes)>;
inline TestSupport::AutoAnswer::Choice ContractDialog(std::vector<std::vector<std::uint32_t>>* offers, Pick pick)
{
    return [offers, pick](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (caption == L"Please Select Your Bid") {
            HWND combo = GetDlgItem(dialog, 10851);
            const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
            std::vector<std::uint32_t> codes;
            for (LRESULT i = 0; i < count; ++i)
                codes.push_back(static_cast<std::uint32_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
            if (offers)
                offers->push_back(codes);
            if (pick && !codes.empty())
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(pick(codes) % codes.size()), 0);
            return IDOK;
        }
        if (text == L"Would you like to play a new game?")
            return IDNO;
        return TestSupport::AutoAnswer::DefaultChoice(caption, text, dialog);
    };
}

// The user's seat: his contract through the dialog, his card by the
// computer player's choice.
inline void DialogContractComputerCard(CardGame& game, unsigned seat)
{
    if (game.GetState() == kStateBidding)
        game.LocalBid(seat);
    else
        TestSupport::ComputerChoiceAsLocalMove(game, seat);
}

} // namespace FunnyTest
