// Tablanette on the game harness: the pack and the deal, captures, trails,
// jacks and combinations with their points, the user's clicks and what they
// may not do, the opponent's pause, the records on the wire and their
// intake, the saved game, the computer player, whole seeded games and two
// programs at one online table.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "TablanetteTable.h"
#include "framework/GameConnection.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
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
using namespace TablanetteTest;

namespace {

// Tests compare these texts with what the message boxes showed, letter for letter. The first five
// also stand in the table of resource strings checked below, so a reworded resource shows up there
// as well as in the tests of clicks.
const wchar_t kMayNotTake[] = L"You may not take these cards.";
const wchar_t kTakeCombined[] = L"You must take the combined pile.";
const wchar_t kMayNotCombine[] = L"You may not combine these cards.";
const wchar_t kSelectTwo[] = L"You must select at least two piles to combine.";
const wchar_t kInProgress[] = L"Another combination is already in progress.";
const wchar_t kOutOfStep[] =
    L"The cards at this table no longer agree with the other players' cards. The game has been reset.";

// Hands the pile to the game's click handler directly, so no mouse position or hit test takes
// part. The index must be below 12, the number of places on the table.
void ClickPile(TestTablanette& g, std::size_t index)
{
    g.OnPileClicked(g.piles[index].get());
}

// Reads the twelve places from 0 upwards, so the result is in ascending order. A case that
// compares its list of chosen piles with this result must therefore list them in ascending order
// too, whatever the order of the clicks.
std::vector<std::size_t> Selected(TestTablanette& g)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < 12; ++i) {
        if (g.piles[i]->IsSelected())
            out.push_back(i);
    }
    return out;
}

// Queued moves are plain bytes. Copying them into a TablanetteMove gives typed fields without
// relying on the alignment of the buffer; the caller must pass at least sizeof(TablanetteMove)
// bytes.
TablanetteMove Record(const std::uint8_t* bytes)
{
    TablanetteMove record;
    std::memcpy(&record, bytes, sizeof(record));
    return record;
}

} // namespace

// ---- Identity, pack and deal

TEST_CASE("Tablanette's names, index, texts, rules page, pack and counts")
{
    Table t;
    CHECK(std::wstring(Tablanette::GetName()) == L"Tablanette");
    CHECK(Tablanette::GetIndex() == 17);
    CHECK(std::wstring(t->GetDisplayName()) == L"Tablanette");
    CHECK(t->GetRulesResourceId() == 11799);
    CHECK(t->GetPlayerCount() == 2);
    // A record is 20 bytes: twelve pile flags in bytes 0 to 11, the card's id in 12 to 15, a
    // combination's value in 16 and 17, the seat in 18 and the kind in 19. Both numbers here must
    // follow the struct if it changes, because the intake checks the length and the seat by them.
    CHECK(t->MoveRecordLength() == 20);
    CHECK(t->MoveRecordSeatOffset() == 18);
    const std::map<UINT, std::wstring> texts{
        {11701, L"Tablanette"}, {11702, L"Tablanette"}, {11703, kInProgress}, {11704, kMayNotCombine},
        {11705, kSelectTwo},    {11706, L"Last Deal"},  {11707, L" plays the "}, {11708, kMayNotTake},
        {11709, kTakeCombined}};
    for (const auto& text : texts)
        CHECK(std::wstring(t->App().GetResString(text.first)) == text.second);
    const std::wstring rules = ReadRcDataText(GetModuleHandleW(nullptr), 11799);
    CHECK(rules.find(L"<title>Tablanette</title>") != std::wstring::npos);
    for (const wchar_t* topic : {L"jack", L"combine", L"majority", L"four hands", L"22 points"})
        CHECK_MESSAGE(rules.find(topic) != std::wstring::npos, Narrow(topic));

    // Aces first, down to the twos, clubs to spades within a rank.
    const Deck& deck = t->Stock();
    REQUIRE(deck.StoredCount() == 52);
    // Every program numbers them alike.
    Table second;
    // Four cards share a rank, so the rank falls by one with each group of four: index 0 gives 14,
    // the ace, index 13 gives 14 - 3 = 11 with suit 1, and index 51 gives 14 - 12 = 2 with suit 3.
    for (std::size_t i = 0; i < 52; ++i) {
        const Card& card = *deck.StoredCard(i);
        CHECK(card.rank == 14 - i / 4);
        CHECK(card.suit == i % 4);
        // Moves name a card by its id. If two programs numbered the pack differently, a record
        // sent by one would mean another card to the other.
        CHECK(card.id == second->Stock().StoredCard(i)->id);
    }
    // Finds a card in the pack's stored order by its face. The null at the end stands for a face
    // that is not in the pack, which the caller turns into a failure before it reads the card.
    auto stored = [&deck](std::uint32_t rank, std::uint32_t suit) {
        for (std::size_t i = 0; i < deck.StoredCount(); ++i) {
            if (deck.StoredCard(i)->rank == rank && deck.StoredCard(i)->suit == suit)
                return deck.StoredCard(i);
        }
        return static_cast<const Card*>(nullptr);
    };
    // Count is what a card weighs when piles are matched and when a sweep is scored; points are
    // what the card itself brings to the seat that takes it. The two are independent: a king has
    // count 14 but 1 point, a nine has count 9 and no point.
    struct Value {
        std::uint32_t rank;
        std::uint32_t suit;
        std::int32_t count;
        std::int32_t points;
    };
    // The exceptions are the interesting rows: the ten of diamonds and the jack of clubs bring 2
    // points where their like bring 1. A jack counts 0, as it takes by a rule of its own and not
    // by matching a count.
    const Value values[] = {{A, S, 1, 1},  {K, H, 14, 1}, {Q, D, 13, 1}, {J, H, 0, 1}, {J, C, 0, 2},
                            {10, D, 10, 2}, {10, C, 10, 1}, {9, D, 9, 0},  {2, C, 2, 0}};
    for (const Value& v : values) {
        const Card* card = stored(v.rank, v.suit);
        REQUIRE(card);
        CAPTURE(v.rank);
        CHECK(Tablanette::CardValue(*card) == v.count);
        CHECK(Tablanette::CardPoints(*card) == v.points);
    }
}

TEST_CASE("A deal: four cards each, four on the first places, 40 in the stock")
{
    Table t;
    // The first argument seeds the deal, so the test sees the same cards on each run. The second
    // is true for the program that hosts the table.
    t->StartOnlineGame(5, true);
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t->Seat(0).Count() == 4);
    CHECK(t->Seat(1).Count() == 4);
    // 52 cards less two hands of four and four on the table leave 40.
    CHECK(t->Stock().Count() == 40);
    for (std::size_t i = 0; i < 12; ++i) {
        CAPTURE(i);
        // The first four places hold one card and the other eight none. A pile carries its own
        // value beside its cards, and for a single card that value has to equal the card's count,
        // or later matches would go by a wrong number.
        CHECK(t->piles[i]->Count() == (i < 4 ? 1u : 0u));
        if (i < 4)
            CHECK(t->piles[i]->value == Count(*t->piles[i]->FirstCard()));
    }
    CHECK(t->TURN == (t->DEALER + 1) % 2);
    // Both numbers mean nobody and nothing: seats are 0 and 1, so 2 is no seat, and places are 0
    // to 11, so 12 is no pile. The tests below rely on these two values after a trail and after a
    // finished turn.
    CHECK(t->lastCapturer == 2);
    CHECK(t->combinedPile == 12);
    CHECK(t.table.Pane(0) == L"Deal 1 of 4");
    // The opponent's hand is never shown, the user's is.
    CHECK(t->Seat(0).visible);
    CHECK_FALSE(t->Seat(1).visible);
}

// ---- Captures and trails

