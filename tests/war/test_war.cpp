// War on the game harness: the pack and the deal, battles and wars for
// every number of conceded cards, both end modes, the user's clicks and the
// computer player, the checks every applied move goes through, whole seeded
// games, the saved game, the table's layout, and two programs at one
// online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "WarTable.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/WideText.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace LwLibrary;
using namespace TestSupport;
using namespace WarTest;

namespace {

// The ranks come in the order of Entries(), bottom card first, so a current pile reads in the
// order it was played: a seven, three conceded cards and an ace give {7, 2, 3, 4, 14}.
std::vector<std::uint32_t> Ranks(const BaseHand& hand)
{
    std::vector<std::uint32_t> ranks;
    for (const HandEntry& entry : hand.Entries())
        ranks.push_back(entry.card->rank);
    return ranks;
}

// The flags follow the same order as Ranks, so position i in both vectors is the same card. One
// comparison then checks both how many cards a pile holds and which of them lie face up.
std::vector<bool> Faces(const BaseHand& hand)
{
    std::vector<bool> faces;
    for (const HandEntry& entry : hand.Entries())
        faces.push_back(entry.card->isUp);
    return faces;
}

// The user clicks the stack (which reports its top card) n times.
void ClickHand(War& w, int n = 1)
{
    // No tick runs between the clicks, so accepted ones gather in the queue. The tests rely on
    // this to put down a whole war at once and to show that surplus clicks add nothing. The stack
    // may be empty here, as it is in the tests that click after the end of a game.
    for (int i = 0; i < n; ++i)
        w.OnCardClicked(w.GetSeat(w.GetPosition())->TopCard());
}

// Puts a record straight into the queue of the seat it names, past the checks a click goes
// through. What then happens to it depends only on the checks made when queued moves are applied.
void Queue(War& w, const MoveRecord& record)
{
    w.GetSeat(record.seat)->QueueMove(&record, sizeof(record));
}

// Counts moves accepted but not yet applied. Queueing does not lower GetNeedCards, so the tests
// compare the two: with four cards owed, four clicks give a queue of 4 while the need stays 4
// until a tick applies them.
std::size_t Queued(const War& w, unsigned seat)
{
    return w.GetSeat(seat)->MoveCount();
}

// A seeded deal, then laid out by hand.
void StartRigged(WarTable& t, const std::vector<std::uint32_t>& seat0, const std::vector<std::uint32_t>& seat1)
{
    // The deal comes first because it puts the game into play with one card owed by each seat; Rig
    // then changes the cards under it. The lists name the top card first: {14, 5} turns up the ace
    // in the first battle and the five in the second.
    t.game.StartOnlineGame(1, true);
    Rig(t.game, seat0, seat1);
}

// Ticks until the condition holds; the user puts down what is owed and
// takes won battles when asked to.
bool Until(War& w, const std::function<bool(War&)>& done, bool userPlays, int maxTicks = 100)
{
    // The condition is tested before anything is clicked or ticked, so a state that already holds
    // is left untouched. The test after the loop counts the effect of the last tick as well.
    for (int i = 0; i < maxTicks; ++i) {
        if (done(w))
            return true;
        if (userPlays) {
            // One click a tick, and only while the queue is shorter than the debt. Cards already
            // queued but not yet applied are thus not clicked for a second time.
            if (w.GetNeedCards(0) > Queued(w, 0))
                ClickHand(w);
            // Nobody may owe a card before the piles are compared, and only a win of seat 0 needs
            // a click. A battle won by the computer is left to its own ticks, and a tie brings new
            // debts or ends the game.
            if (w.GetNeedCards(0) == 0 && w.GetNeedCards(1) == 0 && Higher(w, 0, 1))
                w.TryTakeCards();
        }
        w.Tick();
    }
    return done(w);
}

} // namespace

// ---- Identity, pack and deal

TEST_CASE("War's names, index, texts, rules page and pack")
{
    AutoAnswer answers;
    WarTable t(0, &answers);
    CHECK(std::wstring(War::GetName()) == L"War");
    CHECK(War::GetIndex() == 18);
    CHECK(std::wstring(t.game.GetDisplayName()) == L"War");
    CHECK(t.game.GetRulesResourceId() == 11899);
    CHECK(t.game.GetPlayerCount() == 2);
    CHECK(t.table.app.GetResString(11802) == std::wstring(L"War"));
    CHECK(t.table.app.GetResString(11803) == std::wstring(L"You may not take the cards"));
    CHECK(ReadRcDataText(t.table.app.GetResourceModule(), 11899).find(L"<title>War</title>") != std::wstring::npos);

    // Aces first, twos last, clubs to spades within a rank: the same ids in
    // every program at a table.
    Deck& deck = *t.game.GetDeck();
    // Clear leaves the pack full and in its fixed order, not empty. The count is required before
    // the loop, since CardAt is then asked for every position from 0 to 51.
    deck.Clear();
    REQUIRE(deck.Count() == 52);
    for (std::size_t i = 0; i < 52; ++i) {
        CAPTURE(i);
        // Four cards share each rank: positions 0 to 3 give 14 - 0 = 14, the aces, and position 51
        // gives 14 - 12 = 2 with suit 51 % 4 = 3.
        CHECK(deck.CardAt(i)->rank == 14 - i / 4);
        CHECK(deck.CardAt(i)->suit == i % 4);
    }
    // Move records name a card by its id alone, so two packs built independently must number their
    // cards alike. Otherwise the same record would mean different cards in two programs.
    WarTable other(0, &answers);
    other.game.GetDeck()->Clear();
    for (std::size_t i = 0; i < 52; ++i)
        CHECK(other.game.GetDeck()->CardAt(i)->id == deck.CardAt(i)->id);

    // The caller owns what Create returns. The new game is given the status bar, window and
    // renderer of t, and being declared after t it is destroyed before them.
    std::unique_ptr<CardGame> made(War::Create(&t.table.statusBar, t.table.main.Get(), &t.table.renderer));
    REQUIRE(made);
    CHECK(std::wstring(made->GetDisplayName()) == L"War");
}

TEST_CASE("A deal gives each seat 26 face-down cards and empty piles")
{
    WarTable t;
    t.game.StartOnlineGame(99, true);
    CHECK(t.game.GetState() == kStatePlaying);
    // After a deal the turn lies with the opponent, so the computer can turn up its card without
    // waiting for the user. A click by the user moves the turn to the user's seat.
    CHECK(t.game.GetTurn() == t.game.GetOpponent());
    CHECK(t.game.GetDeck()->Count() == 0);
    for (unsigned seat = 0; seat < 2; ++seat) {
        CAPTURE(seat);
        CHECK(t.game.GetSeat(seat)->Count() == 26);
        for (bool up : Faces(*t.game.GetSeat(seat)))
            CHECK_FALSE(up);
        CHECK(t.game.GetCurrent(seat).Count() == 0);
        CHECK(t.game.GetDiscards(seat).Count() == 0);
        CHECK(t.game.GetNeedCards(seat) == 1);
        CHECK(t.game.GetSeat(seat)->score == 0);
    }
}

TEST_CASE("The stack keeps the order of the deal whatever the sort option; the piles take the table's colours")
{
    WarTable t;
    t.game.StartOnlineGame(7, true);
    const std::string dealt = Ids(*t.game.GetSeat(0), false);
    // Cards are played from the top of the stack, so its order decides every battle. Sorting it as
    // a hand would be sorted in other card games would change the result.
    for (unsigned order : {0u, 1u, 2u}) {
        t.game.SetSortOrder(order);
        CHECK(Ids(*t.game.GetSeat(0), false) == dealt);
    }
    const COLORREF text = RGB(255, 255, 0);
    const COLORREF back = RGB(0, 90, 0);
    t.game.SetColours(&text, &back);
    for (unsigned seat = 0; seat < 2; ++seat) {
        CHECK(t.game.GetSeat(seat)->backColour == back);
        CHECK(t.game.GetCurrent(seat).backColour == back);
        CHECK(t.game.GetDiscards(seat).backColour == back);
    }
}

// ---- Battles and wars

TEST_CASE("A battle: both turn up a card and the higher one is taken by its owner")
{
    WarTable t;
    StartRigged(t, {14, 5}, {13, 6});
    Ticks(t.game, 3); // the computer turns up its king and waits
    CHECK(Ranks(t.game.GetCurrent(1)) == std::vector<std::uint32_t>{13});
    CHECK(t.game.GetNeedCards(1) == 0);
    ClickHand(t.game);
    Ticks(t.game, 3);
    CHECK(Ranks(t.game.GetCurrent(0)) == std::vector<std::uint32_t>{14});
    CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true});
    CHECK(t.game.GetDiscards(1).Count() == 0); // the computer never takes a battle it lost

    // The take is queued like a card and takes effect on the next tick. Two cards at ten points
    // each make the 20; both go face down on the won pile, and each seat then owes one card again.
    t.game.TryTakeCards();
    Ticks(t.game, 1);
    CHECK(Ranks(t.game.GetDiscards(0)) == std::vector<std::uint32_t>{14, 13});
    CHECK(Faces(t.game.GetDiscards(0)) == std::vector<bool>{false, false});
    CHECK(t.game.GetSeat(0)->score == 20);
    CHECK(t.game.GetNeedCards(0) == 1);
    CHECK(t.game.GetNeedCards(1) == 1);

    // Now the computer's six beats the five, and it takes by itself.
    ClickHand(t.game);
    // Six ticks leave room for the user's card, the computer's card and the computer's own take,
    // each of which is a move of its own.
    Ticks(t.game, 6);
    CHECK(t.game.GetDiscards(1).Count() == 2);
    CHECK(t.game.GetSeat(1)->score == 20);
}

