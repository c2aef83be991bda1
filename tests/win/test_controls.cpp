// The control wrappers: combo boxes and the colour list, check boxes,
// labels, list boxes and tabs.
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwCheckBox.h"
#include "lib/LwColors.h"
#include "lib/LwComboBox.h"
#include "lib/LwHandle.h"
#include "lib/LwLabel.h"
#include "lib/LwListBox.h"
#include "lib/LwTabWin.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Drives real Win32 controls through their wrapper classes and checks each result from two sides:
// what the wrapper reports and what the control itself answers to plain window messages. Each case
// makes a parent window first, then creates the wrapped control under it, so the parent is
// destroyed last. Several cases also call a wrapper before Create to fix how it behaves without a
// window. The combo readers below bypass the wrapper's own list, and the colour table is a
// separate copy of the expected names and values, so an error in the library's list cannot confirm
// itself.
std::vector<std::wstring> ControlTexts(HWND combo)
{
    std::vector<std::wstring> texts;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXTLEN leaves out the terminating null, but CB_GETLBTEXT writes it. "beta"
        // therefore needs a buffer of 5 characters, and the resize below drops the null so that
        // comparisons with plain strings hold.
        std::wstring text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(text.size() - 1);
        texts.push_back(text);
    }
    return texts;
}

std::wstring SelectedText(HWND combo)
{
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected the control answers CB_ERR, which is -1. It must be caught before the
    // cast, which would turn it into a huge index.
    if (at < 0)
        return L"(none)";
    return ControlTexts(combo)[static_cast<std::size_t>(at)];
}

// The components stay separate here and are joined with RGB() only when compared, so a row can be
// read against a list of colours.
struct ColorRow {
    const wchar_t* name;
    int red, green, blue;
};

