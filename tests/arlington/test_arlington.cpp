// Arlington's rules through its operations: the pack and the deal, the meld
// check in both settings of Deuces Wild, lay-offs, card values and meld
// scores, the joker's placement and exchange, a scripted hand, the options
// (file, page, block) and the saved game.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "arlington/ArlingtonTable.h"
#include "lib/LwFile.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

using namespace LwLibrary;
using namespace TestSupport;
using namespace ArlingtonTest;

namespace {

// A windowless game in the middle of seat 0's turn, after its draw.
struct Turn {
    // Seat 0 is played by hand and seat 1 by the computer, with no delay, so a single Tick is
    // enough for what is due. No windows or files are involved. The tests then replace the dealt
    // cards through Rig and set the turn through TurnTo.
    Turn()
    {
        g.SetComputerDelay(0);
        g.SetSoundEnabled(false);
        g.SetPlayer(0, L"Card Shark", false);
        g.SetPlayer(1, L"Alfred", true);
        g.StartOnlineGame(5, true);
        answers.SetChoice(NoNewGame());
    }
    // Declared ahead of the game, so it is constructed first and destroyed last: the game never
    // outlives the object that answers its dialogs.
    AutoAnswer answers;
    TestArlington g;
};

} // namespace

TEST_CASE("The pack of 105 in its order, and the deal: 78 in the stock, one on the pile, 13 each")
{
    TestArlington g;
    Deck& stock = g.Stock();
    REQUIRE(stock.StoredCount() == 105);
    // Twice the ace down to the two, clubs to spades within a rank; then the joker.
    for (std::size_t i = 0; i < 104; ++i) {
        const Card& card = *stock.StoredCard(i);
        // Four suits share a rank and 52 cards make one round: i = 0 to 3 give 14, i = 48 to 51
        // give 14 - 12 = 2, and i = 52 starts again at 14.
        CHECK(card.rank == 14 - (i % 52) / 4);
        CHECK(card.suit == i % 4);
    }
    CHECK(stock.StoredCard(104)->rank == 0);
    CHECK(stock.StoredCard(104)->suit == kSuitNone);
    // Strictly rising ids are also unique ids, so the two copies of a face can be told apart. User
    // sorts a hand by id and the saved game names cards by it.
    for (std::size_t i = 1; i < 105; ++i)
        CHECK(stock.StoredCard(i)->id > stock.StoredCard(i - 1)->id);

    Table t;
    t->StartOnlineGame(17, true);
    // The parts must add up to the whole pack: 78 + 1 + 2 * 13 = 105.
    CHECK(t->Stock().Count() == 78);
    CHECK(t->Pile().Count() == 1);
    for (unsigned seat = 0; seat < 2; ++seat) {
        CHECK(t->Seat(seat).Count() == 13);
        CHECK(t->Seat(seat).tricks == 13);
    }
    CHECK(t->tricksHeading == L"CARDS LEFT");
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t->needDraw);
    CHECK(t->TURN == (t->DEALER + 1) % 2);
    CHECK(t->GetDisplayName() == std::wstring(L"Arlington"));
    CHECK(t->GetRulesResourceId() == 10099);
    CHECK(Arlington::GetIndex() == 0);
    // The null module handle means the running executable, so the test program itself has to carry
    // the rules text as a resource.
    CHECK_FALSE(ReadRcDataText(GetModuleHandleW(nullptr), 10099).empty());
}

