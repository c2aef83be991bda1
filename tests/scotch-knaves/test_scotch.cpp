// Scotch Whist: the short deck and the deal, the trump card and the card
// values, what a trick scores and who takes it, whole seeded games on the
// game harness with the rules checked after every tick (39 points and nine
// tricks a deal), the same game from the same seed, a game saved and
// resumed, the SCOTCH element and damaged saves, two programs at one online
// table and the cards the rules refuse.
#include <doctest/doctest.h>

#include "SavedGames.h"
#include "TrickGames.h"
#include "lib/LwApp.h"
#include "support/SavedGames.h"
#include "support/WideText.h"

#include <algorithm>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace TrickGamesTest;

namespace {

// Limit handed to RunUntil. A game that never reaches its end makes RunUntil return false there,
// so the test fails instead of hanging. The twin test doubles it because two games share one run.
constexpr int kGameTicks = 12000;

// Both conditions are needed: the end of the game has been counted once and the state has come
// back to idle. The cast holds only because the drivers that use this predicate run a TestScotch.
bool Finished(CardGame& game)
{
    return static_cast<TestScotch&>(game).gamesEnded == 1 && game.GetState() == kStateIdle;
}

// What two runs of one seed are compared by. The trace depends on how the user's cards are
// entered, so a clicked run is compared with a queued one by played cards and scores alone.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

// Plays one game from its seed to the idle state and checks the totals that hold for any seed. The
// user sits at position; a null policy leaves the driver's own way of making the local moves in
// place. The result is returned so that callers can compare runs.
GameResult PlayWholeGame(unsigned seed, unsigned position, GameDriver::LocalPolicy policy = nullptr,
                         bool singleClick = false)
{
    Table<TestScotch> t(position);
    t->SetSingleClickPlay(singleClick);
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestScotch::PileList(), &answers);
    driver.SetCheck(ScotchRules());
    if (policy)
        driver.SetLocalPolicy(policy);
    // Nine ranks in four suits make 36 cards. A driver that sees fewer would run its later checks
    // on an incomplete set, so the test stops here.
    REQUIRE(driver.AllCards().size() == 36);
    t->StartOnlineGame(seed, true);

    CHECK_MESSAGE(driver.RunUntil(Finished, kGameTicks), driver.Report());
    // Eight deals of nine tricks make 72 tricks, and the local seat plays one card to each, so the
    // local moves must come to 72 as well.
    CHECK(t->handsStarted == 8);
    CHECK(t->tricksClosed == 8 * 9);
    CHECK(driver.LocalMoves() == 8 * 9);
    CHECK(t.table.Pane(0) == L"This game is finished");
    // Every deal gives out its nine tricks and 39 points.
    REQUIRE(t->deals.size() == 8);
    for (const auto& deal : t->deals) {
        CHECK(deal.tricks == 9);
        CHECK(deal.points == 39);
    }
    // 8 * 39 = 312. The deals are checked one by one above; this shows that the same points also
    // reached the seats' scores.
    CHECK(t->TotalScore() == 8 * 39);

    // Copied into the result because the table and the driver are destroyed on return.
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

// The card of that face in the seat's hand.
Card* Held(TestScotch& g, unsigned seat, std::uint32_t rank, std::uint32_t suit)
{
    for (const HandEntry& entry : g.Seat(seat).Entries()) {
        if (entry.card->rank == rank && entry.card->suit == suit)
            return entry.card;
    }
    // Callers must check for null: a card lying in another hand, or already played, is not found
    // here.
    return nullptr;
}

// The rank is itself the index into the string, and the two question marks fill the unused places
// 0 and 1. Rank 14 and suit 3 give "AS". Ranks must be 2 to 14 and suits 0 to 3.
std::string Name(std::uint32_t rank, std::uint32_t suit)
{
    return std::string(1, "??23456789TJQKA"[rank]) + "CDHS"[suit];
}

} // namespace