TEST_CASE("Plays: what a card takes with the piles chosen, and what the rules refuse")
{
    using Piles = std::vector<std::pair<std::size_t, std::vector<Face>>>;
    // One row serves two ways of playing. It is first submitted as a ready record, which tests the
    // rules applied to queued moves, and then, where clicks is set, made by clicks, which tests
    // the checks done before a record is queued.
    struct Case {
        const char* name;
        Piles piles;
        std::uint32_t combined; // the pile combined in this turn, 12: none
        std::vector<std::size_t> chosen;
        Face card;
        bool taken;          // false: refused, nothing changes
        std::size_t cards;   // taken, the card included
        std::int32_t points; // scored
        bool clicks;         // also made by clicks: the message of a refusal
        const wchar_t* message;
    };
    // Rows that are no sweep leave at least one other pile, so that no sweep adds to the score. In
    // the sweep by fours the cards bring no points and the three counts give 4 + 4 + 4 = 12. With
    // the ten of diamonds on the ten of clubs the cards bring 2 + 1 and the counts 10 + 10, 23
    // together. An ace matches a pile of 1 and also one of 11, made here of 5 and 6.
    const Case cases[] = {
        {"a single match", {{0, {{7, C}}}, {1, {{2, H}}}}, 12, {0}, {7, D}, true, 2, 0, true, nullptr},
        {"an ace takes an ace", {{0, {{A, C}}}, {1, {{5, H}}}}, 12, {0}, {A, D}, true, 2, 2, true, nullptr},
        {"an ace takes a combined 11", {{0, {{5, C}, {6, C}}}, {1, {{9, H}}}}, 0, {0}, {A, D}, true, 3, 1, true,
         nullptr},
        {"a king counts 14", {{0, {{K, C}}}, {1, {{3, H}}}}, 12, {0}, {K, D}, true, 2, 2, true, nullptr},
        {"a queen counts 13", {{0, {{Q, C}}}, {1, {{3, H}}}}, 12, {0}, {Q, D}, true, 2, 2, true, nullptr},
        {"two piles of the card's count", {{0, {{6, C}}}, {1, {{6, H}}}, {2, {{2, H}}}}, 12, {0, 1}, {6, D}, true, 3,
         0, true, nullptr},
        {"5 and 3 with an 8", {{0, {{5, C}}}, {1, {{3, H}}}, {2, {{2, H}}}}, 12, {0, 1}, {8, D}, false, 0, 0, true,
         kMayNotTake},
        {"a pile of 11 by any card but an ace", {{0, {{5, C}, {6, C}}}, {1, {{9, H}}}}, 0, {0}, {6, D}, false, 0, 0,
         true, kMayNotTake},
        {"the combined pile left out", {{0, {{5, C}, {4, C}}}, {1, {{9, H}}}}, 0, {1}, {9, D}, false, 0, 0, true,
         kTakeCombined},
        {"an empty pile with another", {{0, {{5, C}}}, {1, {{2, H}}}}, 12, {0, 4}, {5, D}, false, 0, 0, false,
         nullptr},
        {"one empty pile: a trail", {{0, {{5, C}}}, {1, {{2, H}}}}, 12, {4}, {9, D}, true, 0, 0, true, nullptr},
        {"no pile chosen", {{0, {{5, C}}}, {1, {{2, H}}}}, 12, {}, {5, D}, false, 0, 0, false, nullptr},
        {"the last two piles: a sweep", {{0, {{4, C}}}, {1, {{4, H}}}}, 12, {0, 1}, {4, D}, true, 3, 4 + 4 + 4, true,
         nullptr},
        {"the last pile by a ten of diamonds", {{3, {{10, C}}}}, 12, {3}, {10, D}, true, 2, 1 + 2 + 10 + 10, true,
         nullptr},
    };
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(11, true);
    for (const Case& c : cases) {
        // The table is rigged afresh for both ways, so the click round starts from the same cards
        // as the record round and not from what that one left.
        for (bool byClicks : {false, true}) {
            if (byClicks && !c.clicks)
                continue;
            INFO(c.name << (byClicks ? ", by clicks" : ", by a record"));
            Rig(*t, {std::vector<Face>{c.card, {2, S}}, {{3, S}, {4, S}}}, c.piles, 8, 0);
            t->combinedPile = c.combined;
            // A combined pile holds several cards under one value. The row gives only the cards,
            // so the value is summed here, 5 + 6 = 11 for instance. The pile must carry that sum,
            // because captures are matched against the value.
            if (c.combined < 12) {
                std::int32_t sum = 0;
                for (const Card* card : CardsOf(*t->piles[c.combined]))
                    sum += Count(*card);
                t->piles[c.combined]->value = sum;
            }
            Card* card = Find(t->Seat(0), c.card.rank, c.card.suit);
            // Taken after the last change to the table and before the play, so that a refused play
            // can be shown to have changed nothing in the whole state.
            const std::string before = Details(*t);
            answers.Forget();
            answers.TopUp();
            if (byClicks) {
                // A trail goes the other way round from a capture. For a capture the piles are
                // chosen first and the click on the card plays it; for a trail the card is raised
                // first and the click on the empty place plays it.
                const bool trail = c.chosen.size() == 1 && t->piles[c.chosen[0]]->Count() == 0;
                if (trail) {
                    t->OnCardClicked(card); // it rises
                    CHECK(card->raised);
                    ClickPile(*t, c.chosen[0]);
                } else {
                    for (std::size_t i : c.chosen)
                        ClickPile(*t, i);
                    CHECK(Selected(*t) == c.chosen);
                    t->OnCardClicked(card);
                }
                // A click queues a move and does not carry it out. An accepted play thus leaves
                // one record waiting for the tick, and a refused one leaves none.
                CHECK(t->Seat(0).MoveCount() == (c.taken ? 1u : 0u));
                if (c.message) {
                    // Comparing the whole list also proves that one message was shown and no
                    // second one. A refused click queued nothing, so the rest of the round, which
                    // applies a record, is skipped.
                    CHECK(answers.Texts() == std::vector<std::wstring>{c.message});
                    // The selection stays for another try, but no empty place.
                    for (std::size_t i : Selected(*t))
                        CHECK(t->piles[i]->Count() > 0);
                    continue;
                }
            } else {
                // One byte for each of the twelve places, 1 where the pile is chosen. Submitting
                // the record directly goes round the click handlers, so rows that clicks cannot
                // produce, such as a play with no pile chosen, still reach the rules.
                Tablanette::PileFlags flags{};
                for (std::size_t i : c.chosen)
                    flags[i] = 1;
                t->SubmitPlayOf(0, card, flags, false);
            }
            t->Tick();
            CHECK(answers.AskedDialogs().empty());
            // A refused record must leave the queue too. If it stayed, it would be judged again at
            // the next tick and block the seat.
            CHECK(t->Seat(0).MoveCount() == 0);
            CHECK(t->faults.empty());
            // Cleared because CHECK goes on after a failure and the table is shared by all rows:
            // what one row collected would otherwise be reported again for the rows after it.
            t->faults.clear();
            if (!c.taken) {
                CHECK(Details(*t) == before);
                CHECK(t->TURN == 0);
                continue;
            }
            CHECK(t->TURN == 1);
            CHECK_FALSE(t->Seat(0).FindCardById(card->id));
            // Despite its name, tricks counts cards. A capture adds the taken cards and the card
            // that took them, so a single match gives 2 and a trail gives 0.
            CHECK(t->Seat(0).tricks == c.cards);
            CHECK(t->Seat(0).score == c.points);
            CHECK(t->combinedPile == 12);
            CHECK(Selected(*t).empty());
            if (c.cards == 0) {
                // A trail: the card lies on the empty place, counting itself.
                REQUIRE(t->piles[c.chosen[0]]->Count() == 1);
                CHECK(t->piles[c.chosen[0]]->FirstCard() == card);
                CHECK(t->piles[c.chosen[0]]->value == Count(*card));
                // A trail takes nothing, so the last taker stays as it was, here still nobody.
                // This matters at the end of a hand, when the cards left on the table follow
                // lastCapturer.
                CHECK(t->lastCapturer == 2);
            } else {
                for (std::size_t i : c.chosen)
                    CHECK(t->piles[i]->Count() == 0);
                CHECK(t->lastCapturer == 0);
            }
        }
    }
}

TEST_CASE("The jack takes the whole table and scores its counts; an empty table gives only its own point")
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::vector<Face>>> piles;
        std::vector<Face> beyond;
        Face jack;
        std::size_t cards;
        std::int32_t points;
        std::uint32_t lastCapturer;
    };
    // On the crowded table the cards themselves bring 1 for the jack, 2 for the ten of diamonds
    // and 1 for the king, and the counts 3 + 5 + 10 + 14 = 32 are added, 36 in all. On an empty
    // table the jack takes just itself, scores its own point or points and does not become the
    // last taker.
    const Case cases[] = {
        {"the jack of clubs on an empty table", {}, {}, {J, C}, 1, 2, 2},
        {"another jack on an empty table", {}, {}, {J, H}, 1, 1, 2},
        {"a crowded table", {{0, {{3, C}}}, {2, {{5, D}}}, {7, {{10, D}}}, {11, {{K, S}}}}, {}, {J, H}, 5,
         1 + 2 + 1 + (3 + 5 + 10 + 14), 0},
        {"cards beyond the places go with it", {{0, {{3, C}}}}, {{9, C}, {A, H}}, {J, D}, 4, 1 + 1 + (3 + 9 + 1), 0},
    };
    Table t;
    t->StartOnlineGame(12, true);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Rig(*t, {std::vector<Face>{c.jack, {2, S}}, {{3, S}, {4, S}}}, c.piles, 8, 0);
        // Cards that are in no hand or pile of the row lie in untaken. Each is removed there
        // before it is added to overflow, so a card never lies in two places and the pack stays
        // whole.
        for (const Face& face : c.beyond) {
            Card* card = Find(*t->untaken, face.rank, face.suit);
            REQUIRE(card);
            t->untaken->RemoveCard(card);
            t->overflow->AddCard(card);
        }
        // A jack is played whatever piles are chosen.
        t->SubmitPlayOf(0, Find(t->Seat(0), c.jack.rank, c.jack.suit), Flags({5}), false);
        t->Tick();
        CHECK(t->faults.empty());
        t->faults.clear();
        CHECK(t->Seat(0).tricks == c.cards);
        CHECK(t->Seat(0).score == c.points);
        // The value differs between the rows: a jack that took something makes its seat the last
        // taker, one played on an empty table leaves the 2 in place.
        CHECK(t->lastCapturer == c.lastCapturer);
        CHECK(t->overflow->Count() == 0);
        for (std::size_t i = 0; i < 12; ++i)
            CHECK(t->piles[i]->Count() == 0);
        CHECK(t->TURN == 1);
    }
}