TEST_CASE("Wars for every number of conceded cards")
{
    struct Case {
        std::uint8_t warCards;
        std::vector<std::uint32_t> seat0, seat1;
        unsigned winner;
        std::size_t taken; // cards the winner takes
        std::vector<bool> facesOfWinner;
    };
    // Each list holds one card more than its fight uses, so no stack runs out and shortens the
    // war. In the second case the eights tie, the 2 and 3 go face down, and the ace beats the
    // king: three cards a side, 6 taken, 60 points. In the last case the nines tie again and two
    // more cards a side follow, making 10.
    const Case cases[] = {
        // No card face down: one more each, face up.
        {0, {8, 10, 2}, {8, 12, 2}, 1, 4, {true, true}},
        {1, {8, 2, 14, 3}, {8, 3, 13, 4}, 0, 6, {true, false, true}},
        // Four quick clicks put all four down, the fourth face up.
        {3, {7, 2, 3, 4, 14, 5}, {7, 9, 9, 9, 13, 6}, 0, 10, {true, false, false, false, true}},
        {4, {7, 2, 3, 4, 5, 6, 9}, {7, 9, 9, 9, 10, 12, 3}, 1, 12, {true, false, false, false, false, true}},
        // Equal cards again: a war on the war.
        {1, {5, 2, 9, 3, 14, 6}, {5, 3, 9, 4, 13, 6}, 0, 10, {true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        CAPTURE(int(c.warCards));
        CAPTURE(c.taken);
        WarTable t;
        SetOptions(t.game, c.warCards, false);
        StartRigged(t, c.seat0, c.seat1);
        std::size_t clicks = 0;
        // The faces must be kept while the cards still lie on the current pile, because the take
        // empties it.
        std::vector<bool> lastFaces;
        // The user clicks everything owed at once (and a couple more, which
        // add nothing); the computer plays card by card.
        for (int round = 0; round < 60 && t.game.GetDiscards(0).Count() + t.game.GetDiscards(1).Count() == 0;
             ++round) {
            const std::uint32_t owed = t.game.GetNeedCards(0);
            if (owed > 0) {
                ClickHand(t.game, static_cast<int>(owed) + 2);
                // The two surplus clicks are dropped because the queue already covers the debt.
                // Without that limit they would be applied as cards for the next battle.
                CHECK(Queued(t.game, 0) == owed);
                clicks += owed;
            }
            Ticks(t.game, 1);
            if (t.game.GetNeedCards(0) == 0 && t.game.GetNeedCards(1) == 0) {
                // This runs after each tick that leaves nobody owing, and a later value replaces
                // an earlier one. After a war on a war, what remains is the full pile as it lay
                // just before it was taken.
                lastFaces = Faces(t.game.GetCurrent(c.winner));
                if (Higher(t.game, 0, 1))
                    t.game.TryTakeCards();
            }
        }
        CHECK(lastFaces == c.facesOfWinner);
        const unsigned loser = 1 - c.winner;
        CHECK(t.game.GetDiscards(c.winner).Count() == c.taken);
        CHECK(t.game.GetDiscards(loser).Count() == 0);
        CHECK(t.game.GetSeat(c.winner)->score == static_cast<std::int32_t>(10 * c.taken));
        // The winner takes both piles and each seat laid down half. In the case with three
        // conceded cards that is 1 + 4 = 5 clicks for 10 cards. The sum also shows that one tick
        // applies everything the user has queued, since a leftover card would still be owed and be
        // counted again in the next round.
        CHECK(clicks == c.taken / 2);
    }
}

TEST_CASE("The faces of a war: conceded cards down, the fighting card up")
{
    WarTable t;
    SetOptions(t.game, 3, false);
    StartRigged(t, {7, 2, 3, 4, 14, 5}, {7, 9, 9, 9, 13, 6});
    ClickHand(t.game);
    Ticks(t.game, 4);
    // The tie on sevens makes each seat owe its three conceded cards and one fighting card, 3 + 1
    // = 4. The debt is set by the same tick that completes the tie, with no click in between.
    REQUIRE(t.game.GetNeedCards(0) == 4);
    REQUIRE(t.game.GetNeedCards(1) == 4);
    ClickHand(t.game, 4);
    CHECK(Queued(t.game, 0) == 4);
    // The computer puts down its four cards one move at a time, while the user's four are already
    // queued, so the ticks allow well more than one for each card.
    Ticks(t.game, 12);
    CHECK(Ranks(t.game.GetCurrent(0)) == std::vector<std::uint32_t>{7, 2, 3, 4, 14});
    CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true, false, false, false, true});
    CHECK(Ranks(t.game.GetCurrent(1)) == std::vector<std::uint32_t>{7, 9, 9, 9, 13});
    CHECK(Faces(t.game.GetCurrent(1)) == std::vector<bool>{true, false, false, false, true});
    t.game.TryTakeCards();
    Ticks(t.game, 1);
    // Seat 0's pile first, then seat 1's, bottom first.
    CHECK(Ranks(t.game.GetDiscards(0)) == std::vector<std::uint32_t>{7, 2, 3, 4, 14, 7, 9, 9, 9, 13});
    CHECK(t.game.GetSeat(0)->score == 100);
}

TEST_CASE("Won cards are stacked seat 0's first, whichever seat is the user's")
{
    WarTable t(1);
    StartRigged(t, {13}, {14});
    Ticks(t.game, 3); // the computer in seat 0 plays
    ClickHand(t.game);
    Ticks(t.game, 1);
    t.game.TryTakeCards();
    Ticks(t.game, 1);
    // The user's ace comes second although the user won and sits at this program. An order of
    // \"mine first\" would differ between two programs at one table, and their won piles would no
    // longer agree.
    CHECK(Ranks(t.game.GetDiscards(1)) == std::vector<std::uint32_t>{13, 14});
}

// ---- The end of one round

TEST_CASE("One round ends when the stacks are used up and the last battle is taken")
{
    SUBCASE("the last battle decided: taken, scored, then the game ends")
    {
        WarTable t;
        t.answers.SetChoice(NoNewGame());
        StartRigged(t, {9}, {8});
        ClickHand(t.game);
        Ticks(t.game, 3);
        // Both stacks are empty, yet the game stays in play because the battle on the table is
        // decided but not taken. Ending here would lose the winner the 20 points checked below.
        CHECK(t.game.GetState() == kStatePlaying);
        t.game.TryTakeCards();
        t.answers.TopUp();
        Ticks(t.game, 1);
        // The take that empties the table ends the game on the same tick. The dialogs follow on
        // later ticks, so the final score can be read here before anything is shown.
        CHECK(t.game.GetState() == kStateGameOver);
        CHECK(t.game.GetSeat(0)->score == 20);
        Ticks(t.game, 2); // the hall of fame and the result, then no new game
        CHECK(t.game.GetState() == kStateIdle);
        const auto texts = t.answers.Texts();
        REQUIRE(texts.size() == 2);
        CHECK(texts[0].rfind(L"Congratulations Alice! You won the game", 0) == 0);
    }
    SUBCASE("a tie with one card left each: the last cards fight face up")
    {
        WarTable t;
        StartRigged(t, {6, 11}, {6, 12});
        ClickHand(t.game);
        Ticks(t.game, 3);
        // The debt is set at the full 3 + 1 = 4 although only one card is left in each stack. It
        // is the playing of that card that brings it to nothing, not the tie.
        REQUIRE(t.game.GetNeedCards(0) == 4);
        ClickHand(t.game, 4); // only one card is there to click
        CHECK(Queued(t.game, 0) == 1);
        Ticks(t.game, 4);
        // With both stacks used up, the three cards that cannot be paid are no longer owed. The
        // jack and queen, which by count would be the first conceded cards, therefore lie face up
        // and decide the war.
        CHECK(t.game.GetNeedCards(0) == 0);
        CHECK(t.game.GetNeedCards(1) == 0);
        CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true, true});
        CHECK(Faces(t.game.GetCurrent(1)) == std::vector<bool>{true, true});
        Ticks(t.game, 1); // the computer's queen takes
        // Four cards, the two sixes and the two that fought, at ten points each. The same take
        // leaves nothing to play, so the game is over on the same tick.
        CHECK(t.game.GetSeat(1)->score == 40);
        CHECK(t.game.GetState() == kStateGameOver);
    }
    SUBCASE("a second tie with both stacks empty: the cards on the table count for nobody")
    {
        WarTable t;
        StartRigged(t, {6, 11}, {6, 11});
        // The sixes tie, then the jacks tie, and no card is left to fight with. The game must end
        // by itself here, because neither pile is higher and so no take can ever come.
        CHECK(Until(t.game, [](War& w) { return w.GetState() != kStatePlaying; }, true));
        CHECK(t.game.GetState() == kStateGameOver);
        CHECK(t.game.GetCurrent(0).Count() == 2);
        CHECK(t.game.GetCurrent(1).Count() == 2);
        CHECK(t.game.GetSeat(0)->score == 0);
        CHECK(t.game.GetSeat(1)->score == 0);
    }
}

