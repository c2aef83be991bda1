// Smartcard Poker on the harness, against the simulated card program behind
// the fake reader: the deal, the raised cards and the draw, the result, the
// double-up and the pick by a click on a dealer's card, the card's refusals,
// the controls in every state, seeded runs under the card's real rules and
// runs of random answers.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SmartCardTable.h"

#include <map>
#include <set>

using namespace ScGamesTest;
using namespace TestSupport;

namespace {

using Table = SmartCardTable<SCPoker>;

// The instruction bytes of the game's commands. Each stands second in the command, after 0xFF, so
// a draw begins FF 12; the expected lists of t.Sent() below are written in these bytes, in the
// order sent.
constexpr int kDeal = 0x10;
constexpr int kDraw = 0x12;
constexpr int kResult = 0x14;
constexpr int kAnswer = 0x16;
constexpr int kPick = 0x18;
constexpr int kReadCredit = 0x1A;

// The texts are compared as whole strings, both to recognise the question that needs a choice and
// to check the boxes and the pane, so a change of one character in the game fails the tests.
const std::wstring kDoubleUp = L"Do you want to double up?";
const std::wstring kLost = L"Too bad. Better luck next time.";
const std::wstring kNoCredit = L"You do not have enough credit to place this bet.";
const std::wstring kDealFailed = L"There was a problem dealing the cards.";
const std::wstring kCardNotFound = L"Unable to find the dealt card.";

// The text is plural for one unit too: Won(1) ends in "1 units", as the game writes it.
std::wstring Won(int units)
{
    return L"Congratulations! You won " + std::to_wstring(units) + L" units";
}

// Yes to the first `yes` double-up questions, No after; OK to the rest.
void DoubleUp(Table& t, int yes)
{
    // The counter is shared because the lambda is kept in t.answers after this function returns.
    // With yes = 2 the first two questions get IDYES and the third IDNO. Calling DoubleUp again
    // installs a new lambda whose count starts at 0.
    auto count = std::make_shared<int>(0);
    t.answers.SetChoice([count, yes](const std::wstring&, const std::wstring& text, HWND dialog) {
        if (text == kDoubleUp)
            return (*count)++ < yes ? IDYES : IDNO;
        return AutoAnswer::DefaultChoice(L"", text, dialog);
    });
}

// A click on the user's card at `index`, as the hand's window takes it.
void ClickLocal(Table& t, std::size_t index)
{
    // The index must name a card in the hand now: at() throws past the end, so callers that pick
    // at random test Count() first.
    Player& local = t.Local();
    const HandEntry& entry = local.Entries().at(index);
    t.answers.TopUp();
    // Cards in the user's hand overlap, and the next one covers all but a strip at the left. Three
    // pixels in from the card's own left edge hits that strip; the middle would hit a neighbour.
    // The y comes from the entry, so a raised card is hit too.
    ClickAt(local.GetWindow(), entry.x + 3, entry.y + local.CardHeight() / 2);
    t.Check();
}

// A click on the dealer's card at `index`.
void ClickDealer(Table& t, std::size_t index)
{
    Player& dealer = t.Dealer();
    const HandEntry& entry = dealer.Entries().at(index);
    t.answers.TopUp();
    // In a double-up the dealer's cards lie apart without overlapping, so the middle of the card
    // belongs to it alone.
    ClickAt(dealer.GetWindow(), entry.x + dealer.CardWidth() / 2, entry.y + dealer.CardHeight() / 2);
    t.Check();
}

void ScoreIsCredit(Table& t)
{
    // Adds a rule to the table's own checks: the score shown must equal the credit the simulated
    // card holds. It catches a stake or a win that moved on the card without the game reading the
    // credit again. Without a reader there is no card to compare with.
    t.extraCheck = [&t](SCPoker& game, std::vector<std::string>& problems) {
        const std::int32_t score = game.GetSeat(game.GetLocalSeat())->score;
        if (t.reader && static_cast<std::uint32_t>(score) != t.Program().Credit())
            problems.push_back("score " + std::to_string(score) + " but the card holds " +
                               std::to_string(t.Program().Credit()));
    };
}

Bytes DrawData(const Bytes& command)
{
    // The five data bytes follow the header FF 12 00 00 05. A command too short to hold them gives
    // an empty result, which fails the comparison instead of reading past the end.
    return command.size() >= 10 ? Bytes(command.begin() + 5, command.begin() + 10) : Bytes();
}

} // namespace

