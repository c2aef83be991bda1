// Zetema on the game harness: the pack and the deal, the turn's draw, the
// claims and the end of a deal, the combinations through the user's dialog,
// the records and what a refused one does, the computer player, the saved
// game, whole seeded games and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ZetemaTable.h"
#include "dialogs/DialogScript.h"
#include "framework/GameConnection.h"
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
using namespace ZetemaTest;

namespace {

// The choice callback below tells the declaration dialog from the other message boxes by this
// caption alone, so it must match the dialog's title letter for letter. With a mismatch the dialog
// would get the default answer and nothing would be selected by the helper.
const wchar_t kDeclareCaption[] = L"Which Combination Do You Declare?";

// The user right-clicks and picks the list's item at `index` ("None" is 0)
// with OK; every other box gets the default answer. The dialog's items as
// listed, when asked for.
void DeclareByDialog(Table& t, int index, std::vector<std::wstring>* items = nullptr)
{
    // The callback runs while the dialog is open inside OnRightClick and holds the caller's
    // `items` pointer, so the choice is cleared again before the helper returns. A test that had
    // its own choice set must set it again after calling this helper.
    t.answers.SetChoice([index, items](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        if (caption != kDeclareCaption)
            return AutoAnswer::DefaultChoice(caption, text, dialog);
        HWND list = GetDlgItem(dialog, 12071);
        if (items) {
            const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // CB_GETLBTEXT takes no buffer length, so a list entry has to fit in 63 characters
                // and its terminator.
                wchar_t item[64] = {};
                SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
                items->push_back(item);
            }
            // The preselected entry goes in as one extra string at the end, which lets a test
            // check the labels and the selection in one comparison. It has to be read before the
            // CB_SETCURSEL below, or it would report the helper's own choice.
            items->push_back(L"selected " + std::to_wstring(SendMessageW(list, CB_GETCURSEL, 0, 0)));
        }
        // A selection set by CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so the test depends
        // on the dialog reading the list when OK is pressed.
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return IDOK;
    });
    t.answers.TopUp();
    t->OnRightClick();
    t.answers.SetChoice(nullptr);
}

Card* Find(BaseHand& hand, std::uint32_t rank, std::uint32_t suit)
{
    // FindCard takes the suit first, while this helper and the Face values in the tests put the
    // rank first. Both are plain unsigned numbers, so the compiler does not notice when they are
    // swapped.
    return hand.FindCard(suit, rank);
}

} // namespace

// ---- Identity, pack and deal

TEST_CASE("Zetema's names, index, texts, rules page and pack of 65")
{
    AutoAnswer answers;
    Table t(0, &answers);
    CHECK(std::wstring(Zetema::GetName()) == L"Zetema");
    CHECK(Zetema::GetIndex() == 20);
    CHECK(std::wstring(t->GetDisplayName()) == L"Zetema");
    CHECK(t->GetRulesResourceId() == 12099);
    CHECK(t->GetPlayerCount() == 4);
    CHECK(t->GetDealsPerGame() == 8);
    const std::wstring rules = ReadRcDataText(t->App().GetResourceModule(), 12099);
    CHECK(rules.find(L"<title>Zetema</title>") != std::wstring::npos);
    CHECK(rules.find(L"65 cards") != std::wstring::npos);
    const std::pair<UINT, const wchar_t*> texts[] = {
        {12002, L"Zetema"},
        {12003, L" declares an assembly of: "},
        {12004, L"You have already scored a combination this turn."},
        {12016, L"You do not have a sequence."},
        {12050, L"None"},
        {12053, L"Flush Sequence"},
    };
    for (const auto& text : texts)
        CHECK(t->App().GetResString(text.first) == std::wstring(text.second));

    // Aces, then kings down to twos, clubs to spades; then the second spades.
    Deck& deck = t->Stock();
    // Clear does not leave the stock empty: it puts the full pack back in its fixed order, which
    // is what the position checks below rely on.
    deck.Clear();
    REQUIRE(deck.Count() == 65);
    // The first 52 positions take four suits to a rank: i = 0 to 3 are the aces, i = 4 gives
    // order[1], the king of clubs, and i = 51 gives order[12], the two of spades. From 52 on it is
    // one spade to a rank, so i = 52 is the second ace of spades and i = 64 the second two.
    const std::uint32_t order[13] = {1, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    for (std::size_t i = 0; i < 65; ++i) {
        CAPTURE(i);
        const Card& card = *deck.CardAt(i);
        if (i < 52) {
            CHECK(card.rank == order[i / 4]);
            CHECK(card.suit == i % 4);
        } else {
            CHECK(card.rank == order[i - 52]);
            CHECK(card.suit == S);
        }
    }
    // Four suits and one extra spade make five cards of a rank, and 13 times 5 is the 65 counted
    // above. Rank 14 has none, so the ace counts only as rank 1.
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        CHECK(deck.CountRank(rank) == 5);
    CHECK(deck.CountRank(14) == 0);
    Table other(0, &answers);
    other->Stock().Clear();
    // Move records name a card by its id alone, so two tables must give the same card the same id.
    // Were ids handed out per table, a discard sent to another program would mean a different card
    // there.
    for (std::size_t i = 0; i < 65; ++i)
        CHECK(other->Stock().CardAt(i)->id == deck.CardAt(i)->id);

    // The game made by the factory uses the status bar, window and renderer that belong to `t`. It
    // is declared after `t`, so it is destroyed first, while those objects still exist.
    std::unique_ptr<CardGame> made(Zetema::Create(&t.table.statusBar, t.table.main.Get(), &t.table.renderer));
    REQUIRE(made);
    CHECK(std::wstring(made->GetDisplayName()) == L"Zetema");
}

TEST_CASE("A deal: six cards each, 41 in the stock, empty piles, and the first player does not draw")
{
    Table t;
    t->StartOnlineGame(42, true);
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t->GAME == 1);
    CHECK(t->TURN == (t->DEALER + 1) % 4);
    // Four hands of six take 24 of the 65 cards, which leaves 41.
    CHECK(t->Stock().Count() == 41);
    for (unsigned seat = 0; seat < 4; ++seat) {
        CAPTURE(seat);
        CHECK(t->Seat(seat).Count() == 6);
        // Seat 0 is the user's here, and its cards alone lie face up; a computer seat's card shown
        // face up would give its hand away on the table.
        for (const HandEntry& entry : t->Seat(seat).Entries())
            CHECK(entry.card->isUp == (seat == 0));
    }
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        CHECK(t->GetPile(rank).Count() == 0);
    CHECK(t->GetClaimed().Count() == 0);
    CHECK(t->GetMarried().Count() == 0);
    CHECK_FALSE(t->HaveBid());
    CHECK(t.table.Pane(0) == L"Deal 1 of 8");
}

TEST_CASE("A turn draws up to six while the stock lasts")
{
    // `held` and `stock` are what seat 1 and the stock have before the turn starts, `after` and
    // `stockAfter` what they have once it has drawn.
    struct Case {
        const char* name;
        std::size_t held;
        int stock;
        std::size_t after;
        std::size_t stockAfter;
    };
    // The draw is the smaller of the gap to six and what the stock still has. Two cards and a
    // stock of 20 draw four, leaving 16; three cards and a stock of one stop at four cards and an
    // empty stock, without an error.
    const Case cases[] = {
        {"five cards draw one", 5, 20, 6, 19},
        {"two cards draw four", 2, 20, 6, 16},
        {"the last card of the stock", 3, 1, 4, 0},
        {"an empty stock draws none", 4, 0, 4, 0},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(3);
        std::vector<Face> hand;
        // Six different ranks give the hand as many distinct cards as the case asks for, without
        // the second spade of a rank coming into it.
        const std::uint32_t ranks[6] = {2, 4, 6, 8, 10, 12};
        for (std::size_t i = 0; i < c.held; ++i)
            hand.push_back({ranks[i], C});
        Rig(*t, {std::vector<Face>{{13, H}}, hand, std::vector<Face>{{13, D}}, std::vector<Face>{{13, C}}}, {},
            c.stock);
        // The turn is handed over directly instead of by a discard, so the counts below show the
        // draw and nothing else.
        t->SetTurn(1, false);
        CHECK(t->TURN == 1);
        CHECK(t->Seat(1).Count() == c.after);
        CHECK(t->Stock().Count() == c.stockAfter);
        for (const HandEntry& entry : t->Seat(1).Entries())
            CHECK_FALSE(entry.card->isUp);
    }
    // The user's own draws lie face up.
    t.Restart(3);
    // One card held means five drawn from the stock of 10, so the face-up check covers newly drawn
    // cards and not just the one put there by Rig.
    Rig(*t, {std::vector<Face>{{2, H}}, {{13, H}}, {{13, D}}, {{13, C}}}, {}, 10);
    t->SetTurn(0, false);
    CHECK(t->Seat(0).Count() == 6);
    for (const HandEntry& entry : t->Seat(0).Entries())
        CHECK(entry.card->isUp);
    CHECK(t.table.Pane(1) == L"It is your turn to play");
}

// ---- Discards and claims