TEST_CASE("The end of a hand: what is left goes to the last taker, the majority to the seat with more cards")
{
    // The taken counts are those before the last trail. The last taker then gets two more cards,
    // so 25 to 25 ends 27 to 25, and 24 to 26 ends level with no majority. The row of 24 to 24
    // ends 24 to 26, which shows that the 3 points follow the comparison of the two seats and not
    // the crossing of half the pack.
    struct Case {
        const char* name;
        std::size_t taken0;
        std::size_t taken1;
        std::uint32_t lastCapturer;
        std::array<std::int32_t, 2> majority;
    };
    // The user trails the hand's last card onto a table of one more pile:
    // those two cards go to the last taker.
    const Case cases[] = {
        {"27 to 25", 25, 25, 0, {3, 0}},
        {"26 to 26", 24, 26, 0, {0, 0}},
        {"25 to 27", 23, 27, 0, {0, 3}},
        {"the cards left to seat 1", 24, 24, 1, {0, 3}},
        // Nobody took a pile: the table's cards belong to nobody, and the
        // seat with more cards still has more.
        {"nobody captured, nothing taken", 0, 0, 2, {0, 0}},
        {"nobody captured, jacks only", 3, 1, 2, {3, 0}},
    };
    Table t;
    t->StartOnlineGame(13, true);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Rig(*t, {std::vector<Face>{{9, D}}, {}}, {{0, {{5, C}}}}, 0, 0);
        for (unsigned seat = 0; seat < 2; ++seat) {
            const std::size_t n = seat == 0 ? c.taken0 : c.taken1;
            // Removing with a null pointer asks for no card in particular. Which cards the seats
            // get depends on the order in untaken, and just their number matters to the row.
            for (std::size_t i = 0; i < n; ++i) {
                Card* card = t->untaken->RemoveCard(nullptr);
                REQUIRE(card);
                t->taken[seat]->AddCard(card);
            }
            t->Seat(seat).tricks = static_cast<std::uint32_t>(n);
            t->Seat(seat).score = 0;
        }
        // The points are worked out from the cards really handed over, and the seats start with
        // that score. Whatever is above it after the hand must then be the majority. The two cards
        // left over, a nine and a five, bring no points and so do not blur the result.
        const std::array<std::int32_t, 2> cardPoints{Points(CardsOf(*t->taken[0])), Points(CardsOf(*t->taken[1]))};
        for (unsigned seat = 0; seat < 2; ++seat)
            t->Seat(seat).score = cardPoints[seat];
        t->lastCapturer = c.lastCapturer;
        const std::size_t leftOver = t->untaken->Count();
        // Place 4 is empty, so this trails the user's last card. With both hands and the stock
        // empty the hand ends in the same tick.
        t->SubmitPlayOf(0, Find(t->Seat(0), 9, D), Flags({4}), false);
        t->Tick();
        CHECK(t->faults.empty());
        t->faults.clear();
        REQUIRE(t->STATUS == kStateHandOver);
        // The table rests 50 ticks between hands; the count starts when the hand ends.
        CHECK(t->DELAY == 50);
        for (std::size_t i = 0; i < 12; ++i)
            CHECK(t->piles[i]->Count() == 0);
        // With a last taker the two cards move to that seat and untaken keeps its size; with
        // nobody they go to untaken, and the seats' counts stay as they were.
        if (c.lastCapturer < 2) {
            CHECK(t->untaken->Count() == leftOver);
            CHECK(t->Seat(c.lastCapturer).tricks == (c.lastCapturer == 0 ? c.taken0 : c.taken1) + 2);
        } else {
            CHECK(t->untaken->Count() == leftOver + 2);
            CHECK(t->Seat(0).tricks + t->Seat(1).tricks == c.taken0 + c.taken1);
        }
        // The leftover cards are no sweep. Were they scored like one, the counts 5 + 9 = 14 would
        // appear in the last taker's score.
        for (unsigned seat = 0; seat < 2; ++seat)
            CHECK(t->Seat(seat).score == cardPoints[seat] + c.majority[seat]);
    }
}

// ---- Combinations

TEST_CASE("Combining by a right click: the card it needs, the ace as 11, a second combination, the refusals")
{
    using Piles = std::vector<std::pair<std::size_t, std::vector<Face>>>;
    struct Case {
        const char* name;
        std::vector<Face> hand;
        Piles piles;
        std::vector<std::size_t> chosen;
        const wchar_t* message; // null: combined
        std::int32_t value;
    };
    // An ace is 1 or 11, and the hand decides: with a 2 it makes 3 for a three or 13 for a queen,
    // and with both cards in the hand the first of them wins. The last row is refused although 9 +
    // 4 = 13 would fit the queen, since a pile that is already a combination cannot go into
    // another one.
    const Case cases[] = {
        {"4 and 5 with a 9 in the hand", {{9, D}, {2, S}}, {{0, {{4, C}}}, {3, {{5, H}}}}, {0, 3}, nullptr, 9},
        {"4 and 5 without a 9", {{8, D}, {2, S}}, {{0, {{4, C}}}, {3, {{5, H}}}}, {0, 3}, kMayNotCombine, 0},
        {"an ace and a 2 for a 3", {{3, D}, {7, S}}, {{1, {{A, C}}}, {2, {{2, H}}}}, {1, 2}, nullptr, 3},
        {"an ace and a 2 for a queen", {{Q, D}, {7, S}}, {{1, {{A, C}}}, {2, {{2, H}}}}, {1, 2}, nullptr, 13},
        {"the hand's first card that fits", {{Q, D}, {3, C}}, {{1, {{A, C}}}, {2, {{2, H}}}}, {1, 2}, nullptr, 13},
        {"a sum of 11 for an ace", {{A, D}, {7, S}}, {{5, {{5, C}}}, {6, {{6, H}}}, {7, {{7, H}}}}, {5, 6}, nullptr,
         11},
        {"three cards", {{K, D}, {7, S}}, {{0, {{5, C}}}, {6, {{6, H}}}, {8, {{3, H}}}}, {0, 6, 8}, nullptr, 14},
        {"one pile", {{5, D}}, {{0, {{5, C}}}, {1, {{2, H}}}}, {0}, kSelectTwo, 0},
        {"no pile", {{5, D}}, {{0, {{5, C}}}}, {}, kSelectTwo, 0},
        {"a pile of two cards", {{9, D}, {Q, S}}, {{0, {{4, C}, {5, C}}}, {1, {{4, H}}}}, {0, 1}, kMayNotCombine, 0},
    };
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(14, true);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Rig(*t, {c.hand, {{3, S}, {4, S}}}, c.piles, 8, 0);
        // Picks the row named "a pile of two cards" by two letters of its name, so renaming a row
        // can switch this setup off or on. The two cards 4 and 5 on one place are legal only as
        // this turn's combination, hence the pile index and the value of 9.
        if (c.name[0] == 'a' && c.name[2] == 'p') {
            t->combinedPile = 0; // the two-card pile is this turn's combination
            t->piles[0]->value = 9;
        }
        for (std::size_t i : c.chosen)
            ClickPile(*t, i);
        answers.Forget();
        answers.TopUp();
        t->OnRightClick();
        if (c.message) {
            CHECK(answers.Texts() == std::vector<std::wstring>{c.message});
            CHECK(t->Seat(0).MoveCount() == 0);
            // A refused combination must not queue anything, so there is nothing to apply and the
            // row ends here.
            continue;
        }
        CHECK(answers.AskedDialogs().empty());
        REQUIRE(t->Seat(0).MoveCount() == 1);
        CHECK(Record(t->Seat(0).FrontMove()).kind == TablanetteMove::kCombine);
        t->Tick();
        CHECK(t->faults.empty());
        t->faults.clear();
        // The first chosen pile holds them all and counts the value; the
        // turn stays.
        CHECK(t->TURN == 0);
        // The combination is remembered by the place that holds it, the first one chosen. The seat
        // still has to take it in this same turn, which is why TURN has not moved on.
        CHECK(t->combinedPile == c.chosen[0]);
        CHECK(t->piles[c.chosen[0]]->Count() == c.chosen.size());
        CHECK(t->piles[c.chosen[0]]->value == c.value);
        // The other places must lose their value along with their card. An empty place that still
        // counted something could be matched later, and a saved game with such a place is refused.
        for (std::size_t k = 1; k < c.chosen.size(); ++k) {
            CHECK(t->piles[c.chosen[k]]->Count() == 0);
            CHECK(t->piles[c.chosen[k]]->value == 0);
        }
        CHECK(Selected(*t).empty());
    }
}