TEST_CASE("The meld check, with deuces wild and without")
{
    struct Case {
        const char* name;
        std::vector<Face> raised;
        bool wild;    // deucesWild
        bool valid;
        bool sequence;
        // The ends count an ace below a 3 as 1, and a wild card beyond the natural cards does not
        // move them: 5-6-wild gives 5 and 6, while 5-wild-7 gives 5 and 7. In a set both ends are
        // its rank. For refused melds both are 0 and are not compared.
        std::uint32_t bottom;
        std::uint32_t top;
    };
    // The same cards can change their meaning with the setting. 2-3-4 of diamonds is a natural run
    // from 2 when deuces are off, but with deuces on the 2 is a wild card beside 3-4, so the
    // bottom becomes 3.
    const Case cases[] = {
        {"a set with both copies of a card", {{7, H}, {7, H}, {7, S}}, true, true, false, 7, 7},
        {"Q-K-A", {{12, D}, {13, D}, {14, D}}, true, true, true, 12, 14},
        {"A-2-3 without wild deuces", {{14, C}, {2, C}, {3, C}}, false, true, true, 1, 3},
        {"A-wild-3", {{14, C}, {2, H}, {3, C}}, true, true, true, 1, 3},
        {"A-joker-3", {{14, C}, {0, J}, {3, C}}, false, true, true, 1, 3},
        {"5-wild-7", {{5, H}, {2, S}, {7, H}}, true, true, true, 5, 7},
        {"5-6-wild", {{5, S}, {6, S}, {0, J}}, true, true, true, 5, 6},
        {"2-3-4 natural without wild deuces", {{2, D}, {3, D}, {4, D}}, false, true, true, 2, 4},
        {"2-3-4 with wild deuces: 3-4 and a wild card", {{2, D}, {3, D}, {4, D}}, true, true, true, 3, 4},
        {"four aces", {{14, C}, {14, D}, {14, H}, {14, S}}, true, true, false, 14, 14},
        {"a pair and a wild card", {{9, C}, {9, H}, {2, D}}, true, true, false, 9, 9},
        {"K-A-2 does not turn the corner", {{13, S}, {14, S}, {2, S}}, false, false, false, 0, 0},
        {"5 and two wild cards", {{5, C}, {2, C}, {0, J}}, true, false, false, 0, 0},
        {"three wild cards", {{2, C}, {2, D}, {0, J}}, true, false, false, 0, 0},
        {"two cards", {{9, C}, {9, H}}, true, false, false, 0, 0},
        {"five cards", {{9, C}, {9, H}, {9, D}, {9, S}, {9, C}}, true, false, false, 0, 0},
        {"two suits in a sequence", {{5, C}, {6, D}, {7, C}}, true, false, false, 0, 0},
        {"a gap without a wild card", {{5, C}, {7, C}, {8, C}}, true, false, false, 0, 0},
        {"two ranks in a set", {{9, C}, {9, H}, {10, D}}, true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // A new game for each case, because an applied meld leaves its traces in the slot, the
        // score, the cleared cards and the used counts.
        Turn r;
        // Set after the deal in Turn and before the meld check, which reads the cards differently
        // under each setting.
        r.g.deucesWild = c.wild;
        Rig(r.g, {c.raised, {{10, C}}}, {{11, H}});
        TurnTo(r.g, 0, true);
        Raise(r.g, 0, c.raised);
        // With the last argument true the call only answers whether the raised cards would go into
        // slot 3; with false, further down, the same call carries the meld out. Both must agree
        // for a valid case.
        CHECK(r.g.MeldIntoSlot(0, 3, nullptr, true) == c.valid);
        // The check changes nothing.
        CHECK(r.g.Meld(0, 3).Count() == 0);
        CHECK(r.g.Seat(0).Count() == c.raised.size());
        if (!c.valid)
            continue;
        REQUIRE(r.g.MeldIntoSlot(0, 3, nullptr, false));
        const MeldInfo& meld = r.g.Meld(0, 3);
        if (meld.Count() > 0) {
            CHECK(meld.isSequence == c.sequence);
            CHECK(meld.bottom == c.bottom);
            CHECK(meld.top == c.top);
        } else {
            // Four cards without the joker: scored and cleared at once.
            CHECK(c.raised.size() == 4);
            CHECK(r.g.Cleared().Count() == 4);
            // Only the four aces come here. With deuces wild an ace standing for 14 is worth 10,
            // so 4 * 10 = 40.
            CHECK(r.g.Seat(0).score == 40);
        }
        CHECK(r.g.Seat(0).Count() == 0);
        CHECK(r.g.Seat(0).tricks == 0);
    }
}

// MeldIntoSlot serves both purposes: an empty slot starts a new meld from the raised cards, an
// occupied one treats them as an addition.
TEST_CASE("A slot that holds a meld takes one raised card as a lay-off, never two")
{
    Turn r;
    Rig(r.g, {{{5, H}, {6, H}, {7, H}, {4, H}, {8, H}}, {{10, C}}});
    TurnTo(r.g, 0, true);
    Raise(r.g, 0, {{5, H}, {6, H}, {7, H}});
    REQUIRE(r.g.MeldIntoSlot(0, 0, nullptr, false));
    // Each of these fits alone, the 4 below the 5 and the 8 above the 7, so the refusal can only
    // come from there being two of them.
    Raise(r.g, 0, {{4, H}, {8, H}});
    CHECK_FALSE(r.g.MeldIntoSlot(0, 0, nullptr, true));
    Raise(r.g, 0, {{8, H}});
    CHECK(r.g.MeldIntoSlot(0, 0, nullptr, true));
}

TEST_CASE("Lay-offs: the next card at either end in the suit, a wild card, a set's rank")
{
    struct Case {
        const char* name;
        std::vector<Face> meld;
        Face card;
        bool accepted;
    };
    const Case cases[] = {
        {"below the bottom", {{5, H}, {6, H}, {7, H}}, {4, H}, true},
        {"above the top", {{5, H}, {6, H}, {7, H}}, {8, H}, true},
        {"another suit", {{5, H}, {6, H}, {7, H}}, {8, C}, false},
        {"a wild card", {{5, H}, {6, H}, {7, H}}, {2, S}, true},
        {"an ace above J-Q-K", {{11, S}, {12, S}, {13, S}}, {14, S}, true},
        {"no ace below 2-3-4 (deuces off)", {{2, S}, {3, S}, {4, S}}, {14, S}, false},
        {"a set's rank", {{9, C}, {9, D}, {9, S}}, {9, S}, true},
        {"another rank onto a set", {{9, C}, {9, D}, {9, S}}, {10, S}, false},
        {"a 4 onto 5-6 and a joker for the 7", {{5, D}, {6, D}, {0, J}}, {4, D}, true},
        {"a 7 onto 5-6 and a joker for the 7", {{5, D}, {6, D}, {0, J}}, {7, D}, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Turn r;
        // The 2-3-4 case needs natural deuces.
        r.g.deucesWild = c.meld[0].rank != 2;
        std::vector<Face> hand = c.meld;
        hand.push_back(c.card);
        // A spare card keeps the hand from running empty when the meld and the lay-off have left
        // it.
        hand.push_back({10, C});
        Rig(r.g, {hand, {{10, D}}});
        TurnTo(r.g, 0, true);
        r.g.Seat(1).isComputer = true;
        Raise(r.g, 0, c.meld);
        r.answers.TopUp();
        REQUIRE(r.g.MeldIntoSlot(0, 2, nullptr, false));
        Card* card = Find(r.g.Seat(0), c.card.rank, c.card.suit);
        REQUIRE(card);
        CHECK(r.g.LayOff(0, 2, card, true) == c.accepted);
        if (!c.accepted)
            continue;
        // Read before the lay-off is applied: a completed meld is cleared from the slot, and its
        // mark could no longer tell which outcome to expect.
        const bool joker = r.g.Meld(0, 2).hasJoker;
        REQUIRE(r.g.LayOff(0, 2, card, false));
        // Four cards: complete, unless the joker keeps the meld on the table.
        CHECK(r.g.Meld(0, 2).Count() == (joker ? 4u : 0u));
        if (joker) {
            Card* other = Find(r.g.Seat(0), 10, C);
            CHECK_FALSE(r.g.LayOff(0, 2, other, true));
        }
    }
}

TEST_CASE("Card values and meld scores: jokers, the queen of spades, deuces and aces by what they stand for")
{
    struct Value {
        Face card;
        bool wild;
        bool inMeld;
        // The rank a wild card takes the place of, which decides its worth in a meld: a deuce
        // standing for a king (13) gives 10, one standing for a 5 gives 5. Rows where it has no
        // influence, such as cards in hand and the joker, pass 15, a rank above the ace's 14.
        std::uint32_t standsFor;
        std::int32_t value;
    };
    const Value values[] = {
        {{0, J}, true, true, 15, 100},   {{0, J}, true, false, 15, 200},  {{12, S}, true, true, 12, 50},
        {{12, S}, true, false, 15, 100}, {{12, H}, true, false, 15, 10},  {{8, C}, true, true, 8, 10},
        {{7, C}, true, true, 7, 5},      {{3, D}, true, false, 15, 5},    {{2, C}, true, true, 13, 10},
        {{2, C}, true, true, 5, 5},      {{14, H}, true, true, 14, 10},   {{2, C}, true, false, 15, 20},
        {{14, C}, true, false, 15, 20},  {{2, C}, false, true, 13, 5},    {{14, C}, false, true, 14, 5},
        {{2, C}, false, false, 15, 5},   {{14, C}, false, false, 15, 5},
    };
    TestArlington g;
    // Rig begins the same way before it looks cards up. The cards found here are not removed, so
    // the same deuce can be looked up for several rows.
    g.Stock().Clear();
    for (const Value& v : values) {
        CAPTURE(v.card.rank);
        CAPTURE(v.card.suit);
        CAPTURE(v.inMeld);
        g.deucesWild = v.wild;
        Card* card = g.Stock().FindCard(v.card.suit, v.card.rank);
        REQUIRE(card);
        CHECK(g.CardValue(*card, v.inMeld, v.standsFor) == v.value);
    }

    struct Meld {
        const char* name;
        bool wild;
        std::vector<Face> cards;
        std::int32_t score;
    };
    // The deuce follows the set: 10 + 10 + 10 = 30 with kings, 5 + 5 + 5 = 15 with fives. The
    // joker keeps its own value, so two nines and a joker give 10 + 10 + 100 = 120.
    const Meld melds[] = {
        {"a deuce in a set of kings", true, {{13, C}, {13, D}, {2, S}}, 30},
        {"a deuce in a set of fives", true, {{5, C}, {5, D}, {2, S}}, 15},
        {"a joker meld left on the table", true, {{9, C}, {9, D}, {0, J}}, 120},
    };
    for (const Meld& m : melds) {
        CAPTURE(std::string(m.name));
        Turn r;
        r.g.deucesWild = m.wild;
        r.g.Seat(1).isComputer = true;
        // The computer's seat melds it, and the hand ends with it on the table.
        std::vector<Face> theirs = m.cards;
        Rig(r.g, {{{10, C}}, theirs}, {}, 50);
        TurnTo(r.g, 1, true);
        Raise(r.g, 1, theirs);
        REQUIRE(r.g.MeldIntoSlot(1, 0, nullptr, false));
        // Taken after the meld is laid down, so that the difference holds only what ScoreMeld
        // adds. A meld of three cards earns nothing until it is scored.
        const std::int32_t before = r.g.Seat(1).score;
        r.g.ScoreMeld(1, 0, true);
        CHECK(r.g.Seat(1).score - before == m.score);
    }
    // Four aces with deuces wild: 10 each, completed at once.
    Turn r;
    // deucesWild is not set here, so the expected 40 points rest on the game's default. With
    // deuces off the aces would bring 5 each and the total would be -30 + 20 = -10.
    Rig(r.g, {{{14, C}, {14, D}, {14, H}, {14, S}, {3, C}}, {{10, C}}});
    TurnTo(r.g, 0, true);
    r.g.Seat(0).score = -30;
    Raise(r.g, 0, {{14, C}, {14, D}, {14, H}, {14, S}});
    REQUIRE(r.g.MeldIntoSlot(0, 0, nullptr, false));
    // -30 + 4 * 10 = 10. The meld is scored by MeldIntoSlot itself, without a call to ScoreMeld,
    // and the total may cross zero on the way.
    CHECK(r.g.Seat(0).score == 10);
    CHECK(r.g.Meld(0, 0).Count() == 0);
}

TEST_CASE("The end of a hand: the bonus only for an empty hand, cards in hand against, melds where they lie")
{
    struct Case {
        const char* name;
        std::vector<Face> mine;
        std::vector<Face> theirs;
        // Worked by hand: a joker, the queen of spades and a wild deuce left over cost 200 + 100 +
        // 20 = 320, and a king with the queen of spades costs 10 + 100 = 110. When both seats
        // still hold cards, neither gets the 100 for going out.
        std::int32_t myChange;
        std::int32_t theirChange;
    };
    const Case cases[] = {
        {"I went out", {}, {{0, J}, {12, S}, {2, C}}, 100, -320},
        {"the stock ran out", {{14, C}}, {{3, C}}, -20, -5},
        {"the opponent went out, my total goes negative", {{13, C}, {12, S}}, {}, -110, 100},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Turn r;
        Rig(r.g, {c.mine, c.theirs}, {}, 0);
        r.g.Seat(0).score = 0;
        r.g.Seat(1).score = 0;
        // A finished hand is staged directly: with the state at hand over and one tick of delay
        // left, the next Tick runs EndHand.
        r.g.STATUS = kStateHandOver;
        r.g.DELAY = 1;
        r.g.Tick();
        // TestArlington::EndHand works the result out a second time from the rules' values and
        // records any difference here. An empty list would also result if EndHand had not run, so
        // the two score checks below are needed as well.
        CHECK(r.g.faults.empty());
        CHECK(r.g.Seat(0).score == c.myChange);
        CHECK(r.g.Seat(1).score == c.theirChange);
    }
}

TEST_CASE("The joker: the gap, an end by the rules, the user's answer, the computer's choices and the exchange")
{
    struct Case {
        const char* name;
        bool wild;
        unsigned seat; // 0 the user, 1 the computer
        std::vector<Face> raised;
        // A question is expected only where both ends are open to the joker. 5-6 can take a 4 or a
        // 7, but above Q-K-A there is no rank, below 3-4 lies a deuce that is itself wild, and
        // below a low ace there is nothing.
        int answer; // IDYES, IDNO, or 0 for no question
        std::uint32_t rank;
        std::uint32_t suit;
    };
    const Case cases[] = {
        {"5-joker-7: the 6", true, 0, {{5, H}, {0, J}, {7, H}}, 0, 6, H},
        {"Q-K-A: below", true, 0, {{12, C}, {13, C}, {14, C}, {0, J}}, 0, 11, C},
        {"3-4-5 with wild deuces: above", true, 0, {{3, D}, {4, D}, {0, J}}, 0, 5, D},
        {"2-3 without wild deuces: above", false, 0, {{2, D}, {3, D}, {0, J}}, 0, 4, D},
        {"A-2 without wild deuces: above the low ace", false, 0, {{14, D}, {2, D}, {0, J}}, 0, 3, D},
        {"5-6 answered Yes: the 7", true, 0, {{5, S}, {6, S}, {0, J}}, IDYES, 7, S},
        {"5-6 answered No: the 4", true, 0, {{5, S}, {6, S}, {0, J}}, IDNO, 4, S},
        {"the computer puts it high", true, 1, {{5, S}, {6, S}, {0, J}}, 0, 7, S},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Turn r;
        r.g.deucesWild = c.wild;
        std::vector<Face> other{{10, C}};
        Rig(r.g, {c.seat == 0 ? c.raised : other, c.seat == 1 ? c.raised : other});
        r.g.Seat(1).isComputer = true;
        TurnTo(r.g, c.seat, true);
        Raise(r.g, c.seat, c.raised);
        r.answers.Forget();
        if (c.answer)
            r.answers.SetChoice([&](const std::wstring&, const std::wstring&, HWND) { return c.answer; });
        r.answers.TopUp();
        REQUIRE(r.g.MeldIntoSlot(c.seat, 0, nullptr, false));
        const auto texts = r.answers.Texts();
        // Zero is as much a result as one: a dialog in a case with a fixed place, or on the
        // computer's turn, fails here.
        CHECK(texts.size() == (c.answer ? 1u : 0u));
        if (c.answer) {
            CHECK(texts[0] == L"Would you like the joker to be high?");
            // The answer is a record of the user's, queued to be applied again.
            REQUIRE(r.g.Seat(0).MoveCount() == 1);
            // The queue hands back a pointer to the stored record, and copying its bytes into a
            // local one needs no assumption about how that storage is aligned or typed.
            ArlingtonMove record;
            std::memcpy(&record, r.g.Seat(0).FrontMove(), sizeof(record));
            CHECK(record.kind == static_cast<std::uint8_t>(ArlingtonMoveKind::JokerRank));
            CHECK(record.rank == c.rank);
            CHECK(record.slot == 0);
        }
        CHECK(r.g.jokerCard.rank == c.rank);
        CHECK(r.g.jokerCard.suit == c.suit);
        CHECK(r.g.Meld(c.seat, 0).hasJoker);
        REQUIRE(r.g.JokerHand().Count() == 1);
        CHECK(r.g.JokerHand().CardAt(0)->rank == c.rank);
    }
}

TEST_CASE("The joker in a set: the user's suit from the dialog, the computer's where both copies lie in melds")
{
    // The user: the dialog opens on clubs and OK takes the choice.
    {
        Turn r;
        Rig(r.g, {{{13, C}, {13, D}, {0, J}}, {{10, C}}});
        TurnTo(r.g, 0, true);
        Raise(r.g, 0, {{13, C}, {13, D}, {0, J}});
        std::wstring selected;
        // Runs while the dialog is open. The preselected entry has to be read before the selection
        // is changed, or the test would only see its own choice.
        r.answers.SetChoice([&](const std::wstring& caption, const std::wstring&, HWND dialog) {
            HWND list = GetDlgItem(dialog, 10005);
            wchar_t text[32] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(list, CB_GETCURSEL, 0, 0)),
                         reinterpret_cast<LPARAM>(text));
            selected = caption + L": " + text;
            SendMessageW(list, CB_SETCURSEL, 2, 0);
            return IDOK;
        });
        r.answers.TopUp();
        REQUIRE(r.g.MeldIntoSlot(0, 0, nullptr, false));
        CHECK(selected == L"Select a Suit for the Joker: Clubs");
        CHECK(r.g.jokerCard.rank == 13);
        // Entry 2 of a list that starts with clubs at 0 is hearts. The rank needed no question,
        // since in a set the joker can only be another king. CB_SETCURSEL sends no CBN_SELCHANGE,
        // so the choice has to be picked up when the dialog is confirmed with OK.
        CHECK(r.g.jokerCard.suit == H);
    }
    // The computer: both kings of hearts in melds already.
    {
        Turn r;
        Rig(r.g, {{{10, C}}, {{13, C}, {13, D}, {0, J}, {13, H}, {13, H}, {13, S}}});
        r.g.Seat(1).isComputer = true;
        TurnTo(r.g, 1, true);
        // This set goes down first, because the computer's choice depends on what already lies in
        // melds. Naming the king of hearts twice makes Raise pick both copies.
        Raise(r.g, 1, {{13, H}, {13, H}, {13, S}});
        REQUIRE(r.g.MeldIntoSlot(1, 1, nullptr, false));
        CHECK(r.g.UsedCount(H, 13) == 2);
        Raise(r.g, 1, {{13, C}, {13, D}, {0, J}});
        REQUIRE(r.g.MeldIntoSlot(1, 0, nullptr, false));
        // With both kings of hearts melded, no hand can hold the card that would win the joker by
        // an exchange. The other three suits have one king each in melds by then, so hearts is the
        // only suit with this property.
        CHECK(r.g.jokerCard.suit == H);
    }
}

