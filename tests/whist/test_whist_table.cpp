// The Whist table as the user meets it: clicks on the cards of his hand
// window (raise, play, refused while it is not his turn, an illegal card,
// and never two cards for one trick), where each hand, played card, label and
// the trump card stand, and a screenshot of a game in progress
// (build/screenshots/whist_table.png) for a person to look at.
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT WINEDLLOVERRIDES=cards=n
#include <doctest/doctest.h>

#include "WhistTable.h"
#include "lib/LwHandle.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <windows.h>

#include <cstdlib>

using namespace LwLibrary;
using namespace TestSupport;
using namespace WhistTest;

namespace {

constexpr COLORREF kTable = 0x660000; // the options' table colour
constexpr COLORREF kText = 0xFFFFFF;

// A click on the card's visible strip in the hand window, as the user makes it.
void ClickCard(BaseHand& hand, const Card* card)
{
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card == card) {
            ClickAt(hand.GetWindow(), entry.x + 3, entry.y + hand.CardHeight() / 2);
            return;
        }
    }
    FAIL("the card is not in the hand");
}

MoveRecord Front(const Player& seat)
{
    MoveRecord record{};
    REQUIRE(seat.MoveCount() > 0);
    std::memcpy(&record, seat.FrontMove(), sizeof(record));
    return record;
}

// The user's turn at the start of a hand: nobody has played yet.
void UsersLead(TestWhist& g)
{
    g.StartOnlineGame(21, true);
    g.TURN = g.POSITION;
    g.ShowTurnStatus(true, false);
}

bool UsersTurnToFollow(TestWhist& g)
{
    if (g.STATUS != kStatePlaying || g.TURN != g.POSITION || g.tracker.playedCount == 0 ||
        g.Seat(g.POSITION).MoveCount() > 0 || g.DELAY > 0)
        return false;
    const Player& local = g.Seat(g.POSITION);
    const std::uint32_t led = g.tracker.leadCard->suit;
    return local.CountSuit(led) > 0 && local.CountSuit(led) < local.Count();
}

} // namespace

TEST_CASE("A click while another seat is to play says whose turn it is and raises nothing")
{
    Table t;
    AutoAnswer answers;
    answers.TopUp();
    t->StartOnlineGame(21, true);
    t->TURN = 1;
    Player& local = t->Seat(0);
    ClickCard(local, local.CardAt(3));
    REQUIRE(answers.AskedDialogs().size() == 1);
    CHECK(answers.AskedDialogs()[0].text == L"It is Alfred's turn to lead");
    CHECK(answers.AskedDialogs()[0].caption == L"Whist");
    CHECK(local.FirstRaisedCard() == nullptr);
    CHECK(local.MoveCount() == 0);
    CHECK_FALSE(t->busy);

    // Outside the play (the trick is being shown) a click does nothing at all.
    t->TURN = 0;
    t->STATUS = kStateTrickComplete;
    ClickCard(local, local.CardAt(3));
    CHECK(answers.AskedDialogs().size() == 1);
    CHECK(local.FirstRaisedCard() == nullptr);
    CHECK(local.MoveCount() == 0);
}

TEST_CASE("With double-click play the first click raises, another card takes the raise, the raised card plays")
{
    Table t;
    AutoAnswer answers;
    answers.TopUp();
    UsersLead(*t);
    Player& local = t->Seat(0);
    Card* first = local.CardAt(2);
    Card* second = local.CardAt(7);
    const int lowered = local.Entries()[7].y;

    ClickCard(local, first);
    CHECK(first->raised);
    CHECK(local.MoveCount() == 0);
    ClickCard(local, second);
    CHECK_FALSE(first->raised);
    CHECK(second->raised);
    CHECK(local.Entries()[7].y < lowered); // it stands out of the hand
    CHECK(local.MoveCount() == 0);

    ClickCard(local, second);
    REQUIRE(local.MoveCount() == 1);
    CHECK(Front(local).cardId == second->id);
    CHECK(Front(local).kind == kMovePlay);
    CHECK(Front(local).seat == 0);
    CHECK(answers.AskedDialogs().empty());

    // The card moves on the next tick.
    t->Tick();
    CHECK(t->tableHands[0]->FirstCard() == second);
    CHECK(local.Count() == 12);
    CHECK_FALSE(second->raised);
    CHECK(t->TURN == 1);
    CHECK(t->firstSuit[0] == second->suit);
}

