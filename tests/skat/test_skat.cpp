// Rauber Skat: the bidding and its moves, the bid and game lists, the card
// ranking of every game and the matadors, scoring, the computer's
// evaluation, bids and cards, whole seeded games on the harness with the
// rules checked after every tick, the same seed the same game, save and
// restore (mid-game, in a Grand, Null and Reject game and in the lay-away),
// a restore refusing what the rules cannot reach, and received records.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SkatTable.h"
#include "lib/LwApp.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace LwLibrary;
using namespace TestSupport;
using namespace SkatTest;

namespace {

// Ticks a run may take. RunUntil has to reach its goal within them, so a game that stalls fails
// its check instead of holding up the whole suite.
constexpr int kGameTicks = 20000;

// Any letter other than c, d and h gives spades, so 's' needs no test of its own.
std::uint32_t SuitOf(char c)
{
    return c == 'c' ? kSuitClubs : c == 'd' ? kSuitDiamonds : c == 'h' ? kSuitHearts : kSuitSpades;
}

// Deals nothing: takes every card back and gives the seats the cards named
// ("rank suit" pairs), the skat two more, the rest to the taken pile.
using Cards = std::vector<std::pair<std::uint32_t, char>>;

// Lays out a known position without losing a card: seats and piles are emptied into one vector,
// the named cards are drawn from it, and what remains goes to the taken pile. A seat given {} ends
// up with no cards. Cards lying on the table are not gathered, so call this before the first card
// of a trick is played. Phase, turn, soloist and trick counts stay as they were.
void GiveHands(TestSkat& g, const Cards& a, const Cards& b, const Cards& c, const Cards& skat = {})
{
    const std::array<Cards, 3> hands{a, b, c};
    std::vector<Card*> all;
    for (unsigned seat = 0; seat < 3; ++seat) {
        // RemoveCard(nullptr) is called until it returns null, which is how a pile is emptied
        // here.
        while (Card* card = g.Seat(seat).RemoveCard(nullptr))
            all.push_back(card);
    }
    for (BaseHand* pile : {static_cast<BaseHand*>(g.trumpHand.get()), static_cast<BaseHand*>(g.taken.get()),
                           static_cast<BaseHand*>(g.laidAway.get())}) {
        while (Card* card = pile->RemoveCard(nullptr))
            all.push_back(card);
    }
    auto take = [&](BaseHand& into, std::uint32_t rank, char suit) {
        // The search goes by the printed face. Once cards are ranked for a game, a jack can count
        // as another suit, so the ranked suit would not find it.
        auto it = std::find_if(all.begin(), all.end(),
                               [&](Card* c) { return c->baseRank == rank && c->baseSuit == SuitOf(suit); });
        // A card drawn is erased from the vector, so naming the same card twice in one layout
        // stops the test here.
        REQUIRE(it != all.end());
        (*it)->points = Skat::CardPoints(**it);
        into.AddCard(*it);
        all.erase(it);
    };
    for (unsigned seat = 0; seat < 3; ++seat) {
        for (auto [rank, suit] : hands[seat])
            take(g.Seat(seat), rank, suit);
    }
    for (auto [rank, suit] : skat)
        take(*g.trumpHand, rank, suit);
    for (Card* card : all) {
        card->points = Skat::CardPoints(*card);
        g.taken->AddCard(card);
    }
}

// A fresh deal with the user at seat 0 and the dealer at seat 0: middlehand
// (seat 2) bids to forehand (seat 1).
void AtBidding(TestSkat& g)
{
    // The start supplies a dealt table and its objects. The assignments after it override whatever
    // dealer and turn seed 5 gave, so every caller begins at the same point of the bidding.
    g.StartOnlineGame(5, true);
    for (unsigned s = 0; s < 3; ++s)
        g.Seat(s).ClearDealer();
    g.Seat(0).SetDealer();
    g.DEALER = 0;
    g.BIDDER = 2;
    g.RESPONDER = 1;
    g.TURN = 2;
    // Zero means no bid yet, which makes 18 the lowest value the first bidder can name.
    g.LASTBID = 0;
    g.ALLOWREJECT = true;
    g.BIDROUND = kSkatBidding;
    g.STATUS = kStateBidding;
    // One past the last seat: nobody has won the bidding yet.
    g.SOLOIST = 3;
    for (unsigned s = 0; s < 3; ++s) {
        g.Seat(s).ResetBid();
        // Moves the start may have queued are dropped, so that the next ApplyQueuedBid meets the
        // test's own move first.
        while (g.Seat(s).MoveCount() > 0)
            g.Seat(s).PopMove();
    }
}

// Applies a value as the seat to move would: queued, then the tick's intake.
void Move(TestSkat& g, std::uint32_t value, std::uint32_t cardId = 0)
{
    // One record form serves every phase before play: a bid, a hold, the skat decision, a card to
    // lay away (its id goes in the value) and the game flags. BIDROUND decides how the value is
    // read. The seat is copied from TURN, so this helper cannot make a move out of turn.
    MoveRecord record{};
    record.bid = value;
    record.cardId = cardId;
    record.seat = static_cast<std::uint8_t>(g.TURN);
    record.kind = kMoveBid;
    g.Seat(g.TURN).QueueMove(&record, sizeof(record));
    g.ApplyQueuedBid(g.TURN);
}

// What two runs of one seed are compared by. The trace and the ids played show where runs part,
// which equal final scores could hide.
struct GameResult {
    std::vector<std::string> trace;
    std::vector<std::uint32_t> played;
    std::array<std::int32_t, 3> scores{};
};

// Plays one game to its end and checks the accounts of each hand scored. The dialog answers, the
// message answers and the local policy share one plan, so that what the user wants in a deal is
// the same wherever he is asked. Without userPolicy the driver keeps its own way of playing the
// local seat.
GameResult PlayWholeGame(unsigned seed, unsigned position, bool userPolicy)
{
    Table t(position);
    AutoAnswer answers;
    auto plan = std::make_shared<UserPlan>();
    answers.SetChoice(GameDialogChoice(plan));
    t->SetMessageHandler(UserAnswers(*t, plan));
    GameDriver driver(*t, TestSkat::PileList(), &answers);
    driver.SetCheck(Rules());
    if (userPolicy)
        driver.SetLocalPolicy(UserPolicy(plan));
    // The pile list must cover the whole Skat pack before the start; otherwise the driver's checks
    // would miss cards lying in a pile it does not know.
    REQUIRE(driver.AllCards().size() == 32);
    t->StartOnlineGame(seed, true);
    const bool done = driver.RunUntil(Finished, kGameTicks);
    CHECK_MESSAGE(done, driver.Report());
    // A passed-out deal counts as started but leaves no entry in hands, hence the exact count here
    // and only an upper bound below.
    CHECK(t->handsStarted == 8);
    // The rest were passed out.
    CHECK(t->hands.size() <= 8);
    CHECK_FALSE(t->hands.empty());
    std::size_t tricks = 0;
    for (const auto& h : t->hands) {
        CAPTURE(h.game);
        std::uint32_t sum = 0;
        for (unsigned s = 0; s < 3; ++s) {
            sum += h.winnings[s];
            tricks += h.tricks[s];
        }
        // An untouched skat counts for nobody, except at Reject.
        const std::uint32_t skat = (h.game & kSkatReject) ? 0 : h.skatPoints;
        // Each suit is worth 11 + 10 + 4 + 3 + 2 = 30 card points, the pack 120. With winnings of
        // 70, 30 and 12 the untouched skat must hold the other 8. At Reject the three winnings
        // have to make 120 by themselves.
        CHECK(sum + skat == 120);
        for (unsigned s = 0; s < 3; ++s) {
            // Outside Reject a hand moves the soloist's score alone; the defenders neither gain
            // nor lose.
            if (!(h.game & kSkatReject) && s != h.soloist)
                CHECK(h.change[s] == 0);
        }
    }
    // Thirty cards are in the hands and each trick takes three, so a hand that was played out has
    // ten tricks.
    CHECK(tricks == 10 * t->hands.size());
    GameResult result;
    result.trace = driver.Trace();
    result.played = t->played;
    for (unsigned seat = 0; seat < 3; ++seat)
        result.scores[seat] = t->Seat(seat).score;
    if (userPolicy) {
        MESSAGE("user's game dialogs: " << plan->dialogs << ", lay-away clicks: " << plan->layAways);
    }
    return result;
}

// A text picture of the game, compared before and after a refused move and across save and
// restore. The ids are sorted, so the order of a hand makes no difference. Queued moves, bid
// texts, bidder, responder and the taken pile are not in it; a test that cares about those has to
// check them separately.
std::string Details(TestSkat& g)
{
    std::ostringstream out;
    out << g.STATUS << " " << g.BIDROUND << " " << g.GAMEBID << " " << g.LASTBID << " " << g.SOLOIST << " "
        << g.TURN << " " << g.GAME << " " << g.TRICKPOINTS << " " << g.MATADORS << " " << g.ALLOWREJECT;
    for (unsigned s = 0; s < 3; ++s)
        out << " [" << SortedIds(g.Seat(s)) << " " << g.Seat(s).score << " " << g.WINNINGS[s] << " "
            << g.REALTRICKS[s] << " " << SortedIds(*g.tableHands[s]) << "]";
    out << " skat " << SortedIds(*g.trumpHand) << " away " << SortedIds(*g.laidAway);
    return out.str();
}

} // namespace