TEST_CASE("The exchange: the exact card completes the meld for its owner; another suit cannot")
{
    Turn r;
    r.g.Seat(1).isComputer = true;
    // The computer's run has its gap at the 6 of hearts. The user holds that card as well as the 6
    // of clubs, which tests the rank without the suit.
    Rig(r.g, {{{6, H}, {6, C}, {9, C}}, {{5, H}, {0, J}, {7, H}, {8, H}}});
    TurnTo(r.g, 1, true);
    Raise(r.g, 1, {{5, H}, {0, J}, {7, H}});
    REQUIRE(r.g.MeldIntoSlot(1, 0, nullptr, false));
    Raise(r.g, 1, {{8, H}});
    REQUIRE(r.g.MeldIntoSlot(1, 0, nullptr, false));
    // A fourth card would normally complete and clear the meld; the joker keeps it on the table,
    // open to an exchange.
    CHECK(r.g.Meld(1, 0).Count() == 4);
    CHECK(r.g.jokerCard.rank == 6);
    // The 6 of clubs is of the right rank only.
    TurnTo(r.g, 0, true);
    Raise(r.g, 0, {{6, C}});
    CHECK_FALSE(r.g.GetSeat(0)->MoveCount());
    r.answers.TopUp();
    // The click works with the raised card, so the wrong six is refused with a message before any
    // move is queued.
    r.g.OnJokerClicked();
    CHECK(r.answers.Texts().back() == L"You must have the exact match for the joker to exchange cards");
    CHECK(r.g.Seat(0).MoveCount() == 0);
    const std::int32_t before = r.g.Seat(1).score;
    r.g.ExchangeJoker(0, Find(r.g.Seat(0), 6, H));
    // The meld is the computer's: it scores, and the joker goes to the user.
    CHECK(r.g.Meld(1, 0).Count() == 0);
    // The joker's 100 is gone from the sum: 5 + 5 + 10 + 5 = 25, with the 8 as the one card worth
    // 10.
    CHECK(r.g.Seat(1).score - before == 25); // 5, 7, 8 and the 6 of hearts
    CHECK(Find(r.g.Seat(0), 0, J));
    // One card out and one in: the 6 of hearts left and the joker came, so the hand still has
    // three.
    CHECK(r.g.Seat(0).Count() == 3);
    CHECK(r.g.jokerCard.rank == kRankNone);
    CHECK(r.g.JokerHand().Count() == 0);
    // An exchanged card lies in the meld without being added to the used counts. Rules allows for
    // this with one uncounted card per exchange, so a change here has to be made there too.
    CHECK(r.g.UsedCount(H, 6) == 0);
}

