// Canasta's computer player on the harness: the pile decision, the initial
// meld with wild cards, lay-offs that complete a canasta, the lone wild
// card, and the discard chosen by safety.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace CanastaTest;

namespace {

// Seat 1 (a computer seat) to move, laid out by hand.
struct Turn {
    Table t;
    Layout lay;
    Turn() : t(0), lay(*t)
    {
        t->TURN = 1;
        t->needDraw = true;
        t->openingNeed = {0, 0};
        t->concealed = {false, false};
        t->SetMessageHandler([](const std::wstring&, bool) { return true; });
    }
    TestCanasta& g() { return *t; }
    unsigned team() { return t->TeamOfSeat(1); }
};

} // namespace

TEST_CASE("The pile: a single card never takes it; an opened partnership takes with the first two of the rank")
{
    {
        Turn u;
        const auto pile = u.lay.Put(u.g().Pile(), "5C KH");
        u.lay.Hand(1, "KC");
        const std::size_t stock = u.g().GetDeck()->Count();
        u.g().ComputerTurn(1);
        // It drew, and discarded: the pile did not come to it.
        CHECK(u.g().GetDeck()->Count() < stock);
        CHECK(u.g().Pile().FindCardById(pile[0]->id));
        CHECK(u.g().Pile().FindCardById(pile[1]->id));
    }
    {
        Turn u;
        u.lay.Put(u.g().Pile(), "5C 6D 7H 8S 9C TD JH QS KH");
        u.lay.Hand(1, "KC KD KS 4C 4D 6S");
        u.g().ComputerTurn(1);
        // The top king and two of the three in hand make the meld.
        bool melded = false;
        for (std::size_t slot = 0; slot < 8; ++slot)
            melded = melded || u.g().Slot(u.team(), slot).Count() >= 3;
        CHECK(melded);
        CHECK(u.g().Pile().Count() == 1); // its discard
    }
}

TEST_CASE("The pile for a partnership yet to open: taken when the rest of the hand makes up the requirement, else "
          "the plan undone and the stock drawn")
{
    struct Case {
        const char* hand;
        bool allowAces;
        bool takes;
    };
    const Case cases[] = {
        // The pile's king and two in hand (30), the nines (30) against 50.
        {"KC KD 9C 9D 9H X 5S 6S", false, true},
        // Nothing but the kings to meld: the pile is not tried.
        {"KC KD 9C 9D 5S 6S 8H 4C", false, false},
        // Three aces counted with the joker, but special aces need five for
        // an initial meld: the plan fails and the kings go back to the hand.
        {"KC KD AC AD AH X 5S 6S", true, false},
    };
    for (const Case& c : cases) {
        const std::string hand = c.hand;
        CAPTURE(hand);
        Turn u;
        u.g().allowAces = c.allowAces;
        u.g().concealed[u.team()] = true;
        u.g().openingNeed[u.team()] = 50;
        const auto pile = u.lay.Put(u.g().Pile(), "5C KH");
        const auto held = u.lay.Hand(1, c.hand);
        const std::size_t stock = u.g().GetDeck()->Count();
        u.g().ComputerTurn(1);
        std::size_t melded = 0;
        for (std::size_t slot = 0; slot < 8; ++slot)
            melded += u.g().Slot(u.team(), slot).Count();
        if (c.takes) {
            CHECK(u.g().Pile().Count() == 1); // its discard
            CHECK(u.g().openingNeed[u.team()] <= 0);
            CHECK(melded >= 6);
            CHECK_FALSE(u.g().Pile().FindCardById(pile[1]->id));
        } else {
            // The stock drawn instead (a red three replaced; what it brings
            // may meld), and every card of the plan back where it was.
            CHECK(u.g().GetDeck()->Count() == stock - 1 - u.g().BonusPileOf(u.team()).Count());
            CHECK(u.g().Pile().Count() == 3);
            CHECK(u.g().Pile().FindCardById(pile[0]->id));
            CHECK(u.g().Pile().FindCardById(pile[1]->id));
            CHECK(u.g().Seat(1).Count() + melded == held.size());
            if (melded == 0)
                CHECK(u.g().openingNeed[u.team()] == 50);
        }
    }
}

TEST_CASE("The initial meld: three kings and two jokers against 50, the jokers added one after the other")
{
    Turn u;
    u.g().openingNeed[u.team()] = 50;
    u.g().concealed[u.team()] = true;
    u.lay.Hand(1, "KC KD KH X X 5S 6S 9D");
    CHECK(u.g().TryInitialMeld(1));
    const SelectableHand& meld = u.g().Slot(u.team(), 0);
    CHECK(meld.Count() == 5);
    CHECK(u.g().openingNeed[u.team()] <= 0);
    CHECK(u.g().Seat(1).Count() == 3);
}

