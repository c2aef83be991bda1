// Knaves: the deal and the turned-up card (no trumps under a jack), what a
// trick scores with its jacks, the jacks' flags, the computer player's
// shedding of a jack, whole seeded games on the game harness with the rules
// checked after every tick (17 tricks and 7 points a deal, 7 plus the jack's
// cost under a turned-up jack), the same game from the same seed, a game
// saved and resumed, the KNAVES element and damaged saves, and two people
// and a computer player at one online table.
#include <doctest/doctest.h>

#include "SavedGames.h"
#include "TrickGames.h"
#include "lib/LwApp.h"
#include "support/SavedGames.h"
#include "support/TrickTable.h"
#include "support/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace TrickGamesTest;

namespace {

// An upper bound, not a length: a whole game is 8 deals of 51 cards, 408 in all, so a run that
// stalls fails at this tick instead of hanging.
constexpr int kGameTicks = 16000;

// The downcast holds because the drivers that use this predicate are built on a TestKnaves table.
// Asking for the idle state as well as the count makes the run go on until the table has come to
// rest after the game.
bool Finished(CardGame& game)
{
    return static_cast<TestKnaves&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// What a deal under this turned-up card gives out: 17 for the tricks, less
// the jacks that are played.
std::int64_t DealPoints(const Card& turned)
{
    // KnavesWorth is negative for a jack and 0 for other cards, so the subtraction adds the cost
    // back. With the jack of hearts (-4) turned up, the hands hold jacks worth -6 and the deal
    // gives 17 - 6 = 11, which is 7 + 4.
    return 7 - KnavesWorth(turned);
}

// What two runs of one seed are compared by: the driver's trace, the cards played, and the final
// score by seat.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 3> scores{};
};

// Plays eight deals from the seed with the user at the given position, checking the rules as it
// goes, and returns what a second run can be compared with. A null policy leaves the driver's own
// way of playing the local seat in place.
GameResult PlayWholeGame(unsigned seed, unsigned position, GameDriver::LocalPolicy policy = nullptr,
                         bool singleClick = false)
{
    Table<TestKnaves> t(position);
    t->SetSingleClickPlay(singleClick);
    AutoAnswer answers;
    // The end condition wants exactly one finished game, so the question at the end has to be
    // answered without starting another.
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestKnaves::PileList(), &answers);
    // Set before the game starts, so that the first deal is checked too.
    driver.SetCheck(KnavesRules());
    if (policy)
        driver.SetLocalPolicy(policy);
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);

    // A CHECK, not a REQUIRE: if the run falls short, the counts below are still reported and help
    // to show where it stopped.
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    CHECK(t->handsStarted == 8);
    CHECK(t->tricksClosed == 8 * 17);
    // The local seat plays one card a trick, so its moves equal the tricks, 8 * 17 = 136.
    CHECK(driver.LocalMoves() == 8 * 17);
    CHECK(t.table.Pane(0) == L"This game is finished");
    // These two must stop the test on failure, because the loop below indexes both lists up to 7.
    REQUIRE(t->deals.size() == 8);
    REQUIRE(t->turnedUp.size() == 8);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        CHECK(t->deals[i].tricks == 17);
        // The turned-up card differs from deal to deal, so the expected sum is worked out afresh:
        // 7 in a deal with trumps, 8 to 11 under a jack.
        CHECK(t->deals[i].points == DealPoints(*t->turnedUp[i]));
        total += t->deals[i].points;
    }
    // Ties the scores on the seats to the deals recorded on the way, so points lost or counted
    // twice between deals would show.
    CHECK(t->TotalScore() == total);

    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 3; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// Finds a card in a seat's hand by its two-letter name, rank then suit. Gives null when the seat
// does not hold it, which Play turns into a test failure.
Card* Held(TestKnaves& g, unsigned seat, const std::string& name)
{
    // The two question marks shift the string so that a character's place is its rank: '2' is at
    // 2, 'J' at 11, 'A' at 14. The suit string works the same way from 0, so "JH" is rank 11, suit
    // 2.
    const std::uint32_t rank = static_cast<std::uint32_t>(std::string("??23456789TJQKA").find(name[0]));
    const std::uint32_t suit = static_cast<std::uint32_t>(std::string("CDHS").find(name[1]));
    for (const HandEntry& entry : g.Seat(seat).Entries()) {
        if (entry.card->rank == rank && entry.card->suit == suit)
            return entry.card;
    }
    return nullptr;
}

