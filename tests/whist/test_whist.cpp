// Whist: the deck and the deal, the trump card, the scoring rule, the
// computer player's choices, and whole seeded games on the game harness with
// the rules checked after every tick: several seats for the user, his card
// chosen by the computer player and played through the queue or by clicking,
// the same game again from the same seed, and two games at one online table.
#include <doctest/doctest.h>

#include "WhistTable.h"
#include "framework/Deck.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/TrickTable.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace WhistTest;

namespace {

// Both conditions are needed. The out-of-step case further down also leaves a game in kStateIdle,
// so idle alone would pass for a finished game. And gamesEnded is raised before Whist::EndGame
// runs, so the count alone could come too soon.
bool Finished(CardGame& game)
{
    return static_cast<TestWhist&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// An upper bound, so that a game that stops making progress fails with the driver's report and
// does not loop forever.
constexpr int kGameTicks = 20000;

// What two runs of a seed are compared by: the driver's trace, the ids of the cards in the order
// PlayCard received them, and the final score of each seat.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

// One whole game from a seed, the user at `position`, his cards chosen by
// `policy` (null: the harness's default, the computer's choice queued).
GameResult PlayWholeGame(unsigned seed, unsigned position, GameDriver::LocalPolicy policy = nullptr,
                         bool singleClick = false)
{
    Table t(position);
    t->SetSingleClickPlay(singleClick);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestWhist::PileList(), &answers);
    // Rules() must be called once per driver. Each call makes its own memory of void suits and
    // starting scores, and two games sharing it would report each other's cards as faults.
    driver.SetCheck(Rules());
    if (policy)
        driver.SetLocalPolicy(policy);
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);

    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    CHECK(t->handsStarted == 8);
    // Thirteen tricks in each of eight hands make 104. The user plays one card to every trick, so
    // his own moves come to the same number.
    CHECK(t->tricksClosed == 8 * 13);
    CHECK(driver.LocalMoves() == 8 * 13);
    CHECK(t->GAME == 0);
    CHECK(t.table.Pane(0) == L"This game is finished");
    // Every hand gives one side from 1 (seven tricks) to 7 points.
    const std::int32_t us = t->Seat(0).score;
    // Seats 0 and 1 sit in opposite partnerships wherever the user is, so these two scores cover
    // both sides. For a user at seat 1 or 3 `us` is really the other side, which does no harm
    // because the bounds below treat both alike.
    const std::int32_t them = t->Seat(1).score;
    CHECK(us >= 0);
    CHECK(them >= 0);
    // A side that takes all thirteen tricks scores 13 - 6 = 7, so eight hands give at most 56.
    // Thirteen is odd, so the closest split is 7 to 6, which still pays one point; hence the lower
    // bound of 8.
    CHECK(us + them <= 8 * 7);
    CHECK(us + them >= 8); // each hand gives at least one point to someone

    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

} // namespace

TEST_CASE("The registry entry, the names and the rules page")
{
    CheckRegistryEntry<Whist>({L"Whist", 19, 11900, L"Whist", 4, true, 8, 13});
}

TEST_CASE("The deck runs from the aces down to the twos, clubs to spades within a rank")
{
    Table t;
    Deck& deck = *t->GetDeck();
    // Clear does not leave an empty deck: the count of 52 right after it shows that it puts the
    // full pack back.
    deck.Clear();
    REQUIRE(deck.Count() == 52);
    bool inOrder = true;
    for (std::size_t i = 0; i < 52; ++i) {
        const Card* card = deck.CardAt(i);
        // Four cards share each rank. Index 0 is rank 14 and suit 0, index 5 is 14 - 5 / 4 = 13
        // and suit 1, index 51 is rank 2 and suit 3. The ids only have to rise; gaps between them
        // are allowed.
        inOrder = inOrder && card->rank == 14 - i / 4 && card->suit == i % 4 &&
                  (i == 0 || card->id > deck.CardAt(i - 1)->id);
    }
    CHECK(inOrder);
    // Two games number their cards alike.
    Table other;
    // Move records and saved games name a card by its id alone, so a second table has to give the
    // same id to the same card.
    other->GetDeck()->Clear();
    CHECK(CardIds(*other->GetDeck()) == CardIds(deck));
}

TEST_CASE("A deal: thirteen cards each, the dealer's last card shows trumps, the user's hand sorted face up")
{
    for (unsigned position : {0u, 2u}) {
        CAPTURE(position);
        Table t(position);
        t->StartOnlineGame(77 + position, true);
        REQUIRE(t->STATUS == kStatePlaying);
        CHECK(t->GAME == 1);
        // The seat after the dealer leads, with wrap-around: a dealer at seat 3 gives 4 % 4 = 0.
        CHECK(t->TURN == (t->DEALER + 1) % 4);
        CHECK(t->GetDeck()->Count() == 0);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->Seat(seat).Count() == 13);
            CHECK(t->tableHands[seat]->Count() == 0);
            CHECK(t->firstSuit[seat] == kSuitNone);
            // Both memories start at "nothing known": no suit led yet, and every seat presumed
            // able to follow trumps until it fails to do so.
            CHECK(t->haveTrump[seat] == 1);
        }
        REQUIRE(t->trumpHand->Count() == 1);
        Card* trump = t->trumpHand->FirstCard();
        // The deck counts 0 cards by now, yet TopCard still has to name the last one dealt. The
        // trump hand shows that very Card object while the dealer holds it too, so the card is in
        // two hands at once. That is why Piles() leaves the trump hand out.
        CHECK(trump == t->GetDeck()->TopCard());
        CHECK(t->Seat(t->DEALER).FindCardById(trump->id) == trump);
        CHECK(trump->isUp);
        CHECK(t->tracker.trumpSuit == trump->suit);
        // Trumps are never restricted: the only rule is follow suit.
        CHECK(t->tracker.waitingSuit == kSuitNone);
        CHECK(t->tracker.trumpFirst);

        Player& local = t->Seat(position);
        bool sorted = true;
        for (std::size_t i = 0; i < local.Count(); ++i) {
            CHECK(local.CardAt(i)->isUp);
            if (i > 0) {
                const Card* a = local.CardAt(i - 1);
                const Card* b = local.CardAt(i);
                // Indexed by suit number, giving the suit's place in the sorted hand. Hearts are
                // suit 2 and come last (3), spades are suit 3 and come before them (2), so the
                // four of hearts stands to the right of the ace of spades.
                static const int order[] = {0, 1, 3, 2}; // clubs, diamonds, spades, hearts
                sorted = sorted && (order[a->suit] < order[b->suit] || (a->suit == b->suit && a->rank < b->rank));
            }
        }
        CHECK(sorted);
        CHECK(local.visible);
        CHECK(t->trumpHand->visible);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->tableHands[seat]->visible);
            if (seat != position)
                CHECK_FALSE(t->Seat(seat).visible);
        }
        CHECK(t.table.Pane(0) == L"Deal 1 of 8");
    }
}

