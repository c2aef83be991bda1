// German Whist's option "Show top card in deck": the one-box page the
// options dialog hosts, the options file, and the block the host of an
// online table sends, which holds from the next deal.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "GermanWhistTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace GermanWhistTest;

namespace {

// The name is joined to the folder path with nothing between them, so Path() has to end in a
// separator for the file to lie inside the folder.
std::wstring OptionsFile(const Table& t)
{
    return t.folder.Path() + L"German WhistOptions.xml";
}

// Reads the control's own style bit. IsWindowVisible would also want the parent to be shown, and
// most of the parents in these tests are not asked to be.
bool Visible(HWND control)
{
    return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

int ChildCount(HWND parent)
{
    int count = 0;
    // GW_CHILD and GW_HWNDNEXT walk the direct children only, so a window nested inside a control
    // would not be counted.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

RECT PlaceInParent(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    // A null source window means screen coordinates. The RECT is passed as its two corner points,
    // hence the count of 2.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

TEST_CASE("The options page: one plain check box with the option in force, shown as the dialog says")
{
    // Both values are tried, so a box that came up with a fixed state would fail one of the
    // rounds.
    for (bool showTop : {false, true}) {
        CAPTURE(showTop);
        Table t(0, showTop);
        TestWindow parent(460, 220);
        CHECK_FALSE(t->CreateOptionsPage(nullptr));
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        const HWND box = t->GetOptionsPage().Box(0).GetHwnd();
        REQUIRE(box);
        CHECK(ChildCount(parent.Get()) == 1);
        CHECK(WindowText(box) == L"Show top card in deck");
        CHECK(ClassName(box) == L"Button");
        const LONG style = GetWindowLongW(box, GWL_STYLE);
        CHECK((style & BS_LEFTTEXT) == 0); // the text on the right of the box
        // The button kind is a number in the low four bits, not a set of flags, so it is masked
        // and compared whole. BS_AUTOCHECKBOX is 3; testing only its bits would also accept a
        // group box, which is 7.
        CHECK((style & 0x0F) == BS_AUTOCHECKBOX);
        const RECT place = PlaceInParent(box);
        CHECK(place.left == 100);
        CHECK(place.top == 80);
        CHECK(place.right - place.left == 150);
        CHECK(place.bottom - place.top == 20);
        CHECK(t->GetOptionsPage().IsChecked(0) == showTop);
        // The page is created hidden. ShowOptionsPage then takes two separate answers: whether the
        // box shows, and whether it can be changed.
        CHECK_FALSE(Visible(box));

        t->ShowOptionsPage(true, true);
        CHECK(Visible(box));
        CHECK(IsWindowEnabled(box));
        // While a game is in progress the option can be seen, not changed.
        t->ShowOptionsPage(true, false);
        CHECK_FALSE(IsWindowEnabled(box));
        t->ShowOptionsPage(false, true);
        CHECK_FALSE(Visible(box));
        // Opened again: the old box is gone.
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        CHECK(ChildCount(parent.Get()) == 1);
    }
}

TEST_CASE("The options page as the user sees it")
{
    Table t(0, true);
    TestWindow parent(460, 220, true);
    SetWindowTextW(parent.Get(), L"German Whist options");
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    t->ShowOptionsPage(true, true);
    // The window needs its paint messages handled before the picture is taken.
    PumpFor(200);
    CHECK(!TakeScreenshot("germanwhist_options").empty());
}

TEST_CASE("OK on the page: the file and the block only for a change")
{
    SUBCASE("no change: no file, nothing sent")
    {
        Table t;
        FakeConnection link;
        t->SetPlayer(1, L"Guest", false);
        t->SetConnection(&link);
        TestWindow parent;
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        // The box was not touched, so it still holds the option in force. The commit must notice
        // that and neither write the file nor send the block.
        t->CommitOptionsPage();
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
        CHECK(link.Sent().empty());
    }
    SUBCASE("the host of an online table turns the top card on, and off again")
    {
        Table t;
        FakeConnection link;
        t->SetPlayer(1, L"Guest", false);
        t->SetConnection(&link);
        t->StartOnlineGame(5, true);
        t->ResetGame(); // between games, as the page is editable only then
        TestWindow parent;
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        const HWND box = t->GetOptionsPage().Box(0).GetHwnd();
        // BM_SETCHECK changes the box without a click notification, so the commit has to read the
        // state from the box itself.
        SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
        // Starting the online game may already have sent messages, so the count is taken just
        // before the commit and only its growth is checked.
        std::size_t sent = link.Sent().size();
        t->CommitOptionsPage();
        CHECK(t->IsShowTop());
        CHECK(ReadAllBytes(OptionsFile(t)) ==
              Utf16Bytes(L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n"));
        REQUIRE(link.Sent().size() == sent + 1);
        CHECK(link.Sent().back().header.type == kMsgGameOptions);
        CHECK(link.Sent().back().payload == std::vector<std::uint8_t>{1});

        SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        // Counted afresh, since the first commit has added its own message.
        sent = link.Sent().size();
        t->CommitOptionsPage();
        CHECK_FALSE(t->IsShowTop());
        // Off is written as an empty element.
        CHECK(ReadAllBytes(OptionsFile(t)) ==
              Utf16Bytes(L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP/>\r\n</GERMANWHISTOPTIONS>\r\n"));
        REQUIRE(link.Sent().size() == sent + 1);
        CHECK(link.Sent().back().payload == std::vector<std::uint8_t>{0});
    }
    SUBCASE("a guest keeps its choice in its file and sends nothing")
    {
        // The local player sits in seat 1 and seat 0 is the host's, which makes this table a
        // guest.
        Table t(1);
        FakeConnection link;
        t->SetPlayer(0, L"Host", false);
        t->SetConnection(&link);
        TestWindow parent;
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        SendMessageW(t->GetOptionsPage().Box(0).GetHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        t->CommitOptionsPage();
        CHECK(t->IsShowTop());
        CHECK(FileExists(OptionsFile(t).c_str()));
        CHECK(link.Sent().empty());
    }
    SUBCASE("offline the option holds at once and is read back; a closed page commits nothing")
    {
        Table t;
        {
            // The inner scope ends the parent window, and its child box with it, before the last
            // commit below.
            TestWindow parent;
            REQUIRE(t->CreateOptionsPage(parent.Get()));
            SendMessageW(t->GetOptionsPage().Box(0).GetHwnd(), BM_SETCHECK, BST_CHECKED, 0);
            t->CommitOptionsPage();
            CHECK(t->IsShowTop());
        }
        // A second table with its option still off, pointed at the first table's folder: the
        // option can only come on through the file.
        Table again;
        again->SetDataDirectory(t.folder.Path().c_str());
        again->LoadOptions();
        CHECK(again->IsShowTop());

        // The file from the first commit is removed, so that finding one afterwards could only
        // mean that the closed page had been committed.
        DeleteFileForced(OptionsFile(t).c_str());
        t->CommitOptionsPage(); // the dialog and its box are gone
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    }
}

TEST_CASE("The options file: what is read or ignored")
{
    struct Case {
        const char* name;
        const wchar_t* text; // null: no file
        // The option before loading. Where the file should change it, this is the opposite of the
        // result; where a SHOWTOP of 1 should be ignored, it is off, so reading it by mistake
        // would show.
        bool before;
        bool showTop;
    };
    const Case cases[] = {
        {"no file keeps the option", nullptr, true, true},
        {"on", L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n", false, true},
        {"an empty element is off", L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP/>\r\n</GERMANWHISTOPTIONS>\r\n", true, false},
        {"true is not 1", L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>true</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n", true,
         false},
        {"names in any case", L"<germanWhistOptions>\r\n<ShowTop>1</ShowTop>\r\n</germanWhistOptions>\r\n", false,
         true},
        {"other elements skipped",
         L"<GERMANWHISTOPTIONS>\r\n<COLOUR>7</COLOUR>\r\n<SHOWTOP>1</SHOWTOP>\r\n</GERMANWHISTOPTIONS>\r\n", false,
         true},
        {"nothing after the root", L"<GERMANWHISTOPTIONS>\r\n</GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n",
         false, false},
        {"no root", L"<SHOWTOP>1</SHOWTOP>\r\n", false, false},
        {"another game's root", L"<WAROPTIONS>\r\n<SHOWTOP>1</SHOWTOP>\r\n</WAROPTIONS>\r\n", false, false},
        {"cut short", L"<GERMANWHISTOPTIONS>\r\n<SHOWTOP>1</SHOW", false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Table t(0, c.before);
        if (c.text)
            REQUIRE(WriteAllBytes(OptionsFile(t), Utf16Bytes(c.text)));
        t->LoadOptions();
        CHECK(t->IsShowTop() == c.showTop);
    }
}

TEST_CASE("A received options block: exactly one byte, 0 or 1")
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        // What ApplyRemoteOptions returns: whether the option in force changed. It is false for a
        // valid 0 on a table already off as well as for a block that is refused.
        bool changed;
        bool showTop;
    };
    const Case cases[] = {
        {"the option in force", {0}, false, false},
        {"the top card shown", {1}, true, true},
        {"another byte", {2}, false, false},
        {"far off", {255}, false, false},
        {"too long", {1, 0}, false, false},
        {"empty", {}, false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Table t;
        // data() of an empty vector may or may not be null, so the empty case passes null
        // explicitly, with size 0.
        CHECK(t->ApplyRemoteOptions(c.block.empty() ? nullptr : c.block.data(), c.block.size()) == c.changed);
        CHECK(t->IsShowTop() == c.showTop);
        // The host's option holds for the table; the file keeps the user's own.
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    }
}

TEST_CASE("A block that comes during a deal changes the option from the next deal and never hides the trump card")
{
    // A guest in the middle of a deal, the top card shown; the host then
    // sends 0. Cases: with cards on the stock, with one card left (the
    // trump card), and with the stock gone.
    struct Case {
        const char* name;
        // The value of tricksClosed at which the host's 0 arrives.
        int tricks;
    };
    const Case cases[] = {{"early in the deal", 3}, {"one card left", 12}, {"the stock gone", 15}};
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // The option starts off, so the block sent before the game is a real change and returns
        // true. Coming between games, it already holds for the first deal.
        Table t(1, false);
        FakeConnection link;
        t->SetPlayer(0, L"Host", true); // a computer seat the host serves: every program plays it
        t->SetConnection(&link);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestGermanWhist::PileList(), &answers);
        driver.SetCheck(Rules());
        const std::vector<std::uint8_t> on{1};
        CHECK(t->ApplyRemoteOptions(on.data(), on.size()));
        t->StartOnlineGame(31, false);
        REQUIRE(t->IsGameInProgress());
        REQUIRE(t->IsShowTop());
        // If the trick is not reached within the limit, the test stops here with the driver's
        // report.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == c.tricks; }, 2000),
                        driver.Report());
        // The cases leave different stocks. The trump card is the first card and needs a stock of
        // at least one. The top card is checked only from two up, because with one card left both
        // calls give the same card.
        const std::size_t stock = t->Stock().Count();
        const std::vector<std::uint8_t> off{0};
        // False although the block is valid: nothing in force changes yet. The value is kept and
        // shows its effect when the second hand starts.
        CHECK_FALSE(t->ApplyRemoteOptions(off.data(), off.size()));
        // Nothing turns now: the option and every face stay for this deal.
        CHECK(t->IsShowTop());
        if (stock > 0)
            CHECK(t->Stock().FirstCard()->isUp);
        if (stock > 1)
            CHECK(t->Stock().PeekTopCard()->isUp);
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->handsStarted == 2; }, 2000), driver.Report());
        // The next deal is dealt with the host's option.
        CHECK_FALSE(t->IsShowTop());
        // With the option off a new stock has its first card, the trump card, face up and its top
        // card face down.
        CHECK(t->Stock().FirstCard()->isUp);
        CHECK_FALSE(t->Stock().PeekTopCard()->isUp);
        CHECK_MESSAGE(driver.Problems().empty(), driver.Report());
    }
}