// A seed whose first deal turns up a jack, or does not, and none of the
// cards a test wants to give.
unsigned SeedTurningUp(bool jack, unsigned from = 1, const std::vector<std::string>& wanted = {})
{
    // Tries 400 seeds from the given start, so tests that pass different starts work on different
    // deals.
    for (unsigned seed = from; seed < from + 400; ++seed) {
        // A game without a table around it is enough, since the turned-up card can be read as soon
        // as StartOnlineGame returns.
        TestKnaves probe;
        probe.SetComputerDelay(0);
        probe.StartOnlineGame(seed, true);
        const Card* turned = probe.trumpHand->FirstCard();
        // The turned-up card is in nobody's hand, so a seed that turns up a wanted card is passed
        // over: that card could not be held by a seat.
        if ((turned->rank == 11) == jack &&
            std::find(wanted.begin(), wanted.end(), CardName(turned)) == wanted.end())
            return seed;
    }
    // FAIL leaves the test by throwing; the return after it is there for the compiler.
    FAIL("no such seed");
    return 0;
}

// Plays cards as a tick applies them (the record kept, the card played),
// the hands given not being the deal's.
void Play(TestKnaves& g, unsigned seat, Card* card)
{
    // A null card means that Held did not find it in the hand, so the test stops here before the
    // card is used. The turn check likewise catches a test that plays its seats out of order.
    REQUIRE(card);
    REQUIRE(g.TURN == seat);
    g.SubmitPlay(seat, card, false);
    g.PlayCard(seat, card);
}

} // namespace

TEST_CASE("The registry entry, the names and the rules page")
{
    const std::wstring page = CheckRegistryEntry<Knaves>({L"Knaves", 11, 11100, L"Knaves", 3, false, 8, 17});
    CHECK(page.find(L"without trumps") != std::wstring::npos);
}

TEST_CASE("A deal: seventeen cards each, the card left over turned up, no trumps under a jack")
{
    for (bool jack : {false, true}) {
        CAPTURE(jack);
        const unsigned seed = SeedTurningUp(jack);
        // The user's seat follows from the seed, so the deal is not tied to one fixed position.
        Table<TestKnaves> t(seed % 3);
        t->StartOnlineGame(seed, true);
        REQUIRE(t->STATUS == kStatePlaying);
        CHECK(t->TURN == (t->DEALER + 1) % 3);
        // Three hands of 17 are 51 cards, and the turned-up one is the 52nd.
        CHECK(t->GetDeck()->Count() == 0);
        REQUIRE(t->trumpHand->Count() == 1);
        const Card* turned = t->trumpHand->FirstCard();
        CHECK(turned->isUp);
        CHECK(t->tracker.trumpSuit == (jack ? kSuitNone : turned->suit));
        // Jacks are what costs points here, and no suit is costly as a whole.
        CHECK(t->tracker.badRank == 11);
        CHECK(t->tracker.badSuit == kSuitNone);
        std::int32_t jacks = 0;
        for (unsigned seat = 0; seat < 3; ++seat) {
            CHECK(t->Seat(seat).Count() == 17);
            CHECK(t->Seat(seat).FindCardById(turned->id) == nullptr);
            CHECK(t->Seat(seat).ShowsTricks());
            for (const HandEntry& entry : t->Seat(seat).Entries()) {
                // The cost is carried by the card itself, so it is checked on the cards as dealt,
                // with the sum over the three hands taken on the way.
                CHECK(entry.card->points == KnavesWorth(*entry.card));
                jacks += entry.card->points;
            }
        }
        // The jacks in the hands cost 10 less the turned-up one.
        CHECK(jacks == -10 - KnavesWorth(*turned));
        // Five flags, one more than there are suits. All of them start raised, also the one for
        // the suit of a turned-up jack.
        for (std::uint32_t suit = 0; suit < 5; ++suit)
            CHECK(t->IsJackOut(suit));
        CHECK(t.table.Pane(0) == L"Deal 1 of 8");
        CHECK(t->Seat(t->POSITION).visible);
        CHECK(t->trumpHand->visible);
    }
}