TEST_CASE("Aces with special ace canastas need five in hand; a hand with only three makes no initial meld")
{
    Turn u;
    u.g().allowAces = true;
    u.g().openingNeed[u.team()] = 50;
    u.g().concealed[u.team()] = true;
    u.lay.Hand(1, "AC AD AH 5S 6S 9D");
    CHECK_FALSE(u.g().TryInitialMeld(1));
    CHECK(u.g().Seat(1).Count() == 6);
    CHECK(u.g().openingNeed[u.team()] == 50);
}

TEST_CASE("Lay-offs: six natural cards take a wild card, five with one wild card in hand do not")
{
    struct Case {
        const char* meld;
        const char* hand;
        std::size_t after;
    };
    // Five queens with two in hand make the canasta; with one they wait.
    for (const Case& c : {Case{"QC QD QH QS QC QD", "X 5S 6S 9D", 0}, Case{"QC QD QH QS QC", "X 5S 6S 9D", 5},
                          Case{"QC QD QH QS QC", "QD QH 6S 9D", 0}, Case{"QC QD QH QS QC", "QD 5S 6S 9D", 5}}) {
        CAPTURE(c.meld);
        Turn u;
        u.lay.Meld(u.team(), 0, c.meld);
        u.lay.Hand(1, c.hand);
        // The gate of later melds closed: only the completing step runs.
        while (u.g().GetDeck()->Count() > 40)
            u.g().OutOfPlay().AddCard(u.g().GetDeck()->DealCard());
        u.g().MeldStep(1);
        CHECK(u.g().Slot(u.team(), 0).Count() == c.after);
        if (c.after == 0)
            CHECK(u.g().CanastaPileOf(u.team()).Count() == 1);
        // Put the cards back where the layout counts them.
        while (u.g().OutOfPlay().Count() > 0 && u.g().CanastaPileOf(u.team()).Count() == 0)
            u.g().GetDeck()->AddCard(u.g().OutOfPlay().RemoveCard(nullptr));
    }
}

TEST_CASE("A lone wild card goes onto the first meld when it may, else it is discarded")
{
    struct Case {
        const char* meld;
        bool onMeld;
        std::size_t cards;
    };
    for (const Case& c : {Case{"9C 9D 9H", true, 3}, Case{"9C 9D 2C 2D 2H", false, 5}}) {
        CAPTURE(c.meld);
        Turn u;
        u.g().needDraw = false;
        u.lay.Put(u.g().CanastaPileOf(u.team()), "JH");
        u.g().canastaRanks[u.team()][11] = true;
        u.lay.Meld(u.team(), 0, c.meld);
        u.lay.Hand(1, "X");
        // The partner agrees at once.
        u.g().askFinish = 9;
        CHECK_FALSE(u.g().ComputerDiscard(1));
        CHECK(u.g().Seat(1).Count() == 0);
        CHECK(u.g().Slot(u.team(), 0).Count() == c.cards + (c.onMeld ? 1 : 0));
        CHECK((u.g().Pile().Count() == 1) == !c.onMeld);
    }
}

TEST_CASE("The discard: by safety with a large pile, a seven from three sevens with special sevens")
{
    {
        Turn u;
        u.g().needDraw = false;
        u.lay.Put(u.g().Pile(), "4C 4D 5C 5D 6C 6D 8C 8D 9C 9D TC TD JC JD QC QD");
        // The other partnership has a canasta of kings.
        u.lay.Put(u.g().CanastaPileOf(u.g().OtherTeamOfSeat(1)), "KH");
        u.g().canastaRanks[u.g().OtherTeamOfSeat(1)][13] = true;
        const auto hand = u.lay.Hand(1, "3C AS KS 8S");
        CHECK(u.g().ComputerDiscard(1));
        CHECK(u.g().Pile().TopCard() == hand[2]);
        Turn v;
        v.g().needDraw = false;
        v.lay.Put(v.g().Pile(), "4C 4D 5C 5D 6C 6D 8C 8D 9C 9D TC TD JC JD QC QD");
        const auto black = v.lay.Hand(1, "3C AS KS 8S");
        CHECK(v.g().ComputerDiscard(1));
        CHECK(v.g().Pile().TopCard() == black[0]);
    }
    {
        Turn u;
        u.g().needDraw = false;
        u.g().allowSevens = true;
        u.lay.Hand(1, "7C 7D 7H KS 8S");
        CHECK(u.g().ComputerDiscard(1));
        CHECK(u.g().Pile().TopCard()->rank == 7);
    }
}
