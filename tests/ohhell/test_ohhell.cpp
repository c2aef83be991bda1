// Oh! Hell: the rising deals and the turned-up trump, scoring, the exact-bid
// rule, the high bidder's lead, the computer's bids, the recap, the options
// file, page and block, whole seeded games on the harness with the rules
// checked after every tick (default options and each option flipped), the
// same seed the same game, save and restore, refused restores, received and
// refused bids, and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "OhHellTable.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <numeric>
#include <sstream>

using namespace LwLibrary;
using namespace TestSupport;
using namespace OhHellTest;

namespace {

// Tests Oh! Hell from single functions up to two programs playing together. The small tests force
// a state onto a game, with AtBid or GiveHands or by setting fields, and call one step directly.
// The larger ones run seeded games through a GameDriver, mostly with Rules() as the check, and
// then compare the records that TestOhHell kept. Options are set before the game starts, since the
// first deal already plays by them. Seeds make the deals repeatable, which is what lets a restored
// game or a second program be held against another run. The tick limit turns a game that gets
// stuck into a failure instead of an endless wait.
constexpr int kGameTicks = 20000;

OhHellOptions With(OhHellFlag flag, bool on)
{
    // Starts from the defaults, so one option at most differs. The exact bid is allowed by
    // default, so asking for it to be on gives the plain defaults.
    OhHellOptions o = kOhHellDefaults;
    o[flag] = on;
    return o;
}

using CardList = std::vector<std::pair<std::uint32_t, char>>;

// Takes every card out of the seats and piles and gives each seat the cards
// named as "rank suit" pairs (suits c d h s); every other card goes to
// the taken pile.
void GiveHands(TestOhHell& g, const std::array<CardList, 4>& hands)
{
    // The cards are gathered here first and dealt out again afterwards, so none is in two places.
    // Cards lying in front of the seats are not gathered; call this before a card is played.
    std::vector<Card*> all;
    std::vector<BaseHand*> holders = {g.GetDeck(), g.trumpHand.get(), g.taken.get()};
    for (unsigned seat = 0; seat < 4; ++seat)
        holders.push_back(&g.Seat(seat));
    for (BaseHand* holder : holders) {
        // The loop ends when the holder has no card left to give and returns null.
        while (Card* card = holder->RemoveCard(nullptr))
            all.push_back(card);
    }
    // Any letter other than c, d or h reads as spades.
    auto suitOf = [](char c) { return c == 'c' ? 0u : c == 'd' ? 1u : c == 'h' ? 2u : 3u; };
    for (unsigned seat = 0; seat < 4; ++seat) {
        for (auto [rank, suit] : hands[seat]) {
            auto it = std::find_if(all.begin(), all.end(), [&](Card* c) {
                return c->rank == rank && c->suit == suitOf(suit);
            });
            // Fails for a card that does not exist and for one named twice, since a card handed
            // out is struck from the list.
            REQUIRE(it != all.end());
            g.Seat(seat).AddCard(*it);
            all.erase(it);
        }
    }
    for (Card* card : all)
        g.taken->AddCard(card);
}

// A deal of `cards` in its bidding: the dealer seat 3, the given bids made
// in order from seat 0, the next seat to bid.
void AtBid(TestOhHell& g, unsigned cards, const std::vector<std::uint32_t>& bids)
{
    // Sets the fields alone and deals no cards, so it works on a game without a table too. The
    // bids of seats still to come are set to 0.
    g.cardsPerDeal = cards;
    g.STATUS = kStateBidding;
    g.DEALER = 3;
    // With the dealer at seat 3 the number of bids made is also the next seat: two bids give seat
    // 2, three give the dealer. Four would wrap round to seat 0.
    g.TURN = static_cast<unsigned>(bids.size()) % 4;
    for (unsigned i = 0; i < 4; ++i)
        g.Seat(i).bid = i < bids.size() ? bids[i] : 0;
}

std::string ListText(const std::vector<TrickGame::BidChoice>& choices)
{
    // A choice whose text is not its own number gets a question mark, so a wrong label shows up in
    // the same comparison as a wrong list: "0,1," against "0,1?,".
    std::string text;
    for (const auto& choice : choices)
        text += std::to_string(choice.code) + (choice.text == std::to_wstring(choice.code) ? "," : "?,");
    return text;
}

// Holds copies, since the table they come from is gone when PlayWholeGame returns.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
    std::wstring recap;
    std::vector<std::wstring> told;
};

GameResult PlayWholeGame(unsigned seed, unsigned position, const OhHellOptions& options)
{
    // Plays one seeded game to its end and checks every deal from the records afterwards. A caller
    // that gets a result back knows the game finished and had thirteen deals.
    Table t(position);
    t->SetOptions(options);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    std::vector<std::wstring> told;
    // Plain messages are answered true and yes-or-no questions false, so no question is answered
    // with yes.
    t->SetMessageHandler([&](const std::wstring& text, bool yesNo) {
        told.push_back(text);
        return !yesNo;
    });
    GameDriver driver(*t, TestOhHell::PileList(), &answers);
    driver.SetCheck(Rules());
    // Asked before the start: the seats, the pack and the listed piles must together show the
    // whole pack, or later checks on the cards would miss some.
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    REQUIRE_MESSAGE(done, driver.Report());
    TestOhHell& g = *t;
    // Thirteen deals of one card more each, the tricks of deal n adding up to n.
    REQUIRE(g.dealt.size() == 13);
    for (unsigned k = 1; k <= 13; ++k) {
        CAPTURE(k);
        const TestOhHell::Deal& d = g.dealt[k - 1];
        CHECK(d.cards == k);
        for (std::size_t held : d.held)
            CHECK(held == k);
        CHECK(d.turned == (k < 13 ? 1u : 0u));
        // In deal 5 that is 52 - 20 - 1 = 31, in deal 13 it is 52 - 52 - 0 = 0.
        CHECK(d.left == 52 - 4 * k - d.turned);
        CHECK((k < 13 ? d.trump < 4 : d.trump == kSuitNone));
        CHECK(g.tricksPerDeal[k - 1] == k);
        const auto& bids = g.bidRounds[k - 1];
        const std::uint32_t sum = std::accumulate(bids.begin(), bids.end(), 0u);
        for (std::uint32_t bid : bids)
            CHECK(bid <= k);
        // With the option on, the bids may add up to the deal or not, so there is nothing to
        // check.
        if (!options[kOhHellAllowExact])
            CHECK(sum != k);
    }
    // 1 + 2 + ... + 13 = 91 tricks in a game.
    CHECK(g.tricksClosed == 91);
    CHECK(g.GAME == 0);
    GameResult result;
    result.trace = driver.Trace();
    result.played = g.played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = g.Seat(seat).score;
    result.recap = g.GetRecap();
    result.told = told;
    return result;
}

