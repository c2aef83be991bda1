// ctest: RESOURCE_LOCK desktop
// The rules pages in the resources: each is 8-bit text (one byte per
// character, as the Rules dialog reads it), uses only what the rules view
// understands, and reaches the view without losing a word. The last case
// shows every page a screenful at a time and keeps the screenshots
// (build/screenshots/rules_<id>_<n>.png) for the eye.
#include <doctest/doctest.h>

#include "support/GuiHarness.h"
#include "support/WideText.h"

#include "lib/LwApp.h"
#include "lib/LwHTML2RTF.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// One page with its own copy of the resource bytes.
struct RulesPage {
    UINT id;
    std::vector<std::uint8_t> bytes;
};

// Called by EnumResourceNamesW for each RCDATA name; out carries a pointer to the caller's vector
// of ids. String names are skipped, since only an integer resource has its number in the pointer
// value.
BOOL CALLBACK CollectPage(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out)
{
    // Rules pages are numbered 10000 + 100 x game index + 99, indexes 0 to 23.
    if (IS_INTRESOURCE(name)) {
        UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
        // Index 18 gives 10000 + 1800 + 99 = 11899, which passes; 11850 fails the remainder test.
        // The upper bound 12399 belongs to index 23.
        if (id >= 10099 && id <= 12399 && id % 100 == 99)
            reinterpret_cast<std::vector<UINT>*>(out)->push_back(id);
    }
    // TRUE keeps the enumeration going, also after a name that was not taken.
    return TRUE;
}

// Collects the ids first and then loads each page. A page whose data comes back null is left out
// of the result.
std::vector<RulesPage> LoadPages()
{
    // A null name means the running program, so the pages have to be linked into the test
    // executable itself.
    HMODULE module = GetModuleHandleW(nullptr);
    std::vector<UINT> ids;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(10), CollectPage, reinterpret_cast<LONG_PTR>(&ids)); // RT_RCDATA
    std::vector<RulesPage> pages;
    for (UINT id : ids) {
        DWORD size = 0;
        const auto* data = static_cast<const std::uint8_t*>(LoadRcData(module, id, size));
        if (data)
            pages.push_back({id, std::vector<std::uint8_t>(data, data + size)});
    }
    return pages;
}

// The page as the Rules dialog hands it to the view: each byte one unit.
std::wstring Widen(const std::vector<std::uint8_t>& bytes)
{
    // The bytes are unsigned, so 0xE9 becomes the unit 0x00E9 with no sign extension.
    return std::wstring(bytes.begin(), bytes.end());
}

// Where the bytes stop being plain Latin-1 text: a control character, a C1
// code, or a UTF-8 sequence (the page was saved in the wrong encoding).
// -1 when they are fine.
long FirstBadByte(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n')
            return static_cast<long>(i);
        if (b >= 0x7F && b < 0xA0)
            return static_cast<long>(i);
        // The number of continuation bytes that this lead byte would announce in UTF-8: one from
        // 0xC2, two from 0xE0, three from 0xF0 to 0xF4.
        std::size_t follow = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        // A high byte counts as UTF-8 only if all its continuation bytes follow. C3 A9 is reported
        // at C3, while E9 before a space is a plain Latin-1 letter and passes. A sequence cut off
        // by the end of the page is not reported here.
        if (b >= 0xC2 && b <= 0xF4 && i + follow < bytes.size()) {
            bool utf8 = true;
            for (std::size_t k = 1; k <= follow; ++k)
                utf8 = utf8 && (bytes[i + k] & 0xC0) == 0x80;
            if (utf8)
                return static_cast<long>(i);
        }
    }
    return -1;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The text between <body> and </body>.
std::wstring BodyOf(const std::wstring& html)
{
    // Lowering works unit by unit and keeps the length, so positions found in the lowered copy
    // also fit html.
    std::wstring lower = Lower(html);
    std::size_t start = lower.find(L"<body>");
    std::size_t end = lower.find(L"</body>");
    if (start == std::wstring::npos || end == std::wstring::npos || end < start)
        return std::wstring();
    // 6 is the length of the opening body tag, which must be written without attributes to be
    // found.
    return html.substr(start + 6, end - start - 6);
}

