// Durok on the game harness: the pack and the deal, the send and cover
// rules, the close of an exchange and the draw-up, the end of the hand, the
// user's clicks and the records they queue, received records, the computer
// player, the saved game, whole seeded games and two programs at one table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "DurokTable.h"
#include "framework/GameConnection.h"
#include "games/table/War.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <functional>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using TableGameTests::DrawsSince;
using namespace DurokTest;

namespace {

// Compared word for word with the dialog texts the table shows, so a change of the wording in the
// string resources must be made here too.
const wchar_t kNotLegal[] = L"That play is not legal.";
const wchar_t kOutOfStep[] =
    L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

// The copy is sorted so that two hands can be compared whatever order their cards lie in. Equal
// ranks stay in the list, so its size is also the number of cards held, and an empty hand gives an
// empty list.
std::vector<std::uint32_t> Ranks(const BaseHand& hand)
{
    std::vector<std::uint32_t> ranks;
    for (const HandEntry& entry : hand.Entries())
        ranks.push_back(entry.card->rank);
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// Unlike the ranks above, the ids keep the order of the hand. The tests ask for the size or for
// emptiness, to see that marks are set in whole pairs and are gone once a move has been applied.
std::vector<std::uint32_t> RaisedIds(const BaseHand& hand)
{
    std::vector<std::uint32_t> ids;
    for (const HandEntry& entry : hand.Entries()) {
        if (entry.card->raised)
            ids.push_back(entry.card->id);
    }
    return ids;
}

// Copies the bytes of a queued record into a record of its own, so the result stays usable after a
// tick takes the move off the queue. Position 0 is the next move to be applied. There must be a
// move at that position, which is why the callers first require the count of queued moves.
DurokMove Front(const Player& player, std::size_t at = 0)
{
    DurokMove record{};
    std::memcpy(&record, player.MoveAt(at), sizeof(record));
    return record;
}

} // namespace

// ---- Whole games

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
        unsigned sortOrder;
    };
    // Both seats and three sort orders take part, since neither the place of the user nor the look
    // of a hand may change what the rules allow. The checks after the loop add up over the whole
    // list, so a changed seed can make them fail without any rule being broken.
    const Case cases[] = {{101, 0, kSortSuits}, {102, 1, kSortRank}, {103, 0, kSortReverseSuits},
                          {104, 1, kSortSuits}, {105, 0, kSortRank},  {106, 0, kSortSuits}};
    // Counts the sends by their number of cards. A size that did not occur is created as 0 when
    // asked for, so a missing size fails its check below instead of throwing.
    std::map<std::size_t, int> sizes;
    int ends = 0;
    std::set<unsigned> winners;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        // The game closes with the question about a new game. It has to be declined, or another
        // hand would start and the finished state checked below would be gone.
        t.answers.SetChoice(NoNewGame());
        t->SetSortOrder(c.sortOrder);
        GameDriver driver(*t, TestDurok::PileList(), &t.answers);
        // The check is set before the deal, so the state right after the deal is judged too.
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        // One hand: 52 cards go out in a bounded number of exchanges.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 3000), driver.Report());
        CHECK(t->refused == 0);
        // The reasons are printed for the log only; the check of the counter is what fails the
        // test.
        for (const auto& r : t->refusals) MESSAGE(r);
        CHECK(driver.LocalMoves() > 0);
        CHECK(t->sends > 5);
        CHECK(t->covers > 5);
        for (const auto& s : t->sendSizes)
            sizes[s.first] += s.second;
        ends += t->ends;
        // Seat 0 is taken as the winner if it has points, otherwise seat 1. That is sound only
        // with the two checks that follow: a sum above zero and one score of zero leave exactly
        // one seat with points.
        winners.insert(t->Seat(0).score > 0 ? 0u : 1u);
        CHECK(t->Seat(0).score + t->Seat(1).score > 0);
        CHECK((t->Seat(0).score == 0 || t->Seat(1).score == 0));
        const auto texts = t.answers.Texts();
        // The last text is read next, and reading the back of an empty list is undefined, so the
        // test stops here if there was no dialog.
        REQUIRE(!texts.empty());
        CHECK(texts.back() == L"Would you like to play a new game?");
        CHECK(t.table.Pane(1) == L"This game is finished");
        CHECK(FileExists((t.folder.Path() + L"Durok.hof").c_str()));
    }
    // Over these games sends of every size were made.
    CHECK(sizes[1] > 0);
    // One, three and five are the sizes the send rule allows, so with these three checks each
    // legal size has gone through the whole path from choice to close.
    CHECK(sizes[3] > 0);
    CHECK(sizes[5] > 0);
    CHECK(ends > 0);
    // Both seats must have won at least once in the six games, which shows that the end of the
    // hand is reached from either side.
    CHECK(winners.size() == 2);
}

// Plays one seed twice on separate tables and compares the text of the states. Anything that feeds
// the choices from outside the seeded generator, such as a clock or an address, would make the two
// lists differ. The 3000 ticks are a bound for a game that hangs.
TEST_CASE("The same seed plays the same game")
{
    std::vector<std::string> traces[2];
    for (auto& trace : traces)
        trace = TableGameTests::SeededTrace<TestDurok, Table>(
            4711, TestDurok::PileList(), false, [](TestDurok& g, int tick) { return !GameDone(g) && tick < 3000; },
            Details);
    // Two empty traces would also be equal, so the length is checked first.
    CHECK(traces[0].size() > 20);
    CHECK(traces[0] == traces[1]);
}

// Drives a game to a chosen state, saves it, restores it into a second table and then plays both
// on side by side. Comparing only the restored state would miss a value that is lost in the file
// and matters later, such as the state of the random generator.
TEST_CASE("A game saved at any step ends as the unbroken game does")
{
    // The predicate is asked while the game runs, and the first state that satisfies it is the one
    // saved. It may therefore be loose, as long as it becomes true somewhere in that seed's game.
    struct Case {
        unsigned seed;
        std::function<bool(TestDurok&)> saveAt;
    };
    const Case cases[] = {
        // Early, at a send.
        {301, [](TestDurok& g) { return g.STATUS == kStatePlaying && g.isSend && g.Stock().Count() < 40; }},
        // Covers applied and more queued.
        {302, [](TestDurok& g) {
             return g.STATUS == kStatePlaying && !g.isSend && g.coverPiles[0]->Count() > 0 &&
                    g.Seat(g.TURN).MoveCount() > 0;
         }},
        // Between the end of a cover and the close, markers placed.
        {303, [](TestDurok& g) {
             return g.STATUS == kStateTrickComplete && (g.IsMarked(0) || g.IsMarked(1) || g.IsMarked(2));
         }},
        // The stock gone.
        {304, [](TestDurok& g) { return g.STATUS == kStatePlaying && g.Stock().Count() == 0; }},
        // The hand over, before the game ends.
        {305, [](TestDurok& g) { return g.STATUS == kStateHandOver; }},
    };
    // One answerer serves both tables of a case, so the dialogs of the unbroken and the restored
    // game are met with the same choice.
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table unbroken(0, &answers);
        GameDriver driver(*unbroken, TestDurok::PileList(), &answers);
        unbroken->StartOnlineGame(c.seed, true);
        // If the seed never reaches the wanted state there is nothing to test, so this stops the
        // case instead of saving some other state.
        REQUIRE(driver.RunUntil([&](CardGame&) { return c.saveAt(*unbroken); }, 3000));
        REQUIRE(unbroken->IsGameInProgress());
        // Taken before the save, so the comparison would also show a change that saving itself
        // made to the running game.
        const std::string atSave = Details(*unbroken);
        Table restored(0, &answers);
        const std::wstring path = TableGameTests::SaveAndRestore(*unbroken, restored, L"DurokSave.xml", answers);
        REQUIRE(Details(*restored) == atSave);
        // The saved file must be gone once it has been restored, or the same game could be resumed
        // again at a later start.
        CHECK_FALSE(FileExists(path.c_str()));
        // The markers are compared pile by pile, which matters above all for seed 303: it is saved
        // between the end of the cover and the close, when they are set.
        for (std::size_t k = 0; k < 5; ++k)
            CHECK(restored->IsMarked(k) == unbroken->IsMarked(k));

        TableGameTests::PlayOnAlike<TestDurok>(driver, *unbroken, *restored, TestDurok::PileList(), answers,
                                    Rules(), Details,
                                    [&](int) { return !GameDone(*unbroken); });
        CHECK(GameDone(*restored));
    }
}

// ---- Identity, pack and deal

