// German Whist: the deal and the stock with its shown trump card, the draws
// after each trick, the scoring of the last thirteen tricks, the option and
// its block, the computer player's choices, whole seeded games on the game
// harness with the rules checked after every tick, saved games in both
// phases, the restore's refusals, and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "GermanWhistTable.h"
#include "framework/Deck.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRandom.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/TrickTable.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace GermanWhistTest;

namespace {

// The tick budget given to RunUntil for a whole game, so that a stalled game fails its case
// instead of running on. The twin case allows twice as many.
constexpr int kGameTicks = 20000;

// The idle state alone is not enough: a game that falls out of step goes idle too, as the revoke
// cases below show, so the count of ended games has to be 1 as well. The cast requires the driven
// game to be a TestGermanWhist.
bool Finished(CardGame& game)
{
    return static_cast<TestGermanWhist&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// What two runs of one seed are compared by. Runs with queued cards must agree in all three
// fields. A clicked run is held only to the played cards and the scores, because its trace is not
// compared.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 2> scores{};
};

// One whole game from a seed, the user at `position`, his cards chosen by
// `policy` (null: the computer's choice queued).
GameResult PlayWholeGame(unsigned seed, unsigned position, bool showTop, GameDriver::LocalPolicy policy = nullptr,
                         bool singleClick = false)
{
    Table t(position, showTop);
    t->SetSingleClickPlay(singleClick);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestGermanWhist::PileList(), &answers);
    driver.SetCheck(Rules());
    // Leaving the call out is not the same as passing nullptr. The revoke cases pass nullptr so
    // that the driver leaves the user's card to the test, while a null policy here has to keep the
    // driver's default, which queues the computer's choice.
    if (policy)
        driver.SetLocalPolicy(policy);
    // Checked before the deal, while the piles are still untouched: the pile list must reach the
    // whole deck, or a card lost during the game could go unnoticed by the driver.
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);

    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    CHECK(t->handsStarted == 8);
    // Eight deals of 26 tricks make 208. The user plays one card to a trick, so the driver's count
    // of his moves has to come to the same 208.
    CHECK(t->tricksClosed == 8 * 26);
    CHECK(driver.LocalMoves() == 8 * 26);
    CHECK(t->GAME == 0);
    CHECK(t.table.Pane(0) == L"This game is finished");
    // Each deal gave exactly one seat 1 to 13 points.
    REQUIRE(t->dealGains.size() == 8);
    // Thirteen counted tricks cannot be shared evenly, so the difference runs from 1 (7 to 6) to
    // 13 (13 to 0) and is never 0. The sum of the gains must equal both scores together, which
    // would expose points given outside the recorded deals.
    std::int32_t total = 0;
    for (std::int32_t gain : t->dealGains) {
        CHECK(gain >= 1);
        CHECK(gain <= 13);
        total += gain;
    }
    CHECK(t->Seat(0).score + t->Seat(1).score == total);

    // The table and the driver end with this function, so the results are copied out for the
    // caller.
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 2; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// Every card of the game by its short name, and where it lies now.
std::map<std::string, Card*> CardsByName(TestGermanWhist& g)
{
    std::map<std::string, Card*> cards;
    // StoredCard walks the deck's own store and not the cards now lying in the stock, so dealt,
    // played and taken cards are found as well. Arrange relies on this to gather all 52 from
    // wherever the deal left them.
    for (std::size_t i = 0; i < g.Stock().StoredCount(); ++i) {
        Card* card = const_cast<Card*>(g.Stock().StoredCard(i));
        cards[CardName(card)] = card;
    }
    return cards;
}

// Looks through the stock, both hands, both table places and the taken pile, and returns null when
// the card lies in none of them. The comparison with the card itself rejects another card object
// that merely has the same id.
BaseHand* Holder(TestGermanWhist& g, const Card* card)
{
    std::vector<BaseHand*> places = {&g.Stock(), &g.Seat(0), &g.Seat(1), g.tableHands[0].get(),
                                     g.tableHands[1].get(), g.taken.get()};
    for (BaseHand* place : places) {
        if (place->FindCardById(card->id) == card)
            return place;
    }
    return nullptr;
}

// A table of our own making, as a deal could leave it: the seats' hands
// and the stock as named (the stock bottom first), every other card taken,
// `trump` the trump suit. The tracker counts the named cards as unplayed.
void Arrange(TestGermanWhist& g, const std::string& seat0, const std::string& seat1, const std::string& stock,
             std::uint32_t trump)
{
    std::map<std::string, Card*> cards = CardsByName(g);
    // Every card is first taken out of its place and turned face down, with its raised mark
    // cleared. Nothing of the real deal is left over, and no card can end up in two places.
    for (auto& [name, card] : cards) {
        if (BaseHand* holder = Holder(g, card))
            holder->RemoveCard(card);
        card->isUp = false;
        card->raised = false;
    }
    // A placed card is erased from the map, so a name that is misspelt or used twice makes
    // cards.at throw instead of giving a wrong table. What is still in the map afterwards is
    // exactly the set of unnamed cards that goes to the taken pile.
    auto place = [&](const std::string& names, BaseHand& hand) {
        for (const std::string& name : SplitNames(names)) {
            Card* card = cards.at(name);
            hand.AddCard(card);
            cards.erase(name);
        }
    };
    place(seat0, g.Seat(0));
    place(seat1, g.Seat(1));
    place(stock, g.Stock());
    for (auto& [name, card] : cards)
        g.taken->AddCard(card);
    // Uses the user's seat as it stands at this moment. A case that changes POSITION later keeps
    // the faces set here.
    g.Seat(g.POSITION).TurnAllFaceUp();
    // Only the bottom card is turned up, and an empty stock has none. A case played with the shown
    // top card has to turn that one up itself after Arrange.
    if (g.Stock().Count() > 0)
        g.Stock().FirstCard()->isUp = true;
    // The trump suit is the caller's word and is not read from the bottom card: the helpers case
    // puts the four of clubs at the bottom and still plays spades as trumps. The tracker keeps its
    // own copy of the suit, so both have to be set.
    g.trumpSuit = trump;
    g.tracker.Reset();
    g.tracker.RecountUnplayed({&g.Seat(0), &g.Seat(1), &g.Stock()});
    g.tracker.SetTrump(trump);
}

