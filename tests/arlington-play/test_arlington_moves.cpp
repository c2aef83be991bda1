// Arlington's user actions, records and computer player: each click's
// record or message, the records judged when applied (dropped when queued
// here, the table out of step when received), the intake of received
// frames, and the computer's choices in its steps.
#include <doctest/doctest.h>

#include "arlington/ArlingtonTable.h"
#include "framework/GameConnection.h"
#include "support/WideText.h"

#include <cstring>
#include <vector>

using namespace TestSupport;
using TableGameTests::DrawsSince;
using namespace ArlingtonTest;

namespace {

// Runs the game without a window by calling its click handlers, its intake of network frames and
// its computer player directly. A click or a received frame only puts a record in a seat's queue;
// Tick takes the front record, judges it again and applies it, so the tests step the ticks
// themselves and compare State before and after. Most cases first lay out hands, pile, turn and
// raised cards, in that order. The computer's cases set its step number and call ComputerPlay for
// a single step.
const wchar_t kOutOfStep[] = L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

// A windowless game of the user at seat 0 against a computer, or against a
// remote person at an online table; the message boxes' texts are kept.
struct Game {
    // Without a connection seat 1 is a computer; with one it is a remote person. The connection
    // and the players are set before the game starts.
    explicit Game(bool online = false)
    {
        g.SetComputerDelay(0);
        g.SetSoundEnabled(false);
        if (online)
            g.SetConnection(&link);
        g.SetPlayer(0, L"Card Shark", false);
        g.SetPlayer(1, online ? L"Remote" : L"Alfred", !online);
        // The handler keeps a pointer to this object, so a Game must stay where it was built and
        // must not be copied or moved. Its return value stands for the user's Yes or No.
        g.SetMessageHandler([this](const std::wstring& text, bool) {
            told.push_back(text);
            return answer;
        });
        g.StartOnlineGame(5, true);
        link.FailSends(false);
    }
    std::size_t Queued(unsigned seat) { return g.Seat(seat).MoveCount(); }
    // Returns a copy, so the record can still be examined after a tick has removed it from the
    // queue. An entry must be waiting when this is called.
    ArlingtonMove Front(unsigned seat)
    {
        ArlingtonMove record;
        std::memcpy(&record, g.Seat(seat).FrontMove(), sizeof(record));
        return record;
    }
    // The length is told apart from the buffer, which is 32 bytes and zeroed. A test can therefore
    // announce 15 or 17 bytes without the game reading beyond the memory it was given.
    void Receive(const ArlingtonMove& record, std::size_t length = 16)
    {
        std::vector<std::uint8_t> bytes(32, 0);
        std::memcpy(bytes.data(), &record, sizeof(record));
        g.HandleOnlineMessage(kMsgMove, bytes.data(), length);
    }

    // Declared before the game, so that it is destroyed after it: the game is given its address.
    FakeConnection link;
    TestArlington g;
    std::vector<std::wstring> told;
    bool answer = true;
};

// Puts what a move can change on the table into one string, so that "nothing changed" is a single
// comparison. Stock and hands are listed sorted, which hides a mere change of order, while pile
// and melds keep theirs. Messages, queues and the cleared cards are not included and need checks
// of their own.
std::string State(TestArlington& g)
{
    std::ostringstream out;
    out << g.STATUS << " " << g.TURN << " " << g.needDraw << " " << SortedIds(g.Stock()) << " | "
        << OrderedIds(g.Pile()) << " | " << SortedIds(g.Seat(0)) << " | " << SortedIds(g.Seat(1)) << " | "
        << g.jokerCard.rank << "/" << g.jokerCard.suit;
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (std::size_t slot = 0; slot < Arlington::kSlots; ++slot)
            out << " (" << OrderedIds(g.Meld(seat, slot)) << ")";
    }
    // The raised flags are included because a toggle changes nothing else; without them it would
    // look like a record that had no effect.
    for (unsigned seat = 0; seat < 2; ++seat) {
        for (const HandEntry& entry : g.Seat(seat).Entries())
            out << entry.card->raised;
    }
    return out.str();
}

} // namespace