TEST_CASE("After a combination: a second one of the same count joins it, another is refused, and it must be taken")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(15, true);
    Rig(*t, {std::vector<Face>{{9, D}, {6, S}, {7, D}}, {{3, S}, {4, S}}},
        {{0, {{4, C}}}, {1, {{5, H}}}, {2, {{2, H}}}, {3, {{7, H}}}, {4, {{3, H}}}, {5, {{3, D}}}, {6, {{7, C}}}}, 8, 0);
    answers.TopUp();
    // Chooses the piles, right-clicks and ticks only when a record was queued. Messages are
    // forgotten between the clicks and the right click, so the texts checked afterwards belong to
    // the attempt to combine.
    auto combine = [&](std::initializer_list<std::size_t> chosen) {
        for (std::size_t i : chosen)
            ClickPile(*t, i);
        answers.Forget();
        answers.TopUp();
        t->OnRightClick();
        if (t->Seat(0).MoveCount() > 0)
            t->Tick();
    };
    combine({0, 1});
    REQUIRE(t->combinedPile == 0);
    // 3 + 3 is a combination of another count: refused, although the hand holds a 6.
    combine({4, 5});
    CHECK(answers.Texts() == std::vector<std::wstring>{kInProgress});
    // The refused attempt left both piles chosen. Clicking them again clears the choice, which
    // would otherwise be added to the next combination.
    ClickPile(*t, 4);
    ClickPile(*t, 5);
    CHECK(Selected(*t).empty());
    // 2 + 7 makes 9 as well: it joins the first pile.
    combine({2, 3});
    CHECK(answers.AskedDialogs().empty());
    // The 2 and the 7 went to place 0, not to place 2 where the choice began: four cards lie
    // there, and the value stays 9 instead of growing to 18, because both groups are taken by the
    // same card.
    CHECK(t->piles[0]->Count() == 4);
    CHECK(t->piles[0]->value == 9);
    CHECK(t->piles[2]->Count() == 0);
    CHECK(t->piles[3]->Count() == 0);

    // Another card, or the 9 without the combined pile, is refused.
    answers.Forget();
    // The seven on place 6 matches the seven in the hand, so this play would be a good capture in
    // another turn. Here the message shows that the duty to take the combined pile comes before
    // the match.
    ClickPile(*t, 6);
    t->OnCardClicked(Find(t->Seat(0), 7, D));
    CHECK(answers.Texts() == std::vector<std::wstring>{kTakeCombined});
    ClickPile(*t, 6);
    // A trail is no way out either, and leaves no empty place chosen.
    answers.Forget();
    // The first click raises the six and the click on the empty place 8 tries to lay it there. The
    // refusal leaves the card raised, so a further click below has to lower it before the nine is
    // played.
    t->OnCardClicked(Find(t->Seat(0), 6, S));
    ClickPile(*t, 8);
    CHECK(answers.Texts() == std::vector<std::wstring>{kTakeCombined});
    CHECK(Selected(*t).empty());
    t->OnCardClicked(Find(t->Seat(0), 6, S)); // lowered again
    // The 9 takes the combined pile.
    answers.Forget();
    ClickPile(*t, 0);
    t->OnCardClicked(Find(t->Seat(0), 9, D));
    REQUIRE(t->Seat(0).MoveCount() == 1);
    t->Tick();
    CHECK(answers.AskedDialogs().empty());
    CHECK(t->faults.empty());
    // Four cards from the combined pile and the nine itself.
    CHECK(t->Seat(0).tricks == 5);
    CHECK(t->TURN == 1);
    CHECK(t->combinedPile == 12);
    CHECK(t->piles[0]->Count() == 0);
}

// ---- The user's clicks

TEST_CASE("Clicks: not in the opponent's turn, not while a move is on its way, and a click undoes a selection")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(16, true);
    // Run at the start of each part, since doctest enters the test case anew for each subcase. The
    // two fives on the table and the five in the hand give a capture, the nine gives a card that
    // matches nothing.
    auto rig = [&] {
        Rig(*t, {std::vector<Face>{{5, D}, {9, S}}, {{3, S}, {4, S}}}, {{0, {{5, C}}}, {1, {{4, H}}}, {2, {{5, H}}}},
            8, 0);
        answers.Forget();
        answers.TopUp();
    };

    SUBCASE("the opponent's turn: a card click says whose turn it is, piles stay as they are")
    {
        rig();
        t->TURN = 1;
        t->OnCardClicked(Find(t->Seat(0), 5, D));
        CHECK(answers.Texts() == std::vector<std::wstring>{L"It is Alfred's turn to play"});
        // The click on the pile is ignored without a word: of the two messages counted below, one
        // came from the card and one from the right click.
        ClickPile(*t, 0);
        t->OnRightClick();
        CHECK(answers.Texts().size() == 2); // the right click says it again
        CHECK(Selected(*t).empty());
        CHECK(t->Seat(0).MoveCount() == 0);
    }
    SUBCASE("outside play the piles take no clicks")
    {
        // The state is set by hand after rigging, so the cards would allow a choice and the state
        // alone keeps it from happening. The right click must stay silent here, unlike in the
        // opponent's turn.
        for (GameState state : {kStateTrickComplete, kStateHandOver, kStateIdle}) {
            rig();
            t->STATUS = state;
            ClickPile(*t, 0);
            CHECK(Selected(*t).empty());
            t->OnRightClick();
        }
        CHECK(answers.AskedDialogs().empty());
    }
    SUBCASE("a queued move: clicks and right clicks are ignored until it is applied")
    {
        rig();
        ClickPile(*t, 0);
        ClickPile(*t, 2);
        t->OnCardClicked(Find(t->Seat(0), 5, D));
        REQUIRE(t->Seat(0).MoveCount() == 1);
        // The snapshot is taken with the move already queued. The clicks that follow must not
        // alter it; a changed selection would no longer fit the piles named in the queued record.
        const std::string queued = Details(*t);
        ClickPile(*t, 1);
        ClickPile(*t, 0);
        t->OnCardClicked(Find(t->Seat(0), 9, S));
        t->OnRightClick();
        CHECK(Details(*t) == queued);
        CHECK(answers.AskedDialogs().empty());
        t->Tick();
        // The five of the hand and the two fives chosen before the move was queued. The later
        // clicks on other piles had no part in it.
        CHECK(t->Seat(0).tricks == 3);
    }
    SUBCASE("a click on a chosen pile deselects it, an empty one included")
    {
        rig();
        ClickPile(*t, 0);
        ClickPile(*t, 1);
        ClickPile(*t, 0);
        CHECK(Selected(*t) == std::vector<std::size_t>{1});
        // The selection is set directly because a click cannot choose an empty place while no card
        // is raised. Such a place must still be open to a click that clears it.
        t->piles[7]->SetSelected(true);
        ClickPile(*t, 7);
        CHECK(Selected(*t) == std::vector<std::size_t>{1});
        // An empty place without a raised card takes no click.
        ClickPile(*t, 8);
        CHECK(Selected(*t) == std::vector<std::size_t>{1});
        // A click on the raised card lowers it again.
        ClickPile(*t, 1);
        Card* nine = Find(t->Seat(0), 9, S);
        // With no pile chosen a click on a card raises it and plays nothing. The choice of pile 1
        // was cleared just before, as the same click would otherwise try a capture with it.
        t->OnCardClicked(nine);
        CHECK(nine->raised);
        t->OnCardClicked(nine);
        CHECK_FALSE(nine->raised);
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->Seat(0).MoveCount() == 0);
    }
}

// ---- The opponent's pause

TEST_CASE("The opponent's card lies 20 ticks in playedCard; saved then, it is restored once and played")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(17, true);
    Rig(*t, {std::vector<Face>{{5, D}, {4, D}}, {{8, S}, {4, S}}}, {{0, {{8, C}}}, {1, {{4, H}}}}, 8, 1, 0);
    Card* eight = Find(t->Seat(1), 8, S);
    // The opponent's play runs in two steps. The first tick moves the card from the hand to
    // playedCard, marks the chosen piles and starts the delay; the capture itself follows when the
    // delay has run out.
    t->SubmitPlayOf(1, eight, Flags({0}), false);
    t->Tick();
    CHECK(t->STATUS == kStateTrickComplete);
    CHECK(t->DELAY == 20);
    CHECK(CardIds(*t->playedCard) == std::vector<std::uint32_t>{eight->id});
    CHECK_FALSE(t->Seat(1).FindCardById(eight->id));
    // The record's pile flags appear as the selection during the pause, so the user can see what
    // is about to be taken. The saved game must carry them, or the restored play would not know
    // its piles.
    CHECK(Selected(*t) == std::vector<std::size_t>{0});

    // Saved now, restored by the next start of the program.
    Table restored(0, &answers);
    // The file is written into the folder of the second table, where its RestoreGame looks, and
    // enciphered with the key for saved games that this reading expects.
    const std::wstring path = restored.folder.Path() + L"TablanetteSave.xml";
    {
        LwXml writer;
        t->SaveXml(writer);
        REQUIRE(writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()));
    }
    answers.Forget();
    restored->RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    REQUIRE(Details(*restored) == Details(*t));
    // Both tables go through the same steps. After 19 ticks the pause still holds and the
    // twentieth ends it, which pins the length exactly. Two cards, not more, show that the
    // restored table played the waiting card once.
    for (TestTablanette* g : {&*t, &*restored}) {
        Ticks(*g, 19);
        CHECK(g->STATUS == kStateTrickComplete);
        g->Tick();
        CHECK(g->STATUS == kStatePlaying);
        CHECK(g->playedCard->Count() == 0);
        CHECK(g->Seat(1).tricks == 2);
        CHECK(g->lastCapturer == 1);
        CHECK(g->TURN == 0);
        CHECK(g->faults.empty());
    }
    CHECK(Details(*restored) == Details(*t));

    // The user's own play is applied at once.
    t->SubmitPlayOf(0, Find(t->Seat(0), 4, D), Flags({1}), false);
    // The four takes the other four, so two cards are added after a single tick, and the state is
    // not the pause: the delay is for the opponent's cards.
    const std::uint32_t before = t->Seat(0).tricks;
    t->Tick();
    CHECK(t->STATUS == kStatePlaying);
    CHECK(t->Seat(0).tricks == before + 2);
}

// ---- Records on the wire and their intake

