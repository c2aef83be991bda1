// Funny Game: the contracts' values and the early end of a deal, the
// dealer's list and the rules for what a seat may name, the computer
// player's contract, whole seeded games on the harness with the rules
// checked after every tick (the user's contract through the dialog), the
// same seed the same game, save and restore, restores the rules cannot
// reach, contracts queued here or received, and two games at one table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FunnyTable.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <algorithm>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace FunnyTest;

namespace {

// Upper limit of ticks for one whole game, so that a game that hangs fails with a report instead
// of running on. The save test counts against it too, and the twins get twice as many.
constexpr int kGameTicks = 30000;

// The thirteen contracts, one bit each from 0x1 to 0x1000 in this order: five positive ones, then
// eight penalties. No Tricks and No Last Trick come in two copies on neighbouring bits, which the
// list test relies on when it shifts a contract right by one.
const std::uint32_t kContracts[] = {kFunnyClubs,        kFunnyDiamonds,     kFunnyHearts,       kFunnySpades,
                                    kFunnyNoTrump,      kFunnyNoTricks1,    kFunnyNoTricks2,    kFunnyNoLastTrick1,
                                    kFunnyNoLastTrick2, kFunnyNoHearts,     kFunnyNoQueens,     kFunnyNoKingsJacks,
                                    kFunnyNoKingOfHearts};

// Takes every card out of the seats' hands and gives the seat the cards
// named as "rank suit" pairs (suits c d h s, ranks 2-14); the rest go to the
// taken pile.
void GiveHand(TestFunny& g, unsigned seat, const std::vector<std::pair<std::uint32_t, char>>& hand)
{
    // Only cards still in the four hands are gathered, so this must run on a fresh deal, before a
    // card has been played. Afterwards the other three seats hold nothing.
    std::vector<Card*> all;
    for (unsigned s = 0; s < 4; ++s) {
        while (Card* card = g.Seat(s).RemoveCard(nullptr))
            all.push_back(card);
    }
    // A letter other than c, d or h counts as spades, so a typing slip in a hand shows up as a
    // wrong or missing spade.
    auto suitOf = [](char c) { return c == 'c' ? 0u : c == 'd' ? 1u : c == 'h' ? 2u : 3u; };
    for (auto [rank, suit] : hand) {
        auto it = std::find_if(all.begin(), all.end(), [&](Card* c) {
            return c->baseRank == rank && c->baseSuit == suitOf(suit);
        });
        // Fails when a card is not in the hands. As each card found is erased from `all`, a pair
        // listed twice in one hand stops the test here as well.
        REQUIRE(it != all.end());
        g.Seat(seat).AddCard(*it);
        all.erase(it);
    }
    // The pack stays whole: thirteen cards given leave thirty-nine for the taken pile.
    for (Card* card : all)
        g.taken->AddCard(card);
}

// A seed whose first dealer is `dealer`.
unsigned SeedDealing(unsigned dealer, unsigned from)
{
    // Tries seeds one after another on a probe game without windows, until the deal falls to the
    // right seat. `dealer` must be a seat from 0 to 3, since the search has no other end. The same
    // arguments give the same seed on every run.
    for (unsigned seed = from;; ++seed) {
        TestFunny probe;
        probe.StartOnlineGame(seed, true);
        if (probe.GetDealer() == dealer)
            return seed;
    }
}

// What two runs of the same seed have to agree on: the driver's trace, the card ids in the order
// played, the contracts in the order named, and the final scores.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::vector<std::uint32_t> contracts;
    std::array<std::int32_t, 4> scores{};
};

