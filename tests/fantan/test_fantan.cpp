// Fantan on the game harness: the deck and the deal, which card may be
// played, the aces, burials and the scores of a hand, the end of the game,
// the user's clicks, the computer player's choice and its draws, whole
// seeded games with the rules checked at every tick, the saved game and what
// a restore refuses, the options with their file and block, and two
// programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "FantanTable.h"
#include "framework/GameTexts.h"
#include "framework/HallOfFame.h"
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
using namespace FantanTest;

namespace {

// No game runs longer; a hand is at most 52 moves.
constexpr int kGameTicks = 20000;

// Both conditions are needed: a table is idle before its first deal too, and EndGame has counted
// the game before the state goes back to idle. Exactly one game is expected, as the tests refuse a
// new one.
bool Finished(CardGame& game)
{
    return static_cast<TestFantan&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// Moves that were submitted and still wait for a Tick to carry them out.
std::size_t Queued(TestFantan& g, unsigned seat)
{
    return g.Seat(seat).MoveCount();
}

// What one game leaves behind, kept after its table is gone so that a replay from the same seed
// can be compared with it.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::vector<std::array<std::int32_t, 4>> handScores;
    std::vector<std::wstring> texts;
    int hands = 0;
};

// One whole game from a seed, the user at `position` playing the computer
// player's cards.
GameResult PlayWholeGame(unsigned seed, unsigned position, bool variable, bool lead, bool high = false)
{
    Table t(position);
    // The options are set before StartOnlineGame, because the deal and the first turn already
    // depend on them.
    t->acesVariable = variable;
    t->acesHigh = high;
    t->leadSpades = lead;
    AutoAnswer answers;
    // Refusing the new game leaves the table idle at the end, which is what Finished waits for.
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, Piles(), &answers);
    driver.SetCheck(Rules());
    // The driver must find the full pack in hands, piles and deck before its checks on the cards
    // mean anything.
    REQUIRE(driver.AllCards().size() == 52);
    t->StartOnlineGame(seed, true);
    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    CHECK(t->handsEnded == t->handsStarted);
    // Shows that the user's seat really took part and the game did not just run between computer
    // players.
    CHECK(driver.LocalMoves() > 0);
    // Someone reached 300 in the last hand, nobody before.
    REQUIRE(!t->handScores.empty());
    // The entries are running totals, so the highest of each hand may reach 300 in the last entry
    // and in no earlier one.
    for (std::size_t h = 0; h < t->handScores.size(); ++h) {
        const auto& s = t->handScores[h];
        const bool over = *std::max_element(s.begin(), s.end()) >= 300;
        CHECK(over == (h + 1 == t->handScores.size()));
    }
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    result.handScores = t->handScores;
    result.texts = answers.Texts();
    result.hands = t->handsStarted;
    return result;
}

} // namespace

// ---- Identity, deck and deal

TEST_CASE("Fantan's names, index, texts, rules page and its deck of 52, aces first")
{
    CHECK(std::wstring(Fantan::GetName()) == L"Fantan");
    CHECK(Fantan::GetIndex() == 7);
    Table t;
    CHECK(std::wstring(t->GetDisplayName()) == L"Fantan");
    CHECK(t->GetRulesResourceId() == 10799);
    CHECK(t->GetPlayerCount() == 4);
    // No fixed number of deals: the game's end comes from the scores.
    CHECK(t->GetDealsPerGame() == 0);
    CHECK(t->GetCardsPerDeal() == 13);
    CHECK(t->IsLowestWins());
    CHECK_FALSE(t->HasPartnerships());
    // The tricks window counts the cards each seat buried.
    CHECK(t->tricksHeading == L"BURIED");
    const std::map<UINT, std::wstring> texts = {
        {10700, L"Brindlemoor"}, {10701, L"Fantan"}, {10702, L"Fantan"}, {10703, L"Aces: High"},
        {10704, L"Aces: Low"}, {10705, L"Aces: Unknown"}, {10706, L"Do you want aces to be high?"},
        {10707, L" buried a card."}, {10708, L"BURIED"}, {10709, L"You have 1 legal move."},
        {10710, L" legal moves."}, {10711, L"You must bury a card."}, {10712, L"Aces Low"},
        {10713, L"Aces High"}, {10714, L"Aces First Played"}, {10715, L"Lead Seven of Spades"},
        {10716, L"You have "},
    };
    // Read through the game's own window object, so the texts are checked where the game finds
    // them.
    for (const auto& [id, text] : texts) {
        CAPTURE(id);
        CHECK(std::wstring(t->App().GetResString(id)) == text);
    }
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 10799);
    CHECK(page.find(L"<title>Fantan</title>") != std::wstring::npos);
    for (const wchar_t* part : {L"seven of spades", L"bury", L"300", L"lowest", L"Aces First Played"})
        CHECK(page.find(part) != std::wstring::npos);

    // Aces, then kings down to the twos, clubs to spades within a rank.
    Deck& deck = *t->GetDeck();
    // Clear puts the full pack back in its base order, which the checks below read from the first
    // card on.
    deck.Clear();
    REQUIRE(deck.Count() == 52);
    const std::uint32_t ranks[] = {1, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // i / 4 picks the rank and i % 4 the suit: card 5 is the king of diamonds.
    for (std::size_t i = 0; i < 52; ++i) {
        CAPTURE(i);
        CHECK(deck.CardAt(i)->rank == ranks[i / 4]);
        CHECK(deck.CardAt(i)->suit == i % 4);
    }
    // The caller owns what Create returns, so it goes straight into a unique_ptr.
    std::unique_ptr<CardGame> made(Fantan::Create(&t.table.statusBar, t.table.main.Get(), &t.table.renderer));
    REQUIRE(made);
    CHECK(std::wstring(made->GetDisplayName()) == L"Fantan");
}

// ---- Whole games

TEST_CASE("Whole seeded games to 300: every play and burial by the rules, every hand's scores, the same seed the same game")
{
    struct Case {
        unsigned seed;
        unsigned position;
        bool variable;
        bool lead;
        bool high;
    };
    // Between them the two cases cover variable aces with the lead seven and fixed high aces
    // without it, with the user at seats 3 and 0.
    for (const Case c : {Case{606, 3, true, true, false}, Case{707, 0, false, false, true}}) {
        CAPTURE(c.seed);
        const GameResult a = PlayWholeGame(c.seed, c.position, c.variable, c.lead, c.high);
        // The two texts read next are counted from the end, so there must be at least two.
        REQUIRE(a.texts.size() >= 2);
        // The result comes just before the question about a new game.
        const std::wstring& end = a.texts[a.texts.size() - 2];
        CHECK((end.rfind(L"Congratulations Card Shark", 0) == 0 || end.rfind(L"Too bad, ", 0) == 0));
        CHECK(a.texts.back() == L"Would you like to play a new game?");
        MESSAGE("hands " << a.hands);
        if (c.seed != 606)
            continue; // one seed replayed is enough to show the same game
        const GameResult b = PlayWholeGame(c.seed, c.position, c.variable, c.lead, c.high);
        // The trace, the order of the cards and the scores are compared one by one, so a failure
        // shows which of them differs.
        CHECK(a.trace == b.trace);
        CHECK(a.played == b.played);
        CHECK(a.handScores == b.handScores);
    }
}

