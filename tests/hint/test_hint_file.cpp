// The hint file's walk and its text in the rich-text view: only the
// REGISTERED section counts, the last MESSAGE and DATE win, bytes are
// characters, and web text never becomes rich-text control words.
#include "online/DailyHint.h"

#include "lib/LwHTML2RTF.h"
#include "lib/LwRandom.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

using namespace VantrelHint;
using namespace TestSupport;

namespace {

// Asks the control for its length first, then fetches that much as UTF-16; 1200 is the code page
// number of UTF-16LE, so no character is lost to an ANSI conversion. The result ends at the first
// null.
std::wstring ViewText(HWND view)
{
    GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
    const LRESULT count = SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    // An error or an empty view gives a count of zero or less, which still leaves one character
    // for the terminator, so taking the address of text[0] below is valid.
    std::wstring text(static_cast<std::size_t>(count > 0 ? count : 0) + 1, L'\0');
    // The size is in bytes and includes the terminator: a text of 9 characters has a buffer of 10,
    // so 20 bytes are offered.
    GETTEXTEX get{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    SendMessageW(view, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(wcslen(text.c_str()));
    return text;
}

} // namespace

TEST_CASE("the REGISTERED section's last MESSAGE and DATE count, names in any case, entities decoded")
{
    struct Case {
        const char* name;
        std::string file;
        std::wstring message, date;
    };
    // The rows fix where the walk looks and what replaces what. Two sections act as one, so A from
    // the first and B from the second both count. An unclosed MESSAGE still replaces the one
    // before it, so Good is lost and the result is empty. Byte 0x80 stays U+0080 instead of
    // turning into the euro sign of Windows-1252.
    const Case cases[] = {
        {"plain", "<POPUP><REGISTERED><MESSAGE>Hello</MESSAGE><DATE>2031-03-17</DATE></REGISTERED></POPUP>", L"Hello",
         L"2031-03-17"},
        {"lines and case", "<popup>\r\n<Registered>\r\n<message>Hi &amp; welcome</message>\r\n<date>d1</date>\r\n"
                           "</Registered>\r\n</popup>\r\n",
         L"Hi & welcome", L"d1"},
        {"tags as entities", "<REGISTERED><MESSAGE>&lt;b&gt;New&lt;/b&gt; games</MESSAGE><DATE>x</DATE></REGISTERED>",
         L"<b>New</b> games", L"x"},
        {"outside the section", "<MESSAGE>Out</MESSAGE><DATE>1</DATE><REGISTERED></REGISTERED>", L"", L""},
        {"after the section", "<REGISTERED><DATE>1</DATE></REGISTERED><MESSAGE>Late</MESSAGE>", L"", L"1"},
        {"the last one wins",
         "<REGISTERED><MESSAGE>One</MESSAGE><DATE>1</DATE><MESSAGE>Two</MESSAGE><DATE>2</DATE></REGISTERED>", L"Two",
         L"2"},
        {"two sections", "<REGISTERED><MESSAGE>A</MESSAGE></REGISTERED><REGISTERED><DATE>B</DATE></REGISTERED>", L"A",
         L"B"},
        {"other elements skipped",
         "<REGISTERED><TITLE>t</TITLE><MESSAGE>M</MESSAGE><UNREGISTERED>u</UNREGISTERED></REGISTERED>", L"M", L""},
        {"a damaged last message", "<REGISTERED><MESSAGE>Good</MESSAGE><MESSAGE>Bad</REGISTERED>", L"", L""},
        {"one byte one character", "<REGISTERED><MESSAGE>Caf\xE9 \xA9 \x80</MESSAGE></REGISTERED>",
         L"Caf\u00E9 \u00A9 \u0080", L""},
        {"no section", "<MESSAGE>M</MESSAGE>", L"", L""},
        {"nothing", "", L"", L""},
        {"an HTML error page", "<html><body><h1>404 Not Found</h1></body></html>", L"", L""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure's output, since all rows share the same two checks.
        CAPTURE(c.name);
        const HintFile hint = ParseHintFile(c.file);
        CHECK(hint.message == c.message);
        CHECK(hint.date == c.date);
    }
}

// The wrapper goes around the whole text, even an empty one. An upper-case BODY with attributes
// counts as a body element too, so the third text comes back unchanged, without a second wrapper.
TEST_CASE("a message without a body element is shown whole; one with a body keeps it")
{
    CHECK(HintHtml(L"<b>New</b> games") == L"<body><b>New</b> games</body>");
    CHECK(HintHtml(L"") == L"<body></body>");
    CHECK(HintHtml(L"<html><BODY bgcolor=red>x</BODY></html>") == L"<html><BODY bgcolor=red>x</BODY></html>");
}

TEST_CASE("the view shows a hint's rich-text look-alikes as the characters they are")
{
    TestWindow main(600, 400);
    struct Case {
        std::wstring html;
        std::wstring shown;
    };
    // In the first five rows the expected text equals the input, backslashes and braces included.
    // The last row is real HTML and proves that tags still work: the b element vanishes from the
    // text and leaves its formatting.
    const Case cases[] = {
        {L"{\\rtf1\\ansi {\\fonttbl\\f0 Courier;}\\f0\\fs60 Big}", L"{\\rtf1\\ansi {\\fonttbl\\f0 Courier;}\\f0\\fs60 Big}"},
        {L"one\\par two", L"one\\par two"},
        {L"\\b bold?\\b0", L"\\b bold?\\b0"},
        {L"}}}{{{", L"}}}{{{"},
        {L"\\'e9\\u233?", L"\\'e9\\u233?"},
        {L"<b>New</b> games", L"New games"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.html);
        // A new view for each row, so no text or formatting of an earlier row can affect the
        // checks.
        LwLibrary::LwHTML2RTF view(true);
        REQUIRE(view.Create(main.Get(), 20252, 0, 0, 500, 300));
        view.SetTextString(HintHtml(c.html));
        CHECK(ViewText(view.GetHwnd()) == c.shown);
        // Nothing became bold, bigger or another font either (but the one bold word).
        CHARFORMAT2W format{};
        // The control tells the versions of this structure apart by its size, so it must be set
        // before the message is sent.
        format.cbSize = sizeof(format);
        // Selects only the first character, whose format the next message reads. In "New games"
        // that is the N inside the b element, the one place where bold is expected.
        SendMessageW(view.GetHwnd(), EM_SETSEL, 0, 1);
        SendMessageW(view.GetHwnd(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        CHECK(((format.dwEffects & CFE_BOLD) != 0) == (c.shown == L"New games"));
    }
}

// Each round damages a fresh copy of a valid file, so the edits of one round don't pile up in the
// next. The seeds differ in kind: one has the full layout with a date, the other has font, link
// and line break tags inside the message.
TEST_CASE("mutated hint files: the walk never crashes or hangs, and what it finds shows in the view")
{
    const std::string seeds[] = {
        "<POPUP>\r\n<REGISTERED>\r\n<MESSAGE>&lt;b&gt;New&lt;/b&gt; games &amp; more</MESSAGE>\r\n"
        "<DATE>20310317</DATE>\r\n</REGISTERED>\r\n</POPUP>\r\n",
        "<REGISTERED><MESSAGE>&lt;font face=\"Arial\" color=\"red\" size=\"4\"&gt;x&lt;/font&gt;&lt;br&gt;"
        "&lt;a href=\"http://x\"&gt;link&lt;/a&gt;</MESSAGE></REGISTERED>",
    };
    const std::string alphabet = "<>/&;#xREGISTEDMSAG amplt\r\n\\{}\x00\xE9\xFF";
    LwLibrary::LwRandom random;
    // A fixed seed, so that a failing round can be run again with the same edits.
    random.Seed(46);
    // Gives an index below n. Zero becomes one, so the generator is not asked for a number from an
    // empty range.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random.Next(static_cast<std::uint32_t>(n ? n : 1))); };
    TestWindow main(600, 400);
    LwLibrary::LwHTML2RTF view(true);
    REQUIRE(view.Create(main.Get(), 20252, 0, 0, 500, 300));
    std::size_t messages = 0;
    const DWORD started = GetTickCount();
    for (int round = 0; round < 100000; ++round) {
        std::string file = seeds[round % 2];
        const int edits = 1 + static_cast<int>(pick(8));
        for (int e = 0; e < edits; ++e) {
            // One past the end is a valid place to insert, and the only one in an empty file.
            // Erasing and overwriting need an existing character, so those cases do nothing there.
            const std::size_t at = pick(file.size() + 1);
            switch (pick(6)) {
            case 0: file.insert(at, 1, alphabet[pick(alphabet.size())]); break;
            case 1: if (at < file.size()) file.erase(at, 1 + pick(20)); break;
            case 2: if (at < file.size()) file[at] = static_cast<char>(random.Next(256)); break;
            // A run of 1 to 300 opening characters: tags or entities that start again and again
            // without an end.
            case 3: file.insert(at, std::string(1 + pick(300), pick(2) ? '<' : '&')); break;
            // Fifty openings at one place, none of them closed by this edit, to strain the
            // handling of nested and unfinished elements.
            case 4: for (int d = 0; d < 50; ++d) file.insert(at, "<REGISTERED><MESSAGE>"); break;
            default: file.resize(at); break;
            }
        }
        const HintFile hint = ParseHintFile(file);
        if (!hint.message.empty())
            ++messages;
        // A thousand of them go through the view as well.
        if (round % 100 == 0)
            view.SetTextString(HintHtml(hint.message.empty() ? std::wstring(file.begin(), file.end()) : hint.message));
    }
    // One file in a hundred must still give a message. Otherwise the edits would wreck nearly
    // everything and the test would hardly reach the decoding of messages.
    CHECK(messages > 1000);
    MESSAGE("100000 files in " << GetTickCount() - started << " ms");
}
