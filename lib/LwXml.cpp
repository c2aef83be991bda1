/*
 * Builds an XML-like document as one wide string and reads such a document back in place. Writing
 * appends to the output, which is then saved plain or enciphered. Reading loads a text, deciphers
 * it if needed and moves a single position through it: NextElement gives a tag's name, ReadText
 * the value that follows, and the other Read functions convert that value. Names and values are
 * pointers into the loaded text, ended by nulls written over its markup, so a text can be read
 * only once and the pointers end with the next load.
 */
#include "lib/LwXml.h"

#include "lib/LwFile.h"
#include "lib/LwHelpers.h"
#include "lib/LwRijndael.h"

#include <limits>

namespace LwLibrary {

namespace {

// The program's largest files, saved games, hold a few ten thousand units.
// A larger file is not its own: refusing it before it is read keeps a stray
// or damaged file from taking memory and seconds to decipher and scan.
constexpr std::uint32_t kMaxFileBytes = 1024u * 1024u;

// An ampersand is escaped even where the source already looks like an escape, so Unescape gives
// back the exact source. Quotes need nothing, because values stand only between tags.
void AppendEscaped(std::wstring& out, const wchar_t* text)
{
    for (; *text; ++text) {
        switch (*text) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        default:
            out.push_back(*text);
        }
    }
}

} // namespace

struct LwXml::Impl {
    std::wstring output;
    // Names of the elements begun and not yet ended, innermost last.
    std::vector<std::wstring> open;
    std::wstring text;
    // The next unread unit of the text. It moves forward, except when ReadText steps back to
    // another element's end tag.
    std::size_t position = 0;
    bool endTag = false;
    bool selfClosing = false;
    // A tag was cut by a "<" or by the end of the text, or had no name: no
    // element after it is handed out, so that the damage cannot shift
    // elements into other places and the document reads as incomplete.
    bool damaged = false;
    // The value of a self-closing element. It is a member because callers get a pointer they may
    // write through.
    wchar_t empty[1] = {0};

    void Reset()
    {
        position = 0;
        endTag = selfClosing = damaged = false;
    }

    // Zero, false, empty text and empty lists all take this form, which ReadText gives back as an
    // empty string.
    void Empty(const wchar_t* name)
    {
        output += L'<';
        output += name;
        output += L"/>\r\n";
    }
    // The value goes in as it stands, so text must have passed through AppendEscaped; numbers hold
    // nothing to escape.
    void Value(const wchar_t* name, const std::wstring& value)
    {
        output += L'<';
        output += name;
        output += L'>';
        output += value;
        output += L"</";
        output += name;
        output += L">\r\n";
    }
    template <typename T>
    void List(const wchar_t* name, const std::vector<T>& values)
    {
        if (values.empty()) {
            Empty(name);
            return;
        }
        std::wstring joined;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                joined += L',';
            // A byte is promoted to int here, so 65 is written as two digits and not as a letter.
            joined += std::to_wstring(values[i]);
        }
        Value(name, joined);
    }
};

LwXml::LwXml() : impl_(std::make_unique<Impl>()) {}
LwXml::~LwXml() = default;

// Each call needs its EndElement before saving, since the save functions write the output as it is
// and close nothing.
void LwXml::BeginElement(const wchar_t* name)
{
    impl_->output += L'<';
    impl_->output += name;
    impl_->output += L">\r\n";
    impl_->open.emplace_back(name);
}

void LwXml::EndElement()
{
    if (impl_->open.empty())
        return;
    impl_->output += L"</";
    impl_->output += impl_->open.back();
    impl_->output += L">\r\n";
    impl_->open.pop_back();
}

void LwXml::WriteText(const wchar_t* name, const wchar_t* text)
{
    if (!text || !*text) {
        impl_->Empty(name);
        return;
    }
    std::wstring escaped;
    AppendEscaped(escaped, text);
    impl_->Value(name, escaped);
}

void LwXml::WriteBool(const wchar_t* name, bool value)
{
    if (value)
        impl_->Value(name, L"1");
    else
        impl_->Empty(name);
}

void LwXml::WriteInt(const wchar_t* name, std::int32_t value)
{
    if (value == 0)
        impl_->Empty(name);
    else
        impl_->Value(name, std::to_wstring(value));
}

void LwXml::WriteUInt(const wchar_t* name, std::uint32_t value)
{
    if (value == 0)
        impl_->Empty(name);
    else
        impl_->Value(name, std::to_wstring(value));
}

void LwXml::WriteByte(const wchar_t* name, std::uint8_t value)
{
    WriteUInt(name, value);
}

void LwXml::WriteIntList(const wchar_t* name, const std::vector<std::int32_t>& values)
{
    impl_->List(name, values);
}

void LwXml::WriteByteList(const wchar_t* name, const std::vector<std::uint8_t>& values)
{
    impl_->List(name, values);
}

void LwXml::WritePassword(const wchar_t* name, const std::wstring& password, const std::vector<std::uint8_t>& key)
{
    // Unlike the other writers, this one leaves the element out altogether when there are no
    // bytes.
    const std::vector<std::uint8_t> bytes = EncipherPassword(password, key);
    if (!bytes.empty())
        WriteByteList(name, bytes);
}

