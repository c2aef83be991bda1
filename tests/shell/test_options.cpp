// The options file: its exact form, round trips, clamps and defaults,
// damaged files, the protected password and its old enciphered form.
#include <doctest/doctest.h>

#include "app/VantrelOptions.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/TextMutation.h"

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Each fixture has a folder of its own, so no test touches the user's options file or another
// test's. The path is built from folder and must stay declared after it.
struct Fixture {
    LwAppConsole app{2001, 2000, 2002};
    TempFolder folder;
    std::wstring path = folder / L"VantrelOptions.xml";

    void Plant(const std::wstring& text) const { REQUIRE(WriteAllBytes(path, Utf16Bytes(text))); }
    std::wstring FileText() const
    {
        const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
        std::wstring text;
        // Each pair of bytes makes one UTF-16 unit, low byte first: 0x3C, 0x00 gives '<'. A single
        // byte left at the end is dropped.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
        return text;
    }
};

// The document read with a 1280 x 1024 screen.
OptionValues ReadText(const std::wstring& text, bool* oldPassword = nullptr)
{
    // The text goes straight to the parser and Read, without a file. The screen size is passed in,
    // so the clamps come out the same on every machine.
    LwXml xml;
    xml.LoadText(text.data(), text.size());
    OptionValues values;
    values.name = L"Card Shark";
    const bool old = VantrelOptions::Read(xml, values, 1280, 1024);
    if (oldPassword)
        *oldPassword = old;
    return values;
}

// Settings count only inside an OPTIONS element, so nearly every text for ReadText is wrapped
// here.
std::wstring Options(const std::wstring& inner)
{
    return L"<OPTIONS>\r\n" + inner + L"</OPTIONS>\r\n";
}

// Decimal numbers with commas between them, as the PASSWORD element holds its bytes: {1, 0, 255}
// gives "1,0,255", and no bytes give an empty text.
std::wstring ByteListText(const std::vector<std::uint8_t>& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += L',';
        text += std::to_wstring(bytes[i]);
    }
    return text;
}

// The value of the first element `name` in a document, "<absent>" without one.
std::wstring ElementText(const std::wstring& document, const wchar_t* name)
{
    const std::wstring open = std::wstring(L"<") + name + L">";
    const std::size_t at = document.find(open);
    // An empty element such as <LOGIN/> gives an empty text, which keeps it apart from one that is
    // not there. The search minds letter case, and escapes in the value are left as they stand.
    if (at == std::wstring::npos)
        return document.find(std::wstring(L"<") + name + L"/>") == std::wstring::npos ? L"<absent>" : L"";
    const std::size_t start = at + open.size();
    return document.substr(start, document.find(L'<', start) - start);
}

} // namespace

TEST_CASE("A fresh installation: defaults, and the first file written holds them exactly")
{
    Fixture f;
    // The constructor reads the file at once; here there is none, so the values are the defaults.
    VantrelOptions options(f.app, f.path);
    const OptionValues& v = options.Values();
    CHECK(v.toolbar == ToolbarLayout{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1});
    CHECK(v.name == L"Card Shark");
    CHECK(v.server == L"127.0.0.1");
    CHECK(v.cardBack == 62);
    // A COLORREF has blue in its high byte, so this is a dark blue with 0x66 = 102 of blue. The
    // file holds it in decimal: 102 * 65536 = 6684672.
    CHECK(v.backColor == 0x660000);
    CHECK(v.foreColor == 0xFFFFFF);
    CHECK(v.computerScores);
    CHECK(v.doubleClick);
    CHECK_FALSE(v.fast);
    CHECK(v.sound);
    CHECK(v.status);
    CHECK(v.track);
    CHECK_FALSE(FileExists(f.path.c_str())); // reading never writes

    REQUIRE(options.Save());
    // Zero numbers, switches that are off and empty texts are written as empty elements, as GAME,
    // FAST and LOGIN show. An empty password is the exception and has no element at all.
    const std::wstring expected =
        L"<OPTIONS>\r\n<TOOLBAR>12,8,7,10,11,255,16,14,18,255,0,1</TOOLBAR>\r\n<LOGIN/>\r\n<NAME>Card Shark</NAME>\r\n"
        L"<CARDBACK>62</CARDBACK>\r\n<GAME/>\r\n<BACKCOLOR>6684672</BACKCOLOR>\r\n<FORECOLOR>16777215</FORECOLOR>\r\n"
        L"<X/>\r\n<Y/>\r\n<WIDTH/>\r\n<HEIGHT/>\r\n<COMPUTERSCORES>1</COMPUTERSCORES>\r\n<DOUBLECLICK>1</DOUBLECLICK>\r\n"
        L"<FAST/>\r\n<SORTRANK/>\r\n<SORTREVERSE/>\r\n<SOUND>1</SOUND>\r\n<STATUS>1</STATUS>\r\n<TRACK>1</TRACK>\r\n"
        L"<SERVER>127.0.0.1</SERVER>\r\n<SCOREL/>\r\n<SCORET/>\r\n<SCORER/>\r\n<SCOREB/>\r\n<TRICKL/>\r\n<TRICKT/>\r\n"
        L"<TRICKR/>\r\n<TRICKB/>\r\n</OPTIONS>\r\n";
    CHECK(ReadAllBytes(f.path) == Utf16Bytes(expected)); // UTF-16LE, no byte-order mark
}