// Each case checks two moments: right after the click, when the table must be untouched, and after
// one tick, when a queued record must have changed it.
TEST_CASE("Clicks: each one's record or message, tested against the cards raised and the draw")
{
    struct Case {
        const char* name;
        bool drawn;
        std::vector<Face> raised;
        std::function<void(TestArlington&)> click;
        std::wstring message;        // empty: none
        // Compared with the number in the record itself, so these cases also pin the numbers used
        // on the wire: 0 for a draw, 1 for the pile, 2 for a discard, 3 for the joker and 6 for a
        // meld.
        int kind;                    // the record queued, -1: none
    };
    auto pile = [](TestArlington& g) { g.OnDiscardPileClicked(); };
    auto stock = [](TestArlington& g) { g.OnStockClicked(nullptr); };
    auto joker = [](TestArlington& g) { g.OnJokerClicked(); };
    // Builds a click for one slot. The slot is captured by value because the returned function is
    // called long after this parameter has gone.
    auto mySlot = [](std::size_t slot) {
        return [slot](TestArlington& g) { g.OnMeldSlotClicked(&g.Meld(0, slot)); };
    };
    auto theirSlot = [](TestArlington& g) { g.OnMeldSlotClicked(&g.Meld(1, 0)); };
    const int none = -1;
    // The expected results follow from the layout below: the pile shows the 9 of hearts, so two
    // raised nines may take it, and the opponent's joker lies between the 5 and 7 of hearts, so
    // only the 6 of hearts can replace it.
    const Case cases[] = {
        {"stock with a raised card", false, {{9, C}}, stock, L"You may not meld with an unknown card.", none},
        {"stock to draw", false, {}, stock, L"", 0},
        {"stock after the draw", true, {}, stock, L"", none},
        {"pile with nothing raised, before the draw", false, {}, pile, L"", none},
        {"pile with nothing raised, after the draw", true, {}, pile, L"", none},
        {"pile taken with a pair of its rank", false, {{9, C}, {9, D}}, pile, L"", 1},
        {"pile refused without a meld", false, {{9, C}, {4, H}}, pile, L"That is not a valid meld.", none},
        {"two raised to discard", true, {{9, C}, {4, H}}, pile, L"You may only discard one card at a time.", none},
        {"the queen of spades", true, {{12, S}}, pile, L"That is not a legal discard", none},
        {"a discard", true, {{4, H}}, pile, L"", 2},
        {"joker before the draw", false, {{6, H}}, joker, L"You must draw before exchanging the joker", none},
        {"joker with another card", true, {{4, H}}, joker, L"You must have the exact match for the joker to exchange cards", none},
        {"joker with its card", true, {{6, H}}, joker, L"", 3},
        {"own slot before the draw", false, {{9, C}, {9, D}, {9, S}}, mySlot(1), L"You must draw before melding", none},
        {"own slot: a meld", true, {{9, C}, {9, D}, {9, S}}, mySlot(1), L"", 6},
        {"own slot: not a meld", true, {{9, C}, {4, H}, {9, S}}, mySlot(1), L"That is not a valid meld.", none},
        {"own empty slot without a raised card", true, {}, mySlot(1), L"This slot is empty.", none},
        {"own slot's cards listed", true, {}, mySlot(0), L"Eight of Diamonds\r\nEight of Spades\r\nEight of Hearts\r\n", none},
        {"the opponent's slot lists, raised cards or not", true, {{9, C}}, theirSlot,
         L"Five of Hearts\r\nJoker\r\nSeven of Hearts\r\n", none},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Game t;
        TestArlington& g = t.g;
        g.Seat(1).isComputer = true;
        // The user's hand holds the cards for all cases at once, and each case differs only in
        // what it raises and whether the draw is made. The eights leave the hand for slot 0 before
        // the click.
        Rig(g, {{{9, C}, {9, D}, {9, S}, {4, H}, {12, S}, {6, H}, {8, H}, {8, D}, {8, S}},
                {{5, H}, {0, J}, {7, H}, {10, C}}},
            {{9, H}});
        // A meld of each: the user's eights (in slot 0), the opponent's 5-joker-7.
        TurnTo(g, 1, true);
        Raise(g, 1, {{5, H}, {0, J}, {7, H}});
        REQUIRE(g.MeldIntoSlot(1, 0, nullptr, false));
        TurnTo(g, 0, true);
        Raise(g, 0, {{8, H}, {8, D}, {8, S}});
        REQUIRE(g.MeldIntoSlot(0, 0, nullptr, false));
        // Sets the case's own turn and draw last, because laying the two melds needed first one
        // player's turn and then the other's.
        TurnTo(g, 0, c.drawn);
        Raise(g, 0, c.raised);
        // Taken after the cards are raised, since the raised flags are part of the text.
        const std::string before = State(g);
        c.click(g);
        CHECK(State(g) == before);
        // The whole list is compared, so a second message fails as surely as a wrong one.
        CHECK(t.told == (c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message}));
        // Some refusals are silent: a stock click after the draw gives neither a message nor a
        // record.
        if (c.kind == none) {
            CHECK(t.Queued(0) == 0);
            continue;
        }
        REQUIRE(t.Queued(0) == 1);
        CHECK(t.Front(0).kind == c.kind);
        CHECK(t.Front(0).seat == 0);
        // Applied at the next tick, as any program applies it.
        g.Tick();
        CHECK(t.Queued(0) == 0);
        // A record that passed the click's tests must also pass when applied, or this text would
        // be unchanged.
        CHECK(State(g) != before);
    }
}