// A file of UTF-16LE text, its ASCII characters only.
std::string AsciiText(const std::wstring& path)
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::string text;
    // Takes two bytes at a time, the low one first. A pair with a high byte is dropped, and so is
    // a byte order mark; an odd last byte is not read.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i + 1] == 0 && bytes[i] < 128)
            text += static_cast<char>(bytes[i]);
    }
    return text;
}

void PlantOptions(Table& t, const OhHellOptions& o)
{
    // Writes the file by hand instead of through the options page, then has the game read it, so
    // the table both holds these options and has them on disk.
    LwXml writer;
    writer.BeginElement(L"OHHELLOPTIONS");
    writer.WriteBool(L"ALLOWEXACT", o[0]);
    writer.WriteBool(L"HIGHLEAD", o[1]);
    writer.WriteBool(L"SHOWRECAP", o[2]);
    writer.EndElement();
    REQUIRE(writer.SaveFile((t.folder / L"Oh! HellOptions.xml").c_str()));
    t->LoadOptions();
    // Also shows that the element names and the order of the flags here are those the game uses.
    REQUIRE(t->GetOptions() == o);
}

} // namespace

TEST_CASE("The registry entry, the names, the rules page and the bid dialog")
{
    CHECK(std::wstring(OhHell::GetName()) == L"Oh! Hell");
    CHECK(OhHell::GetIndex() == 12);
    GameTable table;
    // Create returns a bare pointer, which the unique_ptr takes over. The game is declared after
    // the table, so it is destroyed before the window and status bar it was given.
    std::unique_ptr<CardGame> game(OhHell::Create(&table.statusBar, table.main.Get(), &table.renderer));
    REQUIRE(game);
    CHECK(std::wstring(game->GetDisplayName()) == L"Oh! Hell");
    CHECK(game->GetRulesResourceId() == 11299);
    CHECK(game->GetPlayerCount() == 4);
    CHECK_FALSE(game->HasPartnerships());
    CHECK(game->GetDealsPerGame() == 13);
    LwAppWindows app(11201, 11200, 11202, table.main.Get());
    CHECK(std::wstring(app.GetResString(11202)) == L"Oh! Hell");
    CHECK(std::wstring(app.GetResString(11208)) == L"Total");
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 11299);
    CHECK(page.find(L"<title>Oh! Hell</title>") != std::wstring::npos);
    CHECK(page.find(L"Allow exact bid") != std::wstring::npos);
    CHECK(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(11203), reinterpret_cast<LPCWSTR>(RT_DIALOG)));
    std::wstring file;
    // The directory is given with its closing backslash; the file name is put straight after it.
    game->SetDataDirectory(L"C:\\data\\");
    game->GetOptionsFileName(file);
    CHECK(file == L"C:\\data\\Oh! HellOptions.xml");
}

TEST_CASE("Scoring: only an exact bid scores, a zero by the deal number")
{
    struct Case {
        std::uint32_t bid;
        std::uint32_t tricks;
        unsigned deal;
        std::int32_t points;
    };
    // An exact bid above zero scores 10 plus the bid: 3 of 3 gives 13. An exact zero scores 5 plus
    // the deal number: 12 in deal 7 and 18 in deal 13. A miss by too many or too few scores 0.
    const Case cases[] = {
        {0, 0, 7, 12}, {0, 0, 1, 6},  {0, 0, 13, 18}, {3, 3, 7, 13}, {1, 1, 1, 11},
        {13, 13, 13, 23}, {3, 4, 7, 0}, {3, 2, 7, 0},  {0, 1, 7, 0},  {5, 0, 9, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.bid);
        CAPTURE(c.tricks);
        CAPTURE(c.deal);
        CHECK(OhHell::ScoreDeal(c.bid, c.tricks, c.deal) == c.points);
    }
}

TEST_CASE("The deals: one card and the fifth turned up, then one more each deal, the last without trumps")
{
    Table t;
    TestOhHell& g = *t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(g, TestOhHell::PileList(), &answers);
    driver.SetCheck(Rules());
    g.StartOnlineGame(4242, true);
    // The deck as shuffled, before the deal took its cards: the seats have
    // the first four, the turned-up card is the fifth.
    std::vector<const Card*> dealtCards;
    // Reads the table straight after the start, with no tick run: the first deal must be complete
    // and the bidding open by then.
    for (unsigned seat = 0; seat < 4; ++seat) {
        REQUIRE(g.Seat(seat).Count() == 1);
        dealtCards.push_back(g.Seat(seat).CardAt(0));
    }
    REQUIRE(g.trumpHand->Count() == 1);
    const Card* up = g.trumpHand->FirstCard();
    CHECK(up->isUp);
    CHECK(g.tracker.trumpSuit == up->suit);
    // 52 less four cards dealt and one turned up.
    CHECK(g.GetDeck()->Count() == 47);
    CHECK(std::find(dealtCards.begin(), dealtCards.end(), up) == dealtCards.end());
    CHECK(g.Seat(0).CardAt(0)->isUp); // the user's card face up
    CHECK(g.GetState() == kStateBidding);
    CHECK(g.GetTurn() == (g.GetDealer() + 1) % 4);

    // The thirteenth deal: every card dealt, none turned up.
    REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return g.GAME == 13; }, kGameTicks), driver.Report());
    // Four hands of 13 use up all 52 cards, so none is left to turn up and the deal has no trumps.
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(g.Seat(seat).Count() == 13);
    CHECK(g.trumpHand->Count() == 0);
    CHECK(g.GetDeck()->Count() == 0);
    CHECK(g.tracker.trumpSuit == kSuitNone);
}