// A whole game; the user's contract through the dialog when `dialog`, his
// line chosen by the seed.
GameResult PlayWholeGame(unsigned seed, unsigned position, bool dialog)
{
    Table t(position);
    AutoAnswer answers;
    std::vector<std::vector<std::uint32_t>> offers;
    // ContractDialog takes this value modulo the number of lines, so the choice depends on the
    // seed and the length of the list. With seed 2601 and eleven lines, 18207 + 11 = 18218 leaves
    // 2, the third line. The same callback answers No to a new game, so the run ends after one.
    answers.SetChoice(ContractDialog(&offers, [seed](const std::vector<std::uint32_t>& codes) {
        return static_cast<std::size_t>(seed * 7u + codes.size());
    }));
    GameDriver driver(*t, TestFunny::PileList(), &answers);
    driver.SetCheck(Rules());
    // The policy calls LocalBid while the dealer chooses, which opens the dialog and fills
    // `offers`. Without it the list may stay empty, and so it is checked only when `dialog` is
    // set.
    if (dialog)
        driver.SetLocalPolicy(DialogContractComputerCard);
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);
    // Finished wants both one call of EndGame and the idle state, so the scores below are final
    // and no second game has begun.
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    TestFunny& g = *t;
    // Counted by the test's own StartHand, apart from the game's GAME field, which runs from 1
    // during the deals and is 0 again here.
    CHECK(g.handsStarted == 12);
    CHECK(g.GAME == 0);
    // These sizes are required, not just checked, because the loop below reads all three lists by
    // the deal's number.
    REQUIRE(g.contracts.size() == 12);
    REQUIRE(g.dealers.size() == 12);
    REQUIRE(g.dealScores.size() == 12);
    // Each seat dealt three times and named exactly one positive contract.
    std::array<unsigned, 4> positives{};
    std::array<unsigned, 4> deals{};
    std::uint32_t named = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        CAPTURE(i);
        const std::uint32_t c = g.contracts[i];
        CHECK(FunnyGame::IsContract(c));
        // Tested before the bit is added to `named`; the other way round every contract would seem
        // to be a repeat.
        CHECK((named & c) == 0);
        named |= c;
        ++deals[g.dealers[i]];
        if (c & kFunnyPositive)
            ++positives[g.dealers[i]];
        // A deal gives or costs all of its contract's points.
        CHECK(g.dealScores[i] == ((c & kFunnyPositive) ? 130 : -FunnyGame::MaxPoints(c)));
    }
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        CHECK(deals[seat] == 3);
        CHECK(positives[seat] == 1);
    }
    // One contract, a positive one, stays unplayed; the scores add up to 0.
    CHECK(Bits(named) == 12);
    // Four seats name one of the five positive contracts each, so one is left over. The other
    // eight of the twelve deals then use up all the penalties.
    CHECK(Bits(~named & kFunnyAll & kFunnyPositive) == 1);
    std::int32_t total = 0;
    for (unsigned seat = 0; seat < 4; ++seat)
        total += g.Seat(seat).score;
    // Four positive deals give 4 * 130 = 520 points, and the eight penalties together cost 520,
    // which the registry test adds up. A total other than 0 means a deal was scored wrongly or cut
    // short.
    CHECK(total == 0);
    if (dialog) {
        // The user dealt three times; each list held what the rules let him name.
        CHECK(offers.size() == 3);
        for (const auto& codes : offers)
            CHECK_FALSE(codes.empty());
    }
    // Copied out here because the table and its game are destroyed when this function returns.
    GameResult result;
    result.trace = driver.Trace();
    result.played = g.played;
    result.contracts = g.contracts;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = g.Seat(seat).score;
    return result;
}

MoveRecord BidRecord(unsigned seat, std::uint32_t bid)
{
    // The braces set every field not named below to zero. The record is later copied byte by byte
    // into a network frame, so a field left unset would send whatever was in memory.
    MoveRecord record{};
    record.bid = bid;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kMoveBid;
    return record;
}

// The game made afresh on the same table and folder, as the shell does for
// a restore.
void Renew(Table& t)
{
    // The new game is built before the old one is destroyed, and it starts with no test settings,
    // so those below must be made again. The folder has to be the same one, or a restore would not
    // find the saved file. A driver made on the old game must not be stepped after this; make a
    // new one on the new game.
    t.game = std::make_unique<TestFunny>(t.table);
    t.game->SetComputerDelay(0);
    t.game->SetSoundEnabled(false);
    t.game->SetHallOfFameDirectory(t.folder.Path().c_str());
    t.game->SetDataDirectory(t.folder.Path().c_str());
    t.game->LayoutTable(0);
}

} // namespace

TEST_CASE("The registry entry, the names of the contracts and the rules page")
{
    TestFunny g;
    CHECK(std::wstring(FunnyGame::GetName()) == L"Funny Game");
    CHECK(FunnyGame::GetIndex() == 8);
    CHECK(std::wstring(g.GetDisplayName()) == L"Funny Game");
    CHECK(g.GetRulesResourceId() == 10899);
    // The page is read from the running test program's own module, so the resource has to be
    // linked into the test as well as into the game.
    CHECK(ReadRcDataText(GetModuleHandleW(nullptr), 10899).find(L"No King of Hearts") != std::wstring::npos);
    // Both copies of a pair share a name. The last three entries are not contracts: none at all,
    // two bits at once (0x3) and a bit past the thirteenth (0x2000); each must give an empty name.
    const std::map<std::uint32_t, std::wstring> names = {
        {kFunnyClubs, L"Clubs"},
        {kFunnyDiamonds, L"Diamonds"},
        {kFunnyHearts, L"Hearts"},
        {kFunnySpades, L"Spades"},
        {kFunnyNoTrump, L"No Trump"},
        {kFunnyNoTricks1, L"No Tricks"},
        {kFunnyNoTricks2, L"No Tricks"},
        {kFunnyNoLastTrick1, L"No Last Trick"},
        {kFunnyNoLastTrick2, L"No Last Trick"},
        {kFunnyNoHearts, L"No Hearts"},
        {kFunnyNoQueens, L"No Queens"},
        {kFunnyNoKingsJacks, L"No Kings or Jacks"},
        {kFunnyNoKingOfHearts, L"No King of Hearts"},
        {0, L""},
        {0x3, L""},
        {0x2000, L""},
    };
    for (const auto& [contract, name] : names) {
        CAPTURE(contract);
        CHECK(g.ContractName(contract) == name);
    }
    // Each contract's points: thirteen tricks of 10, of -5, a last trick of
    // -50, and the penalty cards of the pack.
    std::int32_t penalties = 0;
    for (std::uint32_t c : kContracts) {
        CAPTURE(c);
        // Adds up the points of all 52 cards under this contract. The four contracts about certain
        // cards must reach their whole maximum this way; the rest count by tricks, so no card may
        // carry points of its own.
        std::int32_t cards = 0;
        for (std::uint32_t rank = 2; rank <= 14; ++rank) {
            for (std::uint32_t suit = 0; suit < 4; ++suit)
                cards += FunnyGame::CardPoints(c, rank, suit);
        }
        if (c & (kFunnyNoHearts | kFunnyNoQueens | kFunnyNoKingsJacks | kFunnyNoKingOfHearts))
            CHECK(cards == -FunnyGame::MaxPoints(c));
        else
            CHECK(cards == 0);
        if (!(c & kFunnyPositive))
            penalties += FunnyGame::MaxPoints(c);
    }
    // This equality lets a whole game end with scores adding up to 0: four positive contracts of
    // 130 are played against all the penalties.
    CHECK(penalties == 4 * 130);
    CHECK(FunnyGame::MaxPoints(kFunnyNoTricks2) == 65);
    CHECK(FunnyGame::MaxPoints(kFunnyNoLastTrick1) == 50);
    // 0x30 is No Trump and the first No Tricks together, so it is no contract and is worth
    // nothing.
    CHECK(FunnyGame::MaxPoints(0x30) == 0);
}

