// The game object and its loop: states, the busy guard, the null game, the
// tick's order of tests, delays, the shuffle and the deal, the end of hands
// and games, and the questions before a game is dropped or started.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "HighCard.h"
#include "framework/MoveRecord.h"
#include "lib/LwRandom.h"
#include "support/WideText.h"

#include <cstring>
#include <stdexcept>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Copies the seat's front move out byte by byte, because the queue hands back a plain byte pointer
// and a cast would rest on its alignment. The REQUIRE ends the test on an empty queue, before the
// pointer is read.
MoveRecord Front(const Player& seat)
{
    MoveRecord record{};
    REQUIRE(seat.MoveCount() > 0);
    std::memcpy(&record, seat.FrontMove(), sizeof(record));
    return record;
}

// A hand in progress: seat 0 local, seats 1-3 computers, nobody's delay.
void StartSeeded(HighCard& game, unsigned seed = 1234)
{
    // A fixed seed makes the deal repeatable from run to run. The REQUIRE matters because the
    // tests that follow set TURN, DELAY or STATUS by hand and count on starting from a hand in
    // play.
    game.StartOnlineGame(seed, true);
    REQUIRE(game.STATUS == kStatePlaying);
}

} // namespace

TEST_CASE("A game is in progress in every state but idle, finished and saved")
{
    HighCardTable t;
    // The states are plain numbers here, so a changed enum value shows up as a failure. Only 0,
    // 128 and 256 are expected to give false; every other value in the list, the hand's and game's
    // end included, counts as a game in progress.
    const std::uint32_t states[] = {0, 1, 2, 4, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};
    for (std::uint32_t state : states) {
        CAPTURE(state);
        t->STATUS = static_cast<GameState>(state);
        CHECK(t->IsGameInProgress() == (state != 0 && state != 128 && state != 256));
    }
}

