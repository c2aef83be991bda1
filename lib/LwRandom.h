// The program's only source of random numbers: MT19937 with the 1998
// seeding. Every client of an online table re-seeds with the server's seed
// and must then draw exactly the same numbers, so this is bit-exact.
#pragma once

#include <cstdint>
#include <memory>

namespace LwLibrary {

class LwRandom {
public:
    LwRandom(); // seeded from the clock
    ~LwRandom();
    LwRandom(const LwRandom&) = delete;
    LwRandom& operator=(const LwRandom&) = delete;

    void Seed(std::uint32_t seed);
    // n = 0: the whole word; n = 1: 0; otherwise word mod n. One word per call.
    std::uint32_t Next(std::uint32_t n);
    // A digest of the whole state, for comparing two generators that must
    // draw alike (the programs at one table); changes with every draw.
    std::uint32_t StateDigest() const;
    // This generator draws on as `other` would from here (a state kept
    // aside to go back to).
    void CopyStateFrom(const LwRandom& other);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