TEST_CASE("Every setting survives a round trip through the file")
{
    Fixture f;
    {
        // The inner block ends this object before the second one reads, so the values can have
        // travelled only through the file.
        VantrelOptions options(f.app, f.path);
        OptionValues& v = options.Values();
        v.toolbar = {0, 255, 18, 3};
        // The texts carry the characters that XML must escape, and the password one outside ASCII.
        v.login = L"Shark & <Co>";
        v.name = L"Ann \"Ace\" O'Neil";
        v.password = L"s3cret Pa\u00DF";
        v.cardBack = 65;
        v.game = 19;
        v.backColor = RGB(10, 120, 30);
        v.foreColor = RGB(250, 250, 0);
        // The positions and sizes are small enough for the clamps to leave alone; larger ones
        // could come back changed on a small screen.
        v.x = -40;
        v.y = 12;
        v.width = 640;
        v.height = 480;
        // Each switch is set to the opposite of its default, so one that was not written or not
        // read back would show.
        v.computerScores = false;
        v.doubleClick = false;
        v.fast = true;
        v.sortRank = true;
        v.sortReverse = true;
        v.sound = false;
        v.status = false;
        v.track = false;
        v.server = L"cards.example.org";
        v.scores = RECT{5, 6, 205, 306};
        v.tricks = RECT{-100, -50, 300, 400};
        REQUIRE(options.Save());
    }
    VantrelOptions again(f.app, f.path);
    const OptionValues& v = again.Values();
    CHECK(v.toolbar == ToolbarLayout{0, 255, 18, 3});
    CHECK(v.login == L"Shark & <Co>");
    CHECK(v.name == L"Ann \"Ace\" O'Neil");
    CHECK(v.password == L"s3cret Pa\u00DF");
    CHECK(v.cardBack == 65);
    CHECK(v.game == 19);
    CHECK(v.backColor == RGB(10, 120, 30));
    CHECK(v.foreColor == RGB(250, 250, 0));
    CHECK(v.x == -40);
    CHECK(v.y == 12);
    CHECK(v.width == 640);
    CHECK(v.height == 480);
    CHECK_FALSE(v.computerScores);
    CHECK_FALSE(v.doubleClick);
    CHECK(v.fast);
    CHECK(v.sortRank);
    CHECK(v.sortReverse);
    CHECK_FALSE(v.sound);
    CHECK_FALSE(v.status);
    CHECK_FALSE(v.track);
    CHECK(v.server == L"cards.example.org");
    const RECT scores{5, 6, 205, 306};
    // RECT has no comparison operator, and EqualRect takes addresses, hence the named copies.
    CHECK(EqualRect(&v.scores, &scores) != FALSE);
    const RECT tricks{-100, -50, 300, 400};
    CHECK(EqualRect(&v.tricks, &tricks) != FALSE);
}

