// Spite and Malice on the game harness: the pack and the deal, the centre
// and discard rules, aces and twos that must be played, the user's clicks,
// drawing and the recycle pile, scoring and the two ends of a game, the
// records on the wire and their intake, the saved game, the computer
// player, whole seeded games and two programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "SpiteTable.h"
#include "framework/GameConnection.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/SavedGames.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "VantrelKeys.h"

#include <functional>
#include <map>
#include <set>

using namespace LwLibrary;
using namespace TestSupport;
using namespace SpiteTest;

namespace {

// These texts must agree with the program's string resources to the letter. The first test case
// looks most of them up by id, and the click tests then compare them with the message boxes that
// were shown.
const wchar_t kNotNow[] = L"That card is not allowed at this time.";
const wchar_t kNotOnPile[] = L"That card is not allowed on this pile.";
const wchar_t kEndTurn[] = L"Would you like to end your turn now?";
const wchar_t kNotYet[] = L"You may not end your turn yet.";
const wchar_t kNotFromRed[] = L"You may not discard from your red pile.";
const wchar_t kFinished[] = L"This game is finished";
const wchar_t kOutOfStep[] =
    L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

// The arguments are rank then suit, the order of Face, while FindCard() takes the suit first. When
// both copies of a card are in the hand either may be returned. A missing card ends the test, so
// callers use the result without a check.
Card* Find(const BaseHand& hand, std::uint32_t rank, std::uint32_t suit)
{
    Card* card = hand.FindCard(suit, rank);
    REQUIRE_MESSAGE(card, "no card of rank " << rank << " and suit " << suit);
    return card;
}

// Both ends are included. An end below the start gives no cards: Run(1, 0, S) is the empty pile of
// the centre cases.
Faces Run(std::uint32_t from, std::uint32_t to, std::uint32_t suit)
{
    Faces out;
    for (std::uint32_t rank = from; rank <= to; ++rank)
        out.push_back({rank, suit});
    return out;
}

// A move of this game as the other program would send it.
std::vector<std::uint8_t> Payload(std::uint32_t cardId, std::uint32_t seat, std::uint8_t sourceKind,
                                  std::uint8_t sourceIndex, std::uint8_t targetKind, std::uint8_t targetIndex)
{
    // Two 32-bit fields and four single bytes make the 12 bytes that MoveRecordLength() reports,
    // with the seat at offset 4. In the kinds used by these tests 1 is the hand, 2 the red pile, 3
    // a centre pile and 4 a discard pile.
    SpiteMoveRecord record{cardId, seat, sourceKind, sourceIndex, targetKind, targetIndex};
    std::vector<std::uint8_t> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

// A plain table for the rule cases: the user to move, the computer with
// two black cards of no use.
Layout Basic()
{
    // No ace or two is in sight, no centre pile is started and the discard piles are empty, so
    // neither seat has a card it must play and any hand card can be discarded. A case then changes
    // just what it is about.
    Layout l;
    l.hand[0] = {{9, C}, {9, S}, {10, C}};
    l.hand[1] = {{11, C}, {11, S}};
    l.red[0] = {{7, D}};
    l.red[1] = {{8, D}};
    return l;
}

} // namespace

// ---- Identity, pack and deal

TEST_CASE("Spite and Malice: names, index, texts, rules page and the pack in its order")
{
    Table t;
    CHECK(std::wstring(Spite::GetName()) == L"Spite and Malice");
    CHECK(Spite::GetIndex() == 16);
    CHECK(std::wstring(t->GetDisplayName()) == L"Spite and Malice");
    CHECK(t->GetRulesResourceId() == 11699);
    CHECK(t->GetPlayerCount() == 2);
    CHECK(t->MoveRecordLength() == 12);
    CHECK(t->MoveRecordSeatOffset() == 4);
    const std::map<UINT, std::wstring> texts{{11601, L"Spite"},   {11602, L"Spite and Malice"},
                                             {11603, kNotNow},   {11604, kNotOnPile},
                                             {11605, L"Empty"},  {11606, kEndTurn},
                                             {11607, kNotYet},   {11608, kNotFromRed},
                                             {11609, L"Top card: "}};
    for (const auto& text : texts)
        CHECK(std::wstring(t->App().GetResString(text.first)) == text.second);
    const std::wstring rules = ReadRcDataText(GetModuleHandleW(nullptr), 11699);
    CHECK(rules.find(L"<title>Spite and Malice</title>") != std::wstring::npos);
    for (const wchar_t* topic : {L"four jokers", L"26", L"center piles", L"ace to king", L"joker", L"downward or level",
                                 L"must be played", L"50 more", L"blocked"})
        CHECK_MESSAGE(rules.find(topic) != std::wstring::npos, Narrow(topic));

    // Jokers, then the black cards, then the red: ace, king down to two,
    // two of the first suit and two of the second at each rank.
    const Deck& deck = t->Stock();
    // The stored cards are the full pack in its fixed order, whatever has been dealt from the
    // stock. Records name cards by id, so a second game must give the same id at each place or two
    // programs would mean different cards.
    REQUIRE(deck.StoredCount() == 108);
    Table second;
    for (std::size_t i = 0; i < 108; ++i) {
        const Card& card = *deck.StoredCard(i);
        CAPTURE(i);
        CHECK(card.id == second->Stock().StoredCard(i)->id);
        if (i < 4) {
            CHECK(card.rank == 0);
            CHECK(card.suit == N);
            continue;
        }
        // After the four jokers each colour fills 52 places, four to a rank. Card 8 has j = 4 and
        // step 1, so its rank is 14 - 1 = 13, and as first of its four it is a king of clubs. Card
        // 62 has j = 6, again step 1, but stands third of its four: a king of hearts.
        const std::size_t j = (i - 4) % 52;
        const std::uint32_t step = static_cast<std::uint32_t>(j / 4);
        CHECK(card.rank == (step == 0 ? 1u : 14u - step));
        const bool first = j % 4 < 2;
        CHECK(card.suit == (i < 56 ? (first ? C : S) : (first ? D : H)));
    }
}

TEST_CASE("A deal: 26 red cards each with only the top up, five in each hand, 46 in the stock, the seat after the "
          "dealer first; both seats of one seed see one deal")
{
    // The deals are kept by the user's seat and then by seed, so that one comparison at the end
    // shows whether both seats are dealt the same cards for every seed tried.
    std::map<unsigned, std::string> deals[2];
    for (unsigned position : {0u, 1u}) {
        for (unsigned seed : {5u, 6u, 7u}) {
            CAPTURE(seed);
            Table t(position);
            // Flags left from a game before are not this one's.
            t->wantToPlay = true;
            t->wantBlock = true;
            t->StartOnlineGame(seed, true);
            CHECK(t->STATUS == kStatePlaying);
            CHECK(t->TURN == (t->DEALER + 1) % 2);
            // The pack of 108 less two red piles of 26 and two hands of five.
            CHECK(t->Stock().Count() == 46);
            std::string deal = std::to_string(t->DEALER) + ":";
            for (unsigned seat = 0; seat < 2; ++seat) {
                const Hand& red = *t->redPiles[seat];
                REQUIRE(red.Count() == 26);
                for (std::size_t i = 0; i < 26; ++i) {
                    CHECK(Red(*red.CardAt(i)));
                    CHECK(red.CardAt(i)->isUp == (i == 25));
                }
                CHECK(t->Seat(seat).Count() == 5);
                for (const HandEntry& entry : t->Seat(seat).Entries())
                    CHECK_FALSE(Red(*entry.card));
                // A hand goes in with its ids sorted, so the order in which the cards are held
                // makes no difference. The red piles, and the stock further down, go in as they
                // lie, because their order decides which cards come next.
                deal += OrderedIds(red) + "/" + SortedIds(t->Seat(seat)) + "/";
                CHECK(t->Seat(seat).score == 0);
            }
            for (const HandEntry& entry : t->Stock().Entries())
                CHECK_FALSE(Red(*entry.card));
            deal += OrderedIds(t->Stock());
            deals[position][seed] = deal;
            for (const auto& pile : t->centerPiles)
                CHECK(pile->Count() == 0);
            CHECK_FALSE(t->wantToPlay);
            CHECK_FALSE(t->wantBlock);
        }
    }
    CHECK(deals[0] == deals[1]);
}

TEST_CASE("The table's rows: the narrow ones in a main window of 600 pixels, the normal ones from 601")
{
    Table t;
    t->StartOnlineGame(3, true);
    // The window is resized and laid out anew, then three distances are measured. The discard row
    // is taken from the lower edge of the client area; measured from the top it would move with
    // the window's height.
    auto rows = [&](int height) {
        SetWindowPos(t.table.main.Get(), nullptr, 0, 0, 800, height, SWP_NOMOVE | SWP_NOZORDER);
        t->LayoutTable(0);
        RECT client{};
        GetClientRect(t.table.main.Get(), &client);
        const RECT centre = ChildRect(t->centerPiles[0]->GetWindow());
        const RECT other = ChildRect(t->redPiles[1]->GetWindow());
        const RECT discard = ChildRect(t->discardPiles[0][0]->GetWindow());
        // Top rows from the top, the user's rows from the bottom.
        return std::array<LONG, 3>{centre.top, other.top, client.bottom - discard.bottom};
    };
    const auto narrow = rows(600);
    const auto normal = rows(601);
    // Only differences between the two layouts are compared, so the card height drops out and the
    // test does not depend on the size of the card pictures. For the centre row this leaves 50 -
    // 25 = 25, for the discard row 50 - 33 = 17.
    CHECK(normal[0] - narrow[0] == 25);      // card height + 50, narrow + 25
    CHECK(normal[1] - narrow[1] == 40 - 22); // 40, narrow 22
    CHECK(normal[2] - narrow[2] == 17); // card height + 50, narrow + 33
    // A raised red top stands a quarter of the card width higher.
    Lay(*t, Basic());
    // The last entry of the pile is its top card, the one a click raises. Y grows downward, so the
    // raised card has the smaller value and the difference is positive.
    Hand& red = *t->redPiles[0];
    const int before = red.Entries().back().y;
    t->OnRedPileClicked();
    REQUIRE(t->selectedCard == red.TopCard());
    CHECK(before - red.Entries().back().y == red.CardWidth() / 4);
    // The eight centre piles stand in eight equal columns from the left.
    RECT client{};
    GetClientRect(t.table.main.Get(), &client);
    // Left edges of neighbouring piles are compared, so a margin common to all the columns cancels
    // out.
    const int column = (client.right - client.left) / 8;
    for (std::size_t i = 1; i < 8; ++i)
        CHECK(ChildRect(t->centerPiles[i]->GetWindow()).left - ChildRect(t->centerPiles[i - 1]->GetWindow()).left ==
              column);
}

// ---- Rules

TEST_CASE("The centre piles: an ace starts one, a two follows it, then the next rank or a joker")
{
    struct Case {
        std::size_t pile; // cards on the pile
        Face card;
        bool accepted;
    };
    // Each case is a pile of the given number of spades from the ace up, and one card to put on
    // it. Jokers are tried at 0, 1 and 5: they are refused until the real ace and two are down.
    // The 12 tells both ways, with the king accepted and a second queen refused.
    const Case cases[] = {
        {0, {1, C}, true},      {0, {JOKER, N}, false}, {0, {2, C}, false},   {1, {2, S}, true},
        {1, {JOKER, N}, false}, {1, {3, C}, false},     {5, {JOKER, N}, true}, {5, {6, C}, true},
        {5, {7, C}, false},     {11, {12, S}, true},    {12, {13, C}, true},  {12, {12, C}, false},
    };
    AutoAnswer answers;
    for (const Case& c : cases) {
        CAPTURE(c.pile);
        CAPTURE(c.card.rank);
        Table t(0, &answers);
        Layout l = Basic();
        l.hand[0].push_back(c.card);
        l.center[3] = Run(1, static_cast<std::uint32_t>(c.pile), S);
        Lay(*t, l);
        Card* card = Find(t->Seat(0), c.card.rank, c.card.suit);
        answers.Forget();
        answers.TopUp();
        t->OnCardClicked(card);
        // The first click selects the card and raises it. The click on the centre pile ends the
        // selection whether the card is accepted or not, unlike a refusal at a discard pile, which
        // keeps it.
        CHECK(card->raised);
        CHECK(t->selectType == SpitePileKind::kHand);
        t->OnCenterPileClicked(3);
        CHECK(t->selectedCard == nullptr);
        CHECK_FALSE(card->raised);
        if (!c.accepted) {
            // Refused at the click: nothing is queued.
            CHECK(answers.Texts() == std::vector<std::wstring>{kNotNow});
            CHECK(t->Seat(0).MoveCount() == 0);
            continue;
        }
        CHECK(answers.AskedDialogs().empty());
        // An accepted click just queues a record; the card moves at the next tick. The hand still
        // holds three cards afterwards, so no draw follows. The remainder in the count below
        // covers the king: 12 + 1 cards make a full pile, which is set aside and leaves 0.
        CHECK(t->Seat(0).MoveCount() == 1);
        t->Tick();
        CHECK(t->TURN == 0);
        CHECK(t->centerPiles[3]->Count() == (c.pile + 1) % 13);
        CHECK(t->faults.empty());
    }

    // doctest runs the test case again for each subcase, so the loop above is repeated before each
    // of them. The tables inside the subcases are new and owe nothing to it.
    SUBCASE("a joker on five stands for the six: the pile then takes a seven")
    {
        Table t(0, &answers);
        Layout l = Basic();
        l.hand[0] = {{JOKER, N}, {7, C}, {6, C}};
        l.center[0] = Run(1, 5, S);
        Lay(*t, l);
        wchar_t tip[kTooltipBufferChars];
        t->OnCardClicked(Find(t->Seat(0), 0, N));
        t->OnCenterPileClicked(0);
        t->Tick();
        // The rank the pile has reached, which the joker on top stands for.
        t->GetCenterPileText(t->centerPiles[0].get(), tip);
        CHECK(std::wstring(tip) == L"Top card: Six");
        t->OnCardClicked(Find(t->Seat(0), 7, C));
        t->OnCenterPileClicked(0);
        t->Tick();
        CHECK(t->centerPiles[0]->Count() == 7);
        // The second argument is the number of cards on the pile, not an index. With seven down
        // the next rank is eight, so the six that the joker replaced can no longer go there.
        CHECK_FALSE(Spite::CanPlayOnCenter(*Find(t->Seat(0), 6, C), 7));
        t->GetCenterPileText(t->centerPiles[0].get(), tip);
        CHECK(std::wstring(tip) == L"Top card: Seven");
        t->GetCenterPileText(t->centerPiles[1].get(), tip);
        CHECK(std::wstring(tip) == L"Empty");
    }
    SUBCASE("a click on a centre pile with nothing selected queues nothing")
    {
        Table t(0, &answers);
        Lay(*t, Basic());
        t->OnCenterPileClicked(0);
        CHECK(t->Seat(0).MoveCount() == 0);
    }
}

TEST_CASE("The discard piles run downward or level; jokers stand for the ranks they cover")
{
    struct Case {
        const char* name;
        Faces pile;
        Face card;
        bool allowed;
    };
    // Counting down from the last real card, a pile takes its rank and every lower one as far as
    // the jokers on it plus one. A six under one joker takes 6 to 6 - 1 - 1 = 4; under two jokers
    // it reaches down to 3. A pile without a real card sets no limit.
    const Case cases[] = {
        {"empty takes any", {}, {12, C}, true},
        {"a joker on any", {{3, C}}, {JOKER, N}, true},
        {"6 takes 6", {{6, C}}, {6, S}, true},
        {"6 takes 5", {{6, C}}, {5, S}, true},
        {"6 not 7", {{6, C}}, {7, S}, false},
        {"6 not 4", {{6, C}}, {4, S}, false},
        {"joker on 6 takes 6", {{6, C}, {JOKER, N}}, {6, S}, true},
        {"joker on 6 takes 5", {{6, C}, {JOKER, N}}, {5, S}, true},
        {"joker on 6 takes 4", {{6, C}, {JOKER, N}}, {4, S}, true},
        {"joker on 6 not 3", {{6, C}, {JOKER, N}}, {3, S}, false},
        {"joker on 6 not 7", {{6, C}, {JOKER, N}}, {7, S}, false},
        {"two jokers on 6 take 3", {{6, C}, {JOKER, N}, {JOKER, N}}, {3, S}, true},
        {"only jokers take any", {{JOKER, N}, {JOKER, N}}, {13, S}, true},
    };
    Table t;
    for (const Case& c : cases) {
        INFO(c.name);
        Layout l = Basic();
        l.discards[0][2] = c.pile;
        l.hand[0] = {c.card};
        // The hand is replaced by the one card under test, which is why it can be fetched by
        // position. The rule is asked directly for pile 2, without clicks, so the order in which
        // the game checks other rules plays no part.
        Lay(*t, l);
        const Card& card = *t->Seat(0).CardAt(0);
        CHECK(t->CanDiscardOnPile(0, card, 2) == c.allowed);
    }
}

TEST_CASE("Aces and twos must be played first; the red pile is never discarded; the right button ends a turn "
          "only when no card can be discarded")
{
    struct Case {
        const char* name;
        std::function<void(Layout&)> lay;
        bool selectRed;
        std::vector<std::wstring> discardSays; // after a click on discard pile 0
    };
    // A two has to be played only while some centre pile holds exactly one card, so those cases
    // lay an ace in the centre as well. The duty is the same for a two in the hand, on the red
    // pile or on a discard pile.
    const Case cases[] = {
        {"an ace on the red pile", [](Layout& l) { l.red[0] = {{1, D}}; }, false, {kNotYet}},
        {"an ace in the hand", [](Layout& l) { l.hand[0].push_back({1, C}); }, false, {kNotYet}},
        {"a red two with a pile of one",
         [](Layout& l) {
             l.red[0] = {{2, H}};
             l.center[5] = {{1, S}};
         },
         false,
         {kNotYet}},
        {"a two in the hand with a pile of one",
         [](Layout& l) {
             l.hand[0].push_back({2, C});
             l.center[5] = {{1, S}};
         },
         false,
         {kNotYet}},
        {"a two on a discard pile with a pile of one",
         [](Layout& l) {
             l.discards[0][3] = {{2, S}};
             l.center[5] = {{1, S}};
         },
         false,
         {kNotYet}},
        {"the red top selected, an ace to play first",
         [](Layout& l) {
             l.hand[0].push_back({1, C});
         },
         true,
         {kNotYet}},
        {"the red top selected", [](Layout&) {}, true, {kNotFromRed}},
        {"not allowed on the pile", [](Layout& l) { l.discards[0][0] = {{4, S}}; }, false, {kNotOnPile}},
    };
    AutoAnswer answers;
    for (const Case& c : cases) {
        INFO(c.name);
        Table t(0, &answers);
        Layout l = Basic();
        c.lay(l);
        Lay(*t, l);
        answers.Forget();
        answers.TopUp();
        // With the red top selected the outcome shows the order of the checks: if an ace is
        // waiting, the user is told that the turn may not end yet, and only without one that red
        // cards are not discarded.
        if (c.selectRed)
            t->OnRedPileClicked();
        else
            t->OnCardClicked(Find(t->Seat(0), 9, C));
        const Card* selected = t->selectedCard;
        REQUIRE(selected);
        t->OnDiscardPileClicked(0, 0);
        CHECK(answers.Texts() == c.discardSays);
        CHECK(t->Seat(0).MoveCount() == 0);
        // A message keeps the selection.
        CHECK(t->selectedCard == selected);
        CHECK(selected->raised);
    }

    SUBCASE("the right button: silent while an ace or two waits or a card could go, else asked")
    {
        struct Right {
            const char* name;
            std::function<void(Layout&)> lay;
            bool asks;
        };
        // Four piles of kings take none of the hand's nines and tens.
        auto blocked = [](Layout& l) {
            for (std::size_t k = 0; k < 4; ++k)
                l.discards[0][k] = {{13, k % 2 ? C : S}};
            l.hand[0] = {{9, C}, {9, S}, {10, C}};
        };
        const Right rights[] = {
            {"a card can be discarded", [](Layout&) {}, false},
            {"blocked, an ace in hand",
             [&](Layout& l) {
                 blocked(l);
                 l.hand[0].push_back({1, C});
             },
             false},
            {"blocked, a two in hand and a pile of one",
             [&](Layout& l) {
                 blocked(l);
                 l.hand[0].push_back({2, C});
                 l.center[0] = {{1, S}};
             },
             false},
            {"blocked", blocked, true},
        };
        for (const Right& r : rights) {
            INFO(r.name);
            Table t(0, &answers);
            Layout l = Basic();
            r.lay(l);
            Lay(*t, l);
            answers.Forget();
            answers.TopUp();
            // Four situations, one question: the game asks only if no hand card fits a discard
            // pile and no ace or two is waiting. In the other cases the click must leave neither a
            // message nor a record.
            t->OnRightClick();
            if (!r.asks) {
                CHECK(answers.AskedDialogs().empty());
                CHECK(t->Seat(0).MoveCount() == 0);
                continue;
            }
            CHECK(answers.Texts() == std::vector<std::wstring>{kEndTurn});
            REQUIRE(t->Seat(0).MoveCount() == 1);
            // Ending a turn without a discard is sent as a discard record with card id 0 and
            // source kind 0, so one target kind covers both ways in which a turn ends.
            const SpiteMoveRecord record = Record(t->Seat(0).FrontMove());
            CHECK(record.cardId == 0);
            CHECK(record.sourceKind == 0);
            CHECK(record.targetKind == SpitePileKind::kDiscard);
            t->Tick();
            CHECK(t->TURN == 1);
            CHECK_FALSE(t->isBlocked); // three cards, and a stock to draw from
        }
    }
    SUBCASE("a discard of a hand card ends the turn; the next seat draws up to five")
    {
        // The computer starts with two cards and must hold five once the tick has passed the turn
        // on, so the draw belongs to the start of the next seat's turn. The user is not refilled
        // after the discard and stays at two.
        Table t(0, &answers);
        Lay(*t, Basic());
        t->OnCardClicked(Find(t->Seat(0), 10, C));
        t->OnDiscardPileClicked(0, 1);
        CHECK(t->selectedCard == nullptr);
        REQUIRE(t->Seat(0).MoveCount() == 1);
        t->wantToPlay = true; // left from an earlier turn: the new turn decides again
        t->Tick();
        CHECK(t->discardPiles[0][1]->Count() == 1);
        CHECK(t->Seat(0).Count() == 2);
        CHECK(t->TURN == 1);
        CHECK(t->Seat(1).Count() == 5);
        CHECK_FALSE(t->wantBlock);
    }
    SUBCASE("selection: a click again lowers it; a discard-pile top is selected and played from there")
    {
        Table t(0, &answers);
        Layout l = Basic();
        l.discards[0][2] = {{9, D == 0 ? C : S}, {8, S}};
        l.center[1] = Run(1, 7, C);
        Lay(*t, l);
        Card* nine = Find(t->Seat(0), 9, C);
        t->OnCardClicked(nine);
        t->OnCardClicked(nine);
        CHECK(t->selectedCard == nullptr);
        CHECK_FALSE(nine->raised);
        // With no card selected, a click on an own discard pile selects its top; with one
        // selected, the same click tries to discard it there. The pile's number is kept in
        // selectIndex, since the record has to name the pile the card comes from.
        t->OnDiscardPileClicked(0, 2);
        REQUIRE(t->selectedCard == t->discardPiles[0][2]->TopCard());
        CHECK(t->selectType == SpitePileKind::kDiscard);
        CHECK(t->selectIndex == 2);
        // The pile has been built to seven, so the eight from the discard pile fits and the nine
        // below it becomes that pile's top.
        t->OnCenterPileClicked(1);
        t->Tick();
        CHECK(t->centerPiles[1]->Count() == 8);
        CHECK(t->discardPiles[0][2]->Count() == 1);
    }
}

TEST_CASE("Clicks act only in the user's turn while a game is played")
{
    AutoAnswer answers;
    Table t(0, &answers);
    Layout l = Basic();
    l.turn = 1;
    Lay(*t, l);
    answers.Forget();
    answers.TopUp();
    t->OnCardClicked(Find(t->Seat(0), 9, C));
    CHECK(answers.Texts() == std::vector<std::wstring>{L"It is Alfred's turn to play"});
    CHECK(t->selectedCard == nullptr);

    // One record at a time: while the user's discard waits for the tick,
    // his clicks do nothing.
    l.turn = 0;
    Lay(*t, l);
    t->OnCardClicked(Find(t->Seat(0), 9, C));
    t->OnDiscardPileClicked(0, 0);
    // The discard has left the selection but not yet the hand. A second click before the tick
    // could otherwise queue another record, made from a table that the first one is about to
    // change.
    REQUIRE(t->Seat(0).MoveCount() == 1);
    t->OnCardClicked(Find(t->Seat(0), 10, C));
    t->OnRedPileClicked();
    t->OnDiscardPileClicked(0, 0);
    CHECK(t->selectedCard == nullptr);
    CHECK(t->Seat(0).MoveCount() == 1);
    t->Tick();
    CHECK(t->TURN == 1);

    // After the game's end nothing is selected or sent any more.
    l.turn = 0;
    Lay(*t, l);
    // The status is set by hand while it is still the user's turn, so the turn alone would let
    // these clicks through and the status has to stop them. The two pile clicks enter by the
    // static callbacks, so that path is covered as well.
    t->STATUS = kStateGameOver;
    answers.Forget();
    answers.TopUp();
    t->OnCardClicked(Find(t->Seat(0), 9, C));
    t->OnRedPileClicked();
    Spite::DiscardPileClickCallback(&*t, t->discardPiles[0][0].get(), nullptr);
    Spite::CenterPileClickCallback(&*t, t->centerPiles[0].get(), nullptr);
    t->OnRightClick();
    CHECK(answers.AskedDialogs().empty());
    CHECK(t->selectedCard == nullptr);
    CHECK(t->Seat(0).MoveCount() == 0);
}

// ---- Drawing, emptying the hand, completing a pile

TEST_CASE("Drawing up to five: from the stock, then the completed piles reshuffled, else fewer")
{
    struct Case {
        const char* name;
        std::size_t stock;   // cards left in the stock
        bool recycle;        // a completed pile waits
        std::size_t expect;  // the seat's hand after its draw
        std::size_t stockAfter;
    };
    // The seat holds three cards. In the first case 40 - 2 leaves 38. In the second the single
    // stock card makes four, the 13 recycled cards become the stock and one more is drawn, leaving
    // 12. In the third there is nothing to reshuffle and the hand stays at four.
    const Case cases[] = {
        {"three cards draw two", 40, false, 5, 38},
        {"the stock runs out in the draw: the recycle pile comes in", 1, true, 5, 12},
        {"nothing to draw: fewer than five", 1, false, 4, 0},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Table t;
        Layout l = Basic();
        l.turn = 1;
        l.hand[1] = {{11, C}, {11, S}, {12, C}};
        Lay(*t, l);
        // The stock's surplus goes onto the user's discard piles, out of the way.
        std::size_t k = 0;
        // The surplus is dealt straight onto the discard piles without regard to their rule, which
        // nobody checks here. It must stay on the table, because the completed pile is put
        // together from these cards.
        while (t->Stock().Count() > c.stock) {
            Card* card = t->Stock().RemoveCard(nullptr);
            t->discardPiles[0][k++ % 4]->AddCard(card);
        }
        if (c.recycle) {
            // A completed pile of the centre, moved aside whole.
            Card* moved[13];
            // Any black card of the rank will do. The search stops at the first pile that has one;
            // if none has, card ends as null and the test stops instead of adding a null card.
            for (std::uint32_t rank = 1; rank <= 13; ++rank) {
                Card* card = nullptr;
                for (auto& pile : t->discardPiles[0]) {
                    if ((card = pile->FindCard(C, rank)) || (card = pile->FindCard(S, rank))) {
                        pile->RemoveCard(card);
                        break;
                    }
                }
                REQUIRE(card);
                moved[rank - 1] = card;
            }
            // The cards go aside from ace to king, the order in which a finished centre pile is
            // moved.
            for (Card* card : moved)
                t->recyclePile->AddCard(card);
        }
        const std::size_t recycled = t->recyclePile->Count();
        t->FillHand(1);
        CHECK(t->Seat(1).Count() == c.expect);
        CHECK(t->Stock().Count() == c.stockAfter);
        CHECK(t->recyclePile->Count() == (c.recycle ? 0u : recycled));
    }
}

TEST_CASE("Playing the fifth hand card draws five more in the turn; the thirteenth card of a pile sets it aside")
{
    AutoAnswer answers;
    Table t(0, &answers);
    Layout l = Basic();
    // One card in the hand stands for the last of five. Playing it empties the hand, so five new
    // cards come within the same turn: the turn stays with the user and the stock falls by exactly
    // five.
    l.hand[0] = {{12, C}};
    l.center[2] = Run(1, 11, S);
    Lay(*t, l);
    const std::size_t stock = t->Stock().Count();
    t->OnCardClicked(Find(t->Seat(0), 12, C));
    t->OnCenterPileClicked(2);
    t->Tick();
    CHECK(t->TURN == 0);
    CHECK(t->Seat(0).Count() == 5);
    CHECK(t->Stock().Count() == stock - 5);
    CHECK(t->centerPiles[2]->Count() == 12);

    // The king completes it: its 13 cards wait in the recycle pile, in order.
    Card* king = t->Stock().FindCard(C, 13);
    if (!king)
        king = t->Stock().FindCard(S, 13);
    REQUIRE(king);
    t->Stock().RemoveCard(king);
    Card* swapped = t->Seat(0).CardAt(0);
    t->Seat(0).RemoveCard(swapped);
    t->Stock().AddCard(swapped);
    t->Seat(0).AddCard(king);
    t->OnCardClicked(king);
    t->OnCenterPileClicked(2);
    t->Tick();
    CHECK(t->centerPiles[2]->Count() == 0);
    REQUIRE(t->recyclePile->Count() == 13);
    for (std::size_t i = 0; i < 13; ++i)
        CHECK(t->recyclePile->CardAt(i)->rank == i + 1);
    CHECK(t->faults.empty());
}

// ---- Scoring and the end

TEST_CASE("Each red card scores its rank; the last one adds 50 and the ranks left opposite, and ends the game")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    Table t(0, &answers);
    Layout l = Basic();
    l.red[0] = {{8, H}, {7, D}};
    // Both piles hold just the named cards, so every rank is known: 7 and then 8 for the user, 13
    // and 12 left opposite. The other 48 red cards lie aside and are already counted in the score
    // taken as the starting point.
    l.redCount[0] = 2;
    l.red[1] = {{13, D}, {12, H}};
    l.redCount[1] = 2;
    l.center[0] = Run(1, 6, C);
    Lay(*t, l);
    const std::int32_t before = t->Seat(0).score;
    t->OnRedPileClicked();
    t->OnCenterPileClicked(0);
    t->Tick();
    CHECK(t->Seat(0).score == before + 7);
    CHECK(t->redPiles[0]->TopCard()->isUp);
    CHECK(t->STATUS == kStatePlaying);
    t->OnRedPileClicked();
    t->OnCenterPileClicked(0);
    t->Tick();
    // The first card brought 7. The last brings its own 8, the 50, and the 25 still lying in the
    // other red pile.
    CHECK(t->Seat(0).score == before + 7 + 8 + 50 + 13 + 12);
    CHECK(t->STATUS == kStateGameOver);
    // The game ends in two steps. The tick that plays the last card sets the scores and the game
    // over status; the next one shows the closing messages and makes the status finished. Answers
    // have to be ready before that second tick.
    answers.TopUp();
    t->Tick();
    CHECK(t->STATUS == kStateFinished);
    CHECK(t->gamesEnded == 1);
    CHECK(FileExists((t.folder.Path() + L"Spite and Malice.hof").c_str()));
}

