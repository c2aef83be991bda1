// What the follow-suit trick games share, on a small test game built like
// Whist: the table it creates, the reset and the table display, the legality
// test used by the click and by a queued card, the taken cards and their
// saved element, the end of a deal the game decides, and the bid list.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "framework/Deck.h"
#include "framework/GameTexts.h"
#include "framework/Player.h"
#include "games/trick/TrickGame.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/WideText.h"

#include <memory>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Four seats, three cards each from one pack, follow suit, the winner of a
// trick scores a point; two deals make a game. Computer seats play the
// trick memory's choice; a seat that is out passes its turn.
class FollowGame : public TrickGame {
public:
    explicit FollowGame(GameTable& table)
        : TrickGame(2001, &table.statusBar, 4, 3, 2, table.main.Get(), 2000, 2002, &table.renderer)
    {
        Card::ResetSerialCounter();
        // The loops add the ranks from the highest down to 2 and, within a rank, clubs to spades.
        // The rank is unsigned, so the loop has to stop at 2: a condition of rank >= 0 would hold
        // for every value and not end.
        for (std::uint32_t rank = kRankAceHigh; rank >= 2; --rank) {
            for (std::uint32_t suit = kSuitClubs; suit <= kSuitSpades; ++suit)
                deck->AddCard(rank, suit);
        }
        CreateTable();
        SetComputerDelay(0);
        SetSoundEnabled(false);
        for (unsigned seat = 0; seat < 4; ++seat)
            SetPlayer(seat, L"Seat", seat != 0);
    }

    using CardGame::DELAY;
    using CardGame::STATUS;
    using CardGame::TURN;
    using TrickGame::LoadTaken;
    using TrickGame::SaveTaken;
    using TrickGame::tableHands;
    using TrickGame::taken;
    using TrickGame::trumpHand;
    LwAppWindows& App() { return app; }
    Player& Seat(unsigned seat) { return *seats[seat]; }

    // The base class starts the hand first, and the rest builds on it: the user's cards are turned
    // up, the state becomes playing, and SetTurn gets the seat the base class left in TURN. The
    // trick count has to go back to zero, or with endAfter at 1 the second deal would count as
    // over before its first card.
    void StartHand(bool newGame, bool fromNetwork) override
    {
        TrickGame::StartHand(newGame, fromNetwork);
        tricksThisDeal = 0;
        seats[POSITION]->TurnAllFaceUp();
        STATUS = kStatePlaying;
        SetTurn(TURN, true);
        ShowTable();
    }
    // A seat that is out hands the turn to the next one, wrapping from seat 3 to seat 0, and plays
    // nothing. An active seat only submits its card here; the card reaches the table later,
    // through PlayCard. With no card chosen, nothing is submitted and the turn stays.
    void ComputerPlay(unsigned seat) override
    {
        if (!IsSeatActive(seat)) {
            SetTurn((seat + 1) % seatCount, true);
            return;
        }
        if (Card* card = tracker.ChooseCardByPosition(*seats[seat], random, true))
            SubmitPlay(seat, card, false);
    }
    void PlayCard(unsigned seat, Card* card) override
    {
        MoveCardToTable(seat, card);
        AfterCardPlayed();
    }
    // The trick's point and the count are both booked before LeadOrEndHand, so that IsDealOver,
    // asked from then on, includes the trick just closed: with endAfter at 1, the first trick
    // gives 1 >= 1.
    void EndTrick() override
    {
        ClearTable();
        const unsigned winner = tracker.winnerSeat;
        ++seats[winner]->score;
        ++tricksThisDeal;
        LeadOrEndHand(winner);
    }
    bool IsSeatActive(unsigned seat) const override { return out.count(seat) == 0; }
    // The refused set can only take plays away. A card that is not in it still has to pass the
    // base class's follow-suit test.
    bool IsLegalPlay(unsigned seat, const Card& card) const override
    {
        return refused.count(card.id) == 0 && TrickGame::IsLegalPlay(seat, card);
    }
    // The test for endAfter > 0 keeps the default of 0 from ending a deal at once, as 0 >= 0 would
    // hold before the first trick. Without an early end the base class's rule decides.
    bool IsDealOver() const override
    {
        return (endAfter > 0 && tricksThisDeal >= endAfter) || TrickGame::IsDealOver();
    }