TEST_CASE("Values are clamped as they are read")
{
    // The member pointer lets one loop check different fields; it can name only the int members of
    // OptionValues.
    struct Row {
        const wchar_t* element;
        const wchar_t* text;
        int OptionValues::*field;
        int expected;
    };
    // Screen 1280 x 1024. Each value comes with the rest of a rectangle
    // that has a size (the main window's 640 x 480 at 10, 20).
    const Row rows[] = {
        {L"X", L"-5000", &OptionValues::x, -1280},       {L"X", L"5000", &OptionValues::x, 1280},
        {L"Y", L"-5000", &OptionValues::y, -1024},       {L"WIDTH", L"99999", &OptionValues::width, 1280},
        {L"HEIGHT", L"2000", &OptionValues::height, 1024}, {L"X", L"abc12", &OptionValues::x, 12},
    };
    for (const Row& row : rows) {
        CAPTURE(std::wstring(row.element) + L"=" + row.text);
        std::wstring inner;
        // All four elements are written, with only the row's own replaced. X = -5000 comes with Y
        // 20 and 640 x 480 and must read as -1280; without a size it would read as 0 and the clamp
        // would not be seen.
        for (const wchar_t* element : {L"X", L"Y", L"WIDTH", L"HEIGHT"}) {
            const wchar_t* text = std::wstring(element) == row.element ? row.text
                                  : std::wstring(element) == L"X"   ? L"10"
                                  : std::wstring(element) == L"Y"   ? L"20"
                                  : std::wstring(element) == L"WIDTH" ? L"640"
                                                                      : L"480";
            inner += std::wstring(L"<") + element + L">" + text + L"</" + element + L">\r\n";
        }
        const OptionValues v = ReadText(Options(inner));
        CHECK(v.*row.field == row.expected);
    }

    SUBCASE("a main window of no size keeps none: all four at their defaults")
    {
        // A negative width, an empty height and a missing width each spoil the whole rectangle, so
        // the good 10 and 20 are dropped as well.
        for (const wchar_t* size : {L"<WIDTH>-3</WIDTH>\r\n<HEIGHT>480</HEIGHT>\r\n", L"<WIDTH>640</WIDTH>\r\n<HEIGHT/>\r\n",
                                    L"<HEIGHT>480</HEIGHT>\r\n"}) {
            CAPTURE(std::wstring(size));
            const OptionValues v = ReadText(Options(L"<X>10</X>\r\n<Y>20</Y>\r\n" + std::wstring(size)));
            CHECK(v.x == 0);
            CHECK(v.y == 0);
            CHECK(v.width == 0);
            CHECK(v.height == 0);
        }
    }
    SUBCASE("rectangles: clamped, and taken only with a size")
    {
        struct Case {
            const char* what;
            const wchar_t* inner;
            RECT scores;
        };
        // Left and top may reach one screen before the origin, right and bottom two screens past
        // it: -9999 becomes -1280 or -1024, and 9999 becomes 2560 or 2048. A rectangle that then
        // has no positive width and height is read as all zeros.
        const Case cases[] = {
            {"clamped to the screen", L"<SCOREL>-9999</SCOREL><SCORET>-9999</SCORET><SCORER>9999</SCORER><SCOREB>9999</SCOREB>",
             {-1280, -1024, 2560, 2048}},
            {"an ordinary one", L"<SCOREL>7</SCOREL><SCORET>8</SCORET><SCORER>207</SCORER><SCOREB>108</SCOREB>",
             {7, 8, 207, 108}},
            {"turned inside out", L"<SCOREL>300</SCOREL><SCORET>8</SCORET><SCORER>20</SCORER><SCOREB>108</SCOREB>",
             {0, 0, 0, 0}},
            {"upside down after the clamp", L"<SCOREL>-9999</SCOREL><SCORET>9999</SCORET><SCORER>9999</SCORER><SCOREB>-1</SCOREB>",
             {0, 0, 0, 0}},
            {"of no width", L"<SCOREL>50</SCOREL><SCORET>8</SCORET><SCORER>50</SCORER><SCOREB>108</SCOREB>", {0, 0, 0, 0}},
            {"a corner missing", L"<SCOREL>50</SCOREL><SCORET>8</SCORET><SCORER>150</SCORER>", {0, 0, 0, 0}},
        };
        for (const Case& c : cases) {
            CAPTURE(c.what);
            std::wstring scores = c.inner;
            std::wstring tricks = scores;
            // The same text is turned into TRICKL, TRICKT and so on, so both rectangles meet the
            // same rules. The replacement does not contain the word searched for, so searching on
            // from the same place cannot loop forever.
            for (std::size_t at = tricks.find(L"SCORE"); at != std::wstring::npos; at = tricks.find(L"SCORE", at))
                tricks.replace(at, 5, L"TRICK");
            const OptionValues v = ReadText(Options(scores + L"\r\n" + tricks + L"\r\n"));
            CHECK(EqualRect(&v.scores, &c.scores) != FALSE);
            CHECK(EqualRect(&v.tricks, &c.scores) != FALSE);
        }
    }
    SUBCASE("the game index")
    {
        // Both 25 and -1 end at 24, the highest index: a negative number is treated as too large,
        // not as zero. 23 shows that a value in range is kept.
        CHECK(ReadText(Options(L"<GAME>25</GAME>\r\n")).game == 24);
        CHECK(ReadText(Options(L"<GAME>-1</GAME>\r\n")).game == 24);
        CHECK(ReadText(Options(L"<GAME>23</GAME>\r\n")).game == 23);
    }
    SUBCASE("switches are on only for the text 1")
    {
        // Sound is on by default, so these show that an element that is present overrides the
        // default even when it is empty or holds another number.
        CHECK_FALSE(ReadText(Options(L"<SOUND>2</SOUND>\r\n")).sound);
        CHECK_FALSE(ReadText(Options(L"<SOUND/>\r\n")).sound);
        CHECK(ReadText(Options(L"<FAST>1</FAST>\r\n")).fast);
    }
    SUBCASE("card back and colours are taken as they are")
    {
        const OptionValues v =
            ReadText(Options(L"<CARDBACK>999</CARDBACK>\r\n<BACKCOLOR>255</BACKCOLOR>\r\n<FORECOLOR/>\r\n"));
        CHECK(v.cardBack == 999);
        CHECK(v.backColor == 255);
        // An empty colour element reads as 0, which is black; the white default applies only when
        // the element is absent.
        CHECK(v.foreColor == 0);
    }
    SUBCASE("toolbar separators stay 255, whatever number marked them")
    {
        // Buttons are numbered 0 to 18, so 19 and 20 cannot be buttons and are stored as 255, the
        // one value for a separator.
        CHECK(ReadText(Options(L"<TOOLBAR>12,20,255,19,0</TOOLBAR>\r\n")).toolbar ==
              ToolbarLayout{12, 255, 255, 255, 0});
        // An empty element is a toolbar without buttons, and is not replaced by the default
        // layout.
        CHECK(ReadText(Options(L"<TOOLBAR/>\r\n")).toolbar.empty());
    }
    SUBCASE("a toolbar list longer than the toolbar can report gives the default layout")
    {
        const ToolbarLayout defaults = OptionValues().toolbar;
        // Builds the document for a list of numbers: {255, 0} becomes "255,0" inside TOOLBAR.
        auto list = [](const std::vector<int>& bytes) {
            std::wstring text;
            for (int b : bytes)
                text += (text.empty() ? L"" : L",") + std::to_wstring(b);
            return Options(L"<TOOLBAR>" + text + L"</TOOLBAR>\r\n");
        };
        std::vector<int> full; // every button with a marker before it: 38 bytes
        for (int button = 0; button < 19; ++button) {
            full.push_back(255);
            full.push_back(button);
        }
        const ToolbarLayout fullLayout(full.begin(), full.end());
        CHECK(ReadText(list(full)).toolbar == fullLayout);
        std::vector<int> longer = full;
        // One entry more than the 38 of the full layout, and the whole list is refused; it is not
        // cut to fit.
        longer.push_back(255);
        CHECK(ReadText(list(longer)).toolbar == defaults);
        std::vector<int> twenty(20, 3); // more buttons than there are
        CHECK(ReadText(list(twenty)).toolbar == defaults);
        // Separators alone count towards the length too, so 200 of them are refused although no
        // button is among them.
        CHECK(ReadText(list(std::vector<int>(200, 255))).toolbar == defaults);
    }
    SUBCASE("the player's name is cut to what the options dialog's edit takes")
    {
        const std::wstring name(64, L'n');
        CHECK(ReadText(Options(L"<NAME>" + name + L"</NAME>\r\n")).name == name);
        // The first 64 units are kept exactly, so the cut falls right before the escaped
        // ampersand, however long the rest is.
        CHECK(ReadText(Options(L"<NAME>" + name + L"&amp;more" + std::wstring(100000, L'x') + L"</NAME>\r\n")).name ==
              name);
        // An escaped unit counts once; a pair of surrogates is never cut in two.
        CHECK(ReadText(Options(L"<NAME>" + std::wstring(63, L'a') + L"&amp;b</NAME>\r\n")).name ==
              std::wstring(63, L'a') + L"&");
        // 63 letters and a pair make 65 units. A cut at 64 would leave half of the pair, so the
        // whole pair goes and 63 units remain.
        CHECK(ReadText(Options(L"<NAME>" + std::wstring(63, L'a') + L"\xD83C\xDCA1</NAME>\r\n")).name ==
              std::wstring(63, L'a'));
    }
}

