// Bezique: the deal and carte blanche, the tricks of both phases, the draws
// and the last phase, the result with the Rubicon, the declarations and
// their checks, the computer player's choices, whole seeded games on the
// game harness with the rules checked after every tick, saved games, the
// restore's refusals, received records and two programs at one table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "BeziqueTable.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <set>
#include <sstream>

using namespace LwLibrary;
using namespace TestSupport;
using namespace BeziqueTest;

namespace {

// Upper limit of ticks for a run to its end. A game that hangs makes RunUntil return false, and
// the driver's report is printed, so the test does not loop for ever.
constexpr int kGameTicks = 8000;

// Idle alone is not enough: a table that falls out of step is idle too, as the received-record
// tests show. The count of ended games tells a finished game from a stopped one. The cast holds
// because each game handed to this predicate is a TestBezique.
bool Finished(CardGame& game)
{
    return static_cast<TestBezique&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// What one run leaves behind, copied out so that two runs can be compared after their tables are
// gone.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 2> scores{};
    std::size_t declarations = 0;
};

// Call this only after a whole game of one hand, once the result is settled. The counts follow
// from the deck: 128 cards at two per trick make 64 tricks, and the 18 cards dealt leave 110 in
// the stock.
void CheckWholeGame(TestBezique& g)
{
    CHECK(g.handsStarted == 1);
    CHECK(g.tricksThisHand == 64);
    REQUIRE(g.stockAfterTrick.size() == 64);
    for (std::size_t i = 0; i < 64; ++i) {
        // Both seats draw after a trick, so the stock falls by two: 108 after the first trick (i =
        // 0), 2 after the 54th and 0 after the 55th (i = 54). The last nine tricks are played with
        // no stock.
        const std::size_t expected = i < 55 ? 110 - 2 * (i + 1) : 0;
        CHECK(g.stockAfterTrick[i] == expected);
    }
    CHECK(g.played.size() == 128);
    const std::int32_t a = g.Seat(0).score;
    const std::int32_t b = g.Seat(1).score;
    // Settling leaves the loser at 0 and gives the winner the difference plus a bonus of 500 or
    // 1000, so a winner below 500 means that the bonus was missed. A tie keeps both scores, which
    // is why equal scores are not examined.
    if (a != b) {
        CHECK(std::min(a, b) == 0);
        CHECK(std::max(a, b) >= 500);
    }
}

// Plays one seeded game to its end with the rules checked along the way, then returns what
// happened. A null policy leaves the driver's own way of choosing the user's moves in place.
GameResult PlayWholeGame(unsigned seed, unsigned position, GameDriver::LocalPolicy policy = nullptr)
{
    Table t(position);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestBezique::PileList(), &answers);
    driver.SetCheck(Rules());
    if (policy)
        driver.SetLocalPolicy(policy);
    // The pile list must cover the full deck before the deal, or a card lost between piles later
    // could go unnoticed by the driver.
    REQUIRE(driver.AllCards().size() == 128);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    CheckWholeGame(*t);
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    result.declarations = t->declarations.size();
    for (unsigned seat = 0; seat < 2; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// Writes the state of a game as one string, so that two games can be compared with == and a
// mismatch prints readably. The stock is listed in its own order because that order decides the
// coming draws; hands, open cards and the taken pile are listed sorted, so their arrangement does
// not count.
std::string Details(TestBezique& g)
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " delay " << g.DELAY
        << " trump " << g.tracker.trumpSuit << " declarer " << g.whoCanDeclare << " stock ["
        << OrderedIds(g.Stock()) << "] taken [" << SortedIds(*g.taken) << "]";
    for (unsigned seat = 0; seat < 2; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << SortedIds(p) << "] open [" << SortedIds(*g.openHands[seat]) << "] trick ["
            << SortedIds(*g.tableHands[seat]) << "] score " << p.score << " tricks " << p.tricks << " bid " << p.bid
            << " moves " << p.MoveCount() << " blanche " << g.carteBlanche[seat];
        // The tags tell which combinations an open card has already served in. Two games with the
        // same cards but different tags would allow different declarations, so the tags belong in
        // the comparison.
        for (const HandEntry& e : g.openHands[seat]->Entries())
            out << " " << e.card->tag;
    }
    return out.str();
}

// Feeds a move in as a message from the other program, by way of DispatchFrame and not SubmitPlay
// or SubmitBid. That lets a test send a move the seat could not properly make. Fields not set here
// stay zero through the empty initializer.
void SendRecord(TestBezique& g, unsigned seat, std::uint8_t kind, std::uint32_t bid, std::uint32_t cardId)
{
    MoveRecord record{};
    record.kind = kind;
    record.bid = bid;
    record.cardId = cardId;
    record.faceUp = 1;
    record.seat = static_cast<std::uint8_t>(seat);
    std::vector<std::uint8_t> bytes(sizeof(record));
    // The frame's payload is a byte vector, so the record is copied into it byte for byte at its
    // exact size.
    std::memcpy(bytes.data(), &record, sizeof(record));
    DispatchFrame(g, kMsgMove, bytes);
}

} // namespace

TEST_CASE("The registry entry, the names, the texts and the deck of four packs")
{
    CHECK(std::wstring(Bezique::GetName()) == L"Bezique");
    CHECK(Bezique::GetIndex() == 1);
    TestBezique g;
    CHECK(std::wstring(g.GetDisplayName()) == L"Bezique");
    CHECK(g.GetRulesResourceId() == 10199);
    CHECK(g.GetPlayerCount() == 2);
    // Required and not merely checked, because the loop below reads stored cards up to index 127.
    REQUIRE(g.Stock().StoredCount() == 128);
    // Four passes of one pack each: the sevens, clubs to spades, up to the
    // aces; the ids as the store gives them, each its own.
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < 128; ++i) {
        const Card& card = *g.Stock().StoredCard(i);
        ids.insert(card.id);
        CHECK(card.baseSuit == (i % 4));
        // Within a pack of 32 the rank rises after every four cards: i = 0 to 3 gives 7, i = 4
        // gives 8, and i = 28 to 31 gives 14, the ace. At i = 32 the next pack starts again at 7.
        CHECK(card.baseRank == 7 + (i % 32) / 4);
    }
    // A set drops duplicates, so 128 entries prove that no two cards share an id, even cards with
    // the same face.
    CHECK(ids.size() == 128u);
    CHECK(std::wstring(g.app.GetResString(10135)) == L" scored 500 points for a Double Bezique.");
    CHECK(std::wstring(g.app.GetResString(10146)) == L"Do you declare carte blanche?");
}

