// Spades: the bid word and its rules, scoring with bags, blind permission,
// the exact-bid rule, the play options, the computer player's bids and
// draws, the options file and block, whole seeded games on the harness with
// the rules checked after every tick (default options and every option
// flipped), the same seed the same game, save and restore, received and
// refused bids, and two games at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SpadesTable.h"
#include "lib/LwApp.h"
#include "lib/LwRandom.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace SpadesTest;

namespace {

// Tests Spades at three depths: single rules asked of a game without windows, chosen hands laid
// out on a Table, and whole games ticked by a GameDriver under Rules(). The small cases set the
// state, dealer, turn and bids directly, then ask one question. Where the computer draws at
// random, a second generator with the same seed works out the expected answer. Long runs set the
// options before the deal and answer no to another game, so that they end idle, and kGameTicks
// makes a stuck game fail instead of running on.
constexpr int kGameTicks = 20000;

// Every option the other way round (the deficit 0, so that blind bids are
// open to all).
SpadesOptions Flipped()
{
    // Against the defaults this turns on blind bids, zero bids, the high bidder's lead and the
    // high two, and turns off blind nil, the exact bid, the early spade lead, trumps on the first
    // trick and the sandbag.
    SpadesOptions o;
    for (auto& flag : o.flags)
        flag = !flag;
    o.deficit = 0;
    return o;
}

// Takes every card out of the seats' hands and gives each seat the cards
// named as "rank suit" pairs (suits c d h s); the rest go to the taken pile.
void GiveHands(TestSpades& g, const std::array<std::vector<std::pair<std::uint32_t, char>>, 4>& hands)
{
    // Expects a fresh deal with nothing played, since it gathers cards from the four hands and
    // nowhere else.
    std::vector<Card*> all;
    for (unsigned seat = 0; seat < 4; ++seat) {
        while (Card* card = g.Seat(seat).RemoveCard(nullptr))
            all.push_back(card);
    }
    // The numbers follow the game's suit order, with spades as 3; a letter other than c, d or h
    // counts as spades.
    auto suitOf = [](char c) { return c == 'c' ? 0u : c == 'd' ? 1u : c == 'h' ? 2u : 3u; };
    for (unsigned seat = 0; seat < 4; ++seat) {
        for (auto [rank, suit] : hands[seat]) {
            // Matched by the printed face, so the two of spades is found as a 2 even when the
            // option makes it rank 14.
            auto it = std::find_if(all.begin(), all.end(), [&](Card* c) {
                return c->baseRank == rank && c->baseSuit == suitOf(suit);
            });
            // Fails for a card named twice as well, because a card leaves the list once it is
            // given out.
            REQUIRE(it != all.end());
            g.Seat(seat).AddCard(*it);
            all.erase(it);
        }
    }
    // The leftovers stay in the game but no longer match the number of tricks closed, so a game
    // laid out this way cannot run under Rules().
    for (Card* card : all)
        g.taken->AddCard(card);
}

// Copied out of a finished game, because the table that played it is gone when PlayWholeGame
// returns.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

GameResult PlayWholeGame(unsigned seed, unsigned position, const SpadesOptions& options)
{
    Table t(position);
    // The options go in before the deal, since they change how cards rank and what the seats may
    // bid from the first hand on.
    t->SetOptions(options);
    AutoAnswer answers;
    // A yes to the new game question would deal again, and the counts of 8 hands and 104 tricks
    // below would not hold.
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestSpades::PileList(), &answers);
    driver.SetCheck(Rules());
    // The hands and the piles from PileList() must together reach the whole deck; a forgotten pile
    // would show here, before the first tick.
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    CHECK(t->handsStarted == 8);
    CHECK(t->tricksClosed == 8 * 13);
    CHECK(t->GAME == 0);
    REQUIRE(t->bidWords.size() == 8 * 4);
    for (std::size_t i = 0; i < t->bidWords.size(); ++i) {
        CAPTURE(i);
        CHECK(IsBidWord(t->bidWords[i]));
    }
    CHECK(t->bagsAfterHands.size() == 8);
    // Holds under both settings: with the sandbag ten bags are taken off as soon as they are
    // reached, and without it the count does not move.
    for (const auto& bags : t->bagsAfterHands) {
        for (std::uint32_t b : bags)
            CHECK(b < 10);
    }
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// A deal in its bidding with `made` bids already made (the given words, in
// order after the dealer) and the next seat to bid.
void AtBid(TestSpades& g, unsigned made, const std::vector<std::uint32_t>& words)
{
    // With seat 3 as dealer, seat 0 bids first and a seat's number equals its place in the
    // bidding. Three bids made leave the turn with seat 3, the dealer, who bids last. Seats
    // without a word get 0.
    g.STATUS = kStateBidding;
    g.DEALER = 3;
    g.TURN = made % 4;
    for (unsigned i = 0; i < 4; ++i)
        g.Seat(i).bid = i < words.size() ? words[i] : 0;
}

// A file of UTF-16LE text, its ASCII characters only.
std::string AsciiText(const std::wstring& path)
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::string text;
    // Steps by two bytes and keeps a pair whose high byte is 0. A byte order mark is dropped by
    // the same test, and an odd last byte is not read.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i + 1] == 0 && bytes[i] < 128)
            text += static_cast<char>(bytes[i]);
    }
    return text;
}

} // namespace

TEST_CASE("The registry entry, the names, the rules page and the bid dialog")
{
    CHECK(std::wstring(Spades::GetName()) == L"Spades");
    CHECK(Spades::GetIndex() == 15);
    GameTable table;
    // Create() returns a plain pointer that the unique_ptr takes over. The game is declared after
    // the table, so it is destroyed before the window, status bar and renderer it was given.
    std::unique_ptr<CardGame> game(Spades::Create(&table.statusBar, table.main.Get(), &table.renderer));
    REQUIRE(game);
    CHECK(std::wstring(game->GetDisplayName()) == L"Spades");
    CHECK(game->GetRulesResourceId() == 11599);
    CHECK(game->GetPlayerCount() == 4);
    CHECK_FALSE(game->HasPartnerships());
    CHECK(game->GetDealsPerGame() == 8);
    CHECK(game->GetCardsPerDeal() == 13);
    // Loads the strings through the program's own resource ids; 11517 is the same question the
    // test of the user's bid waits for.
    LwAppWindows app(11501, 11500, 11502, table.main.Get());
    CHECK(std::wstring(app.GetResString(11502)) == L"Spades");
    CHECK(std::wstring(app.GetResString(11517)) == L"Would you like to bid blind?");
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 11599);
    CHECK(page.find(L"<title>Spades</title>") != std::wstring::npos);
    CHECK(page.find(L"Blind") != std::wstring::npos);
    CHECK(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(11503), reinterpret_cast<LPCWSTR>(RT_DIALOG)));
}

