// Euchre: the bid codes and their rounds, the wordings, lone hands and the
// seats that sit out, the turned-up card and the dealer's exchange, the
// bowers and the trick memory, scoring, the computer player's bidding
// values, the options file and block, whole seeded games on the harness
// with the rules checked after every tick (both options on and off), the
// same seed the same game, save and restore, refused and received records,
// and two games at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "EuchreTable.h"
#include "lib/LwApp.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <algorithm>
#include <map>

using namespace LwLibrary;
using namespace TestSupport;
using namespace EuchreTest;

namespace {

// Upper bound on the ticks given to a run. A game that stops making progress then fails its check
// with the driver's report instead of hanging the test program.
constexpr int kGameTicks = 20000;

// The order of the arguments is defend first, make second: Opts(false, true) means no defend
// round, but makers may still go alone.
EuchreOptions Opts(bool defendAlone, bool makeAlone)
{
    EuchreOptions o;
    o.defendAlone = defendAlone;
    o.makeAlone = makeAlone;
    return o;
}

// Gives the suit numbers the deck uses: clubs 0, diamonds 1, hearts 2, spades 3. A letter other
// than C, D or H counts as spades, so a misspelt suit is not reported here.
std::uint32_t SuitOf(char c)
{
    return c == 'C' ? 0u : c == 'D' ? 1u : c == 'H' ? 2u : 3u;
}

// The second half of a name such as "TH" is the suit, so only one character is left for the rank
// and ten is written T. In the default branch '7' becomes 7; a character that is no rank gives a
// number that matches no card, and FindCard then fails the test.
std::uint32_t RankOf(char c)
{
    switch (c) {
    case 'A':
        return 14;
    case 'K':
        return 13;
    case 'Q':
        return 12;
    case 'J':
        return 11;
    case 'T':
        return 10;
    default:
        return static_cast<std::uint32_t>(c - '0');
    }
}

// Searches by printed face, so a card is still found after trumps are made: with hearts as trumps
// the jack of diamonds has rank 13 and suit hearts, but "JD" finds it. StoredCard reaches the
// cards of the pack wherever they lie, in a hand, on the table or in the deck.
Card* FindCard(TestEuchre& g, const std::string& name)
{
    for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
        // The constness is cast away because the tests move and click the very object the hands
        // hold; GiveHands compares by pointer, so a copy would not do.
        Card* card = const_cast<Card*>(g.GetDeck()->StoredCard(i));
        if (card->baseRank == RankOf(name[0]) && card->baseSuit == SuitOf(name[1]))
            return card;
    }
    // FAIL leaves the test case, so the return after it is there to give the function a value on
    // that path.
    FAIL("no card " << name);
    return nullptr;
}

// Takes every card out of the seats' hands and the turn-up and gives each
// seat the cards named ("AS KH 7C ..."), the turn-up its own; the rest go
// back to the deck.
void GiveHands(TestEuchre& g, const std::array<std::string, 4>& hands, const std::string& turnUp)
{
    // The pool is filled from the hands, the turn-up and the deck, but not from the table or the
    // taken pile. Call this before a card has been played, or the played cards would be absent
    // from the pool.
    std::vector<Card*> all;
    for (unsigned seat = 0; seat < 4; ++seat) {
        while (Card* card = g.Seat(seat).RemoveCard(nullptr))
            all.push_back(card);
    }
    while (Card* card = g.trumpHand->RemoveCard(nullptr))
        all.push_back(card);
    while (Card* card = g.GetDeck()->RemoveCard(nullptr))
        all.push_back(card);
    // Takes a named card out of the pool. A name used twice, in two hands or in a hand and as the
    // turn-up, is no longer in the pool the second time and fails the test, so one card cannot end
    // up in two places.
    auto take = [&](const std::string& name) {
        Card* card = FindCard(g, name);
        auto it = std::find(all.begin(), all.end(), card);
        REQUIRE(it != all.end());
        all.erase(it);
        return card;
    };
    for (unsigned seat = 0; seat < 4; ++seat) {
        // Names are split at white space and added in the order written. A string with no names
        // leaves that seat's hand empty, which the bidding test uses for the seats it does not
        // need.
        std::istringstream in(hands[seat]);
        for (std::string name; in >> name;)
            g.Seat(seat).AddCard(take(name));
    }
    // The tracker has to learn the trump suit of the card put here, whatever card the deal had
    // turned: for "9H" it is set to hearts. Without a named card the turn-up stays empty and the
    // tracker keeps the suit it had.
    if (!turnUp.empty()) {
        Card* card = take(turnUp);
        card->isUp = true;
        g.trumpHand->AddCard(card);
        g.tracker.SetTrump(card->suit);
    }
    // With four hands of five and a turn-up, 32 - 21 = 11 cards go back. Together with the lone
    // turn-up these make the 12 that Rules() asks for.
    for (Card* card : all)
        g.GetDeck()->AddCard(card);
}

// What a finished game leaves for comparison. The trace, the cards and the scores show whether two
// games were the same; the three counts show what kinds of deals came up.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 4> scores{};
    int lone = 0;     // deals with a lone maker
    int defended = 0; // ... and a lone defender
    int passedOut = 0;
};

// Plays a seeded game to its end with Rules() run after every tick, then checks the deals that
// TestEuchre noted against the scoring function and the options, and returns the totals.
GameResult PlayWholeGame(unsigned seed, unsigned position, const EuchreOptions& options)
{
    Table t(position);
    t->SetOptions(options);
    // The driver is given the addresses of the game and of these answers, so both are declared
    // before it and outlive it.
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    GameDriver driver(*t, TestEuchre::PileList(), &answers);
    driver.SetCheck(Rules());
    driver.SetLocalPolicy(ClickTheDiscard());
    // Eight ranks, seven to ace, in four suits. A pile missing from TestEuchre::Piles() or a card
    // held in two places would upset this count.
    REQUIRE(driver.AllCards().size() == 32);
    // The seed settles the whole game, which lets the test of equal seeds compare two runs card by
    // card. No connection is set, so this start works for a local game too.
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    // Sixteen deals were started, and the deal number is back at 0 once the game is over.
    CHECK(t->handsStarted == 16);
    CHECK(t->GAME == 0);
    // Every deal: passed out and scoreless, or five tricks and one side scoring 1, 2 or 4.
    REQUIRE(t->deals.size() == 16);
    for (const TestEuchre::Deal& d : t->deals) {
        // A passed-out deal has no maker, so it must leave the loop before the seat arithmetic
        // below uses the maker's number.
        if (d.maker == kNoSeat) {
            CHECK(d.tricks == 0);
            CHECK(d.gained == std::array<std::int32_t, 4>{});
            continue;
        }
        CHECK(d.tricks == 5);
        bool toMakers = false;
        // The points are worked out again from the tricks noted, which checks that the game gave
        // the right seats what DealPoints says. The figures of DealPoints itself are checked in
        // the scoring test.
        const std::int32_t points =
            static_cast<std::int32_t>(Euchre::DealPoints(d.makerTricks, d.alone, d.defendedAlone, toMakers));
        // Partners sit two seats apart and so share odd or even. If seat 1 makes and is euchred,
        // side is (1 + 1) % 2 = 0: seats 0 and 2 must gain the points and seats 1 and 3 nothing.
        const unsigned side = toMakers ? d.maker % 2 : (d.maker + 1) % 2;
        for (unsigned seat = 0; seat < 4; ++seat)
            CHECK(d.gained[seat] == (seat % 2 == side ? points : 0));
        // The check goes one way: without the option a lone hand is forbidden, but with it a game
        // may still pass without one.
        if (!options.makeAlone)
            CHECK_FALSE(d.alone);
        if (!options.defendAlone)
            CHECK_FALSE(d.defendedAlone);
    }
    // Tricks of four, three against a lone maker, two against a lone defender.
    for (std::size_t size : t->trickSizes)
        CHECK((size >= 2 && size <= 4));
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 4; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    for (const TestEuchre::Deal& d : t->deals) {
        result.lone += d.alone ? 1 : 0;
        result.defended += d.defendedAlone ? 1 : 0;
        result.passedOut += d.maker == kNoSeat ? 1 : 0;
    }
    CHECK(result.scores[0] == result.scores[2]);
    CHECK(result.scores[1] == result.scores[3]);
    return result;
}

} // namespace