TEST_CASE("A deal: nine cards each, trick ranks ace ten king queen jack, no trumps, no declaration yet")
{
    Table t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestBezique::PileList(), &answers);
    driver.SetCheck(Rules());
    t->StartOnlineGame(31, true);
    TestBezique& g = *t;
    // A seat that lays its hand open for carte blanche has its cards in the open hand, so the two
    // counts are added to reach nine.
    CHECK(g.Seat(0).Count() + g.openHands[0]->Count() == 9);
    CHECK(g.Seat(1).Count() + g.openHands[1]->Count() == 9);
    CHECK(g.Stock().Count() == 110);
    CHECK(g.STATUS == kStateBidding);
    CHECK(g.tracker.trumpSuit == kSuitNone);
    CHECK(g.whoCanDeclare == Bezique::kNobody);
    CHECK(t.table.Pane(2) == L"Trump: No Trump");
    // The store is indexed over all 128 cards although only 110 are still in the stock, so cards
    // already dealt are covered too.
    for (std::size_t i = 0; i < 128; ++i) {
        const Card& card = *g.Stock().StoredCard(i);
        CHECK(card.rank == Bezique::TrickRank(card.baseRank));
    }
    // Each suit keeps its ranks: the counts by trick rank are the deal's.
    for (std::uint32_t suit = 0; suit < 4; ++suit) {
        for (std::uint32_t rank = 7; rank <= 14; ++rank)
            CHECK(g.tracker.unseen[suit][rank] == 4u);
        // Eight ranks with four copies each make 32. Full counts at every rank from 7 to 14 also
        // show that the trick ranks are a plain reordering: no two faces share a rank and none is
        // left out.
        CHECK(g.tracker.CountUnseen(suit) == 32u);
    }
    REQUIRE_MESSAGE(driver.RunUntil([](CardGame& c) { return c.GetState() == kStatePlaying; }, 20), driver.Report());
    // The seat after the dealer leads to the first trick. With two seats the modulo wraps seat 1's
    // neighbour back to seat 0.
    CHECK(g.TURN == (g.DEALER + 1) % 2);
}

TEST_CASE("Carte blanche: 50 at once, the hand laid open, 50 for every plain card drawn until the first court card")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(5, true);
    // Seat 1 has carte blanche; its answer is applied as the tick would.
    Arrange(g, "7C 8C 9D TD AH 7S 8S 9H QC", "", "7D 8D 9C TC AC AS 7H 8H 9S", "", 100, kSuitNone, 0, Bezique::kNobody);
    // The arranged table is put back into the answering phase by hand, with seat 1 to answer
    // first.
    g.STATUS = kStateBidding;
    g.TURN = 1;
    g.DEALER = 0;
    // The flag left by the deal belongs to the dealt hand, which has just been replaced, so it is
    // set to match the nine plain cards seat 1 now holds.
    g.carteBlanche[1] = true;
    g.SubmitBid(1, kDeclareCarteBlanche, false);
    g.Tick();
    CHECK(g.carteBlanche[1]);
    CHECK(g.Seat(1).score == 50);
    CHECK(g.Seat(1).Count() == 0);
    CHECK(g.openHands[1]->Count() == 9);
    // Tag 0 means that the card has served in no combination. Being laid open for carte blanche
    // must not use a card up, or it could not count in a later declaration.
    for (const HandEntry& e : g.openHands[1]->Entries())
        CHECK(e.card->tag == 0u);
    CHECK(g.STATUS == kStateBidding); // seat 0 has not answered yet
    // A claim from a hand with a court card is refused.
    g.SubmitBid(0, kDeclareCarteBlanche, false);
    g.Tick();
    // Seat 0 holds the queen of clubs. Its claim scores nothing and the record is dropped from the
    // queue, yet the phase goes on, so the seat can still give a valid answer.
    CHECK(g.Seat(0).score == 0);
    CHECK(g.Seat(0).MoveCount() == 0);
    CHECK(g.STATUS == kStateBidding);
    g.SubmitBid(0, kDeclareNone, false);
    g.Tick();
    // Only now have both seats answered, and the phase can close.
    CHECK(g.STATUS == kStateBidsMade);

    // The draws: a seven, an ace, a ten score; the king ends it; the nine after it scores nothing.
    struct Draw {
        // The score is the running total after the draw, not the points of that draw; the flag
        // tells whether the next plain card would still score.
        const char* card;
        std::int32_t score;
        bool still;
    };
    // Starting from the 50 of the declaration, three plain draws make 100, 150 and 200. The king
    // adds nothing and clears the flag, so the total stays at 200 for the nine as well.
    const Draw draws[] = {{"7C", 100, true}, {"AD", 150, true}, {"TH", 200, true}, {"KS", 200, false}, {"9C", 200, false}};
    for (const Draw& d : draws) {
        CAPTURE(d.card);
        Card* card = Face(g.Stock(), d.card);
        // Face gives null when no such card is in the pile, so this is required before the card is
        // moved.
        REQUIRE(card);
        g.Stock().RemoveCard(card);
        g.Stock().AddCard(card); // to the top
        answers.TopUp();
        g.DrawFromStock(1);
        CHECK(g.Seat(1).score == d.score);
        CHECK(g.carteBlanche[1] == d.still);
        // A drawn card goes to the concealed hand, even though the rest of this seat's hand lies
        // open.
        CHECK(Face(g.Seat(1), d.card) != nullptr);
    }
}

