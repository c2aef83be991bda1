// The games of the mutation tests (saved games through the restore, and
// frames received at a twin table), one entry each: how the shell makes the
// game, where its cards lie, its own rules, how the user plays, and a seeded
// game to save. A game joins both tests by adding its entry to Games().
#pragma once

#include "framework/CardGame.h"
#include "framework/Player.h"
#include "games/table/War.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/SavedGames.h"
#include "arlington/ArlingtonTable.h"
#include "bezique/BeziqueTable.h"
#include "canasta/CanastaTable.h"
#include "comet/CometTable.h"
#include "durok/DurokTable.h"
#include "euchre/EuchreTable.h"
#include "exacta/ExactaTable.h"
#include "fantan/FantanTable.h"
#include "funny/FunnyTable.h"
#include "germanwhist/GermanWhistTable.h"
#include "klabberjass/JassTable.h"
#include "knockout/KnockoutTable.h"
#include "ohhell/OhHellTable.h"
#include "skat/SkatTable.h"
#include "spades/SpadesTable.h"
#include "spite/SpiteTable.h"
#include "tablanette/TablanetteTable.h"
#include "war/WarTable.h"
#include "whist/WhistTable.h"
#include "zetema/ZetemaTable.h"
#include "scotch-knaves/TrickGames.h"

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
    // At a table of two programs, the draws of the other side's choice made
    // here before its records are applied (null: the harness's own, one
    // choice a record).
    TestSupport::GameDriver::LocalPolicy mirror = nullptr;
    // The seat whose move the table waits for, where that need not be the
    // turn's: a question put to another seat (null: the turn's).
    std::function<unsigned(CardGame& game)> awaited = nullptr;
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

// ... and at an online table of two programs: the host's person at seat 0,
// the guest's at seat 1, this program's at `position`, computer players
// on the other seats.
inline void SeatHostAndGuest(CardGame& game, unsigned position)
{
    game.SetPosition(position);
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat)
        game.SetPlayer(seat, seat == 0 ? L"Host" : seat == 1 ? L"Guest" : L"Computer", seat > 1);
}

// The shell's way of making a game of the harness's type T (SetUpForTable):
// on the table, or without any window.
template <typename T>
auto MakeGame()
{
    return [](TestSupport::GameTable* table, const std::wstring& folder) -> std::unique_ptr<CardGame> {
        auto game = table ? std::make_unique<T>(*table) : std::make_unique<T>();
        SetUpForTable(*game, folder);
        return game;
    };
}

// A game's rules, a fresh memory each call, with a restored game's deal
// checked as any dealt one (the harness's type T counts the deals it saw).
template <typename T>
std::function<TestSupport::GameDriver::Check()> RulesCountingRestoredDeal(
    std::function<TestSupport::GameDriver::Check()> fresh)
{
    return [fresh] {
        TestSupport::GameDriver::Check rules = fresh();
        return [rules](CardGame& game, std::vector<std::string>& problems) {
            auto& g = static_cast<T&>(game);
            if (g.handsStarted == 0 && g.IsGameInProgress())
                g.handsStarted = 1;
            rules(game, problems);
        };
    };
}