// The counts are added up over the four games, because a single game need not contain a lone hand
// or a passed-out deal. The game from seed 503 cannot add a lone hand, as its option is off. A
// change in the computer's bidding can call for other seeds here.
TEST_CASE("Whole games: both options on and off, the user in several seats")
{
    struct Case {
        unsigned seed;
        unsigned position;
        EuchreOptions options;
    };
    const Case cases[] = {
        {501, 0, Opts(true, true)}, {502, 2, Opts(false, true)}, {503, 3, Opts(false, false)}, {504, 1, Opts(true, true)}};
    int lone = 0;
    int passedOut = 0;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        const GameResult result = PlayWholeGame(c.seed, c.position, c.options);
        lone += result.lone;
        passedOut += result.passedOut;
    }
    // The games went through lone hands and passed-out deals as well.
    CHECK(lone > 0);
    CHECK(passedOut > 0);
}

// The first two runs must agree in trace, cards and scores. The third, from another seed, must
// differ, or the test would also pass for a game that ignored its seed.
TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2024, 0, Opts(true, true));
    const GameResult b = PlayWholeGame(2024, 0, Opts(true, true));
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
    const GameResult other = PlayWholeGame(2025, 0, Opts(true, true));
    CHECK(other.played != a.played);
}

namespace {

// A deal just dealt with the dealer at `dealer`, the cards as named, the
// bidding at its first seat, every seat a computer but the user at 0.
struct Scripted {
    // Starts a real game and then swaps the cards under it, so the state, the turn and the dealer
    // come from the game's own start and only the cards are scripted.
    explicit Scripted(unsigned dealer, const std::array<std::string, 4>& hands, const std::string& turnUp,
                      const EuchreOptions& options = EuchreOptions{})
    {
        // The options go in before the game starts, so they hold from the first deal.
        t->SetOptions(options);
        answers.SetChoice(NoNewGame());
        g().StartOnlineGame(77, true);
        // New games are started until the wanted seat deals. The number of starts depends on the
        // seed, so handsStarted can be above 1 here; tests compare it with a value they noted
        // themselves.
        while (g().DEALER != dealer)
            g().StartHand(true, false);
        GiveHands(g(), hands, turnUp);
        // The bidding begins at the dealer's left: with dealer 3 the first seat is 0, with dealer
        // 1 it is 2. The scripts below count their bids from there.
        REQUIRE(g().STATUS == kStateBidding);
        REQUIRE(g().TURN == (dealer + 1) % 4);
    }
    TestEuchre& g() { return *t; }
    // The seat to act makes this bid (or gives up this card), applied at
    // the next tick; then the pause after a round, if any, runs out.
    void Bid(std::uint32_t code)
    {
        // The queue must be empty, since a move already waiting would be applied before the
        // scripted one and the script would be a bid behind.
        REQUIRE(g().STATUS == kStateBidding);
        REQUIRE(g().Seat(g().TURN).MoveCount() == 0);
        g().SubmitBid(g().TURN, code, false);
        Tick();
    }
    void Tick()
    {
        // The tick may put a question to the user at seat 0, so the answers are made ready before
        // it.
        answers.TopUp();
        g().Tick();
        // Runs the pause out, for 60 ticks at most, so that a pause that does not end shows up in
        // the caller's checks and not as a hang. A test that wants to see kStateBidsMade itself
        // has to submit the bid and call g().Tick() directly.
        for (int i = 0; i < 60 && g().STATUS == kStateBidsMade; ++i)
            g().Tick();
    }
    Table t;
    AutoAnswer answers;
};

} // namespace

// The game is built without windows here, as names, numbers and the pack need no table.
TEST_CASE("The registry entry, the names and the rules page")
{
    CHECK(std::wstring(Euchre::GetName()) == L"Euchre");
    CHECK(Euchre::GetIndex() == 5);
    TestEuchre g;
    CHECK(std::wstring(g.GetDisplayName()) == L"Euchre");
    CHECK(g.GetRulesResourceId() == 10599);
    CHECK(g.HasPartnerships());
    CHECK(g.GetCardsPerDeal() == 5);
    CHECK(g.GetDealsPerGame() == 16);
    // A null module name means the running program, so the page is read from the resources linked
    // into the test program.
    const std::wstring rules = ReadRcDataText(GetModuleHandleW(nullptr), 10599);
    CHECK(rules.find(L"left bower") != std::wstring::npos);
    CHECK(rules.find(L"Allow Player to Defend Alone") != std::wstring::npos);
    // 32 cards, ace down to seven, with ids the same in every run.
    REQUIRE(g.GetDeck()->StoredCount() == 32);
    // Four suits to a rank, from the top: i = 0 is the ace of clubs, i = 3 the ace of spades, and
    // i = 31 gives 14 - 7 = 7 in suit 3, the seven of spades.
    for (std::size_t i = 0; i < 32; ++i) {
        const Card* card = g.GetDeck()->StoredCard(i);
        CHECK(card->baseRank == 14 - i / 4);
        CHECK(card->baseSuit == i % 4);
    }
    // Moves name a card by its id, in the queue as well as in records sent to another program. Two
    // games must therefore number the pack alike, or a received id would mean another card.
    TestEuchre other;
    for (std::size_t i = 0; i < 32; ++i)
        CHECK(other.GetDeck()->StoredCard(i)->id == g.GetDeck()->StoredCard(i)->id);
}

// The dialog is run directly, without a deal. Inside it the handler reads the controls, makes the
// choice and presses OK; the texts it copied out and the code returned are compared afterwards.
TEST_CASE("The bid dialog: the list for the seat's place and round, \"Alone\" shown as the option says")
{
    struct Case {
        const char* name;
        std::uint32_t round;
        unsigned seat; // the dealer is seat 3
        bool allowAlone;
        // A null pick leaves the dialog's own selection, which the expected code 4 shows to be the
        // pass.
        const wchar_t* pick;
        bool tick;
        const wchar_t* list;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"an opponent of the dealer", kRoundTurnUp, 0, true, L"I order it up", false, L"I pass,I order it up,", 6},
        {"the dealer's partner, alone", kRoundTurnUp, 1, true, L"I assist", true, L"I pass,I assist,", 0x27},
        {"the dealer", kRoundTurnUp, 3, true, nullptr, false, L"I pass,I take it up,", 4},
        {"a pass with Alone ticked stays a pass", kRoundTurnUp, 3, true, nullptr, true, L"I pass,I take it up,", 4},
        {"the second round names every suit", kRoundName, 0, true, L"Hearts", true,
         L"I pass,Clubs,Diamonds,Hearts,Spades,", 0x22},
        {"no Alone box without the option", kRoundName, 2, false, L"Spades", false,
         L"I pass,Clubs,Diamonds,Hearts,Spades,", 3},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        TestEuchre& g = *t;
        // The first-round wording depends on the seat's place relative to the dealer, so the
        // dealer has to be set before the dialog opens. With dealer 3 the partner is seat 1, and
        // seats 0 and 2 are opponents.
        g.DEALER = 3;
        AutoAnswer answers;
        std::wstring list;
        bool aloneShown = true;
        std::wstring caption;
        // The controls exist only while the dialog is open, so everything the checks need is read
        // in here. If the handler were not run, the list would stay empty and its check would
        // fail.
        answers.SetChoice([&](const std::wstring& cap, const std::wstring&, HWND dialog) {
            caption = cap;
            HWND combo = GetDlgItem(dialog, 10506);
            const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // CB_GETLBTEXT is not told the size of the buffer, so an item of the list must
                // stay under 32 characters with its terminator.
                wchar_t item[32] = {};
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                list += std::wstring(item) + L",";
            }
            HWND box = GetDlgItem(dialog, 10508);
            // The style bit is read because IsWindowVisible would also answer no when a parent
            // window is hidden, and the question here is whether the box itself was shown.
            aloneShown = (GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE) != 0;
            CHECK(WindowText(box) == L"Alone");
            // The message selects the first item that begins with the text; the start index -1
            // makes it search the list from the top.
            if (c.pick)
                SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.pick));
            // A hidden box is left alone, as the user could not tick it either.
            if (c.tick && aloneShown)
                SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
            return IDOK;
        });
        answers.TopUp();
        const std::uint32_t code = g.RunBidDialog(c.round, c.seat, c.allowAlone);
        CHECK(caption == L"Please select your bid");
        CHECK(list == c.list);
        CHECK(aloneShown == c.allowAlone);
        CHECK(code == c.code);
    }
}