// The tags of a body (lower case, without attributes) and its entities.
std::vector<std::wstring> TagsOf(const std::wstring& body)
{
    std::vector<std::wstring> tags;
    for (std::size_t at = body.find(L'<'); at != std::wstring::npos; at = body.find(L'<', at + 1)) {
        // A name ends at white space or at the closing bracket, so a font tag with attributes
        // yields just "font" and a closing bold tag yields "/b".
        std::size_t end = body.find_first_of(L" \t\r\n>", at + 1);
        tags.push_back(Lower(body.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1)));
    }
    return tags;
}

std::vector<std::wstring> EntitiesOf(const std::wstring& body)
{
    std::vector<std::wstring> entities;
    for (std::size_t at = body.find(L'&'); at != std::wstring::npos; at = body.find(L'&', at + 1)) {
        std::size_t end = body.find(L';', at);
        // An ampersand with no semicolon after it takes the whole rest of the body, which then
        // matches no known entity and fails the check.
        entities.push_back(end == std::wstring::npos ? body.substr(at) : Lower(body.substr(at, end - at + 1)));
    }
    return entities;
}

// What a reader sees of a body: tags removed, entities replaced.
std::wstring VisibleText(const std::wstring& body)
{
    std::wstring text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        wchar_t c = body[i];
        if (c == L'<') {
            std::size_t end = body.find(L'>', i);
            // On an unclosed tag i moves to the end of the body and the loop stops.
            i = end == std::wstring::npos ? body.size() : end;
            // The space keeps words apart across a br or p tag. It also splits a word that has a
            // tag in its middle.
            text += L' ';
        } else if (c == L'&') {
            std::size_t end = body.find(L';', i);
            std::wstring name = end == std::wstring::npos ? std::wstring() : Lower(body.substr(i + 1, end - i - 1));
            // Zero means not recognised: the ampersand is then kept as it is and the units after
            // it are read as ordinary text.
            wchar_t decoded = 0;
            if (name == L"amp")
                decoded = L'&';
            else if (name == L"lt")
                decoded = L'<';
            else if (name == L"gt")
                decoded = L'>';
            else if (name == L"quot")
                decoded = L'"';
            else if (name == L"nbsp")
                decoded = 0xA0;
            else if (name == L"copy")
                decoded = 0xA9;
            else if (name == L"reg")
                decoded = 0xAE;
            else if (name.size() > 1 && name[0] == L'#')
                decoded = static_cast<wchar_t>(std::wcstoul(name.c_str() + 1, nullptr, 10));
            if (decoded) {
                text += decoded;
                // Moves to the semicolon, and the loop's own step passes it: "&amp;B" gives "&B".
                i = end;
            } else {
                text += c;
            }
        } else {
            text += c;
        }
    }
    return text;
}

