/*
 * Puts HTML through LwHTML2RTF into a live rich edit control, then reads the text and character
 * formats back from that control with window messages. ReadText brings the text to one form of
 * line break, and FormatOf searches that same text for the range it selects and queries. A
 * TestWindow serves as parent, and Create has to succeed before SetText has a control to fill. The
 * last cases cover a view without a window and the choice among rich edit libraries.
 */
#include <doctest/doctest.h>

#include "lib/LwHTML2RTF.h"
#include "lib/LwHelpers.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <windows.h>
#include <richedit.h>

#include <memory>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// The control's whole text with every line break as "\n", trailing breaks cut.
std::wstring ReadText(HWND control)
{
    // The extra unit holds the terminating null. The loop below runs to got, the count really
    // copied, because GetWindowTextLengthW may report more than the text holds.
    int length = GetWindowTextLengthW(control);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    int got = GetWindowTextW(control, buffer.data(), length + 1);
    std::wstring text;
    for (int i = 0; i < got; ++i) {
        wchar_t c = buffer[static_cast<std::size_t>(i)];
        if (c == L'\r') {
            text += L'\n';
            // A \r\n pair counts as one break, so "a\r\nb" becomes "a\nb"; a lone \r also gives
            // one.
            if (i + 1 < got && buffer[static_cast<std::size_t>(i) + 1] == L'\n')
                ++i;
        } else {
            text += c;
        }
    }
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    return text;
}

// The character format of the first occurrence of `word`.
CHARFORMAT2W FormatOf(HWND control, const std::wstring& word)
{
    std::wstring text = ReadText(control);
    // Positions count a paragraph break as one character.
    std::size_t at = text.find(word);
    // Ends the test case when the word is missing, so npos is never cast to a position.
    REQUIRE(at != std::wstring::npos);
    // The end is exclusive: in "plain bold" the word bold gives 6 to 10. The control keeps this
    // selection after the call.
    CHARRANGE range = {static_cast<LONG>(at), static_cast<LONG>(at + word.size())};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_SIZE | CFM_FACE;
    SendMessageW(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

} // namespace

TEST_CASE("a page longer than one stream chunk arrives whole")
{
    TestWindow host;
    LwHTML2RTF view(false);
    REQUIRE(view.Create(host.Get(), 100, 0, 0, 480, 360));

    std::wstring html = L"<html><body>";
    std::wstring expected;
    for (int i = 0; i < 1200; ++i) {
        std::wstring n = std::to_wstring(i);
        // Braces are group marks in RTF and must arrive as text. The newline after the br tag must
        // not add a second break, since expected has one per line.
        html += L"Line " + n + L": the <b>dealer</b> shuffles &amp; deals {" + n + L"}<br>\n";
        expected += L"Line " + n + L": the dealer shuffles & deals {" + n + L"}\n";
    }
    html += L"The end.</body></html>";
    expected += L"The end.";
    REQUIRE(ConvertHtmlToRtf(html, false).size() > 40000); // many callbacks, past the default text limit

    view.SetText(html.c_str());
    CHECK(ReadText(view.GetHwnd()) == expected);
    CHECK(std::wstring(view.GetText()).empty()); // the caption is not the page

    SUBCASE("a second page replaces the first")
    {
        // Exact equality shows that nothing of the 1200 lines is left.
        view.SetTextString(L"<body>Short.</body>");
        CHECK(ReadText(view.GetHwnd()) == L"Short.");
    }
}

TEST_CASE("the view shows formats, paragraphs and entities")
{
    TestWindow host;
    LwHTML2RTF view(false);
    REQUIRE(view.Create(host.Get(), 100, 0, 0, 480, 360));
    view.SetText(L"<body>plain <b>bold</b> <i>slanted</i> <u>under</u>"
                 L"<p><font color=\"#FF0000\" size=+4 face=\"Courier New\">red</font> euro &#8364; &#x263A;</body>");

    // The p tag gives two breaks, hence the blank line. Decimal 8364 is 0x20AC, and the x form is
    // read as hexadecimal.
    CHECK(ReadText(view.GetHwnd()) == L"plain bold slanted under\n\nred euro \u20AC \u263A");
    CHARFORMAT2W plain = FormatOf(view.GetHwnd(), L"plain");
    CHECK((plain.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE)) == 0);
    CHECK(plain.yHeight == 200); // twips: 10 points
    CHECK((FormatOf(view.GetHwnd(), L"bold").dwEffects & CFE_BOLD) != 0);
    CHECK((FormatOf(view.GetHwnd(), L"slanted").dwEffects & CFE_ITALIC) != 0);
    CHECK((FormatOf(view.GetHwnd(), L"under").dwEffects & CFE_UNDERLINE) != 0);
    CHARFORMAT2W red = FormatOf(view.GetHwnd(), L"red");
    CHECK(red.crTextColor == RGB(255, 0, 0));
    // size=+4 adds four points of 20 twips each to the plain height: 200 + 80 = 280.
    CHECK(red.yHeight == 280);
    CHECK(std::wstring(red.szFaceName) == L"Courier New");
}

