// Canasta's move records on the harness: the user's clicks and what they
// queue, and the records received from another program judged when they are
// applied (a refused one puts the table out of step), with the answers to an
// ask to go out coming from the asker's partner.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "canasta/CanastaTable.h"
#include "framework/GameConnection.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <functional>

using namespace LwLibrary;
using namespace TestSupport;
using namespace CanastaTest;

namespace {

// Value-initialised first, so the bytes that no argument sets are zero when the record is copied
// out as raw bytes. The seat and the kind are narrowed to one byte each.
CanastaMove Move(unsigned seat, CanastaMoveKind kind, std::uint32_t value = 0)
{
    CanastaMove move{};
    move.value = value;
    move.seat = static_cast<std::uint8_t>(seat);
    move.kind = static_cast<std::uint8_t>(kind);
    return move;
}

// Copies the records waiting on a seat without taking them off, so a test can look at the queue
// and still let Tick apply it. The bytes go through memcpy into a real CanastaMove instead of
// being read through a cast pointer.
std::vector<CanastaMove> Queue(TestCanasta& g, unsigned seat)
{
    std::vector<CanastaMove> moves;
    for (std::size_t i = 0; i < g.Seat(seat).MoveCount(); ++i) {
        CanastaMove move{};
        std::memcpy(&move, g.Seat(seat).MoveAt(i), sizeof(move));
        moves.push_back(move);
    }
    return moves;
}

// Hands the table a move frame of the given length as if it came over the connection. The buffer
// starts zeroed and the copy stops at the shorter of the two sizes, so 15 cuts the record short
// and 17 adds a zero byte. This only delivers the frame: an accepted record waits on its seat
// until Tick.
void Receive(TestCanasta& g, const CanastaMove& move, std::size_t length = 16)
{
    std::vector<std::uint8_t> bytes(length, 0);
    std::memcpy(bytes.data(), &move, std::min<std::size_t>(length, sizeof(move)));
    g.HandleOnlineMessage(kMsgMove, bytes.data(), bytes.size());
}

// A table at which seat 1 is a remote person, laid out by hand: seat 1 to
// move, drawn or not as the case says.
struct Remote {
    Table t;
    FakeConnection link;
    // The order of these members matters: they are built as declared, and the initialiser of lay
    // calls Prepare, which uses both t and link. Moving lay above either would run Prepare on a
    // member not yet constructed.
    Layout lay;
    Remote() : t(0), lay((Prepare(), *t))
    {
        t->TURN = 1;
        t->needDraw = true;
        t->openingNeed = {0, 0};
        t->concealed = {false, false};
    }
    // Runs from the constructor's initialiser list, so that the connection and the remote person
    // are in place before the Layout is made over the table.
    void Prepare()
    {
        t->SetConnection(&link);
        t->SetPlayer(1, L"Guest", false);
    }
};

} // namespace