TEST_CASE("Names are read whatever their case, only inside OPTIONS, the last one counting")
{
    // The opening tag is in lower case and the closing one in capitals, and still they match. The
    // element of an unknown name is passed over.
    const OptionValues v = ReadText(L"<NAME>Before</NAME>\r\n<options>\r\n<name>Inside</name>\r\n"
                                    L"<Server>one</Server>\r\n<SERVER>two</SERVER>\r\n<UNKNOWN>5</UNKNOWN>\r\n"
                                    L"</OPTIONS>\r\n<GAME>7</GAME>\r\n");
    CHECK(v.name == L"Inside");
    CHECK(v.server == L"two");
    // The 7 stands after the end of OPTIONS, so the game stays at its default of 0.
    CHECK(v.game == 0);
}

TEST_CASE("A damaged file keeps the defaults for what it cannot give, and is no crash")
{
    const std::wstring good = Options(L"<NAME>Dora</NAME>\r\n<GAME>5</GAME>\r\n<SOUND/>\r\n");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> cut = Utf16Bytes(good);
    cut.resize(cut.size() / 2 + 1); // odd length, cut inside an element
    std::vector<std::uint8_t> junk;
    // The multiplier is odd, so the low byte runs through all 256 values before it repeats. The
    // bytes look random but are the same in every run, so a failure can be repeated.
    for (int i = 0; i < 3001; ++i)
        junk.push_back(static_cast<std::uint8_t>((i * 7919) & 0xFF));
    // The UTF-8 case copies each unit into one byte, which is right only because the good text is
    // plain ASCII. The huge list is a single number of 20000 digits, far beyond what an integer
    // holds.
    const Case cases[] = {
        {"empty file", {}},
        {"one byte", {'<'}},
        {"cut in half", cut},
        {"random bytes", junk},
        {"UTF-8 instead of UTF-16", std::vector<std::uint8_t>(good.begin(), good.end())},
        {"unclosed tags", Utf16Bytes(L"<OPTIONS><NAME>Eve<GAME>3<<>></")},
        {"huge list", Utf16Bytes(Options(L"<PASSWORD>" + std::wstring(20000, L'9') + L"</PASSWORD>\r\n"))},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        Fixture f;
        REQUIRE(WriteAllBytes(f.path, c.bytes));
        VantrelOptions options(f.app, f.path);
        const OptionValues& v = options.Values();
        // The exact checks are for settings that no case supplies in a usable form. The name is
        // not checked and the game only for its range, since some of the damaged texts may still
        // give them.
        CHECK(v.server == L"127.0.0.1");
        CHECK(v.cardBack == 62);
        CHECK(v.game <= 24);
        CHECK(v.toolbar == ToolbarLayout{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1});
        CHECK(v.password.empty());
        // Saving here would destroy whatever could still be rescued from the file by hand.
        CHECK(ReadAllBytes(f.path) == c.bytes); // reading never rewrites a damaged file
    }
}