TEST_CASE("Tricks: two like cards go to the leader; after the stock, follow suit without a duty to win; tens and aces score 10")
{
    // One trick per row: seat 0 leads, seat 1 follows. Stock 0 puts the table in the last phase,
    // where following suit is a duty and tens and aces count.
    struct Case {
        const char* name;
        std::size_t stock;
        const char* lead;
        const char* hand; // seat 1's, it follows
        const char* play;
        bool legal;
        unsigned winner;
        std::int32_t follower; // seat 1's points for its card
    };
    // The same ten of hearts wins with stock and without, but it scores 0 with 20 cards left and
    // 10 in the last phase. The ace of spades row loses the trick and still scores 10: the points
    // go to the seat that played the card, not to the winner.
    const Case cases[] = {
        {"like cards, stock left", 20, "9H", "9H KS", "9H", true, 0, 0},
        {"any card while the stock lasts", 20, "9H", "AH KS", "KS", true, 0, 0},
        {"a higher card of the suit", 20, "9H", "TH KS", "TH", true, 1, 0},
        {"last phase: the led suit held, another refused", 0, "9H", "7H KS", "KS", false, 0, 0},
        {"last phase: a low card of the led suit, no duty to win", 0, "9H", "7H AH", "7H", true, 0, 0},
        {"last phase: void, anything; an ace scores 10", 0, "9H", "AS KS", "AS", true, 0, 10},
        {"last phase: a ten wins and scores 10", 0, "9H", "TH 7C", "TH", true, 1, 10},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        TestBezique& g = *t;
        AutoAnswer answers;
        answers.TopUp();
        g.StartOnlineGame(3, true);
        answers.Forget();
        // The arguments are the concealed and open cards of seat 0, then those of seat 1, the
        // stock size, the trump suit, the seat to move and the seat that may declare. The extra
        // 8C, like the second card in each of seat 1's hands, keeps this from being the last
        // trick, whose 50 points would blur the follower's score.
        Arrange(g, std::string(c.lead) + " 8C", "", c.hand, "", c.stock, kSuitNone, 0, Bezique::kNobody);
        g.SubmitPlay(0, Face(g.Seat(0), c.lead), false);
        g.Tick();
        REQUIRE(g.tableHands[0]->Count() == 1);
        Card* card = Face(g.Seat(1), c.play);
        REQUIRE(card);
        // Legality is asked before anything is submitted. A refused card ends the row here, since
        // there would be no completed trick to examine.
        CHECK(g.IsLegalPlay(1, *card) == c.legal);
        if (!c.legal)
            continue;
        g.SubmitPlay(1, card, false);
        g.Tick();
        REQUIRE(g.STATUS == kStateTrickComplete);
        // Read while the trick is still on view, before the table is cleared for the next one.
        CHECK(g.tracker.winnerSeat == c.winner);
        CHECK(g.Seat(1).score == c.follower);
    }
}

TEST_CASE("The last trick's 50 counts before the result; the game bonus, the Rubicon and a tie")
{
    struct Case {
        std::int32_t user, other;
        std::int32_t userAfter, otherAfter;
        bool rubicon;
    };
    // The winner gets the difference plus 500, or plus 1000 when the loser is below 1000. So 1500
    // to 1200 gives 300 + 500 = 800, and 1500 to 999 gives 501 + 1000 = 1501. A loser at exactly
    // 1000 escapes the Rubicon: 2000 to 1000 gives 1500. A tie changes nothing, even with both
    // below 1000.
    const Case cases[] = {
        {1500, 1200, 800, 0, false},
        {1200, 1500, 0, 800, false},
        {1500, 999, 1501, 0, true},
        {2000, 1000, 1500, 0, false},
        {700, 700, 700, 700, false},
        {0, 60, 0, 1060, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.user);
        CAPTURE(c.other);
        Table t(0);
        TestBezique& g = *t;
        AutoAnswer answers;
        answers.TopUp();
        g.Seat(0).score = c.user;
        g.Seat(1).score = c.other;
        // Called directly on scores set by hand, with no deal or play, so the arithmetic is tested
        // alone.
        g.SettleResult();
        CHECK(g.Seat(0).score == c.userAfter);
        CHECK(g.Seat(1).score == c.otherAfter);
        const std::vector<std::wstring> texts = answers.Texts();
        CHECK(texts.size() == (c.rubicon ? 1u : 0u));
        // CHECK carries on after a failure, so the list is tested for being empty before its first
        // entry is read.
        if (c.rubicon && !texts.empty())
            CHECK(texts[0].find(L" suffered a Rubicon") != std::wstring::npos);
    }
    // The 50 of the last trick decides: 980 and 1000 before it, the user wins the last trick.
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(3, true);
    answers.Forget();
    // One card each and no stock, so this trick ends the hand.
    Arrange(g, "AH", "", "7H", "", 0, kSuitNone, 0, Bezique::kNobody);
    // The numbers are chosen so that the order of steps shows. Were the result settled before the
    // 50 is added, 990 would stand against 1000 and seat 1 would win, with a Rubicon on top.
    g.Seat(0).score = 980;
    g.Seat(1).score = 1000;
    g.SubmitPlay(0, Face(g.Seat(0), "AH"), false);
    g.Tick();
    g.SubmitPlay(1, Face(g.Seat(1), "7H"), false);
    g.Tick();
    // The completed trick stays on view for some ticks before it is gathered. The limit of 30
    // stops the loop if the state never changes.
    for (int i = 0; i < 30 && g.STATUS == kStateTrickComplete; ++i)
        g.Tick();
    // 980 + 10 for the ace + 50 = 1040 against 1000: the user wins 540.
    CHECK(g.Seat(0).score == 540);
    CHECK(g.Seat(1).score == 0);
    CHECK(g.STATUS == kStateHandOver);
}