TEST_CASE("Bidding: the wordings, the maker, the rounds' ends and the passed-out deal")
{
    // With dealer 3 the number of passes is also the seat that makes: 0 and 2 are opponents who
    // order up, 1 is the partner who assists, 3 is the dealer who takes it up.
    SUBCASE("first-round makes by the seat's place, alone or not")
    {
        struct Case {
            unsigned passes; // seats passing before the make (the dealer is seat 3)
            bool alone;
            const wchar_t* text;
        };
        const Case cases[] = {
            {0, false, L"I order it up"}, {1, true, L"I assist Alone"}, {2, false, L"I order it up"},
            {3, true, L"I take it up Alone"}, {3, false, L"I take it up"}, {1, false, L"I assist"},
            {0, true, L"I order it up Alone"},
        };
        for (const Case& c : cases) {
            CAPTURE(c.passes);
            CAPTURE(c.alone);
            // The defend option is off, so a lone make ends the bidding too. With it on, the
            // defend round would come next and kStateBidsMade would not be reached at this bid.
            Scripted s(3, {"AC KC QC JC TC", "AD KD QD JD TD", "AH KH QH JH TH", "AS KS QS JS TS"}, "9H",
                       Opts(false, true));
            for (unsigned i = 0; i < c.passes; ++i) {
                s.Bid(kEuchrePass);
                CHECK(s.g().Seat(i).GetBidText() == L"I pass");
            }
            // Noted before the bid is applied, because the turn may move on with it.
            const unsigned seat = s.g().TURN;
            // The seat just made: the round ends at once, the next seats never asked.
            s.g().SubmitBid(seat, s.g().AcceptCode(seat) | (c.alone ? kEuchreAlone : 0), false);
            // One plain tick, not s.Tick(), which would run out the pause after the round and with
            // it the state checked next.
            s.g().Tick();
            CHECK(s.g().STATUS == kStateBidsMade);
            CHECK(s.g().Seat(seat).GetBidText() == c.text);
            CHECK(s.g().GetMaker() == seat);
            CHECK(s.g().GetMakeSuit() == kSuitHearts);
            CHECK(s.g().IsPlayingAlone() == c.alone);
            CHECK(s.t.table.Pane(2) == L"Maker: " + s.g().Seat(seat).GetName() + (c.alone ? L" Alone" : L""));
        }
    }
    SUBCASE("second-round makes name the suit, the turned-down one included")
    {
        // Dealer 0, so seat 1 bids first. After four passes the turn is back at seat 1 for the
        // second round, with the turned-up card gone.
        Scripted s(0, {"AC KC QC JC TC", "AD KD QD JD TD", "AH KH QH JH TH", "AS KS QS JS TS"}, "9D");
        for (int i = 0; i < 4; ++i)
            s.Bid(kEuchrePass);
        CHECK(s.g().GetRound() == kRoundName);
        CHECK(s.g().GetTurnUp().Count() == 0);
        CHECK(s.g().TURN == 1);
        // The scripted options are the defaults, with both lone plays allowed. Seat 1 makes alone,
        // so the bidding goes on with seat 2 at its left in the defend round.
        s.Bid(kSuitDiamonds | kEuchreAlone);
        CHECK(s.g().GetMaker() == 1);
        CHECK(s.g().GetMakeSuit() == kSuitDiamonds);
        CHECK(s.g().Seat(1).GetBidText() == L"Diamonds Alone");
        // Alone with the defend option: the maker's left is asked first.
        CHECK(s.g().GetRound() == kRoundDefend);
        CHECK(s.g().TURN == 2);
    }
    // Dealer 2, so each round runs through seats 3, 0, 1 and 2 and the dealer has the last word.
    SUBCASE("all four pass twice: passed out, the deal counts, nothing queued into the next")
    {
        Scripted s(2, {"7C 8C 9C 7D 8D", "9D 7H 8H 9H 7S", "8S 9S TC TD TH", "TS JC JD JH JS"}, "QC");
        const unsigned deal = s.g().GAME;
        const int started = s.g().handsStarted;
        for (int i = 0; i < 4; ++i)
            s.Bid(kEuchrePass);
        for (int i = 0; i < 3; ++i)
            s.Bid(kEuchrePass);
        REQUIRE(s.g().TURN == 2);
        // The eighth pass is submitted by hand with a single tick, to catch the pause after the
        // bidding before the next deal starts.
        s.g().SubmitBid(2, kEuchrePass, false);
        s.g().Tick();
        REQUIRE(s.g().STATUS == kStateBidsMade);
        // The pause must end within 25 ticks. The loop stops at the tick that deals, so the checks
        // below see the new hand before a bid in it is made.
        for (int i = 0; i < 25 && s.g().handsStarted == started; ++i)
            s.g().Tick();
        CHECK(s.g().handsStarted == started + 1);
        CHECK(s.g().GAME == deal + 1);
        CHECK(s.t.table.Pane(2).empty()); // the new deal's
        // A move left in a queue here would be taken as a bid of the new deal.
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(s.g().Seat(seat).score == 0);
            CHECK(s.g().Seat(seat).GetBidText().empty());
            CHECK(s.g().Seat(seat).MoveCount() == 0);
        }
        CHECK(s.g().GetRound() == kRoundTurnUp);
        CHECK(s.g().GetTurnUp().Count() == 1);
    }
}

// Dealer 1 makes seat 2 the first bidder. It orders up alone, so its partner, seat 0, sits out,
// and the opponents are seat 3 at its left and seat 1 at its right.
TEST_CASE("Lone hands: who is asked to defend, who sits out, and tricks of three or two")
{
    struct Case {
        const char* name;
        EuchreOptions options;
        std::vector<std::uint32_t> defendAnswers; // round 10, in order
        unsigned defender;                         // kNoSeat: none
        std::size_t trickSize;
    };
    const Case cases[] = {
        {"the first opponent defends; the second is not asked", Opts(true, true), {kEuchreDefendAlone}, 1, 2},
        {"the second opponent defends", Opts(true, true), {kEuchrePass, kEuchreDefendAlone}, 3, 2},
        {"both pass", Opts(true, true), {kEuchrePass, kEuchrePass}, kNoSeat, 3},
        {"no defend round without the option", Opts(false, true), {}, kNoSeat, 3},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        // The dealer is seat 1: seat 0 (the user) makes last of the first round... so seat 2 orders up.
        Scripted s(1, {"7C 8C 9C 7D 8D", "9D 7H 8H 9H 7S", "AS KS QS JS JC", "TS TC TD TH AH"}, "8S", c.options);
        s.Bid(kEuchreOrderUp | kEuchreAlone);
        CHECK(s.g().GetMaker() == 2);
        if (c.options.defendAlone) {
            CHECK(s.g().GetRound() == kRoundDefend);
            CHECK(s.g().Seat(2).GetBidText() == L"Spades Alone");
        }
        // The script gives the answers in the order the game asks. The turn is noted before the
        // bid, since the bid moves it on.
        std::vector<unsigned> asked;
        for (std::uint32_t answer : c.defendAnswers) {
            REQUIRE(s.g().GetRound() == kRoundDefend);
            asked.push_back(s.g().TURN);
            s.Bid(answer);
        }
        if (!c.defendAnswers.empty())
            CHECK(asked == std::vector<unsigned>(asked.size() == 1 ? std::vector<unsigned>{3}
                                                                   : std::vector<unsigned>{3, 1}));
        // The column in the table is not the seat to expect: 1 stands for the first opponent
        // asked, which is seat 3, and 3 for the second, which is seat 1.
        CHECK(s.g().GetDefender() == (c.defender == 1 ? 3u : c.defender == 3 ? 1u : kNoSeat));
        // The maker's partner (seat 0) never plays; nor a lone defender's partner.
        CHECK_FALSE(s.g().IsSeatPlaying(0));
        // Trumps from the turned-up card: the dealer decides on it if he plays.
        if (s.g().IsSeatPlaying(1)) {
            // When seat 3 defends alone, its partner, dealer 1, sits out and this question is
            // skipped. In the other three cases the dealer plays and must answer before the cards
            // can be led.
            REQUIRE(s.g().GetRound() == kRoundDealer);
            // The dealer declines, so the scripted hands stay as they are and the eight of spades
            // remains a lone turn-up.
            s.Bid(kEuchrePass);
        }
        CHECK(s.g().GetRound() == kRoundOver);
        CHECK(s.g().STATUS == kStatePlaying);
        // The user at seat 0 sits out as the maker's partner, so this driver needs no policy for
        // his moves.
        GameDriver driver(s.g(), TestEuchre::PileList(), &s.answers);
        driver.SetCheck(Rules());
        const int closed = s.g().tricksClosed;
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return s.g().tricksClosed == closed + 5; }, 400),
                        driver.Report());
        // The last five entries belong to this deal. Four seats less the maker's partner make
        // tricks of three; a lone defender's partner sits out as well and leaves two.
        for (std::size_t i = s.g().trickSizes.size() - 5; i < s.g().trickSizes.size(); ++i)
            CHECK(s.g().trickSizes[i] == c.trickSize);
        // The hand of the seat that sat out is untouched after five tricks.
        CHECK(s.g().Seat(0).Count() == 5);
    }
}

