// Canasta's rules on the game harness: the pack and the deal, the checks of
// a meld and their messages, canastas and their bonuses, the initial meld
// requirement, taking the discard pile, the discard and its questions,
// the scoring of a hand, the end by the score limit, the options with their
// file and block, and the saved game with what a restore refuses.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "framework/GameTexts.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <functional>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace CanastaTest;

namespace {

// A laid-out turn of the local seat (0), drawn already, partnership opened
// unless the case says otherwise.
struct Turn {
    // Declared before lay on purpose: members are built in this order, and lay is constructed from
    // the game that t holds.
    Table t;
    Layout lay;
    explicit Turn(unsigned position = 0) : t(position), lay(*t)
    {
        t->TURN = 0;
        t->needDraw = false;
        // A zero need together with concealed false stands for a partnership that has opened.
        // Cases about an unopened side therefore set both fields of that side, not one of them.
        t->openingNeed = {0, 0};
        t->concealed = {false, false};
        // 0 means no question about going out is pending. Cases further down use 7 and 8 as
        // answers that still hold the meld back, and 9 as the partner's yes.
        t->askFinish = 0;
    }
    TestCanasta& g() { return *t; }
};

// The meld, take and discard checks work on the raised cards of a hand, so raising is how a case
// says which cards the seat wants to play.
void RaiseAll(const std::vector<Card*>& cards)
{
    for (Card* card : cards)
        card->raised = true;
}

} // namespace

// ---- The pack and the deal

TEST_CASE("Canasta's names, its pack of 108 and the deal of 11 or 13 with one card to the discard pile")
{
    CHECK(std::wstring(Canasta::GetName()) == L"Canasta");
    CHECK(Canasta::GetIndex() == 2);
    Table t;
    CHECK(std::wstring(t->GetDisplayName()) == L"Canasta");
    CHECK(t->GetRulesResourceId() == 10299);
    CHECK(t->HasPartnerships());
    CHECK_FALSE(t->GetDeck()->autoDeal);
    // Two packs of 52 and four jokers: 2 * 52 + 4 = 108.
    REQUIRE(t->GetDeck()->StoredCount() == 108);
    // Twice aces down to twos in the four suits, then the jokers.
    CHECK(t->GetDeck()->StoredCard(0)->rank == 14);
    // Index 51 closes the first pack with a two and index 52 opens the second with an ace, which
    // pins the place where the packs meet.
    CHECK(t->GetDeck()->StoredCard(51)->rank == 2);
    CHECK(t->GetDeck()->StoredCard(52)->rank == 14);
    // Rank 0 is the joker; the four of them fill the indexes 104 to 107, after both packs.
    for (std::size_t i = 104; i < 108; ++i)
        CHECK(t->GetDeck()->StoredCard(i)->rank == 0);

    struct Case {
        std::uint32_t cards;
        bool start;
        std::size_t stock;
    };
    // The stock is what the deal leaves: 108 - 4 * 11 = 64, less one when a card starts the
    // discard pile, and 108 - 4 * 13 = 56 or 55. These exact figures leave no room for cards drawn
    // to replace a red three during the deal.
    for (const Case& c : {Case{11, false, 64}, Case{11, true, 63}, Case{13, false, 56}, Case{13, true, 55}}) {
        CAPTURE(c.cards);
        CAPTURE(c.start);
        Table d;
        // Both options have to be in place before the game starts, because the deal reads them.
        d->initialCards = c.cards;
        d->startDiscards = c.start;
        d->StartOnlineGame(5, true);
        CHECK(d->GetDeck()->Count() == c.stock);
        CHECK(d->Pile().Count() == (c.start ? 1u : 0u));
        for (unsigned s = 0; s < 4; ++s)
            CHECK(d->Seat(s).Count() == c.cards);
        // The first seat of a hand owes its draw.
        CHECK(d->needDraw);
        // The seat after the dealer begins, counted round modulo 4, so dealer 3 is followed by
        // seat 0.
        CHECK(d->TURN == (d->DEALER + 1) % 4);
        // At a score of zero the requirement depends on the cards dealt alone: 50 with eleven, 125
        // with thirteen.
        CHECK(d->openingNeed[0] == (c.cards == 11 ? 50 : 125));
        CHECK(d->Seat(0).GetBidText() == std::to_wstring(c.cards));
    }
}

TEST_CASE("The turn: the draw owed at each turn, the status texts, and a restored turn kept as it was")
{
    Table t;
    t->StartOnlineGame(7, true);
    // The turn is set by hand, so the texts do not depend on which seat the deal made first.
    t->SetTurn(0, false);
    CHECK(t->needDraw);
    CHECK(t.table.Pane(1) == L"It is your turn to draw.");
    // The second pane carries the opening requirement as long as no text about the discard pile is
    // being kept there.
    CHECK(t.table.Pane(2) == L"50 points to open");
    t->SetTurn(1, false);
    CHECK(t.table.Pane(1) == L"Lefty's turn to draw.");

    // A mid-turn save: drawn, a meld of this turn, the pile's text to keep.
    t->TURN = 0;
    t->needDraw = false;
    t->keepInfo = 2;
    // Status 1 marks a meld laid in the current turn, 2 one that has become permanent. The value 1
    // must survive a restore, or the player could no longer take the meld back in the resumed
    // turn.
    t->meldStatus[0][3] = 1;
    // This flag tells the table that the turn comes from a save. The three checks after ShowTable
    // would fail if the turn were begun afresh: the draw would be owed again, the kept text would
    // run down and the meld would turn permanent.
    t->restored = true;
    t->ShowTable();
    CHECK_FALSE(t->needDraw);
    CHECK(t->keepInfo == 2);
    CHECK(t->meldStatus[0][3] == 1);
    // The next turn change goes on as always.
    t->SetTurn(1, false);
    CHECK(t->needDraw);
    // The count of turns for which the pile's text is kept goes down by one at the turn change,
    // here from 2 to 1.
    CHECK(t->keepInfo == 1);
    // Passing the turn from seat 0 to seat 1 makes the meld of seat 0's partnership permanent,
    // hence 1 becomes 2.
    CHECK(t->meldStatus[0][3] == 2);
}

// ---- Melds

