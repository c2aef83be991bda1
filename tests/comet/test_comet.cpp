// Comet on the game harness: the deck and the deal, which card may be
// played and who plays next, the points of kings, the comet and going out,
// the computer player's choice and its draws, the user's clicks, whole
// seeded games with the rules checked at every tick, the saved game and
// what a restore refuses, and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "CometTable.h"
#include "framework/GameTexts.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using TableGameTests::DrawsSince;
using TableGameTests::SeedForStart;
using namespace CometTest;

namespace {

// Upper limit on ticks for the whole-game runs and for playing into a saved position, so that a
// game that never reaches its condition ends the test with a failed check instead of running on.
constexpr int kGameTicks = 20000;

// gamesEnded goes up before Comet::EndGame runs, so the idle state is asked for as well: the
// condition holds only once the game has also finished its own clearing up. The cast relies on the
// games in these tests being TestComet.
bool Finished(CardGame& game)
{
    return static_cast<TestComet&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// A play waits in its seat's own queue from SubmitPlay or a received record until a Tick takes it,
// so this is 1 between the two. A 0 after the Tick says only that the play was taken out, applied
// or not.
std::size_t Queued(TestComet& g, unsigned seat)
{
    return g.Seat(seat).MoveCount();
}

// What two runs from one seed are compared by. It holds copies, because the table, the driver and
// the answers it comes from end with PlayWholeGame.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
    std::vector<std::wstring> texts;
};

// One whole game from a seed, the user at `position` playing the computer
// player's cards.
GameResult PlayWholeGame(unsigned seed, unsigned position)
{
    Table t(position);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, Piles(), &answers);
    driver.SetCheck(Rules());
    // 52 cards less the four eights. The driver has to know every card before the deal, or its
    // checks after each tick would watch only part of the deck.
    REQUIRE(driver.AllCards().size() == 48);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    // Counted by the StartHand override, so it proves eight deals took place. GAME is no help
    // here, since it is back at 0 once the game is over.
    CHECK(t->handsStarted == 8);
    CHECK(t->GAME == 0);
    CHECK(t.table.Pane(0) == L"This game is finished");
    // Guards against a game in which the user's seat was never played by the driver and the run
    // proved nothing about local plays.
    CHECK(driver.LocalMoves() > 0);

    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    result.texts = answers.Texts();
    return result;
}

} // namespace

// ---- Identity, deck and deal

TEST_CASE("Comet's names, index, texts, rules page and its deck of 48 without eights")
{
    CHECK(std::wstring(Comet::GetName()) == L"Comet");
    CHECK(Comet::GetIndex() == 3);
    Table t;
    CHECK(std::wstring(t->GetDisplayName()) == L"Comet");
    CHECK(t->GetRulesResourceId() == 10399);
    CHECK(t->GetPlayerCount() == 4);
    CHECK(t->GetDealsPerGame() == 8);
    CHECK(t->GetCardsPerDeal() == 12);
    CHECK_FALSE(t->HasPartnerships());
    CHECK_FALSE(t->IsLowestWins());
    CHECK(std::wstring(t->App().GetResString(10300)) == L"Brindlemoor");
    CHECK(std::wstring(t->App().GetResString(10301)) == L"Comet");
    CHECK(std::wstring(t->App().GetResString(10302)) == L"Comet");
    // The page is read from the resources of the test program itself, under the same number
    // GetRulesResourceId gives, so it must be linked into this program too.
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 10399);
    CHECK(page.find(L"<title>Comet</title>") != std::wstring::npos);
    CHECK(page.find(L"nine of diamonds") != std::wstring::npos);

    // Aces, then kings down to the twos without the eights, clubs to spades
    // within a rank: the same ids in every program at a table.
    Deck& deck = *t->GetDeck();
    // Clear does not leave this deck empty: it puts all 48 cards back in their fixed order, which
    // is also why Table::Setup calls it before collecting everyCard.
    deck.Clear();
    REQUIRE(deck.Count() == 48);
    // One entry for each group of four cards. Card 21, for example, has rank ranks[21 / 4] =
    // ranks[5] = 9 and suit 21 % 4 = 1, diamonds, so it is the comet.
    const std::uint32_t ranks[] = {1, 13, 12, 11, 10, 9, 7, 6, 5, 4, 3, 2};
    for (std::size_t i = 0; i < 48; ++i) {
        CAPTURE(i);
        CHECK(deck.CardAt(i)->rank == ranks[i / 4]);
        CHECK(deck.CardAt(i)->suit == i % 4);
    }
    // A play names its card by id alone in a MoveRecord, so two decks numbered differently would
    // turn one program's play into another card on the other.
    Table other;
    other->GetDeck()->Clear();
    CHECK(CardIds(*other->GetDeck()) == CardIds(deck));

    // Create hands over ownership. The pointer is declared after the table, so the game is
    // destroyed while the window, status bar and renderer it was given still exist.
    std::unique_ptr<CardGame> made(Comet::Create(&t.table.statusBar, t.table.main.Get(), &t.table.renderer));
    REQUIRE(made);
    CHECK(std::wstring(made->GetDisplayName()) == L"Comet");
}

TEST_CASE("A deal: twelve cards each, the user's sorted face up, the kings and the comet noted")
{
    Table t(1);
    // Order 2 sorts by rank, which the comparison of neighbouring cards below depends on. It is
    // set before the deal so that the hand is already sorted when it is looked at.
    t->SetSortOrder(2);
    t->StartOnlineGame(77, true);
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t->GetDeck()->Count() == 0);
    CHECK(t->GetCurrentPile().Count() == 0);
    CHECK(t->TURN == (t->DEALER + 1) % 4);
    CHECK(t->GAME == 1);
    CHECK(t.table.Pane(0) == L"Deal 1 of 8");
    // With deck and pile empty, four hands of twelve account for all 48 cards. The loop therefore
    // meets each king and the comet once, and none of the recorded seats goes unchecked.
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        const Player& hand = t->Seat(seat);
        REQUIRE(hand.Count() == 12);
        for (std::size_t i = 0; i < hand.Count(); ++i) {
            CHECK(hand.CardAt(i)->isUp == (seat == 1));
            if (seat == 1 && i > 0)
                CHECK(hand.CardAt(i - 1)->rank <= hand.CardAt(i)->rank);
            const Card& card = *hand.CardAt(i);
            if (card.rank == 13)
                CHECK(t->GetKingSeat(card.suit) == seat);
            if (Comet::IsComet(&card))
                CHECK(t->GetCometHolder() == seat);
        }
    }
    // The seats around the user: left, across and right in turn order.
    CHECK(t->GetLeftSeat() == 2);
    CHECK(t->GetAcrossSeat() == 3);
    // Seats wrap round: the third seat after seat 1 is (1 + 3) % 4 = 0.
    CHECK(t->GetRightSeat() == 0);
}