TEST_CASE("A trick scores one point for its winner less its jacks, and a played jack clears its suit")
{
    // Cards in play order from the leader, trumps spades.
    struct Case {
        // The points are 1 for the trick plus the worth of its jacks: clubs -1, spades -2,
        // diamonds -3, hearts -4. So JD, JH, JS gives 1 - 3 - 4 - 2 = -8, and the spade wins as
        // the one trump.
        const char* name;
        std::vector<std::string> cards;
        unsigned winner; // places after the leader
        std::int32_t points;
    };
    const Case cases[] = {
        {"no jack", {"5C", "KC", "9C"}, 1, 1},
        {"the jack of hearts", {"JH", "QH", "2H"}, 1, -3},
        {"the jacks of hearts and diamonds", {"AH", "JH", "JD"}, 0, -6},
        {"the jacks of hearts, diamonds and spades", {"JD", "JH", "JS"}, 2, -8},
        {"the jack of clubs thrown on a trump trick", {"4S", "JC", "7S"}, 2, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table<TestKnaves> t;
        t->StartOnlineGame(SeedTurningUp(false, 1, c.cards), true);
        // The deal may have turned up a card of another suit, so trumps are set by hand to make
        // the winners in the table hold.
        t->tracker.SetTrump(kSuitSpades);
        const unsigned leader = t->TURN;
        for (unsigned i = 0; i < 3; ++i)
            GiveCards(*t, (leader + i) % 3, {c.cards[i]});
        // Scores are compared as differences from here, so the test sees what this one trick adds.
        std::array<std::int32_t, 3> before{};
        for (unsigned seat = 0; seat < 3; ++seat)
            before[seat] = t->Seat(seat).score;
        std::set<std::uint32_t> jackSuits;
        for (unsigned i = 0; i < 3; ++i) {
            const unsigned seat = (leader + i) % 3;
            Card* card = Held(*t, seat, c.cards[i]);
            Play(*t, seat, card);
            if (card->rank == 11)
                jackSuits.insert(card->suit);
        }
        CHECK(t->STATUS == kStateTrickComplete);
        // Looked at before EndTrick: the flag falls when the jack is played, not when the trick is
        // gathered in.
        for (std::uint32_t suit = 0; suit < 4; ++suit)
            CHECK(t->IsJackOut(suit) == (jackSuits.count(suit) == 0));
        t->EndTrick();
        CHECK(t->faults.empty());
        const unsigned winner = (leader + c.winner) % 3;
        // The two losers must stay unchanged, also the one who played the jack; its cost goes to
        // the winner of the trick.
        for (unsigned seat = 0; seat < 3; ++seat)
            CHECK(t->Seat(seat).score - before[seat] == (seat == winner ? c.points : 0));
        CHECK(t->Seat(winner).tricks == 1);
        CHECK(t->Seat(winner).LabelText().find(L"(1)") != std::wstring::npos);
        // The sum for the trick has to be back at zero, or this trick's jacks would be charged
        // again in the next one.
        CHECK(t->trickPoints == 0);
        CHECK(t->TURN == winner);
    }
}

TEST_CASE("Under a turned-up jack the deal has no trumps, the jack's suit stays dangerous and gives 7 plus its cost")
{
    const unsigned seed = SeedTurningUp(true);
    Table<TestKnaves> t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestKnaves::PileList(), &answers);
    driver.SetCheck(KnavesRules());
    t->StartOnlineGame(seed, true);
    // Kept by reference for the whole deal; the last check compares its address with the card
    // still lying there.
    const Card& turned = *t->trumpHand->FirstCard();
    REQUIRE(turned.rank == 11);
    // The first deal played out: the tricks show that nothing is trumps.
    CHECK_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateHandOver; }, kGameTicks),
                  driver.Report());
    CHECK(t->tracker.trumpSuit == kSuitNone);
    CHECK(t->IsJackOut(turned.suit));
    // The other three jacks were in the hands and all 51 cards have been played, so their flags
    // are down. The turned-up jack is never played, so nothing lowers its flag.
    for (std::uint32_t suit = 0; suit < 4; ++suit)
        CHECK(t->IsJackOut(suit) == (suit == turned.suit));
    std::int64_t total = t->TotalScore();
    CHECK(total == 7 - KnavesWorth(turned));
    // Three cards for each of 17 tricks; the turned-up card does not go to the taken pile.
    CHECK(t->taken->Count() == 51);
    CHECK(t->trumpHand->FirstCard() == &turned); // never played
}