TEST_CASE("markup in face names and tags cannot reach the control as RTF")
{
    TestWindow host;
    LwHTML2RTF view(true);
    REQUIRE(view.Create(host.Get(), 100, 0, 0, 480, 360));
    // Copied into the RTF as it stands, this face name would close groups early, and its \fs80
    // would ask for bold 40 point text.
    view.SetText(L"<body><font face=\"x;}}\\b\\fs80{\\fonttbl\">one</font> two "
                 L"<span title=\"\\b\\ul}{\">three</body>");
    std::wstring text = ReadText(view.GetHwnd());
    // The span tag is not one the view formats, so it appears literally, backslashes and braces
    // included.
    CHECK(text == L"one two <span title=\"\\b\\ul}{\">three");
    for (const wchar_t* word : {L"one", L"two", L"three"}) {
        CAPTURE(std::wstring(word));
        CHARFORMAT2W format = FormatOf(view.GetHwnd(), word);
        CHECK((format.dwEffects & (CFE_BOLD | CFE_UNDERLINE)) == 0);
        CHECK(format.yHeight == 200);
    }
}

TEST_CASE("without a window SetText does nothing; the library outlives the window")
{
    LwHTML2RTF view(false);
    view.SetText(L"<body>x</body>");
    CHECK(view.GetHwnd() == nullptr);

    TestWindow host;
    // Held by pointer so the view can go while its parent is still alive; otherwise the parent's
    // own destruction could be what removes the control.
    auto owned = std::make_unique<LwHTML2RTF>(false);
    REQUIRE(owned->Create(host.Get(), 101));
    HWND control = owned->GetHwnd();
    owned->SetText(L"<body>bye</body>");
    owned.reset(); // destroys the control before its library goes
    CHECK_FALSE(IsWindow(control));
}

TEST_CASE("each rich edit library in turn, and none at all")
{
    struct Case {
        std::vector<LwRichEditLibrary> candidates;
        const wchar_t* windowClass;
    };
    // Candidates are tried in order. The first two rows must pass over a library that does not
    // load; the last offers two real ones and must take the first.
    const Case cases[] = {
        {{{L"NoSuchRichEdit.dll", L"NoSuchClass"}, {L"Riched20.dll", L"RichEdit20W"}}, L"RichEdit20W"},
        {{{L"NoSuchRichEdit.dll", L"NoSuchClass"}, {L"Riched32.dll", L"RICHEDIT"}}, L"RICHEDIT"},
        {{{L"Msftedit.dll", L"RICHEDIT50W"}, {L"Riched20.dll", L"RichEdit20W"}}, L"RICHEDIT50W"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.windowClass));
        TestWindow host;
        LwHTML2RTF view(false, c.candidates);
        // The constructor already settles the class, before there is a window.
        CHECK(view.GetWindowClass() == c.windowClass);
        REQUIRE(view.Create(host.Get(), 100, 0, 0, 300, 200));
        // Windows ignores case in window class names, so the comparison does too.
        CHECK(StrEqualsIgnoreCase(ClassName(view.GetHwnd()).c_str(), c.windowClass));
        view.SetText(L"<body>Fallback <b>works</b>.</body>");
        CHECK(ReadText(view.GetHwnd()) == L"Fallback works.");
    }

    TestWindow host;
    LwHTML2RTF none(false, {{L"NoSuchRichEdit.dll", L"NoSuchClass"}, {L"AlsoMissing.dll", L"Other"}});
    // With no library loaded the class name stays empty, Create reports failure, and SetText must
    // cope with the missing control.
    CHECK(none.GetWindowClass().empty());
    CHECK_FALSE(none.Create(host.Get(), 100));
    CHECK(none.GetHwnd() == nullptr);
    none.SetText(L"<body>x</body>");
}
