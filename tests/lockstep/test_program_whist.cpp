// Two real programs and two computer players at one table of Whist through
// the game server, under one Wine prefix, driven as their users would: each
// logs in through Enter Login with its own name and takes its seat by a
// click in the lobby, the host adds the computer players, and each user
// plays every trick of the game by clicks on his hand. Both end with the
// same result and the same final scores, and only the host is asked for
// the next game.
// A whole game is 104 tricks at the table's own pace (one move a tick), and
// only the host's click cuts a pause short (a guest's runs its length): this
// test takes about five minutes, so it starts first.
// ctest: SERVER game --games 19
// ctest: RESOURCE_LOCK port54234
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// ctest: COST 1000
// ctest: TIMEOUT 900
#include <doctest/doctest.h>

#include "framework/HallOfFame.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/ProgramOnline.h"
#include "support/ProgramPlay.h"
#include "support/SavedGames.h"
#include "support/ServerControl.h"
#include "support/WideText.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace TestSupport;
using ProgramOnline::WaitFor;

namespace {

const wchar_t kNewGame[] = L"Would you like to play a new game?";
const wchar_t kNotYourTurn[] = L"It is not your turn to play.";
const wchar_t kTooBad[] = L"Too bad, ";
const wchar_t kWonTheGame[] = L" won the game";
constexpr unsigned kWhist = 19;
constexpr int kTricks = 8 * 13;

// One user at the table: his clicks, and what his program told him.
struct Seat {
    ProgramPlay::User user;
    std::wstring name;
    bool host = false;
    std::wstring result; // the end-of-game box
    int notYourTurn = 0;
    bool asked = false; // the next game's question, left open
    bool done = false;

    Seat(ProgramRun& program, std::wstring login, bool isHost)
        : user(program, L"Whist"), name(std::move(login)), host(isHost)
    {
        user.singleClick = true;
        user.nearLastPlayed = true;
    }

    // One look at his program; false when it stopped in a way of its own.
    bool Step(bool cutPauses)
    {
        const ProgramPlay::User::Seen seen = user.TakeTurn(cutPauses);
        if (seen == ProgramPlay::User::Seen::Stuck)
            return false;
        if (seen != ProgramPlay::User::Seen::Box)
            return true;
        ProgramRun::MessageBoxSeen box;
        if (!user.program.WaitForMessageBox(box, 0))
            return true; // gone by itself
        if (box.text == kNotYourTurn) {
            ++notYourTurn;
            return user.Dismiss(box, IDOK);
        }
        if (box.text == kNewGame) {
            asked = true;
            done = true;
            return true;
        }
        if (!result.empty()) {
            user.why = "a box after the result: " + Narrow(box.text);
            return false;
        }
        result = box.text;
        done = !host;
        return user.Dismiss(box, IDOK);
    }
};

// The name a loser's box gives the winner ("" when it names none).
std::wstring WinnerNamed(const std::wstring& result)
{
    if (result.rfind(kTooBad, 0) != 0)
        return L"";
    const std::size_t end = result.find(kWonTheGame);
    if (end == std::wstring::npos)
        return L"";
    const std::size_t start = std::wstring(kTooBad).size();
    return result.substr(start, end - start);
}

bool Congratulated(const std::wstring& result, const std::wstring& name)
{
    return result.rfind(L"Congratulations " + name + L"! You won the game", 0) == 0;
}

} // namespace

