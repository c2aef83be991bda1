// Exacta: bid values and scoring, the zero cards, trumps from the highest
// bid, the high bidder's lead, the computer's bid card, the options file
// and block, whole seeded games on the harness with the rules checked after
// every tick (both options on and off), the same seed the same game, save
// and restore (in the bidding after zero bids too), refused and received
// bids, and two games at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ExactaTable.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <algorithm>
#include <sstream>

using namespace LwLibrary;
using namespace TestSupport;
using namespace ExactaTest;

namespace {

// Tests Exacta at three depths: its value and score functions called directly, single deals whose
// bids are laid by hand, and whole games run tick by tick by a driver with the rules checked on
// the way. Games that should match are compared by their logs, scores or a text of their full
// state. Since the deals come from fixed seeds or a search from a fixed seed, a failure can be
// repeated. The limit here ends a run that would otherwise never reach its end.
constexpr int kGameTicks = 30000;

ExactaOptions Opts(bool allowZero, bool highLead)
{
    ExactaOptions o;
    o.allowZero = allowZero;
    o.highLead = highLead;
    return o;
}

// Copied out of the table before it goes away, so that two games can be compared after both are
// over.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
};

// Plays eight deals with the user's seat moved by the click policy, then recomputes every score
// from the logged bids and tricks. Options, check and policy are all set before the game starts,
// so the first deal already runs under them.
GameResult PlayWholeGame(unsigned seed, unsigned position, const ExactaOptions& options)
{
    Table t(position);
    t->SetOptions(options);
    AutoAnswer answers;
    // Declining another game keeps EndGame at one call, which Finished insists on.
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestExacta::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(ClickTheComputersCard());
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    CHECK(t->handsStarted == 8);
    CHECK(t->tricksClosed == 8 * 13);
    // The loop below indexes the logs by deal, so a game cut short must stop here and not read
    // past their ends.
    REQUIRE(t->bids.size() == 8);
    for (std::size_t deal = 0; deal < 8; ++deal) {
        CAPTURE(deal);
        CHECK_FALSE(t->zeroLeft[deal]);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(t->bids[deal][seat] <= 13);
            // The gain logged by EndHand must equal the score function's answer: a bid of 5 with 3
            // tricks has to show -10.
            CHECK(t->handScores[deal][seat] == Exacta::ScoreHand(t->bids[deal][seat], t->handTricks[deal][seat]));
        }
    }
    // The computer players bid 0 on weak hands whatever the option says.
    int computerZeros = 0;
    for (const auto& bid : t->bids) {
        for (unsigned seat = 0; seat < 4; ++seat)
            computerZeros += seat != position && bid[seat] == 0 ? 1 : 0;
    }
    // Three computer seats over eight deals make 24 bids. At least one must be zero, even in the
    // case where the user is not allowed that bid.
    CHECK(computerZeros > 0);
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    return result;
}

} // namespace

TEST_CASE("Whole games: both options on and off, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        ExactaOptions options;
    };
    // Each option is on in two of the three cases, and the user sits in seats 0, 2 and 3.
    const Case cases[] = {{601, 0, Opts(true, false)}, {602, 2, Opts(false, true)}, {603, 3, Opts(true, true)}};
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        PlayWholeGame(c.seed, c.position, c.options);
    }
}

// The two games run one after the other on separate tables, so anything the first leaves behind
// that affects dealing or play can show up as a difference in the second.
TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2024, 0, Opts(true, true));
    const GameResult b = PlayWholeGame(2024, 0, Opts(true, true));
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
}