TEST_CASE("The busy guard leaves the flag to the outermost owner, also on an exception")
{
    // The guard works on a flag held by reference. It remembers whether it was the one to set it,
    // and only then clears it at the end of its scope.
    bool busy = false;
    {
        BusyGuard outer(busy);
        CHECK(busy);
        {
            BusyGuard inner(busy);
            CHECK(busy);
        }
        CHECK(busy); // the inner guard did not own it
    }
    CHECK_FALSE(busy);

    try {
        BusyGuard guard(busy);
        // Unwinding runs the guard's destructor before the handler is entered, so the flag must
        // already be down once the exception has been caught. Otherwise a single failure would
        // stop the loop for good.
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    CHECK_FALSE(busy);

    // Here the flag was raised by hand, not by a guard, and the same rule holds: a guard that
    // finds it set leaves it set. Pause relies on this when a message box opens and closes in the
    // meantime.
    busy = true;
    {
        BusyGuard guard(busy);
    }
    CHECK(busy);
    CHECK(BoolsEqual(true, true));
    CHECK(BoolsEqual(false, false));
    CHECK_FALSE(BoolsEqual(true, false));
}

TEST_CASE("The null game never acts and only clears the panes and the deck window")
{
    GameTable table;
    NullCardGame game(&table.statusBar, &table.renderer);
    AutoAnswer answers;
    answers.TopUp();
    CHECK(game.GetPlayerCount() == 0);
    CHECK(std::wstring(game.GetDisplayName()).empty());
    for (int i = 0; i < 5; ++i)
        game.Tick();
    CHECK(game.GetState() == kStateIdle);
    CHECK_FALSE(game.IsGameInProgress());

    // Starting a hand still counts a deal, so the number goes to 1, yet the state stays idle and
    // the deck stays empty. A caller can't take the deal number as a sign that cards are out.
    game.StartHand(true, false);
    CHECK(game.GetState() == kStateIdle);
    CHECK(game.GetDealNumber() == 1);
    CHECK(game.GetDeck()->Count() == 0);

    // Both panes are filled first, so that empty panes afterwards prove the reset cleared them.
    table.statusBar.SetText(0, L"zero");
    table.statusBar.SetText(2, L"two");
    game.ResetGame();
    CHECK(table.Pane(0).empty());
    CHECK(table.Pane(2).empty());
    // With no game in progress, quitting succeeds at once and no question is put to the user.
    CHECK(game.QuitGame());
    CHECK(answers.AskedDialogs().empty());
    // With no seats, each of these calls has nothing to act on and must return without touching a
    // seat; the turn is still 0 at the end.
    game.SetPosition(0);
    game.SetSortOrder(2); // no seat to sort
    game.AdvanceTurn(true);
    game.SetTurn(0, true);
    CHECK(game.GetTurn() == 0);
}

TEST_CASE("Setters: sort order, connection, seats, colours and card back")
{
    HighCardTable t;
    // doctest runs the whole test case again for each SUBCASE, so every one of them starts with a
    // fresh table and the same deal.
    StartSeeded(*t);

    SUBCASE("The local hand is sorted in the new order; without a local seat the order is only kept")
    {
        t->SetSortOrder(2);
        const auto& entries = t->Seat(0).Entries();
        // Starts at 1 because each card is compared with the one before it. Equal ranks are
        // allowed, so the test fixes the order by rank but not between cards of the same rank.
        for (std::size_t i = 1; i < entries.size(); ++i)
            CHECK(entries[i - 1].card->rank <= entries[i].card->rank);
        // Position 7 is no seat at a table of four, so there is no local hand to sort. The new
        // order must be stored all the same, while seat 0 keeps its cards exactly as they lay.
        t->POSITION = 7;
        const auto before = CardIds(t->Seat(0));
        t->SetSortOrder(1);
        CHECK(t->sortOrder == 1);
        CHECK(CardIds(t->Seat(0)) == before);
    }
    SUBCASE("A connection takes the right to start games until the host is named")
    {
        FakeConnection link;
        // Attaching a link withdraws the right to start games, and detaching it gives the right
        // back. Tests that play the host therefore set mayStartGames themselves after connecting.
        t->SetConnection(&link);
        CHECK_FALSE(t->MayStartGames());
        t->SetConnection(nullptr);
        CHECK(t->MayStartGames());
    }
    SUBCASE("Seats are named, freed and taken")
    {
        t->SetPlayer(2, L"Card Shark", false);
        CHECK(t->Seat(2).GetName() == L"Card Shark");
        CHECK_FALSE(t->Seat(2).isComputer);
        // Reads the label's own style bit instead of asking IsWindowVisible, which would also
        // depend on the parent windows being visible.
        CHECK((GetWindowLongW(t->Seat(2).GetLabel().GetWindow(), GWL_STYLE) & WS_VISIBLE) != 0);
        // Handing a seat back to the computer undoes all that SetPlayer did: the name goes, the
        // computer mark returns and the label is hidden.
        t->MakeComputerPlayer(2);
        CHECK(t->Seat(2).GetName().empty());
        CHECK(t->Seat(2).isComputer);
        CHECK((GetWindowLongW(t->Seat(2).GetLabel().GetWindow(), GWL_STYLE) & WS_VISIBLE) == 0);
        t->SetPlayer(9, L"Nobody", false); // no such seat: nothing happens
        t->MakeComputerPlayer(9);
        // A position outside the table is refused and the old one kept, unlike the direct write to
        // POSITION in the sort test above.
        t->SetPosition(9);
        CHECK(t->POSITION == 0);
    }
    SUBCASE("Colours reach the score windows' text and every seat")
    {
        const COLORREF text = RGB(1, 2, 3);
        const COLORREF back = RGB(0, 128, 0);
        t->SetColours(&text, &back);
        CHECK(t->textColour == text);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).backColour == back);
    }
    SUBCASE("The card back goes to the shared renderer")
    {
        const int design = 62;
        // The design is set through the game but read back from the table's renderer, which shows
        // that the game keeps no card back of its own.
        t->SetCardBack(&design);
        CHECK(t.table.renderer->GetBackDesign() == 62);
    }
}

