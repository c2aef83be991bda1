// Piles and labels: the selectable pile's frame, clicks and element, and
// where a label goes in its area.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "framework/Deck.h"
#include "framework/SelectableHand.h"
#include "framework/TextWindow.h"
#include "lib/LwFont.h"
#include "lib/LwHandle.h"
#include "lib/LwXml.h"
#include "support/CardTable.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Filled by RecordClick through the context pointer given to the pile. A click that hits no card
// is kept as a null entry, so the size counts the clicks and not the cards hit.
struct Clicks {
    std::vector<Card*> cards;
};

// The context must be a Clicks object that outlives the pile, because it arrives as an untyped
// pointer.
void RecordClick(void* context, BaseHand*, Card* card)
{
    static_cast<Clicks*>(context)->cards.push_back(card);
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// What the window shows now, read back from the screen.
COLORREF ShownPixel(HWND window, int x, int y)
{
    // The point is relative to the window, and the pixel is what is really on the screen: a window
    // that is hidden, covered or not yet painted gives something else.
    LwWindowDC dc(window);
    return GetPixel(dc.Get(), x, y);
}

SIZE TextSize(const std::wstring& text)
{
    // The expected positions below are worked out from this size, so the font must stay the same
    // as the one the labels draw with.
    LwFont font(L"Arial", 18, FW_BOLD);
    LwWindowDC screen(nullptr);
    font.Select(screen.Get());
    SIZE size{};
    GetTextExtentPoint32W(screen.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    // The old font goes back before the device context is released and the font destroyed; GDI
    // does not delete a font that is still selected.
    font.Unselect();
    return size;
}

} // namespace

TEST_CASE("An empty pile keeps a card-sized frame and reports a click with no card")
{
    CardTable table;
    Clicks clicks;
    Deck deck(&table.renderer, &table.app, nullptr);
    for (std::uint32_t rank = 2; rank <= 4; ++rank)
        deck.AddCard(rank, kSuitSpades);
    // Clear makes the added cards available for dealing; the subcases take them from here.
    deck.Clear();
    SelectableHand pile(&table.renderer, &table.app, &clicks);
    pile.clickCallback = RecordClick;
    pile.Show(true);
    pile.Layout(RECT{0, 0, 400, 300});
    RECT rect = ChildRect(pile.GetWindow());
    // A margin of 2 on each side of one card. The empty pile is as large as a pile of one card, so
    // it can still be seen and clicked.
    CHECK(Width(rect) == table.W() + 4);
    CHECK(Height(rect) == table.H() + 4);
    // Centred in the area, whose middle is at 200.
    CHECK(rect.left == 200 - (table.W() + 4) / 2);
    ClickAt(pile.GetWindow(), 10, 10);
    REQUIRE(clicks.cards.size() == 1);
    // The click is reported although there is nothing to hit, which lets a game use an empty pile
    // as a target.
    CHECK(clicks.cards[0] == nullptr);

    SUBCASE("with cards the margin stays and the cards are hit as in a hand")
    {
        // The test case runs again from its start for each subcase, so the pile is empty here and
        // the deck holds its three cards.
        pile.spacing = 15;
        pile.SetHorizontalLayout(kPlaceSpread, 0);
        // DealCard gives null once the deck is empty, which ends the loop.
        while (Card* card = deck.DealCard())
            pile.AddCard(card);
        rect = ChildRect(pile.GetWindow());
        // Three cards make two gaps of 15, hence the 30, between the margins of 2.
        CHECK(Width(rect) == table.W() + 2 + 30 + 2);
        CHECK(Height(rect) == table.H() + 4);
        CHECK(pile.Entries()[0].x == 2);
        CHECK(pile.Entries()[0].y == 2);
        CHECK(pile.Entries()[2].x == 32);
        // The second card starts at 2 + 15 = 17 and the third at 32, so x = 20 falls on the
        // visible strip of the second.
        ClickAt(pile.GetWindow(), 20, 10);
        REQUIRE(clicks.cards.size() == 2);
        CHECK(clicks.cards[1] == pile.CardAt(1));

        pile.raiseMode = kRaiseOne;
        pile.ToggleRaised(pile.CardAt(0));
        // The window grows by one spacing of 15. The raised card stays at the top margin and the
        // others move down to 2 + 15 = 17.
        CHECK(Height(ChildRect(pile.GetWindow())) == table.H() + 4 + 15);
        CHECK(pile.Entries()[0].y == 2);
        CHECK(pile.Entries()[1].y == 17);
    }
    SUBCASE("an unspread pile is never shifted by raising")
    {
        pile.raiseMode = kRaiseMany;
        pile.spacing = 15;
        pile.AddCard(deck.DealCard());
        pile.ToggleRaised(pile.CardAt(0));
        pile.ToggleRaised(pile.CardAt(0));
        // Height for one card and its margins, although the spacing is 15: without a spread there
        // is no room added for raised cards.
        CHECK(Height(ChildRect(pile.GetWindow())) == table.H() + 4);
    }
    SUBCASE("Clear empties the pile, its value and its selection")
    {
        pile.AddCard(deck.DealCard());
        pile.value = 30;
        pile.SetSelected(true);
        pile.Clear();
        CHECK(pile.Count() == 0);
        CHECK(pile.value == 0);
        CHECK_FALSE(pile.IsSelected());
        // The window must shrink back to the empty frame as well, without another call to Layout.
        CHECK(Width(ChildRect(pile.GetWindow())) == table.W() + 4);
    }
}

TEST_CASE("A selected pile is framed in white along its border; an empty one shows a black outline")
{
    CardTable table(400, 300, true);
    SelectableHand pile(&table.renderer, &table.app, nullptr);
    pile.backColour = RGB(0, 128, 0);
    pile.Show(true);
    pile.Layout(RECT{0, 0, 400, 300});
    // The checks read the screen, so the waiting paint is forced and messages are pumped before
    // the first pixel is taken.
    UpdateWindow(table.main.Get());
    PumpFor(100);
    const HWND window = pile.GetWindow();
    const int w = table.W() + 4;
    const int h = table.H() + 4;
    // The outline starts behind the margin of 2, and its right side lies one card width further
    // on.
    CHECK(ShownPixel(window, 2, 40) == RGB(0, 0, 0));      // the card-sized outline
    CHECK(ShownPixel(window, 2 + table.W(), 40) == RGB(0, 0, 0));
    CHECK(ShownPixel(window, 30, 40) == RGB(0, 128, 0));   // inside it, the table

    // UpdateWindow paints at once, but only if part of the window is marked as out of date, so
    // SetSelected itself has to ask for the repaint.
    pile.SetSelected(true);
    UpdateWindow(window);
    // One pixel on each of the four sides; w - 1 and h - 1 are the last column and row. The inside
    // must keep the table's colour, so the frame is not a filled rectangle.
    CHECK(ShownPixel(window, 0, 40) == RGB(255, 255, 255));
    CHECK(ShownPixel(window, 30, 0) == RGB(255, 255, 255));
    CHECK(ShownPixel(window, w - 1, 40) == RGB(255, 255, 255));
    CHECK(ShownPixel(window, 30, h - 1) == RGB(255, 255, 255));
    CHECK(ShownPixel(window, 30, 40) == RGB(0, 128, 0));

    pile.SetSelected(false);
    UpdateWindow(window);
    // The margin has to be painted over again, or the white frame would stay after the selection
    // has gone. The outline of the empty pile remains.
    CHECK(ShownPixel(window, 0, 40) == RGB(0, 128, 0));
    CHECK(ShownPixel(window, 2, 40) == RGB(0, 0, 0));
}

TEST_CASE("The SELECTABLEHAND element round-trips value, selection and cards")
{
    CardTable table;
    Deck deck(&table.renderer, &table.app, nullptr);
    deck.AddCard(6, kSuitDiamonds);
    deck.AddCard(8, kSuitDiamonds);
    deck.Clear();
    SelectableHand pile(&table.renderer, &table.app, nullptr);
    pile.AddCard(deck.CardAt(1));
    pile.value = -25;
    pile.SetSelected(true);
    LwXml writer;
    pile.SaveXml(writer, deck);
    const std::wstring text = writer.GetOutputText();
    // The cards come first as a nested HAND element, followed by the pile's own fields in a fixed
    // order.
    CHECK(text.rfind(L"<SELECTABLEHAND>\r\n<HAND>\r\n", 0) == 0);
    CHECK(text.find(L"</HAND>\r\n<VALUE>-25</VALUE>\r\n<ISSELECTED>1</ISSELECTED>\r\n</SELECTABLEHAND>\r\n") !=
          std::wstring::npos);

    SelectableHand restored(&table.renderer, &table.app, nullptr);
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    // The reader has to stand on the SELECTABLEHAND element before LoadXml is called.
    reader.NextElement();
    REQUIRE(restored.LoadXml(reader, deck));
    CHECK(restored.value == -25);
    CHECK(restored.IsSelected());
    REQUIRE(restored.Count() == 1);
    // Compared by pointer: the restored pile must hold the deck's own card, not a new one that
    // looks the same.
    CHECK(restored.CardAt(0) == deck.CardAt(1));

    // Cards, value and selection are all still in this text; just the closing tag is missing, and
    // that alone must make the load fail.
    const std::wstring cut = text.substr(0, text.find(L"</SELECTABLEHAND>"));
    SelectableHand other(&table.renderer, &table.app, nullptr);
    LwXml cutReader;
    cutReader.LoadText(cut.data(), cut.size());
    cutReader.NextElement();
    CHECK_FALSE(other.LoadXml(cutReader, deck));
}

TEST_CASE("A label is placed by its flags and offsets, 15 wider and 5 higher than its text")
{
    CardTable table;
    TextWindow label;
    REQUIRE(label.Create(table.app));
    CHECK(ClassName(label.GetWindow()) == L"TEXTWINDOW");
    // A new label stays hidden until it is shown.
    CHECK((GetWindowLongW(label.GetWindow(), GWL_STYLE) & WS_VISIBLE) == 0);
    const std::wstring text = L"Card Shark - 4 (2)";
    const SIZE size = TextSize(text);
    // A size of zero, from a font that could not be measured, would make the expected positions
    // meaningless.
    REQUIRE(size.cx > 0);
    const RECT area{0, 100, 800, 400};

    struct Row {
        std::uint32_t xFlags, yFlags;
        std::int32_t xOffset, yOffset;
        LONG left, top;
    };
    // Positions go by the size of the text, not of the window: in the first row the text ends at
    // 790 and the window, 15 wider, at 805. The centre bit wins over the others, so 0x11 and 9 are
    // both centred across. An offset counts inwards from the right and bottom edges but is added
    // as it stands when centred, which moves the last row 20 to the left.
    const Row rows[] = {
        {0x10, 2, 10, 0, 800 - 10 - size.cx, 100},                        // right edge 10 from the area's
        {8, 2, 12, 7, 12, 107},                                            // left and top
        {1, 1, 0, 0, 400 - size.cx / 2, 100 + (150 - size.cy / 2)},        // centred
        {0x11, 4, 5, 6, 400 - size.cx / 2 + 5, 400 - 6 - size.cy},         // centred, bottom
        {9, 3, -20, 0, 400 - size.cx / 2 - 20, 100 + (150 - size.cy / 2)}, // other bits: centred
    };
    for (const Row& row : rows) {
        CAPTURE(row.xFlags);
        CAPTURE(row.yFlags);
        label.xFlags = row.xFlags;
        label.yFlags = row.yFlags;
        label.xOffset = row.xOffset;
        label.yOffset = row.yOffset;
        // The fields take effect at the next placing, not when they are set.
        label.Place(area);
        label.SetText(text); // placed again in the stored area
        const RECT rect = ChildRect(label.GetWindow());
        CHECK(rect.left == row.left);
        CHECK(rect.top == row.top);
        CHECK(Width(rect) == size.cx + 15);
        CHECK(Height(rect) == size.cy + 5);
    }
    CHECK(ChildRect(label.GetWindow()).right <= 800 + 15);

    SUBCASE("top and bottom stay inside the area; left and right do not")
    {
        label.xFlags = 8;
        label.xOffset = -30;
        label.yFlags = 2;
        // 100 + 290 = 390 leaves 10 rows, so the window is cut at 400 instead of keeping its full
        // height. The left edge at -30 is left as it is.
        label.yOffset = 290;
        label.Place(area);
        RECT rect = ChildRect(label.GetWindow());
        CHECK(rect.left == -30);
        CHECK(rect.top == 390);
        CHECK(rect.bottom == 400);
        label.yOffset = 1000;
        label.Place(area);
        rect = ChildRect(label.GetWindow());
        CHECK(rect.bottom <= 400);
        // From the bottom the top would come to 400 - 500 less the text height, far above the
        // area, so it is held at 100.
        label.yFlags = 4;
        label.yOffset = 500;
        label.Place(area);
        rect = ChildRect(label.GetWindow());
        CHECK(rect.top == 100);
    }
}

// Counts the moves and sizes the system makes of a window.
class MoveCounter {
public:
    // The window keeps the address of this object as its reference data, so the object must not
    // move; that is why copying is deleted. Declare it after the window it watches, so that it is
    // destroyed first.
    explicit MoveCounter(HWND window) : window_(window)
    {
        SetWindowSubclass(window_, &MoveCounter::Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~MoveCounter() { RemoveWindowSubclass(window_, &MoveCounter::Proc, 1); }
    MoveCounter(const MoveCounter&) = delete;
    MoveCounter& operator=(const MoveCounter&) = delete;
    int Moves() const { return moves_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        // Windows sends this message for a SetWindowPos call even when the position turns out the
        // same, so needless calls are counted too. Comparing rectangles alone would miss them.
        if (message == WM_WINDOWPOSCHANGING)
            ++reinterpret_cast<MoveCounter*>(data)->moves_;
        // Passed on, so the window behaves as it does without the counter.
        return DefSubclassProc(window, message, wParam, lParam);
    }
    HWND window_;
    int moves_ = 0;
};

TEST_CASE("Labels and hands laid out again where they are are not moved")
{
    CardTable table;
    const RECT area{0, 100, 800, 400};
    SUBCASE("a label whose text or area stays")
    {
        TextWindow label;
        REQUIRE(label.Create(table.app));
        MoveCounter counter(label.GetWindow());
        label.Place(area);
        label.SetText(L"Card Shark - 4");
        // A baseline, not a fixed number: placing and setting the text may each cause a move. The
        // checks below look only at what is added to it.
        const int placed = counter.Moves();
        CHECK(placed >= 1);
        const RECT where = ChildRect(label.GetWindow());
        // The same text and the same area again, each of which must be noticed as unchanged.
        label.SetText(L"Card Shark - 4");
        label.Place(area);
        CHECK(counter.Moves() == placed);
        label.SetText(L"Card Shark - 5 (1)"); // wider: moved
        CHECK(counter.Moves() > placed);
        CHECK(Width(ChildRect(label.GetWindow())) > Width(where));
    }
    SUBCASE("a hand whose cards stay")
    {
        Deck deck(&table.renderer, &table.app, nullptr);
        deck.AddCard(12, kSuitHearts);
        deck.AddCard(5, kSuitDiamonds);
        deck.Clear(); // every card in the deck, to be dealt
        Hand hand(&table.renderer, &table.app, nullptr);
        hand.Show(true);
        hand.spacing = 15;
        hand.SetHorizontalLayout(kPlaceCentre | kPlaceSpread, 0);
        Card* first = deck.DealCard();
        REQUIRE(first);
        // Added before the counter is attached, so the layout this may cause is not counted.
        hand.AddCard(first);
        MoveCounter counter(hand.GetWindow());
        hand.Layout(area);
        const int placed = counter.Moves();
        CHECK(placed >= 1);
        const RECT where = ChildRect(hand.GetWindow());
        // Both ways of asking for a layout are tried, with the cards and the area unchanged.
        hand.Relayout();
        hand.Layout(area);
        CHECK(counter.Moves() == placed);
        const RECT again = ChildRect(hand.GetWindow());
        CHECK(EqualRect(&where, &again));
        // Spread by 15, the second card makes the window wider, so this time it has to be moved.
        hand.AddCard(deck.DealCard()); // one more card: wider
        CHECK(counter.Moves() > placed);
        CHECK(Width(ChildRect(hand.GetWindow())) > Width(where));
    }
}

TEST_CASE("A label paints its text on its colours and bounds its tooltip")
{
    CardTable table(400, 200, true);
    TextWindow label;
    REQUIRE(label.Create(table.app));
    const COLORREF text = RGB(255, 255, 255);
    const COLORREF back = RGB(0, 0, 160);
    label.SetColours(&text, &back);
    label.xFlags = 8;
    label.yFlags = 2;
    label.SetText(L"MMMM");
    label.Place(RECT{10, 10, 390, 190});
    label.Show(true);
    UpdateWindow(label.GetWindow());
    PumpFor(100);
    const RECT rect = ChildRect(label.GetWindow());
    // Counts the pixels of exactly the text colour. Smoothed edges have mixed colours and are not
    // counted, so the check asks for a modest number and not for a precise shape.
    int inked = 0;
    for (int x = 0; x < Width(rect); ++x) {
        for (int y = 0; y < Height(rect); ++y)
            inked += ShownPixel(label.GetWindow(), x, y) == text;
    }
    CHECK(inked > 20);
    // Near the bottom right corner, in the extra 15 by 5 that the window has beyond its text,
    // where the background must show.
    CHECK(ShownPixel(label.GetWindow(), Width(rect) - 2, Height(rect) - 2) == back);

    int calls = 0;
    label.callbackContext = &calls;
    label.callbackArgument = &label;
    // Without captures the lambda converts to a plain function pointer, so the counter and the
    // label reach it through the two callback fields.
    label.tooltipCallback = [](void* context, wchar_t* buffer, void* argument) {
        ++*static_cast<int*>(context);
        const std::wstring& shown = static_cast<TextWindow*>(argument)->GetText();
        std::wstring longText;
        // Repeats "MMMM" up to 200 characters, more than a tooltip may take. The label's text must
        // not be empty, or this loop would not end.
        while (longText.size() < 200)
            longText += shown;
        lstrcpynW(buffer, longText.c_str(), 4096);
    };
    // The request a tooltip control would send, made by hand so that no mouse has to rest on the
    // label.
    NMTTDISPINFOW wide{};
    wide.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(label.GetWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    CHECK(calls == 1);
    // 79 characters and the terminator fill the 80 places of the structure's own text buffer, so
    // the 200 were cut.
    CHECK(std::wstring(wide.lpszText).size() == 79);
    CHECK(std::wstring(wide.lpszText).substr(0, 4) == L"MMMM");
    // The same request in its ANSI form: the text must come back as narrow characters under the
    // same limit, and the callback is asked again instead of an earlier answer being reused.
    NMTTDISPINFOA narrow{};
    narrow.hdr.code = TTN_GETDISPINFOA;
    SendMessageW(label.GetWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    CHECK(calls == 2);
    CHECK(std::string(narrow.lpszText).size() == 79);
}