TEST_CASE("The exact bid: the last bidder's list leaves out the number that completes the deal")
{
    struct Case {
        const char* name;
        bool allowExact;
        unsigned cards;
        std::vector<std::uint32_t> before;
        const char* list;
    };
    // The missing number is the cards less the bids so far: 5 - (2 + 1 + 0) = 2. After 3, 2, 1 the
    // sum is 6, already past 5, so nothing is left out. With two bids made the seat to bid is not
    // the dealer and may bid anything up to the cards.
    const Case cases[] = {
        {"deal 5 after 2, 1, 0", false, 5, {2, 1, 0}, "0,1,3,4,5,"},
        {"deal 5 after 3, 2, 1: complete", false, 5, {3, 2, 1}, "0,1,2,3,4,5,"},
        {"deal 5 after 5, 0, 0: no zero", false, 5, {5, 0, 0}, "1,2,3,4,5,"},
        {"deal 1 after nothing: no 1", false, 1, {0, 0, 0}, "0,"},
        {"only the last bidder is held", false, 5, {2, 1}, "0,1,2,3,4,5,"},
        {"with the option on nothing is left out", true, 5, {2, 1, 0}, "0,1,2,3,4,5,"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        TestOhHell g;
        g.SetOptions(With(kOhHellAllowExact, c.allowExact));
        AtBid(g, c.cards, c.before);
        const unsigned seat = g.TURN;
        CHECK(ListText(OhHell::BidChoices(c.cards, g.ForbiddenNumber())) == c.list);
        // The rules allow just what the list offers, and never more than the cards.
        std::string allowed;
        // Runs on to 14, past the largest deal, so a number above the cards that is wrongly
        // allowed would show in the text.
        for (std::uint32_t n = 0; n <= 14; ++n) {
            if (g.IsAllowedBid(seat, n))
                allowed += std::to_string(n) + ",";
        }
        CHECK(allowed == c.list);
    }
}

TEST_CASE("The computer's bid: its estimate, no more than the cards, one less where it would complete the deal")
{
    // Seat 0's hands in a deal of three cards, hearts trumps.
    struct Case {
        const char* name;
        CardList hand;
        bool allowExact;
        bool othersComplete; // the three bids before make 3 with the estimate
    };
    // The two flags decide whether the estimate may be bid as it is. The estimate itself is not
    // written here but worked out below, so the cases hold if the way of counting changes.
    const Case cases[] = {
        {"nothing", {{2, 'c'}, {3, 'd'}, {4, 's'}}, true, false},
        {"nothing, last, completing: 1", {{2, 'c'}, {3, 'd'}, {4, 's'}}, false, true},
        {"top trumps", {{14, 'h'}, {13, 'h'}, {12, 'h'}}, true, false},
        {"top trumps, last, completing: one less", {{14, 'h'}, {13, 'h'}, {12, 'h'}}, false, true},
        {"an ace", {{14, 'c'}, {3, 'd'}, {4, 's'}}, false, true},
        {"an ace, not completing", {{14, 'c'}, {3, 'd'}, {4, 's'}}, false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        t->SetOptions(With(kOhHellAllowExact, c.allowExact));
        TestOhHell& g = *t;
        // A real start gives the game a full pack to draw from. The deal's size, the trumps and
        // the hands are then overwritten, and the bidding fields after them.
        g.StartOnlineGame(99, true);
        g.cardsPerDeal = 3;
        g.tracker.SetTrump(kSuitHearts);
        GiveHands(g, {c.hand, {}, {}, {}});
        // The estimate the computer works from.
        g.tracker.EvaluateHand(g.Seat(0), kSuitHearts, 2);
        const std::int32_t raw = g.Seat(0).trickEstimate;
        // The bid must lie between 0 and the three cards, so the estimate is brought into that
        // range before anything is compared with it.
        const std::uint32_t estimate = static_cast<std::uint32_t>(std::clamp(raw, 0, 3));
        // Seat 0 bids last after 1, 2 and 3.
        const std::uint32_t others = c.othersComplete ? 3 - estimate : (estimate == 3 ? 1 : 3);
        // The others' bids go with the estimate: for an estimate of 1 they make 2 to complete the
        // deal, or 3 to pass it. Others at 3 would still complete it with an estimate of 0, so a
        // case that is not completing and has no tricks must allow the exact bid.
        g.STATUS = kStateBidding;
        g.DEALER = 0;
        g.TURN = 0;
        // The sum alone counts for the forbidden number, so one seat carries all of it.
        g.Seat(1).bid = others;
        g.Seat(2).bid = 0;
        g.Seat(3).bid = 0;
        g.ComputerBid(0);
        // The bid is read from the record queued for the seat; no tick has applied it yet.
        const MoveRecord record = TakeLastRecord(g.Seat(0));
        CHECK(record.kind == kMoveBid);
        std::uint32_t expected = estimate;
        // One less than the estimate, except at zero, where there is nothing lower and the bid
        // goes up to 1. An estimate of 3 becomes 2.
        if (!c.allowExact && c.othersComplete)
            expected = estimate == 0 ? 1 : estimate - 1;
        CHECK(record.bid == expected);
        CHECK(record.bid <= 3);
        CHECK(g.IsAllowedBid(0, record.bid));
    }

    SUBCASE("a long trump suit may count past the cards; the bid stops at the deal")
    {
        Table t;
        TestOhHell& g = *t;
        g.StartOnlineGame(98, true);
        g.cardsPerDeal = 5;
        g.tracker.SetTrump(kSuitSpades);
        GiveHands(g, {CardList{{14, 's'}, {13, 's'}, {12, 's'}, {11, 's'}, {10, 's'}}, {}, {}, {}});
        // With the dealer at seat 3, seat 0 bids first. No number is forbidden, so the limit of
        // five cards is all that can change the estimate.
        g.STATUS = kStateBidding;
        g.DEALER = 3;
        g.TURN = 0;
        const std::uint32_t bid = g.ChooseBid(0);
        CAPTURE(g.Seat(0).trickEstimate);
        CHECK(bid == static_cast<std::uint32_t>(std::min(g.Seat(0).trickEstimate, 5)));
        CHECK(bid <= 5);
    }
}

TEST_CASE("The first lead: the seat after the dealer, or with the option the highest bid, the first of equals")
{
    struct Case {
        bool highLead;
        std::array<std::uint32_t, 4> bids; // in order after the dealer
        unsigned leaderIndex;
    };
    // In 1, 3, 3, 0 the second bidder leads, as the first of the two threes. When all bid zero the
    // seat after the dealer leads, the same as with the option off.
    const Case cases[] = {
        {true, {1, 3, 3, 0}, 1}, {true, {0, 0, 0, 0}, 0}, {true, {2, 0, 1, 4}, 3},
        {true, {0, 2, 1, 2}, 1}, {false, {1, 3, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        Table t;
        t->SetOptions(With(kOhHellHighLead, c.highLead));
        TestOhHell& g = *t;
        g.StartOnlineGame(8, true);
        // The bids are placed counting from whichever seat the seed made dealer, so the cases do
        // not depend on the seed.
        for (unsigned i = 0; i < 4; ++i)
            g.Seat((g.DEALER + 1 + i) % 4).bid = c.bids[i];
        // Called directly, without the bidding being played out, so the leader follows from the
        // bids just set.
        g.EndBidding();
        CHECK(g.TURN == (g.DEALER + 1 + c.leaderIndex) % 4);
        CHECK(g.STATUS == kStatePlaying);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(g.Seat(seat).ShowsTricks());
    }
}

TEST_CASE("The recap: the names padded to their columns, a line a deal, the totals")
{
    SUBCASE("the first line")
    {
        struct Case {
            std::array<std::wstring, 4> names;
            std::wstring header;
        };
        // The columns end at characters 16, 32, 48 and 64, leading tabs counted. A name of 20
        // characters ends at 21; after the next tab "Alfred" needs just four dashes to reach 32.
        // In the last case the 26 letters end at 43, a tab makes 44, and "B---" reaches 48.
        const Case cases[] = {
            {{L"Card Shark", L"Alfred", L"Betty", L"Charles"},
             L"\tCard Shark-----\tAlfred---------\tBetty----------\tCharles--------\t\n"},
            // A name past its column pushes the others along; each is then
            // padded to its own column from the start of the text.
            {{L"Twentycharactername!", L"Alfred", L"Betty", L"Charles"},
             L"\tTwentycharactername!\tAlfred----\tBetty----------\tCharles--------\t\n"},
            {{L"A", L"Abcdefghijklmnopqrstuvwxyz", L"B", L"C"},
             L"\tA--------------\tAbcdefghijklmnopqrstuvwxyz\tB---\tC--------------\t\n"},
        };
        for (const Case& c : cases)
            CHECK(OhHell::RecapHeader(c.names) == c.header);
    }
    SUBCASE("a short scripted game: bids, tricks, the lines and the message")
    {
        Table t;
        TestOhHell& g = *t;
        g.StartOnlineGame(77, true);
        // The script below counts on starting with deal 1, as a zero is scored by the deal number.
        REQUIRE(g.GAME == 1);
        // Deal 1: seat 0 bids 1 and takes it, seats 1 and 3 make their
        // zeros, seat 2 misses its 1. Deal 2: seat 1 makes 2, seat 2 misses.
        const std::array<std::array<std::uint32_t, 4>, 2> bids = {{{1, 0, 1, 0}, {0, 2, 1, 0}}};
        // Both tables are by seat number, not by order after the dealer. Tricks need not add up to
        // the bids, only to the deal: one in the first, two in the second.
        const std::array<std::array<std::uint32_t, 4>, 2> tricks = {{{1, 0, 0, 0}, {0, 2, 0, 0}}};
        for (unsigned deal = 0; deal < 2; ++deal) {
            for (unsigned seat = 0; seat < 4; ++seat) {
                g.Seat(seat).bid = bids[deal][seat];
                g.Seat(seat).tricks = tricks[deal][seat];
            }
            // Closes the deal with no card played. The game scores what was just set, adds a recap
            // line and goes on to the next deal, whose bids and tricks the next round overwrites.
            g.EndHand();
        }
        CHECK(g.GAME == 3);
        CHECK(g.cardsPerDeal == 3);
        // Seat 0 makes its 1 for 11 points and a zero in deal 2 for 5 + 2 = 7. Seat 3 makes zeros
        // in both deals, 6 + 7 = 13.
        CHECK(g.Seat(0).score == 11 + 7);
        CHECK(g.Seat(1).score == 6 + 12);
        CHECK(g.Seat(2).score == 0);
        CHECK(g.Seat(3).score == 6 + 7);
        // Every field is the bid with its points in brackets, so a missed bid of 1 reads "1 (0)".
        const std::wstring expected = L"\tCard Shark-----\tAlfred---------\tBetty----------\tCharles--------\t\n"
                                      L"1)\t1 (11)\t\t0 (6)\t\t1 (0)\t\t0 (6)\t\t\n"
                                      L"2)\t0 (7)\t\t2 (12)\t\t1 (0)\t\t0 (7)\t\t\n";
        CHECK(g.GetRecap() == expected);
        // The totals belong to the message alone; the recap itself stays without them, ready for
        // the next deal's line.
        CHECK(g.RecapMessage() == expected + L"Total     \t18\t\t18\t\t0\t\t13\t\t");
    }
}

TEST_CASE("Whole games: default options and each option flipped, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        OhHellOptions options;
    };
    // The first game has the defaults, the others change one option each, so a failure points at
    // the option. The user sits in a different seat in every game.
    const Case cases[] = {
        {1201, 0, kOhHellDefaults},
        {1202, 2, With(kOhHellAllowExact, false)},
        {1203, 3, With(kOhHellHighLead, true)},
        {1204, 1, With(kOhHellShowRecap, true)},
    };
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        const GameResult result = PlayWholeGame(c.seed, c.position, c.options);
        // The recap shows at the end only with its option.
        const std::wstring message = result.recap + L"Total";
        // Compares the beginning only, since the totals after the word are not spelled out here.
        // Looking for recap and word together tells this message from others in the list.
        const bool shown = std::any_of(result.told.begin(), result.told.end(), [&](const std::wstring& text) {
            return text.compare(0, message.size(), message) == 0;
        });
        CHECK(shown == c.options[kOhHellShowRecap]);
    }
}

TEST_CASE("With the option the highest bidder leads every deal's first trick")
{
    Table t;
    t->SetOptions(With(kOhHellHighLead, true));
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestOhHell::PileList(), &answers);
    t->StartOnlineGame(1205, true);
    std::vector<unsigned> dealers;
    REQUIRE_MESSAGE(driver.RunUntil(
                        [&](CardGame& g) {
                            // The condition runs after the driver's ticks. The list of deals
                            // growing means a new deal has begun, and its dealer is noted then,
                            // before the next deal changes it.
                            if (dealers.size() < t->dealt.size())
                                dealers.push_back(g.GetDealer());
                            return Finished(g);
                        },
                        kGameTicks),
                    driver.Report());
    REQUIRE(t->leaders.size() == 13);
    REQUIRE(dealers.size() == 13);
    bool someoneElse = false;
    for (unsigned k = 0; k < 13; ++k) {
        const auto& bids = t->bidRounds[k];
        // max_element gives the first of equal values, the same choice the game must make between
        // equal bids.
        const auto highest = std::max_element(bids.begin(), bids.end());
        const unsigned first = static_cast<unsigned>(highest - bids.begin());
        CHECK(t->leaders[k] == (dealers[k] + 1 + first) % 4);
        someoneElse = someoneElse || first != 0;
    }
    // If the first bidder had led all thirteen deals, the game would look the same with the option
    // off and the test would prove nothing.
    CHECK(someoneElse);
}

TEST_CASE("The same seed plays the same game")
{
    const OhHellOptions o = With(kOhHellAllowExact, false);
    const GameResult a = PlayWholeGame(2024, 0, o);
    const GameResult b = PlayWholeGame(2024, 0, o);
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
    CHECK(a.recap == b.recap);
    // A different seed must give different play; otherwise the comparisons above would hold even
    // if the seed were ignored.
    const GameResult other = PlayWholeGame(2025, 0, o);
    CHECK(other.played != a.played);
}

TEST_CASE("The options: file, defaults, page and block")
{
    SUBCASE("the page sets the file; a missing file keeps the defaults; only 1 reads as on")
    {
        Table t;
        // The scratch folder has no options file yet, so this load must leave the defaults as they
        // are.
        t->LoadOptions();
        CHECK(t->GetOptions() == kOhHellDefaults);
        REQUIRE(t->CreateOptionsPage(t.table.main.Get()));
        const auto& page = t->GetOptionsPage();
        // In the order of the flags, so box i stands for option i.
        const wchar_t* texts[] = {L"Allow exact bid", L"High bid leads to first trick", L"Show game recap"};
        for (std::size_t i = 0; i < 3; ++i) {
            CHECK(page.Box(i).IsChecked() == kOhHellDefaults[i]);
            CHECK(WindowText(page.Box(i).GetHwnd()) == texts[i]);
        }
        // Shown but closed to changes during a game.
        t->ShowOptionsPage(true, false);
        for (std::size_t i = 0; i < 3; ++i)
            CHECK_FALSE(IsWindowEnabled(page.Box(i).GetHwnd()));
        t->ShowOptionsPage(true, true);
        // Each box is set to the opposite of its default. Setting the check by message sends no
        // click to the parent, so the commit has to read the boxes themselves.
        for (std::size_t i = 0; i < 3; ++i) {
            CHECK(IsWindowEnabled(page.Box(i).GetHwnd()));
            SendMessageW(page.Box(i).GetHwnd(), BM_SETCHECK, kOhHellDefaults[i] ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        t->CommitOptionsPage();
        const OhHellOptions flipped = {false, true, true};
        CHECK(t->GetOptions() == flipped);
        const std::string text = AsciiText(t.folder / L"Oh! HellOptions.xml");
        // An option that is off is written as an empty element, one that is on as 1.
        CHECK(text.find("<OHHELLOPTIONS>\r\n<ALLOWEXACT/>\r\n<HIGHLEAD>1</HIGHLEAD>\r\n<SHOWRECAP>1</SHOWRECAP>") !=
              std::string::npos);
        Table other;
        // A second game pointed at the first one's folder shows that the file alone carries the
        // options over.
        other->SetDataDirectory(t.folder.Path().c_str());
        other->LoadOptions();
        CHECK(other->GetOptions() == flipped);

        // Any order; anything but 1 is off; an unknown element is skipped.
        LwXml writer;
        // The high lead was on in this game and the file now says 2; the exact bid is on by
        // default and the file says "yes". Both must come out off, so a bad value neither keeps
        // the old setting nor falls back to the default.
        writer.BeginElement(L"OHHELLOPTIONS");
        writer.WriteText(L"SHOWRECAP", L"1");
        writer.WriteText(L"NEWTHING", L"1");
        writer.WriteText(L"ALLOWEXACT", L"yes");
        writer.WriteText(L"HIGHLEAD", L"2");
        writer.EndElement();
        REQUIRE(writer.SaveFile((t.folder / L"Oh! HellOptions.xml").c_str()));
        other->LoadOptions();
        CHECK(other->GetOptions() == OhHellOptions{false, false, true});
    }
    SUBCASE("the block: three bytes, each 0 or 1")
    {
        TestOhHell g;
        g.SetOptions({false, true, false});
        CHECK(g.GetOptionsBlock() == std::vector<std::uint8_t>{0, 1, 0});
        struct Case {
            const char* name;
            std::vector<std::uint8_t> bytes;
            CardGame::BlockUse use;
            OhHellOptions after;
        };
        // The cases run in order on one game, each starting from the options the one before left.
        // That is why the second finds nothing to change, and why the refused ones must still show
        // the first block's options.
        const Case cases[] = {
            {"the defaults", {1, 0, 0}, CardGame::BlockUse::Changed, {true, false, false}},
            {"the same again", {1, 0, 0}, CardGame::BlockUse::Unchanged, {true, false, false}},
            {"a byte of 2", {1, 2, 0}, CardGame::BlockUse::Refused, {true, false, false}},
            {"two bytes", {0, 1}, CardGame::BlockUse::Refused, {true, false, false}},
            {"four bytes", {0, 1, 1, 0}, CardGame::BlockUse::Refused, {true, false, false}},
            {"all on", {1, 1, 1}, CardGame::BlockUse::Changed, {true, true, true}},
        };
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            CHECK(g.UseOptionsBlock(c.bytes.data(), c.bytes.size()) == c.use);
            CHECK(g.GetOptions() == c.after);
        }
    }
}

namespace {

// Everything a restored game must have back.
std::string Details(TestOhHell& g)
{
    // Puts the state into one line of text, so two games are compared at once and a failure shows
    // where they part. The recap counts by its length here; the test compares its text separately.
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " cards "
        << g.cardsPerDeal << " delay " << g.DELAY << " position " << g.POSITION << " trump " << g.tracker.trumpSuit
        << " up [" << SortedIds(*g.trumpHand) << "]";
    for (unsigned seat = 0; seat < 4; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << SortedIds(p) << "] table [" << SortedIds(*g.tableHands[seat]) << "] score "
            << p.score << " tricks " << p.tricks << " bid " << p.bid << " moves " << p.MoveCount() << " shows "
            << p.ShowsTricks();
    }
    out << " | taken [" << SortedIds(*g.taken) << "] trick " << g.tracker.playedCount << " recap "
        << g.GetRecap().size();
    return out.str();
}

// A fresh game on the saved one's table and folders, as at the next start.
void Resume(Table& t)
{
    // The remade game takes the place of the old one, so references and drivers from before must
    // not be used for it. A new game has not read the options file, hence the load.
    TestOhHell& g = t.Remake();
    g.LoadOptions();
}

} // namespace

TEST_CASE("A game saved mid-game ends as the straight one, its recap and options with it")
{
    struct Case {
        unsigned seed;
        OhHellOptions options;
    };
    const Case cases[] = {{1301, kOhHellDefaults}, {1302, {false, true, true}}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved;
        Table straight;
        saved->SetOptions(c.options);
        straight->SetOptions(c.options);
        GameDriver savedDriver(*saved, TestOhHell::PileList(), &answers);
        GameDriver straightDriver(*straight, TestOhHell::PileList(), &answers);
        savedDriver.SetCheck(Rules());
        straightDriver.SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // Well into the game, with a recap to keep.
        const int saveTick = 800 + static_cast<int>(c.seed * 7919u % 1500u);
        // The tick to save at depends on the seed: 1301 * 7919 % 1500 = 619 gives tick 1419, and
        // seed 1302 gives 1838. Both games take the same number of steps, so they stand at the
        // same point.
        for (int tick = 0; tick < saveTick; ++tick) {
            REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
            REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
        }
        REQUIRE(saved->IsGameInProgress());
        REQUIRE(saved->GAME > 2);
        // The two must agree before the save, or a difference found later could not be laid to the
        // restore.
        REQUIRE(Details(*saved) == Details(*straight));
        const std::string before = Details(*saved);
        const std::wstring recap = saved->GetRecap();
        REQUIRE(saved->SaveGame());
        // The user's own options differ from the saved game's.
        const OhHellOptions own = {true, false, false};
        // Written after the save, so the file differs from the saved game in the second case; in
        // the first both are the defaults.
        PlantOptions(saved, own);

        Resume(saved);
        TestOhHell& resumed = *saved.game;
        CHECK(resumed.GetOptions() == own);
        GameDriver resumedDriver(resumed, TestOhHell::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        // Clears what was asked so far, so the check after the restore sees its dialogs alone.
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK(Details(resumed) == before);
        CHECK(resumed.GetRecap() == recap);
        // The saved game's options win over the user's own until the game is over, though the file
        // was loaded just before.
        CHECK(resumed.GetOptions() == c.options);
        // A restore deals no hand, so the count is still 0 and the rules check would return at
        // once. Setting it to 1 makes the check look at the restored table.
        resumed.handsStarted = 1;
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // Both generators start again from one seed, so later shuffles and draws agree whatever
        // state each was in at this point.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        const std::size_t playedBefore = straight->played.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        // The resumed game's list began empty at the restore, so it is held against the part of
        // the straight game's list that came after the save.
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
        CHECK(resumed.GetRecap() == straight->GetRecap());
    }
}

TEST_CASE("A restore refuses what the rules cannot reach")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t;
    t->SetOptions({false, false, false});
    GameDriver driver(*t, TestOhHell::PileList(), &answers);
    t->StartOnlineGame(1701, true);
    // Stops with three deals in the recap and a trick half played, so the text has a piece for
    // every change below.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->GAME == 4 && t->tracker.playedCount == 2; }, kGameTicks));
    const std::wstring good = SavedText(*t);
    const std::wstring firstLine = t->GetRecap().substr(t->GetRecap().find(L'\n') + 1, 3);
    // The changes below search for this line form. If the recap were written otherwise, this fails
    // first and says so.
    REQUIRE(firstLine == L"1)\t");
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
    };
    // Each change replaces the first piece of text that is `from`.
    const Case cases[] = {
        {"the saved text itself", L"", L""},
        {"a deal of five cards in the fourth deal", L"<DEALCOUNT>4</DEALCOUNT>", L"<DEALCOUNT>5</DEALCOUNT>"},
        {"a recap line numbered wrongly", L"\n2)\t", L"\n3)\t"},
        {"a recap without its last line", L"\n3)\t", L""},
        {"a bid of 14", L"<BID>", L"<BID>14</BID><X>"},
        {"a recap with a bid above the deal", L"\n1)\t", L"\n1)\t2 (12)\t\t"},
        {"a names' line shorter than its four columns", L"<OSS>", L"\tA\tB\tC\tD\t"},
        {"no trumps in the fourth deal", L"<TRUMPSUIT>", L"<TRUMPSUIT>4</TRUMPSUIT><X>"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = good;
        if (!c.from.empty()) {
            // A piece that is missing stops the test: an unchanged text would load and hide that
            // the case tested nothing.
            const std::size_t at = text.find(c.from);
            REQUIRE(at != std::wstring::npos);
            if (c.from == L"<OSS>") {
                // The names' line alone replaced.
                const std::size_t start = at + c.from.size();
                // The new line has 9 characters where four full columns take 64.
                text.replace(start, text.find(L'\n', start) - start, c.to);
            } else if (c.from == L"\n1)\t") {
                // The first deal's first seat: its whole field replaced.
                const std::size_t fieldEnd = text.find(L"\t\t", at + c.from.size());
                // Cuts through the double tab that ends the first seat's field. The new field, 2
                // for 12 points, fits the scoring, so what is wrong is a bid of 2 in a deal of one
                // card.
                text.replace(at, fieldEnd + 2 - at, c.to);
            } else if (c.from == L"\n3)\t") {
                // The whole line, up to the next one.
                text.replace(at, text.find(L'\n', at + 1) - at, c.to);
            } else if (c.from.back() == L'>' && c.to.find(L"<X>") != std::wstring::npos) {
                // The element's value replaced: up to its end tag.
                const std::wstring name = c.from.substr(1, c.from.size() - 2);
                const std::size_t close = text.find(L"</" + name + L">", at);
                REQUIRE(close != std::wstring::npos);
                // Replaces from the start tag through the end tag, whose length is the name plus
                // three signs. The <X> at the end of the new text only picks this branch, and its
                // three characters are cut off again.
                text.replace(at, close + name.size() + 3 - at, c.to.substr(0, c.to.size() - 3));
            } else {
                text.replace(at, c.from.size(), c.to);
            }
        }
        TestOhHell g;
        const bool ok = LoadText(g, text);
        // The unchanged text must load; that shows the other refusals come from the change made
        // and not from the text as a whole.
        CHECK(ok == c.from.empty());
    }

    // A refused saved game leaves the user's own options in force.
    {
        std::wstring text = good;
        const std::size_t at = text.find(L"\n2)\t");
        REQUIRE(at != std::wstring::npos);
        // Gives the second deal's line the number 5, which breaks the count of the deals and
        // nothing else.
        text.replace(at, 4, L"\n5)\t");
        Table other;
        WriteSaved(other.folder / L"Oh! HellSave.xml", text);
        std::vector<std::wstring> told;
        other->SetMessageHandler([&](const std::wstring& message, bool) {
            told.push_back(message);
            return false;
        });
        other->RestoreGame();
        CHECK(told == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
        CHECK_FALSE(other->IsGameInProgress());
        // The saved game had all options off while the exact bid is on by default, so options
        // taken from the refused file would show here.
        CHECK(other->GetOptions() == kOhHellDefaults);
    }
}

TEST_CASE("Bids queued here or received: allowed ones applied, refused ones dropped here and out of step when received")
{
    struct Case {
        const char* name;
        bool online;
        bool received; // from the remote person in seat 1; else the user's own, seat 0
        std::uint32_t bid;
        bool allowed;
    };
    // The first deal has one card, so 0 and 1 are the bids allowed and 2 or 7 is too many. The
    // default options allow the exact bid, so no bid is refused for completing the deal.
    const Case cases[] = {
        {"offline, the user's 2 in the first deal", false, false, 2, false},
        {"offline, the user's 1", false, false, 1, true},
        {"online, the user's 2 (sent already)", true, false, 2, false},
        {"online, a 7 received", true, true, 7, false},
        {"online, a 0 received", true, true, 0, true},
        {"online, a 1 received", true, true, 1, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        Table t;
        FakeConnection link;
        if (c.online) {
            t->SetConnection(&link);
            // Seat 1 becomes a person elsewhere, so its bid has to come in as a frame. This is set
            // before the start, like the connection.
            t->SetPlayer(1, L"Remote", false);
        }
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestOhHell::PileList(), &answers);
        t->StartOnlineGame(31, true);
        TestOhHell& g = *t;
        // Waits until the seat is due and no delay is left, so the single tick further down is the
        // one that takes the bid.
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStateBidding && g.TURN == seat && g.DELAY == 0; },
                                200));
        const std::size_t sent = link.Sent().size();
        if (c.received) {
            // Zeroed first, so fields not set here hold nothing stray when the record is copied
            // out byte for byte.
            MoveRecord record{};
            record.bid = c.bid;
            record.seat = 1;
            record.kind = kMoveBid;
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            g.SubmitBid(0, c.bid, true);
            // An online bid goes out once when it is queued, even a refused one, as the rules are
            // applied later in the tick. Offline nothing is sent.
            CHECK(link.Sent().size() == sent + (c.online ? 1 : 0));
        }
        answers.Forget();
        answers.TopUp();
        g.Tick();
        if (c.allowed) {
            CHECK(g.Seat(seat).bid == c.bid);
            CHECK(g.Seat(seat).GetBidText() == std::to_wstring(c.bid));
            // The turn passes to the next seat, unless this was the fourth bid and the bidding is
            // over.
            CHECK((g.TURN == (seat + 1) % 4 || g.STATUS == kStateBidsMade));
            CHECK(g.Seat(seat).MoveCount() == 1);
            continue;
        }
        // A refused bid leaves no trace: the record is gone, the turn stays and no bid shows
        // beside the name.
        CHECK(g.Seat(seat).MoveCount() == 0);
        CHECK(g.TURN == seat); // asked again, or waited for again
        CHECK(g.Seat(seat).GetBidText().empty());
        // A refused bid of one's own is simply asked for again. One that was received means the
        // programs hold different tables, so the next tick gives the game up with a message.
        if (c.received) {
            g.Tick();
            CHECK(g.STATUS == kStateIdle);
            CHECK(answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
        }
    }

    SUBCASE("the dealer's received bid that completes the deal, with the exact bid forbidden")
    {
        Table t;
        t->SetOptions(With(kOhHellAllowExact, false));
        FakeConnection link;
        t->SetConnection(&link);
        TestOhHell& g = *t;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(g, TestOhHell::PileList(), &answers);
        // A seed whose dealer is a remote person, seat 1.
        unsigned seed = 40;
        // The seed alone settles the dealer, so a game without a table can try seeds cheaply until
        // one fits.
        for (;; ++seed) {
            TestOhHell probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1)
                break;
        }
        t->SetPlayer(1, L"Remote", false);
        g.StartOnlineGame(seed, true);
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStateBidding && g.TURN == 1 && g.DELAY == 0; },
                                200));
        // Seat 1 is the dealer and bids last, so the three others must have bid by now.
        const auto [made, sum] = g.CountBidsMade();
        REQUIRE(made == 3);
        if (sum > 1)
            return; // nothing is forbidden then
        MoveRecord record{};
        // The one bid that completes the one-card deal: 1 after a sum of 0, or 0 after a sum of 1.
        // Both are within the cards, so the exact-bid rule is the only ground for refusing it.
        record.bid = 1 - sum;
        record.seat = 1;
        record.kind = kMoveBid;
        std::vector<std::uint8_t> bytes(sizeof(record));
        std::memcpy(bytes.data(), &record, sizeof(record));
        DispatchFrame(g, kMsgMove, bytes);
        answers.Forget();
        answers.TopUp();
        // The first tick takes the received bid and refuses it, the second resets the game.
        g.Tick();
        g.Tick();
        CHECK(g.STATUS == kStateIdle);
    }
}