// The position of a row matters: row i is compared with LwColorList[i] and with string resource
// 21000 + i, so a new colour has to go into all three at the same place. Values may repeat: Coral
// (row 13) and Orange (row 68) are both 255, 127, 0, so a value alone does not identify a row.
const ColorRow kColorTable[] = {
    {L"Aquamarine", 112, 219, 147},
    {L"Baker's Chocolate", 92, 51, 23},
    {L"Black", 0, 0, 0},
    {L"Blue", 0, 0, 255},
    {L"Blue-Violet", 159, 95, 159},
    {L"Brass", 181, 166, 66},
    {L"Bright Gold", 217, 217, 25},
    {L"Bronze", 140, 120, 83},
    {L"Bronze (Alternate)", 166, 125, 61},
    {L"Brown", 166, 42, 42},
    {L"Cadet Blue", 95, 159, 159},
    {L"Cool Copper", 217, 135, 25},
    {L"Copper", 184, 115, 51},
    {L"Coral", 255, 127, 0},
    {L"Cornflower Blue", 66, 66, 111},
    {L"Cyan", 0, 255, 255},
    {L"Dark Blue", 0, 0, 128},
    {L"Dark Brown", 92, 64, 51},
    {L"Dark Green", 47, 79, 47},
    {L"Dark Green Copper", 74, 118, 110},
    {L"Dark Olive Green", 79, 79, 47},
    {L"Dark Orchid", 153, 50, 205},
    {L"Dark Purple", 135, 31, 120},
    {L"Dark Slate Blue", 107, 35, 142},
    {L"Dark Slate Grey", 47, 79, 79},
    {L"Dark Tan", 151, 105, 79},
    {L"Dark Turquoise", 112, 147, 219},
    {L"Dark Wood", 133, 94, 66},
    {L"Dim Grey", 84, 84, 84},
    {L"Dusty Rose", 133, 99, 99},
    {L"Feldspar", 209, 146, 117},
    {L"Firebrick", 142, 35, 35},
    {L"Forest Green", 35, 142, 35},
    {L"Gold", 205, 127, 50},
    {L"Goldenrod", 219, 219, 112},
    {L"Green", 0, 255, 0},
    {L"Green Copper", 82, 127, 118},
    {L"Green Yellow", 147, 219, 112},
    {L"Grey", 192, 192, 192},
    {L"Hunter Green", 33, 94, 33},
    {L"Indian Red", 78, 47, 47},
    {L"Khaki", 159, 159, 95},
    {L"Light Blue", 192, 217, 217},
    {L"Light Grey", 168, 168, 168},
    {L"Light Steel Blue", 143, 143, 189},
    {L"Light Wood", 233, 194, 166},
    {L"Lime Green", 50, 205, 50},
    {L"Magenta", 255, 0, 255},
    {L"Mandarin Orange", 228, 120, 51},
    {L"Maroon", 142, 35, 107},
    {L"Medium Aquamarine", 50, 205, 153},
    {L"Medium Blue", 50, 50, 205},
    {L"Medium Forest Green", 107, 142, 35},
    {L"Medium Goldenrod", 234, 234, 174},
    {L"Medium Orchid", 147, 112, 219},
    {L"Medium Sea Green", 66, 111, 66},
    {L"Medium Slate Blue", 127, 0, 255},
    {L"Medium Spring Green", 127, 255, 0},
    {L"Medium Turquoise", 112, 219, 219},
    {L"Medium Violet Red", 219, 112, 147},
    {L"Medium Wood", 166, 128, 100},
    {L"Midnight Blue", 47, 47, 79},
    {L"Navy Blue", 35, 35, 142},
    {L"Neon Blue", 77, 77, 255},
    {L"Neon Pink", 255, 110, 199},
    {L"New Midnight Blue", 0, 0, 156},
    {L"New Tan", 235, 199, 158},
    {L"Old Gold", 207, 181, 59},
    {L"Orange", 255, 127, 0},
    {L"Orange Red", 255, 36, 0},
    {L"Orchid", 219, 112, 219},
    {L"Pale Green", 143, 188, 143},
    {L"Pink", 188, 143, 143},
    {L"Plum", 234, 173, 234},
    {L"Quartz", 217, 217, 243},
    {L"Red", 255, 0, 0},
    {L"Rich Blue", 89, 89, 171},
    {L"Salmon", 111, 66, 66},
    {L"Scarlet", 140, 23, 23},
    {L"Sea Green", 35, 142, 104},
    {L"Semi-Sweet Chocolate", 107, 66, 38},
    {L"Sienna", 142, 107, 35},
    {L"Silver", 230, 232, 250},
    {L"Sky Blue", 50, 153, 204},
    {L"Slate Blue", 0, 127, 255},
    {L"Spicy Pink", 255, 28, 174},
    {L"Spring Green", 0, 255, 127},
    {L"Steel Blue", 35, 107, 142},
    {L"Summer Sky", 56, 176, 222},
    {L"Tan", 219, 147, 112},
    {L"Thistle", 216, 191, 216},
    {L"Turquoise", 173, 234, 234},
    {L"Very Dark Brown", 92, 64, 51},
    {L"Very Light Grey", 205, 205, 205},
    {L"Violet", 79, 47, 79},
    {L"Violet Red", 204, 50, 153},
    {L"Wheat", 216, 216, 191},
    {L"White", 255, 255, 255},
    {L"Yellow", 255, 255, 0},
    {L"Yellow Green", 153, 204, 50},
};

} // namespace

TEST_CASE("A sorted combo keeps its list and control in order and refuses duplicates")
{
    TestWindow parent;
    LwComboBox combo(true, false);
    REQUIRE(combo.Create(parent.Get(), 50, 0, 0, 150, 200));
    combo.InsertItem(L"beta", 2, true);
    combo.InsertItem(L"Alpha", 1, true);
    CHECK(SelectedText(combo.GetHwnd()) == L"Alpha"); // the new item is selected
    combo.InsertItem(L"gamma", 3, true);
    // Differs from "Alpha" only in case, so it counts as a duplicate: it is dropped together with
    // its data 9, and the selection stays on "gamma". That is why the selected data is still 3
    // below.
    combo.InsertItem(L"ALPHA", 9, true);

    const std::vector<std::wstring> expected{L"Alpha", L"beta", L"gamma"};
    CHECK(ControlTexts(combo.GetHwnd()) == expected);
    REQUIRE(combo.GetItems().size() == 3);
    CHECK(combo.GetItems()[0].text == L"Alpha");
    // The data travels with its text when the list is sorted: "gamma" is at index 2 with its own
    // 3.
    CHECK(combo.GetItems()[2].data == 3);
    CHECK(combo.GetSelectedData() == 3);
    combo.SelectByData(2);
    CHECK(SelectedText(combo.GetHwnd()) == L"beta");
    combo.SelectByData(77); // no match: unchanged
    CHECK(combo.GetSelectedData() == 2);
}