TEST_CASE("Poker hands as the card deals and answers them")
{
    // One row per hand: what is set up, what the user does, and everything that must be seen
    // afterwards. The boxes and commands count from after the start and must match in full and in
    // order, so an extra command fails a row as a missing one does.
    struct Case {
        const char* name;
        std::uint32_t credit;
        int doubleUps;                       // questions answered Yes
        // May be null, as in the row with a credit of 0; the loop tests for it before the call.
        std::function<void(Table&)> prepare; // after the start
        std::function<void(Table&)> play;
        std::vector<std::wstring> boxes;
        std::vector<int> sent;
        GameState state;
        std::wstring pane;
        Bytes local;
        // A face-down card has the code 0, so four zeros mean four cards not yet revealed, while
        // an empty list means no cards at all.
        Bytes dealer;
        std::int32_t score;
    };
    // Each pack serves one deal or one double-up, in the order given. After a declined double-up
    // the second pack is therefore the next hand; after an accepted one it gives the user's single
    // card and then the dealer's four. The packs are captured by value because the lambda runs
    // after this call has ended.
    auto stack = [](std::vector<Bytes> packs) {
        return [packs](Table& t) {
            for (const Bytes& pack : packs)
                t.Program().StackNextPack(pack);
        };
    };
    // The first press deals and the second draws, which also brings the result; a third deals the
    // next hand if the game is between hands.
    auto draws = [](int n) {
        return [n](Table& t) {
            for (int i = 0; i < n; ++i)
                t.Draw();
        };
    };
    // Five different ranks in mixed suits, neither straight nor flush, lose the bet of 1: 500
    // becomes 499. The pair of aces below pays 1, which brings 499 back to 500.
    const Bytes nothing = {C(2), D(5), H(7), S(9), C(12)};
    const Bytes aces = {C(1), D(1), S(3), H(7), C(8)};
    const Case cases[] = {
        {"winnings 00 00 00: pane 2 and no double-up", 500, 1, stack({nothing}), draws(2), {},
         {kDeal, kReadCredit, kDraw, kResult}, SC_BETWEEN_HANDS, kLost, nothing, {}, 499},
        {"a click between hands raises nothing, and the next Draw deals", 500, 1, stack({nothing, aces}),
         [](Table& t) {
             // Two deals at 1 unit each and no win leave 500 - 1 - 1 = 498.
             t.Draw();
             t.Draw();
             ClickLocal(t, 0);
             CHECK_FALSE(t.Local().CardAt(0)->raised);
             t.Draw();
         },
         {}, {kDeal, kReadCredit, kDraw, kResult, kDeal, kReadCredit}, SC_IN_HAND, L"", aces, {}, 498},
        {"declined: the winnings stay, the credit is read, Draw deals", 500, 0, stack({aces, nothing}),
         [](Table& t) {
             // The aces return the bet, so the credit is back at 500 when the question is
             // declined; the third Draw stakes 1 again and leaves 499.
             t.Draw();
             t.Draw();
             CHECK(t->GetState() == SC_BETWEEN_HANDS);
             t.Draw();
         },
         {kDoubleUp}, {kDeal, kReadCredit, kDraw, kResult, kReadCredit, kAnswer, kReadCredit, kDeal, kReadCredit},
         SC_IN_HAND, L"", nothing, {}, 499},
        {"accepted: the user's card and four face-down cards; Draw waits for the pick", 500, 1,
         stack({aces, {H(9), C(2), D(5), H(10), S(13)}}),
         [](Table& t) {
             t.Draw();
             t.Draw();
             // Draw stays visible but disabled. The press after it must add nothing to the
             // commands, which end with the credit read after the accept: 500 - 1 + 1 - 1 = 499,
             // the unit won being staked again.
             CHECK(StateOf(t->GetDrawButton().GetHwnd()) == ControlState{true, false});
             t.Draw(); // does nothing
         },
         {kDoubleUp}, {kDeal, kReadCredit, kDraw, kResult, kReadCredit, kAnswer, kReadCredit}, SC_DOUBLE_UP,
         Won(1), {H(9)}, {0, 0, 0, 0}, 499},
        {"an accept the card refuses: one message, between hands", 500, 1,
         [](Table& t) {
             // The refusal comes after the win was credited, so the score stays 500, the aces stay
             // on the table and no further credit read is sent.
             t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
             t.Program().ScriptAnswer(kAnswer, {}, 0x6985);
         },
         draws(2), {kDoubleUp, kDealFailed}, {kDeal, kReadCredit, kDraw, kResult, kReadCredit, kAnswer},
         SC_BETWEEN_HANDS, Won(1), aces, {}, 500},
        {"a double-up card that names no card: the message, and no pick", 500, 1,
         [](Table& t) {
             // The answer reports success but its card byte matches no card. The four face-down
             // cards are already laid out by then and stay, the user's hand is empty, and the
             // click on one of them must not send a pick because the game has gone back between
             // hands.
             t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
             t.Program().ScriptAnswer(kAnswer, {0x1F}, 0x9000);
         },
         [](Table& t) {
             t.Draw();
             t.Draw();
             ClickDealer(t, 0);
         },
         {kDoubleUp, kCardNotFound}, {kDeal, kReadCredit, kDraw, kResult, kReadCredit, kAnswer, kReadCredit},
         SC_BETWEEN_HANDS, Won(1), {}, {0, 0, 0, 0}, 500},
        {"a credit of 0 and the bet 1: the message, and still between hands", 0, 0, nullptr, draws(2),
         {kNoCredit, kNoCredit}, {}, SC_BETWEEN_HANDS, L"", {}, {}, 0},
        {"a credit of 3 and the bet 5, then the bet 3 deals", 3, 0,
         [](Table& t) {
             // The bet is compared with the credit before anything is sent, so the refused 5
             // leaves no command behind. A bet equal to the credit is allowed: 3 - 3 leaves a
             // score of 0.
             t.ChooseBet(5);
             t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
         },
         [](Table& t) {
             t.Draw();
             CHECK(StateOf(t->GetBetList().GetHwnd()) == ControlState{true, true});
             t.ChooseBet(3);
             t.Draw();
         },
         {kNoCredit}, {kDeal, kReadCredit}, SC_IN_HAND, L"", aces, {}, 0},
        {"a deal the card refuses", 500, 0, [](Table& t) { t.Program().ScriptAnswer(kDeal, {}, 0x6A86); }, draws(1),
         {kDealFailed}, {kDeal}, SC_BETWEEN_HANDS, L"", {}, {}, 500},
        {"a deal naming no card", 500, 0, [](Table& t) { t.Program().ScriptAnswer(kDeal, {C(2), C(3), 0x30, 0, 0}, 0x9000); },
         draws(1), {kCardNotFound}, {kDeal}, SC_BETWEEN_HANDS, L"", {C(2), C(3)}, {}, 500},
        {"a draw the card refuses: Draw does nothing until a new game", 500, 0,
         [nothing](Table& t) {
             // The draw's failure leaves the game in SC_DEALING, so the third and fourth presses
             // send nothing. The bet was already taken by the deal, hence 499.
             t.Program().StackNextPack(nothing);
             t.Program().ScriptAnswer(kDraw, {}, 0x6985);
         },
         draws(4), {kDealFailed}, {kDeal, kReadCredit, kDraw}, SC_DEALING, L"", nothing, {}, 499},
        {"a result the card cannot give", 500, 0,
         [nothing](Table& t) {
             // The draw itself went through and only the result fails; the hand on the table stays
             // the dealt one.
             t.Program().StackNextPack(nothing);
             t.Program().ScriptAnswer(kResult, {}, 0);
         },
         draws(3), {kDealFailed}, {kDeal, kReadCredit, kDraw, kResult}, SC_DEALING, L"", nothing, {}, 499},
        {"a result naming one card twice", 500, 0,
         [nothing](Table& t) {
             // The first 2 of clubs is placed; the second can't be found again, since the card is
             // already in the hand. The hand is left with that one card, and the three valid ones
             // after it are not reached.
             t.Program().StackNextPack(nothing);
             t.Program().ScriptAnswer(kResult, {C(2), C(2), H(7), S(9), C(12), 0, 0, 0}, 0x9000);
         },
         draws(2), {kCardNotFound}, {kDeal, kReadCredit, kDraw, kResult}, SC_DEALING, L"", {C(2)}, {}, 499},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Table t(c.credit);
        DoubleUp(t, c.doubleUps);
        // The start comes before prepare, which may choose a bet for the running game, and Forget
        // after both drops the start's own traffic, so a row's list begins with the first press of
        // Draw.
        t.Start();
        REQUIRE(t->GetState() == SC_BETWEEN_HANDS);
        if (c.prepare)
            c.prepare(t);
        t.Forget();
        c.play(t);
        CHECK(t.Boxes() == c.boxes);
        CHECK(t.Sent() == c.sent);
        CHECK(t->GetState() == c.state);
        CHECK(t.table.Pane(2) == c.pane);
        CHECK(t.Codes(t.Local()) == c.local);
        CHECK(t.Codes(t.Dealer()) == c.dealer);
        CHECK(t.Local().score == c.score);
        CHECK_MESSAGE(t.Clean(), t.Report());
        for (const auto& asked : t.answers.AskedDialogs())
            CHECK(asked.caption == L"Smartcard Poker");
        // A timer tick must leave the final state alone, the half-finished ones such as SC_DEALING
        // and SC_DOUBLE_UP included.
        const GameState before = t->GetState();
        CHECK(t.Tick());
        CHECK(t->GetState() == before);
    }
}

