// Smartcard Blackjack on the harness, against the simulated card program
// behind the fake reader: the hands the card can deal and the answers it
// can give, the controls in every state, the start with and without reader
// and card, the saved game, seeded runs under the card's real rules and
// runs of random answers.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SmartCardTable.h"

#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/TestFiles.h"

#include <VantrelKeys.h>

#include <map>
#include <set>

using namespace ScGamesTest;
using namespace TestSupport;

namespace {

using Table = SmartCardTable<SCBlackJack>;

// Plays the blackjack game by pressing its Draw and Hold commands while a simulated card answers.
// A test starts a table, stacks packs or scripts answers on the card program, presses, and
// compares message boxes, instructions sent, state, cards shown and score. Start comes first in a
// played hand, because it connects the card and reads the credit; Forget then drops the boxes and
// exchanges so far. The harness checks its invariants after a press, and the long runs stop as
// soon as it reports a problem.
constexpr int kReadCredit = 0x1A;
constexpr int kDeal = 0x30;
constexpr int kHit = 0x32;
constexpr int kStand = 0x34;

// The same text appears in two places: in pane 2 after a lost stand, and in a box after a hit that
// busts. The cases below tell the two apart.
const std::wstring kLost = L"Too bad. Better luck next time.";
const std::wstring kNoCredit = L"You do not have enough credit to place this bet.";
const std::wstring kDealFailed = L"There was a problem dealing the cards.";
const std::wstring kCardNotFound = L"Unable to find the dealt card.";
const std::wstring kStandFailed = L"There was a problem finishing the hand.";

// Won(4) gives "Congratulations! You won 4 units", with no full stop at the end.
std::wstring Won(int units)
{
    return L"Congratulations! You won " + std::to_wstring(units) + L" units";
}

// The credit shown is the card's own whenever no command is on its way.
void ScoreIsCredit(Table& t)
{
    // Installed as the table's extra check, so it runs with the harness's own checks after a
    // press. The lambda refers to the table that stores it and so cannot outlive it.
    t.extraCheck = [&t](SCBlackJack& game, std::vector<std::string>& problems) {
        const std::int32_t score = game.GetSeat(game.GetLocalSeat())->score;
        // Program() goes through the reader, so a missing reader has to be ruled out first. A
        // negative score becomes a huge unsigned number in the cast and is reported as a mismatch.
        if (t.reader && static_cast<std::uint32_t>(score) != t.Program().Credit())
            problems.push_back("score " + std::to_string(score) + " but the card holds " +
                               std::to_string(t.Program().Credit()));
    };
}

// A face-down card has code 0 and is left out of the sum: {0, D(10)} counts as 10.
int Total(const Bytes& codes)
{
    Bytes real;
    for (std::uint8_t code : codes) {
        if (code)
            real.push_back(code);
    }
    return ScardTest::BlackjackTotal(real);
}

} // namespace