TEST_CASE("Clicks: a card is raised one tick later and lowered by a second; a second draw while one is queued does nothing")
{
    Game t;
    TestArlington& g = t.g;
    TurnTo(g, 0, false);
    Card* card = g.Seat(0).CardAt(3);
    g.OnCardClicked(card);
    // The click has only queued a toggle. Raising the card at once would let this program run
    // ahead of the others, which see the record first.
    CHECK_FALSE(card->raised);
    g.Tick();
    CHECK(card->raised);
    g.OnCardClicked(card);
    g.Tick();
    CHECK_FALSE(card->raised);
    // Out of turn: the turn's message, no record.
    TurnTo(g, 1, false);
    g.OnCardClicked(card);
    CHECK(t.told == std::vector<std::wstring>{L"It is Alfred's turn to play"});
    CHECK(t.Queued(0) == 0);
    // A second stock click while the first draw is on its way.
    TurnTo(g, 0, false);
    // Nothing is applied between these three clicks, so the draw still counts as not made. The
    // record already waiting is what must stop the second draw and the take of the pile.
    g.OnStockClicked(nullptr);
    g.OnStockClicked(nullptr);
    g.OnDiscardPileClicked();
    CHECK(t.Queued(0) == 1);
    g.Tick();
    // The hand had 13 cards, so 14 proves that exactly one draw took effect.
    CHECK(g.Seat(0).Count() == 14);
    CHECK_FALSE(g.needDraw);
    // After the discard is queued nothing more is.
    Card* last = g.Seat(0).CardAt(0);
    // The queen of spades is not a legal discard; if she happens to come first, the next card is
    // used so that the click is accepted.
    if (last->rank == 12 && last->suit == S)
        last = g.Seat(0).CardAt(1);
    // Raised directly instead of by a click, which would need a tick and put another record in the
    // queue.
    last->raised = true;
    g.OnDiscardPileClicked();
    g.OnDiscardPileClicked();
    // Once the discard waits, even a toggle is refused, because the turn ends when the discard is
    // applied.
    g.OnCardClicked(g.Seat(0).CardAt(2));
    CHECK(t.Queued(0) == 1);
}

TEST_CASE("A meld clicked in the same tick as a card that spoils it is tested again and dropped, changing nothing")
{
    Game t;
    TestArlington& g = t.g;
    Rig(g, {{{7, C}, {7, D}, {7, H}, {4, S}}, {{3, C}}}, {{10, H}});
    TurnTo(g, 0, true);
    Raise(g, 0, {{7, C}, {7, D}, {7, H}});
    // Two records are queued in this order, and one is applied at each tick. The meld was tested
    // while three sevens were raised, but by its turn only the clubs and diamonds are, and two
    // cards make no meld.
    g.OnCardClicked(Find(g.Seat(0), 7, H)); // to be lowered at the next tick
    g.OnMeldSlotClicked(&g.Meld(0, 2));     // tested with the three raised
    REQUIRE(t.Queued(0) == 2);
    g.Tick();
    // Taken after the first tick, so that the lowered 7 is part of the starting point and the
    // second tick alone is measured.
    const std::string before = State(g);
    g.Tick();
    CHECK(t.Queued(0) == 0);
    CHECK(State(g) == before);
    CHECK(g.Meld(0, 2).Count() == 0);
    // The second test is silent: the user gets no message for a meld that was valid when clicked.
    CHECK(t.told.empty());
}