TEST_CASE("A discard lies on its rank's pile; the fifth card claims the pile for its trick value")
{
    // `points` does double duty: above zero it is the score of a claimed pile, and zero means the
    // discard stays on the pile. The checks below branch on it.
    struct Case {
        const char* name;
        std::vector<Face> pile;
        Face discard;
        std::int32_t points;
    };
    // The value depends on the rank: 50 for kings and queens, 20 for jacks, 15 for aces and fives,
    // 5 for the twos and tens. Several piles already hold both spades, so the card that completes
    // the five need not be a spade.
    const Case cases[] = {
        {"a first card", {}, {7, H}, 0},
        {"a fourth card", {{7, C}, {7, D}}, {7, H}, 0},
        {"the fifth jack", {{11, C}, {11, D}, {11, H}, {11, S}}, {11, S}, 20},
        {"the fifth king on two spade kings", {{13, S}, {13, C}, {13, S}, {13, D}}, {13, H}, 50},
        {"the fifth queen", {{12, S}, {12, C}, {12, S}, {12, D}}, {12, H}, 50},
        {"the fifth ace", {{1, S}, {1, C}, {1, S}, {1, D}}, {1, H}, 15},
        {"the fifth five", {{5, S}, {5, C}, {5, S}, {5, D}}, {5, H}, 15},
        {"the fifth two", {{2, S}, {2, C}, {2, S}, {2, D}}, {2, H}, 5},
        {"the fifth ten", {{10, S}, {10, C}, {10, S}, {10, D}}, {10, H}, 5},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(5);
        // The three of clubs keeps the user's hand from running empty with the discard, and the
        // other seats hold a card each so that none of them is skipped. Seat 1 has one card here
        // and fills up to six from the stock when the turn reaches it.
        Rig(*t, {std::vector<Face>{c.discard, {3, C}}, {{4, C}}, {{4, D}}, {{4, H}}}, c.pile, 10);
        TurnTo(*t, 0);
        Card* card = Find(t->Seat(0), c.discard.rank, c.discard.suit);
        REQUIRE(card);
        // With this setting one click queues the discard at once. The click changes no pile yet:
        // the queued record is applied by the Tick that follows, and score, pile and turn change
        // there together.
        t->singleClickPlay = true;
        t->OnCardClicked(card);
        t->Tick();
        CHECK(t->Seat(0).score == c.points);
        CHECK_FALSE(t->Seat(0).FindCardById(card->id));
        const BaseHand& pile = t->GetPile(c.discard.rank);
        // A claim empties the pile and moves all five cards, the new one included, to the claimed
        // cards. Otherwise the pile grows by one and the discard is its top card, face up.
        if (c.points > 0) {
            CHECK(pile.Count() == 0);
            CHECK(t->GetClaimed().CountRank(c.discard.rank) == 5);
        } else {
            CHECK(pile.Count() == c.pile.size() + 1);
            CHECK(pile.TopCard() == card);
            CHECK(card->isUp);
        }
        // The turn passes, and the next seat draws to six.
        CHECK(t->TURN == 1);
        CHECK(t->Seat(1).Count() == 6);
        CHECK(t->faults.empty());
    }
}

TEST_CASE("Clicks: double-click play raises first; clicks out of turn, out of a deal or after the discard do nothing")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(8, true);
    Rig(*t, {std::vector<Face>{{2, C}, {3, D}, {9, H}}, {{4, C}}, {{4, D}}, {{4, H}}}, {}, 10);
    TurnTo(*t, 0);
    Card* two = Find(t->Seat(0), 2, C);
    Card* three = Find(t->Seat(0), 3, D);

    // The first click raises, a click on another card moves the raise.
    t->OnCardClicked(two);
    CHECK(two->raised);
    t->OnCardClicked(three);
    CHECK(three->raised);
    CHECK_FALSE(two->raised);
    // Raising a card is a mark on the table and queues nothing, so a player may change his mind as
    // often as he likes before the second click.
    CHECK(t->Seat(0).MoveCount() == 0);
    // A click on the raised card discards it; a second click before the
    // tick is not the next turn's discard.
    t->OnCardClicked(three);
    // From here until the Tick a discard is waiting and the turn is still the user's. The two
    // clicks on the other card would raise it and then play it, so without a check for the waiting
    // record a second discard would be queued for the same turn.
    REQUIRE(t->Seat(0).MoveCount() == 1);
    t->OnCardClicked(two);
    t->OnCardClicked(two);
    CHECK(t->Seat(0).MoveCount() == 1);
    answers.TopUp();
    t->OnRightClick(); // nor a declaration
    CHECK(answers.AskedDialogs().empty());
    t->Tick();
    CHECK(t->GetPile(3).TopCard() == three);
    // The raise has to be taken off when the card leaves the hand, or it would lie out of line on
    // the pile.
    CHECK_FALSE(three->raised);
    CHECK(t->TURN == 1);
    CHECK(t->Seat(0).MoveCount() == 0);

    // Out of turn: whose turn it is, and nothing raised or queued.
    answers.Forget();
    answers.TopUp();
    t->OnCardClicked(two);
    t->OnRightClick();
    // The two ways of acting word the refusal differently: a click on a card says "lead", a right
    // click says "play". Both name seat 1, whose turn it is now.
    CHECK(answers.Texts() == std::vector<std::wstring>{L"It is Alfred's turn to lead", L"It is Alfred's turn to play"});
    CHECK_FALSE(two->raised);
    CHECK(t->Seat(0).MoveCount() == 0);

    // Out of a deal: nothing at all.
    t->STATUS = kStateHandOver;
    // The turn is set back to the user on purpose, so that the state of the deal is the one thing
    // left that can stop the clicks.
    t->TURN = 0;
    answers.Forget();
    t->OnCardClicked(two);
    t->OnRightClick();
    CHECK(answers.AskedDialogs().empty());
    CHECK(t->Seat(0).MoveCount() == 0);
    CHECK_FALSE(two->raised);
}

TEST_CASE("The end of a deal: the next turn finds every hand empty; seats without cards are passed")
{
    SUBCASE("the last card of the deal")
    {
        Table t;
        t->StartOnlineGame(9, true);
        Rig(*t, {std::vector<Face>{}, {{6, H}}, {}, {}}, {}, 0);
        TurnTo(*t, 1);
        // The two ticks cover the computer's choice of its last card and the application of that
        // record.
        Ticks(*t, 2);
        CHECK(t->Seat(1).Count() == 0);
        CHECK(t->STATUS == kStateHandOver);
        // The pause after a deal is counted in ticks. The 50 ticks below run it down, and the next
        // deal starts with the deal number and the dealer both moved on by one.
        CHECK(t->DELAY == 50);
        CHECK(t.table.Pane(1) == L"This hand is over");
        // No seat has a card left, so there is nobody to pass the turn to and it stays with the
        // seat that played last.
        CHECK(t->TURN == 1);
        const unsigned dealer = t->DEALER;
        Ticks(*t, 50);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->GAME == 2);
        CHECK(t->DEALER == (dealer + 1) % 4);
        CHECK(t->Stock().Count() == 41);
        CHECK(t->GetPile(6).Count() == 0);
    }
    SUBCASE("the eighth deal ends the game")
    {
        Table t;
        // The game asks at its end whether to play again; the answer given here lets it come to
        // rest in the idle state instead of starting a new one.
        t.answers.SetChoice(NoNewGame());
        t->StartOnlineGame(9, true);
        // Setting the deal number puts the table into the last deal without playing the seven
        // before it.
        t->GAME = 8;
        Rig(*t, {std::vector<Face>{}, {{6, H}}, {}, {}}, {}, 0);
        TurnTo(*t, 1);
        // Two ticks play the last card and 50 run down the pause. Where a deal before the eighth
        // would now be followed by a new one, the state becomes game over.
        Ticks(*t, 52);
        CHECK(t->STATUS == kStateGameOver);
        CHECK(t.table.Pane(0) == L"This game is finished");
        t.answers.TopUp();
        // The table goes idle only after the question about a new game has been answered, which
        // takes these further ticks.
        Ticks(*t, 2);
        CHECK(t->gamesEnded == 1);
        CHECK(t->STATUS == kStateIdle);
    }
    SUBCASE("empty hands are passed: a computer's, the user's, several")
    {
        struct Case {
            const char* name;
            std::array<std::vector<Face>, 4> hands;
            unsigned from;
            unsigned next;
        };
        // In the second case seat 3 discards, seat 0 is empty and the turn lands on seat 1. In the
        // last one seats 2, 3 and 0 are all empty, so the turn goes round the table and comes back
        // to seat 1, which still has its second card.
        const Case cases[] = {
            {"a computer seat", {std::vector<Face>{{2, C}}, {{3, C}}, {}, {{4, C}}}, 1, 3},
            {"the user's seat", {std::vector<Face>{}, {{3, C}}, {{4, C}}, {{5, C}}}, 3, 1},
            {"two seats", {std::vector<Face>{{2, C}}, {{3, C}}, {}, {}}, 1, 0},
            {"all but the discarding seat", {std::vector<Face>{}, {{3, C}, {9, D}}, {}, {}}, 1, 1},
        };
        Table t;
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            t.Restart(9);
            // A stock of zero is needed for these cases: with cards in the stock an empty seat
            // would draw instead of being passed.
            Rig(*t, c.hands, {}, 0);
            TurnTo(*t, c.from);
            Card* card = t->Seat(c.from).CardAt(0);
            t->SubmitPlay(c.from, card, false);
            t->Tick();
            CHECK(t->STATUS == kStatePlaying);
            CHECK(t->TURN == c.next);
            // `passes` counts changes of turn that skipped at least one seat, not the seats
            // skipped. The case with two empty seats gives 1, just like the case with one.
            CHECK(t->passes == 1);
        }
    }
}

// ---- Declarations