namespace {

// A deal just dealt with the dealer at `dealer`, its bidding at the first seat.
struct Scripted {
    // The options go in before the deal because dealing decides whether the user gets his zero
    // card. The dealer must be a seat from 0 to 3, or the loop that deals again until he comes up
    // does not end.
    explicit Scripted(unsigned dealer, const ExactaOptions& options = ExactaOptions{}, unsigned position = 0)
        : t(position)
    {
        t->SetOptions(options);
        answers.SetChoice(NoNewGame());
        g().StartOnlineGame(77, true);
        while (g().DEALER != dealer)
            g().StartHand(true, false);
        REQUIRE(g().STATUS == kStateBidding);
    }
    TestExacta& g() { return *t; }
    // The seat to bid lays this card (null: its zero card).
    void Bid(Card* card)
    {
        REQUIRE(g().STATUS == kStateBidding);
        // Taken before the tick, which moves the turn on to the next seat.
        const unsigned seat = g().TURN;
        g().SubmitPlay(seat, card ? card : g().ZeroCard(seat), false);
        answers.TopUp();
        // The card is only submitted above; this tick lays it. One tick per bid is enough, so four
        // calls in a row bring the game to kStateBidsMade.
        g().Tick();
    }
    // A card of the seat's hand with this bid value.
    Card* CardOf(unsigned seat, std::uint32_t value)
    {
        // Gives null when the seat holds no such card. Bid would take that null as a zero bid, so
        // a caller that needs a real card has to test the result first.
        for (const HandEntry& entry : g().Seat(seat).Entries()) {
            if (!g().IsZeroCard(entry.card) && Exacta::BidValue(*entry.card) == value)
                return entry.card;
        }
        return nullptr;
    }
    // The first card of the seat's hand, its zero card left out.
    Card* AnyCard(unsigned seat)
    {
        for (const HandEntry& entry : g().Seat(seat).Entries()) {
            if (!g().IsZeroCard(entry.card))
                return entry.card;
        }
        return nullptr;
    }
    // Ticks through the pause after the fourth bid until play begins. The limit of 40 keeps a game
    // that never leaves that state from hanging the test; the state checks that follow then fail.
    void Settle()
    {
        for (int i = 0; i < 40 && g().STATUS == kStateBidsMade; ++i)
            g().Tick();
    }
    Table t;
    AutoAnswer answers;
};

} // namespace

TEST_CASE("The registry entry, the names, the rules page and the zero cards' ids")
{
    CHECK(std::wstring(Exacta::GetName()) == L"Exacta");
    CHECK(Exacta::GetIndex() == 6);
    std::vector<std::uint32_t> first;
    {
        TestExacta g;
        CHECK(std::wstring(g.GetDisplayName()) == L"Exacta");
        CHECK(g.GetRulesResourceId() == 10699);
        const std::wstring rules = ReadRcDataText(GetModuleHandleW(nullptr), 10699);
        CHECK(rules.find(L"zero card") != std::wstring::npos);
        CHECK(rules.find(L"computer players may always bid 0") != std::wstring::npos);
        for (unsigned seat = 0; seat < 4; ++seat)
            first.push_back(g.ZeroCard(seat)->id);
    }
    // Whatever was built before, the zero cards' ids are the same and no
    // deck card's.
    Card::ResetSerialCounter();
    // These cards move the serial counter on before the second game is built. Zero cards numbered
    // from that counter would now get other ids than in the first game.
    std::vector<Card> others(77);
    TestExacta g;
    std::vector<std::uint32_t> ids;
    for (unsigned seat = 0; seat < 4; ++seat)
        ids.push_back(g.ZeroCard(seat)->id);
    CHECK(ids == first);
    // Zero cards found among the stored cards are passed over, since they would match their own
    // ids.
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        const Card* card = g.GetDeck()->StoredCard(i);
        if (!g.IsZeroCard(card))
            CHECK(std::find(ids.begin(), ids.end(), card->id) == ids.end());
    }
    // std::unique drops only neighbouring duplicates, so the ids are sorted first. Getting the end
    // back means that all four differ.
    std::sort(ids.begin(), ids.end());
    CHECK(std::unique(ids.begin(), ids.end()) == ids.end());
}

