// How two programs of each game of MutationGames.h are played side by side
// and compared, wherever they are joined (the game server, or fake
// connections): what a game's traces leave out, the draws of the other
// side's choice, and which games compare their turn or play at once.
#pragma once

#include "files/MutationGames.h"
#include "games/table/Durok.h"
#include "games/trick/KnockoutWhist.h"
#include "support/GameHarness.h"

#include <functional>
#include <string>

namespace Lockstep {

// States a twin leaves out of its trace: a pause the trick's taker makes
// and the other program passes at another tick.
inline std::function<bool(CardGame&)> TraceFilter(const std::string& name)
{
    if (name == "Tablanette")
        return [](CardGame& game) { return game.GetState() == kStateTrickComplete; };
    return nullptr;
}

struct KnockoutView : KnockoutWhist {
    using KnockoutWhist::MayPass;
};

// The draws of the other side's choice, where one choice is not one
// record (the games' own twin tests mirror them so).
inline TestSupport::GameDriver::LocalPolicy Mirror(const MutationTest::GameEntry& entry)
{
    const std::string name = entry.name;
    if (name == "Durok") {
        // One choice a decision: a send, or a whole cover.
        return [](CardGame& game, unsigned seat) {
            const auto& g = static_cast<const Durok&>(game);
            bool started = false;
            for (std::size_t k = 0; k < 5; ++k)
                started = started || g.GetCoverPile(k).Count() > 0;
            if (g.IsSend() || !started)
                TestSupport::MirrorComputerChoice(game, seat);
        };
    }
    if (name == "Knockout Whist") {
        // A pass, or a dog's choice to pass or play, draws nothing.
        return [](CardGame& game, unsigned seat) {
            if (game.GetState() == kStatePlaying && static_cast<const KnockoutView&>(game).MayPass(seat))
                return;
            TestSupport::MirrorComputerChoice(game, seat);
        };
    }
    return entry.mirror;
}

// Knockout Whist passes a seat that is out at another tick on the program
// whose user sits there: its twins compare no turn.
inline bool ComparesTurn(const std::string& name)
{
    return name != "Knockout Whist";
}

// War's seats play at once: each program's trace is its own, and the two
// agree whenever both have applied every record made.
inline bool PlaysAtOnce(const std::string& name)
{
    return name == "War";
}

} // namespace Lockstep