TEST_CASE("The turned-up card: the computer dealer's exchange, the user's click, a dealer who sits out")
{
    SUBCASE("the computer dealer takes it only for a lower card, the first of equals in hand order")
    {
        struct Case {
            const char* name;
            const char* dealerHand;
            const char* turnUp;
            const char* givenUp; // "" declines
        };
        // With hearts as trumps the nine ranks 9 - 2 = 7, the eight 6 and the ten 8. So the eight
        // goes for the nine in the third row, while in the last row the lowest card is the ten and
        // there is nothing lower to give.
        const Case cases[] = {
            {"a plain card goes", "AH KH QH JH 7C", "9H", "7C"},
            {"the lowest plain card", "AH 9C KC QD 8C", "9H", "8C"},
            {"a lower trump", "AH KH QH TH 8H", "9H", "8H"},
            {"a plain ace goes before any trump", "JH AC KH QH TH", "9H", "AC"},
            {"five trumps above it: declined", "AH KH QH JH TH", "9H", ""},
        };
        for (const Case& c : cases) {
            CAPTURE(std::string(c.name));
            Scripted s(2, {"7D 8D 9D TD JD", "7S 8S 9S TS JS", c.dealerHand, "QS KS AS QC KD"}, c.turnUp);
            // The hands as dealt are sorted: the dealer's in the shared order.
            s.g().Seat(2).Sort(kSharedSortOrder);
            // Seats 3, 0 and 1 pass, then the dealer makes trumps. Taking up the card is a
            // separate step in kRoundDealer, which is why the dealer is asked once more.
            s.Bid(kEuchrePass);
            s.Bid(kEuchrePass);
            s.Bid(kEuchrePass);
            s.Bid(kEuchreDealerTakes);
            REQUIRE(s.g().GetRound() == kRoundDealer);
            REQUIRE(s.g().TURN == 2);
            CHECK(s.t.table.Pane(1) == L"Betty considers accepting the Turn-Up.");
            const Card* up = FindCard(s.g(), c.turnUp);
            // The same code is sent in every row. Which card is given up, or that the turn-up is
            // declined after all, is settled by the game when it applies the code.
            s.Bid(kEuchreTakeTurnUp);
            CHECK(s.g().STATUS == kStatePlaying);
            CHECK(s.g().GetTurnUp().FirstCard() == up); // still on view
            if (*c.givenUp) {
                CHECK(s.g().Seat(2).FindCardById(up->id) == up);
                CHECK(s.g().GetDeck()->FindCardById(FindCard(s.g(), c.givenUp)->id) != nullptr);
                CHECK(s.t.table.Pane(2) == L"Betty takes the turn-up");
            } else {
                CHECK(s.g().Seat(2).FindCardById(up->id) == nullptr);
                CHECK(s.t.table.Pane(2) == L"Betty declines the turn-up");
            }
            // Taking and giving up go together, so the dealer plays with five cards whichever way
            // it went.
            CHECK(s.g().Seat(2).Count() == 5);
        }
    }
    SUBCASE("the user as dealer: asked, then gives up the card he clicks twice")
    {
        // The user deals at seat 0, so the first bidder is seat 1, an opponent, who orders the
        // nine of clubs up.
        Scripted s(0, {"7D 8D 9D TD 7C", "7S 8S 9S TS JS", "AH KH QH JH TH", "QS KS AS QC KD"}, "9C");
        s.Bid(kEuchreOrderUp);
        REQUIRE(s.g().GetRound() == kRoundDealer);
        REQUIRE(s.g().TURN == 0);
        CHECK(s.t.table.Pane(1) == L"Will you accept the turn-up card?");
        // The tick asks him (Yes), and then he picks a card.
        s.answers.Forget();
        s.Tick();
        s.Tick();
        // The earlier questions were forgotten before these ticks, so the list shows that the
        // question came exactly once although two ticks ran.
        CHECK(s.answers.Texts() == std::vector<std::wstring>{L"Will you accept the turn-up card?"});
        REQUIRE(s.g().GetRound() == kRoundDiscard);
        CHECK(s.t.table.Pane(1) == L"Exchange a card with the Turn-Up.");
        s.Tick();
        CHECK(s.g().Seat(0).MoveCount() == 0); // nothing until he clicks
        Card* given = FindCard(s.g(), "8D");
        // With two-click play the first click raises the card and queues nothing; the second click
        // on the same card queues the move, and the next tick carries it out.
        s.g().OnCardClicked(given);
        CHECK(given->raised);
        CHECK(s.g().Seat(0).MoveCount() == 0);
        s.g().OnCardClicked(given);
        CHECK(s.g().Seat(0).MoveCount() == 1);
        s.g().OnCardClicked(FindCard(s.g(), "7D")); // a second card waits for nothing
        CHECK(s.g().Seat(0).MoveCount() == 1);
        s.Tick();
        CHECK(s.g().STATUS == kStatePlaying);
        // The exchange is complete when three things hold: the given card has left the hand, the
        // turn-up is in it, and the given card lies face down in the deck.
        CHECK(s.g().Seat(0).FindCardById(given->id) == nullptr);
        CHECK(s.g().Seat(0).FindCardById(FindCard(s.g(), "9C")->id) != nullptr);
        CHECK(s.g().GetDeck()->FindCardById(given->id) == given);
        CHECK_FALSE(given->isUp);
    }
    SUBCASE("the dealer sitting out is never asked, with or without a defend round")
    {
        // Seat 1 assists alone, so its partner, dealer 3, sits out. With the defend option seats 2
        // and 0 are asked first, and both pass.
        for (bool defend : {false, true}) {
            CAPTURE(defend);
            Scripted s(3, {"7D 8D 9D TD 7C", "AH KH QH JH JD", "7S 8S 9S TS JS", "QS KS AS QC KD"}, "9H",
                       Opts(defend, true));
            s.Bid(kEuchrePass);
            s.Bid(kEuchreAssist | kEuchreAlone);
            if (defend) {
                s.Bid(kEuchrePass);
                s.Bid(kEuchrePass);
            }
            CHECK(s.g().GetRound() == kRoundOver);
            CHECK(s.g().STATUS == kStatePlaying);
            // ApplyQueuedBid notes the round of each move it finds waiting, so a question put to
            // the absent dealer and answered would show in this list.
            CHECK(std::none_of(s.g().bids.begin(), s.g().bids.end(),
                               [](const TestEuchre::Bid& b) { return b.round == kRoundDealer; }));
        }
    }
}