TEST_CASE("Bid values and scoring")
{
    struct Value {
        std::uint32_t rank;
        std::uint32_t value;
    };
    // The ace has rank 14 but bids 1, the other cards bid their rank, and rank 0 is the zero card,
    // built without a suit.
    const Value values[] = {{14, 1}, {2, 2}, {7, 7}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {0, 0}};
    for (const Value& v : values) {
        CAPTURE(v.rank);
        Card card(v.rank, v.rank == 0 ? kSuitNone : kSuitHearts);
        CHECK(Exacta::BidValue(card) == v.value);
    }
    struct Score {
        std::uint32_t bid;
        std::uint32_t tricks;
        std::int32_t points;
    };
    // A bid met exactly earns ten a trick, so 13 gives 130. A miss costs five for each trick over
    // or under: 5 bid with 3 or 7 taken is off by two, hence -10. Zero has its own scale, 50 when
    // met and -40 for two tricks.
    const Score scores[] = {{5, 3, -10}, {5, 7, -10}, {5, 5, 50}, {0, 0, 50}, {0, 2, -40}, {13, 13, 130}, {1, 0, -5}};
    for (const Score& s : scores) {
        CAPTURE(s.bid);
        CAPTURE(s.tricks);
        CHECK(Exacta::ScoreHand(s.bid, s.tricks) == s.points);
    }
}