// The same records take two routes: put straight into the user's queue, without the tests of a
// click, and received from a remote seat. Both are judged at the tick, but a refusal ends
// differently: a local one is forgotten, while a received one shows that the two tables disagree.
TEST_CASE("Records the rules refuse: dropped when queued here, the table out of step when received; valid ones applied")
{
    struct Case {
        const char* name;
        bool drawn;
        // A function and not a finished record, because the card ids are known only after the
        // hands are laid out, and the seat depends on the route.
        std::function<ArlingtonMove(TestArlington&, unsigned seat)> record;
        bool valid;
    };
    // Gives the id of a face in the mover's hand. The face must be there, since the result of Find
    // is used without a test.
    auto card = [](std::uint32_t rank, std::uint32_t suit) {
        return [rank, suit](TestArlington& g, unsigned seat) { return Find(g.Seat(seat), rank, suit)->id; };
    };
    const auto nineC = card(9, C);
    const auto sixH = card(6, H);
    const auto fourH = card(4, H);
    const Case cases[] = {
        {"a draw of the stock's top", false,
         [](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::Draw, g.Stock().PeekTopCard()->id); }, true},
        {"a draw of a card below the top", false,
         [](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::Draw, g.Stock().CardAt(0)->id); }, false},
        {"a second draw", true,
         [](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::Draw, g.Stock().PeekTopCard()->id); }, false},
        {"a take of the pile", false, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::TakePile); }, true},
        {"a take after the draw", true, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::TakePile); }, false},
        {"a discard", true, [=](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::Discard, fourH(g, s)); }, true},
        {"a discard before the draw", false,
         [=](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::Discard, fourH(g, s)); }, false},
        {"an exchange with the exact card", true,
         [=](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::ExchangeJoker, sixH(g, s)); }, true},
        {"an exchange with a wrong card", true,
         [=](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::ExchangeJoker, nineC(g, s)); }, false},
        {"a meld into slot 3", true, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::Meld, 3); }, true},
        {"a meld into slot 8", true, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::Meld, 8); }, false},
        {"a meld into slot 255", true, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::Meld, 255); }, false},
        {"a meld before the draw", false, [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::Meld, 3); }, false},
        {"a joker rank for a slot without the joker", true,
         [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::JokerRank, 0, 1, 7, 4); }, false},
        {"a joker rank for slot 8", true,
         [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::JokerRank, 0, 8, 7, 4); }, false},
        {"a joker suit for a sequence", true,
         [](TestArlington&, unsigned s) { return Move(s, ArlingtonMoveKind::JokerSuit, 0, 0, 6, 2); }, false},
        {"a toggle of a card in hand", false,
         [=](TestArlington& g, unsigned s) { return Move(s, ArlingtonMoveKind::ToggleCard, nineC(g, s)); }, true},
        {"kind 8", true,
         [](TestArlington&, unsigned s) {
             // Written into the field directly, because Move takes a named kind.
             ArlingtonMove m = Move(s, ArlingtonMoveKind::Draw);
             m.kind = 8;
             return m;
         },
         false},
    };
    for (bool received : {false, true}) {
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            CAPTURE(received);
            Game t(received);
            TestArlington& g = t.g;
            // The mover holds a pair for the pile, three nines for a meld
            // and the joker's card; the joker stands for the 6 of hearts.
            const unsigned mover = received ? 1 : 0;
            const unsigned other = 1 - mover;
            std::vector<std::vector<Face>> hands(2);
            // The two tens go with the 10 of hearts on the pile, the three nines form a meld and
            // the 6 of hearts is the card the joker stands for, so each valid record finds its
            // cards in one layout.
            hands[mover] = {{9, C}, {9, D}, {9, S}, {6, H}, {4, H}, {10, D}, {10, S}};
            hands[other] = {{5, H}, {0, J}, {7, H}, {3, C}};
            Rig(g, hands, {{10, H}});
            g.Seat(other).isComputer = !received;
            // The other seat melds first, so that the joker lies on the table and the exchange and
            // joker records have something to refer to.
            TurnTo(g, other, true);
            Raise(g, other, {{5, H}, {0, J}, {7, H}});
            REQUIRE(g.MeldIntoSlot(other, 0, nullptr, false));
            REQUIRE(g.jokerCard.rank == 6);
            g.Seat(other).isComputer = received ? false : true;
            TurnTo(g, mover, c.drawn);
            // A meld record names only a slot; its cards are the ones raised. The nines are raised
            // in the case before the draw as well, so that only the missing draw can be the cause
            // of its refusal. The tens serve the take of the pile.
            Raise(g, mover, c.name == std::string("a meld into slot 3") || c.name == std::string("a meld before the draw")
                                ? std::vector<Face>{{9, C}, {9, D}, {9, S}}
                                : std::vector<Face>{{10, D}, {10, S}});
            const ArlingtonMove record = c.record(g, mover);
            if (received)
                t.Receive(record);
            else
                g.Seat(mover).QueueMove(&record, 16);
            // Even a record that breaks the rules gets into the queue, slot 255 and kind 8
            // included. Refusal is the work of the tick.
            REQUIRE(t.Queued(mover) == 1);
            const std::string before = State(g);
            g.Tick();
            CHECK(t.Queued(mover) == 0);
            if (c.valid) {
                CHECK(State(g) != before);
                // A second tick gives a delayed reset the chance to show; a valid record must not
                // bring one.
                g.Tick();
                CHECK(t.told.empty());
                CHECK(g.IsGameInProgress());
                continue;
            }
            // The text includes STATUS, so the refusing tick itself has not yet reset the game.
            // For a received record the message and the reset are checked after the next tick.
            CHECK(State(g) == before);
            g.Tick();
            if (received) {
                CHECK(t.told == std::vector<std::wstring>{kOutOfStep});
                CHECK_FALSE(g.IsGameInProgress());
            } else {
                CHECK(t.told.empty());
                CHECK(g.IsGameInProgress());
            }
        }
    }
}