TEST_CASE("The blocked game: the computer ends holding five, the user confirms holding five, the game is over")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    // Neither seat can do anything but pass. The user's cards are nine to jack against kings, the
    // computer's six to eight against queens, each too low by two or more. The centre pile waits
    // for a three, which is neither in a hand nor on top of a red or discard pile.
    auto lay = [](TestSpite& g) {
        Layout l;
        l.turn = 1;
        for (unsigned seat = 0; seat < 2; ++seat) {
            for (std::size_t k = 0; k < 4; ++k)
                l.discards[seat][k] = {{13u - seat, k % 2 ? C : S}};
        }
        l.hand[0] = {{9, C}, {9, S}, {10, C}, {10, S}, {11, C}};
        l.hand[1] = {{8, C}, {8, S}, {7, C}, {7, S}, {6, C}};
        l.red[0] = {{5, D}};
        l.red[1] = {{4, D}};
        l.center[0] = Run(1, 2, S);
        Lay(g, l);
        // These scores match no red cards played; they are set over those from the layout so that
        // the end can be seen to leave them alone. Rules() is not run on this table, where they
        // would not add up.
        g.Seat(0).score = 30;
        g.Seat(1).score = 12;
    };
    Table t(0, &answers);
    lay(*t);
    t->ComputerPlay(1);
    REQUIRE(t->Seat(1).MoveCount() == 1);
    CHECK(Record(t->Seat(1).FrontMove()).cardId == 0);
    t->Tick();
    // A full hand cannot draw, so a pass with five cards marks the table as blocked. It takes a
    // second pass, by the seat opposite, to end the game; if one were enough, the user would never
    // get the chance to play on.
    CHECK(t->isBlocked);
    CHECK(t->TURN == 0);
    CHECK(t->STATUS == kStatePlaying); // the computer's own end only marks it
    answers.Forget();
    answers.TopUp();
    t->OnRightClick();
    t->Tick();
    CHECK(t->STATUS == kStateGameOver);
    // A blocked game adds neither the 50 nor the ranks left in the red piles.
    CHECK(t->Scores() == std::array<std::int32_t, 2>{30, 12});
    answers.TopUp();
    t->Tick();
    const auto texts = answers.Texts();
    REQUIRE(texts.size() >= 2);
    CHECK(texts[0] == kEndTurn);
    CHECK(texts[1] == kFinished);
    CHECK(t->STATUS == kStateFinished);

    SUBCASE("with an empty stock the computer's end holding four blocks only when no completed pile waits")
    {
        for (bool waiting : {true, false}) {
            CAPTURE(waiting);
            Table u(0, &answers);
            lay(*u);
            // The computer's fifth card and the stock out of the way, under
            // the user's kings; some of them as a completed pile aside.
            u->discardPiles[0][0]->AddCard(u->Seat(1).RemoveCard(u->Seat(1).CardAt(4)));
            // The stock is emptied in both rounds. In the first its first 13 cards go to the
            // recycle pile, where their ranks do not matter, only that something can be
            // reshuffled; in the second they join the rest on the discard pile.
            for (std::size_t i = 0; u->Stock().Count() > 0; ++i) {
                Card* card = u->Stock().RemoveCard(nullptr);
                if (waiting && i < 13)
                    u->recyclePile->AddCard(card);
                else
                    u->discardPiles[0][0]->AddCard(card);
            }
            REQUIRE(u->Seat(1).Count() == 4);
            u->isBlocked = false;
            u->ComputerPlay(1);
            u->Tick();
            CHECK(u->TURN == 0);
            // With four cards the seat could still draw one if any card were to be had. A waiting
            // pile provides it, so the pass does not block; with stock and recycle pile both empty
            // nothing can change, and it does.
            CHECK(u->isBlocked == !waiting);
        }
    }
}