TEST_CASE("The bidding: the zero card in the user's hand, trumps from the highest bid, the first lead")
{
    SUBCASE("with the option the user holds 14 cards, the zero card last, until the bidding ends")
    {
        for (bool bidZero : {false, true}) {
            CAPTURE(bidZero);
            // With seat 3 dealing, the user in seat 0 bids first.
            Scripted s(3);
            TestExacta& g = s.g();
            REQUIRE(g.Seat(0).Count() == 14);
            CHECK(g.Seat(0).CardAt(13) == g.ZeroCard(0));
            CHECK(g.ZeroCard(0)->baseRank == 0);
            // Whichever card he lays, one of fourteen leaves the hand. If it was an ordinary card,
            // the thirteen left still include the zero card.
            s.Bid(bidZero ? nullptr : s.AnyCard(0));
            CHECK(g.Seat(0).Count() == (bidZero ? 13u : 13u));
            CHECK(g.tableHands[0]->Count() == 1);
            CHECK(g.tableHands[0]->force == kForceBacks);
            for (unsigned seat = 1; seat < 4; ++seat)
                s.Bid(s.AnyCard(seat));
            CHECK(g.STATUS == kStateBidsMade);
            // The user's bid lay face down while others had yet to bid and is turned up once the
            // fourth is in.
            CHECK(g.tableHands[0]->force == kForceFaces);
            s.Settle();
            CHECK(g.STATUS == kStatePlaying);
            // Both ways lead back to thirteen: after an ordinary bid the card laid returns and the
            // zero card goes, while after a zero bid the hand is already complete.
            for (unsigned seat = 0; seat < 4; ++seat) {
                CHECK(g.Seat(seat).Count() == 13);
                CHECK(g.Seat(seat).FindCardById(g.ZeroCard(seat)->id) == nullptr);
            }
        }
        Scripted s(3, Opts(false, false));
        CHECK(s.g().Seat(0).Count() == 13);
        // An option changed in the middle of the bidding leaves no fourteenth card behind.
        Scripted changed(3);
        // The deal gave the user fourteen cards under the default option. He then bids an ordinary
        // card, so the zero card is still in his hand and must be taken out although the option is
        // now off.
        changed.g().SetOptions(Opts(false, false));
        for (unsigned seat = 0; seat < 4; ++seat)
            changed.Bid(changed.AnyCard(seat));
        changed.Settle();
        CHECK(changed.g().STATUS == kStatePlaying);
        CHECK(changed.g().Seat(0).Count() == 13);
        CHECK(changed.g().Seat(0).FindCardById(changed.g().ZeroCard(0)->id) == nullptr);
    }
    SUBCASE("all four bid zero: no trump, the seat after the dealer leads, with or without the high lead")
    {
        for (bool highLead : {false, true}) {
            Scripted s(1, Opts(true, highLead));
            for (int i = 0; i < 4; ++i)
                s.Bid(nullptr);
            s.Settle();
            // With no bid above zero there is no card to name trumps and no high bidder to lead.
            // The lead goes to the left of dealer 1, seat 2, under both settings.
            CHECK(s.g().tracker.trumpSuit == kSuitNone);
            CHECK(s.g().trumpHand->Count() == 0);
            CHECK(s.g().TURN == 2);
            for (unsigned seat = 0; seat < 4; ++seat) {
                CHECK(s.g().Seat(seat).bid == 0);
                CHECK(s.g().Seat(seat).GetBidText() == L"0");
            }
        }
    }
    SUBCASE("equal highest bids: the one nearest the dealer's left gives trumps; the high bidder may lead")
    {
        for (bool highLead : {false, true}) {
            CAPTURE(highLead);
            Scripted s(0, Opts(true, highLead));
            TestExacta& g = s.g();
            // Seats 1 and 3 lay their two highest equal values, seat 2 less, the dealer zero.
            std::uint32_t value = 13;
            Card* one = nullptr;
            Card* three = nullptr;
            // Walks down from the king until seats 1 and 3 both hold a card of the same value. The
            // value drops once more after a match, so the cards found are used below and not the
            // value. It never tries 1, which leaves room for a lower bid by seat 2.
            for (; value > 1 && !(one && three); --value) {
                one = s.CardOf(1, value);
                three = s.CardOf(3, value);
            }
            REQUIRE(one);
            REQUIRE(three);
            s.Bid(one);
            // An ace is worth 1 and a zero card 0, so either one stays below the tied bids, which
            // are at least 2.
            s.Bid(s.CardOf(2, 1) ? s.CardOf(2, 1) : nullptr);
            s.Bid(three);
            s.Bid(nullptr);
            s.Settle();
            REQUIRE(g.STATUS == kStatePlaying);
            CHECK(g.tracker.trumpSuit == one->suit);
            CHECK(g.trumpHand->FirstCard() == one);
            // The trump card stays its owner's, to be played like any other.
            CHECK(g.Seat(1).FindCardById(one->id) == one);
            CHECK(g.Seat(3).FindCardById(three->id) == three);
            // Seat 1 is both the high bidder and the seat after the dealer, so the option makes no
            // difference to the lead here.
            CHECK(g.TURN == 1);
            (void)highLead;
        }
    }
    SUBCASE("the high bidder leads only with the option")
    {
        for (bool highLead : {false, true}) {
            Scripted s(0, Opts(true, highLead));
            s.Bid(nullptr);
            // The other three seats bid zero, so whichever of king, queen or jack is found is the
            // single highest bid.
            Card* high = s.CardOf(2, 13) ? s.CardOf(2, 13) : s.CardOf(2, 12) ? s.CardOf(2, 12) : s.CardOf(2, 11);
            REQUIRE(high);
            s.Bid(high);
            s.Bid(nullptr);
            s.Bid(nullptr);
            s.Settle();
            // Here the two rules give different seats: the high bidder is seat 2, while the seat
            // after dealer 0 is seat 1.
            CHECK(s.g().TURN == (highLead ? 2u : 1u));
        }
    }
}

