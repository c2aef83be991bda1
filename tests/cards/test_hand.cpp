// Hands: layout, hit tests, sorting, raising, removing, iterating, the
// window procedure and the HAND element.
#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/Deck.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Exercises hands of cards on real windows: where window and cards are placed, which card a click
// reports, sorting, raising, removing, iterating, saving, tooltips and right clicks. A Deck makes
// the cards and a Hand holds pointers to them, so a change to a card shows in the hand at once and
// the deck has to outlive the hand. The layout tests set flags and spacing, call Show and Layout,
// then read back the child window's rectangle and the entries' x and y. Clicks go through the
// window procedure to RecordClick, which writes into the Clicks passed as the hand's context.
struct Clicks {
    std::vector<Card*> cards;
    std::vector<BaseHand*> hands;
    int calls = 0;
};

// Appends the hand and the card of each call, so a test can check how often the callback ran and
// with what.
void RecordClick(void* context, BaseHand* hand, Card* card)
{
    auto* clicks = static_cast<Clicks*>(context);
    ++clicks->calls;
    clicks->hands.push_back(hand);
    clicks->cards.push_back(card);
}

// Plays a game callback that runs out of memory while a click is being handled.
void ThrowingClick(void*, BaseHand*, Card*)
{
    throw std::bad_alloc();
}

// A deck holding the given cards in order, dealt into nothing yet.
void Fill(Deck& deck, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& cards)
{
    // Each pair is rank first, then suit, the order AddCard takes.
    for (const auto& card : cards)
        deck.AddCard(card.first, card.second);
    // Puts the added cards into the deck's entries; before this there is nothing to deal.
    deck.Clear();
}

// Copies the card pointers out from the first card to the top one, so a whole order can be
// compared in one check.
std::vector<Card*> Cards(const BaseHand& hand)
{
    std::vector<Card*> cards;
    for (const HandEntry& entry : hand.Entries())
        cards.push_back(entry.card);
    return cards;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

} // namespace

TEST_CASE("A spread hand is hit by the card under the pointer, the top card covering the rest")
{
    CardTable table;
    Clicks clicks;
    Deck deck(&table.renderer, &table.app, &clicks);
    Fill(deck, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    Hand hand(&table.renderer, &table.app, &clicks);
    // The deck deals from its end, so the hand holds 6, 5, 4, 3, 2 with the 2 on top.
    while (Card* card = deck.DealCard())
        hand.AddCard(card);
    // Set before the flags, because a spread chooses a spacing only for a hand that has none yet.
    hand.spacing = 18;
    hand.SetHorizontalLayout(kPlaceSpread | kPlaceCentre, 0);
    hand.clickCallback = RecordClick;
    hand.Show(true);
    hand.Layout(table.Area());

    const RECT rect = ChildRect(hand.GetWindow());
    // Five cards make four steps of 18 pixels, and the top card shows its full width.
    CHECK(Width(rect) == table.W() + 4 * 18);
    CHECK(Height(rect) == table.H());
    // The two halves are rounded separately, which matters for odd widths: for 143 this gives 400
    // - 71 = 329, while (800 - 143) / 2 would give 328.
    CHECK(rect.left == (800 / 2 - Width(rect) / 2));
    CHECK(rect.top == (600 / 2 - table.H() / 2));
    CHECK(hand.GetWindowRect().left == rect.left);

    struct Row {
        int x;
        std::size_t index;
    };
    // The card hit is x / 18, but at most the last index: 17 is still card 0, 18 is card 1, 71 is
    // card 3 and 72 card 4. From there on the top card covers everything, so 140, which would give
    // 7, is card 4 too.
    const Row rows[] = {{0, 0}, {17, 0}, {18, 1}, {40, 2}, {71, 3}, {72, 4}, {80, 4}, {140, 4}};
    for (const Row& row : rows) {
        CAPTURE(row.x);
        clicks.cards.clear();
        ClickAt(hand.GetWindow(), row.x, 10);
        REQUIRE(clicks.cards.size() == 1);
        CHECK(clicks.cards[0] == hand.CardAt(row.index));
        CHECK(clicks.hands[0] == &hand);
    }

    SUBCASE("an unspread hand always reports its top card")
    {
        // Without kPlaceSpread the cards lie on one another, so the window is one card wide and
        // only the top card can be hit.
        hand.SetHorizontalLayout(kPlaceCentre, 0);
        hand.Relayout();
        CHECK(Width(ChildRect(hand.GetWindow())) == table.W());
        clicks.cards.clear();
        ClickAt(hand.GetWindow(), 5, 5);
        REQUIRE(clicks.cards.size() == 1);
        CHECK(clicks.cards[0] == hand.TopCard());
    }
    SUBCASE("without a click callback nothing is reported")
    {
        hand.clickCallback = nullptr;
        // The clicks of the loop above have been counted already.
        clicks.calls = 0;
        ClickAt(hand.GetWindow(), 5, 5);
        CHECK(clicks.calls == 0);
    }
    SUBCASE("a failing callback does not escape the window procedure")
    {
        hand.clickCallback = ThrowingClick;
        // An exception must not pass through the system code that calls a window procedure, so it
        // has to be caught before the procedure returns. The test reaching its next line is part
        // of the check.
        ClickAt(hand.GetWindow(), 5, 5);
        CHECK(IsWindow(hand.GetWindow()));
    }
}

TEST_CASE("A stack with spacing 1 steps 5 pixels after every fifth card")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    CHECK(deck.spacing == 1);
    // Twelve cards give two full groups of five and the start of a third, so both steps show.
    for (std::uint32_t rank = 1; rank <= 12; ++rank)
        deck.AddCard(rank, kSuitClubs);
    deck.Clear();
    deck.SetHorizontalLayout(kPlaceSpread | kPlaceLeft, 10);
    deck.SetVerticalLayout(kPlaceTop, 20);
    deck.Show(true);
    deck.Layout(table.Area());
    const RECT rect = ChildRect(deck.GetWindow());
    // The top card, index 11, lies at 11 / 5 * 5 = 10, and the window is that much wider than a
    // card.
    CHECK(Width(rect) == table.W() + 10);
    CHECK(Height(rect) == table.H());
    CHECK(rect.left == 10);
    CHECK(rect.top == 20);
    std::vector<int> xs;
    for (const HandEntry& entry : deck.Entries())
        xs.push_back(entry.x);
    // Spacing 1 is not one pixel a card: x is index / 5 * 5, so indexes 0 to 4 lie at 0, 5 to 9 at
    // 5, and 10 and 11 at 10.
    CHECK(xs == std::vector<int>{0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 10, 10});
}

