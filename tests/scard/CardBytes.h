// Small helpers shared by the smart-card tests: card codes by name, command
// bytes, scripted answers.
#pragma once

#include "smartcard/LwSmartCard.h"
#include "support/CardProgram.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ScardTest {

using Bytes = std::vector<std::uint8_t>;

// Codes by suit letter: C(1) the ace of clubs, S(13) the king of spades.
constexpr std::uint8_t C(std::uint8_t rank) { return static_cast<std::uint8_t>(0x10 | rank); }
// The suit is a single bit in the high nibble and the rank fills the low one, so D(13) is 0x2D and
// code & 0x0F gives the rank back. Ranks must stay within 1 to 13, as 16 or more would run into
// the suit bits.
constexpr std::uint8_t D(std::uint8_t rank) { return static_cast<std::uint8_t>(0x20 | rank); }
constexpr std::uint8_t H(std::uint8_t rank) { return static_cast<std::uint8_t>(0x40 | rank); }
constexpr std::uint8_t S(std::uint8_t rank) { return static_cast<std::uint8_t>(0x80 | rank); }

// Gives 0 for an answer too short to hold a status word, so a failed exchange can be compared like
// any other status.
inline std::uint16_t StatusOf(const Bytes& answer)
{
    return answer.size() < 2 ? 0 : static_cast<std::uint16_t>((answer[answer.size() - 2] << 8) | answer.back());
}

inline Bytes DataOf(const Bytes& answer)
{
    return answer.size() < 2 ? Bytes() : Bytes(answer.begin(), answer.end() - 2);
}

// A scratch card program builds the entry, so a 61xx status gets its data held for GET RESPONSE
// just as a directly scripted one does.
inline CardSim::ScriptedAnswer Answer(int ins, const Bytes& data, std::uint16_t status)
{
    CardSim::CardProgram scratch;
    scratch.ScriptAnswer(ins, data, status);
    return scratch.Scripted().front();
}

// Takes the bytes as the complete answer, status word included, which allows broken answers such
// as a lone 0x90.
inline CardSim::ScriptedAnswer Raw(int ins, const Bytes& answer)
{
    CardSim::ScriptedAnswer entry;
    entry.instruction = ins;
    entry.answer = answer;
    return entry;
}

inline std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Reads two digits at a time and ignores an odd last digit.
inline Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline LwLibrary::CardCommandHeader Header(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                           std::uint8_t lc, std::uint8_t le)
{
    LwLibrary::CardCommandHeader header;
    header.cla = cla;
    header.ins = ins;
    header.p1 = p1;
    header.p2 = p2;
    header.lc = lc;
    header.le = le;
    return header;
}

// The blackjack value of a hand of codes (aces 1 or 11).
inline int BlackjackTotal(const Bytes& codes)
{
    int total = 0;
    bool ace = false;
    for (std::uint8_t code : codes) {
        const int rank = code & 0x0F;
        total += rank >= 10 ? 10 : rank;
        ace = ace || rank == 1;
    }
    // Only one ace can count 11, since two would make 22. Ace and 6 total 7 and become 17; with a
    // 10 added they total 17 and stay there.
    return ace && total <= 11 ? total + 10 : total;
}

} // namespace ScardTest

namespace doctest {
template <>
struct StringMaker<ScardTest::Bytes> {
    static String convert(const ScardTest::Bytes& bytes) { return ("[" + ScardTest::Hex(bytes) + "]").c_str(); }
};
} // namespace doctest