TEST_CASE("The user's bid: the list offered, and the bid shown with the name")
{
    Table t;
    t->SetOptions(With(kOhHellAllowExact, false));
    TestOhHell& g = *t;
    AutoAnswer answers;
    std::vector<std::wstring> lists;
    // Reads the bid dialog while it is open and accepts it without choosing, so the number
    // preselected becomes the bid. Other dialogs go to the usual answer.
    answers.SetChoice([&](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (caption == L"Please Select Your Bid") {
            HWND combo = GetDlgItem(dialog, 11204);
            const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            std::wstring list;
            for (int i = 0; i < count; ++i) {
                // The message copies the text without knowing the buffer's size; bids have two
                // digits at most, so 16 characters are ample.
                wchar_t item[16] = {};
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                list += std::wstring(item) + L",";
            }
            wchar_t shown[16] = {};
            GetWindowTextW(combo, shown, 16);
            lists.push_back(list + L" on " + shown);
            return IDOK;
        }
        return NoNewGame()(caption, text, dialog);
    });
    GameDriver driver(g, TestOhHell::PileList(), &answers);
    // The tick asks the user for his bid; his cards are the computer's choice.
    driver.SetLocalPolicy([](CardGame& game, unsigned seat) {
        // Acts in the play alone. During the bidding it does nothing, which leaves the bid to the
        // dialog.
        if (game.GetState() == kStatePlaying)
            ComputerChoiceAsLocalMove(game, seat);
    });
    // Deals until the user bids last with the others' bids making no more
    // than the deal: then a number is missing.
    g.StartOnlineGame(5, true);
    bool sawForbidden = false;
    for (int deal = 0; deal < 13 && !sawForbidden; ++deal) {
        const std::size_t asked = lists.size();
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return lists.size() > asked || Finished(g); }, kGameTicks),
                        driver.Report());
        // The wait ended with the game and no further dialog, so there is no list to compare.
        if (lists.size() == asked)
            break;
        const unsigned n = g.cardsPerDeal;
        // Still the number the dialog worked from, as the bid waits for the next tick and the turn
        // has not moved on. With five cards and 3 bid before, 2 is missing and the list reads
        // "0,1,3,4,5,".
        const std::uint32_t forbidden = g.ForbiddenNumber();
        std::wstring expected;
        for (std::uint32_t b = 0; b <= n; ++b) {
            if (b != forbidden)
                expected += std::to_wstring(b) + L",";
        }
        // The lowest bid allowed is preselected: 0, or 1 when 0 is the forbidden one.
        expected += forbidden == 0 ? L" on 1" : L" on 0";
        CHECK(lists.back() == expected);
        sawForbidden = forbidden != kOhHellNoForbidden;
        // The bid is applied at the next tick, and shows with the name.
        REQUIRE(driver.RunUntil([&](CardGame&) { return !g.Seat(0).GetBidText().empty(); }, 50));
        CHECK(g.Seat(0).GetBidText() == (forbidden == 0 ? L"1" : L"0"));
        // The loop counts from 0 and the deals from 1, so this waits for the current deal to be
        // over. After the thirteenth GAME falls back to 0, which ends the wait too.
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.GAME != static_cast<unsigned>(deal + 1); }, kGameTicks));
    }
    // Without one deal where a number was missing, the lists would not have shown the rule at
    // work.
    CHECK(sawForbidden);
}

