// Knockout Whist: the deck, the shrinking deals and their trumps, the trump
// choice, knock-outs and dog's life, the scoring, refused records, the saved
// element and its restore, and whole seeded games on the game harness with
// the rules checked after every tick, alone and as twins at one table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "KnockoutTable.h"
#include "framework/Deck.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/TrickTable.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <functional>
#include <map>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace KnockoutTest;

namespace {

// A ceiling on the ticks given to one game, so a game that hangs ends as a failed check with the
// driver's report instead of an endless loop. Twin games get double this, because each side may
// wait for the other's frames.
constexpr int kGameTicks = 6000;

// The cast requires a game built as TestKnockout. Idle alone would not show a played-out game,
// since a table reset after a refused record is idle too, so the count of ended games is checked
// as well.
bool Finished(CardGame& game)
{
    return static_cast<TestKnockout&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// The game's message boxes, answered without showing them: Yes to
// everything but another game.
struct Messages {
    // The questions and notices in the order they were raised, so a test can compare the whole
    // sequence or count one text.
    std::vector<std::wstring> texts;
    // The answer to the dog's question. It starts as false, so a user in dog's life passes unless
    // the test sets it.
    bool playNow = false;
    void Attach(CardGame& game)
    {
        // The handler keeps a pointer to this object, so the object must stay in place while the
        // game can still raise a box. Attaching the same object to another table is fine; the
        // texts then run on in one list until they are cleared.
        game.SetMessageHandler([this](const std::wstring& text, bool) {
            texts.push_back(text);
            if (text == kPlayNow)
                return playNow;
            return text != L"Would you like to play a new game?";
        });
    }
    int Count(const std::wstring& text) const
    {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
};

// The points of a whole game from its deals, worked out seat by seat: a
// knocked-out seat brings 10 a card of the deal it took no trick in and of
// every later one; an early end 30 a card of every deal left out. Seats
// that an early end finds in their first trickless deal bring nothing: dog's
// life was theirs, and the game ended before it.
std::int32_t ExpectedTotal(const std::vector<std::array<std::uint32_t, 4>>& deals)
{
    // The deal index at which a seat was knocked out, or -1 while it is still in. A seat that is
    // out takes no more tricks, so it must be skipped in the later zero counts or its index would
    // move forward.
    std::array<int, 4> knockedAt{-1, -1, -1, -1};
    std::array<bool, 4> dog{};
    bool dogsGiven = false;
    std::int32_t total = 0;
    for (std::size_t d = 0; d < deals.size(); ++d) {
        const std::uint32_t cards = 7 - static_cast<std::uint32_t>(d);
        const bool hadDogs = dog[0] || dog[1] || dog[2] || dog[3];
        // The dogs of the previous deal are in play now, so the one grant of dog's life is used
        // up. From here on a trickless deal knocks a seat out, whether or not that seat was a dog.
        if (hadDogs)
            dogsGiven = true;
        int zero = 0;
        for (unsigned s = 0; s < 4; ++s)
            zero += deals[d][s] == 0 ? 1 : 0;
        // Three seats without a trick means the fourth took them all, which ends the game. Seats
        // knocked out earlier count among the three, as they also show zero.
        const bool last = zero == 3;
        for (unsigned s = 0; s < 4; ++s) {
            if (deals[d][s] != 0 || knockedAt[s] >= 0)
                continue;
            if (!dogsGiven && !hadDogs) {
                // With {7,0,0,0} in the first deal, three seats fall at once and there is no next
                // deal to be a dog in. They get index 100, which no deal reaches, so they add no
                // 10s and the total is just 30 x (6+5+4+3+2+1) = 630.
                if (!last)
                    dog[s] = true;
                else
                    knockedAt[s] = 100; // out, for nothing
                continue;
            }
            knockedAt[s] = static_cast<int>(d);
        }
        if (hadDogs)
            dog.fill(false);
        // Runs after the knock-outs of this deal are entered, so a seat pays for the deal it fell
        // in as well. A seat out in the six-card deal brings 60 there, 50 in the next deal, 40
        // after that.
        for (unsigned s = 0; s < 4; ++s) {
            if (knockedAt[s] >= 0 && knockedAt[s] <= static_cast<int>(d))
                total += 10 * static_cast<std::int32_t>(cards);
        }
        // The deals left out have cards-1 down to 1 cards. A sweep of the five-card deal adds 30 x
        // (4+3+2+1) = 300 on top of the 10s for the three seats that are out.
        if (last) {
            for (std::uint32_t c = 1; c < cards; ++c)
                total += 30 * static_cast<std::int32_t>(c);
        }
    }
    return total;
}

// What a caller needs after the game, copied out because the table is destroyed when PlayWholeGame
// returns. The trace and the played cards serve to compare two runs of one seed.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
    std::array<bool, 4> everOut{};
    std::array<bool, 4> everDog{};
    std::vector<unsigned> dealSizes;
    int localMoves = 0;
};

// One whole game from a seed, the user at `position` playing as AskingUser
// (asking) or by the computer's choice throughout.
GameResult PlayWholeGame(unsigned seed, unsigned position, bool checkEnd = true, bool asking = true)
{
    Table t(position);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    // The game's boxes answered unseen (Yes to the dog's question): a shown
    // box costs a tenth of a second.
    Messages messages;
    // Yes to the dog's question, so a user in dog's life plays his card when asked rather than
    // holding it to the last trick.
    messages.playNow = true;
    messages.Attach(*t);
    GameDriver driver(*t, TestKnockout::PileList(), &answers);
    driver.SetCheck(Rules());
    if (asking)
        driver.SetLocalPolicy(AskingUser());
    // The harness has to find the whole pack in the piles it was given; otherwise its card checks
    // during the game would look at part of the deck.
    REQUIRE(driver.AllCards().size() == 52);
    std::vector<std::array<std::uint32_t, 4>> deals;
    t->StartOnlineGame(seed, true);
    int lastHand = 0;
    bool done = false;
    for (int tick = 0; tick < kGameTicks && !done; ++tick) {
        // A false step leaves done unset, so the check after the loop fails and prints the
        // driver's report.
        if (!driver.Step())
            break;
        // The tricks of each deal, read at its end.
        if (t->STATUS == kStateHandOver || (t->STATUS == kStateGameOver && t->handsStarted != lastHand)) {
            // The number of deals started marks each deal as read once, since the hand-over state
            // can last for several ticks. The counts must be taken before the next deal clears
            // them. The game-over branch catches a final deal whose hand-over no tick was seen to
            // end in.
            if (t->handsStarted != lastHand) {
                std::array<std::uint32_t, 4> tricks{};
                for (unsigned s = 0; s < 4; ++s)
                    tricks[s] = t->Seat(s).tricks;
                deals.push_back(tricks);
                lastHand = t->handsStarted;
            }
        }
        done = Finished(*t);
    }
    CHECK_MESSAGE(done, driver.Report());

    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    result.everOut = t->everOut;
    result.everDog = t->everDog;
    result.dealSizes = t->dealSizes;
    result.localMoves = driver.LocalMoves();
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    // Seed searches stop here and just read the result. The rules were still checked on the way,
    // as the driver had them from the start.
    if (!checkEnd)
        return result;

    // Deals of 7, 6, ... cards, and the game ends by one seat alone taking tricks.
    REQUIRE(!t->dealSizes.empty());
    CHECK(t->dealSizes.size() <= 7);
    // The deal at index i has 7 - i cards: 7, 6, 5 and so on down to 1, so an eighth deal cannot
    // exist.
    for (std::size_t i = 0; i < t->dealSizes.size(); ++i)
        CHECK(t->dealSizes[i] == 7 - i);
    CHECK(deals.size() == t->dealSizes.size());
    unsigned takers = 0;
    // Four is no seat. The check for exactly one taker must stay in front of the lines below,
    // which use this as an index.
    unsigned survivor = 4;
    for (unsigned seat = 0; seat < 4; ++seat) {
        if (t->finalTricks[seat] > 0) {
            ++takers;
            survivor = seat;
        }
    }
    REQUIRE(takers == 1);
    CHECK(t->finalTricks[survivor] == t->dealSizes.back());
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        // The one seat with tricks in the last deal is the one seat not out. It is paid the whole
        // total, worked out by ExpectedTotal from the trick counts alone and so independently of
        // the game's own running sum; the others stay at 0.
        CHECK(t->IsOut(seat) == (seat != survivor));
        CHECK(t->Seat(seat).score == (seat == survivor ? ExpectedTotal(deals) : 0));
    }
    CHECK(t->Seat(survivor).score > 0);
    CHECK(t->Seat(survivor).score == t->knockoutTotal);
    return result;
}

// A dealt game at its first trick: the trumps set, play started.
void DealAndStart(Table& t, unsigned seed)
{
    t->StartOnlineGame(seed, true);
    // The first deal needs no trump choice: the turned card settles it during the start, so the
    // state is already past the bidding and one tick begins the play.
    REQUIRE(t->STATUS == kStateBidsMade);
    t->Tick();
    REQUIRE(t->STATUS == kStatePlaying);
}

// Ends the current deal with these tricks per seat, as EndTrick would have
// counted them.
void EndDealWith(TestKnockout& g, const std::array<std::uint32_t, 4>& tricks)
{
    for (unsigned seat = 0; seat < 4; ++seat) {
        // The old counts are cleared first so that a second call on the same table does not add to
        // them. Nothing here makes the counts add up to the size of the deal; a caller may pass
        // {3,2,0,0} for a deal of seven.
        g.Seat(seat).ClearTricks();
        for (std::uint32_t i = 0; i < tricks[seat]; ++i)
            ++g.Seat(seat).tricks;
    }
    // EndHand is called in the state in which a finished deal would reach it. It decides the dogs
    // and knock-outs and, unless the game is over, has dealt the next cards by the time it
    // returns.
    g.STATUS = kStateHandOver;
    g.EndHand();
}

} // namespace