TEST_CASE("Received records: each kind valid is applied, invalid puts the table out of step")
{
    // The setup arranges the table and returns the record to receive, since most records need the
    // id of a card that exists only once the hand is laid out.
    struct Case {
        const char* name;
        std::function<CanastaMove(Remote&)> setup;
        bool valid;
    };
    const Case cases[] = {
        {"draw", [](Remote&) { return Move(1, CanastaMoveKind::Draw); }, true},
        {"draw after the draw",
         [](Remote& r) {
             // With needDraw false the seat has already drawn, so this record is a second draw in
             // one turn.
             r.t->needDraw = false;
             return Move(1, CanastaMoveKind::Draw);
         },
         false},
        {"toggle of a held card",
         [](Remote& r) { return Move(1, CanastaMoveKind::ToggleCard, r.lay.Hand(1, "5S 6S")[0]->id); }, true},
        {"toggle of a card not held",
         [](Remote& r) {
             // The nine belongs to seat 2, so the id is that of a real card and the refusal must
             // come from looking in the sender's own hand.
             r.lay.Hand(1, "5S 6S");
             return Move(1, CanastaMoveKind::ToggleCard, r.lay.Hand(2, "9S")[0]->id);
         },
         false},
        {"discard after the draw",
         [](Remote& r) {
             r.t->needDraw = false;
             return Move(1, CanastaMoveKind::Discard, r.lay.Hand(1, "5S 6S")[0]->id);
         },
         true},
        {"discard before the draw", [](Remote& r) { return Move(1, CanastaMoveKind::Discard, r.lay.Hand(1, "5S 6S")[0]->id); },
         false},
        {"discard with a bonus card held",
         [](Remote& r) {
             // The record discards the five, a card that could go by itself; the red three still
             // in hand is what forbids it.
             r.t->needDraw = false;
             const auto cards = r.lay.Hand(1, "5S 3H");
             return Move(1, CanastaMoveKind::Discard, cards[0]->id);
         },
         false},
        {"discard of a wild card", [](Remote& r) {
             // The draw is already marked as done and a natural six is held too, so the joker
             // itself is the ground for the refusal.
             r.t->needDraw = false;
             return Move(1, CanastaMoveKind::Discard, r.lay.Hand(1, "X 6S")[0]->id);
         },
         false},
        {"lay a bonus card", [](Remote& r) { return Move(1, CanastaMoveKind::LayBonus, r.lay.Hand(1, "3D 6S")[0]->id); },
         true},
        {"lay a card that is no bonus card",
         [](Remote& r) { return Move(1, CanastaMoveKind::LayBonus, r.lay.Hand(1, "3C 6S")[0]->id); }, false},
        {"meld into slot 8", [](Remote& r) {
             // A partnership's slots run from 0 to 7, so 8 is the first value out of range.
             r.lay.Hand(1, "5S 6S");
             return Move(1, CanastaMoveKind::Meld, 8);
         },
         false},
        {"take an empty pile", [](Remote& r) {
             r.lay.Hand(1, "5S 6S");
             return Move(1, CanastaMoveKind::TakePile);
         },
         false},
        {"an answer with nothing asked", [](Remote& r) {
             // An answer carries the seat of the asker, not of the one who answers. Seat 3 is used
             // because its partner, seat 1, is the remote person: the frame is then accepted and
             // queued, and is refused only when applied, since no ask is pending.
             r.lay.Hand(3, "5S");
             return Move(3, CanastaMoveKind::AnswerYes);
         },
         false},
        {"an unknown kind", [](Remote&) { return Move(1, static_cast<CanastaMoveKind>(11)); }, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Remote r;
        r.lay.Hand(1, "");
        const CanastaMove move = c.setup(r);
        // The turn follows the record's seat, so that no case is refused merely for being out of
        // turn; it matters for the answer, which comes on seat 3.
        r.t->TURN = move.seat;
        Messages messages(*r.t);
        Receive(*r.t, move);
        // Valid or not, the record must first reach the queue. Without this a frame dropped on
        // arrival would look like a valid move, as neither brings the out-of-step message.
        REQUIRE(r.t->Seat(move.seat).MoveCount() == 1);
        r.t->Tick();
        CHECK(r.t->Seat(move.seat).MoveCount() == 0);
        r.t->Tick();
        // The test for an empty list comes first because back() on an empty vector is undefined,
        // and a valid move may bring no message at all.
        const bool reset = !messages.texts.empty() &&
                           messages.texts.back().find(L"no longer agree") != std::wstring::npos;
        CHECK(reset == !c.valid);
    }
}

TEST_CASE("Received frames: a wrong length, the local seat or a computer seat are ignored; answers from the partner")
{
    struct Case {
        const char* name;
        CanastaMove move;
        std::size_t length;
        // The seat whose queue should hold the record. The value 4 matches none of the seats 0 to
        // 3, so the loop below then expects every queue to be empty.
        unsigned queuedOn; // 4: ignored
    };
    // Partners sit two seats apart, 0 with 2 and 1 with 3. An ordinary move is accepted only for
    // the remote person's own seat; an answer is accepted when the partner of the seat it names is
    // the remote person.
    const Case cases[] = {
        {"15 bytes", Move(1, CanastaMoveKind::Draw), 15, 4},
        {"17 bytes", Move(1, CanastaMoveKind::Draw), 17, 4},
        {"the local seat", Move(0, CanastaMoveKind::Draw), 16, 4},
        {"a computer seat", Move(3, CanastaMoveKind::Draw), 16, 4},
        {"the remote person", Move(1, CanastaMoveKind::Draw), 16, 1},
        // The remote person (seat 1) answers his partner, seat 3, a computer seat.
        {"an answer for a computer asker from its remote partner", Move(3, CanastaMoveKind::AnswerNo), 16, 3},
        // Seat 2's partner is the local user: not the remote program's answer.
        {"an answer whose partner seat is local", Move(2, CanastaMoveKind::AnswerYes), 16, 4},
        // Seat 1's partner is seat 3, a computer seat.
        {"an answer whose partner seat is a computer", Move(1, CanastaMoveKind::AnswerYes), 16, 4},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        Remote r;
        // No Tick follows, so the queues show what was accepted on arrival, before any record is
        // judged.
        Receive(*r.t, c.move, c.length);
        for (unsigned s = 0; s < 4; ++s)
            CHECK(r.t->Seat(s).MoveCount() == (s == c.queuedOn ? 1u : 0u));
    }
}

TEST_CASE("The user's clicks: the stock twice draws once, the pile then the stock acquires once, two raised cards")
{
    Table t(0);
    Layout lay(*t);
    t->TURN = 0;
    t->needDraw = true;
    t->openingNeed = {0, 0};
    t->concealed = {false, false};
    const auto hand = lay.Hand(0, "KC KD 5S 6S");
    lay.Put(t->Pile(), "9C KH");
    Messages messages(*t);
    t->OnStockClicked();
    // The first click has only queued its draw. The second must notice that and add nothing, as a
    // second draw in the turn would not be valid.
    t->OnStockClicked();
    auto queued = Queue(*t, 0);
    REQUIRE(queued.size() == 1);
    CHECK(queued[0].kind == static_cast<std::uint8_t>(CanastaMoveKind::Draw));
    // Before the draw is applied, raised cards and the pile: nothing more.
    hand[0]->raised = hand[1]->raised = true;
    // The two raised kings match the king on top of the pile and could take it, as the second
    // table below shows. Only the draw already queued stands in the way.
    t->OnDiscardPileClicked();
    CHECK(Queue(*t, 0).size() == 1);
    t->Tick();
    CHECK_FALSE(t->needDraw);
    // Four cards held and one drawn; the raised kings have not left the hand.
    CHECK(t->Seat(0).Count() == 5);
    // After the draw: two raised cards are no discard.
    t->OnDiscardPileClicked();
    // The whole list is compared, so this also proves that none of the earlier clicks, nor the
    // draw, brought a message.
    CHECK(messages.texts == std::vector<std::wstring>{L"You may only discard one card at a time."});
    CHECK(Queue(*t, 0).empty());
    // The stock after the draw tells its count.
    t->OnStockClicked();
    CHECK(messages.texts.back().find(L" cards") != std::wstring::npos);

    // Before drawing, the same two raised cards take the pile.
    Table u(0);
    Layout ulay(*u);
    u->TURN = 0;
    u->needDraw = true;
    u->openingNeed = {0, 0};
    u->concealed = {false, false};
    const auto cards = ulay.Hand(0, "KC KD 5S 6S");
    ulay.Put(u->Pile(), "9C KH");
    cards[0]->raised = cards[1]->raised = true;
    Messages quiet(*u);
    u->OnDiscardPileClicked();
    // The reverse order of the first table: the pile is now queued first, and the click on the
    // stock must not add a draw to it.
    u->OnStockClicked();
    queued = Queue(*u, 0);
    REQUIRE(queued.size() == 1);
    CHECK(queued[0].kind == static_cast<std::uint8_t>(CanastaMoveKind::TakePile));
    u->Tick();
    CHECK(u->Pile().Count() == 0);
    // Two of the four cards go down with the king from the pile, and the nine beneath it comes
    // into the hand: 4 - 2 + 1 = 3.
    CHECK(u->Seat(0).Count() == 3);
    CHECK_FALSE(u->needDraw);
}

TEST_CASE("Clicks outside the user's turn or outside play queue nothing; a right click needs the canastas")
{
    Table t(0);
    Layout lay(*t);
    const auto hand = lay.Hand(0, "KC KD 5S 6S");
    t->needDraw = true;
    Messages messages(*t);
    t->TURN = 1;
    t->OnStockClicked();
    t->OnCardClicked(hand[0]);
    t->OnRightClick();
    CHECK(Queue(*t, 0).empty());
    t->TURN = 0;
    // The turn is the user's again, so here it is the state of the game alone that makes the
    // clicks void.
    t->STATUS = kStateHandOver;
    t->OnStockClicked();
    t->OnCardClicked(hand[0]);
    CHECK(Queue(*t, 0).empty());
    t->STATUS = kStatePlaying;
    // No canasta: the right click does nothing; with one (or two of two) it asks.
    t->OnRightClick();
    CHECK(Queue(*t, 0).empty());
    // A canasta is set up in two places, its card on the canasta pile and the flag of its rank,
    // here 11 for the jack. With need2ToEnd set this one canasta is too few and the click stays
    // without effect; with it cleared one is enough.
    lay.Put(t->CanastaPileOf(0), "JH");
    t->canastaRanks[0][11] = true;
    t->need2ToEnd = true;
    t->OnRightClick();
    CHECK(Queue(*t, 0).empty());
    t->need2ToEnd = false;
    t->OnRightClick();
    REQUIRE(Queue(*t, 0).size() == 1);
    CHECK(Queue(*t, 0)[0].kind == static_cast<std::uint8_t>(CanastaMoveKind::AskGoOut));
    // The computer partner agrees; the answer is told.
    t->Tick();
    t->Tick();
    // askFinish holds the state of an ask: 9 for a yes, 8 for a no, and 7 while the answer of a
    // remote partner is awaited. The first Tick applies the ask, the second brings the computer
    // partner's answer.
    CHECK(t->askFinish == 9);
    CHECK(messages.texts.back() == L"Partner: Yes");
    // A card clicked twice raises and lowers it.
    Table v(0);
    Layout vlay(*v);
    const auto cards = vlay.Hand(0, "KC KD 5S 6S");
    v->TURN = 0;
    v->OnCardClicked(cards[2]);
    // A click only queues the toggle; the card's raised flag is read after the Tick that applies
    // it.
    v->Tick();
    CHECK(cards[2]->raised);
    v->OnCardClicked(cards[2]);
    v->Tick();
    CHECK_FALSE(cards[2]->raised);
    // A bonus card clicked is laid and replaced.
    const auto three = vlay.Hand(0, "3H");
    // Counted with the three still in hand: laying it takes one card away and the replacement
    // brings one back, so the count must end where it began.
    const std::size_t held = v->Seat(0).Count();
    v->OnCardClicked(three[0]);
    v->Tick();
    CHECK(v->BonusPileOf(0).Count() == 1);
    CHECK(v->Seat(0).Count() == held);
}

TEST_CASE("A computer asking its computer partner: refused with three sevens or three aces of a special kind")
{
    struct Case {
        const char* partnerHand;
        std::function<void(TestCanasta&)> options;
        bool agrees;
    };
    // Three of a kind lead to a refusal only while the option for that rank is on. In the last
    // case both options are on, but two aces and one seven fall short of three of either, so the
    // partner agrees.
    const Case cases[] = {
        {"7C 7D 7H", nullptr, true},
        {"7C 7D 7H", [](TestCanasta& g) { g.allowSevens = true; }, false},
        {"AC AD AH", [](TestCanasta& g) { g.allowAces = true; }, false},
        {"AC AD 7H", [](TestCanasta& g) { g.allowAces = g.allowSevens = true; }, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.partnerHand);
        Table t(0);
        Layout lay(*t);
        // A case without options holds an empty std::function, and calling that would throw.
        if (c.options)
            c.options(*t);
        lay.Hand(3, c.partnerHand);
        t->TURN = 1;
        Messages messages(*t);
        // The ask is submitted directly, so the test does not depend on seat 1 deciding to go out
        // by itself.
        t->SubmitMove(1, CanastaMoveKind::AskGoOut, 0, false);
        t->Tick();
        CHECK(messages.texts.at(0) == L"Lefty asks to go out.");
        t->Tick();
        CHECK(t->askFinish == (c.agrees ? 9 : 8));
        CHECK(messages.texts.back() == (c.agrees ? L"Righty: Yes" : L"Righty: No"));
    }
}

TEST_CASE("The pick-up offer: a meld of this turn clicked with nothing raised; Yes takes it back and the melds left "
          "still count, No or an older meld shows the cards")
{
    struct Case {
        const char* name;
        // The status given to the kings' slot: 1 for a meld laid in this turn, 2 for one from an
        // earlier turn.
        std::uint32_t status;
        bool yes;
    };
    for (const Case& c : {Case{"Yes", 1, true}, Case{"No", 1, false}, Case{"a meld of an earlier turn", 2, true}}) {
        const std::string name = c.name;
        CAPTURE(name);
        Table t(0);
        Layout lay(*t);
        t->TURN = 0;
        t->needDraw = false;
        t->concealed[0] = true;
        const std::int32_t minimum = t->MinimumInitialMeld(0);
        lay.Hand(0, "5S 6S");
        lay.Meld(0, 0, "KC KD KH", c.status);
        lay.Meld(0, 1, "9C 9D 9H", 1);
        // The requirement left over, as if the melds of this turn had been counted. Kings and
        // nines bring 30 each, so with both from this turn it is the minimum less 60; with older
        // kings only the nines count, less 30.
        t->openingNeed[0] = minimum - (c.status == 1 ? 60 : 30);
        const std::int32_t need = t->openingNeed[0];
        Messages messages(*t, c.yes);
        t->OnMeldSlotClicked(&t->Slot(0, 0));
        // The third case would answer Yes as well, so a missing question there shows that the
        // meld's status decides, not the answer.
        const bool offered = !messages.texts.empty() && messages.texts[0] == L"Would you like to pick up this meld?";
        CHECK(offered == (c.status == 1));
        for (int i = 0; i < 3; ++i)
            t->Tick();
        if (c.status == 1 && c.yes) {
            CHECK(t->Slot(0, 0).Count() == 0);
            CHECK(t->meldStatus[0][0] == 0);
            // The two cards held and the three kings taken back.
            CHECK(t->Seat(0).Count() == 5);
            // The nines stay, and their 30 points with them.
            CHECK(t->Slot(0, 1).Count() == 3);
            // Taking the kings back returns their 30 points to the requirement: minimum - 60 + 30.
            CHECK(t->openingNeed[0] == minimum - 30);
        } else {
            // The slot's cards listed, nothing queued or changed.
            REQUIRE(messages.texts.size() == (c.status == 1 ? 2u : 1u));
            CHECK(messages.texts.back() != L"Would you like to pick up this meld?");
            CHECK(t->Slot(0, 0).Count() == 3);
            CHECK(t->Seat(0).Count() == 2);
            CHECK(t->openingNeed[0] == need);
        }
    }
}

TEST_CASE("A computer seat asking its remote partner waits for that program's answer; a second answer is out of step")
{
    Remote r;
    r.lay.Hand(3, "5S 6S");
    r.lay.Hand(1, "7C");
    r.t->TURN = 3;
    r.t->needDraw = false;
    Messages messages(*r.t);
    r.t->SubmitMove(3, CanastaMoveKind::AskGoOut, 0, false);
    r.t->Tick();
    // The partner is a remote person, so the ask is left open at 7 instead of being answered here
    // by the next Tick.
    REQUIRE(r.t->askFinish == 7);
    CHECK(messages.texts.back() == L"Righty asks to go out.");
    // The answer is the other program's to send: the table waits for it, and
    // says whose it is.
    CHECK(r.t->AwaitedSeat() == 1);
    // The table's details and the number of frames sent are noted, to show that twenty Ticks
    // neither change the game nor send anything while the answer is outstanding.
    const std::string before = Details(*r.t);
    const std::size_t sent = r.link.Sent().size();
    for (int i = 0; i < 20; ++i)
        r.t->Tick();
    CHECK(Details(*r.t) == before);
    CHECK(r.link.Sent().size() == sent);
    // The record names seat 3, the asker, and waits on that seat's queue, yet the message below
    // gives the answer under the name of its partner, Guest.
    Receive(*r.t, Move(3, CanastaMoveKind::AnswerNo));
    r.t->Tick();
    CHECK(r.t->askFinish == 8);
    CHECK(messages.texts.back() == L"Guest: No");
    // With the answer in, the table waits for seat 3 again, whose turn it has been all along.
    CHECK(r.t->AwaitedSeat() == 3);
    // The same answer again is none a correct program sends.
    Receive(*r.t, Move(3, CanastaMoveKind::AnswerYes));
    // The ask was settled by the No, so this Yes meets nothing pending and is refused when
    // applied, just like an answer with nothing asked.
    r.t->Tick();
    r.t->Tick();
    CHECK(messages.texts.back().find(L"no longer agree") != std::wstring::npos);
}

TEST_CASE("An answer that comes before this program has made its computer seat's ask waits behind the ask")
{
    // The partner's program passed the turn sooner: it made seat 3's ask and
    // its user answered while this program had yet to come to it.
    for (const bool yes : {true, false}) {
        CAPTURE(yes);
        Remote r;
        // One finished canasta, so that the partnership may go out at all and seat 3 has cause to
        // ask.
        r.lay.Put(r.t->CanastaPileOf(1), "JH");
        r.t->canastaRanks[1][11] = true;
        // Its seventh king would close a canasta and leave it one card.
        r.lay.Meld(1, 0, "KC KD KH KS KC KD");
        r.lay.Hand(3, "KH QS");
        r.lay.Hand(1, "7C");
        r.t->TURN = 3;
        r.t->needDraw = false;
        Messages messages(*r.t);
        // The answer arrives with no ask made yet. It must be kept on seat 3's queue and not
        // judged at once, or it would be refused as an answer to nothing.
        Receive(*r.t, Move(3, yes ? CanastaMoveKind::AnswerYes : CanastaMoveKind::AnswerNo));
        // Ends as soon as the turn passes or the hand is over, so the checks below see the table
        // as seat 3 left it. The limit of ten keeps a table that never gets there from looping
        // forever.
        for (int i = 0; i < 10 && r.t->TURN == 3 && r.t->STATUS == kStatePlaying; ++i)
            r.t->Tick();
        const auto said = [&](const std::wstring& text) {
            return std::find(messages.texts.begin(), messages.texts.end(), text) != messages.texts.end();
        };
        INFO(Details(*r.t));
        std::wstring all;
        for (const std::wstring& text : messages.texts)
            all += text + L" | ";
        CAPTURE(all);
        CHECK(said(L"Righty asks to go out."));
        CHECK(said(yes ? L"Guest: Yes" : L"Guest: No"));
        // Every message is searched, not just the last, because later ones could follow an
        // out-of-step notice.
        for (const std::wstring& text : messages.texts)
            CHECK(text.find(L"no longer agree") == std::wstring::npos);
        // The early answer must have been used up by the ask; one left behind would be applied
        // later with nothing pending.
        CHECK(r.t->Seat(3).MoveCount() == 0);
        // Told yes it goes out; told no it keeps a card and passes the turn.
        if (yes)
            CHECK(r.t->Seat(3).Count() == 0);
        else
            CHECK((r.t->TURN == 0 && r.t->Seat(3).Count() > 0));
    }
}