// With the 5 and 6 of spades the joker can stand for the 7 or the 4, so the game has to ask. Yes
// gives 7, no gives 4.
TEST_CASE("The user's answer about the joker: recorded at once, its record applied again; another answer refused")
{
    for (int answer : {IDYES, IDNO}) {
        CAPTURE(answer);
        Game t;
        TestArlington& g = t.g;
        t.answer = answer == IDYES;
        Rig(g, {{{5, S}, {6, S}, {0, J}, {10, D}}, {{3, C}}});
        TurnTo(g, 0, true);
        Raise(g, 0, {{5, S}, {6, S}, {0, J}});
        const ArlingtonMove meld = Move(0, ArlingtonMoveKind::Meld, 2);
        g.Seat(0).QueueMove(&meld, 16);
        g.Tick();
        CHECK(t.told == std::vector<std::wstring>{L"Would you like the joker to be high?"});
        const std::uint32_t rank = answer == IDYES ? 7 : 4;
        // The rank is already set in the tick that asked, before the record of the answer has been
        // applied.
        CHECK(g.jokerCard.rank == rank);
        REQUIRE(t.Queued(0) == 1);
        CHECK(t.Front(0).kind == static_cast<std::uint8_t>(ArlingtonMoveKind::JokerRank));
        CHECK(t.Front(0).rank == rank);
        CHECK(t.Front(0).slot == 2);
        // Applying the answer's record repeats what is already so; it must neither be refused nor
        // change the rank.
        g.Tick();
        CHECK(t.Queued(0) == 0);
        CHECK(g.jokerCard.rank == rank);
        // The other end, once decided: refused and dropped, nothing changed.
        const ArlingtonMove other = Move(0, ArlingtonMoveKind::JokerRank, 0, 2, answer == IDYES ? 4 : 7, 4);
        g.Seat(0).QueueMove(&other, 16);
        g.Tick();
        CHECK(t.Queued(0) == 0);
        CHECK(g.jokerCard.rank == rank);
        // Still just the first question: the refused record brings no new question and no message.
        CHECK(t.told.size() == 1);
    }
}