TEST_CASE("A meld is refused by each check in turn with its message, changing nothing")
{
    // One refusal: the setup lays out the cards, and the message is the text the local player must
    // see for them.
    struct Case {
        const char* name;
        std::function<void(Turn&)> setup;
        const wchar_t* message;
        // Slot 2 is empty unless a case fills it, so the default means starting a new meld. Cases
        // that add to an existing meld name slot 0, where they laid it.
        std::size_t slot = 2;
    };
    // The second call adds to the hand instead of replacing it. The default rest of four cards
    // keeps enough in hand that the meld does not count as going out, which would bring in other
    // checks.
    auto hand = [](Turn& u, const std::string& raised, const std::string& rest = "QS QS QH 9C") {
        RaiseAll(u.lay.Hand(0, raised));
        u.lay.Hand(0, rest);
    };
    // The order follows the checks. A layout has to pass the checks ahead of the one it aims at,
    // since a single message is expected: two kings and a queen, for example, must fail on rank
    // before anything else is looked at.
    const Case cases[] = {
        {"two ranks", [&](Turn& u) { hand(u, "KC KD QH"); }, L"You may only meld cards of the same rank."},
        {"natural on wild meld",
         [&](Turn& u) {
             u.g().allowWilds = true;
             u.lay.Meld(0, 0, "X X 2C");
             hand(u, "KC");
         },
         L"You may only meld cards of the same rank.", 0},
        {"second meld of a rank",
         [&](Turn& u) {
             // The kings lie in slot 1 while the new meld aims at slot 2, so the refusal comes
             // from looking through the partnership's other slots.
             u.lay.Meld(0, 1, "KC KD KH");
             hand(u, "KS KS 2C");
         },
         L"You already have a meld of that rank."},
        {"canasta of the rank",
         [&](Turn& u) {
             // The first index is the partnership, the second the rank, with 13 for kings. The
             // flag alone is enough for the refusal; no card on the canasta pile is needed here.
             u.g().canastaRanks[0][13] = true;
             hand(u, "KS KC KD");
         },
         L"You already have a canasta of that rank."},
        {"wild meld not allowed", [&](Turn& u) { hand(u, "X X 2C"); }, L"You may not make a wild card canasta."},
        {"mixed sevens",
         [&](Turn& u) {
             u.g().allowSevens = true;
             hand(u, "7C 7D 2C");
         },
         L"A seven canasta must be natural."},
        {"wild on natural aces",
         [&](Turn& u) {
             u.g().allowAces = true;
             u.lay.Meld(0, 0, "AC AD AH");
             hand(u, "2C");
         },
         L"You may not add a wild card to a natural ace canasta.", 0},
        {"mixed aces after opening",
         [&](Turn& u) {
             // Turn starts with an opened partnership, which is what makes this mixed ace meld
             // come too late.
             u.g().allowAces = true;
             hand(u, "AC AD 2C");
         },
         L"You may not start a mixed Ace canasta after your initial meld."},
        {"threes with all threes", [&](Turn& u) {
             // With this option black threes are refused outright. Without it, the next case shows
             // the same cards refused for a different reason, because the seat is not going out.
             u.g().allThrees = true;
             hand(u, "3C 3S 3C");
         },
         L"You may not meld threes."},
        {"black threes not going out", [&](Turn& u) { hand(u, "3C 3S 3C"); },
         L"You may only meld threes when you go out."},
        {"one natural", [&](Turn& u) { hand(u, "KC 2C 2D"); }, L"You need at least two natural cards."},
        {"four wild cards",
         [&](Turn& u) {
             // Three deuces are the limit already reached; the joker would be the fourth wild
             // card.
             u.lay.Meld(0, 0, "KC KD 2C 2D 2H");
             hand(u, "X");
         },
         L"You may not have more than 3 wild cards in a meld.", 0},
        {"two cards", [&](Turn& u) { hand(u, "KC KD"); }, L"You need at least three cards for an initial meld."},
        {"eight cards",
         [&](Turn& u) {
             // Six kings and two more make eight. Seven would have been a canasta, so the case
             // needs two raised cards to pass the limit.
             u.lay.Meld(0, 0, "KC KD KH KS KC KD");
             hand(u, "KH KS");
         },
         L"You may not meld more than 7 cards.", 0},
        {"canasta before opening",
         [&](Turn& u) {
             u.g().openingNeed[0] = 50;
             u.g().concealed[0] = true;
             // The last argument is the meld status, 1 for this turn. Six cards and the raised
             // king make seven, and the 10 points of that king leave the need of 50 unmet.
             u.lay.Meld(0, 0, "KC KD KH KS 2C 2D", 1);
             hand(u, "KH");
         },
         L"You may not make a canasta until you meet your initial meld requirement.", 0},
        {"going out without a canasta", [&](Turn& u) { hand(u, "KC KD KH", "QS"); },
         L"You do not have enough canastas to go out."},
        {"going out with one of two",
         [&](Turn& u) {
             // Two canastas are now required and the layout supplies one, so the count is tested
             // as well as the plain absence of a canasta.
             u.g().need2ToEnd = true;
             // The card on the canasta pile and the rank flag are set together, so that pile and
             // flags agree as they do after a real canasta.
             u.lay.Put(u.g().CanastaPileOf(0), "JH");
             u.g().canastaRanks[0][11] = true;
             hand(u, "KC KD KH", "QS");
         },
         L"You do not have enough canastas to go out."},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Turn u;
        c.setup(u);
        Messages messages(u.g());
        // Details turns the game's state into text, which lets a single comparison show that a
        // refusal moved no card and changed no field.
        const std::string before = Details(u.g());
        CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 0, c.slot, false));
        REQUIRE(messages.texts.size() == 1);
        CHECK(messages.texts[0] == c.message);
        CHECK(Details(u.g()) == before);
        // Tested only, the same answer.
        messages.texts.clear();
        // The last argument asks for the checks alone. A caller can use it to try a meld, and it
        // has to give the same verdict and the same message as the real call.
        CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 0, c.slot, false, true));
        CHECK(messages.texts.size() == 1);
        // Another seat's meld is refused without a word.
        messages.texts.clear();
        // The fourth argument is what silences the refusal; the seat is still 0 here and the
        // reason for the refusal is unchanged.
        CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 0, c.slot, true));
        CHECK(messages.texts.empty());
    }
}

TEST_CASE("A meld carried out: points off the requirement, a natural card on top, this turn's status")
{
    Turn u;
    // The meld is worth exactly the need: a deuce at 20 and three kings at 10 each make 50, so the
    // requirement lands on 0.
    u.g().openingNeed[0] = 50;
    u.g().concealed[0] = true;
    // The deuce is raised first, so a meld that simply kept the order of the hand would not prove
    // that a natural card is put on top.
    RaiseAll(u.lay.Hand(0, "2C KC KD KH"));
    u.lay.Hand(0, "QS QS 9C");
    Messages messages(u.g());
    const std::string checkOnly = Details(u.g());
    CHECK(u.g().MeldIntoSlot(nullptr, 0, 4, false, true));
    // A successful check must leave the state alone as well, not just a refused one.
    CHECK(Details(u.g()) == checkOnly);
    REQUIRE(u.g().MeldIntoSlot(nullptr, 0, 4, false));
    CHECK(messages.texts.empty());
    CHECK(u.g().openingNeed[0] == 50 - 50);
    CHECK(u.g().Slot(0, 4).Count() == 4);
    CHECK(u.g().Slot(0, 4).TopCard()->rank == 13);
    CHECK(u.g().meldStatus[0][4] == 1);
    CHECK(u.g().Seat(0).Count() == 3);
    // Melded cards leave the hand and nothing stays raised, so a following meld or discard does
    // not pick up leftovers.
    CHECK(u.g().Seat(0).FirstRaisedCard() == nullptr);
    // Three more deuces would be four wild cards.
    RaiseAll(u.lay.Hand(0, "2D 2H 2S"));
    CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 0, 4, false));
    CHECK(messages.texts.back() == L"You may not have more than 3 wild cards in a meld.");
}

