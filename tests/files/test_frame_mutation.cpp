// Frames between two programs at one online table changed the ways a bad
// line or a wrong program changes them (a field, the type, the length, a
// frame lost, twice, out of order or late): whatever arrives, neither game
// ever breaks the harness's or its own rules at a tick. A game goes on, is
// reset as out of step, or waits for a move that never comes; nothing else.
// Every game of MutationGames.h is tried, each in a test of its own.
// ctest: EACH_GAME MutationGames.h
#include <doctest/doctest.h>

#include "MutationGames.h"
#include "framework/GameConnection.h"
#include "support/TestFiles.h"

#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace TestSupport;
using namespace MutationTest;

namespace {

constexpr int kRunsPerGame = 120;
// ...or fewer, for a game whose games are long: the ticks of both programs.
constexpr long long kTickBudget = 300000;
// A table that changes nothing for this long stands still.
constexpr int kStillTicks = 300;
const wchar_t kOutOfStep[] = L"no longer agree";

struct Pending {
    int due; // the step at which it arrives
    std::uint16_t type;
    std::vector<std::uint8_t> payload;
};

// One direction of the line: the frames one game sent, on their way to the
// other, one of them changed.
class Line {
public:
    Line(FakeConnection& from, CardGame& to) : from_(from), to_(to) {}

    // Takes what was sent since the last call; the frame numbered `victim`
    // (counting every frame this line carries) gets the change `kind`.
    void Carry(int step, int victim, unsigned kind, std::mt19937& random, std::string& what)
    {
        const auto& sent = from_.Sent();
        for (; taken_ < sent.size(); ++taken_, ++count_) {
            Pending frame{step, sent[taken_].header.type, sent[taken_].payload};
            if (count_ != victim) {
                Queue(frame);
                continue;
            }
            std::ostringstream out;
            out << "frame " << count_ << " of type " << frame.type << " and " << frame.payload.size() << " bytes: ";
            switch (kind) {
            case 0: { // a field
                if (frame.payload.empty()) {
                    frame.payload.push_back(static_cast<std::uint8_t>(random()));
                    out << "one byte added";
                    break;
                }
                const std::size_t at = random() % frame.payload.size();
                const std::uint8_t was = frame.payload[at];
                frame.payload[at] = random() % 2 ? static_cast<std::uint8_t>(was ^ (1u << (random() % 8)))
                                                 : static_cast<std::uint8_t>(random());
                out << "byte " << at << " " << int(was) << " became " << int(frame.payload[at]);
                break;
            }
            case 1: { // the type
                const std::uint16_t types[] = {kMsgStartHand, kMsgMove, kMsgGameOptions};
                const std::uint16_t was = frame.type;
                frame.type = types[random() % 3];
                out << "type became " << frame.type << " (was " << was << ")";
                break;
            }
            case 2: { // the length
                if (!frame.payload.empty() && random() % 2) {
                    frame.payload.resize(random() % frame.payload.size());
                } else {
                    const std::size_t more = 1 + random() % 8;
                    for (std::size_t i = 0; i < more; ++i)
                        frame.payload.push_back(static_cast<std::uint8_t>(random()));
                }
                out << "length became " << frame.payload.size();
                break;
            }
            case 3:
                out << "lost";
                what = out.str();
                continue;
            case 4:
                out << "twice";
                Queue(frame);
                break;
            case 5: { // late, behind later frames
                frame.due = step + 1 + static_cast<int>(random() % 40);
                out << "late by " << frame.due - step << " steps";
                break;
            }
            default: { // an earlier frame again
                if (taken_ > 0) {
                    const auto& old = sent[random() % taken_];
                    Queue({step, old.header.type, old.payload});
                    out << "an earlier frame of type " << old.header.type << " again before it";
                } else {
                    out << "nothing earlier to repeat";
                }
                break;
            }
            }
            what = out.str();
            Queue(frame);
        }
    }

    // Hands over what is due, in the order it arrives.
    void Deliver(int step)
    {
        std::deque<Pending> later;
        while (!pending_.empty()) {
            Pending frame = std::move(pending_.front());
            pending_.pop_front();
            if (frame.due <= step)
                DispatchFrame(to_, frame.type, frame.payload);
            else
                later.push_back(std::move(frame));
        }
        pending_ = std::move(later);
    }

    int Count() const { return count_; }

private:
    void Queue(Pending frame) { pending_.push_back(std::move(frame)); }

    FakeConnection& from_;
    CardGame& to_;
    std::size_t taken_ = 0;
    int count_ = 0;
    std::deque<Pending> pending_;
};

// Over, or reset: nothing more to play.
bool Ended(CardGame& game)
{
    return game.GetState() == kStateIdle;
}

} // namespace

