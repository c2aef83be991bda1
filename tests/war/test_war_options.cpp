// War's options: the page the options dialog hosts, the options file and
// the block the host of an online table sends.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "WarTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace WarTest;

namespace {

// The name is appended as is, so Path() has to end in a separator. The commit and load tests below
// go through this one path.
std::wstring OptionsFile(const WarTable& t)
{
    return t.folder.Path() + L"WarOptions.xml";
}

// Reads the control's own style bit. IsWindowVisible would also require the parent to be visible,
// so it would answer false for a shown control inside a hidden test window.
bool Visible(const LwWindow& control)
{
    return (GetWindowLongW(control.GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::wstring SelectedText(const LwComboBox& box)
{
    const LRESULT index = SendMessageW(box.GetHwnd(), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; that becomes an empty
    // string.
    if (index < 0)
        return L"";
    // CB_GETLBTEXT is not told the size of the buffer, so an entry may have at most 15 characters
    // plus the terminator. The entries here are single digits.
    wchar_t text[16] = {};
    SendMessageW(box.GetHwnd(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Counts direct children by walking the sibling chain; a window without children gives 0.
int ChildCount(HWND parent)
{
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// War at an online table this side hosts, with its options page open.
struct HostWithPage {
    WarTable t;
    FakeConnection link;
    TestWindow parent;

    // The game keeps using the link after this, so the fixture must stay where it was built.
    // Whatever is sent during this setup stays in the link's log, which is why the tests note
    // Sent().size() before they commit.
    HostWithPage()
    {
        t.game.SetPlayer(1, L"Guest", false);
        t.game.SetConnection(&link);
        t.game.StartOnlineGame(5, true);
        REQUIRE(t.game.CreateOptionsPage(parent.Get()));
    }
};

} // namespace

TEST_CASE("The options page shows the options in force and follows the dialog")
{
    WarTable t;
    TestWindow parent(460, 220);
    CHECK_FALSE(t.game.CreateOptionsPage(nullptr));
    REQUIRE(t.game.CreateOptionsPage(parent.Get()));
    // The reference stays good when the page is created again: the checks at the end of this test
    // read the new controls through it.
    const WarOptionsPage& page = t.game.GetOptionsPage();
    CHECK(ChildCount(parent.Get()) == 4);

    CHECK(WindowText(page.OneRoundBox().GetHwnd()) == L"Play one round only: ");
    CHECK(WindowText(page.WarCardsLabel().GetHwnd()) == L"Number of Cards Conceded in War: ");
    CHECK(WindowText(page.WarningLabel().GetHwnd()) == L"Warning! Scores will NOT be kept if you uncheck this box.");
    // BS_LEFTTEXT puts the caption to the left of the box, which is why the caption ends in a
    // colon and a space.
    CHECK((GetWindowLongW(page.OneRoundBox().GetHwnd(), GWL_STYLE) & BS_LEFTTEXT) != 0);
    CHECK(SendMessageW(page.WarCardsBox().GetHwnd(), CB_GETCOUNT, 0, 0) == 5);
    // Index, text and item data are the same number for all five entries, so later tests can pick
    // a number of cards by its index.
    for (int i = 0; i < 5; ++i) {
        wchar_t text[8] = {};
        SendMessageW(page.WarCardsBox().GetHwnd(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        CHECK(std::wstring(text) == std::to_wstring(i));
        CHECK(SendMessageW(page.WarCardsBox().GetHwnd(), CB_GETITEMDATA, i, 0) == i);
    }
    CHECK(SelectedText(page.WarCardsBox()) == L"3");
    // The box is the inverse of the full game option: checked means one round, so the default of
    // no full game shows as checked.
    CHECK(page.OneRoundBox().IsChecked());
    // Built hidden; the dialog shows it on its tab.
    CHECK_FALSE(Visible(page.WarCardsBox()));

    // The first argument shows or hides the controls, the second enables the two that take input.
    t.game.ShowOptionsPage(true, true);
    for (const LwWindow* control : {static_cast<const LwWindow*>(&page.OneRoundBox()),
                                    static_cast<const LwWindow*>(&page.WarCardsBox()),
                                    static_cast<const LwWindow*>(&page.WarCardsLabel()),
                                    static_cast<const LwWindow*>(&page.WarningLabel())}) {
        CHECK(Visible(*control));
        CHECK(IsWindowEnabled(control->GetHwnd()));
    }
    // While a game is in progress the options can be seen, not changed.
    t.game.ShowOptionsPage(true, false);
    CHECK_FALSE(IsWindowEnabled(page.OneRoundBox().GetHwnd()));
    CHECK_FALSE(IsWindowEnabled(page.WarCardsBox().GetHwnd()));
    CHECK(IsWindowEnabled(page.WarCardsLabel().GetHwnd()));
    CHECK(IsWindowEnabled(page.WarningLabel().GetHwnd()));
    t.game.ShowOptionsPage(false, true);
    CHECK_FALSE(Visible(page.OneRoundBox()));
    CHECK_FALSE(Visible(page.WarningLabel()));

    // Opened again with other options: the old controls are gone.
    SetOptions(t.game, 0, true);
    REQUIRE(t.game.CreateOptionsPage(parent.Get()));
    // Had the first four controls been left in place, the parent would now have 8 children.
    CHECK(ChildCount(parent.Get()) == 4);
    CHECK(SelectedText(page.WarCardsBox()) == L"0");
    CHECK_FALSE(page.OneRoundBox().IsChecked());
}

TEST_CASE("The options page as the user sees it")
{
    WarTable t;
    TestWindow parent(460, 220, true);
    SetWindowTextW(parent.Get(), L"War options");
    REQUIRE(t.game.CreateOptionsPage(parent.Get()));
    t.game.ShowOptionsPage(true, true);
    // The window needs its paint messages handled before the capture. The test asks just for a
    // capture that is not empty; it compares it with no stored picture.
    PumpFor(200);
    CHECK(!TakeScreenshot("war_options").empty());
}

// CommitOptionsPage reads the controls and compares them with the options in force. doctest runs
// the case again from the top for each subcase, so none sees the file or the messages of another.
TEST_CASE("OK on the page: the file and the block only for a change")
{
    SUBCASE("no change: no file, nothing sent")
    {
        HostWithPage host;
        WarTable& t = host.t;
        FakeConnection& link = host.link;
        const std::size_t sent = link.Sent().size();
        t.game.CommitOptionsPage();
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
        CHECK(link.Sent().size() == sent);
    }
    SUBCASE("the full game chosen by the host of an online table")
    {
        HostWithPage host;
        WarTable& t = host.t;
        FakeConnection& link = host.link;
        // BM_SETCHECK sends the parent no click notification, so the commit has to find the new
        // state in the control itself.
        SendMessageW(t.game.GetOptionsPage().OneRoundBox().GetHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
        const std::size_t sent = link.Sent().size();
        t.game.CommitOptionsPage();
        CHECK(t.game.IsFullGame());
        CHECK(ReadAllBytes(OptionsFile(t)) ==
              Utf16Bytes(L"<WAROPTIONS>\r\n<WARCARDS>3</WARCARDS>\r\n<FULLGAME>1</FULLGAME>\r\n</WAROPTIONS>\r\n"));
        REQUIRE(link.Sent().size() == sent + 1);
        CHECK(link.Sent().back().header.type == kMsgGameOptions);
        // The number of cards comes first, then the full game flag: 3 is unchanged and 1 is the
        // new choice. The block carries both options even if one changed.
        CHECK(link.Sent().back().payload == std::vector<std::uint8_t>{3, 1});
    }
    SUBCASE("a guest keeps its choice in its file and sends nothing")
    {
        // The local player has seat 1 here and the host seat 0. The connection is attached, so an
        // empty log at the end is due to the role and not to a missing link.
        WarTable t(1);
        FakeConnection link;
        t.game.SetPlayer(0, L"Host", false);
        t.game.SetConnection(&link);
        TestWindow parent;
        REQUIRE(t.game.CreateOptionsPage(parent.Get()));
        SendMessageW(t.game.GetOptionsPage().WarCardsBox().GetHwnd(), CB_SETCURSEL, 0, 0);
        t.game.CommitOptionsPage();
        CHECK(t.game.GetWarCards() == 0);
        // A 0 is written as an empty element.
        CHECK(ReadAllBytes(OptionsFile(t)) ==
              Utf16Bytes(L"<WAROPTIONS>\r\n<WARCARDS/>\r\n<FULLGAME/>\r\n</WAROPTIONS>\r\n"));
        CHECK(link.Sent().empty());
    }
    SUBCASE("offline the new options hold at once; a closed page commits nothing")
    {
        WarTable t;
        {
            // The inner scope destroys the parent window, and its child controls with it, while
            // the game lives on.
            TestWindow parent;
            REQUIRE(t.game.CreateOptionsPage(parent.Get()));
            SendMessageW(t.game.GetOptionsPage().WarCardsBox().GetHwnd(), CB_SETCURSEL, 4, 0);
            t.game.CommitOptionsPage();
            CHECK(t.game.GetWarCards() == 4);
        }
        // The first commit wrote this file. It has to go, or its presence later would not tell
        // whether the second commit wrote anything.
        DeleteFileForced(OptionsFile(t).c_str());
        t.game.CommitOptionsPage(); // the dialog and its controls are gone
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));

        // A second game reads the same folder, so the 4 still held in memory by the first cannot
        // pass for a loaded value.
        WarTable again;
        again.game.SetDataDirectory(t.folder.Path().c_str());
        again.game.LoadOptions();
        CHECK(again.game.GetWarCards() == 3); // no file: the defaults
    }
}

TEST_CASE("The options file: what is read, clamped or ignored")
{
    struct Case {
        const char* name;
        const wchar_t* text; // null: no file
        std::uint32_t warCards;
        bool fullGame;
    };
    // Numbers above 4 are clamped: 9 gives 4. So does -1, as it would after wrapping to 4294967295
    // as an unsigned number. The file cut short gives 3 and not the 2 that can be read before the
    // break.
    const Case cases[] = {
        {"no file", nullptr, 3, false},
        {"both set", L"<WAROPTIONS>\r\n<WARCARDS>1</WARCARDS>\r\n<FULLGAME>1</FULLGAME>\r\n</WAROPTIONS>\r\n", 1, true},
        {"empty elements are 0 and false", L"<WAROPTIONS>\r\n<WARCARDS/>\r\n<FULLGAME/>\r\n</WAROPTIONS>\r\n", 0,
         false},
        {"more cards than a war can ask", L"<WAROPTIONS>\r\n<WARCARDS>9</WARCARDS>\r\n</WAROPTIONS>\r\n", 4, false},
        {"a negative number", L"<WAROPTIONS>\r\n<WARCARDS>-1</WARCARDS>\r\n</WAROPTIONS>\r\n", 4, false},
        {"true is not 1", L"<WAROPTIONS>\r\n<FULLGAME>true</FULLGAME>\r\n</WAROPTIONS>\r\n", 3, false},
        {"names in any case", L"<warOptions>\r\n<WarCards>2</WarCards>\r\n<fullgame>1</fullgame>\r\n</warOptions>\r\n", 2,
         true},
        {"an option missing keeps its default", L"<WAROPTIONS>\r\n<FULLGAME>1</FULLGAME>\r\n</WAROPTIONS>\r\n", 3, true},
        {"other elements skipped",
         L"<WAROPTIONS>\r\n<COLOUR>7</COLOUR>\r\n<WARCARDS>0</WARCARDS>\r\n</WAROPTIONS>\r\n", 0, false},
        {"nothing after the root", L"<WAROPTIONS>\r\n</WAROPTIONS>\r\n<WARCARDS>1</WARCARDS>\r\n", 3, false},
        {"no root", L"<WARCARDS>1</WARCARDS>\r\n<FULLGAME>1</FULLGAME>\r\n", 3, false},
        {"cut short", L"<WAROPTIONS>\r\n<WARCARDS>2</WARC", 3, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // A new table per case starts from the defaults, 3 cards and no full game, so no value is
        // carried over from the case before.
        WarTable t;
        if (c.text)
            REQUIRE(WriteAllBytes(OptionsFile(t), Utf16Bytes(c.text)));
        t.game.LoadOptions();
        CHECK(t.game.GetWarCards() == c.warCards);
        CHECK(t.game.IsFullGame() == c.fullGame);
    }
}

TEST_CASE("A received options block: exactly two bytes and a number the page offers")
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        bool changed;
        std::uint32_t warCards;
        bool fullGame;
    };
    // Byte 0 is the number of cards, byte 1 the full game flag. A number out of range is refused
    // here, not clamped as in the file: {5, 0} leaves 3, and {255, 1} does not set the flag
    // either. False means nothing changed, so a valid block equal to the options in force gives it
    // too.
    const Case cases[] = {
        {"the options in force", {3, 0}, false, 3, false},
        {"other options", {4, 1}, true, 4, true},
        {"any byte but 0 is a full game", {0, 7}, true, 0, true},
        {"too short", {1}, false, 3, false},
        {"too long", {1, 0, 0}, false, 3, false},
        {"empty", {}, false, 3, false},
        {"more cards than offered", {5, 0}, false, 3, false},
        {"far more", {255, 1}, false, 3, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        WarTable t;
        // data() of an empty vector may or may not be null; passing nullptr makes the empty case
        // test a null pointer with size 0 for certain.
        CHECK(t.game.ApplyRemoteOptions(c.block.empty() ? nullptr : c.block.data(), c.block.size()) == c.changed);
        CHECK(t.game.GetWarCards() == c.warCards);
        CHECK(t.game.IsFullGame() == c.fullGame);
        // The host's options hold for the table; the file keeps the user's own.
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    }
}