TEST_CASE("Online: the user's records go out whole and clean; others' are taken only whole, for their person, and judged")
{
    FakeConnection link;
    AutoAnswer answers;
    Table t(0, &answers);
    // Brings the table to the same state for each part and row: the old game is dropped, the
    // connection is attached again, and seat 1 goes to a person, since records are accepted only
    // for a seat that a person at another program holds.
    auto restart = [&] {
        t->ResetGame();
        t->SetConnection(nullptr);
        t->SetConnection(&link);
        t->SetPlayer(1, L"Gustav", false);
        t->StartOnlineGame(18, true);
        Rig(*t, {std::vector<Face>{{9, D}, {7, S}}, {{5, S}, {4, S}, {9, S}}},
            {{0, {{4, C}}}, {1, {{5, H}}}, {2, {{7, H}}}}, 8, 0);
        answers.Forget();
        answers.TopUp();
    };
    // The link keeps the frames of other kinds too, such as those of the start of a game. This
    // picks the payloads of the moves, in the order they were sent, and they add up over several
    // restarts.
    auto moves = [&] {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& frame : link.Sent()) {
            if (frame.header.type == kMsgMove)
                out.push_back(frame.payload);
        }
        return out;
    };

    SUBCASE("the user's records: 20 bytes, the seat in byte 18, the kind in byte 19, nothing stale")
    {
        restart();
        // Whatever an earlier frame left in the connection's buffer.
        std::memset(link.SendBuffer(), 0xAA, kFrameBufferSize);
        ClickPile(*t, 0);
        ClickPile(*t, 1);
        t->OnRightClick();
        t->Tick();
        // The buffer is filled with 0xAA again before the second record. A field the game forgot
        // to write would then go out as 0xAA and fail the comparison of all 20 bytes.
        std::memset(link.SendBuffer(), 0xAA, kFrameBufferSize);
        ClickPile(*t, 0);
        Card* nine = Find(t->Seat(0), 9, D);
        t->OnCardClicked(nine);
        // A refused one is never sent.
        t->Tick();
        // After the capture the turn went to seat 1. It is set back by hand so that the user can
        // make one more play without a record from the other side.
        t->TURN = 0;
        ClickPile(*t, 2);
        t->OnCardClicked(Find(t->Seat(0), 7, S)); // the 7 is all that is left: takes the 7
        const auto sent = moves();
        REQUIRE(sent.size() == 3);
        for (const auto& payload : sent)
            REQUIRE(payload.size() == 20);
        // Flags for places 0 and 1, no card id, the value 9 in bytes 16 and 17 with the low byte
        // first, seat 0 and kind 1. A play has the card's id instead and leaves value and kind at
        // 0.
        const std::vector<std::uint8_t> combine{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1};
        CHECK(sent[0] == combine);
        std::vector<std::uint8_t> play{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(&play[12], &nine->id, 4);
        CHECK(sent[1] == play);
        CHECK(sent[2][2] == 1);
        CHECK(sent[2][18] == 0);
        CHECK(sent[2][19] == 0);
        // A refused click: nothing goes out.
        answers.Forget();
        restart();
        // Moves sent earlier in this test stay in the link, so the check compares the number
        // before and after the click instead of expecting none. The 4 and 5 add up to the nine,
        // but without being combined first they may not be taken.
        const std::size_t before = moves().size();
        ClickPile(*t, 0);
        ClickPile(*t, 1);
        t->OnCardClicked(Find(t->Seat(0), 9, D));
        CHECK(answers.Texts() == std::vector<std::wstring>{kMayNotTake});
        CHECK(moves().size() == before);
    }
    SUBCASE("the intake")
    {
        // A record must have exactly 20 bytes and name a seat that belongs to another person. One
        // of the user's own seat is turned away too, or another program could play the user's
        // cards.
        struct Case {
            const char* name;
            std::size_t length;
            std::uint8_t seat;
            bool queued;
        };
        const Case cases[] = {
            {"20 bytes for the person's seat", 20, 1, true}, {"16 bytes", 16, 1, false},
            {"21 bytes", 21, 1, false},                      {"seat 2", 20, 2, false},
            {"the user's own seat", 20, 0, false},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart();
            std::vector<std::uint8_t> payload(c.length, 0);
            // Bytes 18 and 19 exist only in the longer payloads. The 16-byte row has its seat in
            // byte 9 instead, so that its length, and not a missing seat, is what keeps it out.
            if (c.length > 19) {
                payload[18] = c.seat;
                payload[0] = 1;
                const std::uint32_t id = Find(t->Seat(1), 4, S)->id;
                std::memcpy(&payload[12], &id, 4);
            } else {
                payload[9] = c.seat; // where the framework's record keeps it
            }
            t->HandleOnlineMessage(kMsgMove, payload.data(), payload.size());
            CHECK(t->Seat(0).MoveCount() == 0);
            CHECK(t->Seat(1).MoveCount() == (c.queued ? 1u : 0u));
        }
    }
    SUBCASE("a received record the rules refuse puts the table out of step; one they take is played")
    {
        struct Case {
            const char* name;
            std::vector<TablanetteMove> records;
            bool refused;
        };
        restart();
        // The ids are looked up once and used after each later restart. That holds because a card
        // keeps its id when the table is reset and dealt again.
        const std::uint32_t four = Find(t->Seat(1), 4, S)->id;
        const std::uint32_t nine = Find(t->Seat(1), 9, S)->id;
        const std::uint32_t notHeld = Find(t->Seat(0), 9, D)->id;
        // Starts from a zeroed record, so the value stays 0 and the kind is that of a play. The
        // helper for combinations leaves the card's id at 0 in the same way and sets the kind to
        // 1.
        auto play = [](std::uint32_t id, Tablanette::PileFlags flags) {
            TablanetteMove r{};
            std::memcpy(r.piles, flags.data(), 12);
            r.cardId = id;
            r.seat = 1;
            return r;
        };
        auto combine = [](std::uint16_t value, Tablanette::PileFlags flags) {
            TablanetteMove r{};
            std::memcpy(r.piles, flags.data(), 12);
            r.value = value;
            r.seat = 1;
            r.kind = 1;
            return r;
        };
        // Place 0 holds 4, place 1 holds 5 and place 2 holds 7. The value 12 is the true sum of 7
        // and 5, but no card counts 12; the value 10 for 4 and 5 is off by one. In the row of the
        // combination not taken the first record is good, and the trail after it is what breaks
        // the rules.
        const Case cases[] = {
            {"a card it does not hold", {play(notHeld, Flags({0}))}, true},
            {"a pile of another count", {play(four, Flags({1}))}, true},
            {"an empty place with a pile", {play(four, Flags({0, 5}))}, true},
            {"no pile on a table with room", {play(four, {})}, true},
            {"a combination without its card", {combine(12, Flags({2, 1}))}, true},
            {"a combination of a wrong sum", {combine(10, Flags({0, 1}))}, true},
            {"a combination not taken", {combine(9, Flags({0, 1})), play(four, Flags({5}))}, true},
            {"an unknown kind", {[&] {
                 TablanetteMove r = play(four, Flags({0}));
                 r.kind = 2;
                 return r;
             }()},
             true},
            {"a capture", {play(four, Flags({0}))}, false},
            {"a combination and its capture", {combine(9, Flags({0, 1})), play(nine, Flags({0}))}, false},
        };
        for (const Case& c : cases) {
            INFO(std::string(c.name));
            restart();
            // Rigging gave the turn to seat 0. Without this the records would be refused for
            // coming out of turn, and the rows would say nothing about their own reason.
            t->TURN = 1;
            for (const TablanetteMove& record : c.records) {
                std::uint8_t payload[20];
                std::memcpy(payload, &record, 20);
                t->HandleOnlineMessage(kMsgMove, payload, 20);
            }
            answers.TopUp();
            // One tick for each record and one to spare. For a good play that still lies within
            // the pause of 20 ticks, so the state checked below is the pause.
            Ticks(*t, static_cast<int>(c.records.size()) + 1);
            // A record from another program that breaks the rules means the two tables hold
            // different cards. Playing on would only widen the gap, so the game is reset and the
            // user told. A record made at this table is treated more mildly, as the next part
            // shows.
            if (c.refused) {
                CHECK(answers.Texts() == std::vector<std::wstring>{kOutOfStep});
                CHECK(t->STATUS == kStateIdle);
            } else {
                CHECK(answers.AskedDialogs().empty());
                CHECK(t->STATUS == kStateTrickComplete);
                Ticks(*t, 20);
                CHECK(t->TURN == 0);
                CHECK(t->Seat(1).tricks >= 2);
                CHECK(t->faults.empty());
            }
            t->faults.clear();
        }
    }
    SUBCASE("a record made here that the rules refuse is dropped, and the table plays on")
    {
        restart();
        t->SubmitPlayOf(0, Find(t->Seat(0), 9, D), Flags({0}), false);
        answers.TopUp();
        t->Tick();
        CHECK(answers.AskedDialogs().empty());
        CHECK(t->STATUS == kStatePlaying);
        CHECK(t->TURN == 0);
        CHECK(t->Seat(0).MoveCount() == 0);
        // The test table counts the records it turned down. Together with the empty queue this
        // shows that the record was judged once and dropped, not merely left waiting.
        CHECK(t->refused == 1);
    }
    t->SetConnection(nullptr);
}

// ---- The computer player