TEST_CASE("Changed frames at a table of two programs: each game keeps to the rules at every tick, goes on, is "
          "reset as out of step or waits")
{
    for (const GameEntry& entry : ChosenGames()) {
        CAPTURE(std::string(entry.name));
        std::mt19937 random(entry.seed);
        int ended = 0;
        int outOfStep = 0;
        int still = 0;
        long long ticks = 0;
        int runs = 0;
        for (int run = 0; run < kRunsPerGame && ticks < kTickBudget; ++run, ++runs) {
            CAPTURE(run);
            TempFolder hostFolder;
            TempFolder guestFolder;
            AutoAnswer answers;
            answers.SetChoice(NoNewGame());
            std::unique_ptr<CardGame> host = entry.make(nullptr, hostFolder.Path());
            std::unique_ptr<CardGame> guest = entry.make(nullptr, guestFolder.Path());
            Messages hostTold;
            Messages guestTold;
            hostTold.Attach(*host);
            guestTold.Attach(*guest);
            FakeConnection hostLink;
            FakeConnection guestLink{0x56544C32};
            host->SetConnection(&hostLink);
            guest->SetConnection(&guestLink);
            SeatHostAndGuest(*host, 0);
            SeatHostAndGuest(*guest, 1);
            GameDriver a(*host, entry.piles, &answers);
            GameDriver b(*guest, entry.piles, &answers);
            a.SetMirroredSeats({1});
            b.SetMirroredSeats({0});
            a.SetCheck(WithoutQueueLengths(entry.rules ? entry.rules() : nullptr));
            b.SetCheck(WithoutQueueLengths(entry.rules ? entry.rules() : nullptr));
            if (entry.mirror) {
                a.SetRemoteMirror(entry.mirror);
                b.SetRemoteMirror(entry.mirror);
            }
            UserClicks hostUser;
            UserClicks guestUser;
            if (entry.user) {
                // A person's clicks draw nothing from the game's generator.
                for (GameDriver* d : {&a, &b}) {
                    d->SetLocalPolicy(nullptr);
                    d->SetRemoteMirror(nullptr);
                }
                hostUser = entry.user(entry.seed + 2 * run);
                guestUser = entry.user(entry.seed + 2 * run + 1);
            }
            const unsigned seed = entry.seed + static_cast<unsigned>(run);
            host->StartOnlineGame(seed, true);
            guest->StartOnlineGame(seed, false);
            // The dealt tables, before a first tick can score.
            a.CheckNow();
            b.CheckNow();

            // The frame changed: early in the game mostly, where the most
            // of it is still to play.
            Line toGuest(hostLink, *guest);
            Line toHost(guestLink, *host);
            const bool fromHost = random() % 3 != 0;
            const int victim = static_cast<int>(random() % (random() % 4 == 0 ? 400 : 60));
            const unsigned kind = random() % 7;
            std::string what = "no frame changed";

            std::string last;
            int unchanged = 0;
            bool failed = false;
            for (int step = 0; step < entry.maxTicks * 2; ++step) {
                if (hostUser)
                    hostUser(*host);
                const bool hostOk = a.Step();
                toGuest.Carry(step, fromHost ? victim : -1, kind, random, what);
                toGuest.Deliver(step);
                if (guestUser)
                    guestUser(*guest);
                const bool guestOk = b.Step();
                toHost.Carry(step, fromHost ? -1 : victim, kind, random, what);
                toHost.Deliver(step);
                if (!hostOk || !guestOk) {
                    FAIL_CHECK("a game broke the rules after " << what << "\nhost: " << a.Report()
                                                               << "\nguest: " << b.Report());
                    failed = true;
                    break;
                }
                if (Ended(*host) && Ended(*guest))
                    break;
                const std::string now = a.Snapshot() + "\n" + b.Snapshot();
                unchanged = now == last ? unchanged + 1 : 0;
                last = now;
                if (unchanged >= kStillTicks)
                    break;
            }
            ticks += a.Ticks() + b.Ticks();
            if (failed)
                break;
            bool stepLost = false;
            for (const Messages* told : {&hostTold, &guestTold}) {
                for (const std::wstring& text : told->texts)
                    stepLost = stepLost || text.find(kOutOfStep) != std::wstring::npos;
            }
            if (stepLost)
                ++outOfStep;
            else if (Ended(*host) && Ended(*guest))
                ++ended;
            else {
                ++still;
                // Standing still is waiting for the other program: it has
                // stopped, or the seat awaited (the turn's, as a rule) is its person's.
                auto waits = [&entry](CardGame& game, CardGame& other) {
                    const unsigned awaited = entry.awaited ? entry.awaited(game) : game.GetTurn();
                    return Ended(game) || Ended(other) || awaited == other.GetPosition();
                };
                const bool waiting = waits(*host, *guest) && waits(*guest, *host);
                CHECK_MESSAGE(waiting,
                              "standing still with nothing awaited after " << what << "\nhost:  " << a.Snapshot()
                                                                           << "\nguest: " << b.Snapshot());
            }
        }
        MESSAGE(std::string(entry.name) << ": " << runs << " games with a changed frame: " << ended
                                        << " ended, " << outOfStep << " out of step, " << still
                                        << " waiting for a move; " << ticks << " ticks");
    }
}
