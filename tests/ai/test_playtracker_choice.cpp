// The computer players' card choice: the hand evaluation's marks and
// estimate, the choosers' picks, and the exact number of draws each makes
// from the game's generator (online tables depend on it).
#include <doctest/doctest.h>

#include "framework/PlayTracker.h"
#include "lib/LwRandom.h"
#include "support/TrickTable.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Each test sets up a card-play position, has the tracker mark the hand, calls a chooser and
// compares the result with a table: marks, estimate, card picked or count of random numbers used.
// Prepare turns a Scene into a position on a TrickTable and ends by evaluating the hand, so the
// chooser that Choose then calls works from fresh marks. The generator is seeded by the test and
// shared with the chooser; DrawsSince reads from it afterwards and must come last. The final test
// runs whole hands through the same steps and demands the same cards from the same seed.
constexpr std::uint32_t C = 0, D = 1, H = 2, S = 3, NT = 4;

// The marks as letters, in this order: q sequence, W sure winner, B second
// best, R ruff, 1 2 3 gaps, G guard, S safe suit.
std::string Marks(const Card* card)
{
    // Letters are appended in table order, whatever the values of the bits, so expected strings
    // must be spelled in that order: "BS" can match, "SB" cannot. A tag bit that has no row here
    // leaves no trace in the string, so a test about stray bits has to look at the tag itself.
    static const struct {
        std::uint32_t mark;
        char letter;
    } letters[] = {{PlayTracker::MarkSequence, 'q'}, {PlayTracker::MarkSureWinner, 'W'},
                   {PlayTracker::MarkSecondBest, 'B'}, {PlayTracker::MarkRuff, 'R'},
                   {PlayTracker::MarkOneGap, '1'}, {PlayTracker::MarkTwoGaps, '2'},
                   {PlayTracker::MarkLongGap, '3'}, {PlayTracker::MarkGuard, 'G'},
                   {PlayTracker::MarkSafeSuit, 'S'}};
    std::string text;
    for (const auto& l : letters) {
        if (card->tag & l.mark)
            text += l.letter;
    }
    return text;
}

// How many numbers `used` has drawn since it was seeded with `seed`: its next
// number is looked up in the sequence of a generator seeded alike. Every
// draw takes one word, whatever its range.
int DrawsSince(LwRandom& used, std::uint32_t seed)
{
    // Measuring uses up one number of the generator under test, so it stands one draw further on
    // afterwards. Both generators are asked with the same range, which makes the two results
    // comparable.
    const std::uint32_t next = used.Next(0);
    LwRandom reference;
    reference.Seed(seed);
    // The loop index is the answer: a match at once means nothing was drawn, and after two draws
    // the third reference number matches, at k = 2. Beyond 63 draws the result is -1, which no row
    // expects.
    for (int k = 0; k < 64; ++k) {
        if (reference.Next(0) == next)
            return k;
    }
    return -1;
}

// A hand in play: the tricks before it (each closed), the current trick,
// the points some cards are worth, and the hand of the seat to play next
// (seat 0 leads every trick).
struct Scene {
    std::uint32_t trump = NT;
    // Give no bar after the last trick: it would close one more trick in which nobody played.
    const char* before = ""; // tricks separated by '|'
    const char* trick = "";
    const char* hand = "";
    const char* points = ""; // "QH=-13 ..."
    std::uint32_t badRank = 15;
    std::uint32_t badSuit = NT;
};