TEST_CASE("Declarations through the dialog: what the hand holds scores, what it does not is refused")
{
    // A case puts one hand, and for the marriages some table cards, before the user and picks one
    // entry in the dialog. `points` of zero means a refusal, and `said` is then the text of the
    // box; otherwise it is the text of the status pane.
    struct Case {
        const char* name;
        std::vector<Face> hand;
        std::vector<Face> piles;
        int choice; // the list's item: 1 sequence ... 5 marriage
        std::int32_t points;
        std::wstring said; // status pane 2, or the refusal
    };
    // A sequence is worth 20, a flush 30 and a flush sequence 50. An assembly is 100 for sevens,
    // 110 for aces, 120 for jacks and 130 for queens. The ace counts low, so 10 to king with ace
    // and two is no run. For a marriage the partner may lie on the table, but at least one of the
    // two must come from the hand.
    const Case cases[] = {
        {"2 to 7 in mixed suits", {{2, C}, {3, H}, {4, S}, {5, D}, {6, S}, {7, C}}, {}, 1, 20,
         L"Card Shark declares a sequence."},
        {"8 to king", {{8, C}, {9, H}, {10, S}, {11, D}, {12, S}, {13, C}}, {}, 1, 20,
         L"Card Shark declares a sequence."},
        {"ace to 5 and a seven", {{1, C}, {2, H}, {3, S}, {4, D}, {5, S}, {7, C}}, {}, 1, 0,
         L"You do not have a sequence."},
        {"queen, king and ace do not turn the corner", {{10, C}, {11, H}, {12, S}, {13, D}, {1, S}, {2, C}}, {}, 1, 0,
         L"You do not have a sequence."},
        {"hearts 2, 4, 6, 8, 10, queen: a flush", {{2, H}, {4, H}, {6, H}, {8, H}, {10, H}, {12, H}}, {}, 2, 30,
         L"Card Shark declares a flush."},
        {"the same hearts are no flush sequence", {{2, H}, {4, H}, {6, H}, {8, H}, {10, H}, {12, H}}, {}, 3, 0,
         L"You do not have a flush sequence."},
        {"hearts 3 to 8: a flush sequence", {{3, H}, {4, H}, {5, H}, {6, H}, {7, H}, {8, H}}, {}, 3, 50,
         L"Card Shark declares a flush sequence."},
        {"five spades and a club are no flush", {{3, S}, {4, S}, {5, S}, {6, S}, {7, S}, {8, C}}, {}, 2, 0,
         L"You do not have a flush."},
        {"two spade sevens cannot make a flush sequence", {{3, S}, {4, S}, {5, S}, {6, S}, {7, S}, {7, S}}, {}, 3, 0,
         L"You do not have a flush sequence."},
        {"five sevens", {{7, C}, {7, D}, {7, H}, {7, S}, {7, S}, {2, C}}, {}, 4, 100,
         L"Card Shark declares an assembly of: Seven"},
        {"five queens", {{12, C}, {12, D}, {12, H}, {12, S}, {12, S}, {2, C}}, {}, 4, 130,
         L"Card Shark declares an assembly of: Queen"},
        {"five jacks", {{11, C}, {11, D}, {11, H}, {11, S}, {11, S}, {2, C}}, {}, 4, 120,
         L"Card Shark declares an assembly of: Jack"},
        {"five aces", {{1, C}, {1, D}, {1, H}, {1, S}, {1, S}, {2, C}}, {}, 4, 110,
         L"Card Shark declares an assembly of: Ace"},
        {"four of a rank", {{7, C}, {7, D}, {7, H}, {7, S}, {2, C}, {3, C}}, {}, 4, 0, L"You do not have an assembly."},
        {"king of hearts and the queen of hearts on her pile", {{13, H}, {2, C}, {3, C}, {4, D}, {6, D}, {9, S}},
         {{12, C}, {12, H}}, 5, 10, L"Card Shark declares 1 marriage."},
        {"two marriages, one in spades", {{13, H}, {12, H}, {13, S}, {12, S}, {2, C}, {9, D}}, {}, 5, 40,
         L"Card Shark declares 2 marriages."},
        {"a queen on the king's pile of another suit", {{12, H}, {2, C}, {3, C}, {4, D}, {6, D}, {9, S}}, {{13, C}}, 5, 0,
         L"You do not have a marriage."},
        {"the two kings' cards both on the table", {{2, C}, {3, C}, {4, D}, {6, D}, {9, S}, {10, S}},
         {{13, H}, {12, H}}, 5, 0, L"You do not have a marriage."},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(12);
        Rig(*t, {c.hand, {}, {}, {}}, c.piles, 20);
        TurnTo(*t, 0);
        DeclareByDialog(t, c.choice);
        // A refusal shows two boxes, the dialog, whose text is empty, and then the message, and it
        // queues no record. An accepted choice shows the dialog alone and leaves one record for
        // the Tick to apply.
        if (c.points == 0) {
            CHECK(t.answers.Texts() == std::vector<std::wstring>{L"", c.said});
            CHECK(t->Seat(0).MoveCount() == 0);
        } else {
            CHECK(t.answers.Texts() == std::vector<std::wstring>{L""});
            REQUIRE(t->Seat(0).MoveCount() == 1);
            t->Tick();
            CHECK(t.table.Pane(2) == c.said);
            CHECK(t->HaveBid());
        }
        CHECK(t->Seat(0).score == c.points);
        CHECK(t->TURN == 0); // a declaration does not end the turn
        // This holds for marriages too, because the cards they take are replaced from the stock:
        // two marriages out of the hand leave two cards, and four are drawn.
        CHECK(t->Seat(0).Count() == 6);
        CHECK(t->faults.empty());
    }
}

TEST_CASE("One declaration a turn, an assembly once a deal, and what a marriage takes")
{
    AutoAnswer answers;
    SUBCASE("a flush sequence is also a flush and a sequence, but only one is declared")
    {
        Table t(0, &answers);
        t->StartOnlineGame(13, true);
        Rig(*t, {std::vector<Face>{{3, H}, {4, H}, {5, H}, {6, H}, {7, H}, {8, H}}, {{4, C}}, {{4, D}}, {{4, S}}}, {},
            20);
        TurnTo(*t, 0);
        DeclareByDialog(t, 3);
        t->Tick();
        answers.Forget();
        // The same six hearts would also pass as a sequence and as a flush, so these refusals come
        // from the one-a-turn rule and not from what the hand holds.
        for (int choice : {1, 2, 3}) {
            DeclareByDialog(t, choice);
            // Refused before the dialog opens.
            CHECK(answers.Texts().back() == L"You have already scored a combination this turn.");
        }
        // Three tries leave three texts. Had the dialog opened first, its empty text would be
        // recorded as well and the count would be higher.
        CHECK(answers.Texts().size() == 3);
        // The score stays at the 50 of the flush sequence; the flush and the sequence inside it
        // would have added 30 and 20.
        CHECK(t->Seat(0).score == 50);
    }
    SUBCASE("\"None\" declares nothing and says nothing; the list is as the dialog shows it")
    {
        Table t(0, &answers);
        t->StartOnlineGame(13, true);
        Rig(*t, {std::vector<Face>{{3, H}, {4, H}, {5, H}, {6, H}, {7, H}, {8, H}}, {{4, C}}, {{4, D}}, {{4, S}}}, {},
            20);
        TurnTo(*t, 0);
        std::vector<std::wstring> items;
        answers.Forget();
        DeclareByDialog(t, 0, &items);
        CHECK(items == std::vector<std::wstring>{L"None", L"Sequence", L"Flush", L"Flush Sequence", L"Assembly",
                                                 L"Marriage", L"selected 0"});
        // One recorded dialog proves that no message follows "None"; it is a way out and not a
        // failed declaration.
        CHECK(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].caption == kDeclareCaption);
        CHECK(t->Seat(0).MoveCount() == 0);
        CHECK_FALSE(t->HaveBid());
        // And the user may still declare.
        DeclareByDialog(t, 1);
        t->Tick();
        // The hand is a flush sequence worth 50, yet the plain sequence is accepted for 20. What
        // counts is that the hand meets the chosen combination, and the player gets no better one
        // in its place.
        CHECK(t->Seat(0).score == 20);
    }
    SUBCASE("five sevens score once a deal")
    {
        Table t(0, &answers);
        t->StartOnlineGame(13, true);
        Rig(*t, {std::vector<Face>{{7, C}, {7, D}, {7, H}, {7, S}, {7, S}, {2, C}}, {{4, C}}, {{4, D}}, {{4, S}}}, {},
            20);
        TurnTo(*t, 0);
        DeclareByDialog(t, 4);
        t->Tick();
        CHECK(t->Seat(0).score == 100);
        CHECK(t->IsAssemblyUsed(7));
        // The two goes; the next turn the sevens are still held.
        t->singleClickPlay = true;
        t->OnCardClicked(Find(t->Seat(0), 2, C));
        t->Tick();
        // A fresh turn for the user clears the one-a-turn mark, while the mark on the sevens
        // belongs to the deal and stays.
        TurnTo(*t, 0);
        answers.Forget();
        DeclareByDialog(t, 4);
        // The wording tells the two rules apart: had the turn's mark still been set, the text
        // would be about a combination already scored this turn.
        CHECK(answers.Texts().back() == L"You do not have an assembly.");
        CHECK(t->Seat(0).score == 100);
        // A new deal clears the mark.
        t->StartHand(false, false);
        CHECK_FALSE(t->IsAssemblyUsed(7));
    }
    SUBCASE("a marriage with the queen from her pile: the pile shrinks and the hand is drawn back to six")
    {
        Table t(0, &answers);
        t->StartOnlineGame(13, true);
        Rig(*t, {std::vector<Face>{{13, H}, {2, C}, {3, C}, {4, D}, {6, D}, {9, S}}, {{4, C}}, {{4, H}}, {{4, S}}},
            {{12, C}, {12, H}, {12, S}}, 20);
        TurnTo(*t, 0);
        // Both cards are looked up before the declaration, because after it they are in neither
        // the hand nor the pile. Their ids are then used to find them among the married cards.
        Card* king = Find(t->Seat(0), 13, H);
        Card* queen = Find(*t->rankPiles[12], 12, H);
        DeclareByDialog(t, 5);
        // Nothing is taken until the record is applied.
        CHECK(t->Seat(0).FindCardById(king->id));
        CHECK(t->GetPile(12).Count() == 3);
        t->Tick();
        CHECK(t->GetPile(12).Count() == 2);
        CHECK(Ranks(t->GetPile(12)) == std::vector<std::uint32_t>{12, 12});
        // The queen of the king's own suit is the one taken. The clubs and spades queens stay
        // where they are, wherever the heart lay between them.
        CHECK_FALSE(t->GetPile(12).FindCard(H, 12));
        CHECK(t->GetMarried().Count() == 2);
        CHECK(t->GetMarried().FindCardById(king->id));
        CHECK(t->GetMarried().FindCardById(queen->id));
        CHECK(t->Seat(0).Count() == 6);
        // The queen came from the table, so the hand is one card short and one card is drawn: 20
        // becomes 19.
        CHECK(t->Stock().Count() == 19);
        CHECK(t->Seat(0).score == 10);
        for (const HandEntry& entry : t->Seat(0).Entries())
            CHECK(entry.card->isUp);
    }
    SUBCASE("marriages that take the last cards score in full, and the turn passes")
    {
        Table t(0, &answers);
        t->StartOnlineGame(13, true);
        // The king and queen of hearts are both in the hand, and the king of spades finds his
        // queen on the pile. Together they score 40 and use up the hand, and with an empty stock
        // nothing replaces it.
        Rig(*t, {std::vector<Face>{{13, H}, {12, H}, {13, S}}, {{4, C}}, {}, {}}, {{12, S}}, 0);
        TurnTo(*t, 0);
        DeclareByDialog(t, 5);
        t->Tick();
        CHECK(t->Seat(0).score == 40);
        CHECK(t->Seat(0).Count() == 0);
        // A declaration normally leaves the turn where it is. Here the player has no card left to
        // discard, so the turn has to move on by itself or the game would wait for a discard that
        // cannot come.
        CHECK(t->TURN == 1);
        CHECK(t->STATUS == kStatePlaying);

        // When they take the last cards of the deal, the deal ends.
        Rig(*t, {std::vector<Face>{{13, D}, {12, D}}, {}, {}, {}}, {}, 0);
        // This goes on in the same game, so the 10 for a single marriage is added to the earlier
        // 40 and the check below expects 50.
        TurnTo(*t, 0);
        DeclareByDialog(t, 5);
        t->Tick();
        CHECK(t->Seat(0).score == 50);
        CHECK(t->STATUS == kStateHandOver);
    }
}