// ---- Records and their intake

TEST_CASE("Online: the user's records go out whole; received ones are taken only whole, for their person, and "
          "judged")
{
    FakeConnection link;
    AutoAnswer answers;
    Table t(0, &answers);
    // Each case starts from a reset game with a new connection, because a refused record leaves
    // the table idle. Seat 1 is a person, so its moves can come only over the link. The layout
    // follows the online start and replaces its deal.
    auto restart = [&](unsigned turn) {
        t->ResetGame();
        t->SetConnection(nullptr);
        t->SetConnection(&link);
        t->SetPlayer(1, L"Gustav", false);
        t->StartOnlineGame(18, true);
        Layout l = Basic();
        l.turn = turn;
        // The cards serve the cases below: an ace to play and a five that fits no empty pile, a
        // red top with cards under it, and a six on discard pile 0 that the jack may not cover.
        l.hand[1] = {{11, C}, {1, S}, {5, C}};
        l.red[1] = {{3, H}};
        l.discards[1][0] = {{6, S}};
        Lay(*t, l);
        answers.Forget();
        answers.TopUp();
    };
    // Other kinds of frame may have been sent as well, so only moves are collected, and the
    // callers compare the count before and after an action.
    auto moves = [&] {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& frame : link.Sent()) {
            if (frame.header.type == kMsgMove)
                out.push_back(frame.payload);
        }
        return out;
    };

    SUBCASE("the user's records: 12 bytes, the seat as a u32 at offset 4")
    {
        restart(0);
        // The send buffer is filled with a pattern first. A byte of the record that the program
        // failed to write would keep the pattern and break the comparison of the whole payload
        // below.
        std::memset(link.SendBuffer(), 0xAA, kFrameBufferSize);
        const std::size_t before = moves().size();
        Card* nine = Find(t->Seat(0), 9, C);
        t->OnCardClicked(nine);
        t->OnDiscardPileClicked(0, 3);
        const auto sent = moves();
        REQUIRE(sent.size() == before + 1);
        CHECK(sent.back() == Payload(nine->id, 0, 1, 0, 4, 3));
        // A refused centre play is never queued nor sent.
        t->Tick();
        // The discard has passed the turn on; it is handed back by assignment so that a second
        // action can be tried. The ten does not fit an empty centre pile and is refused at the
        // click, before a record exists.
        t->TURN = 0;
        t->OnCardClicked(Find(t->Seat(0), 10, C));
        t->OnCenterPileClicked(0);
        CHECK(moves().size() == before + 1);
        CHECK(t->Seat(0).MoveCount() == 0);
    }
    SUBCASE("the intake")
    {
        struct Case {
            const char* name;
            std::size_t length;
            std::uint32_t seat;
            bool queued;
        };
        // Length and seat are tested apart. Seat 257 is 0x101: read as a single byte it would pass
        // for seat 1, so the case shows that all four bytes count. The user's own seat is refused
        // because the link may move only the other person's cards.
        const Case cases[] = {
            {"12 bytes for the person's seat", 12, 1, true}, {"11 bytes", 11, 1, false},
            {"16 bytes", 16, 1, false},                      {"seat 2", 12, 2, false},
            {"seat 257", 12, 257, false},                    {"the user's own seat", 12, 0, false},
        };
        for (const Case& c : cases) {
            INFO(c.name);
            restart(1);
            std::vector<std::uint8_t> payload = Payload(Find(t->Seat(1), 1, S)->id, c.seat, 1, 0, 3, 0);
            // The record is cut to 11 bytes or padded with zeros to 16; the first bytes stay
            // right, so the length alone decides.
            payload.resize(c.length, 0);
            t->HandleOnlineMessage(kMsgMove, payload.data(), payload.size());
            CHECK(t->Seat(0).MoveCount() == 0);
            CHECK(t->Seat(1).MoveCount() == (c.queued ? 1u : 0u));
        }
    }
    SUBCASE("a received record the rules refuse puts the table out of step; one they take is played")
    {
        struct Case {
            const char* name;
            std::function<std::vector<std::uint8_t>(TestSpite&)> record;
            bool refused;
        };
        auto id = [](TestSpite& g, BaseHand& hand, std::uint32_t rank, std::uint32_t suit) {
            (void)g;
            return Find(hand, rank, suit)->id;
        };
        // All these records have the right length and seat, so the intake queues them, and the
        // rules judge them when they are applied. Payload() takes the source kind and index and
        // then the target kind and index: 2, 0, 4, 1 is the red pile's card to discard pile 1.
        const Case cases[] = {
            {"a discard from the red pile",
             [&](TestSpite& g) { return Payload(g.redPiles[1]->TopCard()->id, 1, 2, 0, 4, 1); }, true},
            {"a discard of a discard pile's card",
             [&](TestSpite& g) { return Payload(id(g, *g.discardPiles[1][0], 6, S), 1, 4, 0, 4, 1); }, true},
            {"a discard onto a forbidden pile",
             [&](TestSpite& g) { return Payload(id(g, g.Seat(1), 11, C), 1, 1, 0, 4, 0); }, true},
            {"a discard of a card not held",
             [&](TestSpite& g) { return Payload(id(g, g.Seat(0), 9, C), 1, 1, 0, 4, 1); }, true},
            {"an end of turn with an ace to play", [&](TestSpite&) { return Payload(0, 1, 0, 0, 4, 0); }, true},
            {"a centre play of a card that does not fit",
             [&](TestSpite& g) { return Payload(id(g, g.Seat(1), 5, C), 1, 1, 0, 3, 0); }, true},
            {"a red card from under the top",
             [&](TestSpite& g) { return Payload(g.redPiles[1]->CardAt(0)->id, 1, 2, 0, 3, 0); }, true},
            {"an unknown target", [&](TestSpite& g) { return Payload(id(g, g.Seat(1), 1, S), 1, 1, 0, 5, 0); },
             true},
            {"the ace to an empty pile",
             [&](TestSpite& g) { return Payload(id(g, g.Seat(1), 1, S), 1, 1, 0, 3, 4); }, false},
        };
        for (const Case& c : cases) {
            INFO(c.name);
            restart(1);
            const std::vector<std::uint8_t> payload = c.record(*t);
            t->HandleOnlineMessage(kMsgMove, payload.data(), payload.size());
            REQUIRE(t->Seat(1).MoveCount() == 1);
            answers.TopUp();
            Ticks(*t, 2);
            if (c.refused) {
                // A legal program would not have sent such a record, so the two tables must
                // differ. The game therefore tells the user and resets itself instead of dropping
                // the record and playing on.
                CHECK(answers.Texts() == std::vector<std::wstring>{kOutOfStep});
                CHECK(t->STATUS == kStateIdle);
            } else {
                CHECK(answers.AskedDialogs().empty());
                CHECK(t->centerPiles[4]->Count() == 1);
                CHECK(t->TURN == 1);
            }
            // The reset after a refusal changes the places of the cards, which ApplyQueuedPlay()
            // can note as moved by a refused record. That is expected here and must not be carried
            // into the next case.
            t->faults.clear();
        }
    }
    SUBCASE("a record made here that the rules refuse is dropped, and the turn goes on")
    {
        restart(0);
        // A refused record of this program's own seat says nothing about the other table, so it is
        // removed without a message and the turn stays where it was. Both records are gone after
        // two ticks, which is why the queue is empty and the count is 2.
        t->SubmitMove(0, t->redPiles[0]->TopCard(), 2, 0, 4, 1, false);
        t->SubmitMove(0, nullptr, 0, 0, 4, 0, false); // a card could still be discarded
        answers.TopUp();
        Ticks(*t, 2);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        CHECK(t->Seat(0).MoveCount() == 0);
        CHECK(t->refused == 2);
        CHECK(t->redPiles[0]->Count() == 26);
    }
    t->SetConnection(nullptr);
}