TEST_CASE("The registry entry, the names, the rules page and the dialogs")
{
    CHECK(std::wstring(Skat::GetName()) == L"Rauber Skat");
    // The string table is read here without a window, as the null handle shows.
    CHECK(std::wstring(LwAppWindows(11401, 11400, 11402, nullptr).GetResString(11401)) == L"Skat");
    CHECK(Skat::GetIndex() == 14);
    GameTable table;
    std::unique_ptr<CardGame> game(Skat::Create(&table.statusBar, table.main.Get(), &table.renderer));
    REQUIRE(game);
    CHECK(std::wstring(game->GetDisplayName()) == L"Rauber Skat");
    CHECK(game->GetRulesResourceId() == 11499);
    CHECK(game->GetPlayerCount() == 3);
    CHECK(game->GetDealsPerGame() == 8);
    CHECK(game->GetCardsPerDeal() == 10);
    LwAppWindows app(11401, 11400, 11402, table.main.Get());
    CHECK(std::wstring(app.GetResString(11402)) == L"Rauber Skat");
    CHECK(std::wstring(app.GetResString(11422)) == L"Schwarz");
    const std::wstring page = ReadRcDataText(GetModuleHandleW(nullptr), 11499);
    CHECK(page.find(L"<title>Rauber Skat</title>") != std::wstring::npos);
    CHECK(page.find(L"Reject") != std::wstring::npos);
    // Finding the resource shows that the template is in the program, not that the dialog works.
    for (int id : {11403, 11405})
        CHECK(FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG)));
}

TEST_CASE("Bidding: middlehand against forehand, the survivor against the dealer, in every pass order")
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> moves; // by whoever is to move
        unsigned soloist;
        std::uint32_t lastBid;
        bool allowReject;
        std::array<const wchar_t*, 3> labels; // bid texts after the bidding
    };
    // Seat 2 is middlehand, seat 1 forehand, seat 0 the dealer. In the second row seat 2 bids 18,
    // seat 1 holds, seat 2 passes; then the dealer bids 20 and seat 1 passes, so seat 0 plays at
    // 20. In the first row only seats 2 and 0 are asked: forehand becomes soloist without a move,
    // which is why its text is empty and Reject stays allowed.
    const Case cases[] = {
        {"everybody passes: forehand plays at no bid", {0, 0}, 1, 0, true, {L"I Pass", L"", L"I Pass"}},
        {"middlehand passes after a bid, forehand passes to the dealer",
         {18, kSkatHold, 0, 20, 0},
         0,
         20,
         false,
         {L"20", L"I Pass", L"18"}},
        {"forehand passes, middlehand answers the dealer, the dealer passes",
         {18, 0, 20, kSkatHold, 0},
         2,
         20,
         false,
         {L"I Pass", L"I Pass", L"I Hold"}},
        {"middlehand passes at once, forehand holds, the dealer passes",
         {0, 18, kSkatHold, 0},
         1,
         18,
         false,
         {L"I Pass", L"I Hold", L"I Pass"}},
        {"forehand passes, the dealer passes: middlehand plays",
         {18, 0, 0},
         2,
         18,
         false,
         {L"I Pass", L"I Pass", L"18"}},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        TestSkat& g = *t;
        AtBidding(g);
        for (std::uint32_t value : c.moves) {
            // The bidding must still be open before each move of the row, so a row fails if the
            // soloist is settled too early.
            REQUIRE(g.BIDROUND == kSkatBidding);
            // Kept because applying the move passes the turn on; the queue to look at afterwards
            // is that of the seat that moved.
            const unsigned seat = g.TURN;
            Move(g, value);
            REQUIRE(g.Seat(seat).MoveCount() == 0);
        }
        CHECK(g.BIDROUND == kSkatDecision);
        CHECK(g.SOLOIST == c.soloist);
        CHECK(g.TURN == c.soloist);
        CHECK(g.LASTBID == c.lastBid);
        CHECK(g.ALLOWREJECT == c.allowReject);
        // Settling the soloist leaves the state here. Tests that go on to the skat decision set
        // STATUS back to kStateBidding first.
        CHECK(g.STATUS == kStateBidsMade);
        for (unsigned s = 0; s < 3; ++s) {
            CAPTURE(s);
            CHECK(g.Seat(s).GetBidText() == c.labels[s]);
        }
    }
}

TEST_CASE("Moves the rules refuse are dropped and change nothing")
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> before;
        std::uint32_t value;
    };
    // The moves in "before" decide who is asked. After 20 and a hold it is the bidder's turn
    // again, and he must go above 20. After a single 18 it is the responder's turn, who may hold
    // or pass but not name a value.
    const Case cases[] = {
        {"a bid off the table", {}, 19},
        {"a bid not above the last", {20, kSkatHold}, 20},
        {"a bid below the last", {20, kSkatHold}, 18},
        {"a responder naming a value", {18}, 20},
        {"a responder's hold with a card", {18}, kSkatHold + 1},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        TestSkat& g = *t;
        AtBidding(g);
        for (std::uint32_t v : c.before)
            Move(g, v);
        const std::string before = Details(g);
        const unsigned seat = g.TURN;
        Move(g, c.value);
        CHECK(Details(g) == before);
        // A refused move is taken off the queue as well, so it is not tried again on a later tick.
        // TURN is part of Details, so the same seat is still to move.
        CHECK(g.Seat(seat).MoveCount() == 0);
    }
    // Once the bidding is won: the soloist's skat decision, lay-away and game.
    Table t;
    TestSkat& g = *t;
    AtBidding(g);
    Move(g, 18);
    Move(g, 0);
    Move(g, 0); // the dealer passes: middlehand (seat 2) plays at 18
    REQUIRE(g.SOLOIST == 2);
    g.STATUS = kStateBidding;
    const std::string decided = Details(g);
    // A hold belongs to the bidding and 12345 to no phase. Neither answers the question whether to
    // take the skat.
    Move(g, 4096);
    Move(g, 12345);
    CHECK(Details(g) == decided);
    Move(g, kSkatTake);
    CHECK(g.BIDROUND == kSkatFirstAway);
    CHECK_FALSE(g.ALLOWREJECT);
    // A card that exists but lies in another seat's hand: the lay-away must look for the id in the
    // soloist's own hand.
    const Card* foreign = g.Seat(0).FirstCard();
    const std::string away = Details(g);
    Move(g, foreign->id);
    CHECK(Details(g) == away);
    // The value is now a card id. The two cards go away one at a time, each in a phase of its own,
    // so the second move is read as another lay-away and not as a game.
    Move(g, g.Seat(2).FirstCard()->id);
    CHECK(g.BIDROUND == kSkatSecondAway);
    Move(g, g.Seat(2).FirstCard()->id);
    CHECK(g.BIDROUND == kSkatGameChoice);
    CHECK(g.trumpHand->Count() == 0);
    CHECK(g.laidAway->Count() == 2);
    const std::string choosing = Details(g);
    // Zero is a pass in the bidding but names no game at this point, and 3 sets two games at once.
    // Each value is refused by itself, and the comparison after the loop covers them all.
    for (std::uint32_t game : {0u, 0x40u, 0x1u, 0x3u, 0x10u | 0x100u, 0x10u | 0x800u, 0x0100u})
        Move(g, game);
    CHECK(Details(g) == choosing);
    Move(g, kSkatClubs | kSkatSchneider);
    CHECK(g.BIDROUND == kSkatPlaying);
    CHECK(g.Seat(2).GetBidText() == L"Clubs Schneider/18");
}