// ---- The full game

TEST_CASE("Full game: won cards become the stack when it runs out, in a war too")
{
    SUBCASE("between battles")
    {
        WarTable t;
        SetOptions(t.game, 3, true);
        // The ace takes the king, which leaves seat 0 with the five alone and two won cards.
        // Playing the five empties the stack, and the won pile is turned into a new one while the
        // five still lies on the table.
        StartRigged(t, {14, 5}, {13, 4, 3, 3});
        ClickHand(t.game);
        Ticks(t.game, 3);
        t.game.TryTakeCards();
        Ticks(t.game, 1);
        CHECK(t.game.GetSeat(0)->score == 0); // no score in the full game
        ClickHand(t.game);
        Ticks(t.game, 3);
        // The five was the last card: the ace and king are the new stack.
        CHECK(t.game.GetState() == kStatePlaying);
        CHECK(t.game.GetSeat(0)->Count() == 2);
        CHECK(t.game.GetDiscards(0).Count() == 0);
        std::vector<std::uint32_t> ranks = Ranks(*t.game.GetSeat(0));
        // Sorted before comparing, because the order of the cards in the refilled stack is not
        // what is checked here, only which cards are in it.
        std::sort(ranks.begin(), ranks.end());
        CHECK(ranks == std::vector<std::uint32_t>{13, 14});
        CHECK(Faces(*t.game.GetSeat(0)) == std::vector<bool>{false, false});
        CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true});
    }
    SUBCASE("in the middle of a war")
    {
        WarTable t;
        SetOptions(t.game, 1, true);
        // With one conceded card the path is: the ace takes the king, the sevens tie and each seat
        // owes two. Seat 0 has only the 2 to concede, so its fighting card has to come from the
        // won ace and king, while the computer lays down the 3 and the 10.
        StartRigged(t, {14, 7, 2}, {13, 7, 3, 10, 6});
        ClickHand(t.game);
        Ticks(t.game, 3);
        t.game.TryTakeCards();
        Ticks(t.game, 1);
        ClickHand(t.game);
        Ticks(t.game, 3);
        REQUIRE(t.game.GetNeedCards(0) == 2);
        ClickHand(t.game, 2); // one card is left to click
        CHECK(Queued(t.game, 0) == 1);
        Ticks(t.game, 1);
        // The stack is empty and one card still owed: the won cards wait
        // until the computer has put down its two.
        CHECK(t.game.GetSeat(0)->Count() == 0);
        CHECK(t.game.GetNeedCards(0) == 1);
        CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true, false});
        Ticks(t.game, 4);
        CHECK(t.game.GetNeedCards(1) == 0);
        CHECK(t.game.GetSeat(0)->Count() == 2);
        ClickHand(t.game);
        Ticks(t.game, 1);
        CHECK(t.game.GetNeedCards(0) == 0);
        const Card* fighter = t.game.GetCurrent(0).TopCard();
        // Either won card may be on top of the refilled stack, so both are accepted. Ace and king
        // alike beat the computer's ten, and the take that follows is valid in both cases, with
        // three cards from each side.
        CHECK((fighter->rank == 14 || fighter->rank == 13));
        CHECK(fighter->isUp);
        t.game.TryTakeCards();
        Ticks(t.game, 1);
        CHECK(t.game.GetDiscards(0).Count() == 6);
        CHECK(t.game.GetState() == kStatePlaying);
    }
}

TEST_CASE("Full game: a seat that plays its last card with no won cards has lost at once")
{
    SUBCASE("the user")
    {
        WarTable t;
        SetOptions(t.game, 3, true);
        // The user has one card and no won cards, so laying down the five leaves nothing to go on
        // with. The loss does not wait for the nine to be turned up.
        StartRigged(t, {5}, {9, 4});
        ClickHand(t.game); // before the computer has turned up anything
        t.game.SetComputerDelay(0);
        t.answers.TopUp();
        // The user's card is applied by the very next tick.
        const unsigned before = t.game.GetTurn();
        CHECK(before == 0);
        Ticks(t.game, 1);
        // The game goes straight to kStateFinished with a single message. The full game keeps no
        // score, so the stop at kStateGameOver seen in a one-round game is left out.
        CHECK(t.game.GetState() == kStateFinished);
        CHECK(t.game.GetCurrent(1).Count() == 0);
        REQUIRE(t.answers.Texts().size() == 1);
        CHECK(t.answers.Texts()[0] == L"Too bad, Bob won the game.");
    }
    SUBCASE("the computer")
    {
        WarTable t;
        SetOptions(t.game, 3, true);
        StartRigged(t, {9, 4}, {5});
        t.answers.TopUp();
        Ticks(t.game, 2);
        CHECK(t.game.GetState() == kStateFinished);
        REQUIRE(t.answers.Texts().size() == 1);
        CHECK(t.answers.Texts()[0] == L"Congratulations Alice! You won the game!");
        // No score, no hall of fame.
        CHECK(t.game.GetSeat(0)->score == 0);
    }
}

// ---- The user's clicks

TEST_CASE("Clicks the rules do not allow change nothing")
{
    WarTable t;
    StartRigged(t, {9, 3, 3}, {10, 2, 2});
    t.answers.TopUp();

    // The current pile while still owing a card: nothing at all.
    t.game.TryTakeCards();
    CHECK(t.answers.Texts().empty());
    CHECK(Queued(t.game, 0) == 0);

    // The current pile while the opponent still owes one: refused.
    ClickHand(t.game);
    Ticks(t.game, 1);
    REQUIRE(t.game.GetNeedCards(0) == 0);
    REQUIRE(t.game.GetCurrent(1).Count() == 0);
    t.game.TryTakeCards();
    // The stack after everything owed, the opponent not yet done: nothing.
    ClickHand(t.game);
    Ticks(t.game, 2);
    // The opponent's ten beats the nine: refused as well, and the stack
    // answers that it is not the user's turn.
    t.game.TryTakeCards();
    ClickHand(t.game);
    // Five clicks were refused, but only three of them speak. A take while the user still owes a
    // card and a click on the stack while the opponent has yet to play are silent; the two early
    // or lost takes and the click after a lost battle each give a message.
    const auto texts = t.answers.Texts();
    CHECK(texts == std::vector<std::wstring>{L"You may not take the cards", L"You may not take the cards",
                                             L"It is not your turn to play."});
    CHECK(Queued(t.game, 0) == 0);
    CHECK(t.game.GetSeat(0)->Count() == 2);
}

TEST_CASE("Clicks outside a game being played do nothing")
{
    WarTable t;
    t.answers.SetChoice(NoNewGame());
    // Nothing has been dealt yet, so this is a click on a stack with no cards in a game that has
    // not started.
    ClickHand(t.game);
    t.game.TryTakeCards();
    CHECK(Queued(t.game, 0) == 0);

    StartRigged(t, {9}, {8});
    ClickHand(t.game);
    Ticks(t.game, 3);
    t.game.TryTakeCards();
    t.answers.TopUp();
    Ticks(t.game, 1);
    REQUIRE(t.game.GetState() == kStateGameOver);
    // The end of a one-round game passes through kStateGameOver and, a tick later, kStateFinished.
    // The clicks are repeated in both, since a move queued in either would belong to no game.
    ClickHand(t.game);
    t.game.TryTakeCards();
    CHECK(Queued(t.game, 0) == 0);
    Ticks(t.game, 1);
    REQUIRE(t.game.GetState() == kStateFinished);
    ClickHand(t.game);
    t.game.TryTakeCards();
    CHECK(Queued(t.game, 0) == 0);
}

TEST_CASE("Two quick clicks while one card is owed put down one card")
{
    WarTable t;
    t.game.SetComputerDelay(10);
    StartRigged(t, {9, 3, 3}, {10, 2, 2});
    ClickHand(t.game, 2);
    // The first click fills the queue up to the debt of one, and the second is dropped although
    // the card has not been applied yet. The check therefore has to count queued moves, not only
    // cards on the table.
    CHECK(Queued(t.game, 0) == 1);
    CHECK(t.game.GetTurn() == 0);
    // The accepted click sets the full delay of ten ticks for the user's seat. The card reaches
    // the table within those ten, and the turn then passes to seat 1.
    CHECK(t.game.GetDelay() == 10);
    Ticks(t.game, 10);
    CHECK(t.game.GetCurrent(0).Count() == 1);
    CHECK(t.game.GetSeat(0)->Count() == 2);
    CHECK(t.game.GetTurn() == 1);
}

