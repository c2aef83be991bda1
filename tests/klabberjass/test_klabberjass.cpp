// Klabberjass: the pack, the bidding's outcomes, the dix, runs and bella,
// the card order and legality, the maker's result, the computer player's
// bids and cards, whole seeded games on the game harness with the rules
// checked after every tick, saved games at the risky points, the restore's
// refusals, refused records, and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "JassTable.h"
#include "framework/Deck.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <functional>

using namespace LwLibrary;
using namespace TestSupport;
using namespace JassTest;

namespace {

// Upper bound for one driver run. A game that has not ended by then makes RunUntil's result false,
// so a hang shows as a failed check and not as a test that never returns.
constexpr int kGameTicks = 20000;

// The count guards against the idle state alone, which a table also shows after a refused restore.
// The cast holds because the drivers in these tests run TestJass games only.
bool Finished(CardGame& game)
{
    return static_cast<TestJass&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// Ticks while `more` holds, at most `limit` times.
void TickWhile(TestJass& g, const std::function<bool()>& more, int limit = 200)
{
    // The condition is asked before each tick, so nothing runs when it is false at the start.
    // Reaching the limit is not reported here; the caller's next check on the state has to catch
    // it.
    for (int i = 0; i < limit && more(); ++i)
        g.Tick();
}

// The seat's bid queued and applied by the next tick; then the pause of
// a finished bidding (or round) run out.
void Bid(TestJass& g, unsigned seat, std::uint32_t bid)
{
    // Both conditions are required and not just checked: a bid from the wrong seat or in the wrong
    // state would make everything after it in the test meaningless.
    REQUIRE(g.STATUS == kStateBidding);
    REQUIRE(g.TURN == seat);
    g.SubmitBid(seat, bid, false);
    g.Tick();
    // When the bid does not finish the round the state is still kStateBidding and this loop ends
    // at once. When it does, the loop carries on to the play, the next round, the next deal or the
    // dix question.
    TickWhile(g, [&] { return g.STATUS == kStateBidsMade; });
}

// A dealt game at the first bidding round, with both seats people (nobody
// bids unasked) and the cards as given.
struct Arranged {
    // Cards are given by name, rank then suit, parted by blanks: "7C 9C". `next` lists the stock's
    // cards in the order they will be dealt; left empty, the caller does not care about them.
    Arranged(const std::string& seat0, const std::string& seat1, const std::string& turned,
             const std::string& next = "", bool computerAtOne = false)
        : t(0, true)
    {
        if (computerAtOne)
            t->SetPlayer(1, kNames[1], true);
        // The seed only matters for who deals and for cards not named by the caller, because
        // ArrangeDeal lays the wanted cards over this deal further down.
        t->StartOnlineGame(7, true);
        // The seat after the dealer bids first: make it seat 0.
        if (t->DEALER != 1) {
            // The dealer is kept twice, as the player's own mark and as the game's DEALER, so both
            // have to move together or the two would disagree.
            t->Seat(t->DEALER).ClearDealer();
            t->DEALER = 1;
            t->Seat(1).SetDealer();
        }
        t->TURN = 0;
        // With no pause left from the dealing, the single tick in Bid is enough to apply the first
        // bid.
        t->DELAY = 0;
        ArrangeDeal(*t, seat0, seat1, turned, next);
    }
    TestJass& operator*() { return *t; }
    TestJass* operator->() { return t.operator->(); }
    // The table owns the game that the two operators hand out, so a reference taken from them
    // lives only as long as the Arranged object. Tests reach the messages and the answer to
    // questions through it.
    Table t;
};

// What two runs of one seed are compared by: the driver's trace, the cards in the order played,
// the final scores and the messages shown.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 2> scores{};
    std::vector<std::wstring> messages;
};

// The dix question goes to the tick's own prompt (answered by the table's
// message handler); every other move is the computer's choice.
void DixAskedElseComputer(CardGame& game, unsigned seat)
{
    // Returning without a move leaves the seat's queue empty, and that is what makes the tick ask
    // the user. A move made here would skip the question.
    if (static_cast<TestJass&>(game).GetBidRound() == kJassDixRound)
        return;
    ComputerChoiceAsLocalMove(game, seat);
}

// Plays one seeded game to its end with the rules checked on the way, then checks the totals
// before handing back the record. The user sits at `position`, and every move but his dix answer
// comes from the computer's choice.
GameResult PlayWholeGame(unsigned seed, unsigned position)
{
    Table t(position);
    AutoAnswer answers;
    GameDriver driver(*t, TestJass::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(DixAskedElseComputer);
    // The driver must see the whole pack through the pile list. With a pile left out, its checks
    // would miss cards instead of finding them lost.
    REQUIRE(driver.AllCards().size() == 32);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    // Twelve deals make a game, and afterwards the deal number is back at zero, ready for another
    // game.
    CHECK(t->handsStarted == 12);
    CHECK(t->GAME == 0);
    CHECK(t.table.Pane(0) == L"This game is finished");
    REQUIRE(t->deals.size() == 12);
    CheckDeals(*t);
    // The final scores must be exactly the sum of what each deal gained, so points added outside a
    // deal's result, or a deal counted twice, would show here.
    std::int32_t total = 0;
    for (const TestJass::Deal& d : t->deals)
        total += d.gained[0] + d.gained[1];
    CHECK(t->Seat(0).score + t->Seat(1).score == total);
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    result.messages = t.messages;
    for (unsigned seat = 0; seat < 2; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// Writes the game's state as one line of text, so that two games, or one game before and after a
// restore, can be compared with a single equality and the difference read from the failure
// message.
std::string Details(TestJass& g)
{
    std::string s = "status " + std::to_string(g.STATUS) + " turn " + std::to_string(g.TURN) + " dealer " +
                    std::to_string(g.DEALER) + " deal " + std::to_string(g.GAME) + " round " +
                    std::to_string(g.bidRound) + " maker " + std::to_string(g.maker) + " suit " +
                    std::to_string(g.makeSuit) + " bid " + std::to_string(g.lastBid) + " schmeiss " +
                    std::to_string(g.schmeiss) + " trick " + std::to_string(g.trickPoints);
    for (unsigned seat = 0; seat < 2; ++seat) {
        Player& p = g.Seat(seat);
        // Hands and taken cards are written sorted, since their order has no bearing on the game.
        // The stock and the turned cards are written in order, since that decides which card comes
        // next.
        s += " | seat " + std::to_string(seat) + " score " + std::to_string(p.score) + " points " +
             std::to_string(p.tricks) + " bid " + std::to_string(p.bid) + " hand " + SortedIds(p) + " table " +
             SortedIds(*g.tableHands[seat]) + " bella " + std::to_string(g.bella[seat]) + " moves " +
             std::to_string(p.MoveCount());
    }
    s += " | stock " + OrderedIds(g.Stock()) + " turned " + OrderedIds(*g.trumpHand) + " taken " + SortedIds(*g.taken);
    return s;
}

} // namespace

TEST_CASE("The registry entry, the names, the pack in its pinned order and the rules page")
{
    CHECK(std::wstring(Jass::GetName()) == L"Klabberjass");
    CHECK(Jass::GetIndex() == 10);
    TestJass g;
    CHECK(std::wstring(g.GetDisplayName()) == L"Klabberjass");
    CHECK(g.GetRulesResourceId() == 11099);
    CHECK(g.GetPlayerCount() == 2);
    CHECK(g.GetDealsPerGame() == 12);
    // For each rank from the ace down to the seven: clubs, diamonds, hearts, spades.
    REQUIRE(g.Stock().StoredCount() == 32);
    // Card 0 is the ace of clubs (14 - 0, suit 0), card 5 the king of diamonds (14 - 1, suit 1)
    // and card 31 the seven of spades (14 - 7, suit 3). A seed stands for the same deal only while
    // this order holds.
    for (std::size_t i = 0; i < 32; ++i) {
        const Card* card = g.Stock().StoredCard(i);
        CHECK(card->baseRank == 14 - i / 4);
        CHECK(card->baseSuit == i % 4);
    }
    // A null module name means the running program, so the rules page has to be linked into the
    // test program itself for this to find it.
    const std::wstring rules = ReadRcDataText(GetModuleHandleW(nullptr), 11099);
    CHECK(rules.find(L"Schmeiss") != std::wstring::npos);
    CHECK(rules.find(L"twelve deals") != std::wstring::npos);
    LwAppWindows app(11001, 11000, 11002, nullptr);
    CHECK(std::wstring(app.GetResString(11012)) == L"Do you want to exchange the dix?");
    CHECK(g.BidName(kJassPass) == L"I Pass");
    // The bids 0 to 3 are the suits in the pack's order, so 2 names hearts.
    CHECK(g.BidName(2) == L"Hearts");
    CHECK(g.BidName(kJassDenySchmeiss) == L"I Deny Schmeiss");
    // The dix answer travels as a bid but is not one a player announces, so it has no name to
    // show.
    CHECK(g.BidName(kJassExchangeDix).empty());
}

TEST_CASE("Card points and the card order: jack and nine of trumps on top, ten below the ace elsewhere")
{
    TestJass g;
    g.SetCardPoints(kSuitHearts);
    g.SetPlayOrder(kSuitHearts);
    std::map<std::string, Card*> cards = CardsByName(g);
    struct Row {
        const char* card;
        std::int32_t points;
        std::uint32_t rank;
    };
    // In trumps the jack and nine move above the ace, which drops to 12 and pushes the others
    // down. In a plain suit the ten takes 13, next to the ace, and king, queen and jack each slip
    // by one.
    const Row rows[] = {
        {"JH", 20, 14}, {"9H", 14, 13}, {"AH", 11, 12}, {"TH", 10, 11}, {"KH", 4, 10}, {"QH", 3, 9},
        {"8H", 0, 8},   {"7H", 0, 7},   {"AS", 11, 14}, {"TS", 10, 13}, {"KS", 4, 12}, {"QS", 3, 11},
        {"JS", 2, 10},  {"9S", 0, 9},   {"8C", 0, 8},   {"7D", 0, 7},
    };
    std::int32_t total = 0;
    for (const Row& r : rows) {
        CAPTURE(r.card);
        CHECK(cards.at(r.card)->points == r.points);
        CHECK(cards.at(r.card)->rank == r.rank);
    }
    for (auto& [name, card] : cards)
        total += card->points;
    // Trumps hold 20 + 14 + 11 + 10 + 4 + 3 = 62 and each of the three plain suits 11 + 10 + 4 + 3
    // + 2 = 30, so the pack is worth 62 + 90 = 152.
    CHECK(total == 152);
    // Without a trump suit the printed ranks come back, so nothing of an earlier order may linger.
    g.SetPlayOrder(kSuitNone);
    for (auto& [name, card] : cards)
        CHECK(card->rank == card->baseRank);
}

TEST_CASE("Bidding outcomes")
{
    // Hands without runs, so that no run is announced; seat 1 holds the
    // seven of hearts. The stock's next cards give neither seat a run.
    const std::string hand0 = "7C 9C JC 7D 9D JD";
    const std::string hand1 = "7H 9H JH 8S TS QS";
    // Six of these cards are dealt after the bidding, three to each seat, and the seventh, the
    // king of spades, ends up beside the turned card.
    const std::string next = "KC KD AS 8D TD 8C KS";

    SUBCASE("both pass twice: thrown in, the deal counts, nobody scores, nothing carried over")
    {
        Arranged a(hand0, hand1, "AH");
        TestJass& g = *a;
        // Taken before the bids, because the throwing in already moves the game on to the next
        // deal within the last Bid call.
        const unsigned deal = g.GAME;
        Bid(g, 0, kJassPass);
        Bid(g, 1, kJassPass);
        // The second round: the elder again, the bids cleared.
        CHECK(g.bidRound == kJassSecondRound);
        CHECK(g.TURN == 0);
        CHECK(g.Seat(0).GetBidText().empty());
        // The passes of the first round must be gone from both queues, or the second round would
        // find them there as moves already made.
        CHECK(g.Seat(0).MoveCount() + g.Seat(1).MoveCount() == 0);
        Bid(g, 0, kJassPass);
        Bid(g, 1, kJassPass);
        // A hand that is thrown in still uses up one of the twelve deals.
        CHECK(g.GAME == deal + 1);
        CHECK(g.STATUS == kStateBidding);
        CHECK(g.bidRound == kJassFirstRound);
        CHECK(g.Seat(0).score == 0);
        CHECK(g.Seat(1).score == 0);
        for (unsigned seat = 0; seat < 2; ++seat) {
            CHECK(g.Seat(seat).MoveCount() == 0);
            CHECK(g.Seat(seat).GetBidText().empty());
            CHECK(g.Seat(seat).Count() == 6);
        }
    }
    SUBCASE("Schmeiss accepted: thrown in")
    {
        Arranged a(hand0, hand1, "AH");
        TestJass& g = *a;
        Bid(g, 0, kJassPass);
        Bid(g, 1, kJassSchmeiss);
        // The elder's pass no longer stands: he answers.
        CHECK(g.TURN == 0);
        CHECK(g.schmeiss);
        CHECK(g.Seat(0).MoveCount() == 0);
        CHECK(g.Seat(0).GetBidText().empty());
        // While a Schmeiss is pending only its two answers are allowed, so the elder cannot fall
        // back on the pass he made before.
        CHECK_FALSE(g.IsAllowedBid(0, kJassPass));
        const unsigned deal = g.GAME;
        Bid(g, 0, kJassAcceptSchmeiss);
        CHECK(g.GAME == deal + 1);
        // Seats are 0 and 1, so a maker of 2 means that nobody is maker yet.
        CHECK(g.maker == 2);
        CHECK(g.bidRound == kJassFirstRound);
        CHECK(g.Seat(0).MoveCount() + g.Seat(1).MoveCount() == 0);
        CHECK(g.Seat(0).score + g.Seat(1).score == 0);
    }
    SUBCASE("Schmeiss denied: its caller is maker in the turned suit, without the dix")
    {
        // Seat 1 holds the seven of hearts; no exchange is offered.
        Arranged a(hand0, hand1, "AH", next);
        TestJass& g = *a;
        Bid(g, 0, kJassSchmeiss);
        Bid(g, 1, kJassDenySchmeiss);
        CHECK(g.maker == 0);
        CHECK(g.makeSuit == kSuitHearts);
        CHECK(g.STATUS == kStatePlaying);
        CHECK(BaseName(g.trumpHand->FirstCard()) == "AH");
        // The first card of the pile stays the turned one, so a swap for the seven would show in
        // the check before this; the card after it comes from the stock.
        CHECK(BaseName(g.trumpHand->CardAt(1)) == "KS");
        CHECK(g.Seat(0).Count() == 9);
        CHECK(g.Seat(1).Count() == 9);
        // An empty list rules out two things at once: a question about the dix and an announced
        // run.
        CHECK(a.t.messages.empty());
        CHECK(g.TURN == 0); // the elder leads
    }
    SUBCASE("I Take It with the trump seven in the computer's hand: it exchanges")
    {
        Arranged a(hand0, hand1, "AH", next, true);
        TestJass& g = *a;
        Bid(g, 0, kJassTake);
        CHECK(g.maker == 0);
        CHECK(g.STATUS == kStatePlaying);
        // The whole list is compared, so this also proves that no run was announced and that the
        // user was not asked.
        CHECK(a.t.messages == std::vector<std::wstring>{L"Klaas exchanges the dix."});
        CHECK(BaseName(g.trumpHand->FirstCard()) == "7H");
        Card* ace = CardsByName(g).at("AH");
        // Comparing the pointer and not just the id shows that the very same card object moved
        // from the turned pile to the hand.
        CHECK(g.Seat(1).FindCardById(ace->id) == ace);
        CHECK_FALSE(ace->isUp); // in the computer's hand, face down
    }
    SUBCASE("I Take It with the trump seven in the user's hand: he is asked, and his answer is his move")
    {
        for (bool yes : {true, false}) {
            CAPTURE(yes);
            // The two hands are swapped, so that the seven of hearts lies with seat 0, the user.
            Arranged a(hand1, hand0, "AH", next);
            TestJass& g = *a;
            // Set before the tick that asks, because the table's message handler answers at once
            // from this flag.
            a.t.answerYes = yes;
            Bid(g, 0, kJassPass);
            Bid(g, 1, kJassTake);
            // The holder's answer is awaited: a bidding step of its own.
            CHECK(g.STATUS == kStateBidding);
            CHECK(g.bidRound == kJassDixRound);
            CHECK(g.TURN == 0);
            CHECK(g.DixHolder() == 0);
            // Only the holder may act in this step, and only with a dix answer; even his pass is
            // refused.
            CHECK_FALSE(g.IsAllowedBid(1, kJassExchangeDix));
            CHECK_FALSE(g.IsAllowedBid(0, kJassPass));
            // The first tick puts the question and queues the answer as the seat's move; the
            // second tick takes it from the queue and applies it. The checks between them depend
            // on this split.
            g.Tick(); // asks
            REQUIRE(a.t.messages.size() == 1);
            CHECK(a.t.messages[0] == L"Do you want to exchange the dix?");
            REQUIRE(g.Seat(0).MoveCount() == 1);
            g.Tick(); // applies
            CHECK(g.STATUS == kStatePlaying);
            CHECK(BaseName(g.trumpHand->FirstCard()) == (yes ? "7H" : "AH"));
            // The seven must have left the hand exactly when the answer was yes, so one comparison
            // covers both turns of the loop.
            CHECK((g.Seat(0).FindCard(kSuitHearts, 7) == nullptr) == yes);
            CHECK(g.Seat(0).MoveCount() == 0);
        }
    }
    SUBCASE("the turned card itself the seven, or the seven still in the stock: nothing")
    {
        for (const char* turned : {"7H", "AH"}) {
            CAPTURE(turned);
            // With "AH" turned the seven of hearts stays in the stock.
            Arranged a(hand0, "AC 9H JH 8S TS QS", turned, next);
            TestJass& g = *a;
            Bid(g, 0, kJassTake);
            CHECK(g.STATUS == kStatePlaying);
            CHECK(BaseName(g.trumpHand->FirstCard()) == turned);
            CHECK(a.t.messages.empty());
        }
    }
    SUBCASE("the second round: a suit named, the turned one too")
    {
        for (std::uint32_t suit : {kSuitSpades, kSuitHearts}) {
            Arranged a(hand0, hand1, "AH", next);
            TestJass& g = *a;
            Bid(g, 0, kJassPass);
            Bid(g, 1, kJassPass);
            Bid(g, 0, kJassPass);
            // Taking the turned suit belongs to the first round. To play in it now, the player has
            // to name it like any other suit, as the second turn of the loop does.
            CHECK_FALSE(g.IsAllowedBid(1, kJassTake));
            Bid(g, 1, suit);
            CHECK(g.maker == 1);
            CHECK(g.makeSuit == suit);
            CHECK(g.STATUS == kStatePlaying);
            CHECK(a.t.messages.empty()); // no dix after a named suit
            // The trick memory keeps its own trump suit, which must follow the one the bidding
            // settled; judging tricks by another suit would give wrong winners.
            CHECK(g.tracker.trumpSuit == suit);
        }
    }
}

TEST_CASE("Which bids the rules allow, by round and what is pending")
{
    Arranged a("7C 8C 9C 7D 8D 9D", "7H 8H 9H 7S 8S 9S", "AH");
    TestJass& g = *a;
    // Lists each allowed bid code below 16 as text, so that a bid wrongly allowed fails the
    // comparison just as one wrongly refused does.
    auto allowed = [&](unsigned seat) {
        std::string s;
        for (std::uint32_t bid = 0; bid < 16; ++bid) {
            if (g.IsAllowedBid(seat, bid))
                s += std::to_string(bid) + " ";
        }
        return s;
    };
    CHECK(allowed(0) == "7 8 9 ");
    CHECK(allowed(1) == ""); // not his turn
    Bid(g, 0, kJassSchmeiss);
    CHECK(allowed(1) == "10 11 ");
    // The fields are set by hand to reach the second round without playing it out. The turn stays
    // with seat 1, so he is the one to ask.
    g.schmeiss = false;
    g.bidRound = kJassSecondRound;
    // The four suits and the pass are left; Schmeiss, like taking, is gone after the first round.
    CHECK(allowed(1) == "0 1 2 3 7 ");
}

TEST_CASE("The maker's result")
{
    struct Case {
        std::uint32_t makerPoints, otherPoints;
        std::int32_t makerGain, otherGain;
        bool bete;
    };
    // With more than the other seat the maker keeps his points. A tie, 81 to 81, costs him his
    // while the other keeps his own. With fewer, 60 to 102, the other seat gets both amounts, 162,
    // and the maker is 'bete'.
    const Case cases[] = {
        {90, 72, 90, 72, false},
        {81, 81, 0, 81, false},
        {60, 102, 0, 162, true},
    };
    for (const Case& c : cases) {
        for (unsigned makerSeat : {0u, 1u}) {
            CAPTURE(c.makerPoints);
            CAPTURE(makerSeat);
            Table t;
            t->StartOnlineGame(11, true);
            t->maker = makerSeat;
            t->Seat(makerSeat).tricks = c.makerPoints;
            t->Seat(1 - makerSeat).tricks = c.otherPoints;
            // Different scores to start from show that the result is added to the score and goes
            // to the right seat; a score overwritten, or the seats mixed up, would give another
            // difference.
            t->Seat(0).score = 5;
            t->Seat(1).score = 7;
            const unsigned deal = t->GAME;
            t->EndHand();
            CHECK(t->Seat(makerSeat).score - (makerSeat == 0 ? 5 : 7) == c.makerGain);
            CHECK(t->Seat(1 - makerSeat).score - (makerSeat == 0 ? 7 : 5) == c.otherGain);
            CHECK(t->GAME == deal + 1);
            const std::wstring bete = std::wstring(kNames[makerSeat]) + L" is 'bete'.";
            // The message must appear when the maker has fewer points and must be absent
            // otherwise, the tie included.
            CHECK((std::find(t.messages.begin(), t.messages.end(), bete) != t.messages.end()) == c.bete);
        }
    }
}

TEST_CASE("Runs: the better seat scores all its runs, the message names the top card")
{
    struct Case {
        const char* name;
        const char* seat0;
        const char* seat1;
        std::uint32_t trumps;
        unsigned dealer;
        std::uint32_t points0, points1;
        std::vector<std::wstring> messages;
    };
    // Each row gives both hands, the trumps, the dealer, the points expected for each seat and the
    // messages in order. Length counts first, then the top card, then trumps, then the elder. With
    // clubs seven to jack and diamonds seven to nine, seat 0 scores 50 + 20 = 70 although the
    // other seat's trump run ends in the ace.
    const Case cases[] = {
        {"jack, queen, king: 20", "JC QC KC 7D 9H 7S 9S 8D TD", "8C AD 9D AH KS 8S 7H 8H JS", kSuitHearts, 1, 20, 0,
         {L"Card Shark has 3 cards to the King in Clubs"}},
        {"ten to ace: 50", "TS JS QS KS AS 7C 9C 8D TH", "7S 8S 9S 8C TC AC 7D 9D AH", kSuitHearts, 1, 50, 0,
         {L"Card Shark has 5 cards to the Ace in Spades"}},
        {"the ace-high run beats an equal one ending lower", "7C 8C 9C 7D 9D JD 7H 9H JH",
         "QS KS AS 8D TD 8H TH 7S 9S", kSuitHearts, 1, 0, 20, {L"Klaas has 3 cards to the Ace in Spades"}},
        {"equal runs: the one in trumps", "7C 8C 9C TD QD AD TH QH AH", "7D 8D 9D TC QC AC JS KS JH", kSuitDiamonds, 1,
         0, 20, {L"Klaas has 3 cards to the Nine in Diamonds"}},
        {"equal runs, neither in trumps: the elder", "7C 8C 9C TD QD AD TH QH AH", "7D 8D 9D TC QC AC JS KS JH",
         kSuitSpades, 0, 0, 20, {L"Klaas has 3 cards to the Nine in Diamonds"}},
        {"the better seat scores every run it holds", "7C 8C 9C TC JC 7D 8D 9D AS", "QH KH AH 8S 9S TS JD QD AD",
         kSuitHearts, 1, 70, 0,
         {L"Card Shark has 5 cards to the Jack in Clubs", L"Card Shark has 3 cards to the Nine in Diamonds"}},
        {"no run of three: nothing", "7C 9C JC KC 7D 9D JD KD AS", "8C TC QC AC 8D TD QD AD KS", kSuitHearts, 1, 0, 0,
         {}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0, true);
        t->StartOnlineGame(3, true);
        TestJass& g = *t;
        std::map<std::string, Card*> cards = CardsByName(g);
        for (unsigned seat = 0; seat < 2; ++seat) {
            // With a null argument RemoveCard hands out cards until the hand is empty. All of them
            // go back to the stock first, since a case may give any card to either seat.
            while (Card* card = g.Seat(seat).RemoveCard(nullptr))
                g.Stock().AddCard(card);
        }
        for (unsigned seat = 0; seat < 2; ++seat) {
            for (const std::string& name : SplitNames(seat == 0 ? c.seat0 : c.seat1)) {
                Card* card = cards.at(name);
                g.Stock().RemoveCard(card);
                // A wanted card may be the turned one and not in the stock. Left in that pile, it
                // would be in two places once the seat has it.
                if (g.trumpHand->FindCardById(card->id) == card)
                    g.trumpHand->RemoveCard(card);
                g.Seat(seat).AddCard(card);
            }
        }
        // The elder is the seat after the dealer, so dealer 1 makes seat 0 the elder and dealer 0
        // makes it seat 1. This decides only between runs that are otherwise equal.
        g.DEALER = c.dealer;
        g.makeSuit = c.trumps;
        // Whatever starting the game showed is dropped, so the list holds only what ScoreSequences
        // announces.
        t.messages.clear();
        g.ScoreSequences();
        CHECK(g.Seat(0).tricks == c.points0);
        CHECK(g.Seat(1).tricks == c.points1);
        CHECK(t.messages == c.messages);
    }
}

TEST_CASE("The best run of a hand: length, suit and one above its top card")
{
    struct Case {
        const char* hand;
        unsigned length;
        std::uint32_t top;
        std::uint32_t suit;
    };
    // The top is stored as one above the run's highest card: a run to the king (13) gives 14, one
    // to the ace gives 15. Five spades beat four clubs by length. With no two neighbours in the
    // hand the length is 1 and the highest card stands for the run, here the ace of spades with
    // 15.
    const Case cases[] = {
        {"7C 8C 9C JD QD KD AH 7S 9S", 3, 14, kSuitDiamonds},
        {"QD KD AD QH KH AH 7S 9S 7C", 3, 15, kSuitHearts}, // of two to the ace, the later suit
        {"7C 8C 9C TC 8S 9S TS JS QS", 5, 13, kSuitSpades},
        {"7C 9C JC KC 7D 9D JD KD AS", 1, 15, kSuitSpades},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.hand));
        TestJass g;
        std::map<std::string, Card*> cards = CardsByName(g);
        g.Stock().Clear();
        for (const std::string& name : SplitNames(c.hand)) {
            g.Stock().RemoveCard(cards.at(name));
            g.Seat(0).AddCard(cards.at(name));
        }
        g.EvaluateSequences(0, false);
        CHECK(g.sequence[0] == c.length);
        CHECK(g.seqTop[0] == c.top);
        CHECK(g.seqSuit[0] == c.suit);
    }
}

TEST_CASE("Play: legality, bella on the second of king and queen, the last trick's ten")
{
    // Seat 0 elder, trumps hearts by a named suit (no dix).
    Arranged a("KH QH JC 7D 8D 9D", "JH 9H AC TC 8S 9S", "AS", "TH AH 7C 8C 9C TS AD");
    TestJass& g = *a;
    Bid(g, 0, kJassPass);
    Bid(g, 1, kJassPass);
    Bid(g, 0, kSuitHearts);
    REQUIRE(g.STATUS == kStatePlaying);
    REQUIRE(g.maker == 0);
    std::map<std::string, Card*> cards = CardsByName(g);
    // Seat 0: KH QH TH JC 7D 8D 9D ... ; seat 1: JH 9H AH AC TC 8S 9S ...
    auto play = [&](unsigned seat, const char* name) {
        Card* card = cards.at(name);
        REQUIRE(g.TURN == seat);
        REQUIRE(g.IsLegalPlay(seat, *card));
        g.SubmitPlay(seat, card, false);
        g.Tick();
        TickWhile(g, [&] { return g.STATUS == kStateTrickComplete; });
    };
    SUBCASE("the legality table on a trump lead and a plain lead")
    {
        play(0, "KH");
        // A trump lead: overtrump when able.
        CHECK(g.IsLegalPlay(1, *cards.at("JH")));
        // The nine of trumps ranks 13 and the jack 14, both above the led king with 10, so either
        // one overtrumps.
        CHECK(g.IsLegalPlay(1, *cards.at("9H")));
        CHECK_FALSE(g.IsLegalPlay(1, *cards.at("AC")));
        play(1, "9H");
        // Seat 1 leads a plain suit; seat 0 follows if he can.
        play(1, "AC");
        CHECK(g.IsLegalPlay(0, *cards.at("JC")));
        CHECK_FALSE(g.IsLegalPlay(0, *cards.at("QH")));
        CHECK_FALSE(g.IsLegalPlay(0, *cards.at("7D")));
    }
    SUBCASE("bella when the second of king and queen goes, twenty once")
    {
        play(0, "KH");
        // The first of the pair only counts up; the points and the message wait for the second.
        CHECK(g.bella[0] == 1);
        play(1, "JH");
        a.t.messages.clear();
        // Taken after the first trick, so that the comparison below covers only what the next two
        // tricks and bella bring.
        const std::uint32_t before = g.Seat(0).tricks;
        // Seat 1 won and leads; seat 0 must follow clubs when he can.
        play(1, "AC");
        play(0, "JC");
        play(1, "8S");
        // Void in spades, seat 0 must trump.
        CHECK_FALSE(g.IsLegalPlay(0, *cards.at("7D")));
        play(0, "QH");
        CHECK(g.bella[0] == 2);
        // At least and not exactly twenty, because the tricks' own card points go into the same
        // count.
        CHECK(g.Seat(0).tricks >= before + 20);
        CHECK(std::find(a.t.messages.begin(), a.t.messages.end(), L"Card Shark scored BELLA") != a.t.messages.end());
    }
    SUBCASE("the last trick's ten, and every point of the deal counted")
    {
        for (int i = 0; i < 2000; ++i) {
            // Nine cards a seat make nine tricks. With 16 cards taken, eight tricks are away and
            // the ninth lies on view, still uncounted.
            if (g.STATUS == kStateTrickComplete && g.taken->Count() == 16)
                break;
            // Both seats are people here, so nobody moves unasked. A seat that already has a move
            // queued is left alone, or it would get a second one.
            if (g.STATUS == kStatePlaying && g.GetSeat(g.TURN)->MoveCount() == 0)
                g.ComputerPlay(g.TURN);
            g.Tick();
        }
        REQUIRE(g.STATUS == kStateTrickComplete);
        // These are read before the next tick, since that tick gathers the trick and adds its
        // points.
        const std::int32_t onTable = g.trickPoints;
        const unsigned winner = g.tracker.winnerSeat;
        const std::uint32_t before = g.Seat(winner).tricks;
        // With the pause cut to zero the very next tick closes the trick, so the change in points
        // comes from that one step.
        g.DELAY = 0;
        g.Tick();
        CHECK(g.STATUS == kStateHandOver);
        CHECK(g.Seat(winner).tricks == before + static_cast<std::uint32_t>(onTable) + 10);
        // Eighteen of the 32 cards are played; the stock and the turned cards count nothing.
        std::uint32_t cardPoints = 0;
        for (const HandEntry& entry : g.taken->Entries())
            cardPoints += static_cast<std::uint32_t>(entry.card->points);
        // Besides the cards and the last trick's 10 there are always 20 for bella here, as seat 0
        // holds both king and queen and plays out his whole hand, and whatever the runs brought.
        CHECK(g.Seat(0).tricks + g.Seat(1).tricks == cardPoints + 10u + 20u + static_cast<std::uint32_t>(g.runs));
    }
}

TEST_CASE("Legality table")
{
    struct Case {
        const char* name;
        const char* lead;
        const char* hand;
        const char* card;
        bool legal;
    };
    // Trumps are hearts.
    const Case cases[] = {
        {"trump lead, a higher trump", "AH", "9H 7C 8C", "9H", true},
        {"trump lead, a lower trump while holding a higher", "AH", "9H 7H 8C", "7H", false},
        {"trump lead, a lower trump without a higher", "9H", "AH 7H 8C", "7H", true},
        {"trump lead, a plain card while holding a trump", "9H", "7H 8C", "8C", false},
        {"trump lead, a plain card without trumps", "9H", "7C 8C", "8C", true},
        {"plain lead, following", "AC", "7C 7H 8D", "7C", true},
        {"plain lead, trumping while holding the suit", "AC", "7C 7H 8D", "7H", false},
        {"plain lead, void: must trump", "AC", "7H 8D", "8D", false},
        {"plain lead, void: trumping", "AC", "7H 8D", "7H", true},
        {"plain lead, void and no trumps: a third suit", "AC", "8D 9S", "8D", true},
        {"the seat's last card", "AH", "7C", "7C", true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        TestJass g;
        // The stock's Clear gives every card its printed face back: first.
        g.Stock().Clear();
        // The trump suit is needed in three places: the game's field, the cards' ranks and the
        // trick memory. Setting only some of them would judge the case by mixed orders.
        g.makeSuit = kSuitHearts;
        g.SetPlayOrder(kSuitHearts);
        g.tracker.SetTrump(kSuitHearts);
        std::map<std::string, Card*> cards = CardsByName(g);
        Card* lead = cards.at(c.lead);
        g.Stock().RemoveCard(lead);
        g.Seat(1).AddCard(lead);
        // Recording the card as played by seat 1 is what makes it the lead that seat 0 has to
        // answer; no real game is started for this.
        g.tracker.RecordPlay(lead, 1);
        g.Seat(1).RemoveCard(lead);
        for (const std::string& name : SplitNames(c.hand)) {
            g.Stock().RemoveCard(cards.at(name));
            g.Seat(0).AddCard(cards.at(name));
        }
        CHECK(g.IsLegalPlay(0, *cards.at(c.card)) == c.legal);
    }
}

TEST_CASE("The computer's bids: the take check, Schmeiss answered, the draw")
{
    SUBCASE("jack and nine of the turned suit with t above 40 take")
    {
        Arranged a("JH 9H AC TC AD 7S", "7C 8C 9C 7D 8D 9D", "8H");
        TestJass& g = *a;
        // The same hand is good enough in hearts, where it has the jack and nine, and not in
        // clubs, where it has only ace and ten.
        CHECK(g.TakeCheck(0, kSuitHearts));
        CHECK_FALSE(g.TakeCheck(0, kSuitClubs));
        // ComputerBid only queues the bid; the tick after it applies the bid and sets the maker
        // and the last bid.
        g.ComputerBid(0);
        g.Tick();
        CHECK(g.maker == 0);
        CHECK(g.lastBid == kJassTake);
    }
    SUBCASE("a weak hand passes")
    {
        Arranged a("7C 8C 7D 8D 7S 8S", "9C TC 9D TD 9S TS", "8H");
        TestJass& g = *a;
        g.ComputerBid(0);
        g.Tick();
        CHECK(g.lastBid == kJassPass);
    }
    SUBCASE("answering Schmeiss: denied from 35 of the turned suit with runs")
    {
        struct Case {
            const char* hand;
            std::uint32_t answer;
        };
        // JH 9H = 34: accepted; with the ace 45: denied; JH 9H and a run of
        // three (+10) = 44: denied; AH TH KH = 25 and a run of three: 35, denied.
        const Case cases[] = {
            {"JH 9H 7C 8D 7S 9S", kJassAcceptSchmeiss},
            {"AH TH KH 7C 8C 9C", kJassDenySchmeiss},
            {"JH 9H AH 8D 7S 9S", kJassDenySchmeiss},
            {"JH 9H 7C 8C 9C 7S", kJassDenySchmeiss},
        };
        for (const Case& c : cases) {
            CAPTURE(std::string(c.hand));
            Arranged a("TC TD AD KD QD JD", c.hand, "8H");
            TestJass& g = *a;
            Bid(g, 0, kJassSchmeiss);
            g.ComputerBid(1);
            REQUIRE(g.Seat(1).MoveCount() == 1);
            MoveRecord record;
            // The answer is read from the queue before any tick applies it, so the decision itself
            // is tested and not its effect. Copying the bytes into a record avoids relying on how
            // the queue aligns them.
            std::memcpy(&record, g.Seat(1).FrontMove(), sizeof(record));
            CHECK(record.bid == c.answer);
        }
    }
    SUBCASE("the bonus beyond the turned suit's points: the bound wraps, Schmeiss almost always")
    {
        int schmeiss = 0;
        for (unsigned seed = 0; seed < 20; ++seed) {
            Arranged a("AC TC AD TD AS TS", "7C 8C 9C 7D 8D 9D", "8H");
            TestJass& g = *a;
            // Each turn deals the same arranged hands, so the generator's seed is the only thing
            // that changes the draw.
            g.SeedRandom(seed + 1);
            g.ComputerBid(0);
            g.Tick();
            schmeiss += g.lastBid == kJassSchmeiss;
            CHECK((g.lastBid == kJassSchmeiss || g.lastBid == kJassPass));
        }
        // The choice is drawn at random, so two other results in twenty are allowed; each of those
        // must be a pass, as checked in the loop.
        CHECK(schmeiss >= 18);
    }
    SUBCASE("the second round names the best suit when strong enough")
    {
        // Spades are the strong suit only once they are trumps: by the turned hearts the jack of
        // spades counts 2 and its nine 0, where as trumps they would count 20 and 14.
        Arranged a("JS 9S AS TS AC 7D", "7C 8C 9C 7H 8D 9D", "8H");
        TestJass& g = *a;
        Bid(g, 0, kJassPass);
        Bid(g, 1, kJassPass);
        // The points go by the turned suit as trumps while bidding.
        g.ComputerBid(0);
        g.Tick();
        CHECK(g.maker == 0);
        CHECK(g.makeSuit == kSuitSpades);
    }
}

TEST_CASE("The computer following: the richest non-trump winner in a rich trick, else the cheapest")
{
    struct Case {
        const char* lead;
        const char* hand;
        const char* expected;
    };
    // Trumps are hearts; seat 1 led.
    const Case cases[] = {
        {"KC", "7C TC AC", "AC"}, // 4 points in the trick: the ace (11) over the ten (10)
        {"8C", "AC TC", "TC"},    // no points: the cheaper winner
        {"AC", "TC QC 7C", "7C"}, // nothing wins: the cheapest
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.hand));
        TestJass g;
        g.Stock().Clear();
        g.makeSuit = kSuitHearts;
        g.SetCardPoints(kSuitHearts);
        g.SetPlayOrder(kSuitHearts);
        g.tracker.SetTrump(kSuitHearts);
        std::map<std::string, Card*> cards = CardsByName(g);
        Card* lead = cards.at(c.lead);
        g.Stock().RemoveCard(lead);
        g.tracker.RecordPlay(lead, 1);
        // The points on the table are a field of the game and not of the trick memory, so
        // recording the lead does not fill them in. Left at zero, the first row would look like a
        // poor trick.
        g.trickPoints = lead->points;
        for (const std::string& name : SplitNames(c.hand)) {
            g.Stock().RemoveCard(cards.at(name));
            g.Seat(0).AddCard(cards.at(name));
        }
        // ChooseCard only picks the card and plays nothing, so the hand and the trick stay as they
        // were set up.
        CHECK(BaseName(g.ChooseCard(0)) == c.expected);
    }
}

