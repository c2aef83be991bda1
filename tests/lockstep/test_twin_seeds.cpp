// Seeded twins through fake connections, seed after seed: two programs of
// each game at one table (the host's person at seat 0, the guest's at seat
// 1, computer players on the other seats), each user's seat played as the
// computer would (War's and Arlington's by clicks), the other side's
// mirrored, to the end of the game (War's full game by the host's options
// every other seed, up to a cap). After every move the two tables and
// their generators must agree. VANTREL_TWIN_SEEDS sets how many seeds each
// game plays (VANTREL_TWIN_FIRST_SEED the first, 1 by default); without it
// a game plays what fits a few seconds. Every game
// of MutationGames.h is played, each in a test of its own.
// ctest: EACH_GAME ../files/MutationGames.h
#include <doctest/doctest.h>

#include "TwinSettings.h"
#include "files/MutationGames.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace MutationTest;
using namespace Lockstep;

namespace {

// The default run: seeds until this much time is gone, at least kMinSeeds.
constexpr DWORD kBudgetMs = 4000;
constexpr unsigned kMinSeeds = 5;
const wchar_t kOutOfStep[] = L"no longer agree";
// A game played by the host's block stops here.
constexpr int kCappedSteps = 2000;

// A number the environment gives, else `otherwise`.
unsigned Asked(const wchar_t* name, unsigned otherwise)
{
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(name, text, 16);
    if (length == 0 || length >= 16)
        return otherwise;
    return static_cast<unsigned>(std::wcstoul(text, nullptr, 10));
}

bool Ended(CardGame& game)
{
    return game.GetState() == kStateIdle;
}

// A table's cards and generator without its state: a game's end may reach
// one program of a game that plays at once a tick before the other.
std::string Settled(CardGame& game)
{
    const std::string all = TableState(game, false, true, true);
    return all.substr(all.find(" dealer "));
}

struct Outcome {
    // What parted the two games ("" when nothing did), and what else went wrong.
    std::string desync;
    std::string fault;
    long long ticks = 0;
    int compared = 0;
};

// One whole game of `seed` at a table of two programs; with a host's
// block (his options, which the guest's own file does not hold), a game
// played up to the cap.
Outcome PlaySeed(const GameEntry& entry, unsigned seed, const std::vector<std::uint8_t>& hostBlock = {})
{
    Outcome outcome;
    const std::string name = entry.name;
    const bool together = PlaysAtOnce(name);
    const bool withTurn = ComparesTurn(name);

    TempFolder hostFolder;
    TempFolder guestFolder;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    std::unique_ptr<CardGame> host = entry.make(nullptr, hostFolder.Path());
    std::unique_ptr<CardGame> guest = entry.make(nullptr, guestFolder.Path());
    Messages hostTold;
    Messages guestTold;
    hostTold.Attach(*host);
    guestTold.Attach(*guest);
    if (!hostBlock.empty())
        host->ApplyRemoteOptions(hostBlock.data(), hostBlock.size());
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    SeatHostAndGuest(*host, 0);
    SeatHostAndGuest(*guest, 1);

    GameDriver a(*host, entry.piles, &answers);
    GameDriver b(*guest, entry.piles, &answers);
    UserClicks hostUser;
    UserClicks guestUser;
    for (GameDriver* d : {&a, &b}) {
        d->SetCheck(entry.rules ? entry.rules() : nullptr);
        if (GameDriver::LocalPolicy mirror = entry.mirror)
            d->SetRemoteMirror(mirror);
        // A game that plays at once keeps no trace: its settled tables are compared.
        if (together)
            d->SetTraceFilter([](CardGame&) { return true; });
        else
            d->SetTraceFilter(TraceFilter(name));
        d->SetTraceView([withTurn](CardGame& game) { return TableState(game, withTurn, false); });
        d->TraceGenerator(true);
        if (entry.user) {
            // A person's clicks draw nothing from the game's generator.
            d->SetLocalPolicy(nullptr);
            d->SetRemoteMirror(nullptr);
        }
    }
    if (entry.user) {
        hostUser = entry.user(2 * seed);
        guestUser = entry.user(2 * seed + 1);
    }
    TwinDriver twin(a, hostLink, b, guestLink);
    twin.NoteArrivals(!together);
    host->StartOnlineGame(seed, true);
    guest->StartOnlineGame(seed, false);
    a.CheckNow();
    b.CheckNow();
    twin.NoteBoth();

    const bool capped = !hostBlock.empty();
    const int steps = capped ? kCappedSteps : 2 * entry.maxTicks;
    bool ended = false;
    for (int step = 0; step < steps; ++step) {
        if (Ended(*host) && Ended(*guest)) {
            ended = true;
            break;
        }
        if (hostUser)
            hostUser(*host);
        if (guestUser)
            guestUser(*guest);
        if (!twin.Step())
            break;
        if (together && Quiet(*host) && Quiet(*guest) && hostLink.Undelivered() == 0 &&
            guestLink.Undelivered() == 0 && host->IsGameInProgress() && guest->IsGameInProgress()) {
            if (Settled(*host) != Settled(*guest)) {
                outcome.desync = "the settled tables part\n  host:  " + Settled(*host) + "\n  guest: " + Settled(*guest);
                break;
            }
            ++outcome.compared;
        }
    }
    ended = ended || (Ended(*host) && Ended(*guest));
    outcome.ticks = a.Ticks() + b.Ticks();

    if (outcome.desync.empty() && !twin.Problems().empty())
        outcome.desync = twin.Report();
    if (outcome.desync.empty() && ended && !together && !twin.Finish())
        outcome.desync = twin.Report();
    auto end = [together](CardGame& game) { return together ? EndState(game) : TableState(game, false); };
    if (outcome.desync.empty() && ended && end(*host) != end(*guest))
        outcome.desync = "the games end apart\n  host:  " + end(*host) + "\n  guest: " + end(*guest);
    for (const Messages* told : {&hostTold, &guestTold}) {
        for (const std::wstring& text : told->texts) {
            if (outcome.desync.empty() && text.find(kOutOfStep) != std::wstring::npos)
                outcome.desync = "a program found the table out of step\n  host:  " + a.Snapshot() +
                                 "\n  guest: " + b.Snapshot();
        }
    }
    if (!together)
        outcome.compared = static_cast<int>(std::min(a.Trace().size(), b.Trace().size()));
    if (!a.Problems().empty() || !b.Problems().empty())
        outcome.fault = "a game broke the rules\nhost: " + a.Report() + "guest: " + b.Report();
    else if (!ended && !capped && outcome.desync.empty())
        outcome.fault = "no end after " + std::to_string(steps) + " steps\n  host:  " + a.Snapshot() +
                        "\n  guest: " + b.Snapshot();
    else if (capped && guest->GetOptionsBlock() != hostBlock)
        outcome.fault = "the guest plays by other options than the host's";
    else if (outcome.desync.empty() && twin.Delivered() == 0)
        outcome.fault = "no frame went between the programs";

    host->SetConnection(nullptr);
    guest->SetConnection(nullptr);
    return outcome;
}

} // namespace