// ---- Records

TEST_CASE("The records: a declaration's bytes, and the discard, both sent for the user only")
{
    AutoAnswer answers;
    Table t(0, &answers);
    FakeConnection link;
    t->SetConnection(&link);
    t->StartOnlineGame(21, true);
    Rig(*t, {std::vector<Face>{{7, C}, {7, D}, {7, H}, {7, S}, {7, S}, {2, C}}, {{4, C}}, {{4, D}}, {{4, S}}}, {}, 20);
    TurnTo(*t, 0);
    // Starting the game may have sent frames of its own, so the test counts from here.
    const std::size_t before = link.Sent().size();
    DeclareByDialog(t, 4);
    REQUIRE(link.Sent().size() == before + 1);
    // This refers to an entry in the link's own list, so its contents are checked before the next
    // record is sent.
    const auto& frame = link.Sent().back();
    CHECK(frame.header.type == kMsgMove);
    // Both kinds of record are 16 bytes. A declaration has zero in the four bytes where a discard
    // has its card id. The combination follows with the low byte first, 0x16 0x2F being 0x2F16 or
    // 12054. Byte 9 is the seat, and byte 10 the value, here the rank of the five sevens.
    const std::vector<std::uint8_t> expected{0, 0, 0, 0, 0x16, 0x2F, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0};
    CHECK(frame.payload == expected);
    t->Tick();
    t->singleClickPlay = true;
    Card* two = Find(t->Seat(0), 2, C);
    t->OnCardClicked(two);
    REQUIRE(link.Sent().size() == before + 2);
    const auto& discard = link.Sent().back().payload;
    REQUIRE(discard.size() == 16);
    std::uint32_t id = 0;
    std::memcpy(&id, discard.data(), 4);
    CHECK(id == two->id);
    // Byte 9 is the seat in this record as well, but byte 10, the value in a declaration, is the
    // kind of move here.
    CHECK(discard[9] == 0);
    CHECK(discard[10] == kMovePlay);
    t->Tick();
    // The computer seats' records stay on this program.
    for (int i = 0; i < 20 && t->TURN != 0; ++i)
        t->Tick();
    // The turn has come round, so all three computer seats have moved, and still nothing more was
    // sent: two records are the user's declaration and his discard.
    CHECK(t->TURN == 0);
    CHECK(link.Sent().size() == before + 2);
    // `link` is declared after the table and is therefore destroyed before it. Taking it off here
    // keeps the table from being torn down with a pointer to a connection that is gone.
    t->SetConnection(nullptr);
}

TEST_CASE("Records the rules refuse change nothing and cost no turn")
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The helper serves both record types and copies 16 bytes from whatever it is given, so it may
    // be used only with plain records of at least that size.
    auto bytes = [](const auto& record) {
        std::vector<std::uint8_t> out(16);
        std::memcpy(out.data(), &record, 16);
        return out;
    };
    // The cases need card ids before the table under test is set up. Ids are the same from table
    // to table, so a probe with the same hands can supply them.
    Table probe;
    probe->StartOnlineGame(22, true);
    // Seat 1 holds a sequence, two kings and a queen of clubs on her pile.
    const std::array<std::vector<Face>, 4> hands{std::vector<Face>{{4, C}},
                                                 {{8, C}, {9, H}, {10, S}, {11, D}, {12, S}, {13, C}},
                                                 {{4, D}},
                                                 {{4, S}}};
    Rig(*probe, hands, {{12, C}}, 20);
    const std::uint32_t inHand = probe->Seat(1).CardAt(0)->id;
    const std::uint32_t elsewhere = probe->Seat(0).CardAt(0)->id;
    // These records start out acceptable and have one field spoiled, so a refusal can be put down
    // to that field alone.
    MoveRecord wrongKind = Discard(1, inHand);
    wrongKind.kind = kMoveBid;
    MoveRecord withBid = Discard(1, inHand);
    withBid.bid = 3;
    ZetemaMove padded = Declaration(1, Zetema::kSequence, 0);
    padded.reserved[2] = 1;
    // The hand has the king of clubs, whose queen is on the pile, and the queen of spades without
    // her king. The rule therefore finds one marriage, and a record that says two or none is
    // refused instead of being corrected to one.
    const Case cases[] = {
        {"a discard of a card not in the hand", bytes(Discard(1, elsewhere))},
        {"a discard of no such card", bytes(Discard(1, 999))},
        {"a discard naming another seat", bytes(Discard(2, inHand))},
        {"a bid", bytes(wrongKind)},
        {"a discard with a bid", bytes(withBid)},
        {"an unknown combination", bytes(Declaration(1, 12056, 0))},
        {"\"None\"", bytes(Declaration(1, Zetema::kNone, 0))},
        {"a flush it does not hold", bytes(Declaration(1, Zetema::kFlush, 0))},
        {"an assembly it does not hold", bytes(Declaration(1, Zetema::kAssembly, 13))},
        {"a sequence with a value", bytes(Declaration(1, Zetema::kSequence, 2))},
        {"two marriages where the rule finds one", bytes(Declaration(1, Zetema::kMarriage, 2))},
        {"no marriage at all", bytes(Declaration(1, Zetema::kMarriage, 0))},
        {"a declaration naming another seat", bytes(Declaration(2, Zetema::kSequence, 0))},
        {"a declaration with bytes past the value", bytes(padded)},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(22);
        Rig(*t, hands, {{12, C}}, 20);
        TurnTo(*t, 1);
        // The snapshot holds the scores, the hand and the queens' pile, which are what a discard,
        // a score or a marriage wrongly carried out here would change.
        const std::string before = Scores(*t) + SortedIds(t->Seat(1)) + SortedIds(t->GetPile(12));
        // The bytes go straight into the seat's queue, past the checks made when a move is
        // submitted, so that the rules applied by Tick have to catch them.
        t->Seat(1).QueueMove(c.bytes.data(), c.bytes.size());
        t->Tick();
        // A refused record must leave the queue all the same. If it stayed in front, the seat
        // would be stuck on it tick after tick.
        CHECK(t->Seat(1).MoveCount() == 0);
        CHECK(Scores(*t) + SortedIds(t->Seat(1)) + SortedIds(t->GetPile(12)) == before);
        CHECK(t->TURN == 1);
        CHECK_FALSE(t->HaveBid());
        CHECK(t->refused == 1);
    }
    // A second declaration in the turn, and the real ones.
    t.Restart(22);
    Rig(*t, hands, {{12, C}}, 20);
    TurnTo(*t, 1);
    const ZetemaMove sequence = Declaration(1, Zetema::kSequence, 0);
    const ZetemaMove marriage = Declaration(1, Zetema::kMarriage, 1);
    t->Seat(1).QueueMove(&sequence, 16);
    t->Seat(1).QueueMove(&marriage, 16);
    // Each tick applies one record. The sequence scores 20; the marriage is a good one by itself,
    // king of clubs with the queen on the pile, but it comes second in the turn, so it scores
    // nothing and the queen stays.
    Ticks(*t, 2);
    CHECK(t->Seat(1).score == 20);
    CHECK(t->refused == 1);
    CHECK(t->GetPile(12).Count() == 1);
    CHECK(t->TURN == 1);
}