TEST_CASE("The card order set for play leaves the trick memory's counts as they were")
{
    Arranged a("JH 9H AC TC AD 7S", "7C 8C 9C 7D 8D 9D", "8H");
    TestJass& g = *a;
    Bid(g, 0, kJassPass);
    Bid(g, 1, kJassPass);
    std::uint32_t before[PlayTracker::kSuits][PlayTracker::kRanks];
    // The counts are kept by suit and rank, while the last bid changes the cards' ranks to the
    // trump order. A copy from before that bid shows whether the change got into the counts.
    std::memcpy(before, g.tracker.unseen, sizeof(before));
    Bid(g, 0, kSuitHearts);
    REQUIRE(g.STATUS == kStatePlaying);
    CHECK(std::memcmp(before, g.tracker.unseen, sizeof(before)) == 0);
}

TEST_CASE("Whole games, the user at either seat; the same seed plays the same game")
{
    const GameResult first = PlayWholeGame(1234, 0);
    const GameResult again = PlayWholeGame(1234, 0);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
    CHECK(first.messages == again.messages);
    const GameResult other = PlayWholeGame(77, 1);
    // A second seed must give another game; otherwise the equalities above would also hold if the
    // seed had no effect at all.
    CHECK(other.played != first.played);
}

TEST_CASE("A game saved at the risky points ends as the uninterrupted game does")
{
    // The point is a condition on the game's state and not a fixed tick, except in the last case.
    // It has to depend on the game alone, so that two equal games stop at the same tick.
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        std::function<bool(TestJass&)> at;
    };
    // Six cards taken and one on the table mean three finished tricks and a fourth begun. The tick
    // in the last case is 150 + 2024 % 700 = 150 + 624 = 774, and it stays 774 even if the search
    // below moves on to a later seed.
    const Case cases[] = {
        {"Schmeiss pending", 1, 0, [](TestJass& g) { return g.schmeiss && g.STATUS == kStateBidding; }},
        {"between the two rounds", 1, 1,
         [](TestJass& g) { return g.STATUS == kStateBidding && g.bidRound == kJassSecondRound; }},
        {"the bidding over, the pause running", 1, 0,
         [](TestJass& g) { return g.STATUS == kStateBidsMade && g.maker < 2 && g.DELAY > 0; }},
        {"mid-trick", 5, 1,
         [](TestJass& g) { return g.GAME == 3 && g.taken->Count() == 6 && g.tracker.playedCount == 1; }},
        {"a trick on view", 9, 0, [](TestJass& g) { return g.GAME == 5 && g.STATUS == kStateTrickComplete; }},
        {"the dix awaited", 1, 0, [](TestJass& g) { return g.GetBidRound() == kJassDixRound; }},
        {"a tick the seed chooses", 2024, 1, [](TestJass& g) { return g.ticks == 150 + 2024 % 700; }},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        // A seed that reaches the point.
        unsigned seed = c.seed;
        // The search goes up from the case's seed to the first game that reaches the point within
        // 3000 ticks. The bound of 60 seeds turns a point that is never reached into a failure and
        // not an endless loop.
        for (;; ++seed) {
            REQUIRE(seed < c.seed + 60);
            Table probe(c.position);
            GameDriver d(*probe, TestJass::PileList(), &answers);
            // The probe uses the same policy and position as the two games below, so a seed that
            // reaches the point here reaches it there too.
            d.SetLocalPolicy(DixAskedElseComputer);
            probe->StartOnlineGame(seed, true);
            if (d.RunUntil([&](CardGame& g) { return c.at(static_cast<TestJass&>(g)); }, 3000))
                break;
        }
        Table saved(c.position);
        Table straight(c.position);
        GameDriver savedDriver(*saved, TestJass::PileList(), &answers);
        GameDriver straightDriver(*straight, TestJass::PileList(), &answers);
        for (GameDriver* driver : {&savedDriver, &straightDriver}) {
            driver->SetCheck(Rules());
            driver->SetLocalPolicy(DixAskedElseComputer);
        }
        saved->StartOnlineGame(seed, true);
        straight->StartOnlineGame(seed, true);
        auto at = [&c](CardGame& game) { return c.at(static_cast<TestJass&>(game)); };
        REQUIRE_MESSAGE(savedDriver.RunUntil(at, kGameTicks), savedDriver.Report());
        REQUIRE_MESSAGE(straightDriver.RunUntil(at, kGameTicks), straightDriver.Report());
        // Both games have to stand at the same point before one is saved. If they already
        // differed, a difference at the end would say nothing about saving.
        REQUIRE(Details(*saved) == Details(*straight));
        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        const std::wstring path = saved.folder / L"KlabberjassSave.xml";
        CHECK(Exists(path));

        // The old game is gone before the new one is built on the same table, so the resumed game
        // can take its state only from the file.
        saved.game.reset();
        saved.game = std::make_unique<TestJass>(saved.table);
        TestJass& resumed = *saved.game;
        saved.SetUp(resumed, c.position, false);
        GameDriver resumedDriver(resumed, TestJass::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        resumedDriver.SetLocalPolicy(DixAskedElseComputer);
        saved.messages.clear();
        resumed.RestoreGame();
        // Silence means that the restore succeeded, as a failed one shows a message. The file is
        // used up by it, so the same game cannot be resumed twice.
        CHECK(saved.messages.empty());
        CHECK_FALSE(Exists(path));
        CHECK(Details(resumed) == before);
        CHECK(resumed.GetPosition() == c.position);
        // The other seat's cards must still show their backs after the restore, or the user would
        // see the opponent's hand.
        CHECK(resumed.Seat(1 - c.position).force == kForceBacks);
        // The rules are checked on the restored state itself, before a tick could cover up
        // something wrong in it.
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // The generator is not saved: the same numbers from here on on both.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // The uninterrupted game has a past that the resumed one does not list, so only what it
        // adds from here on is compared with the resumed game's full lists.
        const std::size_t playedBefore = straight->played.size();
        const std::size_t messagesBefore = straight.messages.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        // The idle state is enough here, because the resumed game has just been shown to be in the
        // middle of a deal.
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(std::vector<std::wstring>(straight.messages.begin() + static_cast<std::ptrdiff_t>(messagesBefore),
                                        straight.messages.end()) == saved.messages);
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
        CheckDeals(*straight);
    }
}