TEST_CASE("DELAY counts ticks before the next step")
{
    struct Case {
        unsigned delay;
        int ticksToAct;
    };
    // The tick counts down first and acts when the count reaches zero, so 0 and 1 both act on the
    // first tick. With 10, nine ticks bring the count to 1 and the tenth acts.
    const Case cases[] = {{0, 1}, {1, 1}, {10, 10}};
    for (const Case& c : cases) {
        CAPTURE(c.delay);
        HighCardTable t;
        StartSeeded(*t);
        // TURN is written directly because SetTurn would load the computer delay over the value
        // under test.
        t->TURN = 1; // a computer seat
        t->DELAY = c.delay;
        int ticks = 0;
        // The limit of 20 ends the loop if the seat never acts, so a broken delay fails the check
        // instead of hanging the run.
        while (t->computerTurns == 0 && ticks < 20) {
            t->Tick();
            ++ticks;
        }
        CHECK(ticks == c.ticksToAct);
        // The computer's move goes through its seat's queue, like anyone else's, and is still
        // there after the turn.
        CHECK(t->Seat(1).MoveCount() == 1);
    }
}

TEST_CASE("A computer seat waits the computer delay; other seats do not")
{
    HighCardTable t;
    StartSeeded(*t);
    t->SetComputerDelay(10);
    t->DELAY = 0;
    // Seat 0 is the local one, so the computer delay isn't loaded and DELAY keeps its 0. Seat 2 is
    // a computer and gets the 10.
    t->SetTurn(0, false);
    CHECK(t->DELAY == 0);
    t->SetTurn(2, false);
    CHECK(t->TURN == 2);
    CHECK(t->DELAY == 10);
    // A turn for a seat that doesn't exist is ignored: neither the turn nor the delay set for seat
    // 2 is disturbed.
    t->SetTurn(9, false); // no such seat
    CHECK(t->TURN == 2);
    // After the last seat the turn wraps round: from 3 at a table of four it goes to 0.
    t->TURN = 3;
    t->AdvanceTurn(false);
    CHECK(t->TURN == 0);
}

TEST_CASE("Each state's step, and none in idle, saved and the smart-card states")
{
    struct Case {
        GameState state;
        GameState after;
    };
    // Pairs each state with the one expected after a single tick. Rows with two equal states are
    // those in which the tick must do nothing at all.
    const Case cases[] = {
        {kStateIdle, kStateIdle},         {kStateSaved, kStateSaved},
        {kStateSmartCard1, kStateSmartCard1}, {kStateSmartCard2, kStateSmartCard2},
        {kStateSmartCard3, kStateSmartCard3}, {kStateSmartCard4, kStateSmartCard4},
        {kStateBidsMade, kStatePlaying},  // EndBidding
        {kStateHandOver, kStatePlaying},  // EndHand deals the next hand
        {kStateGameOver, kStateFinished}, // EndGame
        {kStateFinished, kStateIdle},     // OfferNewGame, answered No
    };
    for (const Case& c : cases) {
        CAPTURE(c.state);
        HighCardTable t;
        AutoAnswer answers;
        // Answering No keeps the finished state from starting a new game, so that row ends in idle
        // and not in play.
        answers.SetChoice([](const std::wstring&, const std::wstring&, HWND) { return IDNO; });
        answers.TopUp();
        // The hand is started first and STATUS overwritten afterwards, since starting a hand sets
        // the state itself. DELAY is cleared so that the very first tick takes the step.
        StartSeeded(*t);
        t->STATUS = c.state;
        t->DELAY = 0;
        const int hands = t->handsStarted;
        t->Tick();
        CHECK(t->STATUS == c.after);
        // A sum of zero shows that no seat was played, prompted or served. States other than
        // playing must not reach the seat handling.
        CHECK(t->computerTurns + t->localPrompts + t->queuedApplied == 0);
        // Only the end of a hand deals another one. The step from made bids to play goes on with
        // the cards already dealt, so the count stays.
        CHECK(t->handsStarted == hands + (c.state == kStateHandOver ? 1 : 0));
        if (c.state != kStateGameOver) // the end of a game may have its say
            CHECK(answers.AskedDialogs().size() == (c.state == kStateFinished ? 1u : 0u));
    }
}

