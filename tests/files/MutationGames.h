// The games of the mutation tests (saved games through the restore, and
// frames received at a twin table), one entry each: how the shell makes the
// game, where its cards lie, its own rules, how the user plays, and a seeded
// game to save. A game joins both tests by adding its entry to Games().
#pragma once

#include "framework/CardGame.h"
#include "framework/Player.h"
#include "games/table/War.h"
#include "germanwhist/GermanWhistTable.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "war/WarTable.h"
#include "whist/WhistTable.h"

#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MutationTest {

// Called before every tick for the user's seat; null leaves his moves to
// the harness's default policy (the computer player's choice).
using UserClicks = std::function<void(CardGame& game)>;

struct GameEntry {
    const char* name;
    // The game as the shell makes it at a selection (SetUpForTable): no
    // computer delay, no sound, data and hall of fame in `folder`; on
    // `table`, or without any window for null (the rules are the same, and
    // such a game is made much faster).
    std::function<std::unique_ptr<CardGame>(TestSupport::GameTable* table, const std::wstring& folder)> make;
    TestSupport::GameDriver::PileList piles;
    // The game's own rules after every tick, a fresh memory each call (null: none).
    std::function<TestSupport::GameDriver::Check()> rules;
    // The user of one seat, seeded (null: the default policy).
    std::function<UserClicks(unsigned seed)> user;
    // The game saved: played from `seed` until `saveAt` holds.
    unsigned seed;
    std::function<bool(CardGame& game)> saveAt;
    // Ticks enough for any restored game to end.
    int maxTicks;
};

// What the shell does with a game it has made, before it restores one:
// options and folders, no seat named or placed yet.
inline void SetUpForTable(CardGame& game, const std::wstring& folder)
{
    game.SetComputerDelay(0);
    game.SetSoundEnabled(false);
    game.SetDataDirectory(folder.c_str());
    game.SetHallOfFameDirectory(folder.c_str());
    game.LayoutTable(0);
    game.LoadOptions();
}

// ... and before it deals a new game offline: the user at seat 0.
inline void NameSeats(CardGame& game)
{
    game.SetPosition(0);
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat)
        game.SetPlayer(seat, seat == 0 ? L"Card Shark" : L"Computer", seat != 0);
}

inline std::vector<GameEntry> Games()
{
    GameEntry whist{
        "Whist",
        [](TestSupport::GameTable* table, const std::wstring& folder) -> std::unique_ptr<CardGame> {
            auto game = table ? std::make_unique<TestWhist>(*table) : std::make_unique<TestWhist>();
            SetUpForTable(*game, folder);
            return game;
        },
        TestWhist::PileList(),
        [] {
            TestSupport::GameDriver::Check rules = WhistTest::Rules();
            return [rules](CardGame& game, std::vector<std::string>& problems) {
                // A restored deal is checked as any dealt one.
                auto& g = static_cast<TestWhist&>(game);
                if (g.handsStarted == 0 && g.IsGameInProgress())
                    g.handsStarted = 1;
                rules(game, problems);
            };
        },
        nullptr,
        // The last deal, nine tricks played, two cards on the table.
        5150,
        [](CardGame& game) {
            auto& g = static_cast<TestWhist&>(game);
            return g.GAME == 8 && g.taken->Count() == 36 && g.tracker.playedCount == 2;
        },
        4000,
    };
    GameEntry war{
        "War",
        [](TestSupport::GameTable* table, const std::wstring& folder) -> std::unique_ptr<CardGame> {
            auto game = table ? std::make_unique<War>(&table->statusBar, table->main.Get(), &table->renderer)
                              : std::make_unique<War>(nullptr, nullptr, nullptr);
            SetUpForTable(*game, folder);
            return game;
        },
        WarTest::Piles(),
        [] { return WarTest::Rules(); },
        [](unsigned seed) -> UserClicks {
            auto user = std::make_shared<WarTest::User>(seed);
            return [user](CardGame& game) { (*user)(static_cast<War&>(game)); };
        },
        // Late in a round, in the middle of a war.
        4242,
        [](CardGame& game) {
            auto& w = static_cast<War&>(game);
            return w.GetState() == kStatePlaying && w.GetSeat(0)->Count() <= 8 && w.GetCurrent(0).Count() >= 2 &&
                   (w.GetNeedCards(0) > 0 || w.GetNeedCards(1) > 0);
        },
        2000,
    };
    GameEntry germanWhist{
        "German Whist",
        [](TestSupport::GameTable* table, const std::wstring& folder) -> std::unique_ptr<CardGame> {
            auto game = table ? std::make_unique<TestGermanWhist>(*table) : std::make_unique<TestGermanWhist>();
            SetUpForTable(*game, folder);
            return game;
        },
        TestGermanWhist::PileList(),
        [] {
            TestSupport::GameDriver::Check rules = GermanWhistTest::Rules();
            return [rules](CardGame& game, std::vector<std::string>& problems) {
                // A restored deal is checked as any dealt one.
                auto& g = static_cast<TestGermanWhist&>(game);
                if (g.handsStarted == 0 && g.IsGameInProgress()) {
                    g.handsStarted = 1;
                    g.tricksThisHand = static_cast<int>(g.taken->Count() / 2);
                    g.showTopAtDeal = g.IsShowTop();
                }
                rules(game, problems);
            };
        },
        nullptr,
        // The last deal, seven of its counted tricks played, a card led: few
        // ticks to the end of each restored game (the stock's faces are
        // the game's own restore test's).
        5150,
        [](CardGame& game) {
            auto& g = static_cast<TestGermanWhist&>(game);
            return g.GAME == 8 && g.taken->Count() == 40 && g.tracker.playedCount == 1;
        },
        4000,
    };
    return {whist, war, germanWhist};
}

// No to a new game, the default answer to everything else.
inline TestSupport::AutoAnswer::Choice NoNewGame()
{
    return [](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (text == L"Would you like to play a new game?")
            return IDNO;
        return TestSupport::AutoAnswer::DefaultChoice(caption, text, dialog);
    };
}

// The texts of a game's message boxes, answered without showing them as
// the user would: No to another game, Yes to anything else.
struct Messages {
    std::vector<std::wstring> texts;
    void Attach(CardGame& game)
    {
        game.SetMessageHandler([this](const std::wstring& text, bool) {
            texts.push_back(text);
            return text != L"Would you like to play a new game?";
        });
    }
};

// Ticks with the user's clicks before each, until `done` (true), a problem
// or the cap (false).
inline bool PlayOn(TestSupport::GameDriver& driver, const UserClicks& user,
                   const std::function<bool(CardGame&)>& done, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done(driver.Game()))
            return true;
        if (user)
            user(driver.Game());
        if (!driver.Step())
            return false;
    }
    return done(driver.Game());
}

// The game's saved text, as SaveGame would write it.
inline std::wstring SavedText(CardGame& game)
{
    LwLibrary::LwXml writer;
    game.SaveXml(writer);
    return writer.GetOutputText();
}

} // namespace MutationTest
