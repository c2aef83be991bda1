// The check-box options pages that several games share.
#include <doctest/doctest.h>

#include "framework/CheckBoxOptionPage.h"
#include "support/CardTable.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Any two texts of the string table do for the boxes.
constexpr UINT kTextA = 11804;
constexpr UINT kTextB = 11805;

// Reads the style of the box itself, so the visibility checks don't depend on whether the parent
// is shown.
LONG Style(const LwWindow& box)
{
    return GetWindowLongW(box.GetHwnd(), GWL_STYLE);
}

// Counts direct children only, which is enough to see whether boxes were left behind or added
// twice.
int ChildCount(HWND parent)
{
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

} // namespace

TEST_CASE("A check-box page is made hidden, ticked from the options, and follows the dialog")
{
    TestWindow parent(460, 220);
    LwAppWindows app(2001, 2000, 2002, parent.Get());
    TwoCheckBoxOptionPage page(&app);
    CHECK_FALSE(page.Exists());
    // Without a parent, Create reports failure, and the same page object can still be created
    // properly afterwards.
    CHECK_FALSE(page.Create(nullptr, {{{kTextA, 100, 80, 150, 20}, {kTextB, 100, 105, 150, 20}}}, {true, false}));

    REQUIRE(page.Create(parent.Get(), {{{kTextA, 100, 80, 150, 20}, {kTextB, 100, 105, 150, 20}}}, {true, false}));
    CHECK(ChildCount(parent.Get()) == 2);
    CHECK(WindowText(page.Box(0).GetHwnd()) == app.GetResString(kTextA));
    CHECK(WindowText(page.Box(1).GetHwnd()) == app.GetResString(kTextB));
    CHECK(page.IsChecked(0));
    CHECK_FALSE(page.IsChecked(1));
    // Create leaves the boxes hidden; it takes a call to Show to bring them up.
    CHECK((Style(page.Box(0)) & WS_VISIBLE) == 0);
    CHECK((Style(page.Box(0)) & BS_LEFTTEXT) == 0);
    const RECT place = ChildRect(page.Box(1).GetHwnd());
    CHECK(place.left == 100);
    CHECK(place.top == 105);

    // The argument says whether the boxes can be used, not whether they are seen: with false they
    // appear but are greyed out.
    page.Show(false);
    CHECK((Style(page.Box(1)) & WS_VISIBLE) != 0);
    CHECK_FALSE(IsEnabled(page.Box(1).GetHwnd()));
    page.Show(true);
    CHECK(IsEnabled(page.Box(0).GetHwnd()));
    page.Hide();
    CHECK((Style(page.Box(0)) & WS_VISIBLE) == 0);

    // Made again, the page replaces its boxes rather than adding to them.
    REQUIRE(page.Create(parent.Get(), {{{kTextA, 100, 80, 150, 20}, {kTextB, 100, 105, 150, 20}}}, {false, true}));
    // Two children and not four: the old boxes were destroyed first. The ticks come from the new
    // options, so now the second box is set.
    CHECK(ChildCount(parent.Get()) == 2);
    CHECK(page.IsChecked(1));

    page.Destroy();
    CHECK_FALSE(page.Exists());
    CHECK(ChildCount(parent.Get()) == 0);
}

TEST_CASE("A one-box page can put its text on the left, and goes with its owner")
{
    TestWindow parent(460, 220);
    LwAppWindows app(2001, 2000, 2002, parent.Get());
    {
        // The inner scope ends the page's life before the parent's. The last check thus shows that
        // the page's destructor removes the box, not the closing of the parent window.
        OneCheckBoxOptionPage page(&app, true);
        REQUIRE(page.Create(parent.Get(), {{{kTextA, 100, 80, 100, 20}}}, {true}));
        CHECK((Style(page.Box(0)) & BS_LEFTTEXT) != 0);
        CHECK(ChildCount(parent.Get()) == 1);
    }
    CHECK(ChildCount(parent.Get()) == 0);
}