TEST_CASE("Intake: only a whole record of the remote person's seat is queued")
{
    Game t(true);
    TestArlington& g = t.g;
    const ArlingtonMove draw = Move(1, ArlingtonMoveKind::Draw, g.Stock().PeekTopCard()->id);
    // One byte short and one byte long are both turned away; a longer frame is not cut down to a
    // record.
    t.Receive(draw, 15);
    t.Receive(draw, 17);
    CHECK(t.Queued(1) == 0);
    ArlingtonMove wrong = draw;
    // The game has seats 0 and 1, so 2 names nobody. The frame with seat 0 below is refused for
    // another reason: a remote person may not move for the local user.
    wrong.seat = 2;
    t.Receive(wrong);
    wrong.seat = 0; // the local seat
    t.Receive(wrong);
    CHECK(t.Queued(0) + t.Queued(1) == 0);
    t.Receive(draw);
    REQUIRE(t.Queued(1) == 1);
    CHECK(std::memcmp(g.Seat(1).FrontMove(), &draw, 16) == 0);
    // A computer seat's moves are every program's own.
    Game offline;
    // The connection is set so that the frame is turned away because seat 1 is a computer, and not
    // for want of a link.
    offline.g.SetConnection(&offline.link);
    offline.Receive(draw);
    CHECK(offline.Queued(1) == 0);
    // The user's records go to the table whole, toggles too.
    TurnTo(g, 0, false);
    g.OnCardClicked(g.Seat(0).CardAt(0));
    // No tick has run since the click, so the record is sent when it is queued, before it is
    // applied here.
    REQUIRE(!t.link.Sent().empty());
    CHECK(t.link.Sent().back().header.type == kMsgMove);
    CHECK(t.link.Sent().back().payload.size() == 16);
    // Pins the place of the kind at byte 10 of the payload; moving that field would break play
    // with other programs.
    CHECK(t.link.Sent().back().payload[10] == static_cast<std::uint8_t>(ArlingtonMoveKind::ToggleCard));
}