TEST_CASE("Online: another program's records are taken only whole and for its person, and judged when applied")
{
    const wchar_t kOutOfStep[] =
        L"The cards at this table no longer agree with the other players' cards. The game has been reset.";
    // Seat 2 is a person at another program; Alfred and Charles are computer
    // players. Gustav holds a sequence and a king whose queen lies on her pile.
    const std::array<std::vector<Face>, 4> hands{std::vector<Face>{{2, D}, {3, D}, {4, D}, {6, D}, {9, C}, {10, D}},
                                                 {{2, H}, {3, H}, {4, H}, {6, H}, {7, H}, {10, C}},
                                                 {{8, C}, {9, H}, {10, S}, {11, D}, {12, S}, {13, C}},
                                                 {{2, S}, {3, S}, {4, S}, {6, S}, {7, S}, {1, C}}};
    FakeConnection link;
    AutoAnswer answers;
    Table t(0, &answers);
    auto restart = [&] {
        // A new game at an online table keeps what was queued: not here.
        t->ResetGame();
        t->SetConnection(nullptr);
        t->SetConnection(&link);
        // The last argument says whether the seat is a computer's. Seat 2 has to be a person for
        // records from outside to be accepted for it.
        t->SetPlayer(2, L"Gustav", false);
        t.Restart(41);
        Rig(*t, hands, {{12, C}}, 20);
        TurnTo(*t, 2);
    };
    auto bytes = [](const auto& record, std::size_t length = 16) {
        // The buffer starts with at least 16 bytes so that the whole record can be copied into it,
        // and gets its final length afterwards: 15 cuts the last byte off, 17 adds a zero.
        std::vector<std::uint8_t> out(std::max<std::size_t>(length, 16));
        std::memcpy(out.data(), &record, 16);
        out.resize(length);
        return out;
    };
    auto receive = [&](const std::vector<std::uint8_t>& payload) {
        t->HandleOnlineMessage(kMsgMove, payload.data(), payload.size());
    };

    SUBCASE("the intake")
    {
        struct Case {
            const char* name;
            std::vector<std::uint8_t> payload;
            unsigned queuedOn; // 4: on none
        };
        const ZetemaMove sequence = Declaration(2, Zetema::kSequence, 0);
        // The first record is the good one. The next two differ from it in length alone, the rest
        // in the seat they name, which is in turn no seat at all, this program's user and a
        // computer player run here.
        const Case cases[] = {
            {"16 bytes for the person's seat", bytes(sequence), 2},
            {"15 bytes", bytes(sequence, 15), 4},
            {"17 bytes", bytes(sequence, 17), 4},
            {"seat 4", bytes(Declaration(4, Zetema::kSequence, 0)), 4},
            {"the user's own seat", bytes(Declaration(0, Zetema::kSequence, 0)), 4},
            {"a computer player's seat", bytes(Declaration(1, Zetema::kSequence, 0)), 4},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart();
            // No tick follows, so the counts show what the intake accepts; whether the rules allow
            // a record is decided later, when it is applied.
            receive(c.payload);
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(t->Seat(seat).MoveCount() == (seat == c.queuedOn ? 1u : 0u));
        }
    }
    SUBCASE("a received record the rules refuse puts the table out of step")
    {
        struct Case {
            const char* name;
            std::vector<std::vector<std::uint8_t>> payloads;
        };
        // The lambda runs at once and deals the hands first, since the id is needed before the
        // cases are built. The card belongs to seat 0, so seat 2 cannot hold it.
        const std::uint32_t notHeld = [&] {
            restart();
            return t->Seat(0).CardAt(0)->id;
        }();
        const auto sequence = bytes(Declaration(2, Zetema::kSequence, 0));
        const Case cases[] = {
            {"a discard of a card it does not hold", {bytes(Discard(2, notHeld))}},
            {"an unknown combination", {bytes(Declaration(2, 12049, 0))}},
            {"a flush it does not hold", {bytes(Declaration(2, Zetema::kFlush, 0))}},
            {"two marriages where the rule finds one", {bytes(Declaration(2, Zetema::kMarriage, 2))}},
            {"a second declaration in the turn", {sequence, bytes(Declaration(2, Zetema::kMarriage, 1))}},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart();
            for (const auto& payload : c.payloads)
                receive(payload);
            answers.TopUp();
            // One tick for each record and one to spare.
            Ticks(*t, static_cast<int>(c.payloads.size()) + 1);
            // A person's own program checked the move before sending it. If the rules refuse it
            // here, the two tables must differ, so the game is reset with a message; quietly
            // dropping it would let them drift further apart.
            CHECK(answers.Texts() == std::vector<std::wstring>{kOutOfStep});
            CHECK(t->STATUS == kStateIdle);
        }
        // What the rules take goes on as usual: the sequence, then a discard.
        restart();
        receive(sequence);
        receive(bytes(Discard(2, Find(t->Seat(2), 8, C)->id)));
        answers.TopUp();
        Ticks(*t, 2);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->Seat(2).score == 20);
        CHECK(t->TURN == 3);
    }
    SUBCASE("a record made here that the rules refuse is dropped, and the table plays on")
    {
        restart();
        TurnTo(*t, 0);
        // This goes past the dialog, which would have refused the flush: the hand has five
        // diamonds and a nine of clubs.
        t->SubmitDeclaration(0, Zetema::kFlush, 0, false);
        t->SubmitPlay(1, Find(t->Seat(1), 10, C), false); // a computer's, out of its turn
        answers.TopUp();
        Ticks(*t, 2);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        CHECK(t->Seat(0).MoveCount() == 0);
        // The count is the user's flush alone. The computer's record is early but not refused,
        // since records are judged when their seat's turn comes.
        CHECK(t->refused == 1);
        // The computer's early record waits for its turn and is applied then.
        CHECK(t->Seat(1).MoveCount() == 1);
    }
    t->SetConnection(nullptr);
}

// ---- The computer player

TEST_CASE("The computer declares the first combination it holds, then discards after it is applied")
{
    // `declared` is the combination expected in the queued record, `points` what it scores once
    // applied.
    struct Case {
        const char* name;
        std::vector<Face> hand;
        std::vector<Face> piles;
        std::uint32_t declared;
        std::int32_t points;
    };
    // In the first hand the lower combinations hold as well, and in the third the queen of hearts
    // could marry the king, so the record shows which is tried first. The three marriages bring
    // 70, which is no plain sum: at 10 for a plain one and 30 for spades they would come to 50.
    const Case cases[] = {
        {"a flush sequence before the flush and the sequence it also is", {{3, S}, {4, S}, {5, S}, {6, S}, {7, S}, {8, S}}, {}, Zetema::kFlushSequence,
         50},
        {"a sequence before a flush", {{3, C}, {4, C}, {5, C}, {6, C}, {7, H}, {8, C}}, {}, Zetema::kSequence, 20},
        {"an assembly before a marriage", {{12, C}, {12, D}, {12, H}, {12, S}, {12, S}, {13, H}}, {},
         Zetema::kAssembly, 130},
        {"three marriages take the whole hand", {{13, C}, {12, C}, {13, D}, {12, D}, {13, S}, {12, S}}, {},
         Zetema::kMarriage, 70},
        {"a marriage from the table", {{13, D}, {2, C}, {4, H}, {6, S}, {8, C}, {10, H}}, {{12, D}}, Zetema::kMarriage,
         10},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(31);
        Rig(*t, {std::vector<Face>{{2, D}}, c.hand, {{2, H}}, {{2, S}}}, c.piles, 20);
        TurnTo(*t, 1);
        t->ComputerPlay(1);
        REQUIRE(t->Seat(1).MoveCount() == 1);
        ZetemaMove record;
        // The queue hands back raw bytes, so the record is copied into a proper object before its
        // fields are read.
        std::memcpy(&record, t->Seat(1).FrontMove(), 16);
        CHECK(record.cardId == 0);
        CHECK(record.combination == c.declared);
        t->Tick();
        CHECK(t->Seat(1).score == c.points);
        // The hand is back at six even after three marriages have emptied it, which is why the
        // discard has to wait: chosen together with the declaration, it could name a card that has
        // since gone.
        CHECK(t->Seat(1).Count() == 6);
        // The discard comes with the next call, from the hand as it is now.
        REQUIRE(t->Seat(1).MoveCount() == 0);
        Ticks(*t, 2);
        CHECK(t->TURN == 2);
        // A seat draws at the start of its turn and not after its discard, so it waits with five
        // cards.
        CHECK(t->Seat(1).Count() == 5);
        CHECK(t->faults.empty());
    }
}

TEST_CASE("The computer's discard: the lightest card, then duplicates, then not a spade, then the lower trick value")
{
    struct Case {
        const char* name;
        std::vector<Face> hand;
        int stock;
        Face expected;
    };
    // Where two cards are equal on every count, the expected one is the first in the hand: the
    // nine of diamonds in one case and the nine of clubs in the last. Changing the order in which
    // the hand is searched changes these results.
    const Case cases[] = {
        // Only the hearts weigh (twice 4, as a flush and a flush sequence):
        // the sevens and the ten are the lightest, and the sevens are held twice.
        {"a spade seven and a club seven: the club goes", {{7, S}, {2, H}, {3, H}, {9, H}, {7, C}, {10, D}}, 20, {7, C}},
        {"the club seven first in the hand: still the club", {{7, C}, {2, H}, {3, H}, {9, H}, {7, S}, {10, D}}, 20, {7, C}},
        // With fewer than six cards only queens and kings weigh.
        {"an ace and a jack of one suit: the ace goes", {{11, D}, {12, H}, {1, D}, {13, S}}, 0, {1, D}},
        {"the ace first: still the ace", {{1, D}, {12, H}, {11, D}, {13, S}}, 0, {1, D}},
        // The run 2 to 7 weighs 3 a card; the nines and the spade eight are left.
        {"a card of a rank held twice", {{8, S}, {2, D}, {9, D}, {9, C}, {4, H}, {6, H}}, 20, {9, D}},
        {"stock empty, four cards: the rank held most often", {{12, H}, {2, D}, {9, C}, {9, H}}, 0, {9, C}},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        t.Restart(32);
        Rig(*t, {std::vector<Face>{{2, S}}, c.hand, {{3, S}}, {{4, S}}}, {}, c.stock);
        TurnTo(*t, 1);
        // For the ace and jack of diamonds: both weigh nothing, neither rank is held twice and
        // neither is a spade. The trick value decides, and five aces bring 15 against 20 for five
        // jacks, so the ace goes.
        const Card* chosen = t->ChooseDiscard(1);
        REQUIRE(chosen);
        CHECK(chosen->rank == c.expected.rank);
        CHECK(chosen->suit == c.expected.suit);
    }

    // The weights for a four-card hand: queens and kings only.
    t.Restart(32);
    Rig(*t, {std::vector<Face>{{2, S}}, {{12, H}, {9, C}, {13, H}, {2, D}}, {{3, S}}, {{4, S}}}, {}, 0);
    // WeighCards adds to what is already there, so the list needs one zero for each card in the
    // hand, and the loop collects the sum over all goals.
    std::vector<std::uint32_t> weights(4, 0);
    for (std::uint32_t goal : {Zetema::kNone, Zetema::kAssembly, Zetema::kSequence, Zetema::kFlush,
                               Zetema::kFlushSequence, Zetema::kMarriage})
        t->WeighCards(1, goal, weights);
    // Adding 100 to the low cards keeps them apart from the queen and the king once the list is
    // sorted. The result reads as 5 for both court cards and a weight of 0 for the nine and the
    // two; any weight on a low card would show as more than 100.
    std::vector<std::uint32_t> byRank;
    for (std::size_t i = 0; i < 4; ++i)
        byRank.push_back(t->Seat(1).CardAt(i)->rank >= 12 ? weights[i] : 100 + weights[i]);
    std::sort(byRank.begin(), byRank.end());
    CHECK(byRank == std::vector<std::uint32_t>{5, 5, 100, 100});
}

