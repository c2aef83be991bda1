/*
 * Turns HTML into RTF in two passes and streams the result into a rich edit control. WalkTags
 * copies the body text, turns tags into control words and collects the faces and colours used;
 * ConvertEntities then resolves entities and escapes what the first pass left raw. Convert runs
 * both before it writes the header, since the font and colour tables are known only after the
 * walk. In the view, SetText stores the RTF and resets the read position, and RtfStreamCallback
 * hands the text out piece by piece while the control loads it.
 */
#include "lib/LwHTML2RTF.h"

#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwSystemLibrary.h"

#include <richedit.h>

#include <cstdint>
#include <vector>

namespace LwLibrary {

namespace {

// Counts the black entry that the table starts with. Once the table is full, SetColour ignores new
// colours.
constexpr std::size_t kMaxColours = 255;
// RTF sizes are half-points; keep them positive and within what rich edit
// accepts (1638 points).
constexpr std::int64_t kMinFontSize = 2;
constexpr std::int64_t kMaxFontSize = 3276;
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

wchar_t FoldAscii(wchar_t unit)
{
    return (unit >= L'A' && unit <= L'Z') ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

// Markup names are ASCII: fold only A-Z so that no locale rule can make some
// other character match a tag.
bool MatchAt(std::wstring_view text, std::size_t pos, std::wstring_view word)
{
    // The first test keeps the subtraction from wrapping below zero; ParseFontTag asks about the
    // position after the current unit, which can be the end of the text.
    if (pos > text.size() || text.size() - pos < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        // Only the text is folded, so `word` must be given in lower case.
        if (FoldAscii(text[pos + k]) != word[k])
            return false;
    }
    return true;
}

void AppendNumber(std::wstring& out, std::int64_t value)
{
    out += std::to_wstring(value);
}

// \uN takes a signed 16-bit number; the "?" is what older readers show.
void AppendUnicodeUnit(std::wstring& out, wchar_t unit)
{
    int value = static_cast<int>(unit);
    if (value > 32767)
        value -= 65536;
    out += L"\\u";
    AppendNumber(out, value);
    out += L'?';
}

void AppendCodePoint(std::wstring& out, std::uint32_t codePoint)
{
    // The \'XX form is character data to an RTF reader, so "&#123;" becomes "\'7B" and shows a
    // brace without opening a group.
    if (codePoint <= 0xFF) {
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        out += L"\\'";
        out += kHex[(codePoint >> 4) & 0xF];
        out += kHex[codePoint & 0xF];
    } else if (codePoint <= 0xFFFF) {
        AppendUnicodeUnit(out, static_cast<wchar_t>(codePoint));
    } else {
        codePoint -= 0x10000;
        AppendUnicodeUnit(out, static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
        AppendUnicodeUnit(out, static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

// Text from the page that lands inside RTF syntax (face names): nothing in
// it may open a group or start a control word, and units above 255 must not
// be cut to a byte that does.
void AppendEscaped(std::wstring& out, std::wstring_view text)
{
    for (wchar_t unit : text) {
        if (unit == 0)
            continue; // a NUL would end the stream's text for some readers
        if (unit == L'\\' || unit == L'{' || unit == L'}') {
            out += L'\\';
            out += unit;
        } else if (unit > 0xFF) {
            AppendUnicodeUnit(out, unit);
        } else {
            out += unit;
        }
    }
}

// The format in force, the defaults it falls back to and the faces seen so far. Sizes are
// half-points, so 20 is 10 points. `font` and `colour` are indexes into the tables; the first face
// a page names gets index 0 and so also serves text outside font tags.
struct RtfFormatState {
    std::vector<std::wstring> fonts;
    int defaultSize = 20;
    int defaultColour = 0;
    int defaultFont = 0;
    bool protect = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size = 20;
    int colour = 0;
    int font = 0;
    // The format in force has not been written to the body yet. It starts out true so that the
    // first character gets a full format.
    bool dirty = true;
};

class HtmlToRtf {
public:
    // Keeps only a view of the page, so the HTML must outlive the converter.
    HtmlToRtf(std::wstring_view html, bool keepTags) : in_(html), keepTags_(keepTags) {}

    std::wstring Convert();

private:
    void WalkTags();
    void HandleTag(std::size_t& i);
    std::size_t ParseFontTag(std::size_t pos);
    void WriteCharFormat(bool forced);
    void ResetFontSizeColour();
    void SetFlag(bool& flag, bool value);
    int FindOrAddFace(std::wstring_view face);
    void SetColour(std::uint32_t rgb);
    std::wstring ConvertEntities() const;
    bool ConvertNumericEntity(std::size_t& i, std::wstring& out) const;

    std::wstring_view in_;
    bool keepTags_;
    RtfFormatState format_;
    // Index 0 is black, the default colour. The RTF table has one more entry in front, hence the
    // `+ 1` where an index is written.
    std::vector<std::uint32_t> colours_{0};
    std::wstring body_;
    bool inBody_ = false;
    // Nothing has been written on the current line yet, so blanks are dropped.
    bool lineStart_ = true;
    // The last text unit written was a blank; further blanks are dropped, even across tags.
    bool spaceWritten_ = false;
    // The fixed format of an unrecognised tag was written and no ordinary character has followed
    // it.
    bool reset_ = false;
};

// Writes the whole format, not the difference: "\plain" switches everything off, so no control
// word is needed to end bold or protection. Bold text in the second colour at size 28 gives
// "\plain\f0\cf2\fs28\b ". Unless `forced`, it does nothing while the body already has the current
// format.
void HtmlToRtf::WriteCharFormat(bool forced)
{
    if (!format_.dirty && !forced)
        return;
    format_.dirty = false;
    body_ += L"\\plain\\f";
    AppendNumber(body_, format_.font);
    if (format_.colour != format_.defaultColour) {
        body_ += L"\\cf";
        AppendNumber(body_, format_.colour + 1);
    }
    body_ += L"\\fs";
    AppendNumber(body_, format_.size);
    if (format_.protect)
        body_ += L"\\protect";
    if (format_.bold)
        body_ += L"\\b";
    if (format_.italic)
        body_ += L"\\i";
    if (format_.underline)
        body_ += L"\\ul";
    // Ends the last control word and is not shown; without it, the letters that follow would be
    // read as part of that word.
    body_ += L' ';
}

// There is no stack of formats: "</font>" goes back to the defaults even inside another font
// element.
void HtmlToRtf::ResetFontSizeColour()
{
    if (format_.font != format_.defaultFont || format_.size != format_.defaultSize ||
        format_.colour != format_.defaultColour) {
        format_.font = format_.defaultFont;
        format_.size = format_.defaultSize;
        format_.colour = format_.defaultColour;
        format_.dirty = true;
    }
}

// Flags do not nest either: in "<b><b>x</b>y" the first "</b>" already ends bold, so y is plain.
void HtmlToRtf::SetFlag(bool& flag, bool value)
{
    if (flag != value) {
        flag = value;
        format_.dirty = true;
    }
}

int HtmlToRtf::FindOrAddFace(std::wstring_view face)
{
    // The comparison is exact, so "Arial" and "arial" take two entries.
    for (std::size_t k = 0; k < format_.fonts.size(); ++k) {
        if (format_.fonts[k] == face)
            return static_cast<int>(k);
    }
    format_.fonts.emplace_back(face);
    return static_cast<int>(format_.fonts.size() - 1);
}

void HtmlToRtf::SetColour(std::uint32_t rgb)
{
    int index = -1;
    for (std::size_t k = 0; k < colours_.size(); ++k) {
        if (colours_[k] == rgb) {
            index = static_cast<int>(k);
            break;
        }
    }
    if (index < 0) {
        // With a full table the text keeps the colour in force.
        if (colours_.size() >= kMaxColours)
            return;
        colours_.push_back(rgb);
        index = static_cast<int>(colours_.size() - 1);
    }
    if (index != format_.colour) {
        format_.colour = index;
        format_.dirty = true;
    }
}

// Reads the attributes after "<font" up to and including the closing ">".
// Numbers are read only up to that ">", so a malformed value cannot eat
// the text after the tag.
std::size_t HtmlToRtf::ParseFontTag(std::size_t pos)
{
    const std::size_t n = in_.size();
    std::size_t tagEnd = in_.find(L'>', pos);
    if (tagEnd == std::wstring_view::npos)
        tagEnd = n;
    std::size_t j = pos;
    while (j < n && in_[j] != L'>') {
        // Position j is the unit before the attribute name, at first the blank after "<font". A
        // value stops at its closing quote or blank, which then plays the same part for the next
        // attribute.
        if (MatchAt(in_, j + 1, L"face=")) {
            j += 1 + 5;
            bool quoted = j < n && in_[j] == L'"';
            if (quoted)
                ++j;
            std::size_t start = j;
            // An unquoted face ends at a blank, a quoted one may contain blanks. Both stop at ">",
            // so a missing closing quote cannot run past the tag.
            while (j < n && in_[j] != L'"' && in_[j] != L'>' && !(!quoted && IsSpaceUnit(in_[j])))
                ++j;
            int index = FindOrAddFace(in_.substr(start, j - start));
            if (index != format_.font) {
                format_.font = index;
                format_.dirty = true;
            }
        } else if (MatchAt(in_, j + 1, L"color=")) {
            j += 1 + 6;
            if (j < n && in_[j] == L'"')
                ++j;
            if (j < n && in_[j] == L'#')
                ++j;
            std::uint32_t value = 0;
            if (j < tagEnd) {
                const wchar_t* p = in_.data() + j;
                value = static_cast<std::uint32_t>(ParseHex(p, tagEnd - j));
                j = static_cast<std::size_t>(p - in_.data());
            }
            // Keeps the low 24 bits, red in the highest byte, as Convert takes them apart.
            SetColour(value & 0xFFFFFF);
        } else if (MatchAt(in_, j + 1, L"size=")) {
            j += 1 + 5;
            if (j < n && in_[j] == L'"')
                ++j;
            int form = 0;
            if (j < n && (in_[j] == L'+' || in_[j] == L'-')) {
                form = in_[j] == L'+' ? 1 : -1;
                ++j;
            }
            std::int64_t number = 0;
            if (j < tagEnd) {
                const wchar_t* p = in_.data() + j;
                number = ParseInt(p, tagEnd - j);
                j = static_cast<std::size_t>(p - in_.data());
            }
            // Sizes in half-points: "3" gives 2 * 3 + 14 = 20, the default; "+2" gives 24 and "-1"
            // gives 18. Signed values count from 20, not from the size in force. The limits are
            // applied before the cast to int: "-10" gives 0 and is raised to 2.
            std::int64_t size = form > 0 ? 20 + 2 * number : form < 0 ? 20 - 2 * number : 2 * number + 14;
            if (size < kMinFontSize)
                size = kMinFontSize;
            if (size > kMaxFontSize)
                size = kMaxFontSize;
            if (size != format_.size) {
                format_.size = static_cast<int>(size);
                format_.dirty = true;
            }
        } else {
            ++j;
        }
    }
    // Steps over the ">"; in an unclosed tag j is already at the end of the text.
    if (j < n)
        ++j;
    return j;
}

// Handles the tag at `i`. Every branch must move `i` forward, or WalkTags would meet the same "<"
// forever. Known tags other than "<font" and "<a" match only in their exact form, without
// attributes.
void HtmlToRtf::HandleTag(std::size_t& i)
{
    const std::size_t n = in_.size();
    // A tag counts as content, so a blank after "<b>" at the start of a line is kept. "<br>" and
    // "<p>" set the flag again below.
    if (inBody_)
        lineStart_ = false;
    if (MatchAt(in_, i, L"<body>")) {
        inBody_ = true;
        i += 6;
        return;
    }
    if (MatchAt(in_, i, L"</body>")) {
        inBody_ = false;
        i += 7;
        return;
    }
    std::size_t close = in_.find(L'>', i);
    // A tag without ">" runs to the end of the text.
    std::size_t tagStop = close == std::wstring_view::npos ? n : close + 1;
    if (!inBody_) {
        i = tagStop;
        return;
    }

    struct FlagTag {
        const wchar_t* open;
        const wchar_t* close;
        // Pointer to the member that the pair switches, so one loop serves all three.
        bool RtfFormatState::*flag;
    };
    static const FlagTag kFlagTags[] = {
        {L"<b>", L"</b>", &RtfFormatState::bold},
        {L"<i>", L"</i>", &RtfFormatState::italic},
        {L"<u>", L"</u>", &RtfFormatState::underline},
    };
    for (const FlagTag& tag : kFlagTags) {
        if (MatchAt(in_, i, tag.open)) {
            SetFlag(format_.*tag.flag, true);
            // Length of the open form, as 4 is that of the close form; this holds only while the
            // table has one-letter tags.
            i += 3;
            return;
        }
        if (MatchAt(in_, i, tag.close)) {
            SetFlag(format_.*tag.flag, false);
            i += 4;
            return;
        }
    }
    if (MatchAt(in_, i, L"<br>")) {
        // A backslash before a line break means the same as "\par" in RTF.
        body_ += L"\\\n";
        lineStart_ = true;
        i += 4;
    } else if (MatchAt(in_, i, L"<p>")) {
        body_ += L"\\\n\\\n";
        lineStart_ = true;
        WriteCharFormat(true);
        reset_ = false;
        i += 3;
    } else if (MatchAt(in_, i, L"</p>")) {
        // Ends font, size, colour and the three flags, but not protection: a link that is still
        // open stays protected.
        ResetFontSizeColour();
        SetFlag(format_.bold, false);
        SetFlag(format_.italic, false);
        SetFlag(format_.underline, false);
        i += 4;
    } else if (MatchAt(in_, i, L"</a>")) {
        format_.protect = false;
        body_ += L"\\plain\\f0\\fs20\\protect";
        if (keepTags_)
            body_ += L"</a>";
        // Forced, because clearing `protect` above did not mark the format dirty and the body is
        // now in the fixed tag format.
        WriteCharFormat(true);
        reset_ = false;
        i += 4;
    } else if (MatchAt(in_, i, L"</font>")) {
        ResetFontSizeColour();
        i += 7;
    } else if (MatchAt(in_, i, L"<font")) {
        i = ParseFontTag(i + 5);
    } else {
        // Tag text has its own fixed, protected look, whatever the page's format is at this point.
        body_ += L"\\plain\\f0\\fs20\\protect";
        if (keepTags_) {
            // Braces are escaped with the rest of the body; a backslash would
            // otherwise start a control word of the page's choosing.
            for (std::size_t k = i; k < tagStop; ++k) {
                if (in_[k] == 0)
                    continue;
                if (in_[k] == L'\\')
                    body_ += L'\\';
                body_ += in_[k];
            }
        }
        reset_ = true;
        if (MatchAt(in_, i, L"<a")) {
            // The link text that follows must start with a fresh format, or
            // its first letters would run into "\protect" as one word: also
            // when a link is already open and protect is set.
            format_.protect = true;
            format_.dirty = true;
        } else {
            // Goes straight back to the page's format, since the fixed one was written behind the
            // back of `dirty`.
            WriteCharFormat(true);
        }
        i = tagStop;
    }
}

void HtmlToRtf::WalkTags()
{
    const std::size_t n = in_.size();
    std::size_t i = 0;
    while (i < n) {
        wchar_t unit = in_[i];
        if (unit == L'<') {
            HandleTag(i);
            continue;
        }
        ++i;
        if (!inBody_ || unit == 0)
            continue;
        if (IsSpaceUnit(unit)) {
            // A run of blanks shrinks to one and vanishes at the start of a line: "a", three
            // blanks and "b" give "a b".
            if (!spaceWritten_ && !lineStart_) {
                WriteCharFormat(false);
                body_ += L' ';
                spaceWritten_ = true;
            }
        } else if (unit == L'\\') {
            lineStart_ = false;
            spaceWritten_ = false;
            WriteCharFormat(false);
            // Backslashes must be doubled in this pass, since ConvertEntities can no longer tell
            // them from those of control words. Braces can wait for it, because this pass writes
            // none of its own.
            body_ += L"\\\\";
        } else {
            lineStart_ = false;
            spaceWritten_ = false;
            WriteCharFormat(false);
            body_ += unit;
            reset_ = false;
        }
    }
}

// "&#" with decimal digits, or "&#x" with hexadecimal ones, and an optional
// ";". False (nothing consumed) when no digit follows or the value is no
// character.
bool HtmlToRtf::ConvertNumericEntity(std::size_t& i, std::wstring& out) const
{
    const std::wstring& text = body_;
    std::size_t j = i + 2;
    std::uint32_t base = 10;
    if (j < text.size() && FoldAscii(text[j]) == L'x') {
        base = 16;
        ++j;
    }
    std::uint32_t value = 0;
    bool tooLarge = false;
    // Taken after the "x", so "&#x;" counts as having no digits.
    std::size_t digitsStart = j;
    for (; j < text.size(); ++j) {
        wchar_t unit = text[j];
        int digit = -1;
        if (unit >= L'0' && unit <= L'9')
            digit = unit - L'0';
        else if (base == 16 && FoldAscii(unit) >= L'a' && FoldAscii(unit) <= L'f')
            digit = FoldAscii(unit) - L'a' + 10;
        if (digit < 0)
            break;
        // Stops adding once the value is past the limit, so a long row of digits cannot wrap round
        // to a valid character.
        if (!tooLarge) {
            value = value * base + static_cast<std::uint32_t>(digit);
            if (value > kMaxCodePoint)
                tooLarge = true;
        }
    }
    // Zero and lone surrogates are refused as well. The caller then shows the "&" and copies the
    // rest as plain text.
    if (j == digitsStart || tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    if (j < text.size() && text[j] == L';')
        ++j;
    AppendCodePoint(out, value);
    i = j;
    return true;
}

// One pass over the body whose output is not read again: "&amp;lt;" becomes the visible text
// "&lt;" and not "<".
std::wstring HtmlToRtf::ConvertEntities() const
{
    struct Entity {
        const wchar_t* name;
        const wchar_t* replacement;
    };
    static const Entity kEntities[] = {
        {L"&amp;", L"&"},      {L"&lt;", L"<"},       {L"&gt;", L">"},      {L"&quot;", L"\""},
        {L"&nbsp;", L"\\'A0"}, {L"&copy;", L"\\'A9"}, {L"&reg;", L"\\'AE"},
    };
    const std::wstring& text = body_;
    std::wstring out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    while (i < text.size()) {
        wchar_t unit = text[i];
        if (unit == L'&') {
            bool done = false;
            for (const Entity& entity : kEntities) {
                std::wstring_view name = entity.name;
                if (MatchAt(text, i, name)) {
                    out += entity.replacement;
                    i += name.size();
                    done = true;
                    break;
                }
            }
            if (!done && MatchAt(text, i, L"&#"))
                done = ConvertNumericEntity(i, out);
            if (!done) {
                // An unknown entity stays readable: only the "&" is taken here, the letters follow
                // as ordinary text.
                out += L'&';
                ++i;
            }
            continue;
        }
        // Each brace in the body is page text, so it is escaped; a bare one would open or close a
        // group and upset the document.
        if (unit == L'{' || unit == L'}') {
            out += L'\\';
            out += unit;
        } else if (unit > 0xFF) {
            AppendUnicodeUnit(out, unit);
        } else {
            out += unit;
        }
        ++i;
    }
    return out;
}

std::wstring HtmlToRtf::Convert()
{
    WalkTags();
    std::wstring text = ConvertEntities();

    std::wstring rtf = L"{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl";
    // The body refers to "\f0" even when the page names no face, so the table needs an entry for
    // it.
    if (format_.fonts.empty()) {
        rtf += L"{\\f0\\fswiss Arial;}";
    } else {
        for (std::size_t k = 0; k < format_.fonts.size(); ++k) {
            rtf += L"{\\f";
            AppendNumber(rtf, static_cast<std::int64_t>(k));
            rtf += L"\\fswiss ";
            AppendEscaped(rtf, format_.fonts[k]);
            rtf += L";}";
        }
    }
    // The lone ";" is entry 0, the automatic colour; the page's colours follow from 1.
    rtf += L"}{\\colortbl ;";
    for (std::uint32_t colour : colours_) {
        // Example: 0x336699 gives "\red51\green102\blue153;".
        rtf += L"\\red";
        AppendNumber(rtf, (colour >> 16) & 0xFF);
        rtf += L"\\green";
        AppendNumber(rtf, (colour >> 8) & 0xFF);
        rtf += L"\\blue";
        AppendNumber(rtf, colour & 0xFF);
        rtf += L';';
    }
    rtf += L"}\\deflang1033\\pard\\plain\\f0\\fs20 ";
    rtf += text;
    // Still set when the page ends on an unrecognised tag; goes back to plain text before the last
    // paragraph mark.
    if (reset_)
        rtf += L"\\plain\\f0\\fs20  ";
    rtf += L"\\par }";
    return rtf;
}

} // namespace

std::wstring ConvertHtmlToRtf(std::wstring_view html, bool keepTags)
{
    return HtmlToRtf(html, keepTags).Convert();
}

namespace {

const std::vector<LwRichEditLibrary>& DefaultRichEditLibraries()
{
    static const std::vector<LwRichEditLibrary> kLibraries = {
        {L"Msftedit.dll", L"RICHEDIT50W"},
        {L"Riched20.dll", L"RichEdit20W"},
        {L"Riched32.dll", L"RICHEDIT"},
    };
    return kLibraries;
}

} // namespace

struct LwHTML2RTF::Impl {
    LwModule library;
    std::wstring rtf;
    // Index of the next unit of `rtf` to hand to the control; it lasts from one callback to the
    // next.
    std::size_t readPosition = 0;
    std::wstring windowClass;
    bool keepTags = false;
};

LwHTML2RTF::LwHTML2RTF(bool keepTags) : LwHTML2RTF(keepTags, DefaultRichEditLibraries()) {}

LwHTML2RTF::LwHTML2RTF(bool keepTags, const std::vector<LwRichEditLibrary>& candidates)
    : impl_(std::make_unique<Impl>())
{
    impl_->keepTags = keepTags;
    for (const LwRichEditLibrary& candidate : candidates) {
        impl_->library.Reset(LoadSystemLibrary(candidate.library));
        // When no candidate loads, `windowClass` stays empty, and Create takes that as its sign to
        // fail.
        if (impl_->library) {
            impl_->windowClass = candidate.windowClass;
            break;
        }
    }
}

LwHTML2RTF::~LwHTML2RTF()
{
    // The control's code lives in the library: the window goes first.
    ReleaseWindow();
}

bool LwHTML2RTF::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwHTML2RTF::Create(HWND parent, int id, int x, int y, int width, int height)
{
    if (impl_->windowClass.empty())
        return false;
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_SUNKEN | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
    if (!CreateControl(impl_->windowClass.c_str(), style, 0, parent, id, x, y, width, height))
        return false;
    // The default limit of 32767 characters would cut a long page short.
    SendMessageW(GetHwnd(), EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    return true;
}

void LwHTML2RTF::SetText(const wchar_t* html)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    // Must go back to 0 before the stream starts, or the callback would begin where the last text
    // ended.
    impl_->readPosition = 0;
    // A null pointer counts as an empty page, which still replaces the old text.
    impl_->rtf = ConvertHtmlToRtf(html ? std::wstring_view(html) : std::wstring_view(), impl_->keepTags);
    EDITSTREAM stream = {};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(impl_.get());
    stream.pfnCallback = &LwHTML2RTF::RtfStreamCallback;
    // The message returns only after the control has finished calling back, so `stream` can live
    // on the stack.
    SendMessageW(window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

void LwHTML2RTF::SetTextString(const std::wstring& html)
{
    SetText(html.c_str());
}

const std::wstring& LwHTML2RTF::GetWindowClass() const
{
    return impl_->windowClass;
}

// The cookie is the view's data: the text and the read position together.
DWORD CALLBACK LwHTML2RTF::RtfStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done)
{
    if (!buffer || !done)
        return 0;
    *done = 0;
    auto* data = reinterpret_cast<Impl*>(cookie);
    if (!data || count <= 0)
        return 0;
    const std::wstring& rtf = data->rtf;
    std::size_t n = 0;
    // Copies one byte per unit, at most `count` in a call. With 10000 units and a buffer of 4096
    // the calls give 4096, 4096, 1808 and then 0, which ends the stream.
    while (n < static_cast<std::size_t>(count) && data->readPosition < rtf.size())
        buffer[n++] = static_cast<BYTE>(rtf[data->readPosition++] & 0xFF);
    *done = static_cast<LONG>(n);
    return 0;
}

} // namespace LwLibrary