TEST_CASE("A scripted hand: a take of the pile, a lay-off, discards, and the two ends of a hand")
{
    Turn r;
    // With the computer off for seat 1, a Tick applies only what the test queues for that seat,
    // and the script stays in control.
    r.g.Seat(1).isComputer = false;
    // The pile's top (a 9) and a pair of nines in hand start a set.
    Rig(r.g, {{{9, C}, {9, D}, {4, H}, {12, S}, {9, S}}, {{3, C}, {3, D}, {5, S}}}, {{13, D}, {9, H}}, 2);
    TurnTo(r.g, 0, false);
    Raise(r.g, 0, {{9, C}, {9, D}});
    // The pile's top card joins the two raised nines in the first slot, and everything below it
    // goes to the hand: 5 - 2 + 1 = 4 cards.
    REQUIRE(r.g.TakeDiscardPile(0, false));
    CHECK_FALSE(r.g.needDraw);
    CHECK(r.g.Meld(0, 0).Count() == 3);
    CHECK(r.g.Pile().Count() == 0);
    CHECK(r.g.Seat(0).Count() == 4); // the king of diamonds came with the pile
    CHECK(r.g.Seat(0).tricks == 4);
    // The nine from the pile never passed through the hand, yet it counts as melded like the two
    // raised ones.
    CHECK(r.g.UsedCount(H, 9) == 1);
    // The nine of spades completes it.
    Raise(r.g, 0, {{9, S}});
    REQUIRE(r.g.MeldIntoSlot(0, 0, nullptr, false));
    CHECK(r.g.Meld(0, 0).Count() == 0);
    CHECK(r.g.Seat(0).score == 40);
    // The queen of spades only from a hand of nothing else.
    CHECK_FALSE(r.g.CanDiscard(0, *Find(r.g.Seat(0), 12, S)));
    r.g.Discard(0, Find(r.g.Seat(0), 4, H));
    CHECK(r.g.TURN == 1);
    CHECK(r.g.needDraw);
    // The other seat draws the stock's last but one, then the last: the
    // discard after that ends the hand.
    r.g.Seat(1).QueueMove(&static_cast<const ArlingtonMove&>(
                              Move(1, ArlingtonMoveKind::Draw, r.g.Stock().PeekTopCard()->id)),
                          16);
    // The queued record is applied here. Its value is the id of the stock's top card, and the
    // stock goes from two cards to one while the hand grows from three to four.
    r.g.Tick();
    CHECK(r.g.Seat(1).Count() == 4);
    r.g.Discard(1, Find(r.g.Seat(1), 5, S));
    // One card is still in the stock, so this discard merely passes the turn.
    CHECK(r.g.STATUS == kStatePlaying);
    // Puts seat 1 back on turn as if it had drawn, so that the last stock card can be removed
    // directly and the discard tested with the stock at zero.
    TurnTo(r.g, 1, true);
    r.g.Stock().DealCard();
    REQUIRE(r.g.Stock().Count() == 0);
    r.g.Discard(1, Find(r.g.Seat(1), 3, C));
    CHECK(r.g.STATUS == kStateHandOver);
    CHECK(r.answers.AskedDialogs().empty());

    // Going out by a meld ends the hand when it is applied, without a discard.
    Turn out;
    Rig(out.g, {{{7, C}, {7, D}, {7, H}}, {{3, C}}}, {{10, H}});
    TurnTo(out.g, 0, true);
    Raise(out.g, 0, {{7, C}, {7, D}, {7, H}});
    // A Meld record carries its slot in value, not in the slot field, which stays 0 here: the
    // cards arrive in slot 4. Which cards are meant follows from their raised marks.
    const ArlingtonMove meld = Move(0, ArlingtonMoveKind::Meld, 4);
    out.g.Seat(0).QueueMove(&meld, 16);
    out.g.Tick();
    CHECK(out.g.Meld(0, 4).Count() == 3);
    CHECK(out.g.STATUS == kStateHandOver);
    // The pile still holds only the card laid there by Rig, so no discard was made or asked for.
    CHECK(out.g.Pile().Count() == 1);
}