TEST_CASE("The seats around the user: tricks shown on his and the left label, only his hand clickable")
{
    for (unsigned position = 0; position < 4; ++position) {
        CAPTURE(position);
        Table t(position);
        // The seats are counted round from the user. At seat 3 the left seat is 0, the partner 1
        // and the right seat 2.
        CHECK(t->leftSeat == (position + 1) % 4);
        CHECK(t->acrossSeat == (position + 2) % 4);
        CHECK(t->rightSeat == (position + 3) % 4);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CAPTURE(seat);
            Player& player = t->Seat(seat);
            // These two labels are enough because a partnership's tricks are kept on one seat: the
            // user's for his own side, the left seat for the opponents.
            CHECK(player.ShowsTricks() == (seat == position || seat == t->leftSeat));
            CHECK((player.clickCallback != nullptr) == (seat == position));
            CHECK(player.raiseMode == (seat == position ? kRaiseOne : kRaiseNone));
        }
    }
}

TEST_CASE("A trick is credited to the user's or the left seat and scores from the seventh on")
{
    // The winners of the thirteen tricks, as seats, for the user at seat `position`.
    struct Case {
        const char* name;
        unsigned position;
        std::vector<unsigned> winners;
        std::int32_t us;
        std::int32_t them;
    };
    const std::vector<unsigned> all0(13, 0);
    // Seats 0 and 2 take six tricks here and seats 1 and 3 take seven, so the user at seat 0
    // scores nothing and the others 7 - 6 = 1. The next list turns it round, with seven tricks won
    // by the partner alone.
    std::vector<unsigned> sixToUs = {0, 2, 0, 2, 0, 2, 1, 3, 1, 3, 1, 3, 1};
    std::vector<unsigned> sevenToUs = {2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 3};
    const Case cases[] = {
        {"all thirteen to us", 0, all0, 7, 0},
        {"all thirteen to the partner of seat 1", 1, std::vector<unsigned>(13, 3), 7, 0},
        {"six to us", 0, sixToUs, 0, 1},
        {"seven to us", 0, sevenToUs, 1, 0},
        {"seven to us at seat 3", 3, std::vector<unsigned>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2}, 1, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(c.position);
        t->StartOnlineGame(5, true);
        for (unsigned winner : c.winners) {
            t->tracker.winnerSeat = winner;
            // The trick is closed without any card being played: winner and state are set by hand.
            // With the table hands empty, WinnerOnTable() returns 4, so the override in TestWhist
            // skips its own check of the winner. The hands stay full, so the hand does not end
            // early.
            t->STATUS = kStateTrickComplete;
            t->EndTrick();
        }
        const unsigned us = c.position;
        const unsigned them = (c.position + 1) % 4;
        CHECK(t->Seat(us).score == c.us);
        CHECK(t->Seat((us + 2) % 4).score == c.us);
        CHECK(t->Seat(them).score == c.them);
        CHECK(t->Seat((them + 2) % 4).score == c.them);
        // Tricks won by a partner must land on the seat that keeps the count. When seat 3 wins all
        // thirteen for the user at seat 1, seat 1 shows 13 and seat 3 shows 0.
        CHECK(t->Seat(us).tricks + t->Seat(them).tricks == 13);
        CHECK(t->Seat((us + 2) % 4).tricks == 0);
        CHECK(t->Seat((them + 2) % 4).tricks == 0);
        CHECK(t->Seat(us).LabelText().find(L"(" + std::to_wstring(t->Seat(us).tricks) + L")") !=
              std::wstring::npos);
        // Every hand still holds its cards: the trick closes, the winner leads.
        CHECK(t->STATUS == kStatePlaying);
        // The lead goes to the seat that really won, not to the one credited. In the fourth list
        // seat 3 takes the last trick and leads, though that trick is counted on seat 1.
        CHECK(t->TURN == c.winners.back());
    }
}

TEST_CASE("The last trick ends the hand, the eighth hand ends the game")
{
    Table t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestWhist::PileList(), &answers);
    driver.SetCheck(Rules());
    t->StartOnlineGame(31, true);
    CHECK_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateHandOver; }, kGameTicks),
                  driver.Report());
    CHECK(t.table.Pane(1) == L"This hand is over");
    CHECK(t->DELAY == 50);
    CHECK(t->Seat(0).Count() == 0);

    // Only the first hand has been played. Writing 8 here makes the game take it for the last one
    // and spares playing seven more. 8 is also the highest deal number Rules() accepts.
    t->GAME = 8;
    CHECK_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateGameOver; }, 100),
                  driver.Report());
    CHECK(t->GAME == 0);
    CHECK(t.table.Pane(0) == L"This game is finished");
    CHECK(t->handsStarted == 1); // the ninth deal never starts
    CHECK_MESSAGE(driver.RunUntil(Finished, 100), driver.Report());
}

