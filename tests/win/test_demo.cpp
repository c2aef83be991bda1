// ctest: RESOURCE_LOCK desktop
// A main window as the program shows it: the default toolbar, a table drawn
// off-screen and a four-pane status bar. Leaves a screenshot for a look by
// eye in <build>/screenshots/win_demo.png.
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwStatusBar.h"
#include "lib/LwToolbar.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

#include <cstdio>

using namespace LwLibrary;
using namespace TestSupport;

// Puts a toolbar, a painted table and a status bar into one visible window and checks them
// together before taking a screenshot. The window's handler links them: it passes notifications to
// the toolbar, lets both bars follow a change of size, and paints the table in the space between
// them. It is installed before the bars are created, so it already serves messages sent while they
// are being set up. It holds references to local objects and therefore has to be removed before
// they are destroyed.
TEST_CASE("The main window's toolbar and status bar, shown")
{
    TestWindow main(800, 560, false, L"Vantrel");
    LwAppWindows app(2001, 2000, 2002, main.Get());
    LwToolbar toolbar(app);
    LwStatusBar status;
    bool painted = false;
    main.SetHandler([&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_NOTIFY:
            result = toolbar.OnNotify(reinterpret_cast<NMHDR*>(lParam));
            return true;
        case WM_SIZE:
            status.Resize();
            toolbar.Refresh();
            // Returning false lets the window carry on with its usual handling of the message
            // after the bars have been adjusted.
            return false;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also marks the area as painted. Without it Windows would keep sending
            // WM_PAINT.
            HDC dc = BeginPaint(window, &paint);
            RECT table;
            GetClientRect(window, &table);
            table.top += toolbar.GetHeight();
            table.bottom -= status.GetHeight();
            auto buffer = LwMemoryDC::Create(dc, table, RGB(0, 100, 0));
            SetTextColor(buffer->GetDC(), RGB(255, 255, 255));
            SetBkMode(buffer->GetDC(), TRANSPARENT);
            // The buffer has its own coordinates starting at 0, 0, so the text is centred in the
            // buffer's size and not in the table's window rectangle.
            RECT text{0, 0, buffer->GetWidth(), buffer->GetHeight()};
            DrawTextW(buffer->GetDC(), L"Vantrel", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            // Must come before EndPaint, after which the dc the buffer was created for is no
            // longer valid.
            LwMemoryDC::Release(std::move(buffer));
            EndPaint(window, &paint);
            painted = true;
            return true;
        }
        default:
            return false;
        }
    });

    REQUIRE(status.Create(main.Get(), {25, 25, 25, 25}));
    REQUIRE(toolbar.Create(main.Get(), 4000));
    REQUIRE(toolbar.CreateButtons());
    // The two arrays run in parallel with 19 entries each: button i gets commands[i] and
    // enabled[i].
    const int commands[] = {1300, 1302, 1303, 1304, 1305, 1000, 1001, 1100, 1101, 1102,
                            1103, 1002, 1105, 1200, 1204, 1201, 1202, 1203, 1205};
    const bool enabled[] = {true, true, true, true, true, true, true, true, false, false,
                            false, false, true, false, false, false, false, true, false};
    for (int i = 0; i < 19; ++i)
        toolbar.AddButton(i, commands[i], enabled[i]);
    // These are button indices, not command ids, and 255 makes a separator. Index 12 gives command
    // 1105 and index 8 gives 1101, while each separator reads back as command 0 in the check
    // below.
    toolbar.Rebuild({12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1});
    status.SetText(0, L"Deal 1 of 5");
    status.SetText(1, L"Your turn");
    status.SetText(2, L"Tricks: 3");
    status.SetText(3, L"Score: 12");

    ShowWindow(main.Get(), SW_SHOW);
    UpdateWindow(main.Get());
    CHECK(PumpUntil([&] { return painted; }, 5000));
    PumpFor(300); // let the toolbar and status bar finish painting

    CHECK(ToolbarCommands(toolbar.GetHwnd()) ==
          std::vector<int>{1105, 1101, 1100, 1103, 1002, 0, 1202, 1204, 1205, 0, 1300, 1302});
    CHECK(StatusPaneCount(status.GetHwnd()) == 4);
    CHECK(StatusPaneText(status.GetHwnd(), 1) == L"Your turn");
    CHECK(toolbar.GetHeight() > 32);
    CHECK(status.GetHeight() > 0);

    const std::string shot = TakeScreenshot("win_demo");
    CHECK_FALSE(shot.empty());
    std::printf("screenshot: %s\n", shot.c_str());
    main.SetHandler(nullptr); // the handler's objects go before the window
}
