// A smart-card game on the shared harness with the fake reader over the
// simulated card program: the game is handed its reader through its reader
// source, the test keeps a view of it, and a driver built after the first
// start checks the harness's invariants (every card, stand-ins included, in
// one place; seats in range) together with the game's own after every step.
#pragma once

#include "scard/CardBytes.h"
#include "smartcard/SCBlackJack.h"
#include "smartcard/SCPoker.h"
#include "smartcard/SmartCardCommands.h"
#include "smartcard/SmartCardGame.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "support/FakeSmartCard.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace ScGamesTest {

using ScardTest::Bytes;
using ScardTest::C;
using ScardTest::D;
using ScardTest::H;
using ScardTest::S;

// The tests' own seeded numbers (the game's generator is not theirs to draw from).
class Dice {
public:
    explicit Dice(std::uint32_t seed) : generator_(seed) {}
    std::uint32_t Next(std::uint32_t n) { return n ? static_cast<std::uint32_t>(generator_() % n) : generator_(); }

private:
    std::mt19937 generator_;
};

// The controls as the user sees them: shown (the WS_VISIBLE style, the
// table's main window being hidden) and enabled.
struct ControlState {
    bool shown;
    bool enabled;
    bool operator==(const ControlState& other) const { return shown == other.shown && enabled == other.enabled; }
};

inline ControlState StateOf(HWND control)
{
    return {control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0,
            control && IsWindowEnabled(control) != FALSE};
}

inline std::string Describe(const ControlState& state)
{
    return std::string(state.shown ? "shown" : "hidden") + (state.enabled ? " enabled" : " disabled");
}

template <typename Game>
class SmartCardTable {
public:
    explicit SmartCardTable(std::uint32_t credit = 500, std::uint32_t seed = 1, bool attached = true)
        : credit_(credit), seed_(seed), attached_(attached)
    {
        game = std::make_unique<Game>(&table.statusBar, table.main.Get(), &table.renderer,
                                      [this]() { return MakeReader(); });
        game->SetComputerDelay(0);
        game->SetPosition(0);
        game->LayoutTable(0);
    }

    Game& operator*() { return *game; }
    Game* operator->() { return game.get(); }

    // Whether the next look for a reader finds one; and a card in it.
    void Attach(bool attached) { attached_ = attached; }
    void InsertCard(bool inserted)
    {
        inserted_ = inserted;
        if (reader)
            reader->SetCardInserted(inserted);
    }
    int ReadersMade() const { return readersMade_; }

    // The New command: reset, then a new game dealt.
    void Start()
    {
        answers.TopUp();
        game->ResetGame();
        game->Deal(true);
        // Once a start has filled the deck: the harness then knows every card.
        if (!driver && game->GetDealNumber() > 0)
            MakeDriver();
    }
    void Press(int id)
    {
        answers.TopUp();
        game->OnCommand(id);
        Check();
    }
    void Draw() { Press(kSmartCardDrawId); }
    void Hold() { Press(kSmartCardHoldId); }
    void ChooseBet(DWORD bet) { game->GetBetList().SelectByData(bet); }

    Player& Local() { return *game->GetSeat(game->GetLocalSeat()); }
    Player& Dealer() { return *game->GetSeat(game->GetDealerSeat()); }
    CardSim::CardProgram& Program() { return reader->Program(); }

    // The harness's checks, and the game's own, now.
    void Check()
    {
        if (driver)
            driver->CheckNow();
    }
    std::string Report() const { return driver ? driver->Report() : std::string(); }
    bool Clean() const { return !driver || driver->Problems().empty(); }
    // A few ticks: the game loop leaves these states alone.
    bool Tick(int ticks = 3)
    {
        for (int i = 0; i < ticks; ++i) {
            if (!driver || !driver->Step())
                return false;
        }
        return true;
    }