TEST_CASE("A card leads or follows: the suit first led and the failure to follow trumps are remembered")
{
    Table t;
    t->StartOnlineGame(12, true);
    const unsigned leader = t->TURN;
    Player& first = t->Seat(leader);
    // The leader leads a trump when he has one, else his first card.
    Card* lead = first.FirstCard();
    // There is no break, so the last trump in the hand is the one led. Without a trump the first
    // card stays chosen.
    for (const HandEntry& entry : first.Entries()) {
        if (entry.card->suit == t->tracker.trumpSuit)
            lead = entry.card;
    }
    t->PlayCard(leader, lead);
    CHECK(t->firstSuit[leader] == lead->suit);
    CHECK(t->tableHands[leader]->FirstCard() == lead);
    CHECK(first.FindCardById(lead->id) == nullptr);
    CHECK(lead->isUp);
    CHECK(t->TURN == (leader + 1) % 4);
    CHECK(t.table.Pane(1).find(L"'s turn to play") != std::wstring::npos);

    // The next seat follows with a card of another suit when it can.
    const unsigned next = (leader + 1) % 4;
    Card* follow = nullptr;
    for (const HandEntry& entry : t->Seat(next).Entries()) {
        if (entry.card->suit != lead->suit)
            follow = entry.card;
    }
    // Such a card must exist. A suit has thirteen cards and the leader has just played one of
    // them, so the next seat's thirteen cannot all be of that suit.
    REQUIRE(follow);
    t->PlayCard(next, follow);
    CHECK(t->firstSuit[next] == kSuitNone); // it did not lead
    // Only a trump lead that is not followed clears the memory. A heart played on a spade with
    // spades as trumps gives 0; a heart played on a diamond leaves it at 1. The seat may still
    // hold the led suit here, since PlayCard is called directly and the card is not put to the
    // follow-suit rule first.
    const bool failedTrumps = lead->suit == t->tracker.trumpSuit && follow->suit != lead->suit;
    CHECK(t->haveTrump[next] == (failedTrumps ? 0 : 1));
    CHECK(t->haveTrump[leader] == 1);
}

TEST_CASE("The computer player returns the partner's suit, trumps only while an opponent may follow them")
{
    // Seat 0 leads; its partner (seat 2) first led `partnerSuit`. The seat
    // holds trumps (spades) and hearts. Leading the partner's suit goes
    // through the lead chooser with that suit preferred; otherwise the seat
    // plays by position.
    struct Case {
        const char* name;
        std::uint32_t partnerSuit;
        // This and the next field are what the game remembers about seats 1 and 3, not what they
        // hold. The memory is overwritten by hand, and their real cards play no part in the
        // expected answer.
        std::int32_t leftHasTrump;
        std::int32_t rightHasTrump;
        bool returnsPartnerSuit;
    };
    const Case cases[] = {
        {"partner led hearts", kSuitHearts, 0, 0, true},
        {"partner led trumps, both opponents still follow", kSuitSpades, 1, 1, true},
        {"partner led trumps, one opponent still follows", kSuitSpades, 0, 1, true},
        {"partner led trumps, no opponent follows", kSuitSpades, 0, 0, false},
        {"partner led clubs, none held", kSuitClubs, 1, 1, false},
        {"partner led nothing yet", kSuitNone, 1, 1, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        t->StartOnlineGame(3, true);
        // A hand of our own for seat 0; its old cards leave the table.
        std::map<std::string, std::pair<Card*, unsigned>> cards;
        // The six cards wanted for seat 0 may have been dealt to anyone, so every card is listed
        // by name with the seat that holds it. All 52 are dealt out, which is why cards.at() finds
        // each name.
        for (unsigned s = 0; s < 4; ++s) {
            for (const HandEntry& entry : t->Seat(s).Entries())
                cards[CardName(entry.card)] = {entry.card, s};
        }
        Player& seat0 = t->Seat(0);
        // Each call with null has to take one card out, or this loop would not end.
        while (seat0.Count() > 0)
            seat0.RemoveCard(nullptr);
        for (const char* name : {"AS", "7S", "3S", "KH", "9H", "4H"}) {
            const auto& [card, holder] = cards.at(name);
            // For a card that was seat 0's own, this call comes after the loop above has removed
            // it, so the hand no longer has it. The other hands end up short and the old cards of
            // seat 0 are gone, so Rules() could not be run on this table.
            t->Seat(holder).RemoveCard(card);
            seat0.AddCard(card);
        }
        // The deal has set trumps from its own last card; this replaces that suit with spades, on
        // which the cases are built.
        t->tracker.SetTrump(kSuitSpades);
        t->firstSuit[2] = c.partnerSuit;
        t->haveTrump[1] = c.leftHasTrump;
        t->haveTrump[3] = c.rightHasTrump;
        t->TURN = 0;

        // The generator is set to the same number before the game's choice and before the expected
        // one, because the choosers are handed the generator and may draw from it. Without the
        // second call the two could differ by chance.
        t->SeedRandom(99);
        Card* chosen = t->ChoosePlay(0);
        t->SeedRandom(99);
        t->tracker.EvaluateHand(seat0, kSuitSpades, 0);
        Card* expected = c.returnsPartnerSuit ? t->tracker.ChooseCard(t->random, seat0, c.partnerSuit)
                                              : t->tracker.ChooseCardByPosition(seat0, t->random, true);
        REQUIRE(chosen);
        CHECK(CardName(chosen) == CardName(expected));
    }
}

TEST_CASE("Whole games: the user in each seat, his cards the computer player's, queued or clicked")
{
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        // False leaves the policy null, so the driver queues the computer's choice. singleClick is
        // set on the game either way, but only the clicked cases use it as true.
        bool click;
        bool singleClick;
    };
    const Case cases[] = {
        {"seat 0, queued", 1, 0, false, false},
        {"seat 1, queued", 2024, 1, false, false},
        {"seat 2, clicked twice", 77, 2, true, false},
        {"seat 3, single clicks", 5150, 3, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        PlayWholeGame(c.seed, c.position, c.click ? ClickTheComputersCard<TestWhist>() : nullptr, c.singleClick);
    }
}

TEST_CASE("The same seed plays the same game, whichever road the user's cards take")
{
    const GameResult first = PlayWholeGame(4242, 0);
    const GameResult again = PlayWholeGame(4242, 0);
    // More than 416 entries, that is more than one for every card of the game. This keeps the
    // comparison below from passing on two traces that are nearly empty.
    CHECK(first.trace.size() > 8 * 13 * 4);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);

    // Clicking the same cards makes the same draws and the same game.
    const GameResult clicked = PlayWholeGame(4242, 0, ClickTheComputersCard<TestWhist>());
    // Only the cards and the scores have to agree between clicking and queueing; the traces of the
    // two roads are not compared.
    CHECK(clicked.played == first.played);
    CHECK(clicked.scores == first.scores);

    const GameResult other = PlayWholeGame(4243, 0);
    // The counterpart of the equalities above: they would prove little if every seed led to the
    // same cards.
    CHECK(other.played != first.played);
}