// Going out takes two steps for a computer seat: the first attempt fails but queues a question to
// the partner, and a later attempt succeeds once askFinish holds the yes. The caller has to try
// again after the answer, since the refused meld is not remembered.
TEST_CASE("A computer seat about to go out asks its partner first, and goes out once it agrees")
{
    Turn u;
    u.g().TURN = 1;
    u.lay.Put(u.g().CanastaPileOf(1), "JH");
    // Seat 1 belongs to partnership 1. Its canasta is needed here, otherwise the attempt would
    // stop at the canasta count and never reach the question.
    u.g().canastaRanks[1][11] = true;
    RaiseAll(u.lay.Hand(1, "KC KD KH"));
    // The single card left is the one for the closing discard, which is why melding the kings
    // counts as going out.
    u.lay.Hand(1, "QS");
    Messages messages(u.g());
    CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 1, 0, false));
    CHECK(messages.texts.empty());
    // The refusal has an effect this time: one move is waiting in the seat's queue although no
    // meld was made.
    REQUIRE(u.g().Seat(1).MoveCount() == 1);
    CanastaMove move{};
    // The queue hands out raw bytes, so they are copied into a typed move before its fields are
    // read.
    std::memcpy(&move, u.g().Seat(1).FrontMove(), sizeof(move));
    CHECK(move.kind == static_cast<std::uint8_t>(CanastaMoveKind::AskGoOut));
    CHECK(move.seat == 1);
    // Asked once: the next attempt waits quietly.
    CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 1, 0, false));
    CHECK(u.g().Seat(1).MoveCount() == 1);
    u.g().Seat(1).PopMove();
    // With either of these answers the attempt fails without putting a second question into the
    // queue, so a seat that keeps trying does not flood its partner.
    for (std::uint8_t answer : {std::uint8_t{7}, std::uint8_t{8}}) {
        u.g().askFinish = answer;
        CHECK_FALSE(u.g().MeldIntoSlot(nullptr, 1, 0, false));
        CHECK(u.g().Seat(1).MoveCount() == 0);
    }
    // The yes lets the same cards through that were refused before; nothing else in the layout has
    // changed.
    u.g().askFinish = 9;
    CHECK(u.g().MeldIntoSlot(nullptr, 1, 0, false));
}

TEST_CASE("Canastas: the seven bonuses with their recap lines and the card that goes on the canasta pile")
{
    // The six cards in the slot and the one raised card make seven, so the call under test is the
    // one that completes the canasta.
    struct Case {
        const char* slot;
        const char* raised;
        std::function<void(TestCanasta&)> options;
        const wchar_t* line;
        std::int32_t bonus;
        // Index into the partnership's rank flags. Canastas of wild cards use 0, the joker's rank,
        // even when they consist of deuces alone.
        std::uint32_t flag;
        std::uint32_t pileRank;
        // Natural canastas here show a red card and mixed ones a black card where they have one,
        // so the pile tells the two kinds apart at a glance. For wild canastas the colour is left
        // unchecked.
        int pileColour; // 1 red, 0 black, -1 either
        std::size_t pileIndex; // the card's place in the canasta as melded
    };
    auto wilds = [](TestCanasta& g) { g.allowWilds = true; };
    // The options decide the price of the same cards: seven aces or seven sevens are worth 2500
    // with their option on and 500 as a plain natural canasta with it off. Among wild cards, seven
    // deuces pay 3000, four jokers with three deuces 2500, and two jokers with five deuces 2000.
    const Case cases[] = {
        {"2C 2D 2H 2S 2C 2D", "2H", wilds, L"Natural Joker Canasta: 3000", 3000, 0, 2, -1, 0},
        {"X X X X 2C 2D", "2H", wilds, L"Big Joker Canasta: 2500", 2500, 0, 0, -1, 0},
        {"X X 2C 2D 2H 2S", "2C", wilds, L"Mixed Joker Canasta: 2000", 2000, 0, 0, -1, 0},
        {"AC AD AH AS AC AD", "AH", [](TestCanasta& g) { g.allowAces = true; }, L"Ace Canasta: 2500", 2500, 14, 14, 1, 1},
        {"7C 7D 7H 7S 7C 7D", "7H", [](TestCanasta& g) { g.allowSevens = true; }, L"Seven Canasta: 2500", 2500, 7, 7, 1, 1},
        {"AC AD AH AS AC AD", "AH", nullptr, L"Natural Canasta: 500", 500, 14, 14, 1, 1},
        {"7C 7D 7H 7S 7C 7D", "7H", nullptr, L"Natural Canasta: 500", 500, 7, 7, 1, 1},
        {"KC KD KH KS KC 2C", "X", nullptr, L"Mixed Canasta: 300", 300, 13, 13, 0, 0},
        // No black king: the last king met.
        {"KD KH KD KH 2C 2D", "X", nullptr, L"Mixed Canasta: 300", 300, 13, 13, 1, 3},
    };
    for (const Case& c : cases) {
        CAPTURE(c.line);
        CAPTURE(c.slot);
        Turn u;
        if (c.options)
            c.options(u.g());
        const std::vector<Card*> melded = u.lay.Meld(0, 0, c.slot);
        std::vector<Card*> raised = u.lay.Hand(0, c.raised);
        RaiseAll(raised);
        // Three spare cards keep the seat from going out, which would need canastas and change the
        // path through the checks.
        u.lay.Hand(0, "9C 9D 5S");
        std::vector<Card*> all = melded;
        all.insert(all.end(), raised.begin(), raised.end());
        // The card points are added up separately from the bonus. Five kings, a deuce and a joker,
        // for instance, give 50 + 20 + 50 = 120 beside the bonus of 300.
        std::int32_t points = 0;
        for (Card* card : all)
            points += Canasta::CardPoints(*card);
        Messages messages(u.g());
        REQUIRE(u.g().MeldIntoSlot(nullptr, 0, 0, false));
        CHECK(messages.texts.empty());
        // Completing the canasta empties the slot: one card goes to the canasta pile to show it,
        // the other six go out of play. Seven cards are accounted for, so none is lost from the
        // pack.
        CHECK(u.g().Slot(0, 0).Count() == 0);
        CHECK(u.g().bonusPoints[0] == c.bonus);
        // Card points and bonus are kept in separate fields because the recap of the hand lists
        // them on separate lines.
        CHECK(u.g().meldPoints[0] == points);
        CHECK(u.g().canastaRecaps[0] == std::wstring(c.line) + L"<br>");
        CHECK(u.g().canastaRanks[0][c.flag]);
        REQUIRE(u.g().CanastaPileOf(0).Count() == 1);
        CHECK(u.g().OutOfPlay().Count() == 6);
        const Card* shown = u.g().CanastaPileOf(0).CardAt(0);
        CHECK(shown->rank == c.pileRank);
        if (c.pileColour >= 0)
            CHECK((shown->suit == kSuitHearts || shown->suit == kSuitDiamonds) == (c.pileColour == 1));
        // The list: its number, then the seven cards by name.
        const std::wstring& list = u.g().canastaLists[0];
        CHECK(list.rfind(L"<b>Canasta #1</b><br>", 0) == 0);
        CHECK(list.substr(list.size() - 8) == L"<br><br>");
        std::size_t lines = 0;
        // The search goes on one character past the last hit. Nine breaks are expected: one after
        // the heading, one after each of the seven cards, and one more that leaves an empty line
        // before the next canasta.
        for (std::size_t at = list.find(L"<br>"); at != std::wstring::npos; at = list.find(L"<br>", at + 1))
            ++lines;
        CHECK(lines == 9);
        (void)c.pileIndex;
        // A new meld of the rank is refused now.
        if (c.flag != 0) {
            Turn v;
            // A fresh game with just the flag set shows that the flag alone blocks the rank,
            // without help from the cards or options of the first layout.
            v.g().canastaRanks[0][c.flag] = true;
            // The rank is used as an index into the letters: 0 is X, 2 to 9 are themselves, 10 is
            // T and 14 is A. Flag 13 gives "KC KD 2S", a meld that would be legal without the
            // flag. Flag 0 is left out because a joker takes no suit letter.
            RaiseAll(v.lay.Hand(0, std::string(1, "X?23456789TJQKA"[c.flag]) + "C " +
                                       std::string(1, "X?23456789TJQKA"[c.flag]) + "D 2S"));
            v.lay.Hand(0, "9C 9D 5S");
            Messages refused(v.g());
            CHECK_FALSE(v.g().MeldIntoSlot(nullptr, 0, 1, false));
        }
    }
}