// ---- The computer player

TEST_CASE("The computer: aces and twos first, the turn's decision, ordered plays and the scored discard")
{
    AutoAnswer answers;
    struct Case {
        const char* name;
        std::function<void(Layout&)> lay;
        bool wantToPlay;
        // The first record: target kind, source kind, the card's rank and suit.
        std::uint8_t target;
        std::uint8_t source;
        Face card;
        std::uint8_t targetIndex;
    };
    // Each case looks at the first record alone. Aces and twos come before everything else, and
    // without either flag the computer goes straight to its discard even if a card would fit, as
    // with the three. With the wish to play set, it takes the red top first, then exact cards,
    // then jokers.
    const Case cases[] = {
        {"the red top two before the hand's",
         [](Layout& l) {
             l.red[1] = {{2, H}};
             l.hand[1] = {{2, C}, {9, C}};
             l.center[3] = {{1, S}};
         },
         false, 3, 2, {2, H}, 3},
        {"a hand ace to the first empty pile",
         [](Layout& l) {
             l.hand[1] = {{9, C}, {1, C}};
             l.center[0] = {{1, S}, {2, S}};
         },
         false, 3, 1, {1, C}, 1},
        {"a two from a discard pile",
         [](Layout& l) {
             l.discards[1][2] = {{2, S}};
             l.center[6] = {{1, S}};
         },
         false, 3, 4, {2, S}, 6},
        {"a playable three with neither flag: the discard",
         [](Layout& l) {
             l.hand[1] = {{3, C}, {9, C}};
             l.center[0] = Run(1, 2, S);
         },
         false, 4, 1, {9, C}, 0},
        {"wanting to play: the red top first",
         [](Layout& l) {
             l.red[1] = {{3, H}};
             l.hand[1] = {{3, C}};
             l.center[0] = Run(1, 2, S);
         },
         true, 3, 2, {3, H}, 0},
        {"a joker only after every exact card",
         [](Layout& l) {
             l.hand[1] = {{JOKER, N}, {4, C}};
             l.discards[1][0] = {{5, S}};
             l.center[0] = Run(1, 2, S);
             // The joker would fit on both piles and the four on neither, which wait for a three
             // and a five. The five from the discard pile is chosen although it lies outside the
             // hand, so a joker is kept back while any exact card can go.
             l.center[1] = Run(1, 4, C);
         },
         true, 3, 4, {5, S}, 1},
        {"the 7 on the 8 scores 47, over the empty pile's 33 and the joker's 2",
         [](Layout& l) {
             l.hand[1] = {{7, C}, {JOKER, N}};
             l.discards[1][0] = {{8, S}};
         },
         false, 4, 1, {7, C}, 0},
        {"equal scores: the earlier card, the lower pile",
         [](Layout& l) {
             l.hand[1] = {{6, C}, {6, S}};
             l.discards[1][1] = {{7, S}};
             // Both sixes fit on both sevens equally well. The first card tried on the first pile
             // stays the choice, so two runs over the same table give the same record.
             l.discards[1][3] = {{7, C}};
         },
         false, 4, 1, {6, C}, 1},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Table t(0, &answers);
        Layout l = Basic();
        l.turn = 1;
        l.hand[1] = {};
        c.lay(l);
        // A case that leaves the hand empty gets a nine, which fits no centre pile here and so
        // does not disturb the move looked for.
        if (l.hand[1].empty())
            l.hand[1] = {{9, C}};
        Lay(*t, l);
        // The layout clears the flag and passes no turn, so no decision has been made; the case
        // sets the outcome itself and keeps chance out of the result.
        t->wantToPlay = c.wantToPlay;
        t->ComputerPlay(1);
        REQUIRE(t->Seat(1).MoveCount() == 1);
        const SpiteMoveRecord record = Record(t->Seat(1).FrontMove());
        CHECK(int(record.targetKind) == c.target);
        CHECK(int(record.sourceKind) == c.source);
        CHECK(int(record.targetIndex) == c.targetIndex);
        const Card* card = nullptr;
        // The record carries an id, and each face has two copies with ids of their own. The card
        // is looked up in the full pack and compared by rank and suit, so either copy is accepted.
        for (std::size_t i = 0; i < 108; ++i) {
            if (t->Stock().StoredCard(i)->id == record.cardId)
                card = t->Stock().StoredCard(i);
        }
        REQUIRE(card);
        CHECK(card->rank == c.card.rank);
        CHECK(card->suit == c.card.suit);
    }

    SUBCASE("no discard possible: the end of turn without one")
    {
        Table t(0, &answers);
        Layout l = Basic();
        l.turn = 1;
        l.hand[1] = {{9, C}};
        for (std::size_t k = 0; k < 4; ++k)
            l.discards[1][k] = {{13, k % 2 ? C : S}};
        Lay(*t, l);
        t->ComputerPlay(1);
        REQUIRE(t->Seat(1).MoveCount() == 1);
        const SpiteMoveRecord record = Record(t->Seat(1).FrontMove());
        // A nine goes on none of the four kings, so the computer passes with the same empty record
        // that the user's right button makes.
        CHECK(record.cardId == 0);
        CHECK(record.targetKind == SpitePileKind::kDiscard);
    }
}