// ---- The rules

TEST_CASE("Which card may be played: the next of the run, else a lowest card or the comet")
{
    struct Case {
        const char* name;
        std::vector<std::string> mine;   // seat 0, whose turn it is
        std::vector<std::string> others; // seat 2
        std::vector<std::string> pile;
        // Looked up in the whole deck and not in a hand, so a case can name a card that another
        // seat holds.
        const char* card;
        bool allowed;
    };
    // The last card of a pile is its top. In 5S 6S 7S 4S the run stands at the four; its five lies
    // lower in the pile and in no hand, so this is a stop and the lowest club may be led. Where
    // seat 2 holds the 5C, the answer is no even for seat 0's lowest club, although TURN is 0.
    const Case cases[] = {
        {"the next card of the run", {"5C", "9D", "2H"}, {}, {"4C"}, "5C", true},
        {"not the comet while holding the next card", {"5C", "9D", "2H"}, {}, {"4C"}, "9D", false},
        {"not another lowest card while holding the next card", {"5C", "9D", "2H"}, {}, {"4C"}, "2H", false},
        {"after 5, 6, 7 of clubs: the lowest club", {"2C", "TC", "3H", "9D"}, {}, {"5C", "6C", "7C"}, "2C", true},
        {"after the seven: the lowest card of another suit", {"2C", "TC", "3H", "9D"}, {}, {"5C", "6C", "7C"}, "3H",
         true},
        {"after the seven: the comet", {"2C", "TC", "3H", "9D"}, {}, {"5C", "6C", "7C"}, "9D", true},
        {"after the seven: not a club above the lowest", {"2C", "TC", "3H", "9D"}, {}, {"5C", "6C", "7C"}, "TC",
         false},
        {"a king is a stop: the lowest spade", {"4S", "6S"}, {}, {"QS", "KS"}, "4S", true},
        {"a king is a stop: not a higher spade", {"4S", "6S"}, {}, {"QS", "KS"}, "6S", false},
        {"a king alone in its suit after a stop", {"KC", "3H"}, {}, {"5H", "6H", "7H"}, "KC", true},
        {"a card whose next was played is a stop", {"2C", "6C"}, {}, {"5S", "6S", "7S", "4S"}, "2C", true},
        {"the start of a hand: any lowest card", {"2C", "5C", "JH"}, {}, {}, "JH", true},
        {"the start of a hand: the comet, though not the lowest diamond", {"3D", "9D", "4C"}, {}, {}, "9D", true},
        {"the start of a hand: not a club above the lowest", {"2C", "5C", "JH"}, {}, {}, "5C", false},
        {"after the comet the ten of diamonds", {"TD", "2C"}, {}, {"9D"}, "TD", true},
        {"after the comet nothing but the ten", {"TD", "2C"}, {}, {"9D"}, "2C", false},
        {"another seat holds the next card", {"2C"}, {"5C"}, {"4C"}, "2C", false},
        {"a card of another hand", {"2C"}, {"3H"}, {}, "3H", false},
    };
    Table t;
    // The cards dealt here are not used. Rig empties the hands, the pile and the deck before it
    // lays out a case, so one started game serves all cases without one affecting the next.
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rig(*t, {c.mine, {}, c.others, {}}, c.pile, 0);
        CHECK(t->IsLegalPlay(0, *Named(*t, c.card)) == c.allowed);
    }
}

TEST_CASE("The turn goes to the holder of the next card, whatever his seat; a stop keeps it")
{
    struct Case {
        const char* name;
        // The player has a second card in each case. Playing a last card would end the hand, and
        // there would be no next turn to look at.
        std::array<std::vector<std::string>, 4> hands;
        std::vector<std::string> pile;
        unsigned player;
        const char* card;
        unsigned next;
    };
    // In the first case seat 2 plays the 4C and seat 0 holds the 5C, so the turn goes to 0 and not
    // on to seat 3. In the last case the 4S is played when the 5S is already on the pile, so
    // nobody holds the next card and seat 1 plays again.
    const Case cases[] = {
        {"to a seat before the player", {{{"5C", "2H"}, {}, {"4C", "3H"}, {"6H"}}}, {}, 2, "4C", 0},
        {"to the seat after the player", {{{"4C", "2H"}, {"5C", "3H"}, {"6H"}, {"7H"}}}, {}, 0, "4C", 1},
        {"to a seat across the table", {{{"4C", "2H"}, {"3H"}, {"6H"}, {"5C", "7H"}}}, {}, 0, "4C", 3},
        {"a king keeps the seat", {{{"2H"}, {"KS", "3H"}, {"6H"}, {"7H"}}}, {"QS"}, 1, "KS", 1},
        {"a seven keeps the seat", {{{"2C"}, {"7H", "3S"}, {"4S"}, {"5S"}}}, {"6H"}, 1, "7H", 1},
        {"a card whose next was played keeps the seat", {{{"2C"}, {"4S", "3D"}, {"9S"}, {"JS"}}},
         {"5S", "6S", "7S"}, 1, "4S", 1},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rig(*t, c.hands, c.pile, c.player);
        t->SubmitPlay(c.player, Named(*t, c.card), false);
        // Rig has set DELAY to 0, so a single tick is enough to take the queued play.
        t->Tick();
        CHECK(t->GetCurrentPile().TopCard() == Named(*t, c.card));
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == c.next);
        // Filled by the PlayCard override when a play or the turn after it goes against the rules
        // as RulesAllow and HolderOfNext read them. Nothing empties the list between cases, so a
        // fault in one case also fails the cases after it.
        CHECK(t->faults.empty());
    }
}

