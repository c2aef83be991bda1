/*
 * Lays out marked-up text and checks where each piece lands, with which colour and style. LayOut
 * sends the markup through LwColorText::Layout into a Recorder, a surface that draws nothing but
 * keeps a list of the Draw calls, and its fixed metrics let the expected coordinates be worked out
 * by hand. The tokenizer and the colour lookup are called directly. The last two cases use real
 * GDI: one paints into a memory bitmap and counts pixels, the other subclasses a static control
 * and sends text through it.
 */
#include <doctest/doctest.h>

#include "lib/LwColorText.h"
#include "lib/LwHandle.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

// Differs from black, which ColourOfName gives for a name it cannot read, so a check can tell
// "default restored" from "colour not understood".
constexpr COLORREF kDefault = RGB(1, 2, 3);

// One Draw call with the surface state at that moment. The values are copies, so later colour or
// style changes do not alter pieces already recorded.
struct Drawn {
    std::wstring text;
    int x;
    int y;
    COLORREF colour;
    int weight;
    bool italic;
    bool underline;
};

// Fixed metrics: every character 10 wide, every line 16 high ("Åy" is 20 x 16).
class Recorder : public LwColorTextSurface {
public:
    std::vector<Drawn> drawn;

    POINT GetPosition() override { return at_; }
    void MoveTo(int x, int y) override { at_ = {x, y}; }
    // Weight and slant do not change the size, so style tags cannot move the pieces in these
    // tests. On a real DC bold text may be wider.
    SIZE Measure(const std::wstring& text) override { return {static_cast<LONG>(10 * text.size()), 16}; }
    void Draw(const std::wstring& text) override
    {
        if (text.empty())
            return; // the empty token between two tags draws nothing
        // The position is stored before it advances, so x and y are the top-left corner of the
        // piece.
        drawn.push_back({text, at_.x, at_.y, colour_, weight_, italic_, underline_});
        // Only x advances, as with GDI text output under TA_UPDATECP. Going down a line has to
        // come from MoveTo.
        at_.x += static_cast<LONG>(10 * text.size());
    }
    void SetTextColour(COLORREF colour) override { colour_ = colour; }
    void SetWeight(int weight) override { weight_ = weight; }
    void SetItalic(bool on) override { italic_ = on; }
    void SetUnderline(bool on) override { underline_ = on; }

private:
    // Outside the rectangles used here, so a layout that did not first move to the top-left corner
    // would show up in the coordinates.
    POINT at_ = {-1, -1};
    COLORREF colour_ = kDefault;
    int weight_ = 400;
    bool italic_ = false;
    bool underline_ = false;
};

// The default rectangle is 300 wide and 200 high and starts off the origin, so a forgotten left or
// top offset fails the placement checks. Each call has its own Recorder, so no style leaks from
// one text to the next.
std::vector<Drawn> LayOut(const std::wstring& text, RECT rect = {5, 7, 305, 207})
{
    Recorder recorder;
    LwColorText::Layout(recorder, rect, kDefault, text);
    return recorder.drawn;
}

// Ends each piece with a bar so that blanks and piece boundaries are visible: "ab", " " and "cd"
// become "ab| |cd|".
std::wstring Joined(const std::vector<Drawn>& drawn)
{
    std::wstring all;
    for (const Drawn& d : drawn)
        all += d.text + L"|";
    return all;
}

} // namespace

TEST_CASE("colour text: tokens")
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> tokens;
    };
    // A tag at the very start is preceded by an empty token. A run of white space becomes one
    // blank, but not inside quotes, where tags and blanks stay part of one token. The closing
    // quote ends the token, so x"q"y splits before the y.
    const Case cases[] = {
        {L"<color red>", {L"", L"<color", L" ", L"red>"}},
        {L"a  \t\r\n b", {L"a", L" ", L"b"}},
        {L"a<b>c</b>", {L"a", L"<b>", L"c", L"</b>"}},
        {L"say \"a <b>  c\" now", {L"say", L" ", L"\"a <b>  c\"", L" ", L"now"}},
        {L"x\"q\"y", {L"x\"q\"", L"y"}},
        {L"\u00A0a\u3000", {L"\u00A0a\u3000"}}, // only the C locale's white space splits
        {L"\v\fz", {L" ", L"z"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CHECK(LwColorText::Tokenize(c.text) == c.tokens);
    }
}

TEST_CASE("colour text: colour names")
{
    struct Case {
        const wchar_t* token;
        COLORREF colour;
    };
    // The token still carries the ">" of its tag, and without it even "red" gives black. Letter
    // case is ignored. Six hexadecimal digits are read as red, green, blue, so FF8000 is 255, 128,
    // 0; a leading "#" gives black, like an unknown name.
    const Case cases[] = {
        {L"red>", RGB(255, 0, 0)},          {L"RED>", RGB(255, 0, 0)},          {L"darkcyan>", RGB(112, 219, 147)},
        {L"lightgray>", RGB(230, 232, 250)}, {L"darkyellow>", RGB(216, 216, 191)}, {L"gray>", RGB(84, 84, 84)},
        {L"00FF00>", RGB(0, 255, 0)},       {L"FF8000>", RGB(255, 128, 0)},     {L"#00FF00>", RGB(0, 0, 0)},
        {L"pink>", RGB(0, 0, 0)},           {L"red", RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.token));
        CHECK(LwColorText::ColourOfName(c.token) == c.colour);
    }
}

