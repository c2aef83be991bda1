// Arlington played: whole seeded games on the harness, the same seed for the
// same game, saved games that end as the unbroken ones do, and two people
// at one online table, each program clicking for its own user.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "arlington/ArlingtonTable.h"
#include "framework/GameConnection.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace ArlingtonTest;

namespace {

// Both conditions must hold: exactly one game counted as ended and the table back at idle. The
// games that play to their end use this to stop, so a table that went on to end a second game
// would no longer count as done.
bool GameDone(TestArlington& g)
{
    return g.gamesEnded == 1 && g.STATUS == kStateIdle;
}

// Everything a game must have back after a restore, and two games that
// played alike must agree on.
std::string Details(TestArlington& g)
{
    // The stock, the cleared cards and the hands are written sorted, so their order is not
    // compared. The pile and each meld keep their order, so the same cards lying differently there
    // make the texts differ.
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " draw " << g.needDraw << " step " << g.computerState << " wild " << g.deucesWild << " joker "
        << g.jokerCard.rank << "/" << g.jokerCard.suit << " | stock " << SortedIds(g.Stock()) << " | pile "
        << OrderedIds(g.Pile()) << " | cleared " << SortedIds(g.Cleared());
    for (unsigned seat = 0; seat < 2; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " [" << SortedIds(g.Seat(seat)) << "] moves "
            << g.Seat(seat).MoveCount();
        // Empty slots are written too, so the same meld in another slot shows up as a difference.
        for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot) {
            const MeldInfo& meld = g.Meld(seat, slot);
            out << " (" << OrderedIds(meld) << " " << meld.bottom << "-" << meld.top << "/" << meld.suit
                << (meld.isSequence ? "s" : "") << (meld.hasJoker ? "j" : "") << ")";
        }
    }
    out << " | used";
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        for (std::uint32_t rank = 0; rank < 15; ++rank)
            out << g.UsedCount(suit, rank);
    }
    return out.str();
}

} // namespace

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
        unsigned sortOrder;
        bool deucesWild;
    };
    // The two games differ in seat, sort order and deuces together, so each setting is played both
    // ways in two runs.
    const Case cases[] = {{101, 0, kSortSuits, true}, {102, 1, kSortRank, false}};
    int wentOut = 0;
    int stockRanOut = 0;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        t.answers.SetChoice(NoNewGame());
        t->SetSortOrder(c.sortOrder);
        t->deucesWild = c.deucesWild;
        GameDriver driver(*t, TestArlington::PileList(), &t.answers);
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        // The limit of 40000 turns a game that stalls into a failure with the driver's report
        // instead of an endless run.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 40000), driver.Report());
        CHECK(t->dealsStarted == 8);
        CHECK(driver.LocalMoves() > 0);
        wentOut += t->wentOut;
        stockRanOut += t->stockRanOut;
        CHECK(t.table.Pane(1) == L"This game is finished");
        CHECK(FileExists((t.folder.Path() + L"Arlington.hof").c_str()));
        CHECK(t->tricksHeading == L"CARDS LEFT");
    }
    // Two games of eight deals make 16 hands, each ended once, by a player going out or by the
    // stock running out. Only the sum is fixed; the split depends on the seeds.
    CHECK(wentOut + stockRanOut == 16);
}

TEST_CASE("Whole games played by clicks alone: the user's records applied, none refused")
{
    Table t(0);
    t.answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestArlington::PileList(), &t.answers);
    // Without a local policy the driver picks no moves for the user's seat, which leaves them to
    // the clicks of User below.
    driver.SetLocalPolicy(nullptr);
    driver.SetCheck(Rules());
    User user(7);
    t->StartOnlineGame(211, true);
    bool done = false;
    for (int tick = 0; tick < 40000 && !done; ++tick) {
        // The user acts before the driver's step in each tick. A refused step ends the test at
        // once, while running out of ticks is caught by the check on done after the loop.
        user(*t);
        REQUIRE_MESSAGE(driver.Step(), driver.Report());
        done = GameDone(*t);
    }
    CHECK(done);
    CHECK(t->dealsStarted == 8);
    MESSAGE("ticks " << driver.Ticks() << " deals " << t->dealsStarted << " out " << t->wentOut);
}

TEST_CASE("The same seed plays the same game")
{
    std::vector<std::string> traces[2];
    for (auto& trace : traces)
        trace = TableGameTests::SeededTrace<TestArlington, Table>(
            4711, TestArlington::PileList(), false, [](TestArlington&, int tick) { return tick < 400; },
            Details);
    // The whole vectors are compared, so a differing entry fails and so does a trace of another
    // length.
    CHECK(traces[0] == traces[1]);
}