// The makers need three tricks. Three or four score 1; all five score 2, or 4 alone, and a lone
// defender does not change that. With fewer than three the other side scores 2, or 4 if it
// defended alone.
TEST_CASE("Scoring: makers, marches, lone hands and euchres")
{
    struct Case {
        std::uint32_t makerTricks;
        bool alone;
        bool defendedAlone;
        std::uint32_t points;
        bool toMakers;
    };
    const Case cases[] = {
        {3, false, false, 1, true}, {4, false, false, 1, true}, {4, true, false, 1, true},
        {5, false, false, 2, true}, {5, true, false, 4, true},  {5, true, true, 4, true},
        {2, false, false, 2, false}, {0, true, false, 2, false}, {2, true, true, 4, false},
        {0, true, true, 4, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.makerTricks);
        CAPTURE(c.alone);
        CAPTURE(c.defendedAlone);
        // The flag starts as the opposite of what is expected, so the check fails if DealPoints
        // does not write it.
        bool toMakers = !c.toMakers;
        CHECK(Euchre::DealPoints(c.makerTricks, c.alone, c.defendedAlone, toMakers) == c.points);
        CHECK(toMakers == c.toMakers);
    }
}

// The two bowers go to the top, 14 for the right and 13 for the left, and the other trumps drop by
// two to make room: ace 12, king 11, ten 8, seven 5. Cards outside trumps keep their printed rank
// and suit.
TEST_CASE("The bowers: effective faces, follow suit as a trump, above the trump ace")
{
    struct Case {
        const char* card;
        std::uint32_t trump;
        std::uint32_t rank;
        std::uint32_t suit;
    };
    const Case cases[] = {
        {"JH", kSuitHearts, 14, kSuitHearts},  {"JD", kSuitHearts, 13, kSuitHearts}, {"AH", kSuitHearts, 12, kSuitHearts},
        {"KH", kSuitHearts, 11, kSuitHearts},  {"QH", kSuitHearts, 10, kSuitHearts}, {"TH", kSuitHearts, 8, kSuitHearts},
        {"7H", kSuitHearts, 5, kSuitHearts},   {"JC", kSuitSpades, 13, kSuitSpades}, {"JS", kSuitClubs, 13, kSuitClubs},
        {"JC", kSuitHearts, 11, kSuitClubs},   {"AD", kSuitHearts, 14, kSuitDiamonds},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.card));
        std::uint32_t rank = 0;
        std::uint32_t suit = 0;
        Euchre::TrumpFace(RankOf(c.card[0]), SuitOf(c.card[1]), c.trump, rank, suit);
        CHECK(rank == c.rank);
        CHECK(suit == c.suit);
    }
    // In play: trumps hearts; the left bower (jack of diamonds) follows a
    // trump lead though diamonds are held, and beats the trump ace.
    Scripted s(3, {"AH 7C 8C 9C TC", "JD AD KD 7S 8S", "9S TS QS KS AS", "KH QH 7D 8D 9D"}, "TH", Opts(false, false));
    // Seat 0 orders up and the dealer, seat 3, keeps his hand. The ten of hearts stays unplayed on
    // view, and seat 0 leads.
    s.Bid(kEuchreOrderUp);
    s.Bid(kEuchrePass); // the dealer declines the ten
    REQUIRE(s.g().STATUS == kStatePlaying);
    REQUIRE(s.g().TURN == 0);
    Card* left = FindCard(s.g(), "JD");
    CHECK(left->suit == kSuitHearts);
    CHECK(left->baseSuit == kSuitDiamonds);
    // A single plain tick follows, so just this one card is played and seat 1 is about to answer
    // it.
    s.g().SubmitPlay(0, FindCard(s.g(), "AH"), false);
    s.g().Tick();
    REQUIRE(s.g().TURN == 1);
    CHECK(s.g().IsLegalPlay(1, *left));
    // The ace of diamonds is refused because seat 1 can follow the heart lead with the jack of
    // diamonds, which now counts as a heart. That jack ranks 13 against the 12 of the ace led.
    CHECK_FALSE(s.g().IsLegalPlay(1, *FindCard(s.g(), "AD")));
    CHECK(s.g().tracker.BeatsWinner(left));
    // The counters: no trump ace left unplayed; the left bower counted as a trump.
    CHECK(s.g().tracker.unseen[kSuitHearts][12] == 0);
    // Hearts 13 is the place of the left bower, still in seat 1's hand. Its printed place,
    // diamonds 11, must read 0, or the card would be counted twice.
    CHECK(s.g().tracker.unseen[kSuitHearts][13] == 1);
    CHECK(s.g().tracker.unseen[kSuitDiamonds][11] == 0);
    CHECK(s.g().tracker.unseen[kSuitHearts][8] == 1); // the ten on the table, nobody took it
}

// Calls the computer's choice directly and reads the move it queues, so no tick applies the bid
// and no other seat acts.
TEST_CASE("The computer's bidding: values, the order of suits, alone, and the dealer's turn-up")
{
    struct Case {
        const char* name;
        const char* hand; // seat 0's; the dealer is seat 3 unless it says
        const char* turnUp;
        std::uint32_t round;
        bool dealer;
        std::uint32_t code;
    };
    // The first two rows differ in one trump, seven against queen, and fall on either side of the
    // computer's limit. A change to the card values or the limits will show in these two first.
    const Case cases[] = {
        {"trump A K 7, side K Q: T 50, O 99 passes", "AH KH 7H KC QS", "8H", kRoundTurnUp, false, kEuchrePass},
        {"trump A K Q, side K Q: T 57 orders up", "AH KH QH KC QS", "8H", kRoundTurnUp, false, kEuchreOrderUp},
        {"four trumps with the turn-up count for the dealer", "KH QH 7C 8C 9D", "AH", kRoundTurnUp, true, kEuchreDealerTakes},
        {"five trumps and the turn-up: alone", "JH JD AH KH QH", "9H", kRoundTurnUp, true, kEuchreDealerTakes | kEuchreAlone},
        {"several suits pass: the first of clubs, diamonds, hearts, spades; strong enough alone", "JD JH AD AH 7C", "9C",
         kRoundName, false, kSuitDiamonds | kEuchreAlone},
        {"two bowers and a side ace: T 166", "JS JC AD 7H 8H", "9D", kRoundName, false, kSuitClubs},
        {"nothing worth it", "7C 8D 9H TS 7D", "AS", kRoundName, false, kEuchrePass},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned dealer = c.dealer ? 0 : 3;
        // The turn-up is put down for the first round alone; in the rows for kRoundName the column
        // has no effect, as the card would be gone by then. The other seats get no cards because
        // just seat 0 is asked.
        Scripted s(dealer, {c.hand, "", "", ""}, c.round == kRoundTurnUp ? c.turnUp : "");
        // Round and turn are set by hand to skip the bids before them. With seat 0 as dealer the
        // script leaves the turn at seat 1, so it has to be moved back.
        s.g().bidRound = c.round;
        s.g().TURN = 0;
        s.g().ComputerBid(0);
        REQUIRE(s.g().Seat(0).MoveCount() == 1);
        MoveRecord record;
        std::memcpy(&record, s.g().Seat(0).FrontMove(), sizeof(record));
        CHECK(record.bid == c.code);
    }
    // No computer goes alone without the option.
    Scripted s(0, {"JH JD AH KH QH", "", "", ""}, "9H", Opts(true, false));
    s.g().TURN = 0;
    s.g().ComputerBid(0);
    MoveRecord record;
    std::memcpy(&record, s.g().Seat(0).FrontMove(), sizeof(record));
    // Nearly the same hand went alone as dealer in the table above. Here the make stays but the
    // alone bit must be missing.
    CHECK(record.bid == kEuchreDealerTakes);
}