// Everything a restored game must have back.
std::string Details(TestGermanWhist& g)
{
    // Builds one line of text, so that a mismatch shows both tables in full. The hands and the
    // stock are written in order, because their order must survive a save. The taken pile and the
    // cards on the table are sorted, so a restore may bring them back in another order. The random
    // generator's state is not part of it.
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " position " << g.POSITION << " trump " << g.trumpSuit << " duck " << g.duckSuit << " showtop "
        << g.IsShowTop() << " stock [" << OrderedIds(g.Stock()) << "] taken [" << SortedIds(*g.taken) << "]";
    for (unsigned seat = 0; seat < 2; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << OrderedIds(p) << "] table [" << SortedIds(*g.tableHands[seat]) << "] score "
            << p.score << " tricks " << p.tricks << " shows " << p.ShowsTricks() << " moves " << p.MoveCount();
    }
    // One letter for each stock card, bottom first. Right after a deal with the option on this
    // gives U, then 24 times d, then U.
    for (std::size_t i = 0; i < g.Stock().Count(); ++i)
        out << (g.Stock().CardAt(i)->isUp ? "U" : "d");
    out << " | trick " << g.tracker.playedCount << " winner " << g.tracker.winnerSeat;
    return out.str();
}

std::wstring OptionsFile(const Table& t)
{
    return t.folder.Path() + L"German WhistOptions.xml";
}

} // namespace

TEST_CASE("The registry entry, the names, the texts and the rules page")
{
    const std::wstring page = CheckRegistryEntry<GermanWhist>({L"German Whist", 9, 10900, L"GermanWhist", 2, false, 8, 13});
    LwAppWindows app(10901, 10900, 10902, nullptr);
    // The rules page must use the same words as string 10903, so a new wording in only one of the
    // two places fails here.
    CHECK(std::wstring(app.GetResString(10903)) == L"Show top card in deck");
    CHECK(page.find(L"Show top card in deck") != std::wstring::npos);
}

TEST_CASE("A deal: thirteen cards each, the stock's bottom card shows trumps, its top card only with the option")
{
    struct Case {
        unsigned position;
        bool showTop;
    };
    for (const Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}}) {
        CAPTURE(c.position);
        CAPTURE(c.showTop);
        Table t(c.position, c.showTop);
        // Each seat gets its own seed, 77 or 78. The option does not enter into the seed, so the
        // runs with and without the shown top card start from the same number.
        t->StartOnlineGame(77 + c.position, true);
        REQUIRE(t->STATUS == kStatePlaying);
        CHECK(t->GAME == 1);
        // The seat after the dealer leads. With two seats this is simply the one that did not
        // deal.
        CHECK(t->TURN == (t->DEALER + 1) % 2);
        Deck& stock = t->Stock();
        // 52 cards less two hands of 13 leave 26. That is an even number, so the two draws after
        // each trick empty the stock exactly after the thirteenth.
        REQUIRE(stock.Count() == 26);
        CHECK(stock.spacing == 1);
        CHECK(stock.gapAfterFirst);
        CHECK(stock.visible);
        for (std::size_t i = 0; i < 26; ++i) {
            // Index 0 is the bottom card, which shows trumps and is up in both settings. Index 25
            // is the top card and is up only with the option.
            const bool up = i == 0 || (i == 25 && c.showTop);
            CHECK(stock.CardAt(i)->isUp == up);
        }
        CHECK(t->trumpSuit == stock.FirstCard()->suit);
        CHECK(t->tracker.trumpSuit == t->trumpSuit);

        Player& user = t->Seat(c.position);
        Player& other = t->Seat(1 - c.position);
        CHECK(t->opponent == 1 - c.position);
        CHECK(user.Count() == 13);
        CHECK(other.Count() == 13);
        for (const HandEntry& entry : user.Entries())
            CHECK(entry.card->isUp);
        for (const HandEntry& entry : other.Entries())
            CHECK_FALSE(entry.card->isUp);
        CHECK(user.visible);
        CHECK(other.visible);
        // The other hand is checked twice over: its cards are face down, and the hand itself is
        // forced to draw backs. Only the user's hand takes clicks and lets a card be raised.
        CHECK(other.force == kForceBacks);
        CHECK((user.clickCallback != nullptr));
        CHECK((other.clickCallback == nullptr));
        CHECK(user.raiseMode == kRaiseOne);
        CHECK(other.raiseMode == kRaiseNone);
        // No label shows tricks before a trick counts.
        CHECK_FALSE(user.ShowsTricks());
        CHECK_FALSE(other.ShowsTricks());
        CHECK(t.table.Pane(0) == L"Deal 1 of 8");
        // The stock at the top left, the other seat's hand at the top, the user's at the bottom.
        CHECK(stock.GetWindowRect().left == 10);
        CHECK(other.GetWindowRect().top < user.GetWindowRect().top);
        CHECK(stock.GetWindowRect().right <= other.GetWindowRect().left);
    }
}