TEST_CASE("Durok's names, index, texts, rules page, pack of 52 and the marker apart from it")
{
    Table t;
    CHECK(std::wstring(Durok::GetName()) == L"Durok");
    CHECK(Durok::GetIndex() == 4);
    CHECK(std::wstring(t->GetDisplayName()) == L"Durok");
    CHECK(t->GetPlayerCount() == 2);
    CHECK(t->GetRulesResourceId() == 10499);
    // Reads the page out of the resource module itself, so a rules page that was not linked in, or
    // was stored under another number, fails here and not first when a user opens it.
    const std::wstring rules = ReadRcDataText(t->App().GetResourceModule(), 10499);
    CHECK(rules.find(L"Durok") != std::wstring::npos);
    CHECK(rules.find(L"trump") != std::wstring::npos);
    LwAppWindows& app = t->App();
    CHECK(std::wstring(app.GetResString(10401)) == L"Durok");
    CHECK(std::wstring(app.GetResString(10402)) == L"Durok");
    // The text starts with the apostrophe because a player's name is put in front of it: with
    // Boris it becomes the status text \"Boris's turn to cover\". The texts for the user are whole
    // sentences and take no name.
    CHECK(std::wstring(app.GetResString(10403)) == L"'s turn to cover");
    CHECK(std::wstring(app.GetResString(10404)) == L"'s turn to send");
    CHECK(std::wstring(app.GetResString(10405)) == L"Your turn to cover");
    CHECK(std::wstring(app.GetResString(10406)) == L"Your turn to send");
    CHECK(std::wstring(app.GetResString(9011)) == kNotLegal);
    CHECK(std::wstring(app.GetResString(9026)) == L"Trump");
    CHECK(t->GetTrumpLabel().GetText() == L"Trump");
    // The length is five card ids of four bytes, 20 in all, and four single bytes for the send
    // flag, the count, the pile and the seat. The seat is the last of them, at offset 23. Both
    // programs at a table must agree on this layout.
    CHECK(t->MoveRecordLength() == 24);
    CHECK(t->MoveRecordSeatOffset() == 23);

    // Aces first, down to the twos, clubs to spades within a rank, with
    // rising ids; the marker's id is none of theirs.
    Deck& deck = t->Stock();
    REQUIRE(deck.StoredCount() == 52);
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < 52; ++i) {
        const Card& card = *deck.StoredCard(i);
        // With four cards to a rank, card 0 is 14 of suit 0, card 5 is 13 of suit 1 and card 51 is
        // 14 - 12 = 2 of suit 3. The index stays below 52, so the unsigned subtraction cannot
        // wrap.
        CHECK(card.rank == 14 - i / 4);
        CHECK(card.suit == i % 4);
        if (i > 0)
            CHECK(card.id > deck.StoredCard(i - 1)->id);
        ids.insert(card.id);
    }
    // Rank 0 and no suit keep the marker from being mistaken for a playing card by its face, and
    // its own id keeps it apart when cards are looked up by id.
    CHECK(t->GetMarker().rank == 0);
    CHECK(t->GetMarker().suit == kSuitNone);
    CHECK(t->GetMarker().id == Durok::kMarkerId);
    CHECK(ids.count(t->GetMarker().id) == 0);
}

// Checks the state right after the deal for three seeds, before a tick has run. Two hands of five
// leave 52 - 10 = 42 cards, and the trump card is one of these: it lies at index 0 of the stock,
// the end that is drawn last.
TEST_CASE("A deal: five cards each, the trump card turned up at the stock's bottom, the seat after the dealer sends")
{
    for (unsigned seed : {11u, 12u, 13u}) {
        CAPTURE(seed);
        Table t;
        t->StartOnlineGame(seed, true);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->Seat(0).Count() == 5);
        CHECK(t->Seat(1).Count() == 5);
        CHECK(t->Stock().Count() == 42);
        REQUIRE(t->GetTrumpCard());
        CHECK(t->GetTrumpCard() == t->Stock().CardAt(0));
        CHECK(t->GetTrumpCard()->isUp);
        CHECK(t->isSend);
        CHECK(t->TURN == (t->DEALER + 1) % 2);
        // On one program the user's own cards are face up and the other hand stays face down,
        // whichever seat sends first.
        for (const HandEntry& entry : t->Seat(0).Entries())
            CHECK(entry.card->isUp);
        for (const HandEntry& entry : t->Seat(1).Entries())
            CHECK_FALSE(entry.card->isUp);
        CHECK(t.table.Pane(1) == (t->TURN == 0 ? L"Your turn to send" : L"Boris's turn to send"));
    }
    // Over several deals the trump card differs: it is the shuffled pack's bottom card.
    std::set<std::uint32_t> trumps;
    // One table serves all these deals because card ids are handed out from a counter shared by
    // the games made: on separate tables the same card would have another id, and the set would
    // grow even with an unchanged trump.
    Table t;
    for (unsigned seed = 20; seed < 26; ++seed) {
        t->StartOnlineGame(seed, true);
        trumps.insert(t->GetTrumpCard()->id);
    }
    // At least four different cards in six deals are asked for, not six, since a repeat by chance
    // is no error.
    CHECK(trumps.size() > 3);
}

// ---- The rules

TEST_CASE("The send rule: one card, three with a pair, five with two pairs, never more than the other holds")
{
    struct Case {
        const char* name;
        std::vector<Face> raised;
        std::size_t otherHolds;
        // The number of cards the send may have, which is the number raised, or 0 where the rule
        // refuses it.
        int expected;
    };
    // The last row gives the other hand nine cards, so that six are refused for their number and
    // not for want of cards to cover them. The rows with hands of two, three and four test that
    // other limit from both sides: three cards are refused against two and allowed against three.
    const Case cases[] = {
        {"one card", {{9, C}}, 5, 1},
        {"a pair and one", {{9, C}, {9, D}, {4, S}}, 5, 3},
        {"two pairs and one", {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, 5, 5},
        {"two pairs and a third of a rank", {{9, C}, {9, D}, {9, H}, {4, H}, {4, S}}, 5, 5},
        {"three of a rank: one pair", {{9, C}, {9, D}, {9, H}}, 5, 3},
        {"nothing raised", {}, 5, 0},
        {"two cards, a pair", {{9, C}, {9, D}}, 5, 0},
        {"four cards, two pairs", {{9, C}, {9, D}, {4, S}, {4, H}}, 5, 0},
        {"three without a pair", {{9, C}, {8, D}, {4, S}}, 5, 0},
        {"five with one pair", {{9, C}, {9, D}, {4, S}, {5, H}, {12, C}}, 5, 0},
        {"five of which four of a rank", {{9, C}, {9, D}, {9, S}, {9, H}, {12, C}}, 5, 5},
        {"five to a hand of four", {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, 4, 0},
        {"three to a hand of two", {{9, C}, {9, D}, {4, S}}, 2, 0},
        {"three to a hand of three", {{9, C}, {9, D}, {4, S}}, 3, 3},
        {"six cards", {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}, {12, D}}, 9, 0},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        std::vector<Face> hand = c.raised;
        // One card stays in the hand unraised. It shows that the rule counts the raised cards and
        // not the hand, most plainly in the row where nothing is raised.
        hand.push_back({2, C});
        std::vector<Face> other;
        // Nine cards that occur neither among the raised faces above nor as the trump card, so no
        // face is asked for twice from one pack. Nine is also the largest hand a row asks for; a
        // row with more would read past the end.
        const Face spare[] = {{14, C}, {14, D}, {13, C}, {13, D}, {11, C}, {11, D}, {10, C}, {10, D}, {8, C}};
        for (std::size_t i = 0; i < c.otherHolds; ++i)
            other.push_back(spare[i]);
        Rig(*t, hand, other, {7, S}, 20);
        for (const Face& face : c.raised)
            Find(t->Seat(0), face.rank, face.suit)->raised = true;
        CHECK(t->ValidateSend() == c.expected);
    }
}

// Asks the rule directly with pairs of faces, without piles or moves. Each answer depends on rank,
// suit and the current trump card alone, so the cards can be loose ones that belong to no pack.
TEST_CASE("The cover rule: higher of the suit, a trump over a plain card, never over the trump ace")
{
    struct Case {
        const char* name;
        Face cover;
        Face sent;
        bool trumps; // hearts are trumps, else there is no trump card
        bool expected;
    };
    const Case cases[] = {
        {"same suit higher", {10, C}, {9, C}, true, true},
        {"same suit lower", {8, C}, {9, C}, true, false},
        {"a trump over a plain card", {2, H}, {14, C}, true, true},
        {"a plain card over a trump", {14, C}, {2, H}, true, false},
        {"a higher trump over a trump", {11, H}, {10, H}, true, true},
        {"the trump ace, never", {14, D}, {14, H}, true, false},
        {"another plain suit", {14, D}, {2, C}, true, false},
        {"no trump card: same suit", {10, C}, {9, C}, false, true},
        {"no trump card: another suit", {2, H}, {9, C}, false, false},
    };
    Table t;
    Rig(*t, {}, {}, {5, H}, 10);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        // Without a trump card no suit is favoured: the two of hearts, which beats the ace of
        // clubs when hearts are trumps, is then refused even against a nine of clubs. The card is
        // looked up again in each round because the round before may have cleared the pointer.
        t->trumpCard = c.trumps ? Find(t->Stock(), 5, H) : nullptr;
        Card cover(c.cover.rank, c.cover.suit);
        Card sent(c.sent.rank, c.sent.suit);
        CHECK(t->CanCover(&cover, &sent) == c.expected);
    }
    // No card: no cover.
    Card any(9, C);
    CHECK_FALSE(t->CanCover(nullptr, &any));
    CHECK_FALSE(t->CanCover(&any, nullptr));
    // The points: rank, and five more for a trump.
    t->trumpCard = Find(t->Stock(), 5, H);
    // Hearts are trumps here, so the king of hearts counts 13 + 5 = 18 and the ace 14 + 5 = 19,
    // while the king of spades stays at 13. The scores checked in the tests below are sums of
    // these points.
    CHECK(t->CardPoints(Card(13, H)) == 18);
    CHECK(t->CardPoints(Card(14, H)) == 19);
    CHECK(t->CardPoints(Card(13, S)) == 13);
    CHECK(t->CardPoints(Card(2, C)) == 2);
}

// ---- Exchanges

namespace {

// Asks before each tick, so a state that already holds costs no tick, and asks once more after the
// last one. With the default limit that is up to 60 ticks. The caller has to look at the result,
// since false means that the state was not reached.
bool TickUntil(TestDurok& g, const std::function<bool()>& done, int max = 60)
{
    for (int i = 0; i < max; ++i) {
        if (done())
            return true;
        g.Tick();
    }
    return done();
}

} // namespace