namespace {

// Puts the state of a game into one line of text, so two games can be compared at once and a
// mismatch can be read. Card ids are sorted, so the order within a hand does not count, and of a
// bid's wording just the length goes in.
std::string Details(TestEuchre& g)
{
    std::ostringstream out;
    out << "state " << g.STATUS << " turn " << g.TURN << " dealer " << g.DEALER << " deal " << g.GAME << " delay "
        << g.DELAY << " position " << g.POSITION << " round " << g.bidRound << " maker " << g.maker << " defender "
        << g.defender << " suit " << g.makeSuit << " alone " << g.playAlone;
    for (unsigned seat = 0; seat < 4; ++seat) {
        Player& p = g.Seat(seat);
        out << " | " << seat << " [" << SortedIds(p) << "] table [" << SortedIds(*g.tableHands[seat]) << "] score "
            << p.score << " tricks " << p.tricks << " bid " << p.bid << " text " << p.GetBidText().size()
            << " moves " << p.MoveCount() << " shows " << p.ShowsTricks();
    }
    out << " | taken [" << SortedIds(*g.taken) << "] turn-up [" << SortedIds(*g.trumpHand) << "] deck ["
        << SortedIds(*g.GetDeck()) << "] trick " << g.tracker.playedCount << " trump " << g.tracker.trumpSuit;
    return out.str();
}

// Puts a new game on the same table, as after a restart of the program, and reads the options file
// again. Take the game afresh from the table afterwards; references from before belong to the old
// one.
void Resume(Table& t)
{
    TestEuchre& g = t.Remake();
    g.LoadOptions();
}

// Writes the options file and loads it, so the game starts from a real file of its own. The twin
// test relies on that file to check that play with a host leaves it alone.
void PlantOptions(Table& t, const EuchreOptions& o)
{
    LwXml writer;
    writer.BeginElement(L"EUCHREOPTIONS");
    writer.WriteBool(L"DEFENDALONE", o.defendAlone);
    writer.WriteBool(L"MAKEALONE", o.makeAlone);
    writer.EndElement();
    REQUIRE(writer.SaveFile((t.folder / L"EuchreOptions.xml").c_str()));
    t->LoadOptions();
    REQUIRE(t->GetOptions() == o);
}

} // namespace

TEST_CASE("The options: the page, the file, the defaults and the block")
{
    SUBCASE("the page shows the options and writes the file only when they change")
    {
        Table t;
        // The scratch folder holds no options file yet, so this load has to end with the defaults,
        // both lone plays allowed.
        t->LoadOptions();
        CHECK(t->GetOptions() == EuchreOptions{});
        REQUIRE(t->CreateOptionsPage(t.table.main.Get()));
        const TwoCheckBoxOptionPage& page = t->GetOptionsPage();
        CHECK(WindowText(page.Box(0).GetHwnd()) == L"Allow Player to Defend Alone");
        CHECK(WindowText(page.Box(1).GetHwnd()) == L"Allow Player to Make Alone");
        CHECK(page.IsChecked(0));
        CHECK(page.IsChecked(1));
        RECT a{};
        RECT b{};
        GetWindowRect(page.Box(0).GetHwnd(), &a);
        GetWindowRect(page.Box(1).GetHwnd(), &b);
        CHECK(b.top - a.top == 25);
        CHECK(a.left == b.left);
        // The second argument decides whether the boxes can be changed; with false the page is
        // shown but greyed out.
        t->ShowOptionsPage(true, false);
        CHECK_FALSE(IsWindowEnabled(page.Box(0).GetHwnd()));
        t->ShowOptionsPage(true, true);
        CHECK(IsWindowEnabled(page.Box(1).GetHwnd()));
        // Nothing was changed, so no file may appear; for a missing file GetFileAttributesW
        // returns INVALID_FILE_ATTRIBUTES.
        t->CommitOptionsPage();
        CHECK(GetFileAttributesW((t.folder / L"EuchreOptions.xml").c_str()) == INVALID_FILE_ATTRIBUTES);
        // BM_SETCHECK sets the box without sending a click to its parent, so the commit has to
        // read the state of the box itself.
        SendMessageW(page.Box(0).GetHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
        t->CommitOptionsPage();
        CHECK(t->GetOptions() == Opts(false, true));
        // The file read back by a new game.
        Table again;
        // The second table has a scratch folder of its own, so the file must be copied there to be
        // found.
        CopyFileW((t.folder / L"EuchreOptions.xml").c_str(), (again.folder / L"EuchreOptions.xml").c_str(), FALSE);
        again->LoadOptions();
        CHECK(again->GetOptions() == Opts(false, true));
    }
    SUBCASE("a file without its element keeps the defaults")
    {
        Table t;
        LwXml writer;
        // The setting is valid but stands under another game's element, so its false must not
        // reach these options.
        writer.BeginElement(L"SPADESOPTIONS");
        writer.WriteBool(L"MAKEALONE", false);
        writer.EndElement();
        REQUIRE(writer.SaveFile((t.folder / L"EuchreOptions.xml").c_str()));
        t->LoadOptions();
        CHECK(t->GetOptions() == EuchreOptions{});
    }
    SUBCASE("the block: two bytes, each 0 or 1")
    {
        struct Case {
            std::vector<std::uint8_t> block;
            CardGame::BlockUse use;
        };
        // Changed and Unchanged are measured against the defaults {1, 1}. A block of another
        // length or with a byte above 1 is refused as a whole: {1, 7} does not even apply its
        // valid first byte.
        const Case cases[] = {
            {{1, 1}, CardGame::BlockUse::Unchanged}, {{0, 1}, CardGame::BlockUse::Changed},
            {{1, 0}, CardGame::BlockUse::Changed},   {{2, 1}, CardGame::BlockUse::Refused},
            {{1, 7}, CardGame::BlockUse::Refused},   {{1}, CardGame::BlockUse::Refused},
            {{1, 1, 0}, CardGame::BlockUse::Refused}, {{}, CardGame::BlockUse::Refused},
        };
        for (const Case& c : cases) {
            CAPTURE(c.block.size());
            // A new game for each row, as a block accepted in one row would change what the next
            // is compared with.
            TestEuchre g;
            CHECK(g.GetOptionsBlock() == std::vector<std::uint8_t>{1, 1});
            CHECK(g.UseOptionsBlock(c.block.data(), c.block.size()) == c.use);
            if (c.use == CardGame::BlockUse::Refused)
                CHECK(g.GetOptions() == EuchreOptions{});
            else
                CHECK(g.GetOptionsBlock() == c.block);
        }
    }
}

// Two games from one seed run side by side. One is saved and restored into a new game, the other
// plays straight on, and from there both must play the same cards to the same scores.
TEST_CASE("A game saved at a tick the seed chooses, or in rounds 10 to 12, ends as the straight one")
{
    struct Case {
        const char* name;
        unsigned seed;
        std::uint32_t round; // 0: a tick chosen by the seed
        unsigned position;
    };
    const Case cases[] = {
        {"a tick chosen by the seed", 601, 0, 0},
        {"a tick chosen by the seed, the user across", 602, 0, 2},
        {"the defend round", 603, kRoundDefend, 0},
        {"the dealer's question", 604, kRoundDealer, 0},
        {"the user's exchange", 605, kRoundDiscard, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        // Lone hands are rare: the first game from the seed on that comes to the round.
        for (unsigned seed = c.seed;; seed += 100) {
            CAPTURE(seed);
            // Steps of 100 give each case up to 20 seeds, and since the first seeds differ in
            // their last digits the cases do not share any.
            REQUIRE(seed < c.seed + 2000);
            Table saved(c.position);
            Table straight(c.position);
            GameDriver savedDriver(*saved, TestEuchre::PileList(), &answers);
            GameDriver straightDriver(*straight, TestEuchre::PileList(), &answers);
            for (GameDriver* d : {&savedDriver, &straightDriver}) {
                d->SetCheck(Rules());
                d->SetLocalPolicy(ClickTheDiscard());
            }
            saved->StartOnlineGame(seed, true);
            straight->StartOnlineGame(seed, true);
            // Falls between 300 and 1799. Seed 601 gives 601 * 7919 = 4759319, remainder 1319, so
            // tick 1619; seed 602 gives tick 538.
            const int saveTick = 300 + static_cast<int>(seed * 7919u % 1500u);
            auto stop = [&](TestEuchre& g, int tick) {
                if (c.round == 0)
                    return tick >= saveTick;
                // Past the first deal (the harness takes a first deal's scores
                // for a new game's), the round's question still open.
                return g.GAME >= 2 && g.STATUS == kStateBidding && g.bidRound == c.round &&
                       (c.round != kRoundDiscard || g.Seat(g.TURN).MoveCount() == 0);
            };
            bool reached = true;
            for (int tick = 0; !stop(*saved, tick); ++tick) {
                REQUIRE(tick < kGameTicks);
                REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
                REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
                // The game ended before it came to the wanted round or tick, so this seed is given
                // up and the next one tried.
                if (!saved->IsGameInProgress()) {
                    reached = false;
                    break;
                }
            }
            if (!reached)
                continue;
            // The two must agree before the save, or a difference at the end could not be laid to
            // the restore.
            REQUIRE(Details(*saved) == Details(*straight));
            const std::string before = Details(*saved);
            REQUIRE(saved->SaveGame());
            Resume(saved);
            TestEuchre& resumed = *saved.game;
            GameDriver resumedDriver(resumed, TestEuchre::PileList(), &answers);
            resumedDriver.SetCheck(Rules());
            resumedDriver.SetLocalPolicy(ClickTheDiscard());
            // Clears what was asked before, so the check after the restore shows that it opened no
            // dialog.
            answers.Forget();
            resumed.RestoreGame();
            CHECK(answers.AskedDialogs().empty());
            REQUIRE(resumed.IsGameInProgress());
            CHECK(Details(resumed) == before);
            // The restore does not count as a start of a hand, and Rules() returns at once while
            // this counter is 0. Setting it makes the check below and those after each tick do
            // their work.
            resumed.handsStarted = 1;
            resumedDriver.CheckNow();
            CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

            // Both games get the same seed at this point, so the deals still to come are shuffled
            // alike in both.
            resumed.SeedRandom(99);
            straight->SeedRandom(99);
            // The resumed game's list of cards starts empty, so it is compared with just the part
            // of the straight game's list that comes after this point.
            const std::size_t playedBefore = straight->played.size();
            CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
            auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
            CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
            CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                             straight->played.end()) == resumed.played);
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
            // One seed that reached the point and passed is enough for the case.
            break;
        }
    }
}

