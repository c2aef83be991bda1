/*
 * Compares the RTF that ConvertHtmlToRtf makes from small HTML pages with the expected document,
 * character by character. Doc puts the fixed head, colour table, body start and end around the
 * part a case is about, and RunCases runs a table of cases with one setting for kept tags. Limits
 * too long to write out, such as a full colour table, are tested with generated pages. The last
 * test does not know the expected text: it converts pseudo-random pages and lets ForeignControl
 * read the result back, accepting only control words listed in kWords.
 */
#include <doctest/doctest.h>

#include "support/WideText.h"

#include "lib/LwHTML2RTF.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

// The font table is already closed here, with Arial as font 0. A page that names a face needs a
// head of its own in the expected text.
const std::wstring kHead = LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss Arial;}})";
// The lone semicolon is entry 0, the reader's automatic colour. Black is therefore 1, and the
// first colour a page adds is \cf2.
const std::wstring kBlackOnly = LR"({\colortbl ;\red0\green0\blue0;})";
// The blank at the end closes \fs20 and is not shown. RTF counts font sizes in half points, so
// fs20 is 10 points.
const std::wstring kBodyStart = LR"(\deflang1033\pard\plain\f0\fs20 )";
const std::wstring kEnd = LR"(\par })";

// The document of a page with the default font and colour table.
std::wstring Doc(const std::wstring& body)
{
    return kHead + kBlackOnly + kBodyStart + body + kEnd;
}

// Moves on by one unit after a match, so overlapping matches count too. The parts searched for
// here cannot overlap themselves.
std::size_t Count(const std::wstring& text, const std::wstring& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The text with each "~" made a NUL unit.
std::wstring WithNul(std::wstring text)
{
    // A NUL written in a literal would end the string where it is turned into a std::wstring, so
    // the cases write "~" and this puts the NUL in afterwards. Such a page cannot contain a real
    // tilde.
    std::replace(text.begin(), text.end(), L'~', L'\0');
    return text;
}

// The html member is a std::wstring and not a pointer, so that a NUL inside the page reaches the
// converter.
struct Case {
    const wchar_t* name;
    std::wstring html;
    std::wstring rtf;
};

// One value of keepTags holds for the whole range, which is why cases with kept tags stand in
// arrays of their own.
void RunCases(const Case* begin, const Case* end, bool keepTags)
{
    for (const Case* c = begin; c != end; ++c) {
        CAPTURE(std::wstring(c->name));
        CHECK(ConvertHtmlToRtf(c->html, keepTags) == c->rtf);
    }
}

} // namespace

TEST_CASE("converter: documented examples")
{
    // A format is written in front of the text that needs it, and each change starts again from
    // \plain, so bold ends without a \b0. Relative sizes count from 10 points: +1 is 11 points,
    // written fs22. An absolute size of 1 is 8 points, written fs16. A numeric entity below 256
    // becomes a hexadecimal escape even for a plain letter, as with \'41 for "A".
    const Case cases[] = {
        {L"only the body is shown", L"<html><head><title>T</title></head><body>Hi</body></html>",
         Doc(LR"(\plain\f0\fs20 Hi)")},
        {L"bold", L"<body>a<b>b</b>c</body>", Doc(LR"(\plain\f0\fs20 a\plain\f0\fs20\b b\plain\f0\fs20 c)")},
        {L"line feed is a blank", L"<body>x\ny</body>", Doc(LR"(\plain\f0\fs20 x y)")},
        {L"no blank after <br>", L"<body>x<br>\ny</body>", Doc(LR"(\plain\f0\fs20 x\)" L"\ny")},
        {L"colour", L"<body><font color=\"#FF0000\">r</font></body>",
         kHead + LR"({\colortbl ;\red0\green0\blue0;\red255\green0\blue0;})" + kBodyStart +
             LR"(\plain\f0\cf2\fs20 r)" + kEnd},
        {L"relative size", L"<body><font size=+1>s</font></body>", Doc(LR"(\plain\f0\fs22 s)")},
        {L"absolute size", L"<body><font size=1>s</font></body>", Doc(LR"(\plain\f0\fs16 s)")},
        {L"entities and braces", L"<body>&lt;&amp;&gt; {x}</body>", Doc(LR"(\plain\f0\fs20 <&> \{x\})")},
        {L"numeric entities", L"<body>&#65;&#169;</body>", Doc(LR"(\plain\f0\fs20 \'41\'A9)")},
        {L"link without kept tags", L"<body><a href=\"u\">L</a></body>",
         Doc(LR"(\plain\f0\fs20\protect\plain\f0\fs20\protect L\plain\f0\fs20\protect\plain\f0\fs20 )")},
        {L"upper-case body", L"<BODY>Hi</BODY>", Doc(LR"(\plain\f0\fs20 Hi)")},
        {L"body with attributes is no body", L"<body bgcolor=white>Hi</body>", Doc(L"")},
        {L"<br/> is an unknown tag", L"<body>a<br/>b</body>",
         Doc(LR"(\plain\f0\fs20 a\plain\f0\fs20\protect\plain\f0\fs20 b)")},
    };
    RunCases(std::begin(cases), std::end(cases), false);

    // The same markers as without kept tags, but now the tag's own text stands after \protect. It
    // needs no blank there, since "<" cannot belong to a control word. When nothing follows an
    // unknown tag, the format is written once more at the end with an extra blank.
    const Case kept[] = {
        {L"link with kept tags", L"<body><a href=\"u\">L</a></body>",
         Doc(LR"(\plain\f0\fs20\protect<a href="u">\plain\f0\fs20\protect L\plain\f0\fs20\protect</a>\plain\f0\fs20 )")},
        {L"unknown tag kept, reset written at the end", L"<body>a<span></body>",
         Doc(LR"(\plain\f0\fs20 a\plain\f0\fs20\protect<span>\plain\f0\fs20 \plain\f0\fs20  )")},
    };
    RunCases(std::begin(kept), std::end(kept), true);
}

