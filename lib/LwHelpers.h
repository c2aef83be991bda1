// Text, number and memory helpers shared by the whole program.
// Names are compared with the system's string comparison; numbers are read
// leniently (leading junk is skipped) so hand-edited files still load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace LwLibrary {

// Separator value of TokenizeString that stands for any white space.
constexpr wchar_t kAnyWhiteSpace = 0x7FFF;

// Memory.
void MemCopy(void* destination, const void* source, std::size_t count);
void MemZero(void* block, std::size_t count);
void ProcessHeapFree(void* block);

// Lengths and copies. A limit of 0 means no limit.
std::size_t StrLenBounded(const wchar_t* text, std::size_t limit);
void StrCopyBounded(const wchar_t* source, wchar_t* destination, std::size_t limit);
void StrCopyTruncated(const wchar_t* source, wchar_t* destination, std::size_t size);
void NarrowCopy(const wchar_t* source, char* destination, std::size_t size);
void AppendCharIfMissing(std::wstring& text, wchar_t unit);

// Comparison through the system default locale. A count of -1 compares the
// whole texts.
bool StrEqualsCounted(const wchar_t* a, const wchar_t* b, int count);
bool StrEqualsIgnoreCase(const wchar_t* a, const wchar_t* b, int count = -1);
bool WStringEquals(const std::wstring& a, const std::wstring& b);
int StrCompareIgnoreCase(const wchar_t* a, const wchar_t* b);

// Character classes of the C locale, for units below 256 only.
bool IsDigitUnit(wchar_t unit);
bool IsLetterUnit(wchar_t unit);
bool IsSpaceUnit(wchar_t unit);
bool IsUpperUnit(wchar_t unit);

// Numbers in text. A length of 0 reads up to the terminator. The pointer is
// moved past the units consumed, so fixed-length fields can be read in a row.
std::int32_t ParseInt(const wchar_t*& text, std::size_t length);
std::int32_t ParseHex(const wchar_t*& text, std::size_t length);
// The same over a whole text, leaving the caller's pointer alone.
std::int32_t ParseIntText(const wchar_t* text);
std::uint32_t ReadUInt32BigEndian(const std::uint8_t* bytes);

// Splitting.
void TokenizeString(const wchar_t* text, std::size_t length, wchar_t separator, bool skipBlanks,
                    std::vector<std::wstring>& out);
void SplitOnChar(wchar_t* text, std::size_t length, wchar_t separator, std::vector<wchar_t*>& out);

// Wide output streams.
void AppendDecimalZeroFilled(std::wostream& stream, std::uint32_t value, int width);
void AppendHexZeroFilled(std::wostream& stream, std::uint32_t value, int width);

// Little-endian fields of a received buffer. Reading past the end throws
// std::bad_alloc (the program's one exception type) without moving on.
class LwMemoryReader {
public:
    LwMemoryReader(const void* data, std::size_t size) noexcept;

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();

    std::size_t Position() const noexcept { return position_; }
    std::size_t Remaining() const noexcept { return size_ - position_; }

private:
    void Require(std::size_t count) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace LwLibrary
