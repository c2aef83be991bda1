/*
 * Copies, compares, parses and splits wide text, and reads integers out of byte buffers. The
 * equality tests on raw pointers try a plain ASCII pass first and turn to CompareStringW only when
 * that pass cannot decide. ParseInt and ParseHex share one loop, differing in base and digit test,
 * and move the caller's pointer on. The two splitters treat their input differently:
 * TokenizeString builds copies, while SplitOnChar writes terminators into the text and hands out
 * pointers into it. LwMemoryReader checks the bytes left before it touches data or position.
 */
#include "lib/LwHelpers.h"

#include <windows.h>

#include <cstring>
#include <iomanip>
#include <new>

namespace LwLibrary {

// memmove allows the two ranges to overlap. With a count of 0 neither pointer is touched.
void MemCopy(void* destination, const void* source, std::size_t count)
{
    if (count)
        std::memmove(destination, source, count);
}

void MemZero(void* block, std::size_t count)
{
    if (count)
        std::memset(block, 0, count);
}

// The block must come from HeapAlloc on the process heap; null is ignored.
void ProcessHeapFree(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

std::size_t StrLenBounded(const wchar_t* text, std::size_t limit)
{
    std::size_t n = 0;
    while ((limit == 0 || n < limit) && text[n])
        ++n;
    return n;
}

// The terminator is copied only if it lies within the limit: with limit 4, "abcdef" writes a, b,
// c, d and no terminator, so the caller has to supply one.
void StrCopyBounded(const wchar_t* source, wchar_t* destination, std::size_t limit)
{
    for (std::size_t i = 0; limit == 0 || i < limit; ++i) {
        destination[i] = source[i];
        if (!source[i])
            break;
    }
}

// Here the size counts the terminator: size 4 turns "abcdef" into "abc" plus the terminator.
void StrCopyTruncated(const wchar_t* source, wchar_t* destination, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t i = 0;
    for (; i + 1 < size && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

// Keeps the low byte of each unit with no code page conversion, so 0x0141 becomes 0x41. The size
// includes the terminator.
void NarrowCopy(const wchar_t* source, char* destination, std::size_t size)
{
    if (size == 0)
        return;
    std::size_t i = 0;
    for (; i + 1 < size && source[i]; ++i)
        destination[i] = static_cast<char>(source[i] & 0xFF);
    destination[i] = 0;
}

// An empty text stays empty.
void AppendCharIfMissing(std::wstring& text, wchar_t unit)
{
    if (!text.empty() && text.back() != unit)
        text.push_back(unit);
}

namespace {

bool IsPlainUnit(wchar_t unit)
{
    return unit < 128 && (IsLetterUnit(unit) || IsDigitUnit(unit));
}

wchar_t FoldPlain(wchar_t unit)
{
    return IsUpperUnit(unit) ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

// Decides what it can without the system: ASCII letters and digits carry
// one weight each, so two of them that differ (after folding, when case is
// ignored) make the texts differ, and so does one against the end of the
// other text. 1 equal, 0 different, -1 for the system to decide (ignorable
// units, expansions). A call into the system for every name made the file
// readers' name tests the slowest part of reading a damaged file.
int QuickEqual(const wchar_t* a, const wchar_t* b, int count, bool ignoreCase)
{
    for (int i = 0; count < 0 || i < count; ++i) {
        const wchar_t x = a[i];
        const wchar_t y = b[i];
        if (!x && !y)
            return 1;
        if ((!x && IsPlainUnit(y)) || (!y && IsPlainUnit(x)))
            return 0;
        // A unit outside ASCII letters and digits ends the quick pass, even where both texts hold
        // the same one.
        if (!IsPlainUnit(x) || !IsPlainUnit(y))
            return -1;
        if (x != y && (!ignoreCase || FoldPlain(x) != FoldPlain(y)))
            return 0;
    }
    return 1;
}

// When the quick pass gives -1, the system compares both texts again from their start. A failed
// system call returns 0 and so counts as unequal.
bool CompareEqual(const wchar_t* a, const wchar_t* b, int count, DWORD flags)
{
    const int quick = QuickEqual(a, b, count, (flags & NORM_IGNORECASE) != 0);
    if (quick >= 0)
        return quick == 1;
    int lengthA = -1;
    int lengthB = -1;
    if (count >= 0) {
        // Never read past a terminator, even when the count is larger.
        lengthA = static_cast<int>(StrLenBounded(a, static_cast<std::size_t>(count)));
        lengthB = static_cast<int>(StrLenBounded(b, static_cast<std::size_t>(count)));
        if (count == 0)
            return true;
    }
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, flags, a, lengthA, b, lengthB) == CSTR_EQUAL;
}

} // namespace

bool StrEqualsCounted(const wchar_t* a, const wchar_t* b, int count)
{
    return CompareEqual(a, b, count, 0);
}

bool StrEqualsIgnoreCase(const wchar_t* a, const wchar_t* b, int count)
{
    return CompareEqual(a, b, count, NORM_IGNORECASE);
}

// Passes the stored sizes, so units after an embedded null take part as well.
bool WStringEquals(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

int StrCompareIgnoreCase(const wchar_t* a, const wchar_t* b)
{
    switch (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    default:
        return 0;
    }
}

bool IsDigitUnit(wchar_t unit)
{
    return unit >= L'0' && unit <= L'9';
}

bool IsLetterUnit(wchar_t unit)
{
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z');
}

bool IsSpaceUnit(wchar_t unit)
{
    return unit == L' ' || (unit >= 0x09 && unit <= 0x0D);
}

bool IsUpperUnit(wchar_t unit)
{
    return unit >= L'A' && unit <= L'Z';
}

namespace {

int HexValue(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9')
        return unit - L'0';
    if (unit >= L'A' && unit <= L'F')
        return unit - L'A' + 10;
    if (unit >= L'a' && unit <= L'f')
        return unit - L'a' + 10;
    return -1;
}

int DecimalValue(wchar_t unit)
{
    return IsDigitUnit(unit) ? unit - L'0' : -1;
}

// Skips units until the first digit, then reads digits until the first other unit. A minus
// anywhere in the skipped part negates the result. From "x-12,7" it returns -12 and leaves the
// pointer at ",7", so the next call skips the comma and returns 7. Without any digit the result is
// 0 and the pointer ends up past the whole length. A nonzero length is taken as given, so that
// many units must be readable.
std::int32_t ParseLenient(const wchar_t*& text, std::size_t length, std::uint32_t base, int (*digit)(wchar_t))
{
    if (length == 0)
        length = StrLenBounded(text, 0);
    if (length == 0)
        return 0;
    bool negative = false;
    std::size_t i = 0;
    for (; i < length && digit(text[i]) < 0; ++i) {
        if (text[i] == L'-')
            negative = true;
    }
    std::uint32_t value = 0;
    // Unsigned arithmetic wraps on overflow instead of being undefined; hex "FFFFFFFF" comes back
    // as -1.
    for (; i < length && digit(text[i]) >= 0; ++i)
        value = value * base + static_cast<std::uint32_t>(digit(text[i]));
    text += i;
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t ParseInt(const wchar_t*& text, std::size_t length)
{
    return ParseLenient(text, length, 10, DecimalValue);
}

std::int32_t ParseHex(const wchar_t*& text, std::size_t length)
{
    return ParseLenient(text, length, 16, HexValue);
}

std::int32_t ParseIntText(const wchar_t* text)
{
    return ParseInt(text, 0);
}

// Needs four readable bytes; 00 00 01 02 gives 258.
std::uint32_t ReadUInt32BigEndian(const std::uint8_t* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// Quotes are dropped and protect separators and blanks between them: with kAnyWhiteSpace, a "b c"
// gives two pieces, a and b c. With a comma, "a,,b" keeps its empty middle piece. skipBlanks drops
// blanks only at the start of a piece; later ones stay.
void TokenizeString(const wchar_t* text, std::size_t length, wchar_t separator, bool skipBlanks,
                    std::vector<std::wstring>& out)
{
    if (length == 0)
        length = StrLenBounded(text, 0);
    out.clear();
    const bool anyWhite = separator == kAnyWhiteSpace;
    std::wstring piece;
    bool skipping = anyWhite || skipBlanks;
    bool quoted = false;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t unit = text[i];
        if (unit == L'"') {
            quoted = !quoted;
            // A quote starts the piece, so blanks after it are no longer leading ones.
            skipping = false;
        } else if (quoted) {
            piece.push_back(unit);
        } else if (unit == separator) {
            out.push_back(piece);
            piece.clear();
            skipping = anyWhite || skipBlanks;
        } else if (IsSpaceUnit(unit) && skipping) {
            // dropped
        } else if (IsSpaceUnit(unit)) {
            if (anyWhite) {
                out.push_back(piece);
                piece.clear();
                skipping = true;
            } else {
                piece.push_back(unit);
            }
        } else {
            skipping = false;
            piece.push_back(unit);
        }
    }
    // An empty last piece is not added: "a," gives just "a".
    if (!piece.empty())
        out.push_back(piece);
}

// Needs writable text that outlives the pointers in out. Empty pieces are left out, so "a,,b"
// gives a and b. The last piece gets no terminator here and runs to the one already in the text.
void SplitOnChar(wchar_t* text, std::size_t length, wchar_t separator, std::vector<wchar_t*>& out)
{
    out.clear();
    if (length == 0)
        length = StrLenBounded(text, 0);
    wchar_t* pieceStart = nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == separator) {
            text[i] = 0;
            if (pieceStart)
                out.push_back(pieceStart);
            pieceStart = nullptr;
        } else if (!pieceStart) {
            pieceStart = text + i;
        }
    }
    if (pieceStart)
        out.push_back(pieceStart);
}

// The width is a minimum: 7 at width 2 gives 07, while 123 stays whole. Base and fill remain set
// on the stream afterwards; the width does not.
void AppendDecimalZeroFilled(std::wostream& stream, std::uint32_t value, int width)
{
    stream << std::dec << std::setfill(L'0') << std::setw(width) << value;
}

void AppendHexZeroFilled(std::wostream& stream, std::uint32_t value, int width)
{
    stream << std::hex << std::uppercase << std::setfill(L'0') << std::setw(width) << value;
}

// The bytes are borrowed and must outlive the reader. Null data counts as size 0, so the first
// read throws.
LwMemoryReader::LwMemoryReader(const void* data, std::size_t size) noexcept
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0)
{
}

// position_ never exceeds size_, so the subtraction cannot wrap, whereas position_ + count could.
void LwMemoryReader::Require(std::size_t count) const
{
    if (size_ - position_ < count)
        throw std::bad_alloc();
}

std::uint8_t LwMemoryReader::ReadU8()
{
    Require(1);
    return data_[position_++];
}

// The low byte comes first: 34 12 reads as 0x1234.
std::uint16_t LwMemoryReader::ReadU16()
{
    Require(2);
    std::uint16_t v = static_cast<std::uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
    position_ += 2;
    return v;
}

std::uint32_t LwMemoryReader::ReadU32()
{
    Require(4);
    std::uint32_t v = static_cast<std::uint32_t>(data_[position_]) |
                      (static_cast<std::uint32_t>(data_[position_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[position_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[position_ + 3]) << 24);
    position_ += 4;
    return v;
}

} // namespace LwLibrary