TEST_CASE("A tick while busy changes nothing, the delay included")
{
    HighCardTable t;
    StartSeeded(*t);
    t->TURN = 1;
    t->DELAY = 5;
    // Pause raises the busy flag, and the tick tests it before it counts down. Were the delay to
    // run on behind an open message box, the next move would come the moment the box closed.
    t->Pause();
    CHECK(t->IsBusy());
    for (int i = 0; i < 3; ++i)
        t->Tick();
    CHECK(t->DELAY == 5);
    CHECK(t->computerTurns == 0);
    CHECK(t->Seat(1).MoveCount() == 0);
    t->Resume();
    t->Tick();
    // The count goes on from where it stood: 5 before the pause, 4 after the first tick that is
    // let through. The tick also leaves the busy flag down.
    CHECK(t->DELAY == 4);
    CHECK_FALSE(t->IsBusy());
}

TEST_CASE("The tick applies a queued move before it prompts the local seat")
{
    HighCardTable t;
    StartSeeded(*t);
    t->TURN = 0;
    t->DELAY = 0;

    t->Tick();
    CHECK(t->localPrompts == 1); // nothing queued: the user is to choose
    CHECK(t->queuedApplied == 0);

    Card* card = t->Seat(0).CardAt(0);
    // A click only queues the move. The card stays in the hand until the next tick applies it, so
    // local, computer and remote plays all take the same path.
    t->OnCardClicked(card);
    CHECK(t->Seat(0).MoveCount() == 1);
    t->Tick();
    CHECK(t->queuedApplied == 1);
    // Still 1, because the queue is looked at first. In the opposite order the user would be asked
    // again for a card already chosen.
    CHECK(t->localPrompts == 1);
    CHECK(t->trick.FindCardById(card->id) == card);
    CHECK(t->Seat(0).FindCardById(card->id) == nullptr);
    CHECK(t->Seat(0).MoveCount() == 1); // stays until the trick ends
    CHECK(t->TURN == 1);
}

TEST_CASE("A remote person's seat waits for its move; an early move waits in its seat's queue")
{
    HighCardTable t;
    FakeConnection link;
    t->SetConnection(&link);
    // Named before the hand starts, so that seats 1 and 2 are remote people, not computers, once
    // ticking begins.
    t->SetPlayer(1, L"Remote one", false);
    t->SetPlayer(2, L"Remote two", false);
    StartSeeded(*t);
    t->TURN = 1;
    t->DELAY = 0;
    // A remote seat with an empty queue makes the tick do nothing: no computer turn, no prompt, no
    // timeout, however often it runs.
    for (int i = 0; i < 5; ++i)
        t->Tick();
    CHECK(t->queuedApplied == 0);
    CHECK(t->computerTurns == 0);
    CHECK(t->localPrompts == 0);

    // Builds the payload another player's program would send for the first card of a seat. It
    // looks up the card when called, so it must be called while that card is still in the hand.
    auto frameFor = [&](unsigned seat) {
        MoveRecord record{};
        record.cardId = t->Seat(seat).CardAt(0)->id;
        record.faceUp = 1;
        record.seat = static_cast<std::uint8_t>(seat);
        record.kind = kMovePlay;
        std::vector<std::uint8_t> bytes(sizeof(record));
        std::memcpy(bytes.data(), &record, sizeof(record));
        return bytes;
    };
    // The id is kept because the card leaves the hand when the move is applied, and CardAt(0)
    // would then name another card.
    const std::uint32_t early = t->Seat(2).CardAt(0)->id;
    DispatchFrame(*t, kMsgMove, frameFor(2));
    CHECK(t->Seat(2).MoveCount() == 1);
    // Seat 2's move is in its queue, but the tick looks only at the seat whose turn it is.
    // Applying it now would play the trick out of order.
    t->Tick();
    CHECK(t->queuedApplied == 0); // seat 1 is still to play
    CHECK(t->Seat(2).FindCardById(early) != nullptr);

    DispatchFrame(*t, kMsgMove, frameFor(1));
    t->Tick();
    CHECK(t->queuedApplied == 1);
    CHECK(t->TURN == 2);
    // No further frame is needed: once the turn reaches seat 2, its waiting move is applied on the
    // next tick.
    t->Tick();
    CHECK(t->queuedApplied == 2);
    CHECK(t->trick.FindCardById(early) != nullptr);
    // The faceUp byte of the record decides how the card lies on the table.
    CHECK(t->trick.FindCardById(early)->isUp);
}