TEST_CASE("Bid values: the next value, the lists of the bid and game dialogs")
{
    TestSkat g;
    struct Next {
        std::uint32_t last;
        unsigned steps;
        std::uint32_t want;
    };
    // From 0 four steps go 18, 20, 22, 23. From 23 they go 24, 27, 30, 33. From 324 the list ends
    // first, so the answer is 360, and 360 and 361 stay as they are. A last value that is not in
    // the list, such as 19, gives the next one above it however many steps are asked for.
    for (const Next& n : {Next{0, 4, 23}, Next{0, 1, 18}, Next{24, 1, 27}, Next{23, 4, 33}, Next{360, 1, 360},
                          Next{324, 4, 360}, Next{19, 1, 20}, Next{19, 4, 20}, Next{361, 1, 361}}) {
        CAPTURE(n.last);
        CAPTURE(n.steps);
        g.LASTBID = n.last;
        CHECK(g.NextBidValue(n.steps) == n.want);
    }
    auto texts = [](const std::vector<TrickGame::BidChoice>& list) {
        std::vector<std::wstring> out;
        for (const auto& c : list)
            out.push_back(c.text);
        return out;
    };
    GameTable table;
    TestSkat w(table);
    w.LASTBID = 24;
    // The list begins with the pass and then holds just the values above the last bid. At 360
    // nothing is above it, so the pass is all that is left.
    const auto after24 = texts(w.BidList());
    REQUIRE(after24.size() >= 3);
    CHECK(std::vector<std::wstring>(after24.begin(), after24.begin() + 3) ==
          std::vector<std::wstring>{L"I Pass", L"27", L"30"});
    w.LASTBID = 360;
    CHECK(texts(w.BidList()) == std::vector<std::wstring>{L"I Pass"});
    CHECK(texts(w.HoldList()) == std::vector<std::wstring>{L"I Pass", L"I Hold"});
    // The first flag says the skat is untouched and brings in Null. With the second flag set too,
    // I Pass heads the list and Reject closes it. The position of an entry therefore depends on
    // the flags.
    CHECK(texts(w.GameList(true, true)) == std::vector<std::wstring>{L"I Pass", L"Clubs", L"Spades", L"Hearts",
                                                                      L"Diamonds", L"Grand", L"Null", L"Reject"});
    CHECK(texts(w.GameList(false, false)) ==
          std::vector<std::wstring>{L"Clubs", L"Spades", L"Hearts", L"Diamonds", L"Grand"});
    CHECK(texts(w.GameList(true, false)) ==
          std::vector<std::wstring>{L"Clubs", L"Spades", L"Hearts", L"Diamonds", L"Grand", L"Null"});
}

TEST_CASE("The game dialog: its list, its defaults and what OK gives")
{
    struct Case {
        const char* name;
        bool untouched;
        bool allowReject;
        std::function<void(HWND)> act;
        std::uint32_t want;
    };
    // A null act leaves the dialog as it opens, so the first two rows test its defaults. What is
    // first in the list is chosen: I Pass with both flags set, Clubs with neither.
    const Case cases[] = {
        {"as it opens, reject allowed: I Pass", true, true, nullptr, 0},
        {"as it opens, no reject: Clubs", false, false, nullptr, kSkatClubs},
        {"Grand open with Schwarz", false, false,
         [](HWND d) {
             // The list for an untaken Reject and a taken skat is Clubs, Spades, Hearts, Diamonds,
             // Grand, so index 4 is Grand and index 2, used below, is Hearts.
             SendDlgItemMessageW(d, 11409, CB_SETCURSEL, 4, 0);
             // CheckDlgButton changes one button and does not clear its neighbours, so the level
             // that is checked at the start has to be unchecked by hand before another is set.
             CheckDlgButton(d, 11404, BST_UNCHECKED);
             CheckDlgButton(d, 11407, BST_CHECKED);
             CheckDlgButton(d, 11406, BST_CHECKED);
         },
         kSkatGrand | kSkatOpen | kSkatSchwarz},
        {"Hearts with Schneider", false, false,
         [](HWND d) {
             SendDlgItemMessageW(d, 11409, CB_SETCURSEL, 2, 0);
             CheckDlgButton(d, 11404, BST_UNCHECKED);
             CheckDlgButton(d, 11408, BST_CHECKED);
         },
         kSkatHearts | kSkatSchneider},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        DialogAnswerer answers;
        // Both start at the value that fails, so the checks below cannot pass unless the dialog
        // opened and was read.
        bool gameChecked = false;
        bool openChecked = true;
        answers.Act(
            [&](HWND d) {
                // Read before the case acts, since acting changes these very buttons.
                gameChecked = IsDlgButtonChecked(d, 11404) == BST_CHECKED;
                openChecked = IsDlgButtonChecked(d, 11406) == BST_CHECKED;
                if (c.act)
                    c.act(d);
            },
            IDOK);
        CHECK(t->ChooseGameDialog(c.untouched, c.allowReject) == c.want);
        CHECK(gameChecked);
        CHECK_FALSE(openChecked);
        REQUIRE(answers.SeenDialogs().size() == 1);
        CHECK(answers.SeenDialogs()[0].caption == L"Please Select The Game");
        CHECK(answers.UnexpectedCount() == 0);
    }
}

