// The ACS reader's framing and its name rules, without a port: messages to
// text and back, which answers count, the card command's message, the port
// a reader name asks for; and damaged text of every kind into the decoder.
#include "smartcard/LwMouse.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using LwLibrary::LwMouse;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Characters become bytes unchanged, so a frame can be written as a string literal and compared
// with what the encoder puts out.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The buffer is an exact fit: two digits for a byte plus STX and ETX, so four bytes need ten
// characters. The vector is then cut to the length returned, which makes a refused message come
// out empty.
Bytes Encode(const Bytes& message)
{
    Bytes text(2 * message.size() + 2);
    text.resize(LwMouse::EncodeFrame(message.data(), message.size(), text.data(), text.size()));
    return text;
}

// The buffer starts at full capacity and is cut to the count DecodeFrame returns, so comparing the
// result checks length and content at once.
Bytes Decode(const Bytes& text, std::size_t capacity = 1024)
{
    Bytes bytes(capacity);
    bytes.resize(LwMouse::DecodeFrame(text.data(), text.size(), bytes.data(), capacity));
    return bytes;
}

// Takes its bytes by value, so the caller's stay as they were; the check byte is computed over the
// bytes before it and appended.
Bytes WithCheck(Bytes bytes)
{
    bytes.push_back(LwMouse::FrameChecksum(bytes.data(), bytes.size()));
    return bytes;
}

} // namespace

TEST_CASE("Messages go out as STX, two upper-case digits a byte and ETX")
{
    // The literals are split after \x02 because a hex escape swallows the hex digits that follow
    // it.
    CHECK(Encode({0x01, 0x01, 0x00, 0x00}) == Text("\x02" "01010000" "\x03"));
    CHECK(Encode({0xAB, 0xCD, 0xEF, 0x09}) == Text("\x02" "ABCDEF09" "\x03"));
    CHECK(Encode({}) == Text("\x02\x03"));

    // No room for the whole frame: nothing at all.
    Bytes small(9, 0xEE);
    // These four bytes need ten characters, one more than the nine in the buffer.
    const Bytes status = {0x01, 0x01, 0x00, 0x00};
    CHECK(LwMouse::EncodeFrame(status.data(), status.size(), small.data(), small.size()) == 0);

    // Every byte survives the way there and back.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    CHECK(Decode(Encode(all)) == all);
}