TEST_CASE("converter: white space and line starts")
{
    // Collapsing looks at the text shown, not at the tags between: in "a <b> b" the second blank
    // goes, while in "a<b> b" the blank is the only one and stays. There \b is followed by two
    // blanks, the first ending the control word and the second being text. A backslash before a
    // line feed is an RTF line break, and white space after it is dropped, but an escaped
    // backslash is text, so the blank behind it stays.
    const Case cases[] = {
        {L"leading white space of the body", L"<body> \r\n\tx</body>", Doc(LR"(\plain\f0\fs20 x)")},
        {L"a run of C-locale white space is one blank", L"<body>a \t\r\n\v\f b</body>",
         Doc(LR"(\plain\f0\fs20 a b)")},
        {L"collapsing across a tag", L"<body>a <b> b</b></body>", Doc(LR"(\plain\f0\fs20 a \plain\f0\fs20\b b)")},
        {L"blank after a tag", L"<body>a<b> b</b></body>", Doc(LR"(\plain\f0\fs20 a\plain\f0\fs20\b  b)")},
        {L"line start after <br>", L"<body>a<br>  b</body>", Doc(LR"(\plain\f0\fs20 a\)" L"\nb")},
        {L"line start after <p>", L"<body>a<p> \n b</body>",
         Doc(LR"(\plain\f0\fs20 a\)" L"\n" LR"(\)" L"\n" LR"(\plain\f0\fs20 b)")},
        {L"<p> forces the format", L"<body><p>a</body>",
         Doc(L"\\\n\\\n" LR"(\plain\f0\fs20 a)")},
        // Only the C locale's classes below 256 count: these are text.
        {L"no-break and em space are not white space", L"<body>a\u00A0b\u2003c</body>",
         Doc(L"\\plain\\f0\\fs20 a\u00A0b\\u8195?c")},
        {L"a blank after a backslash is kept", L"<body>\\ \\ x</body>", Doc(LR"(\plain\f0\fs20 \\ \\ x)")},
    };
    RunCases(std::begin(cases), std::end(cases), false);
}