// The three subcases differ in who covers and in whether something is left. Covered pairs go out
// of play, cards left uncovered go to the coverer's hand, and the right to send goes to a coverer
// who left nothing, otherwise back to the sender.
TEST_CASE("The close: all covered the coverer sends, a pick-up the sender sends again, markers till then")
{
    SUBCASE("the computer picks up what it leaves: face down, and the user sends again")
    {
        Table t;
        Rig(*t, {{2, C}, {3, C}, {4, C}, {6, D}, {8, S}}, {{7, C}, {13, D}, {12, S}, {3, D}, {4, D}}, {10, H}, 20,
            {{5, C}, {5, D}, {9, S}}, 1, false);
        Player& boris = t->Seat(1);
        // The id is kept now because the pile is empty after the close. It is then used to find
        // this very card in the coverer's hand.
        const std::uint32_t fiveD = Find(*t->sentPiles[1], 5, D)->id;
        t->SubmitCover(1, Find(boris, 7, C), 0, false);
        // A cover without a card is the end of the cover: it says that the coverer is done and
        // leaves the rest. It has to be queued behind the covers, since moves are applied in
        // order, one a tick.
        t->SubmitCover(1, nullptr, 0, false);
        Ticks(*t, 2);
        CHECK(t->STATUS == kStateTrickComplete);
        CHECK_FALSE(t->IsMarked(0));
        CHECK(t->IsMarked(1));
        CHECK(t->IsMarked(2));
        CHECK(t->DELAY == 20); // the user sees what is left
        REQUIRE(TickUntil(*t, [&] { return t->STATUS == kStatePlaying; }));
        CHECK(t->TURN == 0);
        CHECK(t->isSend);
        CHECK(t->GetOutOfPlay().FindCardById(fiveD) == nullptr);
        CHECK(t->GetOutOfPlay().FindCard(C, 5));
        CHECK(t->GetOutOfPlay().FindCard(C, 7));
        Card* picked = boris.FindCardById(fiveD);
        REQUIRE(picked);
        CHECK_FALSE(picked->isUp);
        CHECK(boris.FindCard(S, 9));
        // Boris held five, played the seven of clubs and took back two cards: 5 - 1 + 2 = 6. A
        // hand above five draws nothing, so the number stays at six.
        CHECK(boris.Count() == 6);
        for (std::size_t k = 0; k < 5; ++k) {
            CHECK(t->sentPiles[k]->Count() == 0);
            CHECK(t->coverPiles[k]->Count() == 0);
            CHECK_FALSE(t->IsMarked(k));
        }
        CHECK(t.table.Pane(1) == L"Your turn to send");
    }
    SUBCASE("the user covers everything and sends next")
    {
        Table t;
        Rig(*t, {{7, C}, {2, H}, {4, C}, {6, D}, {8, S}}, {{2, C}, {13, D}, {12, S}, {3, D}, {4, D}}, {10, H}, 20,
            {{5, C}}, 0, false);
        Player& me = t->Seat(0);
        // The two of hearts is raised and not the seven of clubs, though both would beat the five:
        // this way the test also shows that a low trump covers a plain card by way of a click.
        Find(me, 2, H)->raised = true;
        t.answers.TopUp();
        t->OnSentCardClicked(Find(*t->sentPiles[0], 5, C));
        REQUIRE(me.MoveCount() == 1);
        Ticks(*t, 1);
        t->OnRightClick();
        Ticks(*t, 1);
        CHECK(t->STATUS == kStateTrickComplete);
        // There is no pause when the user has covered, unlike the 20 ticks after the computer's
        // cover: he knows what he left. The close therefore comes with the very next tick.
        CHECK(t->DELAY == 0);
        Ticks(*t, 1);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        CHECK(t->isSend);
        CHECK(me.Count() == 5); // drawn up again
        CHECK(t->GetOutOfPlay().FindCard(H, 2));
        CHECK(t->GetOutOfPlay().FindCard(C, 5));
        CHECK(t.answers.AskedDialogs().empty());
    }
    SUBCASE("the user picks up face up; the computer sends again")
    {
        Table t;
        Rig(*t, {{7, C}, {2, H}, {4, C}, {6, D}, {8, S}}, {{2, C}, {13, D}, {12, S}, {3, D}, {4, D}}, {10, H}, 20,
            {{5, S}}, 0, false);
        // A right click while covering ends the cover. Nothing was covered before it, so the one
        // sent card is left and will be picked up.
        t->OnRightClick();
        Ticks(*t, 1);
        CHECK(t->IsMarked(0));
        Ticks(*t, 1);
        CHECK(t->TURN == 1);
        CHECK(t->isSend);
        Card* picked = Find(t->Seat(0), 5, S);
        REQUIRE(picked);
        CHECK(picked->isUp);
        CHECK(t.table.Pane(1) == L"Boris's turn to send");
    }
}

// Builds a stock of two cards, the top card and the trump card under it, and looks at where each
// goes. With both hands at four, seat 0 takes the top card and is full, and seat 1 gets the trump
// card. With seat 0 at three, it takes both.
TEST_CASE("The draw-up: seat 0 first, the trump card last and face down for the other seat")
{
    struct Case {
        const char* name;
        unsigned position;
        std::size_t seat0Holds;
        std::size_t seat1Holds;
        unsigned trumpGoesTo;
    };
    const Case cases[] = {
        {"both short: seat 0 takes the top card, seat 1 the trump card", 0, 4, 4, 1},
        {"seat 0 takes both", 0, 3, 5, 0},
        {"the user at seat 1 draws the trump card", 1, 4, 4, 1},
        {"the computer at seat 0 draws the trump card", 1, 3, 5, 0},
    };
    // Seat 0 is given cards from the first five and seat 1 from the last five, so the hands cannot
    // overlap.
    const Face cards[] = {{2, C}, {3, C}, {4, C}, {5, D}, {6, D}, {7, S}, {8, S}, {9, S}, {10, D}, {11, D}};
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table t(c.position);
        std::vector<Face> hands[2];
        for (std::size_t i = 0; i < c.seat0Holds; ++i)
            hands[0].push_back(cards[i]);
        for (std::size_t i = 0; i < c.seat1Holds; ++i)
            hands[1].push_back(cards[5 + i]);
        const unsigned local = c.position;
        // The hand of the user at this program goes first and the other one second, not seat 0 and
        // then seat 1, so the hands are picked by the local seat.
        Rig(*t, hands[local], hands[1 - local], {12, H}, 2);
        const Card* top = t->Stock().CardAt(1);
        // The change of turn is called directly, because it is the step that draws the hands up.
        // No exchange has to be played for it.
        t->SetTurn(0, false);
        CHECK(t->Stock().Count() == 0);
        // The trump card is still known after it has left the stock. The rules need its suit to
        // the end of the hand.
        const Card* trump = t->GetTrumpCard();
        CHECK(t->Seat(c.trumpGoesTo).FindCardById(trump->id));
        CHECK(t->Seat(0).FindCardById(top->id));
        CHECK(trump->isUp == (c.trumpGoesTo == local));
        // In all four cases the top card goes to seat 0, so it is face up exactly when the user
        // sits there.
        CHECK(top->isUp == (local == 0));
    }
}

TEST_CASE("A send of the last cards: refilled while the stock lasts, else it wins at once")
{
    SUBCASE("the stock refills an emptied hand")
    {
        Table t;
        // The user's only card is sent while ten cards remain. The hand goes from 0 back to 5
        // before the other seat covers, so an empty hand is no win as long as the stock can fill
        // it.
        Rig(*t, {{9, C}}, {{2, C}, {13, D}, {12, S}, {3, D}, {4, D}}, {10, H}, 10, {}, 0, true);
        Find(t->Seat(0), 9, C)->raised = true;
        t->OnRightClick();
        Ticks(*t, 1);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->Seat(0).Count() == 5);
        CHECK(t->TURN == 1);
        CHECK_FALSE(t->isSend);
        CHECK(t->Seat(0).score == 0);
    }
    SUBCASE("with the stock gone the sender wins before any cover, the sent cards counting")
    {
        Table t;
        t.answers.SetChoice(NoNewGame());
        // The stock is empty, so sending the last card ends the hand in the same tick and Boris
        // gets no chance to cover. The winner's points come from the king just sent as well as
        // from the two cards Boris still holds, 23 in all.
        Rig(*t, {{13, H}}, {{2, C}, {3, D}}, {10, H}, 0, {}, 0, true);
        Find(t->Seat(0), 13, H)->raised = true;
        t->OnRightClick();
        Ticks(*t, 1);
        CHECK(t->STATUS == kStateHandOver);
        CHECK(t->Seat(0).score == 18 + 2 + 3); // a trump king counts 18
        CHECK(t->Seat(1).score == 0);
        t.answers.TopUp();
        REQUIRE(TickUntil(*t, [&] { return GameDone(*t); }, 100));
        const auto texts = t.answers.Texts();
        REQUIRE(texts.size() >= 2);
        CHECK(texts.front().find(L"Congratulations") == 0);
        CHECK(texts.back() == L"Would you like to play a new game?");
        CHECK(FileExists((t.folder.Path() + L"Durok.hof").c_str()));
    }
    SUBCASE("the coverer out of cards at its close wins")
    {
        Table t;
        t.answers.SetChoice(NoNewGame());
        // Hearts are trumps. Both spades fail against the five of clubs, while the eight of hearts
        // beats the four of hearts on pile 2. The five of clubs and the five of diamonds remain,
        // so Boris picks them up and the hand goes on although the stock is empty.
        Rig(*t, {{6, C}, {9, D}}, {{12, S}, {4, S}, {8, H}}, {10, H}, 0, {{5, C}, {5, D}, {4, H}}, 1, false);
        Player& boris = t->Seat(1);
        t->SubmitCover(1, Find(boris, 12, S), 0, false); // a plain card over another suit: refused
        Ticks(*t, 1);
        CHECK(t->refused == 1);
        t->SubmitCover(1, Find(boris, 4, S), 0, false);
        Ticks(*t, 1);
        CHECK(t->refused == 2);
        t->SubmitCover(1, Find(boris, 8, H), 2, false);
        Ticks(*t, 1);
        CHECK(t->refused == 2);
        // The computer finishes the cover by its own choice: the rest left.
        t.answers.TopUp();
        REQUIRE(TickUntil(*t, [&] { return t->STATUS != kStatePlaying; }));
        CHECK(t->STATUS == kStateTrickComplete);
        REQUIRE(TickUntil(*t, [&] { return t->STATUS != kStateTrickComplete; }));
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0); // it picked up
    }
    SUBCASE("the coverer's last card covers the last sent card: it wins the other hand's points")
    {
        Table t;
        t.answers.SetChoice(NoNewGame());
        // The nine of clubs covers the only sent card and empties the user's hand. The close then
        // finds the stock gone, and the score is what Boris holds, 2 + 13 = 15, with no trump
        // among it. The cards of the exchange itself do not count here.
        Rig(*t, {{9, C}}, {{2, C}, {13, D}}, {10, H}, 0, {{5, C}}, 0, false);
        Find(t->Seat(0), 9, C)->raised = true;
        t->OnSentCardClicked(Find(*t->sentPiles[0], 5, C));
        Ticks(*t, 1);
        t->OnRightClick();
        Ticks(*t, 2);
        CHECK(t->STATUS == kStateHandOver);
        CHECK(t->Seat(0).score == 2 + 13);
        CHECK(t->Seat(1).score == 0);
    }
}