TEST_CASE("Bids queued here or received: a card of the seat's hand or its own zero card, nothing else")
{
    struct Case {
        const char* name;
        bool received;
        int what; // 0 a card of the hand, 1 its zero card, 2 another seat's card, 3 another seat's zero card, 4 no card
        bool allowed;
    };
    const Case cases[] = {
        {"here, a card of the hand", false, 0, true},
        {"here, the seat's zero card", false, 1, true},
        {"here, another seat's card", false, 2, false},
        {"received, a card of the hand", true, 0, true},
        {"received, the seat's zero card", true, 1, true},
        {"received, another seat's card", true, 2, false},
        {"received, another seat's zero card", true, 3, false},
        {"received, an id of no card", true, 4, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // Dealer 0 puts seat 1 on turn, the seat whose bid each case supplies.
        Scripted s(0);
        TestExacta& g = s.g();
        FakeConnection link;
        const unsigned seat = 1;
        if (c.received) {
            // For the received cases seat 1 becomes a remote player, so its bid has to arrive as a
            // message over the link.
            g.SetConnection(&link);
            g.SetPlayer(1, L"Remote", false);
        }
        REQUIRE(g.TURN == seat);
        const std::uint32_t id = c.what == 0   ? s.AnyCard(1)->id
                                 : c.what == 1 ? g.ZeroCard(1)->id
                                 : c.what == 2 ? s.AnyCard(2)->id
                                 : c.what == 3 ? g.ZeroCard(2)->id
                                               : 9999;
        // Both routes take the move as raw bytes, so the record is zeroed, filled in and copied
        // into a buffer of exactly its size.
        MoveRecord record{};
        record.kind = kMovePlay;
        record.seat = 1;
        record.cardId = id;
        std::vector<std::uint8_t> bytes(sizeof(record));
        std::memcpy(bytes.data(), &record, sizeof(record));
        // A received move goes through the message handling, a local one straight into the seat's
        // queue. From there the same tick judges both.
        if (c.received)
            DispatchFrame(g, kMsgMove, bytes);
        else
            g.Seat(1).QueueMove(bytes.data(), bytes.size());
        // Earlier answers are forgotten so that the texts compared below can come only from this
        // bid.
        s.answers.Forget();
        s.answers.TopUp();
        g.Tick();
        // The move leaves the queue whether it is accepted or refused; only an accepted one puts a
        // card on the table.
        CHECK(g.Seat(seat).MoveCount() == 0);
        CHECK((g.tableHands[seat]->Count() == 1) == c.allowed);
        // A refused bid from another program means that the two tables differ. One more tick
        // resets the game, with exactly one message shown.
        if (!c.allowed && c.received) {
            g.Tick();
            CHECK(g.STATUS == kStateIdle);
            CHECK(s.answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
        }
    }
}

namespace {

// Puts the state of play into one string, so that two games can be compared at once and a mismatch
// can be read in the output. Card ids are sorted, so the order within a hand or pile does not
// count, but the delay does.
std::string Details(TestExacta& g)
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY;
    for (unsigned seat = 0; seat < 4; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << SortedIds(p) << "] table [" << SortedIds(*g.tableHands[seat]) << "] score "
            << p.score << " tricks " << p.tricks << " bid " << p.bid << " moves " << p.MoveCount();
    }
    out << " | taken [" << SortedIds(*g.taken) << "] trump [" << SortedIds(*g.trumpHand) << "] deck ["
        << SortedIds(*g.GetDeck()) << "] trick " << g.tracker.playedCount << " suit " << g.tracker.trumpSuit;
    return out.str();
}

// Puts a new game in the table and reads its options; the saved game itself is restored later by
// the test. A reference or driver made for the earlier game does not follow, so the test makes new
// ones.
void Resume(Table& t)
{
    TestExacta& g = t.Remake();
    g.LoadOptions();
}

} // namespace

TEST_CASE("A game saved at a tick the seed chooses, or in the bidding after a zero bid, ends as the straight one")
{
    struct Case {
        const char* name;
        unsigned seed;
        int when; // 0 a tick by the seed, 1 after a computer's zero bid, 2 after the user's zero bid
    };
    const Case cases[] = {
        {"a tick chosen by the seed", 611, 0},
        {"the bidding after a computer's zero bid", 612, 1},
        {"the bidding after the user's zero bid", 613, 2},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table saved;
        Table straight;
        GameDriver savedDriver(*saved, TestExacta::PileList(), &answers);
        GameDriver straightDriver(*straight, TestExacta::PileList(), &answers);
        for (GameDriver* d : {&savedDriver, &straightDriver}) {
            d->SetCheck(Rules());
            d->SetLocalPolicy(ClickTheComputersCard());
        }
        saved->StartOnlineGame(c.seed, true);
        straight->StartOnlineGame(c.seed, true);
        // Gives a tick from 400 to 2399. For seed 611 the product is 4838509, which leaves 509
        // after division by 2000, so the game is saved at tick 909.
        const int saveTick = 400 + static_cast<int>(c.seed * 7919u % 2000u);
        // Decides when to save. The two bidding cases wait for the second deal or a later one, so
        // that earlier scores are part of what is saved.
        auto stop = [&](TestExacta& g, int tick) {
            if (c.when == 0)
                return tick >= saveTick;
            if (g.GAME < 2 || g.STATUS != kStateBidding)
                return false;
            for (unsigned seat = 0; seat < 4; ++seat) {
                const bool zero = g.tableHands[seat]->FirstCard() == g.ZeroCard(seat);
                // The two comparisons must agree: case 2 accepts a zero bid from seat 0 alone,
                // case 1 from seats 1 to 3 alone. The turn must also not be the user's.
                if (zero && (c.when == 2) == (seat == 0) && g.TURN != 0)
                    return true;
            }
            return false;
        };
        // Both games take the same steps up to the save. If the wanted moment never comes, the
        // tick limit or the end of the game fails the test.
        for (int tick = 0; !stop(*saved, tick); ++tick) {
            REQUIRE(tick < kGameTicks);
            REQUIRE(saved->IsGameInProgress());
            REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
            REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
        }
        // The games must be equal before the save, so that a difference found later can be put
        // down to saving and restoring.
        REQUIRE(Details(*saved) == Details(*straight));
        const std::string before = Details(*saved);
        REQUIRE(saved->SaveGame());
        Resume(saved);
        TestExacta& resumed = *saved.game;
        GameDriver resumedDriver(resumed, TestExacta::PileList(), &answers);
        resumedDriver.SetCheck(Rules());
        resumedDriver.SetLocalPolicy(ClickTheComputersCard());
        // Forgetting first makes the next check speak for the restore alone, which must not open a
        // dialog.
        answers.Forget();
        resumed.RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        REQUIRE(resumed.IsGameInProgress());
        CHECK(Details(resumed) == before);
        // The shell sorts the user's hand at a selection: his zero card stays last.
        if (resumed.STATUS == kStateBidding && resumed.Seat(0).FindCardById(resumed.ZeroCard(0)->id)) {
            resumed.SetSortOrder(0);
            CHECK(resumed.Seat(0).CardAt(resumed.Seat(0).Count() - 1) == resumed.ZeroCard(0));
        }
        // The rules check returns early while this count is 0, as it is in a game made anew.
        // Setting it by hand makes CheckNow look at the restored cards.
        resumed.handsStarted = 1;
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());
        // Both games get the same random seed from here on, so the deals still to come can agree.
        resumed.SeedRandom(99);
        straight->SeedRandom(99);
        // The straight game's log goes back to its first card, while the resumed one starts empty.
        // Only the part after this point is compared with it.
        const std::size_t playedBefore = straight->played.size();
        CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
        auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
        CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed.played);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
    }
}