TEST_CASE("Layout: spacing chosen once, edges, gaps, raised cards, clipping and the empty hand")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    Fill(deck, {{2, 0}, {3, 1}, {4, 2}, {5, 3}});
    Hand hand(&table.renderer, &table.app, nullptr);
    // The area does not start at 0, so a layout that forgot to add its left or top edge would fail
    // below.
    const RECT area{100, 50, 700, 550};

    hand.Show(true);
    hand.Layout(area);
    CHECK(Width(ChildRect(hand.GetWindow())) == 0); // empty: invisible and not clickable
    CHECK(Height(ChildRect(hand.GetWindow())) == 0);
    const RECT none{0, 0, 0, 0};
    // An empty hand also reports an all-zero rectangle, not a corner of its area.
    CHECK(EqualRect(&hand.GetWindowRect(), &none));

    while (Card* card = deck.DealCard())
        hand.AddCard(card);
    hand.SetHorizontalLayout(0x21, 0);
    // The first spread of a hand without a spacing chooses a quarter of the card width.
    CHECK(hand.spacing == table.W() / 4);
    hand.spacing = 20;
    hand.SetHorizontalLayout(kPlaceRight | kPlaceSpread, 30);
    CHECK(hand.spacing == 20); // chosen already
    hand.SetVerticalLayout(kPlaceBottom, 5);
    hand.Relayout();
    RECT rect = ChildRect(hand.GetWindow());
    // The distance is measured inwards from the named edge: 700 - 30 = 670 here, and 550 - 5 = 545
    // for the bottom.
    CHECK(rect.right == area.right - 30);
    CHECK(rect.bottom == area.bottom - 5);
    // Four cards make three steps of 20.
    CHECK(Width(rect) == table.W() + 60);

    SUBCASE("a gap of half a card after the first")
    {
        hand.gapAfterFirst = true;
        hand.Relayout();
        CHECK(Width(ChildRect(hand.GetWindow())) == table.W() + 60 + table.W() / 2);
        // The second card lies one step plus the gap from the first, and the cards after it move
        // along, so the window grows by the gap once.
        CHECK(hand.Entries()[1].x == 20 + table.W() / 2);
    }
    SUBCASE("raising pushes the unraised cards down by the spacing")
    {
        hand.raiseMode = kRaiseOne;
        hand.ToggleRaised(hand.CardAt(1));
        rect = ChildRect(hand.GetWindow());
        // The raised card keeps y 0 and the others move down by the spacing of 20, so the window
        // has to be that much taller to hold both rows.
        CHECK(Height(rect) == table.H() + 20);
        CHECK(hand.Entries()[0].y == 20);
        CHECK(hand.Entries()[1].y == 0);
        CHECK(hand.Entries()[2].y == 20);
    }
    SUBCASE("a vertical spread with raised cards pushes them sideways")
    {
        hand.SetHorizontalLayout(kPlaceLeft, 0);
        hand.SetVerticalLayout(kPlaceTop | kPlaceSpread, 0);
        hand.raiseMode = kRaiseMany;
        hand.ToggleRaised(hand.CardAt(0));
        rect = ChildRect(hand.GetWindow());
        // In a vertical spread the one spacing serves both ways: it is the step down between
        // cards, 3 * 20 = 60, and the shift to the right of the unraised ones.
        CHECK(Width(rect) == table.W() + 20);
        CHECK(Height(rect) == table.H() + 60);
        CHECK(hand.Entries()[0].x == 0);
        CHECK(hand.Entries()[1].x == 20);
        CHECK(hand.Entries()[3].y == 60);
    }
    SUBCASE("the window never leaves its area")
    {
        // The window would start at 100 - 40 = 60. It is cut at the area's left edge, 100, and
        // loses those 40 pixels of width rather than moving right.
        hand.SetHorizontalLayout(kPlaceLeft | kPlaceSpread, -40);
        hand.SetVerticalLayout(kPlaceTop, 490);
        hand.Relayout();
        rect = ChildRect(hand.GetWindow());
        CHECK(rect.left == area.left);
        CHECK(rect.top == area.top + 490);
        // The top is at 50 + 490 = 540, so only 10 pixels of the cards remain above the area's
        // bottom edge at 550.
        CHECK(rect.bottom == area.bottom);
        CHECK(Width(rect) == table.W() + 60 - 40);
    }
    SUBCASE("a hidden hand keeps its place until it is shown")
    {
        const RECT before = ChildRect(hand.GetWindow());
        hand.Show(false);
        // The new area is remembered although the hand is hidden, and Show(true) then lays the
        // hand out in it: the right edge becomes 300 - 30 = 270.
        hand.Layout(RECT{0, 0, 300, 300});
        CHECK(EqualRect(&before, &hand.GetWindowRect()));
        hand.Show(true);
        CHECK(ChildRect(hand.GetWindow()).right == 300 - 30);
    }
    SUBCASE("a held layout keeps the window until the release, then lays out what changed once")
    {
        const RECT before = ChildRect(hand.GetWindow());
        hand.HoldLayout(true);
        // A null argument takes the first card.
        Card* card = hand.RemoveCard(nullptr);
        const RECT held = ChildRect(hand.GetWindow());
        CHECK(EqualRect(&before, &held));
        hand.AddCard(card);
        hand.RemoveCard(nullptr);
        hand.HoldLayout(false);
        // One card out, one in and one out leave three of the four, so two steps of 20. The window
        // was untouched until the release.
        CHECK(Width(ChildRect(hand.GetWindow())) == table.W() + 40);
        // Released with nothing changed, a hand stays as it lies.
        hand.HoldLayout(true);
        hand.HoldLayout(false);
        CHECK(Width(ChildRect(hand.GetWindow())) == table.W() + 40);
    }
}