// ---- The user's actions

TEST_CASE("Clicks: raising at any time, a send of the raised cards, refusals that keep the raised marks")
{
    Table t;
    // It starts with Boris to send, so the clicks made out of turn are tried before those of the
    // user's own turn.
    Rig(*t, {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, {{2, C}, {13, D}, {12, S}, {3, D}, {4, D}}, {10, H}, 20, {},
        1, true);
    Player& me = t->Seat(0);
    t.answers.TopUp();
    // On the other seat's turn a left click raises; a right click says whose turn it is.
    t->OnCardClicked(Find(me, 9, C));
    CHECK(Find(me, 9, C)->raised);
    t->OnRightClick();
    CHECK(t.answers.Texts() == std::vector<std::wstring>{L"It is Boris's turn to play"});
    CHECK(me.MoveCount() == 0);
    t->OnCardClicked(Find(me, 9, C));
    CHECK_FALSE(Find(me, 9, C)->raised);

    // On the user's turn: a pair alone is refused, one more card makes three.
    t->TURN = 0;
    t.answers.Forget();
    t.answers.TopUp();
    t->OnCardClicked(Find(me, 9, C));
    t->OnCardClicked(Find(me, 9, D));
    t->OnRightClick();
    CHECK(t.answers.Texts() == std::vector<std::wstring>{kNotLegal});
    CHECK(me.MoveCount() == 0);
    // A refused send leaves the marks, so the user can go on from his choice: raising one more
    // card below makes the pair a legal three.
    CHECK(Find(me, 9, C)->raised);
    CHECK(Find(me, 9, D)->raised);
    t->OnCardClicked(Find(me, 12, C));
    t->OnRightClick();
    REQUIRE(me.MoveCount() == 1);
    const DurokMove record = Front(me);
    CHECK(record.isSend == 1);
    CHECK(record.count == 3);
    CHECK(record.seat == 0);
    CHECK(record.pile == 0);
    // Compared as a set, because the order of the ids in the record is not what is tested here.
    // The two unused places must be 0, so that a record has one form for one choice.
    std::set<std::uint32_t> named(record.cardIds, record.cardIds + 3);
    CHECK(named == std::set<std::uint32_t>{Find(me, 9, C)->id, Find(me, 9, D)->id, Find(me, 12, C)->id});
    CHECK(record.cardIds[3] == 0);
    CHECK(record.cardIds[4] == 0);
    // A right click while the send is queued does nothing; a card raised
    // now is not sent.
    t->OnRightClick();
    CHECK(me.MoveCount() == 1);
    // The record names its cards by id, fixed at the right click. A card raised between the click
    // and the tick must not slip into the send, which the comparison with the named ids proves
    // below.
    t->OnCardClicked(Find(me, 4, S));
    Ticks(*t, 1);
    CHECK(Ranks(*t->sentPiles[0]).size() == 1);
    std::set<std::uint32_t> sent;
    for (std::size_t k = 0; k < 3; ++k)
        sent.insert(t->sentPiles[k]->TopCard()->id);
    CHECK(sent == named);
    CHECK(t->sentPiles[3]->Count() == 0);
    REQUIRE(Find(me, 4, S));
    // Applying the send also clears this late mark, so the hand starts the next exchange with
    // nothing raised.
    CHECK_FALSE(Find(me, 4, S)->raised);
    CHECK(t->TURN == 1);
    CHECK(t.answers.Texts().size() == 1);
}

TEST_CASE("Cover clicks: the first raised card no queued cover names, never a pile twice, nothing after the end")
{
    Table t;
    // Spades are trumps; Boris sent three cards.
    Rig(*t, {{8, C}, {6, C}, {2, S}, {13, D}, {3, H}, {12, H}}, {{2, C}, {13, C}, {12, S}, {3, D}, {4, D}}, {10, S},
        20, {{5, C}, {7, D}, {9, H}}, 0, false);
    Player& me = t->Seat(0);
    // The hand order decides which raised card a click uses, so it is fixed here by sorting
    // instead of being left to the order of the deal.
    me.Sort(kSortRank);
    Card* fiveC = t->sentPiles[0]->TopCard();
    Card* sevenD = t->sentPiles[1]->TopCard();
    Card* nineH = t->sentPiles[2]->TopCard();
    t.answers.TopUp();

    // Nothing raised: nothing happens. An empty pile's click: nothing.
    t->OnSentCardClicked(fiveC);
    // The callback is called as the pile would call it, with no card, since an empty pile has none
    // to name.
    Durok::SentPileClickCallback(&*t, t->sentPiles[3].get(), nullptr);
    CHECK(me.MoveCount() == 0);

    // Raised 6C and 8C: the first in hand order (6C) covers.
    t->OnCardClicked(Find(me, 8, C));
    t->OnCardClicked(Find(me, 6, C));
    t->OnSentCardClicked(fiveC);
    REQUIRE(me.MoveCount() == 1);
    CHECK(Front(me).pile == 0);
    CHECK(Front(me).cardIds[0] == Find(me, 6, C)->id);
    // The same pile again: nothing; 8C, the next raised card, cannot cover 7D.
    t->OnSentCardClicked(fiveC);
    CHECK(me.MoveCount() == 1);
    // The six is already named by the queued cover and is passed over. The eight of clubs is next,
    // and a club that is no trump cannot beat a diamond, so the message appears and the queue
    // stays as it was.
    t->OnSentCardClicked(sevenD);
    CHECK(t.answers.Texts() == std::vector<std::wstring>{kNotLegal});
    CHECK(me.MoveCount() == 1);
    // 2S, a trump, covers 7D: queued behind the first.
    t->OnCardClicked(Find(me, 8, C));
    t->OnCardClicked(Find(me, 2, S));
    t->OnSentCardClicked(sevenD);
    REQUIRE(me.MoveCount() == 2);
    CHECK(Front(me, 1).pile == 1);
    // In a cover the id stands at the index of its pile, here 1, and not at the front of the list.
    CHECK(Front(me, 1).cardIds[1] == Find(me, 2, S)->id);
    Ticks(*t, 2);
    CHECK(me.MoveCount() == 0);
    CHECK(t->coverPiles[0]->TopCard()->rank == 6);
    CHECK(t->coverPiles[1]->TopCard()->rank == 2);
    // A covered pile takes no second cover.
    t->OnCardClicked(Find(me, 13, D));
    t->OnSentCardClicked(sevenD);
    CHECK(me.MoveCount() == 0);
    // After the end of the cover nothing more is queued.
    t->OnCardClicked(Find(me, 13, D));
    // The queen of hearts would beat the nine of hearts. That nothing is queued for it shows that
    // the waiting end of the cover blocks the click, not the cover rule.
    t->OnCardClicked(Find(me, 12, H));
    t->OnRightClick();
    REQUIRE(me.MoveCount() == 1);
    t->OnSentCardClicked(nineH);
    CHECK(me.MoveCount() == 1);
    CHECK(Front(me).count == 0);
    CHECK(t.answers.Texts().size() == 1);
    Ticks(*t, 2);
    CHECK(t->TURN == 1); // 9H picked up
    CHECK(Find(me, 9, H));
}

// ---- Records at an online table

TEST_CASE("Online: the other program's records are taken only whole and for its person, and judged when applied")
{
    // The link and the answerer are declared before the table, so they are destroyed after it and
    // the table does not outlive what it points to.
    FakeConnection link;
    AutoAnswer answers;
    Table t(0, &answers);
    // Brings the table back to a known online state for each row. The reset comes first because an
    // earlier row may have ended in the middle of an exchange or out of step. The hands are rigged
    // last, since the start deals its own cards, and the texts are forgotten so that a row sees
    // its own dialogs alone.
    auto restart = [&](unsigned turn, bool send, const std::vector<Face>& sent) {
        t->ResetGame();
        t->SetConnection(nullptr);
        t->SetConnection(&link);
        t->SetPlayer(1, L"Gustav", false);
        t->StartOnlineGame(5, true);
        answers.Forget();
        Rig(*t, {{8, C}, {6, C}, {2, S}, {13, D}, {3, H}}, {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, {10, S}, 20, sent,
            turn, send);
    };
    auto receive = [&](const std::vector<std::uint8_t>& payload) {
        t->HandleOnlineMessage(kMsgMove, payload.data(), payload.size());
    };
    // Looks in Gustav's hand first and then in the user's, so a row can also name a card Gustav
    // does not hold, such as the eight of clubs. The card must be in one of the hands, or the test
    // stops before the pointer is used.
    auto id = [&](std::uint32_t rank, std::uint32_t suit) {
        const Card* card = t->Seat(1).FindCard(suit, rank);
        if (!card)
            card = t->Seat(0).FindCard(suit, rank);
        REQUIRE(card);
        return card->id;
    };

    SUBCASE("the intake")
    {
        struct Case {
            const char* name;
            // A function and not the bytes themselves, because the ids exist only once the hands
            // have been rigged for the row.
            std::function<std::vector<std::uint8_t>()> payload;
            unsigned queuedOn; // 2: on none
        };
        const Case cases[] = {
            {"24 bytes for the person's seat", [&] { return Bytes(Send(1, {id(12, C)})); }, 1},
            {"16 bytes", [&] { return Bytes(Send(1, {id(12, C)}), 16); }, 2},
            {"25 bytes", [&] { return Bytes(Send(1, {id(12, C)}), 25); }, 2},
            {"seat 2", [&] { return Bytes(Send(2, {id(12, C)})); }, 2},
            {"the user's own seat", [&] { return Bytes(Send(0, {id(8, C)})); }, 2},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart(1, true, {});
            receive(c.payload());
            // The value 2 matches neither seat in this loop, so for such a row both queues must be
            // empty.
            for (unsigned seat = 0; seat < 2; ++seat)
                CHECK(t->Seat(seat).MoveCount() == (seat == c.queuedOn ? 1u : 0u));
        }
    }
    // These records have the right length and seat and so pass the intake. The rules judge them
    // when their turn comes, because only then are the piles and hands known that they refer to. A
    // refusal means that the two programs no longer hold the same state, so the table is reset
    // with one message.
    SUBCASE("a received move the rules refuse puts the table out of step")
    {
        struct Case {
            const char* name;
            unsigned turn;
            bool send;
            std::vector<Face> sent;
            std::function<std::vector<DurokMove>()> records;
        };
        const Case cases[] = {
            {"a send of 0", 1, true, {}, [&] { return std::vector<DurokMove>{Send(1, {}, 0)}; }},
            {"a send of 2", 1, true, {}, [&] { return std::vector<DurokMove>{Send(1, {id(9, C), id(9, D)})}; }},
            {"a send of 6", 1, true, {}, [&] { return std::vector<DurokMove>{Send(1, {id(9, C)}, 6)}; }},
            {"a send of 255", 1, true, {}, [&] { return std::vector<DurokMove>{Send(1, {id(9, C)}, 255)}; }},
            {"a repeated id", 1, true, {},
             [&] { return std::vector<DurokMove>{Send(1, {id(9, C), id(9, C), id(12, C)})}; }},
            {"an id it does not hold", 1, true, {}, [&] { return std::vector<DurokMove>{Send(1, {id(8, C)})}; }},
            {"three without a pair", 1, true, {},
             [&] { return std::vector<DurokMove>{Send(1, {id(9, C), id(4, S), id(12, C)})}; }},
            {"a send while covering", 1, false, {{5, C}},
             [&] { return std::vector<DurokMove>{Send(1, {id(12, C)})}; }},
            {"a cover while sending", 1, true, {}, [&] { return std::vector<DurokMove>{Cover(1, id(9, C), 0)}; }},
            {"a double cover", 1, false, {{5, C}},
             [&] { return std::vector<DurokMove>{Cover(1, id(9, C), 0), Cover(1, id(12, C), 0)}; }},
            {"a cover on an empty pile", 1, false, {{5, C}},
             [&] { return std::vector<DurokMove>{Cover(1, id(9, C), 3)}; }},
            {"a cover the rule refuses", 1, false, {{5, H}},
             [&] { return std::vector<DurokMove>{Cover(1, id(9, C), 0)}; }},
            {"a cover of pile 5", 1, false, {{5, C}}, [&] { return std::vector<DurokMove>{Cover(1, id(9, C), 5)}; }},
            {"a stale cover behind the end", 1, false, {{5, C}},
             [&] {
                 return std::vector<DurokMove>{Cover(1, id(9, C), 0), EndCover(1), Cover(1, id(12, C), 1)};
             }},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart(c.turn, c.send, c.sent);
            for (const DurokMove& record : c.records())
                receive(Bytes(record));
            answers.TopUp();
            // The other seat's end of a cover pauses 20 ticks before the close.
            Ticks(*t, static_cast<int>(c.records().size()) + 25);
            CHECK(answers.Texts() == std::vector<std::wstring>{kOutOfStep});
            CHECK(t->STATUS == kStateIdle);
        }
        // What the rules take goes on: a cover, the end, the close, and
        // Gustav's next send.
        restart(1, false, {{5, C}});
        receive(Bytes(Cover(1, id(9, C), 0)));
        receive(Bytes(EndCover(1)));
        // Sent ahead of the close, at a time when Gustav is still covering. It waits in the queue
        // until his cover is closed with nothing left, which gives him the next send, and is legal
        // by then: a pair of fours and one more card.
        receive(Bytes(Send(1, {id(4, S), id(4, H), id(12, C)})));
        answers.TopUp();
        Ticks(*t, 25);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->TURN == 0);
        CHECK_FALSE(t->isSend);
        CHECK(t->sentPiles[2]->Count() == 1);
    }
    SUBCASE("the user's moves go out as 24-byte frames; a record made here that the rules refuse is dropped")
    {
        restart(0, true, {});
        // Starting the table may have sent frames of its own, so the test counts from here.
        const std::size_t before = link.Sent().size();
        Find(t->Seat(0), 8, C)->raised = true;
        t->OnRightClick();
        REQUIRE(link.Sent().size() == before + 1);
        const auto& frame = link.Sent().back();
        CHECK(frame.header.type == kMsgMove);
        REQUIRE(frame.payload.size() == 24);
        CHECK(frame.payload[23] == 0);
        CHECK(frame.payload[22] == 1);
        CHECK(frame.payload[20] == 1);
        // The frame must be the queued record byte for byte. Both programs then apply the same
        // move.
        CHECK(std::memcmp(frame.payload.data(), t->Seat(0).FrontMove(), 24) == 0);
        // Two raised cards, queued past the click's check.
        t->Seat(0).PopMove();
        // The eight of clubs is still raised from the send just taken off the queue, so this makes
        // two cards, a number no send may have. Submitting directly passes by the test the click
        // would make.
        Find(t->Seat(0), 6, C)->raised = true;
        t->SubmitSend(0, false);
        answers.TopUp();
        Ticks(*t, 1);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->STATUS == kStatePlaying);
        // A move made at this program that turns out illegal is only dropped and counted: there is
        // no message and no reset, and the other program receives nothing, so both tables stay
        // alike.
        CHECK(t->refused == 1);
        CHECK(t->Seat(0).MoveCount() == 0);
        CHECK(link.Sent().size() == before + 1);
    }
    t->SetConnection(nullptr);
}

