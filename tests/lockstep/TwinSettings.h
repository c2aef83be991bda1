// How two programs of each game of MutationGames.h are played side by side
// and compared, wherever they are joined (the game server, or fake
// connections): what a game's traces leave out, and which games compare
// their turn or play at once (the draws of the other side's choice are
// the entry's mirror).
#pragma once

#include "files/MutationGames.h"
#include "games/table/War.h"
#include "support/GameHarness.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Lockstep {

// States a twin leaves out of its trace: a pause the trick's taker makes
// and the other program passes at another tick.
inline std::function<bool(CardGame&)> TraceFilter(const std::string& name)
{
    if (name == "Tablanette")
        return [](CardGame& game) { return game.GetState() == kStateTrickComplete; };
    return nullptr;
}

// Knockout Whist passes a seat that is out at another tick on the program
// whose user sits there: its twins compare no turn.
inline bool ComparesTurn(const std::string& name)
{
    return name != "Knockout Whist";
}

// Nothing queued on any seat: every record made so far is applied.
inline bool Quiet(CardGame& game)
{
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat) {
        if (game.GetSeat(seat)->MoveCount() > 0)
            return false;
    }
    return true;
}

// War's seats play at once: each program's trace is its own, and the two
// agree whenever both have applied every record made.
inline bool PlaysAtOnce(const std::string& name)
{
    return name == "War";
}

// War also plays the full game by the host's options (one card conceded
// in a war), which its guest's own file does not hold; none for another
// game. A full game may last long: twins play it up to a cap.
inline std::vector<std::uint8_t> HostFullGame(const std::string& name)
{
    if (name == "War")
        return {1, 1};
    return {};
}

// What both programs of a game that plays at once agree on once it is
// over: the whole table, but at the end of War's full game. That game
// ends at once when a seat plays its last card, which has not fought, and
// a card the other seat played at the same moment lies on the table on
// one program and is still in its stack on the other (the two records
// crossed, and the one that comes after the end is dropped): both agree
// on who is out and how many cards each seat owns.
inline std::string EndState(CardGame& game)
{
    auto* war = dynamic_cast<War*>(&game);
    if (!war || !war->IsFullGame())
        return TestSupport::TableState(game, false, true, true);
    std::string out = "state " + std::to_string(game.GetState());
    for (unsigned seat = 0; seat < game.GetPlayerCount(); ++seat) {
        const std::size_t held = game.GetSeat(seat)->Count() + war->GetDiscards(seat).Count();
        out += " | seat " + std::to_string(seat) + (held == 0 ? " out" : "") + " owns " +
               std::to_string(held + war->GetCurrent(seat).Count());
    }
    return out + " | generator " + std::to_string(game.GetRandom().StateDigest());
}

} // namespace Lockstep