TEST_CASE("Scoring: bids made and missed, blind, nil, zero and the bags")
{
    struct Case {
        const char* name;
        std::uint32_t bid;
        std::uint32_t tricks;
        bool sandbag;
        // Goes into ScoreHand by reference and comes back as the new count, which is why the loop
        // works on a copy.
        std::uint32_t bagsBefore;
        std::int32_t points;
        std::uint32_t bagsAfter;
    };
    // A made bid pays ten a trick and one for each overtrick, so 4 with 13 gives 40 + 9. Blind
    // doubles the bid's part: 5 with 6 gives 100 + 1. A missed nil costs 100, or 200 blind, and
    // its tricks go to the bags without adding points. Ten bags cost 100: 9 + 11 makes 20, which
    // costs 200 and leaves 0.
    const Case cases[] = {
        {"4 with 13", 4, 13, true, 0, 49, 9},
        {"then one overtrick makes ten bags", 4, 5, true, 9, 41 - 100, 0},
        {"4 with 4", 4, 4, true, 3, 40, 3},
        {"4 with 3", 4, 3, true, 3, -40, 3},
        {"blind 5 with 4", 0x25, 4, true, 0, -100, 0},
        {"blind 5 with 6", 0x25, 6, true, 0, 101, 1},
        {"nil with none", 0x10, 0, true, 0, 100, 0},
        {"nil with 2", 0x10, 2, true, 0, -100, 2},
        {"blind nil with none", 0x30, 0, true, 5, 200, 5},
        {"blind nil with 1", 0x30, 1, true, 5, -200, 6},
        {"zero with 3", 0, 3, true, 0, 3, 3},
        {"blind zero with 2", 0x20, 2, true, 9, 2 - 100, 1},
        {"13 with 13", 13, 13, true, 9, 130, 9},
        {"no sandbag: bags left alone", 4, 13, false, 7, 49, 7},
        {"no sandbag: nil with 2", 0x10, 2, false, 0, -100, 0},
        {"twenty bags at once pay twice", 0x10, 11, true, 9, -100 - 200, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::uint32_t bags = c.bagsBefore;
        CHECK(Spades::ScoreHand(c.bid, c.tricks, c.sandbag, bags) == c.points);
        CHECK(bags == c.bagsAfter);
    }
}

TEST_CASE("Blind bids: the deficit must be exceeded; 0 lets everyone; other deficits count as 0")
{
    struct Case {
        const char* name;
        std::int32_t deficit;
        bool blind;
        bool blindNil;
        std::int32_t behind; // seat 0's deficit to the leader
        bool mayBlind;
        bool mayBlindNil;
    };
    // The comparison is strict, so 100 behind at a deficit of 100 is not enough. A deficit of 0 is
    // a case of its own: the leader, who is 0 behind, may bid blind too.
    const Case cases[] = {
        {"100 behind, deficit 100", 100, true, true, 100, false, false},
        {"101 behind, deficit 100", 100, true, true, 101, true, true},
        {"the leader, deficit 0", 0, true, true, 0, true, true},
        {"blind off", 0, false, true, 50, false, true},
        {"blind nil off", 100, true, false, 300, true, false},
        {"200 behind, deficit 200", 200, true, true, 200, false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        TestSpades g;
        SpadesOptions o;
        o.deficit = c.deficit;
        o.flags[kAllowBlind] = c.blind;
        o.flags[kAllowBlindNil] = c.blindNil;
        g.SetOptions(o);
        // Seat 1 leads, or ties when `behind` is 0. Seat 3 lies halfway and seat 2 far below, so a
        // deficit measured to a wrong seat would give another number.
        g.Seat(0).score = 40;
        g.Seat(1).score = 40 + c.behind;
        g.Seat(2).score = -500;
        g.Seat(3).score = 40 + c.behind / 2;
        CHECK(g.ScoreDeficit(0) == c.behind);
        CHECK(g.ScoreDeficit(1) == 0);
        CHECK(g.CanBidBlind(0) == c.mayBlind);
        CHECK(g.CanBidBlindNil(0) == c.mayBlindNil);
        // 0x25 is blind 5 and 0x30 blind nil. The check of a bid must agree with the two
        // permissions asked for above.
        CHECK(g.IsAllowedBid(0, 0x25) == c.mayBlind);
        CHECK(g.IsAllowedBid(0, 0x30) == c.mayBlindNil);
    }

    SUBCASE("a deficit of 150 in the file works and shows as 0")
    {
        Table t;
        t->SetDataDirectory(t.folder.Path().c_str());
        const std::wstring path = t.folder / L"SpadesOptions.xml";
        LwXml writer;
        writer.BeginElement(L"SpadesOPTIONS");
        // Written by hand because the page has no such choice. The file also leaves out the other
        // options, and it must still load.
        writer.WriteInt(L"DEFICIT", 150);
        writer.WriteBool(L"ALLOWBLIND", true);
        writer.EndElement();
        REQUIRE(writer.SaveFile(path.c_str()));
        t->LoadOptions();
        CHECK(t->GetOptions().deficit == 0);
        CHECK(t->GetOptions().flags[kAllowBlind]);
        CHECK(t->CanBidBlind(0)); // everyone, as with 0
        REQUIRE(t->CreateOptionsPage(t.table.main.Get()));
        CHECK(WindowText(t->GetOptionsPage().DeficitBox().GetHwnd()) == L"0");
    }
}

TEST_CASE("The exact bid: the last bidder's list leaves out the number that makes 13")
{
    struct Case {
        const char* name;
        bool allowExact;
        bool allowZero;
        unsigned made;
        std::vector<std::uint32_t> words;
        // What the last bidder would have to add to bring the numbers to 13, or kNoForbiddenBid
        // when there is no such number.
        std::uint32_t forbidden;
    };
    // Blind 4, nil and 6 count as 4 + 0 + 6 = 10 and forbid 3. Bids of 6, 4 and 3 forbid 0, which
    // matters just where 0 may be bid. Bids of 6, 5 and 4 make 15, past 13, so nothing is
    // forbidden.
    const Case cases[] = {
        {"bids summing to 10 leave out 3", false, false, 3, {4, 3, 3}, 3},
        {"blind and nil count by their numbers", false, false, 3, {0x24, 0x10, 6}, 3},
        {"a sum of 13 forbids 0 when 0 may be bid", false, true, 3, {6, 4, 3}, 0},
        {"a sum of 13 leaves the list complete without 0", false, false, 3, {6, 4, 3}, 0},
        {"a sum above 13 leaves it complete", false, false, 3, {6, 5, 4}, kNoForbiddenBid},
        {"only the last bidder is held", false, false, 2, {4, 3}, kNoForbiddenBid},
        {"with the option on nothing is left out", true, false, 3, {4, 3, 3}, kNoForbiddenBid},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        TestSpades g;
        SpadesOptions o;
        o.flags[kAllowExact] = c.allowExact;
        o.flags[kAllowZero] = c.allowZero;
        g.SetOptions(o);
        AtBid(g, c.made, c.words);
        const unsigned seat = g.TURN;
        CHECK(g.CountBidsMade().first == c.made);
        CHECK(g.ForbiddenNumber() == c.forbidden);
        const auto choices = Spades::BidChoices(L"Nil", c.allowZero, true, g.ForbiddenNumber());
        for (std::uint32_t n = 0; n <= 13; ++n) {
            CAPTURE(n);
            // Nil has the code 0x10, above 13, so it cannot be taken for one of the plain numbers.
            const bool listed = std::any_of(choices.begin(), choices.end(),
                                            [n](const TrickGame::BidChoice& b) { return b.code == n; });
            // The list shown to the user and the check of a bid get the same expectation, so a
            // number on the list cannot be refused afterwards.
            const bool expected = n != c.forbidden && (n > 0 || c.allowZero);
            CHECK(listed == expected);
            CHECK(g.IsAllowedBid(seat, n) == expected);
        }
        CHECK(choices.front().text == L"Nil");
        // A blind bid is never held to it.
        SpadesOptions blind = g.GetOptions();
        blind.flags[kAllowBlind] = true;
        // The scores are level, so with the default deficit a blind bid would be refused for that
        // reason. At 0 the exact-bid rule is the one thing left that could refuse it.
        blind.deficit = 0;
        g.SetOptions(blind);
        for (std::uint32_t n = 0; n <= 13; ++n)
            CHECK(g.IsAllowedBid(seat, 0x20 | n));
    }
}

TEST_CASE("The bid words the rules refuse")
{
    TestSpades g;
    AtBid(g, 0, {});
    struct Case {
        std::uint32_t bid;
        bool allowed;
    };
    // Under the default options 0 and blind bids are off, and blind nil fails because the scores
    // are level. 0x11 is nil with a number and 0x40 a bit no bid uses. 0x105 ends in a good 5, so
    // it is refused just when the whole word is read and not its low byte alone.
    const Case cases[] = {{1, true},      {13, true},  {14, false},   {15, false},  {0, false},
                          {0x10, true},   {0x11, false}, {0x25, false}, {0x30, false}, {0x40, false},
                          {0x105, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        CAPTURE(c.bid);
        CHECK(g.IsAllowedBid(0, c.bid) == c.allowed);
    }
}

TEST_CASE("The play options: spades broken, trumps on the first trick, the two high, the high bidder's lead")
{
    SUBCASE("no spade lead before spades are broken, unless holding only spades")
    {
        for (bool allow : {true, false}) {
            CAPTURE(allow);
            Table t;
            SpadesOptions o;
            o.flags[kAllowSpadeLead] = allow;
            t->SetOptions(o);
            t->StartOnlineGame(5, true);
            TestSpades& g = *t;
            // Seat 0 can choose between a spade and a heart, while seat 1 has nothing but a spade
            // and so must be allowed to lead it under either setting.
            GiveHands(g, {{{{14, 's'}, {3, 'h'}}, {{2, 's'}}, {{5, 's'}, {9, 'd'}}, {{4, 'h'}}}});
            g.STATUS = kStatePlaying;
            CHECK(g.IsLegalPlay(0, *g.Seat(0).FindCard(kSuitSpades, 14)) == allow);
            CHECK(g.IsLegalPlay(0, *g.Seat(0).FindCard(kSuitHearts, 3)));
            CHECK(g.IsLegalPlay(1, *g.Seat(1).FindCard(kSuitSpades, 2))); // only spades
            // A spade played breaks them.
            g.tracker.RecordPlay(g.Seat(3).FindCard(kSuitHearts, 4), 3);
            // A spade on seat 3's heart. Once EndTrick() has closed the trick, spades are broken
            // and seat 0 may lead its ace even with the option off.
            g.tracker.RecordPlay(g.Seat(2).FindCard(kSuitSpades, 5), 2);
            g.tracker.EndTrick();
            CHECK(g.IsLegalPlay(0, *g.Seat(0).FindCard(kSuitSpades, 14)));
        }
    }
    SUBCASE("no trump of a void suit on the first trick while holding a non-spade")
    {
        for (bool allow : {true, false}) {
            CAPTURE(allow);
            Table t;
            SpadesOptions o;
            o.flags[kAllowTrumpFirst] = allow;
            t->SetOptions(o);
            t->StartOnlineGame(6, true);
            TestSpades& g = *t;
            // Seats 1 and 2 are both out of hearts, the suit to be led. Seat 1 has a diamond to
            // throw instead, but seat 2 holds one spade and nothing else.
            GiveHands(g, {{{{9, 'h'}}, {{14, 's'}, {3, 'd'}}, {{5, 's'}}, {{4, 'h'}}}});
            g.EndBidding();
            g.tracker.RecordPlay(g.Seat(0).FindCard(kSuitHearts, 9), 0);
            CHECK(g.IsLegalPlay(1, *g.Seat(1).FindCard(kSuitSpades, 14)) == allow);
            CHECK(g.IsLegalPlay(1, *g.Seat(1).FindCard(kSuitDiamonds, 3)));
            CHECK(g.IsLegalPlay(2, *g.Seat(2).FindCard(kSuitSpades, 5))); // nothing but spades
            // Closing the trick ends the first-trick rule, so the spade refused above is legal on
            // the next heart lead.
            g.tracker.EndTrick();
            g.tracker.RecordPlay(g.Seat(3).FindCard(kSuitHearts, 4), 3);
            CHECK(g.IsLegalPlay(1, *g.Seat(1).FindCard(kSuitSpades, 14))); // later tricks
        }
    }
    SUBCASE("the two of spades beats the ace with its face printed; the counts stay")
    {
        for (bool twoHigh : {false, true}) {
            CAPTURE(twoHigh);
            Table t;
            SpadesOptions o;
            o.flags[kSpadeTwoHigh] = twoHigh;
            t->SetOptions(o);
            t->StartOnlineGame(7, true);
            TestSpades& g = *t;
            std::uint32_t spades = 0;
            // The high two must not change the count of 13, and slot 1 must stay empty: the two
            // goes up to 14 and the others move down one, which fills 2 to 14 again.
            for (std::uint32_t r = 0; r < PlayTracker::kRanks; ++r)
                spades += g.tracker.unseen[kSuitSpades][r];
            CHECK(spades == 13);
            CHECK(g.tracker.unseen[kSuitSpades][1] == 0);
            CHECK(g.tracker.safeRounds[kSuitSpades] == 2);
            GiveHands(g, {{{{14, 's'}}, {{2, 's'}}, {{13, 's'}}, {{9, 'h'}}}});
            // FindCard looks by playing rank, so with the option on the ace is found at 13 and the
            // two at 14. The baseRank checks then prove that these are the cards meant.
            Card* ace = g.Seat(0).FindCard(kSuitSpades, twoHigh ? 13 : 14);
            Card* two = g.Seat(1).FindCard(kSuitSpades, twoHigh ? 14 : 2);
            REQUIRE(ace);
            REQUIRE(two);
            CHECK(ace->baseRank == 14);
            CHECK(two->baseRank == 2);
            g.tracker.RecordPlay(g.Seat(3).FindCard(kSuitHearts, 9), 3);
            g.tracker.RecordPlay(ace, 0);
            g.tracker.RecordPlay(two, 1);
            // Taken by its place because the king's rank moves with the option as well. Hearts are
            // led, so the three spades all trump and the highest wins.
            g.tracker.RecordPlay(g.Seat(2).CardAt(0), 2);
            CHECK(g.tracker.winnerSeat == (twoHigh ? 1u : 0u));
        }
    }
    SUBCASE("the high bidder leads: the first of equal bids, nil as 0")
    {
        struct Case {
            bool leadHigh;
            std::vector<std::uint32_t> bids; // in order after the dealer
            // Counted from the seat after the dealer: index 0 is the first to bid, who also leads
            // when the option is off.
            unsigned leaderIndex;
        };
        // Of 3, 5, 5 and nil the first 5 leads. A blind 4 counts as 4 and so comes before a plain
        // 4 bid after it. Among nils, blind or not, a bid of 1 is the highest.
        const Case cases[] = {
            {true, {3, 5, 5, 0x10}, 1},
            {true, {0x10, 2, 0x24, 4}, 2},
            {true, {0x30, 0x10, 0x10, 1}, 3},
            {false, {3, 5, 5, 0x10}, 0},
        };
        for (const Case& c : cases) {
            Table t;
            SpadesOptions o;
            o.flags[kLeadHigh] = c.leadHigh;
            t->SetOptions(o);
            t->StartOnlineGame(8, true);
            TestSpades& g = *t;
            for (unsigned i = 0; i < 4; ++i)
                g.Seat((g.DEALER + 1 + i) % 4).bid = c.bids[i];
            g.EndBidding();
            CHECK(g.TURN == (g.DEALER + 1 + c.leaderIndex) % 4);
            CHECK(g.STATUS == kStatePlaying);
        }
    }
}

TEST_CASE("The computer's bids: the draws in their order against a generator seeded alike")
{
    struct Case {
        const char* name;
        bool blind;
        bool blindNil;
        std::int32_t behind;
        unsigned made;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {"first to bid, blind nil open", false, true, 150, 0, {}},
        {"later, blind nil open", false, true, 1900, 2, {5, 6}},
        {"last, low bids before, blind open", true, false, 150, 3, {1, 0x10, 1}},
        {"last, middling bids before", true, false, 150, 3, {2, 2, 1}},
        {"last, high bids before, blind nil too", true, true, 150, 3, {4, 4, 2}},
        {"third, low bids before", true, false, 150, 2, {0x10, 1}},
        {"third, high bids before", true, false, 150, 2, {4, 5}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            CAPTURE(seed);
            Table t;
            SpadesOptions o;
            o.flags[kAllowBlind] = c.blind;
            o.flags[kAllowBlindNil] = c.blindNil;
            t->SetOptions(o);
            t->StartOnlineGame(40 + seed, true);
            TestSpades& g = *t;
            AtBid(g, c.made, c.words);
            const unsigned seat = g.TURN;
            // One seat's score makes the whole deficit; the REQUIRE below confirms that no other
            // score gets in the way.
            g.Seat((seat + 1) % 4).score = c.behind;
            REQUIRE(g.ScoreDeficit(seat) == c.behind);
            const auto [made, s] = g.CountBidsMade();

            // What the bid should be, drawn from a second generator.
            LwRandom ref;
            ref.Seed(seed);
            // A marker that is no bid word. If it is still there after the draws, no blind bid was
            // chosen and the estimate decides.
            std::uint32_t expected = 0xFFFF; // the plain bid, by the estimate
            const std::int64_t d = c.behind;
            // Blind nil is tried first. The first bidder compares one draw with the deficit, so
            // 150 behind needs a draw below 150 of 4000.
            if (g.CanBidBlindNil(seat)) {
                if (made == 0) {
                    if (ref.Next(4000) < d)
                        expected = 0x30;
                } else if (30 + ref.Next(100) < 10 * s && ref.Next(2000) < d) {
                    expected = 0x30;
                }
            }
            // Reached as well when blind nil was open but its draw failed, so one bid may use
            // draws from both blocks.
            if (expected == 0xFFFF && g.CanBidBlind(seat)) {
                // The fewer tricks bid so far, the more are left for the last seat. A sum below 3
                // therefore makes a high blind number likely, while above 8 the choice is blind
                // nil or blind 0. Sums from 6 to 8 make no draw here.
                if (made == 3 && s < 3) {
                    if (ref.Next(100) < 80) {
                        // Two small draws are added up, so the result leans to the middle of its
                        // range, around blind 6.
                        const std::uint32_t a = ref.Next(3);
                        expected = 0x20 + 4 + a + ref.Next(3);
                    }
                } else if (made == 3 && s < 6) {
                    if (ref.Next(100) < 60)
                        expected = 0x20 + 3 + ref.Next(4);
                } else if (made == 3 && s > 8) {
                    if (ref.Next(100) < 40)
                        expected = g.CanBidBlindNil(seat) ? 0x30 : 0x20;
                } else if (made == 2 && s < 2) {
                    if (ref.Next(100) < 75)
                        expected = 0x20 + 3 + ref.Next(4);
                } else if (made == 2 && s > 7) {
                    if (ref.Next(100) < 50)
                        expected = 0x20;
                }
            }
            // Seeded after the deal and right before the bid, so the draws made by the shuffle do
            // not matter and both generators start level.
            g.random.Seed(seed);
            const std::uint32_t bid = g.ChooseBid(seat);
            if (expected != 0xFFFF) {
                CHECK(bid == expected);
            } else {
                // By the estimate: a number, or nil for an estimate of 0.
                CHECK((bid == 0x10 || (bid >= 1 && bid <= 13)));
            }
            // No draw more or less than the reference made.
            CHECK(g.random.Next(0) == ref.Next(0));
        }
    }
}

TEST_CASE("The computer's bid from its estimate: clamped, nil at 0, and never the number that makes 13")
{
    // Seat 0 holds nothing that takes a trick.
    const std::vector<std::pair<std::uint32_t, char>> nothing = {
        {2, 'c'}, {3, 'c'}, {4, 'c'}, {5, 'c'}, {2, 'd'}, {3, 'd'}, {4, 'd'},
        {5, 'd'}, {2, 'h'}, {3, 'h'}, {4, 'h'}, {5, 'h'}, {6, 'h'}};
    std::vector<std::pair<std::uint32_t, char>> spadesAll;
    for (std::uint32_t r = 2; r <= 14; ++r)
        spadesAll.push_back({r, 's'});
    // Gives seat 0 its thirteen cards and leaves the other hands empty, which is enough because
    // the bid is made from seat 0's hand.
    auto deal = [&](TestSpades& g, const std::vector<std::pair<std::uint32_t, char>>& hand0) {
        std::array<std::vector<std::pair<std::uint32_t, char>>, 4> hands{};
        hands[0] = hand0;
        GiveHands(g, hands);
    };
    struct Case {
        const char* name;
        bool allowZero;
        bool allowExact;
        std::int32_t behind;
        bool strong;
        std::vector<std::uint32_t> before; // words of the seats before, seat 0 last
        std::vector<std::uint32_t> possible;
    };
    // After three nils the sum is 0, so 13 is the forbidden number and thirteen spades bid 12.
    // After 6, 4 and 3 the forbidden number is 0; an estimate of 0 then goes up to 1 if zero may
    // be bid, and to nil if not.
    const Case cases[] = {
        {"estimate 0 without zero: nil", false, true, 0, false, {}, {0x10}},
        {"estimate 0 with zero and no deficit: 0", true, true, 0, false, {}, {0}},
        {"estimate 0 with zero, far behind: nil by the draw", true, true, 5000, false, {}, {0x10}},
        {"thirteen spades bid 13", false, true, 0, true, {}, {13}},
        {"13 is one too many after nothing: 12", false, false, 0, true, {0x10, 0x10, 0x10}, {12}},
        {"estimate 0 last after 13: nil", false, false, 0, false, {6, 4, 3}, {0x10}},
        {"estimate 0 last after 13 with zero: 1", true, false, 0, false, {6, 4, 3}, {1}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        SpadesOptions o;
        o.flags[kAllowZero] = c.allowZero;
        o.flags[kAllowExact] = c.allowExact;
        // Otherwise the case that is 5000 behind could end in a blind nil and never reach the
        // estimate.
        o.flags[kAllowBlindNil] = false;
        t->SetOptions(o);
        t->StartOnlineGame(99, true);
        TestSpades& g = *t;
        deal(g, c.strong ? spadesAll : nothing);
        g.STATUS = kStateBidding;
        // Three words given make seat 0 the dealer and so the last to bid; with none, seat 3 deals
        // and seat 0 opens.
        g.DEALER = c.before.size() == 3 ? 0 : 3;
        g.TURN = 0;
        for (unsigned i = 0; i < c.before.size(); ++i)
            g.Seat(1 + i).bid = c.before[i];
        g.Seat(1).score = c.behind;
        g.ComputerBid(0);
        // ComputerBid() queues its bid as a move on the seat instead of setting the seat's bid, so
        // the test takes it from there.
        const MoveRecord record = TakeLastRecord(g.Seat(0));
        CHECK(record.kind == kMoveBid);
        CHECK(std::find(c.possible.begin(), c.possible.end(), record.bid) != c.possible.end());
        CHECK(g.IsAllowedBid(0, record.bid));
    }
}

TEST_CASE("The computer's card: low for nil, low once its bid is made with the sandbag, else it tries to win")
{
    struct Case {
        const char* name;
        std::uint32_t bid;
        std::uint32_t tricks;
        bool sandbag;
        bool low; // ChooseCardLow, else ChooseCardByPosition
    };
    // Bid 3 with 3 tricks differs by the sandbag alone: with it on, more tricks only bring bags,
    // so the seat plays low. Blind 2 with five tricks still goes for the trick.
    const Case cases[] = {
        {"nil", 0x10, 0, true, true},
        {"short of its bid", 3, 1, true, false},
        {"bid made, sandbag on", 3, 3, true, true},
        {"bid made, sandbag off", 3, 3, false, false},
        {"blind: always short", 0x22, 5, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            Table t;
            SpadesOptions o;
            o.flags[kUseSandbag] = c.sandbag;
            t->SetOptions(o);
            t->StartOnlineGame(123, true);
            TestSpades& g = *t;
            // Brings the game into play first; the bids are then overwritten, so the cases do not
            // depend on what was bid before.
            g.EndBidding();
            for (unsigned s = 0; s < 4; ++s)
                g.Seat(s).bid = 2;
            // Seat 0 follows to seat 3's lead.
            Player& lead = g.Seat(3);
            // Seat 3 leads its last card, whatever suit that is, so seat 0 is next in turn and the
            // choice is that of a second player.
            g.tracker.RecordPlay(lead.CardAt(lead.Count() - 1), 3);
            Player& hand = g.Seat(0);
            hand.bid = c.bid;
            hand.tricks = c.tricks;
            g.tracker.EvaluateHand(hand, kSuitSpades, 0);
            LwRandom ref;
            ref.Seed(seed);
            // The expected card comes from the tracker directly, with a generator seeded like the
            // game's, so a choice between equal cards falls the same way.
            const Card* expected = c.low ? g.tracker.ChooseCardLow(hand, ref) : g.tracker.ChooseCardByPosition(hand, ref, true);
            g.random.Seed(seed);
            CHECK(g.ChooseCard(0) == expected);
        }
    }
}

TEST_CASE("Whole games: default options and every option flipped, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        bool flipped;
    };
    const Case cases[] = {{1501, 0, false}, {1502, 2, true}, {1503, 3, false}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        // The result is not needed here; the checks inside PlayWholeGame and Rules() do the work.
        PlayWholeGame(c.seed, c.position, c.flipped ? Flipped() : SpadesOptions{});
    }
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2024, 0, Flipped());
    const GameResult b = PlayWholeGame(2024, 0, Flipped());
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
    // Guards the checks above: a game that ignored its seed would pass them all, but could not
    // differ here.
    const GameResult other = PlayWholeGame(2025, 0, Flipped());
    CHECK(other.played != a.played);
}

TEST_CASE("The options: file, defaults, block, and what a block may hold")
{
    SUBCASE("the file holds the options as the page set them; a missing file keeps the defaults")
    {
        Table t;
        t->LoadOptions();
        CHECK(t->GetOptions() == SpadesOptions{});
        REQUIRE(t->CreateOptionsPage(t.table.main.Get()));
        const SpadesOptionPage& page = t->GetOptionsPage();
        // Box i must stand for flag i. The loop below and CommitOptionsPage() count on the same
        // order.
        for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
            CHECK(page.Box(i).IsChecked() == SpadesOptions{}.flags[i]);
        CHECK(WindowText(page.DeficitBox().GetHwnd()) == L"100");
        CHECK(WindowText(page.DeficitLabel().GetHwnd()) == L"Score Deficit for Blind Bid");
        // Every box flipped and 200 chosen, as the user would.
        for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
            SendMessageW(page.Box(i).GetHwnd(), BM_SETCHECK, SpadesOptions{}.flags[i] ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(page.DeficitBox().GetHwnd(), CB_SETCURSEL, 2, 0);
        t->CommitOptionsPage();
        SpadesOptions expected = Flipped();
        expected.deficit = 200;
        CHECK(t->GetOptions() == expected);
        // The commit must reach the trick tracker too: with the early spade lead off it holds
        // spades back, and with trumps on the first trick off it refuses them there.
        CHECK(t->GetTracker().waitingSuitOption == kSuitSpades);
        CHECK_FALSE(t->GetTracker().trumpFirstOption);

        // A second game reading the first one's folder shows that the commit wrote the file, and
        // not just the options in memory.
        Table other;
        other->SetDataDirectory(t.folder.Path().c_str());
        other->LoadOptions();
        CHECK(other->GetOptions() == expected);
        const std::string text = AsciiText(t.folder / L"SpadesOptions.xml");
        CHECK(text.find("<SpadesOPTIONS>") != std::string::npos);
        CHECK(text.find("<DEFICIT>200</DEFICIT>") != std::string::npos);
        CHECK(text.find("<ALLOWBLIND>1</ALLOWBLIND>") != std::string::npos);
        // A flag that is off is written as an empty element, one that is on as 1.
        CHECK(text.find("<ALLOWBLINDNIL/>") != std::string::npos);
    }
    SUBCASE("the block: twelve bytes, each option 0 or 1, any other deficit as 0")
    {
        TestSpades g;
        SpadesOptions o = Flipped();
        o.deficit = 200;
        g.SetOptions(o);
        const std::vector<std::uint8_t> block = g.GetOptionsBlock();
        // The first two bytes are the deficit, low byte first, then come nine flags in the order
        // of the options and one reserved byte. Here that is 200, 0, then 1 0 0 0 0 1 1 1 0, then
        // 0.
        CHECK(block == std::vector<std::uint8_t>{200, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0});
        struct Case {
            const char* name;
            std::vector<std::uint8_t> bytes;
            CardGame::BlockUse use;
            std::int32_t deficit;
        };
        // The cases run in order on one game, so Changed and Unchanged depend on the case before.
        // 150 sets the deficit to 0; 0x1064 also counts as 0 and so changes nothing, while reading
        // its low byte alone would give 100 and Changed.
        const Case cases[] = {
            {"the defaults", {100, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Changed, 100},
            {"the same again", {100, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Unchanged, 100},
            {"the reserved byte is ignored", {100, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 7}, CardGame::BlockUse::Unchanged, 100},
            {"a flag of 2", {100, 0, 2, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Refused, 100},
            {"eleven bytes", {100, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1}, CardGame::BlockUse::Refused, 100},
            {"thirteen bytes", {100, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0}, CardGame::BlockUse::Refused, 100},
            {"a deficit of 150", {150, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Changed, 0},
            {"a deficit of 0x1064 (low byte 100)", {100, 16, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Unchanged, 0},
            {"200", {200, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0}, CardGame::BlockUse::Changed, 200},
        };
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            // Kept to show that a refused block changes no option, not even those that stand
            // before the bad byte.
            const SpadesOptions before = g.GetOptions();
            CHECK(g.UseOptionsBlock(c.bytes.data(), c.bytes.size()) == c.use);
            if (c.use == CardGame::BlockUse::Refused)
                CHECK(g.GetOptions() == before);
            CHECK(g.GetOptions().deficit == c.deficit);
        }
    }
}

namespace {

// Everything a restored game must have back.
std::string Details(TestSpades& g)
{
    // Built as text, so that a failed comparison prints both games. The ids are sorted, so the
    // order of cards within a hand is left out, and so is the state of the random generator.
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " position " << g.POSITION;
    for (unsigned seat = 0; seat < 4; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << SortedIds(p) << "] table [" << SortedIds(*g.tableHands[seat]) << "] score "
            << p.score << " tricks " << p.tricks << " bid " << p.bid << " bags " << g.bags[seat] << " force "
            << p.force << " moves " << p.MoveCount() << " shows " << p.ShowsTricks();
    }
    out << " | taken [" << SortedIds(*g.taken) << "] trick " << g.tracker.playedCount << " waiting "
        << g.tracker.waitingSuit << " first " << g.tracker.trumpFirst;
    return out.str();
}

// A fresh game on the saved one's table and folders, as at the next start.
void Resume(Table& t)
{
    // The game object is replaced, so references and drivers made for the old one must not be used
    // afterwards.
    TestSpades& g = t.Remake();
    g.LoadOptions();
}

} // namespace

TEST_CASE("A game saved mid-game, or in the bidding with the user's hand face down, ends as the straight one")
{
    struct Case {
        const char* name;
        unsigned seed;
        bool flipped;
        bool inBidding;
    };
    const Case cases[] = {
        {"a tick chosen by the seed", 1601, false, false},
        {"a tick chosen by the seed, options flipped", 1602, true, false},
        {"the bidding, the hand still face down", 1603, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved;
        Table straight;
        const SpadesOptions options = c.flipped ? Flipped() : SpadesOptions{};
        saved->SetOptions(options);
        straight->SetOptions(options);
        GameDriver savedDriver(*saved, TestSpades::PileList(), &answers);
        GameDriver straightDriver(*straight, TestSpades::PileList(), &answers);
        savedDriver.SetCheck(Rules());
        straightDriver.SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // Past the first deal: the harness takes a first deal's scores for a new game's.
        const int saveTick = 500 + static_cast<int>(c.seed * 7919u % 2000u);
        // Seed 1601 gives save tick 819 and seed 1602 gives 738. The bidding case ignores the tick
        // and waits for a moment when the user's hand is still face down and another seat has the
        // turn.
        auto stop = [&](TestSpades& g, int tick) {
            if (!c.inBidding)
                return tick >= saveTick;
            // The second deal's bidding, before the user has bid.
            return g.GAME == 2 && g.STATUS == kStateBidding && g.Seat(0).force == kForceBacks && g.TURN != 0;
        };
        // Both games are stepped together, so that the straight one stands at the same point when
        // the other is saved.
        for (int tick = 0; !stop(*saved, tick); ++tick) {
            REQUIRE(tick < kGameTicks);
            REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
            REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
        }
        REQUIRE(saved->IsGameInProgress());
        // Without this a difference after the restore could have come from the games drifting
        // apart earlier.
        REQUIRE(Details(*saved) == Details(*straight));
        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        const std::wstring path = saved.folder / L"SpadesSave.xml";
        REQUIRE(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);

        Resume(saved);
        TestSpades& resumed = *saved.game;
        // The new game needs its own driver and a fresh Rules() memory, as the earlier driver was
        // built on the old object.
        GameDriver resumedDriver(resumed, TestSpades::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        // Drops the dialogs asked so far, so the check below speaks of RestoreGame() alone.
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK(Details(resumed) == before);
        CHECK(resumed.GetOptions() == options);
        // Restoring does not count as a started hand, and Rules() skips a game with none. Without
        // this line the checks would pass by doing nothing.
        resumed.handsStarted = 1;
        // Looks at the restored state before a tick can alter it.
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // Both generators get the same new seed, so the remaining deals and computer choices draw
        // alike and the two endings can be compared.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // The straight game's log goes back to its first card, but the resumed game's starts
        // empty. Only the cards after this point can match.
        const std::size_t playedBefore = straight->played.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("A restore refuses what the rules cannot reach")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t;
    t->SetOptions(Flipped());
    GameDriver driver(*t, TestSpades::PileList(), &answers);
    t->StartOnlineGame(1701, true);
    // Two full deals are 26 tricks, so more than 30 means at least five closed in the third. The
    // saved text then holds taken cards, cards on the table and real bids.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->GAME == 3 && t->tracker.playedCount == 2 && t->tricksClosed > 26 + 4; },
                            kGameTicks));
    const std::wstring good = SavedText(*t);
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
    };
    // Each change replaces the first line that starts with `from`.
    const Case cases[] = {
        {"the saved text itself", L"", L""},
        {"ten bags", L"<BAGS", L"<BAGS>10</BAGS>"},
        {"a bid word with a foreign bit", L"<BID", L"<BID>64</BID>"},
        {"the two of spades ranked as printed", L"<RANK>14</RANK>\r\n<SUIT>3</SUIT>", L"<RANK>2</RANK>\r\n<SUIT>3</SUIT>"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = good;
        if (!c.from.empty()) {
            // The line feed in front ties the match to the start of a line.
            const std::size_t at = text.find(L"\n" + c.from);
            REQUIRE(at != std::wstring::npos);
            // A one-line pattern replaces its line up to the end, whatever value it held. The
            // two-line pattern spells out its full text, so its own length gives the end.
            const std::size_t end = c.from.find(L"\r\n") != std::wstring::npos ? at + 1 + c.from.size()
                                                                               : text.find(L"\r\n", at + 1);
            text.replace(at + 1, end - at - 1, c.to);
        }
        TestSpades g;
        const bool ok = LoadText(g, text);
        CHECK(ok == c.from.empty());
    }

    // A refused saved game leaves the user's own options in force.
    {
        std::wstring text = good;
        const std::size_t at = text.find(L"\n<BAGS");
        REQUIRE(at != std::wstring::npos);
        text.replace(at + 1, text.find(L"\r\n", at + 1) - at - 1, L"<BAGS>10</BAGS>");
        Table other;
        WriteSaved(other.folder / L"SpadesSave.xml", text);
        // Collects what the user is told: one message is expected, and the table must then stand
        // idle with its default options.
        std::vector<std::wstring> told;
        other->SetMessageHandler([&](const std::wstring& message, bool) {
            told.push_back(message);
            return false;
        });
        other->RestoreGame();
        CHECK(told == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
        CHECK_FALSE(other->IsGameInProgress());
        CHECK(other->GetOptions() == SpadesOptions{});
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
    const Case cases[] = {
        {"offline, the user's 14", false, false, 14, false},
        {"offline, the user's blind nil without the deficit", false, false, 0x30, false},
        {"offline, the user's 4", false, false, 4, true},
        {"online, the user's zero (sent already)", true, false, 0, false},
        {"online, a 15 received", true, true, 15, false},
        {"online, a nil with a number received", true, true, 0x13, false},
        {"online, a blind 5 received without the deficit", true, true, 0x25, false},
        {"online, a nil received", true, true, 0x10, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        Table t;
        SpadesOptions o;
        // Blind bids are on while the deficit stays at its default and the scores are level, so
        // the deficit alone refuses the blind 5.
        o.flags[kAllowBlind] = true;
        t->SetOptions(o);
        FakeConnection link;
        if (c.online) {
            // Set before the start, so that seat 1 is a remote person from the first deal and the
            // game waits for its bid.
            t->SetConnection(&link);
            t->SetPlayer(1, L"Remote", false);
        }
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestSpades::PileList(), &answers);
        t->StartOnlineGame(31, true);
        TestSpades& g = *t;
        // Waits for the delay to run out as well, so that the single Tick() below acts on the bid.
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStateBidding && g.TURN == seat && g.DELAY == 0; },
                                200));
        const std::size_t sent = link.Sent().size();
        if (c.received) {
            MoveRecord record{};
            record.bid = c.bid;
            record.seat = 1;
            record.kind = kMoveBid;
            std::vector<std::uint8_t> bytes(sizeof(record));
            // The frame carries the record as its plain bytes; the braces above clear the fields
            // that are not set here.
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            g.SubmitBid(0, c.bid, true);
            // A bid of the user's goes out when it is queued, before the rules are asked. So the
            // refused zero has been sent as well.
            CHECK(link.Sent().size() == sent + (c.online ? 1 : 0));
        }
        answers.Forget();
        answers.TopUp();
        g.Tick();
        if (c.allowed) {
            CHECK(g.Seat(seat).bid == c.bid);
            // The turn passes on, or the bidding closes if this was the last seat to bid.
            CHECK((g.TURN == (seat + 1) % 4 || g.STATUS == kStateBidsMade));
            CHECK(g.Seat(seat).MoveCount() == 1);
            continue;
        }
        CHECK(g.Seat(seat).MoveCount() == 0);
        CHECK(g.TURN == seat); // asked again, or waited for again
        CHECK(g.Seat(seat).GetBidText().empty());
        if (c.received) {
            // A refused bid from the other side means the two tables differ. The reset and its
            // message come with this next tick, whereas the user's own refused bid just leaves the
            // turn where it was.
            g.Tick();
            CHECK(g.STATUS == kStateIdle);
            CHECK(answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
        }
    }
}

TEST_CASE("The user's bid: the blind questions, the hand face down until decided, and the list")
{
    struct Case {
        const char* name;
        bool blind;
        bool blindNil;
        bool yes;        // to the question asked
        const wchar_t* pick; // the list line chosen, null: the one it opens on
        std::uint32_t bid;
        const wchar_t* label;
        const wchar_t* question;
    };
    // Yes to the blind question adds 0x20 to the line picked: 5 becomes 0x25 and nil, 0x10,
    // becomes 0x30. After a no the same line stands as a plain bid.
    const Case cases[] = {
        {"blind, yes, 5", true, true, true, L"5", 0x25, L"Blind 5", L"Would you like to bid blind?"},
        {"blind, yes, nil", true, true, true, L"Nil", 0x30, L"Blind Nil", L"Would you like to bid blind?"},
        {"blind, no, the list's first line", true, true, false, nullptr, 0x10, L"Nil", L"Would you like to bid blind?"},
        {"blind nil only, yes", false, true, true, nullptr, 0x30, L"Blind Nil", L"Would you like to bid blind nil?"},
        {"blind nil only, no, 3", false, true, false, L"3", 3, L"3", L"Would you like to bid blind nil?"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        SpadesOptions o;
        o.deficit = 0;
        o.flags[kAllowBlind] = c.blind;
        o.flags[kAllowBlindNil] = c.blindNil;
        t->SetOptions(o);
        TestSpades& g = *t;
        AutoAnswer answers;
        std::vector<std::uint32_t> forceSeen;
        std::vector<std::wstring> lists;
        // One handler answers the question, the bid list and the offer of a new game, and notes at
        // each dialog whether the hand was face down.
        answers.SetChoice([&](const std::wstring& caption, const std::wstring& text, HWND dialog) {
            forceSeen.push_back(g.Seat(0).force);
            if (caption == L"Please Select Your Bid") {
                HWND combo = GetDlgItem(dialog, 11504);
                const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                std::wstring list;
                for (int i = 0; i < count; ++i) {
                    wchar_t item[16] = {};
                    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                    list += std::wstring(item) + L",";
                }
                lists.push_back(list);
                // Searches from the top for a line that begins with the text, so "3" finds 3.
                // Without a pick the list is accepted as it opened.
                if (c.pick)
                    SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.pick));
                return IDOK;
            }
            if (text == c.question)
                return c.yes ? IDYES : IDNO;
            return IDNO;
        });
        GameDriver driver(g, TestSpades::PileList(), &answers);
        driver.SetLocalPolicy(nullptr); // the tick asks the user
        g.StartOnlineGame(77, true);
        CHECK(g.Seat(0).force == kForceBacks);
        // Until the user's bid is applied.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return !g.Seat(0).GetBidText().empty(); }, 400),
                        driver.Report());
        CHECK(g.Seat(0).bid == c.bid);
        CHECK(g.Seat(0).GetBidText() == c.label);
        CHECK(g.Seat(0).force == kForceFaces);
        REQUIRE(answers.AskedDialogs().size() >= 1);
        CHECK(answers.AskedDialogs()[0].text == c.question);
        // The question was asked over the face-down hand; a blind bid is chosen over it too.
        CHECK(forceSeen[0] == kForceBacks);
        // The second dialog shows the difference: after a yes the hand stays face down while the
        // number is picked, after a no it has been turned up.
        if (forceSeen.size() > 1)
            CHECK(forceSeen[1] == (c.yes ? kForceBacks : kForceFaces));
        // Zero is off and the exact bid allowed by default, so the list has nil and 1 to 13
        // without a gap.
        if (!lists.empty())
            CHECK(lists[0] == L"Nil,1,2,3,4,5,6,7,8,9,10,11,12,13,");
    }
}

TEST_CASE("A guest holds the host's options from the first deal; a block during a hand waits for the next deal")
{
    SUBCASE("twins with different options files and sort settings stay in lockstep")
    {
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table host(0);
        Table guest(1);
        SpadesOptions hostOptions = Flipped();
        hostOptions.flags[kLeadHigh] = false;
        // Each program's own options file: the host's flipped, the guest's
        // the defaults with blind bids at a deficit of 200.
        auto plant = [](Table& t, const SpadesOptions& o) {
            LwXml writer;
            writer.BeginElement(L"SpadesOPTIONS");
            writer.WriteInt(L"DEFICIT", o.deficit);
            // Must stand in the order of the flags, since the loop pairs name i with flag i; the
            // REQUIRE below would catch a swap.
            const wchar_t* names[] = {L"ALLOWBLIND", L"ALLOWBLINDNIL", L"ALLOWEXACT", L"ALLOWSPADELEAD", L"ALLOWTRUMPFIRST",
                                      L"ALLOWZERO",  L"LEADHIGH",      L"SPADETWOHIGH", L"USESANDBAG"};
            for (std::size_t i = 0; i < kSpadesFlagCount; ++i)
                writer.WriteBool(names[i], o.flags[i]);
            writer.EndElement();
            REQUIRE(writer.SaveFile((t.folder / L"SpadesOptions.xml").c_str()));
            t->LoadOptions();
            REQUIRE(t->GetOptions() == o);
        };
        SpadesOptions guestOptions;
        guestOptions.flags[kAllowBlind] = true;
        guestOptions.deficit = 200;
        plant(host, hostOptions);
        plant(guest, guestOptions);
        // Kept for the end of the game, when the host's options must not have found their way into
        // the guest's file.
        const std::vector<std::uint8_t> guestFile = ReadAllBytes(guest.folder / L"SpadesOptions.xml");
        // The hands are sorted differently on the two sides, so a computer choice that depended on
        // a card's place in the hand would part the games.
        host->SetSortOrder(2);
        guest->SetSortOrder(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // On each side the other person's seat is neither the user's nor the computer's, so its
        // moves must come over the link.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestSpades::PileList(), &answers);
        GameDriver b(*guest, TestSpades::PileList(), &answers);
        a.SetCheck(Rules());
        b.SetCheck(Rules());
        a.SetMirroredSeats({1});
        b.SetMirroredSeats({0});
        TwinDriver twin(a, hostLink, b, guestLink);
        // A seed whose first bid is a computer seat's: the guest deals when
        // the host's block reaches it, after the host's tick, and so never
        // shows the table waiting for its own first bid.
        unsigned seed = 1801;
        // Dealer 1 makes seat 2 bid first and dealer 2 makes it seat 3, both computer seats. With
        // dealer 0 or 3 the opening bid would belong to the guest or the host. The probe deals
        // without windows, which is enough to learn the dealer.
        for (;; ++seed) {
            TestSpades probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1 || probe.GetDealer() == 2)
                break;
        }
        host->StartOnlineGame(seed, true);
        // Started as a guest, it holds the deal back until the host's block arrives, which the
        // next step of the twin brings.
        guest->StartOnlineGame(seed, false);
        CHECK(guest->handsStarted == 0); // not before the host's options
        REQUIRE_MESSAGE(twin.Step(), twin.Report());
        CHECK(guest->handsStarted == 1);
        CHECK(guest->GetOptions() == hostOptions);
        const bool done = twin.RunUntil(
            [](CardGame& h, CardGame& g) {
                return static_cast<TestSpades&>(h).gamesEnded == 1 && static_cast<TestSpades&>(g).gamesEnded == 1 &&
                       h.GetState() == kStateIdle && g.GetState() == kStateIdle;
            },
            kGameTicks);
        REQUIRE_MESSAGE(done, twin.Report());
        // The same cards and bid words in the same order on both sides show that the games never
        // parted, which equal scores alone would not.
        CHECK(host->played == guest->played);
        CHECK(host->bidWords == guest->bidWords);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // The guest's own file is left as it was.
        CHECK(ReadAllBytes(guest.folder / L"SpadesOptions.xml") == guestFile);
    }
    SUBCASE("a block that arrives in the middle of a hand")
    {
        Table t(1);
        FakeConnection link;
        t->SetConnection(&link);
        t->SetPlayer(0, L"Host", true); // played here by the computer, so the hand runs
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestSpades::PileList(), &answers);
        driver.SetCheck(Rules());
        TestSpades& g = *t;
        const std::vector<std::uint8_t> first = g.GetOptionsBlock();
        // The block comes before the start, so the guest already has its options and deals at
        // once.
        DispatchFrame(g, kMsgGameOptions, first);
        g.StartOnlineGame(1802, false);
        REQUIRE(g.handsStarted == 1);
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStatePlaying && g.tricksClosed == 3; }, 2000));
        SpadesOptions changed;
        changed.flags[kSpadeTwoHigh] = true;
        changed.flags[kUseSandbag] = false;
        changed.deficit = 200;
        // A spare game turns the options into a block, so the bytes need not be written out by
        // hand.
        TestSpades maker;
        maker.SetOptions(changed);
        DispatchFrame(g, kMsgGameOptions, maker.GetOptionsBlock());
        CHECK(g.GetOptions() == SpadesOptions{});
        const Card* two = nullptr;
        for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
            // Found by its printed face and held by pointer, so the rank of this one card can be
            // followed into the next deal.
            const Card* card = g.GetDeck()->StoredCard(i);
            if (card->baseSuit == kSuitSpades && card->baseRank == 2)
                two = card;
        }
        REQUIRE(two);
        // The rest of the first hand is played as dealt.
        while (g.handsStarted == 1) {
            REQUIRE_MESSAGE(driver.Step(), driver.Report());
            // The step may itself deal the second hand and apply the new options, so the old rank
            // is demanded just while the first hand is still on.
            if (g.handsStarted == 1)
                REQUIRE(two->rank == 2);
        }
        CHECK(g.GetOptions() == changed);
        CHECK(two->rank == 14);
        CHECK(two->baseRank == 2);
    }
}