TEST_CASE("The password is stored protected for the user, never in a form the program's key opens")
{
    Fixture f;
    {
        VantrelOptions options(f.app, f.path);
        options.Values().password = L"TopSecret9";
        REQUIRE(options.Save());
    }
    const std::wstring text = f.FileText();
    const std::wstring list = ElementText(text, L"PASSWORD");
    // Without an element the comparison with the enciphered form would pass without proving
    // anything.
    REQUIRE(list != L"<absent>");
    CHECK(list != ByteListText(EncipherPassword(L"TopSecret9", VantrelKeys::Password())));
    CHECK(text.find(L"TopSecret9") == std::wstring::npos);
    const std::vector<std::uint8_t> bytes = ReadAllBytes(f.path);
    const std::vector<std::uint8_t> plain = Utf16Bytes(L"TopSecret9");
    // The raw bytes are searched as well, because the decoded text pairs them from the start of
    // the file and could not show a password lying at an odd offset.
    CHECK(std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end()) == bytes.end());

    VantrelOptions again(f.app, f.path);
    // A fresh object can open the stored form again, so the earlier checks did not pass merely
    // because the password was lost.
    CHECK(again.Values().password == L"TopSecret9");

    SUBCASE("an empty password writes no element")
    {
        again.Values().password.clear();
        REQUIRE(again.Save());
        // Other empty texts leave an empty element behind; for the password even the element goes.
        CHECK(ElementText(f.FileText(), L"PASSWORD") == L"<absent>");
    }
    SUBCASE("protection is the system's: a versioned blob that a cut copy cannot open")
    {
        std::vector<std::uint8_t> blob = ProtectPassword(L"x");
        REQUIRE(blob.size() > 20);
        // These four bytes are the number 1 with the low byte first, the version at the head of
        // the blob.
        CHECK(blob[0] == 1);
        CHECK(blob[1] == 0);
        CHECK(blob[2] == 0);
        CHECK(blob[3] == 0);
        std::wstring back;
        CHECK(UnprotectPassword(blob, back));
        CHECK(back == L"x");
        blob.resize(blob.size() - 24);
        CHECK_FALSE(UnprotectPassword(blob, back));
    }
}