// ---- Whole games

namespace {

bool GameDone(TestZetema& g)
{
    // The idle state by itself would also fit a table whose game has not started, so a finished
    // game is asked for as well.
    return g.gamesEnded == 1 && g.STATUS == kStateIdle;
}

// Everything a game must have back after a restore, and two games that
// played alike must agree on.
std::string Details(TestZetema& g)
{
    std::ostringstream out;
    // Hands are listed by sorted ids because two programs may show the same cards in a different
    // order. The piles further down are listed as they lie, since there the order is part of the
    // game.
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " bid " << g.HaveBid() << " | stock " << SortedIds(g.Stock());
    for (unsigned seat = 0; seat < 4; ++seat) {
        out << " | seat " << seat << " score " << g.Seat(seat).score << " [" << SortedIds(g.Seat(seat)) << "] moves "
            << g.Seat(seat).MoveCount();
    }
    for (std::uint32_t rank = 1; rank <= 13; ++rank) {
        // An asterisk after the rank means that its assembly has been scored in this deal.
        out << " | " << rank << (g.IsAssemblyUsed(rank) ? "*" : "") << " [";
        for (std::uint32_t id : CardIds(g.GetPile(rank)))
            out << id << ",";
        out << "]";
    }
    out << " | claimed " << SortedIds(g.GetClaimed()) << " | married " << SortedIds(g.GetMarried());
    return out.str();
}

} // namespace

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
        unsigned sortOrder;
    };
    const Case cases[] = {{101, 0, kSortSuits}, {102, 2, kSortRank}};
    // The kinds are added up over both games, because a single seed need not bring up every
    // combination.
    std::map<std::uint32_t, int> declared;
    int passes = 0;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        t.answers.SetChoice(NoNewGame());
        t->SetSortOrder(c.sortOrder);
        GameDriver driver(*t, TestZetema::PileList(), &t.answers);
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        // The limit turns a game that has stopped moving into a failure with a report, where the
        // test would otherwise run on without end.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 20000), driver.Report());
        CHECK(t->dealsStarted == 8);
        CHECK(t->refused == 0);
        CHECK(t->claims > 0);
        // A deal is over when the hands are empty, so each of its 65 cards has been either
        // discarded or married. Forty discards a deal is a loose lower bound that still catches
        // deals cut short.
        CHECK(t->discards > 8 * 40);
        CHECK(driver.LocalMoves() > 0);
        for (const auto& d : t->declared)
            declared[d.first] += d.second;
        passes += t->passes;
        const auto texts = t.answers.Texts();
        // Exactly two boxes appear in a whole game of eight deals, so a stray message or refusal
        // anywhere in it would break this count.
        REQUIRE(texts.size() == 2);
        CHECK(texts[1] == L"Would you like to play a new game?");
        CHECK(t.table.Pane(1) == L"This game is finished");
        CHECK(FileExists((t.folder.Path() + L"Zetema.hof").c_str()));
    }
    // Over these games the computer found combinations of most kinds, and
    // seats ran out of cards before the end of a deal.
    CHECK(declared[Zetema::kMarriage] > 0);
    CHECK(declared.size() >= 3);
    CHECK(passes > 0);
}

TEST_CASE("The same seed plays the same game")
{
    // The whole course of 300 ticks is compared and not just where it ends, so a difference that
    // later evens out is still found.
    std::vector<std::string> traces[2];
    for (auto& trace : traces)
        trace = TableGameTests::SeededTrace<TestZetema, Table>(
            4711, TestZetema::PileList(), false, [](TestZetema&, int tick) { return tick < 300; },
            Details);
    CHECK(traces[0] == traces[1]);
}

TEST_CASE("A game saved in a deal or between deals ends as the unbroken game does")
{
    struct Case {
        unsigned seed;
        int ticks; // before the save: late in the game, at the pause after a deal, early in one
        int after; // compared after the restore; 0: to the end of the game
    };
    const Case cases[] = {{301, 1100, 0}, {302, 455, 150}, {303, 37, 150}};
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        // The game goes on unbroken; its saved file, written as the Save
        // command writes it, is restored by the next start of the program.
        Table unbroken(0, &answers);
        // The driver belongs to the game that is not interrupted. The restored one starts without
        // any of the driver's history, so whatever it needs must come from the file.
        GameDriver driver(*unbroken, TestZetema::PileList(), &answers);
        unbroken->StartOnlineGame(c.seed, true);
        for (int i = 0; i < c.ticks; ++i)
            REQUIRE(driver.Step());
        // A game that had already ended would make the rest of the case meaningless, so the tick
        // counts have to fit the seeds; a change in the computer's play may call for new ones.
        REQUIRE(unbroken->IsGameInProgress());
        const std::string atSave = Details(*unbroken);
        Table restored(0, &answers);
        const std::wstring path = TableGameTests::SaveAndRestore(*unbroken, restored, L"ZetemaSave.xml", answers);
        // Playing on makes sense only from equal positions, so a difference here stops the test
        // before later differences hide its cause.
        REQUIRE(Details(*restored) == atSave);
        // A successful restore removes the file, or the next start would bring back the same old
        // position.
        CHECK_FALSE(FileExists(path.c_str()));

        TableGameTests::PlayOnAlike<TestZetema>(driver, *unbroken, *restored, TestZetema::PileList(), answers,
                                    Rules(), Details,
                                    [&](int i) { return c.after == 0 ? !GameDone(*unbroken) : i < c.after; });
        CHECK(GameDone(*restored) == GameDone(*unbroken));
    }
}

TEST_CASE("A saved game keeps all 13 piles, kings included, with their assembly marks")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(55, true);
    std::vector<Face> piles;
    // One card on each pile from ace to queen, and three kings, both of spades among them, show
    // that the last pile is saved and that two cards with the same face are kept apart.
    for (std::uint32_t rank = 1; rank <= 12; ++rank)
        piles.push_back({rank, rank <= 3 ? C : S});
    for (const Face& king : {Face{13, S}, Face{13, S}, Face{13, C}})
        piles.push_back(king);
    Rig(*t,
        {std::vector<Face>{{2, D}, {3, D}, {4, D}, {6, D}, {7, D}, {8, D}},
         {{2, H}, {3, H}, {4, C}, {6, H}, {7, H}},
         {{9, D}, {10, D}, {11, D}, {12, D}, {9, H}},
         {{10, H}, {11, H}, {12, H}, {1, S}, {2, S}, {3, S}}},
        piles);
    TurnTo(*t, 0);
    // The marks are set by hand at the last rank and at one in the middle. Rank 5 is checked as
    // not set, so marks shifted by one place would be noticed.
    t->assemblyUsed[13] = true;
    t->assemblyUsed[4] = true;
    t->haveBid = true;
    const std::string before = Details(*t);
    const std::wstring text = SavedText(*t);
    Table fresh(0, &answers);
    REQUIRE(LoadText(*fresh, text));
    CHECK(Details(*fresh) == before);
    CHECK(fresh->GetPile(13).Count() == 3);
    CHECK(fresh->GetPile(13).CountSuit(S) == 2);
    CHECK(fresh->IsAssemblyUsed(13));
    CHECK(fresh->IsAssemblyUsed(4));
    CHECK_FALSE(fresh->IsAssemblyUsed(5));
    CHECK(fresh->HaveBid());
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        CHECK(fresh->GetPile(rank).Count() == t->GetPile(rank).Count());
}