TEST_CASE("Raising the second and fifth cards sends 00 FF 00 00 FF and lowers both")
{
    Table t;
    DoubleUp(t, 0);
    t.Start();
    // Five cards are dealt and the last two of the pack are the replacements, used in order: the 8
    // of clubs takes the place of the 3 of diamonds at index 1, and the 2 of spades that of the 9
    // of spades at index 4.
    t.Program().StackNextPack({C(1), D(3), D(1), H(7), S(9), C(8), S(2)});
    t.Draw();
    REQUIRE(t->GetState() == SC_IN_HAND);
    ClickLocal(t, 1);
    ClickLocal(t, 4);
    ClickLocal(t, 2);
    ClickLocal(t, 2); // raised and lowered again
    CHECK(t.Local().CardAt(1)->raised);
    CHECK(t.Local().CardAt(4)->raised);
    CHECK_FALSE(t.Local().CardAt(2)->raised);
    // A raised card stands above the others.
    CHECK(t.Local().Entries()[1].y < t.Local().Entries()[0].y);
    // A click on the dealer's side raises nothing and sends nothing.
    t.Forget();
    t.answers.TopUp();
    // The handler is called directly with null, the case of a click that has no card, and must
    // leave the hand in play as it is.
    t->OnCardClicked(nullptr);
    CHECK(t.Sent().empty());

    t.Draw();
    REQUIRE(t.Sent().size() >= 2);
    CHECK(t.Sent()[0] == kDraw);
    // One byte per card in the order of the hand: FF asks for a replacement, 00 keeps the card.
    // The byte's position alone tells the card which one is meant, so the hand must not be
    // reordered between the deal and the draw.
    CHECK(t.Command(0) == Bytes{0xFF, kDraw, 0, 0, 5, 0x00, 0xFF, 0x00, 0x00, 0xFF});
    CHECK(DrawData(t.Command(0)) == Bytes{0x00, 0xFF, 0x00, 0x00, 0xFF});
    // The final hand in the card's order, nothing raised: a pair of aces.
    CHECK(t.Codes(t.Local()) == Bytes{C(1), C(8), D(1), H(7), S(2)});
    for (const HandEntry& entry : t.Local().Entries())
        CHECK_FALSE(entry.card->raised);
    CHECK(t.table.Pane(2) == Won(1));
    CHECK(t.Boxes() == std::vector<std::wstring>{kDoubleUp});
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    CHECK_MESSAGE(t.Clean(), t.Report());
}