TEST_CASE("The registry entry, the names and the rules page")
{
    const std::wstring page = CheckRegistryEntry<Scotch>({L"Scotch Whist", 13, 11300, L"Scotch", 4, false, 8, 9});
    CHECK(page.find(L"39 points") != std::wstring::npos);
}

TEST_CASE("The deck: 36 cards from the aces down to the sixes, numbered alike in every game")
{
    Table<TestScotch> t;
    Deck& deck = *t->GetDeck();
    // Clear gathers the cards back into the deck, so they can be counted and read in their
    // starting order.
    deck.Clear();
    REQUIRE(deck.Count() == 36);
    bool inOrder = true;
    // Four suits to a rank, ranks falling: card 0 has rank 14 and suit 0, card 35 has rank 14 - 35
    // / 4 = 6 and suit 3. The ids must rise strictly, which also rules out duplicates.
    for (std::size_t i = 0; i < 36; ++i) {
        const Card* card = deck.CardAt(i);
        inOrder = inOrder && card->rank == 14 - i / 4 && card->suit == i % 4 &&
                  (i == 0 || card->id > deck.CardAt(i - 1)->id);
    }
    CHECK(inOrder);
    // A move record names its card by id, so two programs at one table understand each other only
    // if their decks are numbered alike.
    Table<TestScotch> other;
    other->GetDeck()->Clear();
    CHECK(CardIds(*other->GetDeck()) == CardIds(deck));
}

TEST_CASE("A deal: nine cards each, the dealer's last card shows trumps and keeps its value in his hand")
{
    // Over many deals every kind of trump card turns up: each is the
    // dealer's, with the value a trump of its rank has.
    std::set<std::int32_t> turnedValues;
    // With seed % 4 as the position, the user sits in each seat for ten of the forty deals.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        CAPTURE(seed);
        Table<TestScotch> t(seed % 4);
        t->StartOnlineGame(seed, true);
        REQUIRE(t->STATUS == kStatePlaying);
        CHECK(t->TURN == (t->DEALER + 1) % 4);
        CHECK(t->GetDeck()->Count() == 0);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).Count() == 9);
        REQUIRE(t->trumpHand->Count() == 1);
        Card* trump = t->trumpHand->FirstCard();
        // The same Card object is in both piles: the trump pile shows the dealer's card without
        // taking it from him. That is why the dealer's hand still counts nine above.
        CHECK(t->Seat(t->DEALER).FindCardById(trump->id) == trump);
        CHECK(trump->isUp);
        CHECK(t->tracker.trumpSuit == trump->suit);
        CHECK(trump->points == ScotchWorth(*trump, trump->suit));
        turnedValues.insert(trump->points);
        // Thirty points lie in the five trumps, wherever they were dealt.
        std::int32_t total = 0;
        for (unsigned seat = 0; seat < 4; ++seat) {
            for (const HandEntry& entry : t->Seat(seat).Entries()) {
                CHECK(entry.card->points == ScotchWorth(*entry.card, trump->suit));
                total += entry.card->points;
            }
        }
        // Jack 11, ten 10, ace 4, king 3 and queen 2 make 30; the other four trumps and the plain
        // suits are worth nothing. With one point for each of nine tricks this gives the 39 points
        // of a deal.
        CHECK(total == 30);
        CHECK(t.table.Pane(0) == L"Deal 1 of 8");
        CHECK(t->Seat(t->POSITION).visible);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK_FALSE(t->Seat(seat).ShowsTricks());
    }
    // A trump card of no value, six to nine, must have turned up at least once. The possible
    // values are 0, 2, 3, 4, 10 and 11, and the next check asks for three different ones among the
    // forty deals.
    CHECK(turnedValues.count(0) == 1);
    CHECK(turnedValues.size() >= 3);
}