TEST_CASE("A password in the old enciphered form is read and at once written back protected")
{
    struct Case {
        const wchar_t* password;
        std::size_t oldBytes;
    };
    // 8 units fill one block; 9 units need two.
    const Case cases[] = {{L"Password", 16}, {L"Password9", 32}, {L"p", 16}};
    for (const Case& c : cases) {
        CAPTURE(std::wstring(c.password));
        Fixture f;
        // The old form is made with the program's own cipher and key, and then planted as the list
        // of bytes that an old file would hold.
        const std::vector<std::uint8_t> old = EncipherPassword(c.password, VantrelKeys::Password());
        // A unit is two bytes: 8 units are 16 bytes and fill one block with no extra one added, 9
        // units are 18 bytes and are padded to 32, and a single unit is padded to 16.
        REQUIRE(old.size() == c.oldBytes);
        f.Plant(Options(L"<LOGIN>shark</LOGIN>\r\n<PASSWORD>" + ByteListText(old) + L"</PASSWORD>\r\n<GAME>4</GAME>\r\n"));

        // Save is not called in this test: the constructor alone finds the old form and rewrites
        // the file.
        VantrelOptions options(f.app, f.path);
        CHECK(options.Values().password == c.password);
        const std::wstring text = f.FileText();
        CHECK(ElementText(text, L"PASSWORD") != ByteListText(old));
        CHECK(ElementText(text, L"PASSWORD") != L"<absent>");
        // The rewrite saves the whole file, so the settings around the password have to come
        // through it unchanged.
        CHECK(ElementText(text, L"LOGIN") == L"shark");
        CHECK(ElementText(text, L"GAME") == L"4");

        VantrelOptions again(f.app, f.path);
        // This second read starts from the protected form, so it checks what was written back and
        // not the old list again.
        CHECK(again.Values().password == c.password);
    }
}

