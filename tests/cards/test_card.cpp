// Cards: serial ids, rank and suit checks, names.
#include <doctest/doctest.h>

#include "framework/Card.h"
#include "lib/LwApp.h"

#include <sstream>
#include <string>
#include <thread>

using namespace LwLibrary;

// These tests pin down how cards get their ids, how raw numbers turn into rank and suit, and how
// cards are named. Ids come from a counter kept per thread, so a test that expects exact values
// resets it first. After that, each construction, copies and temporaries included, uses up the
// next number.
TEST_CASE("Serial ids restart after a reset; copies take new ids, assignment keeps the copied one")
{
    Card::ResetSerialCounter();
    const Card first(12, kSuitHearts);
    CHECK(first.id == 1);
    const Card copy(first);
    CHECK(copy.id == 2);
    CHECK(copy.rank == 12);
    CHECK(copy.baseSuit == kSuitHearts);
    Card third;
    CHECK(third.id == 3);
    CHECK(third.rank == 0);
    CHECK(third.suit == kSuitNone);
    CHECK_FALSE(third.isUp);
    // Assignment takes over the id as well, so third and copy now share id 2.
    third = copy;
    CHECK(third.id == 2);
    CHECK(third.rank == 12);
    third = third; // self-assignment changes nothing
    CHECK(third.id == 2);

    Card::ResetSerialCounter();
    CHECK(Card(1, kSuitClubs).id == 1);
}

TEST_CASE("Each thread numbers its own cards")
{
    Card::ResetSerialCounter();
    const Card here(2, kSuitClubs);
    std::uint32_t otherId = 0;
    std::thread other([&otherId] {
        Card::ResetSerialCounter();
        Card a(3, kSuitClubs);
        Card b(a);
        otherId = b.id;
    });
    // Joining first makes otherId ready to read. The other thread's reset and its two cards must
    // leave this thread's counter alone, so the next card here follows directly after here.
    other.join();
    CHECK(otherId == 2);
    CHECK(Card(4, kSuitClubs).id == here.id + 1);
}

TEST_CASE("ToRank and ToSuit")
{
    struct Row {
        std::uint32_t in, rank, suit;
    };
    // Ranks are capped at 15 and suits at 4, so 99 gives 15 and 4 instead of an error.
    const Row rows[] = {{0, 0, 0}, {3, 3, 3}, {4, 4, 4}, {7, 7, 4}, {14, 14, 4}, {15, 15, 4}, {99, 15, 4},
                        {0xFFFFFFFFu, 15, 4}};
    for (const Row& row : rows) {
        CAPTURE(row.in);
        CHECK(Card::ToRank(row.in) == row.rank);
        CHECK(Card::ToSuit(row.in) == row.suit);
    }
}

TEST_CASE("Names use the effective rank and the printed suit")
{
    LwAppConsole app(2001, 2000, 2002);
    struct Row {
        std::uint32_t rank, baseSuit, suit;
        const wchar_t* name;
    };
    // Rank 14 and rank 1 both read as Ace, and rank 0 is a Joker whatever its suit.
    const Row rows[] = {
        {14, kSuitSpades, kSuitSpades, L"(Ace of Spades)"},
        {1, kSuitClubs, kSuitClubs, L"(Ace of Clubs)"},
        {12, kSuitHearts, kSuitHearts, L"(Queen of Hearts)"},
        {11, kSuitDiamonds, kSuitHearts, L"(Jack of Diamonds)"}, // a jack made a trump keeps its printed suit
        {0, kSuitHearts, kSuitHearts, L"(Joker)"},
        {0, kSuitNone, kSuitNone, L"(Joker)"},
    };
    for (const Row& row : rows) {
        Card card(row.rank, row.baseSuit);
        // Changes only the suit in play; baseSuit keeps the value given to the constructor.
        card.suit = row.suit;
        std::wostringstream out;
        Card::GetName(app, card, out);
        CHECK(out.str() == row.name);
    }

    CHECK(std::wstring(GetSuitName(app, kSuitClubs)) == L"Clubs");
    CHECK(std::wstring(GetSuitName(app, kSuitDiamonds)) == L"Diamonds");
    CHECK(std::wstring(GetSuitName(app, kSuitHearts)) == L"Hearts");
    CHECK(std::wstring(GetSuitName(app, kSuitSpades)) == L"Spades");
    CHECK(std::wstring(GetSuitName(app, kSuitNone)) == L"No Trump");
    CHECK(std::wstring(GetSuitName(app, 9)) == L"No Trump");
}