TEST_CASE("A saved game the rules cannot reach fails the restore and leaves a reset table")
{
    // A saved game in play, its JASS element's text changed.
    Table source;
    AutoAnswer answers;
    GameDriver driver(*source, TestJass::PileList(), &answers);
    driver.SetLocalPolicy(DixAskedElseComputer);
    source->StartOnlineGame(4321, true);
    // Stops with two tricks taken and one card lying on the table, so the saved text has a maker,
    // a trump suit and trick points that a change can contradict.
    REQUIRE(driver.RunUntil([](CardGame& g) {
        auto& j = static_cast<TestJass&>(g);
        return j.STATUS == kStatePlaying && j.tracker.playedCount == 1 && j.taken->Count() == 4;
    }, kGameTicks));
    const std::wstring good = SavedText(*source);
    auto plant = [](const std::wstring& path, const std::wstring& text) {
        WriteSaved(path, text);
    };

    struct Case {
        const char* name;
        std::wstring from, to;
    };
    auto tag = [](const wchar_t* name, const std::wstring& value) {
        return L"<" + std::wstring(name) + L">" + value + L"</" + name + L">";
    };
    // Returns the first element of that name with its tags, or the short form <NAME/> when it
    // holds nothing. In <MAKER>1</MAKER> the closing tag begins at 8, and 8 + 5 + 3 = 16 is the
    // element's whole length. The search includes the closing bracket, so BID does not match
    // BIDROUND.
    auto valueOf = [&](const wchar_t* name) {
        const std::wstring open = L"<" + std::wstring(name) + L">";
        const std::size_t at = good.find(open);
        if (at == std::wstring::npos)
            return std::wstring(L"<") + name + L"/>";
        const std::size_t end = good.find(L"</", at);
        return good.substr(at, end + std::wcslen(name) + 3 - at);
    };
    // Some values are outside their range; others are valid alone but contradict the rest of the
    // saved state. The changed trump suit is one of the latter: adding one modulo four always
    // gives another real suit.
    const Case cases[] = {
        {"a maker beyond the seats", valueOf(L"MAKER"), tag(L"MAKER", L"5")},
        {"a bidding round that does not exist", valueOf(L"BIDROUND"), tag(L"BIDROUND", L"9")},
        {"a bid code that does not exist", valueOf(L"BID"), tag(L"BID", L"40")},
        {"the trump suit changed", valueOf(L"MAKESUIT"),
         tag(L"MAKESUIT", std::to_wstring((source->makeSuit + 1) % 4))},
        {"Schmeiss pending in play", valueOf(L"SCHMEISS"), tag(L"SCHMEISS", L"1")},
        {"the trick's points changed", valueOf(L"TRICKPOINTS"), tag(L"TRICKPOINTS", L"99")},
        {"bella three times", valueOf(L"BELLA"), tag(L"BELLA", L"3")},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const std::size_t at = good.find(c.from);
        // Without this, a name that is missing from the file would leave nothing to replace, and
        // the case would not test its change.
        REQUIRE(at != std::wstring::npos);
        std::wstring text = good;
        text.replace(at, c.from.size(), c.to);
        Table t;
        plant(t.folder / L"KlabberjassSave.xml", text);
        t->RestoreGame();
        CHECK(t->STATUS == kStateIdle);
        CHECK(t.messages == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
        // The refused file is kept under another name, so it is not lost and is not taken for a
        // saved game the next time.
        CHECK(Exists(t.folder / L"KlabberjassSave.bad"));
    }
    // The unchanged text restores.
    Table t;
    // Restoring the unchanged text proves that the refusals above come from the planted values and
    // not from the way the file is written.
    plant(t.folder / L"KlabberjassSave.xml", good);
    t->RestoreGame();
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t.messages.empty());
}

