// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// The whole program, started as a user starts it: what the main window
// shows, and what it leaves in the options file when it closes.
#include <doctest/doctest.h>

#include "app/MainWindow.h"
#include "lib/LwFile.h"
#include "lib/LwWindowHelpers.h"
#include "support/GuiHarness.h"
#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// Command ids in the order of the buttons, 0 standing for a separator. The options file uses other
// numbers for the same buttons: 1105 is stored as 12, 1101 as 8 and a separator as 255. A change
// of the default layout therefore touches this list and the stored text checked after the close.
const std::vector<int> kDefaultToolbar{1105, 1101, 1100, 1103, 1002, 0, 1202, 1204, 1205, 0, 1300, 1302};

// The work area is read when the test runs, so the expectation follows the desktop of the machine.
// InitialMainWindowRect is the application's own function: these tests show that the window opens
// at its result, not that its arithmetic is right.
RECT ExpectedFirstRect()
{
    RECT work;
    LwLibrary::GetWorkArea(work);
    return InitialMainWindowRect(work);
}

// One CHECK for each edge, so a failure names the edge that is off and the other three are still
// compared.
void CheckRect(const RECT& got, const RECT& expected)
{
    CHECK(got.left == expected.left);
    CHECK(got.top == expected.top);
    CHECK(got.right == expected.right);
    CHECK(got.bottom == expected.bottom);
}

} // namespace

// doctest runs the body again for each subcase, so the launch above them and the close and file
// checks below them happen four times, each with a fixture of its own.
TEST_CASE("First start without an options file: the first game of the table, and the defaults written at close")
{
    ProgramFixture f;
    f.Launch();
    // No game stored yet: the first of the program's games is on the table.
    const std::wstring title = f.program.Title();
    // A search limited to position 0 is a test for the prefix. It has to be a REQUIRE: the prefix
    // is 10 characters long, and substr(10) throws on a shorter title.
    REQUIRE(title.rfind(L"Vantrel - ", 0) == 0);
    const std::wstring game = title.substr(10);
    const RECT expected = ExpectedFirstRect();
    CheckRect(f.program.WindowRect(), expected);

    SUBCASE("status bar of four equal panes, toolbar in its default layout")
    {
        const std::vector<int> edges = f.program.StatusPaneEdges();
        REQUIRE(edges.size() == 4);
        // In a Windows status bar a right edge of -1 means that the last pane runs to the end of
        // the bar.
        CHECK(edges[3] == -1);
        RECT client;
        GetClientRect(f.program.Window(), &client);
        // Multiplying before dividing matters for the rounding: a client width of 790 gives 197,
        // 395 and 592, where dividing first would give 197, 394 and 591.
        for (int i = 0; i < 3; ++i)
            CHECK(edges[static_cast<std::size_t>(i)] == (i + 1) * client.right / 4);
        // Four empty strings: no pane shows text before a game is started.
        CHECK(f.program.StatusPanes() == std::vector<std::wstring>(4));

        CHECK(f.program.ToolbarCommands() == kDefaultToolbar);
        for (int command : {1105, 1100, 1300, 1302})
            CHECK(f.program.ToolbarButtonEnabled(command));
        // A game to start and explain, none in progress to save; online
        // play to join, but no table to chat at or leave.
        for (int command : {1101, 1103, 1202})
            CHECK(f.program.ToolbarButtonEnabled(command));
        for (int command : {1002, 1204, 1205})
            CHECK_FALSE(f.program.ToolbarButtonEnabled(command));
    }
    SUBCASE("the table is painted in the default background colour")
    {
        HWND toolbar = f.program.FindChild(L"ToolbarWindow32");
        RECT bar{};
        GetWindowRect(toolbar, &bar);
        RECT client;
        GetClientRect(f.program.Window(), &client);
        // The first paint follows the window's showing.
        PumpUntil([&] { return f.program.ClientPixel(client.right / 2, client.bottom / 2) == RGB(0, 0, 102); });
        // The wait's result is not looked at, so this check is what fails when the colour never
        // came.
        CHECK(f.program.ClientPixel(client.right / 2, client.bottom / 2) == RGB(0, 0, 102));
        // A second point near the left edge, 3 pixels below a toolbar at the top of the client
        // area, shows that the colour reaches the border of the table and not just its middle.
        CHECK(f.program.ClientPixel(5, (bar.bottom - bar.top) + 3) == RGB(0, 0, 102));
    }
    SUBCASE("nothing is written before the close")
    {
        CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    }
    SUBCASE("a click on the table offers a new game of it")
    {
        // The answer is No, so no game is in progress and the close below meets no quit question.
        f.program.Click(300, 300);
        ProgramRun::MessageBoxSeen box;
        CHECK(f.program.Answer(L"Would you like to start a new game of " + game + L"?", IDNO, &box));
    }

    // The options are written during the close, so the file can be read only after this call.
    f.CloseNormally();
    const std::wstring text = ReadText(OptionsPath());
    REQUIRE_FALSE(text.empty());
    CHECK(ElementText(text, L"TOOLBAR") == L"12,8,7,10,11,255,16,14,18,255,0,1");
    CHECK(ElementText(text, L"NAME") == L"Card Shark");
    // A COLORREF holds blue in its third byte: 102 * 65536 = 6684672, the RGB(0, 0, 102) seen on
    // the table. The 16777215 below is white, all three bytes at 255.
    CHECK(ElementText(text, L"BACKCOLOR") == L"6684672");
    CHECK(ElementText(text, L"FORECOLOR") == L"16777215");
    CHECK(ElementText(text, L"SERVER") == L"127.0.0.1");
    CHECK(ElementText(text, L"PASSWORD") == L"<absent>");
    CHECK(ElementText(text, L"X") == std::to_wstring(expected.left));
    CHECK(ElementText(text, L"Y") == std::to_wstring(expected.top));
    // The file keeps a size and not the right and bottom edges, hence the subtractions.
    CHECK(ElementText(text, L"WIDTH") == std::to_wstring(expected.right - expected.left));
    CHECK(ElementText(text, L"HEIGHT") == std::to_wstring(expected.bottom - expected.top));
    CHECK(ElementText(text, L"TRACK") == L"1");
}