TEST_CASE("Declarations: each code's check and score, trumps moving with every marriage")
{
    // One declaration by seat 0 per row. Four of a kind and the beziques need one record;
    // marriages and sequences need two, the kind and then the suit, which is why a row carries
    // both values.
    struct Case {
        const char* name;
        const char* hand;
        const char* open; // cards already open, with the tag below
        std::uint32_t openTag;
        std::uint32_t trump;
        std::uint32_t kind; // 0 for a single-record code
        std::uint32_t code;
        bool holds;
        std::int32_t points;
        std::uint32_t trumpAfter;
    };
    // A tag bars a card only from the combination it marks: a queen tagged 0x200 as married still
    // serves in four queens or a bezique. A marriage needs at least one partner that is not yet
    // married. Points depend on the trumps before the declaration, so hearts score 20 with no
    // trumps and 40 once hearts are trumps. A sequence scores 250 in trumps and 150 otherwise, and
    // leaves trumps as they are.
    const Case cases[] = {
        {"four aces", "AC AD AH AS 7C", "", 0, kSuitNone, 0, kDeclareAces, true, 100, kSuitNone},
        {"four kings", "KC KC KH KS 7C", "", 0, kSuitNone, 0, kDeclareKings, true, 80, kSuitNone},
        {"four queens", "QC QD QD QS 7C", "", 0, kSuitNone, 0, kDeclareQueens, true, 60, kSuitNone},
        {"four jacks", "JC JD JH JS 7C", "", 0, kSuitNone, 0, kDeclareJacks, true, 40, kSuitNone},
        {"three aces only", "AC AD AH 7C", "", 0, kSuitNone, 0, kDeclareAces, false, 0, kSuitNone},
        {"bezique", "QS JD 7C", "", 0, kSuitNone, 0, kDeclareBezique, true, 40, kSuitNone},
        {"double bezique", "QS JD QS JD", "", 0, kSuitNone, 0, kDeclareDoubleBezique, true, 500, kSuitNone},
        {"double bezique, one pair open and used, one new", "QS JD", "QS JD", 0xF0, kSuitNone, 0,
         kDeclareDoubleBezique, true, 500, kSuitNone},
        {"double bezique, both pairs used", "7C", "QS JD QS JD", 0xF0, kSuitNone, 0, kDeclareDoubleBezique, false, 0,
         kSuitNone},
        {"double bezique with one jack of diamonds", "QS QS JD 7C", "", 0, kSuitNone, 0, kDeclareDoubleBezique, false,
         0, kSuitNone},
        {"triple bezique", "QS JD QS JD QS JD", "", 0, kSuitNone, 0, kDeclareTripleBezique, true, 1500, kSuitNone},
        {"quadruple bezique", "QS JD QS JD QS JD QS JD", "", 0, kSuitNone, 0, kDeclareQuadrupleBezique, true, 4500,
         kSuitNone},
        {"the first marriage scores 20 and makes trumps", "KH QH 7C", "", 0, kSuitNone, kDeclareMarriage,
         kDeclareHearts, true, 20, kSuitHearts},
        {"a marriage in trumps scores 40", "KH QH 7C", "", 0, kSuitHearts, kDeclareMarriage, kDeclareHearts, true, 40,
         kSuitHearts},
        {"a marriage elsewhere scores 20 and moves trumps", "KC QC 7C", "", 0, kSuitHearts, kDeclareMarriage,
         kDeclareClubs, true, 20, kSuitClubs},
        {"a marriage of two married cards fails", "7C", "KH QH", 0x200, kSuitHearts, kDeclareMarriage, kDeclareHearts,
         false, 0, kSuitHearts},
        {"a new king for a married queen", "KH 7C", "QH KH", 0x200, kSuitHearts, kDeclareMarriage, kDeclareHearts, true,
         40, kSuitHearts},
        {"a sequence before any marriage scores 150", "AD TD KD QD JD", "", 0, kSuitNone, kDeclareSequence,
         kDeclareDiamonds, true, 150, kSuitNone},
        {"a sequence in trumps scores 250, trumps stay", "AD TD KD QD JD", "", 0, kSuitDiamonds, kDeclareSequence,
         kDeclareDiamonds, true, 250, kSuitDiamonds},
        {"a sequence without its ten", "AD KD QD JD 7C", "", 0, kSuitNone, kDeclareSequence, kDeclareDiamonds, false, 0,
         kSuitNone},
        {"married spades serve in four kings", "KC KD KH", "KS QS", 0x200, kSuitSpades, 0, kDeclareKings, true, 80,
         kSuitSpades},
        {"married spades serve in four queens", "QC QD QH", "KS QS", 0x200, kSuitSpades, 0, kDeclareQueens, true, 60,
         kSuitSpades},
        {"a married queen of spades serves in a bezique", "JD", "KS QS", 0x200, kSuitSpades, 0, kDeclareBezique, true,
         40, kSuitSpades},
        {"four kings already declared, none new", "7C", "KC KD KH KS", 0x2, kSuitNone, 0, kDeclareKings, false, 0,
         kSuitNone},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        TestBezique& g = *t;
        AutoAnswer answers;
        answers.TopUp();
        g.StartOnlineGame(3, true);
        answers.Forget();
        Arrange(g, c.hand, c.open, "7D 8D", "", 40, c.trump, 0, 0);
        // All open cards of a row get the same tag; the concealed ones are left as arranged.
        for (const HandEntry& e : g.openHands[0]->Entries())
            e.card->tag = c.openTag;
        const std::size_t openBefore = g.openHands[0]->Count();
        // The user's road tests first (the message on failure), then the records apply.
        const bool tested = c.kind ? g.DeclareInSuit(0, c.kind, c.code, true) : g.Declare(0, c.code, true);
        // With true as the last argument the call only tests. It shows one message when the
        // combination fails, and the checks below confirm that neither outcome touches the score
        // or the open hand.
        CHECK(tested == c.holds);
        CHECK(answers.Texts().size() == (c.holds ? 0u : 1u));
        CHECK(g.Seat(0).score == 0);
        CHECK(g.openHands[0]->Count() == openBefore);
        // The kind goes first because the suit record is read against it; a suit record with no
        // kind waiting is refused.
        if (c.kind)
            g.SubmitBid(0, c.kind, false);
        g.SubmitBid(0, c.code, false);
        answers.Forget();
        g.Tick();
        // A tick applies one record, so a declaration in two parts needs a second tick.
        if (c.kind)
            g.Tick();
        CHECK(g.Seat(0).score == c.points);
        CHECK(g.tracker.trumpSuit == c.trumpAfter);
        // This holds for the failing rows as well: a refused declaration leaves neither a record
        // in the queue nor a kind waiting in bid, so the seat is free to act again.
        CHECK(g.Seat(0).MoveCount() == 0);
        CHECK(g.Seat(0).bid == 0u);
        // The failure message belongs to the test made for the user. Applying a record that fails
        // stays silent.
        CHECK(answers.Texts().empty());
        // A successful declaration spends the right until another trick is won. In each holding
        // row at least one card comes from the concealed hand, so the open hand must grow.
        if (c.holds) {
            CHECK(g.whoCanDeclare == Bezique::kNobody);
            CHECK(g.openHands[0]->Count() > openBefore);
        }
        // No card stays marked as found.
        for (BaseHand* hand : {static_cast<BaseHand*>(&g.Seat(0)), static_cast<BaseHand*>(g.openHands[0].get())}) {
            for (const HandEntry& e : hand->Entries())
                CHECK_FALSE(e.card->raised);
        }
    }
}