TEST_CASE("The dealer's list: positive contracts while he has none, penalties while his force is not 0")
{
    // The three values the rules work from, and the list they must give. `offered` is compared as
    // a vector, so the order of the lines counts as well as their content.
    struct Case {
        const char* name;
        std::uint32_t allowed;
        // Starts at 2 and drops by one for each penalty named before the positive contract. At 0
        // only a positive contract may be named; once that is done the value is negative.
        std::int32_t force;
        // What the seat has named so far. Naming one positive contract sets all five positive
        // bits, so 0x1F means \"has had his positive one\" and does not tell which it was.
        std::uint32_t chosen;
        std::vector<std::uint32_t> offered;
    };
    // In the third case, for example, 0x1F rules out every positive line. 0x20 is gone, so its
    // second copy 0x40 takes the place of No Tricks, while 0x80 is free and hides its own copy
    // 0x100.
    const Case cases[] = {
        {"a new game: each contract once, one line for each pair of copies", kFunnyAll, 2, 0,
         {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80, 0x200, 0x400, 0x800, 0x1000}},
        {"two penalties named: only the positive contracts left", kFunnyAll & ~(0x20 | 0x200 | 0x4 | 0x40), 0, 0x20 | 0x200,
         {0x1, 0x2, 0x8, 0x10}},
        {"the positive contract named: only penalties", kFunnyAll & ~(0x8 | 0x20), -2, 0x1F, {0x40, 0x80, 0x200, 0x400, 0x800, 0x1000}},
        {"the first copies gone: the second ones stand in", kFunnyAll & ~(0x20 | 0x80), 1, 0x20,
         {0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0x100, 0x200, 0x400, 0x800, 0x1000}},
        {"both copies gone: no line for them", kFunnyPositive | 0x1000, -3, 0x1F | 0x60, {0x1000}},
        {"the positive contracts all gone", kFunnyPenalty & ~0x200u, 1, 0x200, {0x20, 0x80, 0x400, 0x800, 0x1000}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CHECK(FunnyGame::OfferedContracts(c.allowed, c.force, c.chosen) == c.offered);
        // What the list offers is what the rules let the seat name, the
        // second copy of a pair too.
        for (std::uint32_t contract : kContracts) {
            CAPTURE(contract);
            const bool listed = std::find(c.offered.begin(), c.offered.end(), contract) != c.offered.end();
            // Shifting right by one turns a second copy into its first: 0x40 into 0x20, 0x100 into
            // 0x80. For other contracts the shift lands on an unrelated neighbour, so the test for
            // the two second copies is needed.
            const bool pairListed = std::find(c.offered.begin(), c.offered.end(), contract >> 1) != c.offered.end() &&
                                    (contract == kFunnyNoTricks2 || contract == kFunnyNoLastTrick2);
            // A second copy may be named while the list shows only the first, provided its own bit
            // is still free. In the new game 0x40 is not listed, but 0x20 is and 0x40 is allowed,
            // so MayChoose must say yes.
            CHECK(FunnyGame::MayChoose(contract, c.allowed, c.force, c.chosen) == (listed || (pairListed && (c.allowed & contract))));
        }
    }
    // No contract at all, two at once, a bit past the thirteen.
    for (std::uint32_t bad : {0u, 0x3u, 0x60u, 0x2000u, 0x80000000u})
        CHECK_FALSE(FunnyGame::MayChoose(bad, 0xFFFFFFFFu, 2, 0));
}

// LocalBid only queues the contract and no tick follows, so the game stays with the dealer
// choosing and one game serves all the cases.
TEST_CASE("The user's contract: the dialog lists the offer by name, opens on its first line, and OK names it")
{
    Table t;
    TestFunny& g = *t;
    // The user sits in seat 0, so the seed must make that seat the dealer for it to be his turn.
    g.StartOnlineGame(SeedDealing(0, 40), true);
    REQUIRE(g.STATUS == kStateBidding);
    REQUIRE(g.TURN == 0);
    struct Case {
        const char* name;
        std::uint32_t allowed;
        std::int32_t force;
        std::uint32_t chosen;
        int pick; // -1: OK on what the list opens on
        std::vector<std::wstring> texts;
        std::uint32_t queued;
    };
    const Case cases[] = {
        {"a new game, OK at once", kFunnyAll, 2, 0, -1,
         {L"Clubs", L"Diamonds", L"Hearts", L"Spades", L"No Trump", L"No Tricks", L"No Last Trick", L"No Hearts",
          L"No Queens", L"No Kings or Jacks", L"No King of Hearts"},
         kFunnyClubs},
        {"No Tricks listed once while both copies are free: the free first one", kFunnyAll & ~kFunnyPositive, -2, 0x1F, 0,
         {L"No Tricks", L"No Last Trick", L"No Hearts", L"No Queens", L"No Kings or Jacks", L"No King of Hearts"},
         kFunnyNoTricks1},
        {"the first copy gone: the second one", (kFunnyAll & ~kFunnyPositive & ~kFunnyNoTricks1 & ~kFunnyNoLastTrick1), -2,
         0x1F, 1, {L"No Tricks", L"No Last Trick", L"No Hearts", L"No Queens", L"No Kings or Jacks", L"No King of Hearts"},
         kFunnyNoLastTrick2},
        {"force 0: the positive contracts left", kFunnyAll & ~(kFunnyHearts | 0x20 | 0x40), 0, 0x60, 2,
         {L"Clubs", L"Diamonds", L"Spades", L"No Trump"}, kFunnySpades},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The rule state is written straight into the game, so each case can stand at a point that
        // would otherwise take several deals to reach.
        g.BIDSALLOWED = c.allowed;
        g.FORCE[0] = c.force;
        g.PLAYERBIDS[0] = c.chosen;
        std::vector<std::wstring> texts;
        AutoAnswer answers;
        answers.SetChoice([&](const std::wstring& caption, const std::wstring&, HWND dialog) {
            CHECK(caption == L"Please Select Your Bid");
            HWND combo = GetDlgItem(dialog, 10851);
            CHECK(SendMessageW(combo, CB_GETCURSEL, 0, 0) == 0);
            for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
                // CB_GETLBTEXT is given no buffer size, so this must be longer than the longest
                // contract name with its closing zero.
                wchar_t text[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                texts.emplace_back(text);
            }
            // CB_SETCURSEL sends the dialog no selection notice, so this also shows that OK uses
            // the line selected at that moment.
            if (c.pick >= 0)
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
            return IDOK;
        });
        answers.TopUp();
        g.LocalBid(0);
        CHECK(answers.AskedDialogs().size() == 1);
        CHECK(texts == c.texts);
        REQUIRE(g.Seat(0).MoveCount() == 1);
        MoveRecord record{};
        // The queue hands out the move's bytes; copying them into a local record avoids reading
        // them through a cast pointer.
        std::memcpy(&record, g.Seat(0).FrontMove(), sizeof(record));
        CHECK(record.kind == kMoveBid);
        CHECK(record.bid == c.queued);
        // Empties the queue for the next case, which again expects exactly one move.
        g.Seat(0).PopMove();
    }
}

TEST_CASE("What tricks and cards are worth, and where a deal ends")
{
    for (std::uint32_t contract : kContracts) {
        CAPTURE(contract);
        Table t(0);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestFunny::PileList(), &answers);
        driver.SetCheck(Rules());
        TestFunny& g = *t;
        // Gives every contract a seed of its own between 301 and 364: contract 64 plays with seed
        // 364, contract 4096 leaves 22 and plays with 322.
        g.StartOnlineGame(300 + contract % 97, true);
        REQUIRE(g.STATUS == kStateBidding);
        // Queued for the dealer before the first tick, so the contract under test is played rather
        // than one chosen by the seat. In a new game the force is 2 and all contracts are free, so
        // every one of them is allowed.
        g.SubmitBid(g.DEALER, contract, false);
        REQUIRE_MESSAGE(driver.RunUntil([](CardGame& game) { return game.GetState() == kStateHandOver; }, 2000),
                        driver.Report());
        const std::vector<std::int32_t>& v = g.trickValues;
        std::int32_t sum = 0;
        for (std::int32_t x : v)
            sum += x;
        const std::int32_t max = FunnyGame::MaxPoints(contract);
        // Compares two separate records: the change in the four scores over the deal, and the
        // trick values noted as each trick closed.
        CHECK(g.dealScores.back() == sum);
        if (contract & kFunnyPositive) {
            CHECK(v == std::vector<std::int32_t>(13, 10));
        } else if (contract & (kFunnyNoTricks1 | kFunnyNoTricks2)) {
            CHECK(v == std::vector<std::int32_t>(13, -5));
        } else if (contract & (kFunnyNoLastTrick1 | kFunnyNoLastTrick2)) {
            // Twelve tricks worth nothing and a thirteenth at -50; this deal can't end early, as
            // its points lie in the last trick.
            std::vector<std::int32_t> want(12, 0);
            want.push_back(-50);
            CHECK(v == want);
        } else {
            // All the contract's points are taken, and the deal ends with
            // the trick that took the last of them.
            CHECK(sum == -max);
            REQUIRE_FALSE(v.empty());
            CHECK(v.back() < 0);
            // Takes the last trick off the sum to get the total before it, which must fall short
            // of the maximum. Otherwise the deal went on a trick too long.
            CHECK(sum - v.back() > -max);
            // With all the points taken, no card left in a hand may still cost anything, and each
            // hand is short by one card for every trick closed.
            for (unsigned seat = 0; seat < 4; ++seat) {
                for (const HandEntry& entry : g.Seat(seat).Entries())
                    CHECK(FunnyGame::CardPoints(contract, entry.card->rank, entry.card->suit) == 0);
                CHECK(g.Seat(seat).Count() == 13 - v.size());
            }
            if (contract == kFunnyNoKingOfHearts)
                CHECK(std::count(v.begin(), v.end(), 0) == static_cast<std::ptrdiff_t>(v.size()) - 1);
        }
        // The next deal is dealt afresh, whatever was left in the hands.
        REQUIRE_MESSAGE(driver.RunUntil([](CardGame& game) { return game.GetState() == kStateBidding; }, 200),
                        driver.Report());
        CHECK(g.GAME == 2);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(g.Seat(seat).Count() == 13);
        // The contract just played is no longer free, and none is set until the next dealer names
        // his.
        CHECK((g.BIDSALLOWED & contract) == 0);
        CHECK(g.CURBID == 0);
    }
}