// ---- The computer player

TEST_CASE("The computer's pairs: no high trump early, trumps below a high trump card late, none below a low one")
{
    struct Case {
        const char* name;
        std::vector<Face> hand; // the computer's; hearts are trumps
        Face trump;
        int stock;
        bool twoPairs;
        bool onePair;
    };
    // Several rows differ in one value only and so fix a limit from both sides: the nine and the
    // ten of trumps early, the jack and the king under a turned-up queen, and three or four cards
    // in the stock for the queen of trumps in a single pair.
    const Case cases[] = {
        {"early, plain pairs", {{4, C}, {4, D}, {9, S}, {9, C}, {2, D}}, {7, H}, 20, true, true},
        {"early, a ten of trumps does not pair", {{10, H}, {10, C}, {4, C}, {4, D}, {2, S}}, {7, H}, 20, false, true},
        {"early, a nine of trumps pairs", {{9, H}, {9, C}, {4, C}, {4, D}, {2, S}}, {7, H}, 20, true, true},
        {"late, a queen turned: a jack of trumps pairs", {{11, H}, {11, C}, {4, C}, {4, D}, {2, S}}, {12, H}, 4, true,
         true},
        {"late, a queen turned: the king of trumps does not", {{13, H}, {13, C}, {4, C}, {4, D}, {2, S}}, {12, H}, 4,
         false, true},
        {"late, a ten turned: no trump pairs", {{3, H}, {3, C}, {4, C}, {4, D}, {2, S}}, {10, H}, 4, false, true},
        {"one pair: no jack of trumps early", {{11, H}, {11, C}, {4, C}, {5, D}, {2, S}}, {7, H}, 20, false, false},
        {"one pair: a queen of trumps, three left and a king turned", {{12, H}, {12, C}, {4, C}, {5, D}, {2, S}},
         {13, H}, 3, false, true},
        {"one pair: a queen of trumps, four left and a king turned", {{12, H}, {12, C}, {4, C}, {5, D}, {2, S}},
         {13, H}, 4, false, false},
        {"one pair: a ten of trumps and a ten", {{10, H}, {10, C}, {4, C}, {5, D}, {2, S}}, {7, H}, 20, false, false},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table t;
        Rig(*t, {{14, S}, {13, S}, {8, S}, {7, S}, {6, S}}, c.hand, c.trump, c.stock, {}, 1, true);
        Player& boris = t->Seat(1);
        CHECK(t->RaiseTwoPairs(1) == c.twoPairs);
        const auto raised = RaisedIds(boris);
        // Four cards or none: a search that finds only one pair must leave nothing raised, or the
        // half-made choice would be sent along with what is raised later.
        CHECK(raised.size() == (c.twoPairs ? 4u : 0u));
        // The marks of the first search are taken back, so that the second one is judged on the
        // same untouched hand.
        for (const HandEntry& entry : boris.Entries())
            entry.card->raised = false;
        CHECK(t->RaiseOnePair(1) == c.onePair);
        CHECK(RaisedIds(boris).size() == (c.onePair ? 2u : 0u));
        // Every raised pair is of one rank.
        std::vector<std::uint32_t> ranks;
        for (const HandEntry& entry : boris.Entries()) {
            if (entry.card->raised)
                ranks.push_back(entry.card->rank);
        }
        // Two cards are present only when a pair was found. Without this test the row with no pair
        // would read an empty list.
        if (ranks.size() == 2)
            CHECK(ranks[0] == ranks[1]);
    }
}