TEST_CASE("The first thirteen tricks draw from the stock, the trump card last, and count nothing")
{
    for (bool showTop : {false, true}) {
        CAPTURE(showTop);
        Table t(0, showTop);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestGermanWhist::PileList(), &answers);
        driver.SetCheck(Rules());
        t->StartOnlineGame(4100 + (showTop ? 1 : 0), true);
        // The pointer is taken now because the card leaves the stock with the last draw. It is
        // looked up again after the thirteenth trick to see who drew it.
        const Card* trumpCard = t->Stock().FirstCard();
        // Each trick of the first phase: the stock two cards shorter, the
        // new top card shown with the option.
        for (int trick = 1; trick <= 13; ++trick) {
            CAPTURE(trick);
            REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == trick; }, 500),
                            driver.Report());
            // Each trick takes two cards off the stock: 24 are left after the first trick, 2 after
            // the twelfth and none after the thirteenth. Both hands are back at 13 every time, the
            // last time included.
            CHECK(t->Stock().Count() == 26u - 2u * static_cast<unsigned>(trick));
            CHECK(t->Seat(0).Count() == 13);
            CHECK(t->Seat(1).Count() == 13);
            CHECK(t->Seat(0).tricks + t->Seat(1).tricks == 0);
            CHECK(t->Seat(0).LabelText().find(L" (") == std::wstring::npos);
            CHECK(t->Seat(1).LabelText().find(L" (") == std::wstring::npos);
            // The count is even after each trick, so this leaves out only the empty stock, which
            // has no top card to look at. With two cards left the top card is still a different
            // one from the trump card.
            if (t->Stock().Count() > 1)
                CHECK(t->Stock().PeekTopCard()->isUp == showTop);
        }
        // The trump card went to the loser of the thirteenth trick; the
        // trump suit stays.
        BaseHand* holder = Holder(*t, trumpCard);
        CHECK((holder == &t->Seat(0) || holder == &t->Seat(1)));
        // The user sits at seat 0 in this case. The trump card lay face up in the stock and must
        // be turned down when the other seat draws it, and stay up when the user does.
        CHECK(trumpCard->isUp == (holder == &t->Seat(0)));
        CHECK(t->tracker.trumpSuit == trumpCard->suit);
        // The first trick of the second phase counts and shows.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == 14; }, 500), driver.Report());
        // The winner is read from the counters themselves. If seat 0 does not have exactly one
        // trick, seat 1 is taken, and the two checks that follow then prove that one trick in all
        // was counted.
        const unsigned w = t->Seat(0).tricks == 1 ? 0 : 1;
        CHECK(t->Seat(w).tricks == 1);
        CHECK(t->Seat(1 - w).tricks == 0);
        CHECK(t->Seat(w).ShowsTricks());
        CHECK_FALSE(t->Seat(1 - w).ShowsTricks());
        CHECK(t->Seat(w).LabelText().find(L"(1)") != std::wstring::npos);
        // The winner of a trick leads the next one.
        CHECK(t->TURN == w);
    }
}

TEST_CASE("The last thirteen tricks score the difference to the seat with more of them")
{
    // The counted tricks before the last trick, its winner, and the scores.
    struct Case {
        // The two counts of a case add up to 12, and EndTrick adds the thirteenth trick for
        // lastWinner before it scores. In the first case 7 and 5 become 8 and 5, which gives seat
        // 0 the difference of 3. At 6 and 6 the last trick decides, and its winner gets 1 point.
        const char* name;
        unsigned position;
        std::uint32_t tricks0, tricks1;
        unsigned lastWinner;
        std::int32_t score0, score1;
    };
    const Case cases[] = {
        {"8 to 5 for the user", 0, 7, 5, 0, 3, 0},
        {"8 to 5 for the other seat", 0, 5, 7, 1, 0, 3},
        {"7 to 6", 0, 6, 6, 1, 0, 1},
        {"all thirteen", 0, 12, 0, 0, 13, 0},
        {"none of them", 0, 0, 12, 1, 0, 13},
        {"the user at seat 1, 8 to 5 for him", 1, 5, 7, 1, 0, 3},
        {"the user at seat 1, 8 to 5 against him", 1, 7, 5, 0, 3, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(c.position);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestGermanWhist::PileList(), &answers);
        t->StartOnlineGame(606, true);
        // The last trick of the deal on the table.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == 25 && t->STATUS ==
                                                                 kStateTrickComplete; },
                                        2000),
                        driver.Report());
        // The real counts and the real winner are overwritten, so the result depends on the
        // numbers of the case and not on the cards that seed 606 brought to the table. The scores
        // are set to zero because the expected values are those of this one deal.
        t->Seat(0).tricks = c.tricks0;
        t->Seat(1).tricks = c.tricks1;
        t->Seat(0).score = 0;
        t->Seat(1).score = 0;
        t->tracker.winnerSeat = c.lastWinner;
        // The qualified name calls GermanWhist's own EndTrick directly, without virtual dispatch
        // to the test class.
        t->GermanWhist::EndTrick();
        CHECK(t->Seat(0).score == c.score0);
        CHECK(t->Seat(1).score == c.score1);
        CHECK(t->STATUS == kStateHandOver);
        CHECK(t->DELAY == 50);
        CHECK(t.table.Pane(1) == L"This hand is over");
    }
}

TEST_CASE("Whole games: SHOWTOP off and on, the user at either seat, his cards queued or clicked")
{
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        bool showTop;
        bool click;
        bool singleClick;
    };
    const Case cases[] = {
        {"seat 0, queued", 1, 0, false, false, false},
        {"seat 1, queued, top card shown", 2024, 1, true, false, false},
        {"seat 0, clicked twice, top card shown", 77, 0, true, true, false},
        {"seat 1, single clicks", 5150, 1, false, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The result is dropped on purpose: PlayWholeGame makes all its checks itself, and the
        // rules run after every tick.
        PlayWholeGame(c.seed, c.position, c.showTop, c.click ? ClickTheComputersCard<TestGermanWhist>() : nullptr, c.singleClick);
    }
}