TEST_CASE("The ranking of every game, an Open game's hand, and the matadors")
{
    Table t;
    TestSkat& g = *t;
    g.StartOnlineGame(11, true);
    // What FaceIn must give for one game. A suit game has 11 trumps, four jacks and seven cards of
    // the suit; Grand and Reject have the four jacks, under kSuitNone. Null has no trumps: its row
    // just looks at clubs as a plain suit of eight with the jack in its place.
    struct Rank {
        std::uint32_t game;
        unsigned trumps;          // cards of the trump suit (4: none)
        std::uint32_t trumpSuit;  // the suit the jacks join
    };
    for (const Rank& r : {Rank{kSkatClubs, 11, kSuitClubs}, Rank{kSkatHearts, 11, kSuitHearts},
                          Rank{kSkatGrand, 4, kSuitNone}, Rank{kSkatReject, 4, kSuitNone},
                          Rank{kSkatNull, 8, kSuitClubs}}) {
        CAPTURE(r.game);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> faces; // rank, printed rank/suit code
        std::map<std::uint32_t, std::vector<std::uint32_t>> bySuit;
        for (std::size_t i = 0; i < g.GetDeck()->StoredCount(); ++i) {
            const Card& card = *g.GetDeck()->StoredCard(i);
            std::uint32_t rank = 0;
            std::uint32_t suit = 0;
            Skat::FaceIn(r.game, card, rank, suit);
            // Packs the ranked and the printed card into one number, so that sorting by rank
            // carries the face along. The printed part is at most 14 * 4 + 3 = 59 and fits in the
            // last two digits. The jack of spades has 11 * 4 + 3 = 47 there.
            bySuit[suit].push_back(rank * 100 + card.baseRank * 4 + card.baseSuit);
        }
        auto& trumps = bySuit[r.trumpSuit];
        CHECK(trumps.size() == r.trumps);
        // Sorting through the reverse iterators puts the strongest card first.
        std::sort(trumps.rbegin(), trumps.rend());
        std::vector<std::uint32_t> printed;
        for (std::uint32_t code : trumps)
            printed.push_back(code % 100);
        if (r.game == kSkatClubs) {
            // J♣ J♠ J♥ J♦, then ace, ten, king, queen, nine, eight, seven.
            CHECK(printed == std::vector<std::uint32_t>{11 * 4 + 0, 11 * 4 + 3, 11 * 4 + 2, 11 * 4 + 1, 14 * 4,
                                                        10 * 4, 13 * 4, 12 * 4, 9 * 4, 8 * 4, 7 * 4});
        } else if (r.trumpSuit == kSuitNone) {
            CHECK(printed == std::vector<std::uint32_t>{11 * 4 + 0, 11 * 4 + 3, 11 * 4 + 2, 11 * 4 + 1});
        } else if (r.game == kSkatNull) {
            CHECK(printed == std::vector<std::uint32_t>{14 * 4, 13 * 4, 12 * 4, 11 * 4, 10 * 4, 9 * 4, 8 * 4, 7 * 4});
        }
        // Outside the trumps: ace, ten, king, queen, nine, eight, seven.
        if (r.game != kSkatNull) {
            // A suit that is not trump is needed here, so spades stand in when diamonds are
            // trumps. Its jack has gone to the trumps, which leaves seven cards.
            auto& diamonds = bySuit[r.trumpSuit == kSuitDiamonds ? kSuitSpades : kSuitDiamonds];
            std::sort(diamonds.rbegin(), diamonds.rend());
            std::vector<std::uint32_t> order;
            // Drops the rank, then the suit: 57 / 4 = 14 is the ace of diamonds.
            for (std::uint32_t code : diamonds)
                order.push_back((code % 100) / 4);
            CHECK(order == std::vector<std::uint32_t>{14, 10, 13, 12, 9, 8, 7});
        }
    }

    // Matadors are the unbroken run of top trumps from the jack of clubs downwards that the
    // soloist holds, or lacks.
    struct Matadors {
        const char* name;
        std::uint32_t game;
        std::vector<std::pair<std::uint32_t, char>> hand;
        bool with;
        unsigned count;
    };
    // In the second row the four jacks and the ace of clubs make 5; the ten is absent, so the nine
    // no longer counts. In the third the jack of diamonds is the first trump held, after three
    // that are missing. Without any trump the count is every trump of the game: 11 in a suit game,
    // 4 at Grand.
    const Matadors cases[] = {
        {"with two", kSkatClubs, {{11, 'c'}, {11, 's'}, {14, 'd'}, {7, 'h'}}, true, 2},
        {"with all four jacks and the ace", kSkatClubs, {{11, 'c'}, {11, 's'}, {11, 'h'}, {11, 'd'}, {14, 'c'}, {9, 'c'}},
         true, 5},
        {"without three", kSkatHearts, {{11, 'd'}, {14, 'h'}, {7, 'c'}}, false, 3},
        {"without 11 holding no trump", kSkatSpades, {{14, 'h'}, {10, 'h'}, {7, 'c'}}, false, 11},
        {"without 4 at Grand", kSkatGrand, {{14, 'h'}, {10, 'h'}}, false, 4},
        {"with all four at Grand", kSkatGrand, {{11, 'c'}, {11, 's'}, {11, 'h'}, {11, 'd'}}, true, 4},
    };
    for (const Matadors& c : cases) {
        CAPTURE(std::string(c.name));
        GiveHands(g, c.hand, {}, {});
        g.SOLOIST = 0;
        g.GAMEBID = c.game;
        // Set to the wrong answer first, so the check fails if CountMatadors leaves it untouched.
        bool with = !c.with;
        CHECK(g.CountMatadors(with) == c.count);
        CHECK(with == c.with);
    }

    // An Open game shows the soloist's cards to everybody.
    AtBidding(g);
    Move(g, 18);
    Move(g, 0);
    Move(g, 0);
    REQUIRE(g.SOLOIST == 2);
    g.STATUS = kStateBidding;
    CHECK(g.Seat(2).force == kForceBacks);
    // At the skat decision zero means leaving the skat where it is. That makes a hand game, and
    // the bid text below says "Hand".
    Move(g, 0);
    Move(g, kSkatGrand | kSkatOpen);
    CHECK(g.Seat(2).force == kForceFaces);
    CHECK(g.Seat(1).force == kForceBacks);
    CHECK(g.Seat(2).GetBidText() == L"Grand Hand Open/18");
    // Grand has no trump suit of its own; the jacks stand under kSuitNone, and the tracker must
    // use the same value to know them as trumps.
    CHECK(g.tracker.trumpSuit == kSuitNone);
}

