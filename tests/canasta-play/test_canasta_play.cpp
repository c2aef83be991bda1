// Canasta played whole on the game harness: seeded games of six deals with
// every seat by the computer's choice and the rules' invariants at every
// tick, the same seed giving the same game, a game saved in the middle of a
// hand ending as the uninterrupted one, and the computer player's choices.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "framework/GameTexts.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <functional>

using namespace LwLibrary;
using namespace TestSupport;
using namespace CanastaTest;

namespace {

// Plays canasta tick by tick and compares what comes out: traces, scores, hand counts and dialog
// texts. PlayWholeGame() runs one table under a GameDriver, with Rules() as the check, and returns
// copies that outlive the table. The two-program cases join a host and a guest table by fake
// connections and start both from one seed; the host's first frames must reach the guest before it
// is required to be playing. After that a TwinDriver runs the pair, or, for the question between
// partners, a plain loop of ticks and deliveries.
constexpr int kGameTicks = 60000;

// Before the first hand ends both counters are zero, so a table idle at the start does not pass
// for a finished one. From then on the idle state alone decides.
bool Finished(CardGame& game)
{
    auto& g = static_cast<TestCanasta&>(game);
    return (g.gamesEnded == 1 || g.handsEnded > 0) && game.GetState() == kStateIdle;
}

struct GameResult {
    std::vector<std::string> trace;
    std::array<std::int32_t, 4> scores{};
    int hands = 0;
    std::vector<std::wstring> texts;
};

GameResult PlayWholeGame(unsigned seed, unsigned position, const std::function<void(TestCanasta&)>& setup = nullptr)
{
    Table t(position);
    // The rule fields change before StartOnlineGame(), so the game starts with them in place. An
    // empty function has to be skipped, since calling one throws.
    if (setup)
        setup(*t);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, Piles(), &answers);
    driver.SetCheck(Rules());
    // Two packs of 52 and four jokers: 2 * 52 + 4 = 108. A wrong count stops the case before a
    // game is played with it.
    REQUIRE(driver.AllCards().size() == 108);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    GameResult result;
    result.trace = driver.Trace();
    for (unsigned s = 0; s < 4; ++s)
        result.scores[s] = t->Seat(s).score;
    result.hands = t->handsEnded;
    result.texts = answers.Texts();
    return result;
}

} // namespace

TEST_CASE("Whole seeded games of six deals: every seat by the computer's choice, the rules held at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
        std::function<void(TestCanasta&)> setup;
    };
    const Case cases[] = {
        {11, 0, nullptr},
        {12, 2, [](TestCanasta& g) { g.initialCards = 13; }},
        {13, 1,
         [](TestCanasta& g) {
             g.allowAces = g.allowSevens = g.allowWilds = true;
             g.need2ToEnd = true;
         }},
        {14, 3,
         [](TestCanasta& g) {
             g.allThrees = g.need1ToScore = true;
             g.startDiscards = false;
         }},
    };
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        const GameResult result = PlayWholeGame(c.seed, c.position, c.setup);
        CHECK(result.hands == 6);
        // Each partner carries the partnership's whole score in his own seat, so the pairs 0 and
        // 2, 1 and 3 must match.
        CHECK(result.scores[0] == result.scores[2]);
        CHECK(result.scores[1] == result.scores[3]);
    }
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(21, 0);
    const GameResult b = PlayWholeGame(21, 0);
    CHECK(a.trace == b.trace);
    CHECK(a.scores == b.scores);
    CHECK(a.texts == b.texts);
}

TEST_CASE("Twins: two people of different partnerships and two computer seats in lockstep to the end")
{
    // Both drivers are given its address, so it is declared before them and destroyed after them.
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    // The programs differ in sort order and in showPicked; their scores must agree all the same.
    host->SetSortOrder(1);
    guest->SetSortOrder(2);
    host->showPicked = true;
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    GameDriver hostDriver(*host, Piles(), &answers);
    GameDriver guestDriver(*guest, Piles(), &answers);
    for (GameDriver* d : {&hostDriver, &guestDriver}) {
        d->SetCheck(Rules());
        // A person's choice draws from no shared generator.
        d->SetRemoteMirror(nullptr);
    }
    // Each driver mirrors the seat held by the other program's user: seat 1 on the host, seat 0 on
    // the guest.
    hostDriver.SetMirroredSeats({1});
    guestDriver.SetMirroredSeats({0});
    TwinDriver twin(hostDriver, hostLink, guestDriver, guestLink);
    const unsigned seed = 911;
    host->StartOnlineGame(seed, true);
    guest->StartOnlineGame(seed, false);
    hostLink.DeliverTo(*guest);
    REQUIRE(guest->STATUS == kStatePlaying);
    // One table may finish while the other still waits for frames, so both must have ended the
    // game and be idle.
    const bool done = twin.RunUntil(
        [](CardGame& a, CardGame& b) {
            return static_cast<TestCanasta&>(a).gamesEnded == 1 && static_cast<TestCanasta&>(b).gamesEnded == 1 &&
                   a.GetState() == kStateIdle && b.GetState() == kStateIdle;
        },
        kGameTicks * 2);
    REQUIRE_MESSAGE(done, twin.Report());
    for (unsigned s = 0; s < 4; ++s)
        CHECK(host->Seat(s).score == guest->Seat(s).score);
    CHECK(host->handsEnded == 6);
}