TEST_CASE("Points: a king 1, the comet 2, going out a point for every card left, an unplayed comet 1 to each other seat")
{
    struct Case {
        const char* name;
        std::array<std::vector<std::string>, 4> hands;
        std::vector<std::string> pile;
        const char* card; // played by seat 0
        std::array<std::int32_t, 4> gained;
        bool handOver;
    };
    // Going out with the comet still held: the hands left have 1, 1 and 2 cards, which gives seat
    // 0 four points, and seats 1 to 3 get one each, the comet's holder included. Going out on the
    // comet itself gives 2 for the comet and 2 + 1 + 1 for the cards left, 6 in all.
    const Case cases[] = {
        {"a king", {{{"KS", "2C"}, {"3C"}, {"4C"}, {"5C"}}}, {"QS"}, "KS", {1, 0, 0, 0}, false},
        {"the comet", {{{"9D", "2C"}, {"TD"}, {"4C"}, {"5C"}}}, {"7C"}, "9D", {2, 0, 0, 0}, false},
        {"any other card", {{{"5C", "2C"}, {"6C"}, {"4H"}, {"5H"}}}, {"4C"}, "5C", {0, 0, 0, 0}, false},
        {"going out, the comet played before", {{{"5C"}, {"2H", "3H"}, {"4H"}, {"6H", "TH", "JH"}}}, {"9D", "4C"},
         "5C", {6, 0, 0, 0}, true},
        {"going out, the comet unplayed: its holder scores too", {{{"5C"}, {"9D"}, {"4H"}, {"6H", "2S"}}}, {"4C"},
         "5C", {4, 1, 1, 1}, true},
        {"going out on a king", {{{"KC"}, {"2H"}, {"3H"}, {"4H"}}}, {"9D", "QC"}, "KC", {4, 0, 0, 0}, true},
        {"going out on the comet", {{{"9D"}, {"TD", "2H"}, {"3H"}, {"4H"}}}, {"7C"}, "9D", {6, 0, 0, 0}, true},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rig(*t, c.hands, c.pile, 0);
        // The text of an earlier case would still stand in the pane, and the check for the end of
        // the hand would pass without this case having written it.
        t.table.statusBar.SetText(1, L"");
        std::array<std::int32_t, 4> before{};
        for (unsigned seat = 0; seat < 4; ++seat) {
            // Different scores of 0, 10, 20 and 30 show that points are added to the right seat
            // and do not replace what was there. handStart still has the scores from the deal, so
            // the totals CheckHandScores works out do not fit these hands, and this test leaves
            // faults unread.
            t->Seat(seat).score = static_cast<std::int32_t>(10 * seat);
            before[seat] = t->Seat(seat).score;
        }
        t->SubmitPlay(0, Named(*t, c.card), false);
        t->Tick();
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).score - before[seat] == c.gained[seat]);
        if (c.handOver) {
            CHECK(t->STATUS == kStateHandOver);
            // Rig left DELAY at 0, so the pause can only come from the play that ended the hand.
            CHECK(t->DELAY == 50);
            CHECK(t.table.Pane(1) == L"This hand is over");
        } else {
            CHECK(t->STATUS == kStatePlaying);
            CHECK(t.table.Pane(1) != L"This hand is over");
        }
        // Seats run from 0 to 3, so 4 stands for no holder. Zero could not, as it is the very seat
        // that has just played the comet.
        if (Comet::IsComet(Named(*t, c.card)))
            CHECK(t->GetCometHolder() == 4);
    }
}

// ---- The computer player

TEST_CASE("The computer plays the next card of the run without a draw")
{
    Table t;
    t->StartOnlineGame(5, true);
    // The hand also offers the comet, a king and a lowest heart, so choosing the 5C shows that the
    // run comes before anything the computer would otherwise prefer.
    Rig(*t, {{{"3H", "5C", "9D", "KS"}, {}, {}, {}}}, {"4C"}, 0);
    t->random.Seed(31);
    CHECK(t->ChoosePlay(0) == Named(*t, "5C"));
    // Each program at an online table works out the computer players' plays for itself from its
    // own generator. A draw made on one side only would make all later choices differ, so the
    // number of draws is part of the behaviour.
    CHECK(DrawsSince(t->random, 31) == 0);
}

TEST_CASE("The computer's choice after a stop: king suits first, then the higher rank, the comet when met late")
{
    struct Case {
        const char* name;
        std::vector<std::string> hand; // in this order
        // The suits whose king counts as seat 0's. They are given apart from the hand because a
        // king that has been played still counts.
        std::vector<std::uint32_t> kingSuits;
        // The choice starts at a drawn card and goes round the hand. With 2C, 9D, JH, starting at
        // 0 meets the comet after the 2C and plays it; starting at 1 takes the comet as an
        // ordinary candidate, which the JH then beats; starting at 2 meets the comet after the JH
        // and plays it.
        std::vector<const char*> byStart; // the choice for each starting card
    };
    const Case cases[] = {
        {"the lowest card of a suit whose king it was dealt", {"6H", "2S", "KC", "4C"}, {kSuitClubs},
         {"4C", "4C", "4C", "4C"}},
        {"then the higher rank among king suits", {"6S", "2H", "4C", "KH", "KC"}, {kSuitClubs, kSuitHearts},
         {"4C", "4C", "4C", "4C", "4C"}},
        {"a king suit before a higher card", {"JS", "2C"}, {kSuitClubs}, {"2C", "2C"}},
        {"without kings the higher rank", {"3C", "7H", "5S"}, {}, {"7H", "7H", "7H"}},
        {"equal ranks: the first met stays", {"5C", "5H"}, {}, {"5C", "5H"}},
        // Met first, the comet is a candidate like any other; met after
        // one, it is played at once.
        {"the comet met after another card", {"2C", "9D", "JH"}, {}, {"9D", "JH", "9D"}},
        {"the comet met first and kept", {"9D", "2C"}, {}, {"9D", "9D"}},
        {"a played king still counts as the seat's", {"3S", "5H"}, {kSuitSpades}, {"3S", "3S"}},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // byStart is indexed by the starting card below, so a shorter list would be read past its
        // end.
        REQUIRE(c.byStart.size() == c.hand.size());
        // The seven of diamonds is a stop whoever holds what.
        Rig(*t, {c.hand, {}, {}, {}}, {"KS", "7D"}, 0);
        // This has to follow Rig, which works the kings' seats out again from the cards and would
        // overwrite these. Seat 2 merely stands for somebody other than the chooser.
        for (std::uint32_t suit = 0; suit < 4; ++suit) {
            const bool mine = std::find(c.kingSuits.begin(), c.kingSuits.end(), suit) != c.kingSuits.end();
            t->kingList[suit] = mine ? 0 : 2;
        }
        for (std::size_t start = 0; start < c.hand.size(); ++start) {
            CAPTURE(start);
            // Gives a seed whose draw starts the choice at this card for a hand of this size, so
            // that each starting card is tried and not just the ones a fixed seed happens to give.
            const std::uint32_t seed = SeedForStart(static_cast<std::uint32_t>(c.hand.size()),
                                                    static_cast<std::uint32_t>(start));
            t->random.Seed(seed);
            CHECK(t->ChoosePlay(0) == Named(*t, c.byStart[start]));
            // Only the starting card is drawn. Ties go to the card met first and the comet may end
            // the round early, but neither changes the number of draws.
            CHECK(DrawsSince(t->random, seed) == 1);
        }
    }
}