TEST_CASE("A planted options file: colours, toolbar and window placement are taken over")
{
    ProgramFixture f;
    const std::wstring inner = L"<TOOLBAR>8,255,0,17</TOOLBAR>\r\n<NAME>Dora</NAME>\r\n<GAME>3</GAME>\r\n"
                               L"<BACKCOLOR>25600</BACKCOLOR>\r\n<X>60</X>\r\n<Y>40</Y>\r\n<WIDTH>700</WIDTH>\r\n"
                               L"<HEIGHT>500</HEIGHT>\r\n<STATUS>1</STATUS>\r\n<TRACK>1</TRACK>\r\n<EXTRA>kept</EXTRA>\r\n";

    SUBCASE("the stored rectangle, and a close that changes nothing writes nothing")
    {
        f.Plant(inner);
        // Taken before the launch, for the comparison after the close. A rewrite would drop the
        // EXTRA element, as the next subcase shows, so equal bytes mean that the file was left
        // alone.
        const std::vector<std::uint8_t> planted = ReadAllBytes(OptionsPath());
        f.Launch();
        // Left and top are stored as they are, right and bottom follow from the size: 60 + 700 =
        // 760 and 40 + 500 = 540.
        CheckRect(f.program.WindowRect(), RECT{60, 40, 760, 540});
        // No game of index 3 is built: the first game of the table is chosen.
        CHECK(f.program.Title().rfind(L"Vantrel - ", 0) == 0);
        // The stored 8,255,0,17 in command ids: 8 is 1101, 255 a separator, 0 is 1300 and 17 is
        // 1203.
        CHECK(f.program.ToolbarCommands() == std::vector<int>{1101, 0, 1300, 1203});
        CHECK(f.program.ToolbarButtonEnabled(1203)); // offline, a login can be entered
        RECT client;
        GetClientRect(f.program.Window(), &client);
        // The planted 25600 is 100 * 256, green in the second byte of the colour.
        PumpUntil([&] { return f.program.ClientPixel(client.right / 2, client.bottom / 2) == RGB(0, 100, 0); });
        CHECK(f.program.ClientPixel(client.right / 2, client.bottom / 2) == RGB(0, 100, 0));
        f.CloseNormally();
        CHECK(ReadAllBytes(OptionsPath()) == planted);
    }
    SUBCASE("with TRACK off the window opens centred, and the close stores where it was")
    {
        // The planted text already has TRACK 1; the empty element added after it is the one
        // expected to count.
        f.Plant(inner + L"<TRACK/>\r\n");
        f.Launch();
        const RECT expected = ExpectedFirstRect();
        CheckRect(f.program.WindowRect(), expected);
        f.CloseNormally();
        const std::wstring text = ReadText(OptionsPath());
        // The planted X was 60. Here the place of the window differs from the stored one, so the
        // file is rewritten and the checks below show what survives that.
        CHECK(ElementText(text, L"X") == std::to_wstring(expected.left));
        CHECK(ElementText(text, L"WIDTH") == L"800");
        CHECK(ElementText(text, L"GAME") == L"3"); // kept until a game is chosen
        CHECK(ElementText(text, L"NAME") == L"Dora");
        CHECK(ElementText(text, L"BACKCOLOR") == L"25600");
        CHECK(ElementText(text, L"TOOLBAR") == L"8,255,0,17");
        CHECK(ElementText(text, L"EXTRA") == L"<absent>");
    }
    SUBCASE("a stored size of 0 keeps the centred size and place")
    {
        // The empty WIDTH is the size of 0. One missing dimension is enough to set aside the whole
        // rectangle, including the usable X, Y and HEIGHT.
        f.Plant(L"<X>60</X>\r\n<Y>40</Y>\r\n<WIDTH/>\r\n<HEIGHT>500</HEIGHT>\r\n<TRACK>1</TRACK>\r\n");
        f.Launch();
        CheckRect(f.program.WindowRect(), ExpectedFirstRect());
        f.CloseNormally();
    }
    SUBCASE("the status bar option off hides the bar")
    {
        f.Plant(L"<STATUS/>\r\n");
        f.Launch();
        HWND bar = f.program.FindChild(L"msctls_statusbar32");
        // The bar must exist, only hidden. Without this line a missing bar would pass too, since
        // IsWindowVisible is false for a null handle.
        REQUIRE(bar);
        CHECK_FALSE(IsWindowVisible(bar));
        f.CloseNormally();
    }
}