const std::wstring& LwXml::GetOutputText() const
{
    return impl_->output;
}

bool LwXml::SaveFile(const wchar_t* path)
{
    return SaveFileReplacing(path, impl_->output.data(), impl_->output.size() * sizeof(wchar_t));
}

bool LwXml::SaveFileEnciphered(const wchar_t* path, const std::vector<std::uint8_t>& key)
{
    LwRijndael cipher(key);
    if (!cipher.IsValid())
        return false;
    const std::wstring& text = impl_->output;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2 + 16);
    // Low byte first, so 0x0041 becomes 41 00. That is also how SaveFile's units lie in memory on
    // Windows, so LoadFile can read both kinds of file.
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    cipher.EncryptCbc(bytes, bytes);
    return SaveFileReplacing(path, bytes.data(), bytes.size());
}

// Must run after loading and before the first NextElement, which already overwrites parts of the
// text. An invalid key empties the text, so that no element is found.
void LwXml::DecipherText(const std::vector<std::uint8_t>& key)
{
    Impl& d = *impl_;
    d.Reset();
    LwRijndael cipher(key);
    if (!cipher.IsValid()) {
        d.text.clear();
        return;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(d.text.size() * 2 + 16);
    for (wchar_t unit : d.text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    cipher.DecryptCbc(bytes, bytes);
    for (std::size_t i = 0; i < d.text.size(); ++i)
        d.text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

bool LwXml::LoadFile(const wchar_t* path)
{
    // Cleared first, so that a failed load leaves an empty document and not the one before it.
    impl_->text.clear();
    impl_->Reset();
    LwFile file(path);
    if (!file.OpenRead())
        return false;
    const std::uint32_t size = file.GetSize();
    // A size of 0 can mean an empty file or a failed query; only the error code tells them apart,
    // and an empty file loads successfully.
    if (size == 0)
        return file.GetLastError() == 0;
    if (size > kMaxFileBytes)
        return false;
    // An odd last byte is dropped: 7 bytes give 3 units, and 6 bytes are read.
    std::wstring text(size / 2, L'\0');
    std::uint32_t got = 0;
    if (!text.empty() && !file.Read(&text[0], static_cast<std::uint32_t>(text.size() * 2), got))
        return false;
    text.resize(got / 2);
    impl_->text.swap(text);
    return true;
}

void LwXml::LoadText(const wchar_t* text, std::size_t length)
{
    impl_->text.assign(text, length);
    impl_->Reset();
}

// Skips to the next tag and returns its name, for end tags too, which IsEndTag then tells apart.
// Null means that the text is used up or damaged.
wchar_t* LwXml::NextElement()
{
    Impl& d = *impl_;
    d.endTag = d.selfClosing = false;
    if (d.damaged)
        return nullptr;
    const std::size_t open = d.text.find(L'<', d.position);
    if (open == std::wstring::npos) {
        d.position = d.text.size();
        return nullptr;
    }
    d.position = open + 1;
    wchar_t* name = nullptr;
    while (d.position < d.text.size()) {
        wchar_t& unit = d.text[d.position];
        if (unit == L'>') {
            unit = 0;
            ++d.position;
            // A tag without a name returns null and also stops all further reading.
            d.damaged = name == nullptr;
            return name;
        }
        if (unit == L'<') {
            // The tag lost its ">": this "<" begins the next one, which must
            // not be read as part of it.
            break;
        }
        // The null ends the name at the first space. Further words in the tag are passed over, as
        // the name is already set, so attributes have no effect.
        if (IsSpaceUnit(unit)) {
            unit = 0;
        } else if (unit == L'/') {
            // A slash after the name marks a self-closing element, one before it an end tag. The
            // null written over it also ends a name directly before it.
            if (name)
                d.selfClosing = true;
            else
                d.endTag = true;
            unit = 0;
        } else if (!name) {
            name = &unit;
        }
        ++d.position;
    }
    d.damaged = true;
    // The flags may come from the cut tag and must not describe an element that was not returned.
    d.endTag = d.selfClosing = false;
    return nullptr;
}

bool LwXml::IsEndTag() const
{
    return impl_->endTag;
}

// Meant for elements that hold a value, right after NextElement. On a container, the first child's
// tag stands where the end tag is expected, and the whole document is marked as damaged.
wchar_t* LwXml::ReadText(const wchar_t* name)
{
    Impl& d = *impl_;
    if (d.damaged)
        return nullptr;
    if (d.selfClosing)
        return d.empty;
    if (d.endTag) {
        // Used up here, so the end tag is reported as having no value only once.
        d.endTag = false;
        return nullptr;
    }
    wchar_t* value = nullptr;
    wchar_t* closingName = nullptr;
    bool closing = false;
    bool slash = false;
    std::size_t closingStart = 0;
    for (; d.position < d.text.size(); ++d.position) {
        wchar_t& unit = d.text[d.position];
        if (!closing) {
            if (unit == L'<') {
                // Ends the value in place. The index is kept because this unit must be put back if
                // the end tag turns out to belong to another element.
                unit = 0;
                closing = true;
                closingStart = d.position;
            } else if (unit == L'>') {
                return nullptr;
            } else if (!value) {
                value = &unit;
            }
            continue;
        }
        if (unit == L'/') {
            if (slash)
                return nullptr;
            slash = true;
        } else if (unit == L'<' || (!slash && !IsSpaceUnit(unit))) {
            // No end tag where the value's must be, but another tag, or one
            // cut by the next "<": the element is damaged, and so is the
            // document.
            d.damaged = true;
            return nullptr;
        } else if (unit == L'>') {
            if (!closingName)
                return nullptr;
            // Ends the closing name for the comparison, which ignores case.
            unit = 0;
            if (!StrEqualsIgnoreCase(closingName, name)) {
                // Another element's end tag (its container's, when this one
                // lost its own): it is left to be read as such.
                unit = L'>';
                d.text[closingStart] = L'<';
                // With the position back on the restored "<", the next NextElement returns this
                // end tag to whoever reads the container.
                d.position = closingStart;
                return nullptr;
            }
            ++d.position;
            // Still null when nothing stood between the two tags, whereas a self-closing element
            // gives an empty string.
            return value;
        } else if (slash && !closingName && unit < 128 && (IsLetterUnit(unit) || IsDigitUnit(unit))) {
            closingName = &unit;
        }
    }
    d.damaged = true; // the text ended inside the element
    return nullptr;
}

// The limit counts units of the result, and 0 means no limit. Unknown entities, and one left
// unfinished at the end, add nothing.
void LwXml::Unescape(std::wstring& out, const wchar_t* raw, std::size_t limit)
{
    out.clear();
    bool inEntity = false;
    std::wstring entity;
    for (; *raw; ++raw) {
        if (limit && out.size() >= limit) {
            // With a limit of 5 and a surrogate pair at the fifth and sixth units, the fifth is
            // taken off again and 4 remain.
            if (out.back() >= 0xD800 && out.back() <= 0xDBFF)
                out.pop_back(); // the first half of a pair that does not fit
            return;
        }
        const wchar_t unit = *raw;
        if (unit == L'&') {
            // An ampersand inside an unfinished entity drops what was collected and starts a new
            // one.
            inEntity = true;
            entity.assign(1, unit);
        } else if (inEntity && unit == L';') {
            inEntity = false;
            if (StrEqualsIgnoreCase(entity.c_str(), L"&amp"))
                out.push_back(L'&');
            else if (StrEqualsIgnoreCase(entity.c_str(), L"&lt"))
                out.push_back(L'<');
            else if (StrEqualsIgnoreCase(entity.c_str(), L"&gt"))
                out.push_back(L'>');
        } else if (inEntity) {
            // No entity of ours is longer; a longer one only grows the scan.
            if (entity.size() < 8)
                entity.push_back(unit);
        } else {
            out.push_back(unit);
        }
    }
}

bool LwXml::ReadBool(const wchar_t* raw)
{
    // Only 1 counts as true, which is what WriteBool writes.
    return ParseIntText(raw) == 1;
}

// The maximum comes before the minimum in the parameters, and it is applied last, so it wins if
// the two cross.
std::int32_t LwXml::ReadIntClamped(const wchar_t* raw, std::int32_t max, std::int32_t min)
{
    std::int32_t value = ParseIntText(raw);
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

std::uint32_t LwXml::ReadUIntClamped(const wchar_t* raw, std::uint32_t max, std::uint32_t min)
{
    // A negative number wraps round: -1 becomes 4294967295 and so ends at max, not at min.
    std::uint32_t value = static_cast<std::uint32_t>(ParseIntText(raw));
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

void LwXml::ReadIntList(wchar_t* raw, std::vector<std::int32_t>& out)
{
    out.clear();
    std::vector<wchar_t*> pieces;
    SplitOnChar(raw, 0, L',', pieces);
    // The lower bound is the negated maximum, so -2147483648 is read as -2147483647.
    for (wchar_t* piece : pieces)
        out.push_back(ReadIntClamped(piece, std::numeric_limits<std::int32_t>::max(),
                                     -std::numeric_limits<std::int32_t>::max()));
}

void LwXml::ReadByteList(wchar_t* raw, std::uint8_t max, std::vector<std::uint8_t>& out)
{
    out.clear();
    std::vector<wchar_t*> pieces;
    SplitOnChar(raw, 0, L',', pieces);
    for (wchar_t* piece : pieces) {
        // Only the low eight bits are kept, before the limit applies: 300 gives 44 and not max,
        // while -1 gives 255.
        std::uint8_t value = static_cast<std::uint8_t>(ParseIntText(piece) & 0xFF);
        if (value > max)
            value = max;
        out.push_back(value);
    }
}

std::wstring LwXml::ReadPassword(wchar_t* raw, const std::vector<std::uint8_t>& key)
{
    std::vector<std::uint8_t> bytes;
    // The limit of 255 leaves each byte as it was written; a lower one would change the enciphered
    // data.
    ReadByteList(raw, 255, bytes);
    return DecipherPassword(bytes, key);
}

} // namespace LwLibrary