TEST_CASE("A saved game the rules cannot reach is refused")
{
    AutoAnswer answers;
    Table t(0, &answers);
    GameDriver driver(*t, TestZetema::PileList(), &answers);
    t->StartOnlineGame(61, true);
    // Somewhere in a deal with a claimed pile, a marriage and a stock.
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            // The position has to offer what the cases below take apart: claimed and married cards
            // to move, cards in the stock, a kings' pile that is not empty and no move waiting in
            // the queue.
            return t->STATUS == kStatePlaying && t->GetClaimed().Count() > 0 && t->GetMarried().Count() > 0 &&
                   t->Stock().Count() > 5 && t->Seat(t->TURN).MoveCount() == 0 && t->GetPile(13).Count() > 0;
        },
        20000));
    const std::wstring good = SavedText(*t);

    // A zero is written as an empty element, so the first seat needs an anchor of a different
    // form; the same goes for HAVEBID and ISUP in the cases.
    const std::wstring seatAnchor[4] = {L"<PLAYERINDEX/>", L"<PLAYERINDEX>1</PLAYERINDEX>",
                                        L"<PLAYERINDEX>2</PLAYERINDEX>", L"<PLAYERINDEX>3</PLAYERINDEX>"};
    // The result is the range from the card's opening tag to just past its line end, the 9 being
    // the length of the closing tag with its carriage return and line feed. Taking the line end
    // along keeps the rest of the text well formed.
    auto cardAfter = [](const std::wstring& text, const std::wstring& anchor) {
        const std::size_t at = text.find(anchor);
        REQUIRE(at != std::wstring::npos);
        const std::size_t start = text.find(L"<CARD>", at);
        REQUIRE(start != std::wstring::npos);
        const std::size_t end = text.find(L"</CARD>\r\n", start) + 9;
        return std::make_pair(start, end);
    };
    // The first card after `from` taken out and, unless `to` is empty, put
    // first into the cards after `to`.
    auto move = [&](std::wstring text, const std::wstring& from, const std::wstring& to) {
        // The card is cut out before the destination is looked up, because the erase shifts
        // everything behind it and an earlier position would no longer fit.
        const auto card = cardAfter(text, from);
        const std::wstring block = text.substr(card.first, card.second - card.first);
        text.erase(card.first, card.second - card.first);
        if (!to.empty()) {
            const std::size_t cards = text.find(L"<CARDS>\r\n", text.find(to));
            REQUIRE(cards != std::wstring::npos);
            text.insert(cards + 9, block);
        }
        return text;
    };
    // The card stays in its old place as well, so the same id turns up twice in the pack.
    auto copy = [&](std::wstring text, const std::wstring& from, const std::wstring& to) {
        const auto card = cardAfter(text, from);
        const std::wstring block = text.substr(card.first, card.second - card.first);
        text.insert(text.find(L"<CARDS>\r\n", text.find(to)) + 9, block);
        return text;
    };
    // The search starts at `after`, since the same tags occur in several places. Everything from
    // the opening tag through the end of `to` goes, which leaves XML that can be read but lacks
    // one part.
    auto cut = [](std::wstring text, const std::wstring& after, const std::wstring& from, const std::wstring& to) {
        const std::size_t start = text.find(from, text.find(after));
        REQUIRE(start != std::wstring::npos);
        const std::size_t end = text.find(to, start) + to.size();
        return text.erase(start, end - start);
    };
    // The first element of that name given another value.
    auto value = [](std::wstring text, const std::wstring& name, const std::wstring& with) {
        const std::size_t start = text.find(L"<" + name + L">");
        REQUIRE(start != std::wstring::npos);
        // The 2 stands for the angle brackets around the name. The text has to hold the opening
        // tag in full, so an element written empty cannot be changed this way.
        const std::size_t from = start + name.size() + 2;
        const std::size_t end = text.find(L"</" + name + L">", from);
        REQUIRE(end != std::wstring::npos);
        return text.replace(from, end - from, with);
    };
    // The two seats are under different rules while there is a stock: the one to move has drawn up
    // to six, the other may be waiting with a card less.
    const unsigned turn = t->TURN;
    const unsigned other = (turn + 1) % 4;
    // A claimed rank's five cards back on its pile.
    std::wstring fivePile = good;
    const std::uint32_t claimedRank = t->GetClaimed().CardAt(0)->rank;
    for (int i = 0; i < 5; ++i)
        fivePile = move(fivePile, L"<CLAIMED>", L"<INDEX>" + std::to_wstring(claimedRank) + L"</INDEX>");
    // A card of another rank on a pile.
    const std::uint32_t otherRank = t->Stock().CardAt(0)->rank == 13 ? 12 : 13;

    struct Case {
        const char* name;
        std::wstring text;
        bool loads;
    };
    // The first two texts must load. They show that the position is good and that an edit as such
    // does no harm, so each refusal below comes from the one thing its edit breaks. Most of the
    // edits leave readable XML, and it is the check of the cards and the rules that has to turn
    // them down.
    const Case cases[] = {
        {"the game as saved", good, true},
        {"a declaration applied in the turn", Replace(good, L"<HAVEBID/>", L"<HAVEBID>1</HAVEBID>"), true},
        {"no CARDGAME", cut(good, L"<ZETEMA>", L"<CARDGAME>", L"</CARDGAME>\r\n"), false},
        {"the kings' pile left out", cut(good, L"<INDEX>13</INDEX>", L"<SELECTABLEHAND>", L"</SELECTABLEHAND>\r\n"),
         false},
        {"no claimed cards", cut(good, L"</DISCARDS>", L"<CLAIMED>", L"</CLAIMED>\r\n"), false},
        {"no married cards", cut(good, L"</DISCARDS>", L"<MARRIED>", L"</MARRIED>\r\n"), false},
        {"cut short", good.substr(0, good.find(L"</ZETEMA>")), false},
        {"a hand of seven", move(good, L"<DECK>", seatAnchor[turn]), false},
        {"the seat to move with five while the stock lasts", move(good, seatAnchor[turn], L"<DECK>"), false},
        {"a seat with four while the stock lasts",
         move(move(good, seatAnchor[other], L"<DECK>"), seatAnchor[other], L"<DECK>"), false},
        {"a pile of five", fivePile, false},
        {"a card of another rank on a pile", move(good, L"<DECK>", L"<INDEX>" + std::to_wstring(otherRank) + L"</INDEX>"),
         false},
        {"four cards of a claimed rank", move(good, L"<CLAIMED>", L"<DECK>"), false},
        {"a married card without its partner", move(good, L"<MARRIED>", L"<DECK>"), false},
        {"a card missing", move(good, L"<DECK>", L""), false},
        {"a card in two places", copy(good, L"<DECK>", L"<CLAIMED>"), false},
        {"a deal over with cards in hand", Replace(good, L"<STATUS>2</STATUS>", L"<STATUS>32</STATUS>"), false},
        {"a card of the stock with another face", value(good, L"RANK", L"14"), false},
        {"a card of the stock face up", Replace(good, L"<ISUP/>", L"<ISUP>1</ISUP>"), false},
        {"deal nine of eight", value(good, L"GAME", L"9"), false},
    };
    // One table reads them all: a load starts from nothing.
    Table fresh(0, &answers);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        CHECK(LoadText(*fresh, c.text) == c.loads);
    }
    // The same table has just refused a long row of texts. If one of them had left cards or marks
    // behind, the good one would now fail or show different details.
    REQUIRE(LoadText(*fresh, good));
    CHECK(Details(*fresh) == Details(*t));

    // Through the framework's restore: the message, the file kept aside, a reset table.
    Table broken(0, &answers);
    std::vector<std::uint8_t> cipher;
    const std::wstring path = broken.folder.Path() + L"ZetemaSave.xml";
    const std::wstring noCardGame = cut(good, L"<ZETEMA>", L"<CARDGAME>", L"</CARDGAME>\r\n");
    // The damaged text is encrypted as a real save is, so the file can be decrypted and the
    // restore gets as far as the missing element.
    REQUIRE(LwRijndael(VantrelKeys::SavedGame()).EncryptCbc(Utf16Bytes(noCardGame), cipher));
    REQUIRE(WriteAllBytes(path, cipher));
    answers.Forget();
    answers.TopUp();
    broken->RestoreGame();
    CHECK(answers.Texts() == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
    CHECK(broken->STATUS == kStateIdle);
    // The file is moved aside under another extension, so the next start does not trip over it
    // again and its contents are not lost.
    CHECK_FALSE(FileExists(path.c_str()));
    CHECK(FileExists((broken.folder.Path() + L"ZetemaSave.bad").c_str()));
}


// ---- Two programs at one online table

namespace {

// Two people across the table from each other, computer players between
// them, and a different sort setting on each program.
struct Twin : TableGameTests::TwinTables<Table> {
    Twin(unsigned hostSort, unsigned guestSort)
        : TwinTables(0, 2, {{L"Hester", false}, {L"Bob", true}, {L"Gustav", false}, {L"Dan", true}})
    {
        host->SetSortOrder(hostSort);
        guest->SetSortOrder(guestSort);
        // Names and sort settings are in place before the two tables are joined, so nothing about
        // them has to travel over the links.
        Connect();
    }
    // In one round the host's records reach the guest before the guest's tick, while the guest's
    // reach the host in time for its next one. The two may therefore be a step apart in the middle
    // of a game.
    void Exchange(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            host->Tick();
            hostLink.DeliverTo(*guest);
            guest->Tick();
            guestLink.DeliverTo(*host);
        }
    }
};

// The seats named by the move frames sent on a link.
std::set<unsigned> SendingSeats(const FakeConnection& link, std::size_t& moves)
{
    std::set<unsigned> seats;
    moves = 0;
    for (const auto& frame : link.Sent()) {
        if (frame.header.type != kMsgMove)
            continue;
        ++moves;
        // Byte 9 of a move is its seat, in discards and declarations alike. A frame of the wrong
        // size is entered as 99, which is no seat and so makes the comparison of the sets fail.
        seats.insert(frame.payload.size() == 16 ? frame.payload[9] : 99);
    }
    return seats;
}

} // namespace

TEST_CASE("Twins: two people and two computer players, each program sorting its own way, play one game")
{
    Twin twin(kSortSuits, kSortRank);
    GameDriver a(*twin.host, TestZetema::PileList(), &twin.answers);
    GameDriver b(*twin.guest, TestZetema::PileList(), &twin.answers);
    for (GameDriver* d : {&a, &b}) {
        d->SetRemoteMirror(nullptr); // the computer player draws nothing
        d->SetCheck(Rules());
    }
    TwinDriver driver(a, twin.hostLink, b, twin.guestLink);
    twin.host->StartOnlineGame(808, true);
    // Both programs deal from the same seed, so no cards are sent: each has the whole pack and
    // works out the same hands.
    twin.guest->StartOnlineGame(808, false);
    REQUIRE_MESSAGE(driver.RunUntil([](CardGame& h, CardGame& g) {
        return GameDone(static_cast<TestZetema&>(h)) && GameDone(static_cast<TestZetema&>(g));
    }, 30000), driver.Report());
    // The two programs sort their hands differently, so agreement here also shows that no decision
    // hung on the order in which a user's hand is displayed.
    CHECK(Details(*twin.host) == Details(*twin.guest));
    CHECK(twin.host->declared == twin.guest->declared);
    CHECK(twin.host->declared[Zetema::kMarriage] > 0);
    CHECK(twin.host->passes == twin.guest->passes);
    CHECK(twin.host->passes > 0);
    CHECK(twin.host->refused + twin.guest->refused == 0);
    // Each program sends only its user's records, the declarations among them.
    std::size_t hostMoves = 0;
    std::size_t guestMoves = 0;
    // Seats 1 and 3 are missing from both sets. Each program works out the computer players for
    // itself, and sending their moves too would play them twice.
    CHECK(SendingSeats(twin.hostLink, hostMoves) == std::set<unsigned>{0});
    CHECK(SendingSeats(twin.guestLink, guestMoves) == std::set<unsigned>{2});
    // Sixty-five cards over four seats come to about sixteen for a seat in a deal, so a person who
    // plays all eight deals sends well over a hundred records.
    CHECK(hostMoves > 8 * 15);
    CHECK(guestMoves > 8 * 15);
}