    // Seats that IsSeatActive reports as inactive. They are dealt cards like the others, and
    // ComputerPlay passes their turn.
    std::set<unsigned> out;
    // Ids of cards that IsLegalPlay turns down whatever their suit, standing in for a rule of a
    // particular game.
    std::set<std::uint32_t> refused;
    unsigned endAfter = 0; // tricks after which the game ends a deal early; 0: never
    // Keeps its value after the last trick until the next StartHand, so a test can still read it
    // while the state is hand over.
    unsigned tricksThisDeal = 0;
};

// Leaves out the first 1 + player count entries of CardPlaces, five with four seats, and names the
// rest by their index, from "place 5" on. The list is built anew on each call, and its pointers
// refer to hands the game owns.
GameDriver::PileList Places()
{
    return [](CardGame& game) {
        std::vector<const BaseHand*> places;
        game.CardPlaces(places);
        std::vector<Pile> piles;
        for (std::size_t i = 1 + game.GetPlayerCount(); i < places.size(); ++i)
            piles.push_back({"place " + std::to_string(i), places[i]});
        return piles;
    };
}

struct Table {
    Table() : game(std::make_unique<FollowGame>(table)) { game->LayoutTable(0); }
    FollowGame& operator*() { return *game; }
    FollowGame* operator->() { return game.get(); }
    // Has to stay declared before the game: members are built in this order and destroyed in
    // reverse, and the game's constructor is given pointers into this table.
    GameTable table;
    std::unique_ptr<FollowGame> game;
};

// The user's turn after a lead, with a card of the led suit and one of another.
bool UserMayFollowOrNot(FollowGame& g)
{
    // The check for a played card has to come before the lead card is read below. A move already
    // queued for the user also rules the moment out, since his choice is then made.
    if (g.STATUS != kStatePlaying || g.TURN != 0 || g.GetTracker().playedCount == 0 || g.Seat(0).MoveCount() > 0)
        return false;
    const std::uint32_t led = g.GetTracker().leadCard->suit;
    // With three cards in hand, one or two of the led suit pass; none or all three would leave the
    // test without one of the two kinds of card it needs.
    return g.Seat(0).CountSuit(led) > 0 && g.Seat(0).CountSuit(led) < g.Seat(0).Count();
}

} // namespace

