// Canasta's options: the page the options dialog hosts, the options file,
// and the 16-byte block the host of an online table sends.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "framework/GameConnection.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace CanastaTest;

namespace {

// These tests change Canasta's options by three routes, the dialog page, the XML file and the
// 16-byte block, and after each check the fields, deal size and deal count of the table. A Table
// carries its own folder, so an options file written by one game is seen by another only if a test
// copies it. The helpers talk to the real combo boxes through window messages, read the file back
// as plain text and build blocks byte by byte. FakeConnection records sent frames, which reach
// another game only when a test delivers them.
std::wstring OptionsFile(const Table& t)
{
    return t.folder.Path() + L"CanastaOptions.xml";
}

// CB_GETCURSEL gives -1 when nothing is selected, which comes back as an empty string.
// CB_GETLBTEXT takes no buffer length, so an item may have at most 15 characters plus the
// terminator.
std::wstring SelectedText(LwComboBox& box)
{
    const LRESULT index = SendMessageW(box.GetHwnd(), CB_GETCURSEL, 0, 0);
    if (index < 0)
        return L"";
    wchar_t text[16] = {};
    SendMessageW(box.GetHwnd(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Picks an item by its whole text, so "1" does not match "11"; the -1 starts the search at the
// first item. CB_SETCURSEL sends the parent no selection notice, so the page has to read its boxes
// when it commits.
void Select(LwComboBox& box, const wchar_t* text)
{
    const LRESULT index = SendMessageW(box.GetHwnd(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
    REQUIRE(index >= 0);
    SendMessageW(box.GetHwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The file's text, ASCII only (the file is UTF-16LE).
std::string ReadAllText(const std::wstring& path)
{
    std::string text;
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    // Keeps the low byte of each two-byte unit. Testing i + 1 also copes with an empty file and
    // drops an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char>(bytes[i]);
    return text;
}

// Counts direct children only; a control nested inside another child would not be counted.
int ChildCount(HWND parent)
{
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// The card count fills bytes 0 to 3, low byte first, and flags[i] lands in byte 4 + i. So flags[7]
// is byte 11 and flags[8] is byte 12; bytes 13 to 15 stay zero.
std::vector<std::uint8_t> Block(std::uint32_t cards, std::vector<std::uint8_t> flags = {})
{
    std::vector<std::uint8_t> block(16, 0);
    std::memcpy(block.data(), &cards, 4);
    for (std::size_t i = 0; i < flags.size() && i < 9; ++i)
        block[4 + i] = flags[i];
    return block;
}

// Counts over everything the link has recorded, so callers compare with a count taken earlier.
std::size_t OptionFrames(const FakeConnection& link)
{
    std::size_t n = 0;
    for (const auto& frame : link.Sent())
        n += frame.header.type == kMsgGameOptions ? 1 : 0;
    return n;
}

} // namespace

TEST_CASE("The options page: twenty controls with their texts, the options in force, editable or not")
{
    Table t;
    TestWindow parent(480, 320);
    // A null parent is refused, and the refusal must not spoil the proper attempt that follows.
    CHECK_FALSE(t->CreateOptionsPage(nullptr));
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    CHECK(ChildCount(parent.Get()) == 20);
    const wchar_t* labels[] = {L"All threes are special",       L"Start discard pile with 1 card",
                               L"Special Seven Canastas",       L"Special Ace Canastas",
                               L"Special Wild Canastas",        L"Offset recently picked card",
                               L"Play to 8500 points",          L"Number of Canastas to go out",
                               L"Number of Canastas to score",  L"Initial cards dealt"};
    for (const wchar_t* label : labels)
        CHECK_MESSAGE(FindChildByText(parent.Get(), label) != nullptr, label);
    auto& page = const_cast<CanastaOptionsPage&>(t->GetOptionsPage());
    CHECK(SelectedText(page.InitialBox()) == L"11");
    CHECK(SelectedText(page.GoOutBox()) == L"1");
    CHECK(SelectedText(page.ScoreBox()) == L"0");
    CHECK(page.Check(CanastaOptionsPage::kStartDiscards).IsChecked());
    CHECK_FALSE(page.Check(CanastaOptionsPage::kWilds).IsChecked());
    // Reads the style bit because IsWindowVisible would also depend on whether the parent window
    // is showing.
    for (HWND child = GetWindow(parent.Get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        CHECK((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0);
    // The first argument shows or hides the controls, the second enables them for editing.
    t->ShowOptionsPage(true, false);
    CHECK_FALSE(IsWindowEnabled(page.InitialBox().GetHwnd()));
    t->ShowOptionsPage(true, true);
    CHECK(IsWindowEnabled(page.InitialBox().GetHwnd()));
    CHECK((GetWindowLongW(page.InitialBox().GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0);
    t->ShowOptionsPage(false, true);
    CHECK((GetWindowLongW(page.InitialBox().GetHwnd(), GWL_STYLE) & WS_VISIBLE) == 0);
}

TEST_CASE("OK on the page: unchanged writes and sends nothing; a change writes the file and the host's block")
{
    Table t;
    FakeConnection link;
    t->SetPlayer(1, L"Guest", false);
    t->SetConnection(&link);
    t->StartOnlineGame(5, true);
    TestWindow parent(480, 320);
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    auto& page = const_cast<CanastaOptionsPage&>(t->GetOptionsPage());
    // Taken after the game has started, because starting as host can itself send options.
    const std::size_t before = OptionFrames(link);
    t->CommitOptionsPage();
    CHECK_FALSE(Exists(OptionsFile(t)));
    CHECK(OptionFrames(link) == before);

    page.Check(CanastaOptionsPage::kPlayForScore).SetChecked(true);
    Select(page.InitialBox(), L"13");
    Select(page.GoOutBox(), L"2");
    t->CommitOptionsPage();
    CHECK(t->playForScore);
    CHECK(t->need2ToEnd);
    CHECK(t->initialCards == 13);
    // The hand being played keeps its deal.
    CHECK(t->GetCardsPerDeal() == 11);
    REQUIRE(Exists(OptionsFile(t)));
    const std::string file = ReadAllText(OptionsFile(t));
    CHECK(file.find("INITIALCARDS") != std::string::npos);
    REQUIRE(OptionFrames(link) == before + 1);
    const auto& sent = link.Sent().back().payload;
    REQUIRE(sent.size() == 16);
    // The block announces the new choice of 13 although the current hand still runs with 11.
    CHECK(sent[0] == 13);
    // Byte 9 is a flag and not a count: choosing "2" sets need2ToEnd, which is sent as 1.
    CHECK(sent[9] == 1);  // two canastas to go out
    CHECK(sent[11] == 1); // play to 8500
    CHECK(sent[12] == 1); // one card to the discard pile
    CHECK(sent[13] == 0);

    // The file is read back by a new game.
    Table again;
    CopyFileW(OptionsFile(t).c_str(), OptionsFile(again).c_str(), FALSE);
    again->LoadOptions();
    CHECK(again->initialCards == 13);
    CHECK(again->playForScore);
    // Zero means no fixed number of deals, since play goes on to a score instead.
    CHECK(again->GetDealsPerGame() == 0);
}

TEST_CASE("An options file's 12 deals 12 but shows 11, and the next editable OK writes 11")
{
    Table t;
    WriteAllBytes(OptionsFile(t), Utf16Bytes(L"<CANASTAOPTIONS>\r\n<INITIALCARDS>12</INITIALCARDS>\r\n"
                                             L"<ALLOWWILDS>1</ALLOWWILDS>\r\n</CANASTAOPTIONS>\r\n"));
    t->LoadOptions();
    CHECK(t->initialCards == 12);
    CHECK(t->allowWilds);
    CHECK(t->GetCardsPerDeal() == 12);
    CHECK(t->MinimumInitialMeld(0) == 125);
    TestWindow parent(480, 320);
    REQUIRE(t->CreateOptionsPage(parent.Get()));
    auto& page = const_cast<CanastaOptionsPage&>(t->GetOptionsPage());
    // The box falls back to 11 for the file's 12, so the page and the table now disagree.
    CHECK(SelectedText(page.InitialBox()) == L"11");
    // Nobody touched the page, yet this commit counts as a change: it compares the 11 shown with
    // the 12 in force and stores 11.
    t->CommitOptionsPage();
    CHECK(t->initialCards == 11);
    // Searches the whole file, so no other value written there may contain "12".
    CHECK(ReadAllText(OptionsFile(t)).find("12") == std::string::npos);
}

TEST_CASE("A received block: equal means no change, byte 11 unlimits the deals, only 16 bytes with 11 to 13 cards")
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        CardGame::BlockUse use;
    };
    // Its card count is a valid 11, leaving the missing byte as the reason for refusal.
    std::vector<std::uint8_t> short15 = Block(11);
    short15.pop_back();
    // The "equal" row spells out a new table's defaults: 11 cards, and byte 12 set for the
    // one-card discard pile.
    const Case cases[] = {
        {"equal", Block(11, {0, 0, 0, 0, 0, 0, 0, 0, 1}), CardGame::BlockUse::Unchanged},
        {"play to 8500", Block(11, {0, 0, 0, 0, 0, 0, 0, 1, 1}), CardGame::BlockUse::Changed},
        {"13 cards", Block(13, {0, 0, 0, 0, 0, 0, 0, 0, 1}), CardGame::BlockUse::Changed},
        {"no cards", Block(0), CardGame::BlockUse::Refused},
        {"40 cards", Block(40), CardGame::BlockUse::Refused},
        {"15 bytes", short15, CardGame::BlockUse::Refused},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        // A new table for each row, so Unchanged and Changed are judged against the defaults and
        // not the previous row.
        Table t;
        CHECK(t->UseOptionsBlock(c.block.data(), c.block.size()) == c.use);
        if (c.use == CardGame::BlockUse::Refused) {
            CHECK(t->initialCards == 11);
            CHECK(t->GetDealsPerGame() == 6);
            continue;
        }
        CHECK(t->initialCards == c.block[0]);
        CHECK(t->GetCardsPerDeal() == c.block[0]);
        // With byte 11 set the deals per game become 0, otherwise they stay at 6.
        CHECK(t->GetDealsPerGame() == (c.block[11] != 0 ? 0u : 6u));
        // Options received from a host apply to the game but are not saved to the player's own
        // file.
        CHECK_FALSE(Exists(OptionsFile(t)));
    }
    // Any non-zero byte is a true option.
    Table t;
    const std::vector<std::uint8_t> block = Block(11, {7, 0, 0, 0, 0, 0, 0, 0, 1});
    CHECK(t->UseOptionsBlock(block.data(), block.size()) == CardGame::BlockUse::Changed);
    CHECK(t->allowAces);
}

TEST_CASE("A guest whose own file says 13 deals its first hand with the host's 11")
{
    AutoAnswer answers;
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink;
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    guest->initialCards = 13;
    // The guest starts first and has to wait, as the host's options are not recorded until the
    // host starts and not handed over until DeliverTo.
    guest->StartOnlineGame(77, false);
    CHECK(guest->IsAwaitingHostOptions());
    host->StartOnlineGame(77, true);
    hostLink.DeliverTo(*guest);
    CHECK_FALSE(guest->IsAwaitingHostOptions());
    CHECK(guest->initialCards == 11);
    for (unsigned s = 0; s < 4; ++s)
        CHECK(guest->Seat(s).Count() == 11);
    // Both sides use seed 77, but the hands agree only if both also deal the same number of cards.
    // Sorting the ids leaves the order within the hand out of the comparison.
    CHECK(SortedIds(guest->Seat(2)) == SortedIds(host->Seat(2)));
}