TEST_CASE("Blackjack hands as the card deals and answers them")
{
    struct Case {
        const char* name;
        std::uint32_t credit;
        std::function<void(Table&)> prepare;  // after the start
        std::function<void(Table&)> play;     // the user's presses
        std::vector<std::wstring> boxes;
        // Sent() takes the instruction byte of each command, so this list also proves which
        // commands were not sent.
        std::vector<int> sent;                // instructions, in order
        GameState state;
        std::wstring pane;
        Bytes local;                          // the codes shown at the end
        Bytes dealer;
        std::int32_t score;
    };
    // The pack is dealt in the order user, user, dealer's face-up card, dealer's hole card, then
    // hits. {C(10), C(6), D(10), D(7), S(4)} gives the user 16 and then 20 against 17. The codes
    // are captured by value because the returned function outlives this call.
    auto stack = [](Bytes codes) { return [codes](Table& t) { t.Program().StackNextPack(codes); }; };
    auto presses = [](const char* keys) {
        // A 'D' is Draw and any other letter is Hold, so "DDH" deals, hits and stands.
        return [keys](Table& t) {
            for (const char* k = keys; *k; ++k)
                *k == 'D' ? t.Draw() : t.Hold();
        };
    };
    // The bet is taken at the deal and the winnings are added at the stand: with the default bet
    // of 2, a win of 4 ends at 500 - 2 + 4 = 502. The credit is read after a deal and again after
    // a stand that won. A hand lists the dealer's hole card first, as 0 while it is face down.
    const Case cases[] = {
        {"a hit, then a stand the dealer loses", 500, stack({C(10), C(6), D(10), D(7), S(4)}), presses("DDH"), {},
         {kDeal, kReadCredit, kHit, kStand, kReadCredit}, SC_BETWEEN_HANDS, Won(4), {C(10), C(6), S(4)},
         {D(7), D(10)}, 500 - 2 + 4},
        {"a deal answered 9002 shows the cards, reads the credit and settles at once", 500,
         stack({C(1), C(13), D(9), D(5)}), presses("D"), {}, {kDeal, kReadCredit, kStand, kReadCredit},
         SC_BETWEEN_HANDS, Won(5), {C(1), C(13)}, {D(5), D(9)}, 500 - 2 + 5},
        {"a dealer's natural at the deal: settled without a win", 500, stack({C(9), C(7), D(1), D(12)}),
         presses("D"), {}, {kDeal, kReadCredit, kStand}, SC_BETWEEN_HANDS, kLost, {C(9), C(7)}, {D(12), D(1)},
         498},
        {"a hit answered 9002 shows the card, then says so in a box", 500, stack({C(10), C(6), D(10), D(7), S(9)}),
         presses("DD"), {kLost}, {kDeal, kReadCredit, kHit}, SC_BETWEEN_HANDS, L"", {C(10), C(6), S(9)},
         {0, D(10)}, 498},
        {"after a bust the next Draw clears the table and deals", 500,
         [](Table& t) {
             // 10 + 6 + 9 = 25 busts the first hand, and the second pack waits for the next deal.
             // Two bets are gone at the end: 500 - 2 - 2 = 496.
             t.Program().StackNextPack({C(10), C(6), D(10), D(7), S(9)});
             t.Program().StackNextPack({H(2), H(3), S(4), S(5)});
         },
         presses("DDD"), {kLost}, {kDeal, kReadCredit, kHit, kDeal, kReadCredit}, SC_IN_HAND, L"", {H(2), H(3)},
         {0, S(4)}, 496},
        {"a stand with winnings 0 writes pane 2 and reads no credit", 500, stack({C(10), C(7), D(10), D(8)}),
         presses("DH"), {}, {kDeal, kReadCredit, kStand}, SC_BETWEEN_HANDS, kLost, {C(10), C(7)}, {D(8), D(10)},
         498},
        {"dealer bytes 2A 00 ...: the ten of diamonds, then the face-up card", 500,
         [](Table& t) {
             t.Program().StackNextPack({C(2), C(3), S(5), S(6)});
             // The code 0x2A is 0x20 for diamonds plus the rank 10. The scripted hole card
             // replaces the S(6) of the pack, and the zeros after it add no cards and no winnings.
             t.Program().ScriptAnswer(kStand, {D(10), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x9002);
         },
         presses("DH"), {}, {kDeal, kReadCredit, kStand}, SC_BETWEEN_HANDS, kLost, {C(2), C(3)}, {D(10), S(5)},
         498},
        {"a hole card naming the face-up card again is shown once", 500,
         [](Table& t) {
             t.Program().StackNextPack({C(2), C(3), S(5), S(6)});
             // S(5) already lies face up, so the dealer ends with S(5) and H(4) and not with S(5)
             // twice.
             t.Program().ScriptAnswer(kStand, {S(5), H(4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x9002);
         },
         presses("DH"), {}, {kDeal, kReadCredit, kStand}, SC_BETWEEN_HANDS, kLost, {C(2), C(3)}, {S(5), H(4)},
         498},
        {"Hold between hands sends nothing", 500, nullptr, presses("H"), {}, {}, SC_BETWEEN_HANDS, L"", {}, {}, 500},
        {"a credit of 3 and the bet 4: a message and nothing sent", 3,
         [](Table& t) { t.ChooseBet(4); }, presses("D"), {kNoCredit}, {}, SC_DEALING, L"", {}, {}, 3},
        {"then the bet 2 deals", 3,
         [](Table& t) {
             // The bet of 4 is above the credit of 3, so the first Draw must leave the stacked
             // pack untouched. It is still there for the deal with the bet 2, which leaves a
             // credit of 1.
             t.ChooseBet(4);
             t.Program().StackNextPack({C(10), C(7), D(10), D(8)});
         },
         [](Table& t) {
             t.Draw();
             t.ChooseBet(2);
             t.Draw();
         },
         {kNoCredit}, {kDeal, kReadCredit}, SC_IN_HAND, L"", {C(10), C(7)}, {0, D(10)}, 1},
        {"a deal the card refuses", 500, [](Table& t) { t.Program().ScriptAnswer(kDeal, {}, 0x6A84); },
         presses("D"), {kDealFailed}, {kDeal}, SC_BETWEEN_HANDS, L"", {}, {}, 500},
        {"a deal naming no card, then a Draw that deals again", 500,
         [](Table& t) {
             // 0x1E has the suit bits of clubs with rank 14, which no card has. The scripted
             // answer takes the place of the first deal and costs no bet, so the second deal ends
             // at 498.
             t.Program().ScriptAnswer(kDeal, {C(4), 0x1E, D(6)}, 0x9000);
             t.Program().StackNextPack({C(10), C(7), D(10), D(8)});
         },
         presses("DD"), {kCardNotFound}, {kDeal, kDeal, kReadCredit}, SC_IN_HAND, L"", {C(10), C(7)}, {0, D(10)},
         498},
        {"a deal naming one card twice", 500, [](Table& t) { t.Program().ScriptAnswer(kDeal, {C(4), C(4), D(6)}, 0x9000); },
         presses("D"), {kCardNotFound}, {kDeal}, SC_BETWEEN_HANDS, L"", {C(4)}, {0}, 500},
        {"a hit the card refuses; the next deal forfeits the open hand", 500,
         [](Table& t) {
             t.Program().StackNextPack({C(10), C(6), D(10), D(7)});
             t.Program().StackNextPack({H(2), H(3), S(4), S(5)});
             // The refused hit ends the hand on the table, and the third Draw deals from the
             // second pack. The first bet is not returned, hence 496.
             t.Program().ScriptAnswer(kHit, {}, 0x6985);
         },
         presses("DDD"), {kDealFailed}, {kDeal, kReadCredit, kHit, kDeal, kReadCredit}, SC_IN_HAND, L"",
         {H(2), H(3)}, {0, S(4)}, 496},
        {"a hit that cannot be exchanged at all", 500,
         [](Table& t) {
             t.Program().StackNextPack({C(10), C(6), D(10), D(7)});
             // Status 0 stands for an exchange that failed altogether, not for an answer from the
             // card. The game shows the same message as for a refusal and leaves the dealt cards
             // on the table.
             t.Program().ScriptAnswer(kHit, {}, 0);
         },
         presses("DD"), {kDealFailed}, {kDeal, kReadCredit, kHit}, SC_BETWEEN_HANDS, L"", {C(10), C(6)},
         {0, D(10)}, 498},
        {"a stand the card refuses", 500,
         [](Table& t) {
             t.Program().StackNextPack({C(10), C(6), D(10), D(7)});
             // The status is good but there is no data, so there are no dealer's cards to show.
             // The hole card therefore stays face down and pane 2 stays empty.
             t.Program().ScriptAnswer(kStand, {}, 0x9000);
         },
         presses("DH"), {kStandFailed}, {kDeal, kReadCredit, kStand}, SC_BETWEEN_HANDS, L"", {C(10), C(6)},
         {0, D(10)}, 498},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Table t(c.credit);
        t.Start();
        // The steps below use the card program through the reader, so a failed start has to end
        // the case here.
        REQUIRE(t->GetState() == SC_BETWEEN_HANDS);
        if (c.prepare)
            c.prepare(t);
        // Drops the credit read made by the start; otherwise the sent list would begin with it
        // instead of with the deal.
        t.Forget();
        c.play(t);
        // Compared as a whole list, so an extra box fails as much as a missing one.
        CHECK(t.Boxes() == c.boxes);
        CHECK(t.Sent() == c.sent);
        CHECK(t->GetState() == c.state);
        CHECK(t.table.Pane(2) == c.pane);
        if (c.score >= 0) {
            CHECK(t.Codes(t.Local()) == c.local);
            CHECK(t.Codes(t.Dealer()) == c.dealer);
            CHECK(t.Local().score == c.score);
        }
        CHECK_MESSAGE(t.Clean(), t.Report());
        for (const auto& asked : t.answers.AskedDialogs())
            CHECK(asked.caption == L"Smartcard Blackjack");
        // The tick leaves every one of these states alone.
        const GameState before = t->GetState();
        CHECK(t.Tick());
        CHECK(t->GetState() == before);
    }
}

TEST_CASE("Blackjack's bet list, Draw and Hold in every state")
{
    // Expected states of the three controls; the bet label is not listed because it has to follow
    // the bet list.
    struct Expect {
        ControlState bets, draw, hold;
    };
    // Shown and enabled are separate: a hidden control can still be enabled, and both kinds of
    // hidden occur below.
    const ControlState hidden{false, true}, hiddenOff{false, false}, on{true, true}, off{true, false};
    auto check = [](Table& t, const Expect& e) {
        CHECK(StateOf(t->GetBetList().GetHwnd()) == e.bets);
        CHECK(StateOf(t->GetDrawButton().GetHwnd()) == e.draw);
        CHECK(StateOf(t->GetHoldButton().GetHwnd()) == e.hold);
        // Masking with WS_VISIBLE reduces the style to one bit, which must match whether the bet
        // list is shown.
        CHECK((GetWindowLongW(t->GetBetLabel().GetWindow(), GWL_STYLE) & WS_VISIBLE) == (e.bets.shown ? WS_VISIBLE : 0));
    };
    // A credit of 3 is too little for the bet 4 and enough for the bet 2, so both roads can be
    // taken on one table.
    Table t(3);
    CHECK(t->GetState() == kStateIdle);
    check(t, {hidden, hidden, hidden});
    // Before a start has connected the card nothing goes to it.
    t.Draw();
    t.Hold();
    // The reader is made with the table, before any start, so the test can see that it was neither
    // connected nor sent a command.
    CHECK(t.reader->Exchanges().empty());
    CHECK(t.reader->ConnectCount() == 0);
    CHECK(t->GetState() == kStateIdle);
    t.Start();
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    check(t, {on, on, off});
    CHECK(t->GetDrawButton().GetText() == std::wstring(L"Draw"));
    CHECK(t->GetHoldButton().GetText() == std::wstring(L"Hold"));
    CHECK(t->GetBetLabel().GetText() == L"Bet:");

    t.ChooseBet(4);
    t.Draw(); // not enough credit: still dealing, the bet can be lowered
    CHECK(t->GetState() == SC_DEALING);
    check(t, {on, on, off});

    t.ChooseBet(2);
    // 10 + 6 = 16, the 2 makes 18 and keeps the hand open, and the 9 makes 27 and ends it.
    t.Program().StackNextPack({C(10), C(6), D(10), D(7), S(2), S(9)});
    t.Draw();
    CHECK(t->GetState() == SC_IN_HAND);
    check(t, {off, on, on});
    t.Draw(); // a 2: still in the hand
    CHECK(t->GetState() == SC_IN_HAND);
    check(t, {off, on, on});
    t.Draw(); // bust
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    check(t, {on, on, off});

    t->ResetGame();
    CHECK(t->GetState() == kStateIdle);
    // Reset hides the controls but leaves them enabled or disabled as they were. Hold was off
    // after the bust, so it differs from the other two.
    check(t, {hidden, hidden, hiddenOff});
    CHECK_MESSAGE(t.Clean(), t.Report());
}

TEST_CASE("Blackjack's table: the seats, the controls beside the user's cards and the units tooltip")
{
    // A credit unlike the default 500 shows that the tooltip at the end of this test uses the real
    // score.
    Table t(321);
    t.Start();
    t->LayoutTable(0);
    RECT client{};
    GetClientRect(t.table.main.Get(), &client);
    // Positions are measured from the top of the status bar, since the table ends there and not at
    // the bottom of the window.
    const int bottom = client.bottom - t.table.statusBar.GetHeight();
    const int cardHeight = t.Local().CardHeight();
    auto rectOf = [&](HWND window) {
        RECT r = ChildRect(window);
        return r;
    };
    const RECT bets = rectOf(t->GetBetList().GetHwnd());
    const RECT draw = rectOf(t->GetDrawButton().GetHwnd());
    const RECT hold = rectOf(t->GetHoldButton().GetHwnd());
    CHECK(bets.left == client.right - 100);
    // The three controls stand 30 apart: the list at 50 above the card height line, Draw at 20
    // above it, Hold at 10 below. Draw is 20 high, which leaves a gap of 10 before Hold.
    CHECK(bets.top == bottom - cardHeight - 50);
    CHECK(bets.right - bets.left == 50);
    CHECK(draw.left == client.right - 100);
    CHECK(draw.top == bottom - cardHeight - 20);
    CHECK(draw.bottom - draw.top == 20);
    CHECK(hold.top == bottom - cardHeight + 10);
    CHECK(hold.right - hold.left == 50);
    // 25 items, 2 to 50, each item's data its number; 2 chosen first.
    const auto& items = t->GetBetList().GetItems();
    REQUIRE(items.size() == 25);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item 0 carries 2 and item 24 carries 50, so an item's data can be used as the bet
        // directly.
        CHECK(items[i].data == 2 * (i + 1));
        CHECK(items[i].text == std::to_wstring(2 * (i + 1)));
    }
    CHECK(t->GetBetList().GetSelectedData() == 2);
    // The label ends left of the list, clear of it, level with it.
    const RECT label = ChildRect(t->GetBetLabel().GetWindow());
    // The list starts at 100 from the right edge, so the label ends 5 before it.
    CHECK(label.right == client.right - 105);
    CHECK(label.right < bets.left);
    CHECK(label.bottom == bottom - cardHeight - 20); // the text's bottom 25 above the card height, 5 more below
    CHECK(label.top > bets.top);
    // The label's bottom equals Draw's top here, so touching is allowed and overlapping is not.
    CHECK(label.bottom <= draw.top);

    // The user at the bottom, the card's dealer at the top, with the mark.
    CHECK(t->GetDealerSeat() == 1);
    CHECK(t->GetDealer() == 1);
    CHECK(t.Dealer().IsDealer());
    CHECK_FALSE(t.Local().IsDealer());
    CHECK(t.Local().yFlags == kPlaceBottom);
    CHECK(t.Local().yOffset == 30);
    CHECK(t.Dealer().yFlags == kPlaceTop);
    CHECK(t.Dealer().yOffset == 30);
    CHECK(t.Local().GetLabel().yOffset == 10);

    wchar_t tip[kTooltipBufferChars] = {};
    // &*t is the address of the game and not of the table helper, whose operator* returns the
    // game.
    SmartCardGame::UnitsTooltipCallback(&*t, tip, &t.Local());
    CHECK(std::wstring(tip) == L"321 units");

    CHECK(SCBlackJack::GetName() == std::wstring(L"Smartcard Blackjack"));
    CHECK(t->GetDisplayName() == std::wstring(L"Smartcard Blackjack"));
    CHECK(SCBlackJack::GetIndex() == 21);
    CHECK(t->GetRulesResourceId() == 12199);
    // Looks into the program's own resources, so a rules number without its text would fail.
    CHECK(ReadRcDataText(GetModuleHandleW(nullptr), 12199).find(L"Smartcard Blackjack") != std::wstring::npos);
    std::wstring file;
    t->GetSaveFileName(file);
    CHECK(file == L"Smartcard BlackjackSave.xml");
}

TEST_CASE("A blackjack start: no reader, then one attached; no card, then one inserted; New reconnects")
{
    SUBCASE("no reader at construction is looked for again at the next start")
    {
        // The third argument keeps the reader source from finding a reader, both now and at the
        // first start.
        Table t(500, 1, false);
        CHECK(t->GetReader() == nullptr);
        t.Start();
        CHECK(t.Boxes() == std::vector<std::wstring>{L"Please attach a smart card reader and try again."});
        CHECK(t->GetState() == kStateIdle);
        CHECK_FALSE(t->IsGameInProgress());
        CHECK(StateOf(t->GetDrawButton().GetHwnd()).shown == false);
        t.Draw(); // nothing has been started
        CHECK(t->GetState() == kStateIdle);
        t.Attach(true);
        t.Forget();
        t.Start();
        CHECK(t.Boxes().empty());
        REQUIRE(t->GetReader() != nullptr);
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        // A start sends one command, the credit read; the deal waits for Draw.
        CHECK(t.Sent() == std::vector<int>{kReadCredit});
        CHECK(t.Local().score == 500);
        // Looks that found nothing do not count, so one reader was made over both starts.
        CHECK(t.ReadersMade() == 1);
    }
    SUBCASE("no card: the other message, and the same reader once a card is in")
    {
        Table t;
        // The reader was made with the table and stays attached; just its card is taken out.
        t.InsertCard(false);
        t.Start();
        CHECK(t.Boxes() == std::vector<std::wstring>{L"Please insert a smart card and try again."});
        CHECK(t->GetState() == kStateIdle);
        CHECK(StateOf(t->GetBetList().GetHwnd()).shown == false);
        t.InsertCard(true);
        t.Forget();
        t.Start();
        CHECK(t.Boxes().empty());
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        // The reader from the failed start is used again instead of a second one being made.
        CHECK(t.ReadersMade() == 1);
        CHECK(t.reader->LastProtocol() == LwLibrary::kProtocolT0);
    }
    SUBCASE("New during a hand: reset disconnects, the start connects again")
    {
        Table t;
        t.Start();
        t.Program().StackNextPack({C(10), C(6), D(10), D(7)});
        t.Draw();
        REQUIRE(t->GetState() == SC_IN_HAND);
        CHECK(t->IsGameInProgress());
        // Start has connected once already, so the next connect is measured from this number.
        const unsigned connects = t.reader->ConnectCount();
        t.Start();
        CHECK(t.reader->DisconnectCount() == 1);
        CHECK(t.reader->ConnectCount() == connects + 1);
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        CHECK(t.Local().Count() == 0);
        // The card forfeited the open hand at the power cycle.
        CHECK(t.Local().score == 498);
        CHECK_MESSAGE(t.Clean(), t.Report());
    }
}

TEST_CASE("A saved blackjack game holds the framework's element alone and is restored idle, or refused")
{
    // Shared by the table that saves and the tables that restore, which find the file by the same
    // directory.
    TempFolder folder;
    std::wstring path;
    std::wstring good;
    {
        Table t;
        t->SetDataDirectory(folder.Path().c_str());
        t.Start();
        t.Program().StackNextPack({C(10), C(6), D(10), D(7)});
        t.Draw();
        REQUIRE(t->GetState() == SC_IN_HAND);
        REQUIRE(t.Dealer().Count() == 2); // the stand-in and the face-up card
        // SaveXml into a separate writer gives the plain text that the cases below alter. SaveGame
        // writes the enciphered file, which is read back on its own.
        LwLibrary::LwXml writer;
        t->SaveXml(writer);
        good = writer.GetOutputText();
        // The table is as it was: a game the program could not close goes on.
        CHECK(t.Codes(t.Dealer()) == Bytes{0, D(10)});
        CHECK(t->IsStandIn(t.Dealer().CardAt(0)));
        REQUIRE(t->SaveGame());
        t->GetSaveFileName(path);
    }
    LwLibrary::LwXml reader;
    REQUIRE(reader.LoadFile(path.c_str()));
    reader.DecipherText(VantrelKeys::SavedGame());
    std::vector<std::wstring> top;
    // An opening tag goes one level down and an end tag one up, so an element met at depth 0 is a
    // top-level one.
    int depth = 0;
    while (const wchar_t* name = reader.NextElement()) {
        if (reader.IsEndTag()) {
            --depth;
        } else {
            if (depth == 0)
                top.push_back(name);
            ++depth;
        }
    }
    CHECK(top == std::vector<std::wstring>{L"CARDGAME"});
    CHECK(good.find(L"<ID>52</ID>") == std::wstring::npos); // the stand-in's id

    auto replaced = [](std::wstring text, const std::wstring& from, const std::wstring& to) {
        const std::size_t at = text.find(from);
        // Text that is not found fails the test here. Otherwise a change in the file's format
        // would leave the text unaltered, and a case would test the good file by mistake.
        REQUIRE(at != std::wstring::npos);
        return text.replace(at, from.size(), to);
    };
    // Ends right after the opening tag of the deck's cards, so a card appended to it becomes the
    // deck's first.
    const std::wstring firstDeckCards = L"<DECK>\r\n<HAND>\r\n<CARDS>\r\n";
    // The first card after the first player element is one that lies in a hand and therefore not
    // in the deck.
    const std::size_t shownAt = good.find(L"<PLAYER>");
    const std::size_t cardAt = good.find(L"<CARD>", shownAt);
    // 9 is the length of </CARD> plus its line break, 7 + 2, so the cut takes the whole element
    // and leaves no empty line.
    const std::wstring shownCard = good.substr(cardAt, good.find(L"</CARD>", cardAt) + 9 - cardAt);
    struct Case {
        const char* what;
        std::wstring text;
        bool restored;
    };
    const Case cases[] = {
        {"the file as written mid-hand", good, true},
        {"a double-up state with cards in both hands", replaced(good, L"<STATUS>512</STATUS>", L"<STATUS>4096</STATUS>"),
         true},
        {"a stand-in written as a card", replaced(good, shownCard, L"<CARD>\r\n<ID>52</ID>\r\n</CARD>\r\n"), false},
        {"a card in the deck and a hand", replaced(good, firstDeckCards, firstDeckCards + shownCard), false},
        {"a state of no game", replaced(good, L"<STATUS>512</STATUS>", L"<STATUS>8192</STATUS>"), false},
        {"a card left out", replaced(good, shownCard, L""), false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        std::vector<std::uint8_t> cipher;
        LwLibrary::LwRijndael aes(VantrelKeys::SavedGame());
        // The altered text is enciphered with the key the game uses, so it gets as far as the
        // check of its content. The file is written for each case because restoring removes it.
        REQUIRE(aes.EncryptCbc(Utf16Bytes(c.text), cipher));
        REQUIRE(WriteAllBytes(path, cipher));
        // A new table for each case, so nothing left over from the saved or the previous game can
        // hide a failed restore.
        Table restored;
        restored->SetDataDirectory(folder.Path().c_str());
        restored.answers.TopUp();
        restored->RestoreGame();
        CHECK(restored.Boxes() == (c.restored ? std::vector<std::wstring>{}
                                              : std::vector<std::wstring>{L"There was a problem restoring your saved game."}));
        for (const auto& asked : restored.answers.AskedDialogs())
            CHECK(asked.caption == L"Smartcard Blackjack");
        // Either way the table is idle and whole; nothing was connected.
        CHECK(restored->GetState() == kStateIdle);
        CHECK_FALSE(restored->IsGameInProgress());
        CHECK(restored.Local().Count() == 0);
        CHECK(restored.Dealer().Count() == 0);
        CHECK(restored->GetDeck()->Count() == 52);
        CHECK(restored->GetStandIns().Count() == 1);
        // The score comes from the card, and no card has been connected yet.
        CHECK(restored.Local().score == 0);
        CHECK(StateOf(restored->GetDrawButton().GetHwnd()).shown == false);
        CHECK(restored.reader->ConnectCount() == 0);
        CHECK_FALSE(LwLibrary::FileExists(path.c_str()));
        // A refused file is kept under the .bad name, and a restored one leaves nothing behind.
        CHECK(LwLibrary::FileExists((folder / L"Smartcard BlackjackSave.bad").c_str()) == !c.restored);
        // Removed so that the next case does not find the .bad file of this one.
        DeleteFileW((folder / L"Smartcard BlackjackSave.bad").c_str());
        // A new game starts as usual.
        restored.Start();
        CHECK(restored->GetState() == SC_BETWEEN_HANDS);
        CHECK_MESSAGE(restored.Clean(), restored.Report());
    }
}

TEST_CASE("Two hundred blackjack hands under the card's rules: hit below 17, the credit always shown")
{
    Table t(1000, 77);
    // Set before the start, so the credit is compared from the first check on.
    ScoreIsCredit(t);
    t.Start();
    // The bets have their own seed, apart from the card's 77, so a run can be repeated exactly.
    Dice bets(5);
    int hands = 0;
    int naturals = 0, busts = 0, wins = 0;
    std::map<std::string, int> outcomes;
    while (hands < 200 && t.Clean()) {
        REQUIRE(t->GetState() == SC_BETWEEN_HANDS);
        const DWORD credit = static_cast<DWORD>(t.Local().score);
        // Next(25) gives 0 to 24, so the bet is an even number from 2 to 50, which is what the
        // list offers.
        DWORD bet = 2 * (1 + bets.Next(25));
        if (bet > credit)
            bet = 2;
        t.ChooseBet(bet);
        // Forgetting before the deal makes the sent list and the boxes those of this one hand.
        t.Forget();
        t.Draw();
        ++hands;
        // A hand settled at the deal is already out of this state, so the loop may not run at all.
        // A bust ends it too, after a Draw.
        while (t->GetState() == SC_IN_HAND && t.Clean()) {
            if (Total(t.Codes(t.Local())) < 17)
                t.Draw();
            else
                t.Hold();
        }
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        const std::vector<int> sent = t.Sent();
        if (std::find(sent.begin(), sent.end(), kHit) == sent.end() && sent.size() > 2 && sent[2] == kStand)
            ++naturals;
        if (!t.Boxes().empty()) {
            // With enough credit and no scripted answers, the bust message is the one box that may
            // appear.
            CHECK(t.Boxes() == std::vector<std::wstring>{kLost});
            CHECK(Total(t.Codes(t.Local())) > 21);
            ++busts;
        } else if (t.table.Pane(2) != kLost) {
            ++wins;
        }
        // Never a card twice on the table, the hole card face down or shown.
        std::set<std::uint8_t> shown;
        for (const Bytes& codes : {t.Codes(t.Local()), t.Codes(t.Dealer())}) {
            for (std::uint8_t code : codes) {
                // insert reports false for a code that is already in the set. Code 0 is skipped
                // because a face-down card names no card.
                if (code)
                    CHECK(shown.insert(code).second);
            }
        }
    }
    CHECK_MESSAGE(t.Clean(), t.Report());
    CHECK(hands == 200);
    // The policy meets every road of a hand.
    CHECK(naturals > 0);
    CHECK(busts > 0);
    CHECK(wins > 0);
    CHECK(static_cast<std::uint32_t>(t.Local().score) == t.Program().Credit());
}

TEST_CASE("Blackjack against random answers: only its own messages, no state outside its own")
{
    // The start's messages about a missing reader or card are left out, because both are present
    // during the run.
    const std::set<std::wstring> allowed = {kLost, kNoCredit, kDealFailed, kCardNotFound, kStandFailed};
    // 150 steps at a bet of 50 or less cost at most 7500, so the card's credit lasts.
    // ScoreIsCredit is not used here: a random answer can meet a credit read and show a number the
    // card does not hold.
    Table t(100000, 3);
    t.Start();
    Dice random(2024);
    // 9000 and 9002 let an answer through to the game's own checks of the cards; the others mostly
    // try the refusals.
    const std::uint16_t statuses[] = {0x9000, 0x9002, 0x6985, 0x6A84, 0x6100, 0x9FFF, 0x0000, 0x9001};
    for (int step = 0; step < 150 && t.Clean(); ++step) {
        if (random.Next(3) == 0) {
            // An answer of any length and bytes for the next command.
            Bytes answer(random.Next(16));
            // Three bytes in four are real card codes, one suit bit with a rank from 1 to 13, such
            // as 0x20 | 10 = 0x2A. Pure noise would seldom get past the first card.
            for (auto& b : answer)
                b = static_cast<std::uint8_t>(random.Next(4) == 0 ? random.Next(256)
                                                                   : (0x10 << random.Next(4)) | (1 + random.Next(13)));
            if (answer.size() >= 2 && random.Next(2)) {
                const std::uint16_t status = statuses[random.Next(8)];
                // The status goes high byte first: 0x9002 becomes 90 02 at the end. Without this
                // step the last two bytes stay random.
                answer[answer.size() - 2] = static_cast<std::uint8_t>(status >> 8);
                answer.back() = static_cast<std::uint8_t>(status);
            }
            // With -1 the answer is not tied to an instruction, so it can meet a deal, a hit, a
            // stand or a credit read.
            t.Program().ScriptRaw(-1, answer);
        }
        if (random.Next(4) == 0)
            t.ChooseBet(2 * (1 + random.Next(25)));
        // Draw comes up twice as often as Hold, so hands are dealt and hit as well as stood on.
        random.Next(3) == 0 ? t.Hold() : t.Draw();
        // A rare New also lands in the middle of a hand, where the card is disconnected and
        // connected again.
        if (random.Next(50) == 0)
            t.Start();
    }
    CHECK_MESSAGE(t.Clean(), t.Report());
    // Nothing is forgotten during this run, so the boxes cover it from the first start to the last
    // step.
    for (const std::wstring& text : t.Boxes())
        CHECK(allowed.count(text) == 1);
}