TEST_CASE("A trick scores one point and its trumps' values for the seat whose card takes it")
{
    // Cards in play order from the leader: "T" stands for the trump suit,
    // "P" for another one, led unless a trump is led.
    struct Case {
        const char* name;
        std::vector<std::string> cards;
        unsigned winner; // places after the leader
        std::int32_t points;
    };
    // The points include the one for the trick itself. Jack and ten of trumps: 1 + 11 + 10 = 22.
    // Queen over jack: 1 + 2 + 11 = 14, so the queen wins although the jack is worth more. Four
    // plain cards leave just the 1.
    const Case cases[] = {
        {"the trump jack and ten in one trick", {"6P", "JT", "TT", "7P"}, 1, 22},
        {"four plain cards", {"9P", "KP", "7P", "8P"}, 1, 1},
        {"the trump queen beats the trump jack", {"JT", "QT", "6P", "7P"}, 1, 14},
        {"ace, king and queen of trumps", {"6T", "AT", "KT", "QT"}, 1, 10},
        {"a low trump takes a plain lead", {"AP", "KP", "6T", "QP"}, 2, 1},
        {"the jack of trumps taken by the ace", {"JT", "7T", "8T", "AT"}, 3, 16},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table<TestScotch> t;
        t->StartOnlineGame(21, true);
        const std::uint32_t trump = t->tracker.trumpSuit;
        // The next suit, wrapping from 3 to 0, so it always differs from the trump suit.
        const std::uint32_t plain = (trump + 1) % 4;
        const unsigned leader = t->TURN;
        std::vector<Card*> cards;
        // Seats are counted from the leader and wrap: with leader 2, card 3 goes to seat (2 + 3) %
        // 4 = 1. The rank is the place of the letter in the string, so "J" gives 11.
        for (unsigned i = 0; i < 4; ++i) {
            const std::string& face = c.cards[i];
            const std::uint32_t rank = static_cast<std::uint32_t>(std::string("??23456789TJQKA").find(face[0]));
            const std::uint32_t suit = face[1] == 'T' ? trump : plain;
            GiveCards(*t, (leader + i) % 4, {Name(rank, suit)});
        }
        // A second pass, so that the pointers are looked up after all four hands have been set.
        for (unsigned i = 0; i < 4; ++i) {
            const std::string& face = c.cards[i];
            const std::uint32_t rank = static_cast<std::uint32_t>(std::string("??23456789TJQKA").find(face[0]));
            cards.push_back(Held(*t, (leader + i) % 4, rank, face[1] == 'T' ? trump : plain));
            REQUIRE(cards.back());
        }
        // The scores are compared as differences, so the test does not rely on what the seats held
        // before the trick.
        std::array<std::int32_t, 4> before{};
        for (unsigned seat = 0; seat < 4; ++seat)
            before[seat] = t->Seat(seat).score;
        for (unsigned i = 0; i < 4; ++i) {
            CHECK(t->TURN == (leader + i) % 4);
            // The card's record is queued and kept, as a tick applies it;
            // the hands given are not the deal's, so follow suit is not asked.
            t->SubmitPlay((leader + i) % 4, cards[i], false);
            t->PlayCard((leader + i) % 4, cards[i]);
        }
        // The fourth card leaves the trick complete but not yet scored. EndTrick is called
        // directly instead of waiting for the ticks that would reach it.
        CHECK(t->STATUS == kStateTrickComplete);
        CHECK(t.table.Pane(1) == L"This trick is over");
        t->EndTrick();
        CHECK(t->faults.empty());
        const unsigned winner = (leader + c.winner) % 4;
        // The whole trick goes to one seat; the other three must not change at all.
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(t->Seat(seat).score - before[seat] == (seat == winner ? c.points : 0));
        CHECK(t->Seat(winner).tricks == 1);
        // The trick's points must be back at zero, or the next trick would count them again.
        CHECK(t->trickPoints == 0);
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == winner); // the winner leads
    }
}

