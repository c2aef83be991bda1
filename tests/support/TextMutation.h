// Seeded changes to a document's text, the kinds a damaged or hand-edited
// file shows: units flipped, put in, taken out or cut off at; numbers made
// extreme; lines doubled, moved or renamed; long runs of text put in, with
// right-to-left letters and marks among them. The same seed gives the same
// changes.
#pragma once

#include "lib/LwRandom.h"

#include <cstdint>
#include <string>

namespace TestSupport {

class TextMutation {
public:
    explicit TextMutation(std::uint32_t seed);

    // The text with one to `most` changes.
    std::wstring Apply(const std::wstring& text, unsigned most = 3);
    std::uint32_t Next(std::uint32_t range) { return range ? random_.Next(range) : 0; }

private:
    void ChangeOnce(std::wstring& text);

    LwLibrary::LwRandom random_;
};

} // namespace TestSupport