// Takes the text of a good save, changes one line at a time into something that contradicts the
// rest, and expects the load to fail.
TEST_CASE("A restore refuses what the rules cannot reach")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t;
    GameDriver driver(*t, TestEuchre::PileList(), &answers);
    driver.SetLocalPolicy(ClickTheDiscard());
    t->StartOnlineGame(701, true);
    // In play with a card led, past the first deal.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->GAME >= 3 && t->tracker.playedCount == 1 && !t->playAlone; },
                            kGameTicks));
    const std::wstring good = SavedText(*t);
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
    };
    // Partners sit two apart, so this seat belongs to the maker's own side and cannot be the one
    // that defends against him.
    const std::wstring partner = std::to_wstring((t->maker + 2) % 4);
    // Each change replaces the first line that starts with `from`.
    const Case cases[] = {
        {"the saved text itself", L"", L""},
        {"a bidding round the game has not", L"<BIDROUND", L"<BIDROUND>7</BIDROUND>"},
        {"a fifth seat as maker", L"<MAKER", L"<MAKER>5</MAKER>"},
        {"no maker in play", L"<MAKER", L"<MAKER>4</MAKER>"},
        {"the maker's partner defending", L"<DEFENDER", L"<DEFENDER>" + partner + L"</DEFENDER>"},
        {"still bidding with a card on the table", L"<BIDROUND", L"<BIDROUND>9</BIDROUND>"},
        {"playing alone unannounced", L"<PLAYALONE", L"<PLAYALONE>1</PLAYALONE>"},
        {"another trump suit", L"<MAKESUIT", L"<MAKESUIT>" + std::to_wstring((t->makeSuit + 1) % 4) + L"</MAKESUIT>"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = good;
        if (!c.from.empty()) {
            // The line break in front ties the match to the start of a line. The replacement runs
            // from the character after it up to the next line end, which is kept, so the lines
            // around it stay whole.
            const std::size_t at = text.find(L"\n" + c.from);
            REQUIRE(at != std::wstring::npos);
            text.replace(at + 1, text.find(L"\r\n", at + 1) - at - 1, c.to);
        }
        TestEuchre g;
        const bool ok = LoadText(g, text);
        // The unchanged text has to load. That shows that the other rows fail because of their one
        // change and not because of the way the text is loaded.
        CHECK(ok == c.from.empty());
    }

    // A refused saved game leaves the user's own options in force.
    {
        std::wstring text = good;
        const std::size_t at = text.find(L"\n<BIDROUND");
        REQUIRE(at != std::wstring::npos);
        text.replace(at + 1, text.find(L"\r\n", at + 1) - at - 1, L"<BIDROUND>99</BIDROUND>");
        const std::size_t option = text.find(L"\n<MAKEALONE");
        REQUIRE(option != std::wstring::npos);
        // A line of the options is changed in the refused text as well. The last check wants the
        // defaults still in force, whatever this text says.
        text.replace(option + 1, text.find(L"\r\n", option + 1) - option - 1, L"<MAKEALONE></MAKEALONE>");
        Table other;
        WriteSaved(other.folder / L"EuchreSave.xml", text);
        std::vector<std::wstring> told;
        // Collects the messages, so that exactly one notice to the user can be checked.
        other->SetMessageHandler([&](const std::wstring& message, bool) {
            told.push_back(message);
            return false;
        });
        other->RestoreGame();
        CHECK(told == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
        CHECK_FALSE(other->IsGameInProgress());
        CHECK(other->GetOptions() == EuchreOptions{});
    }
}

// A move the rules do not allow is dropped in both cases, but what follows differs. The user here
// is simply asked again, while a bad record from another program means the two games have parted,
// and the game is reset.
TEST_CASE("Records queued here or received: allowed ones applied, refused ones dropped here and out of step when received")
{
    struct Case {
        const char* name;
        bool online;
        bool received; // from the remote person in seat 1; else the user's own, seat 0
        std::uint32_t round;
        std::uint32_t kind;
        std::uint32_t bid;
        bool makeAlone;
        bool allowed;
    };
    // The dealer is seat 3: seat 0 and seat 2 are its opponents, seat 1 its partner.
    const Case cases[] = {
        {"offline, the user's no-bid 14", false, false, kRoundTurnUp, kMoveBid, kEuchreNoBid, true, false},
        {"offline, the user's wording of another place", false, false, kRoundTurnUp, kMoveBid, kEuchreAssist, true, false},
        {"offline, the user's order up", false, false, kRoundTurnUp, kMoveBid, kEuchreOrderUp, true, true},
        {"offline, alone without the option", false, false, kRoundTurnUp, kMoveBid, kEuchreOrderUp | kEuchreAlone, false,
         false},
        {"offline, a suit in the first round", false, false, kRoundTurnUp, kMoveBid, kSuitHearts, true, false},
        {"offline, a card in the bidding", false, false, kRoundTurnUp, kMovePlay, 0, true, false},
        {"online, a 14 received", true, true, kRoundTurnUp, kMoveBid, kEuchreNoBid, true, false},
        {"online, the partner's assist received", true, true, kRoundTurnUp, kMoveBid, kEuchreAssist, true, true},
        {"online, an order up from the partner received", true, true, kRoundTurnUp, kMoveBid, kEuchreOrderUp, true, false},
        {"online, a pass received", true, true, kRoundTurnUp, kMoveBid, kEuchrePass, true, true},
        {"online, a pass with the alone bit received", true, true, kRoundTurnUp, kMoveBid, kEuchrePass | kEuchreAlone,
         true, false},
        {"online, a suit alone received in round 9", true, true, kRoundName, kMoveBid, kSuitSpades | kEuchreAlone, true,
         true},
        {"online, a suit beyond spades received", true, true, kRoundName, kMoveBid, 5, true, false},
        {"online, the take-up code in round 9 received", true, true, kRoundName, kMoveBid, kEuchreTakeTurnUp, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const unsigned seat = c.received ? 1 : 0;
        Scripted s(3, {"7C 8C 9C 7D 8D", "9D 7H 8H 9H 7S", "8S 9S TC TD TH", "TS JC JD JH JS"}, "QC",
                   Opts(true, c.makeAlone));
        TestEuchre& g = s.g();
        FakeConnection link;
        if (c.online) {
            g.SetConnection(&link);
            // Seat 1 becomes a person at another program, so the game waits for his records
            // instead of choosing his bids.
            g.SetPlayer(1, L"Remote", false);
        }
        // Four passes end the first round. The loop after it adds passes until the wanted seat is
        // to act: none for seat 0, one for seat 1.
        if (c.round == kRoundName) {
            for (int i = 0; i < 4; ++i)
                s.Bid(kEuchrePass);
        }
        while (g.TURN != seat)
            s.Bid(kEuchrePass);
        if (c.received) {
            // The record is built by hand and delivered as bytes, the way it comes over the
            // connection, so a bid that no correct program would send can be tried.
            MoveRecord record{};
            record.bid = c.bid;
            record.seat = 1;
            record.kind = static_cast<std::uint8_t>(c.kind);
            std::vector<std::uint8_t> bytes(sizeof(record));
            std::memcpy(bytes.data(), &record, sizeof(record));
            DispatchFrame(g, kMsgMove, bytes);
        } else if (c.kind == kMovePlay) {
            g.SubmitPlay(0, g.Seat(0).FirstCard(), false);
        } else {
            g.SubmitBid(0, c.bid, false);
        }
        s.answers.Forget();
        s.answers.TopUp();
        // One plain tick, so the checks see the moment right after the record was applied or
        // dropped, before the game acts on it further.
        g.Tick();
        if (c.allowed) {
            CHECK(g.Seat(seat).MoveCount() == 0);
            CHECK_FALSE(g.Seat(seat).GetBidText().empty());
            continue;
        }
        CHECK(g.Seat(seat).MoveCount() == 0);
        CHECK(g.TURN == seat); // asked again, or waited for again
        CHECK(g.Seat(seat).GetBidText().empty());
        // The reset follows on the next tick, and its message is the one text the user gets.
        if (c.received) {
            g.Tick();
            CHECK(g.STATUS == kStateIdle);
            CHECK(s.answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
        }
    }
}

TEST_CASE("A seat that sits out: its empty play completes the trick; a record received for it is out of step")
{
    Scripted s(2, {"7C 8C 9C 7D 8D", "9D 7H 8H 9H 7S", "TS TC TD TH AH", "AS KS QS JS JC"}, "8S", Opts(false, true));
    TestEuchre& g = s.g();
    FakeConnection link;
    g.SetConnection(&link);
    g.SetPlayer(1, L"Remote", false); // the maker's partner, a person at another program
    // Dealer 2, so seat 3 bids first, makes alone and puts its partner, the remote seat 1, out of
    // the deal. With the defend option off the dealer's question comes next.
    s.Bid(kEuchreOrderUp | kEuchreAlone);
    REQUIRE(g.GetMaker() == 3);
    s.Bid(kEuchrePass); // the dealer declines
    REQUIRE(g.STATUS == kStatePlaying);
    REQUIRE(g.TURN == 3);
    GameDriver driver(g, TestEuchre::PileList(), &s.answers);
    driver.SetCheck(Rules());
    // Seats 3 and 0 have played by then, and the turn has stepped past seat 1 to seat 2. No record
    // came for seat 1; the game queued the play with card id 0 itself.
    REQUIRE(driver.RunUntil([&](CardGame&) { return g.tracker.playedCount == 2; }, 50));
    // Seat 1 was passed over with an empty play, kept until the trick ends.
    CHECK(g.TURN == 2);
    REQUIRE(g.Seat(1).MoveCount() == 1);
    MoveRecord kept;
    std::memcpy(&kept, g.Seat(1).FrontMove(), sizeof(kept));
    CHECK(kept.kind == kMovePlay);
    CHECK(kept.cardId == 0);
    // Three cards complete the trick, and its end also takes the empty play out of the queue, so
    // none is left over for the next trick.
    REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return g.tricksClosed == 1 && g.STATUS == kStatePlaying; }, 50),
                    driver.Report());
    CHECK(g.trickSizes.back() == 3);
    CHECK(g.Seat(1).MoveCount() == 0);
    // A card from the seat that sits out is none a correct program sends.
    MoveRecord record{};
    record.kind = kMovePlay;
    record.seat = 1;
    // A card that seat 1 really holds, so nothing but its sitting out makes the record wrong.
    record.cardId = g.Seat(1).FirstCard()->id;
    std::vector<std::uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    DispatchFrame(g, kMsgMove, bytes);
    s.answers.Forget();
    REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStateIdle; }, 100));
    CHECK(s.answers.Texts() == std::vector<std::wstring>{L"The cards at this table no longer agree with the other players' cards. The game has been reset."});
}