TEST_CASE("converter: formats")
{
    // The order is font, colour, size, bold, italic, underline, however the tags are nested. The
    // first face on a page takes font 0 from Arial, so after the inner </font> the text returns to
    // Times New Roman. Sizes are held between 1 and 1638 points: 10 - 12 would be -2 and gives
    // fs2, and the huge one gives fs3276. An unterminated font tag disappears, while an
    // unterminated unknown tag leaves its \protect markers.
    const Case cases[] = {
        {L"italic and underline in order", L"<body><u><i><b>x</b></i></u>y</body>",
         Doc(LR"(\plain\f0\fs20\b\i\ul x\plain\f0\fs20 y)")},
        {L"repeated tags change nothing", L"<body><b>a<b>b</b></b>c</body>",
         Doc(LR"(\plain\f0\fs20\b ab\plain\f0\fs20 c)")},
        {L"</p> ends every format", L"<body><b><i><font size=7>a</p>b</body>",
         Doc(LR"(\plain\f0\fs28\b\i a\plain\f0\fs20 b)")},
        {L"faces", L"<body><font face=\"Times New Roman\">a<font face=Arial>b</font>c</body>",
         LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss Times New Roman;}{\f1\fswiss Arial;}})" + kBlackOnly +
             kBodyStart + LR"(\plain\f0\fs20 a\plain\f1\fs20 b\plain\f0\fs20 c)" + kEnd},
        {L"all three attributes", L"<body><FONT Face=Verdana Color=00ff00 SIZE=\"-2\">g</font></body>",
         std::wstring(LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss Verdana;}})") +
             LR"({\colortbl ;\red0\green0\blue0;\red0\green255\blue0;})" + kBodyStart +
             LR"(\plain\f0\cf2\fs16 g)" + kEnd},
        {L"a known colour is found again", L"<body><font color=#0000ff>a</font><font color=#0000FF>b</font></body>",
         kHead + LR"({\colortbl ;\red0\green0\blue0;\red0\green0\blue255;})" + kBodyStart +
             LR"(\plain\f0\cf2\fs20 a\plain\f0\cf2\fs20 b)" + kEnd},
        {L"sizes stay positive", L"<body><font size=-12>a</font></body>", Doc(LR"(\plain\f0\fs2 a)")},
        {L"size exactly 0", L"<body><font size=-10>a</font></body>", Doc(LR"(\plain\f0\fs2 a)")},
        {L"huge sizes are capped", L"<body><font size=+99999999999>a</font></body>", Doc(LR"(\plain\f0\fs3276 a)")},
        {L"a bad colour value does not eat the text", L"<body><font color=>red</font> text</body>",
         Doc(LR"(\plain\f0\fs20 red text)")},
        {L"unterminated font tag", L"<body>a<font size=3", Doc(LR"(\plain\f0\fs20 a)")},
        {L"link after text starts a fresh format", L"<body>x<a href=u>Link</a></body>",
         Doc(LR"(\plain\f0\fs20 x\plain\f0\fs20\protect\plain\f0\fs20\protect Link\plain\f0\fs20\protect\plain\f0\fs20 )")},
        {L"tags outside the body change no format", L"<b><font size=7 color=#123456 face=X><body>a</body>",
         Doc(LR"(\plain\f0\fs20 a)")},
        {L"unterminated unknown tag is consumed to the end", L"<body>a<img src=x", Doc(LR"(\plain\f0\fs20 a\plain\f0\fs20\protect\plain\f0\fs20 \plain\f0\fs20  )")},
    };
    RunCases(std::begin(cases), std::end(cases), false);
}

TEST_CASE("converter: escaping keeps the page out of RTF syntax")
{
    const Case cases[] = {
        {L"backslash in text", L"<body>a\\b</body>", Doc(LR"(\plain\f0\fs20 a\\b)")},
        {L"control word in text", L"<body>{\\rtf}\\par</body>", Doc(LR"(\plain\f0\fs20 \{\\rtf\}\\par)")},
        {L"face name", L"<body><font face=\"A\\b{c}\">x</font></body>",
         LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss A\\b\{c\};}})" + kBlackOnly + kBodyStart +
             LR"(\plain\f0\fs20 x)" + kEnd},
        {L"face name above 255", L"<body><font face=\"\uFF5Cx\">y</font></body>",
         LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss \u-164?x;}})" + kBlackOnly + kBodyStart +
             LR"(\plain\f0\fs20 y)" + kEnd},
        // U+FF5C would become a backslash if cut to its low byte.
        {L"text above 255", L"<body>\uFF5Cpar \u20AC</body>", Doc(LR"(\plain\f0\fs20 \u-164?par \u8364?)")},
    };
    RunCases(std::begin(cases), std::end(cases), false);

    // A link opened while one is open wrote "\protect" with the text right
    // after it: "\protectabc", a control word of the page's making.
    const Case faults[] = {
        {L"a link inside a link, then text", L"<body><a href=1>x<a href=2>abc</a></body>",
         Doc(LR"(\plain\f0\fs20\protect\plain\f0\fs20\protect x\plain\f0\fs20\protect\plain\f0\fs20\protect abc)"
             LR"(\plain\f0\fs20\protect\plain\f0\fs20 )")},
        {L"a tag starting with a inside a link, then digits", L"<body><a href=1><abbr>-12</a></body>",
         Doc(LR"(\plain\f0\fs20\protect\plain\f0\fs20\protect\plain\f0\fs20\protect -12)"
             LR"(\plain\f0\fs20\protect\plain\f0\fs20 )")},
        {L"NUL units are dropped", WithNul(L"<body>a~b<font face=\"A~r\">c</font></body>"),
         LR"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fswiss Ar;}})" + kBlackOnly + kBodyStart +
             LR"(\plain\f0\fs20 abc)" + kEnd},
    };
    RunCases(std::begin(faults), std::end(faults), false);

    // Kept tags go through the same escaping as text, so quotes and letter case stay as the page
    // had them while a backslash or brace inside the tag is escaped.
    const Case kept[] = {
        {L"a kept tag's NUL units are dropped", WithNul(L"<body><x~y></body>"),
         Doc(LR"(\plain\f0\fs20\protect<xy>\plain\f0\fs20 \plain\f0\fs20  )")},
        {L"kept tag text", L"<body><x a=\"\\par{\"></body>",
         Doc(LR"(\plain\f0\fs20\protect<x a="\\par\{">\plain\f0\fs20 \plain\f0\fs20  )")},
        {L"kept closing link", L"<body><A HREF=x>\\</a></body>",
         Doc(LR"(\plain\f0\fs20\protect<A HREF=x>\plain\f0\fs20\protect \\\plain\f0\fs20\protect</a>\plain\f0\fs20 )")},
    };
    RunCases(std::begin(kept), std::end(kept), true);
}

