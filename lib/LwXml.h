// The program's one XML form: elements only, one per line, CR LF, UTF-16LE
// without byte-order mark. The reader is a destructive streaming scanner: it
// cuts names and values in place and hands out pointers into its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {

class LwXml {
public:
    LwXml();
    ~LwXml();
    LwXml(const LwXml&) = delete;
    LwXml& operator=(const LwXml&) = delete;

    // Writing.
    void BeginElement(const wchar_t* name);
    void EndElement();
    void WriteText(const wchar_t* name, const wchar_t* text);
    void WriteBool(const wchar_t* name, bool value);
    void WriteInt(const wchar_t* name, std::int32_t value);
    void WriteUInt(const wchar_t* name, std::uint32_t value);
    void WriteByte(const wchar_t* name, std::uint8_t value);
    void WriteIntList(const wchar_t* name, const std::vector<std::int32_t>& values);
    void WriteByteList(const wchar_t* name, const std::vector<std::uint8_t>& values);
    // The stored password as its enciphered byte list; an empty password
    // writes no element at all.
    void WritePassword(const wchar_t* name, const std::wstring& password, const std::vector<std::uint8_t>& key);
    const std::wstring& GetOutputText() const;

    // Files. Saving replaces the file only once the whole new text is written.
    bool SaveFile(const wchar_t* path);
    // The text zero-padded to whole blocks, AES-CBC with a zero vector, no
    // header. False, and nothing written, for a key not of 16, 24 or 32 bytes.
    bool SaveFileEnciphered(const wchar_t* path, const std::vector<std::uint8_t>& key);
    bool LoadFile(const wchar_t* path);
    // Takes a document that did not come from a file (a download, say).
    void LoadText(const wchar_t* text, std::size_t length);
    // Deciphers the loaded text in place, keeping its length (the padding
    // reads as NUL units after the last tag). The result is untrusted text
    // like any file; a refused key leaves an empty document.
    void DecipherText(const std::vector<std::uint8_t>& key);

    // Reading.
    wchar_t* NextElement();
    bool IsEndTag() const;
    wchar_t* ReadText(const wchar_t* name);

    // With a limit, `out` stops at that many units (never between the two
    // halves of a surrogate pair) and the rest of the raw text is not read.
    static void Unescape(std::wstring& out, const wchar_t* raw, std::size_t limit = 0);
    static bool ReadBool(const wchar_t* raw);
    static std::int32_t ReadIntClamped(const wchar_t* raw, std::int32_t max, std::int32_t min);
    static std::uint32_t ReadUIntClamped(const wchar_t* raw, std::uint32_t max, std::uint32_t min);
    static void ReadIntList(wchar_t* raw, std::vector<std::int32_t>& out);
    static void ReadByteList(wchar_t* raw, std::uint8_t max, std::vector<std::uint8_t>& out);
    // The text of a value written by WritePassword ("" when it cannot be read).
    static std::wstring ReadPassword(wchar_t* raw, const std::vector<std::uint8_t>& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
