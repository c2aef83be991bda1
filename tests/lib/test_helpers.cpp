/*
 * Checks the text, number, copy and byte-reading helpers of the library against tables of inputs
 * and expected results. Most cases call a helper directly and look at both its result and its side
 * effects: how far a pointer moved, which units of a buffer were written, whether old output was
 * cleared. One case instead draws random texts and holds the string comparisons against the
 * system's own. The cases share no state, so they can run in any order.
 */
#include <doctest/doctest.h>

#include "lib/LwHelpers.h"
#include "support/WideText.h"

#include <windows.h>

#include <new>
#include <sstream>

using namespace LwLibrary;

TEST_CASE("ParseInt reads leniently and advances the pointer")
{
    struct Case {
        const wchar_t* text;
        std::size_t length;
        std::int32_t value;
        std::size_t consumed;
    };
    // A length of 0 means up to the terminator, and the terminator is not counted as consumed.
    // Units before the first digit are skipped, though a minus among them sets the sign. Values
    // wrap at 32 bits: 4294967297 is 2^32 + 1 and reads as 1.
    const Case cases[] = {
        {L"  42", 0, 42, 4},
        {L"x-7y", 0, -7, 3},
        {L"--5", 0, -5, 3},
        {L"-x-5", 0, -5, 4}, // a second minus does not undo the first
        {L"12ab34", 0, 12, 2},
        {L"", 0, 0, 0},
        {L"abc", 0, 0, 3},
        {L"2512", 2, 25, 2},
        {L"4294967295", 0, -1, 10},
        {L"4294967297", 0, 1, 10},
        {L"- 3", 0, -3, 3},
        {L"ab7", 2, 0, 2}, // the length ends the scan before any digit
        {L"\x0663" L"5", 0, 5, 2}, // digits of other scripts are not digits
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const wchar_t* p = c.text;
        CHECK(ParseInt(p, c.length) == c.value);
        CHECK(static_cast<std::size_t>(p - c.text) == c.consumed);
    }
}

TEST_CASE("ParseInt reads fixed-length fields in a row")
{
    const wchar_t* p = L"07122010";
    // The length is what separates the fields, since the text is digits throughout. Each call
    // leaves p where its field ended, so the second starts at "122010" and the third at "2010".
    CHECK(ParseInt(p, 2) == 7);
    CHECK(ParseInt(p, 2) == 12);
    CHECK(ParseInt(p, 4) == 2010);
}

TEST_CASE("ParseHex")
{
    struct Case {
        const wchar_t* text;
        std::int32_t value;
    };
    // Leading units that are not hex digits, such as the #, are skipped as in ParseInt. Eight F
    // digits fill 32 bits and come out as -1.
    const Case cases[] = {
        {L"ff", 255}, {L"#00FF00", 0xFF00}, {L"-10", -16}, {L"FFFFFFFF", -1}, {L"zz", 0}, {L"aBc", 0xABC},
        {L"0x1F", 0}, // the x ends the number after the 0
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const wchar_t* p = c.text;
        CHECK(ParseHex(p, 0) == c.value);
    }
}