// Works in a fixed order: trump, bad rank and suit, points, earlier tricks, current trick, hand,
// evaluation. The hand must come after the current trick because its seat is read from the count
// of cards played, and the evaluation comes last because it judges the hand against all that was
// played before. The returned hand belongs to the table, which must outlive it.
Hand& Prepare(TrickTable& table, const Scene& scene)
{
    table.StartHand(scene.trump);
    table.tracker.badRank = scene.badRank;
    table.tracker.badSuit = scene.badSuit;
    for (const std::string& entry : SplitNames(scene.points)) {
        const std::size_t eq = entry.find('=');
        // Without this stop, a missing sign would make eq + 1 wrap round to 0, and the card's name
        // itself would go to the number conversion, which throws.
        REQUIRE(eq != std::string::npos);
        table.SetPoints(entry.substr(0, eq), std::stoi(entry.substr(eq + 1)));
    }
    std::string before = scene.before;
    // For "a|b" the first round plays "a" and moves from to 2; the second finds no bar, takes the
    // size 3 as the end, plays "b" and moves from to 4, past the end. The test for an empty text
    // is needed because 0 <= 0 would otherwise close a trick that never took place.
    for (std::size_t from = 0; !before.empty() && from <= before.size();) {
        const std::size_t bar = std::min(before.find('|', from), before.size());
        table.PlayAll(before.substr(from, bar - from));
        table.tracker.EndTrick();
        from = bar + 1;
    }
    table.PlayAll(scene.trick);
    // With "0:5H 1:7H" on the table two cards are played, so the hand goes to seat 2. This works
    // because the scenes number their players from seat 0, the leader.
    Hand& hand = table.Give(table.tracker.playedCount, scene.hand);
    table.tracker.EvaluateHand(hand, 0);
    return hand;
}

// Names a chooser together with its flag, so that a table row can hold it as plain data. The two
// Flag values stand for the same methods as their neighbours, called with true instead of false.
enum class Call {
    Low,
    Duck,
    Safe,
    Position,
    PositionFlag,
    Lead,
    Shed,
    LowLead,
    DuckCard,
    WinEarly,
    WinSecondLast,
    WinLastHigh,
    WinCheap,
    WinCheapFlag,
    WinLast,
};

// The order matters for the first six: the whole-hand test picks among them with a remainder of 6,
// and calls them both to lead and to follow. The list is kept by hand, so a new Call left out here
// would escape the test that counts one scan for each chooser.
const Call kEveryCall[] = {Call::Low,          Call::Duck,          Call::Safe,     Call::Position,
                           Call::PositionFlag, Call::Lead,          Call::Shed,     Call::LowLead,
                           Call::DuckCard,     Call::WinEarly,      Call::WinSecondLast, Call::WinLastHigh,
                           Call::WinCheap,     Call::WinCheapFlag,  Call::WinLast};

// The suit reaches the chooser for Lead only; for the other calls it is ignored. Its default, no
// trump, stands for no preferred suit.
Card* Choose(const PlayTracker& t, Call call, const BaseHand& hand, LwRandom& random,
             std::uint32_t suit = NT)
{
    switch (call) {
    case Call::Low:
        return t.ChooseCardLow(hand, random);
    case Call::Duck:
        return t.ChooseCardDuck(hand, random);
    case Call::Safe:
        return t.ChooseCardSafe(hand, random);
    case Call::Position:
        return t.ChooseCardByPosition(hand, random, false);
    case Call::PositionFlag:
        return t.ChooseCardByPosition(hand, random, true);
    case Call::Lead:
        return t.ChooseCard(random, hand, suit);
    case Call::Shed:
        return t.ChooseShedCard(hand, random);
    case Call::LowLead:
        return t.ChooseLowLead(hand, random);
    case Call::DuckCard:
        return t.ChooseDuckCard(hand, random);
    case Call::WinEarly:
        return t.ChooseWinEarly(hand, random);
    case Call::WinSecondLast:
        return t.ChooseWinSecondLast(hand, random);
    case Call::WinLastHigh:
        return t.ChooseWinLastHigh(hand, random);
    case Call::WinCheap:
        return t.ChooseWinCheap(hand, random, false);
    case Call::WinCheapFlag:
        return t.ChooseWinCheap(hand, random, true);
    case Call::WinLast:
        return t.ChooseWinLast(hand, random);
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    // Leaving out a default case lets a compiler warn when a new enumerator has no branch.
    return nullptr;
}

// A seed whose first draw below `count` is `start`: the scan then begins at
// that card.
std::uint32_t SeedStartingAt(std::uint32_t count, std::uint32_t start)
{
    // The probe is new for each seed, so its first draw is what a chooser gets from a generator
    // freshly seeded alike. The result holds only if the chooser's first draw is the one for the
    // scan's start and uses the same count.
    for (std::uint32_t seed = 1; seed < 10000; ++seed) {
        LwRandom probe;
        probe.Seed(seed);
        if (probe.Next(count) == start)
            return seed;
    }
    // FAIL ends the test case by throwing, so the return after it only satisfies the compiler.
    FAIL("no seed");
    return 0;
}

// Eleven spades, from the deuce to the queen, fall in these three tricks, and seat 3 ends with a
// diamond. A hand given the ace and king afterwards holds all the spades still out: 11 + 2 = 13.
const char* const kAllSpadesButAK = "0:2S 1:3S 2:4S 3:5S|0:6S 1:7S 2:8S 3:9S|0:TS 1:JS 2:QS 3:2D";
// Three spades are gone and seat 3 has answered a spade lead with a diamond. The same hand is
// judged with and without this trick in the marks test: its deuce of spades changes from S to R.
const char* const kSpadesNotSafe = "0:4S 1:5S 2:6S 3:2D";

} // namespace