TEST_CASE("colour text: nothing outside the body is drawn")
{
    CHECK(LayOut(L"Would you like <b>x</b>?").empty());
    // A later <body> turns drawing on again after </body>, so two separate bodies are both shown.
    CHECK(Joined(LayOut(L"before<body>in</body>after<body>again")) == L"in|again|");
}

TEST_CASE("colour text: placement")
{
    SUBCASE("words and single blanks from the top-left")
    {
        std::vector<Drawn> d = LayOut(L"<body>ab  \n\t cd</body>");
        REQUIRE(Joined(d) == L"ab| |cd|");
        // "ab" starts at 5 and is 20 wide, so the blank is at 25 and "cd" at 35.
        CHECK(d[0].x == 5);
        CHECK(d[0].y == 7);
        CHECK(d[1].x == 25);
        CHECK(d[2].x == 35);
        CHECK(d[2].y == 7);
    }
    SUBCASE("<br> and <p> move one and a half lines down to the left edge")
    {
        std::vector<Drawn> d = LayOut(L"<body>a<br>b<p>c</body>");
        REQUIRE(Joined(d) == L"a|b|c|");
        CHECK(d[1].x == 5);
        // One and a half lines of 16 make 24, so two breaks make 48.
        CHECK(d[1].y == 7 + 24);
        CHECK(d[2].x == 5);
        CHECK(d[2].y == 7 + 48);
    }
    SUBCASE("words wrap; a blank at a line start is not drawn")
    {
        // 100 wide: "aaaa bbbb " fills the line, "cccc" starts the next one.
        std::vector<Drawn> d = LayOut(L"<body>aaaa bbbb cccc dd</body>", {0, 0, 100, 100});
        REQUIRE(Joined(d) == L"aaaa| |bbbb| |cccc| |dd|"); // the second blank fits exactly
        // "aaaa", blank, "bbbb", blank take 40 + 10 + 40 + 10 = 100, the full width. "cccc"
        // therefore opens line two, and "dd" follows at 40 + 10 = 50.
        CHECK(d[4].x == 0);
        CHECK(d[4].y == 16);
        CHECK(d[6].x == 50);
        CHECK(d[6].y == 16);
    }
    SUBCASE("the blank that ends a line moves to the next one undrawn")
    {
        std::vector<Drawn> d = LayOut(L"<body>aaaaaaaaa b</body>", {0, 0, 95, 100});
        // The word is 90 wide and the blank would end at 100, past 95. It wraps, and at the line
        // start it is dropped, so "b" stands at 0.
        REQUIRE(Joined(d) == L"aaaaaaaaa|b|");
        CHECK(d[1].x == 0);
        CHECK(d[1].y == 16);
    }
    SUBCASE("a word wider than the line is drawn at the line start")
    {
        std::vector<Drawn> d = LayOut(L"<body>a wwwwwwwwwwwwww b</body>", {0, 0, 60, 100});
        // The long word does not fit after "a ", so it moves down one line and overruns the right
        // edge there. The blank behind it wraps and vanishes, and "b" starts the third line at 32.
        REQUIRE(Joined(d) == L"a| |wwwwwwwwwwwwww|b|");
        CHECK(d[2].x == 0);
        CHECK(d[2].y == 16);
        CHECK(d[3].x == 0);
        CHECK(d[3].y == 32);
    }
    SUBCASE("lines past the bottom are not drawn")
    {
        std::vector<Drawn> d = LayOut(L"<body>aaaa bbbb cccc</body>", {0, 0, 50, 40});
        // A line has to fit completely: the third would run from y 32 to 48, past the bottom at
        // 40, so "cccc" is left out instead of being cut.
        CHECK(Joined(d) == L"aaaa| |bbbb| |");
    }
}