TEST_CASE("An unsorted combo keeps insertion order")
{
    TestWindow parent;
    LwComboBox combo(false, false);
    REQUIRE(combo.Create(parent.Get(), 51, 0, 0, 150, 200));
    // "zulu" comes first, so any sorting would show. The three share data 0, which does not make
    // them duplicates.
    for (const wchar_t* text : {L"zulu", L"alpha", L"mike"})
        combo.InsertItem(text, 0, true);
    CHECK(ControlTexts(combo.GetHwnd()) == std::vector<std::wstring>{L"zulu", L"alpha", L"mike"});
}

TEST_CASE("Fill puts the list into the control and selects the last item with the data")
{
    TestWindow parent;
    struct Case {
        const char* name;
        DWORD select;
        std::wstring selected;
    };
    // Data 2 belongs to both "b" and "c", and the later one wins. Data 99 belongs to nothing, so
    // the selection falls back to the first item, "a".
    for (const Case& c : {Case{"duplicate data", 2, L"c"}, Case{"unique data", 1, L"a"}, Case{"no match", 99, L"a"}}) {
        CAPTURE(c.name);
        LwComboBox combo(false, false);
        combo.AddItem(L"a", 1, false);
        combo.AddItem(L"b", 2, false);
        combo.AddItem(L"c", 2, false);
        // An item with this data value is not shown: four items are added, but the control is
        // expected to hold three.
        combo.AddItem(L"hidden", 0xFFFFFFFFu, false);
        // The failed call must not lose the items, because the same Fill succeeds once the window
        // exists.
        CHECK_FALSE(combo.Fill(c.select)); // no window yet
        REQUIRE(combo.Create(parent.Get(), 52, 0, 0, 150, 200));
        CHECK(combo.Fill(c.select));
        CHECK(ControlTexts(combo.GetHwnd()) == std::vector<std::wstring>{L"a", L"b", L"c"});
        CHECK(SelectedText(combo.GetHwnd()) == c.selected);
    }

    LwComboBox empty(false, false);
    REQUIRE(empty.Create(parent.Get(), 53, 0, 0, 150, 200));
    // A window alone is not enough: with no items Fill reports failure, and the selected data
    // reads as 0.
    CHECK_FALSE(empty.Fill(0));
    CHECK(SendMessageW(empty.GetHwnd(), CB_GETCOUNT, 0, 0) == 0);
    CHECK(empty.GetSelectedData() == 0);
}

TEST_CASE("The colour list matches the table of named colours")
{
    TestWindow parent;
    LwAppWindows app(2001, 2000, 2002, parent.Get());
    // The loop indexes both arrays up to kColorCount, so a difference in length has to end the
    // case here.
    REQUIRE(sizeof(kColorTable) / sizeof(kColorTable[0]) == kColorCount);
    for (std::size_t i = 0; i < kColorCount; ++i) {
        CAPTURE(i);
        // The names sit in the string resources without gaps, in list order: "White" at index 97
        // has id 21097.
        CHECK(LwColorList[i].textId == 21000 + i);
        CHECK(std::wstring(app.GetResString(LwColorList[i].textId)) == kColorTable[i].name);
        CHECK(LwColorList[i].color == RGB(kColorTable[i].red, kColorTable[i].green, kColorTable[i].blue));
    }

    LwColors colors;
    colors.AddColorList(app);
    REQUIRE(colors.Create(parent.Get(), 60, 0, 0, 200, 300));
    // Two rows have this value, 13 and 68. Fill keeps the last match, so row 68 is selected.
    REQUIRE(colors.Fill(RGB(255, 127, 0)));
    CHECK(ControlTexts(colors.GetHwnd()).size() == kColorCount);
    CHECK(SelectedText(colors.GetHwnd()) == L"Orange"); // not Coral, which has the same value
    CHECK(colors.GetSelectedData() == RGB(255, 127, 0));
    colors.SelectByData(RGB(0, 0, 102)); // nobody's colour: unchanged
    CHECK(SelectedText(colors.GetHwnd()) == L"Orange");

    LwColors fresh;
    fresh.AddColorList(app);
    REQUIRE(fresh.Create(parent.Get(), 61, 0, 0, 200, 300));
    // No row has this value. Fill then selects the first row, whereas SelectByData above left the
    // selection as it was.
    fresh.Fill(RGB(0, 0, 102));
    CHECK(SelectedText(fresh.GetHwnd()) == L"Aquamarine");
}