// Runs the choice alone with a seeded generator, reads the queued record and then applies it, so
// the choice is held against the same rules a person's move meets.
TEST_CASE("The computer's send: two pairs and the odd card, one pair, or one card when the other holds two")
{
    struct Case {
        const char* name;
        std::vector<Face> hand; // in hand order; hearts are trumps
        std::size_t userHolds;
        std::size_t count;
        // An empty list leaves the cards open and checks just their number and shape, as in the
        // last row, where one of two pairs may be taken.
        std::vector<Face> sends; // the odd card always, the pairs as listed
        // How often the choice draws from the generator is checked too. One draw more or less
        // would shift the later choices of a seeded game, and it would no longer play the same
        // way.
        int draws;
    };
    const Case cases[] = {
        {"two pairs and the odd card", {{4, C}, {4, D}, {9, S}, {9, C}, {2, D}}, 5, 5,
         {{4, C}, {4, D}, {9, S}, {9, C}, {2, D}}, 1},
        {"one pair and a card of the longer suit, the pair counted", {{4, C}, {4, D}, {9, S}, {13, C}, {14, H}}, 5,
         3, {{4, C}, {4, D}, {13, C}}, 2},
        {"no pair: a card of the longer suit", {{2, D}, {9, C}, {8, C}, {12, S}, {11, S}}, 5, 1, {{8, C}}, 2},
        {"no pair: the lowest trump when all are trumps", {{9, H}, {3, H}, {8, H}, {12, H}, {11, H}}, 5, 1,
         {{3, H}}, 2},
        {"no trump is sent while a plain card is held", {{2, H}, {3, H}, {14, S}, {12, H}, {11, H}}, 5, 1,
         {{14, S}}, 2},
        {"the user holds two: one card, no pairs looked for", {{4, C}, {4, D}, {9, S}, {9, C}, {2, D}}, 2, 1,
         {{2, D}}, 0},
        {"the user holds four: one pair", {{4, C}, {4, D}, {9, S}, {9, C}, {2, D}}, 4, 3, {}, 1},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table t;
        const std::vector<Face> user = {{2, C}, {3, C}, {5, C}, {6, C}, {7, C}};
        // The user's hand is cut to the length of the row, because the number of cards he holds
        // limits the size of the send: with four cards five are not allowed, and with two a single
        // card is left.
        Rig(*t, std::vector<Face>(user.begin(), user.begin() + static_cast<long>(c.userHolds)), c.hand, {7, H}, 20,
            {}, 1, true);
        Player& boris = t->Seat(1);
        t->SeedRandom(77);
        t->ComputerSend(1);
        CHECK(DrawsSince(t->random, 77) == c.draws);
        REQUIRE(boris.MoveCount() == 1);
        const DurokMove record = Front(boris);
        CHECK(record.isSend == 1);
        CHECK(record.seat == 1);
        CHECK(record.count == c.count);
        std::vector<const Card*> named;
        for (std::size_t i = 0; i < record.count; ++i)
            named.push_back(boris.FindCardById(record.cardIds[i]));
        // The shape is checked apart from the rule at the table, so an error shared by the choice
        // and its test would still show.
        CHECK(IsSendShape(named));
        for (const Face& face : c.sends)
            CHECK(std::find(named.begin(), named.end(), Find(boris, face.rank, face.suit)) != named.end());
        // Applied as any move: the named cards on the piles, the user to cover.
        Ticks(*t, 1);
        CHECK(t->refused == 0);
        CHECK(t->TURN == 0);
        CHECK(RaisedIds(boris).empty());
    }
}

// Each expected cover is listed in the order it is queued, together with the pile. The low and
// high trumps in the rows lie around the limits that the choice draws from the length of the stock
// and from the rank of the sent card.
TEST_CASE("The computer's cover: trumps first, the thresholds of the stock, a raised card never used twice")
{
    struct Case {
        const char* name;
        std::vector<Face> hand; // hearts are trumps
        std::vector<Face> sent;
        int stock;
        std::vector<std::pair<std::size_t, Face>> covers; // in the order queued
        int draws;
    };
    const Case cases[] = {
        {"a plain card by the lowest of its suit, not a trump",
         {{9, C}, {13, C}, {2, H}, {4, D}, {5, S}}, {{5, C}}, 20, {{0, {9, C}}}, 1},
        {"a plain card by a low trump when nothing of the suit beats it",
         {{3, C}, {2, H}, {9, H}, {4, D}, {5, S}}, {{5, C}}, 20, {{0, {2, H}}}, 1},
        {"not by a high trump while the stock is long", {{3, C}, {9, H}, {12, H}, {4, D}, {5, S}}, {{5, C}}, 20, {}, 1},
        {"by a high trump once the stock is short", {{3, C}, {12, H}, {4, D}, {5, S}}, {{5, C}}, 4, {{0, {12, H}}}, 1},
        {"a trump of six or more is left while eight cards remain", {{12, H}, {13, H}, {4, D}}, {{6, H}}, 8, {}, 1},
        {"a low trump is covered by a trump below eight", {{7, H}, {13, H}, {4, D}}, {{5, H}}, 20, {{0, {7, H}}}, 1},
        {"a trump of six with seven left: a trump below eight", {{7, H}, {13, H}, {4, D}}, {{6, H}}, 7, {{0, {7, H}}}, 1},
        {"the trump ace is never covered", {{13, H}, {12, H}, {4, D}}, {{14, H}}, 2, {}, 0},
        {"trumps first, then the rest", {{9, C}, {7, H}, {4, D}}, {{5, C}, {5, H}}, 20, {{1, {7, H}}, {0, {9, C}}}, 2},
        {"one card for two piles covers only one", {{9, C}, {2, D}, {4, D}}, {{5, C}, {6, C}}, 20, {{0, {9, C}}}, 2},
        {"nothing beats: no draw", {{2, C}, {3, D}}, {{5, S}}, 20, {}, 0},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table t;
        Rig(*t, {{2, S}, {3, S}, {6, S}, {7, S}, {8, S}}, c.hand, {10, H}, c.stock, c.sent, 1, false);
        Player& boris = t->Seat(1);
        t->SeedRandom(5);
        t->ComputerCover(1);
        CHECK(DrawsSince(t->random, 5) == c.draws);
        // One record for each cover and one more for the end, which is queued even when nothing is
        // covered; otherwise the exchange would never close.
        REQUIRE(boris.MoveCount() == c.covers.size() + 1);
        for (std::size_t i = 0; i < c.covers.size(); ++i) {
            const DurokMove record = Front(boris, i);
            const Face face = c.covers[i].second;
            CHECK(record.count == 1);
            CHECK(record.pile == c.covers[i].first);
            const Card* card = Find(boris, face.rank, face.suit);
            REQUIRE(card);
            CHECK(record.cardIds[record.pile] == card->id);
            // The mark shows that the card is already promised to a pile. It stays until the cover
            // is applied and keeps the choice from taking the card again.
            CHECK(card->raised);
        }
        CHECK(Front(boris, c.covers.size()).count == 0);
        CHECK(t->IsReachableQueue(1));
        // Applied one a tick, then the end; the raised marks go with the covers.
        Ticks(*t, static_cast<int>(c.covers.size()) + 1);
        CHECK(t->refused == 0);
        CHECK(t->STATUS == kStateTrickComplete);
        CHECK(RaisedIds(boris).empty());
    }
    // Whether it can beat: a trump over a plain card, a higher card of the suit.
    Table t;
    // Boris holds the nine of clubs and the two of hearts, a trump. The five of clubs falls to
    // either and the ace of clubs to the trump alone. The three and the eight of hearts are trumps
    // above his two, so he can beat neither.
    Rig(*t, {}, {{9, C}, {2, H}}, {10, H}, 20, {}, 1, false);
    Card plain(5, C), high(14, C), trump(3, H), highTrump(8, H);
    CHECK(t->ComputerCanBeat(1, &plain));
    CHECK(t->ComputerCanBeat(1, &high));
    CHECK_FALSE(t->ComputerCanBeat(1, &trump));
    CHECK_FALSE(t->ComputerCanBeat(1, &highTrump));
    CHECK_FALSE(t->ComputerCanBeat(1, nullptr));
}

// ---- The saved game