TEST_CASE("Two programs at one table: the host's options from the first deal, a block in a hand waits for the next")
{
    // Two complete games run in one program, joined by fake links. They must stay the same
    // although options files and sort orders differ, so neither may influence a bid or a card.
    SUBCASE("twins with other options files and sort settings stay in lockstep to the end")
    {
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        Table host(0);
        Table guest(1);
        PlantOptions(host, Opts(true, true));
        PlantOptions(guest, Opts(false, false));
        // The file is kept as bytes to show at the end that playing under the host's options did
        // not overwrite the guest's own.
        const std::vector<std::uint8_t> guestFile = ReadAllBytes(guest.folder / L"EuchreOptions.xml");
        host->SetSortOrder(2);
        guest->SetSortOrder(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestEuchre::PileList(), &answers);
        GameDriver b(*guest, TestEuchre::PileList(), &answers);
        for (GameDriver* d : {&a, &b}) {
            d->SetCheck(Rules());
            d->SetLocalPolicy(ClickTheDiscard());
            // The twins may keep a partnership's tricks on different seats, so a comparison seat
            // by seat would report a difference where there is none.
            d->SetSeatTricks(SeatTricks);
        }
        TwinDriver twin(a, hostLink, b, guestLink);
        // A seed whose first bid is a computer seat's: the guest deals when
        // the host's block reaches it, after the host's tick.
        unsigned seed = 901;
        for (;; ++seed) {
            TestEuchre probe;
            probe.StartOnlineGame(seed, true);
            // Seats 0 and 1 are the two persons. Dealer 1 makes seat 2 the first bidder and dealer
            // 2 makes it seat 3, both computer seats. The probe has the same seed and therefore
            // the same dealer as the real games.
            if (probe.GetDealer() == 1 || probe.GetDealer() == 2)
                break;
        }
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        CHECK(guest->handsStarted == 0); // not before the host's options
        // This step carries the host's options to the guest, which deals its first hand on
        // receiving them.
        REQUIRE_MESSAGE(twin.Step(), twin.Report());
        CHECK(guest->handsStarted == 1);
        CHECK(guest->GetOptions() == Opts(true, true));
        const bool done = twin.RunUntil(
            [](CardGame& h, CardGame& g) {
                return static_cast<TestEuchre&>(h).gamesEnded == 1 && static_cast<TestEuchre&>(g).gamesEnded == 1 &&
                       h.GetState() == kStateIdle && g.GetState() == kStateIdle;
            },
            kGameTicks);
        REQUIRE_MESSAGE(done, twin.Report());
        CHECK(host->played == guest->played);
        REQUIRE(host->bids.size() == guest->bids.size());
        for (std::size_t i = 0; i < host->bids.size(); ++i)
            CHECK(host->bids[i].code == guest->bids[i].code);
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
            CHECK(host->PartnershipTricks(seat) == guest->PartnershipTricks(seat));
        }
        CHECK(ReadAllBytes(guest.folder / L"EuchreOptions.xml") == guestFile);
    }
    SUBCASE("a block that arrives in the middle of a hand")
    {
        Table t(1);
        FakeConnection link;
        t->SetConnection(&link);
        t->SetPlayer(0, L"Host", true); // played here by the computer, so the hand runs
        AutoAnswer answers;
        answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestEuchre::PileList(), &answers);
        driver.SetCheck(Rules());
        driver.SetLocalPolicy(ClickTheDiscard());
        TestEuchre& g = *t;
        // A guest waits for the host's options before it deals, so a block is delivered first. It
        // is the game's own, which leaves the defaults in force.
        DispatchFrame(g, kMsgGameOptions, g.GetOptionsBlock());
        g.StartOnlineGame(902, false);
        REQUIRE(g.handsStarted == 1);
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.STATUS == kStatePlaying; }, 400));
        // Arrives with the cards in play. The options must stay as they are to the end of this
        // hand, since the bidding was made under them, and change with the next deal.
        DispatchFrame(g, kMsgGameOptions, {0, 0});
        CHECK(g.GetOptions() == EuchreOptions{});
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.handsStarted == 2; }, 400));
        CHECK(g.GetOptions() == Opts(false, false));
        // A block the host could not have sent changes nothing.
        DispatchFrame(g, kMsgGameOptions, {1, 2});
        REQUIRE(driver.RunUntil([&](CardGame&) { return g.handsStarted == 3; }, 400));
        CHECK(g.GetOptions() == Opts(false, false));
    }
}