TEST_CASE("The turn's decision: four occupied discard piles always play, none never unless the red top fits; a "
          "draw only for one to three")
{
    // The numbers drawn since the seed: the next one is looked up in the
    // sequence of a generator seeded alike.
    auto drawsSince = [](LwRandom& used, std::uint32_t seed) {
        // This takes one more number from the generator under test. After a single draw it is the
        // second of the sequence, which the reference reaches at k = 1, so the result is 1. The
        // call itself moves the generator on, so it can be used once per seeding. -1 means no
        // match among 64 numbers.
        const std::uint32_t next = used.Next(0);
        LwRandom reference;
        reference.Seed(seed);
        for (int k = 0; k < 64; ++k) {
            if (reference.Next(0) == next)
                return k;
        }
        return -1;
    };
    struct Case {
        std::size_t occupied;
        bool redFits; // the red top fits after the look-ahead's plays
        int draws;
        int expect; // 1 true, 0 false, -1 either
    };
    // No draw is allowed where the answer is certain: four piles or a fitting red top give true,
    // no pile gives false. One to three piles cost exactly one draw, whose outcome is left open.
    // The count matters because an extra draw would shift every later choice of a seeded game.
    const Case cases[] = {
        {0, false, 0, 0}, {0, true, 0, 1}, {1, false, 1, -1}, {2, false, 1, -1},
        {3, false, 1, -1}, {4, false, 0, 1}, {3, true, 0, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.occupied);
        CAPTURE(c.redFits);
        Table t;
        Layout l = Basic();
        l.turn = 1;
        l.hand[1] = {{3, C}, {11, S}};
        // The hand's three goes on the two; then the red four fits.
        l.red[1] = {{c.redFits ? 4u : 9u, D}};
        l.center[0] = Run(1, 2, S);
        for (std::size_t k = 0; k < c.occupied; ++k)
            l.discards[1][k] = {{13, k % 2 ? C : S}};
        Lay(*t, l);
        // Seeded after the table is laid, so that the decision is the only thing that can have
        // used the generator.
        t->SeedRandom(77);
        const bool result = t->DecideWantToPlay(1);
        CHECK(drawsSince(t->random, 77) == c.draws);
        if (c.expect >= 0)
            CHECK(result == (c.expect == 1));
    }

    SUBCASE("the look-ahead that can cover the user's red top sets wantBlock")
    {
        Table t;
        Layout l = Basic();
        l.turn = 1;
        // The user's red three and the computer's black one both fit the pile of two. If the
        // computer plays first, the user's top no longer fits, and that is what the flag stands
        // for.
        l.red[0] = {{3, D}};
        l.hand[1] = {{3, C}};
        l.center[0] = Run(1, 2, S);
        Lay(*t, l);
        t->DecideWantToPlay(1);
        CHECK(t->wantBlock);
    }
    SUBCASE("only a computer seat decides at its turn's start; a person's seat draws nothing")
    {
        for (bool computer : {true, false}) {
            Table t;
            Layout l = Basic();
            // One occupied pile is what makes the decision draw a number. With four empty piles
            // there would be no draw for a computer seat either, and the two seats could not be
            // told apart.
            l.discards[1][0] = {{13, C}};
            Lay(*t, l);
            t->SetPlayer(1, L"Other", computer);
            t->SeedRandom(5);
            t->SetTurn(1, false);
            CHECK(drawsSince(t->random, 5) == (computer ? 1 : 0));
        }
    }
}