TEST_CASE("The registry entry, the names, the rules page and the deck")
{
    const std::wstring page =
        CheckRegistryEntry<KnockoutWhist>({L"Knockout Whist", 23, 12300, L"KnockoutWhist", 4, false, 7, 7});
    LwAppWindows app(12301, 12300, 12302, nullptr);
    CHECK(std::wstring(app.GetResString(12309)) == L" has been knocked out.");
    CHECK(std::wstring(app.GetResString(12310)) == L" is in dog's life.");
    CHECK(std::wstring(app.GetResString(12311)) == kPlayNow);
    // 630 is the score for taking all of the first deal, 30 x (1+2+3+4+5+6), so the rules page has
    // to name the figure the scoring gives.
    CHECK(page.find(L"630") != std::wstring::npos);

    Table t;
    Deck& deck = *t->GetDeck();
    // Clearing a deck brings it back to its full 52 cards, unlike emptying a hand, and the order
    // tested below is the one it has then.
    deck.Clear();
    REQUIRE(deck.Count() == 52);
    bool inOrder = true;
    for (std::size_t i = 0; i < 52; ++i) {
        const Card* card = deck.CardAt(i);
        // Ranks fall by one every four cards and the suits repeat within each rank. Card 0 is rank
        // 14 in suit 0, card 5 is rank 13 in suit 1, card 51 is rank 2 in suit 3. The ids need not
        // be consecutive, just rising.
        inOrder = inOrder && card->rank == 14 - i / 4 && card->suit == i % 4 &&
                  (i == 0 || card->id > deck.CardAt(i - 1)->id);
    }
    CHECK(inOrder);
    // The letters fix the numbering of the suits used throughout: 0 clubs, 1 diamonds, 2 hearts, 3
    // spades. The one-character string is needed on the left so that the letter is appended
    // instead of being added to another character as a number.
    for (std::uint32_t suit = 0; suit < 4; ++suit)
        CHECK(CardName(t->twos[suit]) == std::string(1, '2') + "CDHS"[suit]);
}

TEST_CASE("The first deal: seven cards each, the next card turned for trumps, the seat after the dealer leads")
{
    // The user sits first and then last, so a rule that is right for seat 0 alone would be found
    // out. Each position also gets its own seed.
    for (unsigned position : {0u, 3u}) {
        CAPTURE(position);
        Table t(position);
        t->StartOnlineGame(40 + position, true);
        CHECK(t->STATUS == kStateBidsMade);
        CHECK(t->GAME == 1);
        CHECK(t->trickNumber == 1);
        // Four hands of seven and the turned card have left the deck, so 23 cards remain.
        CHECK(t->GetDeck()->Count() == 52 - 28 - 1);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->Seat(seat).Count() == 7);
            CHECK_FALSE(t->IsOut(seat));
            // The trick counts stay hidden until the play begins; the tick further down turns them
            // on.
            CHECK_FALSE(t->Seat(seat).ShowsTricks());
        }
        REQUIRE(t->trumpHand->Count() == 1);
        Card* turned = t->trumpHand->FirstCard();
        CHECK(turned->isUp);
        CHECK(t->tracker.trumpSuit == turned->suit);
        // The turned card lies in the trump hand alone. If a seat or the deck still had it, one
        // card would be in two places and could be played while it is on show.
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).FindCardById(turned->id) == nullptr);
        CHECK(t->GetDeck()->FindCardById(turned->id) == nullptr);
        CHECK(t.table.Pane(0) == L"Deal 1 of 7");
        CHECK(t->Seat(position).visible);
        for (std::size_t i = 0; i < t->Seat(position).Count(); ++i)
            CHECK(t->Seat(position).CardAt(i)->isUp);

        t->Tick();
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == (t->DEALER + 1) % 4);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).ShowsTricks());
    }
}

TEST_CASE("The next trumps: chosen by the seat with most tricks, ties to the lower seat, the two shown")
{
    struct Case {
        std::array<std::uint32_t, 4> tricks;
        unsigned bidder;
    };
    // The ties are the point here: {1,3,3,0} has seats 1 and 2 level on three and goes to 1, and
    // {2,2,1,2} has three seats level and goes to 0. A seat with no trick becomes a dog in the
    // next deal, which must not disturb the choice.
    const Case cases[] = {
        {{3, 2, 1, 1}, 0}, {{1, 3, 3, 0}, 1}, {{0, 2, 2, 3}, 3}, {{2, 2, 1, 2}, 0}, {{1, 1, 4, 1}, 2},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bidder);
        Table t;
        Messages messages;
        messages.Attach(*t);
        DealAndStart(t, 51);
        EndDealWith(*t, c.tricks);
        REQUIRE(t->STATUS == kStateBidding);
        CHECK(t->bidder == c.bidder);
        CHECK(t->TURN == c.bidder);
        CHECK(t->cardsPerDeal == 6);
        // The turned card of the first deal is gone by now. The hand stays empty until a suit is
        // chosen and then shows the two of that suit.
        CHECK(t->trumpHand->Count() == 0);
        CHECK(t.table.Pane(0) == L"Deal 2 of 7");

        // Nobody but the bidder chooses.
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (seat != c.bidder)
                t->ComputerBid(seat);
            CHECK(t->Seat(seat).MoveCount() == 0);
        }
        // Taken before the tick so that the game's own choice can be compared with it. This works
        // because the hand does not change in between and the choice goes by the hand.
        const std::uint32_t suit = t->ChooseTrump(c.bidder);
        if (c.bidder == 0) {
            // The user's choice through the dialog: the third suit listed.
            AutoAnswer answers;
            // Index 2 of the list is the third suit, counted from clubs at 0, which gives hearts.
            // A fixed pick shows that the dialog's selection is used and not a suggestion of the
            // computer.
            answers.SetChoice([](const std::wstring&, const std::wstring&, HWND dialog) {
                SendDlgItemMessageW(dialog, 12304, CB_SETCURSEL, 2, 0);
                return IDOK;
            });
            answers.TopUp();
            // The first tick asks and queues the answer as a move, the second takes the move from
            // the queue. The computer's choice goes the same way, so both branches need two ticks.
            t->Tick();
            REQUIRE(answers.AskedDialogs().size() == 1);
            CHECK(answers.AskedDialogs()[0].caption == L"Please Select the Trump Suit");
            t->Tick();
            REQUIRE(t->STATUS == kStateBidsMade);
            CHECK(t->tracker.trumpSuit == kSuitHearts);
        } else {
            t->Tick(); // the computer's choice, queued
            t->Tick(); // ... and applied
            REQUIRE(t->STATUS == kStateBidsMade);
            CHECK(t->tracker.trumpSuit == suit);
        }
        REQUIRE(t->trumpHand->Count() == 1);
        const Card* two = t->trumpHand->FirstCard();
        CHECK(two->rank == 2);
        CHECK(two->suit == t->tracker.trumpSuit);
        CHECK(two->isUp);
        t->Tick();
        CHECK(t->STATUS == kStatePlaying);
        // The record of the choice must be used up by now; left in the queue, it would meet the
        // seat's first turn in the play.
        CHECK(t->Seat(c.bidder).MoveCount() == 0);
        CHECK(t->TURN == (t->DEALER + 1) % 4);
    }
}