// ---- The user's clicks

TEST_CASE("The user's clicks: only his turn, only the rules' cards, one card on its way at a time")
{
    // doctest runs the whole test case again for each subcase, so every subcase gets its own fresh
    // answers object.
    AutoAnswer answers;
    SUBCASE("another seat's turn: whose turn it is, and nothing else")
    {
        Table t;
        t->StartOnlineGame(5, true);
        Rig(*t, {{{"2C", "3H"}, {"4H"}, {}, {}}}, {}, 1);
        // Forgetting comes after the setup, so that the dialogs counted below are those the click
        // itself brought up.
        answers.Forget();
        answers.TopUp();
        t->OnCardClicked(Named(*t, "2C"));
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0] == L"It is Alfred's turn to play");
        CHECK(Queued(*t, 0) == 0);
        CHECK_FALSE(Named(*t, "2C")->raised);
    }
    SUBCASE("a card the rules refuse: 9004, nothing queued, still his turn")
    {
        Table t;
        // With single-click play one click is enough to play a card, so the empty queue below is
        // due to the refusal and not to a click that only raised the card.
        t->SetSingleClickPlay(true);
        t->StartOnlineGame(5, true);
        Rig(*t, {{{"5C", "9D"}, {}, {}, {}}}, {"4C"}, 0);
        answers.Forget();
        answers.TopUp();
        t->OnCardClicked(Named(*t, "9D"));
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == L"That card is not allowed at this time.");
        CHECK(answers.AskedDialogs()[0].caption == L"Comet");
        CHECK(Queued(*t, 0) == 0);
        t->Tick();
        CHECK(t->Seat(0).Count() == 2);
        CHECK(t->TURN == 0);
    }
    SUBCASE("double-click play: the first click raises, another card takes the raise, the raised card plays")
    {
        Table t;
        t->SetSingleClickPlay(false);
        t->StartOnlineGame(5, true);
        Rig(*t, {{{"2C", "3H", "9D"}, {"4H"}, {}, {}}}, {}, 0);
        t->OnCardClicked(Named(*t, "2C"));
        CHECK(Named(*t, "2C")->raised);
        t->OnCardClicked(Named(*t, "3H"));
        CHECK_FALSE(Named(*t, "2C")->raised);
        CHECK(Named(*t, "3H")->raised);
        // Two clicks so far, but on different cards: a play needs a click on the card that is
        // already raised.
        CHECK(Queued(*t, 0) == 0);
        t->OnCardClicked(Named(*t, "3H"));
        CHECK(Queued(*t, 0) == 1);
        t->Tick();
        CHECK(t->GetCurrentPile().TopCard() == Named(*t, "3H"));
        CHECK_FALSE(Named(*t, "3H")->raised);
        CHECK(Named(*t, "3H")->isUp);
        CHECK(t->TURN == 1); // the four of hearts
    }
    SUBCASE("a second quick click is no second play, even where a stop would let one through")
    {
        Table t;
        t->SetSingleClickPlay(true);
        FakeConnection link;
        t->SetConnection(&link);
        // Seat 1 becomes a person at another program, so the user's play has to go over the link
        // as well. The count of frames then shows that one play was sent and not two.
        t->SetPlayer(1, L"Remote", false);
        t->StartOnlineGame(5, true);
        Rig(*t, {{{"KS", "2C", "3H"}, {"4H"}, {}, {}}}, {"QS"}, 0);
        const std::size_t framesBefore = link.Sent().size();
        t->OnCardClicked(Named(*t, "KS"));
        // The 2C would be allowed as soon as the king lies on the pile, since a king is a stop.
        // What holds it back is the play already waiting in the queue, not the rules.
        t->OnCardClicked(Named(*t, "2C"));
        CHECK(Queued(*t, 0) == 1);
        CHECK(link.Sent().size() == framesBefore + 1);
        t->Tick();
        CHECK(t->GetCurrentPile().TopCard() == Named(*t, "KS"));
        CHECK(t->TURN == 0); // the king was a stop
        CHECK(Queued(*t, 0) == 0);
        CHECK(t->Seat(0).Count() == 2);
    }
    SUBCASE("clicks while no hand is being played do nothing and send nothing")
    {
        Table t;
        t->SetSingleClickPlay(true);
        FakeConnection link;
        t->SetConnection(&link);
        t->StartOnlineGame(5, true);
        Rig(*t, {{{"2C", "3H"}, {"4H"}, {}, {}}}, {}, 0);
        for (GameState state : {kStateHandOver, kStateGameOver, kStateFinished, kStateIdle}) {
            CAPTURE(state);
            // Only the state is changed: the cards, the turn and the single-click setting would
            // all let the 2C through, so nothing but the state can be what makes the click do
            // nothing.
            t->STATUS = state;
            const std::size_t frames = link.Sent().size();
            answers.Forget();
            answers.TopUp();
            t->OnCardClicked(Named(*t, "2C"));
            CHECK(Queued(*t, 0) == 0);
            CHECK(link.Sent().size() == frames);
            CHECK(answers.AskedDialogs().empty());
        }
    }
}

// ---- Applying records

TEST_CASE("A queued record is applied only when the rules allow it for its seat, and never twice")
{
    struct Case {
        const char* name;
        const char* card;
        std::uint8_t kind;
        unsigned recordSeat;
        bool applied;
    };
    // The bid names the 5C, which would be a legal play, so only the kind of the record can turn
    // it away. The 9D and the 4H have the right kind and fail on the card.
    const Case cases[] = {
        {"a legal play", "5C", kMovePlay, 0, true},
        {"the comet while holding the next card", "9D", kMovePlay, 0, false},
        {"a card of another seat", "4H", kMovePlay, 0, false},
        {"a bid", "5C", kMoveBid, 0, false},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rig(*t, {{{"5C", "9D", "2H"}, {"4H"}, {}, {}}}, {"4C"}, 0);
        MoveRecord record{};
        record.cardId = Named(*t, c.card)->id;
        record.seat = static_cast<std::uint8_t>(c.recordSeat);
        record.kind = c.kind;
        // The record goes straight into the seat's queue without SubmitPlay or a click, so the
        // check under test is the one made when Tick takes it out.
        t->Seat(0).QueueMove(&record, sizeof(record));
        t->Tick();
        CHECK(Queued(*t, 0) == 0); // dropped or applied, never kept
        // The pile starts with the 4C alone, so two cards mean the play was applied.
        CHECK((t->GetCurrentPile().Count() == 2) == c.applied);
        CHECK(t->Seat(0).Count() == (c.applied ? 2u : 3u));
        // The PlayCard override notes a fault for any card the rules refuse, so an empty list also
        // shows that the 9D and the 4H were turned away before PlayCard was called.
        CHECK(t->faults.empty());
    }
}

