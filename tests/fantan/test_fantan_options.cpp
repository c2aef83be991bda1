// Fantan's options: the page the options dialog hosts, the options file,
// the block the host of an online table sends, and the way this hand's aces
// went kept apart from the option.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FantanTable.h"
#include "lib/LwFile.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace FantanTest;

namespace {

// The name is appended with no separator, so the folder's path has to end in one for this to name
// a file inside it.
std::wstring OptionsFile(const Table& t)
{
    return t.folder.Path() + L"FantanOptions.xml";
}

// Reads the control's own style bit. IsWindowVisible would also require each parent window to be
// visible, so its answer would depend on whether the test's parent window is on screen.
bool Visible(HWND control)
{
    return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Counts over everything the link has sent so far, so a caller takes a count before the step under
// test and compares with it afterwards.
std::size_t OptionFrames(const FakeConnection& link)
{
    return static_cast<std::size_t>(std::count_if(link.Sent().begin(), link.Sent().end(), [](const FakeConnection::Frame& f) {
        return f.header.type == kMsgGameOptions;
    }));
}

// BM_CLICK is sent, not posted, so the click has been handled in full when this returns. On the
// lead box a click toggles: a box that starts checked ends up cleared.
void Check(LwCheckBox& button)
{
    SendMessageW(button.GetHwnd(), BM_CLICK, 0, 0);
}

} // namespace

// The options are set on the game before the page is created, because the page's first state is
// compared with them. One table and one parent window serve each row, so no row sees another's
// controls.
TEST_CASE("The page: its controls, texts and places, the options in force checked, shown and enabled as asked")
{
    struct Case {
        const char* name;
        bool high;
        bool variable;
        bool lead;
        // The expected state of the three aces buttons: exactly one is true in each row. When
        // variable is true it wins over high, so high true with variable true still expects only
        // the first-played button checked.
        bool low, highChecked, first;
    };
    const Case cases[] = {
        {"variable aces: only the first-played way, whatever high holds", true, true, true, false, false, true},
        {"variable, high false", false, true, false, false, false, true},
        {"fixed low", false, false, true, true, false, false},
        {"fixed high", true, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        t->acesHigh = c.high;
        t->acesVariable = c.variable;
        t->leadSpades = c.lead;
        TestWindow parent(460, 220);
        // A null parent is refused with false, and the refusal must leave the game able to create
        // the page on a real window in the next call.
        CHECK_FALSE(t->CreateOptionsPage(nullptr));
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        FantanOptionsPage& page = t->GetOptionsPage();
        CHECK(page.LowButton().IsChecked() == c.low);
        CHECK(page.HighButton().IsChecked() == c.highChecked);
        CHECK(page.VariableButton().IsChecked() == c.first);
        CHECK(page.LeadBox().IsChecked() == c.lead);
        CHECK(WindowText(page.LowButton().GetHwnd()) == L"Aces Low");
        CHECK(WindowText(page.HighButton().GetHwnd()) == L"Aces High");
        CHECK(WindowText(page.VariableButton().GetHwnd()) == L"Aces First Played");
        CHECK(WindowText(page.LeadBox().GetHwnd()) == L"Lead Seven of Spades");
        CHECK(WindowText(page.Frame().GetHwnd()) == L"");
        const RECT frame = ChildRect(page.Frame().GetHwnd());
        CHECK(frame.left == 90);
        CHECK(frame.top == 70);
        CHECK(frame.right - frame.left == 360);
        CHECK(frame.bottom - frame.top == 40);
        // The frame ends at 70 + 40 = 110, so the lead box at 120 lies 10 pixels below it, outside
        // the group of aces buttons.
        const RECT lead = ChildRect(page.LeadBox().GetHwnd());
        CHECK(lead.left == 100);
        CHECK(lead.top == 120);
        // Creation alone leaves the controls hidden; this has to be checked before the first
        // ShowOptionsPage call.
        CHECK_FALSE(Visible(page.LowButton().GetHwnd()));
        // The first argument shows the page and the second enables its controls. Shown but
        // disabled lets the options be read and not changed.
        t->ShowOptionsPage(true, false);
        CHECK(Visible(page.Frame().GetHwnd()));
        CHECK(Visible(page.VariableButton().GetHwnd()));
        CHECK_FALSE(IsWindowEnabled(page.LowButton().GetHwnd()));
        CHECK_FALSE(IsWindowEnabled(page.LeadBox().GetHwnd()));
        t->ShowOptionsPage(true, true);
        CHECK(IsWindowEnabled(page.HighButton().GetHwnd()));
        // Hiding wins even when the controls are asked to be enabled.
        t->ShowOptionsPage(false, true);
        CHECK_FALSE(Visible(page.Frame().GetHwnd()));
        CHECK_FALSE(Visible(page.LeadBox().GetHwnd()));
    }
}

TEST_CASE("OK on the page: a change writes the file and sends the block; no change, nothing")
{
    struct Case {
        const char* name;
        // Also the index into the buttons array below, so the two must keep the same order; 0
        // lands on the null entry, which is never clicked.
        int click; // 0 none, 1 low, 2 high, 3 first played, 4 the lead box
        bool changed;
        bool high, variable, lead;
    };
    // From fixed low aces with the lead seven.
    const Case cases[] = {
        {"nothing touched", 0, false, false, false, true},
        {"aces first played alone", 3, true, false, true, true},
        {"aces high", 2, true, true, false, true},
        {"the lead seven off", 4, true, false, false, false},
        {"low clicked again", 1, false, false, false, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        // Only this option is changed: high false and the lead seven true are already the
        // defaults, which gives the starting point the rows assume.
        t->acesVariable = false;
        FakeConnection link;
        t->SetConnection(&link);
        t->SetPlayer(1, L"Guest", false);
        t->StartOnlineGame(5, true);
        t->ResetGame(); // the dialog commits only between games
        // Taken after the start and the reset, so a block sent by either is not mistaken for one
        // sent by OK.
        const std::size_t blocksBefore = OptionFrames(link);
        TestWindow parent(460, 220);
        REQUIRE(t->CreateOptionsPage(parent.Get()));
        t->ShowOptionsPage(true, true);
        FantanOptionsPage& page = t->GetOptionsPage();
        LwCheckBox* buttons[] = {nullptr, &page.LowButton(), &page.HighButton(), &page.VariableButton(), &page.LeadBox()};
        if (c.click)
            Check(*buttons[c.click]);
        t->CommitOptionsPage();
        CHECK(t->IsAcesHighOption() == c.high);
        CHECK(t->IsAcesVariable() == c.variable);
        CHECK(t->IsLeadSpades() == c.lead);
        CHECK(FileExists(OptionsFile(t).c_str()) == c.changed);
        CHECK(OptionFrames(link) == blocksBefore + (c.changed ? 1 : 0));
        if (c.changed) {
            // The options block must be the last frame sent. Its bytes are high, variable and lead
            // in that order: the "aces high" row gives 1, 0, 1.
            const std::vector<std::uint8_t> block = link.Sent().back().payload;
            CHECK(block == std::vector<std::uint8_t>{std::uint8_t(c.high), std::uint8_t(c.variable), std::uint8_t(c.lead)});
            // Read back by a fresh game.
            Table other;
            // The second game shares the first one's folder but none of its memory, so what it
            // reports after loading comes from the file or its own defaults. In the "aces high"
            // row the defaults false, true, true must become true, false, true.
            other->SetDataDirectory(t.folder.Path().c_str());
            other->LoadOptions();
            CHECK(other->IsAcesHighOption() == c.high);
            CHECK(other->IsAcesVariable() == c.variable);
            CHECK(other->IsLeadSpades() == c.lead);
        }
    }
}

TEST_CASE("A hand that made aces high leaves the option alone: OK afterwards writes nothing, sends nothing, loses nothing")
{
    Table t;
    FakeConnection link;
    t->SetConnection(&link);
    t->SetPlayer(1, L"Guest", false);
    t->StartOnlineGame(5, true);
    Rigged r;
    r.hands = {{{"AC", "2S"}, {"3S"}, {"4S"}, {"5S"}}};
    // Clubs already run from the seven up to the king (13), so the ace goes on above the king, and
    // playing it makes aces high for the hand.
    r.piles[kSuitClubs] = {7, 13};
    Rig(*t, r);
    t->SubmitPlay(0, Named(*t, "AC"), false);
    t->Tick();
    REQUIRE(t->AreAcesHighInHand());
    CHECK_FALSE(t->IsAcesHighOption());
    t->ResetGame();
    const std::size_t blocks = OptionFrames(link);
    TestWindow parent(460, 220);
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    // The page must show the option, not the hand's outcome. Were Aces High checked here, OK would
    // take it for a change, write the file and send a block.
    CHECK(t->GetOptionsPage().VariableButton().IsChecked());
    t->CommitOptionsPage();
    CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    CHECK(OptionFrames(link) == blocks);
    // The next hand with variable aces still scores a buried ace by the last way.
    CHECK(t->AreAcesHighInHand());
    CHECK(t.table.Pane(0) == L"Aces: High");
}

// An absent element keeps its default, while an empty one counts as false. In the third row the
// empty ACESVARIABLE turns variable aces off, and the missing LEADSPADES stays true.
TEST_CASE("The options file: defaults when absent, each element read, other elements ignored")
{
    struct Case {
        const char* name;
        const wchar_t* text; // null: no file
        bool high, variable, lead;
    };
    const Case cases[] = {
        {"no file", nullptr, false, true, true},
        {"all three", L"<FANTANOPTIONS><ACESHIGH>1</ACESHIGH><ACESVARIABLE/><LEADSPADES/></FANTANOPTIONS>", true, false,
         false},
        {"one missing keeps its default", L"<FANTANOPTIONS><ACESVARIABLE/></FANTANOPTIONS>", false, false, true},
        {"a stranger element", L"<FANTANOPTIONS><COLOUR>1</COLOUR><LEADSPADES/></FANTANOPTIONS>", false, true, false},
        {"not 1 is false", L"<FANTANOPTIONS><ACESHIGH>yes</ACESHIGH></FANTANOPTIONS>", false, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        if (c.text) {
            REQUIRE(WriteAllBytes(OptionsFile(t), Utf16Bytes(c.text)));
        }
        t->LoadOptions();
        CHECK(t->IsAcesHighOption() == c.high);
        CHECK(t->IsAcesVariable() == c.variable);
        CHECK(t->IsLeadSpades() == c.lead);
    }
}

TEST_CASE("A received options block: exactly three bytes, each true when not 0")
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        // The expected return value, which is true only when the options changed. A well-formed
        // block equal to the present options returns false, just as one of the wrong length does.
        bool taken;
        bool high, variable, lead;
    };
    const Case cases[] = {
        {"three bytes", {1, 0, 0}, true, true, false, false},
        {"any non-zero is true", {7, 255, 2}, true, true, true, true},
        {"the same as ours", {0, 1, 1}, false, false, true, true},
        {"two bytes", {1, 0}, false, false, true, true},
        {"four bytes", {1, 0, 0, 0}, false, false, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        CHECK(t->ApplyRemoteOptions(c.block.data(), c.block.size()) == c.taken);
        CHECK(t->IsAcesHighOption() == c.high);
        CHECK(t->IsAcesVariable() == c.variable);
        CHECK(t->IsLeadSpades() == c.lead);
        // Options received from the host apply in memory only; the player's own options file is
        // not created, even when the block is taken.
        CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    }
}

TEST_CASE("OK on the page during a game changes nothing: no file, no block, the hand's aces as they were")
{
    Table t;
    FakeConnection link;
    t->SetConnection(&link);
    t->SetPlayer(1, L"Guest", false);
    t->StartOnlineGame(5, true);
    const std::size_t blocks = OptionFrames(link);
    TestWindow parent(460, 220);
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    t->ShowOptionsPage(true, true);
    // Both clicks make the page differ from the options in force, so the game in progress is the
    // only thing that keeps OK from committing them.
    Check(t->GetOptionsPage().HighButton());
    Check(t->GetOptionsPage().LeadBox());
    t->CommitOptionsPage();
    CHECK_FALSE(t->IsAcesHighOption());
    CHECK(t->IsAcesVariable());
    CHECK(t->IsLeadSpades());
    CHECK_FALSE(t->AreAcesDecided());
    CHECK_FALSE(FileExists(OptionsFile(t).c_str()));
    CHECK(OptionFrames(link) == blocks);
}