TEST_CASE("A saved game: the marker comes back as the marker, the trump card and the piles as they were")
{
    // Another game made first numbers its cards from the same counter.
    {
        GameTable table;
        War war(&table.statusBar, table.main.Get(), &table.renderer);
    }
    // The state is saved between the end of the cover and the close, with pile 0 covered and piles
    // 1 and 2 marked, since the markers exist in the file only at this point.
    Table saved;
    Rig(*saved, {{8, C}, {6, C}, {2, S}, {13, D}, {3, H}}, {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, {10, S}, 19,
        {{5, C}, {5, D}, {7, H}}, 1, false);
    saved->SubmitCover(1, Find(saved->Seat(1), 9, C), 0, false);
    saved->SubmitCover(1, nullptr, 0, false);
    Ticks(*saved, 2);
    REQUIRE(saved->STATUS == kStateTrickComplete);
    REQUIRE(saved->IsMarked(1));
    const std::wstring text = SavedText(*saved);
    CHECK(text.find(L"<TRUMPCARD>") != std::wstring::npos);

    {
        GameTable table;
        War war(&table.statusBar, table.main.Get(), &table.renderer);
    }
    Table loaded;
    REQUIRE(LoadText(*loaded, text));
    CHECK(Details(*loaded) == Details(*saved));
    CHECK_FALSE(loaded->IsMarked(0));
    CHECK(loaded->IsMarked(1));
    CHECK(loaded->IsMarked(2));
    // The marker stands for an uncovered pile but is no card on it: the pile still counts 0, so
    // the close picks up the sent card below.
    CHECK(loaded->coverPiles[1]->Count() == 0);
    REQUIRE(loaded->GetTrumpCard());
    CHECK(loaded->GetTrumpCard()->rank == 10);
    CHECK(loaded->GetTrumpCard()->suit == S);
    // It must be the very card in the stock and not a second one with the same face. Otherwise
    // drawing the last card would leave the trump card pointing at something outside the pack.
    CHECK(loaded->GetTrumpCard() == loaded->Stock().CardAt(0));
    CHECK_FALSE(loaded->isSend);
    // The marker's card is none of the pack's, before and after.
    for (std::size_t i = 0; i < loaded->Stock().StoredCount(); ++i)
        CHECK(loaded->Stock().StoredCard(i)->id != loaded->GetMarker().id);
    // And the close goes on from there as it would have.
    Ticks(*loaded, 25);
    CHECK(loaded->TURN == 0);
    CHECK(loaded->Seat(1).FindCard(D, 5));
    CHECK(loaded->Seat(1).FindCard(H, 7));
}

// Works in two stages. Damaged texts must already fail while being read, and well-formed states
// that no sequence of moves leads to must fail the check of the rules. Both start from one good
// save with a cover under way: the nine of clubs lies on the five of clubs and two piles are still
// open.
TEST_CASE("A saved game that no play can reach is refused")
{
    Table base;
    Rig(*base, {{8, C}, {6, C}, {2, S}, {13, D}, {3, H}}, {{9, C}, {9, D}, {4, S}, {4, H}, {12, C}}, {10, S}, 19,
        {{5, C}, {5, D}, {7, H}}, 1, false);
    base->SubmitCover(1, Find(base->Seat(1), 9, C), 0, false);
    Ticks(*base, 1);
    const std::wstring good = SavedText(*base);
    {
        Table t;
        REQUIRE(LoadText(*t, good));
    }
    const std::wstring coverCard = std::to_wstring(Find(*base->coverPiles[0], 9, C)->id);
    struct Case {
        const char* name;
        std::function<std::wstring()> text;
    };
    const Case cases[] = {
        {"no CARDGAME",
         [&] {
             const std::size_t from = good.find(L"<CARDGAME>");
             // The length of the closing tag is added so that the element is cut out whole and the
             // rest stays well formed.
             const std::size_t to = good.find(L"</CARDGAME>") + std::wcslen(L"</CARDGAME>");
             return good.substr(0, from) + good.substr(to);
         }},
        {"a fifth INDEX", [&] { return Replace(good, L"<INDEX>4</INDEX>", L"<INDEX>5</INDEX>"); }},
        {"a pile saved twice", [&] { return Replace(good, L"<INDEX>4</INDEX>", L"<INDEX>3</INDEX>"); }},
        {"no trump card",
         [&] {
             const std::size_t from = good.find(L"<TRUMPCARD>");
             const std::size_t to = good.find(L"</TRUMPCARD>") + std::wcslen(L"</TRUMPCARD>");
             return good.substr(0, from) + good.substr(to);
         }},
        {"a cover card of no id of the pack", [&] { return Replace(good, L"<ID>" + coverCard + L"</ID>", L"<ID>9999</ID>"); }},
        {"the marker with a face", [&] {
             // A marker has to stand in the text before it can be replaced, so one is set on pile
             // 1 first. Both cards are then written in the form the file uses, and the plain
             // marker is exchanged for one with the same id but a rank of 5.
             Table t;
             LoadText(*t, good);
             t->notCovered[1] = true;
             Card faced(5, kSuitNone);
             faced.id = Durok::kMarkerId;
             LwXml marker;
             LwXml other;
             t->Stock().WriteCard(marker, &t->GetMarker());
             t->Stock().WriteCard(other, &faced);
             return Replace(SavedText(*t), marker.GetOutputText(), other.GetOutputText());
         }},
        {"the end tag missing", [&] { return good.substr(0, good.rfind(L"</DUROK>")); }},
    };
    // Each fails the element itself, before the rules are asked.
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table t;
        const std::wstring text = c.text();
        CHECK_FALSE(ReadElement(*t, text));
    }

    // States the rules never make, each from the good one.
    struct Change {
        const char* name;
        // Made on the loaded game and not in the text, so that a change touches one rule and the
        // rest of the state stays consistent.
        std::function<void(TestDurok&)> change;
    };
    const Change changes[] = {
        {"a marker before the end of the cover", [](TestDurok& g) { g.notCovered[1] = true; }},
        {"a cover that does not beat", [](TestDurok& g) {
             Card* card = g.coverPiles[0]->RemoveCard(nullptr);
             Card* low = Find(g.Seat(1), 4, H);
             g.Seat(1).RemoveCard(low);
             g.Seat(1).AddCard(card);
             card->isUp = false;
             low->isUp = true;
             g.coverPiles[0]->AddCard(low);
         }},
        {"a gap among the sent piles", [](TestDurok& g) { g.sentPiles[3]->AddCard(g.sentPiles[2]->RemoveCard(nullptr)); }},
        {"a send of two", [](TestDurok& g) {
             // The third card goes back to the user's hand, face up as his cards are. The pack is
             // still complete, but two cards remain as a send, which the send rule does not allow.
             Card* card = g.sentPiles[2]->RemoveCard(nullptr);
             card->isUp = false;
             g.Seat(0).AddCard(card);
             card->isUp = true;
         }},
        {"a score in the middle of the hand", [](TestDurok& g) { g.Seat(0).score = 12; }},
        {"the computer's card face up", [](TestDurok& g) { g.Seat(1).CardAt(0)->isUp = true; }},
        {"the computer's card raised with nothing queued", [](TestDurok& g) { g.Seat(1).CardAt(0)->raised = true; }},
        {"the trump card not at the stock's bottom", [](TestDurok& g) {
             // Taking the card out and adding it again puts it on the top of the stock, where it
             // would be drawn first instead of last.
             Card* trump = g.Stock().RemoveCard(g.trumpCard);
             g.Stock().AddCard(trump);
         }},
        {"a card of the stock face up", [](TestDurok& g) { g.Stock().CardAt(3)->isUp = true; }},
        {"the user's queued move out of his turn", [](TestDurok& g) {
             g.SubmitCover(0, Find(g.Seat(0), 8, C), 1, false);
         }},
        {"a queued cover of a covered pile", [](TestDurok& g) {
             // The mark is set because the computer's queued cards carry it; without it the state
             // would be refused for that reason and not for the covered pile.
             Find(g.Seat(1), 12, C)->raised = true;
             g.SubmitCover(1, Find(g.Seat(1), 12, C), 0, false);
         }},
        {"a hand short while the stock lasts", [](TestDurok& g) {
             // Four cards are moved out of play and turned up like the others there, so the pack
             // still adds up. What cannot be is a user with four cards while the stock could have
             // filled his hand.
             Card* card = g.Seat(0).RemoveCard(nullptr);
             g.outOfPlay->AddCard(card);
             g.outOfPlay->AddCard(g.Stock().RemoveCard(nullptr));
             g.outOfPlay->AddCard(g.Seat(1).RemoveCard(nullptr));
             g.outOfPlay->AddCard(g.Seat(1).RemoveCard(nullptr));
             for (const HandEntry& entry : g.outOfPlay->Entries())
                 entry.card->isUp = true;
         }},
        {"the hand over with cards in both hands", [](TestDurok& g) { g.STATUS = kStateHandOver; }},
        {"a send while sending", [](TestDurok& g) { g.isSend = true; }},
    };
    for (const Change& c : changes) {
        INFO(std::string(c.name));
        Table t;
        // A fresh table for each change, since the change stays in the game it was made on.
        REQUIRE(LoadText(*t, good));
        c.change(*t);
        CHECK_FALSE(t->IsReachable());
    }
}