TEST_CASE("The computer's trumps: its longest suit, ties to the lower suit")
{
    struct Case {
        std::vector<const char*> hand;
        std::uint32_t suit;
    };
    // The length of a suit counts, not its ranks. Four single cards are a four-way tie and give
    // clubs; 9D 8D against 7H 6H gives diamonds; three hearts against three spades give hearts
    // although the spades hold nothing lower than the five.
    const Case cases[] = {
        {{"AS", "KS", "2C", "3D"}, kSuitSpades},
        {{"AC", "2D", "3H", "4S"}, kSuitClubs},
        {{"9D", "8D", "7H", "6H", "5S"}, kSuitDiamonds},
        {{"9H", "8H", "7S", "6S", "5S", "4H"}, kSuitHearts},
        {{"2S"}, kSuitSpades},
    };
    for (const Case& c : cases) {
        Table t;
        t->StartOnlineGame(9, true);
        Player& seat = t->Seat(2);
        std::map<std::string, std::pair<Card*, BaseHand*>> where;
        std::vector<BaseHand*> hands = {t->GetDeck(), t->trumpHand.get()};
        for (unsigned s = 0; s < 4; ++s)
            hands.push_back(&t->Seat(s));
        for (BaseHand* hand : hands) {
            for (const HandEntry& entry : hand->Entries())
                where[CardName(entry.card)] = {entry.card, hand};
        }
        while (seat.Count() > 0)
            t->GetDeck()->AddCard(seat.RemoveCard(nullptr));
        for (const char* name : c.hand) {
            auto [card, hand] = where.at(name);
            hand->RemoveCard(card);
            seat.AddCard(card);
        }
        CHECK(t->ChooseTrump(2) == c.suit);
    }
}