TEST_CASE("Scoring: suit games with their levels, Null and Reject")
{
    struct Case {
        const char* name;
        std::uint32_t game;
        std::uint32_t lastBid;
        std::uint32_t matadors;
        std::array<std::uint32_t, 3> winnings;
        std::array<std::uint32_t, 3> tricks;
        std::array<std::int32_t, 3> change;
        const wchar_t* message;
    };
    // Clubs count 12 a level. In the first row one matador, the game, Schneider made and Schneider
    // announced give 4 levels, or 48. When the levels are worth less than the bid, the bid is what
    // is lost: 2 * 12 = 24 against a bid of 36 costs 36, even with 70 points. Null is worth a
    // fixed 23, and 48 when open, so a bid of 59 loses without a trick taken. At Reject the fewest
    // points earn 10, or 20 for a seat alone with no trick.
    const Case cases[] = {
        {"90 with Schneider announced: both levels", kSkatClubs | kSkatSchneider, 18, 1, {90, 20, 10}, {7, 2, 1},
         {12 * 4, 0, 0}, L"Card Shark scored 48 points."},
        {"89 with Schneider announced: lost", kSkatClubs | kSkatSchneider, 18, 1, {89, 21, 10}, {7, 2, 1},
         {-24, 0, 0}, L"Card Shark did not make Schneider."},
        {"a lost game with 30 points: Schneidered", kSkatSpades, 18, 1, {30, 50, 40}, {3, 4, 3}, {-33, 0, 0},
         L"Card Shark did not make Game.\nCard Shark was Schneidered."},
        {"a lost game with 31 points: not", kSkatSpades, 18, 1, {31, 49, 40}, {3, 4, 3}, {-22, 0, 0},
         L"Card Shark did not make Game."},
        {"no trick: Schwarzed", kSkatGrand, 18, 1, {0, 60, 60}, {0, 5, 5}, {-60, 0, 0},
         L"Card Shark did not make Game.\nCard Shark was Schwarzed."},
        {"a clubs game bid at 36 lost with 2 levels costs the bid", kSkatClubs, 36, 1, {40, 40, 40}, {3, 4, 3},
         {-36, 0, 0}, L"Card Shark did not make Game."},
        {"won on points, lost on the bid", kSkatClubs, 36, 1, {70, 30, 20}, {6, 2, 2}, {-36, 0, 0},
         L"Card Shark only scored 24 points."},
        {"a hand game won with Schwarz made", kSkatHearts | kSkatHand, 18, 2, {120, 0, 0}, {10, 0, 0},
         {10 * 6, 0, 0}, L"Card Shark scored 60 points."},
        {"Schwarz announced, nine tricks", kSkatClubs | kSkatSchwarz, 18, 1, {110, 10, 0}, {9, 1, 0}, {-36, 0, 0},
         L"Card Shark did not make Schwarz."},
        {"Null made", kSkatNull, 18, 0, {0, 60, 60}, {0, 5, 5}, {23, 0, 0}, L"Card Shark made Null"},
        {"Null failed", kSkatNull, 18, 0, {10, 50, 60}, {1, 4, 5}, {-23, 0, 0}, L"Card Shark failed at Null"},
        {"a trick-free Null Open bid at 59", kSkatNull | kSkatOpen, 59, 0, {0, 60, 60}, {0, 5, 5}, {-59, 0, 0},
         L"Card Shark bid too high for Null"},
        {"Reject 40/40/40", kSkatReject, 0, 0, {40, 40, 40}, {3, 4, 3}, {10, 0, 0},
         L"Card Shark correctly named Reject."},
        {"Reject: all ten tricks", kSkatReject, 0, 0, {0, 120, 0}, {0, 10, 0}, {0, -30, 0},
         L"Alfred loses 30 points for taking all the tricks at Reject."},
        {"Reject: the fewest alone, without a trick", kSkatReject, 0, 0, {0, 70, 50}, {0, 6, 4}, {20, 0, 0}, L""},
        {"Reject: the fewest alone, with a trick", kSkatReject, 0, 0, {60, 50, 10}, {5, 4, 1}, {0, 0, 10}, L""},
        {"Reject: two share the fewest", kSkatReject, 0, 0, {30, 60, 30}, {3, 4, 3}, {10, 0, 10}, L""},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        TestSkat& g = *t;
        g.SOLOIST = 0;
        g.GAMEBID = c.game;
        g.LASTBID = c.lastBid;
        g.MATADORS = c.matadors;
        g.WINNINGS = c.winnings;
        g.REALTRICKS = c.tricks;
        // No game is declared in this test, so the value that goes with it is supplied by hand.
        // For suit games and Grand it is the last bid, not the levels times the suit.
        g.GAMEVALUE = (c.game & kSkatNull) ? ((c.game & kSkatOpen) ? 48 : 23) : (c.game & kSkatReject) ? 10 : c.lastBid;
        std::array<std::int32_t, 3> change{};
        std::wstring message;
        g.ScoreHand(change, message);
        CHECK(change == c.change);
        CHECK(message == c.message);
    }
}

TEST_CASE("The computer's evaluation and bids")
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, char>> hand;
        std::uint32_t analyze;
        std::uint32_t want;
    };
    // The first number is the limit the computer bids towards, the second the game it has in mind.
    // In the first row every suit runs up from the seven without a hole, so Null can be played
    // open at 48. In the second the ten of clubs stands above a missing eight and nine, and the
    // value drops to 23. Clubs at two levels give 24, at three 36; zero means no game.
    const Case cases[] = {
        {"Null without a gap: Null Open from the hand",
         {{7, 'c'}, {8, 'c'}, {9, 'c'}, {7, 'd'}, {8, 'd'}, {7, 'h'}, {8, 'h'}, {9, 'h'}, {7, 's'}, {8, 's'}},
         48,
         kSkatNull | kSkatOpen | kSkatHand},
        {"Null with a gap",
         {{7, 'c'}, {10, 'c'}, {7, 'd'}, {8, 'd'}, {7, 'h'}, {8, 'h'}, {9, 'h'}, {7, 's'}, {8, 's'}, {9, 's'}},
         23,
         kSkatNull | kSkatHand},
        {"a plain clubs hand with two levels",
         {{11, 'd'}, {14, 'c'}, {10, 'c'}, {9, 'c'}, {8, 'c'}, {7, 'c'}, {14, 'h'}, {7, 's'}, {8, 'd'}, {9, 'd'}},
         24,
         kSkatClubs},
        {"a longer clubs hand: Open",
         {{11, 'd'}, {11, 'h'}, {14, 'c'}, {10, 'c'}, {9, 'c'}, {8, 'c'}, {7, 'c'}, {14, 'h'}, {7, 's'}, {8, 'd'}},
         36,
         kSkatClubs | kSkatOpen},
        {"no game", {{7, 'c'}, {12, 'c'}, {9, 'd'}, {13, 'd'}, {7, 'h'}, {10, 'h'}, {11, 'h'}, {14, 'h'}, {8, 's'}, {13, 's'}},
         0,
         0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        t->StartOnlineGame(31, true);
        GiveHands(*t, c.hand, {}, {});
        LwRandom r;
        // A fixed seed, so that any draw made during the evaluation is the same in each run.
        r.Seed(3);
        std::uint32_t analyze = 0;
        std::uint32_t want = 0;
        Skat::EvaluateCards(t->Seat(0), r, analyze, want);
        CHECK(analyze == c.analyze);
        CHECK(want == c.want);
    }

    // ANALYZE 24: names 23 first, holds 18 to 23, passes at 24; ANALYZE 48 holds up to 46.
    struct Bid {
        std::uint32_t analyze;
        bool responder;
        std::uint32_t last;
        std::uint32_t want;
    };
    // A bidder needs a value below his limit. With 24 and no bid yet he names 23; after 23 the
    // next value is 24 itself, so he passes. With 48 he still goes from 45 to 46, and then stops.
    // A responder holds while the last bid is below his limit. A limit of 500 does not help at
    // 360, since no higher value exists.
    for (const Bid& b : {Bid{24, false, 0, 23}, Bid{24, false, 23, 0}, Bid{24, false, 22, 23}, Bid{24, true, 18, 4096},
                         Bid{24, true, 23, 4096}, Bid{24, true, 24, 0}, Bid{48, true, 46, 4096}, Bid{48, true, 48, 0},
                         Bid{48, false, 45, 46}, Bid{48, false, 46, 0}, Bid{500, false, 360, 0}}) {
        CAPTURE(b.analyze);
        CAPTURE(b.last);
        Table t;
        TestSkat& g = *t;
        AtBidding(g);
        g.LASTBID = b.last;
        const unsigned seat = b.responder ? g.RESPONDER : g.BIDDER;
        g.TURN = seat;
        g.ANALYZE[seat] = b.analyze;
        // ComputerBid queues its answer and does not apply it, so the record can be read from the
        // front of the queue.
        g.ComputerBid(seat);
        REQUIRE(g.Seat(seat).MoveCount() == 1);
        MoveRecord record;
        // The queue keeps moves as raw bytes, so they are copied into a record rather than read
        // through a cast pointer.
        std::memcpy(&record, g.Seat(seat).FrontMove(), sizeof(record));
        CHECK(record.bid == b.want);
    }
}