// The cases sit on both sides of each step. With eleven cards the need is 15 below zero, 50 from
// 0, 90 from 1500 and 120 from 3000. With thirteen it is 125 up to 2999, 155 from 3000 and 180
// from 5000.
TEST_CASE("The initial meld requirement by score and cards dealt")
{
    struct Case {
        std::int32_t score;
        std::int32_t eleven;
        std::int32_t thirteen;
    };
    const Case cases[] = {{-1, 15, 125},   {-900, 15, 125},  {0, 50, 125},     {1499, 50, 125},
                          {1500, 90, 125}, {2999, 90, 125},  {3000, 120, 155}, {4999, 120, 155},
                          {5000, 120, 180}, {12000, 120, 180}};
    for (const Case& c : cases) {
        CAPTURE(c.score);
        Table t;
        // Partners carry the same score on both seats, so both are set; seats 1 and 3 stay at
        // zero.
        for (unsigned s : {0u, 2u})
            t->Seat(s).score = c.score;
        t->initialCards = 11;
        CHECK(t->MinimumInitialMeld(0) == c.eleven);
        // The other partnership still needs 50, which shows that the requirement is worked out
        // from that side's own score.
        CHECK(t->MinimumInitialMeld(1) == 50);
        // Twelve cards follow the table for thirteen; the lower figures belong to eleven alone.
        for (std::uint32_t cards : {12u, 13u}) {
            t->initialCards = cards;
            CHECK(t->MinimumInitialMeld(0) == c.thirteen);
        }
    }
}

// ---- The discard pile