TEST_CASE("Refused records: a bid out of turn or out of the round, dropped here, out of step when received")
{
    struct Case {
        const char* name;
        bool received;
        std::uint32_t bid;
    };
    // The last row is the counterpart to the others: a legal bid over the same path has to be
    // accepted, so the refusals are not simply a refusal of everything.
    const Case cases[] = {
        {"I Accept Schmeiss without a Schmeiss, made here", false, kJassAcceptSchmeiss},
        {"I Accept Schmeiss without a Schmeiss, received", true, kJassAcceptSchmeiss},
        {"a suit named in the first round, received", true, 1},
        {"a dix answer while bidding, received", true, kJassExchangeDix},
        {"I Pass, received", true, kJassPass},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        FakeConnection link;
        Table t(0, true);
        t->SetConnection(&link);
        t->StartOnlineGame(21, true);
        TestJass& g = *t;
        // Received bids come from seat 1 and bids made here from seat 0, so that seat has to be on
        // turn; only then is it the bid itself that gets refused.
        const unsigned seat = c.received ? 1 : 0;
        if (g.TURN != seat) {
            // The elder passes first.
            g.SubmitBid(g.TURN, kJassPass, false);
            g.Tick();
        }
        REQUIRE(g.TURN == seat);
        const unsigned deal = g.GAME;
        if (c.received) {
            MoveRecord record{};
            record.bid = c.bid;
            record.seat = 1;
            record.kind = kMoveBid;
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            // The record goes in as the bytes of a move message, so it passes through the same
            // handling as one from the other program.
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            g.SubmitBid(0, c.bid, true);
        }
        // Only the pass is legal at this point. An illegal bid made here is just dropped, while a
        // received one shows that the two programs no longer agree, and the table is given up.
        const bool refused = c.bid != kJassPass;
        const bool outOfStep = refused && c.received;
        g.Tick();
        // The next tick resets a table out of step (any other would ask the user).
        if (outOfStep)
            g.Tick();
        CHECK((g.STATUS == kStateIdle) == outOfStep);
        if (!outOfStep) {
            CHECK(g.GAME == deal);
            CHECK(g.maker == 2);
        }
        // A dropped bid must leave no trace: nothing in the queue, and the turn still with the
        // user, who can bid again.
        if (refused && !c.received) {
            CHECK(g.Seat(0).MoveCount() == 0);
            CHECK(g.TURN == 0);
        }
    }
}