// ---- Whole games

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules and the scores checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
    };
    // The user sits in each seat for two of the games, so that the play does not depend on which
    // side of the table is his.
    const Case cases[] = {{101, 0}, {102, 1}, {103, 0}, {104, 1}};
    int outs = 0;
    int blocks = 0;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        t.answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestSpite::PileList(), &t.answers);
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        // Looks at the deal itself, before the first tick changes it.
        driver.CheckNow();
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 20000), driver.Report());
        // The records come from the computer player's choice, and the rules judge each one when it
        // is applied. A single refusal would mean that the choice and the rules disagree.
        CHECK(t->refused == 0);
        CHECK(t->redPlays > 0);
        CHECK(driver.LocalMoves() > 0);
        const bool out = t->redPiles[0]->Count() == 0 || t->redPiles[1]->Count() == 0;
        (out ? outs : blocks) += 1;
        const auto texts = t.answers.Texts();
        REQUIRE(!texts.empty());
        // The higher score wins.
        const std::int32_t user = t->Seat(c.position).score;
        const std::int32_t other = t->Seat(1 - c.position).score;
        // Going out does not decide the winner, the score does, so the names are matched with the
        // scores and not with the empty pile. A draw has another text and is passed over.
        if (user != other)
            CHECK_MESSAGE(texts.back().find(user > other ? L"Congratulations Card Shark" : L"Alfred won") !=
                              std::wstring::npos,
                          Narrow(texts.back()));
        CHECK(FileExists((t.folder.Path() + L"Spite and Malice.hof").c_str()));
    }
    // At least one of the seeds must end by an emptied red pile, or the bonus would never be
    // tested in a whole game. Blocked ends may be absent.
    CHECK(outs > 0);
}