TEST_CASE("Twins: seats without cards at the end of a deal are passed on both programs without a record")
{
    Twin twin(kSortReverseSuits, kSortSuits);
    twin.host->StartOnlineGame(77, true);
    twin.guest->StartOnlineGame(77, false);
    // The user of each program is the other's remote person; Bob and Dan
    // are computer players on both.
    for (Table* t : {&twin.host, &twin.guest}) {
        // Seat 3 discards, seat 0 is passed and seat 1 plays its one card; seat 2 is passed and
        // seat 3 plays its last. That makes three discards and two passes, with nothing to wait
        // for from either person.
        Rig(**t, {std::vector<Face>{}, {{3, C}}, {}, {{2, C}, {9, D}}}, {{9, C}}, 0);
        TurnTo(**t, 3);
    }
    const std::size_t sent = twin.hostLink.Sent().size() + twin.guestLink.Sent().size();
    // Twelve rounds are enough for the three discards and fewer than the 50 ticks of the pause, so
    // both tables are still between deals when they are checked.
    twin.Exchange(12);
    for (Table* t : {&twin.host, &twin.guest}) {
        CHECK((*t)->STATUS == kStateHandOver);
        CHECK((*t)->passes == 2);
        CHECK((*t)->discards == 3);
    }
    CHECK(Details(*twin.host) == Details(*twin.guest));
    CHECK(twin.hostLink.Sent().size() + twin.guestLink.Sent().size() == sent);
}

// ---- The table

namespace {

struct Shown {
    std::string name;
    RECT rect;
};

std::vector<Shown> ShownWindows(TestZetema& g)
{
    std::vector<Shown> shown;
    auto add = [&](const std::string& name, HWND window) {
        // The style bit is read instead of calling IsWindowVisible, which also says no when a
        // parent window is hidden. In this way the layout can be tested without showing the main
        // window.
        if (window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE))
            shown.push_back({name, ChildRect(window)});
    };
    for (unsigned seat = 0; seat < 4; ++seat) {
        add("hand " + std::to_string(seat), g.Seat(seat).GetWindow());
        add("label " + std::to_string(seat), g.Seat(seat).GetLabel().GetWindow());
    }
    for (std::uint32_t rank = 1; rank <= 13; ++rank)
        add("pile " + std::to_string(rank), g.rankPiles[rank]->GetWindow());
    add("stock", g.Stock().GetWindow());
    return shown;
}

} // namespace

TEST_CASE("The table: two rows of piles, the stock at the left, the user's hand below and the names around")
{
    struct Case {
        unsigned position;
        int width;
        int height;
    };
    // The table area of the program's first window, and a larger one.
    const Case cases[] = {{0, 784, 500}, {3, 800, 560}, {1, 1000, 700}};
    for (const Case& c : cases) {
        const unsigned position = c.position;
        CAPTURE(position);
        CAPTURE(c.height);
        Table t(position, nullptr, false, c.width, c.height);
        t->StartOnlineGame(5, true);
        // Every pile holds four cards: the tallest it gets.
        std::vector<Face> piles;
        // Four cards on each of 13 piles use 52. The user's six spades leave 7 for the stock, so
        // the stock's window is on show too and takes part in the overlap check.
        for (std::uint32_t rank = 1; rank <= 13; ++rank) {
            for (std::uint32_t suit : {C, D, H, S})
                piles.push_back({rank, suit});
        }
        // The fifth card of each rank is a spade: the user holds six, the stock the rest.
        std::array<std::vector<Face>, 4> hands;
        hands[position] = {{1, S}, {3, S}, {5, S}, {7, S}, {9, S}, {11, S}};
        Rig(*t, hands, piles, -1);
        t->Seat(position).Sort(kSortSuits);
        REQUIRE(t->Stock().Count() > 0);
        t->LayoutTable(0);

        RECT area{};
        GetClientRect(t.table.main.Get(), &area);
        // The client area includes the status bar, so its height comes off first; a window
        // reaching below this line would lie behind the bar.
        area.bottom -= t.table.statusBar.GetHeight();
        const std::vector<Shown> shown = ShownWindows(*t);
        // The user's hand, four names, thirteen piles and the stock.
        CHECK(shown.size() == 19);
        for (const Shown& a : shown) {
            CAPTURE(a.name);
            CHECK(a.rect.left >= area.left);
            CHECK(a.rect.top >= area.top);
            CHECK(a.rect.right <= area.right);
            CHECK(a.rect.bottom <= area.bottom);
            // Both loops run over the same list by reference, which is why comparing addresses is
            // enough to skip a window's comparison with itself. IntersectRect finds nothing where
            // two edges merely touch, so neighbours may stand side by side.
            for (const Shown& b : shown) {
                RECT both{};
                if (&a != &b)
                    CHECK_MESSAGE(!IntersectRect(&both, &a.rect, &b.rect), a.name << " overlaps " << b.name);
            }
        }
        // Aces to sevens in the upper row, eights to kings in the middle,
        // each row from left to right.
        for (std::uint32_t rank = 1; rank <= 13; ++rank) {
            CAPTURE(rank);
            const RECT pile = ChildRect(t->GetPile(rank).GetWindow());
            // Ranks 1 and 8 begin a row and have no neighbour to the left; the others must be
            // level with the pile before them and clear of its right edge.
            if (rank != 1 && rank != 8) {
                const RECT before = ChildRect(t->GetPile(rank - 1).GetWindow());
                CHECK(pile.top == before.top);
                CHECK(pile.left > before.right);
            }
            if (rank >= 8)
                CHECK(pile.top > ChildRect(t->GetPile(1).GetWindow()).bottom);
        }
        const RECT hand = ChildRect(t->Seat(position).GetWindow());
        const RECT stock = ChildRect(t->Stock().GetWindow());
        CHECK(hand.top > ChildRect(t->GetPile(8).GetWindow()).bottom);
        // A pixel either way is allowed because halving an odd sum rounds.
        CHECK(std::abs((hand.left + hand.right) / 2 - (area.left + area.right) / 2) <= 1);
        CHECK(stock.left == area.left + 10);
        CHECK(stock.right < hand.left);
        CHECK(ChildRect(t->Seat(position).GetLabel().GetWindow()).top >= hand.bottom);
        const RECT left = ChildRect(t->Seat(t->GetLeftSeat()).GetLabel().GetWindow());
        const RECT right = ChildRect(t->Seat(t->GetRightSeat()).GetLabel().GetWindow());
        CHECK(left.left == area.left + 15);
        CHECK(right.right <= area.right);
        CHECK(right.right >= area.right - 15);
        CHECK(left.top == right.top);
        CHECK(left.top > ChildRect(t->GetPile(8).GetWindow()).bottom);
        CHECK(ChildRect(t->Seat(t->GetAcrossSeat()).GetLabel().GetWindow()).top < ChildRect(t->GetPile(4).GetWindow()).top);
        // The seats are named from the user's point of view, so they turn with his position: for
        // position 3 the left seat is 0 and the one across is 1.
        CHECK(t->GetLeftSeat() == (position + 1) % 4);
        CHECK(t->GetAcrossSeat() == (position + 2) % 4);
        // Only the user's cards answer a click.
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK((t->Seat(seat).clickCallback != nullptr) == (seat == position));
        // A reset must hide every window of the table, or cards and names of the old game would
        // stay on the screen.
        t->ResetGame();
        CHECK(ShownWindows(*t).empty());
    }
}

TEST_CASE("Screenshot: a deal in progress and the declaration dialog over it")
{
    Table t(0, nullptr, true, 784, 500);
    // A COLORREF keeps blue in its high byte, so this is a dark blue and not a dark red.
    const COLORREF table = 0x660000;
    const COLORREF text = 0xFFFFFF;
    t->SetColours(&text, &table);
    t.table.PaintFelt(table);
    GameDriver driver(*t, TestZetema::PileList(), &t.answers);
    t->StartOnlineGame(2027, true);
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            // The position waited for has a good part of the cards on the table, no pause running
            // and no record waiting, so the right click below is certain to fall in the user's
            // turn.
            return t->TURN == 0 && t->STATUS == kStatePlaying && t->Stock().Count() < 25 && t->DELAY == 0 &&
                   t->Seat(0).MoveCount() == 0;
        },
        20000));
    t->Seat(0).ToggleRaised(t->Seat(0).CardAt(2));
    // Game ticks do not run the message loop by themselves, so the window is invalidated and its
    // messages are pumped before the picture is taken.
    InvalidateRect(t.table.main.Get(), nullptr, TRUE);
    PumpFor(300);
    CHECK(t.table.Pane(1) == L"It is your turn to play");
    CHECK_FALSE(TakeScreenshot("zetema_table").empty());

    DialogAnswerer answers;
    RECT dialogRect{};
    RECT listRect{};
    RECT okRect{};
    // OnRightClick does not return until the dialog is closed, so whatever needs the open dialog
    // happens in this callback. The rectangles are copied out for the checks made afterwards, when
    // its windows are gone.
    DialogTest::DialogScript script(answers, [&](HWND dialog) {
        GetWindowRect(dialog, &dialogRect);
        GetWindowRect(GetDlgItem(dialog, 12071), &listRect);
        GetWindowRect(GetDlgItem(dialog, IDOK), &okRect);
        CHECK(WindowText(dialog) == kDeclareCaption);
        // Without a system menu the title bar has no close button, which leaves OK as the way out.
        CHECK((GetWindowLongW(dialog, GWL_STYLE) & WS_SYSMENU) == 0);
        CHECK(!TakeScreenshot("zetema_declare").empty());
        // Neither Escape nor a Cancel command closes it.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // The pause gives a dialog that did react to Cancel the time to close before it is
        // checked.
        PumpFor(50);
        CHECK(IsWindowVisible(dialog));
    }, IDOK);
    t->OnRightClick();
    // If the dialog had not opened, the checks inside the callback would not have run at all and
    // the test would pass without them.
    CHECK(script.Ran());
    // The list was left on "None", so pressing OK must queue nothing.
    CHECK(t->Seat(0).MoveCount() == 0);
    // Centred on the table, the OK button under the list and centred.
    RECT main{};
    GetWindowRect(t.table.main.Get(), &main);
    // Sums of left and right are twice the centres, which avoids the rounding of a division; a
    // difference of 2 here is one pixel.
    CHECK(std::abs((dialogRect.left + dialogRect.right) - (main.left + main.right)) <= 2);
    CHECK(okRect.top > listRect.bottom);
    CHECK(std::abs((okRect.left + okRect.right) - (dialogRect.left + dialogRect.right)) <= 2);
}