TEST_CASE("The computer as forehand when everybody passed, and a defender loading the partner's trick")
{
    struct Case {
        const char* name;
        bool jack;
        std::uint32_t round;
    };
    // Both hands find no game worth bidding. What separates them is one card: without a jack
    // Reject is worth playing, with one the deal is given up.
    for (const Case& c : {Case{"no jack: Reject from the hand", false, kSkatGameChoice},
                          Case{"a jack: passed out", true, kSkatPassedOut}}) {
        CAPTURE(std::string(c.name));
        Table t;
        TestSkat& g = *t;
        AtBidding(g);
        Move(g, 0);
        Move(g, 0);
        REQUIRE(g.SOLOIST == 1);
        std::vector<std::pair<std::uint32_t, char>> hand{{14, 'c'}, {10, 'c'}, {13, 'c'}, {9, 'd'}, {8, 'd'},
                                                         {7, 'h'}, {12, 'h'}, {9, 's'}, {8, 's'}, {7, 's'}};
        if (c.jack)
            hand.back() = {11, 's'};
        GiveHands(g, {}, hand, {}, {{7, 'c'}, {7, 'd'}});
        // No game in mind from the evaluation. The hand was swapped after the deal, so a wish left
        // from the dealt cards would not fit it.
        g.BIDWANT[1] = 0;
        g.STATUS = kStateBidding;
        g.ComputerBid(1);
        // Passing out may leave no move behind, so the queue is looked at before one is applied.
        if (g.Seat(1).MoveCount() > 0)
            g.ApplyQueuedBid(1);
        CHECK(g.BIDROUND == c.round);
        if (!c.jack) {
            // The first move left the skat alone; naming the game is a second move in the next
            // phase. The result carries kSkatHand, yet the bid text shows just "Reject".
            g.ComputerBid(1);
            g.ApplyQueuedBid(1);
            CHECK(g.GAMEBID == (kSkatReject | kSkatHand));
            CHECK(g.Seat(1).GetBidText() == L"Reject");
        }
    }

    // Seat 2 plays last; the soloist (seat 0) led, the partner (seat 1) wins.
    Table t;
    TestSkat& g = *t;
    g.StartOnlineGame(21, true);
    GiveHands(g, {{9, 'h'}}, {{14, 'h'}}, {{7, 'h'}, {13, 'h'}, {10, 'h'}, {12, 'h'}, {14, 'd'}});
    g.GAMEBID = kSkatClubs;
    g.SOLOIST = 0;
    g.BIDROUND = kSkatPlaying;
    // Ranking depends on GAMEBID and must come before the plays are recorded, because the tracker
    // judges the trick by the ranked cards.
    g.RankCards();
    g.tracker.SetTrump(kSuitClubs);
    g.tracker.RecordPlay(g.Seat(0).FirstCard(), 0);
    g.tracker.RecordPlay(g.Seat(1).FirstCard(), 1);
    // Seat 2 must follow in hearts, so the ace of diamonds is out. As the partner's ace already
    // wins, the ten is the heart that adds the most points. The question is repeated because a
    // choice can draw from the generator, and the answer must not depend on the draw.
    for (int i = 0; i < 5; ++i) {
        Card* card = g.ChooseComputerCard(2);
        REQUIRE(card);
        CHECK(card->baseRank == 10);
        CHECK(card->baseSuit == kSuitHearts);
    }
}

TEST_CASE("Whole games: every seat by the computer's choice, and the user's own policy in every seat")
{
    // The seat of the user shifts who bids, leads and is asked, so each position plays a game with
    // a seed of its own.
    for (unsigned position : {0u, 1u, 2u}) {
        CAPTURE(position);
        PlayWholeGame(2901 + position, position, true);
    }
    PlayWholeGame(2911, 0, false);
}

TEST_CASE("The same seed plays the same game")
{
    const GameResult a = PlayWholeGame(2921, 0, true);
    const GameResult b = PlayWholeGame(2921, 0, true);
    CHECK(a.trace == b.trace);
    CHECK(a.played == b.played);
    CHECK(a.scores == b.scores);
}

// Two tables play the same seed in step. At the chosen moment one is saved, rebuilt and restored,
// and both then play on; from there they must play the same cards and end with the same scores.
TEST_CASE("A game saved mid-game ends as the straight one: a seed's tick, a Grand, a Null, a Reject, the lay-away")
{
    struct Case {
        const char* name;
        unsigned seed;
        std::function<bool(TestSkat& g, int tick)> stop;
    };
    const Case cases[] = {
        {"a tick chosen by the seed", 2931, [](TestSkat&, int tick) { return tick >= 400 + 2931 * 7919 % 1500; }},
        {"in the middle of a Grand", 2932,
         [](TestSkat& g, int) {
             // Nine cards taken are three tricks, and one play recorded in the tracker means the
             // save falls inside a trick, where the lead and the winner so far must survive too.
             return g.BIDROUND == kSkatPlaying && (g.GAMEBID & kSkatGrand) && g.STATUS == kStatePlaying &&
                    g.taken->Count() >= 9 && g.tracker.playedCount == 1;
         }},
        {"in the middle of a Null", 2933,
         [](TestSkat& g, int) {
             return g.BIDROUND == kSkatPlaying && (g.GAMEBID & kSkatNull) && g.STATUS == kStatePlaying &&
                    g.taken->Count() >= 6;
         }},
        {"in the middle of a Reject", 2934,
         [](TestSkat& g, int) {
             return g.BIDROUND == kSkatPlaying && (g.GAMEBID & kSkatReject) && g.STATUS == kStatePlaying &&
                    g.taken->Count() >= 6;
         }},
        {"during the lay-away", 2935, [](TestSkat& g, int) { return g.BIDROUND == kSkatSecondAway; }},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        bool reached = false;
        // Not every seed comes to the wanted game, so seeds 97 apart are tried until one does, up
        // to 42 of them. Tables, plan and drivers are made anew for each, so nothing carries over
        // from a failed try.
        for (unsigned seed = c.seed; seed < c.seed + 4000 && !reached; seed += 97) {
            AutoAnswer answers;
            auto plan = std::make_shared<UserPlan>();
            answers.SetChoice(GameDialogChoice(plan));
            Table saved;
            Table straight;
            saved->SetMessageHandler(UserAnswers(*saved, plan));
            straight->SetMessageHandler(UserAnswers(*straight, plan));
            GameDriver savedDriver(*saved, TestSkat::PileList(), &answers);
            GameDriver straightDriver(*straight, TestSkat::PileList(), &answers);
            savedDriver.SetCheck(Rules());
            straightDriver.SetCheck(Rules());
            savedDriver.SetLocalPolicy(UserPolicy(plan));
            straightDriver.SetLocalPolicy(UserPolicy(plan));
            saved->StartOnlineGame(seed, true);
            straight->StartOnlineGame(seed, true);
            int tick = 0;
            for (; tick < kGameTicks && !Finished(*saved) && !c.stop(*saved, tick); ++tick) {
                REQUIRE_MESSAGE(savedDriver.Step(), savedDriver.Report());
                REQUIRE_MESSAGE(straightDriver.Step(), straightDriver.Report());
            }
            // The game ended before the wanted moment, or there is no game to save at it; the next
            // seed is tried.
            if (Finished(*saved) || !saved->IsGameInProgress())
                continue;
            reached = true;
            REQUIRE(Details(*saved) == Details(*straight));
            const std::string before = Details(*saved);
            REQUIRE(saved->SaveGame());
            // The table now holds a new game object. The message handler, driver, checks and
            // policy belonged to the old one and are set up again, and savedDriver is not stepped
            // any more.
            saved.Remake();
            TestSkat& resumed = *saved.game;
            resumed.SetMessageHandler(UserAnswers(resumed, plan));
            GameDriver resumedDriver(resumed, TestSkat::PileList(), &answers);
            resumedDriver.SetCheck(Rules());
            resumedDriver.SetLocalPolicy(UserPolicy(plan));
            resumed.RestoreGame();
            REQUIRE(resumed.IsGameInProgress());
            CHECK(Details(resumed) == before);
            // A count kept by the test game, which begins afresh in the new object. The hand in
            // progress is entered by hand before the rules are checked.
            resumed.handsStarted = 1;
            resumedDriver.CheckNow();
            CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());
            // Both generators get the same seed here, so the rest of both games draws alike
            // whatever state each was in.
            resumed.SeedRandom(99);
            straight->SeedRandom(99);
            // The straight game also lists the cards played before the save. Only those after this
            // point can match the resumed game, whose list starts empty.
            const std::size_t playedBefore = straight->played.size();
            CHECK_MESSAGE(straightDriver.RunUntil(Finished, kGameTicks), straightDriver.Report());
            auto resumedDone = [](CardGame& g) { return g.GetState() == kStateIdle; };
            CHECK_MESSAGE(resumedDriver.RunUntil(resumedDone, kGameTicks), resumedDriver.Report());
            CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                             straight->played.end()) == resumed.played);
            for (unsigned seat = 0; seat < 3; ++seat)
                CHECK(resumed.Seat(seat).score == straight->Seat(seat).score);
        }
        // Without this a case whose moment never came would pass with nothing tested.
        CHECK(reached);
    }
}

