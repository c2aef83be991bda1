// The status bar: part edges in percent of the parent's width, texts, height.
#include <doctest/doctest.h>

#include "lib/LwStatusBar.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Creates status bars in test windows and compares the control's own part edges, texts and
// position with what the bar object reports. Parts first asks for the pane count, because
// SB_GETPARTS fills an array the caller has sized. The bar does not follow its parent unaided in
// these cases: the parent is resized first, then Resize is called.
std::vector<int> Parts(HWND bar)
{
    std::vector<int> edges(static_cast<std::size_t>(StatusPaneCount(bar)));
    SendMessageW(bar, SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    return edges;
}

} // namespace

TEST_CASE("Part edges follow the parent's width")
{
    struct Case {
        const char* name;
        int width;
        std::vector<std::uint8_t> percent;
        std::vector<int> edges;
    };
    // Edges are running totals of the percentages, rounded down: of 801, 25% is 200, 50% is 400
    // and 75% is 600. The last edge is -1, which reaches the border whatever the percentages add
    // up to. Totals over 100 are not cut: 120% of 300 is 360.
    const Case cases[] = {
        {"four equal parts", 801, {25, 25, 25, 25}, {200, 400, 600, -1}},
        {"widths short of 100 still end at the border", 400, {10, 20}, {40, -1}},
        {"widths beyond 100", 300, {60, 60, 60}, {180, 360, -1}},
        {"one part", 500, {100}, {-1}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        TestWindow parent(c.width, 300);
        LwStatusBar bar;
        REQUIRE(bar.Create(parent.Get(), c.percent));
        CHECK(Parts(bar.GetHwnd()) == c.edges);
        CHECK(bar.GetEdges() == c.edges);
    }
}

TEST_CASE("The bar follows a resized parent along its bottom")
{
    TestWindow parent(801, 300);
    LwStatusBar bar;
    REQUIRE(bar.Create(parent.Get(), {25, 25, 25, 25}));
    const int height = bar.GetHeight();
    CHECK(height > 0);

    RECT frame{0, 0, 401, 200};
    AdjustWindowRectEx(&frame, GetWindowLongW(parent.Get(), GWL_STYLE), FALSE, 0);
    SetWindowPos(parent.Get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    bar.Resize();
    CHECK(Parts(bar.GetHwnd()) == std::vector<int>{100, 200, 300, -1});
    RECT place;
    GetWindowRect(bar.GetHwnd(), &place);
    // Two points are converted, the rectangle's corners, so that it can be compared with the
    // client size 401 by 200.
    MapWindowPoints(nullptr, parent.Get(), reinterpret_cast<POINT*>(&place), 2);
    CHECK(place.bottom == 200);
    CHECK(place.right == 401);
}

TEST_CASE("Texts go to their panes; the height is 0 when hidden or not created")
{
    LwStatusBar none;
    CHECK(none.GetHeight() == 0);
    none.SetText(0, L"nowhere"); // no window: nothing happens

    TestWindow parent(801, 300);
    LwStatusBar bar;
    REQUIRE(bar.Create(parent.Get(), {25, 25, 25, 25}));
    bar.SetText(1, L"Your turn");
    bar.SetTextString(3, std::wstring(L"Score: 12"));
    bar.SetText(9, L"beyond the parts"); // passed on, ignored by the control
    CHECK(StatusPaneText(bar.GetHwnd(), 1) == L"Your turn");
    CHECK(StatusPaneText(bar.GetHwnd(), 3) == L"Score: 12");
    CHECK(StatusPaneText(bar.GetHwnd(), 0).empty());

    CHECK(bar.GetHeight() > 0);
    bar.Show(false);
    CHECK(bar.GetHeight() == 0);
    // The style bit is tested because IsWindowVisible would also depend on the parent being shown.
    CHECK((GetWindowLongW(bar.GetHwnd(), GWL_STYLE) & WS_VISIBLE) == 0);
    bar.Show(true);
    CHECK(bar.GetHeight() > 0);

    bar.Destroy();
    CHECK(bar.GetHwnd() == nullptr);
    CHECK(bar.GetHeight() == 0);
}

TEST_CASE("A bar whose parent went first is not destroyed twice")
{
    // Declared outside the block to outlive the parent, whose destruction takes the child window
    // with it.
    LwStatusBar bar;
    {
        TestWindow parent(300, 200);
        REQUIRE(bar.Create(parent.Get(), {50, 50}));
    }
    // The handle is stale by now, yet Destroy must still reset it to null.
    bar.Destroy();
    CHECK(bar.GetHwnd() == nullptr);
}