TEST_CASE("The same seed plays the same game, whichever road the user's cards take")
{
    const GameResult first = PlayWholeGame(4242, 0, false);
    const GameResult again = PlayWholeGame(4242, 0, false);
    // 8 deals of 26 tricks with two cards each are 416 plays. A trace must be longer than that, so
    // that the comparison below cannot pass on two traces that are empty or cut short.
    CHECK(first.trace.size() > 8 * 26 * 2);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
    // Clicking the same cards makes the same draws and the same game.
    const GameResult clicked = PlayWholeGame(4242, 0, false, ClickTheComputersCard<TestGermanWhist>());
    CHECK(clicked.played == first.played);
    CHECK(clicked.scores == first.scores);
}

TEST_CASE("While the stock lasts the computer ducks with the positional chooser's trumps and high cards")
{
    // Seat 1 follows a lead of the seven of hearts; trumps are spades.
    struct Case {
        const char* name;
        const char* hand;
        bool showTop;
        const char* top;
        const char* expected; // null: any card that loses
    };
    // The winner of a trick draws the top card and the loser the one below it, so losing is often
    // the better choice. Against the seven of hearts, AH 2H 4C gives up the two when the top card
    // is 3C or hidden, but spends the ace when the top card shown is KS, a trump.
    const Case cases[] = {
        {"only high hearts: the lowest that wins, as it must", "KH QH", false, "3C", "QH"},
        {"a low heart that wins is played", "8H 2C", false, "3C", "8H"},
        {"no heart, a trump would win: a club goes", "5S 4C 9D", false, "3C", nullptr},
        {"a high heart would win: a low card instead", "AH 2H 4C", false, "3C", "2H"},
        {"the top card shown and worth more: the ace wins it", "AH 2H 4C", true, "KS", "AH"},
        {"the top card shown and worth less: the ace is kept", "AH 2H 4C", true, "3C", "2H"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0, c.showTop);
        // A real deal comes first, so that the game is in its playing state with its deck and
        // hands set up. Arrange then only moves the cards about.
        t->StartOnlineGame(5, true);
        // The stock: the trump card at the bottom, the case's top card above.
        Arrange(*t, "7H 3D 4D", c.hand, std::string("6S ") + c.top, kSuitSpades);
        if (c.showTop)
            t->Stock().PeekTopCard()->isUp = true;
        std::map<std::string, Card*> cards = CardsByName(*t);
        t->TURN = 0;
        // Seat 0's lead is made by hand: the tracker learns of it, and the card moves from the
        // hand to the table. ChooseComputerCard(1) then finds a trick with one card in it and seat
        // 1 to follow.
        t->tracker.RecordPlay(cards.at("7H"), 0);
        t->Seat(0).RemoveCard(cards.at("7H"));
        t->tableHands[0]->AddCard(cards.at("7H"));
        // Three seeds, because the expected card must not hang on a random draw. Where no card is
        // named, as with 5S 4C 9D, both 4C and 9D lose to the heart and either passes, while the
        // trump 5S would win the trick and fail.
        for (unsigned seed : {1u, 2u, 3u}) {
            CAPTURE(seed);
            t->SeedRandom(seed);
            Card* chosen = t->ChooseComputerCard(1);
            REQUIRE(chosen);
            if (c.expected)
                CHECK(CardName(chosen) == c.expected);
            else
                CHECK_FALSE(t->tracker.BeatsWinner(chosen));
        }
    }
}

TEST_CASE("With the top card shown, a trump on top draws a side-suit lead: always for the ace, for the two on 0 or 1")
{
    // Seat 1 leads, holding no trump (spades) and short low side suits, so
    // that its suit choice draws one number and every suit has a lead card
    // without a draw: 5D is the best of them.
    for (const char* top : {"AS", "2S"}) {
        CAPTURE(std::string(top));
        Table t(0, true);
        t->StartOnlineGame(5, true);
        Arrange(*t, "AC KC QC", "2C 3C 5D 4H", std::string("6S ") + top, kSuitSpades);
        t->Stock().PeekTopCard()->isUp = true;
        t->TURN = 1;
        const bool ace = std::string(top) == "AS";
        int led = 0;
        // With forty seeds the two on top brings both outcomes, the best lead and another card,
        // while the ace must bring the best lead every time.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            CAPTURE(seed);
            t->SeedRandom(seed);
            Card* chosen = t->ChooseComputerCard(1);
            REQUIRE(chosen);
            // The same draws: the suit to duck, then the chance for the best lead.
            LwRandom draws;
            // Runs a second generator from the same seed beside the computer's own. The order and
            // the bounds of the draws (4, 11, then 8) have to match the choice draw for draw, so
            // one more or one fewer draw there puts these expectations out.
            draws.Seed(seed);
            draws.Next(4);
            const bool first = draws.Next(11) < 2;
            // The second number is drawn only when the first one missed, because the && stops
            // early. With evenly spread draws the best lead comes up in 2/11 + 9/11 * 2/8 = 17/44
            // of the cases, about 39 in 100.
            const bool second = !first && draws.Next(8) < 2;
            const bool expectBest = ace || first || second;
            // Compares two truths, so it fails both when 5D is missing where it is due and when it
            // is led where it is not.
            CHECK((CardName(chosen) == "5D") == expectBest);
            led += CardName(chosen) == "5D" ? 1 : 0;
        }
        if (ace)
            CHECK(led == 40);
        else
            CHECK(led < 40);
    }
}