TEST_CASE("The options: file and block; two programs at one table with other options files")
{
    SUBCASE("the file and the block")
    {
        Table t;
        t->LoadOptions();
        // Nothing has been saved yet, so loading leaves the defaults: a bid of zero allowed and no
        // high lead, as the boxes below also show.
        CHECK(t->GetOptions() == ExactaOptions{});
        REQUIRE(t->CreateOptionsPage(t.table.main.Get()));
        const TwoCheckBoxOptionPage& page = t->GetOptionsPage();
        CHECK(WindowText(page.Box(0).GetHwnd()) == L"Allow bid of 0");
        CHECK(WindowText(page.Box(1).GetHwnd()) == L"High bidder leads to first trick");
        CHECK(page.IsChecked(0));
        CHECK_FALSE(page.IsChecked(1));
        // Ticking the second box changes only the window. The commit has to carry it into the
        // file, which another table then reads from its own folder.
        SendMessageW(page.Box(1).GetHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        t->CommitOptionsPage();
        Table again;
        CopyFileW((t.folder / L"ExactaOptions.xml").c_str(), (again.folder / L"ExactaOptions.xml").c_str(), FALSE);
        again->LoadOptions();
        CHECK(again->GetOptions() == Opts(true, true));
        struct Case {
            std::vector<std::uint8_t> block;
            CardGame::BlockUse use;
        };
        // A block is exactly two bytes, first allowZero and then highLead, each 0 or 1. The pair
        // 1, 0 equals the defaults and so changes nothing; a byte of 2 or a length of one or three
        // is refused.
        const Case cases[] = {
            {{1, 0}, CardGame::BlockUse::Unchanged}, {{0, 1}, CardGame::BlockUse::Changed},
            {{2, 0}, CardGame::BlockUse::Refused},   {{1}, CardGame::BlockUse::Refused},
            {{1, 0, 0}, CardGame::BlockUse::Refused},
        };
        for (const Case& c : cases) {
            TestExacta g;
            CHECK(g.UseOptionsBlock(c.block.data(), c.block.size()) == c.use);
            // A refused block must leave the options as they were, with neither byte applied.
            CHECK(g.GetOptionsBlock() == (c.use == CardGame::BlockUse::Refused ? std::vector<std::uint8_t>{1, 0} : c.block));
        }
    }
    SUBCASE("twins in lockstep, the host's options for both")
    {
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table host(0);
        Table guest(1);
        // Each program's own options file.
        auto plant = [](Table& t, const ExactaOptions& o) {
            LwXml writer;
            writer.BeginElement(L"EXACTAOPTIONS");
            writer.WriteBool(L"ALLOWZERO", o.allowZero);
            writer.WriteBool(L"HIGHLEAD", o.highLead);
            writer.EndElement();
            REQUIRE(writer.SaveFile((t.folder / L"ExactaOptions.xml").c_str()));
            t->LoadOptions();
            REQUIRE(t->GetOptions() == o);
        };
        // The two programs start with opposite settings, so options that failed to reach the guest
        // could not go unnoticed.
        plant(host, Opts(true, true));
        plant(guest, Opts(false, false));
        const std::vector<std::uint8_t> guestFile = ReadAllBytes(guest.folder / L"ExactaOptions.xml");
        // The hands are sorted differently in the two programs, which must not affect the cards
        // played.
        host->SetSortOrder(2);
        guest->SetSortOrder(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // Each program marks the other's seat as a remote player: the host's user sits in seat 0,
        // the guest's in seat 1.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestExacta::PileList(), &answers);
        GameDriver b(*guest, TestExacta::PileList(), &answers);
        for (GameDriver* d : {&a, &b}) {
            d->SetCheck(Rules());
            d->SetLocalPolicy(ClickTheComputersCard());
        }
        TwinDriver twin(a, hostLink, b, guestLink);
        unsigned seed = 951;
        // Tries seeds on a game without a table until seat 1 or 2 deals, so the first bid falls to
        // seat 2 or 3, neither of them a user's seat.
        for (;; ++seed) {
            TestExacta probe;
            probe.StartOnlineGame(seed, true);
            if (probe.GetDealer() == 1 || probe.GetDealer() == 2)
                break;
        }
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // After a single step of both programs the guest must already hold the host's options.
        REQUIRE_MESSAGE(twin.Step(), twin.Report());
        CHECK(guest->GetOptions() == Opts(true, true));
        // Both programs have to reach the end; one finishing alone does not stop the run.
        const bool done = twin.RunUntil(
            [](CardGame& h, CardGame& g) {
                return static_cast<TestExacta&>(h).gamesEnded == 1 && static_cast<TestExacta&>(g).gamesEnded == 1 &&
                       h.GetState() == kStateIdle && g.GetState() == kStateIdle;
            },
            kGameTicks);
        REQUIRE_MESSAGE(done, twin.Report());
        CHECK(host->played == guest->played);
        CHECK(host->bids == guest->bids);
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // The host's options applied to this game only: the guest's own file must still match byte
        // for byte.
        CHECK(ReadAllBytes(guest.folder / L"ExactaOptions.xml") == guestFile);
    }
}