TEST_CASE("Dealer, first card and first turn: four seats, dealer 3")
{
    HighCardTable t;
    // Must come before StartHand, because the shuffle draws from this generator and the comparison
    // below repeats its draws.
    t->SeedRandom(99);
    // StartHand moves the deal on by one seat before dealing: from 3 it wraps to 0. The seat after
    // the dealer then has the first turn, here 1.
    t->DEALER = 3;
    t->StartHand(true, false);
    CHECK(t->GetDealer() == 0);
    CHECK(t->Seat(0).IsDealer());
    CHECK_FALSE(t->Seat(3).IsDealer());
    CHECK(t->TURN == 1);
    CHECK(t->GAME == 1);

    // The same shuffle by hand: store order, the classic random shuffle,
    // then one card at a time from the end, starting after the dealer.
    std::vector<std::uint32_t> order;
    // The four hands and the rest of the deck together give back all the cards: 4 times 3 dealt
    // and 40 left make 52. Sorting the ids then restores the order in which the shuffle began.
    for (std::uint32_t id : CardIds(t->Seat(0)))
        order.push_back(id);
    for (unsigned seat = 1; seat < 4; ++seat) {
        for (std::uint32_t id : CardIds(t->Seat(seat)))
            order.push_back(id);
    }
    for (std::uint32_t id : CardIds(*t->GetDeck()))
        order.push_back(id);
    std::sort(order.begin(), order.end()); // the store's order: ids rise
    LwRandom random;
    random.Seed(99);
    // Each draw covers the places up to and including i: for i = 1 the range is 2 and the partner
    // is place 0 or 1. The number and order of the draws must match the game's, or every later
    // card differs.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::uint32_t range = static_cast<std::uint32_t>(i + 1);
        std::swap(order[i], order[random.Next(range) % range]);
    }
    std::vector<std::vector<std::uint32_t>> dealt(4);
    // Cards come off the end: for k = 0 seat 1 gets order[51], for k = 3 seat 0 gets order[48],
    // and for k = 4 seat 1 gets its second card, order[47].
    for (unsigned k = 0; k < 12; ++k)
        dealt[(1 + k) % 4].push_back(order[order.size() - 1 - k]);
    for (unsigned seat = 1; seat < 4; ++seat) {
        CAPTURE(seat);
        // Compared card by card, so the order of dealing counts too. Seat 0 can't be tested like
        // this, since its hand has been sorted.
        CHECK(CardIds(t->Seat(seat)) == dealt[seat]);
    }
    auto local = CardIds(t->Seat(0)); // sorted for the user
    std::sort(local.begin(), local.end());
    std::sort(dealt[0].begin(), dealt[0].end());
    CHECK(local == dealt[0]);
    CHECK(t->GetDeck()->Count() == 40);
    // Dealing from the end leaves the first 40 cards where the shuffle put them.
    CHECK(CardIds(*t->GetDeck()) == std::vector<std::uint32_t>(order.begin(), order.begin() + 40));
}

TEST_CASE("Two games seeded alike deal identical hands")
{
    GameTable table;
    auto deal = [&](unsigned seed) {
        // A new game for each call, so nothing but the seed can carry over from one deal to the
        // next.
        HighCard game(table, 4, 5, 2);
        game.SetSoundEnabled(false);
        game.StartOnlineGame(seed, true);
        std::vector<std::vector<std::uint32_t>> hands;
        for (unsigned seat = 0; seat < 4; ++seat)
            hands.push_back(CardIds(game.Seat(seat)));
        // The dealer goes in as a fifth list. Equal cards with a different dealer would still give
        // the players a different first turn.
        hands.push_back({game.GetDealer()});
        return hands;
    };
    const auto first = deal(31337);
    CHECK(deal(31337) == first);
    CHECK(deal(31338) != first);
}