// ---- Whole games

TEST_CASE("Whole seeded games: eight deals, every play by the rules, the points of every hand, the same seed the same game")
{
    const GameResult a = PlayWholeGame(606, 3);
    // A hand ends when one seat has played its twelve cards, so eight hands need at least 96
    // plays. More than that means that other seats got to play too.
    CHECK(a.played.size() > 8 * 12);
    // Someone won, and was told so.
    REQUIRE(a.texts.size() >= 2);
    // The result is told just before the question about a new game, so it is the last text but
    // one. The size was required above because the subtraction would wrap round on a shorter list.
    const std::wstring& end = a.texts[a.texts.size() - 2];
    CHECK((end.rfind(L"Congratulations Card Shark", 0) == 0 || end.rfind(L"Too bad, ", 0) == 0));
    CHECK(a.texts.back() == L"Would you like to play a new game?");
    // Each hand gives out at least the three cards left in the others'
    // hands, at most every king, the comet and 36 cards.
    std::int32_t total = 0;
    for (std::int32_t score : a.scores) {
        CHECK(score >= 0);
        total += score;
    }
    CHECK(total >= 8 * 3);
    // That is 43 points a hand and 344 for the game. The comet counts 3 here because left unplayed
    // it gives a point to three seats, more than the 2 for playing it.
    CHECK(total <= 8 * (4 + 3 + 36));
    const GameResult b = PlayWholeGame(606, 3);
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
    // Another seed deals another game.
    Table first;
    Table second;
    first->StartOnlineGame(606, true);
    second->StartOnlineGame(607, true);
    // Compared before any tick, so the difference comes from the deal alone and not from later
    // play.
    CHECK(Details(*first) != Details(*second));
}

namespace {

// The first element `name` after `after` (or every one, with all) given
// this value, whether it was written empty or not.
std::wstring SetElement(std::wstring text, const std::wstring& name, const std::wstring& value,
                        const std::wstring& after = L"", bool all = false)
{
    // An empty anchor is found at position 0, so by default the search covers the whole text.
    std::size_t at = text.find(after);
    REQUIRE(at != std::wstring::npos);
    const std::wstring open = L"<" + name + L">";
    const std::wstring empty = L"<" + name + L"/>";
    const std::wstring close = L"</" + name + L">";
    bool found = false;
    while (true) {
        const std::size_t a = text.find(open, at);
        const std::size_t b = text.find(empty, at);
        if (a == std::wstring::npos && b == std::wstring::npos)
            break;
        // npos is the largest value of its type, so this comparison also comes out right when only
        // one of the two forms is found.
        const bool isEmpty = b < a;
        const std::size_t begin = isEmpty ? b : a;
        const std::size_t end = isEmpty ? b + empty.size() : text.find(close, a) + close.size();
        const std::wstring element = open + value + close;
        text.replace(begin, end - begin, element);
        found = true;
        // The search goes on behind the new element. It has the same opening tag, so with all set
        // a search from its start would find it again without end.
        at = begin + element.size();
        if (!all)
            break;
    }
    // A text left unchanged would make a damaged file equal to the good one, and the case would
    // then test nothing.
    REQUIRE(found);
    return text;
}

// Has the game write the card itself, so the result matches the saved text letter for letter and
// can be searched for, replaced or inserted in it.
std::wstring CardElement(TestComet& g, const Card* card, bool faceUp)
{
    const bool was = card->isUp;
    const_cast<Card*>(card)->isUp = faceUp;
    LwXml writer;
    g.GetDeck()->WriteCard(writer, card);
    // The card belongs to a game still in use, so its face is put back as it was before anything
    // else looks at it.
    const_cast<Card*>(card)->isUp = was;
    return writer.GetOutputText();
}

// A game played from a seed until the condition holds between two ticks,
// with no play on its way.
void PlayInto(Table& t, AutoAnswer& answers, unsigned seed, const std::function<bool(TestComet&)>& stop)
{
    TableGameTests::PlayInto<TestComet>(t, answers, seed, Piles(), Rules(), kGameTicks, [&](TestComet& g) {
        return g.Seat(g.TURN).MoveCount() == 0 && stop(g);
    });
}

// Into the second hand, this many cards on the pile.
std::function<bool(TestComet&)> SecondHandAfter(std::size_t plays)
{
    // The number is captured by value because the returned function outlives this call. In the
    // second hand the scores and the deal number have already moved on, so a restore that left
    // them at their starting values would show.
    return [plays](TestComet& g) { return g.handsStarted == 2 && g.GetCurrentPile().Count() == plays; };
}

} // namespace

TEST_CASE("A game saved in the middle of a hand ends as the uninterrupted game does")
{
    struct Case {
        unsigned seed;
        unsigned position;
        std::size_t plays;
    };
    for (const Case c : {Case{1717, 2, 17}}) {
        CAPTURE(c.seed);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved(c.position);
        Table straight(c.position);
        // Both tables play the same seed to the same point. One then goes through the save, and
        // the other stays untouched as the measure for it.
        PlayInto(saved, answers, c.seed, SecondHandAfter(c.plays));
        PlayInto(straight, answers, c.seed, SecondHandAfter(c.plays));
        REQUIRE(Details(*saved) == Details(*straight));

        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        const std::wstring path = saved.folder / L"CometSave.xml";
        CHECK(Exists(path));

        // The next start of the program: a fresh game, given the same
        // folders, restores it and removes the file.
        saved.game.reset();
        // The old game has been destroyed before its successor is built, so two games never share
        // the one window and status bar.
        saved.game = std::make_unique<TestComet>(saved.table);
        // The new game has its own cards. Setup gives it its seats and folder and fills its
        // everyCard, which the rule checks search.
        saved.Setup(c.position);
        TestComet& resumed = *saved.game;
        GameDriver resumedDriver(resumed, Piles(), &answers);
        resumedDriver.SetCheck(Rules());
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK_FALSE(Exists(path));
        CHECK(Details(resumed) == before);
        CHECK(resumed.POSITION == c.position);
        // Details covers cards, scores and turn but not what the table needs to be played on, so
        // visibility and the answer to clicks are checked here one by one.
        CHECK(resumed.Seat(c.position).visible);
        CHECK((resumed.Seat(c.position).clickCallback != nullptr));
        CHECK(resumed.GetCurrentPile().visible);
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // The generator is not saved: the same numbers from here on on both.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // These two are the test's own counters and not part of the saved game. Without handStart,
        // the points brought over from the first hand would be counted as gained in the second,
        // and CheckHandScores would report a fault.
        resumed.handsStarted = straight->handsStarted;
        resumed.handStart = straight->handStart;
        TableGameTests::PlayBothToTheEnd(*straight, resumed, resumedDriver, Piles(), Rules(), answers, Finished,
                                         kGameTicks);
    }
}