TEST_CASE("Seeded twins through fake connections: seed after seed, whole games move for move, the same tables "
          "and draws on both programs")
{
    // How many seeds (0: the default run's budget), from which one: a long
    // run may be shared out or taken up again where it stopped.
    const unsigned asked = Asked(L"VANTREL_TWIN_SEEDS", 0);
    const unsigned first = std::max(1u, Asked(L"VANTREL_TWIN_FIRST_SEED", 1));
    for (const GameEntry& entry : ChosenGames()) {
        CAPTURE(std::string(entry.name));
        const DWORD start = GetTickCount();
        unsigned seeds = 0;
        unsigned desyncs = 0;
        unsigned faults = 0;
        long long ticks = 0;
        long long compared = 0;
        for (unsigned seed = first;; ++seed) {
            if (asked ? seeds >= asked : seeds >= kMinSeeds && GetTickCount() - start > kBudgetMs)
                break;
            // Every other seed of a game with a full game plays it by the host's options.
            const std::vector<std::uint8_t> block = seed % 2 == 0 ? HostFullGame(entry.name) : std::vector<std::uint8_t>{};
            const Outcome outcome = PlaySeed(entry, seed, block);
            ++seeds;
            ticks += outcome.ticks;
            compared += outcome.compared;
            if (!outcome.desync.empty()) {
                if (desyncs == 0)
                    FAIL_CHECK("first desync, seed " << seed << ": " << outcome.desync);
                ++desyncs;
            }
            if (!outcome.fault.empty()) {
                if (faults == 0)
                    FAIL_CHECK("first fault, seed " << seed << ": " << outcome.fault);
                ++faults;
            }
            // A long run shows how far it has come.
            if (asked && seeds % 50 == 0) {
                std::printf("%s: %u seeds so far, %u desyncs, %u other faults, %lu ms\n", entry.name, seeds, desyncs,
                            faults, static_cast<unsigned long>(GetTickCount() - start));
                std::fflush(stdout);
            }
        }
        CHECK(desyncs == 0);
        CHECK(faults == 0);
        CHECK(compared > 0);
        // The figures, shown whether the test passes or not.
        std::printf("%s: %u seeds, %u desyncs, %u other faults, %lld states compared, %lld ticks, %lu ms\n",
                    entry.name, seeds, desyncs, faults, compared, ticks,
                    static_cast<unsigned long>(GetTickCount() - start));
        std::fflush(stdout);
    }
}