TEST_CASE("The hand evaluation's marks and estimate")
{
    struct Row {
        const char* what;
        Scene scene;
        std::int32_t estimate;
        // Cards that are not named go unchecked, so a row passes even if one of them carries an
        // unexpected mark.
        const char* marks; // "card=letters ...", for the cards that matter
        bool controlTrump;
        std::uint32_t longSuit;
    };
    // The estimates are whole numbers made from parts: two kings at half a trick each give 1,
    // while a sum of 4.83 gives 4.
    const Row rows[] = {
        {"trump ace, king, queen: three sure winners", {S, "", "", "AS KS QS"}, 3, "AS=WS KS=WS QS=WS", false, S},
        {"side ace, king, queen, jack: three rounds count", {S, "", "", "AH KH QH JH"}, 3,
         "AH=WS KH=WS QH=WS JH=qS", false, H},
        {"kings under aces held elsewhere: second best, gap mark lost, half a trick each", {NT, "", "", "KH KD"},
         1, "KH=BS KD=BS", false, D},
        {"a guarded king keeps its gap mark", {NT, "", "", "KH 3H"}, 0, "KH=B1S 3H=GS", false, H},
        {"fractions are cut off (4.83)", {S, "", "", "AS KS QS JS KH QD"}, 4, "KH=BS QD=S", false, S},
        {"no trump: long-suit bonus with two stopped suits", {NT, "", "", "AS KS QS JS TS 9S AH AD"}, 7,
         "JS=qS TS=qS 9S=qS AD=WS", false, S},
        {"no trump: one stopped suit gives no bonus", {NT, "", "", "AS KS QS JS TS 9S AH 2D"}, 4, "2D=S", false,
         S},
        {"trump control gives the long-suit bonus", {S, "", "", "AS KS QS JS TS 9S AH AD"}, 10, "9S=WS", true, S},
        {"at the hand start trumps are safe and none ruffs", {S, "", "", "AS 2S 3C 4C 5D 6D 7H 8H"}, 1,
         "AS=WS 2S=S 3C=qS", false, C},
        {"once trumps are not safe the lowest trump ruffs", {S, kSpadesNotSafe, "", "AS 2S 3C 4C 5D 6D 7H 8H"}, 2,
         "AS=W 2S=R", false, S},
    };
    // A new table for each row keeps tags, points and played cards of one row from reaching the
    // next.
    for (const Row& row : rows) {
        CAPTURE(row.what);
        TrickTable table(4);
        Hand& hand = Prepare(table, row.scene);
        CHECK(hand.trickEstimate == row.estimate);
        CHECK(hand.controlTrump == row.controlTrump);
        CHECK(hand.longSuit == row.longSuit);
        for (const std::string& entry : SplitNames(row.marks)) {
            const std::size_t eq = entry.find('=');
            CAPTURE(entry);
            // The card is looked up at the seat to play next, the same one Prepare gave the hand
            // to; no card has been played in between, so the count still names that seat.
            CHECK(Marks(table.Held(table.tracker.playedCount, entry.substr(0, eq))) == entry.substr(eq + 1));
        }
    }

    // doctest runs the test case again from the top for each subcase, so the rows above are
    // checked in both passes and each subcase starts with a table of its own.
    SUBCASE("every evaluation starts from clean tags")
    {
        TrickTable table(4);
        Hand& hand = Prepare(table, {S, "", "", "AS KS QS"});
        for (const HandEntry& entry : hand.Entries())
            entry.card->tag |= 0x4000;
        // If the evaluation only added bits to the tags, the stray 0x4000 would survive it. The
        // expected "WS" shows in the same step that the real marks are set again.
        table.tracker.EvaluateHand(hand, 0);
        CHECK(Marks(hand.CardAt(0)) == "WS");
        CHECK((hand.CardAt(0)->tag & 0x4000) == 0);
    }
    SUBCASE("stopped suits")
    {
        TrickTable table(4);
        Hand& hand = Prepare(table, {NT, "", "", "AS 2D KH 3H"});
        // The count fits spades, stopped by the ace, and hearts, where the 3 guards the king; the
        // lone deuce of diamonds stops nothing. Passing hearts instead of no trump brings the
        // count down from two to one.
        CHECK(table.tracker.CountStoppedSuits(hand, NT) == 2);
        CHECK(table.tracker.CountStoppedSuits(hand, H) == 1);
    }
}