TEST_CASE("The computer: its steps and choices")
{
    SUBCASE("it takes the pile before drawing")
    {
        Game t;
        TestArlington& g = t.g;
        // The pile's top is its last card, the 9 of hearts, which joins the pair to make a meld of
        // three. The king below it goes to the computer's hand, so the pile ends empty.
        Rig(g, {{{3, C}}, {{9, C}, {9, D}, {4, H}, {5, S}}}, {{13, D}, {9, H}});
        TurnTo(g, 1, false);
        g.ComputerPlay(1);
        CHECK(g.Meld(1, 0).Count() == 3);
        CHECK(g.Pile().Count() == 0);
        CHECK(Find(g.Seat(1), 13, D));
        CHECK(g.computerState == 1);
        CHECK_FALSE(g.needDraw);
    }
    SUBCASE("it exchanges the joker before melding")
    {
        Game t;
        TestArlington& g = t.g;
        Rig(g, {{{5, H}, {0, J}, {7, H}, {3, C}}, {{6, H}, {10, C}, {10, D}, {10, S}}});
        TurnTo(g, 0, true);
        Raise(g, 0, {{5, H}, {0, J}, {7, H}});
        REQUIRE(g.MeldIntoSlot(0, 0, nullptr, false));
        // The three tens could be melded as well, so the hand offers both actions. One call must
        // make the exchange and leave the step at 2, where melds are sought.
        TurnTo(g, 1, true);
        g.ComputerPlay(1);
        CHECK(Find(g.Seat(1), 0, J));
        // The user's meld still has three cards: the 6 went in where the joker came out.
        CHECK(g.Meld(0, 0).Count() == 3);
        CHECK(g.computerState == 2);
    }
    SUBCASE("three deuces, wild, and no other triple: no new meld that turn")
    {
        Game t;
        TestArlington& g = t.g;
        Rig(g, {{{3, C}}, {{2, C}, {2, D}, {2, H}, {9, C}, {9, D}, {5, S}}});
        TurnTo(g, 1, true);
        g.computerState = 2;
        g.ComputerPlay(1);
        // Step 2 repeats while melds are found and gives way to 3 when there is none. The pair of
        // nines does not start one here either.
        CHECK(g.computerState == 3);
        CHECK(g.Meld(1, 0).Count() == 0);
    }
    SUBCASE("a pure run of three is not melded, a run of four is")
    {
        for (bool four : {false, true}) {
            Game t;
            TestArlington& g = t.g;
            std::vector<Face> mine{{5, S}, {6, S}, {7, S}, {11, C}};
            if (four)
                mine.push_back({8, S});
            Rig(g, {{{3, C}}, mine});
            TurnTo(g, 1, true);
            g.computerState = 2;
            g.ComputerPlay(1);
            // The pure run of four goes to the cleared cards and leaves the jack of clubs alone in
            // the hand, 5 - 4 = 1. The run of three stays, and all four cards with it.
            CHECK(g.Cleared().Count() == (four ? 4u : 0u));
            CHECK(g.Seat(1).Count() == (four ? 1u : 4u));
        }
    }
    SUBCASE("with one or two cards left it lays off only with at least as many melds, wild cards then too")
    {
        struct Case {
            std::vector<Face> hand;
            int melds;
            bool laysOff;
        };
        const Case cases[] = {
            {{{2, C}, {12, D}}, 1, false},
            {{{2, C}, {12, D}}, 2, true},
            {{{2, C}}, 1, true},
        };
        for (const Case& c : cases) {
            Game t;
            TestArlington& g = t.g;
            std::vector<Face> mine = c.hand;
            const std::vector<std::vector<Face>> melds{{{5, S}, {6, S}, {7, S}}, {{9, H}, {9, D}, {9, C}}};
            // The cards of the melds start in the hand, because a meld can only be made from
            // there; once they are laid, only the case's own cards are left.
            for (int i = 0; i < c.melds; ++i)
                mine.insert(mine.end(), melds[i].begin(), melds[i].end());
            Rig(g, {{{3, C}}, mine});
            TurnTo(g, 1, true);
            for (int i = 0; i < c.melds; ++i) {
                Raise(g, 1, melds[i]);
                REQUIRE(g.MeldIntoSlot(1, static_cast<std::size_t>(i), nullptr, false));
            }
            REQUIRE(g.Seat(1).Count() == c.hand.size());
            g.computerState = 3;
            g.ComputerPlay(1);
            // One call lays off at most one card here. The deuce is the only candidate, since the
            // queen of diamonds fits neither the spade run nor the nines: two cards become one,
            // and a single card becomes none.
            CHECK(g.Seat(1).Count() == c.hand.size() - (c.laysOff ? 1 : 0));
        }
    }
    SUBCASE("it never discards a wild card or the queen of spades while another card may go")
    {
        // The search for a discard starts at a random card, so one seed could find the 8 by luck.
        // The other four cards are all wild or the queen of spades.
        for (unsigned seed = 1; seed <= 12; ++seed) {
            Game t;
            TestArlington& g = t.g;
            g.SeedRandom(seed);
            Rig(g, {{{3, C}}, {{2, C}, {0, J}, {12, S}, {8, D}, {2, H}}}, {{10, H}});
            TurnTo(g, 1, true);
            g.computerState = 4;
            g.ComputerPlay(1);
            REQUIRE(g.Pile().Count() == 2);
            const Card* top = g.Pile().CardAt(1);
            CHECK(top->rank == 8);
        }
    }
    SUBCASE("a hand that ended in its turn: the next deal opens with its draw")
    {
        Game t;
        TestArlington& g = t.g;
        // Leaves the step as a hand that ended during laying off would. If the new deal did not
        // set it back to 0, the computer would go on from there and skip its draw.
        g.computerState = 3;
        g.STATUS = kStateHandOver;
        // One tick is left to wait, so the next tick deals the new hand.
        g.DELAY = 1;
        g.DEALER = 1; // the deal passes to seat 0: the computer at seat 1 moves first
        g.Tick();
        REQUIRE(g.STATUS == kStatePlaying);
        REQUIRE(g.TURN == 1);
        CHECK(g.computerState == 0);
        const std::size_t before = g.Seat(1).Count();
        g.Tick();
        CHECK(g.Seat(1).Count() >= before + 1);
    }
    SUBCASE("its draws from the generator: one for the suit of a joker in a set, one for a discard's start")
    {
        Game t;
        TestArlington& g = t.g;
        g.SeedRandom(42);
        Rig(g, {{{3, C}}, {{13, C}, {13, D}, {0, J}, {4, S}, {8, S}}});
        TurnTo(g, 1, true);
        g.computerState = 2;
        g.ComputerPlay(1);
        REQUIRE(g.Meld(1, 0).hasJoker);
        // A meld was made, so the step stays at 2 to look for another. It is then set to 4 by
        // hand, which passes over laying off and keeps the count to the two steps in question.
        CHECK(g.computerState == 2);
        g.computerState = 4;
        g.ComputerPlay(1);
        CHECK(g.Pile().Count() == 1);
        // Two kings and the joker form a set, where the joker's suit is open and costs one number;
        // the start of the discard search costs the other. This check draws from the game's
        // generator itself, so it comes last.
        CHECK(DrawsSince(g.random, 42) == 2);
    }
}