TEST_CASE("The computer takes the most cards, combining groups first, and sweeps a crowded table with a jack")
{
    using Piles = std::vector<std::pair<std::size_t, std::vector<Face>>>;
    struct Case {
        const char* name;
        std::vector<Face> hand;
        Piles piles;
        std::vector<Face> plays;            // the card it plays: one of these
        std::vector<std::int32_t> combines; // the values of its combinations
        std::size_t cards;                  // taken, its card included
    };
    // In the first row the eight would take 3 and 5, three cards with itself, while the ten takes
    // 3, 5 and 2 for four. With an ace, a 5 and a 6 on the table the ace takes the other ace as 1
    // and the combined 11 in one play, four cards in all. A jack wins when the table holds more
    // than the other card could take.
    const Case cases[] = {
        {"3, 5, 2 and a hand of 8 and 10: the 10 takes three",
         {{8, H}, {10, C}},
         {{0, {{3, C}}}, {1, {{5, D}}}, {2, {{2, H}}}},
         {{10, C}},
         {10},
         4},
        {"4 and 9, a hand of 9, 4 and a jack: a capture, not the jack",
         {{9, H}, {4, D}, {J, S}},
         {{0, {{4, C}}}, {1, {{9, D}}}},
         {{9, H}, {4, D}},
         {},
         2},
        {"four piles and a jack: the jack",
         {{5, H}, {J, S}},
         {{0, {{5, C}}}, {1, {{9, D}}}, {2, {{K, D}}}, {3, {{2, C}}}},
         {{J, S}},
         {},
         5},
        {"an ace and a 2 by a 3", {{3, H}}, {{0, {{A, C}}}, {1, {{2, D}}}, {2, {{K, D}}}}, {{3, H}}, {3}, 3},
        {"an ace and a 2 by a queen", {{Q, H}}, {{0, {{A, C}}}, {1, {{2, D}}}, {2, {{K, D}}}}, {{Q, H}}, {13}, 3},
        {"an ace as 1 and as 11", {{A, H}, {2, S}}, {{0, {{A, C}}}, {1, {{5, D}}}, {2, {{6, D}}}, {3, {{K, D}}}},
         {{A, H}}, {11}, 4},
        {"two groups of one count", {{9, H}}, {{0, {{4, C}}}, {1, {{5, D}}}, {2, {{2, D}}}, {3, {{7, S}}}, {4, {{K, S}}}},
         {{9, H}}, {9, 9}, 5},
    };
    Table t(0);
    t->StartOnlineGame(19, true);
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Rig(*t, {std::vector<Face>{{7, C}, {8, C}}, c.hand}, c.piles, 8, 1);
        // The computer queues its whole turn at once: the combinations in order and the play last.
        // Nothing has been applied yet, so the card it means to play is still found in its hand.
        t->ComputerPlay(1);
        Player& computer = t->Seat(1);
        REQUIRE(computer.MoveCount() == c.combines.size() + 1);
        for (std::size_t i = 0; i < c.combines.size(); ++i) {
            const TablanetteMove r = Record(computer.MoveAt(i));
            CHECK(r.kind == TablanetteMove::kCombine);
            CHECK(r.value == c.combines[i]);
        }
        const TablanetteMove play = Record(computer.MoveAt(c.combines.size()));
        CHECK(play.kind == TablanetteMove::kPlay);
        const Card* card = computer.FindCardById(play.cardId);
        REQUIRE(card);
        CHECK(std::any_of(c.plays.begin(), c.plays.end(),
                          [card](const Face& f) { return f.rank == card->rank && f.suit == card->suit; }));
        // Each record passes the rules as it is applied; the card shows
        // for a while, then takes.
        Ticks(*t, static_cast<int>(c.combines.size()) + 1);
        CHECK(t->refused == 0);
        CHECK(t->STATUS == kStateTrickComplete);
        Ticks(*t, 20);
        CHECK(t->faults.empty());
        t->faults.clear();
        CHECK(computer.tricks == c.cards);
        CHECK(t->TURN == 0);
        CHECK(t.table.Pane(1) == L"It is your turn to play");
    }
}

TEST_CASE("Without a capture the computer trails, mostly its lowest card; two 2s are never a king's")
{
    Table t(0);
    t->StartOnlineGame(20, true);
    std::map<std::uint32_t, int> laid;
    // The two 2s and the ace can make 1 to 5, or 11, 13 and 15 with the ace as 11. The hand counts
    // 14, 6, 9 and 8, so nothing can be taken and the computer has to trail on each of the 40
    // rounds.
    for (unsigned seed = 0; seed < 40; ++seed) {
        Rig(*t, {std::vector<Face>{{2, S}}, {{K, H}, {6, C}, {9, D}, {8, C}}},
            {{0, {{2, C}}}, {3, {{2, D}}}, {7, {{A, S}}}}, 8, 1);
        // Seeded anew for each round, after the rigging, so the rounds differ from each other but
        // give the same 40 choices in each run.
        t->SeedRandom(seed + 1);
        t->ComputerPlay(1);
        REQUIRE(t->Seat(1).MoveCount() == 1);
        const TablanetteMove r = Record(t->Seat(1).FrontMove());
        CHECK(r.kind == TablanetteMove::kPlay);
        // The first empty place.
        CHECK(r.piles[1] == 1);
        CHECK(std::count(r.piles, r.piles + 12, 1) == 1);
        const Card* card = t->Seat(1).FindCardById(r.cardId);
        REQUIRE(card);
        ++laid[card->rank];
        // The record is thrown away unplayed. The test is about the choice of the card, and the
        // next round rigs the table again.
        t->Seat(1).PopMove();
    }
    CHECK(laid[6] > laid[K]);
    CHECK(laid[6] > 20);
    CHECK(laid.size() > 1);
}

TEST_CASE("A full table: with no capture and no jack the card lies beyond the twelve places, and the game goes on")
{
    AutoAnswer answers;
    Table t(0, &answers);
    t->StartOnlineGame(21, true);
    // Twelve places of queens, tens and nines: no king and no two take any.
    std::vector<std::pair<std::size_t, std::vector<Face>>> piles;
    std::size_t i = 0;
    // Three ranks in four suits fill places 0 to 11 in turn. The smallest pair is 9 + 9 = 18,
    // above the king's 14, and no single pile counts 14 or 2, so kings and twos find nothing to
    // take.
    for (std::uint32_t rank : {Q, 10u, 9u}) {
        for (std::uint32_t suit = C; suit <= S; ++suit)
            piles.push_back({i++, {{rank, suit}}});
    }
    auto rig = [&](unsigned turn) {
        Rig(*t, {std::vector<Face>{{K, H}, {2, C}}, {{K, S}, {2, D}, {J, D}}}, piles, 8, turn);
        answers.Forget();
        answers.TopUp();
    };

    SUBCASE("the user's card, by a click")
    {
        rig(0);
        // The answer depends on the seat and not on the places alone. Seat 0 has no capture and no
        // jack, so the table is full for it, while seat 1 with its jack can still take everything,
        // as checked below.
        CHECK(t->IsTableFull(0));
        Card* king = Find(t->Seat(0), K, H);
        // On a full table there is no empty place to click, so the click on the card plays it at
        // once instead of raising it.
        t->OnCardClicked(king);
        REQUIRE(t->Seat(0).MoveCount() == 1);
        t->Tick();
        CHECK(CardIds(*t->overflow) == std::vector<std::uint32_t>{king->id});
        CHECK(t->TURN == 1);
        CHECK(answers.AskedDialogs().empty());
        // The opponent's jack takes them all, the card beyond included.
        CHECK_FALSE(t->IsTableFull(1));
        t->ComputerPlay(1);
        // One tick to lay the jack down, 20 for the pause and one to spare.
        Ticks(*t, 22);
        CHECK(t->faults.empty());
        CHECK(t->overflow->Count() == 0);
        // Twelve cards on the places, the king lying beyond them and the jack.
        CHECK(t->Seat(1).tricks == 14);
    }
    SUBCASE("the computer's card")
    {
        rig(1);
        // The jack would sweep the table, so it is moved from the hand to untaken. It has to go
        // somewhere and not just vanish, or the pack would no longer hold 52 cards.
        Card* jack = Find(t->Seat(1), J, D);
        t->Seat(1).RemoveCard(jack);
        t->untaken->AddCard(jack);
        CHECK(t->IsTableFull(1));
        t->ComputerPlay(1);
        REQUIRE(t->Seat(1).MoveCount() == 1);
        Ticks(*t, 22);
        CHECK(t->faults.empty());
        CHECK(t->overflow->Count() == 1);
        CHECK(t->TURN == 0);
        CHECK(t->refused == 0);
    }
}

// ---- Whole games