TEST_CASE("The COMET element: the common part, the kings, the pile, the lowest ranks and the comet")
{
    AutoAnswer answers;
    Table t(2);
    PlayInto(t, answers, 64, SecondHandAfter(6));
    const std::wstring text = SavedText(*t);
    CHECK(text.rfind(L"<COMET>\r\n<CARDGAME>\r\n", 0) == 0);
    CHECK(text.find(L"</CARDGAME>\r\n<KINGLIST>\r\n<HAVEKING") != std::wstring::npos);
    CHECK(text.find(L"</KINGLIST>\r\n<CURRENT>\r\n<HAND>") != std::wstring::npos);
    CHECK(text.find(L"</CURRENT>\r\n<RANKLIST>\r\n<RANK>") != std::wstring::npos);
    std::size_t lists = 0;
    for (std::size_t at = text.find(L"<RANKLIST>"); at != std::wstring::npos; at = text.find(L"<RANKLIST>", at + 1))
        ++lists;
    // One list of lowest ranks for each seat.
    CHECK(lists == 4);
    CHECK(text.find(L"</RANKLIST>\r\n<HASCOMET") != std::wstring::npos);
    // The closing tag has eight characters and the line end two, which is the ten that the
    // damaged-file test cuts off.
    CHECK(text.substr(text.size() - 10) == L"</COMET>\r\n");

    // Read back into a fresh game: the same table, card for card.
    Table fresh(0);
    REQUIRE(ReadElement(*fresh, text));
    CHECK(Details(*fresh) == Details(*t));
    // The fresh table was set up with the user at seat 0, so the 2 can only have come from the
    // text.
    CHECK(fresh->POSITION == 2);
}

TEST_CASE("A played comet stays played through a save: HASCOMET 4 reads back as 4")
{
    AutoAnswer answers;
    Table t;
    GameDriver driver(*t, Piles(), &answers);
    t->StartOnlineGame(64, true);
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            // The whole deck is dealt, so a holder of 4 during a hand means that the comet is on
            // the pile. The empty queue keeps a waiting play out of the saved text.
            return t->STATUS == kStatePlaying && t->GetCometHolder() == 4 && t->Seat(t->TURN).MoveCount() == 0;
        },
        kGameTicks));
    const std::wstring text = SavedText(*t);
    CHECK(text.find(L"<HASCOMET>4</HASCOMET>") != std::wstring::npos);
    Table fresh;
    REQUIRE(ReadElement(*fresh, text));
    CHECK(fresh->GetCometHolder() == 4);
}

