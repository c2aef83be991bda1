/*
 * Keeps a block of 624 words, refills it in one pass when it is used up, and tempers one word per
 * draw. Seed fills the block and marks it as spent, so the first Next after it regenerates before
 * handing anything out. CopyStateFrom and StateDigest cover both the words and the position, since
 * neither alone fixes the next draw.
 */
#include "lib/LwRandom.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace LwLibrary {

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::uint32_t kClockFallbackSeed = 0x016D6BCAu;
} // namespace

struct LwRandom::Impl {
    std::uint32_t state[kN] = {};
    int index = kN;
    const std::uint32_t matrix[2] = {0u, 0x9908B0DFu};

    void Regenerate()
    {
        // The update runs in place: from k = 227 on, (k + 397) % 624 wraps round to words already
        // renewed in this pass, so the ascending order matters.
        for (int k = 0; k < kN; ++k) {
            const std::uint32_t y = (state[k] & kUpper) | (state[(k + 1) % kN] & kLower);
            state[k] = state[(k + kM) % kN] ^ (y >> 1) ^ matrix[y & 1u];
        }
        index = 0;
    }
};

LwRandom::LwRandom() : impl_(std::make_unique<Impl>())
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME fileTime;
    Seed(SystemTimeToFileTime(&now, &fileTime) ? fileTime.dwLowDateTime : kClockFallbackSeed);
}

LwRandom::~LwRandom() = default;

void LwRandom::Seed(std::uint32_t seed)
{
    impl_->state[0] = seed;
    for (int i = 1; i < kN; ++i)
        impl_->state[i] = 69069u * impl_->state[i - 1];
    impl_->index = kN;
}

std::uint32_t LwRandom::Next(std::uint32_t n)
{
    if (impl_->index >= kN)
        impl_->Regenerate();
    std::uint32_t w = impl_->state[impl_->index++];
    w ^= w >> 11;
    w ^= (w << 7) & 0x9D2C5680u;
    w ^= (w << 15) & 0xEFC60000u;
    w ^= w >> 18;
    // The word is already taken at this point, so n = 1 moves the sequence on just as every other
    // n does.
    if (n == 0)
        return w;
    if (n == 1)
        return 0;
    return w % n;
}

std::uint32_t LwRandom::StateDigest() const
{
    // FNV-1a over the position and every word.
    std::uint32_t hash = 2166136261u;
    auto add = [&hash](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (word >> (8 * i)) & 0xFFu;
            hash *= 16777619u;
        }
    };
    add(static_cast<std::uint32_t>(impl_->index));
    for (std::uint32_t word : impl_->state)
        add(word);
    return hash;
}

void LwRandom::CopyStateFrom(const LwRandom& other)
{
    if (&other == this)
        return;
    std::copy(std::begin(other.impl_->state), std::end(other.impl_->state), std::begin(impl_->state));
    impl_->index = other.impl_->index;
}

} // namespace LwLibrary