TEST_CASE("Two programs at a table: the host's options from the first deal, a block during a hand from the next")
{
    SUBCASE("twins with different options files, two persons and two computers, stay in lockstep")
    {
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table host(0);
        Table guest(1);
        const OhHellOptions hostOptions = {false, true, true};
        PlantOptions(host, hostOptions);
        PlantOptions(guest, kOhHellDefaults);
        // Kept to show at the end that playing by the host's options did not write them into the
        // guest's file.
        const std::vector<std::uint8_t> guestFile = ReadAllBytes(guest.folder / L"Oh! HellOptions.xml");
        // The two users sort their cards differently, which must not change the play: a choice
        // that depended on the order in the hand would part the two games.
        host->SetSortOrder(2);
        guest->SetSortOrder(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        std::vector<std::wstring> hostTold;
        std::vector<std::wstring> guestTold;
        host->SetMessageHandler([&](const std::wstring& text, bool yesNo) {
            hostTold.push_back(text);
            return !yesNo;
        });
        guest->SetMessageHandler([&](const std::wstring& text, bool yesNo) {
            guestTold.push_back(text);
            return !yesNo;
        });
        GameDriver a(*host, TestOhHell::PileList(), &answers);
        GameDriver b(*guest, TestOhHell::PileList(), &answers);
        a.SetCheck(Rules());
        b.SetCheck(Rules());
        a.SetMirroredSeats({1});
        b.SetMirroredSeats({0});
        TwinDriver twin(a, hostLink, b, guestLink);
        // A seed whose first bid is a computer seat's: the guest deals when
        // the host's block reaches it, after the host's tick.
        unsigned seed = 1801;
        // With seat 1 or 2 dealing, the first bid falls to seat 2 or 3, the two seats played by
        // the computer.
        for (;; ++seed) {
            TestOhHell probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1 || probe.GetDealer() == 2)
                break;
        }
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // The guest has been told to start but holds no block yet, and dealing now would play the
        // first hand by its own options.
        CHECK(guest->handsStarted == 0); // not before the host's options
        REQUIRE_MESSAGE(twin.Step(), twin.Report());
        CHECK(guest->handsStarted == 1);
        CHECK(guest->GetOptions() == hostOptions);
        const bool done = twin.RunUntil(
            [](CardGame& h, CardGame& g) {
                return static_cast<TestOhHell&>(h).gamesEnded == 1 && static_cast<TestOhHell&>(g).gamesEnded == 1 &&
                       h.GetState() == kStateIdle && g.GetState() == kStateIdle;
            },
            kGameTicks);
        REQUIRE_MESSAGE(done, twin.Report());
        // The order of the cards played must match, which is stricter than equal scores: a
        // difference could cancel out in the points.
        CHECK(host->played == guest->played);
        CHECK(host->bidRounds == guest->bidRounds);
        // Compared from the end of the first line, since the names in it differ: each program has
        // its own name for the other's person.
        CHECK(host->GetRecap().substr(host->GetRecap().find(L'\n')) ==
              guest->GetRecap().substr(guest->GetRecap().find(L'\n')));
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // Both showed the recap, as the host's options say.
        CHECK(std::any_of(guestTold.begin(), guestTold.end(),
                          [&](const std::wstring& text) { return text == guest->RecapMessage(); }));
        CHECK(ReadAllBytes(guest.folder / L"Oh! HellOptions.xml") == guestFile);
    }
    SUBCASE("a block that arrives in the middle of a hand")
    {
        Table t(1);
        FakeConnection link;
        t->SetConnection(&link);
        t->SetPlayer(0, L"Host", true); // played here by the computer, so the hand runs
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestOhHell::PileList(), &answers);
        driver.SetCheck(Rules());
        TestOhHell& g = *t;
        // Here the block comes before the start, so the start finds it waiting and deals at once.
        DispatchFrame(g, kMsgGameOptions, std::vector<std::uint8_t>{0, 0, 0});
        g.StartOnlineGame(1802, false);
        REQUIRE(g.handsStarted == 1);
        CHECK(g.GetOptions() == OhHellOptions{false, false, false});
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.GAME == 3 && g.STATUS == kStatePlaying; }, kGameTicks));
        DispatchFrame(g, kMsgGameOptions, std::vector<std::uint8_t>{1, 1, 0});
        // The hand goes on by the options it was dealt with. A change now would alter the bidding
        // or lead rule in the middle of a deal.
        CHECK(g.GetOptions() == OhHellOptions{false, false, false});
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.GAME == 4; }, kGameTicks));
        CHECK(g.GetOptions() == OhHellOptions{true, true, false});
        // A block of another size, or with a byte past 1, is none.
        DispatchFrame(g, kMsgGameOptions, std::vector<std::uint8_t>{0, 0});
        // Three bytes, but the last is neither 0 nor 1. Neither this block nor the short one may
        // take the place of the options in force, which the next deal shows.
        DispatchFrame(g, kMsgGameOptions, std::vector<std::uint8_t>{0, 0, 2});
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.GAME == 5; }, kGameTicks));
        CHECK(g.GetOptions() == OhHellOptions{true, true, false});
    }
}