namespace {

// Host at seat 0 and guest at seat 1 are people, seats 2 and 3 computer
// players on both sides; each side sees the other's seat as a remote person.
struct Twin {
    // The constructor leaves both games dealt and their first states noted. Connections, remote
    // names and sort orders are set before the start, so that they already hold for the first
    // deal.
    explicit Twin(unsigned seed, unsigned hostSort = 0, unsigned guestSort = 0)
        : host(0), guest(1), hostDriver(*host, TestWhist::PileList(), &answers),
          guestDriver(*guest, TestWhist::PileList(), &answers)
    {
        answers.SetChoice(NoNewGame());
        host->SetSortOrder(hostSort);
        guest->SetSortOrder(guestSort);
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        // Two separate checkers, since each side counts its own hands and remembers its own void
        // suits.
        hostDriver.SetCheck(Rules());
        guestDriver.SetCheck(Rules());
        hostDriver.SetMirroredSeats({1});
        guestDriver.SetMirroredSeats({0});
        // Both sides get the same seed, so that each can make the same deal on its own. Only the
        // flag differs: true for the host, false for the guest.
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // Noted before the first tick, so the deal itself is compared too and not just the play
        // that follows.
        Note(hostTrace, Snapshot(*host, {2, 3}));
        Note(guestTrace, Snapshot(*guest, {2, 3}));
    }