TEST_CASE("converter: entities")
{
    const Case cases[] = {
        {L"named, any case", L"<body>&AMP;&Lt;&quot;&nbsp;&copy;&REG;</body>",
         Doc(LR"(\plain\f0\fs20 &<"\'A0\'A9\'AE)")},
        {L"entities never become tags", L"<body>&lt;b&gt;x</body>", Doc(LR"(\plain\f0\fs20 <b>x)")},
        {L"unknown entity unchanged", L"<body>&foo; & x</body>", Doc(LR"(\plain\f0\fs20 &foo; & x)")},
        {L"euro as decimal", L"<body>&#8364;</body>", Doc(LR"(\plain\f0\fs20 \u8364?)")},
        {L"euro as hex", L"<body>&#x20AC;&#X20ac;</body>", Doc(LR"(\plain\f0\fs20 \u8364?\u8364?)")},
        {L"all digits are read", L"<body>&#0065;&#00169;</body>", Doc(LR"(\plain\f0\fs20 \'41\'A9)")},
        {L"no semicolon", L"<body>&#65x&#x41</body>", Doc(LR"(\plain\f0\fs20 \'41x\'41)")},
        {L"small values get two digits", L"<body>&#9;</body>", Doc(LR"(\plain\f0\fs20 \'09)")},
        {L"above 32767 is negative", L"<body>&#65000;</body>", Doc(LR"(\plain\f0\fs20 \u-536?)")},
        {L"beyond the BMP", L"<body>&#128512;</body>", Doc(LR"(\plain\f0\fs20 \u-10179?\u-8704?)")},
        {L"no digits", L"<body>&#;&#x;&#a</body>", Doc(LR"(\plain\f0\fs20 &#;&#x;&#a)")},
        {L"no character", L"<body>&#0;&#1114112;&#xD800;</body>", Doc(LR"(\plain\f0\fs20 &#0;&#1114112;&#xD800;)")},
        {L"braces from entities are hex", L"<body>&#123;&#92;</body>", Doc(LR"(\plain\f0\fs20 \'7B\'5C)")},
    };
    RunCases(std::begin(cases), std::end(cases), false);
}

TEST_CASE("converter: the colour table holds at most 255 entries")
{
    std::wstring html = L"<body>";
    wchar_t tag[64];
    // Each round asks for a colour not used before: 1 to 255 differ in blue, and from 256 on green
    // is 1. The font tags are not closed, so a refused colour leaves the one before it in force.
    for (int k = 1; k <= 300; ++k) {
        swprintf(tag, 64, L"<font color=#%06X>x", k);
        html += tag;
    }
    // This colour was the first one added, so it has to be found again as \cf2 although the table
    // is full.
    html += L"<font color=#000001>y</body>";
    std::wstring rtf = ConvertHtmlToRtf(html, false);

    std::wstring table = rtf.substr(rtf.find(L"{\\colortbl"));
    // Cutting at the first closing brace is enough, because the colour table has no groups inside
    // it.
    table = table.substr(0, table.find(L'}'));
    // Black takes one entry, which leaves room for 254 colours of the page, numbered \cf2 to
    // \cf255.
    CHECK(Count(table, L"\\red") == 255);
    CHECK(table.find(L"\\red0\\green0\\blue254;") != std::wstring::npos); // the 254th new colour
    CHECK(table.find(L"\\red0\\green0\\blue255;") == std::wstring::npos); // the 255th is refused

    // Each accepted colour is written once; refused ones leave the colour as it was.
    CHECK(Count(rtf, L"\\cf") == 255);
    CHECK(rtf.find(L"\\cf255\\fs20 x") != std::wstring::npos);
    CHECK(rtf.find(L"\\cf256") == std::wstring::npos);
    // The string searched for is 13 units long. Behind it come the letters of the refused colours
    // 255 to 300, 46 of them, with no format in between.
    std::wstring tail = rtf.substr(rtf.find(L"\\cf255\\fs20 x") + 13);
    CHECK(tail == std::wstring(46, L'x') + L"\\plain\\f0\\cf2\\fs20 y\\par }");
}

TEST_CASE("converter: units above 255 never reach the document")
{
    std::wstring html = L"<body><font face=\"\u4E2D\u6587\">";
    // Steps of 7 take samples from U+0100 up to U+1FFF without making the page long.
    for (wchar_t unit = 0x100; unit < 0x2000; unit += 7)
        html += unit;
    html += L"</font></body>";
    for (bool keep : {false, true}) {
        std::wstring rtf = ConvertHtmlToRtf(html, keep);
        // Gathered into one flag so that there is one check for each document and not one for each
        // unit.
        bool allNarrow = true;
        for (wchar_t unit : rtf)
            allNarrow = allNarrow && unit < 0x100;
        CHECK(allNarrow);
    }
}

namespace {

// What the converter itself writes: each control word with whether it takes
// a number and the numbers it may take.
struct Word {
    // If number is true the word must carry a number between low and high, both included. If it is
    // false the word must not carry one, and the limits are unused.
    const wchar_t* name;
    bool number;
    long low;
    long high;
};
// The ranges follow the limits tested above: \cf stops at 255 and \fs at 3276. The range of \f is
// only the outer limit, since ForeignControl also compares it with the faces in the same document.
const Word kWords[] = {
    {L"rtf", true, 1, 1},        {L"ansi", false, 0, 0},     {L"deff", true, 0, 0},      {L"deftab", true, 720, 720},
    {L"fonttbl", false, 0, 0},   {L"f", true, 0, 254},       {L"fswiss", false, 0, 0},   {L"colortbl", false, 0, 0},
    {L"red", true, 0, 255},      {L"green", true, 0, 255},   {L"blue", true, 0, 255},    {L"deflang", true, 1033, 1033},
    {L"pard", false, 0, 0},      {L"plain", false, 0, 0},    {L"cf", true, 1, 255},      {L"fs", true, 2, 3276},
    {L"protect", false, 0, 0},   {L"b", false, 0, 0},        {L"i", false, 0, 0},        {L"ul", false, 0, 0},
    {L"par", false, 0, 0},       {L"u", true, -32768, 32767},
};

// Written out because RTF control words are ASCII, while iswalpha may accept other letters
// depending on the locale.
bool IsAsciiLetter(wchar_t unit)
{
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z');
}

bool IsAsciiDigit(wchar_t unit)
{
    return unit >= L'0' && unit <= L'9';
}

// Reads the document's control words and symbols the way an RTF reader
// does; the first one the converter could not have written, or "".
std::wstring ForeignControl(const std::wstring& rtf)
{
    // faces counts the \fswiss words, one for each entry of the font table, and fonts collects the
    // \f numbers. They are compared after the loop, when the number of faces is final.
    std::size_t faces = 0;
    std::vector<long> fonts;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] != L'\\')
            continue;
        ++i;
        if (i >= rtf.size())
            return L"a backslash at the end";
        if (!IsAsciiLetter(rtf[i])) {
            const wchar_t symbol = rtf[i];
            if (symbol == L'\'') {
                // The size is tested first, so the two digits are not read past the end.
                if (i + 2 >= rtf.size() || !std::iswxdigit(rtf[i + 1]) || !std::iswxdigit(rtf[i + 2]))
                    return L"\\' without two hexadecimal digits";
                i += 2;
            } else if (symbol != L'\\' && symbol != L'{' && symbol != L'}' && symbol != L'\n') {
                return std::wstring(L"the symbol \\") + symbol;
            }
            // The symbol is used up together with its backslash. In "\\par" the second backslash
            // therefore does not start a word, and "par" is text.
            continue;
        }
        std::size_t start = i;
        while (i < rtf.size() && IsAsciiLetter(rtf[i]))
            ++i;
        const std::wstring name = rtf.substr(start, i - start);
        std::size_t digits = i;
        if (digits < rtf.size() && rtf[digits] == L'-')
            ++digits;
        std::size_t end = digits;
        while (end < rtf.size() && IsAsciiDigit(rtf[end]))
            ++end;
        const bool hasNumber = end > digits;
        const std::wstring number = hasNumber ? rtf.substr(i, end - i) : L"";
        if (!hasNumber)
            end = i;
        const Word* word = nullptr;
        // Names in the table are distinct, so at most one entry matches and running on to the end
        // changes nothing.
        for (const Word& w : kWords)
            word = name == w.name ? &w : word;
        if (!word || word->number != hasNumber)
            return L"\\" + name + number;
        if (hasNumber) {
            // Keeps std::stol from throwing on a number too large for long. Six digits always fit.
            if (end - digits > 6)
                return L"\\" + name + number;
            const long value = std::stol(number);
            // An odd \fs would be half a point, and the converter writes whole points.
            if (value < word->low || value > word->high || (name == L"fs" && value % 2 != 0))
                return L"\\" + name + number;
            if (name == L"f")
                fonts.push_back(value);
        }
        if (name == L"fswiss")
            ++faces;
        // The one blank that ends a word belongs to it.
        i = end < rtf.size() && rtf[end] == L' ' ? end : end - 1;
    }
    // Fonts are numbered from 0, so with two faces \f0 and \f1 are valid and \f2 is not.
    for (long font : fonts) {
        if (font >= static_cast<long>(faces))
            return L"\\f" + std::to_wstring(font) + L" with " + std::to_wstring(faces) + L" faces";
    }
    return L"";
}

} // namespace