TEST_CASE("A restored Grand keeps its jacks as trumps")
{
    Table t;
    TestSkat& g = *t;
    g.StartOnlineGame(41, true);
    AtBidding(g);
    GiveHands(g,
              {{11, 'c'}, {11, 's'}, {11, 'h'}, {14, 'c'}, {10, 'c'}, {14, 'd'}, {10, 'd'}, {14, 'h'}, {10, 'h'}, {14, 's'}},
              {{7, 'c'}, {8, 'c'}, {9, 'c'}, {13, 'c'}, {12, 'c'}, {7, 'd'}, {8, 'd'}, {9, 'd'}, {13, 'd'}, {12, 'd'}},
              {{11, 'd'}, {7, 'h'}, {8, 'h'}, {9, 'h'}, {13, 'h'}, {12, 'h'}, {7, 's'}, {8, 's'}, {9, 's'}, {13, 's'}},
              {{10, 's'}, {12, 's'}});
    // The hands were replaced after the deal, so the tracker's picture of them is stale. It is
    // cleared, told the pack and then made to count the cards in the three hands and the skat, in
    // that order.
    g.tracker.Reset();
    g.tracker.NoteDeck(*g.GetDeck());
    std::vector<const BaseHand*> all{&g.Seat(0), &g.Seat(1), &g.Seat(2), g.trumpHand.get()};
    g.tracker.RecountUnplayed(all);
    Move(g, 18);
    Move(g, 0);
    Move(g, 0);
    REQUIRE(g.SOLOIST == 2);
    // Make seat 0 the soloist instead: it won the bidding at 18.
    g.SOLOIST = 0;
    g.TURN = 0;
    g.STATUS = kStateBidding;
    Move(g, 0);
    Move(g, kSkatGrand);
    REQUIRE(g.BIDROUND == kSkatPlaying);
    // Seat 0 holds the jacks of clubs, spades and hearts; the jack of diamonds, in seat 2, ends
    // the run at three.
    CHECK(g.MATADORS == 3);
    g.EndBidding();
    REQUIRE(g.STATUS == kStatePlaying);
    // Forehand (seat 1) leads a club; seat 2 follows with... its jack is a trump: no club, any card.
    const std::wstring text = SavedText(g);
    TestSkat other;
    REQUIRE(ReadElement(other, text));
    CHECK(other.IsReachable());
    // The jack is sought under kSuitNone, where Grand puts it. If the restore had left the cards
    // with their printed suits, it would not be found there.
    const Card* jack = other.Seat(2).FindCard(kSuitNone, 11);
    REQUIRE(jack);
    CHECK(jack->baseSuit == kSuitDiamonds);
    CHECK(other.GetTracker().IsTrump(jack));
    // A club led: the jack of diamonds wins over the ace of clubs.
    Card* lead = other.Seat(0).FindCard(kSuitClubs, 14);
    REQUIRE(lead);
    other.tracker.RecordPlay(lead, 0);
    CHECK(other.GetTracker().BeatsWinner(jack));
}