TEST_CASE("The double-up pick: the card clicked is sent, and shown where it was clicked")
{
    // The user's 9 against the dealer's 2, 5, 10 and king, left to right.
    const Bytes dealer = {C(2), D(5), H(10), S(13)};
    struct Case {
        std::size_t clicked;
        int winnings; // of a stake of 1
    };
    // The 9 beats the 2 and the 5 and doubles the stake of 1 to 2; it loses to the 10 and the
    // king, which pay 0.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 0}, {3, 0}};
    for (const Case& c : cases) {
        CAPTURE(c.clicked);
        Table t;
        ScoreIsCredit(t);
        DoubleUp(t, 1);
        t.Start();
        t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
        t.Program().StackNextPack({H(9), dealer[0], dealer[1], dealer[2], dealer[3]});
        t.Draw();
        t.Draw();
        REQUIRE(t->GetState() == SC_DOUBLE_UP);
        // The stake has left the credit: the score shows it.
        CHECK(t.Local().score == 499);
        // Four distinct face-down cards, side by side, none of the deck's.
        REQUIRE(t.Dealer().Count() == 4);
        // Comparing pointers shows that the four are separate objects. If one object were used
        // four times, a click could not be traced back to its position, and the position is what
        // the pick sends.
        std::set<const Card*> distinct;
        for (const HandEntry& entry : t.Dealer().Entries()) {
            CHECK(t->IsStandIn(entry.card));
            CHECK_FALSE(entry.card->isUp);
            distinct.insert(entry.card);
        }
        CHECK(distinct.size() == 4);
        CHECK(t.Dealer().Entries()[1].x - t.Dealer().Entries()[0].x == t.Dealer().CardWidth() + 10);
        CHECK(t.Dealer().Entries()[0].y == t.Dealer().Entries()[1].y);
        // All four face-down cards have left their own pile for the dealer's hand; after the pick
        // the count must be 4 again, or the next double-up would run short.
        CHECK(t->GetStandIns().Count() == 0);

        t.Forget();
        ClickDealer(t, c.clicked);
        REQUIRE(t.Sent().size() >= 2);
        // The third byte is the position counted from 0 at the left, so a click on the king sends
        // FF 18 03 00.
        CHECK(t.Command(0) == Bytes{0xFF, kPick, static_cast<std::uint8_t>(c.clicked), 0});
        CHECK(t.Sent()[1] == kResult);
        CHECK(t.Codes(t.Dealer()) == dealer);
        // The revealed card has to lie where the user clicked, so the hand's order on screen must
        // match the order on the card.
        CHECK(Table::CodeOf(*t.Dealer().CardAt(c.clicked)) == dealer[c.clicked]);
        CHECK(t->GetStandIns().Count() == 4);
        CHECK(t.table.Pane(2) == (c.winnings ? Won(c.winnings) : kLost));
        // A win offers the double-up again (answered No here).
        CHECK(t.Boxes() == (c.winnings ? std::vector<std::wstring>{kDoubleUp} : std::vector<std::wstring>{}));
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        // A win adds 2 to the 499 left after staking, giving 501; a loss leaves 499.
        CHECK(t.Local().score == 499 + c.winnings);
        CHECK_MESSAGE(t.Clean(), t.Report());
    }
}

