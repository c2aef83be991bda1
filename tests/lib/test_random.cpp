/*
 * Pins the random generator to known output words and checks how its state is seeded, reduced to a
 * range, digested and copied. The state is a block of 624 words that is regenerated when used up,
 * so several cases draw past that point on purpose. Two generators are compared by drawing from
 * them in step.
 */
#include <doctest/doctest.h>

#include "lib/LwRandom.h"

using namespace LwLibrary;

TEST_CASE("MT19937 with the 1998 seeding gives the reference words")
{
    LwRandom random;
    random.Seed(5489);
    CHECK(random.Next(0) == 876359936u);
    CHECK(random.Next(0) == 1965004871u);
    CHECK(random.Next(0) == 1393879085u);
    // Three words are drawn already; this loop uses up the rest of the first 624, so the next draw
    // needs a regenerated state.
    for (int i = 3; i < 624; ++i)
        random.Next(0);
    CHECK(random.Next(0) == 2714958349u); // output 624: the first of the second block
    for (int i = 625; i < 1248; ++i)
        random.Next(0);
    CHECK(random.Next(0) == 164621626u);
}

TEST_CASE("Next reduces one word per call")
{
    LwRandom a;
    LwRandom b;
    a.Seed(5489);
    b.Seed(5489);
    CHECK(a.Next(1) == 0);        // consumes 876359936
    CHECK(b.Next(0) == 876359936u);
    // A bound takes the remainder of the word: 1965004871 gives 11 for 52 and 4 for 7. Even a
    // bound of 1 uses up a word, so both generators stay in step.
    CHECK(a.Next(52) == 1965004871u % 52);
    CHECK(b.Next(7) == 1965004871u % 7);
    CHECK(a.Next(0) == b.Next(0));
}

TEST_CASE("Seed 0 gives only zeros; re-seeding restarts the sequence")
{
    LwRandom random;
    random.Seed(0);
    for (int i = 0; i < 1300; ++i)
        REQUIRE(random.Next(0) == 0u);

    random.Seed(123456789);
    std::uint32_t first[10];
    for (auto& w : first)
        w = random.Next(1000);
    random.Seed(123456789);
    for (auto w : first)
        CHECK(random.Next(1000) == w);
}

TEST_CASE("Clock-seeded generators draw values in range")
{
    LwRandom random;
    // No Seed call here: the generator has to be usable straight from its constructor.
    for (int i = 0; i < 1000; ++i)
        REQUIRE(random.Next(13) < 13u);
}

TEST_CASE("The state digest: alike for generators that drew alike, apart after one more draw or another seed")
{
    LwRandom a;
    LwRandom b;
    a.Seed(90210);
    b.Seed(90210);
    CHECK(a.StateDigest() == b.StateDigest());
    // Across the regeneration of the state too.
    for (int i = 0; i < 700; ++i) {
        a.Next(52);
        REQUIRE(a.StateDigest() != b.StateDigest());
        b.Next(13); // the bound changes nothing of the state
        REQUIRE(a.StateDigest() == b.StateDigest());
    }
    b.Seed(90211);
    a.Seed(90210);
    CHECK(a.StateDigest() != b.StateDigest());
}

TEST_CASE("A copied state draws on as the original does, before and across the regeneration")
{
    // Draws before the copy: none, a few, just past one regeneration.
    const int counts[] = {0, 5, 623, 624, 700};
    for (int before : counts) {
        CAPTURE(before);
        LwRandom original;
        original.Seed(4711);
        for (int i = 0; i < before; ++i)
            original.Next(0);
        LwRandom copy;
        // A different seed first, so that equal digests can only come from the copy.
        copy.Seed(1);
        copy.CopyStateFrom(original);
        CHECK(copy.StateDigest() == original.StateDigest());
        // 1300 draws cross the regeneration at least twice, which shows that the position within
        // the block was copied along with the words.
        for (int i = 0; i < 1300; ++i)
            REQUIRE(copy.Next(0) == original.Next(0));
        // The copy is its own: drawing from it leaves the original alone.
        const std::uint32_t kept = original.StateDigest();
        copy.Next(0);
        CHECK(original.StateDigest() == kept);
        // A copy from itself changes nothing.
        const std::uint32_t own = copy.StateDigest();
        copy.CopyStateFrom(copy);
        CHECK(copy.StateDigest() == own);
    }
}