TEST_CASE("The computer's dog: plays its card only to a trick it wins, as second only with an honour or a ruff")
{
    struct Case {
        const char* name;
        std::vector<const char*> trick; // cards already played, from the leader on
        const char* dog;
        bool lastTrick;
        bool plays;
    };
    // Spades are trumps.
    const Case cases[] = {
        {"leading", {}, "AS", false, false},
        {"leading on the last trick", {}, "3D", true, true},
        {"second, an ace over a king", {"KH"}, "AH", false, true},
        {"second, a queen under a king", {"KH"}, "QH", false, false},
        {"second, a queen over a nine", {"9H"}, "QH", false, true},
        {"second, a ten over a nine: no honour", {"9H"}, "TH", false, false},
        {"second, a low trump on a plain lead", {"9H"}, "3S", false, true},
        {"second, a low trump under a trump lead", {"9S"}, "3S", false, false},
        {"second, an honour of trumps over a trump lead", {"9S"}, "AS", false, true},
        {"second, another plain suit", {"9H"}, "AD", false, false},
        {"third, a winning ten", {"9H", "8H"}, "TH", false, true},
        {"third, beaten", {"9H", "KH"}, "QH", false, false},
        {"fourth, over a ruff", {"9H", "3S", "KH"}, "4S", false, true},
        {"fourth, under a ruff", {"9H", "3S", "KH"}, "AH", false, false},
        {"fourth, beaten, on the last trick", {"9H", "3S", "KH"}, "AH", true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        Messages messages;
        messages.Attach(*t);
        DealAndStart(t, 88);
        // Seat 3 takes no trick and becomes the dog of a six-card deal with one card in hand. The
        // case then replaces that card.
        EndDealWith(*t, {3, 2, 2, 0});
        REQUIRE(t->IsDog(3));
        REQUIRE(t->Seat(3).Count() == 1);
        std::vector<const BaseHand*> places;
        t->CardPlaces(places);
        // Searches the live piles on each call, so a card moved by the swap below is found where
        // it now lies. A misspelt name fails the test at once; the return after that is there for
        // the compiler.
        auto take = [&](const char* name) {
            for (const BaseHand* place : places) {
                for (const HandEntry& entry : place->Entries()) {
                    if (CardName(entry.card) == name)
                        return std::make_pair(entry.card, const_cast<BaseHand*>(place));
                }
            }
            FAIL("no card " << name);
            return std::make_pair(static_cast<Card*>(nullptr), static_cast<BaseHand*>(nullptr));
        };
        // The dog's card swapped for the one the case gives it.
        auto [card, from] = take(c.dog);
        Player& dog = t->Seat(3);
        // If the dog was dealt the very card it needs, there is nothing to swap. Otherwise its old
        // card goes to the place the new one came from, so both piles keep their sizes and no card
        // is lost or doubled.
        if (from != &dog) {
            Card* old = dog.RemoveCard(dog.FirstCard());
            from->RemoveCard(card);
            from->AddCard(old);
            dog.AddCard(card);
        }
        // Skips the trump choice: the state, an empty trick and spades as trumps are set by hand,
        // whatever the bidder would have chosen.
        t->STATUS = kStatePlaying;
        t->tracker.EndTrick();
        t->tracker.SetTrump(kSuitSpades);
        // Six is the last trick of this deal. Two is simply an earlier one, where passing is still
        // allowed.
        t->trickNumber = c.lastTrick ? t->cardsPerDeal : 2;
        // Finds the leader so that the dog comes right after the cards listed. Three cards give (7
        // - 3) % 4 = seat 0, one card gives seat 2, and none gives seat 3, the dog leading.
        unsigned seat = (3 + 4 - static_cast<unsigned>(c.trick.size())) % 4;
        // The cards are entered in the tracker without leaving their piles. That is enough here,
        // because just the choice is tested and the trick is never finished.
        for (const char* name : c.trick)
            t->tracker.RecordPlay(take(name).first, seat++);
        // Either the dog's one card comes back or it does not. What stands for a pass is left
        // open, so another way to report one would not break the test.
        CHECK((t->ChoosePlay(3) == card) == c.plays);
    }
}

TEST_CASE("Scoring: knock-outs, dog's life and early ends, deal by deal")
{
    // The state expected once the deal is over: who is out, who is a dog in the next deal, and the
    // running total, which includes the deals before it.
    struct Deal {
        std::array<std::uint32_t, 4> tricks;
        std::array<bool, 4> out;
        std::vector<unsigned> dogs;
        std::int32_t total;
    };
    struct Case {
        const char* name;
        std::vector<Deal> deals;
        std::array<std::int32_t, 4> scores;
        std::vector<std::wstring> messages; // before the game's result
    };
    // In the second case the dog falls in the six-card deal for 60 and adds 50 in the next. The
    // sweep of the four-card deal brings 3 x 40 for three seats out and 30 x (3+2+1) for the deals
    // left out, so 110 + 120 + 180 = 410.
    const Case cases[] = {
        {"a sweep of the first deal",
         {{{7, 0, 0, 0}, {false, true, true, true}, {}, 630}},
         {630, 0, 0, 0},
         {L"Alfred has been knocked out.", L"Betty has been knocked out.", L"Charles has been knocked out."}},
        {"a dog out in deal 2, a sweep of deal 4",
         {{{3, 2, 2, 0}, {false, false, false, false}, {3}, 0},
          {{2, 2, 2, 0}, {false, false, false, true}, {}, 60},
          {{2, 2, 1, 0}, {false, false, false, true}, {}, 110},
          {{4, 0, 0, 0}, {false, true, true, true}, {}, 410}},
         {410, 0, 0, 0},
         {L"Charles is in dog's life.", L"Charles has been knocked out.", L"Alfred has been knocked out.",
          L"Betty has been knocked out."}},
        {"two dogs, one wins a trick and stays, a sweep of deal 3",
         {{{4, 3, 0, 0}, {false, false, false, false}, {2, 3}, 0},
          {{3, 2, 1, 0}, {false, false, false, true}, {}, 60},
          {{0, 5, 0, 0}, {true, false, true, true}, {}, 60 + 150 + 300}},
         {0, 510, 0, 0},
         {L"Betty is in dog's life.", L"Charles is in dog's life.", L"Charles has been knocked out.",
          L"Card Shark has been knocked out.", L"Betty has been knocked out."}},
        {"no dog's life until a deal without a trick; the seventh deal ends it",
         {{{2, 2, 2, 1}, {false, false, false, false}, {}, 0},
          {{2, 2, 2, 0}, {false, false, false, false}, {3}, 0},
          {{2, 2, 1, 0}, {false, false, false, true}, {}, 50},
          {{2, 1, 1, 0}, {false, false, false, true}, {}, 90},
          {{1, 1, 1, 0}, {false, false, false, true}, {}, 120},
          {{1, 0, 1, 0}, {false, true, false, true}, {}, 160},
          {{0, 0, 1, 0}, {true, true, false, true}, {}, 190}},
         {0, 0, 190, 0},
         {L"Charles is in dog's life.", L"Charles has been knocked out.", L"Alfred has been knocked out.",
          L"Card Shark has been knocked out."}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        Messages messages;
        messages.Attach(*t);
        DealAndStart(t, 77);
        for (std::size_t d = 0; d < c.deals.size(); ++d) {
            CAPTURE(d);
            const Deal& deal = c.deals[d];
            REQUIRE(t->cardsPerDeal == 7 - d);
            EndDealWith(*t, deal.tricks);
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(t->IsOut(seat) == deal.out[seat]);
            std::vector<unsigned> dogs;
            for (unsigned seat = 0; seat < 4; ++seat) {
                if (t->IsDog(seat))
                    dogs.push_back(seat);
            }
            // A dog that took a trick must have left this list, and one that took none must have
            // moved to the seats that are out.
            CHECK(dogs == deal.dogs);
            CHECK(t->knockoutTotal == deal.total);
            if (d + 1 < c.deals.size()) {
                REQUIRE(t->STATUS == kStateBidding);
                // The next deal: knocked-out seats hold nothing, dogs one card.
                for (unsigned seat = 0; seat < 4; ++seat) {
                    // A seat that is out is tested first, since it is dealt cards but keeps none;
                    // a dog keeps one and the others keep the whole hand.
                    const std::size_t expected = deal.out[seat] ? 0 : t->IsDog(seat) ? 1 : t->cardsPerDeal;
                    CHECK(t->Seat(seat).Count() == expected);
                }
                // The cards taken from those seats lie aside and do not return to the deck. With
                // two dogs in the six-card deal that is 5 + 5 = 10; with one seat out and no dog
                // in the five-card deal it is 5.
                std::size_t aside = 0;
                for (unsigned seat = 0; seat < 4; ++seat)
                    aside += deal.out[seat] ? t->cardsPerDeal : t->IsDog(seat) ? t->cardsPerDeal - 1 : 0;
                CHECK(t->setAside->Count() == aside);
                // Leaves the trump choice out. EndDealWith sets the trick counts itself, so the
                // deal need not be played.
                t->STATUS = kStatePlaying;
            }
        }
        REQUIRE(t->STATUS == kStateGameOver);
        // Compared before the next tick, so that just the notices of dog's life and knock-outs are
        // in the list and not what the end of the game adds.
        CHECK(messages.texts == c.messages);
        // The total sits in the game until this tick; then the survivor's score is filled from it.
        t->Tick();
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).score == c.scores[seat]);
        CHECK(t->STATUS == kStateFinished);

        // A new game: everybody in, no dogs, nothing carried over.
        t->StartHand(true, false);
        CHECK(t->cardsPerDeal == 7);
        CHECK(t->knockoutTotal == 0);
        // The permission for dog's life must come back, as the last game may have used it. A dog
        // field of 4, one past the last seat, means that there is no dog.
        CHECK(t->allowDog);
        CHECK(t->dog1 == 4);
        CHECK(t->dog2 == 4);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK_FALSE(t->IsOut(seat));
            CHECK(t->Seat(seat).Count() == 7);
            CHECK(t->Seat(seat).score == 0);
        }
    }
}

TEST_CASE("A game quit in a deal of dog's life: the next game starts with no dogs and everybody in")
{
    Table t;
    Messages messages;
    messages.Attach(*t);
    DealAndStart(t, 78);
    EndDealWith(*t, {3, 0, 4, 0});
    REQUIRE(t->IsDog(1));
    REQUIRE(t->IsDog(3));
    // The deal is broken off while two seats are dogs, so no end of a deal clears their flags. The
    // checks come after the new start and hold whichever of the two steps does the clearing.
    REQUIRE(t->QuitGame());
    t->StartHand(true, false);
    CHECK_FALSE(t->IsDog(1));
    CHECK_FALSE(t->IsDog(3));
    CHECK(t->allowDog);
    CHECK(t->cardsPerDeal == 7);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(t->Seat(seat).Count() == 7);
}

TEST_CASE("Passing: a knocked-out seat passes at once, a dog before the last trick may, nobody else")
{
    Table t;
    Messages messages;
    messages.Attach(*t);
    DealAndStart(t, 90);
    // Seat 2 a dog, then out; seat 3 a dog that stays.
    EndDealWith(*t, {3, 2, 0, 0});
    REQUIRE(t->IsDog(2));
    t->STATUS = kStatePlaying;
    t->trickNumber = 1;
    // Both dogs may pass before the last trick, and an ordinary seat may not. At trick 6 of 6 a
    // dog loses that right, or it could end the deal with its card unplayed.
    CHECK(t->MayPass(2));
    CHECK(t->MayPass(3));
    CHECK_FALSE(t->MayPass(0));
    t->trickNumber = 6; // the last trick of six
    CHECK_FALSE(t->MayPass(2));
    t->trickNumber = 1;
    // Seat 3 took its one trick and is an ordinary seat again. Seat 2 took none and is out, which
    // brings 10 x 6 = 60.
    EndDealWith(*t, {3, 2, 0, 1});
    REQUIRE(t->IsOut(2));
    CHECK_FALSE(t->IsDog(3));
    CHECK(t->knockoutTotal == 60);

    // Deal 3: the knocked-out seat was dealt five cards and holds none.
    CHECK(t->Seat(2).Count() == 0);
    CHECK(t->setAside->Count() == 5);
    CHECK_FALSE(t->IsSeatActive(2));
    AutoAnswer answers;
    GameDriver driver(*t, TestKnockout::PileList(), &answers);
    driver.SetCheck(Rules());
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->STATUS == kStatePlaying; }, 20));
    // Up to seat 2's turn: a computer seat that is out passes in its tick.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->TURN == 2; }, 100));
    // The pass must move the turn on without adding a card to the played list or the table. The
    // seat's queue may still hold one record afterwards, so the bound is one and not zero.
    const std::size_t played = t->played.size();
    REQUIRE(driver.Step());
    CHECK(t->TURN != 2);
    CHECK(t->played.size() == played);
    CHECK(t->tableHands[2]->Count() == 0);
    CHECK(t->Seat(2).MoveCount() <= 1);
    // ... and to the end of the deal: out seats add their cards each deal.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->STATUS != kStatePlaying && t->STATUS != kStateTrickComplete; },
                            400));
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->cardsPerDeal == 4 || t->STATUS == kStateGameOver; }, 400));
    // Seat 2 was out for the whole five-card deal, which adds 50 to the 60. Another seat may have
    // fallen in the same deal, so this is a lower bound.
    if (t->cardsPerDeal == 4)
        CHECK(t->knockoutTotal >= 60 + 50);
}