TEST_CASE("A restore refuses what the rules cannot reach")
{
    Table t;
    AutoAnswer answers;
    auto plan = std::make_shared<UserPlan>();
    answers.SetChoice(GameDialogChoice(plan));
    t->SetMessageHandler(UserAnswers(*t, plan));
    GameDriver driver(*t, TestSkat::PileList(), &answers);
    driver.SetLocalPolicy(UserPolicy(plan));
    t->StartOnlineGame(2941, true);
    // The save has to make each change below a contradiction. LASTBID above zero is what rules out
    // Reject, and six cards taken with one played puts the save inside a trick, with points and
    // tricks already counted.
    REQUIRE(driver.RunUntil(
        [&](CardGame&) {
            return t->BIDROUND == kSkatPlaying && t->LASTBID > 0 && t->STATUS == kStatePlaying && t->taken->Count() >= 6 &&
                   t->tracker.playedCount == 1;
        },
        kGameTicks));
    const std::wstring good = SavedText(*t);
    struct Case {
        const char* name;
        std::wstring from;
        std::wstring to;
    };
    // Each row alters one line of a text that loads. The first row alters nothing and must be
    // accepted; without it the refusals would prove little, as a text that is refused anyway would
    // pass them all.
    const Case cases[] = {
        {"the saved text itself", L"", L""},
        {"a soloist past the seats", L"<SOLOIST", L"<SOLOIST>5</SOLOIST>"},
        {"a bidder past the seats", L"<BIDDER", L"<BIDDER>3</BIDDER>"},
        {"a last bid off the table", L"<LASTBID", L"<LASTBID>19</LASTBID>"},
        {"a phase that does not exist", L"<BIDROUND", L"<BIDROUND>9</BIDROUND>"},
        {"two games at once", L"<GAMEBID", L"<GAMEBID>3</GAMEBID>"},
        {"Reject after a bid", L"<ALLOWREJECT", L"<ALLOWREJECT>1</ALLOWREJECT>"},
        {"card points from nowhere", L"<WINNINGS", L"<WINNINGS>200</WINNINGS>"},
        {"a trick too many", L"<REALTRICKS", L"<REALTRICKS>11</REALTRICKS>"},
        {"a computer's cards shown", L"<FORCE>2", L"<FORCE>1</FORCE>"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        std::wstring text = good;
        if (!c.from.empty()) {
            // The newline in front ties the match to the start of a line, and find gives the first
            // such line, so for a value kept per seat only the first entry is changed.
            const std::size_t at = text.find(L"\n" + c.from);
            REQUIRE(at != std::wstring::npos);
            // Replaces the line from behind the newline up to its line end, so the rest of the
            // text keeps its form.
            text.replace(at + 1, text.find(L"\r\n", at + 1) - at - 1, c.to);
        }
        TestSkat g;
        const bool ok = LoadText(g, text);
        CHECK(ok == c.from.empty());
    }
}

TEST_CASE("Two programs at one table: two people and a computer, at different sort settings, stay in step")
{
    for (unsigned seed : {2951u, 2952u}) {
        CAPTURE(seed);
        AutoAnswer answers;
        // One plan for both people: each deal's wish read from the first to ask.
        auto plan = std::make_shared<UserPlan>();
        answers.SetChoice(GameDialogChoice(plan));
        Table host(0);
        Table guest(1);
        host->SetMessageHandler(UserAnswers(*host, plan));
        guest->SetMessageHandler(UserAnswers(*guest, plan));
        // Sorting is a matter of display. The two programs hold the same cards in different order,
        // so a choice that depended on the position in the hand would drive them apart.
        host->SetSortOrder(2);
        guest->SetSortOrder(1);
        FakeConnection hostLink;
        FakeConnection guestLink{0x56544C32};
        host->SetConnection(&hostLink);
        guest->SetConnection(&guestLink);
        // Each program has the other's user as a person at the table. Seat 2 is left to the
        // computer in both, and each works out its cards for itself.
        host->SetPlayer(1, L"Guest", false);
        guest->SetPlayer(0, L"Host", false);
        GameDriver a(*host, TestSkat::PileList(), &answers);
        GameDriver b(*guest, TestSkat::PileList(), &answers);
        a.SetCheck(Rules());
        b.SetCheck(Rules());
        a.SetLocalPolicy(UserPolicy(plan));
        b.SetLocalPolicy(UserPolicy(plan));
        // Only the cards a person plays by the computer's choice draw from the generator.
        auto mirror = [](CardGame& game, unsigned seat) {
            if (game.GetState() == kStatePlaying)
                MirrorComputerChoice(game, seat);
        };
        a.SetRemoteMirror(mirror);
        b.SetRemoteMirror(mirror);
        a.SetMirroredSeats({1});
        b.SetMirroredSeats({0});
        TwinDriver twin(a, hostLink, b, guestLink);
        host->StartOnlineGame(seed, true);
        guest->StartOnlineGame(seed, false);
        // Both must have ended the game and come to rest; one alone could still have messages on
        // the way.
        const bool done = twin.RunUntil(
            [](CardGame& h, CardGame& g) {
                return static_cast<TestSkat&>(h).gamesEnded == 1 && static_cast<TestSkat&>(g).gamesEnded == 1 &&
                       h.GetState() == kStateIdle && g.GetState() == kStateIdle;
            },
            kGameTicks);
        REQUIRE_MESSAGE(done, twin.Report());
        CHECK(host->played == guest->played);
        CHECK(host->hands.size() == guest->hands.size());
        for (unsigned seat = 0; seat < 3; ++seat)
            CHECK(host->Seat(seat).score == guest->Seat(seat).score);
        // A person took the skat and laid two cards away, each a move of its own.
        CHECK(plan->layAways >= 2);
    }
}

TEST_CASE("Records received: allowed ones applied, refused ones put the table out of step")
{
    struct Case {
        const char* name;
        std::uint32_t bid;
        std::uint32_t cardId;
        bool allowed;
    };
    const Case cases[] = {
        {"a bid of 18", 18, 0, true},
        {"I Pass", 0, 0, true},
        {"a bid off the table", 21, 0, false},
        {"the hold answer from the bidder", kSkatHold, 0, false},
        {"the skat taken during the bidding", kSkatTake, 0, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Table t;
        FakeConnection link;
        t->SetConnection(&link);
        t->SetPlayer(1, L"Remote", false);
        AutoAnswer answers;
        GameDriver driver(*t, TestSkat::PileList(), &answers);
        // A deal whose middlehand is the remote person.
        unsigned seed = 3001;
        // Middlehand sits two seats after the dealer, so seat 1 has the first bid when the dealer
        // is seat 2: (2 + 2) % 3 = 1. Seeds are tried on a separate game, and the table under test
        // is started once, with the seed that fits.
        for (;; ++seed) {
            TestSkat probe;
            probe.StartOnlineGame(seed, true);
            if ((probe.GetDealer() + 2) % 3 == 1)
                break;
        }
        t->StartOnlineGame(seed, true);
        TestSkat& g = *t;
        REQUIRE(g.TURN == 1);
        MoveRecord record{};
        record.bid = c.bid;
        record.cardId = c.cardId;
        record.seat = 1;
        record.kind = kMoveBid;
        std::vector<std::uint8_t> bytes(sizeof(record));
        std::memcpy(bytes.data(), &record, sizeof(record));
        // The frame only brings the move to the seat's queue. The tick after it judges the move,
        // as with a move made at this table.
        DispatchFrame(g, kMsgMove, bytes);
        g.Tick();
        // The record leaves the queue whether it was allowed or refused.
        CHECK(g.Seat(1).MoveCount() == 0);
        if (c.allowed) {
            // A bid hands the turn to forehand and a pass hands it to the dealer, so in both cases
            // seat 1 is no longer to move.
            CHECK(g.TURN != 1);
            continue;
        }
        CHECK(g.TURN == 1);
        // The refusal keeps the turn where it was; one tick later the game has stopped, since the
        // two programs no longer agree.
        g.Tick();
        CHECK(g.STATUS == kStateIdle);
    }
}

TEST_CASE("The user's clicks: not his turn, the skat question, the lay-away without a legality test")
{
    Table t;
    TestSkat& g = *t;
    std::vector<std::wstring> told;
    // Returning true answers a question with Yes, which is what takes the skat further down.
    g.SetMessageHandler([&](const std::wstring& text, bool) {
        told.push_back(text);
        return true;
    });
    AtBidding(g);
    // Middlehand (seat 2) to bid: a click is answered with whose turn it is.
    Card* card = g.Seat(0).FirstCard();
    g.OnCardClicked(card);
    CHECK(told == std::vector<std::wstring>{L"It is Betty's turn to bid"});
    CHECK_FALSE(card->raised);
    // Seat 2 bids 18, forehand passes, the user as dealer bids 20 and seat 2 passes, so the user
    // plays at 20 and the clicks that follow are the soloist's.
    Move(g, 18);
    Move(g, 0);
    Move(g, 20); // the dealer, the user, bids 20 to middlehand
    Move(g, 0);
    REQUIRE(g.SOLOIST == 0);
    g.STATUS = kStateBidding;
    told.clear();
    // BIDROUND 1: a click does nothing; the question is asked and Yes is a move.
    g.OnCardClicked(card);
    CHECK(g.Seat(0).MoveCount() == 0);
    g.LocalBid(0);
    CHECK(told == std::vector<std::wstring>{L"Do you take the Skat?"});
    REQUIRE(g.Seat(0).MoveCount() == 1);
    g.ApplyQueuedBid(0);
    REQUIRE(g.BIDROUND == kSkatFirstAway);
    // Two clicks lay a card away; a third before the move is applied is refused.
    const std::uint32_t away = card->id;
    // The first click only raises the card; the second, on the raised card, queues the lay-away.
    // While that move waits, clicks on another card must not queue a second one, so the count
    // stays at one.
    g.OnCardClicked(card);
    CHECK(card->raised);
    g.OnCardClicked(card);
    g.OnCardClicked(g.Seat(0).CardAt(1));
    g.OnCardClicked(g.Seat(0).CardAt(1));
    CHECK(g.Seat(0).MoveCount() == 1);
    g.ApplyQueuedBid(0);
    CHECK(g.laidAway->FindCardById(away));
    CHECK(g.BIDROUND == kSkatSecondAway);
    CHECK(g.Seat(0).Count() == 10);
    // The points of a card laid away count for the soloist at once, before any trick is played.
    CHECK(g.WINNINGS[0] == static_cast<std::uint32_t>(Skat::CardPoints(*card)));
}

TEST_CASE("The matadors are told when the game is declared")
{
    Table t;
    TestSkat& g = *t;
    std::vector<std::wstring> told;
    g.SetMessageHandler([&](const std::wstring& text, bool) {
        told.push_back(text);
        return true;
    });
    AtBidding(g);
    // The jack of clubs is with seat 0 and seat 1 has the jack of spades, so the run of missing
    // trumps stops after one.
    GiveHands(g, {{11, 'c'}, {14, 'h'}}, {{11, 's'}}, {{11, 'h'}});
    Move(g, 0);
    Move(g, 0);
    REQUIRE(g.SOLOIST == 1);
    // Forehand is a computer seat here; its moves are given by hand.
    g.STATUS = kStateBidding;
    Move(g, 0);
    Move(g, kSkatHearts);
    CHECK(told.back() == L"Alfred is without 1 matador.");
    // Nobody bid, so no value follows the name of the game. GAMEVALUE is zero for the same reason.
    CHECK(g.Seat(1).GetBidText() == L"Hearts Hand");
    CHECK(g.GAMEVALUE == 0);
}