TEST_CASE("Whole games: 39 points and nine tricks a deal, the user in each seat, queued or clicked")
{
    struct Case {
        const char* name;
        unsigned seed;
        unsigned position;
        bool click;
        bool singleClick;
    };
    // The seats and the ways of entering a card vary together: a null policy keeps the driver's
    // default, and the clicked games run once with single-click play and once without.
    const Case cases[] = {
        {"seat 0, queued", 1, 0, false, false},
        {"seat 1, clicked twice", 2024, 1, true, false},
        {"seat 3, single clicks", 5150, 3, true, true},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        PlayWholeGame(c.seed, c.position, c.click ? ClickTheComputersCard<TestScotch>() : nullptr, c.singleClick);
    }
}

TEST_CASE("The same seed plays the same game, whichever road the user's cards take")
{
    const GameResult first = PlayWholeGame(4242, 2);
    const GameResult again = PlayWholeGame(4242, 2);
    // More than one trace entry for each of the 288 cards played. Without this, two empty or
    // broken-off traces would also compare equal.
    CHECK(first.trace.size() > 8 * 9 * 4);
    CHECK(first.trace == again.trace);
    CHECK(first.played == again.played);
    CHECK(first.scores == again.scores);
    // The clicked run must choose the same cards as the queued one, or neither the played list nor
    // the scores could match.
    const GameResult clicked = PlayWholeGame(4242, 2, ClickTheComputersCard<TestScotch>());
    CHECK(clicked.played == first.played);
    CHECK(clicked.scores == first.scores);
    // Another seed, another game.
    CHECK(PlayWholeGame(4243, 2).played != first.played);
}

TEST_CASE("A game saved at a tick chosen by the seed ends as the uninterrupted game does")
{
    // Two games, with the user in seat 0 and in seat 3, so that resuming is not tested from one
    // place alone.
    for (auto [seed, position] : {std::pair<unsigned, unsigned>{901, 0}, {1717, 3}}) {
        CAPTURE(seed);
        SaveAndResume<TestScotch>(seed, position, &ScotchRules, L"Scotch WhistSave.xml", kGameTicks);
    }
}

TEST_CASE("The SCOTCH element read back, and saves the rules cannot reach refused")
{
    // The source sits in seat 1 while the tables restored below start in seat 0, so the two are
    // not set up alike before the restore.
    Table<TestScotch> source(1);
    AutoAnswer answers;
    GameDriver driver(*source, TestScotch::PileList(), &answers);
    source->StartOnlineGame(64, true);
    // Into the third trick with two cards on the table.
    REQUIRE(driver.RunUntil([&](CardGame&) { return source->tricksClosed == 2 && source->tracker.playedCount == 2; },
                            kGameTicks));
    // Saved in the middle of a trick, so the text has closed tricks, cards on the table and cards
    // still in hand at once.
    const std::wstring good = SavedText(*source);
    // These checks fix the order of the parts: CARDGAME, CURRENT, TRUMP, TRICKPOINTS, and TAKEN
    // last.
    CHECK(good.rfind(L"<SCOTCH>\r\n<CARDGAME>\r\n", 0) == 0);
    CHECK(good.find(L"</CARDGAME>\r\n<CURRENT>\r\n<INDEX/>\r\n<HAND>") != std::wstring::npos);
    CHECK(good.find(L"</CURRENT>\r\n<TRUMP>\r\n<HAND>") != std::wstring::npos);
    CHECK(good.find(L"</TRUMP>\r\n<TRICKPOINTS") != std::wstring::npos);
    // The expected ending is 21 characters long, counting each line break as two.
    CHECK(good.substr(good.size() - 21) == L"</TAKEN>\r\n</SCOTCH>\r\n");

    // A trump of the trick on the table gets another value, a score one
    // point more, the trick's points one more.
    const std::wstring points = NumberElement(L"TRICKPOINTS", source->trickPoints);
    const std::wstring score = NumberElement(L"SCORE", source->Seat(0).score);
    struct Case {
        const char* name;
        std::wstring text;
        bool restores;
    };
    // The cut of 11 characters removes exactly the closing SCOTCH tag and its line break. The two
    // texts with a number one higher are still well formed, so reading alone cannot refuse them;
    // the numbers have to be checked against the cards.
    const Case cases[] = {
        {"the good file", good, true},
        {"cut before the end of SCOTCH", good.substr(0, good.size() - 11), false},
        {"no CARDGAME", Replace(good, L"<CARDGAME>", L"<CARDGAMX>"), false},
        {"the trick's points off by one",
         Replace(good, points, NumberElement(L"TRICKPOINTS", source->trickPoints + 1)), false},
        {"a score one point higher", Replace(good, score, NumberElement(L"SCORE", source->Seat(0).score + 1)),
         false},
        {"no taken cards", Replace(good, L"<TAKEN>", L"<TAKEX>"), false},
    };
    // Each text is restored into a fresh table, so a refused save cannot leave anything behind for
    // the next case. Details are compared only where a restore is expected.
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table<TestScotch> t(0);
        RestoreSaved(t, answers, L"Scotch Whist", c.text, c.restores);
        if (c.restores)
            CHECK(Details(*t) == Details(*source));
    }
}