TEST_CASE("Double-up picks the card refuses, clicks outside a double-up, and a second double-up")
{
    Table t;
    ScoreIsCredit(t);
    // Two questions are accepted and the third declined, which uses three packs: the deal, the
    // first double-up and the second.
    DoubleUp(t, 2);
    t.Start();
    t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
    t.Program().StackNextPack({H(9), C(2), D(5), H(10), S(13)});
    t.Program().StackNextPack({S(1), C(3), D(4), H(6), S(7)});
    t.Draw();
    t.Draw();
    REQUIRE(t->GetState() == SC_DOUBLE_UP);

    // Refused: nothing shown, nothing changed, and another pick is taken.
    t.Program().ScriptAnswer(kPick, {}, 0x6A86);
    t.Forget();
    ClickDealer(t, 2);
    // A refused pick must not be followed by a request for the result, since no round was decided.
    CHECK(t.Sent() == std::vector<int>{kPick});
    CHECK(t->GetState() == SC_DOUBLE_UP);
    CHECK(t.Codes(t.Dealer()) == Bytes{0, 0, 0, 0});
    CHECK(t.Boxes().empty());

    ClickDealer(t, 0); // the 9 beats the 2: won, and accepted again
    // The record was not cleared after the refused pick, so kPick stands twice. The win then runs
    // through result, credit, the accepted question and the credit once more.
    CHECK(t.Sent() == std::vector<int>{kPick, kPick, kResult, kReadCredit, kAnswer, kReadCredit});
    CHECK(t->GetState() == SC_DOUBLE_UP);
    CHECK(t.Codes(t.Local()) == Bytes{S(1)});
    CHECK(t.Codes(t.Dealer()) == Bytes{0, 0, 0, 0});
    // The 2 units won went into the credit and straight out again as the new stake: 499 + 2 - 2.
    CHECK(t.Local().score == 499);

    ClickDealer(t, 3); // the ace beats the 7: 4 units, then declined
    CHECK(t.Codes(t.Dealer()) == Bytes{C(3), D(4), H(6), S(7)});
    CHECK(t.table.Pane(2) == Won(4));
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    // The stake of 2 doubles to 4, and declining leaves it in the credit: 499 + 4 = 503.
    CHECK(t.Local().score == 503);

    // Between hands a click on a dealer's card sends nothing.
    t.Forget();
    ClickDealer(t, 1);
    CHECK(t.Sent().empty());
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    CHECK_MESSAGE(t.Clean(), t.Report());
}