TEST_CASE("The computer player second to play sheds a jack that cannot win when its own choice is dangerous")
{
    // Clubs led by the king; the second seat's legal cards are given, every
    // other card of it a diamond or heart it cannot play. Trumps spades.
    struct Case {
        // The king of clubs is led. In the first case the ace would beat it, while the jack lies
        // under it and leaves its cost to another seat. In the second the seat has no club, so
        // either red jack can be thrown, and hearts cost 4 against 3 for diamonds.
        const char* name;
        std::vector<std::string> hand; // the second seat's cards that matter
        const char* expected;
    };
    const Case cases[] = {
        {"ace and jack of the led suit, both dangerous", {"AC", "JC"}, "JC"},
        {"void in clubs with high cards and two jacks: the costlier jack", {"AS", "KS", "QH", "JH", "JD", "AD"}, "JH"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The same position is tried with six random seeds, so the expected card must not depend
        // on a lucky draw.
        for (unsigned draw = 1; draw <= 6; ++draw) {
            CAPTURE(draw);
            Table<TestKnaves> t;
            std::vector<std::string> wanted = c.hand;
            wanted.push_back("KC");
            t->StartOnlineGame(SeedTurningUp(false, 50, wanted), true);
            t->tracker.SetTrump(kSuitSpades);
            const unsigned leader = t->TURN;
            const unsigned second = (leader + 1) % 3;
            GiveCards(*t, leader, {"KC"});
            GiveCards(*t, second, c.hand);
            // Every other club of the second seat goes to the third seat.
            const unsigned third = (leader + 2) % 3;
            std::vector<Card*> away;
            for (const HandEntry& entry : t->Seat(second).Entries()) {
                const bool wanted = std::find(c.hand.begin(), c.hand.end(),
                                              std::string(1, "??23456789TJQKA"[entry.card->rank]) +
                                                  "CDHS"[entry.card->suit]) != c.hand.end();
                // A club left in the hand would have to be played to the king and spoil the void
                // of the second case. Extra spades go as well, since as trumps they would add
                // winning cards the case does not name.
                if (!wanted && (entry.card->suit == kSuitClubs || entry.card->suit == kSuitSpades))
                    away.push_back(entry.card);
            }
            // The cards are moved after the walk, since taking them out during it would change the
            // list being walked. The hands end up uneven, which does no harm as one choice is all
            // that is asked for.
            for (Card* card : away) {
                t->Seat(second).RemoveCard(card);
                t->Seat(third).AddCard(card);
            }
            Play(*t, leader, Held(*t, leader, "KC"));
            // Seeded right before the choice, so draws used up by the deal do not matter.
            t->SeedRandom(draw);
            // Asks for the choice without playing it.
            Card* chosen = t->ChoosePlay(second);
            CHECK(CardName(chosen) == c.expected);
        }
    }
}

TEST_CASE("The computer player leads a suit whose jack is gone, and a safe card before a dangerous one")
{
    // The jack of clubs falls in the first trick (led by the seat that then
    // leads again); the leader's hand is then cut down to the cards given.
    struct Case {
        // In the first case the ace of clubs can no longer catch the jack of its suit, while the
        // high hearts still can. In the second the five of diamonds lies under the jack still out,
        // so that jack would beat it, whereas the aces and the king would capture theirs.
        const char* name;
        std::vector<std::string> hand;
        const char* expected;
    };
    const Case cases[] = {
        {"high hearts with their jack out, the ace of clubs without", {"AH", "KH", "QH", "AC"}, "AC"},
        {"the only card that cannot be made to take a jack", {"AH", "KH", "5D", "AD"}, "5D"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        for (unsigned draw = 1; draw <= 6; ++draw) {
            CAPTURE(draw);
            Table<TestKnaves> t;
            std::vector<std::string> wanted = c.hand;
            // The cards of the opening trick and the two red jacks must be in the hands as well,
            // so a seed that turns one of them up will not do.
            for (const char* card : {"JC", "2C", "3C", "JH", "JD"})
                wanted.push_back(card);
            t->StartOnlineGame(SeedTurningUp(false, 120, wanted), true);
            t->tracker.SetTrump(kSuitSpades);
            const unsigned leader = t->TURN;
            GiveCards(*t, leader, {"JC"});
            GiveCards(*t, (leader + 1) % 3, {"2C"});
            GiveCards(*t, (leader + 2) % 3, {"3C"});
            // The jack of clubs beats the two and the three, so its leader wins the trick and is
            // on lead again, now with the clubs flag down.
            Play(*t, leader, Held(*t, leader, "JC"));
            Play(*t, (leader + 1) % 3, Held(*t, (leader + 1) % 3, "2C"));
            Play(*t, (leader + 2) % 3, Held(*t, (leader + 2) % 3, "3C"));
            t->EndTrick();
            REQUIRE(t->TURN == leader);
            // These three conditions are what the cases rest on: clubs harmless, hearts and
            // diamonds not. If the setup missed them, the chosen card would prove nothing.
            REQUIRE_FALSE(t->IsJackOut(kSuitClubs));
            REQUIRE(t->IsJackOut(kSuitHearts));
            REQUIRE(t->IsJackOut(kSuitDiamonds));
            // The hearts' and diamonds' jacks stay out with another seat.
            GiveCards(*t, (leader + 1) % 3, {"JH", "JD"});
            GiveCards(*t, leader, c.hand);
            std::vector<Card*> away;
            for (const HandEntry& entry : t->Seat(leader).Entries()) {
                if (std::find(c.hand.begin(), c.hand.end(), CardName(entry.card)) == c.hand.end())
                    away.push_back(entry.card);
            }
            for (Card* card : away) {
                t->Seat(leader).RemoveCard(card);
                t->Seat((leader + 2) % 3).AddCard(card);
            }
            // Confirms that the cut left exactly the named cards, so the computer player has no
            // other card to choose from.
            REQUIRE(t->Seat(leader).Count() == c.hand.size());
            t->SeedRandom(draw);
            CHECK(CardName(t->ChoosePlay(leader)) == c.expected);
        }
    }
}

TEST_CASE("Whole games: 17 tricks a deal and 7 points, or 7 and the jack's cost under a turned-up jack")
{
    // The three games between them cover the three seats and the three ways of entering a card:
    // through the driver's default, by two clicks, and by a single click.
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        bool click;
        bool singleClick;
    };
    const Case cases[] = {
        {"seat 0, queued", 3, 0, false, false},
        {"seat 1, clicked twice", 2024, 1, true, false},
        {"seat 2, single clicks", 5150, 2, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        PlayWholeGame(c.seed, c.position, c.click ? ClickTheComputersCard<TestKnaves>() : nullptr, c.singleClick);
    }
}

TEST_CASE("The same seed plays the same game, whichever road the user's cards take")
{
    const GameResult first = PlayWholeGame(777, 1);
    const GameResult again = PlayWholeGame(777, 1);
    // More than 408 entries, which is one for each card of the game; this keeps two empty or
    // broken-off traces from passing as equal.
    CHECK(first.trace.size() > 8 * 17 * 3);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
    const GameResult clicked = PlayWholeGame(777, 1, ClickTheComputersCard<TestKnaves>());
    // Of the clicked game only the cards are compared, not the trace.
    CHECK(clicked.played == first.played);
    // Another seed must give other cards, or the comparisons above would hold for any seed.
    CHECK(PlayWholeGame(778, 1).played != first.played);
}

TEST_CASE("A game saved at a tick chosen by the seed ends as the uninterrupted game does")
{
    // The second number is the user's seat, so the saved and resumed game is tried from two sides
    // of the table.
    for (auto [seed, position] : {std::pair<unsigned, unsigned>{901, 0}, {1333, 2}}) {
        CAPTURE(seed);
        SaveAndResume<TestKnaves>(seed, position, &KnavesRules, L"KnavesSave.xml", kGameTicks);
    }
}

TEST_CASE("The KNAVES element read back, and saves the rules cannot reach refused")
{
    Table<TestKnaves> source(2);
    AutoAnswer answers;
    GameDriver driver(*source, TestKnaves::PileList(), &answers);
    source->StartOnlineGame(SeedTurningUp(false, 300), true);
    // A trick with a jack in it closed, two cards of the next on the table.
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            bool jack = false;
            for (std::uint32_t suit = 0; suit < 4; ++suit)
                jack = jack || !source->IsJackOut(suit);
            return jack && source->tracker.playedCount == 2;
        },
        kGameTicks));
    const std::wstring good = SavedText(*source);
    CHECK(good.rfind(L"<KNAVES>\r\n<CARDGAME>\r\n", 0) == 0);
    CHECK(good.find(L"</CURRENT>\r\n<DANGEROUS") != std::wstring::npos);
    CHECK(good.find(L"<TRUMP>\r\n<HAND>") != std::wstring::npos);
    // The 21 characters are the two closing tags with their line ends, 10 for TAKEN and 11 for
    // KNAVES. The case cut short below takes off just the last 11.
    CHECK(good.substr(good.size() - 21) == L"</TAKEN>\r\n</KNAVES>\r\n");

    std::uint32_t cleared = 0; // a suit whose jack has been played
    // The loop ends within the four suits, because the run above stopped only once one of their
    // flags was down.
    while (source->IsJackOut(cleared))
        ++cleared;
    std::uint32_t standing = 0; // one whose jack has not
    while (!source->IsJackOut(standing))
        ++standing;
    // The flags as written: one element per suit index.
    auto flags = [](const std::array<bool, 5>& up) {
        std::wstring text;
        for (bool flag : up)
            text += flag ? L"<DANGEROUS>1</DANGEROUS>\r\n" : L"<DANGEROUS/>\r\n";
        return text;
    };
    std::array<bool, 5> now{};
    for (std::uint32_t suit = 0; suit < 5; ++suit)
        now[suit] = source->IsJackOut(suit);
    // The damaged cases replace this whole block, so it has to stand in the file exactly as built
    // here, five elements in a row.
    REQUIRE(good.find(flags(now)) != std::wstring::npos);
    std::array<bool, 5> raised = now;
    // Each altered set differs from the true one in a single flag, so a refusal can be put down to
    // that flag disagreeing with the cards played.
    raised[cleared] = true;
    std::array<bool, 5> dropped = now;
    dropped[standing] = false;

    // The restores field tells whether the text is to be accepted; the good file is among the
    // cases to show that a refusal comes from the damage.
    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    const Case cases[] = {
        {"the good file", good, true},
        {"cut before the end of KNAVES", good.substr(0, good.size() - 11), false},
        {"six DANGEROUS elements", Replace(good, flags(now), flags(now) + L"<DANGEROUS>1</DANGEROUS>\r\n"),
         false},
        {"a played jack's suit still dangerous", Replace(good, flags(now), flags(raised)), false},
        {"a suit no longer dangerous with its jack out", Replace(good, flags(now), flags(dropped)), false},
        {"the trick's points off by one",
         Replace(good, NumberElement(L"TRICKPOINTS", source->trickPoints),
                      NumberElement(L"TRICKPOINTS", source->trickPoints - 1)),
         false},
        {"the turned-up card left out", Replace(good, L"<TRUMP>\r\n<HAND>", L"<TRUMP>\r\n<HANX>"), false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // Restored at seat 0 while the source sat at seat 2, so the details that match afterwards
        // come from the file and not from how the table was set up.
        Table<TestKnaves> t(0);
        RestoreSaved(t, answers, L"Knaves", c.text, c.restores);
        if (c.restores) {
            CHECK(Details(*t) == Details(*source));
            for (std::uint32_t suit = 0; suit < 5; ++suit)
                CHECK(t->IsJackOut(suit) == source->IsJackOut(suit));
        }
    }
}