inline std::vector<GameEntry> Games()
{
    GameEntry whist{
        "Whist",
        MakeGame<TestWhist>(),
        TestWhist::PileList(),
        RulesCountingRestoredDeal<TestWhist>([] { return WhistTest::Rules(); }),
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
    GameEntry spades{
        "Spades",
        MakeGame<TestSpades>(),
        TestSpades::PileList(),
        RulesCountingRestoredDeal<TestSpades>([] { return SpadesTest::Rules(); }),
        nullptr,
        // The last deal, eleven tricks played, three cards on the table.
        5151,
        [](CardGame& game) {
            auto& g = static_cast<TestSpades&>(game);
            return g.GAME == 8 && g.GetTaken().Count() == 44 && g.GetTracker().playedCount == 3;
        },
        4000,
    };
    GameEntry comet{
        "Comet",
        [](TestSupport::GameTable* table, const std::wstring& folder) -> std::unique_ptr<CardGame> {
            auto game = table ? std::make_unique<TestComet>(*table) : std::make_unique<TestComet>();
            SetUpForTable(*game, folder);
            // The rules' own look at the cards needs every one of them.
            game->GetDeck()->Clear();
            for (const HandEntry& entry : game->GetDeck()->Entries())
                game->everyCard.push_back(entry.card);
            return game;
        },
        CometTest::Piles(),
        [] {
            TestSupport::GameDriver::Check rules = CometTest::Rules();
            return [rules](CardGame& game, std::vector<std::string>& problems) {
                // A restored hand is scored from the scores it was read with.
                auto& g = static_cast<TestComet&>(game);
                if (g.handsStarted == 0 && g.IsGameInProgress()) {
                    g.handsStarted = 1;
                    for (unsigned seat = 0; seat < 4; ++seat)
                        g.handStart[seat] = g.Seat(seat).score;
                }
                rules(game, problems);
            };
        },
        nullptr,
        // The last deal, a run on the pile.
        5151,
        [](CardGame& game) {
            auto& g = static_cast<TestComet&>(game);
            return g.GAME == 8 && g.STATUS == kStatePlaying && g.GetCurrentPile().Count() >= 6;
        },
        3000,
    };
    GameEntry zetema{
        "Zetema",
        MakeGame<TestZetema>(),
        TestZetema::PileList(),
        [] { return ZetemaTest::Rules(); },
        nullptr,
        // The last deal, piles begun and the stock half drawn.
        5152,
        [](CardGame& game) {
            auto& g = static_cast<TestZetema&>(game);
            return g.GAME == 8 && g.STATUS == kStatePlaying && g.Stock().Count() <= 20;
        },
        3000,
    };
    GameEntry knockout{
        "Knockout Whist",
        MakeGame<TestKnockout>(),
        TestKnockout::PileList(),
        RulesCountingRestoredDeal<TestKnockout>([] { return KnockoutTest::Rules(); }),
        nullptr,
        // A deal of four cards or fewer with a seat knocked out or a dog, two
        // cards on the table.
        23,
        [](CardGame& game) {
            auto& g = static_cast<TestKnockout&>(game);
            bool outOrDog = false;
            for (unsigned seat = 0; seat < 4; ++seat)
                outOrDog = outOrDog || g.IsOut(seat) || g.IsDog(seat);
            return outOrDog && g.GetCardsPerDeal() <= 4 && g.GetState() == kStatePlaying && g.tracker.playedCount == 2;
        },
        1500,
        // A pass, or a dog's choice to pass or play, draws nothing.
        [](CardGame& game, unsigned seat) {
            if (game.GetState() == kStatePlaying && static_cast<TestKnockout&>(game).MayPass(seat))
                return;
            TestSupport::MirrorComputerChoice(game, seat);
        },
    };
    GameEntry tablanette{
        "Tablanette",
        MakeGame<TestTablanette>(),
        TestTablanette::PileList(),
        [] { return TablanetteTest::Rules(); },
        nullptr,
        // The last hand, its stock gone, the opponent's card on its way.
        1717,
        [](CardGame& game) {
            auto& g = static_cast<TestTablanette&>(game);
            return g.GAME == 4 && g.Stock().Count() == 0 && g.STATUS == kStateTrickComplete &&
                   g.Seat(0).Count() + g.Seat(1).Count() <= 5;
        },
        // A whole game from the deal takes about 4400 ticks at a table of
        // two programs, and the frame test gives twice this.
        2500,
        // One choice a turn: its combinations and its play.
        [](CardGame& game, unsigned seat) {
            if (static_cast<Tablanette&>(game).GetCombinedPile() == 12)
                TestSupport::MirrorComputerChoice(game, seat);
        },
    };
    GameEntry durok{
        "Durok",
        MakeGame<TestDurok>(),
        TestDurok::PileList(),
        [] { return DurokTest::Rules(); },
        nullptr,
        // Late in a cover: a card covered, more records queued.
        707,
        [](CardGame& game) {
            auto& g = static_cast<TestDurok&>(game);
            return g.STATUS == kStatePlaying && !g.isSend && g.coverPiles[0]->Count() > 0 &&
                   g.Seat(g.TURN).MoveCount() > 0 && g.Stock().Count() < 12;
        },
        3000,
        // One choice a decision: a send, or a whole cover.
        [](CardGame& game, unsigned seat) {
            auto& g = static_cast<TestDurok&>(game);
            bool started = false;
            for (std::size_t k = 0; k < 5; ++k)
                started = started || g.GetCoverPile(k).Count() > 0;
            if (g.IsSend() || !started)
                TestSupport::MirrorComputerChoice(game, seat);
        },
    };
    GameEntry fantan{
        "Fantan",
        MakeGame<TestFantan>(),
        FantanTest::Piles(),
        [] { return FantanTest::Rules(); },
        nullptr,
        // Late in the game, well into a hand with burials behind it, so that
        // a restored game has little left to play.
        3131,
        [](CardGame& game) {
            auto& g = static_cast<TestFantan&>(game);
            std::int32_t top = 0;
            std::size_t held = 0;
            for (unsigned seat = 0; seat < 4; ++seat) {
                top = std::max(top, g.Seat(seat).score);
                held += g.Seat(seat).Count();
            }
            return g.GetState() == kStatePlaying && top >= 270 && held <= 30 && g.GetDeck()->Count() >= 2 &&
                   g.Seat(g.GetTurn()).MoveCount() == 0;
        },
        60000,
    };
    GameEntry scotch{
        "Scotch Whist",
        MakeGame<TrickGamesTest::TestScotch>(),
        TrickGamesTest::TestScotch::PileList(),
        RulesCountingRestoredDeal<TrickGamesTest::TestScotch>(&TrickGamesTest::ScotchRules),
        nullptr,
        // The last deal, its last trick with two cards on the table.
        2718,
        [](CardGame& game) {
            auto& g = static_cast<TrickGamesTest::TestScotch&>(game);
            return g.GAME == 8 && g.taken->Count() == 32 && g.tracker.playedCount == 2;
        },
        3000,
    };
    GameEntry knaves{
        "Knaves",
        MakeGame<TrickGamesTest::TestKnaves>(),
        TrickGamesTest::TestKnaves::PileList(),
        RulesCountingRestoredDeal<TrickGamesTest::TestKnaves>(&TrickGamesTest::KnavesRules),
        nullptr,
        // The last deal, its last trick with a card on the table.
        3141,
        [](CardGame& game) {
            auto& g = static_cast<TrickGamesTest::TestKnaves&>(game);
            return g.GAME == 8 && g.taken->Count() == 48 && g.tracker.playedCount == 1;
        },
        3000,
    };
    GameEntry germanWhist{
        "German Whist",
        MakeGame<TestGermanWhist>(),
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
    GameEntry ohHell{
        "Oh! Hell",
        MakeGame<TestOhHell>(),
        TestOhHell::PileList(),
        RulesCountingRestoredDeal<TestOhHell>([] { return OhHellTest::Rules(); }),
        nullptr,
        // The last deal, eleven tricks played, two cards on the table: the
        // recap holds twelve deals.
        1213,
        [](CardGame& game) {
            auto& g = static_cast<TestOhHell&>(game);
            return g.GAME == 13 && g.taken->Count() == 44 && g.tracker.playedCount == 2;
        },
        3000,
    };
    GameEntry funny{
        "Funny Game",
        MakeGame<TestFunny>(),
        TestFunny::PileList(),
        [] {
            TestSupport::GameDriver::Check rules = FunnyTest::Rules();
            return [rules](CardGame& game, std::vector<std::string>& problems) {
                static_cast<TestFunny&>(game).AdoptRestored();
                rules(game, problems);
            };
        },
        nullptr,
        // The last deal, two cards of a trick on the table: a deal may end
        // early, so no trick number is named.
        2626,
        [](CardGame& game) {
            auto& g = static_cast<TestFunny&>(game);
            return g.GAME == 12 && g.STATUS == kStatePlaying && g.tracker.playedCount == 2 && g.taken->Count() >= 8;
        },
        4000,
    };
    GameEntry spite{
        "Spite and Malice",
        MakeGame<TestSpite>(),
        TestSpite::PileList(),
        [] { return SpiteTest::Rules(); },
        nullptr,
        // Late in the game: a red pile nearly played out, the user to move.
        1616,
        [](CardGame& game) {
            auto& g = static_cast<TestSpite&>(game);
            return g.STATUS == kStatePlaying && g.TURN == 0 && g.Seat(0).MoveCount() == 0 &&
                   std::min(g.redPiles[0]->Count(), g.redPiles[1]->Count()) <= 4;
        },
        3000,
    };
    GameEntry klabberjass{
        "Klabberjass",
        MakeGame<TestJass>(),
        TestJass::PileList(),
        [] { return JassTest::Rules(); },
        nullptr,
        // The second deal, played: four tricks closed, a card led. The
        // computer throws most deals in, so the rest of a restored game
        // takes few ticks; the bidding's states are the game's own restore
        // test's.
        5152,
        [](CardGame& game) {
            auto& g = static_cast<TestJass&>(game);
            return g.GAME >= 2 && g.STATUS == kStatePlaying && g.taken->Count() >= 8 && g.tracker.playedCount == 1;
        },
        4000,
    };
    GameEntry euchre{
        "Euchre",
        MakeGame<TestEuchre>(),
        TestEuchre::PileList(),
        RulesCountingRestoredDeal<TestEuchre>([] { return EuchreTest::Rules(); }),
        nullptr,
        // The last deal, two tricks played, a card led.
        5150,
        [](CardGame& game) {
            auto& g = static_cast<TestEuchre&>(game);
            return g.GAME == 16 && g.PartnershipTricks(0) + g.PartnershipTricks(1) == 2 && g.tracker.playedCount == 1;
        },
        3000,
    };
    GameEntry exacta{
        "Exacta",
        MakeGame<TestExacta>(),
        TestExacta::PileList(),
        RulesCountingRestoredDeal<TestExacta>([] { return ExactaTest::Rules(); }),
        nullptr,
        // The last deal, eleven tricks played, two cards on the table.
        5152,
        [](CardGame& game) {
            auto& g = static_cast<TestExacta&>(game);
            return g.GAME == 8 && g.GetTaken().Count() == 44 && g.GetTracker().playedCount == 2;
        },
        4000,
    };
    GameEntry bezique{
        "Bezique",
        MakeGame<TestBezique>(),
        TestBezique::PileList(),
        RulesCountingRestoredDeal<TestBezique>([] { return BeziqueTest::Rules(); }),
        nullptr,
        // The last phase, five of its nine tricks played, a card led: few
        // ticks to the end of each restored game.
        77,
        [](CardGame& game) {
            auto& g = static_cast<TestBezique&>(game);
            return g.taken->Count() == 120 && g.tracker.playedCount == 1;
        },
        // A whole game from the deal takes about 2000 ticks at a table of
        // two programs, and the frame test gives twice this.
        1500,
    };
    GameEntry skat{
        "Rauber Skat",
        MakeGame<TestSkat>(),
        TestSkat::PileList(),
        RulesCountingRestoredDeal<TestSkat>([] { return SkatTest::Rules(); }),
        nullptr,
        // One of the last two deals, its game declared, five tricks played, a card led.
        5140,
        [](CardGame& game) {
            auto& g = static_cast<TestSkat&>(game);
            return g.GAME >= 7 && g.BIDROUND == kSkatPlaying && g.STATUS == kStatePlaying &&
                   g.taken->Count() >= 15 && g.tracker.playedCount == 1;
        },
        3000,
    };
    GameEntry arlington{
        "Arlington",
        MakeGame<TestArlington>(),
        TestArlington::PileList(),
        [] { return ArlingtonTest::Rules(); },
        [](unsigned seed) -> UserClicks {
            auto user = std::make_shared<ArlingtonTest::User>(seed);
            return [user](CardGame& game) { (*user)(static_cast<Arlington&>(game)); };
        },
        // The last deal, some turns into it.
        5153,
        [](CardGame& game) {
            auto& g = static_cast<TestArlington&>(game);
            return g.GAME == 8 && g.STATUS == kStatePlaying && g.Stock().Count() <= 74;
        },
        4000,
    };
    GameEntry canasta{
        "Canasta",
        MakeGame<TestCanasta>(),
        CanastaTest::Piles(),
        [] { return CanastaTest::Rules(); },
        nullptr,
        // The last deal, the stock running low, so that a restored game has
        // little left to play.
        4242,
        [](CardGame& game) {
            auto& g = static_cast<TestCanasta&>(game);
            return g.GetState() == kStatePlaying && g.GetDealNumber() == 6 && g.GetDeck()->Count() <= 30 &&
                   g.Seat(g.GetTurn()).MoveCount() == 0;
        },
        60000,
        // A person's choice draws from no shared generator: nothing to mirror.
        [](CardGame&, unsigned) {},
        // A seat asking to go out waits for its partner's answer.
        [](CardGame& game) { return static_cast<TestCanasta&>(game).AwaitedSeat(); },
    };
    return {whist, war, comet, zetema, spades, knockout, tablanette, durok, fantan, scotch, knaves, germanWhist, ohHell, funny, spite, klabberjass, euchre, exacta, bezique, skat, arlington, canasta};
}

// The games this run plays: every one, or the one VANTREL_TEST_GAME names
// (CTest runs each game's share as a test of its own).
inline std::vector<GameEntry> ChosenGames()
{
    std::vector<GameEntry> games = Games();
    wchar_t name[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"VANTREL_TEST_GAME", name, 64);
    if (length == 0 || length >= 64)
        return games;
    std::vector<GameEntry> chosen;
    for (const GameEntry& entry : games) {
        std::wstring own;
        for (const char* c = entry.name; *c; ++c)
            own += static_cast<wchar_t>(*c);
        if (own == name)
            chosen.push_back(entry);
    }
    REQUIRE_MESSAGE(chosen.size() == 1, "no game of that name in the list");
    return chosen;
}

using TestSupport::NoNewGame;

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

// Records that arrive early (the other program is ahead), or beyond what a
// correct program sends, wait in their seat's queue until their turn or
// until the rules refuse them there: a queue's length is no fault then,
// what is applied from it is.
inline TestSupport::GameDriver::Check WithoutQueueLengths(TestSupport::GameDriver::Check rules)
{
    return [rules](CardGame& game, std::vector<std::string>& problems) {
        if (!rules)
            return;
        std::vector<std::string> own;
        rules(game, own);
        for (std::string& problem : own) {
            if (problem.find("queued") == std::string::npos)
                problems.push_back(std::move(problem));
        }
    };
}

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

} // namespace MutationTest