TEST_CASE("The helpers: lead card of a suit, the card that wins the shown top card")
{
    Table t(0, true);
    t->StartOnlineGame(5, true);
    Arrange(*t, "9C 2D AH AS QS JS TS", "2H 5H 9H JH QH 3S", "4C KS", kSuitSpades);
    std::map<std::string, Card*> cards = CardsByName(*t);
    // Arrange leaves the cards in the order of their names in the string. The hand is put into the
    // shared sort order before the helpers are asked about it.
    t->Seat(1).Sort(kSharedSortOrder);
    struct LeadCase {
        const char* name;
        std::uint32_t suit;
        const char* expected;
    };
    // Unplayed cards count wherever they lie, in the other hand or in the stock. Above the three
    // of spades there are AS, QS, JS and TS at seat 0 and KS in the stock: five, which is more
    // than four.
    const LeadCase leads[] = {
        // From the top: QH has the ace above it, JH the ace and QH.
        {"the card just below the last one", kSuitHearts, "JH"},
        {"a card with more than four unplayed above", kSuitSpades, "3S"},
    };
    for (const LeadCase& c : leads) {
        CAPTURE(std::string(c.name));
        t->SeedRandom(3);
        CHECK(CardName(t->LeadCardOfSuit(1, c.suit)) == c.expected);
    }
    // A sure winner is led at once.
    t->Seat(0).RemoveCard(cards.at("AH"));
    t->taken->AddCard(cards.at("AH"));
    // The tracker keeps its own count of unplayed cards, so moving the ace to the taken pile
    // changes nothing for the helper until this recount. After it no unplayed heart ranks above
    // QH.
    t->tracker.RecountUnplayed({&t->Seat(0), &t->Seat(1), &t->Stock()});
    CHECK(CardName(t->LeadCardOfSuit(1, kSuitHearts)) == "QH");

    // Seat 0 led the nine of clubs: any trump wins it, and the king of
    // trumps on the stock ranks above the three.
    t->tracker.RecordPlay(cards.at("9C"), 0);
    // The nine of clubs is only recorded here and stays in seat 0's hand, since the helper is
    // asked about the trick in the tracker. Seat 1 holds no club, so the 3S is its one card that
    // wins.
    CHECK(CardName(t->WinTopCard(1, cards.at("KS"))) == "3S");
    // No card that wins ranks below the four of clubs.
    CHECK(t->WinTopCard(1, cards.at("4C")) == nullptr);
}

TEST_CASE("Once the stock is gone a computer without the led suit discards from the suits the other holds fewest of")
{
    // Seat 1, the computer, cannot follow the spade lead and holds no
    // trump (spades): the other seat holds 3 clubs, 1 diamond, 2 hearts
    // after its lead. The choice does not depend on which seat is the user's.
    struct Case {
        const char* name;
        const char* hand;
        const char* expected;
    };
    // In the first case the other seat has 3 clubs, 2 hearts and 1 diamond left, so a diamond
    // goes, and of 9D and 4D the lower one. In the tie it has one diamond and one heart, and 5H
    // ranks below 8D. With clubs alone there is no choice of suit, only the lower card.
    const Case cases[] = {
        {"the other's shortest suit", "KC 3C 9D 4D 2H", "4D"},
        {"a tie between suits goes to the lower rank", "KC 8D 5H", "5H"},
        {"only the longest suit held", "KC 3C", "3C"},
    };
    for (const Case& c : cases) {
        for (unsigned position : {0u, 1u}) {
            CAPTURE(std::string(c.name));
            CAPTURE(position);
            Table t(0);
            t->StartOnlineGame(5, true);
            // "tie" hand: the other holds one diamond, and one heart in that case.
            const bool tie = std::string(c.name).find("tie") != std::string::npos;
            Arrange(*t, tie ? "AS 2C 4C 6C QD 9H" : "AS 2C 4C 6C QD 9H TH", c.hand, "", kSuitSpades);
            // Changed only after the deal and Arrange, so both runs have exactly the same cards
            // and the seat number is the one difference. If the choice looked at POSITION, two
            // programs at one table could play different cards for the same computer seat.
            t->POSITION = position; // the user's seat, as another program of the table has it
            std::map<std::string, Card*> cards = CardsByName(*t);
            t->tracker.RecordPlay(cards.at("AS"), 0);
            t->Seat(0).RemoveCard(cards.at("AS"));
            t->tableHands[0]->AddCard(cards.at("AS"));
            // Four seeds must give one answer: this discard may not depend on a draw.
            for (unsigned seed : {1u, 7u, 19u, 40u}) {
                CAPTURE(seed);
                t->SeedRandom(seed);
                CHECK(CardName(t->ChooseComputerCard(1)) == c.expected);
            }
        }
    }
}

TEST_CASE("The duck suit: trumps when many are held but not the best, else a short side suit without a winner")
{
    struct Case {
        const char* name;
        const char* other;
        const char* hand;
        std::uint32_t expected;
    };
    // In the first case AS KS QS JS TS are five trumps above the best one held, 4S. In the second
    // the trumps held are the best, and the lone 3C has AC KC QC JC TC above it. In the last, with
    // no trumps, the suits count three clubs, two diamonds and one heart, so clubs are the
    // longest.
    const Case cases[] = {
        {"three low trumps, five above", "2D AS KS QS JS TS", "2S 3S 4S AC", kSuitSpades},
        {"the best trumps and a short club with five above", "2D JS TS 9S AC KC QC JC TC", "AS KS QS 3C", kSuitClubs},
        {"two trumps alone", "2D", "AS 3S", kSuitSpades},
        {"side suits with winners only: the longest", "2D", "AC KC QC AD KD AH", kSuitClubs},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        t->StartOnlineGame(5, true);
        Arrange(*t, c.other, c.hand, "5H 6H", kSuitSpades);
        // Arrange adds the cards in the order named, so the hand is sorted before the suit is
        // chosen.
        t->Seat(1).Sort(kSharedSortOrder);
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            CAPTURE(seed);
            t->SeedRandom(seed);
            t->ChooseDuckSuit(1);
            CHECK(t->duckSuit == c.expected);
        }
    }
}