TEST_CASE("A protected password that cannot be opened reads as none")
{
    std::vector<std::uint8_t> blob = ProtectPassword(L"lost");
    // The size is checked first because the subtraction below is unsigned, and a blob shorter than
    // 24 bytes would wrap to a huge length.
    REQUIRE(blob.size() > 40);
    blob.resize(blob.size() - 24);
    bool old = true;
    const OptionValues v = ReadText(Options(L"<PASSWORD>" + ByteListText(blob) + L"</PASSWORD>\r\n"), &old);
    CHECK(v.password.empty());
    // The damaged blob must not be taken for the old form, since a password in that form is
    // written back at once.
    CHECK_FALSE(old);
    // A list that is neither form at all.
    CHECK(ReadText(Options(L"<PASSWORD>1,2,3</PASSWORD>\r\n")).password.empty());
}

TEST_CASE("SetLogin: a login name ignores letter case, a password does not")
{
    Fixture f;
    VantrelOptions options(f.app, f.path);
    options.SetLogin(L"Shark", L"pass");
    REQUIRE(FileExists(f.path.c_str()));
    // SetLogin saves by itself when something changed; the temporary object reads the file afresh
    // to show it.
    CHECK(VantrelOptions(f.app, f.path).Values().password == L"pass");

    // With the file deleted, its mere existence after the next call tells whether SetLogin wrote
    // anything.
    DeleteFileW(f.path.c_str());
    options.SetLogin(L"SHARK", L"pass");
    CHECK_FALSE(FileExists(f.path.c_str())); // nothing changed, nothing written
    CHECK(options.Values().login == L"Shark");

    options.SetLogin(L"SHARK", L"PASS");
    REQUIRE(FileExists(f.path.c_str()));
    const VantrelOptions read(f.app, f.path);
    CHECK(read.Values().password == L"PASS");
    // The new password caused the write, but the login differs only in case, so its first spelling
    // stays.
    CHECK(read.Values().login == L"Shark");

    options.SetLogin(L"Whale", L"PASS");
    CHECK(VantrelOptions(f.app, f.path).Values().login == L"Whale");
}

TEST_CASE("The main window's rectangle is stored only when it changed and the window is on the work area")
{
    Fixture f;
    VantrelOptions options(f.app, f.path);
    TestWindow window(300, 200);
    // The rectangle has to lie on the work area of the screen the test runs on, or the store below
    // would be refused.
    SetWindowPos(window.Get(), nullptr, 40, 30, 320, 240, SWP_NOZORDER);
    CHECK(options.StoreMainWindowRect(window.Get()));
    CHECK(options.Values().x == 40);
    CHECK(options.Values().y == 30);
    CHECK(options.Values().width == 320);
    CHECK(options.Values().height == 240);
    // The result tells whether the values changed, so the same rectangle a second time gives
    // false.
    CHECK_FALSE(options.StoreMainWindowRect(window.Get()));

    // Where Windows parks a minimised window.
    SetWindowPos(window.Get(), nullptr, -32000, -32000, 160, 30, SWP_NOZORDER);
    CHECK_FALSE(options.StoreMainWindowRect(window.Get()));
    // A refused rectangle leaves the last good one in place, so a window closed while minimised
    // opens next time where it last stood.
    CHECK(options.Values().x == 40);
    CHECK_FALSE(options.StoreMainWindowRect(nullptr));
}