TEST_CASE("Refused records: a bid not the bidder's or no suit, an empty move that may not pass")
{
    struct Case {
        const char* name;
        bool received;     // from a remote person at seat 1; else queued here for seat 0
        bool bidding;      // a trump choice; else a move in the play
        std::uint32_t bid; // the suit chosen
        bool bidderSends;  // the record is the bidder's
        bool emptyMove;    // a play without a card
        bool accepted;
    };
    // Suits run from 0 to 3, so 4 is the first number that is no suit and 7 lies well past it. In
    // the last two cases the seat still holds its cards and is no dog, so it has no right to pass.
    const Case cases[] = {
        {"the bidder's suit, received", true, true, kSuitSpades, true, false, true},
        {"no suit, received", true, true, 4, true, false, false},
        {"no suit, queued here", false, true, 7, true, false, false},
        {"a choice not the bidder's, received", true, true, kSuitHearts, false, false, false},
        {"a play instead of the choice, received", true, true, 0, true, true, false},
        {"an empty move of a seat with cards, received", true, false, 0, true, true, false},
        {"an empty move of a seat with cards, queued here", false, false, 0, true, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        Table t;
        FakeConnection link;
        Messages messages;
        messages.Attach(*t);
        AutoAnswer answers; // the user's trump dialog, asked again
        if (c.received) {
            // The remote person has to be seated before the deal starts, so that seat 1 waits for
            // records from the link and does not play by itself.
            t->SetConnection(&link);
            t->SetPlayer(1, L"Remote", false);
        }
        DealAndStart(t, 33);
        if (c.bidding) {
            // The seat (or another) took most tricks in the first deal.
            std::array<std::uint32_t, 4> tricks{1, 1, 1, 1};
            tricks[c.bidderSends ? seat : (seat + 1) % 4] = 4;
            EndDealWith(*t, tricks);
            REQUIRE(t->STATUS == kStateBidding);
            t->TURN = seat; // the record is taken on the seat to act
        } else {
            t->TURN = seat;
        }
        MoveRecord record{};
        record.bid = c.bid;
        record.seat = static_cast<std::uint8_t>(seat);
        record.kind = c.emptyMove ? kMovePlay : kMoveBid;
        if (c.received) {
            // The record travels as the raw bytes of its struct, and the receiving side reads the
            // same layout from the frame.
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(*t, kMsgMove, bytes);
        } else {
            t->Seat(seat).QueueMove(&record, sizeof(record));
        }
        // Even a record that will be refused reaches the queue. The test of it comes when the tick
        // takes it out.
        REQUIRE(t->Seat(seat).MoveCount() == 1);
        const GameState before = t->STATUS;
        answers.TopUp();
        t->Tick();
        if (c.accepted) {
            CHECK(t->STATUS == kStateBidsMade);
            CHECK(t->tracker.trumpSuit == c.bid);
            continue;
        }
        // The first tick just drops the record and leaves the state alone. What follows from the
        // refusal shows on the second tick, so the two are checked apart.
        CHECK(t->STATUS == before);
        CHECK(t->Seat(seat).MoveCount() == 0);
        answers.TopUp();
        t->Tick();
        // Received: the table is out of step and the game reset; queued
        // here: the record dropped, the seat asked again.
        CHECK((t->STATUS == kStateIdle) == c.received);
        // The reset of a table out of step is told to the user in one box. A record queued here is
        // refused without a word.
        CHECK(messages.texts.size() == (c.received ? 1u : 0u));
    }
}

TEST_CASE("The user as a dog: asked before every trick but the last, which he plays by a click")
{
    // A seed whose first deal leaves the user without a trick.
    std::unique_ptr<Table> t;
    Messages messages;
    std::unique_ptr<GameDriver> driver;
    AutoAnswer answers;
    // Takes the first seed that fits and keeps its table and driver for the rest of the test. The
    // texts are cleared for each try, so the notices counted later belong to the chosen game
    // alone.
    for (unsigned seed = 1; seed < 80 && !t; ++seed) {
        t = std::make_unique<Table>(0);
        messages.texts.clear();
        messages.Attach(**t);
        driver = std::make_unique<GameDriver>(**t, TestKnockout::PileList(), &answers);
        driver->SetCheck(Rules());
        driver->SetLocalPolicy(AskingUser());
        (*t)->StartOnlineGame(seed, true);
        // Stops when the six-card deal is there, or when the game ended first. The dog test comes
        // after the run has succeeded, so a run that timed out counts as no match.
        const bool dog = driver->RunUntil([&](CardGame&) { return (*t)->cardsPerDeal == 6 || !(*t)->IsGameInProgress() ||
                                                                  (*t)->STATUS == kStateGameOver; },
                                          2000) &&
                         (*t)->IsDog(0);
        if (!dog)
            t.reset();
    }
    REQUIRE(t);
    TestKnockout& g = **t;
    CHECK(messages.Count(L"Card Shark is in dog's life.") == 1);
    CHECK(g.Seat(0).Count() == 1);
    messages.texts.clear();
    messages.playNow = false;
    // To the last trick: every trick asks him once, and he passes.
    REQUIRE_MESSAGE(driver->RunUntil([&](CardGame&) { return g.trickNumber == 6 && g.TURN == 0 &&
                                                             g.STATUS == kStatePlaying; },
                                     2000),
                    driver->Report());
    // The deal has six tricks, and the run stopped at the user's turn in the sixth, before it was
    // taken. So he was asked in tricks 1 to 5 and kept his card through all of them.
    CHECK(messages.Count(kPlayNow) == 5);
    CHECK(g.Seat(0).Count() == 1);
    // The last trick: no question; a click plays the card.
    driver->SetLocalPolicy(nullptr);
    REQUIRE(driver->Step());
    CHECK(messages.Count(kPlayNow) == 5);
    CHECK(g.Seat(0).MoveCount() == 0);
    Card* card = g.Seat(0).FirstCard();
    g.OnCardClicked(card);
    g.OnCardClicked(card);
    REQUIRE(driver->Step());
    CHECK(g.tableHands[0]->FirstCard() == card);
    // The trick count has to be read while the deal is still at hand-over, because the next deal
    // clears it. Whether the dog won depends on the seed, so the checks below follow the result.
    const bool won = [&] {
        driver->RunUntil([&](CardGame&) { return g.STATUS == kStateHandOver; }, 200);
        return g.Seat(0).tricks == 1;
    }();
    REQUIRE(driver->RunUntil([&](CardGame&) { return g.STATUS != kStateHandOver; }, 200));
    CHECK(g.IsOut(0) == !won);
    CHECK(messages.Count(L"Card Shark has been knocked out.") == (won ? 0 : 1));
    CHECK_FALSE(g.IsDog(0));
    // Dog's life was granted once and stays used up, even for a dog that won its trick.
    CHECK_FALSE(g.allowDog);
}

TEST_CASE("Whole games: the user in each seat; the same seed plays the same game")
{
    struct Case {
        unsigned seed;
        unsigned position;
    };
    // Each seat is the user's at least once, and seats 0 and 2 get a second seed.
    const Case cases[] = {{1, 0}, {2024, 1}, {77, 2}, {5150, 3}, {31, 0}, {606, 2}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        PlayWholeGame(c.seed, c.position);
    }
    const GameResult first = PlayWholeGame(4242, 0);
    const GameResult again = PlayWholeGame(4242, 0);
    // Guards the comparison below: two empty or very short traces would be equal and prove
    // nothing.
    CHECK(first.trace.size() > 20);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
    const GameResult other = PlayWholeGame(4243, 0);
    // The other way round: if the seed were ignored, the two equal games above would pass all the
    // same.
    CHECK(other.played != first.played);
}

TEST_CASE("A user knocked out early plays on with empty moves to the end of the game")
{
    bool found = false;
    for (unsigned seed = 1; seed < 60 && !found; ++seed) {
        // The first run looks for a fitting game without the checks of the end. A seed repeats its
        // game, so the second run below plays the same deals with the full checks.
        const GameResult probe = PlayWholeGame(seed, 0, false);
        // Out before the fifth deal, and the game went on after that.
        if (!probe.everOut[0] || probe.dealSizes.size() < 4)
            continue;
        found = true;
        CAPTURE(seed);
        const GameResult result = PlayWholeGame(seed, 0);
        CHECK(result.scores[0] == 0);
        // His turns still came, one a trick at most, and a trump choice a deal.
        std::size_t turns = result.dealSizes.size();
        for (unsigned size : result.dealSizes)
            turns += size;
        CHECK(result.localMoves > 0);
        CHECK(result.localMoves <= static_cast<int>(turns));
    }
    CHECK(found);
}

namespace {

// Host at seat 0 and guest at seat 1 are people, seats 2 and 3 computer
// players on both sides; each side sees the other's seat as a remote person.
struct Twin {
    explicit Twin(unsigned seed, unsigned hostSort = 0, unsigned guestSort = 0)
        : host(0), guest(1), hostDriver(*host, TestKnockout::PileList(), &answers),
          guestDriver(*guest, TestKnockout::PileList(), &answers)
    {
        answers.SetChoice(NoNewGame());
        // The two sides order their hands differently on purpose. A choice that went by a card's
        // place in the hand would make the games part, and the traces would show it.
        host->SetSortOrder(hostSort);
        guest->SetSortOrder(guestSort);
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        for (GameDriver* driver : {&hostDriver, &guestDriver}) {
            driver->SetCheck(Rules());
            driver->SetRemoteMirror(Mirror());
        }
        // Each driver is told which seat the other side's user holds, so that it can follow the
        // draws made for that user's choice.
        hostDriver.SetMirroredSeats({1});
        guestDriver.SetMirroredSeats({0});
        // Both sides deal from the same seed; just the second argument tells the host from the
        // guest. The first snapshots are taken before any step, so a difference in the deal itself
        // is found too.
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        Note(hostTrace, Snapshot(*host, {2, 3}));
        Note(guestTrace, Snapshot(*guest, {2, 3}));
    }

    // The users play the computer's choice. The other side's user draws from
    // the generator only when he chooses a card: a pass, or a dog's decision
    // to play or pass, draws nothing (and moves the turn on at once).
    static GameDriver::LocalPolicy Mirror()
    {
        return [](CardGame& game, unsigned seat) {
            auto& g = static_cast<TestKnockout&>(game);
            // Returning before the mirrored choice matters. A draw here for a pass would put this
            // side's generator one step ahead of the other's, and later computer choices could
            // then differ.
            if (g.GetState() == kStatePlaying && g.MayPass(seat))
                return;
            MirrorComputerChoice(game, seat);
        };
    }

    bool Step()
    {
        // The guest does not step if the host failed. Frames are handed over after both have
        // moved, so what one side sends in this round is seen by the other in the next.
        const bool ok = hostDriver.Step() && guestDriver.Step();
        hostLink.DeliverTo(*guest);
        guestLink.DeliverTo(*host);
        Note(hostTrace, Snapshot(*host, {2, 3}));
        Note(guestTrace, Snapshot(*guest, {2, 3}));
        // One side may be ahead while the other waits for a frame, so just the part both traces
        // have is compared, from where the last call stopped. With 12 and 10 snapshots and 8
        // already compared, entries 8 and 9 are looked at.
        const std::size_t common = std::min(hostTrace.size(), guestTrace.size());
        for (std::size_t i = compared; i < common; ++i) {
            if (hostTrace[i] != guestTrace[i]) {
                problem = "the games part at step " + std::to_string(i) + "\n  host:  " + hostTrace[i] +
                          "\n  guest: " + guestTrace[i];
                return false;
            }
        }
        compared = common;
        return ok;
    }
    bool RunToEnd()
    {
        for (int tick = 0; tick < 2 * kGameTicks; ++tick) {
            // Both sides must be through. One can reach its end a few steps before the other, and
            // stopping there would leave the other trace short.
            if (host->gamesEnded == 1 && guest->gamesEnded == 1 && host->STATUS == kStateIdle &&
                guest->STATUS == kStateIdle)
                return true;
            if (!Step())
                return false;
        }
        return false;
    }
    static void Note(std::vector<std::string>& trace, std::string snapshot)
    {
        // A snapshot equal to the last one is dropped, so a side that waits for several ticks gets
        // the same trace as one that does not.
        if (trace.empty() || trace.back() != snapshot)
            trace.push_back(std::move(snapshot));
    }
    std::string Report() const { return hostDriver.Report() + guestDriver.Report() + problem; }

    // The order of the members matters: the drivers take the games and the answers in the
    // constructor, and members are built in the order they are declared. The drivers must
    // therefore stay below the tables and the answers.
    AutoAnswer answers;
    Table host;
    Table guest;
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    GameDriver hostDriver;
    GameDriver guestDriver;
    std::vector<std::string> hostTrace;
    std::vector<std::string> guestTrace;
    std::size_t compared = 0;
    std::string problem;
};

std::size_t MoveFrames(const FakeConnection& link)
{
    return static_cast<std::size_t>(std::count_if(link.Sent().begin(), link.Sent().end(), [](const FakeConnection::Frame& f) {
        return f.header.type == kMsgMove;
    }));
}

} // namespace

TEST_CASE("Twins: a remote user knocked out and one in dog's life, at other sort settings, stay in lockstep")
{
    // A seed whose game (the same whether played alone or as twins: the
    // users play the computer's choice) has a user seat in dog's life and a
    // user seat knocked out.
    unsigned seed = 0;
    // A seed of 0 means that none was found, so the search starts at 1. At least three deals are
    // needed, because dog's life takes the second deal and its end shows in the third.
    for (unsigned s = 1; s < 120 && seed == 0; ++s) {
        const GameResult probe = PlayWholeGame(s, 0, false, false);
        if ((probe.everDog[0] || probe.everDog[1]) && (probe.everOut[0] || probe.everOut[1]) &&
            probe.dealSizes.size() >= 3)
            seed = s;
    }
    REQUIRE(seed != 0);
    CAPTURE(seed);
    Twin t(seed, 2, 1);
    REQUIRE_MESSAGE(t.RunToEnd(), t.Report());
    // Step compared just the shared part of the traces. This also finds a side that went on for
    // longer than the other.
    CHECK(t.hostTrace == t.guestTrace);
    CHECK(t.host->played == t.guest->played);
    // Confirms that the twins really met the case the seed was chosen for. Had their game differed
    // from the one played alone, the test could pass without a dog or a knock-out.
    CHECK((t.host->everDog[0] || t.host->everDog[1]));
    CHECK((t.host->everOut[0] || t.host->everOut[1]));
    for (unsigned seat = 0; seat < 4; ++seat) {
        CHECK(t.host->Seat(seat).score == t.guest->Seat(seat).score);
        CHECK(t.host->IsOut(seat) == t.guest->IsOut(seat));
    }
    // Only the users' moves went to the table, each of them once: one a
    // turn of theirs, passes included, never a computer seat's.
    for (const FakeConnection* link : {&t.hostLink, &t.guestLink}) {
        // The host's user sits at seat 0 and the guest's at seat 1. A computer seat is worked out
        // on both sides, so a frame for one would make the other side see its move twice.
        for (const FakeConnection::Frame& frame : link->Sent()) {
            if (frame.header.type != kMsgMove)
                continue;
            MoveRecord record{};
            std::memcpy(&record, frame.payload.data(), sizeof(record));
            CHECK(record.seat == (link == &t.hostLink ? 0 : 1));
        }
    }
    CHECK(MoveFrames(t.hostLink) > 0);
    CHECK(MoveFrames(t.guestLink) > 0);

    // The same game under the harness's twin driver, which hands each side's
    // frames over straight after its tick, at two other sort settings.
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetSortOrder(1);
    guest->SetSortOrder(0);
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    GameDriver a(*host, TestKnockout::PileList(), &answers);
    GameDriver b(*guest, TestKnockout::PileList(), &answers);
    for (GameDriver* driver : {&a, &b}) {
        driver->SetCheck(Rules());
        driver->SetRemoteMirror(Twin::Mirror());
    }
    TwinDriver twin(a, hostLink, b, guestLink);
    host->StartOnlineGame(seed, true);
    guest->StartOnlineGame(seed, false);
    CHECK_MESSAGE(twin.RunUntil([](CardGame& h, CardGame& g) { return Finished(h) && Finished(g); }, 2 * kGameTicks),
                  twin.Report());
    // The users' choices walk their own hands, so the game is another one.
    CHECK(host->played == guest->played);
    for (unsigned seat = 0; seat < 4; ++seat) {
        CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        CHECK(host->IsOut(seat) == guest->IsOut(seat));
    }
}

namespace {

// Widens the snapshot to all four seats and adds the delay, the queues, the shown trick counts and
// the trick in progress, so that a value lost in the saved file shows as a difference in the text.
std::string Details(TestKnockout& g)
{
    std::ostringstream out;
    out << Snapshot(g, {0, 1, 2, 3}) << " delay " << g.DELAY << " position " << g.POSITION;
    for (unsigned seat = 0; seat < 4; ++seat)
        out << " | " << seat << " moves " << g.Seat(seat).MoveCount() << " shows " << g.Seat(seat).ShowsTricks();
    out << " | trick " << g.tracker.playedCount << " winner " << g.tracker.winnerSeat << " trump "
        << g.tracker.trumpSuit;
    return out.str();
}

} // namespace

TEST_CASE("A game saved mid-deal ends as the uninterrupted game does: dogs with and without their card, a seat out")
{
    struct Case {
        const char* name;
        std::function<bool(TestKnockout&)> saveAt;
    };
    // The seat's place on the table must be empty, so the dog's card is either still in hand or
    // was played in an earlier trick. Trick 1 is left out because no earlier trick exists then.
    auto dogWith = [](TestKnockout& g, std::size_t cards) {
        for (unsigned seat = 0; seat < 4; ++seat) {
            if (g.IsDog(seat) && g.Seat(seat).Count() == cards && g.tableHands[seat]->Count() == 0 &&
                g.STATUS == kStatePlaying && g.trickNumber > 1)
                return true;
        }
        return false;
    };
    const Case cases[] = {
        {"a dog holding its card", [dogWith](TestKnockout& g) { return dogWith(g, 1); }},
        {"a dog that has played its card", [dogWith](TestKnockout& g) { return dogWith(g, 0); }},
        {"a seat knocked out",
         [](TestKnockout& g) {
             // One card on the table puts the save in the middle of a trick, so the tracker has to
             // be restored along with the hands.
             return g.STATUS == kStatePlaying && g.tracker.playedCount == 1 &&
                    (g.IsOut(0) || g.IsOut(1) || g.IsOut(2) || g.IsOut(3));
         }},
        {"choosing trumps", [](TestKnockout& g) { return g.STATUS == kStateBidding && g.TURN != 0; }},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGameNoDogPlay());
        bool tried = false;
        for (unsigned seed = 1; seed < 60 && !tried; ++seed) {
            // Two games from one seed run side by side: one is saved and restored, the other is
            // played through as the measure.
            Table saved(0);
            Table straight(0);
            GameDriver savedDriver(*saved, TestKnockout::PileList(), &answers);
            GameDriver straightDriver(*straight, TestKnockout::PileList(), &answers);
            for (GameDriver* driver : {&savedDriver, &straightDriver}) {
                driver->SetCheck(Rules());
                driver->SetLocalPolicy(AskingUser());
            }
            saved->StartOnlineGame(seed, true);
            straight->StartOnlineGame(seed, true);
            bool reached = false;
            for (int tick = 0; tick < kGameTicks && saved->IsGameInProgress(); ++tick) {
                // Tested before the steps, so both games have taken the same number of them when
                // the loop stops. Their details must then agree before the save can prove
                // anything.
                if (c.saveAt(*saved)) {
                    reached = true;
                    break;
                }
                REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
                REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
            }
            if (!reached)
                continue;
            tried = true;
            CAPTURE(seed);
            REQUIRE(Details(*saved) == Details(*straight));
            const std::string before = Details(*saved);
            const std::int32_t total = saved->knockoutTotal;
            REQUIRE(saved->SaveGame());
            const std::wstring path = saved.folder / L"Knockout WhistSave.xml";
            CHECK(Exists(path));

            // Puts a new game in place of the saved one, so nothing can survive except through the
            // file. The earlier driver belongs to the old game and is not used again; the new
            // reference and driver are taken after this call.
            saved.Remake();
            TestKnockout& resumed = *saved.game;
            GameDriver resumedDriver(resumed, TestKnockout::PileList(), &answers);
            resumedDriver.SetCheck(Rules());
            resumedDriver.SetLocalPolicy(AskingUser());
            answers.Forget();
            resumed.RestoreGame();
            CHECK(answers.AskedDialogs().empty());
            // The file is used up by the restore, so the same saved game cannot be resumed twice.
            CHECK_FALSE(Exists(path));
            CHECK(Details(resumed) == before);
            CHECK(resumed.knockoutTotal == total);
            CHECK(resumed.IsReachable());
            // The deal under way was begun by the old game object, so the new one's count of deals
            // is set by hand before the rules are checked.
            resumed.handsStarted = 1;
            resumedDriver.CheckNow();
            CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

            // Both games have to draw the same numbers from here on for their remaining play to be
            // comparable, so both are given the same new seed.
            resumed.SeedRandom(99);
            straight->SeedRandom(99);
            const std::size_t playedBefore = straight->played.size();
            answers.Forget();
            CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
            // The answers are shared by both games. They are emptied before each run, so each list
            // holds the texts of one game alone.
            const std::vector<std::wstring> straightTexts = answers.Texts();
            answers.Forget();
            CHECK_MESSAGE(resumedDriver.RunUntil([](CardGame& g) { return g.GetState() == kStateIdle; }, kGameTicks),
                          resumedDriver.Report());
            CHECK(answers.Texts() == straightTexts);
            // The resumed game begins with an empty list of played cards, so it is compared with
            // the tail of the other. If 40 cards had been played at the save, the comparison
            // starts at entry 40.
            CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                             straight->played.end()) == resumed.played);
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
        }
        // If no seed reaches the state wanted, the loop above checks nothing, and without this
        // line the case would pass unseen.
        CHECK(tried);
    }
}