TEST_CASE("Who may declare: not on the first trick, not after the lead, not once the stock is gone; None keeps the right")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(3, true);
    answers.Forget();
    // The deal: nobody may declare.
    CHECK(g.whoCanDeclare == Bezique::kNobody);

    // The winner leads: his right ends with the card.
    Arrange(g, "KH QH 7C", "", "7D 8D 9D", "", 40, kSuitNone, 0, 0);
    g.SubmitPlay(0, Face(g.Seat(0), "7C"), false);
    g.Tick();
    // Seat 0 held a marriage of hearts and led without declaring it. The lead alone ends the
    // right.
    CHECK(g.whoCanDeclare == Bezique::kNobody);
    CHECK(g.TURN == 1);
    // A declaration of seat 0 now is not its turn; one of seat 1 (which may not declare) is refused.
    g.SubmitBid(1, kDeclareMarriage, false);
    g.Tick();
    // The refused record is dropped, no kind is kept, and the turn stays with seat 1, which still
    // has to follow to the trick.
    CHECK(g.Seat(1).MoveCount() == 0);
    CHECK(g.Seat(1).bid == 0u);
    CHECK(g.TURN == 1);

    // A suit record with no kind before it is refused; so is a play between kind and suit.
    Arrange(g, "KH QH 7C", "", "7D 8D 9D", "", 40, kSuitNone, 0, 0);
    g.SubmitBid(0, kDeclareHearts, false);
    g.Tick();
    // Seat 0 holds both hearts, so the cards are not the reason for the refusal; the missing kind
    // is.
    CHECK(g.Seat(0).MoveCount() == 0);
    CHECK(g.Seat(0).score == 0);
    g.SubmitBid(0, kDeclareMarriage, false);
    g.Tick();
    // The accepted kind waits in bid until the suit arrives.
    CHECK(g.Seat(0).bid == kDeclareMarriage);
    g.SubmitPlay(0, Face(g.Seat(0), "7C"), false);
    g.Tick();
    // The play is thrown away and the card stays in hand, so a card can never slip in between the
    // two halves of a declaration.
    CHECK(g.tableHands[0]->Count() == 0);
    CHECK(g.Seat(0).MoveCount() == 0);

    // Once the stock is gone a right click offers nothing and no record applies.
    Arrange(g, "KH QH 7C", "", "7D 8D 9D", "", 0, kSuitNone, 0, 0);
    // The table was arranged with the right at seat 0, so it is taken away by hand, as it is once
    // no stock is left.
    g.whoCanDeclare = Bezique::kNobody;
    g.OnRightClick();
    // Unlike the case with stock left, further down, where a message explains the refusal, no
    // dialog of any sort appears here.
    CHECK(answers.AskedDialogs().empty());
    g.SubmitBid(0, kDeclareAces, false);
    g.Tick();
    CHECK(g.Seat(0).MoveCount() == 0);

    // The right click of a seat that did not win the last trick.
    Arrange(g, "KH QH 7C", "", "7D 8D 9D", "", 40, kSuitNone, 0, 1);
    answers.Forget();
    g.OnRightClick();
    REQUIRE(answers.Texts().size() == 1u);
    CHECK(answers.Texts()[0] == L"You did not win the last trick.");

    // "None" in the list: nothing queued, the right stays.
    Arrange(g, "KH QH 7C", "", "7D 8D 9D", "", 40, kSuitNone, 0, 0);
    answers.Forget();
    g.OnRightClick();
    // The list is shown and left on its default choice. Since nothing is queued and the right
    // survives, the user can open the list again before he leads.
    CHECK(answers.AskedDialogs().size() == 1u);
    CHECK(g.Seat(0).MoveCount() == 0);
    CHECK(g.whoCanDeclare == 0u);
}

TEST_CASE("A computer card laid open drops the tracker's marks and is not read as declared")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(3, true);
    // Seat 1 gets four jacks and the king and queen of spades, so two declarations can follow each
    // other and leave only the 7C concealed.
    Arrange(g, "7D 8D 9D", "", "KS QS JC JD JH JS 7C", "", 40, kSuitNone, 1, 1);
    // The tracker's evaluation flags on the concealed cards.
    g.tracker.EvaluateHand(g.Seat(1), kSuitNone, 0);
    // Turns on the low eight bits of every concealed card. The same bits serve as declaration
    // marks on open cards, 0x8 for the jacks among them, so any bit that survives the move would
    // make a fresh card look used.
    for (const HandEntry& e : g.Seat(1).Entries())
        e.card->tag |= 0xFF;
    // False as the last argument makes these calls carry the declarations out. The calls are made
    // straight on the game, so one seat can declare twice in a row without winning a trick
    // between.
    REQUIRE(g.DeclareFourOfAKind(1, 11, kDeclareJacks, false));
    REQUIRE(g.DeclareMarriage(1, kSuitSpades, false));
    // Compared for equality and not by mask, so that a leftover bit fails the test along with a
    // missing one.
    for (const HandEntry& e : g.openHands[1]->Entries())
        CHECK(e.card->tag == (e.card->baseRank == 11 ? 0x8u : 0x200u));
    // The queen and jack on the table, neither yet in a bezique: one to declare.
    CHECK(g.Seat(1).Count() == 1u);
    // Both cards of this bezique are already open. That is no obstacle, because their tags record
    // four jacks and a marriage, not a bezique.
    CHECK(g.DeclareBezique(1, 1, true));
    std::uint32_t bits = 0;
    CHECK((g.FindPossibleDeclarations(1, bits) & Bezique::kBeziqueBits) != 0u);
}

TEST_CASE("The computer: a seven before an eight, the ace last; the lead beaten with a declaration waiting; the queen of spades kept")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(3, true);
    answers.Forget();
    // Nothing to declare: the values fall from the seven to the ace.
    Arrange(g, "7D 8D 9D", "", "7C 8H 9S TC JH AS", "", 40, kSuitNone, 1, Bezique::kNobody);
    std::uint32_t bits = 0;
    REQUIRE(g.FindPossibleDeclarations(1, bits) == 0u);
    const char* order[] = {"7C", "8H", "9S", "TC", "JH", "AS"};
    // Starts above the first card's value so that the first comparison can pass. Each later card
    // must be strictly lower, so no tie can decide the order.
    unsigned last = 1000;
    for (const char* name : order) {
        CAPTURE(name);
        const unsigned value = g.DiscardValue(1, false, *Face(g.Seat(1), name));
        CHECK(value < last);
        last = value;
    }
    // The card with the highest discard value is the one given up.
    CHECK(FaceName(g.ChooseDiscard(1)) == "7C");
    // Played one by one, the ace goes last.
    std::vector<std::string> seen;
    // The choice is made afresh for each card, because the values depend on what is still held.
    while (g.Seat(1).Count() > 0) {
        Card* card = g.ChooseDiscard(1);
        seen.push_back(FaceName(card));
        g.Seat(1).RemoveCard(card);
        g.taken->AddCard(card);
    }
    CHECK(seen == std::vector<std::string>(std::begin(order), std::end(order)));

    // With a declaration waiting, a card that beats the user's lead is worth 20 more.
    Arrange(g, "9H 8D", "", "KH QH TH 8C", "", 40, kSuitNone, 0, Bezique::kNobody);
    g.SubmitPlay(0, Face(g.Seat(0), "9H"), false);
    g.Tick();
    REQUIRE(g.TURN == 1);
    // The king and queen of hearts are the declaration that waits. Without one there would be no
    // reason to win the trick.
    REQUIRE(g.FindPossibleDeclarations(1, bits) != 0u);
    Card* ten = Face(g.Seat(1), "TH");
    // The second argument asks for the lead to be taken into account. The ten of hearts beats the
    // nine, so the two values differ by exactly 20.
    CHECK(g.DiscardValue(1, true, *ten) == g.DiscardValue(1, false, *ten) + 20);
    Card* eight = Face(g.Seat(1), "8C");
    // The eight of clubs cannot beat a heart while there are no trumps, so its value is the same
    // either way.
    CHECK(g.DiscardValue(1, true, *eight) == g.DiscardValue(1, false, *eight));

    // A queen of spades is worth 0 while more further queens are held than
    // jacks of diamonds are unplayed outside the user's open hand (every
    // card not named here is played).
    Arrange(g, "7D 8D", "JD JD", "QS QS 7C JD", "", 0, kSuitNone, 1, Bezique::kNobody);
    Card* queen = Face(g.Seat(1), "QS");
    // Index 10 is the trick rank of the jack: the ten ranks above the court cards, which moves the
    // jack down one place.
    CAPTURE(g.tracker.unseen[kSuitDiamonds][10]);
    CAPTURE(g.CountDuplicates(1, *queen));
    // One further queen is held, and one jack of diamonds, the computer's own, is unplayed outside
    // the user's open hand. One is not more than one, so the queen keeps its value of 40.
    CHECK(g.DiscardValue(1, false, *queen) == 40u);
    Arrange(g, "7D 8D", "JD JD JD", "QS QS 7C", "", 0, kSuitNone, 1, Bezique::kNobody);
    queen = Face(g.Seat(1), "QS");
    // Now all three named jacks lie open before the user and none is left elsewhere. One further
    // queen against zero jacks brings the value down to 0, the lowest there can be.
    CHECK(g.DiscardValue(1, false, *queen) == 0u);
    CHECK(g.DiscardValue(1, false, *Face(g.Seat(1), "7C")) == 130u);
    CHECK(FaceName(g.ChooseDiscard(1)) == "7C");
}