TEST_CASE("Whole seeded games: every seat the computer's choice, the rules and the points checked at every tick")
{
    struct Case {
        unsigned seed;
        unsigned position;
    };
    // The user sits at seat 0 in two of the games and at seat 1 in the other, so both positions of
    // the user and the computer are covered.
    const Case cases[] = {{101, 0}, {102, 1}, {103, 0}};
    int sweeps = 0;
    int jacks = 0;
    int combines = 0;
    int trails = 0;
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table t(c.position);
        t.answers.SetChoice(NoNewGame());
        GameDriver driver(*t, TestTablanette::PileList(), &t.answers);
        // The rules are then checked as the driver runs. A mistake shows at the tick that makes it
        // and not just in the final score.
        driver.SetCheck(Rules());
        t->StartOnlineGame(c.seed, true);
        driver.CheckNow(); // the deal, before the first move scores
        // The 20000 is a limit that stops a game which hangs; a failure prints the driver's report
        // of where it stood.
        REQUIRE_MESSAGE(driver.RunUntil([&](CardGame&) { return GameDone(*t); }, 20000), driver.Report());
        CHECK(t->handsStarted == 4);
        CHECK(t->refused == 0);
        // In a hand four of the 52 cards are dealt to the table and the other 48 are played from
        // the hands. Four hands make 192 plays, and a card lost or played twice would change the
        // number.
        CHECK(t->plays == 4 * 48);
        CHECK(driver.LocalMoves() > 0);
        // Added up over the games, since a single game need not contain each kind of play. The
        // checks at the end make sure that the seeds really led through sweeps, jacks,
        // combinations and trails.
        sweeps += t->sweeps;
        jacks += t->jacks;
        combines += t->combines;
        trails += t->trails;
        // The higher score wins.
        const std::int32_t user = t->Seat(c.position).score;
        const std::int32_t other = t->Seat(1 - c.position).score;
        const auto texts = t.answers.Texts();
        REQUIRE(texts.size() == 2);
        // At equal scores the text names neither side in a way this test fixes, so just the games
        // with a winner are compared.
        if (user != other)
            CHECK_MESSAGE(texts[0].find(user > other ? L"You won" : L"Alfred won") != std::wstring::npos,
                          Narrow(texts[0]));
        CHECK(texts[1] == L"Would you like to play a new game?");
        CHECK(FileExists((t.folder.Path() + L"Tablanette.hof").c_str()));
    }
    CHECK(sweeps > 0);
    CHECK(jacks > 0);
    CHECK(combines > 0);
    CHECK(trails > 0);
}

TEST_CASE("The same seed plays the same game")
{
    // Two traces of the state over 600 ticks from one seed. Comparing the steps and not the result
    // alone would catch a choice that depends on anything besides the seed, even if both games
    // ended alike.
    std::vector<std::string> traces[2];
    for (auto& trace : traces)
        trace = TableGameTests::SeededTrace<TestTablanette, Table>(
            4711, TestTablanette::PileList(), true, [](TestTablanette&, int tick) { return tick < 600; },
            Details);
    CHECK(traces[0] == traces[1]);
}

TEST_CASE("A game saved in a hand, in the opponent's pause or between hands ends as the unbroken game does")
{
    struct Case {
        unsigned seed;
        std::function<bool(TestTablanette&)> saveAt;
        int after; // ticks compared after the restore; 0: to the end of the game
    };
    // The four moments hold different kinds of state: an ordinary turn in the third deal, the
    // pause with 12 of its 20 ticks left, the rest between hands with 30 of 50 left, and a
    // combination made but not yet taken.
    const Case cases[] = {
        {301, [](TestTablanette& g) { return g.GAME == 3 && g.Stock().Count() == 16 && g.STATUS == kStatePlaying; },
         0},
        {302, [](TestTablanette& g) { return g.GAME == 2 && g.STATUS == kStateTrickComplete && g.DELAY == 12; }, 300},
        {303, [](TestTablanette& g) { return g.STATUS == kStateHandOver && g.DELAY == 30; }, 300},
        {304, [](TestTablanette& g) { return g.combinedPile < 12 && g.STATUS == kStatePlaying; }, 300},
    };
    AutoAnswer answers;
    answers.SetChoice(NoNewGame());
    for (const Case& c : cases) {
        CAPTURE(c.seed);
        Table unbroken(0, &answers);
        GameDriver driver(*unbroken, TestTablanette::PileList(), &answers);
        unbroken->StartOnlineGame(c.seed, true);
        driver.CheckNow();
        REQUIRE(driver.RunUntil([&](CardGame&) { return c.saveAt(*unbroken); }, 20000));
        const std::string atSave = Details(*unbroken);
        Table restored(0, &answers);
        const std::wstring path = TableGameTests::SaveAndRestore(*unbroken, restored, L"TablanetteSave.xml", answers);
        // The restored table must match before either goes on, since a later difference could not
        // be told from one in the play. The file is gone after the restore, so the same position
        // is not taken up a second time.
        REQUIRE(Details(*restored) == atSave);
        CHECK_FALSE(FileExists(path.c_str()));

        // Both tables are played on side by side and compared on the way. A restored random
        // generator or delay that was slightly off would part them here, even though the cards
        // agreed at the start.
        TableGameTests::PlayOnAlike<TestTablanette>(driver, *unbroken, *restored, TestTablanette::PileList(), answers,
                                    nullptr, Details,
                                    [&](int i) { return c.after == 0 ? !GameDone(*unbroken) : i < c.after; });
        CHECK(GameDone(*restored) == GameDone(*unbroken));
    }
}

// ---- The saved game

TEST_CASE("The saved game: FORCETAKE and LASTWINNER in range, CARDGAME and every place required")
{
    AutoAnswer answers;
    Table t(0, &answers);
    GameDriver driver(*t, TestTablanette::PileList(), &answers);
    t->StartOnlineGame(31, true);
    driver.CheckNow();
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->STATUS == kStatePlaying && t->GAME == 2 &&
                                                    t->Stock().Count() == 24 && t->TURN == 0 &&
                                                    t->Seat(0).MoveCount() == 0; },
                            20000));
    // A position from play, with cards taken and scores counted, serves better than a fresh deal:
    // more of the saved fields differ from their starting values. It is first loaded unchanged, so
    // that a refusal below can be put down to the edit.
    const std::wstring text = SavedText(*t);
    {
        Table fresh(0, &answers);
        REQUIRE(LoadText(*fresh, text));
        CHECK(Details(*fresh) == Details(*t));
    }
    struct Case {
        const char* name;
        std::wstring text;
        bool loads;
        std::uint32_t lastCapturer;
    };
    // The writer stores 0 as an empty element and other numbers as text. The search string follows
    // the seat that took last, or the replacement in the row of LASTWINNER would find nothing to
    // change.
    const std::wstring last = t->lastCapturer == 0 ? L"<LASTWINNER/>"
                                                   : L"<LASTWINNER>" + std::to_wstring(t->lastCapturer) +
                                                         L"</LASTWINNER>";
    // FORCETAKE may go up to 12, which means no combined pile; 13 is already refused, since it
    // would be used as an index of a place. LASTWINNER 7 is milder: the file loads and the value
    // becomes 2, nobody. For CARDGAME and PILES both tags are renamed, so the XML stays well
    // formed and the missing element is what counts.
    const Case cases[] = {
        {"FORCETAKE 500", Replace(text, L"<FORCETAKE>12</FORCETAKE>", L"<FORCETAKE>500</FORCETAKE>"), false, 0},
        {"FORCETAKE 13", Replace(text, L"<FORCETAKE>12</FORCETAKE>", L"<FORCETAKE>13</FORCETAKE>"), false, 0},
        {"LASTWINNER 7", Replace(text, last, L"<LASTWINNER>7</LASTWINNER>"), true, 2},
        {"no CARDGAME", Replace(Replace(text, L"<CARDGAME>", L"<CARDGAMEX>"), L"</CARDGAME>", L"</CARDGAMEX>"), false,
         0},
        {"no piles", Replace(Replace(text, L"<PILES>", L"<PILESX>"), L"</PILES>", L"</PILESX>"), false, 0},
        {"no taken cards", Replace(text, L"<TAKEN>", L"<TAKENX>"), false, 0},
        {"cut short", text.substr(0, text.size() - 20), false, 0},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table fresh(0, &answers);
        LwXml reader;
        // The result is not looked at here, because the text that is cut short may fail already at
        // this step. What matters is that LoadXml then refuses it as well.
        reader.LoadText(c.text.c_str(), c.text.size());
        CHECK(fresh->LoadXml(reader) == c.loads);
        if (c.loads)
            CHECK(fresh->lastCapturer == c.lastCapturer);
    }
    // The restore of such a file tells the user and leaves a reset table.
    Table fresh(0, &answers);
    const std::wstring path = fresh.folder.Path() + L"TablanetteSave.xml";
    {
        // A TABLANETTE element without the game around it.
        LwXml writer;
        writer.BeginElement(L"TABLANETTE");
        writer.WriteUInt(L"LASTWINNER", 0);
        writer.WriteUInt(L"FORCETAKE", 12);
        writer.EndElement();
        REQUIRE(writer.SaveFileEnciphered(path.c_str(), VantrelKeys::SavedGame()));
    }
    answers.Forget();
    answers.TopUp();
    // The file can be deciphered and read as XML, so the trouble is found only when the table
    // looks for the game inside. The user is told once and the table ends idle, ready for a new
    // game.
    fresh->RestoreGame();
    CHECK(answers.Texts() == std::vector<std::wstring>{L"There was a problem restoring your saved game."});
    CHECK(fresh->STATUS == kStateIdle);
}