bool IsWordUnit(wchar_t c)
{
    // ASCII letters and digits plus the Latin-1 letters, without the multiplication and division
    // signs that lie among them. Fixed ranges keep the result independent of the locale.
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

std::vector<std::wstring> WordsOf(const std::wstring& text)
{
    // Comparing words rather than raw text leaves out differences in breaks, spaces and
    // punctuation. "King's 7" gives King, s and 7.
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
        if (IsWordUnit(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // A word that runs up to the end has no separator to push it.
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The returned pointer belongs to out, which must stay alive and unchanged while the pointer is
// used.
const char* Narrow(const std::wstring& text, std::string& out)
{
    out.assign(text.begin(), text.end());
    return out.c_str();
}

} // namespace

TEST_CASE("every rules page is 8-bit text in the view's own subset of HTML")
{
    std::vector<RulesPage> pages = LoadPages();
    std::vector<UINT> ids;
    for (const RulesPage& page : pages)
        ids.push_back(page.id);
    // War (index 18) and Whist (19) at least.
    CHECK(std::find(ids.begin(), ids.end(), 11899u) != ids.end());
    CHECK(std::find(ids.begin(), ids.end(), 11999u) != ids.end());

    const std::vector<std::wstring> knownTags = {L"b", L"/b", L"i", L"/i", L"u", L"/u", L"br", L"p", L"/p", L"font", L"/font"};
    const std::vector<std::wstring> knownEntities = {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&nbsp;", L"&copy;", L"&reg;"};
    for (const RulesPage& page : pages) {
        CAPTURE(page.id);
        CHECK(FirstBadByte(page.bytes) == -1);

        std::wstring body = BodyOf(Widen(page.bytes));
        // Stops the case when the body tags are missing or empty; the loops below would otherwise
        // pass with nothing to check.
        REQUIRE_FALSE(body.empty());
        for (const std::wstring& tag : TagsOf(body)) {
            CAPTURE(tag);
            CHECK(std::find(knownTags.begin(), knownTags.end(), tag) != knownTags.end());
        }
        for (const std::wstring& entity : EntitiesOf(body)) {
            CAPTURE(entity);
            // "&#169;" qualifies, but "&#8364;" does not, because its value would not fit one
            // byte.
            bool numeric = entity.size() > 3 && entity[1] == L'#' && entity.back() == L';' &&
                           std::wcstoul(entity.c_str() + 2, nullptr, 10) < 256;
            // The extra parentheses are needed because doctest cannot take apart an expression
            // with || in it.
            CHECK((numeric || std::find(knownEntities.begin(), knownEntities.end(), entity) != knownEntities.end()));
        }
    }
}

TEST_CASE("every word of a rules page reaches the rules view")
{
    TestWindow window(520, 410);
    for (const RulesPage& page : LoadPages()) {
        CAPTURE(page.id);
        const std::wstring html = Widen(page.bytes);
        const std::wstring rtf = ConvertHtmlToRtf(html, false);
        // Position of the first unit above 0xFF in the RTF, or -1 if every unit fits a byte.
        long wide = -1;
        for (std::size_t i = 0; i < rtf.size() && wide < 0; ++i)
            if (rtf[i] > 0xFF)
                wide = static_cast<long>(i);
        CHECK(wide == -1);

        // Made anew for each page, so no text carries over and the control id can be used again.
        LwHTML2RTF view(false);
        REQUIRE(view.Create(window.Get(), 3501, 10, 10, 500, 385));
        view.SetText(html.c_str());
        const std::vector<std::wstring> expected = WordsOf(VisibleText(BodyOf(html)));
        const std::vector<std::wstring> shown = WordsOf(WindowText(view.GetHwnd()));
        // Keeps a nearly empty page from passing the comparison trivially.
        CHECK(expected.size() > 100);
        std::size_t same = 0;
        // same ends as the index of the first word that differs, or as the length of the shorter
        // list.
        while (same < expected.size() && same < shown.size() && expected[same] == shown[same])
            ++same;
        std::string lost;
        CAPTURE(Narrow(same < expected.size() ? expected[same] : std::wstring(L"(end)"), lost));
        CHECK(same == expected.size());
        // The check above proves that no expected word is lost or changed; this one rules out
        // extra words at the end.
        CHECK(shown.size() == expected.size());
    }
}

TEST_CASE("every rules page on the screen, a screenful at a time")
{
    for (const RulesPage& page : LoadPages()) {
        CAPTURE(page.id);
        TestWindow window(520, 410, true, (std::to_wstring(page.id) + L" Rules").c_str());
        LwHTML2RTF view(false);
        REQUIRE(view.Create(window.Get(), 3501, 10, 10, 500, 355));
        view.SetText(Widen(page.bytes).c_str());
        // Messages must be handled before the pixels are counted, or the text may not be painted
        // yet.
        PumpFor(200);
        // The headings' colour shows.
        CHECK(CountPixels(view.GetHwnd(), RGB(0x00, 0x33, 0x66)) > 20);
        int screen = 1;
        bool more = true;
        while (more && screen <= 20) {
            CHECK_FALSE(TakeScreenshot("rules_" + std::to_string(page.id) + "_" + std::to_string(screen)).empty());
            // The low word of the EM_SCROLL result is the number of lines scrolled, so zero means
            // the bottom was reached and the screenshot just taken was the last.
            more = LOWORD(SendMessageW(view.GetHwnd(), EM_SCROLL, SB_PAGEDOWN, 0)) != 0;
            PumpFor(100);
            ++screen;
        }
        // Fails if the cap of 20 screens ended the loop while the page could still scroll.
        CHECK_FALSE(more);
    }
}