TEST_CASE("The computer dealer's contract")
{
    using Hand = std::vector<std::pair<std::uint32_t, char>>;
    // Six spades, strength 24.
    const Hand strongSpades = {{14, 's'}, {13, 's'}, {12, 's'}, {11, 's'}, {10, 's'}, {9, 's'}, {14, 'h'},
                               {13, 'h'}, {14, 'd'}, {13, 'd'}, {2, 'c'},  {3, 'c'},  {4, 'c'}};
    // Nothing above a five, three hearts.
    const Hand weak = {{2, 'c'}, {3, 'c'}, {4, 'c'}, {5, 'c'}, {2, 'd'}, {3, 'd'}, {4, 'd'},
                       {5, 'd'}, {2, 'h'}, {3, 'h'}, {4, 'h'}, {2, 's'}, {3, 's'}};
    // Strength 10 with the king of hearts, two cards at least in every suit.
    const Hand kingOfHearts = {{13, 'h'}, {2, 'h'}, {3, 'h'}, {14, 'c'}, {4, 'c'}, {5, 'c'}, {6, 'c'},
                               {12, 'd'}, {2, 'd'}, {3, 'd'}, {4, 's'},  {5, 's'}, {11, 's'}};
    // A hand and the rule state around it, with the contract the computer must name. An `expected`
    // of 0 means that nothing may be named.
    struct Case {
        const char* name;
        const Hand* hand;
        std::uint32_t allowed;
        std::int32_t force;
        std::uint32_t chosen;
        std::uint32_t expected;
    };
    // The same hand gives different answers as the state changes. In the sixth case 0x1B takes
    // away Clubs, Diamonds, Spades and No Trump (1 + 2 + 8 + 16), so Hearts is the only positive
    // contract left in spite of the six spades.
    const Case cases[] = {
        {"six spades and strength above 15: Spades", &strongSpades, kFunnyAll, 2, 0, kFunnySpades},
        {"a weak hand: No Tricks", &weak, kFunnyAll, 2, 0, kFunnyNoTricks1},
        {"a weak hand, the first No Tricks gone: the second", &weak, kFunnyAll & ~kFunnyNoTricks1, 1, kFunnyNoTricks1,
         kFunnyNoTricks2},
        {"a weak hand, No Tricks and No Hearts gone: few kings and aces", &weak,
         kFunnyAll & ~(kFunnyNoTricks1 | kFunnyNoTricks2 | kFunnyNoHearts), -3, 0x1F | kFunnyNoTricks1,
         kFunnyNoKingsJacks},
        {"the positive contract due with every suit used: No Trump", &strongSpades,
         kFunnyAll & ~(0xF | kFunnyNoTricks1 | kFunnyNoLastTrick1), 0, kFunnyNoTricks1 | kFunnyNoLastTrick1, kFunnyNoTrump},
        {"the positive contract due, No Trump used: the suit left", &strongSpades,
         kFunnyAll & ~(0x1B | kFunnyNoTricks1 | kFunnyNoLastTrick1), 0, kFunnyNoTricks1 | kFunnyNoLastTrick1, kFunnyHearts},
        {"the positive contract already named: six spades take a penalty", &strongSpades, kFunnyAll & ~kFunnyClubs, -2,
         0x1F, kFunnyNoLastTrick1},
        {"only the king of hearts left, held: drawn among the penalties left", &kingOfHearts,
         kFunnyNoTrump | kFunnyNoKingOfHearts, -3, 0x1F | kFunnyNoQueens, kFunnyNoKingOfHearts},
        {"a damaged game with no penalty left for a seat that may name only one", &kingOfHearts, kFunnyNoTrump, -2, 0x1F,
         0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        TestFunny g;
        // Seat 2 has to be the dealer, and the deal has to come first: GiveHand moves the cards it
        // dealt, and the fields set below would be overwritten by a later start.
        g.StartOnlineGame(SeedDealing(2, 70), true);
        GiveHand(g, 2, *c.hand);
        g.BIDSALLOWED = c.allowed;
        g.FORCE[2] = c.force;
        g.PLAYERBIDS[2] = c.chosen;
        // Asks for the choice only. ComputerBid then makes it again and queues it, so a count of 1
        // also shows that this call queued nothing.
        CHECK(g.ComputerContract(2) == c.expected);
        // What it queues is what the rules allow, and nothing when nothing is.
        g.ComputerBid(2);
        CHECK(g.Seat(2).MoveCount() == (c.expected ? 1u : 0u));
    }
}

TEST_CASE("Whole games: twelve deals, one positive contract each, the scores adding up to 0")
{
    struct Case {
        unsigned seed;
        unsigned position;
        bool dialog;
    };
    // The user sits in three different seats. Only the first game goes through the dialog.
    const Case cases[] = {{2601, 0, true}, {2602, 1, false}, {2603, 3, false}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        PlayWholeGame(c.seed, c.position, c.dialog);
    }
}

TEST_CASE("The same seed plays the same game")
{
    // Each run has a table and scratch folder of its own, so the second can take nothing over from
    // the first.
    const GameResult a = PlayWholeGame(2604, 0, false);
    const GameResult b = PlayWholeGame(2604, 0, false);
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.contracts == b.contracts);
    CHECK(a.scores == b.scores);
    // A different seed must give a different game; otherwise the equal results above would prove
    // nothing.
    const GameResult other = PlayWholeGame(2605, 0, false);
    CHECK(other.played != a.played);
}