TEST_CASE("Sorting puts jokers first and equal cards in the order of their serial ids")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    // joker, 3 of hearts, king of clubs, 2 of spades, a second joker, ace of diamonds (high)
    Fill(deck, {{0, kSuitNone}, {3, kSuitHearts}, {13, kSuitClubs}, {2, kSuitSpades}, {0, kSuitNone},
                {14, kSuitDiamonds}});
    // Indexes into this list name the cards in the expected orders below, and match the order in
    // which the deck was filled.
    const std::vector<Card*> c = Cards(deck);

    struct Row {
        std::uint32_t order;
        std::vector<int> expected;
    };
    // kSortSuits goes clubs, diamonds, spades, hearts, and 7 sorts the same way. kSortReverseSuits
    // goes spades, hearts, clubs, diamonds. By rank the order is 2, 3, 13, 14, which for these
    // cards happens to give the same list.
    const Row rows[] = {
        {kSortSuits, {0, 4, 2, 5, 3, 1}},
        {7, {0, 4, 2, 5, 3, 1}},
        {kSortReverseSuits, {0, 4, 3, 1, 2, 5}},
        {kSortRank, {0, 4, 3, 1, 2, 5}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.order);
        // Whatever order the hand holds them in: two programs holding the
        // same cards sort them alike.
        for (bool reversed : {false, true}) {
            CAPTURE(reversed);
            Hand hand(&table.renderer, &table.app, nullptr);
            // With `reversed` the second joker goes in before the first, so only the tie-break by
            // id can put index 0 ahead of index 4.
            for (std::size_t i = 0; i < c.size(); ++i)
                hand.AddCard(c[reversed ? c.size() - 1 - i : i]);
            hand.Sort(row.order);
            std::vector<int> got;
            // Turns each card back into its index in `c`, so a failed check prints short numbers
            // instead of pointers.
            for (Card* card : Cards(hand))
                got.push_back(static_cast<int>(std::find(c.begin(), c.end(), card) - c.begin()));
            CHECK(got == row.expected);
        }
    }

    SUBCASE("the example: joker, king of clubs, 2 of spades, 3 of hearts")
    {
        Hand hand(&table.renderer, &table.app, nullptr);
        for (int i : {0, 1, 2, 3})
            hand.AddCard(c[i]);
        hand.Sort(kSortSuits);
        CHECK(Cards(hand) == std::vector<Card*>{c[0], c[2], c[3], c[1]});
    }
    SUBCASE("the rank order uses the effective rank")
    {
        // Only the effective rank changes; by its printed rank of 13 the king would still come
        // last.
        c[2]->rank = 1; // the king made low
        Hand hand(&table.renderer, &table.app, nullptr);
        for (int i : {1, 2, 3})
            hand.AddCard(c[i]);
        hand.Sort(kSortRank);
        CHECK(Cards(hand) == std::vector<Card*>{c[2], c[3], c[1]});
    }
}