TEST_CASE("Colour names are drawn in their colour, white in black, item -1 not at all")
{
    TestWindow parent;
    LwAppWindows app(2001, 2000, 2002, parent.Get());
    LwColors colors;
    colors.AddColorList(app);
    REQUIRE(colors.Create(parent.Get(), 62, 0, 0, 200, 300));
    // Value 0 is Black, so this finds a match. The drawing below needs the items in place.
    REQUIRE(colors.Fill(0));

    LwWindowDC screen(nullptr);
    LwDCHandle dc(CreateCompatibleDC(screen.Get()));
    // Made from the screen's DC, not the memory DC: a new memory DC holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with it would have no colours to check.
    LwGdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 200, 20));
    // Declared after the DC and the bitmap, so it is destroyed before them. GDI does not delete a
    // bitmap that is still selected into a DC.
    LwSelectObject selected(dc.Get(), bitmap.Get());
    const RECT area{0, 0, 200, 20};
    // Fills in what WM_DRAWITEM would carry and calls DrawItem directly. The grey background and
    // the text colour 1, 1, 1 are markers set afresh before each call: whatever differs afterwards
    // was done by DrawItem.
    auto draw = [&](UINT itemId, DWORD data) {
        FillRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        SetTextColor(dc.Get(), RGB(1, 1, 1));
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = 62;
        item.itemID = itemId;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = colors.GetHwnd();
        item.hDC = dc.Get();
        item.rcItem = area;
        item.itemData = data;
        colors.DrawItem(item);
    };
    // Compares a grid of pixels, every third column and every second row, with the top left
    // corner. That is 67 by 10 samples, close enough together to hit the strokes of a name.
    auto untouched = [&] {
        const COLORREF gray = GetPixel(dc.Get(), 0, 0);
        for (int x = 0; x < 200; x += 3) {
            for (int y = 0; y < 20; y += 2) {
                if (GetPixel(dc.Get(), x, y) != gray)
                    return false;
            }
        }
        return true;
    };

    // The item id is the row's index in the colour table, and the data is its colour. DrawItem
    // leaves its text colour set in the DC, which is what lets GetTextColor see the choice.
    draw(97, RGB(255, 255, 255)); // "White"
    CHECK(GetTextColor(dc.Get()) == RGB(0, 0, 0));
    CHECK_FALSE(untouched());
    draw(75, RGB(255, 0, 0)); // "Red"
    CHECK(GetTextColor(dc.Get()) == RGB(255, 0, 0));

    // Windows uses item -1 when there is no item to draw, as in an empty combo box. The marker
    // colour must survive too, so DrawItem has to leave before it sets a text colour, even though
    // valid data is passed.
    draw(static_cast<UINT>(-1), RGB(255, 0, 0));
    CHECK(GetTextColor(dc.Get()) == RGB(1, 1, 1));
    CHECK(untouched());

    // An empty owner-drawn combo: nothing to draw whatever it asks.
    LwColors empty;
    REQUIRE(empty.Create(parent.Get(), 63, 0, 0, 200, 300));
    DRAWITEMSTRUCT item{};
    // Index 0 is already past the end of an empty list.
    item.itemID = 0;
    item.hDC = dc.Get();
    item.rcItem = area;
    FillRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    empty.DrawItem(item);
    CHECK(untouched());
}