TEST_CASE("Two packs: identical cards take neighbouring slots")
{
    struct Row {
        const char* what;
        const char* hand;
        std::int32_t estimate;
        // Compared by position and not by name, because two cards of the same rank and suit cannot
        // be told apart by "KS".
        std::vector<std::string> marks; // in hand order
    };
    // In the second row the ace counts one trick and each king half a trick, since an ace not in
    // this hand still beats them: 1 + 0.5 + 0.5 = 2.
    const Row rows[] = {
        {"both aces are sure winners, and the king after them", "AS AS KS", 3, {"WS", "WS", "WS"}},
        {"one ace out: both kings are second best", "AS KS KS", 2, {"WS", "BS", "BS"}},
        {"the lowest pair runs off the end of the grid", "7S 7S", 0, {"S", "S"}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        TrickTable table(2, 2, 7); // two packs of 32: sixteen cards a suit
        Hand& hand = Prepare(table, {NT, "", "", row.hand});
        CHECK(hand.trickEstimate == row.estimate);
        // The sizes must agree before the loop indexes the hand with the row's positions.
        REQUIRE(hand.Count() == row.marks.size());
        for (std::size_t i = 0; i < row.marks.size(); ++i)
            CHECK(Marks(hand.CardAt(i)) == row.marks[i]);
    }

    SUBCASE("an equal card cannot take the trick, so the last seat ducks")
    {
        TrickTable table(2, 2, 7);
        // Seat 0 led the king of spades and this hand holds the other one. With two seats it plays
        // last, and spades must be followed, so the choice lies between the king and the 8. If an
        // equal card counted as a winner, the king could be spent for nothing.
        Hand& hand = Prepare(table, {NT, "", "0:KS", "KS 8S 9H"});
        LwRandom random;
        random.Seed(5);
        CHECK_FALSE(table.tracker.CanBeatWinner(hand));
        CHECK(CardName(table.tracker.ChooseCardByPosition(hand, random, true)) == "8S");
    }
}

TEST_CASE("Which card each chooser picks")
{
    struct Row {
        const char* what;
        Scene scene;
        Call call;
        const char* expected; // any of these
    };
    // Several rows keep the position and change only the call, which isolates the chooser's rule.
    // Against 5H, 9H and TH both the king and the queen win: WinLast gives the queen, WinLastHigh
    // the king.
    const Row rows[] = {
        {"last seat, equal winners: the lower", {NT, "", "0:5H 1:9H 2:TH", "KH QH 2C"}, Call::WinLast, "QH"},
        {"last seat, equal winners, high: the higher", {NT, "", "0:5H 1:9H 2:TH", "KH QH 2C"}, Call::WinLastHigh,
         "KH"},
        {"by position, last seat", {NT, "", "0:5H 1:9H 2:TH", "KH QH 2C"}, Call::PositionFlag, "QH"},
        {"low, last seat forced to win: the higher", {NT, "", "0:5H 1:9H 2:TH", "KH QH 2C"}, Call::Low, "KH"},
        {"last seat: the winner worth more",
         {NT, "", "0:5H 1:9H 2:TH", "KH QH", "KH=-3"}, Call::WinLast, "QH"},
        {"cannot beat: duck the lowest", {S, "", "0:5H 1:2S", "9D 7C 3C"}, Call::PositionFlag, "3C"},
        {"duck: a non-trump before an equally low trump", {S, "", "0:5H 1:KS", "2S 3C"}, Call::PositionFlag, "3C"},
        {"duck: fewest points first", {NT, "", "0:KH", "QH 2H", "QH=-13"}, Call::Duck, "QH"},
        {"duck: then the lowest", {NT, "", "0:KH", "QH 2H"}, Call::Duck, "2H"},
        {"shed: a losing card, fewest points", {NT, "", "0:KH", "AH QH 2H", "QH=-13"}, Call::Low, "QH"},
        {"shed: equal points, the higher", {NT, "", "0:KH", "QH 2H"}, Call::Low, "QH"},
        {"lead low", {NT, "", "", "AS 9D 2C"}, Call::Low, "2C"},
        {"lead low from a safe suit", {S, "0:4H 1:5H 2:6H 3:2C", "", "2H 9D"}, Call::Low, "9D"},
        {"lead a bad card another seat must take", {NT, "", "", "AS 3S 2C", "3S=-5"}, Call::Low, "3S"},
        {"second seat wins cheaply", {NT, "", "0:5H", "KH 9H 2C"}, Call::Position, "9H"},
        {"second seat wins cheaply, flag", {NT, "", "0:5H", "KH 9H 2C"}, Call::PositionFlag, "9H"},
        {"second-last seat with the flag: the second best", {NT, "", "0:5H 1:7H", "KH 9H 2C"}, Call::PositionFlag,
         "KH"},
        {"second-last seat without the flag: cheaply", {NT, "", "0:5H 1:7H", "KH 9H 2C"}, Call::Position, "9H"},
        {"safe: win high from an early seat", {NT, "", "0:5H", "KH 9H"}, Call::Safe, "KH"},
        {"safe: only a penalty card would win, so lose", {NT, "", "0:5H", "KH 2H", "KH=-13"}, Call::Safe, "2H"},
        {"lead the longest side suit when every trump is ours", {S, kAllSpadesButAK, "", "AS KS 7H 8H 3C"},
         Call::PositionFlag, "7H"},
        {"lead trumps when holding more than the others can",
         {S, "", "", "AS KS QS JS TS 9S 2H 3D"}, Call::Lead, "AS KS QS JS TS 9S"},
        {"lead the suit the others hold fewest of", {NT, "", "", "5D 2C 3C"}, Call::Lead, "2C"},
        {"a bad suit is led with a card another seat must take", {NT, "", "", "2H 3H 9C", "", 15, H}, Call::Lead,
         "2H"},
        {"a bad suit is avoided otherwise", {NT, "", "", "2H 9C", "", 15, H}, Call::Lead, "9C"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        const std::vector<std::string> allowed = SplitNames(row.expected);
        // The seed decides where the scan of the hand starts. Eight seeds try different starts,
        // and the pick must stay within the row's list for each; a row with one card demands that
        // the start has no effect.
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            CAPTURE(seed);
            TrickTable table(4);
            Hand& hand = Prepare(table, row.scene);
            LwRandom random;
            random.Seed(seed);
            Card* card = Choose(table.tracker, row.call, hand, random);
            REQUIRE(card);
            // Tested apart from the name, so that a pick which breaks the rules of following suit
            // fails by itself.
            CHECK(table.tracker.IsLegalPlay(card, hand));
            const std::string name = CardName(card);
            CAPTURE(name);
            CHECK(std::find(allowed.begin(), allowed.end(), name) != allowed.end());
        }
    }
}

TEST_CASE("A preferred suit still yields to the first card met when no rule prefers the suit")
{
    // Clubs preferred, but a sure spade met first is never replaced by a
    // card that is no sure winner.
    const Scene scene{NT, "", "", "AS KS 5D 2C 3C"};
    struct Row {
        std::uint32_t start;
        const char* expected;
    };
    // Start counts places in the hand: 0 meets the ace and 1 the king, and each stays. At 2 the 5
    // of diamonds comes first but gives way to a club, and at 4 the 3 of clubs gives way to the
    // deuce.
    for (const Row& row : {Row{0, "AS"}, Row{1, "KS"}, Row{2, "2C"}, Row{3, "2C"}, Row{4, "2C"}}) {
        CAPTURE(row.start);
        TrickTable table(4);
        Hand& hand = Prepare(table, scene);
        LwRandom random;
        // The 5 is the number of cards in the hand and must follow any change to the scene,
        // because the range of the draw helps decide which card a seed starts at.
        random.Seed(SeedStartingAt(5, row.start));
        CHECK(CardName(table.tracker.ChooseCard(random, hand, C)) == row.expected);
    }
}

TEST_CASE("Each call draws exactly as many numbers as it scans and chooses")
{
    struct Row {
        const char* what;
        Scene scene;
        Call call;
        std::uint32_t suit;
        int draws;
    };
    // One scan costs one draw, and each random choice of a suit costs one more. With nothing but
    // the last two trumps both suit draws are made before the scan, hence 3.
    const Row rows[] = {
        {"by position, following", {NT, "", "0:5H", "KH 9H 2C"}, Call::PositionFlag, NT, 1},
        {"by position, cannot beat: the duck's one scan", {S, "", "0:5H 1:2S", "9D 7C 3C"}, Call::PositionFlag, NT,
         1},
        {"low, following", {NT, "", "0:KH", "QH 2H"}, Call::Low, NT, 1},
        {"low, leading", {NT, "", "", "AS 9D 2C"}, Call::Low, NT, 1},
        {"duck, following", {NT, "", "0:KH", "QH 2H"}, Call::Duck, NT, 1},
        {"safe, following", {NT, "", "0:5H", "KH 2H", "KH=-13"}, Call::Safe, NT, 1},
        {"lead without a trump", {NT, "", "", "AS 9D 2C"}, Call::Lead, NT, 1},
        {"lead with a preferred suit", {NT, "", "", "AS 9D 2C"}, Call::Lead, D, 1},
        {"lead holding every trump: a suit draw, then the scan", {S, kAllSpadesButAK, "", "AS KS 7H 8H 3C"},
         Call::Lead, NT, 2},
        {"lead with a ruffing trump: a suit draw, then the scan",
         {S, kSpadesNotSafe, "", "AS 2S KH QH 9H 3C 4C 5D"}, Call::Lead, NT, 2},
        {"lead holding nothing but every trump: both suit draws", {S, kAllSpadesButAK, "", "AS KS"}, Call::Lead, NT,
         3},
        {"lead with six trumps: no suit draw", {S, "", "", "AS KS QS JS TS 9S 2H 3D"}, Call::Lead, NT, 1},
        {"bad suit led with the low lead's card", {NT, "", "", "2H 9C", "", 15, H}, Call::Lead, H, 1},
        {"bad suit refused: the low lead's scan, then the lead's", {NT, "", "", "AH 9C", "", 15, H}, Call::Lead, H, 2},
        {"an empty hand draws nothing", {NT, "", "0:5H", ""}, Call::PositionFlag, NT, 0},
        {"an empty hand draws nothing when leading", {S, "", "", ""}, Call::Lead, NT, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        TrickTable table(4);
        Hand& hand = Prepare(table, row.scene);
        const std::uint32_t seed = 77;
        LwRandom random;
        random.Seed(seed);
        // The card is ignored here: only the use of the generator counts, and the rows with an
        // empty hand have no card to return.
        Choose(table.tracker, row.call, hand, random, row.suit);
        CHECK(DrawsSince(random, seed) == row.draws);
    }

    SUBCASE("every inner chooser scans once; an empty hand not at all")
    {
        for (Call call : kEveryCall) {
            CAPTURE(static_cast<int>(call));
            for (const char* cards : {"KH 9H 2C", ""}) {
                TrickTable table(4);
                Hand& hand = Prepare(table, {NT, "", "0:5H", cards});
                LwRandom random;
                random.Seed(3);
                Card* card = Choose(table.tracker, call, hand, random);
                // *cards is the first character, zero for the empty hand, which must give no card
                // and leave the generator untouched.
                CHECK((card != nullptr) == (*cards != 0));
                CHECK(DrawsSince(random, 3) == (*cards ? 1 : 0));
            }
        }
    }
}

TEST_CASE("Whole hands of computer play are legal and the same on every client")
{
    // Every seat chooses by some chooser; two tables dealt and played from
    // the same seed must make the same choices, card for card.
    auto playHand = [](std::uint32_t seed, std::uint32_t seats, std::uint32_t packs, std::uint32_t lowRank,
                       std::uint32_t perSeat) {
        TrickTable table(seats, packs, lowRank);
        LwRandom random;
        random.Seed(seed);
        // The options are derived from the seed, so twelve seeds mix them: trumpFirstOption is off
        // for 3, 6, 9 and 12, the waiting suit is hearts for 1, 5 and 9, and the remainder of 5
        // runs through the four suits and no trump.
        table.tracker.trumpFirstOption = seed % 3 != 0;
        table.tracker.waitingSuitOption = seed % 4 == 1 ? H : NT;
        table.StartHand(seed % 5);
        if (seed % 2)
            table.tracker.badRank = 11;
        // The deal and all later choices share one generator. A chooser that draws one number too
        // many therefore shifts the choices after it, which is how clients would drift apart.
        table.DealRandom(random, perSeat);
        for (Card* card : table.AllCards())
            card->points = card->suit == H ? -1 : 0;
        // Ids are kept instead of pointers because the table, and its cards with it, is gone when
        // the two runs are compared.
        std::vector<std::uint32_t> played;
        std::uint32_t leader = 0;
        for (std::uint32_t trick = 0; trick < perSeat; ++trick) {
            for (std::uint32_t i = 0; i < seats; ++i) {
                const std::uint32_t seat = (leader + i) % seats;
                Hand& hand = table.HandOf(seat);
                // Repeated before each choice, since the marks depend on the cards played so far
                // and the last play has changed them.
                table.tracker.EvaluateHand(hand, 0);
                // With seed 1 and four seats the first trick uses entries 1 to 4 and the second 5,
                // 0, 1 and 2, so each place in the trick meets different choosers.
                const Call call = kEveryCall[(trick * seats + i + seed) % 6];
                Card* card = Choose(table.tracker, call, hand, random);
                REQUIRE(card);
                // The chooser must return the very object held in this hand, not merely a card
                // with the same face.
                REQUIRE(hand.FindCardById(card->id) == card);
                REQUIRE(table.tracker.IsLegalPlay(card, hand));
                played.push_back(card->id);
                // Legality is judged before this line, while the card is still in the hand and not
                // yet part of the trick.
                table.tracker.RecordPlay(card, seat);
                hand.RemoveCard(card);
            }
            // The winner is read while the trick is still open, before EndTrick closes it.
            leader = table.tracker.winnerSeat;
            table.tracker.EndTrick();
        }
        for (std::uint32_t seat = 0; seat < seats; ++seat)
            CHECK(table.HandOf(seat).Count() == 0);
        return played;
    };
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        CAPTURE(seed);
        // Four hands of 13 use up the whole pack. The two-pack run below deals only 16 of 64
        // cards, so there many cards stay unseen by both players.
        const std::vector<std::uint32_t> first = playHand(seed, 4, 1, 2, 13);
        CHECK(first == playHand(seed, 4, 1, 2, 13));
        const std::vector<std::uint32_t> twoPacks = playHand(seed, 2, 2, 7, 8);
        CHECK(twoPacks == playHand(seed, 2, 2, 7, 8));
    }
}