TEST_CASE("Options: wild by default, the file and the block written only on a change, blocks of another size refused")
{
    Table t;
    // The scratch folder has no options file yet, so what follows shows the built-in default.
    t->LoadOptions();
    CHECK(t->GetDeucesWild());
    TestWindow page(400, 300);
    REQUIRE(t->CreateOptionsPage(page.Get()));
    CHECK(WindowText(t->GetOptionsPage().Box(0).GetHwnd()) == L"Deuces Wild");
    CHECK(t->GetOptionsPage().IsChecked(0));
    FakeConnection link;
    t->SetConnection(&link);
    t->StartOnlineGame(3, true); // the host
    // Starting as host may send messages of its own. The later checks count from this mark, so
    // only what the options page sends is measured.
    const std::size_t sentAtStart = link.Sent().size();
    t->ResetGame();
    const std::wstring file = t.folder.Path() + L"ArlingtonOptions.xml";
    // Unchanged: nothing written, nothing sent.
    t->CommitOptionsPage();
    CHECK_FALSE(FileExists(file.c_str()));
    CHECK(link.Sent().size() == sentAtStart);
    // Unticked: an empty DEUCESWILD, and the block 00 to the table.
    SendMessageW(t->GetOptionsPage().Box(0).GetHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
    // BM_SETCHECK changes the box without a click notification, so the commit has to read the
    // box's state itself and compare it with the current option.
    t->CommitOptionsPage();
    CHECK_FALSE(t->GetDeucesWild());
    LwXml reader;
    REQUIRE(reader.LoadFile(file.c_str()));
    std::vector<std::wstring> elements;
    // A marker that no file would contain: it separates an element that was found empty from one
    // that was never reached.
    std::wstring value = L"unread";
    while (wchar_t* name = reader.NextElement()) {
        // The reader stops at closing tags too; without this skip the names would be listed twice.
        if (reader.IsEndTag())
            continue;
        elements.push_back(name);
        if (std::wstring(name) == L"DEUCESWILD") {
            // A null text counts as empty, which is how a switched-off option is stored.
            const wchar_t* raw = reader.ReadText(L"DEUCESWILD");
            value = raw ? raw : L"";
        }
    }
    CHECK(elements == std::vector<std::wstring>{L"ARLINGTONOPTIONS", L"DEUCESWILD"});
    CHECK(value.empty());
    REQUIRE(link.Sent().size() == sentAtStart + 1);
    CHECK(link.Sent().back().header.type == kMsgGameOptions);
    CHECK(link.Sent().back().payload == std::vector<std::uint8_t>{0});
    // A fresh game reads it back.
    Table again;
    // The second table has a scratch folder of its own, so it must be pointed at the first one's
    // before it loads, or it would find no file and keep the default.
    again->SetDataDirectory(t.folder.Path().c_str());
    again->LoadOptions();
    CHECK_FALSE(again->GetDeucesWild());

    // Both bytes say "wild", so if a block of the wrong length were applied after all, the option
    // would flip and the check after the two refusals would notice.
    const std::uint8_t two[2] = {1, 1};
    CHECK(again->UseOptionsBlock(two, 0) == CardGame::BlockUse::Refused);
    CHECK(again->UseOptionsBlock(two, 2) == CardGame::BlockUse::Refused);
    CHECK_FALSE(again->GetDeucesWild());
    CHECK(again->UseOptionsBlock(two, 1) == CardGame::BlockUse::Changed);
    CHECK(again->GetDeucesWild());
}

TEST_CASE("A guest whose own file says deuces are not wild plays the first hand with the host's wild deuces")
{
    AutoAnswer answers;
    Table host(0, &answers);
    Table guest(1, &answers);
    {
        LwXml writer;
        writer.BeginElement(L"ARLINGTONOPTIONS");
        writer.WriteBool(L"DEUCESWILD", false);
        writer.EndElement();
        // Written by hand before the guest loads its options, so that the guest really starts from
        // the opposite setting; the REQUIRE_FALSE below makes sure of it.
        REQUIRE(writer.SaveFile((guest.folder.Path() + L"ArlingtonOptions.xml").c_str()));
    }
    guest->LoadOptions();
    REQUIRE_FALSE(guest->GetDeucesWild());
    FakeConnection hostLink;
    FakeConnection guestLink{0x56544C32};
    host->SetConnection(&hostLink);
    guest->SetConnection(&guestLink);
    host->SetPlayer(1, L"Guest", false);
    guest->SetPlayer(0, L"Host", false);
    // The guest starts first on purpose. It must not deal with its own setting, so it stays idle
    // until the host's messages are delivered.
    guest->StartOnlineGame(77, false);
    CHECK(guest->STATUS == kStateIdle); // waiting for the host's block
    host->StartOnlineGame(77, true);
    hostLink.DeliverTo(*guest);
    CHECK(guest->STATUS == kStatePlaying);
    CHECK(guest->GetDeucesWild());
    // Both sides were started with the same number and have to arrive at the same deal. The ids
    // are compared sorted, so the order within a hand does not matter.
    CHECK(SortedIds(guest->Seat(0)) == SortedIds(host->Seat(0)));
}

TEST_CASE("The saved game: a mid-hand table with the joker in a meld comes back whole; a damaged one is refused")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t(0, &answers);
    t->StartOnlineGame(9, true);
    Rig(*t, {{{5, S}, {6, S}, {0, J}, {9, C}, {9, D}}, {{3, C}, {4, C}}}, {{10, H}}, 40);
    TurnTo(*t, 0, true);
    t->computerState = 0;
    Raise(*t, 0, {{5, S}, {6, S}, {0, J}});
    answers.TopUp();
    REQUIRE(t->MeldIntoSlot(0, 5, nullptr, false));
    // Left in the queue, the record would be a pending move in the saved game, and the restored
    // table would have the joker's placement still to apply.
    t->Seat(0).PopMove(); // the answer's record, applied already
    REQUIRE(t->jokerCard.rank == 7);
    const std::wstring saved = SavedText(*t);

    // Every attempt gets a fresh table, so a refused load cannot influence the next one. The table
    // is returned for a closer look, and ok tells whether the text was accepted.
    auto tryRestore = [&](const std::wstring& text, bool& ok) {
        auto game = std::make_unique<Table>(0, &answers);
        ok = LoadText(*game->game, text);
        return game;
    };
    bool ok = false;
    auto back = tryRestore(saved, ok);
    REQUIRE(ok);
    CHECK(back->game->jokerCard.rank == 7);
    REQUIRE(back->game->JokerHand().Count() == 1);
    CHECK(back->game->JokerHand().CardAt(0)->rank == 7);
    CHECK(back->game->JokerHand().CardAt(0)->suit == S);
    CHECK(back->game->Meld(0, 5).hasJoker);
    CHECK_FALSE(back->game->needDraw);
    CHECK(back->game->computerState == 0);
    CHECK(SortedIds(back->game->Cleared()) == SortedIds(t->Cleared()));

    auto replace = [&](const std::wstring& from, const std::wstring& to) {
        std::wstring text = saved;
        const std::size_t at = text.find(from);
        // Stops the test if the text to be damaged is not there, so that no case can run without
        // its damage. Only the first match is changed.
        REQUIRE(at != std::wstring::npos);
        text.replace(at, from.size(), to);
        return text;
    };
    // A USED list of 74 numbers is ignored.
    {
        const std::size_t at = saved.find(L"<USED>");
        REQUIRE(at != std::wstring::npos);
        const std::size_t comma = saved.find(L',', at);
        std::wstring text = saved;
        // Removes the first number and its comma: "<USED>" is 6 characters long, and comma - at -
        // 5 counts from there through the comma. With at = 100 and the comma at 107, two
        // characters go, from 106 on.
        text.erase(at + 6, comma - at - 5);
        auto game = tryRestore(text, ok);
        CHECK(ok);
        // The melded 5 of spades would otherwise be counted once. A zero shows that the whole list
        // was dropped while the rest of the game loaded.
        CHECK(game->game->UsedCount(S, 5) == 0);
    }
    struct Damage {
        const char* name;
        std::wstring text;
    };
    // The two positions cut the whole element out of the text; the 11 added below is the length of
    // the closing tag.
    const std::size_t cardGameEnd = saved.find(L"</CARDGAME>");
    const std::size_t cardGameStart = saved.find(L"<CARDGAME>");
    // The last two cases make the records of the joker contradict each other: the cards in the
    // slot, the slot's mark and the joker's card must all agree for a load to succeed.
    const Damage damages[] = {
        {"cut short", saved.substr(0, saved.size() / 2)},
        {"no CARDGAME", saved.substr(0, cardGameStart) + saved.substr(cardGameEnd + 11)},
        {"no joker mark", replace(L"<HAVEJOKER>1</HAVEJOKER>", L"<HAVEJOKER></HAVEJOKER>")},
        {"the joker's card without a joker", replace(L"<JOKERRANK>7</JOKERRANK>", L"<JOKERRANK>15</JOKERRANK>")},
    };
    for (const Damage& d : damages) {
        CAPTURE(std::string(d.name));
        tryRestore(d.text, ok);
        CHECK_FALSE(ok);
    }
    // A card in two places: a hand's card also in the pile.
    {
        const Card* card = Find(t->Seat(0), 9, C);
        REQUIRE(card);
        const std::wstring pile = L"<DISCARDS>";
        const std::size_t at = saved.find(pile);
        std::wstring text = saved;
        // Name the nine of clubs as the pile's card too.
        const std::size_t pileCard = text.find(L"<ID>", at);
        const std::size_t pileEnd = text.find(L"</ID>", pileCard);
        // The replacement ends just before the closing tag, which stays. The nine is now named in
        // the hand and in the pile, while the ten of hearts it displaced is named in neither.
        text.replace(pileCard, pileEnd - pileCard, L"<ID>" + std::to_wstring(card->id));
        tryRestore(text, ok);
        CHECK_FALSE(ok);
    }
}