TEST_CASE("A restored deal on its last trick: the user's dog is not asked and plays his card by a click")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGameNoDogPlay());
    std::wstring text;
    for (unsigned seed = 1; seed < 80 && text.empty(); ++seed) {
        Table t(0);
        GameDriver driver(*t, TestKnockout::PileList(), &answers);
        driver.SetLocalPolicy(AskingUser());
        t->StartOnlineGame(seed, true);
        // The run also stops when a game ends, so the test after it keeps just the games still
        // going. The save falls before the user's turn, with his card still in hand, which leaves
        // the restored game to reach that turn itself.
        if (driver.RunUntil([&](CardGame&) { return !t->IsGameInProgress() ||
                                                     (t->IsDog(0) && t->trickNumber == t->cardsPerDeal &&
                                                      t->STATUS == kStatePlaying && t->TURN != 0 &&
                                                      t->Seat(0).Count() == 1); },
                            kGameTicks) &&
            t->IsGameInProgress())
            text = SavedText(*t);
    }
    REQUIRE_FALSE(text.empty());
    Table t(0);
    // The text goes into the new table's own folder under the name RestoreGame looks for, so
    // nothing is left over from the game that wrote it.
    WriteSaved(t.folder / L"Knockout WhistSave.xml", text);
    Messages messages;
    messages.Attach(*t);
    t->RestoreGame();
    REQUIRE(t->IsGameInProgress());
    REQUIRE(t->IsDog(0));
    CHECK(t->trickNumber == t->cardsPerDeal);
    GameDriver driver(*t, TestKnockout::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(nullptr);
    t->handsStarted = 1;
    // The delay must have run out as well as the turn having come. Otherwise the next step might
    // just wait, and the missing question would prove nothing.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->TURN == 0 && t->DELAY == 0; }, 100));
    REQUIRE(driver.Step());
    CHECK(messages.Count(kPlayNow) == 0);
    Card* card = t->Seat(0).FirstCard();
    REQUIRE(card);
    t->OnCardClicked(card);
    t->OnCardClicked(card);
    REQUIRE(driver.Step());
    CHECK(t->tableHands[0]->FirstCard() == card);
}