TEST_CASE("Two programs at one table stay in lockstep through the dix held by each and thrown-in hands")
{
    // A seed whose bidding the host opens (the guest deals between two
    // ticks, and its first state a driver sees is after its own), in which
    // the host's user holds the dix before the guest's does. Alone, with the
    // computer for the guest, the game is the twins' game up to the guest's
    // first dix, which his user keeps where the computer exchanges.
    const std::wstring ask = L"Do you want to exchange the dix?";
    unsigned seed = 31;
    for (;; ++seed) {
        REQUIRE(seed < 200);
        Table probe(0);
        GameDriver d(*probe, TestJass::PileList());
        d.SetLocalPolicy(DixAskedElseComputer);
        probe->StartOnlineGame(seed, true);
        // With the turn at seat 1 the guest would open the bidding, so the seed is passed over
        // before a whole game is spent on it.
        if (probe->TURN != 0)
            continue;
        REQUIRE(d.RunUntil(Finished, kGameTicks));
        const auto& m = probe.messages;
        const auto host = std::find(m.begin(), m.end(), ask);
        const auto guest = std::find(m.begin(), m.end(), std::wstring(L"Klaas exchanges the dix."));
        // The host's question must come before the guest's exchange, and both must occur. If the
        // host was never asked, his position is the end of the list and cannot be the smaller one.
        if (host < guest && guest != m.end())
            break;
    }
    CAPTURE(seed);
    Table host(0, true);
    Table guest(1, true);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    // Each program treats the other's seat as a person, so neither lets its own computer player
    // bid or play for it.
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    AutoAnswer answers;
    GameDriver a(*host, TestJass::PileList(), &answers);
    GameDriver b(*guest, TestJass::PileList(), &answers);
    a.SetCheck(Rules());
    b.SetCheck(Rules());
    a.SetLocalPolicy(DixAskedElseComputer);
    b.SetLocalPolicy(DixAskedElseComputer);
    // The seat named here is played by the other program; its moves arrive over the link and are
    // not to be made by this driver's policy.
    a.SetMirroredSeats({1});
    b.SetMirroredSeats({0});
    TwinDriver twin(a, hostLink, b, guestLink);
    // Each user answers the dix his own way: the host exchanges, the guest keeps it.
    guest.answerYes = false;
    host->StartOnlineGame(seed, true);
    guest->StartOnlineGame(seed, false);
    auto done = [](CardGame& h, CardGame& g) { return Finished(h) && Finished(g); };
    REQUIRE_MESSAGE(twin.RunUntil(done, 2 * kGameTicks), twin.Report());
    CHECK(host->played == guest->played);
    for (unsigned seat = 0; seat < 2; ++seat)
        CHECK(host->Seat(seat).score == guest->Seat(seat).score);
    CheckDeals(*host);
    // Each program asked its own user only.
    CHECK(std::count(host.messages.begin(), host.messages.end(), ask) > 0);
    CHECK(std::count(guest.messages.begin(), guest.messages.end(), ask) > 0);
    // A deal without a maker was thrown in. At least one is required, or the lockstep through such
    // hands would not have been tested at all.
    CHECK(std::any_of(host->deals.begin(), host->deals.end(), [](const TestJass::Deal& d) { return d.maker >= 2; }));
    // Each answer went to the table as a move of its own.
    auto dixMoves = [](const FakeConnection& link) {
        // Counts the sent moves that are dix answers. Type and size are checked before the copy,
        // since a frame of another kind need not hold a whole record.
        return std::count_if(link.Sent().begin(), link.Sent().end(), [](const FakeConnection::Frame& f) {
            MoveRecord record{};
            if (f.header.type != kMsgMove || f.payload.size() != sizeof(record))
                return false;
            std::memcpy(&record, f.payload.data(), sizeof(record));
            return record.kind == kMoveBid && record.bid >= kJassExchangeDix;
        });
    };
    // Every question must have sent exactly one answer: fewer would leave the other program
    // waiting, and more would put a second move into its queue.
    CHECK(dixMoves(hostLink) == std::count(host.messages.begin(), host.messages.end(), ask));
    CHECK(dixMoves(guestLink) == std::count(guest.messages.begin(), guest.messages.end(), ask));
}