TEST_CASE("The deal: thirteen each, the seven of spades' holder leads with the option, else the seat after the dealer")
{
    for (const bool lead : {true, false}) {
        CAPTURE(lead);
        // The user sits at seat 1, so a mistake that takes him for seat 0 shows in the visible
        // hand and in the neighbours.
        Table t(1);
        t->leadSpades = lead;
        t->SetSortOrder(2);
        t->StartOnlineGame(77, true);
        CHECK(t->STATUS == kStatePlaying);
        // Four hands of thirteen use up the pack, so later the deck can hold nothing but buried
        // cards.
        CHECK(t->GetDeck()->Count() == 0);
        CHECK(t->AreAcesStillLow());
        CHECK(t->IsAtStart());
        // No ace lies on a pile yet, so the way is still open.
        CHECK(t.table.Pane(0) == L"Aces: Unknown");
        // 4 is no seat. If the seven were in no hand, the check of TURN would fail instead of
        // passing by chance.
        unsigned holder = 4;
        for (unsigned seat = 0; seat < 4; ++seat) {
            CAPTURE(seat);
            const Player& hand = t->Seat(seat);
            REQUIRE(hand.Count() == 13);
            CHECK(hand.visible == (seat == 1));
            for (std::size_t i = 0; i < hand.Count(); ++i) {
                CHECK(hand.CardAt(i)->isUp == (seat == 1));
                CHECK(t->Holds(seat, hand.CardAt(i)->suit, hand.CardAt(i)->rank));
            }
            if (hand.FindCard(kSuitSpades, 7))
                holder = seat;
        }
        // Without the option the turn wraps round: after dealer 3, seat 0 begins.
        CHECK(t->TURN == (lead ? holder : (t->DEALER + 1) % 4));
        // Which cards the first player may play.
        for (const HandEntry& entry : t->Seat(t->TURN).Entries()) {
            const Card& card = *entry.card;
            // On an empty table nothing but a seven opens a pile, and with the option just the
            // seven of spades.
            const bool opens = card.rank == 7 && (!lead || card.suit == kSuitSpades);
            CHECK(t->CanPlay(card) == opens);
        }
        // The seats around the user: left, across and right in turn order.
        CHECK(t->GetLeftSeat() == 2);
        CHECK(t->GetAcrossSeat() == 3);
        CHECK(t->GetRightSeat() == 0);
    }
}

TEST_CASE("Each seat's wish for the aces: none held high, one by a draw, two or more low")
{
    Table t;
    t->StartOnlineGame(5, true);
    Rigged r;
    // Seat 0 holds no ace, seats 1 and 3 hold one each and seat 2 holds two, so every branch of
    // the choice is taken.
    r.hands = {{{"2C", "3C"}, {"AC", "4C"}, {"AD", "AH", "5C"}, {"AS", "6C"}}};
    for (std::uint32_t first : {0u, 1u}) {
        CAPTURE(first);
        Rig(*t, r);
        // Picks a seed whose first draw out of two gives the wanted value, so the result does not
        // hang on chance.
        const std::uint32_t seed = SeedForStart(2, first);
        t->random.Seed(seed);
        t->ChooseAcePreference();
        CHECK(DrawsSince(t->random, seed) == 2); // seats 1 and 3 hold one ace each
        CHECK(t->GetWantAcesHigh(0));
        CHECK_FALSE(t->GetWantAcesHigh(2));
        // Seat 1 draws before seat 3, so the chosen first draw is seat 1's: 0 makes it want high
        // aces, 1 low ones.
        CHECK(t->GetWantAcesHigh(1) == (first == 0));
    }
}

// ---- The rules

TEST_CASE("Which card may be played: a seven on an empty pile, one next to a pile's ends, aces by the way they go")
{
    struct Case {
        const char* name;
        std::pair<std::uint32_t, std::uint32_t> clubs; // pile bounds, 0 none
        int aces;                                       // 0 open, 1 low, 2 high
        bool atStartLead;                               // nothing played, the seven of spades leads
        const char* card;
        bool allowed;
    };
    const Case cases[] = {
        {"a seven on an empty pile", {0, 0}, 0, false, "7C", true},
        {"nothing else on an empty pile", {0, 0}, 0, false, "8C", false},
        {"with the lead seven, not the seven of clubs first", {0, 0}, 0, true, "7C", false},
        {"with the lead seven, the seven of spades first", {0, 0}, 0, true, "7S", true},
        {"one above the top", {5, 9}, 0, false, "TC", true},
        {"one below the bottom", {5, 9}, 0, false, "4C", true},
        {"not two above", {5, 9}, 0, false, "JC", false},
        {"not a card already inside", {5, 9}, 0, false, "8C", false},
        {"an ace above a king, aces open", {7, 13}, 0, false, "AC", true},
        {"an ace above a king, aces high", {7, 13}, 2, false, "AC", true},
        {"not above a king when aces are low", {7, 13}, 1, false, "AC", false},
        {"an ace below a two, aces open", {2, 7}, 0, false, "AC", true},
        {"an ace below a two, aces low", {2, 7}, 1, false, "AC", true},
        {"not below a two when aces are high", {2, 7}, 2, false, "AC", false},
        {"both ends open: either way", {2, 13}, 2, false, "AC", true},
        {"an ace on a pile without its king or two", {3, 12}, 0, false, "AC", false},
        {"a king when aces already lie above", {7, 12}, 2, false, "KC", true},
    };
    Table t;
    t->StartOnlineGame(5, true);
    // One table serves all cases, so each case must set whatever the one before it changed.
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rigged r;
        r.hands = {{{c.card, "7D"}, {}, {}, {}}};
        r.piles[kSuitClubs] = c.clubs;
        // A seven of hearts already on the table makes this no opening, so a refusal comes from
        // the clubs and not from the lead rule.
        if (!c.atStartLead)
            r.piles[kSuitHearts] = {7, 7};
        Rig(*t, r);
        // Set after Rig, which leaves these three fields as the case before left them.
        t->leadSpades = c.atStartLead;
        t->acesDecided = c.aces != 0;
        t->highInHand = c.aces == 2;
        CHECK(t->CanPlay(*Named(*t, c.card)) == c.allowed);
    }
}