TEST_CASE("The computer declares on one tick and plays on a later one")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    g.StartOnlineGame(3, true);
    answers.TopUp();
    // Seat 1 is to lead and may declare, with a marriage of hearts and two low clubs to choose
    // from.
    Arrange(g, "7D 8D 9D", "", "KH QH 7C 8C", "", 40, kSuitNone, 1, 1);
    g.Tick(); // the computer's choice: the marriage, kind and suit queued
    // Choosing only queues the records; nothing is applied and no card is led on the same tick.
    CHECK(g.Seat(1).MoveCount() == 2u);
    CHECK(g.tableHands[1]->Count() == 0u);
    g.Tick(); // the kind
    CHECK(g.Seat(1).bid == kDeclareMarriage);
    g.Tick(); // the suit
    // There were no trumps before, so this marriage scores 20 and not 40.
    CHECK(g.Seat(1).score == 20);
    CHECK(g.tracker.trumpSuit == kSuitHearts);
    CHECK(g.openHands[1]->Count() == 2u);
    CHECK(g.tableHands[1]->Count() == 0u);
    // Queueing a move and applying it fall on different ticks, hence two of them before the card
    // lies on the table.
    g.Tick(); // now the card
    g.Tick();
    CHECK(g.tableHands[1]->Count() == 1u);
    // The lower club goes first, in line with discard values that fall from the seven upwards.
    CHECK(FaceName(g.tableHands[1]->FirstCard()) == "7C");
}

TEST_CASE("Whole games: the user at either seat, his moves the computer's choice")
{
    std::size_t declared = 0;
    // An odd and an even seed, so that seed % 2 puts the user at seat 1 in one game and at seat 0
    // in the other.
    for (unsigned seed : {1u, 2024u}) {
        CAPTURE(seed);
        declared += PlayWholeGame(seed, seed % 2).declarations;
    }
    // Guards against a hollow pass: two games without a single declaration would satisfy the other
    // checks but leave that part of the play untried.
    CHECK(declared > 0u);
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult first = PlayWholeGame(4242, 0);
    const GameResult again = PlayWholeGame(4242, 0);
    // Two empty traces would also be equal. A real game has to leave more entries than the 128
    // cards played.
    CHECK(first.trace.size() > 128);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
}