    // The instructions sent to the card since the last Forget.
    std::vector<int> Sent() const
    {
        std::vector<int> sent;
        if (!reader)
            return sent;
        for (std::size_t i = forgotten_; i < reader->Exchanges().size(); ++i) {
            const auto& command = reader->Exchanges()[i].command;
            sent.push_back(command.size() > 1 ? command[1] : -1);
        }
        return sent;
    }
    // The whole command of the n-th exchange since the last Forget.
    Bytes Command(std::size_t n) const
    {
        return reader && forgotten_ + n < reader->Exchanges().size() ? reader->Exchanges()[forgotten_ + n].command
                                                                     : Bytes();
    }
    std::vector<std::wstring> Boxes() const { return answers.Texts(); }
    void Forget()
    {
        answers.Forget();
        forgotten_ = reader ? reader->Exchanges().size() : 0;
    }

    // The card codes a hand shows, in its order (0 for a stand-in).
    Bytes Codes(const BaseHand& hand) const
    {
        Bytes codes;
        for (const HandEntry& entry : hand.Entries())
            codes.push_back(CodeOf(*entry.card));
        return codes;
    }
    static std::uint8_t CodeOf(const Card& card)
    {
        if (card.suit > kSuitSpades)
            return 0;
        static const std::uint8_t suitBits[] = {0x10, 0x20, 0x40, 0x80};
        return static_cast<std::uint8_t>(suitBits[card.suit] | (card.rank == kRankAceHigh ? 1 : card.rank));
    }

    // Every state the game may be in.
    std::vector<std::uint32_t> knownStates = std::is_same<Game, SCPoker>::value
                                                 ? std::vector<std::uint32_t>{kStateIdle, SC_IN_HAND, SC_DEALING,
                                                                              SC_BETWEEN_HANDS, SC_DOUBLE_UP}
                                                 : std::vector<std::uint32_t>{kStateIdle, SC_IN_HAND, SC_DEALING,
                                                                              SC_BETWEEN_HANDS};
    // Extra invariants of the game, checked with the harness's.
    std::function<void(Game&, std::vector<std::string>&)> extraCheck;

    TestSupport::GameTable table;
    TestSupport::AutoAnswer answers;
    TestSupport::FakeSmartCard* reader = nullptr; // owned by the game
    std::unique_ptr<Game> game;
    std::unique_ptr<TestSupport::GameDriver> driver;

private:
    LwLibrary::SmartCardReader MakeReader()
    {
        if (!attached_)
            return nullptr;
        auto made = std::make_unique<TestSupport::FakeSmartCard>(credit_, seed_);
        made->SetCardInserted(inserted_);
        reader = made.get();
        ++readersMade_;
        return made;
    }

    void MakeDriver()
    {
        // Built once the deck is full and the stand-ins lie in their stock,
        // so that the harness knows every card the game owns.
        driver = std::make_unique<TestSupport::GameDriver>(
            *game,
            [](CardGame& g) {
                return std::vector<TestSupport::Pile>{{"stand-ins", &static_cast<Game&>(g).GetStandIns()}};
            },
            &answers);
        driver->SetLocalPolicy(nullptr);
        driver->SetCheck([this](CardGame& g, std::vector<std::string>& problems) {
            Game& own = static_cast<Game&>(g);
            const GameState state = own.GetState();
            if (std::find(knownStates.begin(), knownStates.end(), state) == knownStates.end())
                problems.push_back("a state outside the game's: " + std::to_string(state));
            for (const HandEntry& entry : own.GetStandIns().Entries()) {
                if (entry.card->isUp)
                    problems.push_back("a stand-in lies face up");
            }
            if (extraCheck)
                extraCheck(own, problems);
        });
    }

    std::uint32_t credit_;
    std::uint32_t seed_;
    bool attached_;
    bool inserted_ = true;
    int readersMade_ = 0;
    std::size_t forgotten_ = 0;
};

} // namespace ScGamesTest

namespace doctest {
template <>
struct StringMaker<ScGamesTest::ControlState> {
    static String convert(const ScGamesTest::ControlState& state) { return ScGamesTest::Describe(state).c_str(); }
};
} // namespace doctest