TEST_CASE("A deal ends when no active seat holds a card, or when the game says so")
{
    // Each seat gets three cards, so a full deal has three tricks, and a seat that is out does not
    // change that: the other three still play one card each per trick.
    struct Case {
        const char* name;
        std::set<unsigned> out;
        unsigned endAfter;
        unsigned tricks; // per deal
    };
    const Case cases[] = {
        {"every seat in", {}, 0, 3},
        {"a seat out still holding its cards", {2}, 0, 3},
        {"a game that ends its deals after one trick", {}, 1, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        Table t;
        AutoAnswer answers;
        // Declining the new game lets the run come to rest in the idle state after two deals;
        // other questions get the default answer.
        answers.SetChoice([](const std::wstring& caption, const std::wstring& text, HWND dialog) {
            return text == L"Would you like to play a new game?" ? IDNO : AutoAnswer::DefaultChoice(caption, text, dialog);
        });
        GameDriver driver(*t, Places(), &answers);
        t->out = c.out;
        t->endAfter = c.endAfter;
        std::vector<unsigned> tricks;
        t->StartOnlineGame(44, true);
        unsigned deal = t->GetDealNumber();
        CHECK_MESSAGE(driver.RunUntil(
                          [&](CardGame& g) {
                              // The hand over state can last several ticks, so the size check lets
                              // in one entry per deal: in deal 1 the first such tick finds 0 < 1
                              // and adds the count, the next finds 1 < 1 and does not.
                              if (g.GetState() == kStateHandOver && tricks.size() < deal)
                                  tricks.push_back(t->tricksThisDeal);
                              // Holds on to the last deal number that was not zero, so a number
                              // going back to zero does not upset the comparison above.
                              deal = g.GetDealNumber() == 0 ? deal : g.GetDealNumber();
                              return g.GetState() == kStateIdle;
                          },
                          5000),
                      driver.Report());
        CHECK(tricks == std::vector<unsigned>{c.tricks, c.tricks});
        for (unsigned seat : c.out)
            CHECK(t->Seat(seat).Count() == 3); // never played
    }
}

TEST_CASE("The legality test decides the user's click and every queued card")
{
    Table t;
    AutoAnswer answers;
    GameDriver driver(*t, Places(), &answers);
    t->SetSingleClickPlay(true);
    t->StartOnlineGame(45, true);
    REQUIRE(driver.RunUntil([&](CardGame&) { return UserMayFollowOrNot(*t); }, 2000));
    FollowGame& g = *t;
    const std::uint32_t led = g.GetTracker().leadCard->suit;
    Card* follow = nullptr;
    Card* other = nullptr;
    // The conditional picks which of the two pointers is assigned, so each ends on the last card
    // of its kind. UserMayFollowOrNot has made sure that both kinds are there.
    for (const HandEntry& entry : g.Seat(0).Entries())
        (entry.card->suit == led ? follow : other) = entry.card;
    REQUIRE(follow);
    REQUIRE(other);

    struct Case {
        const char* name;
        Card* card;
        bool refuse; // the game's own rule refuses it as well
        bool allowed;
    };
    // The allowed card has to come last: it stays queued and ends the loop, while a refused one
    // leaves the hand and the turn as they were for the next case.
    const Case cases[] = {
        {"a card of another suit", other, false, false},
        {"the led suit, refused by the game's own rule", follow, true, false},
        {"the led suit", follow, false, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // Needed between the cases, because the second and third use the same card: refused in
        // one, allowed in the other.
        g.refused.clear();
        if (c.refuse)
            g.refused.insert(c.card->id);
        answers.Forget();
        answers.TopUp();
        g.OnCardClicked(c.card);
        // An accepted click only queues the card, which makes one move. It is on the table after
        // the tick that follows the loop.
        CHECK(g.Seat(0).MoveCount() == (c.allowed ? 1u : 0u));
        CHECK(answers.Texts() == (c.allowed ? std::vector<std::wstring>{}
                                            : std::vector<std::wstring>{L"That card is not allowed at this time."}));
        if (c.allowed)
            break;
        // Queued without the click's test: the tick refuses it too, and the
        // user is to play again.
        g.SubmitPlay(0, c.card, false);
        g.Tick();
        CHECK(g.Seat(0).FindCardById(c.card->id) == c.card);
        CHECK(g.Seat(0).MoveCount() == 0);
        CHECK(g.TURN == 0);
    }
    g.Tick();
    CHECK(g.tableHands[0]->FirstCard() == follow);
}

TEST_CASE("The shared table: reset, display and the taken cards")
{
    Table t;
    AutoAnswer answers;
    GameDriver driver(*t, Places(), &answers);
    FollowGame& g = *t;
    g.StartOnlineGame(46, true);
    CHECK(g.Seat(0).visible);
    CHECK(g.trumpHand->visible);
    for (const auto& hand : g.tableHands)
        CHECK(hand->visible);
    CHECK(t.table.Pane(1).find(L"turn to") != std::wstring::npos);

    // Every non-user hand in the shared order, the user's in his.
    for (unsigned seat = 1; seat < 4; ++seat) {
        // Sorting a copy of the order is not needed: if the ids are the same before and after the
        // sort, the hand was already in the shared order.
        std::vector<std::uint32_t> ids = CardIds(g.Seat(seat));
        g.Seat(seat).Sort(kSharedSortOrder);
        CHECK(CardIds(g.Seat(seat)) == ids);
    }

    REQUIRE(driver.RunUntil([&](CardGame&) { return g.tricksThisDeal == 1; }, 2000));
    CHECK(g.taken->Count() == 4);
    CHECK_FALSE(g.taken->visible);
    std::vector<const BaseHand*> places;
    g.CardPlaces(places);
    CHECK(std::count(places.begin(), places.end(), g.taken.get()) == 1);
    CHECK(std::count(places.begin(), places.end(), g.trumpHand.get()) == 0); // it only shows a card
    CHECK(g.IsReachable());

    // TAKEN round-trips; a card the deck does not have is refused.
    LwXml writer;
    g.SaveTaken(writer);
    const std::wstring text = writer.GetOutputText();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    CHECK(text.rfind(L"<TAKEN>\r\n<HAND>", 0) == 0);
    const std::string before = SortedIds(*g.taken);
    g.taken->Clear();
    CHECK_FALSE(g.IsReachable()); // four cards nowhere
    LwXml reader;
    reader.LoadText(text.c_str(), text.size());
    reader.NextElement();
    REQUIRE(g.LoadTaken(reader));
    CHECK(SortedIds(*g.taken) == before);
    CHECK(g.IsReachable());
    std::wstring foreign = text;
    // Puts a 9 in front of the first saved id, so 12 would become 912, and leaves the rest of the
    // text well formed.
    foreign.replace(foreign.find(L"<ID>"), 4, L"<ID>9");
    LwXml bad;
    bad.LoadText(foreign.c_str(), foreign.size());
    bad.NextElement();
    CHECK_FALSE(g.LoadTaken(bad));

    g.ResetGame();
    CHECK_FALSE(g.trumpHand->visible);
    for (const auto& hand : g.tableHands)
        CHECK_FALSE(hand->visible);
    // The next deal takes every card back.
    g.StartOnlineGame(47, true);
    CHECK(g.taken->Count() == 0);
    driver.CheckNow();
    CHECK_MESSAGE(driver.Problems().empty(), driver.Report());
}

TEST_CASE("The bid list: the chosen line's code, the preselected one when it cannot be shown")
{
    Table t;
    std::wstring folder;
    t->App().GetProgramFolder(folder);
    REQUIRE(t->App().OpenModule((folder + L"GameRules.dll").c_str()));
    constexpr UINT kDialog = 9300;
    constexpr int kList = 9301;
    // The codes differ from the line numbers and do not rise with them, so a result that was the
    // line's index, or came from a sorted list, would show up as a wrong code.
    const std::vector<TrickGame::BidChoice> choices = {{L"I Pass", 7}, {L"I Take It", 9}, {L"Schmeiss", 8}};

    struct Case {
        const char* name;
        UINT dialog;
        std::uint32_t preselected;
        // Counted from zero: 2 is the third line, whose code is 8.
        int pick;        // the line the user picks; -1 none
        bool escapeFirst; // Escape before OK: the dialog stays
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"OK on the preselected line", kDialog, 9, -1, false, 9},
        {"another line picked", kDialog, 7, 2, false, 8},
        {"Escape does not close it", kDialog, 7, 1, true, 9},
        {"a preselection that is no line: the first", kDialog, 42, -1, false, 7},
        {"no such dialog: the preselected code", 9399, 8, -1, false, 8},
        {"no such dialog, a preselection that is no line: the first line's code", 9399, 0, -1, false, 7},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        DialogAnswerer answers;
        std::wstring shown;
        if (c.dialog == kDialog) {
            answers.Act(
                [&](HWND dialog) {
                    HWND list = GetDlgItem(dialog, kList);
                    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
                    for (LRESULT i = 0; i < count; ++i) {
                        // CB_GETLBTEXT is not told the size of the buffer, so the array has to be
                        // larger than the longest line; the longest here has nine characters.
                        wchar_t text[64] = {};
                        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                        shown += std::wstring(text) + L"|";
                    }
                    if (c.escapeFirst)
                        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    // A pick of -1 must not be sent on, as CB_SETCURSEL with -1 clears the
                    // selection and the preselected line would be lost.
                    if (c.pick >= 0)
                        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
                },
                IDOK);
        }
        CHECK(t->ChooseBid(c.dialog, kList, choices, c.preselected) == c.expected);
        if (c.dialog == kDialog) {
            CHECK(shown == L"I Pass|I Take It|Schmeiss|"); // in the game's order, not sorted
            CHECK(answers.UnexpectedCount() == 0);
        }
        CHECK_FALSE(t->IsBusy());
    }
}