TEST_CASE("A game saved at a tick the seed chooses, or while the dealer chooses, ends as the straight one")
{
    struct Case {
        const char* name;
        unsigned seed;
        bool inBidding;
    };
    const Case cases[] = {{"a tick chosen by the seed", 2701, false}, {"another", 2702, false}, {"the dealer choosing", 2703, true}};
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        // Two games with the same seed are stepped together. One is saved, replaced and restored;
        // the other plays straight on as the measure.
        Table saved;
        Table straight;
        GameDriver savedDriver(*saved, TestFunny::PileList(), &answers);
        GameDriver straightDriver(*straight, TestFunny::PileList(), &answers);
        savedDriver.SetCheck(Rules());
        straightDriver.SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // Lies between 400 and 3399. Seed 2701 gives 2701 * 7919 = 21389219, which leaves 2219, so
        // the save comes at tick 2619 or soon after.
        const int saveTick = 400 + static_cast<int>(c.seed * 7919u % 3000u);
        // The first kind of stop waits for the third deal or later with a dealer other than the
        // user. The second waits for a card on the table, so that the save falls in the middle of
        // a trick.
        auto stop = [&](TestFunny& g, int tick) {
            if (c.inBidding)
                return g.GAME >= 3 && g.STATUS == kStateBidding && g.TURN != 0;
            return tick >= saveTick && g.STATUS == kStatePlaying && g.tracker.playedCount > 0;
        };
        for (int tick = 0; !stop(*saved, tick); ++tick) {
            REQUIRE(tick < kGameTicks);
            REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
            REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
        }
        REQUIRE(saved->IsGameInProgress());
        const std::string before = savedDriver.Snapshot();
        // Both games must stand at the same point before the save, or a difference at the end
        // would say nothing about the restore.
        REQUIRE(before == straightDriver.Snapshot());
        const std::uint32_t contract = saved->CURBID;
        // Copied now because Renew destroys this game, and the order in which the contracts were
        // named is not in the saved file.
        const std::vector<std::uint32_t> contractsBefore = saved->contracts;
        REQUIRE(saved->SaveGame());
        REQUIRE(GetFileAttributesW((saved.folder / L"Funny GameSave.xml").c_str()) != INVALID_FILE_ATTRIBUTES);

        Renew(saved);
        TestFunny& resumed = *saved.game;
        GameDriver resumedDriver(resumed, TestFunny::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        // Clears the dialogs noted so far, so that the empty list below speaks for the restore
        // alone.
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        REQUIRE(resumed.IsGameInProgress());
        CHECK(resumedDriver.Snapshot() == before);
        CHECK(resumed.CURBID == contract);
        // The contract's name is back in the status bar.
        CHECK(saved.table.Pane(2) == (c.inBidding ? std::wstring() : resumed.ContractName(contract)));
        if (!c.inBidding)
            CHECK_FALSE(saved.table.Pane(2).empty());
        // The restored game did not see the earlier deals, but Rules needs the full list: together
        // with the contracts still free it must make thirteen, and its last entry must be the
        // current one.
        resumed.contracts = contractsBefore;
        // A restore continues a deal, so it is counted here by hand. A count other than 0 also
        // makes AdoptRestored leave the list of contracts as it is.
        resumed.handsStarted = 1;
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // Gives both games the same random numbers from here on, so the later deals must match
        // card for card, whatever the save holds about the generator.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        const std::size_t playedBefore = straight->played.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        // The straight game's list goes back to its first card, while the restored one's begins at
        // the restore, so only the tail is compared.
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        CHECK(resumed.contracts == straight->contracts);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("A restore refuses what the rules cannot reach")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t;
    GameDriver driver(*t, TestFunny::PileList(), &answers);
    t->StartOnlineGame(2801, true);
    // Waits for the fourth deal with two cards on the table and at least two tricks taken. The
    // contract, the free contracts and the points then all have values that a changed line can
    // contradict.
    REQUIRE(driver.RunUntil(
        [&](CardGame&) { return t->GAME == 4 && t->tracker.playedCount == 2 && t->taken->Count() >= 8; }, kGameTicks));
    const std::wstring good = SavedText(*t);
    // The first case changes nothing and must load; without it, a loader that refused everything
    // would pass. The others each break one rule: 8191, for instance, sets all thirteen bits,
    // though contracts have been named by the fourth deal.
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
        std::wstring after;
    };
    // Each change replaces the first line that starts with `from` after
    // `after` (a hand has a FORCE of its own; the deck's card is not read).
    const Case cases[] = {
        {"the saved text itself", L"", L"", L""},
        {"two contracts at once", L"<CURBID", L"<CURBID>3</CURBID>", L""},
        {"no contract while the cards are played", L"<CURBID", L"<CURBID>0</CURBID>", L""},
        {"every contract still free in the fourth deal", L"<BIDSALLOWED", L"<BIDSALLOWED>8191</BIDSALLOWED>", L""},
        {"a force no choice leads to", L"<FORCE>", L"<FORCE>5</FORCE>", L"<CURRENT>"},
        {"a seat with two positive contracts' worth", L"<PLAYERBIDS", L"<PLAYERBIDS>4294967295</PLAYERBIDS>", L""},
        {"more points taken than the deal holds", L"<CURRENTPOINTS", L"<CURRENTPOINTS>999</CURRENTPOINTS>", L""},
        {"the deal's points not the contract's", L"<MAXPONITS", L"<MAXPONITS>7</MAXPONITS>", L""},
        {"the trick worth what its cards are not", L"<TRICKPOINTS", L"<TRICKPOINTS>-999</TRICKPOINTS>", L""},
        {"a card costing what the contract does not say", L"<POINTS", L"<POINTS>-7</POINTS>", L"<PLAYER>"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = good;
        if (!c.from.empty()) {
            // The line break in front makes `from` match only at the start of a line. `after`
            // moves the start of the search past an earlier line with the same beginning.
            const std::size_t at = text.find(L"\n" + c.from, c.after.empty() ? 0 : text.find(c.after));
            REQUIRE(at != std::wstring::npos);
            // Replaces the text from just after the line break up to the next one, so both breaks
            // stay and the rest of the file keeps its lines.
            text.replace(at + 1, text.find(L"\r\n", at + 1) - at - 1, c.to);
        }
        // A fresh game for each text, so that a refused load cannot affect the next case.
        TestFunny g;
        const bool ok = LoadText(g, text);
        CHECK(ok == c.from.empty());
    }
}

TEST_CASE("Contracts queued here or received: allowed ones applied, refused ones dropped here and out of step when received")
{
    // `allowed` decides which half of the checks runs. The wording of `name` matters too, as the
    // setup below looks for phrases in it.
    struct Case {
        const char* name;
        bool online;
        bool received; // from the remote person in seat 1; else the user's own, seat 0
        std::uint32_t bid;
        bool allowed;
    };
    const Case cases[] = {
        {"offline, the user's two contracts at once", false, false, 0x3, false},
        {"offline, the user's none", false, false, 0, false},
        {"offline, the user's No Hearts", false, false, kFunnyNoHearts, true},
        {"online, the user's contract already played (sent already)", true, false, kFunnyNoQueens, false},
        {"online, a bit past the thirteen received", true, true, 0x2000, false},
        {"online, a second positive contract received", true, true, kFunnyHearts, false},
        {"online, a penalty received from a seat at force 0", true, true, kFunnyNoKingOfHearts, false},
        {"online, the second No Tricks received while the first is free", true, true, kFunnyNoTricks2, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        Table t;
        FakeConnection link;
        if (c.online) {
            t->SetConnection(&link);
            t->SetPlayer(1, L"Remote", false);
        }
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        TestFunny& g = *t;
        // The seat under test must be the dealer, or the contract would come out of turn and be
        // refused for another reason.
        g.StartOnlineGame(SeedDealing(seat, 90), true);
        REQUIRE(g.STATUS == kStateBidding);
        REQUIRE(g.TURN == seat);
        // What the seat has named in the deals before, as the case needs.
        g.BIDSALLOWED = kFunnyAll & ~kFunnyNoQueens;
        if (std::string(c.name).find("second positive") != std::string::npos) {
            // The seat has had its positive contract, so Hearts must be refused although its bit
            // is still free.
            g.PLAYERBIDS[1] = 0x1F;
            g.FORCE[1] = -2;
        } else if (std::string(c.name).find("force 0") != std::string::npos) {
            // Two penalties named bring the force to 0, so a third is refused although No King of
            // Hearts is still free.
            g.PLAYERBIDS[1] = kFunnyNoHearts | kFunnyNoLastTrick1;
            g.FORCE[1] = 0;
        }
        // Starting the game may have sent frames already, so only the difference is checked.
        const std::size_t sent = link.Sent().size();
        const MoveRecord record = BidRecord(seat, c.bid);
        if (c.received) {
            // The record goes in as raw bytes through the message handler, the way a frame from
            // the other side arrives.
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            // The user's contract is sent when it is queued, before the rules are applied to it; a
            // refused one therefore counts as sent too.
            g.SubmitBid(0, c.bid, true);
            CHECK(link.Sent().size() == sent + (c.online ? 1 : 0));
        }
        answers.Forget();
        answers.TopUp();
        // With no delay pending and the game not busy, the single tick below is enough to take the
        // queued contract.
        g.DELAY = 0;
        g.busy = false;
        g.Tick();
        if (c.allowed) {
            CHECK(g.STATUS == kStatePlaying);
            CHECK(g.CURBID == c.bid);
            // The seat after the dealer leads to the first trick; from seat 3 the count would go
            // round to 0.
            CHECK(g.TURN == (seat + 1) % 4);
            CHECK(g.Seat(seat).MoveCount() == 0);
            CHECK(t.table.Pane(2) == g.ContractName(c.bid));
            continue;
        }
        // A refused contract must leave the queue whichever way it came, or it would be tried
        // again on the next tick.
        CHECK(g.Seat(seat).MoveCount() == 0);
        CHECK(g.CURBID == 0);
        if (c.received) {
            // A refused contract from the other side means that the two games differ, so the next
            // tick ends this one with a message. The user's own mistake costs nothing.
            g.Tick();
            CHECK(g.STATUS == kStateIdle);
            CHECK(answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
        } else {
            // Dropped; the dealer is asked again.
            CHECK(g.STATUS == kStateBidding);
            CHECK(g.TURN == seat);
        }
    }
}

TEST_CASE("Twins: two people and two computer players at one table stay in lockstep to the end")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table host(0);
    Table guest(1);
    // The two sides sort the hands differently, so equal play at the end shows that the order of a
    // hand does not influence the game.
    host->SetSortOrder(2);
    guest->SetSortOrder(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    // Each side marks the other person's seat as remote; seats 2 and 3 are left to the computer on
    // both sides.
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    GameDriver a(*host, TestFunny::PileList(), &answers);
    GameDriver b(*guest, TestFunny::PileList(), &answers);
    a.SetCheck(Rules());
    b.SetCheck(Rules());
    // Tells each driver which seat is played by the other one, so that it leaves those moves to
    // arrive over the link.
    a.SetMirroredSeats({1});
    b.SetMirroredSeats({0});
    TwinDriver twin(a, hostLink, b, guestLink);
    // Both sides start from the same seed; each deals for itself and the hands must come out
    // alike.
    host->StartOnlineGame(2901, true);
    guest->StartOnlineGame(2901, false);
    const bool done = twin.RunUntil(
        [](CardGame& h, CardGame& g) {
            // Waits for both games. One side may finish some ticks earlier, while its last moves
            // are still on their way to the other.
            return static_cast<TestFunny&>(h).gamesEnded == 1 && static_cast<TestFunny&>(g).gamesEnded == 1 &&
                   h.GetState() == kStateIdle && g.GetState() == kStateIdle;
        },
        2 * kGameTicks);
    REQUIRE_MESSAGE(done, twin.Report());
    CHECK(host->played == guest->played);
    CHECK(host->contracts == guest->contracts);
    for (unsigned seat = 0; seat < 4; ++seat)
        CHECK(host->Seat(seat).score == guest->Seat(seat).score);
    // Each person's contracts went to the other side as records.
    auto bids = [](const FakeConnection& link) {
        // Counts the contracts among all frames sent. The size is compared before the copy, so a
        // move of another length is skipped rather than read past its end.
        return std::count_if(link.Sent().begin(), link.Sent().end(), [](const FakeConnection::Frame& f) {
            MoveRecord record{};
            if (f.header.type != kMsgMove || f.payload.size() != sizeof(record))
                return false;
            std::memcpy(&record, f.payload.data(), sizeof(record));
            return record.kind == kMoveBid;
        });
    };
    // Each seat deals three times in twelve deals, so three records a side also shows that the
    // computer players' contracts are not sent: each side works them out for itself.
    CHECK(bids(hostLink) == 3);
    CHECK(bids(guestLink) == 3);
}