TEST_CASE("Poker's bet list and Draw in every state")
{
    // The fields are shown and enabled. Before a start the controls are hidden yet enabled, so a
    // press sent to Draw then still has to be turned away by the game's state.
    const ControlState hidden{false, true}, on{true, true}, off{true, false};
    auto check = [](Table& t, ControlState bets, ControlState draw) {
        CHECK(StateOf(t->GetBetList().GetHwnd()) == bets);
        CHECK(StateOf(t->GetDrawButton().GetHwnd()) == draw);
        // The label's own style bit is tested because IsWindowVisible also depends on the parent
        // windows. A label has no enabled state to compare.
        CHECK((GetWindowLongW(t->GetBetLabel().GetWindow(), GWL_STYLE) & WS_VISIBLE) == (bets.shown ? WS_VISIBLE : 0));
    };
    Table t;
    DoubleUp(t, 1);
    check(t, hidden, hidden);
    t.Draw(); // before a start: nothing goes to the card
    CHECK(t.reader->Exchanges().empty());
    CHECK(t->GetState() == kStateIdle);
    t.Start();
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    check(t, on, on);
    CHECK(t->GetDrawButton().GetText() == std::wstring(L"Draw"));
    CHECK(t->GetBetLabel().GetText() == L"Bet:");
    const auto& items = t->GetBetList().GetItems();
    REQUIRE(items.size() == 5);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The game reads the bet from the item's data, not from its text or position, so both have
        // to agree with the number: item 0 is the bet 1.
        CHECK(items[i].data == i + 1);
        CHECK(items[i].text == std::to_wstring(i + 1));
    }
    CHECK(t->GetBetList().GetSelectedData() == 1);

    t.Program().StackNextPack({C(1), D(1), S(3), H(7), C(8)});
    t.Program().StackNextPack({H(9), C(2), D(5), H(10), S(13)});
    t.Draw();
    CHECK(t->GetState() == SC_IN_HAND);
    // The bet is locked from the deal until the hand is over, while Draw stays usable to exchange
    // cards.
    check(t, off, on);
    t.Draw();
    CHECK(t->GetState() == SC_DOUBLE_UP);
    check(t, off, off);
    ClickDealer(t, 3); // lost
    CHECK(t->GetState() == SC_BETWEEN_HANDS);
    check(t, on, on);

    // Only the draw is scripted to fail; the deal before it succeeds, which brings the game into
    // SC_DEALING with the controls of a hand in play.
    t.Program().ScriptAnswer(kDraw, {}, 0x6F00);
    t.Draw();
    t.Draw();
    CHECK(t->GetState() == SC_DEALING);
    check(t, off, on); // left as they were

    // The reset is the way out of the stuck state here, and it must hide the controls whatever
    // state it finds.
    t->ResetGame();
    CHECK(t->GetState() == kStateIdle);
    check(t, hidden, hidden);
    CHECK_MESSAGE(t.Clean(), t.Report());

    // A start without a reader: idle, the list and Draw enabled, still hidden.
    Table none(500, 1, false);
    none.Start();
    CHECK(none.Boxes() == std::vector<std::wstring>{L"Please attach a smart card reader and try again."});
    CHECK(none->GetState() == kStateIdle);
    check(none, hidden, hidden);
    none.Draw();
    CHECK(none->GetState() == kStateIdle);
}