TEST_CASE("Finding, counting, removing and raising cards")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    Fill(deck, {{5, kSuitClubs}, {5, kSuitHearts}, {9, kSuitHearts}, {12, kSuitSpades}});
    Hand hand(&table.renderer, &table.app, nullptr);
    Hand other(&table.renderer, &table.app, nullptr);
    const std::vector<Card*> c = Cards(deck);
    for (int i : {0, 1, 2})
        hand.AddCard(c[i]);
    other.AddCard(c[3]);

    CHECK(hand.Count() == 3);
    CHECK(hand.FindCardById(c[1]->id) == c[1]);
    CHECK(hand.FindCardById(c[3]->id) == nullptr);
    // FindCard takes the suit first and then the rank, the other way round from AddCard.
    CHECK(hand.FindCard(kSuitHearts, 9) == c[2]);
    CHECK(hand.FindCard(kSuitSpades, 12) == nullptr);
    CHECK(hand.CountRank(5) == 2);
    CHECK(hand.CountSuit(kSuitHearts) == 2);
    CHECK(hand.CountSuit(kSuitDiamonds) == 0);
    CHECK(hand.FirstCard() == c[0]);
    CHECK(hand.TopCard() == c[2]);
    CHECK(hand.CardAt(3) == nullptr);
    c[1]->suit = kSuitSpades; // counts follow the effective suit
    CHECK(hand.CountSuit(kSuitHearts) == 1);

    SUBCASE("RemoveCard")
    {
        // A card held by another hand is not found: the answer is null and nothing is removed.
        CHECK(hand.RemoveCard(c[3]) == nullptr);
        CHECK(hand.Count() == 3);
        // Null means the first card, and on an empty hand the answer is null, as the last removal
        // shows.
        CHECK(hand.RemoveCard(nullptr) == c[0]);
        CHECK(Cards(hand) == std::vector<Card*>{c[1], c[2]});
        CHECK(hand.RemoveCard(c[2]) == c[2]);
        CHECK(hand.RemoveCard(c[1]) == c[1]);
        CHECK(hand.RemoveCard(nullptr) == nullptr);
        CHECK(hand.TopCard() == nullptr);
        CHECK(hand.FirstCard() == nullptr);
    }
    SUBCASE("ToggleRaised by raise mode")
    {
        hand.ToggleRaised(c[0]); // mode 0: nothing
        CHECK_FALSE(c[0]->raised);
        hand.raiseMode = kRaiseOne;
        // In this mode raising a card lowers the one raised before, and toggling the raised card
        // itself leaves none raised.
        hand.ToggleRaised(c[0]);
        CHECK(hand.FirstRaisedCard() == c[0]);
        hand.ToggleRaised(c[2]);
        CHECK_FALSE(c[0]->raised);
        CHECK(c[2]->raised);
        hand.ToggleRaised(c[2]);
        CHECK(hand.FirstRaisedCard() == nullptr);
        // Here each card is toggled on its own, so two can be raised together.
        hand.raiseMode = kRaiseMany;
        hand.ToggleRaised(c[0]);
        hand.ToggleRaised(c[1]);
        CHECK(c[0]->raised);
        CHECK(c[1]->raised);
    }
    SUBCASE("Clear empties the hand and its evaluation")
    {
        hand.force = kForceFaces;
        hand.longSuit = kSuitHearts;
        hand.trickEstimate = 3;
        hand.controlTrump = true;
        hand.Clear();
        CHECK(hand.Count() == 0);
        CHECK(hand.force == kForceNone);
        // Suit 0 is clubs, so a hand without a long suit needs kSuitNone rather than 0.
        CHECK(hand.longSuit == kSuitNone);
        CHECK(hand.trickEstimate == 0);
        CHECK_FALSE(hand.controlTrump);
    }
    SUBCASE("TurnAllFaceUp turns only this hand's cards")
    {
        hand.TurnAllFaceUp();
        CHECK(c[0]->isUp);
        CHECK(c[2]->isUp);
        CHECK_FALSE(c[3]->isUp);
    }
}

