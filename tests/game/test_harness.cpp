// The game harness on the test-only HighCard game: whole games played tick
// by tick with the invariants checked at every step, the harness finding
// faults it is meant to find, and two games at one online table kept in
// lockstep by looping fake connections.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "HighCard.h"
#include "support/WideText.h"

#include <algorithm>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Yes to the first new-game question, No afterwards; OK to everything else.
AutoAnswer::Choice OneMoreGame()
{
    // The count is held through a shared pointer, so copies of the returned function go on
    // counting together. A plain captured number would be counted by each copy alone, and a second
    // question could get another Yes.
    auto asked = std::make_shared<int>(0);
    return [asked](const std::wstring&, const std::wstring& text, HWND dialog) {
        if (text == L"Would you like to play a new game?")
            return (*asked)++ == 0 ? IDYES : IDNO;
        return AutoAnswer::DefaultChoice(L"", text, dialog);
    };
}

} // namespace

TEST_CASE("A whole offline game with the computer's choice for the user")
{
    struct Case {
        unsigned seats;
        unsigned cardsPerDeal;
        unsigned dealsPerGame;
        unsigned computerDelay;
    };
    // The cases differ in seats, cards, deals and computer delay at once, and each deals only part
    // of the pack: 2 x 5 = 10 cards in the first, 12 in the other two.
    const Case cases[] = {{2, 5, 3, 0}, {3, 4, 2, 10}, {4, 3, 8, 0}};
    for (const Case& c : cases) {
        CAPTURE(c.seats);
        HighCardTable t(c.seats, c.cardsPerDeal, c.dealsPerGame);
        t->SetComputerDelay(c.computerDelay);
        AutoAnswer answers;
        answers.SetChoice(OneMoreGame());
        GameDriver driver(*t, HighCard::PileList(), &answers);
        driver.SetCheck(HighCard::ScoreCheck());
        // The driver has to know the whole pack, including the cards that are not dealt, or it
        // could not notice one that goes missing.
        CHECK(driver.AllCards().size() == 52);
        t->StartOnlineGame(2024 + c.seats, true);

        // The count alone would stop the run too early: the second question must also be answered
        // with No, which leaves the table idle. The tick limit ends a game that hangs.
        const bool done = driver.RunUntil([&](CardGame&) { return t->gamesEnded == 2 && t->STATUS == kStateIdle; },
                                          20000);
        CHECK_MESSAGE(done, driver.Report());
        CHECK(t->handsStarted == static_cast<int>(2 * c.dealsPerGame));
        // Two games are played, and the user plays each card of each hand: the first case has 2 x
        // 3 = 6 hands of 5 cards, so 30 moves.
        CHECK(driver.LocalMoves() == static_cast<int>(2 * c.dealsPerGame * c.cardsPerDeal));
        CHECK(t->localPrompts == 0); // the policy always answered first
        CHECK(t.table.Pane(1) == L"This game is finished");
        const auto texts = answers.Texts();
        CHECK(std::count(texts.begin(), texts.end(), L"Would you like to play a new game?") == 2);
        // The game over state was seen once per game, right after the last hand.
        int overs = 0;
        // rfind from position 0 matches only at the start of a step, so the same words further
        // along a line are not counted.
        for (const std::string& step : driver.Trace())
            overs += step.rfind("state 64 ", 0) == 0 ? 1 : 0;
        CHECK(overs == 2);
    }
}

TEST_CASE("The user's clicks take the same road as the policy")
{
    HighCardTable t(2, 4, 1);
    GameDriver driver(*t, HighCard::PileList());
    // Plays the last card of the hand through the click handler instead of submitting it. Count()
    // - 1 needs at least one card in the hand.
    driver.SetLocalPolicy([](CardGame& game, unsigned seat) {
        auto& g = static_cast<HighCard&>(game);
        g.OnCardClicked(g.Seat(seat).CardAt(g.Seat(seat).Count() - 1));
    });
    t->StartOnlineGame(11, true);
    CHECK_MESSAGE(driver.RunUntil([&](CardGame&) { return t->gamesEnded == 1; }, 5000), driver.Report());
    CHECK(driver.LocalMoves() == 4);
}