TEST_CASE("Poker's table: the seats, the controls and the tooltip")
{
    Table t(77);
    t.Start();
    RECT client{};
    GetClientRect(t.table.main.Get(), &client);
    // The status bar covers the foot of the client area, so the controls are placed up from its
    // top edge; the bet list sits 30 pixels above Draw.
    const int bottom = client.bottom - t.table.statusBar.GetHeight();
    const int cardHeight = t.Local().CardHeight();
    const RECT bets = ChildRect(t->GetBetList().GetHwnd());
    const RECT draw = ChildRect(t->GetDrawButton().GetHwnd());
    CHECK(bets.left == client.right - 100);
    CHECK(bets.top == bottom - cardHeight - 50);
    CHECK(draw.top == bottom - cardHeight - 20);
    CHECK(draw.right - draw.left == 50);
    CHECK(t.Local().raiseMode == kRaiseMany);
    // The extra pair of parentheses hands doctest a plain bool, so it need not take apart and
    // print two function pointers.
    CHECK((t.Dealer().clickCallback == &SCPoker::PickDealerCardCallback));
    CHECK(t.Dealer().spacing == t.Dealer().CardWidth() + 10);
    wchar_t tip[kTooltipBufferChars] = {};
    SmartCardGame::UnitsTooltipCallback(&*t, tip, &t.Local());
    CHECK(std::wstring(tip) == L"77 units");
    CHECK(SCPoker::GetName() == std::wstring(L"Smartcard Poker"));
    CHECK(SCPoker::GetIndex() == 22);
    CHECK(t->GetRulesResourceId() == 12299);
    CHECK(ReadRcDataText(GetModuleHandleW(nullptr), 12299).find(L"double-up") != std::wstring::npos);
}

TEST_CASE("Two hundred poker hands under the card's rules: pairs and better kept, one double-up a hand")
{
    // The credit can't run out: 200 hands at 5 units at most cost 1000, and a lost double-up costs
    // only what the hand had just won. Every deal is therefore affordable, which the demand for
    // SC_IN_HAND below relies on.
    Table t(2000, 91);
    ScoreIsCredit(t);
    t.Start();
    Dice dice(17);
    int hands = 0, wins = 0, doubleUps = 0, doubleWins = 0;
    std::set<int> replaced;
    while (hands < 200 && t.Clean()) {
        REQUIRE(t->GetState() == SC_BETWEEN_HANDS);
        // Set anew for each hand so that the count restarts; otherwise only the first win of the
        // run would be doubled.
        DoubleUp(t, 1);
        t.ChooseBet(1 + dice.Next(5));
        t.Forget();
        t.Draw();
        ++hands;
        REQUIRE(t->GetState() == SC_IN_HAND);
        // Keep every card whose rank comes twice or more; without a pair,
        // keep a flush or a straight as it is, else replace everything.
        std::map<std::uint32_t, int> ranks;
        std::set<std::uint32_t> suits;
        for (const HandEntry& entry : t.Local().Entries()) {
            ++ranks[entry.card->rank];
            suits.insert(entry.card->suit);
        }
        const bool paired = std::any_of(ranks.begin(), ranks.end(), [](const auto& r) { return r.second > 1; });
        // Without a pair the five ranks differ, so a distance of 4 between highest and lowest
        // means a straight: 5 to 9 gives 9 - 5 = 4. The map keeps its keys sorted, which is why
        // its two ends are enough.
        const bool made = !paired && (suits.size() == 1 || (ranks.rbegin()->first - ranks.begin()->first == 4));
        int count = 0;
        for (std::size_t i = 0; i < t.Local().Count(); ++i) {
            // With 9 9 13 4 2 the three single ranks are raised and both nines kept; two pairs
            // raise one card, a full house none.
            if (!made && (!paired || ranks[t.Local().CardAt(i)->rank] == 1)) {
                t->OnCardClicked(t.Local().CardAt(i)); // as a click hands it over
                ++count;
            }
        }
        replaced.insert(count);
        t.Draw();
        if (t->GetState() == SC_DOUBLE_UP) {
            ++wins;
            ++doubleUps;
            t.answers.TopUp();
            t->PickDealerCard(t.Dealer().CardAt(dice.Next(4)));
            t.Check();
            // The first box is the question that led to the pick. A second one appears only if the
            // pick won and the double-up was offered again.
            if (t.Boxes().size() > 1)
                ++doubleWins;
        } else if (t.table.Pane(2) != kLost) {
            ++wins;
        }
        CHECK(t->GetState() == SC_BETWEEN_HANDS);
        std::set<std::uint8_t> shown;
        // Both hands share one set because the user's card and the dealer's four come from the
        // same pack: a code seen twice is a duplicated card. Zeros are skipped, as face-down cards
        // all have that code.
        for (const Bytes& codes : {t.Codes(t.Local()), t.Codes(t.Dealer())}) {
            for (std::uint8_t code : codes) {
                if (code)
                    CHECK(shown.insert(code).second);
            }
        }
    }
    CHECK_MESSAGE(t.Clean(), t.Report());
    CHECK(hands == 200);
    // These counts guard the test itself: without them a run that never won or never doubled would
    // pass without having reached that code.
    CHECK(wins > 0);
    CHECK(doubleUps > 0);
    CHECK(doubleWins > 0);
    CHECK(replaced.count(3) == 1); // a pair kept
    CHECK(replaced.count(5) == 1); // nothing kept
    CHECK(static_cast<std::uint32_t>(t.Local().score) == t.Program().Credit());
}