TEST_CASE("Twins from different options files play the host's option in lockstep to the end")
{
    struct Case {
        bool hostShows, guestShows;
        unsigned seed;
    };
    for (const Case& c : {Case{true, false, 808}, Case{false, true, 809}}) {
        CAPTURE(c.hostShows);
        Table host(0);
        Table guest(1);
        // Writes an options file for one table and loads it, so that the two programs start with
        // opposite settings. The option switched off is written as an empty element.
        auto plant = [](Table& t, bool on) {
            const std::wstring text = std::wstring(L"<GERMANWHISTOPTIONS>\r\n") +
                                      (on ? L"<SHOWTOP>1</SHOWTOP>" : L"<SHOWTOP/>") + L"\r\n</GERMANWHISTOPTIONS>\r\n";
            REQUIRE(WriteAllBytes(OptionsFile(t), Utf16Bytes(text)));
            t->LoadOptions();
            REQUIRE(t->IsShowTop() == on);
        };
        plant(host, c.hostShows);
        plant(guest, c.guestShows);
        // Read before the game starts, to compare byte for byte at the end: the host's option may
        // rule the game but must not get into the guest's file.
        const std::vector<std::uint8_t> guestFile = ReadAllBytes(OptionsFile(guest));

        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // Each program names the other's user as a person at his seat: seat 1 for the host, seat 0
        // for the guest. The cards of that seat have to come over the link.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver a(*host, TestGermanWhist::PileList(), &answers);
        GameDriver b(*guest, TestGermanWhist::PileList(), &answers);
        a.SetCheck(Rules());
        b.SetCheck(Rules());
        a.SetMirroredSeats({1});
        b.SetMirroredSeats({0});
        TwinDriver twin(a, hostLink, b, guestLink);
        // A seed whose first trick the host leads: the guest deals between
        // two ticks, and its first state a driver sees is after its own.
        unsigned seed = c.seed;
        for (;; ++seed) {
            // Each seed is tried on a table of its own, so the search leaves host and guest
            // untouched. The same seed deals the same way there, so a probe whose TURN is 0 means
            // that the host leads the first trick too.
            Table probe;
            probe->StartOnlineGame(seed, true);
            if (probe->TURN == 0)
                break;
        }
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // The guest deals once it holds the host's block.
        CHECK(guest->IsAwaitingHostOptions());
        auto done = [](CardGame& h, CardGame& g) { return Finished(h) && Finished(g); };
        REQUIRE_MESSAGE(twin.RunUntil(done, 2 * kGameTicks), twin.Report());
        CHECK(guest->handsStarted == 8);
        CHECK(guest->IsShowTop() == c.hostShows);
        // The option must be in force at the deal and not only by the end of the game, since it
        // decides whether the stock's top card is turned up.
        CHECK(guest->showTopAtDeal == c.hostShows);
        CHECK(host->played == guest->played);
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // Each user's cards went to the other side; the guest's file keeps its own choice.
        auto moves = [](const FakeConnection& link) {
            return std::count_if(link.Sent().begin(), link.Sent().end(),
                                 [](const FakeConnection::Frame& f) { return f.header.type == kMsgMove; });
        };
        // Each program sends one move for each card of its own user: 8 deals of 26 tricks are 208
        // frames in each direction.
        CHECK(moves(hostLink) == 8 * 26);
        CHECK(moves(guestLink) == 8 * 26);
        CHECK(ReadAllBytes(OptionsFile(guest)) == guestFile);
    }
}