TEST_CASE("An illegal card is refused with a message and changes nothing")
{
    Table t;
    AutoAnswer answers;
    GameDriver driver(*t, TestWhist::PileList(), &answers);
    t->StartOnlineGame(33, true);
    REQUIRE(driver.RunUntil([&](CardGame&) { return UsersTurnToFollow(*t); }, 20000));
    Player& local = t->Seat(0);
    const std::uint32_t led = t->tracker.leadCard->suit;
    Card* offSuit = nullptr;
    Card* follow = nullptr;
    for (const HandEntry& entry : local.Entries())
        (entry.card->suit == led ? follow : offSuit) = entry.card;
    REQUIRE(offSuit);
    REQUIRE(follow);

    answers.Forget();
    answers.TopUp();
    ClickCard(local, offSuit);
    ClickCard(local, offSuit);
    REQUIRE(answers.AskedDialogs().size() == 1);
    CHECK(answers.AskedDialogs()[0].text == L"That card is not allowed at this time.");
    CHECK(answers.AskedDialogs()[0].caption == L"Whist");
    CHECK(local.MoveCount() == 0);
    CHECK(offSuit->raised);

    ClickCard(local, follow);
    ClickCard(local, follow);
    CHECK(answers.AskedDialogs().size() == 1);
    REQUIRE(local.MoveCount() == 1);
    CHECK(Front(local).cardId == follow->id);
}

TEST_CASE("Never two cards for one trick: clicks after the card is chosen are refused")
{
    struct Case {
        const char* name;
        bool singleClick;
        int extraClicks;
    };
    const Case cases[] = {
        {"a double click with single-click play", true, 1},
        {"a third and fourth click with double-click play", false, 2},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        FakeConnection link;
        t->SetConnection(&link);
        t->SetSingleClickPlay(c.singleClick);
        AutoAnswer answers;
        answers.TopUp();
        UsersLead(*t);
        Player& local = t->Seat(0);
        Card* chosen = local.CardAt(5);
        Card* other = local.CardAt(9);
        if (!c.singleClick)
            ClickCard(local, chosen);
        ClickCard(local, chosen);
        REQUIRE(local.MoveCount() == 1);
        for (int i = 0; i < c.extraClicks; ++i)
            ClickCard(local, i % 2 == 0 ? chosen : other);
        CHECK(local.MoveCount() == 1);
        CHECK_FALSE(other->raised);
        CHECK(answers.AskedDialogs().empty());
        // One move frame went to the table, for the chosen card.
        REQUIRE(link.Sent().size() == 1);
        CHECK(link.Sent()[0].header.type == kMsgMove);
        MoveRecord sent{};
        std::memcpy(&sent, link.Sent()[0].payload.data(), sizeof(sent));
        CHECK(sent.cardId == chosen->id);

        // The trick goes on with one card of the user's.
        t->Tick();
        CHECK(t->tableHands[0]->FirstCard() == chosen);
        CHECK(local.Count() == 12);
        CHECK(local.MoveCount() == 1); // kept until the trick is closed
        ClickCard(local, other);       // now it is the next seat's turn
        CHECK(answers.AskedDialogs().size() == 1);
        CHECK(local.MoveCount() == 1);
    }
}

namespace {

// Windows of the table that are shown, with a name for the messages.
struct Shown {
    std::string name;
    RECT rect;
};

std::vector<Shown> ShownWindows(TestWhist& g)
{
    std::vector<Shown> shown;
    auto add = [&](const std::string& name, HWND window) {
        if (window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE))
            shown.push_back({name, ChildRect(window)});
    };
    for (unsigned seat = 0; seat < 4; ++seat) {
        add("hand " + std::to_string(seat), g.Seat(seat).GetWindow());
        add("label " + std::to_string(seat), g.Seat(seat).GetLabel().GetWindow());
        add("played " + std::to_string(seat), g.tableHands[seat]->GetWindow());
    }
    add("trump", g.trumpHand->GetWindow());
    return shown;
}

} // namespace