// Two games with the same seed run to the same point. One is saved and restored into a new game
// object, the other simply plays on, and both must end alike.
TEST_CASE("A game saved mid-game, between a declaration's two records and in the last phase ends the same")
{
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        // The condition that picks the moment to save. A null one means a tick number worked out
        // from the seed.
        std::function<bool(TestBezique&)> at;
    };
    // Seven tricks done and one card played puts the first save in the middle of the eighth trick.
    // Trick 58 is past the 55th, after which the stock is empty.
    const Case cases[] = {
        {"first phase, a card led", 901, 0,
         [](TestBezique& g) { return g.tricksThisHand == 7 && g.tracker.playedCount == 1; }},
        {"between a marriage's kind and its suit", 17, 1,
         [](TestBezique& g) {
             // During play a nonzero bid means that the kind has been applied and the suit is
             // still to come.
             return g.STATUS == kStatePlaying && (g.Seat(0).bid != 0 || g.Seat(1).bid != 0);
         }},
        {"last phase, a trick on view", 42, 0,
         [](TestBezique& g) { return g.tricksThisHand == 58 && g.STATUS == kStateTrickComplete; }},
        // Whatever the tick: the seed chooses it (nothing else is asked of the state).
        {"a seed-chosen tick", 1234, 1, nullptr},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved(c.position);
        Table straight(c.position);
        GameDriver savedDriver(*saved, TestBezique::PileList(), &answers);
        GameDriver straightDriver(*straight, TestBezique::PileList(), &answers);
        savedDriver.SetCheck(Rules());
        straightDriver.SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // For seed 1234 this gives 100 + 1234 = 1334. The other rows have a condition of their own
        // and do not use the number.
        const int tick = 100 + static_cast<int>(c.seed % 1300);
        // Builds the stop condition for one driver, since each must be measured by its own tick
        // count. The driver is held by reference, so the condition must not outlive it.
        auto at = [&c, tick](GameDriver& driver) {
            return [&c, &driver, tick](CardGame& game) {
                return c.at ? c.at(static_cast<TestBezique&>(game)) : driver.Ticks() >= tick;
            };
        };
        REQUIRE_MESSAGE(savedDriver.RunUntil(at(savedDriver), kGameTicks), savedDriver.Report());
        REQUIRE_MESSAGE(straightDriver.RunUntil(at(straightDriver), kGameTicks), straightDriver.Report());
        const std::string before = Details(*saved);
        // The two games must agree before the save; otherwise a difference at the end would say
        // nothing about the restore.
        REQUIRE(before == Details(*straight));
        REQUIRE(saved->SaveGame());

        // The table now holds a new game object, so savedDriver is not used from here on and a new
        // driver is made for the resumed game.
        TestBezique& resumed = saved.Remake();
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        GameDriver resumedDriver(resumed, TestBezique::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        CHECK(Details(resumed) == before);
        // This counter belongs to the test class. The hand began before the save, so the count is
        // set by hand to match.
        resumed.handsStarted = 1;
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // Both games get the same random sequence from here on, so that a difference in play
        // points to the restored state.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // Marks where the straight game's list of played cards divides. The resumed game's own
        // list starts empty, so only the part after this index can be compared with it.
        const std::size_t playedBefore = straight->played.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("A saved game the rules cannot reach fails the restore")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t(0);
    GameDriver driver(*t, TestBezique::PileList(), &answers);
    t->StartOnlineGame(901, true);
    // Stops after six complete tricks, while stock remains and cards score nothing by themselves.
    REQUIRE(driver.RunUntil([](CardGame& c) { return static_cast<TestBezique&>(c).tricksThisHand == 6; }, kGameTicks));
    REQUIRE(t->IsReachable());
    TestBezique& g = *t;
    struct Case {
        const char* name;
        std::wstring text;
    };
    std::vector<Case> cases;
    // Makes one change, saves the text, takes the change back and confirms that the state is
    // reachable again. So each case has a single fault, and no fault carries over into the next.
    auto mutated = [&](const char* name, const std::function<void()>& change, const std::function<void()>& undo) {
        change();
        cases.push_back({name, SavedText(g)});
        undo();
        REQUIRE(g.IsReachable());
    };
    // Ten points in a trick can arise only once the stock is gone, and this game is still in its
    // first phase.
    mutated("a trick point", [&] { g.trickPoints = 10; }, [&] { g.trickPoints = 0; });
    const unsigned declarer = g.whoCanDeclare;
    mutated("a declarer beyond the seats", [&] { g.whoCanDeclare = 7; }, [&] { g.whoCanDeclare = declarer; });
    const auto blanche = g.carteBlanche;
    mutated("carte blanche past a court card", [&] { g.carteBlanche = {true, true}; }, [&] { g.carteBlanche = blanche; });
    // A kind waits for its suit only at the seat to move, so the same value at the other seat
    // cannot come from play.
    mutated("half a declaration at a seat not to move", [&] { g.Seat(1 - g.TURN).bid = kDeclareMarriage; },
            [&] { g.Seat(1 - g.TURN).bid = 0; });
    // Points during the hand come in tens, from the 10 for an ace to the 4500 of a quadruple
    // bezique, so a score ending in 5 cannot be reached.
    mutated("a score not in tens", [&] { g.Seat(0).score += 5; }, [&] { g.Seat(0).score -= 5; });
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The altered text replaces the saved game in the shared folder, and a new table pointed
        // at that folder then tries to load it.
        WriteSaved(t.folder / L"BeziqueSave.xml", c.text);
        Table fresh(0);
        fresh.game->SetDataDirectory(t.folder.Path().c_str());
        answers.Forget();
        fresh->RestoreGame();
        // A refused restore must leave no half-loaded game behind, and the user is told once.
        CHECK_FALSE(fresh->IsGameInProgress());
        CHECK(answers.Texts().size() == 1u);
    }
}

TEST_CASE("Received records: a card not held, a refused card, a declaration out of turn are out of step")
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint32_t bid;
        const char* card; // seat 1's card by face, or "none" for a card it lacks
        std::size_t stock;
        bool outOfStep;
    };
    // Seat 1 holds all four kings, so the refused declaration is sound in its cards and fails on
    // timing alone. The king of spades is likewise refused only because stock 0 makes it follow
    // hearts with the seven.
    const Case cases[] = {
        {"a card it holds", kMovePlay, 0, "7H", 20, false},
        {"a card it does not hold", kMovePlay, 0, "none", 20, true},
        {"a card against following suit", kMovePlay, 0, "KS", 0, true},
        {"a declaration after the other's lead", kMoveBid, kDeclareKings, "", 20, true},
        {"a suit with no kind before it", kMoveBid, kDeclareHearts, "", 20, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        FakeConnection link;
        Table t(0);
        TestBezique& g = *t;
        g.SetConnection(&link);
        // Seat 1 is made a player who is not local, so its moves have to arrive over the link.
        g.SetPlayer(1, L"Remote", false);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        g.StartOnlineGame(3, true);
        answers.TopUp();
        Arrange(g, "9H 8D", "", "7H KS KC KD KH", "", c.stock, kSuitNone, 0, Bezique::kNobody);
        g.SubmitPlay(0, Face(g.Seat(0), "9H"), true);
        g.Tick();
        REQUIRE(g.TURN == 1);
        std::uint32_t id = 9999;
        if (c.kind == kMovePlay && std::string(c.card) != "none")
            id = Face(g.Seat(1), c.card)->id;
        // A real card, but one in the other seat's hand. The record must fail because seat 1 does
        // not hold the card, not because the id is unknown.
        if (std::string(c.card) == "none")
            id = Face(g.Seat(0), "8D")->id;
        SendRecord(g, 1, c.kind, c.bid, id);
        answers.Forget();
        g.Tick();
        g.Tick();
        // A bad record stops the game and shows one message; a good one leaves it running without
        // any.
        CHECK((g.STATUS == kStateIdle) == c.outOfStep);
        CHECK(answers.Texts().size() == (c.outOfStep ? 1u : 0u));
    }
}