TEST_CASE("Check boxes, radio buttons and labels get the styles they ask for")
{
    TestWindow parent;
    struct Case {
        bool leftText, radio;
        DWORD kind;
    };
    for (const Case& c : {Case{false, false, BS_AUTOCHECKBOX}, Case{true, false, BS_AUTOCHECKBOX},
                          Case{false, true, BS_AUTORADIOBUTTON}}) {
        LwCheckBox box(c.leftText, c.radio);
        CHECK_FALSE(box.IsChecked()); // no window
        REQUIRE(box.Create(parent.Get(), 70, 0, 0, 100, 20));
        const DWORD style = static_cast<DWORD>(GetWindowLongW(box.GetHwnd(), GWL_STYLE));
        // The low four bits of a button's style are a number, not separate flags. BS_AUTOCHECKBOX
        // is 3 and BS_AUTORADIOBUTTON is 9, which share a bit, so the masked value is compared as
        // a whole. BS_LEFTTEXT lies outside these bits and is tested by itself.
        CHECK((style & 0x0F) == c.kind);
        CHECK(((style & BS_LEFTTEXT) != 0) == c.leftText);
        box.SetChecked(true);
        CHECK(box.IsChecked());
        // A user cannot clear a radio button by clicking it again, but SetChecked(false) must
        // clear it.
        box.SetChecked(false);
        CHECK_FALSE(box.IsChecked());
    }

    LwLabel sunken(L"Fantan", false, true, false);
    REQUIRE(sunken.Create(parent.Get(), 71, 0, 0, 100, 20));
    CHECK(ClassName(sunken.GetHwnd()) == L"Static");
    CHECK((GetWindowLongW(sunken.GetHwnd(), GWL_STYLE) & SS_SUNKEN) != 0);
    CHECK(WindowText(sunken.GetHwnd()) == L"Fantan");
    CHECK(std::wstring(sunken.GetText()) == L"Fantan");

    // The first flag turns the label into a Button control instead of a Static one. BS_PUSHBUTTON
    // is 0, so only the masked comparison below can tell it from the other button types.
    LwLabel push(L"Draw", true, false, false);
    REQUIRE(push.Create(parent.Get(), 72, 0, 0, 100, 20));
    CHECK(ClassName(push.GetHwnd()) == L"Button");
    CHECK((GetWindowLongW(push.GetHwnd(), GWL_STYLE) & 0x0F) == BS_PUSHBUTTON);
    CHECK(WindowText(push.GetHwnd()) == L"Draw");
}

TEST_CASE("A list box reports its selection")
{
    TestWindow parent;
    LwListBox list;
    // The item is not kept for later either: after Create, "Whist" is the one at index 0.
    CHECK(list.AddItem(L"none", 1) == 0); // no window
    REQUIRE(list.Create(parent.Get(), 80, 0, 0, 150, 200));
    CHECK((GetWindowLongW(list.GetHwnd(), GWL_EXSTYLE) & WS_EX_STATICEDGE) != 0);
    list.AddItem(L"Whist", 23);
    list.AddItem(L"Euchre", 7);

    // A marker value: GetCurSel must leave the caller's variable alone when it returns false.
    int index = 42;
    CHECK_FALSE(list.GetCurSel(index));
    CHECK(index == 42);
    // 0 is also a possible item value, so only GetCurSel can tell "nothing selected" from an item
    // with data 0.
    CHECK(list.GetSelectedData() == 0);

    // Index 1 is "Euchre" because the list keeps insertion order. Sorted, it would come before
    // "Whist".
    list.SetCurSel(1);
    CHECK(list.GetCurSel(index));
    CHECK(index == 1);
    CHECK(list.GetSelectedData() == 7);
    std::wstring text;
    list.GetItemText(0, text);
    CHECK(text == L"Whist");
}

TEST_CASE("Tabs are inserted with their parameter and selected")
{
    TestWindow parent;
    LwTabWin tabs;
    REQUIRE(tabs.Create(parent.Get(), 90, 0, 0, 300, 200));
    const wchar_t* names[] = {L"General", L"Colors", L"Card Backs", L"Card Play"};
    // Index and parameter are the same number here, so tab 3 must give back lParam 3.
    for (int i = 0; i < 4; ++i)
        tabs.InsertTab(i, i, names[i]);
    CHECK(SendMessageW(tabs.GetHwnd(), TCM_GETITEMCOUNT, 0, 0) == 4);
    tabs.SelectTab(2);
    CHECK(SendMessageW(tabs.GetHwnd(), TCM_GETCURSEL, 0, 0) == 2);
    wchar_t text[32] = {};
    TCITEMW item{};
    // The control fills in only what the mask asks for, and it copies the text into the caller's
    // buffer, so the pointer and the size must be set before the message is sent.
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = 32;
    SendMessageW(tabs.GetHwnd(), TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item));
    CHECK(std::wstring(text) == L"Card Play");
    CHECK(item.lParam == 3);
}
