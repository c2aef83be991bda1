// Seeded twins through the real game server: two programs (each its own
// main window, online part and socket) at one table of the game's port,
// the user's seat of each played as the computer would (War's by clicks),
// every other seat a computer player. After every step the two games' states and generators
// must agree; whole games are played one after the other (the host starts
// each next one), from seeds the control port fixes. Every game of
// MutationGames.h is played, each in a test of its own.
// ctest: EACH_GAME ../files/MutationGames.h
// ctest: SERVER game --games env:VANTREL_TEST_GAME_INDEX
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ServerTwins.h"
#include "TwinSettings.h"
#include "files/MutationGames.h"

#include "lib/LwFile.h"
#include "support/ProgramDriver.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace TestSupport;
using namespace Lockstep;

namespace {

// War's and Whist's share of the run: whole games until this much time is
// gone; every other game plays one whole game, to keep the suite fast.
constexpr DWORD kBudgetMs = 25000;
// A table whose games change nothing for this long has stopped: long
// enough for a frame's way through the server on a machine that runs the
// whole suite at once, far shorter than the test's own time limit.
constexpr DWORD kStillMs = 30000;
// War's full game does not end on its own: it stops after this many
// settled tables (25 steps apart), or in the default run after this long.
constexpr int kCapSettled = 40;
constexpr DWORD kCapMs = 12000;

// VANTREL_SERVER_SEEDS: how many whole games each game plays (War's full
// game: how many capped games, each at a seating of its own); without it,
// the default share above.
int WantedGames()
{
    char value[16] = {};
    const DWORD length = GetEnvironmentVariableA("VANTREL_SERVER_SEEDS", value, sizeof(value));
    if (length == 0 || length >= sizeof(value))
        return 0;
    const int count = std::atoi(value);
    return count > 0 ? count : 0;
}

// VANTREL_SERVER_MINUTES: a long run starts no game after this many
// minutes of the test (0: none), so that every game gets its share of a
// run of many; the figures say what was reached.
DWORD LimitMs()
{
    char value[16] = {};
    const DWORD length = GetEnvironmentVariableA("VANTREL_SERVER_MINUTES", value, sizeof(value));
    if (length == 0 || length >= sizeof(value))
        return 0;
    const int minutes = std::atoi(value);
    return minutes > 0 ? static_cast<DWORD>(minutes) * 60000 : 0;
}

// A long run is watched as it goes: each seating's line at once.
void Progress(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
const wchar_t kNewGameQuestion[] = L"Would you like to play a new game?";

std::wstring Wide(const char* text)
{
    std::wstring out;
    for (; *text; ++text)
        out += static_cast<wchar_t>(*text);
    return out;
}

// Pumps what has come and waits a little when nothing has.
void PumpWaiting(bool idle)
{
    if (idle)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// One program's trace of table states, as GameDriver keeps its own, each
// with the generator's state when the table left it: a computer seat may
// draw a tick before its card shows, and the programs pass such a tick at
// other moments.
struct Side {
    GameDriver& driver;
    std::function<bool(CardGame&)> skip;
    bool withTurn;
    std::vector<std::string> trace;
    void Note()
    {
        CardGame& game = driver.Game();
        if (!game.IsGameInProgress() || (skip && skip(game)))
            return;
        const std::string digest = std::to_string(game.GetRandom().StateDigest());
        std::string now = TableState(game, withTurn, false);
        std::string entry = now + " | generator " + digest;
        if (!trace.empty() && now == last) {
            trace.back() = std::move(entry);
        } else {
            last = std::move(now);
            trace.push_back(std::move(entry));
        }
    }
    std::string last;
};

// War's table once every record made is applied: all of it, in order.
std::string Settled(CardGame& game)
{
    return TableState(game, false, true, true);
}

} // namespace

TEST_CASE("Seeded twins through the game server: whole games move for move, the same states and draws on both "
          "programs")
{
    const std::vector<MutationTest::GameEntry> chosen = MutationTest::ChosenGames();
    REQUIRE(chosen.size() >= 1);
    const int wanted = WantedGames();
    const DWORD limitMs = wanted > 0 ? LimitMs() : 0;
    const DWORD testStart = GetTickCount();
    auto outOfTime = [&] { return limitMs > 0 && GetTickCount() - testStart > limitMs; };
    for (const MutationTest::GameEntry& entry : chosen) {
        CAPTURE(std::string(entry.name));
        const GameEntry game = ProgramGame(Wide(entry.name));
        REQUIRE_MESSAGE((game.create != nullptr), "the program offers no game of that name");
        const unsigned index = static_cast<unsigned>(game.id());

        ServerControl control;
        REQUIRE(control.IsConnected());
        // War also plays the full game by the host's options, which its
        // guest's own file does not hold, until a cap on its battles.
        struct Mode {
            const char* what;
            std::vector<std::uint8_t> hostBlock; // none: the options file's
            bool capped;                         // false: whole games
        };
        std::vector<Mode> modes = {{"the options file's", {}, false}};
        if (const std::vector<std::uint8_t> block = HostFullGame(entry.name); !block.empty())
            modes.push_back({"the host's full game, one card conceded", block, true});
        int seatingsSoFar = 0;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            const Mode& mode = modes[m];
            CAPTURE(std::string(mode.what));
            const DWORD modeStart = GetTickCount();
            // Whole games played in this mode, and those among them (or the
            // seatings) that ended in a desync or a stopped table.
            int gamesSoFar = 0;
            int faults = 0;
            // A seating ends when its games are done or the table goes out of
            // step; a long run goes on at a new seating from a new seed.
            for (int seating = 0;; ++seating) {
                if (wanted > 0 && (gamesSoFar >= wanted || outOfTime()))
                    break;
                if (wanted == 0 && seating > 0)
                    break;
                // Only the lobby's first tables have a place in the hidden
                // window to click; a table is taken again once the players
                // of four seatings before have long left it.
                const unsigned tableNumber = static_cast<unsigned>(1 + seatingsSoFar++ % 4);
                const unsigned seed = 4000 + index + static_cast<unsigned>(m) + 1000u * static_cast<unsigned>(seating);
                CAPTURE(seed);
                REQUIRE(ServerControl::Ok(control.Request("{\"cmd\": \"seed\", \"seed\": " + std::to_string(seed) +
                                                          ", \"game\": " + std::to_string(index) + ", \"table\": " +
                                                          std::to_string(tableNumber) + "}")));

                Program host(game, L"Alice", L"alpha-1");
                Program guest(game, L"Bruno", L"bravo-2");
                const std::wstring guestFile = UserDataFolder() + Wide(entry.name) + L"Options.xml";
                const bool fileBefore = LwLibrary::FileExists(guestFile.c_str());
                const std::vector<std::uint8_t> bytesBefore =
                    fileBefore ? ReadAllBytes(guestFile) : std::vector<std::uint8_t>{};
                const std::vector<std::uint8_t> guestBlock = guest.Game().GetOptionsBlock();
                if (!mode.hostBlock.empty()) {
                    host.Game().ApplyRemoteOptions(mode.hostBlock.data(), mode.hostBlock.size());
                    REQUIRE(host.Game().GetOptionsBlock() == mode.hostBlock);
                    REQUIRE(guestBlock != mode.hostBlock);
                }
                AutoAnswer answers;
                GameDriver a(host.Game(), GamePlaces(), &answers);
                GameDriver b(guest.Game(), GamePlaces(), &answers);
                for (GameDriver* d : {&a, &b}) {
                    if (GameDriver::LocalPolicy mirror = entry.mirror)
                        d->SetRemoteMirror(mirror);
                }

                const DWORD start = GetTickCount();
                const bool longRun = std::string(entry.name) == "War" || std::string(entry.name) == "Whist";
                int finished = 0;
                bool stop = false;
                std::vector<std::wstring> told;
                std::function<bool()> waitForGuest;
                // The guest is held at its game over until the host's next game
                // reaches it there (for the last game, until the host says No).
                bool guestOver = false;
                int startsAtGameOver = 0;
                // Each program's own end-of-game result, one a game.
                int hostResults = 0;
                int guestResults = 0;
                std::string problem;
                auto isResult = [](const std::wstring& text) {
                    return text.rfind(L"Congratulations ", 0) == 0 || text.rfind(L"Too bad, ", 0) == 0;
                };
                host.Game().SetMessageHandler([&](const std::wstring& text, bool) {
                    told.push_back(text);
                    hostResults += isResult(text) ? 1 : 0;
                    if (text != kNewGameQuestion)
                        return true;
                    ++finished;
                    if (wanted > 0)
                        Progress(std::string(entry.name) + ": game " + std::to_string(gamesSoFar + finished) +
                                 " ended at " + std::to_string((GetTickCount() - testStart) / 1000) + " s");
                    if (wanted > 0)
                        stop = gamesSoFar + finished >= wanted || outOfTime();
                    else
                        stop = !longRun || GetTickCount() - start > kBudgetMs;
                    // A person reads the end of the game before he answers: the
                    // other program ends it too meanwhile (a next hand that comes
                    // before it has is a case of its own).
                    if (!stop && waitForGuest && !waitForGuest()) {
                        problem = "the guest did not reach its game over within " + std::to_string(kStillMs) +
                                  " ms of the host's\n  host:  " + TableState(host.Game()) +
                                  "\n  guest: " + TableState(guest.Game());
                        stop = true;
                    }
                    return !stop;
                });
                guest.Game().SetMessageHandler([&](const std::wstring& text, bool) {
                    told.push_back(text);
                    guestResults += isResult(text) ? 1 : 0;
                    return true;
                });

                REQUIRE_MESSAGE(host.ToLobby(), "Alice did not reach the lobby");
                REQUIRE_MESSAGE(guest.ToLobby(), "Bruno did not reach the lobby");
                REQUIRE_MESSAGE(host.Sit(tableNumber, 0), "Alice did not get her seat");
                const unsigned seats = host.Game().GetPlayerCount();
                REQUIRE_MESSAGE(guest.Sit(tableNumber, GuestLobbySeat(seats)), "Bruno did not get his seat");
                if (seats > 2)
                    host.Online().OnAddComputerPlayers();
                REQUIRE_MESSAGE(Program::Pump([&] { return host.State() == OnlinePlaying && guest.State() == OnlinePlaying; }),
                                "the table did not start");
                CHECK(host.Game().GetPosition() == 0);
                CHECK(guest.Game().GetPosition() == 1u);
                a.SetMirroredSeats({guest.Game().GetPosition()});
                b.SetMirroredSeats({host.Game().GetPosition()});

                const bool together = PlaysAtOnce(entry.name);
                MutationTest::UserClicks hostUser;
                MutationTest::UserClicks guestUser;
                if (entry.user) {
                    for (GameDriver* d : {&a, &b}) {
                        d->SetLocalPolicy(nullptr);
                        d->SetRemoteMirror(nullptr);
                    }
                    hostUser = entry.user(seed);
                    guestUser = entry.user(seed + 1);
                }
                const bool withTurn = ComparesTurn(entry.name);
                Side hostSide{a, TraceFilter(entry.name), withTurn, {}, {}};
                Side guestSide{b, TraceFilter(entry.name), withTurn, {}, {}};
                std::size_t compared = 0;
                int settled = 0;
                DWORD lastChange = GetTickCount();
                long long steps = 0;
                bool capped = false;
                // What a frame did is seen before the next tick: a deal that came
                // with the other program's first move of it starts from nothing.
                auto noteBoth = [&] {
                    a.CheckNow();
                    b.CheckNow();
                    if (!together) {
                        hostSide.Note();
                        guestSide.Note();
                    }
                };
                auto stepBoth = [&](bool users) {
                    if (users && hostUser)
                        hostUser(host.Game());
                    a.Step();
                    host.AfterTick();
                    noteBoth();
                    PumpWaiting(false);
                    noteBoth();
                    if (guest.Game().GetState() == kStateGameOver) {
                        guestOver = true;
                        if (!stop)
                            return;
                    } else if (guestOver) {
                        guestOver = false;
                        startsAtGameOver += guest.Game().IsGameInProgress() ? 1 : 0;
                    }
                    if (users && guestUser)
                        guestUser(guest.Game());
                    b.Step();
                    guest.AfterTick();
                    noteBoth();
                    ++steps;
                };
                // ...up to its game-over state, where it is held: the host's next
                // game then reaches it before its own tick ends the game, and the
                // game must be ended there exactly once all the same. False when
                // the guest does not get there in time.
                waitForGuest = [&] {
                    const DWORD since = GetTickCount();
                    while (guest.Game().IsGameInProgress() && guest.Game().GetState() != kStateGameOver) {
                        if (GetTickCount() - since > kStillMs)
                            return false;
                        b.Step();
                        guest.AfterTick();
                        PumpWaiting(true);
                        noteBoth();
                    }
                    return true;
                };
                noteBoth();
                while (problem.empty()) {
                    const std::string before = TableState(host.Game()) + TableState(guest.Game());
                    stepBoth(true);
                    if (!problem.empty())
                        break;
                    if (!a.Problems().empty() || !b.Problems().empty()) {
                        problem = "host: " + a.Report() + "guest: " + b.Report();
                        break;
                    }
                    // A state counts once both programs have left it.
                    std::size_t common = std::min(hostSide.trace.size(), guestSide.trace.size());
                    common = common > 0 ? common - 1 : 0;
                    for (; compared < common && problem.empty(); ++compared) {
                        if (hostSide.trace[compared] != guestSide.trace[compared]) {
                            problem = "the games part at step " + std::to_string(compared);
                            for (std::size_t i = compared > 3 ? compared - 3 : 0; i <= compared; ++i)
                                problem += "\n  host:  " + hostSide.trace[i] + "\n  guest: " + guestSide.trace[i];
                        }
                    }
                    if (together && steps % 25 == 0 && host.Game().IsGameInProgress()) {
                        // Nobody clicks until every record made has been applied on both.
                        const DWORD settleStart = GetTickCount();
                        while (!(Quiet(host.Game()) && Quiet(guest.Game()) &&
                                 Settled(host.Game()) == Settled(guest.Game()))) {
                            if (GetTickCount() - settleStart > kStillMs) {
                                problem = "the games part\n  host:  " + Settled(host.Game()) +
                                          "\n  guest: " + Settled(guest.Game());
                                break;
                            }
                            stepBoth(false);
                            PumpWaiting(true);
                            noteBoth();
                        }
                        ++settled;
                        const bool enough = wanted > 0 ? settled >= kCapSettled
                                                       : settled >= kCapSettled || GetTickCount() - start > kCapMs;
                        if (mode.capped && enough && problem.empty()) {
                            capped = true;
                            break;
                        }
                    }
                    const bool changed = TableState(host.Game()) + TableState(guest.Game()) != before;
                    if (changed)
                        lastChange = GetTickCount();
                    if (stop && host.Game().GetState() == kStateIdle && guest.Game().GetState() == kStateIdle)
                        break;
                    if (GetTickCount() - lastChange > kStillMs) {
                        problem = "the table stands still\n  host:  " + a.Snapshot() + "\n  guest: " + b.Snapshot();
                        break;
                    }
                    if (host.State() != OnlinePlaying || guest.State() != OnlinePlaying) {
                        problem = "a program left the table";
                        break;
                    }
                    PumpWaiting(!changed);
                    noteBoth();
                }
                CHECK_MESSAGE(problem.empty(), problem);
                // The host's options held on the guest, and its own file is as it was.
                CHECK(guest.Game().GetOptionsBlock() == host.Game().GetOptionsBlock());
                CHECK(LwLibrary::FileExists(guestFile.c_str()) == fileBefore);
                if (fileBefore)
                    CHECK(ReadAllBytes(guestFile) == bytesBefore);
                if (together) {
                    CHECK(settled > 0);
                } else if (problem.empty()) {
                    CHECK(hostSide.trace == guestSide.trace);
                }
                // The last game's end: the same scores, cards and generator.
                if (problem.empty() && !capped)
                    CHECK(TableState(host.Game(), false, true, together) ==
                          TableState(guest.Game(), false, true, together));
                CHECK((finished >= 1 || capped || !problem.empty()));
                if (problem.empty() && !capped) {
                    CHECK(hostResults == finished);
                    CHECK(guestResults == finished);
                    // Next games found the guest at its game over (War's guest may
                    // also be past it when the host's last take reaches it).
                    if (finished >= 2)
                        CHECK(startsAtGameOver >= 1);
                }
                for (const std::wstring& text : told)
                    CHECK_MESSAGE(text.find(L"no longer agree") == std::wstring::npos, "out of step");
                // A capped game counts as one; a game cut short by a fault too.
                const int played = capped ? 1 : finished + (problem.empty() ? 0 : 1);
                gamesSoFar += played;
                faults += problem.empty() ? 0 : 1;
                const std::string line =
                    std::string(entry.name) + " (" + mode.what + (capped ? ", capped" : "") + ") seed " +
                    std::to_string(seed) + ": " + std::to_string(finished) + " whole games in " +
                    std::to_string(GetTickCount() - start) + " ms, " +
                    std::to_string(together ? settled : static_cast<int>(compared)) +
                    (together ? " settled tables alike, " : " states alike, ") + std::to_string(a.LocalMoves()) +
                    " + " + std::to_string(b.LocalMoves()) + " moves sent, " + std::to_string(steps) + " steps, " +
                    std::to_string(startsAtGameOver) + " next games at the guest's game over; " +
                    (problem.empty() ? std::string("no desync") : "FAULT: " + problem.substr(0, problem.find('\n')));
                if (wanted > 0)
                    Progress(line);
                else
                    MESSAGE(line);
                if (wanted == 0)
                    break;
                // A seating that played nothing would only be played again.
                if (played == 0)
                    break;
            }
            if (wanted > 0) {
                const std::string total = std::string(entry.name) + " (" + mode.what + "): " +
                                          std::to_string(gamesSoFar) + " games, " + std::to_string(faults) +
                                          " desyncs or stopped tables, " +
                                          std::to_string((GetTickCount() - modeStart) / 1000) + " s";
                Progress("TOTAL " + total);
                MESSAGE(total);
            }
        }
    }
}