TEST_CASE("Real clicks on the stack and the current pile reach the game")
{
    WarTable t;
    t.game.StartOnlineGame(1, true);
    Rig(t.game, {14, 3}, {13, 2});
    // The clicks go through the windows of the stack and the pile, so the table is laid out after
    // the cards are in place and before the first click.
    t.game.LayoutTable(0);
    ClickAt(t.game.GetSeat(0)->GetWindow(), 5, 5);
    CHECK(Queued(t.game, 0) == 1);
    Ticks(t.game, 3);
    REQUIRE(t.game.GetNeedCards(1) == 0);
    ClickAt(t.game.GetCurrent(0).GetWindow(), 5, 5);
    // A click on the user's own current pile queues a take in the same queue the cards use, which
    // is why the count is 1 again after the earlier card has been applied.
    CHECK(Queued(t.game, 0) == 1);
    Ticks(t.game, 1);
    CHECK(t.game.GetDiscards(0).Count() == 2);
    // The opponent's stack and piles take no clicks.
    ClickAt(t.game.GetSeat(1)->GetWindow(), 5, 5);
    CHECK(Queued(t.game, 1) == 0);
}

// ---- The checks every applied move goes through

namespace {

// This program in seat `position`, the other person's seat fed by hand.
struct OnlineTable : WarTable {
    // The other seat is made a person's and the connection attached before the start, so the
    // options frame already goes out over the link. The game starts as the host even in seat 1, so
    // it deals at once instead of waiting for a host's options.
    explicit OnlineTable(unsigned position) : WarTable(position)
    {
        game.SetPlayer(1 - position, L"Remote", false);
        game.SetConnection(&link);
        game.StartOnlineGame(4242, true);
    }
    // The record is copied to plain bytes and handed to the message handler, so it goes through
    // the same length and content handling as a frame from another program, and not straight into
    // the queue as with Queue.
    void Receive(const MoveRecord& record)
    {
        std::uint8_t bytes[sizeof(record)];
        std::memcpy(bytes, &record, sizeof(record));
        game.HandleOnlineMessage(kMsgMove, bytes, sizeof(bytes));
    }
    FakeConnection link;
};

} // namespace