TEST_CASE("A deal stops when the deck runs out")
{
    struct Case {
        unsigned seats;
        unsigned cardsPerDeal;
        std::vector<std::size_t> counts; // by seat; seat 0 deals, seat 1 receives first
    };
    // Both tables ask for 60 cards out of 52. Four seats get 13 each; three seats get 17 each and
    // one card is over, which goes to seat 1 because it is served first.
    const Case cases[] = {{4, 15, {13, 13, 13, 13}}, {3, 20, {17, 18, 17}}};
    for (const Case& c : cases) {
        CAPTURE(c.seats);
        HighCardTable t(c.seats, c.cardsPerDeal);
        // With the last seat as the old dealer, the deal wraps to seat 0 and serving starts at
        // seat 1, as the expected counts assume.
        t->DEALER = c.seats - 1;
        t->StartHand(true, false);
        CHECK(t->GetDeck()->Count() == 0);
        for (unsigned seat = 0; seat < c.seats; ++seat) {
            CAPTURE(seat);
            CHECK(t->Seat(seat).Count() == c.counts[seat]);
            // The hands may hold no empty entries for cards the deck could no longer supply.
            for (const HandEntry& entry : t->Seat(seat).Entries())
                CHECK(entry.card != nullptr);
        }
    }
}

TEST_CASE("Deals per game: the eighth hand ends the game, none never ends it")
{
    SUBCASE("Eight deals")
    {
        HighCardTable t(4, 3, 8);
        AutoAnswer answers; // for whatever the end of the game says
        answers.TopUp();
        StartSeeded(*t);
        t.table.statusBar.SetText(1, L"turn");
        t.table.statusBar.SetText(2, L"own");
        // The first hand is already out, so seven calls lead from deal 1 to deal 8, each dealing
        // again at once.
        for (unsigned hand = 1; hand < 8; ++hand) {
            t->EndHand();
            CHECK(t->GAME == hand + 1);
            CHECK(t->STATUS == kStatePlaying);
        }
        CHECK(t->handsStarted == 8);
        CHECK(t.table.Pane(0) == L"Deal 8 of 8");
        // With the eighth deal played there is no new hand. The deal number goes back to 0 and the
        // state waits for the tick, which ends the game.
        t->EndHand();
        CHECK(t->GAME == 0);
        CHECK(t->STATUS == kStateGameOver);
        CHECK(t->handsStarted == 8);
        CHECK(t.table.Pane(0) == L"This game is finished");
        CHECK(t.table.Pane(2).empty());
        t->Tick();
        CHECK(t->gamesEnded == 1);
        CHECK(t->STATUS == kStateFinished);
    }
    SUBCASE("No limit")
    {
        // A limit of 0 means none. Twenty hands end and each is followed by another, so with the
        // first one the count is 21.
        HighCardTable t(4, 3, 0);
        StartSeeded(*t);
        for (int hand = 0; hand < 20; ++hand)
            t->EndHand();
        CHECK(t->GAME == 21);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->handsStarted == 21);
    }
}

TEST_CASE("The next game is offered by a side that may start games, and started on Yes")
{
    HighCardTable t;
    AutoAnswer answers;
    FakeConnection link;
    t->SetConnection(&link);
    StartSeeded(*t);

    SUBCASE("Host: Yes starts a new game and tells the table")
    {
        // Connecting took this right away, so the host's side has to be given it by hand.
        t->mayStartGames = true;
        t->STATUS = kStateFinished;
        answers.TopUp();
        t->Tick();
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == L"Would you like to play a new game?");
        CHECK(answers.AskedDialogs()[0].caption == L"Vantrel");
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->GAME == 1);
        // Exactly one frame: starting the seeded hand above sent nothing, and the accepted new
        // game is announced with a single byte of 1.
        REQUIRE(link.Sent().size() == 1);
        CHECK(link.Sent()[0].header.type == kMsgStartHand);
        CHECK(link.Sent()[0].payload == std::vector<std::uint8_t>{1});
    }
    SUBCASE("Host: No leaves the table idle")
    {
        t->mayStartGames = true;
        t->STATUS = kStateFinished;
        answers.SetChoice([](const std::wstring&, const std::wstring&, HWND) { return IDNO; });
        answers.TopUp();
        t->Tick();
        CHECK(answers.AskedDialogs().size() == 1);
        CHECK(t->STATUS == kStateIdle);
        // After a No the turn pane says that the game is over, and the others are sent nothing.
        CHECK(t.table.Pane(1) == L"This game is finished");
        CHECK(link.Sent().empty());
    }
    SUBCASE("Guest: waits for the host without a question")
    {
        t->mayStartGames = false;
        // Same state as for the host, but without the right to start games the tick goes straight
        // to idle and opens no dialog.
        t->STATUS = kStateFinished;
        answers.TopUp();
        t->Tick();
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->STATUS == kStateIdle);
        CHECK(t.table.Pane(1) == L"This game is finished");
    }
}