TEST_CASE("The table: every hand, played card, label and the trump card in its own place")
{
    struct Case {
        unsigned position;
        int width;
        int height;
    };
    // The table at the program's first size, and in a low window.
    const Case cases[] = {{0, 784, 500}, {3, 784, 500}, {1, 640, 400}, {2, 1000, 700}};
    for (const Case& c : cases) {
        const unsigned position = c.position;
        CAPTURE(position);
        CAPTURE(c.height);
        Table t(position, false, c.width, c.height);
        AutoAnswer answers;
        GameDriver driver(*t, TestWhist::PileList(), &answers);
        t->StartOnlineGame(48, true);
        // Three cards of the second trick on the table.
        REQUIRE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == 1 && t->tracker.playedCount == 3; },
                                20000));
        RECT area{};
        GetClientRect(t.table.main.Get(), &area);
        area.bottom -= t.table.statusBar.GetHeight();

        const std::vector<Shown> shown = ShownWindows(*t);
        // The user's hand, four labels, four played-card hands and the trump card.
        CHECK(shown.size() == 10);
        for (const Shown& a : shown) {
            CAPTURE(a.name);
            CHECK(a.rect.left >= area.left);
            CHECK(a.rect.top >= area.top);
            CHECK(a.rect.right <= area.right);
            CHECK(a.rect.bottom <= area.bottom);
            for (const Shown& b : shown) {
                RECT both{};
                if (&a != &b)
                    CHECK_MESSAGE(!IntersectRect(&both, &a.rect, &b.rect), a.name << " overlaps " << b.name);
            }
        }

        // Where each stands: the user's hand at the bottom with his label
        // under it, his partner's label at the top, the left seat's at the
        // left edge; the trick in the middle, each card on its seat's side.
        const RECT hand = ChildRect(t->Seat(position).GetWindow());
        const RECT ownLabel = ChildRect(t->Seat(position).GetLabel().GetWindow());
        CHECK(ownLabel.top >= hand.bottom);
        CHECK(ChildRect(t->Seat(t->acrossSeat).GetLabel().GetWindow()).top == area.top);
        CHECK(ChildRect(t->Seat(t->leftSeat).GetLabel().GetWindow()).left <= area.left + 20);
        CHECK(ChildRect(t->Seat(t->rightSeat).GetLabel().GetWindow()).right >= area.right - 20);
        const int middle = (area.left + area.right) / 2;
        auto centreX = [](const RECT& r) { return (r.left + r.right) / 2; };
        auto centreY = [](const RECT& r) { return (r.top + r.bottom) / 2; };
        const RECT own = ChildRect(t->tableHands[position]->GetWindow());
        const RECT across = ChildRect(t->tableHands[t->acrossSeat]->GetWindow());
        const RECT left = ChildRect(t->tableHands[t->leftSeat]->GetWindow());
        const RECT right = ChildRect(t->tableHands[t->rightSeat]->GetWindow());
        for (const RECT* r : {&own, &across, &left, &right}) {
            if (r->right > r->left) {
                CHECK(r->bottom < hand.top);
                CHECK(std::abs(centreY(*r) - centreY(area)) < t.table.H() * 2);
            }
        }
        if (own.right > own.left)
            CHECK(std::abs(centreX(own) - middle) <= 1);
        if (left.right > left.left)
            CHECK(centreX(left) < middle - t.table.W());
        if (right.right > right.left)
            CHECK(centreX(right) > middle + t.table.W());
    }
}

TEST_CASE("Screenshot: a game of Whist in progress")
{
    Table t(0, true);
    t->SetColours(&kText, &kTable);
    const int back = 62;
    t->SetCardBack(&back);
    t.table.PaintFelt(kTable);
    AutoAnswer answers;
    GameDriver driver(*t, TestWhist::PileList(), &answers);
    t->StartOnlineGame(2027, true);
    // The fourth trick of the hand, three cards played, the user to play and
    // one of his cards raised.
    REQUIRE(driver.RunUntil(
        [&](CardGame&) { return t->tricksClosed >= 3 && t->tracker.playedCount == 3 && t->TURN == 0 && t->DELAY == 0; },
        20000));
    Player& local = t->Seat(0);
    Card* raise = ComputerCard(*t, 0);
    local.ToggleRaised(raise);
    InvalidateRect(t.table.main.Get(), nullptr, TRUE);
    PumpFor(300);

    CHECK(t.table.Pane(0) == L"Deal 1 of 8");
    CHECK(t.table.Pane(1) == L"It is your turn to play");
    const std::string shot = TakeScreenshot("whist_table");
    CHECK(!shot.empty());
}