TEST_CASE("Moves are applied only as the rules allow for the seat they name")
{
    // Seat 0 holds 6, 5, 10 (10 on top), seat 1 holds 8, 7, 9.
    using Make = std::function<MoveRecord(War&)>;
    // These helpers return functions, not records, because card ids are known only once each case
    // has dealt and rigged its own table. top names the card the rules expect next from that seat.
    auto top = [](unsigned seat) { return [seat](War& w) { return Record(seat, w.GetSeat(seat)->TopCard()->id); }; };
    // owner is the stack the card really lies in and seat is the one the record claims. With both
    // equal it names a card below the top; with two different seats it names a card the seat does
    // not hold.
    auto bottom = [](unsigned owner, unsigned seat) {
        return [owner, seat](War& w) { return Record(seat, w.GetSeat(owner)->CardAt(0)->id); };
    };
    // A take names no card: its record carries the card id 0.
    auto take = [](unsigned seat) { return [seat](War&) { return Record(seat, 0); }; };
    struct Case {
        const char* name;
        bool bothTurnedUp; // the ten and the nine are down
        Make make;
        // The seat whose queue gets the record, which may differ from the seat written in it. That
        // difference is what the case with a take queued on the other seat is about.
        unsigned queueOn;
        bool applied;
    };
    const Case cases[] = {
        {"a take by a seat that still owes its card", false, take(0), 0, false},
        {"a take by the lower card", true, take(1), 1, false},
        {"a play of a card below the top of the stack", false, bottom(0, 0), 0, false},
        {"a play of the other seat's card", false, bottom(1, 0), 0, false},
        {"a bid", false, [](War& w) { return Record(0, w.GetSeat(0)->TopCard()->id, kMoveBid); }, 0, false},
        {"a play by the higher card before it takes", true, top(0), 0, false},
        // Only the seat check refuses it: as seat 0's own take it would be
        // a take by the higher card.
        {"a take of the other seat queued on the higher one", true, take(1), 0, false},
        {"a play of the top card", false, top(0), 0, true},
        {"a take by the higher card", true, take(0), 0, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // Made by this program offline, or received from the program of the
        // person in the seat it names (the receive path queues a record only
        // on the seat it names).
        for (bool received : {false, true}) {
            CAPTURE(received);
            std::unique_ptr<WarTable> t;
            OnlineTable* online = nullptr;
            if (received) {
                // A received move belongs to the other person, so this program has to sit in the
                // opposite seat: a record for seat 0 is received by a program in seat 1.
                auto table = std::make_unique<OnlineTable>(1 - c.queueOn);
                online = table.get();
                t = std::move(table);
            } else {
                t = std::make_unique<WarTable>();
                t->game.StartOnlineGame(1, true);
            }
            War& w = t->game;
            Rig(w, {10, 5, 6}, {9, 7, 8});
            const MoveRecord record = c.make(w);
            if (received && record.seat != c.queueOn)
                continue;
            if (c.bothTurnedUp) {
                for (unsigned seat = 0; seat < 2; ++seat) {
                    const MoveRecord play = Record(seat, w.GetSeat(seat)->TopCard()->id);
                    // Only the seat under test is fed through the connection; the other one is
                    // this program's own and is queued directly.
                    if (received && seat == c.queueOn)
                        online->Receive(play);
                    else
                        Queue(w, play);
                }
                // A single call works through the queues of both seats. Afterwards the ten and the
                // nine are down and neither seat owes anything, so a take is judged by rank alone.
                w.ApplyQueuedPlay(0);
                REQUIRE(w.GetNeedCards(0) + w.GetNeedCards(1) == 0);
            }
            // Taken after the preparation, so any difference seen below comes from the one record
            // under test.
            const std::string before = State(w);
            if (received)
                online->Receive(record);
            else
                w.GetSeat(c.queueOn)->QueueMove(&record, sizeof(record));
            w.ApplyQueuedPlay(0);
            CHECK((State(w) != before) == c.applied);
            // A record is used up whether it was applied or refused. One left in the queue would
            // be tried again later, when the rules might allow it.
            CHECK(Queued(w, 0) + Queued(w, 1) == 0);
            // A refused record from the other program: the two no longer agree.
            t->answers.TopUp();
            t->answers.Forget();
            w.Tick();
            // Only a refused record from the other program means that the two have come apart: the
            // next tick then resets the game and shows one dialog. A refused local record is just
            // dropped and play goes on.
            const bool outOfStep = received && !c.applied;
            CHECK((w.GetState() == kStateIdle) == outOfStep);
            CHECK(t->answers.AskedDialogs().size() == (outOfStep ? 1u : 0u));
        }
    }

    // A face-up flag in the record does not turn up a card the rules keep down.
    WarTable t;
    SetOptions(t.game, 1, false);
    StartRigged(t, {7, 2, 14}, {7, 3, 13});
    ClickHand(t.game);
    Ticks(t.game, 3);
    REQUIRE(t.game.GetNeedCards(0) == 2);
    // The sevens tied with one conceded card set, so two are owed and this is the first of them,
    // which has to lie face down. The flag is set by hand to show that the face follows from the
    // debt and not from the record.
    MoveRecord conceded = Record(0, t.game.GetSeat(0)->TopCard()->id);
    conceded.faceUp = 1;
    Queue(t.game, conceded);
    t.game.ApplyQueuedPlay(0);
    CHECK(Faces(t.game.GetCurrent(0)) == std::vector<bool>{true, false});
}

TEST_CASE("A take waits for the other seat's card, then is applied")
{
    WarTable t;
    StartRigged(t, {10, 5}, {9, 7});
    ClickHand(t.game);
    Ticks(t.game, 1); // the user's ten is down, the computer has not played
    REQUIRE(t.game.GetNeedCards(0) == 0);
    REQUIRE(t.game.GetNeedCards(1) == 1);
    // Queued by hand, because a click on the pile is refused while the opponent still owes a card.
    // The ten is down and the nine is not, so there is nothing to compare yet and the take can be
    // neither granted nor refused.
    Queue(t.game, Record(0, 0));
    t.game.ApplyQueuedPlay(0);
    CHECK(Queued(t.game, 0) == 1); // waiting, not dropped
    Ticks(t.game, 2);              // the computer plays its nine
    CHECK(Queued(t.game, 0) == 0);
    CHECK(t.game.GetDiscards(0).Count() == 2);
}

TEST_CASE("The computer never plays without a card")
{
    WarTable t;
    SetOptions(t.game, 2, true);
    // The computer wins two battles, then runs out in a war and waits for
    // the user before its won cards become its stack.
    StartRigged(t, {3, 2, 8, 9, 9, 9, 10}, {4, 5, 8, 6});
    REQUIRE(Until(t.game, [](War& w) { return w.GetDiscards(1).Count() == 4 && w.GetNeedCards(0) == 1; }, true));
    ClickHand(t.game); // the eight
    REQUIRE(Until(
        t.game, [](War& w) { return w.GetNeedCards(1) == 2 && w.GetSeat(1)->Count() == 0; }, false));
    // The computer is asked to play directly and through the tick, several times over, because its
    // stack is empty while it still owes cards. Its pile must stay at the eight and the six.
    for (int i = 0; i < 5; ++i) {
        t.game.ComputerPlay(1);
        t.game.Tick();
        CHECK(Queued(t.game, 1) == 0);
    }
    CHECK(t.game.GetCurrent(1).Count() == 2);
    // Once the user has put down the three owed, the computer's stack is
    // refilled and it plays on.
    REQUIRE(Until(t.game, [](War& w) { return w.GetSeat(1)->Count() > 0; }, true));
    CHECK(t.game.GetNeedCards(0) == 0);
    // The four won cards are the new stack. Two of them pay the remaining debt, which brings the
    // computer's pile from two cards to the four checked below.
    CHECK(t.game.GetSeat(1)->Count() == 4);
    REQUIRE(Until(t.game, [](War& w) { return w.GetNeedCards(1) == 0; }, false));
    CHECK(t.game.GetCurrent(1).Count() == 4);
    CHECK(t.game.GetState() == kStatePlaying);
}

// ---- At an online table, one program

TEST_CASE("Online: the other person's next card, sent before our take is applied, is kept")
{
    // The user is seat 1; the other person (seat 0) sees the take first and
    // turns up the next card before this program has applied the take.
    OnlineTable t(1);
    t.game.SetComputerDelay(10);
    Rig(t.game, {9, 5, 4}, {10, 3, 2});
    t.Receive(Record(0, t.game.GetSeat(0)->TopCard()->id));
    ClickHand(t.game);
    Ticks(t.game, 10);
    REQUIRE(t.game.GetNeedCards(0) == 0);
    REQUIRE(t.game.GetNeedCards(1) == 0);
    t.game.TryTakeCards();
    // The take goes out when it is clicked, not when it is applied: all three frames are there
    // while the delay of ten ticks is still running. This is how the other program can be ahead of
    // this one.
    REQUIRE(t.link.Sent().size() == 3); // options, the ten, the take
    const std::uint32_t five = t.game.GetSeat(0)->TopCard()->id;
    t.Receive(Record(0, five));
    // Within these ticks the take is applied first, which makes seat 0 owe a card again, and then
    // the waiting five is put down. If it had been dropped on arrival as not owed, the two
    // programs would no longer agree.
    Ticks(t.game, 10);
    CHECK(t.game.GetDiscards(1).Count() == 2);
    REQUIRE(t.game.GetCurrent(0).Count() == 1);
    CHECK(t.game.GetCurrent(0).TopCard()->id == five);
    CHECK(Queued(t.game, 0) == 0);
}

TEST_CASE("Online: a move that names a card no longer in the hand puts the table out of step")
{
    OnlineTable t(0);
    Rig(t.game, {9, 5}, {10, 3, 2});
    const std::uint32_t ten = t.game.GetSeat(1)->TopCard()->id;
    t.Receive(Record(1, ten));
    Ticks(t.game, 1);
    REQUIRE(t.game.GetNeedCards(1) == 0);
    // Our own user's clicks go to the table as move frames.
    ClickHand(t.game);
    Ticks(t.game, 1);
    REQUIRE(t.link.Sent().size() >= 2);
    const auto& frame = t.link.Sent().back();
    CHECK(frame.header.type == kMsgMove);
    CHECK(frame.payload.size() == 16);
    CHECK(frame.payload[9] == 0);
    // The ten has beaten the nine, but seat 1 belongs to the other person, so this program does
    // not take for it. The ten therefore still lies on the current pile and is no longer in the
    // stack when it is named again below.
    REQUIRE(t.game.GetDiscards(1).Count() == 0);
    t.answers.TopUp();
    t.answers.Forget();

    // The ten once more: no program at a table in step sends it.
    t.Receive(Record(1, ten));
    Ticks(t.game, 2);
    CHECK(Queued(t.game, 1) == 0);
    CHECK(t.game.GetState() == kStateIdle);
    REQUIRE(t.answers.Texts().size() == 1);
    CHECK(t.answers.Texts()[0] ==
          L"The cards at this table no longer agree with the other players' cards. The game has been reset.");
}

TEST_CASE("A start of a hand from the table deals a game from nothing, scores and won piles alike")
{
    // One deal is a whole game of War: neither frame may leave a score
    // that the emptied won piles no longer show.
    for (const std::uint8_t newGame : {std::uint8_t{1}, std::uint8_t{0}}) {
        CAPTURE(int(newGame));
        OnlineTable t(1);
        Rig(t.game, {9, 5, 4}, {10, 3, 2});
        t.Receive(Record(0, t.game.GetSeat(0)->TopCard()->id));
        ClickHand(t.game);
        Ticks(t.game, 2);
        t.game.TryTakeCards();
        Ticks(t.game, 2);
        REQUIRE(t.game.GetDiscards(1).Count() == 2);
        REQUIRE(t.game.GetSeat(1)->score == 20);

        const std::uint8_t payload = newGame;
        t.game.HandleOnlineMessage(kMsgStartHand, &payload, 1);
        CHECK(t.game.GetState() == kStatePlaying);
        for (unsigned seat = 0; seat < 2; ++seat) {
            CAPTURE(seat);
            CHECK(t.game.GetSeat(seat)->score == 0);
            // The rigged stacks held three cards each. Counts of 26 show that the whole pack was
            // dealt again, and not just the cards that were in play.
            CHECK(t.game.GetSeat(seat)->Count() == 26);
            CHECK(t.game.GetDiscards(seat).Count() == 0);
            CHECK(t.game.GetCurrent(seat).Count() == 0);
        }
    }
}

// ---- Whole games

TEST_CASE("Whole seeded games of one round")
{
    struct Case {
        std::uint8_t warCards;
        unsigned computerDelay;
        unsigned seed;
    };
    const Case cases[] = {{3, 0, 11}, {0, 0, 12}, {4, 10, 13}, {1, 0, 14}, {2, 10, 15}};
    for (const Case& c : cases) {
        CAPTURE(int(c.warCards));
        CAPTURE(c.seed);
        WarTable t;
        t.answers.SetChoice(NoNewGame());
        t.game.SetComputerDelay(c.computerDelay);
        SetOptions(t.game, c.warCards, false);
        GameDriver driver(t.game, Piles(), &t.answers);
        // The clicks come from the seeded User below, so the driver is given no policy of its own
        // for the user's seat.
        driver.SetLocalPolicy(nullptr);
        driver.SetCheck(Rules());
        t.game.StartOnlineGame(c.seed, true);
        User user(c.seed);
        bool sawGameOver = false;
        const bool done = Play(
            driver, user,
            [&](War& w) {
                // kStateGameOver is left again within a tick or so, long before the loop ends at
                // kStateIdle, so it is noted when seen instead of being looked for afterwards.
                sawGameOver = sawGameOver || w.GetState() == kStateGameOver;
                return w.GetState() == kStateIdle;
            },
            20000);
        CHECK_MESSAGE(done, driver.Report());
        CHECK(sawGameOver);
        const std::int32_t total = t.game.GetSeat(0)->score + t.game.GetSeat(1)->score;
        const std::size_t onTable = t.game.GetCurrent(0).Count() + t.game.GetCurrent(1).Count();
        // Each card taken is worth ten points to somebody, and cards left by a tie with no stacks
        // to fight it out count for nobody. With four cards left on the table the scores add up to
        // 10 * 48 = 480; with none, to 520.
        CHECK(total == static_cast<std::int32_t>(10 * (52 - onTable)));
        CHECK(t.game.GetSeat(0)->Count() + t.game.GetSeat(1)->Count() == 0);
        CHECK(user.clicks > 0);
        const auto texts = t.answers.Texts();
        REQUIRE(texts.size() == 2);
        CHECK((texts[0].rfind(L"Congratulations Alice", 0) == 0 || texts[0].rfind(L"Too bad, ", 0) == 0));
        CHECK(texts[1] == L"Would you like to play a new game?");
        CHECK(t.table.Pane(1) == L"This game is finished");
        // The hall of fame file is expected only when somebody scored. A game in which no battle
        // was ever taken ends with 0 to 0 and writes none.
        CHECK(FileExists((t.folder.Path() + L"War.hof").c_str()) == (t.game.GetSeat(0)->score > 0 ||
                                                                       t.game.GetSeat(1)->score > 0));
    }
}

TEST_CASE("Whole seeded full games, with a cap on the battles")
{
    for (unsigned seed : {21u, 22u, 23u}) {
        CAPTURE(seed);
        WarTable t;
        t.answers.SetChoice(NoNewGame());
        // The remainder picks the conceded cards from the valid range 0 to 4: seeds 21, 22 and 23
        // play with one, two and three.
        SetOptions(t.game, seed % 5, true);
        GameDriver driver(t.game, Piles(), &t.answers);
        driver.SetLocalPolicy(nullptr);
        driver.SetCheck(Rules());
        t.game.StartOnlineGame(seed, true);
        User user(seed, 4, 1);
        int refills = 0;
        std::size_t battles = 0;
        std::size_t lastWon = 0;
        std::array<std::size_t, 2> last{26, 26};
        // A full game has no bound: stop after this many battles.
        for (int tick = 0; tick < 40000 && battles < 600 && t.game.GetState() == kStatePlaying; ++tick) {
            user(t.game);
            REQUIRE_MESSAGE(driver.Step(), driver.Report());
            for (unsigned seat = 0; seat < 2; ++seat) {
                // During a game a stack only shrinks, card by card, except when the won cards
                // become the new stack. A higher count than after the previous tick is therefore a
                // refill.
                if (t.game.GetSeat(seat)->Count() > last[seat])
                    ++refills;
                last[seat] = t.game.GetSeat(seat)->Count();
            }
            const std::size_t won = t.game.GetDiscards(0).Count() + t.game.GetDiscards(1).Count();
            // The won piles together grow only when a battle is taken and shrink when one is
            // turned into a stack. The last value follows them down as well, so the first take
            // after a refill is counted too.
            if (won > lastWon)
                ++battles;
            lastWon = won;
        }
        CHECK(refills > 0);
        CHECK(battles > 20);
        // The loop may have stopped at its cap with the game still going, so the result is checked
        // only if the game really ended.
        if (t.game.GetState() != kStatePlaying) {
            CHECK(t.game.GetState() == kStateFinished);
            const auto texts = t.answers.Texts();
            REQUIRE(!texts.empty());
            CHECK((texts[0] == L"Congratulations Alice! You won the game!" ||
                   texts[0] == L"Too bad, Bob won the game."));
        }
        CHECK(t.game.GetSeat(0)->score == 0);
        CHECK(t.game.GetSeat(1)->score == 0);
    }
}

TEST_CASE("The same seed and the same clicks play the same game")
{
    for (bool full : {false, true}) {
        CAPTURE(full);
        std::vector<std::string> traces[2];
        for (auto& trace : traces) {
            WarTable t;
            t.answers.SetChoice(NoNewGame());
            SetOptions(t.game, 3, full);
            GameDriver driver(t.game, Piles(), &t.answers);
            driver.SetLocalPolicy(nullptr);
            t.game.StartOnlineGame(777, true);
            User user(5);
            for (int tick = 0; tick < 3000 && t.game.GetState() != kStateIdle; ++tick) {
                user(t.game);
                driver.Step();
                // The state is recorded after every tick, not just at the end, so two games that
                // part ways and happen to end alike would still differ. Each run builds its own
                // table, driver and User, so nothing is carried over from the first.
                trace.push_back(State(t.game));
            }
        }
        CHECK(traces[0] == traces[1]);
    }
}

// ---- The saved game

namespace {

// Plays a seeded game until a war is being fought and some of its cards are down.
bool PlayIntoWar(WarTable& t, GameDriver& driver, User& user)
{
    return Play(
        driver, user,
        [](War& w) {
            if (w.GetState() != kStatePlaying)
                return false;
            // Somebody still owes a card, a pile already holds at least two, and the piles differ
            // in size. Three cards against one, for instance, is a seat conceding while the other
            // has yet to begin, which is neither a fresh battle nor a completed tie.
            const bool owing = w.GetNeedCards(0) > 0 || w.GetNeedCards(1) > 0;
            return owing && (w.GetCurrent(0).Count() >= 2 || w.GetCurrent(1).Count() >= 2) &&
                   w.GetCurrent(0).Count() != w.GetCurrent(1).Count();
        },
        20000) &&
           t.game.GetState() == kStatePlaying;
}

// State alone is not enough to tell whether two games will go on alike. The turn, the remaining
// delay and the queued moves decide what the next tick does, so they are added to the text.
std::string Loop(const War& w)
{
    return State(w) + " turn " + std::to_string(w.GetTurn()) + " delay " + std::to_string(w.GetDelay()) +
           " queued " + std::to_string(Queued(w, 0)) + "/" + std::to_string(Queued(w, 1));
}

} // namespace

// A seed whose game, with a User of the same seed, reaches a war.
unsigned WarSeed(AutoAnswer& answers)
{
    // Each seed gets a fresh table and a User of the same seed. Callers that repeat this setup
    // with the returned seed reach the same war. 0 is not among the seeds tried, so it can stand
    // for \"none found\", and callers require another value.
    for (unsigned seed = 30; seed < 60; ++seed) {
        WarTable probe(0, &answers);
        GameDriver driver(probe.game, Piles(), &probe.answers);
        driver.SetLocalPolicy(nullptr);
        probe.game.StartOnlineGame(seed, true);
        User user(seed);
        if (PlayIntoWar(probe, driver, user))
            return seed;
    }
    return 0;
}

TEST_CASE("A game saved in the middle of a war goes on the same after a restore")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    const unsigned seed = WarSeed(answers);
    REQUIRE(seed != 0);
    int ticks = 0;
    std::string atSave;
    // The seed 0 is only a starting value. The whole User is copied over it at the save, so that
    // the restored game is clicked on from the same point in the same sequence of choices.
    User userAtSave(0);
    WarTable saved(0, &answers);
    {
        GameDriver driver(saved.game, Piles(), &saved.answers);
        driver.SetLocalPolicy(nullptr);
        saved.game.StartOnlineGame(seed, true);
        User user(seed);
        REQUIRE(PlayIntoWar(saved, driver, user));
        ticks = driver.Ticks();
        atSave = Loop(saved.game);
        userAtSave = user;
        REQUIRE(saved.game.SaveGame());
        // Saving takes the game out of play, so this one cannot be played on for comparison. That
        // is why a third table replays the same seed further down.
        CHECK(saved.game.GetState() == kStateSaved);
    }

    WarTable restored(0, &answers);
    // Every table has a folder of its own, so the new one is pointed at the folder the save was
    // written to before it restores.
    restored.game.SetDataDirectory(saved.folder.Path().c_str());
    restored.game.RestoreGame();
    CHECK(Loop(restored.game) == atSave);
    CHECK_FALSE(FileExists((saved.folder.Path() + L"WarSave.xml").c_str()));

    // The same game never saved, played on with the same clicks.
    WarTable reference(0, &answers);
    GameDriver refDriver(reference.game, Piles(), &reference.answers);
    refDriver.SetLocalPolicy(nullptr);
    reference.game.StartOnlineGame(seed, true);
    User refUser(seed);
    // The same seed, clicks and number of ticks must lead to the state at the save. Requiring this
    // first means that a later difference can only come from the save and restore.
    for (int i = 0; i < ticks; ++i) {
        refUser(reference.game);
        refDriver.Step();
    }
    REQUIRE(Loop(reference.game) == atSave);

    GameDriver resDriver(restored.game, Piles(), &restored.answers);
    resDriver.SetLocalPolicy(nullptr);
    resDriver.SetCheck(Rules());
    User resUser = userAtSave;
    for (int i = 0; i < 20000 && reference.game.GetState() != kStateIdle; ++i) {
        refUser(reference.game);
        refDriver.Step();
        resUser(restored.game);
        REQUIRE_MESSAGE(resDriver.Step(), resDriver.Report());
        // Compared after every step, so the first tick at which the restored game leaves the
        // reference stops the test there.
        REQUIRE(Loop(restored.game) == Loop(reference.game));
    }
    CHECK(restored.game.GetState() == kStateIdle);
}