TEST_CASE("TokenizeString")
{
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        bool skip;
        std::vector<std::wstring> pieces;
    };
    // A separator at the end adds no empty last piece, while one at the start or two in a row do
    // unless skipping is on. So ",a," gives an empty piece and "a", not three pieces.
    const Case cases[] = {
        {L"C:\\a\\b\\", L'\\', false, {L"C:", L"a", L"b"}},
        {L"a\\\\b", L'\\', false, {L"a", L"", L"b"}},
        {L"x \"a b\" c", kAnyWhiteSpace, true, {L"x", L"a b", L"c"}},
        {L"  prog.exe   /S  ", kAnyWhiteSpace, true, {L"prog.exe", L"/S"}},
        {L"a  b", kAnyWhiteSpace, false, {L"a", L"b"}}, // white space turns skipping on again
        {L"\"C:\\Program Files\\V.exe\" -s", kAnyWhiteSpace, true, {L"C:\\Program Files\\V.exe", L"-s"}},
        {L"a, b ,c", L',', true, {L"a", L"b ", L"c"}},
        {L"a, b", L',', false, {L"a", L" b"}},
        {L",a,", L',', false, {L"", L"a"}},
        {L"", L',', false, {}},
        {L"\"\"", kAnyWhiteSpace, true, {}},
        {L"\"unterminated a", kAnyWhiteSpace, true, {L"unterminated a"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        // The stale entry must be gone afterwards: the output is replaced, not appended to, even
        // when the text is empty.
        std::vector<std::wstring> out = {L"stale"};
        TokenizeString(c.text, 0, c.separator, c.skip, out);
        CHECK(out == c.pieces);
    }
    std::vector<std::wstring> out;
    // The length of 3 covers "ab" and the separator, so "cd" is not seen and no empty piece
    // follows.
    TokenizeString(L"ab\\cd", 3, L'\\', false, out);
    CHECK(out == std::vector<std::wstring>{L"ab"});
}

TEST_CASE("SplitOnChar splits in place and skips empty pieces")
{
    // A writable array, because the split puts terminators into the text and the pieces point into
    // it.
    wchar_t text[] = L",1,,2,";
    std::vector<wchar_t*> pieces;
    SplitOnChar(text, 0, L',', pieces);
    REQUIRE(pieces.size() == 2);
    CHECK(std::wstring(pieces[0]) == L"1");
    CHECK(std::wstring(pieces[1]) == L"2");

    // With NUL as separator the length has to be given, as 0 would stop at the first NUL. The 7
    // units give "a", "bc" and "d"; the last NUL lies outside the count and ends "d".
    wchar_t list[] = {L'a', 0, L'b', L'c', 0, 0, L'd', 0};
    SplitOnChar(list, 7, 0, pieces);
    REQUIRE(pieces.size() == 3);
    CHECK(std::wstring(pieces[2]) == L"d");

    wchar_t none[] = L",,,";
    SplitOnChar(none, 0, L',', pieces);
    CHECK(pieces.empty());
}

TEST_CASE("Comparisons")
{
    CHECK(StrEqualsIgnoreCase(L"NAME", L"name", -1));
    CHECK_FALSE(StrEqualsCounted(L"NAME", L"name", -1));
    // A count of -1 compares whole texts, so a mere prefix is not equal. With a count of 3, as in
    // the next check, only "HOF" is weighed.
    CHECK_FALSE(StrEqualsIgnoreCase(L"HOFLIST", L"HOF", -1));
    CHECK(StrEqualsIgnoreCase(L"HOFLIST", L"hof", 3));
    CHECK(StrEqualsCounted(L"abc", L"abd", 2));
    CHECK_FALSE(StrEqualsCounted(L"ab", L"abc", 10)); // counts never run past a terminator
    CHECK(WStringEquals(L"x", L"x"));
    CHECK_FALSE(WStringEquals(L"x", L"X"));
    // By code units "a" (0x61) would come after "B" (0x42); the order must follow the letters
    // regardless of case.
    CHECK(StrCompareIgnoreCase(L"apple", L"Banana") == -1);
    CHECK(StrCompareIgnoreCase(L"Zed", L"alpha") == 1);
    CHECK(StrCompareIgnoreCase(L"Same", L"sAME") == 0);
}

TEST_CASE("Comparisons decided without the system agree with the system")
{
    // The texts mix the letters and digits that are decided directly with
    // units only the system can weigh: ignorable ones, expansions, symbols.
    static const wchar_t pool[] = L"aAbBzZ09_-' \x00AD\x00DF\x00E6\x0130\x200B\x0001sSeE";
    // A fixed start value makes each run draw the same texts, so a failure can be repeated.
    std::uint32_t state = 20261218;
    auto next = [&state](std::uint32_t range) {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short cycles, so they are shifted out
        // before the remainder is taken.
        return (state >> 8) % range;
    };
    auto text = [&] {
        std::wstring t;
        const std::uint32_t length = next(5);
        // The -1 in the bound leaves out the terminator of the pool literal.
        for (std::uint32_t i = 0; i < length; ++i)
            t.push_back(pool[next(sizeof pool / sizeof pool[0] - 1)]);
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::wstring a = text();
        // Often a near copy, so that equal texts come up as well.
        std::wstring b = next(2) ? a : text();
        // Flipping 0x20 changes the case of an ASCII letter and turns other units into different
        // ones. A space becomes NUL, which ends the text early for both comparisons alike because
        // they take c_str().
        if (!b.empty() && next(2))
            b[next(static_cast<std::uint32_t>(b.size()))] ^= 0x20;
        CAPTURE(a);
        CAPTURE(b);
        const bool system =
            CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
        CHECK(StrEqualsIgnoreCase(a.c_str(), b.c_str()) == system);
        const bool exact = CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
        CHECK(StrEqualsCounted(a.c_str(), b.c_str(), -1) == exact);
    }
}

TEST_CASE("Bounded copies")
{
    wchar_t out[16];
    // The filler shows afterwards which units a copy has touched.
    for (wchar_t& c : out)
        c = L'#';
    StrCopyBounded(L"hello", out, 16);
    CHECK(std::wstring(out) == L"hello");
    CHECK(out[6] == L'#'); // six units copied including the terminator

    for (wchar_t& c : out)
        c = L'#';
    StrCopyBounded(L"hello", out, 5);
    CHECK(std::wstring(out, 6) == L"hello#"); // no terminator

    // Unlike StrCopyBounded, this keeps room for the terminator: a size of 4 leaves three letters.
    StrCopyTruncated(L"abcdef", out, 4);
    CHECK(std::wstring(out) == L"abc");
    StrCopyTruncated(L"ab", out, 4);
    CHECK(std::wstring(out) == L"ab");

    char narrow[4];
    // Narrowing keeps the low byte of a unit: 0x0141 becomes 0x41, which is "A".
    NarrowCopy(L"\x0141xyz", narrow, sizeof narrow);
    CHECK(std::string(narrow) == "Axy");

    // A limit of 0 means no limit.
    CHECK(StrLenBounded(L"abcdef", 0) == 6);
    CHECK(StrLenBounded(L"abcdef", 4) == 4);

    std::wstring path = L"C:\\x";
    AppendCharIfMissing(path, L'\\');
    AppendCharIfMissing(path, L'\\');
    CHECK(path == L"C:\\x\\");
    // An empty text stays empty rather than becoming a lone backslash.
    std::wstring empty;
    AppendCharIfMissing(empty, L'\\');
    CHECK(empty.empty());
}

TEST_CASE("Zero-filled numbers in streams")
{
    std::wostringstream s;
    AppendDecimalZeroFilled(s, 7, 2);
    s << L'|';
    // The width is a minimum: 2010 is written in full although 2 was asked for.
    AppendDecimalZeroFilled(s, 2010, 2);
    s << L'|';
    AppendHexZeroFilled(s, 1033, 4);
    s << L'|';
    AppendHexZeroFilled(s, 0x4b0, 4);
    CHECK(s.str() == L"07|2010|0409|04B0");
}

TEST_CASE("LwMemoryReader checks every read against its end")
{
    const std::uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 0xCC};
    LwMemoryReader reader(bytes, sizeof bytes);
    // Values are stored low byte first, so 34 12 reads as 0x1234. The first three reads take 1 + 2
    // + 4 bytes and leave 3, one too few for another ReadU32.
    CHECK(reader.ReadU8() == 0x01);
    CHECK(reader.ReadU16() == 0x1234);
    CHECK(reader.ReadU32() == 0x12345678u);
    CHECK(reader.Remaining() == 3);
    CHECK_THROWS_AS(reader.ReadU32(), std::bad_alloc);
    CHECK(reader.Position() == 7); // a failed read does not move on
    CHECK(reader.ReadU16() == 0xBBAA);
    CHECK_THROWS_AS(reader.ReadU16(), std::bad_alloc);
    CHECK(reader.ReadU8() == 0xCC);
    CHECK_THROWS_AS(reader.ReadU8(), std::bad_alloc);

    // A null pointer counts as no data whatever length comes with it.
    LwMemoryReader none(nullptr, 5);
    CHECK_THROWS_AS(none.ReadU8(), std::bad_alloc);
}

TEST_CASE("ReadUInt32BigEndian")
{
    const std::uint8_t bytes[] = {0x00, 0x00, 0x27, 0x10};
    // 0x2710 is 10000; read low byte first the same bytes would give 0x10270000.
    CHECK(ReadUInt32BigEndian(bytes) == 10000u);
}