TEST_CASE("The harness finds a card in two places, a seat out of range and a bad score")
{
    HighCardTable t(3, 3, 2);
    GameDriver driver(*t, HighCard::PileList());
    driver.SetCheck(HighCard::ScoreCheck());
    t->StartOnlineGame(9, true);
    // The untouched game has to pass first, so that a failed step in a subcase can only come from
    // the change made there.
    CHECK(driver.Step());
    t->Pause(); // the ticks change nothing now, the checks still run

    SUBCASE("A card dealt twice")
    {
        // The card is added to the trick without leaving seat 1, so the report must name both
        // places.
        t->trick.AddCard(t->Seat(1).CardAt(0));
        CHECK_FALSE(driver.Step());
        CHECK(driver.Report().find("lies in seat 1, trick") != std::string::npos);
    }
    SUBCASE("A card lost")
    {
        // Seat 2 gives up a card that is put into no other pile.
        t->Seat(2).RemoveCard(nullptr);
        CHECK_FALSE(driver.Step());
        CHECK(driver.Report().find("is nowhere") != std::string::npos);
    }
    SUBCASE("A turn beyond the seats")
    {
        // With three seats the turns run from 0 to 2, so 3 is the first value out of range.
        t->TURN = 3;
        CHECK_FALSE(driver.Step());
        CHECK(driver.Report().find("turn 3 is no seat") != std::string::npos);
    }
    SUBCASE("A score from nowhere")
    {
        t->Seat(0).score = 5;
        CHECK_FALSE(driver.Step());
        CHECK(driver.Report().find("scores add up to 5") != std::string::npos);
    }
    SUBCASE("Another seat's move in a queue")
    {
        // Looks for a seat with nothing queued, so the foreign record becomes the front of its
        // queue. The loop counts on at least one such seat.
        unsigned empty = 0;
        while (t->Seat(empty).MoveCount() > 0)
            ++empty;
        // The next seat round the table, so never the same one: after seat 2 comes seat 0.
        const unsigned other = (empty + 1) % 3;
        t->SubmitBid(other, 0, false);
        // The record is copied byte for byte and still names the other seat, which is how the
        // check can tell.
        t->Seat(empty).QueueMove(t->Seat(other).FrontMove(), 16);
        CHECK_FALSE(driver.Step());
        CHECK(driver.Report().find("seat " + std::to_string(empty) + " holds another seat's move") !=
              std::string::npos);
    }
    SUBCASE("The tick cap")
    {
        t->Resume();
        // The condition never holds, so only the limit can end the run. Its 30 ticks and the one
        // step at the top of the test make 31.
        CHECK_FALSE(driver.RunUntil([](CardGame&) { return false; }, 30));
        CHECK(driver.Ticks() == 31);
        CHECK(driver.Report().find("not done after 30 ticks") != std::string::npos);
    }
}

namespace {

// Host seat 0 and guest seat 1 are people, seats 2 and 3 computers on both
// sides; each side sees the other's seat as a remote person.
struct Twin {
    // Seats, links, drivers and their pairing are all set up before either side starts, so both
    // games are watched from the first deal. Equal seeds give equal deals; a different guestSeed
    // makes the two sides part.
    explicit Twin(unsigned seed, unsigned guestSeed, unsigned dealsPerGame = 2, unsigned cardsPerDeal = 4)
        : host(4, cardsPerDeal, dealsPerGame), guest(4, cardsPerDeal, dealsPerGame),
          hostDriver(*host, HighCard::PileList(), &answers), guestDriver(*guest, HighCard::PileList(), &answers)
    {
        answers.SetChoice(OneMoreGame());
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        // The guest sits at seat 1, so seat 0 is a remote person to it, just as seat 1 is to the
        // host.
        guest->SetPosition(1);
        guest->SetPlayer(1, L"Me", false);
        for (HighCardTable* side : {&host, &guest}) {
            (*side)->SetPlayer(2, L"Bot two", true);
            (*side)->SetPlayer(3, L"Bot three", true);
        }
        hostDriver.SetCheck(HighCard::ScoreCheck());
        guestDriver.SetCheck(HighCard::ScoreCheck());
        twin = std::make_unique<TwinDriver>(hostDriver, hostLink, guestDriver, guestLink);
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(guestSeed, false);
    }
    // Members are built in this order and destroyed in reverse. The drivers take the answers and
    // the tables, and the pairing takes the drivers and links, so each has to come after what it
    // uses.
    AutoAnswer answers;
    HighCardTable host;
    HighCardTable guest;
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    GameDriver hostDriver;
    GameDriver guestDriver;
    std::unique_ptr<TwinDriver> twin;
};

} // namespace

TEST_CASE("Twins: two games at one table stay in lockstep move for move")
{
    // Two games of two deals with four cards each: four hands, and sixteen moves for each of the
    // two users.
    Twin t(606, 606);
    const bool done = t.twin->RunUntil(
        [&](CardGame&, CardGame&) {
            return t.host->gamesEnded == 2 && t.guest->gamesEnded == 2 && t.host->STATUS == kStateIdle &&
                   t.guest->STATUS == kStateIdle;
        },
        20000);
    CHECK_MESSAGE(done, t.twin->Report());
    // Equal traces mean that both sides went through the same steps in the same order, not just
    // that they ended alike. The size check below keeps two nearly empty traces from passing.
    CHECK(t.hostDriver.Trace() == t.guestDriver.Trace());
    CHECK(t.hostDriver.Trace().size() > 50);
    CHECK(t.host->played == t.guest->played);
    CHECK(t.host->handsStarted == 4);
    CHECK(t.guest->handsStarted == 4);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(t.host->Seat(seat).score == t.guest->Seat(seat).score);

    // The host's user moved and started the second game; the guest's user moved.
    auto count = [](const FakeConnection& link, std::uint16_t type) {
        return std::count_if(link.Sent().begin(), link.Sent().end(),
                             [type](const FakeConnection::Frame& f) { return f.header.type == type; });
    };
    // Both sides start the first game from their own seed without a frame; only the second game is
    // announced, and only by the host.
    CHECK(count(t.hostLink, kMsgStartHand) == 1);
    CHECK(count(t.hostLink, kMsgMove) == 4 * 4);
    CHECK(count(t.guestLink, kMsgMove) == 4 * 4);
    CHECK(count(t.guestLink, kMsgStartHand) == 0);
    CHECK(t.hostDriver.LocalMoves() == 16);
    CHECK(t.guestDriver.LocalMoves() == 16);
    CHECK(t.host->localPrompts + t.guest->localPrompts == 0);
}