TEST_CASE("A saved game the rules cannot reach is refused")
{
    AutoAnswer answers;
    const unsigned seed = WarSeed(answers);
    REQUIRE(seed != 0);
    WarTable t(0, &answers);
    GameDriver driver(t.game, Piles(), &t.answers);
    driver.SetLocalPolicy(nullptr);
    t.game.StartOnlineGame(seed, true);
    User user(seed);
    REQUIRE(PlayIntoWar(t, driver, user));
    const std::wstring good = SavedText(t.game);

    // The text with the part from `from` to the end of `to` (searched after
    // `after`) replaced.
    auto edit = [](std::wstring text, const std::wstring& after, const std::wstring& from, const std::wstring& to,
                   const std::wstring& replacement) {
        // Both seats use the same tags, so the search starts at a text that marks the right seat.
        // Each search must succeed, as an edit that found nothing would leave the good text in
        // place and the case would test something else.
        const std::size_t anchor = text.find(after);
        REQUIRE(anchor != std::wstring::npos);
        const std::size_t start = text.find(from, anchor);
        REQUIRE(start != std::wstring::npos);
        const std::size_t end = text.find(to, start);
        REQUIRE(end != std::wstring::npos);
        return text.replace(start, end + to.size() - start, replacement);
    };
    auto needs = [&](const std::wstring& value) {
        return edit(good, L"<INDEX>1</INDEX>", L"<NEEDCARDS", L"\r\n", L"<NEEDCARDS>" + value + L"</NEEDCARDS>\r\n");
    };
    // A seat in the middle of conceding, nothing queued: its last conceded
    // card taken back onto its stack and owed again is the state one move
    // before; owing one card more without it is no state at all.
    unsigned conceding = 2;
    for (unsigned seat = 0; seat < 2; ++seat) {
        const Card* top = t.game.GetCurrent(seat).TopCard();
        // A face-down card on top of a current pile means that the seat has conceded it and not
        // yet reached its fighting card. The queue must be empty, since a queued move may name the
        // next card of the very stack that is edited below.
        if (top && !top->isUp && t.game.GetSeat(seat)->MoveCount() == 0)
            conceding = seat;
    }
    REQUIRE(conceding < 2);
    // An index of zero is written as an empty element, so seat 0 has to be looked for by another
    // text than seat 1. The same holds for PLAYERINDEX further down.
    const std::wstring index = conceding == 0 ? L"<INDEX/>" : L"<INDEX>1</INDEX>";
    const std::wstring owedMore =
        L"<NEEDCARDS>" + std::to_wstring(t.game.GetNeedCards(conceding) + 1) + L"</NEEDCARDS>\r\n";
    std::wstring takenBack = edit(good, index, L"<NEEDCARDS", L"\r\n", owedMore);
    {
        const std::size_t pileEnd = takenBack.find(L"</CARDS>", takenBack.find(L"<CURRENT>", takenBack.find(index)));
        // Cards are saved bottom first, so the last CARD before the end of the list is the top of
        // the pile. Put in just before the end of the player's list, it becomes the top of the
        // stack, from where it is played next.
        const std::size_t card = takenBack.rfind(L"<CARD>", pileEnd);
        const std::wstring moved = takenBack.substr(card, pileEnd - card);
        takenBack.erase(card, pileEnd - card);
        const std::wstring player = conceding == 0 ? L"<PLAYERINDEX/>" : L"<PLAYERINDEX>1</PLAYERINDEX>";
        takenBack.insert(takenBack.find(L"</CARDS>", takenBack.find(player)), moved);
    }

    // A card of seat 0's stack laid into seat 1's won pile as well.
    std::wstring twice = good;
    {
        const std::size_t card = twice.find(L"<CARD>", twice.find(L"<PLAYER>"));
        // The 9 is the length of the searched text, seven characters for the closing tag and two
        // for the line end, so the copy is a whole entry. The opening CARDS line below has the
        // same length.
        const std::size_t end = twice.find(L"</CARD>\r\n", card) + 9;
        const std::wstring copy = twice.substr(card, end - card);
        const std::size_t pile = twice.find(L"<CARDS>\r\n", twice.find(L"<DISCARDS>", twice.find(L"<INDEX>1")));
        twice.insert(pile + 9, copy);
    }

    struct Case {
        const char* name;
        std::wstring text;
        bool loads;
    };
    // A debt of 5 is the smallest that is out of range with three conceded cards, since a war asks
    // for 3 + 1 = 4. The debt raised by one without moving a card shows that the number is checked
    // against the pile as well, and not only against that limit.
    const Case cases[] = {
        {"the game as saved", good, true},
        {"a conceded card taken back onto the stack and owed again", takenBack, true},
        {"one card more owed than the pile shows", edit(good, index, L"<NEEDCARDS", L"\r\n", owedMore), false},
        {"no CARDGAME", edit(good, L"<WAR>", L"<CARDGAME>", L"</CARDGAME>\r\n", L""), false},
        {"no won pile of seat 1", edit(good, L"<INDEX>1</INDEX>", L"<DISCARDS>", L"</DISCARDS>\r\n", L""), false},
        {"no current pile of seat 0", edit(good, L"<INDEX/>", L"<CURRENT>", L"</CURRENT>\r\n", L""), false},
        {"cut short", good.substr(0, good.find(L"</WAR>")), false},
        {"more owed than a war asks", needs(L"5"), false},
        {"any number owed", needs(L"4000000"), false},
        {"a card in two places", twice, false},
        {"a card left out of seat 1's stack", [&] {
             std::wstring text = good;
             const std::size_t card = text.find(L"<CARD>", text.find(L"<PLAYER>", text.find(L"<PLAYERINDEX>1")));
             return text.erase(card, text.find(L"</CARD>\r\n", card) + 9 - card);
         }(),
         false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        WarTable fresh(0, &answers);
        // A new table for each text, so nothing left over from an earlier load can help or hinder
        // the next one.
        CHECK(LoadText(fresh.game, c.text) == c.loads);
        if (c.loads)
            CHECK(fresh.game.GetWarCards() == 3);
    }
    WarTable same(0, &answers);
    REQUIRE(LoadText(same.game, good));
    CHECK(Loop(same.game) == Loop(t.game));

    // Through the framework's restore: the message, and a table reset.
    WarTable broken(0, &answers);
    std::wstring path;
    // The sound game is made to save into the folder of the table that will restore, so the
    // damaged file lies where RestoreGame looks for it.
    t.game.SetDataDirectory(broken.folder.Path().c_str());
    REQUIRE(t.game.SaveGame());
    t.game.GetSaveFileName(path);
    std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    REQUIRE(bytes.size() > 64);
    // Integer division keeps half the file, rounded down to a multiple of 16: 1000 bytes become
    // 500, then 496. The size required above makes sure that at least 32 bytes remain.
    bytes.resize(bytes.size() / 2 / 16 * 16);
    REQUIRE(WriteAllBytes(path, bytes));
    answers.Forget();
    answers.TopUp();
    broken.game.RestoreGame();
    const auto texts = answers.Texts();
    REQUIRE(texts.size() == 1);
    CHECK(texts[0] == L"There was a problem restoring your saved game.");
    CHECK(broken.game.GetState() == kStateIdle);
}

// ---- The table

TEST_CASE("The table: stacks top and bottom, current piles fanned between, won piles at the right")
{
    for (unsigned position : {0u, 1u}) {
        CAPTURE(position);
        WarTable t(position);
        t.game.StartOnlineGame(3, true);
        t.game.LayoutTable(0);
        const unsigned local = position;
        const unsigned other = 1 - position;
        ClickHand(t.game);
        Ticks(t.game, 3);
        REQUIRE(t.game.GetCurrent(0).Count() == 1);
        REQUIRE(t.game.GetCurrent(1).Count() == 1);

        RECT area = t.table.Area();
        // The status bar covers the foot of the window, so its height is taken off before the
        // stack is compared with the lower edge.
        area.bottom -= t.table.statusBar.GetHeight();
        const int w = t.table.W();
        const RECT hand = ChildRect(t.game.GetSeat(local)->GetWindow());
        const RECT theirs = ChildRect(t.game.GetSeat(other)->GetWindow());
        const RECT mine = ChildRect(t.game.GetCurrent(local).GetWindow());
        const RECT facing = ChildRect(t.game.GetCurrent(other).GetWindow());
        CHECK(hand.right - hand.left == w); // a stack, not a spread hand
        // Halving whole pixels can round the two centres differently, so a difference of one is
        // allowed.
        CHECK(std::abs((hand.left + hand.right) / 2 - (area.left + area.right) / 2) <= 1);
        CHECK(theirs.bottom < facing.top + 1);
        CHECK(facing.bottom <= mine.top);
        CHECK(mine.bottom <= hand.top);
        CHECK(hand.bottom < area.bottom);
        CHECK(theirs.top > area.top);
        CHECK(t.game.GetDiscards(local).xFlags == kPlaceRight);
        CHECK(t.game.GetDiscards(local).xOffset == 30);
        CHECK(t.game.GetDiscards(local).yFlags == t.game.GetSeat(local)->yFlags);
        CHECK(t.game.GetDiscards(local).yOffset == t.game.GetSeat(local)->yOffset);
        CHECK(t.game.GetDiscards(other).yOffset == t.game.GetSeat(other)->yOffset);
        // Only the user's own stack and current pile have click handlers. The opponent's must have
        // none, or a click could play or take for the other seat.
        CHECK((t.game.GetSeat(local)->clickCallback == &CardGame::HandClickCallback));
        CHECK((t.game.GetSeat(other)->clickCallback == nullptr));
        CHECK((t.game.GetCurrent(local).clickCallback == &War::TakeCardsClickCallback));
        CHECK((t.game.GetCurrent(other).clickCallback == nullptr));
        CHECK(t.game.GetCurrent(local).xFlags == (kPlaceCentre | kPlaceSpread));
        // The names go with their stacks.
        CHECK(t.game.GetSeat(local)->GetLabel().yFlags == t.game.GetSeat(local)->yFlags);
        CHECK(t.game.GetSeat(other)->GetLabel().yFlags == t.game.GetSeat(other)->yFlags);

        // Shown on the deal, hidden by a reset.
        CHECK(t.game.GetDiscards(local).visible);
        t.game.ResetGame();
        CHECK_FALSE(t.game.GetDiscards(local).visible);
        CHECK_FALSE(t.game.GetCurrent(other).visible);
    }
}

// ---- Two programs at one online table

namespace {

// State without the game state.
std::string Cards(const War& w)
{
    // The game state stands before the word searched for and is cut off, because one program may
    // reach the end of a game a tick before the other while their cards already agree. If State no
    // longer wrote that word, substr would throw.
    const std::string all = State(w);
    return all.substr(all.find(" cards "));
}

// Two whole programs in one process, the host in seat 0 and the guest in seat 1. The shared
// answers are declared first because both tables are constructed with their address, and members
// are built in the order of declaration.
struct Twin {
    Twin() : host(0, &answers), guest(1, &answers)
    {
        host.game.SetPlayer(1, L"Guest", false);
        guest.game.SetPlayer(0, L"Host", false);
        host.game.SetConnection(&hostLink);
        guest.game.SetConnection(&guestLink);
        answers.SetChoice(NoNewGame());
    }
    // True when no move is queued at either program and no frame is under way. Only then have both
    // applied the same moves; at other times a difference between their cards is normal.
    bool Quiet() const
    {
        for (const War* w : {&host.game, &guest.game}) {
            if (Queued(*w, 0) + Queued(*w, 1) > 0)
                return false;
        }
        return hostLink.Undelivered() == 0 && guestLink.Undelivered() == 0;
    }

    AutoAnswer answers;
    WarTable host;
    WarTable guest;
    FakeConnection hostLink;
    FakeConnection guestLink;
};

} // namespace

TEST_CASE("Twins: the guest deals only with the host's options, then both play the same game")
{
    struct Case {
        std::uint8_t warCards;
        bool full;
        unsigned seed;
        unsigned hostDelay, guestDelay;
    };
    const Case cases[] = {
        {1, false, 501, 0, 0}, {0, true, 502, 0, 10}, {4, true, 503, 10, 0}, {2, false, 504, 10, 10}, {3, true, 505, 0, 0}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Twin twin;
        // The host's options differ from the guest's own.
        SetOptions(twin.host.game, c.warCards, c.full);
        twin.host.game.SetComputerDelay(c.hostDelay);
        twin.guest.game.SetComputerDelay(c.guestDelay);
        // The guest starts from three conceded cards and one round. Each case differs from that in
        // at least one of the two, so the later checks can pass only if the host's block was
        // really taken over.
        REQUIRE(twin.guest.game.GetWarCards() == 3);
        REQUIRE_FALSE(twin.guest.game.IsFullGame());

        GameDriver a(twin.host.game, Piles(), &twin.host.answers);
        GameDriver b(twin.guest.game, Piles(), &twin.guest.answers);
        for (GameDriver* d : {&a, &b}) {
            d->SetLocalPolicy(nullptr);
            d->SetRemoteMirror(nullptr);
            d->SetCheck(Rules());
        }
        twin.host.game.StartOnlineGame(c.seed, true);
        // The block goes out before the deal, and nothing else yet.
        REQUIRE(twin.hostLink.Sent().size() == 1);
        CHECK(twin.hostLink.Sent()[0].header.type == kMsgGameOptions);
        // The block is two bytes, the conceded cards and then the full-game flag: four cards in a
        // full game go out as 4, 1.
        CHECK(twin.hostLink.Sent()[0].payload == std::vector<std::uint8_t>{c.warCards, std::uint8_t(c.full)});
        twin.guest.game.StartOnlineGame(c.seed, false);
        CHECK(twin.guest.game.GetState() == kStateIdle);
        CHECK(twin.guest.game.IsAwaitingHostOptions());
        CHECK(twin.guest.game.GetSeat(0)->Count() == 0);

        twin.hostLink.DeliverTo(twin.guest.game);
        CHECK(twin.guest.game.GetState() == kStatePlaying);
        CHECK(twin.guest.game.GetWarCards() == c.warCards);
        CHECK(twin.guest.game.IsFullGame() == c.full);
        CHECK(State(twin.guest.game) == State(twin.host.game));
        // The host's options hold for the table only.
        CHECK_FALSE(FileExists((twin.guest.folder.Path() + L"WarOptions.xml").c_str()));

        User hostUser(c.seed, 3, 2);
        User guestUser(c.seed + 1000, 2, 3);
        int compared = 0;
        int refills = 0;
        std::array<std::size_t, 2> last{26, 26};
        for (int tick = 0; tick < 10000 && compared < 500; ++tick) {
            if (twin.host.game.GetState() == kStateIdle && twin.guest.game.GetState() == kStateIdle)
                break;
            hostUser(twin.host.game);
            REQUIRE_MESSAGE(a.Step(), a.Report());
            // The guest gets the host's frames before its own step, while the host sees the
            // guest's answer only in the next round. The two thus apply the same moves at
            // different moments, which the different delays stretch further.
            twin.hostLink.DeliverTo(twin.guest.game);
            guestUser(twin.guest.game);
            REQUIRE_MESSAGE(b.Step(), b.Report());
            twin.guestLink.DeliverTo(twin.host.game);
            for (unsigned seat = 0; seat < 2; ++seat) {
                if (twin.host.game.GetSeat(seat)->Count() > last[seat])
                    ++refills;
                last[seat] = twin.host.game.GetSeat(seat)->Count();
            }
            // Once both have put down and applied the same moves, they agree
            // on every card; only the end of a game may reach one of them a
            // tick before the other.
            if (twin.Quiet()) {
                REQUIRE(Cards(twin.guest.game) == Cards(twin.host.game));
                ++compared;
            }
        }
        // The comparison above runs only at quiet moments. Without this check a table that was
        // never quiet would pass without having been compared at all.
        CHECK(compared > 20);
        if (c.full)
            CHECK(refills > 0);
        // A one-round game has to be over at both programs by now. A full game may have been
        // stopped by the limit of 500 comparisons, so nothing is asked of its end.
        if (!c.full) {
            CHECK(twin.host.game.GetState() == kStateIdle);
            CHECK(twin.guest.game.GetState() == kStateIdle);
            CHECK(twin.host.game.GetSeat(0)->score == twin.guest.game.GetSeat(0)->score);
            CHECK(twin.host.game.GetSeat(1)->score == twin.guest.game.GetSeat(1)->score);
        }
    }
}

TEST_CASE("Twins: stacks that run out in one battle are refilled alike, whichever card came first")
{
    Twin twin;
    SetOptions(twin.host.game, 3, true);
    twin.host.game.StartOnlineGame(31, true);
    twin.guest.game.StartOnlineGame(31, false);
    twin.hostLink.DeliverTo(twin.guest.game);
    // Each wins two battles; both play their last card in the fifth.
    for (War* w : {&twin.host.game, &twin.guest.game})
        Rig(*w, {14, 2, 12, 3, 9}, {13, 4, 11, 5, 8});
    // Rig sends nothing over the links, so both games are rigged separately and must agree before
    // the first move, or every later difference would mean nothing.
    REQUIRE(Cards(twin.guest.game) == Cards(twin.host.game));
    auto exchange = [&](int n) {
        for (int i = 0; i < n; ++i) {
            twin.host.game.Tick();
            twin.hostLink.DeliverTo(twin.guest.game);
            twin.guest.game.Tick();
            twin.guestLink.DeliverTo(twin.host.game);
        }
    };
    for (int battle = 0; battle < 4; ++battle) {
        ClickHand(twin.host.game);
        ClickHand(twin.guest.game);
        exchange(2);
        // In the order rigged, the host's 14 and 12 win the first and third battles, and the
        // guest's 4 and 5 the second and fourth. Each ends up with four won cards and one card to
        // play.
        War& winner = battle % 2 == 0 ? twin.host.game : twin.guest.game;
        winner.TryTakeCards();
        exchange(2);
        REQUIRE(twin.Quiet());
        REQUIRE(Cards(twin.guest.game) == Cards(twin.host.game));
    }
    REQUIRE(twin.host.game.GetDiscards(0).Count() == 4);
    REQUIRE(twin.host.game.GetDiscards(1).Count() == 4);
    // The guest puts down its last card and applies it before the host's
    // arrives; the host gets both before its next tick.
    ClickHand(twin.guest.game);
    twin.guest.game.Tick();
    // The guest's stack is empty and its four won cards still wait, because the host's card is not
    // down yet at this program. Refilling at once would tie the moment to the arrival of cards,
    // which the two programs see in different order.
    CHECK(twin.guest.game.GetSeat(1)->Count() == 0);
    twin.guestLink.DeliverTo(twin.host.game);
    ClickHand(twin.host.game);
    exchange(2);
    REQUIRE(twin.Quiet());
    // The last battle, nine against eight, is on the table and not yet taken, so each new stack
    // holds just the four cards won before it. The comparison below covers their order as well.
    CHECK(twin.host.game.GetSeat(0)->Count() == 4);
    CHECK(twin.host.game.GetSeat(1)->Count() == 4);
    CHECK(Cards(twin.guest.game) == Cards(twin.host.game));
}

TEST_CASE("Twins: a block that came first is not waited for twice; a bad block is not taken")
{
    Twin twin;
    SetOptions(twin.host.game, 0, true);
    twin.host.game.StartOnlineGame(77, true);
    twin.hostLink.DeliverTo(twin.guest.game); // before the guest's own start
    CHECK(twin.guest.game.GetWarCards() == 0);
    twin.guest.game.StartOnlineGame(77, false);
    // The block arrived before the start, so the guest deals at once with the host's rules.
    // Waiting for another one would hold it up for good, as the host sends the block just once for
    // its start.
    CHECK(twin.guest.game.GetState() == kStatePlaying);
    CHECK(State(twin.guest.game) == State(twin.host.game));

    Twin other;
    other.guest.game.StartOnlineGame(78, false);
    const std::uint8_t tooLong[3] = {1, 0, 0};
    const std::uint8_t tooMany[2] = {5, 0};
    // The first block has a byte too many although its values are in range, and the second has the
    // right length but asks for five conceded cards, one above the limit of four. Each is refused
    // without changing anything, so the guest keeps its own options and goes on waiting.
    CHECK_FALSE(other.guest.game.ApplyRemoteOptions(tooLong, 3));
    CHECK_FALSE(other.guest.game.ApplyRemoteOptions(tooMany, 2));
    CHECK(other.guest.game.GetWarCards() == 3);
    CHECK(other.guest.game.IsAwaitingHostOptions());
    // A reset gives up the wait along with the game, so a table left before the host's options
    // came does not stay in that state.
    other.guest.game.ResetGame();
    CHECK_FALSE(other.guest.game.IsAwaitingHostOptions());
}