TEST_CASE("The first ace decides the aces: asked with both ends open, high on a king alone, low under a two alone")
{
    struct Case {
        const char* name;
        std::pair<std::uint32_t, std::uint32_t> clubs;
        unsigned seat; // who plays the ace of clubs
        bool want;     // that seat's wish
        int answer;    // the user's answer to the question: -1 not asked, 0 no, 1 yes
        bool high;
    };
    // The wishes run against the expected result where they must not count: with one end open the
    // pile decides, and the user's answer beats his seat's wish. Just the two cases of another
    // seat with both ends open follow the wish.
    const Case cases[] = {
        {"the user, both ends open, says yes", {2, 13}, 0, false, 1, true},
        {"the user, both ends open, says no", {2, 13}, 0, true, 0, false},
        {"another seat, both ends open, wishes high", {2, 13}, 1, true, -1, true},
        {"another seat, both ends open, wishes low", {2, 13}, 1, false, -1, false},
        {"on a king alone", {7, 13}, 0, false, -1, true},
        {"under a two alone", {2, 7}, 1, true, -1, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        // With a single click the ace is played at once and is not raised first.
        t->SetSingleClickPlay(true);
        t->StartOnlineGame(5, true);
        Rigged r;
        r.hands = {{{"QD", "2S"}, {"3S", "4S"}, {"5S", "6S"}, {"9S", "TS"}}};
        r.hands[c.seat].push_back("AC");
        // A second ace stays in another hand, so the test can see that it changes rank with the
        // one played.
        r.hands[c.seat == 0 ? 2 : 0].push_back("AD");
        r.piles[kSuitClubs] = c.clubs;
        // The diamonds have their king but not their two, so the ace of diamonds fits if aces went
        // high and nowhere if they went low.
        r.piles[kSuitDiamonds] = {3, 13};
        r.turn = c.seat;
        Rig(*t, r);
        // Set after the deal, at which each seat may choose a wish of its own.
        t->wantAcesHigh[c.seat] = c.want;
        std::vector<std::wstring> asked;
        // The handler stands in for the user: it notes each text and returns true for yes.
        t->SetMessageHandler([&](const std::wstring& text, bool) {
            asked.push_back(text);
            return c.answer == 1;
        });
        // The user's ace goes through the click, where the question belongs; another seat's is
        // submitted directly, as a computer player's would be.
        if (c.seat == 0)
            t->OnCardClicked(Named(*t, "AC"));
        else
            t->SubmitPlay(c.seat, Named(*t, "AC"), false);
        t->Tick();
        if (c.answer >= 0) {
            // Asked once and not again when the queued ace is carried out by the tick.
            REQUIRE(asked.size() == 1);
            CHECK(asked[0] == L"Do you want aces to be high?");
        } else {
            CHECK(asked.empty());
        }
        CHECK(t->GetPile(kSuitClubs).FindCardById(Named(*t, "AC")->id));
        CHECK(t->AreAcesDecided());
        CHECK(t->AreAcesHighInHand() == c.high);
        CHECK(t.table.Pane(0) == (c.high ? L"Aces: High" : L"Aces: Low"));
        // A high ace moves the top to 14 and leaves the bottom alone; a low one moves the bottom
        // to 1 and leaves the top alone.
        CHECK(t->GetPileTop(kSuitClubs) == (c.high ? 14u : c.clubs.second));
        CHECK(t->GetPileBottom(kSuitClubs) == (c.high ? c.clubs.first : 1u));
        // Every ace of the deck follows, the one still held too.
        CHECK(Named(*t, "AD")->rank == (c.high ? 14u : 1u));
        CHECK(t->GetLastPlayed(c.seat) == (c.high ? 14u : 1u));
        // The other ace may now go only the same way: the diamonds lack their two.
        CHECK(t->CanPlay(*Named(*t, "AD")) == c.high);
        CHECK(t->faults.empty());
    }
}

TEST_CASE("Fixed high aces stay rank 1 in the hands until the first ace is played; then all are 14 and the piles resorted")
{
    Table t;
    t->acesVariable = false;
    t->acesHigh = true;
    t->StartOnlineGame(5, true);
    CHECK(t->AreAcesDecided());
    CHECK(t->AreAcesHighInHand());
    CHECK(t.table.Pane(0) == L"Aces: High");
    // The stored cards cover every hand, so no ace has been given rank 14 at the deal, though the
    // way is fixed.
    for (std::size_t i = 0; i < t->GetDeck()->StoredCount(); ++i) {
        if (t->GetDeck()->StoredCard(i)->baseRank == 1)
            CHECK(t->GetDeck()->StoredCard(i)->rank == 1);
    }
    Rigged r;
    r.hands = {{{"AC", "2S"}, {"AD", "3S"}, {"4S"}, {"5S"}}};
    // The clubs end in their king, the high ace's place. The diamonds start at their two, where an
    // ace that still ranks 1 would seem to fit.
    r.piles[kSuitClubs] = {6, 13};
    r.piles[kSuitDiamonds] = {2, 7};
    Rig(*t, r);
    // Rig leaves these fields alone, so the state of a hand with fixed high aces is written out
    // here.
    t->acesDecided = true;
    t->highInHand = true;
    t->acesHighAtDeal = true;
    // Below the two is no place for a high ace.
    CHECK_FALSE(t->CanPlay(*Named(*t, "AD")));
    t->SubmitPlay(0, Named(*t, "AC"), false);
    t->Tick();
    CHECK_FALSE(t->AreAcesStillLow());
    CHECK(Named(*t, "AD")->rank == 14);
    // The ace of spades was given to no hand and lies in the deck, so buried aces change rank too.
    CHECK(Named(*t, "AS")->rank == 14);
    // The seat's memory goes by rank, so its mark must move from 1 to 14, or a card it holds would
    // look gone.
    CHECK(t->Holds(1, kSuitDiamonds, 14));
    CHECK_FALSE(t->Holds(1, kSuitDiamonds, 1));
    // The pile's last entry must be the ace. Sorted by its old rank it would lie before the six.
    CHECK(t->GetPile(kSuitClubs).Entries().back().card == Named(*t, "AC"));
    CHECK(t->GetPileTop(kSuitClubs) == 14);
    CHECK(t->faults.empty());
}

TEST_CASE("Burials: rank + 1 against the seat, aces apart, the BURIED column, and four in a row bury every card")
{
    SUBCASE("what a burial counts")
    {
        struct Case {
            const char* card;
            std::int32_t points;
            std::int32_t aces;
        };
        // A two counts 3, a ten 11 and a king 14. The ace adds no points and is counted apart
        // until the way of the aces is known.
        const Case cases[] = {{"2H", 3, 0}, {"KH", 14, 0}, {"TH", 11, 0}, {"AH", 0, 1}};
        Table t;
        t->StartOnlineGame(5, true);
        for (const Case& c : cases) {
            CAPTURE(std::string(c.card));
            Rigged r;
            r.hands = {{{c.card, "5D"}, {"8C"}, {}, {}}};
            r.piles[kSuitClubs] = {7, 7};
            r.piles[kSuitSpades] = {7, 7};
            Rig(*t, r);
            // Makes sure that the card is a forced burial; with a legal move the same card would
            // be refused.
            REQUIRE(t->CountLegalMoves(0) == 0);
            t->SubmitPlay(0, Named(*t, c.card), false);
            t->Tick();
            CHECK(t->GetBuriedPoints(0) == c.points);
            CHECK(t->GetBuriedAces(0) == c.aces);
            CHECK(t->Seat(0).tricks == 1);
            CHECK(t->GetBuriedInARow() == 1);
            // A buried card goes to the deck face down and leaves the seat's memory, so nothing
            // shows it as still held.
            CHECK(t->GetDeck()->FindCardById(Named(*t, c.card)->id));
            CHECK_FALSE(Named(*t, c.card)->isUp);
            CHECK_FALSE(t->Holds(0, Named(*t, c.card)->suit, Named(*t, c.card)->rank));
            CHECK(t.table.Pane(2) == L"Card Shark buried a card.");
            CHECK(t->TURN == 1);
            CHECK(t->faults.empty());
        }
    }
    SUBCASE("three burials and a play start the count again")
    {
        Table t;
        t->StartOnlineGame(5, true);
        Rigged r;
        // Seats 0 to 2 hold hearts without the seven while no heart pile is open, so they must
        // bury. Seat 3 has the eight for the clubs.
        r.hands = {{{"2H", "3H"}, {"4H", "5H"}, {"6H", "9H"}, {"8C", "TH"}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        // ComputerPlay queues the seat's move and the tick carries it out, so each seat needs both
        // before the next one's turn.
        for (unsigned seat = 0; seat < 3; ++seat) {
            t->ComputerPlay(seat);
            t->Tick();
        }
        CHECK(t->GetBuriedInARow() == 3);
        t->SubmitPlay(3, Named(*t, "8C"), false);
        t->Tick();
        // Had seat 3 buried as well, that would have been the fourth in a row and the end of the
        // hand. Its play sets the count to 0.
        CHECK(t->GetBuriedInARow() == 0);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
    }
    SUBCASE("the fourth burial in a row buries the rest and ends the hand")
    {
        Table t;
        t->StartOnlineGame(5, true);
        Rigged r;
        // No card fits the lone seven of clubs. Seat 1 holds one card more, so its count shows
        // that the rest of a hand is buried and not just one card.
        r.hands = {{{"2H", "3H"}, {"4H", "5H", "KD"}, {"6H", "9H"}, {"TH", "JH"}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        // The deal may leave scores behind; from 0 the sum below is what this hand gave.
        for (unsigned seat = 0; seat < 4; ++seat)
            t->Seat(seat).score = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            t->ComputerPlay(seat);
            t->Tick();
        }
        // Not kStateGameOver, as no seat comes near 300.
        CHECK(t->STATUS == kStateHandOver);
        CHECK(t->DELAY == 50);
        CHECK(t.table.Pane(2) == L"This hand is over");
        std::int32_t total = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->Seat(seat).Count() == 0);
            total += t->Seat(seat).score;
        }
        // Its own burial of one card and two more when the fourth burial emptied the hands.
        CHECK(t->Seat(1).tricks == 3);
        // Every card held was buried: 3+4+5+6+7+10+11+12 and the king's 14.
        CHECK(total == 3 + 4 + 5 + 6 + 7 + 10 + 11 + 12 + 14);
    }
}

TEST_CASE("The scores of a hand: a clean seat's bonus, buried points, aces by the way they went, and the end at 300")
{
    struct Case {
        // Last, points and aces are what seats 0 to 2 bring to the end of the hand; before is the
        // score they had and gained is the change expected.
        const char* name;
        std::uint32_t last;
        std::int32_t points;
        std::int32_t aces;
        bool decided;
        bool high;
        std::int32_t before;
        std::int32_t gained;
    };
    // The bonus needs a seat without burials. Two aces and 3 points show both values of an ace: 3
    // + 2 is 5 and 3 + 30 is 33. The last two cases have no way decided, so the one left in
    // highInHand counts.
    const Case cases[] = {
        {"clean, last a seven", 7, 0, 0, true, false, 0, -100},
        {"clean, last a king", 13, 0, 0, true, false, 0, -25},
        {"clean, below zero", 9, 0, 0, true, false, -40, -25},
        {"buried points", 9, 17, 0, true, false, 10, 17},
        {"two aces low", 9, 3, 2, true, false, 0, 5},
        {"two aces high", 9, 3, 2, true, true, 0, 33},
        {"no ace played: the way of the hand before, high", 9, 0, 1, false, true, 0, 15},
        {"no ace played: the way of the hand before, low", 9, 0, 1, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        t->StartOnlineGame(5, true);
        Rigged r;
        // One card is left in the whole hand, so playing it ends the hand and brings on the
        // scoring.
        r.hands = {{{}, {}, {}, {"8C"}}};
        r.piles[kSuitClubs] = {2, 7};
        r.turn = 3;
        Rig(*t, r);
        for (unsigned seat = 0; seat < 4; ++seat) {
            // Written after Rig, which would set the tallies and the last cards back to none.
            t->Seat(seat).score = c.before;
            t->lastPlayed[seat] = c.last;
            t->buriedPoints[seat] = c.points;
            t->buriedAces[seat] = c.aces;
        }
        t->acesDecided = c.decided;
        t->highInHand = c.high;
        t->SubmitPlay(3, Named(*t, "8C"), false);
        t->Tick();
        CHECK(t->STATUS == kStateHandOver);
        // Seat 3 is left out, because its own play changes its last card before the scores are
        // counted.
        for (unsigned seat = 0; seat < 3; ++seat)
            CHECK(t->Seat(seat).score == c.before + c.gained);
        // Seat 3 played the eight last.
        if (c.points == 0 && c.aces == 0)
            CHECK(t->Seat(3).score == c.before - 25);
    }
}

TEST_CASE("A seat at 300 after a hand ends the game; the lowest score wins and heads the hall of fame")
{
    Table t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    t->StartOnlineGame(5, true);
    Rigged r;
    r.hands = {{{}, {}, {}, {"8C"}}};
    r.piles[kSuitClubs] = {2, 7};
    r.turn = 3;
    Rig(*t, r);
    // With the tallies below the hand leads to -50, 130, 300 and 125: ten buried points for seats
    // 0 to 2, and the bonus of 25 for seat 3, which buried nothing.
    const std::int32_t before[4] = {-60, 120, 290, 150};
    for (unsigned seat = 0; seat < 4; ++seat) {
        t->Seat(seat).score = before[seat];
        t->lastPlayed[seat] = 9;
        t->buriedPoints[seat] = 10;
    }
    // Seat 3 plays an eight last, so being clean gives it -25 and not -100.
    t->buriedPoints[3] = 0;
    t->SubmitPlay(3, Named(*t, "8C"), false);
    answers.TopUp();
    t->Tick();
    CHECK(t->STATUS == kStateGameOver);
    CHECK(t.table.Pane(2) == L"This game is finished");
    // Exactly 300 is already enough to end the game.
    CHECK(t->Seat(2).score == 300);
    CHECK(t->Seat(3).score == 125);
    // What was noted so far is dropped, so the first text read later belongs to the end of the
    // game.
    answers.Forget();
    // The result follows after a pause counted in ticks; the bound keeps a game that never becomes
    // idle from hanging the test.
    for (int i = 0; i < 100 && t->STATUS != kStateIdle; ++i) {
        answers.TopUp();
        t->Tick();
    }
    const std::vector<std::wstring> texts = answers.Texts();
    REQUIRE(!texts.empty());
    // The user, at -50, won.
    CHECK(texts.front().rfind(L"Congratulations Card Shark", 0) == 0);
    HallOfFame hof;
    // Read from the table's scratch folder, so a list kept by a real program plays no part.
    hof.Load(t.folder.Path().c_str(), L"Fantan");
    const std::vector<HofEntry>& list = hof.Entries();
    REQUIRE(list.size() >= 2);
    CHECK(list[0].score == -50);
    // The list must run upwards, as the lowest score wins here.
    CHECK(list[0].score <= list[1].score);
}

// ---- The user's clicks and the turn texts

TEST_CASE("The user's clicks: his turn only, the rules' cards or a burial, one card on its way at a time")
{
    AutoAnswer answers;
    SUBCASE("another seat's turn: whose turn it is, and nothing else")
    {
        Table t;
        t->SetSingleClickPlay(true);
        t->StartOnlineGame(5, true);
        Rigged r;
        r.hands = {{{"8C", "3H"}, {"4H"}, {}, {}}};
        r.piles[kSuitClubs] = {7, 7};
        // Seat 1 is to play, though the user holds an eight that would fit: the turn alone must
        // stop the click.
        r.turn = 1;
        Rig(*t, r);
        // Forgets texts from the start of the game, so the count below is that of this click.
        answers.Forget();
        answers.TopUp();
        t->OnCardClicked(Named(*t, "8C"));
        REQUIRE(answers.Texts().size() == 1);
        CHECK(answers.Texts()[0] == L"It is Alfred's turn to lead");
        CHECK(Queued(*t, 0) == 0);
    }
    SUBCASE("a card the rules refuse while another fits: 9004, nothing queued, still his turn")
    {
        Table t;
        t->SetSingleClickPlay(true);
        t->StartOnlineGame(5, true);
        Rigged r;
        // The eight of clubs fits, so the three of hearts may not be buried.
        r.hands = {{{"8C", "3H"}, {"4H"}, {}, {}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        answers.Forget();
        answers.TopUp();
        t->OnCardClicked(Named(*t, "3H"));
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == L"That card is not allowed at this time.");
        CHECK(answers.AskedDialogs()[0].caption == L"Fantan");
        CHECK(Queued(*t, 0) == 0);
        // A tick after the refusal must change nothing; had the card been queued all the same, the
        // hand would be down to one.
        t->Tick();
        CHECK(t->Seat(0).Count() == 2);
        CHECK(t->TURN == 0);
    }
    SUBCASE("with no card that fits, the card clicked is buried")
    {
        Table t;
        t->SetSingleClickPlay(true);
        t->StartOnlineGame(5, true);
        Rigged r;
        // Neither card fits: the nine is two above the seven and no heart pile is open. So the
        // click chooses what to bury.
        r.hands = {{{"9C", "3H"}, {"4H"}, {}, {}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        // Rig writes TURN directly and shows nothing; SetTurn is what brings up the turn text.
        t->SetTurn(0, false);
        CHECK(t.table.Pane(1) == L"You must bury a card.");
        t->OnCardClicked(Named(*t, "3H"));
        t->Tick();
        // A buried three counts 3 + 1.
        CHECK(t->GetBuriedPoints(0) == 4);
        CHECK(t->TURN == 1);
    }
    SUBCASE("double-click play: the first click raises, the raised card plays")
    {
        Table t;
        t->SetSingleClickPlay(false);
        t->StartOnlineGame(5, true);
        Rigged r;
        r.hands = {{{"8C", "6C"}, {"4H"}, {}, {}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        t->OnCardClicked(Named(*t, "8C"));
        CHECK(Named(*t, "8C")->raised);
        // A click on another card lowers the first one and raises the new one. Neither is played
        // until it is clicked while raised.
        t->OnCardClicked(Named(*t, "6C"));
        CHECK_FALSE(Named(*t, "8C")->raised);
        CHECK(Queued(*t, 0) == 0);
        t->OnCardClicked(Named(*t, "6C"));
        CHECK(Queued(*t, 0) == 1);
        t->Tick();
        CHECK(t->GetPileBottom(kSuitClubs) == 6);
        // The card must lie flat again once it is on the pile.
        CHECK_FALSE(Named(*t, "6C")->raised);
    }
    SUBCASE("a second quick click is no second move, and nothing is sent for it")
    {
        Table t;
        t->SetSingleClickPlay(true);
        FakeConnection link;
        t->SetConnection(&link);
        // Seat 1 is a person at another program, so the user's move has to be sent.
        t->SetPlayer(1, L"Remote", false);
        t->StartOnlineGame(5, true);
        Rigged r;
        // The eight and the six both fit, so the second click is stopped by the move already
        // waiting and not by the rules.
        r.hands = {{{"8C", "6C", "9C"}, {"4H"}, {"5H"}, {"6H"}}};
        r.piles[kSuitClubs] = {7, 7};
        Rig(*t, r);
        const std::size_t framesBefore = link.Sent().size();
        t->OnCardClicked(Named(*t, "8C"));
        t->OnCardClicked(Named(*t, "6C"));
        CHECK(Queued(*t, 0) == 1);
        // Two frames for one turn would put the other program out of step, so the count of sent
        // frames matters as much as the queue.
        CHECK(link.Sent().size() == framesBefore + 1);
        t->Tick();
        CHECK(t->Seat(0).Count() == 2);
        CHECK(Queued(*t, 0) == 0);
        CHECK(t->TURN == 1);
    }
}

TEST_CASE("The turn text counts the user's legal moves")
{
    struct Case {
        std::vector<std::string> hand;
        const wchar_t* text;
    };
    // In the last hand the eight goes above, the six below and the seven of hearts opens a pile,
    // which makes three. In the first the nine and the two fit nowhere.
    const Case cases[] = {
        {{"9C", "2H"}, L"You must bury a card."},
        {{"8C", "2H"}, L"You have 1 legal move."},
        {{"8C", "6C", "7H"}, L"You have 3 legal moves."},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        Rigged r;
        r.hands = {{c.hand, {"4D"}, {}, {}}};
        r.piles[kSuitClubs] = {7, 7};
        // The hand starts at another seat, so that the call to SetTurn really brings the turn to
        // the user.
        r.turn = 3;
        Rig(*t, r);
        t->SetTurn(0, false);
        CHECK(t.table.Pane(1) == c.text);
    }
    t->SetTurn(1, false);
    CHECK(t.table.Pane(1) == L"It is Alfred's turn to play");
}

// ---- Records

namespace {

// Builds the bytes of a move as another program would send them. The length can be set apart from
// the record's size, so that wrong frames can be made.
std::vector<std::uint8_t> Payload(TestFantan& g, const char* card, unsigned seat, std::size_t length = 16,
                                  std::uint8_t kind = kMovePlay, std::uint32_t bid = 0)
{
    MoveRecord record{};
    record.cardId = Named(g, card)->id;
    record.bid = bid;
    record.seat = static_cast<std::uint8_t>(seat);
    record.kind = kind;
    std::vector<std::uint8_t> bytes(length, 0);
    // Copies no more than fits: a short frame loses the record's last bytes and a long one ends in
    // zeros.
    std::memcpy(bytes.data(), &record, std::min(length, sizeof(record)));
    return bytes;
}

// The user at seat 0, a person at seat 1, computer players at 2 and 3.
void SetUpOnline(Table& t, FakeConnection& link, const Rigged& r)
{
    // Connection and remote person are in place before the game starts; the layout comes after it,
    // because the deal would overwrite it.
    t->SetConnection(&link);
    t->SetPlayer(1, L"Remote", false);
    t->StartOnlineGame(5, true);
    Rig(*t, r);
}

} // namespace

TEST_CASE("Received records: only a remote person's of 16 bytes, a play or a forced burial, else out of step")
{
    Rigged r;
    // Seat 1 has one play, the six of clubs, and two diamonds that fit nowhere, which gives both a
    // legal record and a wrong one.
    r.hands = {{{"8C", "3H"}, {"6C", "2D", "3D"}, {"4H"}, {"6H"}}};
    r.piles[kSuitClubs] = {7, 7};
    r.turn = 1;
    const wchar_t* const kOutOfStep =
        L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

    SUBCASE("frames that are no remote person's record are ignored")
    {
        struct Case {
            const char* name;
            std::size_t length;
            unsigned seat;
        };
        // Apart from what its name says, each frame is a legal play of the six of clubs at seat
        // 1's turn, so that one difference must be why it is ignored.
        const Case cases[] = {
            {"15 bytes", 15, 1}, {"17 bytes", 17, 1}, {"seat 4", 16, 4}, {"the local seat", 16, 0}, {"a computer seat", 16, 2},
        };
        Table t;
        FakeConnection link;
        SetUpOnline(t, link, r);
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            const std::vector<std::uint8_t> bytes = Payload(*t, "6C", c.seat, c.length);
            t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(Queued(*t, seat) == 0);
        }
    }
    SUBCASE("a legal play, and a burial of a seat with no play, are applied")
    {
        Table t;
        FakeConnection link;
        SetUpOnline(t, link, r);
        std::vector<std::uint8_t> bytes = Payload(*t, "6C", 1);
        t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
        t->Tick();
        CHECK(t->GetPileBottom(kSuitClubs) == 6);
        // Round to the remote seat again, which now has nothing to play.
        for (int i = 0; i < 6 && t->TURN != 1; ++i) {
            if (t->TURN == 0)
                t->ComputerPlay(0);
            t->Tick();
        }
        REQUIRE(t->TURN == 1);
        // Makes sure that the three of diamonds counts as a burial and is not refused because a
        // play was open.
        REQUIRE(t->CountLegalMoves(1) == 0);
        bytes = Payload(*t, "3D", 1);
        t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
        t->Tick();
        CHECK(t->GetBuriedPoints(1) == 4);
        CHECK(t->STATUS == kStatePlaying);
    }
    SUBCASE("records the rules refuse put the table out of step")
    {
        struct Case {
            const char* name;
            const char* card;
            std::uint8_t kind;
            std::uint32_t bid;
        };
        // The answer 2 means high aces and belongs to a first ace with both ends open. With the
        // six of clubs it decides nothing, so even a legal card is refused with it.
        const Case cases[] = {
            {"a card that does not fit while the seat has a play", "2D", kMovePlay, 0},
            {"a bid", "6C", kMoveBid, 0},
            {"a card of another seat", "8C", kMovePlay, 0},
            {"an aces answer on a card that decides nothing", "6C", kMovePlay, 2},
            {"an answer no program gives", "6C", kMovePlay, 3},
        };
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            Table t;
            FakeConnection link;
            AutoAnswer answers;
            SetUpOnline(t, link, r);
            const std::vector<std::uint8_t> bytes = Payload(*t, c.card, 1, 16, c.kind, c.bid);
            t->HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
            answers.Forget();
            answers.TopUp();
            t->Tick();
            // 52 less the seven cards held and the one on the pile: the refused card was neither
            // played nor buried.
            CHECK(t->GetDeck()->Count() == 52 - 7 - 1);
            CHECK(t->GetPile(kSuitClubs).Count() == 1);
            // The first tick refuses the record, the second tells the user and resets the table.
            t->Tick();
            REQUIRE(answers.Texts().size() == 1);
            CHECK(answers.Texts()[0] == kOutOfStep);
            CHECK(t->STATUS == kStateIdle);
        }
    }
    SUBCASE("a record of its own the rules refuse is dropped, and the table plays on")
    {
        Table t;
        FakeConnection link;
        AutoAnswer answers;
        SetUpOnline(t, link, r);
        Rigged mine = r;
        // The same layout with the user to play, so the move refused is his own program's.
        mine.turn = 0;
        Rig(*t, mine);
        // Submitted directly, past the check that a click would meet, while the eight of clubs
        // still fits.
        t->SubmitPlay(0, Named(*t, "3H"), false);
        answers.Forget();
        answers.TopUp();
        // Two ticks, as many as the table needs above to report that it is out of step. Here
        // neither may bring a message.
        t->Tick();
        t->Tick();
        CHECK(answers.AskedDialogs().empty());
        CHECK(Queued(*t, 0) == 0);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        CHECK(t->Seat(0).Count() == 2);
    }
}

TEST_CASE("The user's aces answer travels in his record and decides alike on the program that receives it")
{
    for (const bool yes : {true, false}) {
        CAPTURE(yes);
        Rigged r;
        r.hands = {{{"AC", "3H"}, {"2S", "3S"}, {"4S"}, {"5S"}}};
        // The clubs run from two to king, so both ends are open and the ace needs an answer.
        r.piles[kSuitClubs] = {2, 13};
        Table here;
        FakeConnection hereLink;
        SetUpOnline(here, hereLink, r);
        here->SetSingleClickPlay(true);
        // The wish of the seat says the other way: only the record can tell.
        here->wantAcesHigh[0] = !yes;
        here->SetMessageHandler([yes](const std::wstring&, bool) { return yes; });
        const std::size_t before = hereLink.Sent().size();
        here->OnCardClicked(Named(*here, "AC"));
        REQUIRE(hereLink.Sent().size() == before + 1);
        const FakeConnection::Frame frame = hereLink.Sent().back();
        // The payload is the bare record, so it can be copied back into one and read.
        REQUIRE(frame.payload.size() == 16);
        MoveRecord sent{};
        std::memcpy(&sent, frame.payload.data(), sizeof(sent));
        // 2 says high and 1 says low; moves without an answer carry 0.
        CHECK(sent.bid == (yes ? 2u : 1u));
        here->Tick();
        CHECK(here->AreAcesHighInHand() == yes);

        // The other program: the sender is a person at its seat 0.
        Table there(1);
        FakeConnection thereLink;
        there->SetConnection(&thereLink);
        there->SetPlayer(0, L"Remote", false);
        there->StartOnlineGame(5, true);
        Rig(*there, r);
        // The wish is wrong here as well: a program that used it in place of the record would turn
        // the aces the other way.
        there->wantAcesHigh[0] = !yes;
        there->HandleOnlineMessage(kMsgMove, frame.payload.data(), frame.payload.size());
        there->Tick();
        CHECK(there->GetPile(kSuitClubs).FindCardById(Named(*there, "AC")->id));
        CHECK(there->AreAcesHighInHand() == yes);
        // The strictest check: piles, memories, tallies and aces must all agree, not just the way
        // the ace went.
        CHECK(Details(*there) == Details(*here));
    }
}

// ---- The computer player

TEST_CASE("The computer's choice: the heavier side of its suits, a seven whose six it holds, the lightest burial")
{
    struct Case {
        const char* name;
        std::vector<std::string> hand;
        std::array<std::pair<std::uint32_t, std::uint32_t>, 4> piles;
        const char* choice;
    };
    // By the ratings of the next test, the hand that buries gives up the least: the two is rated 2
    // + 2 = 4. The one that plays takes the most: the eight of spades has 8 + (8 + 10 + 12) = 38,
    // the six of clubs 6 + (2 + 6) = 14. The seven of hearts has 7 + (6 + 7) + 5 = 25 against 7 +
    // (7 + 8) = 22 for diamonds.
    const Case cases[] = {
        // Burying: the lone two of hearts, whose other hearts lie above
        // the seven, before the queen of a long high side.
        {"it buries a lone low card, not the high card of a long side", {"2H", "9H", "JH", "QD", "KD", "JD"},
         {{{7, 7}, {0, 0}, {0, 0}, {0, 0}}}, "2H"},
        // Playing: the eight of spades leads a side worth more than the
        // six of clubs does.
        {"it plays to its heavier side", {"6C", "2C", "8S", "TS", "QS"}, {{{7, 7}, {0, 0}, {0, 0}, {7, 7}}}, "8S"},
        // Two sevens: the one whose six it holds gains 5.
        {"a seven whose six it holds gains 5", {"7H", "6H", "7D", "8D"}, {{{7, 7}, {0, 0}, {0, 0}, {0, 0}}}, "7H"},
    };
    Table t;
    t->StartOnlineGame(5, true);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Rigged r;
        r.hands = {{c.hand, {"AS"}, {}, {}}};
        r.piles = c.piles;
        Rig(*t, r);
        // The draw picks the card at which the search begins. Every start is tried, as the best
        // card must win wherever it lies in the hand.
        for (std::uint32_t start = 0; start < c.hand.size(); ++start) {
            CAPTURE(start);
            const std::uint32_t seed = SeedForStart(static_cast<std::uint32_t>(c.hand.size()), start);
            t->random.Seed(seed);
            CHECK(t->ChoosePlay(0) == Named(*t, c.choice));
            // The number of draws is part of the contract: two programs at one table stay alike as
            // long as their generators are used equally often.
            CHECK(DrawsSince(t->random, seed) == 1);
        }
    }
}

TEST_CASE("The computer's ratings: the value of the card's side, twice its own, and 5 for the card next to it")
{
    struct Case {
        const char* card;
        bool bury;
        std::uint32_t rating;
    };
    // Held: 2H 3H 5H 7H 9H KH.
    const Case cases[] = {
        {"3H", true, 3 + (2 + 3 + 5 + 7) + 5},  // buried, it holds the two below
        {"3H", false, 3 + (2 + 3 + 5 + 7) + 0}, // played, it lacks the four
        {"9H", false, 9 + (7 + 9 + 13) + 0},    // played, it lacks the eight
        {"7H", false, 7 + (2 + 3 + 5 + 7 + 9 + 13) + 0},
        {"KH", true, 13 + (7 + 9 + 13) + 0},
    };
    Table t;
    t->StartOnlineGame(5, true);
    Rigged r;
    r.hands = {{{"2H", "3H", "5H", "7H", "9H", "KH"}, {}, {}, {}}};
    Rig(*t, r);
    for (const Case& c : cases) {
        CAPTURE(std::string(c.card));
        CAPTURE(c.bury);
        CHECK(t->RateCard(*Named(*t, c.card), 0, c.bury) == c.rating);
    }
}

// ---- Saved games

namespace {

// A game played from a seed until the condition holds between two ticks,
// with nothing on its way.
void PlayInto(Table& t, AutoAnswer& answers, unsigned seed, const std::function<bool(TestFantan&)>& stop)
{
    // Adds to the caller's condition that no seat has a move waiting, so the state saved or
    // compared is a settled one.
    TableGameTests::PlayInto<TestFantan>(t, answers, seed, Piles(), Rules(), kGameTicks, [&](TestFantan& g) {
        return TableGameTests::NothingQueued(g, 4) && stop(g);
    });
}

// Into the third hand, this many cards played or buried.
std::function<bool(TestFantan&)> ThirdHandAfter(std::size_t moves)
{
    // Plays and burials both leave the hands, so 52 less the cards held counts every move of the
    // hand. The hand must also be the third, as each hand passes through the same counts.
    return [moves](TestFantan& g) {
        std::size_t held = 0;
        for (unsigned s = 0; s < 4; ++s)
            held += g.Seat(s).Count();
        return g.handsStarted == 3 && 52 - held == moves;
    };
}

} // namespace

TEST_CASE("A game saved in the middle of a hand ends as the uninterrupted game does")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table saved(2);
    // A second table plays the same seed to the same point and is never saved; it shows how the
    // game would have gone on.
    Table straight(2);
    PlayInto(saved, answers, 1717, ThirdHandAfter(30));
    PlayInto(straight, answers, 1717, ThirdHandAfter(30));
    // If the two differed already here, a later difference would say nothing about the save.
    REQUIRE(Details(*saved) == Details(*straight));

    const std::string before = Details(*saved);
    REQUIRE(saved->SaveGame());
    const std::wstring path = saved.folder / L"FantanSave.xml";
    CHECK(Exists(path));

    // The old game is destroyed before the new one is built on the same window, so nothing can
    // come back except through the file.
    saved.game.reset();
    saved.game = std::make_unique<TestFantan>(saved.table);
    saved.Setup(2);
    TestFantan& resumed = *saved.game;
    GameDriver resumedDriver(resumed, Piles(), &answers);
    resumedDriver.SetCheck(Rules());
    answers.Forget();
    resumed.RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    // A restored game takes its file with it, so the next start does not find it a second time.
    CHECK_FALSE(Exists(path));
    CHECK(Details(resumed) == before);
    CHECK(resumed.POSITION == 2);
    // Visibility is not part of Details, so it is checked apart: the piles and the user's hand are
    // shown, another seat's hand is not.
    CHECK(resumed.GetPile(kSuitClubs).visible);
    CHECK(resumed.Seat(2).visible);
    CHECK_FALSE(resumed.Seat(1).visible);
    // Runs the rules' bookkeeping on the restored table before any move, so a fault found now
    // comes from the restore itself.
    resumedDriver.CheckNow();
    CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

    // The held cards came back exactly: the computer's next choice is the same.
    resumed.SeedRandom(99);
    straight->SeedRandom(99);
    CHECK(resumed.ChoosePlay(resumed.TURN)->id == straight->ChoosePlay(straight->TURN)->id);
    // Seeded again, so the games go on from the same point in their draws.
    resumed.SeedRandom(98);
    straight->SeedRandom(98);
    // The new object has not counted the hands played before the save, so the count is carried
    // over from the game that ran through.
    resumed.handsStarted = straight->handsStarted;
    TableGameTests::PlayBothToTheEnd(*straight, resumed, resumedDriver, Piles(), Rules(), answers, Finished,
                                     kGameTicks);
}

TEST_CASE("The FANTAN element: the common part, five piles in CURRENT, each seat's fields and 75 RANKs, the flags")
{
    AutoAnswer answers;
    Table t(1);
    PlayInto(t, answers, 64, ThirdHandAfter(12));
    const std::wstring text = SavedText(*t);
    CHECK(text.rfind(L"<FANTAN>\r\n<CARDGAME>\r\n", 0) == 0);
    // A zero is written as an empty element, so the first pile shows as <INDEX/> and not with a 0
    // in it.
    CHECK(text.find(L"</CARDGAME>\r\n<CURRENT>\r\n<INDEX/>\r\n<HAND>") != std::wstring::npos);
    CHECK(text.find(L"<INDEX>4</INDEX>\r\n<HAND>") != std::wstring::npos);
    std::size_t ranks = 0;
    // The search starts after CURRENT, and the tag is left unclosed so that both <RANK/> and a
    // RANK with a value are counted.
    for (std::size_t at = text.find(L"<RANK", text.find(L"</CURRENT>")); at != std::wstring::npos;
         at = text.find(L"<RANK", at + 1))
        ++ranks;
    // Four seats with five suits of fifteen ranks each, written whether a card is held or not.
    CHECK(ranks == 4 * 75);
    for (const wchar_t* name : {L"<LAST>", L"<BURYACES", L"<BURYCOUNT", L"<WANTHIGH", L"<NUMBURY", L"<ACES",
                                L"<ACESHIGH", L"<ACESVARIABLE", L"<LEADSPADES", L"<SORTLOW", L"<START"})
        CHECK(text.find(name) != std::wstring::npos);
    CHECK(text.substr(text.size() - 11) == L"</FANTAN>\r\n");
    Table fresh(0);
    // Read into a table whose user sits elsewhere; Details leaves his seat out, so the two can
    // still agree.
    REQUIRE(ReadElement(*fresh, text));
    CHECK(Details(*fresh) == Details(*t));
}

TEST_CASE("A saved game that is damaged or that the rules cannot reach is refused, kept aside, and the table reset")
{
    AutoAnswer answers;
    Table source(0);
    // A few cards into the second hand, with a gap to open in a pile.
    PlayInto(source, answers, 65, [](TestFantan& g) {
        return g.handsStarted == 2 && g.GetPile(kSuitSpades).Count() >= 3 && g.GetDeck()->Count() >= 1;
    });
    const std::wstring good = SavedText(*source);
    const std::wstring pile4 = L"<INDEX>4</INDEX>\r\n<HAND>";
    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    // Each text is the good file with one thing changed. Some break the structure; others are well
    // formed but contradict themselves, such as a memory of a card not in the hand, or a fourth
    // burial in a row in a hand still being played. The first case shows that the unchanged text
    // is accepted.
    const Case cases[] = {
        {"the good file", good, true},
        {"cut before the end of FANTAN", good.substr(0, good.size() - 11), false},
        {"no CARDGAME", Replace(Replace(good, L"<CARDGAME>", L"<CARDGAMX>"), L"</CARDGAME>", L"</CARDGAMX>"),
         false},
        {"a HAND with INDEX 5 inside CURRENT", Replace(good, pile4, L"<INDEX>5</INDEX>\r\n<HAND>"), false},
        {"a pile missing", Replace(good, pile4, L"<INDEX>3</INDEX>\r\n<HAND>"), false},
        {"the spades' bounds one short of their cards",
         Replace(good, L"<TOPS>", L"<TOPS>1", L"<INDEX>3</INDEX>"), false},
        {"a seat's memory of a card it does not hold",
         Replace(good, L"<RANK/>", L"<RANK>1</RANK>", L"<LAST"), false},
        {"buried points that are no burial's", Replace(good, L"<BURYCOUNT", L"<BURYCOUNT>7</BURYCOUNT><X", L"</CURRENT>"),
         false},
        {"four burials in a row still playing", Replace(good, L"<NUMBURY", L"<NUMBURY>4</NUMBURY><X"), false},
        {"aces high on a hand still low", Replace(good, L"<SORTLOW>1</SORTLOW>", L"<SORTLOW/>"), false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // A new table for each case, so nothing left by a refused file can help or harm the next
        // one.
        Table t(0);
        RestoreSaved(t, answers, L"Fantan", c.text, c.restores);
        // A restore has to bring back everything; a refused file must leave the clubs pile hidden,
        // as on a table without a game.
        if (c.restores)
            CHECK(Details(*t) == Details(*source));
        else
            CHECK_FALSE(t->GetPile(kSuitClubs).visible);
    }
}

// ---- Two programs at one table

TEST_CASE("Twins: two people and two computer players in lockstep, the user's aces answer against his wish, the host's options first")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table host(0);
    Table guest(1);
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    // The guest's own file says no lead seven and fixed aces: the host's
    // options hold at the table from the first hand.
    guest->leadSpades = false;
    guest->acesVariable = false;
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    // Each user sorts his hand his own way, which must not change what is played.
    host->SetSortOrder(1);
    guest->SetSortOrder(2);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    int asked = 0;
    // The answers depend on the game asked, so each handler keeps its own pointer. A new game is
    // refused, and other questions get a yes.
    for (TestFantan* g : {host.game.get(), guest.game.get()}) {
        g->SetSingleClickPlay(true);
        // Each user answers the aces question against what his seat wishes.
        g->SetMessageHandler([g, &asked](const std::wstring& text, bool) {
            if (text == L"Do you want aces to be high?") {
                ++asked;
                // With the opposite of the wish, a program that ignored the answer in the record
                // would soon part from the other.
                return !g->GetWantAcesHigh(g->GetPosition());
            }
            return text != L"Would you like to play a new game?";
        });
    }
    // The users click the card the computer would choose.
    auto click = [](CardGame& game, unsigned seat) {
        auto& g = static_cast<TestFantan&>(game);
        // ChoosePlay may give no card, and then nothing is clicked.
        if (Card* card = g.ChoosePlay(seat))
            g.OnCardClicked(card);
    };
    GameDriver hostDriver(*host, Piles(), &answers);
    GameDriver guestDriver(*guest, Piles(), &answers);
    for (GameDriver* d : {&hostDriver, &guestDriver}) {
        d->SetCheck(Rules());
        d->SetLocalPolicy(click);
        // When the other person chooses, his program makes a draw. This one calls ChoosePlay for
        // that seat too and drops the result, just to keep its generator at the same point.
        d->SetRemoteMirror([](CardGame& game, unsigned seat) { static_cast<TestFantan&>(game).ChoosePlay(seat); });
    }
    // Each driver mirrors the seat that is a person at the other program: seat 1 for the host and
    // seat 0 for the guest.
    hostDriver.SetMirroredSeats({1});
    guestDriver.SetMirroredSeats({0});
    TwinDriver twin(hostDriver, hostLink, guestDriver, guestLink);
    // The host's user or a computer player first: the harness records
    // states after ticks, so a guest that plays in its first tick would
    // skip the dealt table the host records.
    const unsigned seed = 811;
    host->StartOnlineGame(seed, true);
    guest->StartOnlineGame(seed, false);
    // The guest waits for the host's block before it deals.
    CHECK(guest->STATUS == kStateIdle);
    // The delivery brings the host's block, and the guest deals at once with the seed and options
    // that hold at the table.
    hostLink.DeliverTo(*guest);
    REQUIRE(guest->STATUS == kStatePlaying);
    REQUIRE(host->TURN != 1);
    // Both sides must finish: one that ends while the other plays on counts as a failure, reported
    // once the ticks run out.
    const bool done = twin.RunUntil(
        [](CardGame& a, CardGame& b) {
            return static_cast<TestFantan&>(a).gamesEnded == 1 && static_cast<TestFantan&>(b).gamesEnded == 1 &&
                   a.GetState() == kStateIdle && b.GetState() == kStateIdle;
        },
        kGameTicks * 2);
    REQUIRE_MESSAGE(done, twin.Report());
    CHECK(host->played == guest->played);
    // The guest set both to false at the start, so true here can only have come from the host.
    CHECK(guest->IsLeadSpades());
    CHECK(guest->IsAcesVariable());
    REQUIRE_FALSE(guest->played.empty());
    // The lead seven was really used in play and not just copied into the guest's option.
    CHECK(guest->played.front() == Named(*guest, "7S")->id);
    CHECK(host->handScores == guest->handScores);
    CHECK(host->openAceDecisions == guest->openAceDecisions);
    MESSAGE("aces questions " << asked << ", open decisions " << host->openAceDecisions);
    // Without a single question the game would have shown nothing about the answers.
    CHECK(asked > 0);
    // The guest's file is its own still.
    CHECK_FALSE(Exists(guest.folder / L"FantanOptions.xml"));
}

TEST_CASE("A game saved in the pause after its last hand is restored and goes on to its end")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t(0);
    GameDriver driver(*t, Piles(), &answers);
    driver.SetCheck(Rules());
    t->StartOnlineGame(606, true);
    // Stops as soon as the last hand is scored, before the pause is over and the result is shown.
    REQUIRE_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateGameOver; }, kGameTicks),
                    driver.Report());
    // Some of the pause must be left, or there would be nothing to resume.
    REQUIRE(t->DELAY > 1);
    const std::string before = Details(*t);
    REQUIRE(t->SaveGame());
    Table resumed(0);
    // The file is carried to a second table's scratch folder, so the first game stays as it was.
    CopyFileW((t.folder / L"FantanSave.xml").c_str(), (resumed.folder / L"FantanSave.xml").c_str(), FALSE);
    answers.Forget();
    resumed->RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    CHECK(Details(*resumed) == before);
    GameDriver resumedDriver(*resumed, Piles(), &answers);
    // Just the rest of the pause and the result are left, so few ticks are enough.
    CHECK(resumedDriver.RunUntil([](CardGame& g) { return g.GetState() == kStateIdle; }, 200));
    // The end is reached once and on the restored game, which did not play the last hand itself.
    CHECK(resumed->gamesEnded == 1);
}