TEST_CASE("Partners at two programs ask each other to go out: the question goes to the partner's program, its answer "
          "comes back, and both tables agree")
{
    Table host(0);
    Table guest(2);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(2, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    host->StartOnlineGame(77, true);
    guest->StartOnlineGame(77, false);
    hostLink.DeliverTo(*guest);
    REQUIRE(guest->STATUS == kStatePlaying);
    // The same canasta for the partnership on both programs.
    for (TestCanasta* g : {&*host, &*guest}) {
        // Both stocks are alike after the start, so each program deals itself the same card. The
        // rank's flag is set along with it, because Rules() counts one card in the canasta pile
        // for each flag.
        Card* card = g->GetDeck()->DealCard();
        g->CanastaPileOf(g->TeamOfSeat(0)).AddCard(card);
        g->canastaRanks[g->TeamOfSeat(0)][card->rank] = true;
        g->TURN = 0;
    }
    REQUIRE(Details(*host) == Details(*guest));
    // Within a round the guest's frames are delivered last, so the answer to a question from the
    // guest can reach it in the second round at the earliest. A single round would not do.
    auto exchange = [&] {
        for (int i = 0; i < 4; ++i) {
            host->Tick();
            hostLink.DeliverTo(*guest);
            guest->Tick();
            guestLink.DeliverTo(*host);
        }
    };

    struct Case {
        unsigned asker;
        bool yes;
        const wchar_t* question;
    };
    const Case cases[] = {
        {0, true, L"Host: May I go out?"},
        {2, false, L"Guest: May I go out?"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.asker);
        // The case before leaves its answer in askFinish, 9 after a yes, so both tables go back to
        // 0 for the next question.
        for (TestCanasta* g : {&*host, &*guest}) {
            g->TURN = c.asker;
            g->askFinish = 0;
        }
        TestCanasta& asking = c.asker == 0 ? *host : *guest;
        TestCanasta& asked = c.asker == 0 ? *guest : *host;
        Messages askerTold(asking);
        // Only this handler gives the answer under test; the asker's own table answers yes by
        // default.
        Messages partnerTold(asked, c.yes);
        asking.OnRightClick();
        exchange();
        // The partner's program asked its user; the asker's told him.
        REQUIRE(!partnerTold.texts.empty());
        CHECK(partnerTold.texts.front() == c.question);
        // Each program names the partner by its own names (the user's own
        // is the fixture's "You").
        const unsigned partner = (c.asker + 2) % 4;
        const std::wstring answer = c.yes ? L": Yes" : L": No";
        REQUIRE(askerTold.texts.size() == 2);
        CHECK(askerTold.texts[0] == asking.Seat(c.asker).GetName() + L" asks to go out.");
        CHECK(askerTold.texts[1] == asking.Seat(partner).GetName() + answer);
        CHECK(partnerTold.texts.back() == asked.Seat(partner).GetName() + answer);
        CHECK(host->askFinish == (c.yes ? 9 : 8));
        // The line above reads the host's askFinish only; Details() contains the field, so
        // equality covers the guest's too.
        CHECK(Details(*host) == Details(*guest));
        // A second question is no click's while the first one's answer holds.
        if (c.yes) {
            asking.OnRightClick();
            CHECK(asking.Seat(c.asker).MoveCount() == 0);
        }
    }
}

TEST_CASE("The recap held open on the guest's program while the host plays on: the frames that came meanwhile are "
          "taken after it, and the next hand ends alike on both")
{
    AutoAnswer answers;
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    GameDriver hostDriver(*host, Piles(), &answers);
    GameDriver guestDriver(*guest, Piles(), &answers);
    for (GameDriver* d : {&hostDriver, &guestDriver}) {
        d->SetCheck(Rules());
        d->SetRemoteMirror(nullptr);
    }
    hostDriver.SetMirroredSeats({1});
    guestDriver.SetMirroredSeats({0});
    bool holding = false;
    int held = 0;
    std::size_t deliveredMeanwhile = 0;
    int hostHandsMeanwhile = 0;
    std::wstring heldCaption;
    answers.SetChoice([&](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        // The guest's first end of hand (counted as it begins), in the
        // guest's own tick: its recap.
        if (!holding && held == 0 && guest->busy && !host->busy && guest->handsEnded == 1) {
            holding = true;
            ++held;
            // The guest's tick cannot finish until this returns, yet frames are handed to it after
            // each host step.
            for (int i = 0; i < 200; ++i) {
                hostDriver.Step();
                deliveredMeanwhile += hostLink.DeliverTo(*guest);
            }
            holding = false;
            hostHandsMeanwhile = host->handsStarted;
            heldCaption = caption;
        }
        return NoNewGame()(caption, text, dialog);
    });
    TwinDriver twin(hostDriver, hostLink, guestDriver, guestLink);
    host->StartOnlineGame(911, true);
    guest->StartOnlineGame(911, false);
    hostLink.DeliverTo(*guest);
    REQUIRE(guest->STATUS == kStatePlaying);
    const bool done = twin.RunUntil(
        [](CardGame& a, CardGame& b) {
            return static_cast<TestCanasta&>(a).handsEnded >= 2 && static_cast<TestCanasta&>(b).handsEnded >= 2;
        },
        kGameTicks);
    // Checked before the result of the run, so a run that stalls still reports whether the recap
    // was held.
    CHECK(held == 1);
    CHECK(deliveredMeanwhile > 0);
    CHECK(heldCaption == L"Canastas");
    // The host dealt the next hand and played in it meanwhile.
    CHECK(hostHandsMeanwhile == 2);
    REQUIRE_MESSAGE(done, twin.Report());
    for (unsigned s = 0; s < 4; ++s)
        CHECK(host->Seat(s).score == guest->Seat(s).score);
}