TEST_CASE("A saved game that is damaged or that the rules cannot reach is refused, kept aside, and the table reset")
{
    AutoAnswer answers;
    Table source(0);
    // In the second hand, a few cards down, and the seat to play holding
    // the next card of the run besides others.
    PlayInto(source, answers, 65, [](TestComet& g) {
        // Several damaged texts are built from this position: one needs the next card of the run
        // in the hand of the seat to play, another needs a second card there that the rules
        // refuse.
        return g.handsStarted == 2 && g.GetCurrentPile().Count() >= 4 && g.HolderOfNext() == g.TURN &&
               g.Seat(g.TURN).Count() >= 2;
    });
    const std::wstring good = SavedText(*source);
    const unsigned turn = source->TURN;
    const Player& toPlay = source->Seat(turn);
    const Card* wrong = nullptr; // a card of the seat to play that is not the next one
    for (const HandEntry& entry : toPlay.Entries()) {
        if (entry.card != source->NextOfRun())
            wrong = entry.card;
    }
    REQUIRE(wrong);
    // Neither the seat to play nor seat 0, where the user sits. The cards of this seat lie face
    // down, and showing one is the damage wanted.
    const unsigned otherSeat = turn == 1 ? 2 : 1;
    const Card* hidden = source->Seat(otherSeat).CardAt(0);
    const std::wstring hiddenDown = CardElement(*source, hidden, false);
    const std::wstring hiddenUp = CardElement(*source, hidden, true);
    const std::wstring wrongAsDealt = CardElement(*source, wrong, wrong->isUp);
    const std::wstring wrongUp = CardElement(*source, wrong, true);
    // A play queued for a seat that is not to play, saved with the game.
    const unsigned idle = (turn + 1) % 4;
    source->SubmitPlay(idle, source->Seat(idle).CardAt(0), false);
    const std::wstring strayPlay = SavedText(*source);
    // Takes the stray play back out, so that the source again matches the good text it is compared
    // with at the end.
    source->Seat(idle).PopMove();
    const std::wstring pileEnd = L"</CARDS>";
    const Card* top = source->GetCurrentPile().TopCard();
    const std::wstring topUp = CardElement(*source, top, true);
    const std::wstring nextUp = CardElement(*source, source->NextOfRun(), true);

    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    // The good file comes first to show that the refusals are due to the changes made to it. For
    // the card the rules did not allow, the card is taken out of its hand as well as put on the
    // pile, so each card is still there once and only the order of play is wrong.
    const Case cases[] = {
        {"the good file", good, true},
        {"cut before the end of COMET", good.substr(0, good.size() - 10), false},
        {"no CARDGAME", Replace(good, L"<CARDGAME>", L"<CARDGAMX>"), false},
        {"no CURRENT", Replace(Replace(good, L"<CURRENT>", L"<CURRENX>"), L"</CURRENT>", L"</CURRENX>"),
         false},
        {"a sixth HAVEKING", Replace(good, L"</KINGLIST>", L"<HAVEKING>1</HAVEKING>\r\n</KINGLIST>"), false},
        {"a fifth RANKLIST", Replace(good, L"<HASCOMET", L"<RANKLIST>\r\n</RANKLIST>\r\n<HASCOMET"), false},
        {"a sixth RANK", Replace(good, L"</RANKLIST>", L"<RANK>3</RANK>\r\n</RANKLIST>"), false},
        {"a RANK before any RANKLIST", Replace(good, L"<KINGLIST>", L"<RANK>3</RANK>\r\n<KINGLIST>"), false},
        // The next card of the run, still in its seat's hand, on the pile too.
        {"a card in a hand and on the pile too", Replace(good, pileEnd, nextUp + pileEnd, L"<CURRENT>"),
         false},
        {"another seat's card face up", Replace(good, hiddenDown, hiddenUp, L"<PLAYERS>"), false},
        {"a card on the pile face down", Replace(good, topUp, CardElement(*source, top, false), L"<CURRENT>"),
         false},
        {"a card on the pile the rules did not allow", Replace(Replace(good, wrongAsDealt, L"", L"<PLAYERS>"),
                                                                    pileEnd, wrongUp + pileEnd, L"<CURRENT>"),
         false},
        {"the turn of a seat without the next card",
         SetElement(good, L"TURN", std::to_wstring((turn + 1) % 4), L"</PLAYERS>"), false},
        {"a trick game's state", SetElement(good, L"STATUS", L"16", L"</PLAYERS>"), false},
        {"a deal of five cards a seat", SetElement(good, L"DEALCOUNT", L"5"), false},
        {"a ninth deal", SetElement(good, L"GAME", L"9", L"</PLAYERS>"), false},
        {"a negative score", SetElement(good, L"SCORE", L"-4", L"<PLAYERS>"), false},
        {"a pause no playing seat waits", SetElement(good, L"DELAY", L"99", L"</PLAYERS>"), false},
        {"a play queued for a seat not to play", strayPlay, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t(0);
        RestoreSaved(t, answers, L"Comet", c.text, c.restores);
        if (c.restores)
            CHECK(Details(*t) == Details(*source));
        else
            CHECK_FALSE(t->GetCurrentPile().visible);
    }
}

TEST_CASE("The lowest ranks and the comet's holder come from the cards, whatever the file says")
{
    AutoAnswer answers;
    Table source(0);
    PlayInto(source, answers, 66,
             [](TestComet& g) { return g.GetCurrentPile().Count() >= 4 && g.cometHolder < 4; });
    const std::wstring good = SavedText(*source);
    // Every lowest rank an ace, and the comet said to be played while a
    // seat still holds it.
    REQUIRE(source->GetCometHolder() < 4);
    // The lists of ranks follow the pile in the file, so the search starts behind it and changes
    // every RANK of all four seats.
    std::wstring damaged = SetElement(good, L"RANK", L"1", L"</CURRENT>", true);
    damaged = SetElement(damaged, L"HASCOMET", L"4");
    Table t(0);
    REQUIRE(ReadElement(*t, damaged));
    // Details prints the lowest ranks and the comet's holder, so this holds only if both were
    // worked out again from the cards.
    CHECK(Details(*t) == Details(*source));
}

// ---- The table

TEST_CASE("The table: the user's hand at the bottom, the others around, the pile in the middle")
{
    Table t(1, true, 800, 600);
    t->StartOnlineGame(12, true);
    // Nobody clicks for the user here, so when the turn is his a computer play is queued for him,
    // and only while none is waiting yet. The limit of 40 keeps a stalled game from looping for
    // ever.
    for (int i = 0; i < 40 && t->GetCurrentPile().Count() == 0; ++i) {
        if (t->TURN == t->POSITION && t->Seat(t->POSITION).MoveCount() == 0)
            t->ComputerPlay(t->POSITION);
        t->Tick();
    }
    REQUIRE(t->GetCurrentPile().Count() == 1);
    t->LayoutTable(0);
    const RECT local = t->Seat(1).GetWindowRect();
    const RECT left = t->Seat(2).GetWindowRect();
    const RECT across = t->Seat(3).GetWindowRect();
    const RECT right = t->Seat(0).GetWindowRect();
    const RECT pile = t->GetCurrentPile().GetWindowRect();
    RECT client{};
    GetClientRect(t.table.main.Get(), &client);
    const int middle = client.right / 2;
    CHECK(local.bottom > across.bottom);
    CHECK(local.top > pile.bottom);
    CHECK(across.bottom < pile.top);
    CHECK(left.right < pile.left);
    CHECK(right.left > pile.right);
    CHECK(left.left == 10);
    CHECK(client.right - right.right == 10);
    // The side hands spread downwards, the others across.
    CHECK(left.bottom - left.top > left.right - left.left);
    CHECK(across.right - across.left > across.bottom - across.top);
    // Halving whole pixels can put a centre one off, so a difference of 1 is accepted.
    CHECK(std::abs((local.left + local.right) / 2 - middle) <= 1);
    CHECK(std::abs((pile.left + pile.right) / 2 - middle) <= 1);
    // Only the user's cards answer a click, one raised at a time.
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        CHECK((t->Seat(seat).clickCallback != nullptr) == (seat == 1));
        CHECK(t->Seat(seat).raiseMode == (seat == 1 ? kRaiseOne : kRaiseNone));
        CHECK(t->Seat(seat).visible);
        CHECK(t->Seat(seat).GetLabel().xFlags == (seat == 2 ? kPlaceLeft : seat == 0 ? kPlaceRight : kPlaceCentre));
    }
    CHECK(t->Seat(2).GetLabel().xOffset == t->Seat(2).CardWidth() + 30);
    // Gives the shown window time to paint before the picture is taken.
    PumpFor(200);
    TakeScreenshot("comet_table");
}

// ---- Two programs at one table

namespace {

// The host at seat 0 and the guest at seat 1 as people, seats 2 and 3
// computer players on both.
struct Twin {
    // Members are built in the order they are declared, not in the order listed here. The drivers
    // are declared after the games, links and answers they refer to, and so are also destroyed
    // before them.
    explicit Twin(unsigned seed)
        : host(0), guest(1), hostDriver(*host, Piles(), &answers), guestDriver(*guest, Piles(), &answers)
    {
        answers.SetChoice(NoNewGame());
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // Each user sorts his own hand his way; the computer players' hands
        // must lie alike on both programs all the same.
        host->SetSortOrder(1);
        guest->SetSortOrder(2);
        // Each program sees the other's user as a remote person and waits for his plays over the
        // link. Seats 2 and 3 stay computer players on both.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        hostDriver.SetCheck(Rules());
        guestDriver.SetCheck(Rules());
        // The driver plays for a program's own user, so it is told which seat is played by the
        // person at the other program.
        hostDriver.SetMirroredSeats({1});
        guestDriver.SetMirroredSeats({0});
        twin = std::make_unique<TwinDriver>(hostDriver, hostLink, guestDriver, guestLink);
        // Both sides start from one seed, so they deal the same cards without sending them. The
        // flag marks the host.
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
    }