    // Both sides tick, each one's frames reach the other, and the states
    // each side passes through must be the same.
    bool Step()
    {
        // The guest does not tick when the host's step has failed; Step() then returns false and
        // the callers stop. Frames are handed over after both ticks, so a card sent in this step
        // is with the other side before its next one.
        const bool ok = hostDriver.Step() && guestDriver.Step();
        hostLink.DeliverTo(*guest);
        guestLink.DeliverTo(*host);
        Note(hostTrace, Snapshot(*host, {2, 3}));
        Note(guestTrace, Snapshot(*guest, {2, 3}));
        // One side may run ahead of the other, so only the part both have reached can be compared.
        // `compared` marks where the last step stopped, which saves going through the whole game
        // again at each tick.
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
    // Repeats are dropped, so the traces list states and not ticks. If the host passes through A,
    // A, B while the guest passes through A, B, B, both end up with A, B and count as equal,
    // although B came at different ticks.
    static void Note(std::vector<std::string>& trace, std::string snapshot)
    {
        if (trace.empty() || trace.back() != snapshot)
            trace.push_back(std::move(snapshot));
    }
    std::string Report() const { return hostDriver.Report() + guestDriver.Report() + problem; }

    // The order of these members matters. They are built from top to bottom, and the drivers at
    // construction take the games out of the two tables and the address of the answers, so all of
    // those must be declared above them.
    AutoAnswer answers;
    Table host;
    Table guest;
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    GameDriver hostDriver;
    GameDriver guestDriver;
    std::vector<std::string> hostTrace;
    std::vector<std::string> guestTrace;
    // The number of leading states already found equal. It does not move on when a difference is
    // found, since Step() returns before reaching that line.
    std::size_t compared = 0;
    std::string problem;
};

} // namespace

TEST_CASE("Twins: two games at one online table stay in lockstep to the end")
{
    Twin t(808);
    bool done = false;
    for (int tick = 0; tick < kGameTicks && !done; ++tick) {
        if (!t.Step())
            break;
        // Both sides are asked, because one can finish a few ticks before the other.
        done = t.host->gamesEnded == 1 && t.guest->gamesEnded == 1 && t.host->STATUS == kStateIdle &&
               t.guest->STATUS == kStateIdle;
    }
    REQUIRE_MESSAGE(done, t.Report());
    // Step() looks only at the part both traces share, so extra states at the end of one side
    // would go unnoticed there. This compares them whole.
    CHECK(t.hostTrace == t.guestTrace);
    CHECK(t.host->played == t.guest->played);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(t.host->Seat(seat).score == t.guest->Seat(seat).score);
    // Each user's thirteen cards a hand went to the other side; computer
    // players' cards are computed on both sides and never sent.
    auto moves = [](const FakeConnection& link) {
        return std::count_if(link.Sent().begin(), link.Sent().end(),
                             [](const FakeConnection::Frame& f) { return f.header.type == kMsgMove; });
    };
    CHECK(moves(t.hostLink) == 8 * 13);
    CHECK(moves(t.guestLink) == 8 * 13);
}

TEST_CASE("A queued card against the follow-suit rule: dropped when made here, out of step when received")
{
    // The seat to play follows a lead and holds the led suit and another.
    auto canRevoke = [](TestWhist& g, unsigned seat) {
        // A card can only break the rule when another was led, so an empty trick is ruled out, and
        // that has to come before leadCard is read. The delay must have run out as well, because
        // the checks further down expect the very next tick to deal with the card.
        if (g.STATUS != kStatePlaying || g.TURN != seat || g.tracker.playedCount == 0 || g.DELAY > 0)
            return false;
        const std::uint32_t led = g.tracker.leadCard->suit;
        // At least one card of the led suit and at least one of another. With 3 of 13 in the led
        // suit both a following card and a revoke can be picked; with 0 or 13 only one kind
        // exists.
        return g.Seat(seat).CountSuit(led) > 0 && g.Seat(seat).CountSuit(led) < g.Seat(seat).Count();
    };
    struct Case {
        const char* name;
        bool online;
        bool received; // from the remote person in seat 1; else the user's own, seat 0
        bool revoke;
    };
    const Case cases[] = {
        {"offline, the user's revoke", false, false, true},
        {"online, the user's revoke (sent already)", true, false, true},
        {"online, a revoke received", true, true, true},
        {"online, a card received that follows suit", true, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        std::unique_ptr<Table> t;
        FakeConnection link;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        std::unique_ptr<GameDriver> driver;
        // A seed whose deal brings the seat to follow with a choice before it leads.
        for (unsigned seed = 1; seed < 60; ++seed) {
            t = std::make_unique<Table>(0);
            if (c.online) {
                (*t)->SetConnection(&link);
                (*t)->SetPlayer(1, L"Remote", false);
            }
            driver = std::make_unique<GameDriver>(**t, TestWhist::PileList(), &answers);
            // With the default policy the driver would play for the user before the test can queue
            // its own card.
            if (!c.received)
                driver->SetLocalPolicy(nullptr); // the user's card is the test's

            (*t)->StartOnlineGame(seed, true);
            // A turn of seat 1 ends the search for this seed even without a choice of cards. When
            // seat 1 is the remote person nobody plays for it here, so waiting on would bring
            // nothing; the next seed is tried.
            if (driver->RunUntil([&](CardGame&) { return canRevoke(**t, seat) || (*t)->TURN == 1; }, 200) &&
                canRevoke(**t, seat))
                break;
            // Leaves the pointer null when no seed fits, which the REQUIRE after the loop turns
            // into a failure.
            t.reset();
        }
        REQUIRE(t);
        TestWhist& g = **t;
        Player& player = g.Seat(seat);
        const std::uint32_t led = g.tracker.leadCard->suit;
        Card* card = nullptr;
        for (const HandEntry& entry : player.Entries()) {
            // Reads both ways: with revoke true it picks a card outside the led suit, with revoke
            // false one inside it. The last match in the hand is taken.
            if ((entry.card->suit == led) != c.revoke)
                card = entry.card;
        }
        REQUIRE(card);
        // The link may already hold frames, from earlier cards and from seeds that were given up,
        // so only the growth is checked.
        const std::size_t sent = link.Sent().size();
        if (c.received) {
            MoveRecord record{};
            record.cardId = card->id;
            record.faceUp = 1;
            record.seat = 1;
            record.kind = kMovePlay;
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            // Online the frame goes out when the card is submitted, before the next tick holds it
            // against the rule. That is why one more frame is expected even though the card is
            // then dropped.
            g.SubmitPlay(0, card, true);
            CHECK(link.Sent().size() == sent + (c.online ? 1 : 0));
        }
        // Clears what was asked while the seed was being searched, so that the count of texts
        // below covers these two ticks only.
        answers.Forget();
        answers.TopUp();
        g.Tick();
        // The first tick settles the card: one that follows suit leaves the hand, one that does
        // not stays in it, whoever it came from.
        CHECK((player.FindCardById(card->id) == card) == c.revoke);
        g.Tick();
        const bool outOfStep = c.received && c.revoke;
        // The same revoke ends differently by its source. One received stops the game with a
        // single message, as the two tables no longer agree. One made here is dropped without a
        // word, and the turn stays where it was.
        CHECK((g.STATUS == kStateIdle) == outOfStep);
        CHECK(answers.Texts().size() == (outOfStep ? 1u : 0u));
        if (c.revoke && !outOfStep) {
            CHECK(player.MoveCount() == 0);
            CHECK(g.TURN == seat); // asked again
        }
    }
}

namespace {

// The payload of a move frame is the record's own bytes, so its size has to be exactly
// sizeof(MoveRecord). The braces set the fields not named here to zero.
std::vector<std::uint8_t> PlayBytes(unsigned seat, std::uint32_t cardId)
{
    MoveRecord record{};
    record.cardId = cardId;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMovePlay;
    std::vector<std::uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// The first card of the seat's hand that the rules allow now.
const Card* FirstLegal(TestWhist& g, unsigned seat)
{
    // The answer holds for the trick as it stands now. It stays good for a later turn only if the
    // led suit is already known or the seat is going to lead. Null means no card qualifies.
    for (const HandEntry& entry : g.Seat(seat).Entries()) {
        if (g.IsLegalPlay(seat, *entry.card))
            return entry.card;
    }
    return nullptr;
}

} // namespace

TEST_CASE("Received cards: each applied at its seat's turn and only once, a trick closed on the cards played")
{
    // The user at seat 0 of a guest's table, the host a person at seat 1.
    struct Case {
        const char* name;
        // When the frame comes, and what it is.
        std::function<bool(TestWhist&)> when;
        bool newGame; // a start of a new game from the host, else seat 1's card
    };
    const Case cases[] = {
        {"a card received while two seats are still to play before it",
         [](TestWhist& g) {
             // One card played and seat 3 to play means seat 2 led. Seats 3 and 0 come before seat
             // 1, but the led suit is known, so a card legal for seat 1 now is still legal at its
             // turn.
             return g.STATUS == kStatePlaying && g.DELAY == 0 && g.tracker.playedCount == 1 && g.TURN == 3;
         },
         false},
        {"a card received while the trick it won still lies on the table",
         [](TestWhist& g) {
             // Seat 1 has won and leads the next trick, so any card of its hand will do. The frame
             // comes before the finished trick is cleared away and must wait for the new one.
             return g.STATUS == kStateTrickComplete && g.tracker.winnerSeat == 1 && g.Seat(1).Count() > 0;
         },
         false},
        {"a new game from the host while seat 1's card lies on the table",
         [](TestWhist& g) {
             return g.STATUS == kStatePlaying && g.DELAY == 0 && g.tableHands[1]->Count() == 1 && g.TURN != 1;
         },
         true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        TestWhist& g = *t;
        FakeConnection link;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        g.SetConnection(&link);
        g.SetPlayer(1, L"Host", false);
        GameDriver driver(g, TestWhist::PileList(), &answers);
        driver.SetCheck(Rules());
        // Seat 1's person plays the first card the rules allow, as soon as
        // the game waits for it.
        auto host = [&g] {
            // At its own turn seat 1 has no card on the table, so the two counts are equal only
            // while nothing of its is queued. This keeps the helper from sending a second card
            // behind one that came early.
            if (g.STATUS == kStatePlaying && g.TURN == 1 && g.Seat(1).MoveCount() == g.tableHands[1]->Count()) {
                if (const Card* card = FirstLegal(g, 1))
                    DispatchFrame(g, kMsgMove, PlayBytes(1, card->id));
            }
        };
        g.StartOnlineGame(4711, false);
        bool found = false;
        for (int i = 0; i < 4000 && !found; ++i) {
            // Looked at before the host plays or the driver steps, so the game is caught exactly
            // in the wanted state.
            found = c.when(g);
            if (!found) {
                host();
                REQUIRE_MESSAGE(driver.Step(), driver.Report());
            }
        }
        REQUIRE(found);

        // 0 stands for "no card sent early" and switches off the last check.
        std::uint32_t early = 0;
        const int handsBefore = g.handsStarted;
        if (c.newGame) {
            // The start has to take effect inside this call, without a tick: the count of hands is
            // checked right after it.
            DispatchFrame(g, kMsgStartHand, {1});
            REQUIRE(g.handsStarted == handsBefore + 1);
            // A card of the old hand left in the queue would be played into the new one.
            CHECK(g.Seat(1).MoveCount() == 0);
        } else {
            // The card it will play: one the rules allow once its turn comes.
            const Card* card = g.tracker.playedCount == 1 ? FirstLegal(g, 1) : g.Seat(1).FirstCard();
            REQUIRE(card);
            early = card->id;
            DispatchFrame(g, kMsgMove, PlayBytes(1, early));
        }
        // Three more tricks played on, every one closed on four cards.
        const int closed = g.tricksClosed;
        // Three tricks are enough for the early card's turn to come, and for a card applied twice
        // to show up as an illegal state or a second entry in `played`.
        for (int i = 0; i < 2000 && g.tricksClosed < closed + 3; ++i) {
            host();
            REQUIRE_MESSAGE(driver.Step(), driver.Report());
        }
        CHECK(g.tricksClosed == closed + 3);
        CHECK(answers.Texts().empty()); // no table out of step
        CHECK(g.taken->Count() == 4 * (g.PartnershipTricks(0) + g.PartnershipTricks(1)));
        if (early != 0)
            CHECK(std::count(g.played.begin(), g.played.end(), early) == 1);
    }
}

TEST_CASE("Twins with other sort settings hold every hand but the users' in one order")
{
    struct Case {
        unsigned hostSort, guestSort;
        unsigned seed;
    };
    const Case cases[] = {{2, 1, 909}, {1, 0, 910}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Twin t(c.seed, c.hostSort, c.guestSort);
        bool done = false;
        for (int tick = 0; tick < kGameTicks && !done; ++tick) {
            if (!t.Step())
                break;
            // Two full hands and a third deal on both sides, so the sorting is tested on fresh
            // deals as well as during play. The game is not played to its end.
            done = t.host->GAME == 3 && t.guest->GAME == 3;
        }
        REQUIRE_MESSAGE(done, t.Report());
        CHECK(t.hostTrace == t.guestTrace);
        // Each user's own hand in his own order.
        for (auto [game, order] : {std::pair<TestWhist*, unsigned>{t.host.game.get(), c.hostSort},
                                   std::pair<TestWhist*, unsigned>{t.guest.game.get(), c.guestSort}}) {
            Player& local = game->Seat(game->POSITION);
            std::vector<std::uint32_t> ids = CardIds(local);
            // Sorting by the user's own setting must change nothing if the hand is already in that
            // order. The snapshots cannot show this, since they list the users' hands by id.
            local.Sort(order);
            CHECK(CardIds(local) == ids);
        }
    }
}

namespace {

// Everything a restored game must have back.
std::string Details(TestWhist& g)
{
    // Snapshot() adds partners' tricks together; here they are listed seat by seat, with the
    // queues, the delay and the trick memory, so a restore that puts something on the wrong seat
    // is noticed.
    std::ostringstream out;
    out << Snapshot(g) << " delay " << g.DELAY << " position " << g.POSITION;
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | " << seat << " tricks " << g.Seat(seat).tricks << " first " << g.firstSuit[seat] << " trumps "
            << g.haveTrump[seat] << " moves " << g.Seat(seat).MoveCount() << " shows " << g.Seat(seat).ShowsTricks();
    }
    out << " | trick " << g.tracker.playedCount << " winner " << g.tracker.winnerSeat << " trump "
        << g.tracker.trumpSuit;
    return out.str();
}

} // namespace

TEST_CASE("A game saved at a tick chosen by the seed ends as the uninterrupted game does")
{
    struct Case {
        unsigned seed;
        unsigned position;
    };
    const Case cases[] = {{901, 0}, {1717, 3}, {42, 1}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved(c.position);
        Table straight(c.position);
        GameDriver savedDriver(*saved, TestWhist::PileList(), &answers);
        GameDriver straightDriver(*straight, TestWhist::PileList(), &answers);
        for (GameDriver* driver : {&savedDriver, &straightDriver})
            driver->SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // Between 100 and 3099. Seed 901 gives 901 * 7919 = 7135019, the remainder by 3000 is
        // 1019, so the game is saved after tick 1119; seeds 1717 and 42 give 1023 and 2698.
        const int saveTick = 100 + static_cast<int>(c.seed * 7919u % 3000u);
        for (int tick = 0; tick < saveTick; ++tick) {
            REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
            REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
        }
        REQUIRE(saved->IsGameInProgress());
        // The two games must be equal up to here, or a difference at the end could not be put down
        // to the restore.
        REQUIRE(Details(*saved) == Details(*straight));

        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        CHECK(saved->STATUS == kStateSaved);
        const std::wstring path = saved.folder / L"WhistSave.xml";
        CHECK(Exists(path));

        // The next start of the program: a fresh game, given the same
        // folders, restores it and removes the file.
        TestWhist& resumed = saved.Remake();
        GameDriver resumedDriver(resumed, TestWhist::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK_FALSE(Exists(path));
        CHECK(Details(resumed) == before);
        CHECK(resumed.Seat(c.position).visible);
        CHECK(resumed.trumpHand->visible);
        // A restored hand has not gone through StartHand in this object, and Rules() checks
        // nothing while the count is 0. With 1 it takes the hand as new and works the starting
        // scores back: a side with 5 points and 8 tricks must have begun the hand with 3.
        resumed.handsStarted = 1; // its hand is checked as any other
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // The generator is not saved: the same numbers from here on on both.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // The uninterrupted game lists its cards from the first deal, the restored one only from
        // the restore on. This marks where the part they share begins.
        const std::size_t playedBefore = straight->played.size();
        answers.Forget();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        // Both games use the same answers object, so the texts of the first run are copied and
        // cleared before the second begins.
        const std::vector<std::wstring> straightTexts = answers.Texts();
        answers.Forget();
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(answers.Texts() == straightTexts);
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("The WHIST element: each seat's played card, what it led and trumps, and the trump card")
{
    Table t(2);
    AutoAnswer answers;
    GameDriver driver(*t, TestWhist::PileList(), &answers);
    t->StartOnlineGame(64, true);
    // Into the second trick with two cards on the table.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == 1 && t->tracker.playedCount == 2; },
                            kGameTicks));
    const std::wstring text = SavedText(*t);
    CHECK(text.rfind(L"<WHIST>\r\n<CARDGAME>\r\n", 0) == 0);
    // A seat number of 0 is written as an empty element, so this is the entry of seat 0, standing
    // first in CURRENT.
    const std::size_t current = text.find(L"</CARDGAME>\r\n<CURRENT>\r\n<INDEX/>\r\n<HAND>");
    CHECK(current != std::wstring::npos);
    CHECK(text.find(L"</HAND>\r\n<FIRSTSUIT>") != std::wstring::npos);
    CHECK(text.find(L"<INDEX>3</INDEX>") != std::wstring::npos);
    CHECK(text.find(L"</CURRENT>\r\n<TRUMP>\r\n<HAND>") != std::wstring::npos);
    // The cards of the closed trick, which the restore must find somewhere.
    CHECK(text.find(L"</TRUMP>\r\n<TAKEN>\r\n<HAND>") != std::wstring::npos);
    REQUIRE(text.size() > 20);
    // The two closing tags are 8 characters each, and each is followed by a two-character line
    // end: 20 in all.
    CHECK(text.substr(text.size() - 20) == L"</TAKEN>\r\n</WHIST>\r\n");

    // Read back into a fresh game: the same table, hand for hand.
    Table fresh(0);
    REQUIRE(ReadElement(*fresh, text));
    CHECK(fresh->IsReachable());
    // The fresh table was laid out for a user at seat 0, while the element says seat 2. Setting
    // the position again works out the seats around the user from the value just read.
    fresh->SetPosition(fresh->POSITION);
    CHECK(Details(*fresh) == Details(*t));
    // Details() says nothing about which cards were taken, so they are compared separately.
    CHECK(SortedIds(*fresh->taken) == SortedIds(*t->taken));
    CHECK(fresh->taken->Count() == 4);
    CHECK(fresh->POSITION == 2);
    CHECK(fresh->Seat(3).ShowsTricks()); // the left seat of seat 2
}

TEST_CASE("A damaged WHIST element fails the restore, is kept aside and leaves a reset table")
{
    Table source(0);
    AutoAnswer answers;
    GameDriver driver(*source, TestWhist::PileList(), &answers);
    source->StartOnlineGame(65, true);
    // In the second trick: the first one's cards are taken.
    REQUIRE(driver.RunUntil([&](CardGame&) { return source->tricksClosed == 1 && source->tracker.playedCount == 2; },
                            kGameTicks));
    const std::wstring good = SavedText(*source);
    // A card of the seat to play next (it has none on the table yet), written
    // once more as its played card.
    const unsigned next = source->TURN;
    REQUIRE(source->tableHands[next]->Count() == 0);
    std::wstring dealtCard;
    {
        // The card is written by the deck itself, so the copy put into the damaged texts has the
        // same form as the genuine one.
        LwXml w;
        source->GetDeck()->WriteCard(w, source->Seat(next).CardAt(0));
        dealtCard = w.GetOutputText();
    }
    // The first CARD element after `anchor` left out.
    auto dropCard = [](std::wstring text, const std::wstring& anchor) {
        // A missing anchor is caught too: the inner search then gives npos, the outer one starts
        // there and finds nothing, and the REQUIRE fails.
        const std::size_t from = text.find(L"<CARD>", text.find(anchor));
        REQUIRE(from != std::wstring::npos);
        // 9 is the length of the closing tag, 7 characters, and its line end, so the whole line
        // goes.
        const std::size_t to = text.find(L"</CARD>\r\n", from) + 9;
        return text.erase(from, to - from);
    };
    const std::wstring nextIndex =
        next == 0 ? std::wstring(L"<INDEX/>") : L"<INDEX>" + std::to_wstring(next) + L"</INDEX>";
    // The index followed directly by the hand picks out this seat's entry in CURRENT, so the extra
    // card is put on the table and not in the seat's own hand.
    const std::wstring currentStart = nextIndex + L"\r\n<HAND>\r\n<CARDS>\r\n";

    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    // The second case drops the last 10 characters, which is exactly the closing WHIST tag with
    // its line end. The later ones keep the XML well formed but break the count: a card missing,
    // or one in two places.
    const Case cases[] = {
        {"the good file", good, true},
        {"cut before the end of WHIST", good.substr(0, good.size() - 10), false},
        {"cut inside CURRENT", good.substr(0, good.find(L"<TRUMP>")), false},
        {"no CARDGAME", Replace(good, L"<CARDGAME>", L"<CARDGAMX>"), false},
        {"a played card no deck has", Replace(good, L"</CURRENT>",
                                                   L"<INDEX>1</INDEX><HAND><CARDS><CARD><ID>9999</ID></CARD>"
                                                   L"</CARDS></HAND></CURRENT>"),
         false},
        {"a card in a seat's hand also on the table", Replace(good, currentStart, currentStart + dealtCard),
         false},
        {"two trump cards", Replace(good, L"<TRUMP>\r\n<HAND>\r\n<CARDS>\r\n",
                                         L"<TRUMP>\r\n<HAND>\r\n<CARDS>\r\n" + dealtCard),
         false},
        // Every card of the deck in exactly one place.
        {"a card left out of a seat's hand", dropCard(good, L"<PLAYERINDEX>2</PLAYERINDEX>"), false},
        {"a taken card left out", dropCard(good, L"<TAKEN>"), false},
        {"no taken cards", Replace(good, L"<TAKEN>", L"<TAKEX>"), false},
        {"a card in a seat's hand also taken",
         Replace(good, L"<TAKEN>\r\n<HAND>\r\n<CARDS>\r\n", L"<TAKEN>\r\n<HAND>\r\n<CARDS>\r\n" + dealtCard),
         false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        RestoreSaved(t, answers, L"Whist", c.text, c.restores);
        if (c.restores)
            CHECK(Details(*t) == Details(*source));
        else
            CHECK_FALSE(t->trumpHand->visible);
    }
}

TEST_CASE("Values out of range in the WHIST element are brought into range")
{
    Table source(0);
    source->StartOnlineGame(66, true);
    std::wstring text = SavedText(*source);
    // Seat 3's entries, named as seat 9, with a suit of 7 and the one number
    // below the range.
    const std::size_t at = text.find(L"<INDEX>3</INDEX>");
    REQUIRE(at != std::wstring::npos);
    // Each replacement covers the whole old element, 16 characters here and 24 in the next two.
    // Searching on from `at` makes sure that the entries changed belong to the same seat.
    text.replace(at, 16, L"<INDEX>9</INDEX>");
    const std::size_t first = text.find(L"<FIRSTSUIT>4</FIRSTSUIT>", at);
    REQUIRE(first != std::wstring::npos);
    text.replace(first, 24, L"<FIRSTSUIT>7</FIRSTSUIT>");
    const std::size_t trumps = text.find(L"<HAVETRUMP>1</HAVETRUMP>", at);
    REQUIRE(trumps != std::wstring::npos);
    text.replace(trumps, 24, L"<HAVETRUMP>-2147483648</HAVETRUMP>");

    Table t(0);
    REQUIRE(ReadElement(*t, text));
    // Seat 9 is brought down to the last seat, 3, and suit 7 to kSuitNone, which is written as 4.
    // A remainder would have put the entry on seat 1 (9 % 4).
    CHECK(t->firstSuit[3] == kSuitNone);
    // The lowest 32-bit number is raised by one, to the lowest whose negative still fits in 32
    // bits.
    CHECK(t->haveTrump[3] == -2147483647);
}

TEST_CASE("The end of a game: the partnerships are compared, not the seats")
{
    // Partners always score alike; the user's side wins only with more.
    struct Case {
        const char* name;
        unsigned position;
        std::int32_t us;
        std::int32_t them;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"our side ahead", 0, 12, 9,
         L"Congratulations Card Shark! You won the game, and your score is number 1 on the list of high scores!"},
        {"our side ahead, the user at seat 3", 3, 20, 2,
         L"Congratulations Card Shark! You won the game, and your score is number 1 on the list of high scores!"},
        {"their side ahead", 0, 3, 10,
         L"Too bad, Alfred won the game, but your score was high enough to make number 3 on the list of high "
         L"scores!"},
        {"a tie is no win", 1, 6, 6,
         L"Too bad, Alfred won the game, but your score was high enough to make number 1 on the list of high "
         L"scores!"},
        {"nothing scored by us", 2, 0, 8, L"Too bad, Alfred won the game. Try again."},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(c.position);
        t->StartOnlineGame(7, true);
        // Partners are given equal scores, as in real play. With 12 to 9 a comparison seat by seat
        // would find the partner level with the user at 12 and deny him the win.
        for (unsigned seat = 0; seat < 4; ++seat) {
            const bool ours = seat == c.position || seat == (c.position + 2) % 4;
            t->Seat(seat).score = ours ? c.us : c.them;
        }
        // Setting the state by hand lets a single tick run the end of the game, with no hand to be
        // played out.
        t->STATUS = kStateGameOver;
        AutoAnswer answers;
        answers.TopUp();
        t->Tick();
        // Must hold before the first dialog is read in the lines below.
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == c.text);
        CHECK(answers.AskedDialogs()[0].caption == L"Whist");
        CHECK(t->STATUS == kStateFinished);
    }
}