TEST_CASE("A card value the rules never give is refused at the restore")
{
    Table<TestScotch> source(0);
    source->StartOnlineGame(70, true);
    // The first card of the first seat with a trump: its value changed.
    Card* trump = nullptr;
    // The outer loop stops at the first seat that holds a trump of value; inside that seat a later
    // match replaces an earlier one. Nothing has been played yet, so all 30 points are still in
    // the hands and a card must be found.
    for (unsigned seat = 0; seat < 4 && !trump; ++seat) {
        for (const HandEntry& entry : source->Seat(seat).Entries()) {
            if (entry.card->points > 0)
                trump = entry.card;
        }
    }
    REQUIRE(trump);
    const std::int32_t value = trump->points;
    CHECK(source->IsReachable());
    // One more can be a value that another trump has: a queen's 2 becomes a king's 3. It must
    // still be refused, so the value has to fit the card's own rank.
    trump->points = value + 1;
    CHECK_FALSE(source->IsReachable());
    trump->points = 0;
    CHECK_FALSE(source->IsReachable());
    // With the old value back the game is reachable again, which shows that the value alone caused
    // the refusals.
    trump->points = value;
    CHECK(source->IsReachable());
}

TEST_CASE("Twins at one online table with other sort settings stay in lockstep to the end")
{
    struct Case {
        unsigned seed;
        unsigned hostSort, guestSort;
    };
    for (const Case& c : {Case{808, 0, 2}, Case{809, 1, 0}}) {
        // A deal the guest does not open: its first card would come before
        // the twin has seen the table it was played on.
        unsigned seed = c.seed;
        // Seat 1 is the guest. Moving on to the next seed changes the deal for both programs,
        // since both start from this variable.
        while (FirstToPlay<TestScotch>(seed) == 1)
            ++seed;
        CAPTURE(seed);
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table<TestScotch> host(0);
        Table<TestScotch> guest(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        // The sort orders differ on purpose: how a hand is arranged on one side must not affect
        // which cards the other side sees played.
        host->SetSortOrder(c.hostSort);
        guest->SetSortOrder(c.guestSort);
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestScotch::PileList(), &answers);
        GameDriver b(*guest, TestScotch::PileList(), &answers);
        a.SetCheck(ScotchRules());
        b.SetCheck(ScotchRules());
        // Each side plays its own user's cards by the policy. With no mirror standing in for the
        // remote seat, its cards have to come from the twin over the link.
        for (GameDriver* driver : {&a, &b}) {
            driver->SetLocalPolicy(FirstLegalCard<TestScotch>());
            driver->SetRemoteMirror(nullptr);
        }
        TwinDriver twin(a, hostLink, b, guestLink);
        // The same seed gives both programs the same deal; the last argument is what tells the
        // host's start from the guest's.
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // Both games must have ended and be idle, or the comparison below could catch one side a
        // few ticks behind.
        auto done = [](CardGame& h, CardGame& g) {
            return static_cast<TestScotch&>(h).gamesEnded == 1 && static_cast<TestScotch&>(g).gamesEnded == 1 &&
                   h.GetState() == kStateIdle && g.GetState() == kStateIdle;
        };
        REQUIRE_MESSAGE(twin.RunUntil(done, 2 * kGameTicks), twin.Report());
        CHECK(host->played == guest->played);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // Counts the move frames only, since a link may carry other messages too. Each side sends
        // its own user's card once a trick, 72 in all; a larger count would mean that other seats'
        // cards were sent as well.
        auto moves = [](const FakeConnection& link) {
            return std::count_if(link.Sent().begin(), link.Sent().end(),
                                 [](const FakeConnection::Frame& f) { return f.header.type == kMsgMove; });
        };
        CHECK(moves(hostLink) == 8 * 9);
        CHECK(moves(guestLink) == 8 * 9);
    }
}