// Takes the whole way through the file, where the test above works on the text. The bad save is
// moved to another name: it is not tried again at the next start, but it is not lost either.
TEST_CASE("A saved game without its common part is refused with the restore message, and set aside")
{
    Table t;
    t->StartOnlineGame(3, true);
    std::wstring text = SavedText(*t);
    const std::size_t from = text.find(L"<CARDGAME>");
    const std::size_t to = text.find(L"</CARDGAME>") + std::wcslen(L"</CARDGAME>");
    text = text.substr(0, from) + text.substr(to);
    Table restored;
    const std::wstring file = restored.folder.Path() + L"DurokSave.xml";
    WriteSaved(file, text);
    restored.answers.TopUp();
    restored->RestoreGame();
    CHECK(restored.answers.Texts() == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
    CHECK(restored->STATUS == kStateIdle);
    CHECK_FALSE(FileExists(file.c_str()));
    CHECK(FileExists((restored.folder.Path() + L"DurokSave.bad").c_str()));
}

// ---- Two programs at one online table

namespace {

// One person at each program, each sorting its own way.
struct Twin : TableGameTests::TwinTables<Table> {
    // The sort orders differ and are set before the two are connected, so the hands look different
    // on the two programs from the first deal on.
    Twin(unsigned hostSort, unsigned guestSort) : TwinTables(0, 1, {{L"Hester", false}, {L"Gustav", false}})
    {
        host->SetSortOrder(hostSort);
        guest->SetSortOrder(guestSort);
        Connect();
    }
};

// The other side's choice is drawn once a decision: its first record (a
// send, or the first of a cover's records) is due.
void MirrorDecision(CardGame& game, unsigned seat)
{
    auto& g = static_cast<TestDurok&>(game);
    bool started = false;
    for (std::size_t k = 0; k < 5; ++k)
        started = started || g.coverPiles[k]->Count() > 0;
    if (g.isSend || !started)
        MirrorComputerChoice(game, seat);
}

} // namespace

TEST_CASE("Twins: one person at each program, each sorting its own way, play one hand in lockstep")
{
    // Seeds whose deal lets the host's user send first: the harness's
    // traces start at each side's first change, and a guest that moved at
    // its first tick would skip the deal's state.
    std::vector<unsigned> seeds;
    // Deals on a throwaway table and keeps a seed if seat 0 is to send. The loop runs until two
    // are found and sets no upper bound.
    for (unsigned seed = 808; seeds.size() < 2; ++seed) {
        Table probe;
        probe->StartOnlineGame(seed, true);
        if (probe->TURN == 0)
            seeds.push_back(seed);
    }
    for (unsigned seed : seeds) {
        CAPTURE(seed);
        Twin twin(kSortSuits, kSortRank);
        GameDriver a(*twin.host, TestDurok::PileList(), &twin.answers);
        GameDriver b(*twin.guest, TestDurok::PileList(), &twin.answers);
        for (GameDriver* d : {&a, &b}) {
            d->SetRemoteMirror(MirrorDecision);
            d->SetCheck(Rules());
        }
        TwinDriver driver(a, twin.hostLink, b, twin.guestLink);
        // Both get the same seed and differ in the flag alone. The deal does not travel as cards;
        // each program makes it for itself and must come to the same one.
        twin.host->StartOnlineGame(seed, true);
        twin.guest->StartOnlineGame(seed, false);
        REQUIRE_MESSAGE(driver.RunUntil([](CardGame& h, CardGame& g) {
            // Idle alone is not enough, since a table that fell out of step is reset to idle as
            // well. The count of ended games tells a finished hand from that.
            return static_cast<TestDurok&>(h).STATUS == kStateIdle && static_cast<TestDurok&>(g).STATUS == kStateIdle &&
                   static_cast<TestDurok&>(h).gamesEnded == 1 && static_cast<TestDurok&>(g).gamesEnded == 1;
        }, 6000), driver.Report());
        CHECK(Details(*twin.host) == Details(*twin.guest));
        CHECK(twin.host->refused + twin.guest->refused == 0);
        CHECK(twin.host->sends == twin.guest->sends);
        CHECK(twin.host->covers == twin.guest->covers);
        CHECK(twin.host->sends > 5);
        // Each program sends only its user's records, all of 24 bytes.
        for (const auto& [link, seat] : {std::pair<FakeConnection*, unsigned>{&twin.hostLink, 0u},
                                         std::pair<FakeConnection*, unsigned>{&twin.guestLink, 1u}}) {
            std::size_t moves = 0;
            for (const auto& frame : link->Sent()) {
                if (frame.header.type != kMsgMove)
                    continue;
                ++moves;
                CHECK(frame.payload.size() == 24);
                // The last byte is the seat. The host's link must carry seat 0 only and the
                // guest's seat 1, so neither program sends on the moves it received.
                CHECK(frame.payload[23] == seat);
            }
            CHECK(moves > 5);
        }
    }
}

TEST_CASE("Twins: cards raised after a send and hands sorted apart never change what the other program sends")
{
    Twin twin(kSortSuits, kSortReverseSuits);
    twin.host->StartOnlineGame(4242, true);
    twin.guest->StartOnlineGame(4242, false);
    // Rig both alike: the host's user sends, the guest's covers.
    for (Table* t : {&twin.host, &twin.guest}) {
        const unsigned hester = 0;
        std::vector<Face> hands[2] = {{{9, C}, {9, D}, {4, S}, {13, H}, {2, C}}, {{10, C}, {12, D}, {3, S}, {5, H}, {6, H}}};
        // The hands are written by seat, but the rig takes the local user's hand first. Picking
        // them by position gives seat 0 the same cards on both programs.
        Rig(**t, hands[(*t)->POSITION], hands[1 - (*t)->POSITION], {11, S}, 20, {}, hester, true);
        (*t)->Seat((*t)->POSITION).Sort((*t)->sortOrder);
    }
    TestDurok& host = *twin.host;
    TestDurok& guest = *twin.guest;
    Find(host.Seat(0), 9, C)->raised = true;
    Find(host.Seat(0), 9, D)->raised = true;
    Find(host.Seat(0), 2, C)->raised = true;
    host.OnRightClick();
    // Raised after the send: stays in the hand on both programs.
    Find(host.Seat(0), 13, H)->raised = true;
    // In one round the host ticks and its frames reach the guest before the guest ticks, then the
    // guest's frames go back. A move of the host is therefore applied on both sides within the
    // same round.
    auto exchange = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            host.Tick();
            twin.hostLink.DeliverTo(guest);
            guest.Tick();
            twin.guestLink.DeliverTo(host);
        }
    };
    exchange(1);
    for (TestDurok* g : {&host, &guest}) {
        CHECK(g->TURN == 1);
        CHECK(g->sentPiles[3]->Count() == 0);
        CHECK(g->Seat(0).FindCard(H, 13));
    }
    // The guest covers the card on pile k, whichever card that is: the same on both.
    for (std::size_t k = 0; k < 3; ++k)
        CHECK(host.sentPiles[k]->TopCard()->id == guest.sentPiles[k]->TopCard()->id);
    Player& gustav = guest.Seat(1);
    // Finds the pile with the two of clubs, which the ten of clubs can beat. Only one two was
    // sent, so its rank is enough for the later piles, and if neither pile 0 nor pile 1 has it, it
    // is on pile 2.
    const std::size_t clubsPile = guest.sentPiles[0]->TopCard()->suit == C && guest.sentPiles[0]->TopCard()->rank == 2
                                      ? 0
                                      : (guest.sentPiles[1]->TopCard()->rank == 2 ? 1 : 2);
    Find(gustav, 10, C)->raised = true;
    guest.OnSentCardClicked(guest.sentPiles[clubsPile]->TopCard());
    exchange(1);
    guest.OnRightClick();
    // Long enough for the end of the cover, the pause of 20 ticks at the host and the close on
    // both sides.
    exchange(30);
    CHECK(Details(host) == Details(guest));
    CHECK(host.refused + guest.refused == 0);
    CHECK(twin.answers.AskedDialogs().empty());
    CHECK(host.TURN == 0); // Gustav picked up the pair
    // Gustav had five cards, used one and picked up the two nines: 5 - 1 + 2 = 6.
    CHECK(host.Seat(1).Count() == 6);
}

// ---- The table

TEST_CASE("The table: the stock top left with its trump card apart, sent cards in the middle, covers over them")
{
    Table t(0, nullptr, true);
    const COLORREF felt = 0x006600;
    const COLORREF text = 0xFFFFFF;
    t->SetColours(&text, &felt);
    t.table.PaintFelt(felt);
    GameDriver driver(*t, TestDurok::PileList(), &t.answers);
    t->StartOnlineGame(515, true);
    // A cover under way: the computer's cards sent, one covered by the user.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->STATUS == kStatePlaying && t->TURN == 0 && !t->isSend; },
                            3000));
    driver.SetLocalPolicy(nullptr);
    Player& me = t->Seat(0);
    // Takes the first card in the hand that beats pile 0 and stops there, since one cover is
    // enough for the picture. If no card beats it, nothing is covered and the check of the cover
    // pile's place is passed over below.
    for (const HandEntry& entry : me.Entries()) {
        if (t->CanCover(entry.card, t->sentPiles[0]->TopCard())) {
            entry.card->raised = true;
            t->OnSentCardClicked(t->sentPiles[0]->TopCard());
            break;
        }
    }
    t->Tick();
    if (!me.Entries().empty())
        me.ToggleRaised(me.CardAt(0));
    me.Relayout();
    InvalidateRect(t.table.main.Get(), nullptr, TRUE);
    // The windows are moved and painted through messages, so these are let through before
    // positions are read and the picture is taken.
    PumpFor(300);

    const RECT area = t.table.Area();
    const int middle = (area.left + area.right) / 2;
    const int w = me.CardWidth();
    const RECT deck = t->Stock().GetWindowRect();
    CHECK(deck.left == area.left + 10);
    CHECK(deck.right - deck.left >= w + w / 2); // the trump card half a card apart
    const RECT hand = me.GetWindowRect();
    const RECT other = t->Seat(1).GetWindowRect();
    // Window coordinates grow downwards, so a larger top means lower on the screen: the user's
    // hand is in the lower half and the other hand in the upper one.
    CHECK(hand.top > area.bottom / 2);
    CHECK(other.bottom < area.bottom / 2);
    // The middle and the centre are halves of whole pixels, so an odd width can put them one pixel
    // apart.
    CHECK(std::abs((hand.left + hand.right) / 2 - middle) <= 1);
    const RECT sent0 = t->sentPiles[0]->GetWindowRect();
    CHECK(std::abs((sent0.left + sent0.right) / 2 - middle) <= 1);
    CHECK(sent0.top > other.bottom);
    CHECK(sent0.bottom < hand.top);
    if (t->sentPiles[1]->Count() > 0) {
        const RECT sent1 = t->sentPiles[1]->GetWindowRect();
        // Pile 0 is in the middle and pile 1 to the left of it, one card width and a gap of 20
        // pixels away.
        CHECK(sent0.left - sent1.left == w + 20);
    }
    if (t->coverPiles[0]->Count() > 0) {
        const RECT cover0 = t->coverPiles[0]->GetWindowRect();
        // The cover lies 10 pixels to the left of the sent card and 10 above it, so the edge of
        // the card below stays visible.
        CHECK(sent0.left - cover0.left == 10);
        CHECK(sent0.top - cover0.top == 10);
    }
    CHECK(t.table.Pane(1) == L"Your turn to cover");
    CHECK_FALSE(TakeScreenshot("durok_table").empty());
}