TEST_CASE("Quitting asks only during a game")
{
    HighCardTable t;
    AutoAnswer answers;
    answers.TopUp();

    t.table.statusBar.SetText(2, L"left over");
    CHECK(t->QuitGame());
    CHECK(answers.AskedDialogs().empty());
    CHECK(t.table.Pane(2).empty()); // reset all the same

    StartSeeded(*t);
    answers.SetChoice([](const std::wstring&, const std::wstring&, HWND) { return IDNO; });
    // A No must leave everything as it was: the game still in play and the busy flag, held while
    // the box was open, down again.
    CHECK_FALSE(t->QuitGame());
    CHECK(t->STATUS == kStatePlaying);
    CHECK_FALSE(t->IsBusy());
    // Clears the chosen answer, so the default one applies, which here lets the game be quit.
    answers.SetChoice(nullptr);
    CHECK(t->QuitGame());
    CHECK(t->STATUS == kStateIdle);
    // Two questions in all, one for each attempt during the game; the quit before it started asked
    // nothing.
    REQUIRE(answers.AskedDialogs().size() == 2);
    CHECK(answers.AskedDialogs()[0].text ==
          L"You are in the middle of a game.  Are you sure you would like to quit?");
}

TEST_CASE("A new game may start only when nothing is in progress, and after a Yes")
{
    HighCardTable t;
    AutoAnswer answers;
    answers.TopUp();

    // Passing true means the user has already decided and skips the question; false asks first and
    // returns the answer.
    CHECK(t->ConfirmNewGame(true));
    CHECK(answers.AskedDialogs().empty());
    CHECK(t->ConfirmNewGame(false));
    REQUIRE(answers.AskedDialogs().size() == 1);
    CHECK(answers.AskedDialogs()[0].text == L"Would you like to start a new game of Vantrel?");
    answers.SetChoice([](const std::wstring&, const std::wstring&, HWND) { return IDNO; });
    CHECK_FALSE(t->ConfirmNewGame(false));

    StartSeeded(*t);
    t->DELAY = 20;
    // Refused without a question, so the number of dialogs stays at the two from before the game.
    // The refusal still has one effect: DELAY drops from 20 to 0.
    CHECK_FALSE(t->ConfirmNewGame(true)); // a click during a game ends the pause
    CHECK(t->DELAY == 0);
    CHECK(answers.AskedDialogs().size() == 2);

    // The reset takes the table out of the running game, so the refusal that follows can only come
    // from the missing right to start one.
    t->ResetGame();
    t->mayStartGames = false;
    CHECK_FALSE(t->ConfirmNewGame(true));
    CHECK_FALSE(t->IsBusy());
}