TEST_CASE("A queued card against the follow-suit rule: dropped when made here, out of step when received")
{
    // The seat to play follows a lead and holds the led suit and another.
    auto canRevoke = [](TestGermanWhist& g, unsigned seat) {
        // The lead card may be read only after these tests, because there is none before the first
        // card of a trick. A pending delay also rules the moment out, so that the card submitted
        // next is handled by the very next tick.
        if (g.STATUS != kStatePlaying || g.TURN != seat || g.tracker.playedCount == 0 || g.DELAY > 0)
            return false;
        const std::uint32_t led = g.tracker.leadCard->suit;
        // The seat must hold the led suit together with some other suit. Without the led suit any
        // card is allowed, and with nothing else in hand there is no wrong card to play.
        return g.Seat(seat).CountSuit(led) > 0 && g.Seat(seat).CountSuit(led) < g.Seat(seat).Count();
    };
    struct Case {
        const char* name;
        bool online;
        bool received; // from the remote person in seat 1; else the user's own, seat 0
        bool revoke;
    };
    const Case cases[] = {
        {"offline, the user's revoke", false, false, true},
        {"online, the user's revoke (sent already)", true, false, true},
        {"online, a revoke received", true, true, true},
        {"online, a card received that follows suit", true, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        std::unique_ptr<Table> t;
        FakeConnection link;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        std::unique_ptr<GameDriver> driver;
        // Tries up to 59 seeds for a deal that brings the wanted moment. A seed that does not fit
        // resets the table, so the REQUIRE after the loop fails when none of them did.
        for (unsigned seed = 1; seed < 60; ++seed) {
            t = std::make_unique<Table>(0);
            // Online, seat 1 is a person on the other program when the
            // card comes from there, else a computer player both programs play.
            if (c.online)
                (*t)->SetConnection(&link);
            if (c.received)
                (*t)->SetPlayer(1, L"Remote", false);
            driver = std::make_unique<GameDriver>(**t, TestGermanWhist::PileList(), &answers);
            if (!c.received)
                driver->SetLocalPolicy(nullptr); // the user's card is the test's
            (*t)->StartOnlineGame(seed, true);
            // In the received cases nobody plays for seat 1, so the run also stops as soon as that
            // seat has the turn. The second test then tells whether this stop is a usable one or
            // seat 1 is simply on lead.
            if (driver->RunUntil([&](CardGame&) { return canRevoke(**t, seat) || (c.received && (*t)->TURN == 1); }, 200) &&
                canRevoke(**t, seat))
                break;
            t.reset();
        }
        REQUIRE(t);
        TestGermanWhist& g = **t;
        Player& player = g.Seat(seat);
        const std::uint32_t led = g.tracker.leadCard->suit;
        Card* card = nullptr;
        for (const HandEntry& entry : player.Entries()) {
            // With revoke set this picks a card outside the led suit, otherwise one of that suit.
            // The last match in the hand is kept.
            if ((entry.card->suit == led) != c.revoke)
                card = entry.card;
        }
        REQUIRE(card);
        if (c.received) {
            // The received card is built as the frame the other program would send: the record is
            // copied byte by byte into a buffer and handed to the game as a move message for seat
            // 1.
            MoveRecord record{};
            record.cardId = card->id;
            record.faceUp = 1;
            record.seat = 1;
            record.kind = kMovePlay;
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else {
            g.SubmitPlay(0, card, true);
        }
        answers.Forget();
        answers.TopUp();
        g.Tick();
        // One tick deals with the card. A revoke must leave it in the hand, and a card that
        // follows suit must be gone from it.
        CHECK((player.FindCardById(card->id) == card) == c.revoke);
        g.Tick();
        const bool outOfStep = c.received && c.revoke;
        // Only a revoke that came from the other program ends the game, with one message. The
        // user's own is dropped even when online, and the game goes on.
        CHECK((g.STATUS == kStateIdle) == outOfStep);
        CHECK(answers.Texts().size() == (outOfStep ? 1u : 0u));
        if (c.revoke && !outOfStep) {
            // The dropped card must not stay in the queue, or it would be tried again at the next
            // tick.
            CHECK(player.MoveCount() == 0);
            CHECK(g.TURN == seat); // asked again
        }
    }
}

TEST_CASE("A game saved in either phase ends as the uninterrupted game does")
{
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        bool showTop;
        int tricks;       // closed in the saved deal
        unsigned onTable; // cards of the next trick
    };
    const Case cases[] = {
        {"first phase, a card led", 901, 0, false, 4, 1},
        {"first phase, the top card shown, a trick on view", 1717, 1, true, 9, 2},
        {"second phase, a card led", 42, 0, true, 17, 1},
        {"second phase, the next trick to lead", 43, 1, false, 20, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved(c.position, c.showTop);
        Table straight(c.position, c.showTop);
        GameDriver savedDriver(*saved, TestGermanWhist::PileList(), &answers);
        GameDriver straightDriver(*straight, TestGermanWhist::PileList(), &answers);
        for (GameDriver* driver : {&savedDriver, &straightDriver})
            driver->SetCheck(Rules());
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        auto at = [&c](CardGame& game) {
            auto& g = static_cast<TestGermanWhist&>(game);
            // The save is made in the second deal, so it carries scores from a finished deal and a
            // dealer other than the first one.
            return g.GAME == 2 && g.tricksThisHand == c.tricks && g.tracker.playedCount == c.onTable;
        };
        REQUIRE_MESSAGE(savedDriver.RunUntil(at, kGameTicks), savedDriver.Report());
        REQUIRE_MESSAGE(straightDriver.RunUntil(at, kGameTicks), straightDriver.Report());
        // Both tables have to be equal at this point. Otherwise a difference found after the
        // restore could come from the play before it.
        REQUIRE(Details(*saved) == Details(*straight));
        // The stock is empty exactly from the thirteenth closed trick on, which ties each case to
        // the phase in its name.
        CHECK((saved->Stock().Count() == 0) == (c.tricks >= 13));

        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        const std::wstring path = saved.folder / L"German WhistSave.xml";
        CHECK(Exists(path));

        // The next start of the program: a fresh game, its option from a
        // file that says otherwise, restores it and removes the file.
        TestGermanWhist& resumed = saved.Remake([&](TestGermanWhist& g) { g.showTop = !c.showTop; });
        GameDriver resumedDriver(resumed, TestGermanWhist::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK_FALSE(Exists(path));
        CHECK(Details(resumed) == before);
        CHECK(resumed.Stock().visible);
        CHECK(resumed.Seat(c.position).visible);
        CHECK(resumed.Seat(1 - c.position).force == kForceBacks);
        // Its deal is checked as any dealt one from here on.
        resumed.handsStarted = 1;
        // A restore starts no deal, so the records that the rules check goes by are set by hand:
        // one hand started, the tricks closed so far, and the option the deal was made with.
        resumed.tricksThisHand = c.tricks;
        resumed.showTopAtDeal = c.showTop;
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // The generator is not saved: the same numbers from here on on both.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // The uninterrupted game has listed its cards since its first deal, the resumed one only
        // since the restore. Only the part after this index can be compared.
        const std::size_t playedBefore = straight->played.size();
        answers.Forget();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        // Copied before Forget clears the list, because both runs share one answerer and their
        // messages have to be compared separately.
        const std::vector<std::wstring> straightTexts = answers.Texts();
        answers.Forget();
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(answers.Texts() == straightTexts);
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("The GERMANWHIST element: the common part, each seat's played card, the suits, the option, the taken cards")
{
    Table t(1, true);
    AutoAnswer answers;
    GameDriver driver(*t, TestGermanWhist::PileList(), &answers);
    t->StartOnlineGame(64, true);
    // Two tricks are closed and one card is led, so the text has taken cards to write and one
    // seat's played card, while the other seat has none on the table.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->tricksClosed == 2 && t->tracker.playedCount == 1; },
                            kGameTicks));
    const std::wstring text = SavedText(*t);
    CHECK(text.rfind(L"<GERMANWHIST>\r\n<CARDGAME>\r\n", 0) == 0);
    // Zero is written as an empty element: seat 0 has the index <INDEX/> and seat 1 has
    // <INDEX>1</INDEX>.
    CHECK(text.find(L"</CARDGAME>\r\n<INDEX/>\r\n<CURRENT>\r\n<HAND>") != std::wstring::npos);
    CHECK(text.find(L"</CURRENT>\r\n<INDEX>1</INDEX>\r\n<CURRENT>\r\n<HAND>") != std::wstring::npos);
    CHECK(text.find(L"</CURRENT>\r\n<SUIT>") != std::wstring::npos);
    // Searched without the closing bracket, so that the empty form for suit 0 is found as well as
    // one with a number.
    CHECK(text.find(L"<TRUMPSUIT") != std::wstring::npos);
    CHECK(text.find(L"<SHOWTOP>1</SHOWTOP>\r\n<TAKEN>\r\n<HAND>") != std::wstring::npos);
    // The closing tags with their line ends are 10 + 16 = 26 characters. The size is required
    // first, because the subtraction would wrap round on a shorter text.
    REQUIRE(text.size() > 26);
    CHECK(text.substr(text.size() - 26) == L"</TAKEN>\r\n</GERMANWHIST>\r\n");

    // Read back into a fresh game: the same table, card for card.
    Table fresh(0);
    REQUIRE(ReadElement(*fresh, text));
    // The fresh table was built for seat 0, while the text puts the user at seat 1. SetPosition is
    // given the position just read before the table is judged and compared.
    fresh->SetPosition(fresh->POSITION);
    CHECK(fresh->IsReachable());
    CHECK(Details(*fresh) == Details(*t));
    CHECK(fresh->POSITION == 1);
}

TEST_CASE("A saved game the rules cannot reach fails the restore, is kept aside and leaves a reset table")
{
    Table source(0);
    AutoAnswer answers;
    GameDriver driver(*source, TestGermanWhist::PileList(), &answers);
    source->StartOnlineGame(65, true);
    // The first phase, three tricks closed, a card led.
    REQUIRE(driver.RunUntil([&](CardGame&) { return source->tricksClosed == 3 && source->tracker.playedCount == 1; },
                            kGameTicks));
    // Both texts come from one game, so the two base files belong to the same deal, one on each
    // side of the last draw.
    const std::wstring good = SavedText(*source);
    // The second phase, a card led.
    REQUIRE(driver.RunUntil([&](CardGame&) { return source->tricksClosed == 16 && source->tracker.playedCount == 1; },
                            kGameTicks));
    const std::wstring late = SavedText(*source);

    using Change = std::function<void(TestGermanWhist&)>;
    struct Case {
        const char* name;
        bool lateGame;
        Change change; // null: the file as saved
        bool restores;
    };
    // The return type is spelt out because a plain lambda would return the Player by value, and
    // the changes below would then be made to a copy.
    auto otherSeat = [](TestGermanWhist& g) -> Player& { return g.Seat(1 - g.POSITION); };
    const Case cases[] = {
        {"the good file", false, nullptr, true},
        {"the good file of the second phase", true, nullptr, true},
        {"the top card face up without the option", false, [](TestGermanWhist& g) { g.Stock().PeekTopCard()->isUp = true; },
         false},
        {"the option on, the top card face down", false, [](TestGermanWhist& g) { g.showTop = true; }, false},
        {"the trump card face down", false, [](TestGermanWhist& g) { g.Stock().FirstCard()->isUp = false; }, false},
        {"a trump suit other than the trump card's", false,
         [](TestGermanWhist& g) {
             // The tracker's suit is changed along with the game's, so the two agree and only the
             // clash with the trump card in the stock is left to refuse.
             g.trumpSuit = (g.trumpSuit + 1) % 4;
             g.tracker.SetTrump(g.trumpSuit);
         },
         false},
        {"a trick counted while the stock lasts", false,
         [](TestGermanWhist& g) {
             // The label is switched on together with the count, so that they fit each other and
             // the one thing wrong is a trick counted in the first phase.
             g.Seat(0).tricks = 1;
             g.Seat(0).SetShowTricks(true);
         },
         false},
        {"a label showing no tricks counted", true,
         [](TestGermanWhist& g) {
             // Turns the labels the wrong way round for both seats: a seat with tricks hides them
             // and a seat without any shows its count.
             for (unsigned s = 0; s < 2; ++s)
                 g.Seat(s).SetShowTricks(g.Seat(s).tricks == 0);
         },
         false},
        {"the other seat's hand shown", false, [&](TestGermanWhist& g) { otherSeat(g).force = kForceFaces; }, false},
        {"a card of the other seat face up", false, [&](TestGermanWhist& g) { otherSeat(g).CardAt(0)->isUp = true; },
         false},
        {"a stock card in the user's hand", false,
         [](TestGermanWhist& g) { g.Seat(g.POSITION).AddCard(g.Stock().DealCard()); }, false},
        {"a stock card among the taken ones", false, [](TestGermanWhist& g) { g.taken->AddCard(g.Stock().DealCard()); },
         false},
        {"a score no deal before gives", false, [](TestGermanWhist& g) { g.Seat(0).score = 5; }, false},
        {"a counted trick too many", true, [](TestGermanWhist& g) { g.Seat(1).tricks += 1; }, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = c.lateGame ? late : good;
        // The good text is read into a table of its own and must pass IsReachable before the
        // change. A refusal afterwards is therefore due to the one change of this case and not to
        // the file it started from.
        if (c.change) {
            Table edit(0);
            REQUIRE(ReadElement(*edit, text));
            REQUIRE(edit->IsReachable());
            c.change(*edit);
            text = SavedText(*edit);
        }
        Table t(0);
        RestoreSaved(t, answers, L"German Whist", text, c.restores);
        if (c.restores)
            CHECK(t->IsGameInProgress());
        else
            CHECK_FALSE(t->Stock().visible);
    }
}