TEST_CASE("Two programs and two computer players play Whist to the end through the server: the same result and "
          "final scores on both, and only the host is asked for the next game")
{
    ServerControl control;
    REQUIRE(control.IsConnected());
    REQUIRE(ServerControl::Ok(control.Request("{\"cmd\": \"seed\", \"seed\": 5121, \"game\": 19, \"table\": 1}")));
    const std::wstring hallOfFame = CommonDataFolder() + L"Whist.hof";
    DeleteFileW(hallOfFame.c_str());
    ProgramFixture f;
    // No login stored; a card is played by one click, computer players
    // without delay, the status bar shown.
    f.Plant(L"<GAME>19</GAME>\r\n<DOUBLECLICK>0</DOUBLECLICK>\r\n<FAST>1</FAST>\r\n<SOUND/>\r\n<STATUS>1</STATUS>\r\n");
    f.Launch();
    ProgramRun second;
    REQUIRE(second.Start(VantrelExePath()));
    REQUIRE(second.WaitForWindow());

    Seat host(f.program, L"Alice", true);
    Seat guest(second, L"Bruno", false);
    ProgramOnline::LogIn(host.user.program, host.name, L"alpha-1");
    ProgramOnline::LogIn(guest.user.program, guest.name, L"bravo-2");
    ProgramOnline::Sit(host.user.program, 0);
    REQUIRE(WaitFor([&] { return !control.Connections(kWhist, 2, 1).empty(); }));
    ProgramOnline::Sit(guest.user.program, 1);
    ProgramOnline::AddComputerPlayers(host.user.program);
    // Both dealt: thirteen cards each, the first deal of the game.
    REQUIRE(WaitFor([&] { return host.user.HandCount() == 13 && guest.user.HandCount() == 13; }, 15000));
    CHECK(host.user.Pane(0) == L"Deal 1 of 8");
    CHECK(guest.user.Pane(0) == L"Deal 1 of 8");

    const DWORD start = GetTickCount();
    bool moving = true;
    while (moving && !(host.done && guest.done) && GetTickCount() - start < 800000) {
        // Both programs write the one hall of fame of this prefix at the
        // game's end: the guest's last pause runs on until the host has
        // written his (his box shows), so that neither list is lost.
        const bool guestWaits = host.result.empty() && guest.user.played == kTricks;
        if (!host.done && !host.Step(true))
            moving = false;
        if (moving && !guest.done && !guest.Step(!guestWaits))
            moving = false;
        Sleep(5);
    }
    const double seconds = (GetTickCount() - start) / 1000.0;
    MESSAGE("whole game in " << seconds << " s; host: " << host.result << "; guest: " << guest.result
                             << "; cards refused " << host.user.illegalRefused << " + " << guest.user.illegalRefused);
    REQUIRE_MESSAGE(host.done, "host: " << host.user.why << " / " << host.user.Pane(0) << " / " << host.user.Pane(1));
    REQUIRE_MESSAGE(guest.done,
                    "guest: " << guest.user.why << " / " << guest.user.Pane(0) << " / " << guest.user.Pane(1));
    // Every trick had a card of each user, each one clicked on his turn.
    CHECK(host.user.played == kTricks);
    CHECK(guest.user.played == kTricks);
    CHECK(host.notYourTurn + guest.notYourTurn == 0);
    CHECK(host.asked);
    CHECK_FALSE(guest.asked);

    // Each program entered the final scores of every seat that scored into
    // the one hall of fame of this prefix: every name twice, alike.
    HallOfFame list;
    list.Load(CommonDataFolder().c_str(), L"Whist");
    std::map<std::wstring, std::vector<std::int32_t>> scores;
    for (const HofEntry& entry : list.Entries())
        scores[entry.name].push_back(entry.score);
    REQUIRE_FALSE(scores.empty());
    CHECK(scores.size() <= 4);
    for (const auto& [name, entries] : scores) {
        CAPTURE(name);
        REQUIRE(entries.size() == 2);
        CHECK(entries[0] == entries[1]);
    }
    auto scoreOf = [&](const std::wstring& name) { return scores.count(name) ? scores[name][0] : 0; };
    const std::int32_t alice = scoreOf(host.name);
    const std::int32_t bruno = scoreOf(guest.name);
    MESSAGE("final scores: Alice " << alice << ", Bruno " << bruno << " on both programs");

    // The same result on both: the side with more points won; the loser's
    // box names a player of the winning side.
    CHECK(Congratulated(host.result, host.name) == (alice > bruno));
    CHECK(Congratulated(guest.result, guest.name) == (bruno > alice));
    for (Seat* seat : {&host, &guest}) {
        if (Congratulated(seat->result, seat->name))
            continue;
        const std::wstring winner = WinnerNamed(seat->result);
        CAPTURE(seat->result);
        CHECK_FALSE(winner.empty());
        CHECK(winner != seat->name);
        CHECK(scoreOf(winner) == std::max(alice, bruno));
    }

    // The guest is asked nothing; the host's Yes deals the next game on both.
    ProgramRun::MessageBoxSeen seen;
    CHECK_FALSE(guest.user.program.WaitForMessageBox(seen, 300));
    ProgramRun::MessageBoxSeen question;
    REQUIRE(host.user.program.WaitForMessageBox(question, 0));
    REQUIRE(question.text == kNewGame);
    REQUIRE(host.user.Dismiss(question, IDYES));
    REQUIRE(WaitFor([&] { return host.user.HandCount() == 13 && guest.user.HandCount() == 13; }, 10000));
    CHECK(host.user.Pane(0) == L"Deal 1 of 8");
    CHECK(guest.user.Pane(0) == L"Deal 1 of 8");

    // The guest leaves mid-game; the host, back to waiting with a computer
    // seat, has no game to lose.
    guest.user.program.PostClose();
    REQUIRE(guest.user.program.Answer(L"You are in the middle of a game.  Are you sure you would like to quit?",
                                      IDYES));
    DWORD code = 99;
    REQUIRE(guest.user.program.WaitForExit(10000, &code));
    CHECK(code == 0);
    REQUIRE(WaitFor([&] { return host.user.HandCount() == 0; }, 10000));
    host.user.program.PostClose();
    code = 99;
    REQUIRE(host.user.program.WaitForExit(10000, &code));
    CHECK(code == 0);
    DeleteFileW(hallOfFame.c_str());
}