TEST_CASE("Poker against random answers: only its own messages, no state outside its own")
{
    const std::set<std::wstring> allowed = {kDoubleUp, kLost, kNoCredit, kDealFailed, kCardNotFound};
    Table t(100000, 5);
    Dice random(4242);
    t.answers.SetChoice([&random](const std::wstring&, const std::wstring& text, HWND dialog) {
        if (text == kDoubleUp)
            return random.Next(2) ? IDYES : IDNO;
        return AutoAnswer::DefaultChoice(L"", text, dialog);
    });
    t.Start();
    const std::uint16_t statuses[] = {0x9000, 0x9002, 0x6985, 0x6A84, 0x6100, 0x9FFF, 0x0000, 0x9001};
    for (int step = 0; step < 150 && t.Clean(); ++step) {
        // About one step in three queues an answer of 0 to 11 bytes, so empty answers and ones too
        // short for a status occur as well.
        if (random.Next(3) == 0) {
            Bytes answer(random.Next(12));
            // Three bytes in four have a single bit set in the upper half and 1 to 13 in the
            // lower, such as 0x40 | 12 = 0x4C; the fourth can be anything. Purely random bytes
            // would mostly fail at the first card and seldom get further into a hand.
            for (auto& b : answer)
                b = static_cast<std::uint8_t>(random.Next(4) == 0 ? random.Next(256)
                                                                   : (0x10 << random.Next(4)) | (1 + random.Next(13)));
            if (answer.size() >= 2 && random.Next(2)) {
                const std::uint16_t status = statuses[random.Next(8)];
                // The status is the last two bytes, high byte first: 0x6985 ends the answer in 69
                // 85. Half of the longer answers keep their random ending.
                answer[answer.size() - 2] = static_cast<std::uint8_t>(status >> 8);
                answer.back() = static_cast<std::uint8_t>(status);
            }
            t.Program().ScriptRaw(-1, answer);
        }
        switch (random.Next(5)) {
        case 0:
            t.ChooseBet(1 + random.Next(5));
            break;
        case 1:
            // An empty hand has no index to choose, and at() would throw.
            if (t.Local().Count() > 0)
                ClickLocal(t, random.Next(static_cast<std::uint32_t>(t.Local().Count())));
            break;
        case 2:
            if (t.Dealer().Count() > 0)
                ClickDealer(t, random.Next(static_cast<std::uint32_t>(t.Dealer().Count())));
            break;
        // Two of the five values fall here, so Draw is pressed more often than anything else and
        // hands move on.
        default:
            t.Draw();
            break;
        }
        // A failed draw or result leaves the game where Draw does nothing, so without a new start
        // now and then the rest of the run would test nothing.
        if (random.Next(40) == 0)
            t.Start();
    }
    CHECK_MESSAGE(t.Clean(), t.Report());
    // Forget is never called in this test, so this covers the boxes of the whole run.
    for (const std::wstring& text : t.Boxes())
        CHECK(allowed.count(text) == 1);
}