TEST_CASE("Two people and a computer player at one online table, with other sort settings, stay in lockstep")
{
    struct Case {
        unsigned seed;
        unsigned hostSort, guestSort;
    };
    for (const Case& c : {Case{606, 0, 2}, Case{607, 2, 1}}) {
        unsigned seed = c.seed;
        // Moves on to a seed where the first card is not the guest's. The seed may therefore
        // differ from the one in the case, which is why it is captured after the loop.
        while (FirstToPlay<TestKnaves>(seed) == 1)
            ++seed;
        CAPTURE(seed);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table<TestKnaves> host(0);
        Table<TestKnaves> guest(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        // The two sides hold the same hands in different orders. A computer choice that leaned on
        // the order shown would differ between them and the played cards would part.
        host->SetSortOrder(c.hostSort);
        guest->SetSortOrder(c.guestSort);
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // Each table names the person at the other end, 1 for the host and 0 for the guest; seat 2
        // is left to the computer on both.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestKnaves::PileList(), &answers);
        GameDriver b(*guest, TestKnaves::PileList(), &answers);
        a.SetCheck(KnavesRules());
        b.SetCheck(KnavesRules());
        // The people choose without the generator; the computer seat's
        // cards are computed on both sides from their one shared order.
        for (GameDriver* driver : {&a, &b}) {
            driver->SetLocalPolicy(FirstLegalCard<TestKnaves>());
            driver->SetRemoteMirror(nullptr);
        }
        TwinDriver twin(a, hostLink, b, guestLink);
        // Both tables deal for themselves from the same seed.
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        auto done = [](CardGame& h, CardGame& g) {
            // Both must have finished and come to rest; one side alone could still have moves of
            // the other to take in.
            return static_cast<TestKnaves&>(h).gamesEnded == 1 && static_cast<TestKnaves&>(g).gamesEnded == 1 &&
                   h.GetState() == kStateIdle && g.GetState() == kStateIdle;
        };
        REQUIRE_MESSAGE(twin.RunUntil(done, 2 * kGameTicks), twin.Report());
        CHECK(host->played == guest->played);
        for (unsigned seat = 0; seat < 3; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        auto moves = [](const FakeConnection& link) {
            return std::count_if(link.Sent().begin(), link.Sent().end(),
                                 [](const FakeConnection::Frame& f) { return f.header.type == kMsgMove; });
        };
        // One move sent per trick, for the sender's own seat. If a side also sent the computer's
        // cards, its count would be 272 instead of 136.
        CHECK(moves(hostLink) == 8 * 17);
        CHECK(moves(guestLink) == 8 * 17);
    }
}

TEST_CASE("A received card against the follow-suit rule puts the table out of step; a legal one is played")
{
    for (bool revoke : {true, false}) {
        CAPTURE(revoke);
        // Held by pointer because each seed tried needs a fresh table, with a driver built on it.
        std::unique_ptr<Table<TestKnaves>> t;
        FakeConnection link;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        std::unique_ptr<GameDriver> driver;
        // True when seat 1 is to follow and has both kinds of card, at least one of the led suit
        // and at least one of another, so the wrong card and the legal one can both be picked. The
        // check for an empty trick comes before the lead card is read.
        auto canRevoke = [](TestKnaves& g) {
            if (g.STATUS != kStatePlaying || g.TURN != 1 || g.tracker.playedCount == 0)
                return false;
            const std::uint32_t led = g.tracker.leadCard->suit;
            return g.Seat(1).CountSuit(led) > 0 && g.Seat(1).CountSuit(led) < g.Seat(1).Count();
        };
        for (unsigned seed = 1; seed < 80; ++seed) {
            t = std::make_unique<Table<TestKnaves>>(0);
            (*t)->SetConnection(&link);
            (*t)->SetPlayer(1, L"Remote", false);
            driver = std::make_unique<GameDriver>(**t, TestKnaves::PileList(), &answers);
            (*t)->StartOnlineGame(seed, true);
            // Runs just until it is seat 1's turn. A deal in which that seat leads or has no
            // choice of suits is dropped and the next seed tried.
            if (driver->RunUntil([&](CardGame&) { return (*t)->TURN == 1; }, 100) && canRevoke(**t))
                break;
            t.reset();
        }
        // A seed that does not fit resets the table, so a null pointer here means that none of
        // them gave the position.
        REQUIRE(t);
        TestKnaves& g = **t;
        const std::uint32_t led = g.tracker.leadCard->suit;
        Card* card = nullptr;
        for (const HandEntry& entry : g.Seat(1).Entries()) {
            // With revoke set this picks a card outside the led suit, otherwise one of that suit.
            // The last match in the hand is the one kept.
            if ((entry.card->suit == led) != revoke)
                card = entry.card;
        }
        REQUIRE(card);
        // Cleared first, so that any field not set below goes out as zero.
        MoveRecord record{};
        record.cardId = card->id;
        record.faceUp = 1;
        record.seat = 1;
        record.kind = kMovePlay;
        std::vector<std::uint8_t> bytes(sizeof(record));
        std::memcpy(bytes.data(), &record, sizeof(record));
        // Earlier messages are dropped, so the count at the end covers what this one card brings
        // up.
        answers.Forget();
        answers.TopUp();
        DispatchFrame(g, kMsgMove, bytes);
        g.Tick();
        g.Tick();
        // A refused card stays in the hand, the table goes idle and one message appears. A legal
        // card leaves the hand, play goes on and nothing is said.
        CHECK((g.Seat(1).FindCardById(card->id) == card) == revoke);
        CHECK((g.STATUS == kStateIdle) == revoke);
        CHECK(answers.Texts().size() == (revoke ? 1u : 0u));
    }
}