    AutoAnswer answers;
    Table host;
    Table guest;
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    GameDriver hostDriver;
    GameDriver guestDriver;
    std::unique_ptr<TwinDriver> twin;
};

} // namespace

TEST_CASE("Twins: two people and two computer players at one table stay in lockstep to the end")
{
    // The host's user or a computer player first: the harness records
    // states after ticks, so a guest that plays in its first tick would
    // skip the dealt table the host records.
    Twin t(809);
    REQUIRE(t.host->TURN != 1);
    const bool done = t.twin->RunUntil(
        [](CardGame& a, CardGame& b) {
            // Both sides must be done: one may finish a tick or more before the other, and
            // comparing them then would show a difference that is only one of time.
            return static_cast<TestComet&>(a).gamesEnded == 1 && static_cast<TestComet&>(b).gamesEnded == 1 &&
                   a.GetState() == kStateIdle && b.GetState() == kStateIdle;
        },
        kGameTicks);
    REQUIRE_MESSAGE(done, t.twin->Report());
    CHECK(t.host->played == t.guest->played);
    CHECK(Details(*t.host) == Details(*t.guest));
    // Each person's plays went to the other side; the computer players'
    // are computed on both sides and never sent.
    auto moves = [](const FakeConnection& link) {
        return std::count_if(link.Sent().begin(), link.Sent().end(),
                             [](const FakeConnection::Frame& f) { return f.header.type == kMsgMove; });
    };
    CHECK(moves(t.hostLink) + moves(t.guestLink) > 0);
    // played counts the plays of all four seats, so if the computer players' plays were sent as
    // well the frames would no longer be fewer.
    CHECK(static_cast<std::size_t>(moves(t.hostLink) + moves(t.guestLink)) < t.host->played.size());
}


TEST_CASE("Received plays: taken only as this game's records from a remote person, applied only as the rules allow")
{
    // The user at seat 0, a person at seat 1, computer players at 2 and 3;
    // seat 1 holds the next card of the run.
    auto setUp = [](Table& t, FakeConnection& link) {
        t->SetConnection(&link);
        t->SetPlayer(1, L"Remote", false);
        t->StartOnlineGame(5, true);
        // The 9D and the 2H beside the 5C give seat 1 cards that would be allowed after a stop but
        // not now, while it holds the next of the run.
        Rig(*t, {{{"2C", "3H"}, {"5C", "9D", "2H"}, {"4H"}, {"6H"}}}, {"4C"}, 1);
    };
    auto payload = [](TestComet& g, const char* card, unsigned seat, std::size_t length) {
        MoveRecord record{};
        record.cardId = Named(g, card)->id;
        record.seat = static_cast<std::uint8_t>(seat);
        record.kind = kMovePlay;
        std::vector<std::uint8_t> bytes(length, 0);
        // Copies no more than the shorter of the two sizes. At 15 bytes the record loses its last
        // byte, and at 17 one zero byte follows it.
        std::memcpy(bytes.data(), &record, std::min(length, sizeof(record)));
        return bytes;
    };

    SUBCASE("frames that are no remote person's record are ignored")
    {
        struct Case {
            const char* name;
            std::size_t length;
            unsigned seat;
        };
        // Every frame names the 5C, a legal play for seat 1, so only its length or its seat can be
        // the reason it is ignored. As nothing may be queued, all cases can share one table.
        const Case cases[] = {
            {"15 bytes", 15, 1}, {"17 bytes", 17, 1},       {"seat 4", 16, 4},
            {"the local seat", 16, 0}, {"a computer seat", 16, 2},
        };
        Table t;
        FakeConnection link;
        setUp(t, link);
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            const std::vector<std::uint8_t> bytes = payload(*t, "5C", c.seat, c.length);
            t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
            // All seats are looked at, so a record put into the wrong queue would be noticed too.
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(Queued(*t, seat) == 0);
        }
    }
    SUBCASE("a legal play is applied at its seat's turn, once")
    {
        Table t;
        FakeConnection link;
        setUp(t, link);
        const std::vector<std::uint8_t> bytes = payload(*t, "5C", 1, 16);
        t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
        // Receiving a play only queues it. The pile does not change until the Tick that follows.
        CHECK(Queued(*t, 1) == 1);
        t->Tick();
        CHECK(t->GetCurrentPile().TopCard() == Named(*t, "5C"));
        CHECK(Queued(*t, 1) == 0);
        CHECK(t->TURN == 1); // nobody holds the six of clubs: a stop
    }
    SUBCASE("an illegal received play puts the table out of step")
    {
        Table t;
        FakeConnection link;
        AutoAnswer answers;
        setUp(t, link);
        // The comet while its seat holds the five of clubs.
        const std::vector<std::uint8_t> bytes = payload(*t, "9D", 1, 16);
        t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
        answers.Forget();
        answers.TopUp();
        t->Tick();
        CHECK(t->GetCurrentPile().TopCard() == Named(*t, "4C"));
        // The first tick must leave the pile as it was. By the end of the second the message has
        // been shown once and the table is idle.
        t->Tick();
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0] ==
              L"The cards at this table no longer agree with the other players' cards. The game has been reset.");
        CHECK(t->STATUS == kStateIdle);
    }
    SUBCASE("a refused record queued here is dropped, and the table plays on")
    {
        Table t;
        FakeConnection link;
        AutoAnswer answers;
        setUp(t, link);
        // The user holds the next card, and his record names another.
        Rig(*t, {{{"5C", "3H"}, {"9D", "2H"}, {"4H"}, {"6H"}}}, {"4C"}, 0);
        // This is the same kind of refusal as for the remote seat, but the record was queued by
        // this program for its own user. It does not show that two tables disagree, so it is
        // dropped without a message and the turn stays.
        t->SubmitPlay(0, Named(*t, "3H"), false);
        answers.Forget();
        answers.TopUp();
        t->Tick();
        t->Tick();
        CHECK(answers.AskedDialogs().empty());
        CHECK(Queued(*t, 0) == 0);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        // The refused card is still in the hand, so the user can go on and play the 5C.
        CHECK(t->Seat(0).Count() == 2);
    }
}