TEST_CASE("CardIterator walks in order, from a random start and backwards")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    Fill(deck, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    const std::vector<Card*> c = Cards(deck);

    CardIterator it(deck);
    std::vector<Card*> walked;
    for (Card* card = it.First(); card; card = it.Next())
        walked.push_back(card);
    CHECK(walked == c);

    walked.clear();
    for (Card* card = it.Last(); card; card = it.Previous())
        walked.push_back(card);
    CHECK(walked == std::vector<Card*>{c[4], c[3], c[2], c[1], c[0]});

    // Find a seed whose first draw of 5 is 3, then check the wrap.
    LwRandom probe;
    std::uint32_t seed = 0;
    // Searching for a seed keeps the test free of a fixed number that would tie it to the
    // generator's exact sequence.
    for (;; ++seed) {
        probe.Seed(seed);
        if (probe.Next(5) == 3)
            break;
    }
    LwRandom random;
    // The same seed repeats the probe's first draw, so FirstAtRandom starts at index 3 as long as
    // it draws once from the hand's five cards.
    random.Seed(seed);
    walked.clear();
    for (Card* card = it.FirstAtRandom(random); card; card = it.Next())
        walked.push_back(card);
    // Next wraps from the last card to the first and stops before the starting card would come
    // again, so each card is visited once.
    CHECK(walked == std::vector<Card*>{c[3], c[4], c[0], c[1], c[2]});
    CHECK(it.Next() == nullptr);

    SUBCASE("an empty hand yields nothing and draws nothing")
    {
        Hand empty(&table.renderer, &table.app, nullptr);
        CardIterator none(empty);
        LwRandom a;
        LwRandom b;
        a.Seed(42);
        b.Seed(42);
        CHECK(none.FirstAtRandom(a) == nullptr);
        CHECK(none.First() == nullptr);
        CHECK(none.Last() == nullptr);
        CHECK(none.Next() == nullptr);
        CHECK(none.Previous() == nullptr);
        // Both generators had the same seed, so the next numbers agree only if FirstAtRandom left
        // `a` untouched for the empty hand.
        CHECK(a.Next(0) == b.Next(0));
    }
}