TEST_CASE("colour text: colours and styles")
{
    SUBCASE("a colour from its tag to </color>")
    {
        std::vector<Drawn> d = LayOut(L"<body>x <color red>y</color> z</body>");
        // Two blanks follow "x": the one before the tag and the one inside "<color red>", which is
        // a token of its own and is drawn like any other.
        REQUIRE(Joined(d) == L"x| | |y| |z|");
        CHECK(d[0].colour == kDefault);
        CHECK(d[2].colour == kDefault); // the blank after "<color" comes before the name
        CHECK(d[3].colour == RGB(255, 0, 0));
        CHECK(d[4].colour == kDefault);
        CHECK(d[5].colour == kDefault);
    }
    SUBCASE("hexadecimal colours")
    {
        CHECK(LayOut(L"<body><color 00FF00>g</body>").back().colour == RGB(0, 255, 0));
        CHECK(LayOut(L"<body><color #00FF00>g</body>").back().colour == RGB(0, 0, 0));
    }
    SUBCASE("bold, italic and underline switch on and off")
    {
        // The last three tags are upper case and stay open, so their styles add up on "all".
        std::vector<Drawn> d = LayOut(L"<body><b>B</b><i>I</i><u>U</u>n<B><I><U>all</body>");
        REQUIRE(Joined(d) == L"B|I|U|n|all|");
        // Gives a copy of the first piece with this text. If there is none, the empty Drawn has
        // weight 0, so the weight checks fail instead of passing by accident.
        auto find = [&](const wchar_t* text) {
            for (const Drawn& x : d)
                if (x.text == text)
                    return x;
            return Drawn{};
        };
        CHECK(find(L"B").weight == 700);
        CHECK(find(L"I").italic);
        CHECK(find(L"I").weight == 400);
        CHECK(find(L"U").underline);
        CHECK_FALSE(find(L"U").italic);
        Drawn n = find(L"n");
        // The inner parentheses make the condition one bool, because doctest cannot take apart an
        // expression with && in it.
        CHECK((n.weight == 400 && !n.italic && !n.underline));
        Drawn all = find(L"all");
        CHECK((all.weight == 700 && all.italic && all.underline));
    }
    SUBCASE("an unknown tag is drawn as a word")
    {
        CHECK(Joined(LayOut(L"<body>a<q>b</body>")) == L"a|<q>|b|");
    }
}

TEST_CASE("colour text: painting a DC")
{
    LwWindowDC screen(nullptr);
    LwDCHandle dc(CreateCompatibleDC(screen.Get()));
    // Made from the screen DC, because a new memory DC holds a one-bit bitmap and a bitmap
    // compatible with it would lose the colours.
    LwGdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 200, 60));
    LwSelectObject select(dc.Get(), bitmap.Get());
    LOGFONTW font = {};
    // Large and bold, so that strokes have solid insides. Smoothed edge pixels are blends and do
    // not equal the pure red counted below.
    font.lfHeight = 40;
    font.lfWeight = FW_BOLD;
    lstrcpyW(font.lfFaceName, L"Arial");

    // Whitens the whole bitmap first, so each count reflects one call to Paint.
    auto paint = [&](const std::wstring& text, const RECT& rect) {
        RECT all = {0, 0, 200, 60};
        FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        LwColorText::Paint(dc.Get(), rect, font, text);
    };
    // Counts pixels of exactly this colour inside the rectangle, or outside it when invert is
    // true. PtInRect leaves out the right and bottom edges, so part covers 80 x 50 pixels.
    auto count = [&](COLORREF colour, const RECT& inside, bool invert) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                POINT p = {x, y};
                if (PtInRect(&inside, p) != invert && GetPixel(dc.Get(), x, y) == colour)
                    ++n;
            }
        return n;
    };
    const RECT whole = {0, 0, 200, 60};
    const RECT part = {10, 5, 90, 55};

    paint(L"<body><color red>WWWWWWWW</body>", part);
    // A loose lower limit, since the exact number depends on the font and its smoothing.
    CHECK(count(RGB(255, 0, 0), part, false) > 50);
    CHECK(count(RGB(255, 255, 255), part, true) == 200 * 60 - 80 * 50); // clipped to the rectangle

    paint(L"WWWW <color red>WWWW", whole);
    CHECK(count(RGB(255, 255, 255), whole, false) == 200 * 60); // no body, nothing drawn

    // The DC is left as it was.
    CHECK(GetTextColor(dc.Get()) == GetTextColor(screen.Get()));
    // With this flag left set, later text calls on the DC would ignore their coordinates and write
    // at the current position.
    CHECK((GetTextAlign(dc.Get()) & TA_UPDATECP) == 0);
}

TEST_CASE("colour text: the control keeps its text and reports success")
{
    TestSupport::TestWindow host(400, 200);
    HWND control = CreateWindowExW(0, L"Static", L"<body>first</body>", WS_CHILD | WS_VISIBLE, 10, 10, 300, 60,
                                   host.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(control != nullptr);
    LwColorText::Install(control);
    LwColorText::Install(control); // twice is harmless
    // If a second Install stored WindowProc as the procedure to pass messages on to, the messages
    // sent below would go round in a loop.
    CHECK(GetWindowLongPtrW(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&LwColorText::WindowProc));

    const wchar_t* text = L"<body>Would you like to check for a new version of: <b>Vantrel</b>?</body>";
    CHECK(SetWindowTextW(control, text) == TRUE);
    // Has to hold the text with its terminator, since GetWindowTextW cuts off what does not fit
    // and the comparison would fail.
    wchar_t back[128] = {};
    GetWindowTextW(control, back, 128);
    CHECK(std::wstring(back) == text);
    // WM_SETREDRAW with FALSE clears WS_VISIBLE in the default procedure, so the style bit shows
    // whether redraw was turned on again.
    CHECK((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0); // redraw is switched back on
}