TEST_CASE("Twins seeded apart are caught at once")
{
    Twin t(606, 607);
    CHECK_FALSE(t.twin->RunUntil([](CardGame&, CardGame&) { return false; }, 50));
    // Reaching the limit would also make RunUntil return false, so the report has to show that the
    // games parted, and at the very first step.
    CHECK(t.twin->Report().find("the games part at step 0") != std::string::npos);
}

TEST_CASE("Twins without the mirrored draws drift apart")
{
    // The user's choice is the computer's, which draws from the generator;
    // without the same draws on the other side the shuffles differ.
    Twin t(606, 606, 3);
    // Without the mirror, a side no longer repeats the draws made for the other side's user, and
    // the two generators move apart.
    t.hostDriver.SetRemoteMirror(nullptr);
    t.guestDriver.SetRemoteMirror(nullptr);
    CHECK_FALSE(t.twin->RunUntil([](CardGame&, CardGame&) { return false; }, 2000));
    CHECK(t.twin->Report().find("the games part") != std::string::npos);
}

TEST_CASE("Twins that compare the generator find a missing draw before any card shows it")
{
    // Without the mirrored draws the tables agree until a card the draw chose
    // is played; the generator's state parts at the draw itself.
    Twin plain(606, 606, 3);
    Twin close(606, 606, 3);
    for (Twin* t : {&plain, &close}) {
        t->hostDriver.SetRemoteMirror(nullptr);
        t->guestDriver.SetRemoteMirror(nullptr);
    }
    // Only this pair writes the generator's state into its traces; the plain pair runs the same
    // game as the measure for how late the cards give the difference away.
    close.hostDriver.TraceGenerator(true);
    close.guestDriver.TraceGenerator(true);
    close.twin->NoteArrivals(true);
    close.twin->NoteBoth();
    CHECK_FALSE(plain.twin->RunUntil([](CardGame&, CardGame&) { return false; }, 2000));
    CHECK_FALSE(close.twin->RunUntil([](CardGame&, CardGame&) { return false; }, 2000));
    CHECK(close.hostDriver.Ticks() < plain.hostDriver.Ticks());

    // The parted states: the same table, another generator.
    const std::string report = close.twin->Report();
    REQUIRE(report.find("the games part") != std::string::npos);
    // Finds the line that starts with head and splits the rest at the generator part: "host:  A |
    // generator 5" gives "A" and " | generator 5". On a last line without a line break the count
    // is far too large, and substr then stops at the end of the text.
    auto line = [&report](const std::string& head) {
        const std::size_t from = report.find(head);
        REQUIRE(from != std::string::npos);
        const std::string text = report.substr(from + head.size(), report.find('\n', from) - from - head.size());
        const std::size_t generator = text.find(" | generator ");
        REQUIRE(generator != std::string::npos);
        return std::make_pair(text.substr(0, generator), text.substr(generator));
    };
    const auto host = line("host:  ");
    const auto guest = line("guest: ");
    // The table halves agree while the generator halves differ, so the draw was caught before it
    // changed a card.
    CHECK(host.first == guest.first);
    CHECK(host.second != guest.second);
}

TEST_CASE("Twins that compare the generator agree state for state on a whole game")
{
    // The mirrored draws stay on in this test, so the generators must agree as well as the cards.
    Twin t(606, 606);
    t.hostDriver.TraceGenerator(true);
    t.guestDriver.TraceGenerator(true);
    t.twin->NoteArrivals(true);
    t.twin->NoteBoth();
    const bool done = t.twin->RunUntil(
        [&](CardGame&, CardGame&) {
            return t.host->gamesEnded == 2 && t.guest->gamesEnded == 2 && t.host->STATUS == kStateIdle &&
                   t.guest->STATUS == kStateIdle;
        },
        20000);
    CHECK_MESSAGE(done, t.twin->Report());
    CHECK_MESSAGE(t.twin->Finish(), t.twin->Report());
    // The traces now carry the generator's state, so this comparison is stricter than the one in
    // the first twin test: an extra or missing draw would show even if no card differed.
    CHECK(t.hostDriver.Trace() == t.guestDriver.Trace());
    CHECK(t.hostDriver.Trace().size() > 50);
}