TEST_CASE("converter: random pages give no control word the converter did not write, and no NUL")
{
    // Many pieces are fragments that mean something only next to others: a backslash before "par"
    // looks like a control word, "&#" before "12" like an entity, "<" before "x" like a tag. That
    // is how neighbouring text could slip into RTF syntax.
    static const wchar_t* const pieces[] = {
        L"<body>", L"</body>", L"<b>", L"</b>", L"<i>", L"</i>", L"<u>", L"</u>", L"<br>", L"<p>", L"</p>",
        L"<a href=x>", L"<a>", L"</a>", L"<abbr>", L"<span>", L"<", L">", L"</", L"<font face=F>",
        L"<font face=\"A\\b{;\">", L"<font size=+3>", L"<font size=-1>", L"<font size=99999>",
        L"<font color=#FF00FF>", L"<font color=", L"</font>", L"&amp;", L"&lt;", L"&#65;", L"&#x20AC;",
        L"&nbsp;", L"&#", L"&", L"\\", L"{", L"}", L"-", L"-5", L"'", L" ", L"\n", L"abc", L"12", L"x",
        L"par", L"\xFF5C", L"\x4E2D", L"\"",
    };
    // A fixed start value gives the same pages on every run, so a failure can be repeated.
    std::uint32_t state = 1124;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so the lowest eight are dropped
        // before the remainder is taken.
        return (state >> 8) % range;
    };
    for (int round = 0; round < 4000; ++round) {
        // Three pages in four start inside the body. The others can still enter it if the piece
        // "<body>" comes up, and until then they test text outside it.
        std::wstring html = next(4) ? L"<body>" : L"";
        const std::uint32_t count = next(40);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (next(8) == 0)
                html += static_cast<wchar_t>(next(0x3000)); // any unit, NUL and controls among them
            else
                html += pieces[next(sizeof pieces / sizeof pieces[0])];
        }
        for (bool keep : {false, true}) {
            const std::wstring rtf = ConvertHtmlToRtf(html, keep);
            CAPTURE(html);
            CAPTURE(keep);
            CHECK(ForeignControl(rtf) == L"");
            // Needs a check of its own, because ForeignControl looks only at what follows a
            // backslash and passes over a NUL in plain text.
            CHECK(rtf.find(L'\0') == std::wstring::npos);
        }
    }
}
