// Two programs at one table of the real game server, in one test process:
// each an OnlineApp (a hidden main window, the application object and the
// real online part over its own socket), logged in under its own name and
// seated by a click in the lobby; at a table of more seats the host adds
// computer players. Each program's game is ticked by a GameDriver (the
// user's seat plays the computer's choice, sent as the user's moves) and
// the two are compared after every step as TwinDriver compares them, with
// the state of each game's generator.
#pragma once

#include "app/VantrelApp.h"
#include "framework/CardGame.h"
#include "framework/Deck.h"
#include "framework/Player.h"
#include "online/OnlineApp.h"
#include "program/GameTable.h"
#include "support/GameHarness.h"
#include "support/ServerControl.h"

#include <doctest/doctest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Lockstep {

// The program's own entry of a game, by its display name.
inline GameEntry ProgramGame(const std::wstring& name)
{
    for (const GameEntry& entry : VantrelGameTable()) {
        if (name == entry.name())
            return entry;
    }
    return GameEntry{nullptr, nullptr, nullptr};
}

using TestSupport::GamePlaces;
using TestSupport::TableState;

// The lobby seats two programs take at a table of `seats` seats (two-seat
// tables use lobby seats 0 and 2).
inline unsigned GuestLobbySeat(unsigned seats)
{
    return seats == 2 ? 2 : 1;
}

// One program at the table.
class Program {
public:
    // The longest a step of the server's (a login, a seat, a start) may
    // take on a machine that runs the whole suite at once.
    static constexpr DWORD kWaitMs = 30000;

    Program(const GameEntry& game, const std::wstring& login, const std::wstring& password,
            const std::wstring& options = L"")
        : app_(false, {game}, options), login_(login), password_(password)
    {
        // The program's own tick is the driver's: the window shows only
        // once the start timer's message has set up the tick (OnlineApp
        // waits for that), so the timer goes here on any machine; a killed
        // timer leaves no message behind.
        REQUIRE(IsWindowVisible(app_.Window()));
        KillTimer(app_.Window(), MainTimerId);
        Game().SetComputerDelay(0);
        Game().SetSoundEnabled(false);
    }

    TestSupport::OnlineApp& App() { return app_; }
    CardGame& Game() const { return app_.Game(); }
    VantrelOnline& Online() const { return app_.Online(); }
    OnlineState State() const { return app_.State(); }

    // Join, log in, and wait for the lobby.
    bool ToLobby()
    {
        Online().SetLogin(login_, password_);
        Online().OnJoinOnline();
        return Pump([&] { return State() == OnlineInLobby; });
    }
    bool Sit(unsigned table, unsigned lobbySeat)
    {
        if (!TestSupport::PumpUntil([&] { return Online().Lobby().Table(table).rect.right > 0; }, kWaitMs))
            return false;
        app_.ClickSeat(table, lobbySeat);
        return Pump([&] { return State() == OnlineSeated || State() == OnlinePlaying; });
    }
    // What the program's own timer does besides the game's tick.
    void AfterTick() { Online().OnTick(); }
    // Pumps this thread's messages (both programs') until `done`.
    static bool Pump(const std::function<bool()>& done, DWORD ms = kWaitMs)
    {
        return TestSupport::PumpUntil(done, ms);
    }

private:
    TestSupport::OnlineApp app_;
    std::wstring login_;
    std::wstring password_;
};

} // namespace Lockstep