TEST_CASE("The same seed plays the same game")
{
    // The trace holds the order of the cards, the turn and the wish to play. The last comes partly
    // from the random generator, so two runs that draw differently can part there before any card
    // lies elsewhere.
    std::vector<std::string> traces[2];
    for (auto& trace : traces)
        trace = TableGameTests::SeededTrace<TestSpite, Table>(
            4711, TestSpite::PileList(), true, [](TestSpite&, int tick) { return tick < 400; },
            [](TestSpite& g) { return g.Cards() + std::to_string(g.TURN) + std::to_string(g.wantToPlay); });
    CHECK(traces[0] == traces[1]);
}

TEST_CASE("A game saved in the user's turn with a card raised ends as the unbroken game does")
{
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (unsigned seed : {301u, 302u}) {
        CAPTURE(seed);
        Table unbroken(0, &answers);
        GameDriver driver(*unbroken, TestSpite::PileList(), &answers);
        unbroken->StartOnlineGame(seed, true);
        driver.CheckNow();
        // The save is made well into the game, with at least 17 of the 46 stock cards drawn, at a
        // moment when the user is to move and no record is waiting. Then the click below can
        // select a card.
        REQUIRE(driver.RunUntil(
            [&](CardGame&) {
                return unbroken->TURN == 0 && unbroken->Seat(0).MoveCount() == 0 && unbroken->Stock().Count() < 30 &&
                       unbroken->STATUS == kStatePlaying;
            },
            20000));
        // The user raises his first hand card, as a click does.
        unbroken->OnCardClicked(unbroken->Seat(0).CardAt(0));
        REQUIRE(unbroken->selectedCard);
        const std::string atSave = unbroken->Cards();
        Table restored(0, &answers);
        const std::wstring path =
            TableGameTests::SaveAndRestore(*unbroken, restored, L"Spite and MaliceSave.xml", answers);
        // The unbroken game was not disturbed by the save, so the restored one is compared with
        // the order noted beforehand. The selected cards are compared by id, because each table
        // has its own pack and the pointers differ.
        REQUIRE(restored->Cards() == atSave);
        REQUIRE(restored->selectedCard);
        CHECK(restored->selectedCard->id == unbroken->selectedCard->id);
        CHECK(restored->selectedCard->raised);
        CHECK(restored->selectType == unbroken->selectType);
        CHECK(restored->selectIndex == unbroken->selectIndex);
        // Restoring removes the file, so that the same game cannot be resumed twice.
        CHECK_FALSE(FileExists(path.c_str()));

        // From here both games are played on side by side and compared by their cards. Equal hands
        // and piles are not enough for that: the restored game must also carry on with the same
        // random numbers and flags.
        TableGameTests::PlayOnAlike<TestSpite>(driver, *unbroken, *restored, TestSpite::PileList(), answers,
                                    Rules(), [](TestSpite& g) { return g.Cards(); },
                                    [&](int) { return !GameDone(*unbroken); });
        CHECK(restored->Scores() == unbroken->Scores());
    }
}

// ---- The saved game

TEST_CASE("The saved game: SELECTINDEX bounded, every pile and CARDGAME required, the selection where it lies")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(31, true);
    Layout l = Basic();
    l.discards[0][1] = {{12, C}, {11, C}};
    Lay(*t, l);
    // Nothing is selected yet, so the click takes the jack on top of pile 1. The saved text then
    // has SELECTTYPE 4 and SELECTINDEX 1, the values that the cases below replace.
    t->OnDiscardPileClicked(0, 1);
    REQUIRE(t->selectType == SpitePileKind::kDiscard);
    const std::wstring saved = SavedText(*t);
    {
        Table back(0, &answers);
        REQUIRE(LoadText(*back, saved));
        REQUIRE(back->selectedCard);
        CHECK(back->selectedCard->rank == 11);
        CHECK(back->selectType == SpitePileKind::kDiscard);
        CHECK(back->selectIndex == 1);
    }
    struct Case {
        const char* name;
        std::function<std::wstring(const std::wstring&)> change;
        bool loads;
        std::uint32_t selectIndex;
    };
    // The index cases go one past the last pile: discard piles are numbered 0 to 3 and centre
    // piles 0 to 7. A SELECTINDEX of 9 is read as 3, but the selected card lies on pile 1, so the
    // game is refused afterwards. Type 3 is a centre pile, from which no card can be selected.
    const Case cases[] = {
        {"SELECTINDEX 9 reads as 3, and the selection is then not where it lies",
         [](const std::wstring& s) { return Replace(s, L"<SELECTINDEX>1</SELECTINDEX>", L"<SELECTINDEX>9</SELECTINDEX>"); },
         false, 3},
        {"INDEX2 4", [](const std::wstring& s) { return Replace(s, L"<INDEX2>3</INDEX2>", L"<INDEX2>4</INDEX2>"); },
         false, 0},
        {"INDEX 8 in the centre",
         [](const std::wstring& s) { return Replace(s, L"<INDEX>7</INDEX>", L"<INDEX>8</INDEX>"); }, false, 0},
        {"no CARDGAME",
         [](const std::wstring& s) {
             const std::size_t from = s.find(L"<CARDGAME>");
             // The closing tag has 11 characters, so the element is cut out whole and the text
             // around it stays well formed.
             const std::size_t to = s.find(L"</CARDGAME>") + 11;
             return s.substr(0, from) + s.substr(to);
         },
         false, 0},
        {"no RECYCLE", [](const std::wstring& s) { return Replace(s, L"RECYCLE>", L"RECYCLX>"); }, false, 0},
        {"no end of SPITE", [](const std::wstring& s) { return Replace(s, L"</SPITE>", L""); }, false, 0},
        {"the selected card another pile's",
         [](const std::wstring& s) { return Replace(s, L"<SELECTTYPE>4</SELECTTYPE>", L"<SELECTTYPE>1</SELECTTYPE>"); },
         false, 0},
        {"a select type of no pile",
         [](const std::wstring& s) { return Replace(s, L"<SELECTTYPE>4</SELECTTYPE>", L"<SELECTTYPE>3</SELECTTYPE>"); },
         false, 0},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Table back(0, &answers);
        LwXml reader;
        const std::wstring text = c.change(saved);
        reader.LoadText(text.c_str(), text.size());
        const bool read = back->LoadXml(reader);
        // A change may be caught while reading or by the check of the position that follows, and
        // loading needs both. The index is compared after any successful read, even for a game
        // that is then refused, to show that it was bounded.
        CHECK((read && back->IsReachable()) == c.loads);
        if (read && c.selectIndex)
            CHECK(back->selectIndex == c.selectIndex);
    }

    // A SPITE element without the game around it: reported, the table reset.
    Table fresh(0, &answers);
    const std::wstring path = fresh.folder.Path() + L"Spite and MaliceSave.xml";
    {
        // The file has the right name and key, so it is found and deciphered. It fails on its
        // content alone, since the outer game data is not there.
        LwXml writer;
        writer.BeginElement(L"SPITE");
        writer.WriteUInt(L"SELECTINDEX", 0);
        writer.BeginElement(L"RECYCLE");
        writer.EndElement();
        writer.EndElement();
        REQUIRE(writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()));
    }
    answers.Forget();
    answers.TopUp();
    fresh->RestoreGame();
    CHECK(answers.Texts() == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
    CHECK(fresh->STATUS == kStateIdle);
}