TEST_CASE("A reset clears the table and the scores but leaves the cards")
{
    HighCardTable t;
    StartSeeded(*t);
    // Everything the reset has to undo is set first: visible hands and deck, scores, tricks, a
    // queued move and the pane texts.
    t->GetDeck()->Show(true);
    for (unsigned seat = 0; seat < 4; ++seat) {
        t->Seat(seat).score = 7;
        t->Seat(seat).tricks = 2;
        t->Seat(seat).Show(true);
    }
    t->Seat(1).QueueMove("x", 1);
    t.table.statusBar.SetText(0, L"a");
    t.table.statusBar.SetText(1, L"b");
    t.table.statusBar.SetText(2, L"c");
    t->ResetGame();
    CHECK(t->STATUS == kStateIdle);
    for (int pane = 0; pane < 3; ++pane)
        CHECK(t.table.Pane(pane).empty());
    CHECK_FALSE(t->GetDeck()->visible);
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        CHECK(t->Seat(seat).score == 0);
        CHECK(t->Seat(seat).tricks == 0);
        CHECK_FALSE(t->Seat(seat).visible);
        CHECK(t->Seat(seat).MoveCount() == 0);
        // Three cards are still in each hand. Whoever needs an empty table after a reset can't
        // count on this call for it.
        CHECK(t->Seat(seat).Count() == 3);
    }
}

TEST_CASE("Submitted moves: the record's bytes, the queue and the frame")
{
    HighCardTable t;
    FakeConnection link(0x01020304);
    t->SetConnection(&link);
    // Each SUBCASE submits one move, and the checks after them run once for each, so the frame is
    // tested for all three kinds of move.
    StartSeeded(*t);

    SUBCASE("A play with no card")
    {
        // A move without a card is valid: the id is 0 and the card counts as face down, so the
        // null pointer is not followed.
        t->SubmitPlay(2, nullptr, true);
        const MoveRecord record = Front(t->Seat(2));
        CHECK(record.cardId == 0);
        CHECK(record.faceUp == 0);
        CHECK(record.seat == 2);
        CHECK(record.kind == kMovePlay);
        CHECK(record.bid == 0);
    }
    SUBCASE("A play of a face-up card")
    {
        Card* card = t->Seat(0).CardAt(1);
        t->SubmitPlay(0, card, true);
        const MoveRecord record = Front(t->Seat(0));
        CHECK(record.cardId == card->id);
        CHECK(record.faceUp == 1);
        CHECK(record.seat == 0);
        CHECK(record.kind == kMovePlay);
    }
    SUBCASE("A bid")
    {
        t->SubmitBid(3, 0xA1B2C3D4u, true);
        // Read as raw bytes because the layout is what travels to the other players. The bid sits
        // in bytes 4 to 7 with its lowest byte first: 0xA1B2C3D4 begins with D4 and ends with A1.
        const std::uint8_t* bytes = t->Seat(3).FrontMove();
        CHECK(bytes[4] == 0xD4);
        CHECK(bytes[7] == 0xA1);
        CHECK(bytes[9] == 3);
        CHECK(bytes[10] == kMoveBid);
        // The unused end of the buffer must be zero, so no leftovers from memory are queued.
        for (std::size_t i = 11; i < kMoveBufferBytes; ++i)
            CHECK(bytes[i] == 0);
    }
    REQUIRE(link.Sent().size() == 1);
    const FakeConnection::Frame& frame = link.Sent()[0];
    CHECK(frame.header.marker == 0x01020304);
    CHECK(frame.header.type == kMsgMove);
    CHECK(frame.header.length == 16);
    // The seat is taken from byte 9 of the payload, since it is 2, 0 or 3 depending on the
    // SUBCASE. The frame must carry the same 16 bytes that lie at the front of that seat's queue.
    unsigned seat = frame.payload.at(9);
    CHECK(std::memcmp(frame.payload.data(), t->Seat(seat).FrontMove(), 16) == 0);
    CHECK(link.Faults().empty());

    t->SubmitPlay(1, nullptr, false); // a computer seat's move is not sent
    t->SubmitPlay(9, nullptr, true);  // no such seat
    CHECK(link.Sent().size() == 1);
}

TEST_CASE("Every active seat has moved")
{
    HighCardTable t;
    StartSeeded(*t);
    CHECK_FALSE(t->AllSeatsHaveMoved());
    // Moves without a card are enough, as the test depends on queued moves and not on what they
    // contain. Three of four seats give false; the fourth makes it true.
    for (unsigned seat = 0; seat < 3; ++seat)
        t->SubmitPlay(seat, nullptr, false);
    CHECK_FALSE(t->AllSeatsHaveMoved());
    t->SubmitPlay(3, nullptr, false);
    CHECK(t->AllSeatsHaveMoved());
}