TEST_CASE("Taking the discard pile: each refusal with its message, an empty pile, and a take carried out")
{
    // Like the meld cases, but the top of the discard pile takes part: the last card named in a
    // pile's layout is the top one.
    struct Case {
        const char* name;
        std::function<void(Turn&)> setup;
        const wchar_t* message; // null: refused without a word
    };
    const Case cases[] = {
        {"unopened without a natural three",
         [](Turn& u) {
             u.g().openingNeed[0] = 50;
             u.g().concealed[0] = true;
             u.lay.Put(u.g().Pile(), "9C KH");
             // One natural king is raised, so even with the king of the pile there would be two
             // naturals. The other king stays unraised in the hand and does not count.
             RaiseAll(u.lay.Hand(0, "KC 2C X"));
             u.lay.Hand(0, "KD 5S 6S");
         },
         L"You need a natural three-of-a-kind for your initial meld requirements."},
        {"unopened short of points without the top card",
         [](Turn& u) {
             u.g().openingNeed[0] = 50;
             u.g().concealed[0] = true;
             u.lay.Put(u.g().Pile(), "9C KH");
             // The raised cards give 10 + 10 + 20 = 40. The king on the pile would bring them to
             // 50, but it is not counted towards the need at this point.
             RaiseAll(u.lay.Hand(0, "KC KD 2C"));
             u.lay.Hand(0, "5S 6S");
         },
         L"You have not satisfied your initial meld point requirements."},
        {"a canasta of the rank",
         [](Turn& u) {
             u.g().canastaRanks[0][13] = true;
             u.lay.Put(u.g().CanastaPileOf(0), "KD");
             u.lay.Put(u.g().Pile(), "9C KH");
             RaiseAll(u.lay.Hand(0, "KC KS"));
             u.lay.Hand(0, "5S 6S");
         },
         L"You already have a canasta of that rank."},
        {"one of the rank in the whole hand",
         [](Turn& u) {
             // The deuce is raised too, yet the check looks for naturals of the top card's rank
             // and finds one king in the whole hand.
             u.lay.Put(u.g().Pile(), "9C KH");
             RaiseAll(u.lay.Hand(0, "KC 2S"));
             u.lay.Hand(0, "5S 6S");
         },
         L"You must select at least two cards of that rank."},
        {"over seven cards",
         [](Turn& u) {
             // The kings' meld is found by rank in slot 3. Six cards, the raised king and the king
             // of the pile would make eight.
             u.lay.Meld(0, 3, "KC KD KH KS KC 2C");
             u.lay.Put(u.g().Pile(), "9C KD");
             RaiseAll(u.lay.Hand(0, "KH"));
             // The unraised king gives the hand two kings, so the check for two cards of the rank
             // passes and the limit of seven is what refuses.
             u.lay.Hand(0, "KS 5S 6S");
         },
         L"Taking that card would put your meld over 7 cards."},
        {"no legal meld",
         [](Turn& u) {
             u.lay.Put(u.g().Pile(), "9C KH");
             RaiseAll(u.lay.Hand(0, "KC KD QS"));
             u.lay.Hand(0, "5S 6S");
         },
         L"That is not a legal meld."},
        {"an empty pile", [](Turn& u) { RaiseAll(u.lay.Hand(0, "KC KD")); }, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Turn u;
        // Turn starts after the draw; here the draw is owed again, the point at which a player
        // chooses between stock and pile.
        u.g().needDraw = true;
        c.setup(u);
        Messages messages(u.g());
        const std::string before = Details(u.g());
        CHECK_FALSE(u.g().TakeDiscardPile(0));
        if (c.message)
            CHECK(messages.texts == std::vector<std::wstring>{c.message});
        else
            CHECK(messages.texts.empty());
        CHECK(Details(u.g()) == before);
        // Another seat's refusal says nothing.
        messages.texts.clear();
        // The turn moves along with the seat, so the refusal is that of a seat in its own turn and
        // the silence comes from its not being the local one.
        u.g().TURN = 1;
        CHECK_FALSE(u.g().TakeDiscardPile(1));
        CHECK(messages.texts.empty());
    }

    // Unopened with a natural three and the points: the bonus cards of the
    // pile go to the bonus pile, nothing replaces them; this turn's melds
    // become permanent.
    Turn u;
    u.g().openingNeed[0] = 50;
    u.g().concealed[0] = true;
    u.lay.Meld(0, 0, "9C 9D 9H", 1);
    // The three nines on the table have already paid 30 of the 50, so 20 are left, exactly what
    // the two raised kings bring.
    u.g().openingNeed[0] = 20;
    u.lay.Put(u.g().Pile(), "3H 5C 3D 6C KH");
    RaiseAll(u.lay.Hand(0, "KC KD"));
    u.lay.Hand(0, "5S 6S");
    // Remembered so that the check after the take can show that no card was drawn from the stock
    // for the two red threes.
    const std::size_t stock = u.g().GetDeck()->Count();
    Messages messages(u.g());
    REQUIRE(u.g().TakeDiscardPile(0));
    CHECK(u.g().Pile().Count() == 0);
    // Slot 0 holds the nines, so the new kings go to the next free slot: two from the hand and the
    // one from the pile.
    CHECK(u.g().Slot(0, 1).Count() == 3);
    CHECK(u.g().meldStatus[0][0] == 2);
    CHECK(u.g().meldStatus[0][1] == 2);
    CHECK(u.g().BonusPileOf(0).Count() == 2);
    // The 5 and 6 that stayed in hand plus the 5 and 6 from under the king; the two red threes
    // went to the bonus pile instead.
    CHECK(u.g().Seat(0).Count() == 4);
    CHECK(u.g().GetDeck()->Count() == stock);
    // The top card counts for the meld, not for the check.
    CHECK(u.g().openingNeed[0] == -10);
    CHECK(u.g().keepInfo == 2);
    CHECK(u.t.table.Pane(2) == L"You took the discard pile.");
    CHECK(messages.texts.empty());
}

// ---- The discard

TEST_CASE("The discard: a bonus card in hand, wild cards, the questions to retrieve melds, and the end of a hand")
{
    SUBCASE("a bonus card blocks the discard")
    {
        Turn u;
        // The five is a proper discard by itself, so the refusal comes from the red three that
        // stays in the hand.
        RaiseAll(u.lay.Hand(0, "5S"));
        u.lay.Hand(0, "3H 6S");
        Messages messages(u.g());
        CHECK_FALSE(u.g().CanDiscard(0));
        CHECK(messages.texts == std::vector<std::wstring>{L"You may not discard with a bonus card in your hand."});
    }
    SUBCASE("a wild card only from a hand of wild cards")
    {
        Turn u;
        std::vector<Card*> joker = u.lay.Hand(0, "X");
        RaiseAll(joker);
        // The six is a natural card the seat could discard instead, and that is what makes the
        // joker forbidden.
        u.lay.Hand(0, "2C 6S");
        Messages messages(u.g());
        CHECK_FALSE(u.g().CanDiscard(0));
        CHECK(messages.texts == std::vector<std::wstring>{L"You may not discard a joker."});
        CHECK_FALSE(u.g().WildDiscardAllowed(0, joker[0]));
        Turn v;
        // With nothing but wild cards in hand there is no other discard, so the rule gives way.
        std::vector<Card*> wild = v.lay.Hand(0, "X 2C");
        CHECK(v.g().WildDiscardAllowed(0, wild[0]));
        // No particular card is named here; for this hand the answer is still yes.
        CHECK(v.g().WildDiscardAllowed(0, nullptr));
    }
    SUBCASE("both questions to retrieve the melds: the discard refused, the answer told, nothing changed")
    {
        // An unopened partnership has melds on the table that do not suffice. The question depends
        // on what is missing: a natural three-of-a-kind first, then points. The first case is also
        // 10 points short, which shows that the missing natural three is reported ahead of the
        // count.
        struct Case {
            const char* meld;
            std::int32_t need;
            std::wstring question;
        };
        const Case cases[] = {
            {"9C 9D 2C 2D", 10,
             L"You need at least one natural three-of-a-kind for your initial meld. Would you like to retrieve your "
             L"melds?"},
            {"9C 9D 9H", 20, L"You need 20 more points to satisfy your initial meld count. Would you like to "
                             L"retrieve your melds?"},
        };
        for (const Case& c : cases) {
            for (bool yes : {true, false}) {
                CAPTURE(c.meld);
                CAPTURE(yes);
                Turn u;
                u.g().concealed[0] = true;
                u.lay.Meld(0, 0, c.meld, 1);
                u.g().openingNeed[0] = c.need;
                RaiseAll(u.lay.Hand(0, "5S"));
                u.lay.Hand(0, "6S");
                Messages messages(u.g(), yes);
                const std::string before = Details(u.g());
                // Starts as the opposite of the expected answer, so the check below can pass only
                // if CanDiscard wrote to it.
                bool retrieve = !yes;
                // The discard is refused after a yes and after a no alike. CanDiscard passes the
                // answer back and leaves the melds where they are, so taking them back is up to
                // the caller.
                CHECK_FALSE(u.g().CanDiscard(0, true, &retrieve));
                CHECK(messages.texts == std::vector<std::wstring>{c.question});
                CHECK(retrieve == yes);
                CHECK(Details(u.g()) == before);
            }
        }
    }
    SUBCASE("the discard passes the turn, opens the partnership and ends the hand on an empty hand or stock")
    {
        Turn u;
        u.g().concealed[0] = true;
        // A need of zero or less means the requirement was met this turn. Opening becomes final
        // with the discard, which is why concealed is still true until then.
        u.g().openingNeed[0] = -10;
        std::vector<Card*> card = u.lay.Hand(0, "5S");
        u.lay.Hand(0, "6S");
        u.g().Discard(0, card[0]);
        CHECK(u.g().TURN == 1);
        CHECK_FALSE(u.g().concealed[0]);
        // The owed draw already belongs to seat 1, to which the turn has passed.
        CHECK(u.g().needDraw);
        CHECK(u.g().Pile().TopCard() == card[0]);
        CHECK(u.g().GetState() == kStatePlaying);

        Turn last;
        // A single card: discarding it empties the hand, which ends the hand for the whole table.
        std::vector<Card*> only = last.lay.Hand(0, "5S");
        last.g().Discard(0, only[0]);
        CHECK(last.g().GetState() == kStateHandOver);

        Turn dry;
        std::vector<Card*> two = dry.lay.Hand(0, "5S 6S");
        // The stock is dealt out into the out-of-play pile, so the cards stay in the game's piles.
        // The seat keeps one card after its discard, leaving the empty stock as the reason for the
        // end.
        while (dry.g().GetDeck()->Count() > 0)
            dry.g().OutOfPlay().AddCard(dry.g().GetDeck()->DealCard());
        dry.g().Discard(0, two[0]);
        CHECK(dry.g().GetState() == kStateHandOver);
    }
    SUBCASE("asking, a yes, and a discard instead of going out costs 200")
    {
        Turn u;
        // The partner has agreed, yet the seat discards with two cards left in hand, so it did not
        // go out.
        u.g().askFinish = 9;
        std::vector<Card*> card = u.lay.Hand(0, "5S");
        u.lay.Hand(0, "6S 7S");
        Messages messages(u.g());
        u.g().Discard(0, card[0]);
        // A partnership's score is kept on both of its seats, so the penalty has to reach seat 2
        // as well or the partners would drift apart.
        CHECK(u.g().Seat(0).score == -200);
        CHECK(u.g().Seat(2).score == -200);
        CHECK(u.g().Seat(1).score == 0);
        // The question is closed with the turn; a yes left standing would carry over into later
        // turns.
        CHECK(u.g().askFinish == 0);
        CHECK(messages.texts ==
              std::vector<std::wstring>{L"You have been penalized 200 points for asking but failing to go out."});
    }
}

// ---- Scoring

namespace {

// ScoreHand returns the recap text, writes the hand's result per partnership into totals and adds
// it to the scores of the seats.
std::wstring Score(TestCanasta& g, std::array<std::int32_t, 2>& totals)
{
    return g.ScoreHand(totals);
}

} // namespace

// Each line of the recap is one part of the sum, so text and total are checked together. Cards
// left in hand count against their side, including those in the partner's hand.
TEST_CASE("Scoring a hand: the worked example and the lines of each case")
{
    SUBCASE("went out after opening: a kings canasta, a red three, a five and a ten in the partner's hand")
    {
        Turn u;
        // The sum: 100 for going out, 100 for the red three, 500 for the canasta, 75 for melds
        // (seven kings at 10 and the three at 5) and -15 for the partner's five and ten, which
        // makes 760.
        u.lay.Meld(0, 0, "KC KD KH KS KC KD");
        RaiseAll(u.lay.Hand(0, "KH"));
        u.lay.Hand(0, "QS");
        REQUIRE(u.g().MeldIntoSlot(nullptr, 0, 0, true));
        // The queen is taken out directly instead of through Discard, which would end the hand by
        // itself. Scoring then finds an empty hand, the sign that the side went out.
        u.g().Seat(0).RemoveCard(u.g().Seat(0).CardAt(0));
        u.lay.Put(u.g().BonusPileOf(0), "3H");
        u.lay.Hand(2, "5C TC");
        u.lay.Hand(1, "JC");
        u.lay.Hand(3, "QC");
        std::array<std::int32_t, 2> totals{};
        const std::wstring recap = Score(u.g(), totals);
        CHECK(totals[0] == 760);
        CHECK(recap.find(L"<b>Us</b><br>Went out: 100<br>Threes: 100<br>Natural Canasta: 500<br>Melds: 75<br>"
                         L"Cards in hand: -15<br>Total: 760<br><br><b>Them</b><br>") == 0);
        CHECK(u.g().Seat(0).score == 760);
        CHECK(u.g().Seat(2).score == 760);
        // A jack and a queen still held cost 10 each, and the other side has nothing to set
        // against them.
        CHECK(totals[1] == -20);
        CHECK(u.g().Seat(1).score == -20);
        // Recaps and lists describe one hand; scoring uses them up so that the next hand starts
        // with empty ones.
        CHECK(u.g().canastaRecaps[0].empty());
        CHECK(u.g().canastaLists[0].empty());
    }
    SUBCASE("a stock run out: no went-out line for anyone")
    {
        Turn u;
        u.lay.Meld(0, 0, "9C 9D 9H");
        // All four seats keep a card, so there is no empty hand from which scoring could conclude
        // that somebody went out.
        u.lay.Hand(0, "5C");
        u.lay.Hand(1, "5D");
        u.lay.Hand(2, "5H");
        u.lay.Hand(3, "5S");
        std::array<std::int32_t, 2> totals{};
        const std::wstring recap = Score(u.g(), totals);
        CHECK(recap.find(L"Went out") == std::wstring::npos);
        // Three nines at 10 each, less the two fives held by seats 0 and 2.
        CHECK(totals[0] == 30 - 10);
        CHECK(totals[1] == -10);
    }
    SUBCASE("concealed: 200")
    {
        Turn u;
        // Seats 1 and 3 get no cards, so their side is the one that went out, and the flag says it
        // had laid nothing down before. The line for 200 then stands where the one for 100 would
        // be.
        u.g().concealed[1] = true;
        u.lay.Hand(0, "5C");
        u.lay.Hand(2, "5C");
        std::array<std::int32_t, 2> totals{};
        const std::wstring recap = Score(u.g(), totals);
        CHECK(recap.find(L"<b>Them</b><br>Went out concealed: 200<br>") != std::wstring::npos);
    }
    struct Case {
        const char* name;
        std::function<void(Turn&)> setup;
        std::vector<std::wstring> lines;
        std::int32_t total;
    };
    // The 10 points held by the own side are part of each total. Four red threes: 800 + 20 - 10 =
    // 810, where 20 are the card points of the threes. The failed joker canasta: -2000 + 120 - 10
    // = -1890, so the melded cards still count although the canasta failed.
    const Case cases[] = {
        {"four red threes",
         [](Turn& u) { u.lay.Put(u.g().BonusPileOf(0), "3H 3D 3H 3D"); },
         {L"Threes: 800<br>", L"Melds: 20<br>", L"Cards in hand: -10<br>"}, 810},
        {"all threes: four red and one black",
         [](Turn& u) {
             u.g().allThrees = true;
             u.lay.Put(u.g().BonusPileOf(0), "3H 3D 3H 3D 3C");
         },
         {L"Threes: 1100<br>", L"Melds: 25<br>"}, 1115},
        {"a failed joker canasta",
         [](Turn& u) {
             u.g().allowWilds = true;
             u.lay.Meld(0, 0, "X X 2C");
         },
         {L"Failed joker canasta: -2000<br>", L"Melds: 120<br>"}, -1890},
        {"a failed seven canasta",
         [](Turn& u) {
             u.g().allowSevens = true;
             u.lay.Meld(0, 0, "7C 7D 7H");
         },
         {L"Failed seven canasta: -2500<br>", L"Melds: 15<br>"}, -2495},
        {"a failed natural ace canasta",
         [](Turn& u) {
             u.g().allowAces = true;
             u.lay.Meld(0, 0, "AC AD AH");
         },
         {L"Failed ace canasta: -2500<br>", L"Melds: 60<br>"}, -2450},
        {"sevens in hand",
         [](Turn& u) {
             // The sevens are in the partner's hand. They cost the penalty and their card points
             // as well: 3 * 5 + 10 = 25, and -1500 - 25 = -1525.
             u.g().allowSevens = true;
             u.lay.Hand(2, "7C 7D 7H");
         },
         {L"Sevens penalty: -1500<br>", L"Cards in hand: -25<br>"}, -1525},
        {"aces in hand",
         [](Turn& u) {
             u.g().allowAces = true;
             u.lay.Hand(2, "AC AD AH");
         },
         {L"Aces penalty: -1500<br>", L"Cards in hand: -70<br>"}, -1570},
        {"aces in hand after an ace canasta",
         [](Turn& u) {
             u.g().allowAces = true;
             // A finished ace canasta lifts the penalty. The three aces still cost their 60
             // points, plus the 10 held already.
             u.g().canastaRanks[0][14] = true;
             u.lay.Put(u.g().CanastaPileOf(0), "AS");
             u.lay.Hand(2, "AC AD AH");
         },
         {L"Cards in hand: -70<br>"}, -70},
        {"need one canasta to score, none made",
         [](Turn& u) {
             // Without the required canasta the gains change sign: the red three costs 100, and
             // the melds cost 35 (three nines at 10 and the three at 5). With the cards in hand
             // that is -100 - 35 - 10 = -145.
             u.g().need1ToScore = true;
             u.lay.Meld(0, 0, "9C 9D 9H");
             u.lay.Put(u.g().BonusPileOf(0), "3H");
         },
         {L"Threes: -100<br>", L"Melds: -35<br>"}, -145},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Turn u;
        // Nobody goes out; the own side holds 10 points.
        u.lay.Hand(1, "5C");
        u.lay.Hand(3, "5D");
        u.lay.Hand(0, "4C");
        u.lay.Hand(2, "4D");
        c.setup(u);
        std::array<std::int32_t, 2> totals{};
        const std::wstring recap = Score(u.g(), totals);
        // The text is cut before the other side's part, so a line found there cannot stand in for
        // one missing from the own side.
        const std::wstring us = recap.substr(0, recap.find(L"<b>Them</b>"));
        for (const std::wstring& line : c.lines)
            CHECK_MESSAGE(us.find(line) != std::wstring::npos, us);
        CHECK(totals[0] == c.total);
    }
}

TEST_CASE("Playing to 8500: the game ends when a partnership reaches it, a tie won by the user, no hall of fame")
{
    // Reaching 8500 exactly is enough and 8499 is not. When both sides are over the limit the
    // higher score wins, and at 8500 each the local side does.
    struct Case {
        std::int32_t us;
        std::int32_t them;
        bool ends;
        std::wstring text;
    };
    const Case cases[] = {
        {8499, 8000, false, L""},
        {8500, 8500, true, L"Congratulations You! You won the game!"},
        {9000, 8500, true, L"Congratulations You! You won the game!"},
        {8000, 8600, true, L"Too bad, they won the game."},
    };
    for (const Case& c : cases) {
        CAPTURE(c.us);
        CAPTURE(c.them);
        Table t;
        t->playForScore = true;
        t->STATUS = kStatePlaying;
        for (unsigned s = 0; s < 4; ++s)
            t->Seat(s).score = s % 2 == 0 ? c.us : c.them;
        Messages messages(*t);
        CHECK(t->CheckScoreLimit() == c.ends);
        if (c.ends) {
            // Comparing the whole list also shows that no second message followed.
            CHECK(messages.texts == std::vector<std::wstring>{c.text});
            CHECK(t->GetState() == kStateFinished);
        } else {
            CHECK(messages.texts.empty());
        }
        // With the option off the same scores must not end anything, however high they are.
        t->playForScore = false;
        CHECK_FALSE(t->CheckScoreLimit());
    }
}

// ---- Saved games

namespace {

// An upper bound on the ticks of a run, so that a game that never reaches its condition fails the
// test instead of running on.
constexpr int kGameTicks = 60000;

// Played from a seed until the condition holds between two ticks, nothing queued.
void PlayInto(Table& t, AutoAnswer& answers, unsigned seed, const std::function<bool(TestCanasta&)>& stop)
{
    // The condition is looked at once the queues of the four seats are empty. A state with moves
    // still waiting would not be a settled point to save or compare.
    TableGameTests::PlayInto<TestCanasta>(t, answers, seed, Piles(), Rules(), kGameTicks, [&](TestCanasta& g) {
        return TableGameTests::NothingQueued(g, 4) && stop(g);
    });
}

// Into the second hand with a canasta on the table and bonus cards laid.
bool Rich(TestCanasta& g)
{
    // Asks for a second hand, so there are scores from a first one, and for canastas, bonus cards
    // and a canasta list, so that a save has something in those parts to lose.
    return g.handsStarted == 2 && g.CanastaPileOf(0).Count() + g.CanastaPileOf(1).Count() > 0 &&
           g.BonusPileOf(0).Count() + g.BonusPileOf(1).Count() > 0 && !g.canastaLists[0].empty() + !g.canastaLists[1].empty() > 0;
}

bool Finished(CardGame& game)
{
    // The cast relies on the driver running a TestCanasta. Waiting for the idle state as well
    // makes sure the closing dialogs are over before texts and scores are compared.
    return static_cast<TestCanasta&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

} // namespace

TEST_CASE("A game saved in the middle of a hand restores exactly and ends as the uninterrupted game does")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    // Two tables played from one seed to the same point: one is saved and restored, the other
    // plays on untouched as the measure.
    Table saved(1);
    Table straight(1);
    PlayInto(saved, answers, 303, Rich);
    PlayInto(straight, answers, 303, Rich);
    // Required, not just checked: if the two had already parted here, the comparison at the end
    // would say nothing about saving.
    REQUIRE(Details(*saved) == Details(*straight));
    const std::string before = Details(*saved);
    REQUIRE(saved->SaveGame());
    const std::wstring path = saved.folder / L"CanastaSave.xml";
    CHECK(Exists(path));

    // A new game object on the same table, whose folder still holds the file. What the restored
    // game knows must come from that file or from the settings below.
    saved.game = std::make_unique<TestCanasta>(saved.table);
    TestCanasta& resumed = *saved.game;
    resumed.SetComputerDelay(0);
    resumed.SetSoundEnabled(false);
    resumed.SetHallOfFameDirectory(saved.folder.Path().c_str());
    resumed.SetDataDirectory(saved.folder.Path().c_str());
    resumed.SetPosition(1);
    // The names are rotated so that the local name, the first one, lands on seat 1 to match the
    // position set above. The last argument is false for that seat alone.
    for (unsigned seat = 0; seat < 4; ++seat)
        resumed.SetPlayer(seat, kNames[(seat + 3) % 4], seat != 1);
    GameDriver resumedDriver(resumed, Piles(), &answers);
    resumedDriver.SetCheck(Rules());
    // Drops what was recorded while playing, so that the check after the restore sees just the
    // dialogs of the restore.
    answers.Forget();
    resumed.RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    // A restored file is removed, so the same save cannot be resumed twice.
    CHECK_FALSE(Exists(path));
    CHECK(Details(resumed) == before);
    CHECK(resumed.canastaLists == straight->canastaLists);
    CHECK(resumed.canastaRecaps == straight->canastaRecaps);

    // The generator is no part of a saved game: both go on from one seed.
    resumed.SeedRandom(98);
    straight->SeedRandom(98);
    // The new object did not see the earlier hands begin, so its count is brought level with that
    // of the straight game.
    resumed.handsStarted = straight->handsStarted;
    GameDriver straightDriver(*straight, Piles(), &answers);
    straightDriver.SetCheck(Rules());
    answers.Forget();
    CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
    // Both drivers share one answer recorder. The straight game's texts are set aside and the
    // recorder emptied before the resumed game runs, or the two lists would mix.
    const std::vector<std::wstring> straightTexts = answers.Texts();
    answers.Forget();
    CHECK_MESSAGE(resumedDriver.RunUntil(Finished, kGameTicks), resumedDriver.Report());
    // Equal texts in equal order mean that both games went through the same messages, a stricter
    // test than the final scores alone.
    CHECK(answers.Texts() == straightTexts);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
}

TEST_CASE("A saved game the rules cannot reach, or one that leaves a part out, is refused")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table source(0);
    PlayInto(source, answers, 404, Rich);
    const std::wstring good = SavedText(*source);
    // Changes the first occurrence in a copy of the good save. The pattern is required to be
    // present, since otherwise the unchanged save would be tested and the case would mean nothing.
    auto replace = [&](const std::wstring& from, const std::wstring& to) {
        std::wstring text = good;
        const std::size_t at = text.find(from);
        REQUIRE_MESSAGE(at != std::wstring::npos, from);
        return text.replace(at, from.size(), to);
    };
    // Removes everything from the start of the first marker to the end of the second, so the rest
    // stays well formed and just one part is absent.
    auto cut = [&](const std::wstring& from, const std::wstring& to) {
        std::wstring text = good;
        const std::size_t a = text.find(from);
        const std::size_t b = text.find(to, a);
        REQUIRE(a != std::wstring::npos);
        REQUIRE(b != std::wstring::npos);
        return text.erase(a, b + to.size() - a);
    };
    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    // The flags are indexed by rank up to 14 for aces, so a full list has fifteen entries and this
    // one is short by one.
    const std::wstring ranks14 = L"<CANASTARANKS>0,0,0,0,0,0,0,0,0,0,0,0,0,0</CANASTARANKS>";
    std::wstring fourteen = good;
    {
        // Both partnerships' lists of 14: ignored, so the canasta piles no
        // longer match their flags where a canasta was made.
        for (std::size_t at = fourteen.find(L"<CANASTARANKS"); at != std::wstring::npos;
             at = fourteen.find(L"<CANASTARANKS", at + 1)) {
            const std::size_t end = fourteen.find(L"</CANASTARANKS>", at);
            const std::size_t close = end == std::wstring::npos ? fourteen.find(L"/>", at) + 2 : end + 15;
            // The new text begins with the very tag being searched for, so the loop goes on from
            // at + 1 and does not find the same element again.
            fourteen.replace(at, close - at, ranks14);
        }
    }
    // The unchanged save comes first to prove that the refusals are due to the changes. An
    // out-of-range number of cards is the one change that is put right rather than refused, as it
    // is an option and not part of the position.
    const Case cases[] = {
        {"as saved", good, true},
        {"no CARDGAME", cut(L"<CARDGAME>", L"</CARDGAME>\r\n"), false},
        {"no DISCARDS", cut(L"<DISCARDS>", L"</DISCARDS>\r\n"), false},
        {"no THREES", cut(L"<THREES>", L"</THREES>\r\n"), false},
        {"INDEX 2 in the canasta piles", replace(L"<CANASTAS>\r\n<INDEX/>", L"<CANASTAS>\r\n<INDEX>2</INDEX>"), false},
        {"PILE 8", replace(L"<PILE>7</PILE>", L"<PILE>8</PILE>"), false},
        {"fourteen rank flags", fourteen, false},
        {"an unknown ask state", replace(L"<ASKFINISH/>", L"<ASKFINISH>5</ASKFINISH>"), false},
        {"cards dealt out of range", replace(L"<INITIALCARDS>11</INITIALCARDS>", L"<INITIALCARDS>40</INITIALCARDS>"),
         true},
        {"open without the requirement met", replace(L"<CONCEALED>1</CONCEALED>", L"<CONCEALED/>"), false},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        // A table of its own for each case, so no file or state of an earlier restore is left
        // over.
        Table t(0);
        const std::wstring path = t.folder / L"CanastaSave.xml";
        WriteSaved(path, c.text);
        Messages messages(*t);
        t->RestoreGame();
        if (c.restores) {
            CHECK(messages.texts.empty());
            CHECK(t->IsGameInProgress());
            // The 40 written into the file comes back within 11 to 13.
            CHECK(t->initialCards >= 11);
            CHECK(t->initialCards <= 13);
        } else {
            CHECK(messages.texts == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
            CHECK_FALSE(t->IsGameInProgress());
            // The refused file is kept under another name, so it is not tried again at the next
            // start but is not lost either.
            CHECK(Exists(t.folder / L"CanastaSave.bad"));
        }
    }
}

TEST_CASE("The CANASTA element: the common part, the piles with their slots, each partnership's fields")
{
    AutoAnswer answers;
    Table t(2);
    PlayInto(t, answers, 505, Rich);
    const std::wstring text = SavedText(*t);
    CHECK(text.rfind(L"<CANASTA>\r\n<CARDGAME>\r\n", 0) == 0);
    // The names are searched mostly without the closing bracket, because an empty or zero field is
    // written in the short form, as in <ASKFINISH/>.
    for (const wchar_t* name : {L"<TAG_OSS", L"<TAG_RECAP", L"<DISCARDS>", L"<CANASTAS>", L"<THREES>", L"<PILES>",
                                L"<MELDSTATUS", L"<MELDCOUNT", L"<PENDING", L"<PENDINGCARDS", L"<CONCEALED",
                                L"<CANASTARANKS", L"<INITIALCARDS", L"<KEEPINFO", L"<ASKFINISH", L"<NEEDDRAW",
                                L"<STARTDISCARDS"})
        CHECK_MESSAGE(text.find(name) != std::wstring::npos, name);
    Table fresh(0);
    // Reading the element into a game that never played has to give the same state as the game
    // that wrote it; the reading must succeed before the comparison makes sense.
    REQUIRE(ReadElement(*fresh, text));
    CHECK(Details(*fresh) == Details(*t));
    CHECK(fresh->canastaLists == t->canastaLists);
}

TEST_CASE("The end of a six-deal game: the partnerships compared, a won game congratulated, a lost one not")
{
    struct Case {
        std::int32_t us;
        std::int32_t them;
        bool won;
    };
    for (const Case& c : {Case{3000, 1200, true}, Case{1200, 3000, false}}) {
        CAPTURE(c.us);
        Table t;
        t->StartOnlineGame(3, true);
        // The played scores are overwritten on both seats of each side, so the result depends on
        // the case and not on the deal.
        for (unsigned s = 0; s < 4; ++s)
            t->Seat(s).score = s % 2 == 0 ? c.us : c.them;
        // Puts the game at its end directly, without playing the six deals.
        t->STATUS = kStateGameOver;
        Messages messages(*t);
        t->EndGame();
        REQUIRE_FALSE(messages.texts.empty());
        const std::wstring& text = messages.texts.front();
        // Compares two truth values, so the case fails both when a winner is not congratulated and
        // when a loser is.
        CHECK_MESSAGE((text.rfind(L"Congratulations You", 0) == 0) == c.won, text);
        CHECK_MESSAGE((text.find(L"Partner") == std::wstring::npos), text);
    }
}
