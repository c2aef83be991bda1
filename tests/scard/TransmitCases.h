// The transmit contract every reader keeps, as one table run over the fake
// reader and over the PC/SC reader with the test winscard.dll.
#pragma once

#include "scard/CardBytes.h"
#include "smartcard/LwSmartCard.h"

#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

namespace ScardTest {

// One row of the transmit table: the command to send, the answers the card is to give, and what
// must come of it. CheckTransmitCase does not load the script itself, so the caller has to put it
// on the reader's card first. The expected status is the one Transmit returns, which after a GET
// RESPONSE is that command's status and not the 61xx before it.
struct TransmitCase {
    const char* name;
    LwLibrary::CardCommandHeader header;
    Bytes dataIn; // empty: none given
    std::vector<CardSim::ScriptedAnswer> script;
    std::uint32_t status;
    Bytes copied;
    std::vector<Bytes> sent; // what reached the card, command by command
};

// Rows with an empty script rely on the card program's own refusals: 6700 for an Lc without its
// data, 6985 for a pick with no double-up open. The 61xx rows fix the fetch length as the smaller
// of the announced count and Le: 61 0A with Le 4 asks for 4, and 61 00, meaning 256, with Le 8
// asks for 8.
inline std::vector<TransmitCase> TransmitCases()
{
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    return {
        {"9002 with Le 3 copies three bytes", Header(0xFF, 0x30, 2, 0, 0, 3), {},
         {Answer(0x30, {0x11, 0x4C, 0x2A}, 0x9002)}, 0x9002, {0x11, 0x4C, 0x2A}, {{0xFF, 0x30, 2, 0, 3}}},
        {"SW1 6A copies nothing and comes back unchanged", Header(0xFF, 0x1A, 0, 0, 0, 4), {},
         {Raw(0x1A, {1, 2, 3, 4, 0x6A, 0x82})}, 0x6A82, {}, {{0xFF, 0x1A, 0, 0, 4}}},
        {"a status word with the bits of 9000 copies", Header(0xFF, 0x1A, 0, 0, 0, 4), {},
         {Answer(0x1A, {0, 0, 1, 0x2C}, 0x9F12)}, 0x9F12, {0, 0, 1, 0x2C}, {{0xFF, 0x1A, 0, 0, 4}}},
        {"61 05 with Le 8 fetches five bytes with GET RESPONSE", Header(0xFF, 0x14, 0, 0, 0, 8), {},
         {Answer(0x14, {9, 8, 7, 6, 5}, 0x6105)}, 0x9000, {9, 8, 7, 6, 5},
         {{0xFF, 0x14, 0, 0, 8}, {0x00, 0xC0, 0, 0, 5}}},
        {"61 0A with Le 4 fetches only four", Header(0xFF, 0x1A, 0, 0, 0, 4), {},
         {Answer(0x1A, eight, 0x610A)}, 0x9000, {1, 2, 3, 4}, {{0xFF, 0x1A, 0, 0, 4}, {0x00, 0xC0, 0, 0, 4}}},
        {"61 00 stands for 256 bytes", Header(0xFF, 0x14, 0, 0, 0, 8), {}, {Answer(0x14, eight, 0x6100)},
         0x9000, eight, {{0xFF, 0x14, 0, 0, 8}, {0x00, 0xC0, 0, 0, 8}}},
        {"a second 61xx is not fetched again", Header(0xFF, 0x1A, 0, 0, 0, 4), {},
         {Answer(0x1A, {}, 0x6104), Raw(0xC0, {0x61, 0x04})}, 0x6104, {},
         {{0xFF, 0x1A, 0, 0, 4}, {0x00, 0xC0, 0, 0, 4}}},
        {"a failed GET RESPONSE fails the command", Header(0xFF, 0x1A, 0, 0, 0, 4), {},
         {Answer(0x1A, {}, 0x6104), Answer(0xC0, {}, 0)}, 0, {}, {{0xFF, 0x1A, 0, 0, 4}, {0x00, 0xC0, 0, 0, 4}}},
        {"61xx to a command that expects nothing has nothing to fetch", Header(0xFF, 0x18, 3, 0, 0, 0), {},
         {Answer(0x18, {}, 0x6102)}, 0x9000, {}, {{0xFF, 0x18, 3, 0}}},
        {"exactly 90 00 with Le 4 copies nothing", Header(0xFF, 0x1A, 0, 0, 0, 4), {}, {Raw(0x1A, {0x90, 0x00})},
         0x9000, {}, {{0xFF, 0x1A, 0, 0, 4}}},
        {"a longer answer gives Le bytes", Header(0xFF, 0x32, 0, 0, 0, 1), {},
         {Answer(0x32, {0x8D, 0x11, 0x12}, 0x9000)}, 0x9000, {0x8D}, {{0xFF, 0x32, 0, 0, 1}}},
        {"a failed exchange returns 0", Header(0xFF, 0x1A, 0, 0, 0, 4), {}, {Answer(0x1A, {}, 0)}, 0, {},
         {{0xFF, 0x1A, 0, 0, 4}}},
        {"a one-byte answer is broken", Header(0xFF, 0x1A, 0, 0, 0, 4), {}, {Raw(0x1A, {0x90})}, 0, {},
         {{0xFF, 0x1A, 0, 0, 4}}},
        {"Lc and its data, no Le when Le is 0", Header(0xFF, 0x12, 0, 0, 5, 0), {0, 0xFF, 0, 0, 0xFF},
         {Answer(0x12, {}, 0x9000)}, 0x9000, {}, {{0xFF, 0x12, 0, 0, 5, 0, 0xFF, 0, 0, 0xFF}}},
        {"Lc alone when no data is given", Header(0xFF, 0x12, 0, 0, 5, 0), {}, {}, 0x6700, {},
         {{0xFF, 0x12, 0, 0, 5}}},
        {"neither Lc nor Le: four bytes", Header(0xFF, 0x18, 2, 0, 0, 0), {}, {}, 0x6985, {}, {{0xFF, 0x18, 2, 0}}},
    };
}

// What one command did: its status word, the bytes it reported copied, and
// the answer buffer checked around them.
inline void CheckTransmitCase(const TransmitCase& c, LwLibrary::LwSmartCard& reader,
                              const std::function<std::vector<Bytes>()>& sent)
{
    // The buffer is Le bytes of 0xCC followed by eight guard bytes, so Le 4 gives twelve. The 0xCC
    // filling makes stale bytes visible, because a zero found there later must have been written
    // by Transmit.
    constexpr std::uint8_t kGuard = 0xA5;
    Bytes buffer(c.header.le + 8u, 0xCC);
    std::fill(buffer.begin() + c.header.le, buffer.end(), kGuard);
    // Starts at a count no row expects, so a Transmit that leaves it unset on a failed command is
    // caught.
    std::size_t copied = 99;
    const std::uint32_t status =
        reader.Transmit(&c.header, c.dataIn.empty() ? nullptr : c.dataIn.data(), buffer.data(), &copied);
    CHECK(status == c.status);
    CHECK(copied == c.copied.size());
    // A count above Le has already failed the check before; going on could build a range past the
    // end of the buffer.
    if (copied > c.header.le)
        return;
    CHECK(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(copied)) == c.copied);
    // The rest of the answer buffer holds no stale bytes; nothing past it is written.
    for (std::size_t i = copied; i < c.header.le; ++i)
        CHECK(buffer[i] == 0);
    for (std::size_t i = c.header.le; i < buffer.size(); ++i)
        CHECK(buffer[i] == kGuard);
    // Asked for after the exchange, and compared whole, so an extra, missing or reordered command
    // fails. The callback must report this row's commands alone.
    CHECK(sent() == c.sent);
}

} // namespace ScardTest

namespace doctest {
// Lets doctest print a mismatch in the sent commands as hex, for example { FF1A000004 00C0000004
// }.
template <>
struct StringMaker<std::vector<ScardTest::Bytes>> {
    static String convert(const std::vector<ScardTest::Bytes>& list)
    {
        std::string text = "{";
        for (const ScardTest::Bytes& bytes : list)
            text += " " + ScardTest::Hex(bytes);
        return (text + " }").c_str();
    }
};
} // namespace doctest