TEST_CASE("The KNOCKOUTWHIST element: its fields and their order, the total kept, damaged values refused")
{
    Table source(0);
    Messages messages;
    messages.Attach(*source);
    DealAndStart(source, 61);
    // Seats 1 and 3 become dogs in the first call. In the second, seat 1 takes a trick and stays
    // while seat 3 falls for 60. Seat 2 has most tricks and is the bidder, a computer seat, so the
    // two ticks below queue its choice and apply it.
    EndDealWith(*source, {3, 0, 4, 0});
    EndDealWith(*source, {2, 1, 3, 0});
    REQUIRE(source->IsOut(3));
    REQUIRE(source->knockoutTotal == 60);
    source->Tick();
    source->Tick();
    REQUIRE(source->STATUS == kStateBidsMade);
    const std::wstring good = SavedText(*source);
    CHECK(good.rfind(L"<KNOCKOUTWHIST>\r\n<CARDGAME>\r\n", 0) == 0);
    // The text shows the forms used: an empty ALLOWDOG once the grant is used up, 4 for no dog,
    // and one OUT entry per seat.
    const std::size_t order[] = {good.find(L"</CARDGAME>\r\n<CURRENT>\r\n<INDEX/>\r\n<HAND>"),
                                 good.find(L"</CURRENT>\r\n<TRUMP>\r\n<HAND>"),
                                 good.find(L"</TRUMP>\r\n<BIDDER>2</BIDDER>\r\n<ALLOWDOG/>\r\n<DOG1>4</DOG1>\r\n"
                                           L"<DOG2>4</DOG2>\r\n<TRICKNUMBER>1</TRICKNUMBER>\r\n<OUT>0,0,0,1</OUT>\r\n"
                                           L"<KNOCKOUTTOTAL>60</KNOCKOUTTOTAL>")};
    // A part that was not found gives the largest possible position, and at the end of the list
    // that would still count as sorted. So each one is checked before the order is.
    for (std::size_t at : order)
        CHECK(at != std::wstring::npos);
    CHECK(std::is_sorted(std::begin(order), std::end(order)));

    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
        std::int32_t total;
    };
    // Each case changes one thing in the good text. A missing total is accepted and read as 0, but
    // a negative one is refused. The dog fields may run from 0 to 4, so 5 and -1 lie just outside.
    // Others contradict the rest of the text: a seat that is out as bidder or dog, or a trick
    // number of 9 in a deal of five.
    const Case cases[] = {
        {"the good file", good, true, 60},
        {"no KNOCKOUTTOTAL: 0", Replace(good, L"<KNOCKOUTTOTAL>60</KNOCKOUTTOTAL>", L""), true, 0},
        {"a negative total", Replace(good, L"<KNOCKOUTTOTAL>60<", L"<KNOCKOUTTOTAL>-60<"), false, 0},
        {"three OUT entries", Replace(good, L"<OUT>0,0,0,1</OUT>", L"<OUT>0,0,1</OUT>"), false, 0},
        {"five OUT entries", Replace(good, L"<OUT>0,0,0,1</OUT>", L"<OUT>0,0,0,1,0</OUT>"), false, 0},
        {"no OUT entry for the out seat", Replace(good, L"<OUT>0,0,0,1</OUT>", L"<OUT>0,0,0,0</OUT>"), false, 0},
        {"DOG1 past the seats", Replace(good, L"<DOG1>4</DOG1>", L"<DOG1>5</DOG1>"), false, 0},
        {"DOG2 negative", Replace(good, L"<DOG2>4</DOG2>", L"<DOG2>-1</DOG2>"), false, 0},
        {"TRICKNUMBER 0", Replace(good, L"<TRICKNUMBER>1<", L"<TRICKNUMBER>0<"), false, 0},
        {"TRICKNUMBER past the deal", Replace(good, L"<TRICKNUMBER>1<", L"<TRICKNUMBER>9<"), false, 0},
        {"the bidder out", Replace(good, L"<BIDDER>2<", L"<BIDDER>3<"), false, 0},
        {"cut before the end", good.substr(0, good.size() - 12), false, 0},
        {"a dog that is out", Replace(good, L"<DOG1>4</DOG1>", L"<DOG1>3</DOG1>"), false, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        const std::wstring path = t.folder / L"Knockout WhistSave.xml";
        WriteSaved(path, c.text);
        Messages seen;
        seen.Attach(*t);
        t->RestoreGame();
        // The file is gone whether or not it restored. A refused one is kept under the name ending
        // in .bad, so the next start does not meet it again.
        CHECK_FALSE(Exists(path));
        if (c.restores) {
            CHECK(seen.texts.empty());
            CHECK(t->knockoutTotal == c.total);
            CHECK(t->IsOut(3));
            CHECK(t->cardsPerDeal == 5);
            CHECK(t->Seat(3).Count() == 0);
        } else {
            REQUIRE(seen.texts.size() == 1);
            CHECK(seen.texts[0] == L"There was a problem restoring your saved game.");
            CHECK(t->STATUS == kStateIdle);
            CHECK(Exists(t.folder / L"Knockout WhistSave.bad"));
        }
    }

    // A bidder past the seats is brought to the last seat.
    LwXml reader;
    // LoadXml is called directly here. Seat 3 is out in this text, and RestoreGame refuses a file
    // that names it as bidder, as the case above shows.
    const std::wstring pastSeats = Replace(good, L"<BIDDER>2<", L"<BIDDER>9<");
    reader.LoadText(pastSeats.c_str(), pastSeats.size());
    Table t(0);
    REQUIRE(t->LoadXml(reader));
    CHECK(t->bidder == 3);
}