TEST_CASE("The smart-card switch, /S or -s, starts the same program (no smart-card game is built yet)")
{
    // The third form has more letters after the S and a further argument; it must start the
    // program just the same.
    for (const wchar_t* arguments : {L"/S", L"-s", L"-Sx extra"}) {
        CAPTURE(std::wstring(arguments));
        ProgramFixture f;
        f.Launch(arguments);
        CHECK(f.program.Title().rfind(L"Vantrel - ", 0) == 0);
        CHECK(f.program.ToolbarCommands() == kDefaultToolbar);
        CHECK(f.program.ToolbarButtonEnabled(1101)); // the first game of the table
        f.CloseNormally();
    }
}

TEST_CASE("What closing keeps: a changed toolbar, not a minimised window; Exit closes as the box does")
{
    ProgramFixture f;

    SUBCASE("a button taken off the toolbar is written at close")
    {
        f.Launch();
        HWND toolbar = f.program.FindChild(L"ToolbarWindow32");
        REQUIRE(toolbar);
        // The message carries just the index of the button, no pointer, so it works on a window of
        // another process. Index 0 is 1105, stored as 12, and the 12 is what the list below lacks.
        SendMessageW(toolbar, TB_DELETEBUTTON, 0, 0); // what the Customize dialog does
        f.CloseNormally();
        CHECK(ElementText(ReadText(OptionsPath()), L"TOOLBAR") == L"8,7,10,11,255,16,14,18,255,0,1");
    }
    SUBCASE("a minimised window stores no rectangle (and so nothing changed at all)")
    {
        f.Launch();
        ShowWindow(f.program.Window(), SW_MINIMIZE);
        Sleep(100);
        f.CloseNormally();
        CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    }
    SUBCASE("Exit (command 1000) ends the program the same way")
    {
        f.Launch();
        f.program.PostCommand(1000);
        // Starts at a value other than the expected 0, so a code that was never filled in cannot
        // pass.
        DWORD code = 99;
        REQUIRE(f.program.WaitForExit(10000, &code));
        CHECK(code == 0);
        CHECK(ElementText(ReadText(OptionsPath()), L"WIDTH") == L"800");
    }
}

TEST_CASE("The end of a session keeps the options as closing would")
{
    ProgramFixture f;
    f.Launch();
    SetWindowPos(f.program.Window(), nullptr, 30, 20, 640, 480, SWP_NOZORDER);
    CHECK(SendMessageW(f.program.Window(), WM_QUERYENDSESSION, 0, 0) != 0);
    // SendMessageW returns after the window has handled the message, so the file can be read at
    // once, while the program still runs.
    SendMessageW(f.program.Window(), WM_ENDSESSION, TRUE, 0);
    const std::wstring text = ReadText(OptionsPath());
    CHECK(ElementText(text, L"X") == L"30");
    CHECK(ElementText(text, L"Y") == L"20");
    CHECK(ElementText(text, L"WIDTH") == L"640");
    CHECK(ElementText(text, L"HEIGHT") == L"480");
    // A session end that was called off changes nothing.
    DeleteFileW(OptionsPath().c_str());
    // Moves the window from 30 to 35 so that there is a change to store. Otherwise a missing file
    // could just mean that nothing had changed.
    SetWindowPos(f.program.Window(), nullptr, 35, 20, 640, 480, SWP_NOZORDER);
    SendMessageW(f.program.Window(), WM_ENDSESSION, FALSE, 0);
    CHECK_FALSE(LwLibrary::FileExists(OptionsPath().c_str()));
    CHECK(IsWindow(f.program.Window()));
    f.CloseNormally();
}