TEST_CASE("Answers are decoded from the reader's text whatever comes around them")
{
    struct Case {
        const char* name;
        std::string text;
        Bytes bytes;
    };
    // In "1G2z" the G and z hold their places as zero digits, giving 10 20; skipping them would
    // give 12. The first row ends in 93 although the XOR of the bytes before it is 03: decoding
    // leaves the check byte to ValidAnswerLength.
    const Case cases[] = {
        {"a plain frame", "\x02" "01900002900093" "\x03", {0x01, 0x90, 0x00, 0x02, 0x90, 0x00, 0x93}},
        {"junk before STX is skipped", "xyz 77\r\n\x02" "0190" "\x03", {0x01, 0x90}},
        {"a second STX starts over", "\x02" "0190AB\x02" "0102" "\x03", {0x01, 0x02}},
        {"lower-case digits", "\x02" "abcdef" "\x03", {0xAB, 0xCD, 0xEF}},
        {"a character that is no digit counts 0", "\x02" "1G2z" "\x03", {0x10, 0x20}},
        {"an odd digit before ETX is dropped", "\x02" "0190A" "\x03", {0x01, 0x90}},
        {"ETX before any STX is no end", "\x03\x02" "01" "\x03", {0x01}},
        {"text after ETX is not read", "\x02" "01" "\x03" "\x02" "02" "\x03", {0x01}},
        {"no ETX: to the end of what came", "\x02" "0190", {0x01, 0x90}},
        {"no STX: nothing", "01900002900093\x03", {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(Decode(Text(c.text)) == c.bytes);
    }

    // The caller's buffer bounds the output, however long the frame.
    const Bytes text = Text("\x02" + std::string(600, '7') + "\x03");
    // The 600 digits stand for 300 bytes of 0x77. The buffer has 16 bytes to fill and then 8 guard
    // bytes; the decoder is told of 16, so a write past its capacity would change a guard.
    Bytes bytes(16, 0x00);
    bytes.resize(24, 0xA5);
    CHECK(LwMouse::DecodeFrame(text.data(), text.size(), bytes.data(), 16) == 16);
    CHECK(Bytes(bytes.begin(), bytes.begin() + 16) == Bytes(16, 0x77));
    CHECK(Bytes(bytes.begin() + 16, bytes.end()) == Bytes(8, 0xA5));
}

TEST_CASE("Only a whole, checked answer with 01 90 counts")
{
    // Byte 3 counts the bytes between itself and the check byte. Here that is 2, for 90 00; the
    // four bytes in front and the check byte make the length 2 + 5 = 7. In the next answer it is
    // 5, for a length of 10.
    const Bytes statusWord = WithCheck({0x01, 0x90, 0x00, 0x02, 0x90, 0x00});
    const Bytes data = WithCheck({0x01, 0x90, 0x00, 0x05, 0x11, 0x22, 0x33, 0x90, 0x02});
    struct Case {
        const char* name;
        Bytes answer;
        std::size_t length;
    };
    // Works on a copy. With recheck the last byte is computed anew over the rest, so the answer is
    // refused for the changed field and not for a stale check byte.
    const auto changed = [](Bytes bytes, std::size_t at, std::uint8_t value, bool recheck) {
        bytes[at] = value;
        if (recheck)
            bytes.back() = LwMouse::FrameChecksum(bytes.data(), bytes.size() - 1);
        return bytes;
    };
    // Byte 9 of data is its check byte. For the length rows, 6 + 5 = 11 and 4 + 5 = 9 both miss
    // the 10 bytes present, so neither a short nor a long count passes.
    const Case cases[] = {
        {"a status word alone", statusWord, 7},
        {"data and a status word", data, 10},
        {"a wrong check byte", changed(data, 9, data[9] ^ 0x01, false), 0},
        {"byte 1 not 0x90", changed(data, 1, 0x91, true), 0},
        {"byte 0 not 0x01", changed(data, 0, 0x02, true), 0},
        {"byte 3 says more than came", changed(data, 3, 0x06, true), 0},
        {"byte 3 says less than came", changed(data, 3, 0x04, true), 0},
        {"byte 3 far beyond the answer", changed(statusWord, 3, 0xFF, true), 0},
        {"four bytes", WithCheck({0x01, 0x90, 0x00}), 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(LwMouse::ValidAnswerLength(c.answer.data(), c.answer.size()) == c.length);
    }
}

TEST_CASE("A card command's message carries Lc, its data and Le in every case")
{
    struct Case {
        const char* name;
        Bytes command; // as the shared command code sends it
        Bytes message;
    };
    // The message is 01 A0, a count, the command with both Lc and Le, and the check byte. A
    // five-byte command ends in Le, so a zero Lc goes in before it: FF 1A 00 00 04 becomes FF 1A
    // 00 00 00 04, six bytes, count 06. Where Le is missing a zero is added, and a command whose
    // Lc does not match its data gives an empty message.
    const Case cases[] = {
        {"Le only", {0xFF, 0x1A, 0x00, 0x00, 0x04}, {0x01, 0xA0, 0x06, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x04, 0x46}},
        {"Lc and data, no Le", {0xFF, 0x12, 0x00, 0x00, 0x05, 0x00, 0xFF, 0x00, 0x00, 0xFF},
         WithCheck({0x01, 0xA0, 0x0B, 0xFF, 0x12, 0x00, 0x00, 0x05, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00})},
        {"Lc, data and Le", {0xFF, 0x16, 0x01, 0x00, 0x02, 0xAA, 0xBB, 0x01},
         WithCheck({0x01, 0xA0, 0x08, 0xFF, 0x16, 0x01, 0x00, 0x02, 0xAA, 0xBB, 0x01})},
        {"neither", {0xFF, 0x18, 0x02, 0x00}, WithCheck({0x01, 0xA0, 0x06, 0xFF, 0x18, 0x02, 0x00, 0x00, 0x00})},
        {"GET RESPONSE", {0x00, 0xC0, 0x00, 0x00, 0x05},
         WithCheck({0x01, 0xA0, 0x06, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x05})},
        {"too short", {0xFF, 0x18, 0x02}, {}},
        {"Lc longer than the data", {0xFF, 0x12, 0x00, 0x00, 0x05, 0x01, 0x02}, {}},
        {"bytes after Le", {0xFF, 0x12, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03}, {}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(LwMouse::CardCommandMessage(c.command.data(), c.command.size()) == c.message);
    }
}

TEST_CASE("A reader name chooses the ports that are tried")
{
    struct Case {
        std::wstring name;
        int port;
    };
    // The index counts from zero, so COM1 is 0 and COM4 is 3. COM5 and COMX name a port that
    // cannot be had and give kNoPort, while COM0 and the USB name leave the choice open.
    const Case cases[] = {
        {L"", LwMouse::kAnyPort},
        {L"COM1:ACS USB", 0},
        {L"COM3:ACS USB", 2},
        {L"COM4:ACS USB", 3},
        {L"COM0:ACS USB", LwMouse::kAnyPort},
        {L"USB :ACS USB", LwMouse::kAnyPort},
        {L"COM5:ACS USB", LwMouse::kNoPort},
        {L"COMX:ACS USB", LwMouse::kNoPort},
        {L"COM3:ACS US", LwMouse::kAnyPort}, // shorter than twelve: no choice
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(LwMouse::PortIndexFromName(c.name) == c.port);
    }

    // A name of another reader is refused before the USB device is looked
    // for (the serial ports' side is shown beside the simulated reader).
    for (std::wstring name : {L"pcsc:Desk Reader", L"COM1:Other Reader", L"COM1"}) {
        CAPTURE(name);
        // Create takes the name by reference and writes the found reader's name into it; the copy
        // shows that a refusal leaves it alone.
        const std::wstring asked = name;
        CHECK_FALSE(LwMouse::Create(name, 0, [](std::wstring&) {
            FAIL("the USB device was looked for");
            return false;
        }));
        CHECK(name == asked);
    }
}

// The generator has a fixed seed, so a failing round comes back on the next run.
TEST_CASE("Damaged and random answer text never leaves the buffers")
{
    // Valid answers, then each damaged: cut, bytes changed, bytes added,
    // frames glued together; and plain noise.
    std::mt19937 random(49);
    const Bytes valid[] = {
        WithCheck({0x01, 0x90, 0x00, 0x02, 0x90, 0x00}),
        WithCheck({0x01, 0x90, 0x00, 0x05, 0x11, 0x22, 0x33, 0x90, 0x02}),
        WithCheck({0x01, 0x90, 0x00, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x90, 0x00}),
    };
    constexpr std::size_t kGuard = 16;
    std::size_t accepted = 0;
    const auto start = std::chrono::steady_clock::now();
    // One round in four is noise; the other three start from a valid frame and damage it.
    for (int round = 0; round < 100000; ++round) {
        Bytes text;
        if (round % 4 == 0) {
            // Up to 79 characters. About a quarter are drawn from the 24 that mean something in a
            // frame, so that STX, ETX and digits turn up often enough to reach the decoder's inner
            // states.
            text.resize(random() % 80);
            for (auto& b : text)
                b = static_cast<std::uint8_t>(random() % 4 == 0 ? "\x02\x03" "0123456789ABCDEFabcdef"[random() % 24]
                                                               : random());
        } else {
            text = Encode(valid[random() % 3]);
            const int edits = 1 + static_cast<int>(random() % 4);
            // A cut at position 0 empties the text, and the loop must stop there because the next
            // position is taken modulo its size.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const std::size_t at = random() % text.size();
                switch (random() % 4) {
                case 0: text.resize(at); break;
                case 1: text[at] = static_cast<std::uint8_t>(random()); break;
                case 2: text.insert(text.begin() + at, static_cast<std::uint8_t>(random())); break;
                default: {
                    const Bytes more = Encode(valid[random() % 3]);
                    text.insert(text.begin() + at, more.begin(), more.end());
                }
                }
            }
        }
        // A third of the rounds get a capacity of 0 to 11, too small for many frames; 64 holds the
        // longest of the valid answers.
        const std::size_t capacity = random() % 3 == 0 ? random() % 12 : 64;
        // The guard bytes lie behind the capacity that DecodeFrame is told of, so they must still
        // be 0xA5 afterwards.
        Bytes bytes(capacity + kGuard, 0xA5);
        const std::size_t n = LwMouse::DecodeFrame(text.data(), text.size(), bytes.data(), capacity);
        REQUIRE(n <= capacity);
        REQUIRE(Bytes(bytes.begin() + capacity, bytes.end()) == Bytes(kGuard, 0xA5));
        const std::size_t length = LwMouse::ValidAnswerLength(bytes.data(), n);
        // An answer counts whole or not at all; a part of the decoded bytes is no valid result.
        REQUIRE((length == 0 || length == n));
        if (length) {
            ++accepted;
            REQUIRE(bytes[0] == 0x01);
            REQUIRE(bytes[1] == 0x90);
            REQUIRE(std::size_t{bytes[3]} + 5 == n);
        }
        // The damaged text itself, not decoded, serves as a card command, which gives
        // CardCommandMessage arbitrary Lc values and lengths.
        const Bytes command(text.begin(), text.begin() + std::min<std::size_t>(text.size(), 270));
        const Bytes message = LwMouse::CardCommandMessage(command.data(), command.size());
        // Byte 2 counts what lies between it and the check byte, so three bytes in front and one
        // behind make the size byte 2 + 4.
        REQUIRE((message.empty() || message.size() == std::size_t{message[2]} + 4));
    }
    // Without an accepted answer the checks inside the if above would not have run at all.
    CHECK(accepted > 0);
    MESSAGE("100000 frames in " << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                                << " s, " << accepted << " accepted");
}