TEST_CASE("A saved game the rules cannot reach is refused")
{
    AutoAnswer answers;
    Table t(0, &answers);
    GameDriver driver(*t, TestTablanette::PileList(), &answers);
    t->StartOnlineGame(32, true);
    driver.CheckNow();
    // The changes below need this position: cards in taken[0] to move away, at least two cards in
    // the hand to raise or play, an empty queue and the user's turn. A stock of 32 means the
    // second cards of the first hand have been dealt, 40 less two hands of four.
    REQUIRE(driver.RunUntil([&](CardGame&) { return t->STATUS == kStatePlaying && t->GAME == 1 &&
                                                    t->Stock().Count() == 32 && t->TURN == 0 &&
                                                    t->Seat(0).MoveCount() == 0 && t->Seat(0).tricks > 0 &&
                                                    t->Seat(0).Count() >= 2; },
                            20000));
    const std::wstring good = SavedText(*t);
    {
        Table fresh(0, &answers);
        REQUIRE(LoadText(*fresh, good));
    }
    struct Case {
        const char* name;
        std::function<void(TestTablanette&)> change;
    };
    // Both helpers return the first fitting place from 0 upwards. The null is for a table without
    // one; the changes below use the result directly and so rely on the position chosen above.
    auto nonEmpty = [](TestTablanette& g) {
        for (auto& pile : g.piles) {
            if (pile->Count() > 0)
                return pile.get();
        }
        return static_cast<SelectableHand*>(nullptr);
    };
    auto empty = [](TestTablanette& g) {
        for (auto& pile : g.piles) {
            if (pile->Count() == 0)
                return pile.get();
        }
        return static_cast<SelectableHand*>(nullptr);
    };
    // Each row breaks one rule and keeps the neighbouring ones as far as it can. A card moved to
    // taken[0], for instance, also raises tricks, so that the refusal comes from the stock or the
    // hands and not from a plain mismatch of the two counts.
    const Case cases[] = {
        {"a pile that counts other than its card", [&](TestTablanette& g) { nonEmpty(g)->value += 1; }},
        {"an empty place that counts", [&](TestTablanette& g) { empty(g)->value = 3; }},
        {"two cards on a place that is no combination",
         [&](TestTablanette& g) {
             Card* card = g.Seat(0).RemoveCard(nullptr);
             nonEmpty(g)->AddCard(card);
         }},
        {"a combined pile that is empty", [](TestTablanette& g) { g.combinedPile = 11; }},
        {"more cards taken than counted", [](TestTablanette& g) { g.Seat(0).tricks += 1; }},
        {"a card taken from the stock",
         [](TestTablanette& g) {
             // The stock shrinks by eight when both hands are dealt, so a single missing card
             // gives a size no deal can leave, although the pack is still complete.
             Card* card = g.Stock().RemoveCard(nullptr);
             g.taken[0]->AddCard(card);
             g.Seat(0).tricks += 1;
         }},
        {"a fifth card in the hand", [](TestTablanette& g) { g.Seat(0).AddCard(g.Stock().RemoveCard(nullptr)); }},
        {"the opponent two cards ahead",
         [](TestTablanette& g) {
             // The seats play in turn, so their hands can differ by one card at most, and on the
             // user's turn not in this direction. The card itself is properly accounted for as
             // taken.
             Card* card = g.Seat(0).RemoveCard(nullptr);
             g.taken[0]->AddCard(card);
             g.Seat(0).tricks += 1;
         }},
        {"a pause without a card", [](TestTablanette& g) { g.STATUS = kStateTrickComplete; }},
        {"the user's card in the pause",
         [](TestTablanette& g) {
             g.STATUS = kStateTrickComplete;
             g.playedCard->AddCard(g.Seat(0).RemoveCard(nullptr));
         }},
        {"a pile chosen in the computer's turn",
         [&](TestTablanette& g) {
             g.TURN = 1;
             nonEmpty(g)->SetSelected(true);
         }},
        {"an empty place chosen with nothing queued", [&](TestTablanette& g) { empty(g)->SetSelected(true); }},
        {"two raised cards",
         [](TestTablanette& g) {
             g.Seat(0).CardAt(0)->raised = true;
             g.Seat(0).CardAt(1)->raised = true;
         }},
        {"cards left to nobody during a hand",
         [](TestTablanette& g) {
             // Cards go to nobody only when a hand ends without a last taker. The count of the
             // seat is lowered with the move, so it still agrees with its cards.
             Card* card = g.taken[0]->RemoveCard(nullptr);
             g.untaken->AddCard(card);
             g.Seat(0).tricks -= 1;
         }},
        {"a score below the points taken", [](TestTablanette& g) { g.Seat(0).score = -1; }},
        {"a user's record the rules refuse",
         [](TestTablanette& g) { g.SubmitPlayOf(0, g.Seat(0).CardAt(0), Flags({0, 1, 2, 3, 4, 5}), false); }},
        {"two records of the user",
         [&](TestTablanette& g) {
             // The first record is a play on its own: a trail to the first empty place, or no
             // place at all when the table is full. What cannot be is the second one behind it, as
             // a turn has a single play.
             Card* a = g.Seat(0).CardAt(0);
             g.SubmitPlayOf(0, a, g.IsTableFull(0) ? Tablanette::PileFlags{} : [&] {
                 Tablanette::PileFlags f{};
                 for (std::size_t i = 0; i < 12; ++i) {
                     if (g.piles[i]->Count() == 0) {
                         f[i] = 1;
                         break;
                     }
                 }
                 return f;
             }(), false);
             g.SubmitPlayOf(0, g.Seat(0).CardAt(1), {}, false);
         }},
        {"a hand over with cards on the table", [](TestTablanette& g) { g.STATUS = kStateHandOver; }},
    };
    // Each change starts from a table freshly loaded from the good text, so the rows do not build
    // on each other. It is then saved and read by another table, which puts the checks of the
    // loader to the test and not those of the play.
    for (const Case& c : cases) {
        INFO(std::string(c.name));
        Table fresh(0, &answers);
        REQUIRE(LoadText(*fresh, good));
        c.change(*fresh);
        const std::wstring text = SavedText(*fresh);
        Table other(0, &answers);
        CHECK_FALSE(LoadText(*other, text));
    }
}

// ---- Twins

namespace {

// Seat 0 belongs to the host and seat 1 to the guest, both held by persons, so neither program
// chooses moves for the other's seat. Connecting in the constructor means a Twin is ready for use
// once it exists.
struct Twin : TableGameTests::TwinTables<Table> {
    Twin() : TwinTables(0, 1, {{L"Hester", false}, {L"Gustav", false}}) { Connect(); }
};

} // namespace

TEST_CASE("Twins: one person on each program, their combinations and captures crossing, play one game in step")
{
    Twin twin;
    GameDriver a(*twin.host, TestTablanette::PileList(), &twin.answers);
    GameDriver b(*twin.guest, TestTablanette::PileList(), &twin.answers);
    // Each driver plays its own seat and mirrors the other: seat 1 is remote for the host, seat 0
    // for the guest.
    a.SetMirroredSeats({1});
    b.SetMirroredSeats({0});
    for (GameDriver* d : {&a, &b}) {
        // The other person's choice drew from the generator once a turn,
        // before its first record.
        d->SetRemoteMirror([](CardGame& game, unsigned seat) {
            // A value below 12 means that a combination of this turn has already been applied, and
            // the choice behind it was drawn then. Drawing again would put this program's
            // generator ahead of the other's, and the next deal would differ.
            if (static_cast<Tablanette&>(game).GetCombinedPile() == 12)
                MirrorComputerChoice(game, seat);
        });
        d->SetCheck(Rules());
        // Each program pauses on the other's card only.
        d->SetTraceFilter([](CardGame& game) { return game.GetState() == kStateTrickComplete; });
    }
    TwinDriver driver(a, twin.hostLink, b, twin.guestLink);
    // A seed whose first move is the host's: a trace begins after a tick,
    // and the guest's first move would be in its first.
    unsigned seed = 808;
    // Each pass starts the host's game over with the next seed until seat 0 leads. The guest
    // starts later, with the seed that was kept, so it deals the same cards.
    for (;; ++seed) {
        twin.host->StartOnlineGame(seed, true);
        if (twin.host->TURN == 0)
            break;
    }
    // What the host sent while starting is handed over before the guest begins its own start with
    // the same seed.
    twin.hostLink.DeliverTo(*twin.guest);
    twin.guest->StartOnlineGame(seed, false);
    a.CheckNow();
    b.CheckNow();
    // Both programs must be done, as the last record still has to cross after one of them has
    // finished.
    REQUIRE_MESSAGE(driver.RunUntil([](CardGame& h, CardGame& g) {
        return GameDone(static_cast<TestTablanette&>(h)) && GameDone(static_cast<TestTablanette&>(g));
    }, 30000), driver.Report());
    CHECK(twin.host->Scores() == twin.guest->Scores());
    // A single refusal on either side would mean that the tables had parted. The equal counts of
    // combinations and sweeps show in addition that both saw the same kinds of play, not just the
    // same total.
    CHECK(twin.host->refused + twin.guest->refused == 0);
    CHECK(twin.host->combines == twin.guest->combines);
    CHECK(twin.host->combines > 0);
    CHECK(twin.host->sweeps == twin.guest->sweeps);
    // Each program sends only its user's records, 20 bytes each.
    for (auto* link : {&twin.hostLink, &twin.guestLink}) {
        // Collected as sets and compared whole: the seat set must hold just the sender's seat, and
        // the kinds must be 0 and 1, so both plays and combinations crossed the link from each
        // side and nothing else did.
        std::set<unsigned> seats;
        std::set<std::uint8_t> kinds;
        for (const auto& frame : link->Sent()) {
            if (frame.header.type != kMsgMove)
                continue;
            REQUIRE(frame.payload.size() == 20);
            seats.insert(frame.payload[18]);
            kinds.insert(frame.payload[19]);
        }
        CHECK(seats == std::set<unsigned>{link == &twin.hostLink ? 0u : 1u});
        CHECK(kinds == std::set<std::uint8_t>{0, 1});
    }
}