TEST_CASE("A game saved mid-hand, in a computer's turn or with the joker placed, ends as the unbroken game does")
{
    struct Case {
        const char* name;
        unsigned seed;
        std::function<bool(TestArlington&)> saveAt;
    };
    const Case cases[] = {
        {"in the computer's turn after its draw", 301,
         [](TestArlington& g) { return g.GAME == 2 && g.STATUS == kStatePlaying && g.TURN == 1 && g.computerState >= 2; }},
        {"with the joker in a meld", 302,
         [](TestArlington& g) { return g.STATUS == kStatePlaying && g.jokerCard.rank != kRankNone; }},
        {"in the pause after a hand", 303, [](TestArlington& g) { return g.GAME == 3 && g.STATUS == kStateHandOver; }},
    };
    // Shared by address with the tables and drivers below, so it is declared first and destroyed
    // after them.
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The first of a few seeds whose game reaches the moment.
        std::unique_ptr<Table> table;
        // Declared after the table because the driver holds on to it: locals are destroyed in
        // reverse order, so the driver goes first.
        std::unique_ptr<GameDriver> driverHolder;
        // Steps of 1000 keep the cases' seeds apart: the first case tries 301, 1301, 2301 and so
        // on up to 39301, 40 games at most.
        for (unsigned seed = c.seed; seed < c.seed + 40000 && !driverHolder; seed += 1000) {
            table = std::make_unique<Table>(0, &answers);
            auto d = std::make_unique<GameDriver>(**table, TestArlington::PileList(), &answers);
            (*table)->StartOnlineGame(seed, true);
            // The run also stops when the game ends, so the second test drops a game that finished
            // without reaching the moment, and the next seed is tried.
            if (d->RunUntil([&](CardGame&) { return c.saveAt(**table) || GameDone(**table); }, 40000) &&
                !GameDone(**table))
                driverHolder = std::move(d);
        }
        REQUIRE(driverHolder);
        Table& unbroken = *table;
        GameDriver& driver = *driverHolder;
        REQUIRE(unbroken->IsGameInProgress());
        // Taken as text before the save, so it stays fixed whatever happens to the unbroken table
        // afterwards.
        const std::string atSave = Details(*unbroken);
        Table restored(0, &answers);
        TableGameTests::SaveAndRestore(*unbroken, restored, L"ArlingtonSave.xml", answers);
        REQUIRE(Details(*restored) == atSave);
        // Details covers the joker's card value but not the joker hand, so that hand is compared
        // here, in whichever case a joker happens to be placed.
        if (unbroken->jokerCard.rank != kRankNone) {
            REQUIRE(restored->JokerHand().Count() == 1);
            CHECK(restored->JokerHand().CardAt(0)->rank == unbroken->jokerCard.rank);
            CHECK(restored->JokerHand().CardAt(0)->suit == unbroken->jokerCard.suit);
        }

        // The unbroken game alone decides how long play goes on; the check after it then requires
        // the restored game to have ended as well.
        TableGameTests::PlayOnAlike<TestArlington>(driver, *unbroken, *restored, TestArlington::PileList(), answers,
                                    Rules(), Details,
                                    [&](int) { return !GameDone(*unbroken); });
        CHECK(GameDone(*restored));
    }
}

TEST_CASE("Twins: one person on each program, each clicking, with different sort orders, play one game in step")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table host(0, &answers);
    Table guest(1, &answers);
    host->SetSortOrder(kSortSuits);
    guest->SetSortOrder(kSortRank);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    GameDriver a(*host, TestArlington::PileList(), &answers);
    GameDriver b(*guest, TestArlington::PileList(), &answers);
    for (GameDriver* d : {&a, &b}) {
        d->SetLocalPolicy(nullptr);
        d->SetRemoteMirror(nullptr);
        d->SetCheck(Rules());
    }
    // Each driver mirrors the seat that the other program's user plays: seat 1 at the host, seat 0
    // at the guest.
    a.SetMirroredSeats({1});
    b.SetMirroredSeats({0});
    TwinDriver twin(a, hostLink, b, guestLink);
    User hostUser(1);
    User guestUser(2);
    // Both programs start from the same seed, and the second argument is true at the host only.
    host->StartOnlineGame(808, true);
    guest->StartOnlineGame(808, false);
    bool done = false;
    for (int tick = 0; tick < 60000 && !done; ++tick) {
        hostUser(*host);
        guestUser(*guest);
        REQUIRE_MESSAGE(twin.Step(), twin.Report());
        // Both tables must be done in the same tick's check, so the one that ends first is stepped
        // on until the other follows.
        done = GameDone(*host) && GameDone(*guest);
    }
    CHECK(done);
    // The sort orders differ, so the hands can only match because Details writes them sorted.
    CHECK(Details(*host) == Details(*guest));
    // Each program sends only its user's records.
    std::set<unsigned> hostSeats;
    std::set<unsigned> guestSeats;
    int jokerAnswers = 0; // the joker's answers that crossed
    // In a move record, byte 9 gives the seat and a 4 or 5 in byte 10 counts as a joker's answer.
    // Reading with at() makes a payload that is too short throw instead of being misread.
    for (const auto& frame : hostLink.Sent()) {
        if (frame.header.type == kMsgMove)
            hostSeats.insert(frame.payload.at(9));
        jokerAnswers += frame.header.type == kMsgMove && (frame.payload.at(10) == 4 || frame.payload.at(10) == 5);
    }
    for (const auto& frame : guestLink.Sent()) {
        if (frame.header.type == kMsgMove)
            guestSeats.insert(frame.payload.at(9));
        jokerAnswers += frame.header.type == kMsgMove && (frame.payload.at(10) == 4 || frame.payload.at(10) == 5);
    }
    // Guards the test itself: with no joker answer sent, this seed would no longer exercise that
    // exchange.
    CHECK(jokerAnswers > 0);
    // Equality with a set of one seat also fails if the program sent no move at all.
    CHECK(hostSeats == std::set<unsigned>{0});
    CHECK(guestSeats == std::set<unsigned>{1});
}