TEST_CASE("The HAND element round-trips through the deck's cards")
{
    CardTable table;
    Card::ResetSerialCounter();
    Deck deck(&table.renderer, &table.app, nullptr);
    Fill(deck, {{1, kSuitClubs}, {11, kSuitDiamonds}, {12, kSuitHearts}, {13, kSuitSpades}});
    const std::vector<Card*> c = Cards(deck);
    Hand hand(&table.renderer, &table.app, nullptr);
    // The cards go in out of the deck's order, so the restored order must come from the text.
    hand.AddCard(c[2]);
    hand.AddCard(c[0]);
    hand.AddCard(c[3]);
    hand.force = kForceBacks;
    hand.visible = true;
    c[2]->isUp = true;
    c[0]->raised = true;
    c[0]->points = -7;
    c[0]->tag = 0x30;
    // The king of spades now counts as a 14 of hearts; the load must bring this back without
    // touching the printed rank.
    c[3]->rank = 14;
    c[3]->suit = kSuitHearts;

    LwXml writer;
    hand.SaveXml(writer, deck);
    const std::wstring text = writer.GetOutputText();
    CHECK(text.rfind(L"<HAND>\r\n<CARDS>\r\n<CARD>\r\n", 0) == 0);
    CHECK(text.find(L"<VISIBLE>1</VISIBLE>\r\n<FORCE>2</FORCE>\r\n</HAND>\r\n") != std::wstring::npos);

    deck.Clear(); // every card back to its printed face, face down
    CHECK_FALSE(c[0]->raised);
    CHECK(c[3]->rank == 13);

    Hand restored(&table.renderer, &table.app, nullptr);
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    REQUIRE(reader.NextElement() != nullptr);
    // The text only names cards by id. The deck passed here supplies the cards themselves, and
    // their saved state is applied to them.
    REQUIRE(restored.LoadXml(reader, deck));
    CHECK(Cards(restored) == std::vector<Card*>{c[2], c[0], c[3]});
    CHECK(restored.force == kForceBacks);
    CHECK(restored.visible);
    CHECK(c[2]->isUp);
    CHECK(c[0]->raised);
    CHECK(c[0]->points == -7);
    CHECK(c[0]->tag == 0x30);
    CHECK(c[3]->rank == 14);
    CHECK(c[3]->suit == kSuitHearts);
    CHECK(c[3]->baseRank == 13);

    SUBCASE("an unknown card or a cut text makes the hand answer false")
    {
        std::wstring bad = text;
        const std::wstring id = L"<ID>" + std::to_wstring(c[0]->id) + L"</ID>";
        // Changes one id to a number the deck does not have, leaving the rest of the text whole.
        bad.replace(bad.find(id), id.size(), L"<ID>999</ID>");
        Hand other(&table.renderer, &table.app, nullptr);
        LwXml badReader;
        badReader.LoadText(bad.data(), bad.size());
        badReader.NextElement();
        CHECK_FALSE(other.LoadXml(badReader, deck));

        // The search relies on the hand having been visible when saved: a false flag is written as
        // an empty element, which this text would not match.
        const std::wstring cut = text.substr(0, text.find(L"<VISIBLE>"));
        Hand third(&table.renderer, &table.app, nullptr);
        LwXml cutReader;
        cutReader.LoadText(cut.data(), cut.size());
        cutReader.NextElement();
        CHECK_FALSE(third.LoadXml(cutReader, deck));
        // The cards before the cut were already added, so a hand for which LoadXml answered false
        // need not be empty.
        CHECK(third.Count() == 3);
    }
}

TEST_CASE("Tooltip texts are cut to the request's 80 units")
{
    CardTable table;
    Hand hand(&table.renderer, &table.app, nullptr);
    // The callback is given no length and writes 301 units, so the hand must pass a larger buffer
    // than the request's own 80 and copy from it.
    hand.SetTooltipCallback([](void*, wchar_t* text, BaseHand*) {
        for (int i = 0; i < 300; ++i)
            text[i] = static_cast<wchar_t>(L'a' + i % 26);
        text[300] = 0;
    });
    CHECK(hand.GetWindow() != nullptr);

    NMTTDISPINFOW wide{};
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(hand.GetWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    CHECK(wide.lpszText == wide.szText);
    // 79 letters and the closing zero fill the 80 units.
    CHECK(std::wstring(wide.szText).size() == 79);
    CHECK(std::wstring(wide.szText).substr(0, 3) == L"abc");

    NMTTDISPINFOA narrow{};
    narrow.hdr.code = TTN_GETDISPINFOA;
    // The narrow request goes straight to the handler. The letters are plain ASCII, one byte each,
    // so the same limit of 79 applies.
    hand.OnNotify(&narrow.hdr);
    CHECK(narrow.lpszText == narrow.szText);
    CHECK(std::string(narrow.szText).size() == 79);
    CHECK(std::string(narrow.szText).substr(0, 3) == "abc");
}

TEST_CASE("A right click goes to the main window")
{
    CardTable table;
    Hand hand(&table.renderer, &table.app, nullptr);
    int rightClicks = 0;
    table.main.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_RBUTTONDOWN)
            return false;
        // Counts a message only if both parameters are 0: the click is sent with a button flag and
        // a position, and neither may be passed on.
        rightClicks += wParam == 0 && lParam == 0;
        result = 0;
        return true;
    });
    SendMessageW(hand.GetWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    CHECK(rightClicks == 1);
}