TEST_CASE("The toolbar layout read from the file compares equal to the toolbar built from it")
{
    Fixture f;
    // The 20 is a separator under another number. It has to be read as 255, which is what the
    // toolbar reports, or an untouched toolbar would seem changed.
    f.Plant(Options(L"<TOOLBAR>12,8,255,0,20,1</TOOLBAR>\r\n"));
    VantrelOptions options(f.app, f.path);
    TestWindow main(800, 300);
    LwAppConsole app(2001, 2000, 2002);
    LwToolbar toolbar(app);
    REQUIRE(toolbar.Create(main.Get(), 4000));
    REQUIRE(toolbar.CreateButtons());
    // The toolbar has to know all 19 buttons before Rebuild, which then shows only those the
    // layout names.
    for (int i = 0; i < 19; ++i)
        toolbar.AddButton(i, 1000 + i, true);
    toolbar.Rebuild(options.Values().toolbar);
    CHECK_FALSE(options.StoreToolbarLayout(toolbar));

    // Deleting by position removes button 12 at index 0. The rest moves up, and the 20 of the file
    // now appears as 255.
    SendMessageW(toolbar.GetHwnd(), TB_DELETEBUTTON, 0, 0);
    CHECK(options.StoreToolbarLayout(toolbar));
    CHECK(options.Values().toolbar == ToolbarLayout{8, 255, 0, 255, 1});
}

TEST_CASE("Mutated options files: every value read is one the program can use")
{
    // The program's own file with settings of every kind, then one to three
    // changes to its text (TextMutation); the clamps are those of a 1280 x
    // 1024 screen.
    OptionValues own;
    own.toolbar = ToolbarLayout{12, 8, 255, 7, 10, 11, 255, 0, 1};
    own.login = L"shark & <co>";
    own.name = L"Ann \"Ace\" O'Neil";
    own.password = L"s3cret";
    own.cardBack = 65;
    own.game = 19;
    own.x = -40;
    own.y = 12;
    own.width = 640;
    own.height = 480;
    own.fast = true;
    own.server = L"cards.example.org";
    own.scores = RECT{5, 6, 205, 306};
    own.tricks = RECT{-100, -50, 300, 400};
    LwXml writer;
    // Write fills the document without a file, so the text to mutate is in the program's own form.
    VantrelOptions::Write(own, writer);
    const std::wstring good = writer.GetOutputText();

    TextMutation mutation(2122);
    double slowest = 0;
    for (int round = 0; round < 2500; ++round) {
        const std::wstring text = mutation.Apply(good);
        LARGE_INTEGER frequency;
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        const OptionValues v = ReadText(text);
        QueryPerformanceCounter(&end);
        // The counter difference divided by its frequency gives seconds: 20000 ticks at 10000000 a
        // second are 0.002. The cast comes first, since a division of integers would give 0 for
        // every read under a second.
        slowest = std::max(slowest, static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
        CAPTURE(round);
        CHECK(v.name.size() <= 64);
        CHECK(v.game <= 24);
        CHECK(LwToolbar::FitsLength(v.toolbar, 19));
        // A number from 19 to 254 would name no button, and the program could not use it.
        CHECK(std::all_of(v.toolbar.begin(), v.toolbar.end(), [](std::uint8_t b) { return b < 19 || b == 255; }));
        // One zero means that the whole rectangle was dropped, so all four must be zero. A
        // negative size takes the other branch and fails there.
        if (v.width == 0 || v.height == 0) {
            CHECK(v.x == 0);
            CHECK(v.y == 0);
            CHECK(v.width == 0);
            CHECK(v.height == 0);
        } else {
            CHECK(v.width > 0);
            CHECK(v.width <= 1280);
            CHECK(v.height > 0);
            CHECK(v.height <= 1024);
            CHECK(std::abs(v.x) <= 1280);
            CHECK(std::abs(v.y) <= 1024);
        }
        // Either no rectangle at all, or one with a real width and height that lies between one
        // screen before the origin and two past it.
        for (const RECT& r : {v.scores, v.tricks}) {
            const RECT none{0, 0, 0, 0};
            if (EqualRect(&r, &none))
                continue;
            CHECK(r.left < r.right);
            CHECK(r.top < r.bottom);
            CHECK(r.left >= -1280);
            CHECK(r.right <= 2560);
            CHECK(r.top >= -1024);
            CHECK(r.bottom <= 2048);
        }
    }
    MESSAGE("slowest read: " << slowest << " s");
    // The limit is on the slowest single read, not the average, so one mutated text that makes the
    // reader crawl is enough to fail.
    CHECK(slowest < 1.0);
}
