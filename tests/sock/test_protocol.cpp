// The protocol's records as bytes: what the builders write (and never leave
// behind from an earlier frame), what the parsers take and drop, the table
// list read to its bounds, and the port rule.
#include <doctest/doctest.h>

#include "online/Protocol.h"
#include "support/WideText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The letters run through 26 and start again, so neighbouring units differ and a text shifted or
// cut by a unit no longer compares equal. Seventy units from 'A' end at 'R', since 69 % 26 is 17.
std::wstring Units(wchar_t first, std::size_t count)
{
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<wchar_t>(first + i % 26);
    return text;
}

// The text of a UTF-16LE field, every unit of it (NULs included).
std::wstring FieldUnits(const std::uint8_t* field, std::size_t units)
{
    // Each unit is put together low byte first and NULs do not stop the loop, so a comparison
    // covers the padding behind a text as well as the text.
    std::wstring out;
    for (std::size_t i = 0; i < units; ++i)
        out += static_cast<wchar_t>(field[2 * i] | field[2 * i + 1] << 8);
    return out;
}

bool AllZero(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Appends the low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
void PutU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One table-list entry as the server writes it; `units` may lie about the name.
void PutEntry(Bytes& out, unsigned table, unsigned seat, bool busy, bool computer, const std::wstring& name,
              std::uint32_t units)
{
    // A 1 announces an entry; a 0 in this place closes the list. With the four single bytes and
    // the unit count, the fixed part is 12 bytes, and the name follows at two bytes a unit.
    PutU32(out, 1);
    out.push_back(static_cast<std::uint8_t>(table));
    out.push_back(static_cast<std::uint8_t>(seat));
    out.push_back(busy ? 1 : 0);
    out.push_back(computer ? 1 : 0);
    PutU32(out, units);
    // No NUL is written behind the name, so the reader can find the next entry only through the
    // unit count.
    for (wchar_t unit : name) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// The honest form: the count is the name's real length and both flags are off.
void PutEntry(Bytes& out, unsigned table, unsigned seat, const std::wstring& name)
{
    PutEntry(out, table, seat, false, false, name, static_cast<std::uint32_t>(name.size()));
}

struct Seen {
    unsigned table;
    unsigned seat;
    std::wstring name;
};

// Runs the reader until it refuses. The single entry is filled again by each call, so its name is
// copied into a string of its own before the next one.
std::vector<Seen> ReadList(const Bytes& payload)
{
    std::vector<Seen> out;
    TableListReader reader(payload.data(), payload.size());
    TableListEntry entry;
    while (reader.Next(entry))
        out.push_back({entry.table, entry.seat, entry.name.text});
    return out;
}

} // namespace

TEST_CASE("Port rule: the word 56000 + index, reached with its bytes swapped")
{
    struct Case {
        unsigned index;
        std::uint16_t wire;
    };
    // 56000 is 0xDAC0, and swapped it is 0xC0DA, or 49370. Index 17 gives 0xDAD1, swapped 0xD1DA,
    // or 53722.
    const Case cases[] = {{0, 49370}, {17, 53722}, {18, 53978}, {19, 54234}, {23, 55258}};
    for (const Case& c : cases) {
        CAPTURE(c.index);
        CHECK(ServerPortWord(c.index) == 56000 + c.index);
        CHECK(WirePort(ServerPortWord(c.index)) == c.wire);
        // Swapping twice gives the word back, so the same function serves in both directions.
        CHECK(WirePort(c.wire) == ServerPortWord(c.index));
    }
}

TEST_CASE("Frame header in front of a payload in place")
{
    // Sixteen bytes are enough although the declared payload is 0x0184, or 388: only the 8 header
    // bytes are written, and the result 396 is the size of the whole frame.
    std::uint8_t frame[16];
    std::memset(frame, 0xEE, sizeof(frame));
    CHECK(WriteFrame(frame, kFrameMarker, kMsgSeatTake, 0x0184) == 8 + 0x0184);
    // All three fields are little-endian: the marker in bytes 0 to 3, the payload length in 4 and
    // 5, the type in 6 and 7.
    const std::uint8_t expected[] = {0x89, 0xA0, 0x55, 0xE2, 0x84, 0x01, 0x07, 0x00};
    CHECK(std::memcmp(frame, expected, 8) == 0);
    CHECK(frame[8] == 0xEE);
}

// The record is four fields of 64 units, 128 bytes each: name at 0, password at 128, new name at
// 256, new password at 384.
TEST_CASE("Login record: fields cut at 64 units, zero wherever nothing is written")
{
    std::uint8_t record[kLoginRecordSize];

    SUBCASE("a 64-unit name fills its field without a NUL")
    {
        // The fill makes a byte the builder skips show up as 0xAA, so every zero found later was
        // written by it.
        std::memset(record, 0xAA, sizeof(record));
        const std::wstring name = Units(L'a', 64);
        BuildLoginRecord(record, name.c_str(), L"pw");
        CHECK(FieldUnits(record, 64) == name);
        // The explicit length keeps the NUL in the expected string; built from the pointer alone
        // it would end after "pw" and never equal three units.
        CHECK(FieldUnits(record + 128, 3) == std::wstring(L"pw\0", 3));
    }
    SUBCASE("70 units are cut to 64, the password field untouched by them")
    {
        // Without the cut, the last six units would land in bytes 128 to 139, inside the password.
        // There, 'x' takes two bytes and the other 126 must be zero.
        const std::wstring name = Units(L'A', 70);
        BuildLoginRecord(record, name.c_str(), L"x");
        CHECK(FieldUnits(record, 64) == name.substr(0, 64));
        CHECK(record[128] == 'x');
        CHECK(AllZero(record + 130, 126));
    }
    SUBCASE("an empty password is 128 zero bytes; no change leaves 256 zero bytes")
    {
        std::memset(record, 0xAA, sizeof(record));
        BuildLoginRecord(record, L"Alice", L"");
        CHECK(AllZero(record + 128, 128));
        CHECK(AllZero(record + 256, 256));
        CHECK(AllZero(record + 10, 118)); // after "Alice"
    }
    SUBCASE("a change writes both new fields; a missing new password stays zero")
    {
        std::memset(record, 0xAA, sizeof(record));
        BuildLoginRecord(record, L"Alice", L"old", L"Alicia", L"new");
        CHECK(FieldUnits(record + 256, 7) == std::wstring(L"Alicia\0", 7));
        CHECK(FieldUnits(record + 384, 4) == std::wstring(L"new\0", 4));
        // Built over the record that still holds "new", so the field must be cleared even when no
        // new password is given.
        BuildLoginRecord(record, L"Alice", L"old", L"Alicia", nullptr);
        CHECK(AllZero(record + 384, 128));
    }
}

TEST_CASE("Seat record: built over a dirty buffer, parsed only at 132 bytes")
{
    // The 8 extra bytes stand guard behind the record's 132 and must keep their fill.
    std::uint8_t record[kSeatRecordSize + 8];
    std::memset(record, 0xAB, sizeof(record)); // what a 512-byte login frame could leave
    BuildSeatRecord(record, L"Bruno", 7, 2, true);
    CHECK(record[131] == 0);
    CHECK(AllZero(record + 10, 118));
    CHECK(record[128] == 7);
    CHECK(record[129] == 2);
    CHECK(record[130] == 1);
    CHECK(record[132] == 0xAB); // nothing written past the record

    SeatRecord seat;
    REQUIRE(ParseSeatRecord(record, kSeatRecordSize, seat));
    CHECK(std::wstring(seat.name.text) == L"Bruno");
    CHECK(seat.table == 7);
    CHECK(seat.seat == 2);
    CHECK(seat.computer);
    // The length must match exactly: one byte less or more is refused, even though the buffer
    // really holds those bytes.
    CHECK_FALSE(ParseSeatRecord(record, kSeatRecordSize - 1, seat));
    CHECK_FALSE(ParseSeatRecord(record, kSeatRecordSize + 1, seat));

    SUBCASE("a 64-unit name without NUL, and bytes after a NUL, read as the field says")
    {
        // With no NUL in the field, the parser has to stop at 64 units and terminate its own copy,
        // or reading the text would run on.
        const std::wstring name = Units(L'k', 64);
        BuildSeatRecord(record, name.c_str(), 1, 0, false);
        REQUIRE(ParseSeatRecord(record, kSeatRecordSize, seat));
        CHECK(seat.name.length == 64);
        CHECK(std::wstring(seat.name.text) == name);
        // Bytes 6 and 7 are the unit at index 3, so "klm" is left.
        record[6] = 0;
        record[7] = 0; // a NUL after three units; what follows means nothing
        REQUIRE(ParseSeatRecord(record, kSeatRecordSize, seat));
        CHECK(std::wstring(seat.name.text) == name.substr(0, 3));
    }
}

TEST_CASE("Server answers: each parser takes only its own length")
{
    struct Case {
        const char* what;
        Bytes payload;
        bool taken;
        std::uint32_t code;
        std::uint32_t id;
    };
    // Only code 7 carries a player id and so needs 8 bytes; the other codes are complete after 4,
    // and what follows them is ignored, leaving the id 0. The bytes 39 30 00 00 read as 0x3039, or
    // 12345.
    const Case logins[] = {
        {"3 bytes", {7, 0, 0}, false, 0, 0},
        {"code 7 without its id", {7, 0, 0, 0}, false, 0, 0},
        {"code 7 with a short id", {7, 0, 0, 0, 1, 2, 3}, false, 0, 0},
        {"code 7 and id", {7, 0, 0, 0, 0x39, 0x30, 0, 0}, true, 7, 12345},
        {"code 4 alone", {4, 0, 0, 0}, true, 4, 0},
        {"code 5 with bytes behind", {5, 0, 0, 0, 9, 9, 9, 9}, true, 5, 0},
    };
    for (const Case& c : logins) {
        INFO(c.what);
        LoginResult result;
        CHECK(ParseLoginResult(c.payload.data(), c.payload.size(), result) == c.taken);
        if (c.taken) {
            CHECK(result.code == c.code);
            CHECK(result.playerId == c.id);
        }
    }

    // E9 03 00 00 is 1001. The ninth byte is there so that a length of 9 can be offered without
    // reading past the array.
    const Bytes start = {0xE9, 3, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFF};
    GameStart game;
    CHECK_FALSE(ParseGameStart(start.data(), 7, game));
    CHECK_FALSE(ParseGameStart(start.data(), 9, game));
    REQUIRE(ParseGameStart(start.data(), 8, game));
    CHECK(game.hostId == 1001);
    CHECK(game.seed == 0x12345678);

    bool newGame = false;
    // Exactly one byte is taken, and any non-zero value such as 0xE9 here counts as true.
    CHECK_FALSE(ParseStartHand(start.data(), 0, newGame));
    CHECK_FALSE(ParseStartHand(start.data(), 2, newGame));
    CHECK(ParseStartHand(start.data(), 1, newGame));
    CHECK(newGame);
}

TEST_CASE("Chat: name and message cut, the text read to its NUL or the payload's end")
{
    std::uint8_t payload[kMaxChatPayload];
    std::size_t length = BuildChat(payload, L"Chloe", L"hello");
    // In units: name, colon and blank, message, closing NUL. That is 13 units, or 26 bytes.
    CHECK(length == 2 * (5 + 2 + 5 + 1));
    std::wstring text;
    REQUIRE(ParseChat(payload, length, text));
    CHECK(text == L"Chloe: hello");

    // The name is cut to 64 units and the message to 1023, which with separator and NUL makes 1090
    // units, or 2180 bytes.
    length = BuildChat(payload, Units(L'n', 80).c_str(), Units(L'm', 1100).c_str());
    CHECK(length == 2 * (64 + 2 + 1023 + 1));
    REQUIRE(ParseChat(payload, length, text));
    CHECK(text == Units(L'n', 64) + L": " + Units(L'm', 1023));

    const Bytes noNul = {'h', 0, 'i', 0};
    REQUIRE(ParseChat(noNul.data(), noNul.size(), text));
    CHECK(text == L"hi");
    const Bytes early = {'h', 0, 0, 0, 'x', 0};
    REQUIRE(ParseChat(early.data(), early.size(), text));
    CHECK(text == L"h");
    CHECK_FALSE(ParseChat(noNul.data(), 0, text));
    // Three bytes are one and a half units, so an odd length is refused rather than rounded down.
    CHECK_FALSE(ParseChat(noNul.data(), 3, text));
}

TEST_CASE("Table list: read to the closing 0, the payload's end or the first entry cut short")
{
    struct Case {
        const char* what;
        Bytes payload;
        std::vector<Seen> seen;
    };
    std::vector<Case> cases;
    {
        Bytes p;
        PutU32(p, 0);
        cases.push_back({"a single u32 0", p, {}});
    }
    cases.push_back({"nothing at all", {}, {}});
    cases.push_back({"three bytes", {1, 0, 0}, {}});
    {
        // Seat 4 and table 40 lie out of range and become 0 without losing the entry, while table
        // 32 and seat 3 pass unchanged. The entry behind the closing 0 must not appear.
        Bytes p;
        PutEntry(p, 3, 4, L"Ann");
        PutEntry(p, 40, 1, L"Bob");
        PutEntry(p, 32, 3, L"Cy");
        PutU32(p, 0);
        PutEntry(p, 9, 0, L"after the end");
        cases.push_back({"seat 4 and table 40 read as 0", p, {{3, 0, L"Ann"}, {0, 1, L"Bob"}, {32, 3, L"Cy"}}});
    }
    {
        Bytes p;
        PutEntry(p, 1, 0, L"Ann");
        PutEntry(p, 2, 2, L"Bob");
        // Leaves 3 of the 6 bytes of "Bob"; the cut entry is dropped whole, and the one before it
        // is kept.
        p.resize(p.size() - 3);
        cases.push_back({"cut in the middle of a name", p, {{1, 0, L"Ann"}}});
        Bytes q;
        PutEntry(q, 1, 0, L"Ann");
        PutEntry(q, 2, 2, L"Bob");
        // Takes off the 6 name bytes and 6 of the 12 fixed ones, so the entry ends after its seat.
        q.resize(q.size() - 2 * 3 - 6);
        cases.push_back({"cut in the middle of the fixed fields", q, {{1, 0, L"Ann"}}});
    }
    {
        Bytes p;
        PutEntry(p, 1, 0, L"Ann");
        // The count has to be compared with the units left. Doubled and added to an offset it
        // could wrap in 32 bits and look small.
        PutEntry(p, 2, 2, false, false, L"Bob", 0xFFFFFFFF);
        cases.push_back({"n = 0xFFFFFFFF", p, {{1, 0, L"Ann"}}});
        Bytes q;
        PutEntry(q, 2, 2, false, false, L"Bob", 4);
        cases.push_back({"n one more than the units left", q, {}});
    }
    {
        Bytes p;
        // The reader keeps 64 units but must step over all 70; stepping over only 128 bytes would
        // look for the next entry 12 bytes too early.
        PutEntry(p, 5, 1, Units(L'a', 70));
        PutEntry(p, 6, 2, L"Next");
        cases.push_back({"a 70-unit name keeps 64, the next entry still found", p,
                         {{5, 1, Units(L'a', 64)}, {6, 2, L"Next"}}});
    }
    {
        Bytes p;
        PutEntry(p, 4, 3, L"");
        cases.push_back({"an empty name, no closing 0", p, {{4, 3, L""}}});
    }
    for (const Case& c : cases) {
        INFO(c.what);
        const std::vector<Seen> seen = ReadList(c.payload);
        // A wrong count ends the test here, before the loop indexes both lists.
        REQUIRE(seen.size() == c.seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            CHECK(seen[i].table == c.seen[i].table);
            CHECK(seen[i].seat == c.seen[i].seat);
            CHECK(seen[i].name == c.seen[i].name);
        }
    }

    // The two flags are checked apart, because the lists compared above do not carry them.
    Bytes p;
    PutEntry(p, 8, 2, true, true, L"Robot", 5);
    TableListReader reader(p.data(), p.size());
    TableListEntry entry;
    REQUIRE(reader.Next(entry));
    CHECK(entry.busy);
    CHECK(entry.computer);
    CHECK_FALSE(reader.Next(entry));
    CHECK_FALSE(reader.Next(entry)); // stays at its end
}