TEST_CASE("A saved game the rules cannot reach is refused")
{
    AutoAnswer answers;
    struct Case {
        const char* name;
        std::function<void(TestSpite&)> change;
    };
    // Each change breaks one rule of the position by moving cards or setting a field directly,
    // past the methods that would refuse it. The last one leaves the cards alone and queues a pass
    // while a discard is possible: waiting records are judged on loading too.
    const Case cases[] = {
        {"a black card in a red pile",
         [](TestSpite& g) {
             Card* red = g.redPiles[0]->CardAt(0);
             Card* black = g.Stock().CardAt(0);
             g.redPiles[0]->RemoveCard(red);
             g.Stock().RemoveCard(black);
             g.redPiles[0]->AddCard(black);
             g.Stock().AddCard(red);
         }},
        {"a red pile showing a card under its top", [](TestSpite& g) { g.redPiles[1]->CardAt(3)->isUp = true; }},
        {"a centre pile started by a joker",
         [](TestSpite& g) {
             Card* joker = g.Stock().FindCard(N, 0);
             g.Stock().RemoveCard(joker);
             g.centerPiles[2]->AddCard(joker);
         }},
        {"a score without its red cards", [](TestSpite& g) { g.Seat(1).score = 4; }},
        {"a discard pile running upward",
         [](TestSpite& g) {
             for (std::uint32_t rank : {4u, 5u}) {
                 Card* card = g.Stock().FindCard(C, rank);
                 g.Stock().RemoveCard(card);
                 g.discardPiles[0][0]->AddCard(card);
             }
         }},
        {"a raised card not selected", [](TestSpite& g) { g.Seat(0).CardAt(0)->raised = true; }},
        {"a hand of six",
         [](TestSpite& g) {
             g.Seat(0).AddCard(g.Stock().RemoveCard(nullptr));
         }},
        {"a record the rules refuse waiting",
         [](TestSpite& g) { g.SubmitMove(g.TURN, nullptr, 0, 0, 4, 0, false); }},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Table t(0, &answers);
        t->StartOnlineGame(44, true);
        {
            // The same game is saved and loaded before the change. This shows that the deal by
            // itself is accepted, so the refusal below comes from what the case did.
            Table same(0, &answers);
            REQUIRE(LoadText(*same, SavedText(*t)));
        }
        c.change(*t);
        Table back(0, &answers);
        CHECK_FALSE(LoadText(*back, SavedText(*t)));
    }
}

// ---- Two programs at one table

namespace {

struct Twin : TableGameTests::TwinTables<Table> {
    // The host's user has seat 0 and the guest's seat 1, and neither player is the computer. The
    // tables are joined once both exist.
    Twin() : TwinTables(0, 1, {{L"Hester", false}, {L"Gustav", false}}) { Connect(); }
};

} // namespace

TEST_CASE("Twins: one person on each program play one game in step, to the same end")
{
    int blocked = 0;
    for (unsigned first : {808u, 909u}) {
        CAPTURE(first);
        Twin twin;
        GameDriver a(*twin.host, TestSpite::PileList(), &twin.answers);
        GameDriver b(*twin.guest, TestSpite::PileList(), &twin.answers);
        // Each driver leaves the other program's seat alone. Its moves have to arrive over the
        // link; if the driver made them as well, they would be played twice.
        a.SetMirroredSeats({1});
        b.SetMirroredSeats({0});
        for (GameDriver* d : {&a, &b})
            d->SetCheck(Rules());
        TwinDriver driver(a, twin.hostLink, b, twin.guestLink);
        unsigned seed = first;
        // The seed is raised until seat 0 leads. The guest then starts with the seed at which the
        // loop stopped, so both deal the same cards without any being sent.
        for (;; ++seed) {
            twin.host->StartOnlineGame(seed, true);
            if (twin.host->TURN == 0)
                break;
        }
        // What the host sent while starting is handed over first, so that the guest's own start
        // comes last and is not disturbed by it.
        twin.hostLink.DeliverTo(*twin.guest);
        twin.guest->StartOnlineGame(seed, false);
        a.CheckNow();
        b.CheckNow();
        REQUIRE_MESSAGE(driver.RunUntil([](CardGame& h, CardGame& g) {
            return GameDone(static_cast<TestSpite&>(h)) && GameDone(static_cast<TestSpite&>(g));
        }, 30000), driver.Report());
        CHECK(twin.host->Scores() == twin.guest->Scores());
        // A refusal of a received record would mean that the two tables had drifted apart, so even
        // one on either side fails the test.
        CHECK(twin.host->refused + twin.guest->refused == 0);
        const bool out = twin.host->redPiles[0]->Count() == 0 || twin.host->redPiles[1]->Count() == 0;
        if (!out)
            ++blocked;
        for (auto* link : {&twin.hostLink, &twin.guestLink}) {
            // The seats named in the moves of each link are collected. The set must be exactly the
            // sender's own seat: a second one would mean that a program sends moves it received,
            // an empty one that it sent none.
            std::set<std::uint32_t> seats;
            for (const auto& frame : link->Sent()) {
                if (frame.header.type != kMsgMove)
                    continue;
                REQUIRE(frame.payload.size() == 12);
                seats.insert(Record(frame.payload.data()).seat);
            }
            CHECK(seats == std::set<std::uint32_t>{link == &twin.hostLink ? 0u : 1u});
        }
    }
    MESSAGE("blocked twin games: " << blocked);
}

TEST_CASE("Twins: a blocked game ends on both programs with the scores as they stand")
{
    Twin twin;
    // Both games get the same layout. The packs are stored in the same order, so the same copies
    // with the same ids are taken, and a record of one program names the right card in the other.
    for (TestSpite* g : {twin.host.game.get(), twin.guest.game.get()}) {
        Layout l;
        l.turn = 0;
        for (unsigned seat = 0; seat < 2; ++seat) {
            for (std::size_t k = 0; k < 4; ++k)
                l.discards[seat][k] = {{13u - seat, k % 2 ? C : S}};
        }
        l.hand[0] = {{9, C}, {9, S}, {10, C}, {10, S}, {11, C}};
        l.hand[1] = {{8, C}, {8, S}, {7, C}, {7, S}, {6, C}};
        Lay(*g, l);
        g->Seat(0).score = 0;
        g->Seat(1).score = 0;
    }
    twin.answers.TopUp();
    // The host's user ends without a discard: blocked, nothing ends yet.
    twin.host->OnRightClick();
    // The host applies its own record first, then the guest receives and applies the same one. The
    // mark and the turn must come out alike on both, since nothing else about the block is sent
    // here.
    twin.host->Tick();
    twin.hostLink.DeliverTo(*twin.guest);
    twin.guest->Tick();
    for (TestSpite* g : {twin.host.game.get(), twin.guest.game.get()}) {
        CHECK(g->isBlocked);
        CHECK(g->TURN == 1);
    }
    // The guest's user confirms: the game ends on both.
    twin.guest->OnRightClick();
    twin.guest->Tick();
    twin.guestLink.DeliverTo(*twin.host);
    twin.host->Tick();
    for (TestSpite* g : {twin.host.game.get(), twin.guest.game.get()}) {
        CHECK(g->STATUS == kStateGameOver);
        CHECK(g->handsEnded == 1);
    }
    const auto texts = twin.answers.Texts();
    // Both programs share one list of answers, so each contributes one closing message.
    CHECK(std::count(texts.begin(), texts.end(), std::wstring(kFinished)) == 2);
}