TEST_CASE("A card against the follow-suit rule: refused at the click, dropped when queued here, out of step when received")
{
    // True when the seat is to play to a trick already led and could break the rule: it holds some
    // cards of the led suit but not only those. With 3 of 7 cards in the suit a revoke is
    // possible, with 0 or 7 of them it is not.
    auto canRevoke = [](TestScotch& g, unsigned seat) {
        if (g.STATUS != kStatePlaying || g.TURN != seat || g.tracker.playedCount == 0 || g.DELAY > 0)
            return false;
        const std::uint32_t led = g.tracker.leadCard->suit;
        return g.Seat(seat).CountSuit(led) > 0 && g.Seat(seat).CountSuit(led) < g.Seat(seat).Count();
    };
    enum class Road { Click, Queued, Received };
    struct Case {
        const char* name;
        Road road;
        bool revoke;
    };
    const Case cases[] = {
        {"the user clicks a card of another suit", Road::Click, true},
        {"the user's revoke queued and sent", Road::Queued, true},
        {"a revoke received", Road::Received, true},
        {"a card received that follows suit", Road::Received, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // A received card must come from the remote player in seat 1; the other two roads belong
        // to the user in seat 0.
        const unsigned seat = c.road == Road::Received ? 1 : 0;
        std::unique_ptr<Table<TestScotch>> t;
        FakeConnection link;
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        std::unique_ptr<GameDriver> driver;
        // Looks for a seed whose game soon reaches a position fit for the case. Each try needs a
        // new table, which is why table and driver are held by pointers.
        for (unsigned seed = 1; seed < 80; ++seed) {
            t = std::make_unique<Table<TestScotch>>(0);
            (*t)->SetConnection(&link);
            (*t)->SetPlayer(1, L"Remote", false);
            (*t)->SetSingleClickPlay(true);
            driver = std::make_unique<GameDriver>(**t, TestScotch::PileList(), &answers);
            if (seat == 0)
                driver->SetLocalPolicy(nullptr);
            (*t)->StartOnlineGame(seed, true);
            // The run also stops when seat 1 is to play, since nothing here supplies the remote
            // player's card. The second test of canRevoke tells a usable stop from that one.
            if (driver->RunUntil([&](CardGame&) { return canRevoke(**t, seat) || (*t)->TURN == 1; }, 100) &&
                canRevoke(**t, seat))
                break;
            t.reset();
        }
        // Null here means that none of the seeds gave a usable position.
        REQUIRE(t);
        TestScotch& g = **t;
        Player& player = g.Seat(seat);
        const std::uint32_t led = g.tracker.leadCard->suit;
        Card* card = nullptr;
        // The comparison picks a card of another suit when a revoke is wanted and one of the led
        // suit when it is not. canRevoke has made sure that both kinds are in the hand.
        for (const HandEntry& entry : player.Entries()) {
            if ((entry.card->suit == led) != c.revoke)
                card = entry.card;
        }
        REQUIRE(card);
        // Cards played on the way here may have been sent already, so the frames are counted from
        // this point.
        const std::size_t sent = link.Sent().size();
        // Drops the messages met during the search, so that the texts checked below come from this
        // card alone.
        answers.Forget();
        answers.TopUp();
        switch (c.road) {
        case Road::Click:
            g.OnCardClicked(card);
            CHECK(answers.Texts() == std::vector<std::wstring>{L"That card is not allowed at this time."});
            CHECK(player.MoveCount() == 0);
            CHECK(link.Sent().size() == sent);
            // Goes on to the next case, past the ticks below: a refused click has queued nothing
            // for a tick to apply.
            continue;
        case Road::Queued:
            // The frame goes out as soon as the card is submitted, before the rule is applied at
            // the tick.
            g.SubmitPlay(0, card, true);
            CHECK(link.Sent().size() == sent + 1);
            break;
        case Road::Received: {
            // The record is built by hand and handed in as raw bytes, as a frame from the other
            // program would arrive. This way a card that an honest sender would not play can still
            // be received.
            MoveRecord record{};
            record.cardId = card->id;
            record.faceUp = 1;
            record.seat = 1;
            record.kind = kMovePlay;
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
            break;
        }
        }
        // The first tick applies the record: a revoke leaves the card in the hand, a card that
        // follows suit leaves it.
        g.Tick();
        CHECK((player.FindCardById(card->id) == card) == c.revoke);
        g.Tick();
        // Only a received revoke means that the two programs disagree. That game stops with one
        // message, while the user's own revoke is dropped silently and the game goes on.
        const bool outOfStep = c.road == Road::Received && c.revoke;
        CHECK((g.STATUS == kStateIdle) == outOfStep);
        CHECK(answers.Texts().size() == (outOfStep ? 1u : 0u));
        // After the dropped record the queue is empty and it is still the same seat's turn, so
        // another card can be played.
        if (c.revoke && !outOfStep) {
            CHECK(player.MoveCount() == 0);
            CHECK(g.TURN == seat);
        }
    }
}

TEST_CASE("The last deal ends the game; the highest score wins")
{
    Table<TestScotch> t;
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestScotch::PileList(), &answers);
    driver.SetCheck(ScotchRules());
    t->StartOnlineGame(31, true);
    // Set after the deal, so the hand in play counts as the eighth and last, and one deal is
    // enough to reach the end of the game.
    t->GAME = 8;
    CHECK_MESSAGE(driver.RunUntil([](CardGame& g) { return g.GetState() == kStateGameOver; }, kGameTicks),
                  driver.Report());
    CHECK(t->GAME == 0);
    CHECK(t->handsStarted == 1);
    // The user ahead of everyone, or not.
    for (bool ahead : {true, false}) {
        CAPTURE(ahead);
        // Puts the game back to its end so that the next tick asks its question again, this time
        // with the scores set here: 20 for the user against 5 or 25 for the others.
        t->STATUS = kStateGameOver;
        for (unsigned seat = 0; seat < 4; ++seat)
            t->Seat(seat).score = seat == 0 ? 20 : (ahead ? 5 : 25);
        answers.Forget();
        answers.TopUp();
        t->Tick();
        // Must hold before the first dialog is read below.
        REQUIRE(!answers.AskedDialogs().empty());
        const std::wstring text = answers.AskedDialogs()[0].text;
        // Comparing with ahead tests both directions: the congratulation must appear when the user
        // leads and must be missing when he does not.
        CHECK((text.rfind(L"Congratulations Card Shark! You won the game", 0) == 0) == ahead);
        CHECK(answers.AskedDialogs()[0].caption == L"Scotch Whist");
    }
}