TEST_CASE("Twins play in lockstep to the end, one side's carte-blanche answer late")
{
    // A seed that gives the guest's seat carte blanche and the host the
    // first answer: the guest deals between two ticks, and its first state
    // a driver sees is after its own.
    unsigned seed = 1;
    for (;; ++seed) {
        // Bounds the search, so that a change in dealing fails the test where it would otherwise
        // loop for ever.
        REQUIRE(seed < 3000);
        TestBezique probe;
        // The probe stands alone without a table, so its messages are answered here and cannot
        // block the search.
        probe.SetMessageHandler([](const std::wstring&, bool) { return true; });
        probe.StartOnlineGame(seed, true);
        if (probe.TURN == 0 && Bezique::IsCarteBlancheHand(probe.Seat(1)))
            break;
    }
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    // Each user sorts his cards his own way.
    guest->SetSortOrder(kSortRank);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver a(*host, TestBezique::PileList(), &answers);
    GameDriver b(*guest, TestBezique::PileList(), &answers);
    a.SetCheck(Rules());
    b.SetCheck(Rules());
    // Each driver is told which seat the other program plays.
    a.SetMirroredSeats({1});
    b.SetMirroredSeats({0});
    host->StartOnlineGame(seed, true);
    // The host's messages are handed over before the guest starts its own side.
    hostLink.DeliverTo(*guest);
    guest->StartOnlineGame(seed, false);
    REQUIRE(guest->IsGameInProgress());
    REQUIRE(guest->carteBlanche[1]);
    // The host runs on while the guest's answer is still on its way: it waits.
    for (int i = 0; i < 30; ++i)
        REQUIRE_MESSAGE(a.Step(), a.Report());
    // Nothing has been delivered during these steps, so the host still waits. It must neither take
    // the silence for a refusal nor score the 50 early.
    CHECK(host->STATUS == kStateBidding);
    CHECK(host->Seat(1).score == 0);
    TwinDriver twin(a, hostLink, b, guestLink);
    auto done = [](CardGame& h, CardGame& g) { return Finished(h) && Finished(g); };
    // Twice the usual limit, and both sides must have ended their game; one finished side is not
    // enough.
    REQUIRE_MESSAGE(twin.RunUntil(done, 2 * kGameTicks), twin.Report());
    // The cards must match in order, not just in number. Equal scores alone could hide two
    // different games.
    CHECK(host->played == guest->played);
    CHECK(host->declarations.size() == guest->declarations.size());
    CHECK(host->declarations.size() > 0u);
    for (unsigned seat = 0; seat < 2; ++seat)
        CHECK(host->Seat(seat).score == guest->Seat(seat).score);
    CheckWholeGame(*host);
}

TEST_CASE("The right click's road: the combination and the suit chosen, both records queued and applied")
{
    Table t(0);
    TestBezique& g = *t;
    AutoAnswer answers;
    answers.TopUp();
    g.StartOnlineGame(3, true);
    // The king is concealed and the queen already open, so the marriage draws on both hands.
    Arrange(g, "KH 7C", "QH", "7D 8D 9D", "", 40, kSuitNone, 0, 0);
    // The lists: "Marriage", then "Hearts".
    answers.SetChoice([](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        // Only the list dialogs have this control. Anything else, such as a message box, falls
        // through to the default answer.
        if (HWND combo = GetDlgItem(dialog, 10104)) {
            const std::wstring want = caption == L"Which Marriage Suit?" ? L"Hearts" : L"Marriage";
            const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                wchar_t line[64] = {};
                // The message takes no buffer length, so the array has to hold the longest entry
                // with its terminator.
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
                // The whole entry must match. If none does, the selection stays as it was, and the
                // checks on the queue and the score below fail.
                if (want == line)
                    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            return IDOK;
        }
        return AutoAnswer::DefaultChoice(caption, text, dialog);
    });
    answers.Forget();
    answers.TopUp();
    g.OnRightClick();
    REQUIRE(answers.AskedDialogs().size() == 2u);
    CHECK(answers.AskedDialogs()[0].caption == L"Which Combination Do You Declare?");
    CHECK(answers.AskedDialogs()[1].caption == L"Which Marriage Suit?");
    // Kind and suit are queued together once both lists have been answered. Cancelling between two
    // records is therefore not something the game has to handle here.
    REQUIRE(g.Seat(0).MoveCount() == 2u);
    // While they wait, a click on a card queues nothing.
    g.singleClickPlay = true;
    g.OnCardClicked(Face(g.Seat(0), "7C"));
    CHECK(g.Seat(0).MoveCount() == 2u);
    // One tick for the kind and one for the suit.
    g.Tick();
    g.Tick();
    CHECK(g.Seat(0).score == 20);
    CHECK(g.tracker.trumpSuit == kSuitHearts);
    // The king has joined the queen in the open hand.
    CHECK(Faces(*g.openHands[0]).find("KH") != std::string::npos);
    CHECK(g.whoCanDeclare == Bezique::kNobody);
    CHECK(t.table.Pane(1) == L"Card Shark scored 20 points for a Marriage.");
    CHECK(t.table.Pane(2) == L"Trump: Hearts");
    // The right is used: the next right click says so.
    answers.Forget();
    answers.TopUp();
    g.OnRightClick();
    REQUIRE(answers.Texts().size() == 1u);
    // The same text as for a seat that lost the trick: in both cases the seat is not the one that
    // may declare, and no distinction is made.
    CHECK(answers.Texts()[0] == L"You did not win the last trick.");
}

TEST_CASE("A received carte blanche from a hand with a court card puts the table out of step; a real one is taken late")
{
    for (const bool qualifies : {false, true}) {
        CAPTURE(qualifies);
        unsigned seed = 1;
        for (;; ++seed) {
            REQUIRE(seed < 3000);
            TestBezique probe;
            probe.SetMessageHandler([](const std::wstring&, bool) { return true; });
            probe.StartOnlineGame(seed, true);
            // Finds a deal of the wanted sort: for the first pass a hand with a court card, for
            // the second one without.
            if (Bezique::IsCarteBlancheHand(probe.Seat(1)) == qualifies)
                break;
        }
        FakeConnection link;
        Table t(0);
        TestBezique& g = *t;
        g.SetConnection(&link);
        g.SetPlayer(1, L"Remote", false);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        answers.TopUp();
        g.StartOnlineGame(seed, true);
        REQUIRE(g.STATUS == kStateBidding);
        // Nothing comes for a while: the phase waits for a real answer.
        for (int i = 0; i < 5; ++i) {
            answers.TopUp();
            g.Tick();
        }
        // A seat that cannot qualify is passed over and play begins. One that can is waited for,
        // since going on without its answer would split the two programs.
        CHECK(g.STATUS == (qualifies ? kStateBidding : kStatePlaying));
        answers.Forget();
        SendRecord(g, 1, kMoveBid, kDeclareCarteBlanche, 0);
        // Read at seat 1's next turn, as its answer or as a move of the play.
        if (!qualifies && g.TURN == 0)
            g.SubmitPlay(0, g.Seat(0).FirstCard(), true);
        // Enough ticks for the user's card, if one was needed to pass the turn, and then for the
        // received record.
        for (int i = 0; i < 3; ++i) {
            answers.TopUp();
            g.Tick();
        }
        // The late answer is worth the same as a prompt one: nine cards laid open and 50 points.
        if (qualifies) {
            CHECK(g.IsGameInProgress());
            CHECK(g.carteBlanche[1]);
            CHECK(g.openHands[1]->Count() == 9u);
            CHECK(g.Seat(1).score == 50);
        } else {
            // The false claim stops the game with a single message, where the same claim made
            // locally is merely dropped.
            CHECK_FALSE(g.IsGameInProgress());
            CHECK(answers.Texts().size() == 1u);
        }
    }
}
