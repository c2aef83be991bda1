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

#include <VantrelKeys.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

struct Fixture {
    LwAppConsole app{2001, 2000, 2002};
    TempFolder folder;
    std::wstring path = folder / L"VantrelOptions.xml";

    void Plant(const std::wstring& text) const { REQUIRE(WriteAllBytes(path, Utf16Bytes(text))); }
    std::wstring FileText() const
    {
        const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
        std::wstring text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
        return text;
    }
};

// The document read with a 1280 x 1024 screen.
OptionValues ReadText(const std::wstring& text, bool* oldPassword = nullptr)
{
    LwXml xml;
    xml.LoadText(text.data(), text.size());
    OptionValues values;
    values.name = L"Card Shark";
    const bool old = VantrelOptions::Read(xml, values, 1280, 1024);
    if (oldPassword)
        *oldPassword = old;
    return values;
}

std::wstring Options(const std::wstring& inner)
{
    return L"<OPTIONS>\r\n" + inner + L"</OPTIONS>\r\n";
}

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
    if (at == std::wstring::npos)
        return document.find(std::wstring(L"<") + name + L"/>") == std::wstring::npos ? L"<absent>" : L"";
    const std::size_t start = at + open.size();
    return document.substr(start, document.find(L'<', start) - start);
}

} // namespace

TEST_CASE("A fresh installation: defaults, and the first file written holds them exactly")
{
    Fixture f;
    VantrelOptions options(f.app, f.path);
    const OptionValues& v = options.Values();
    CHECK(v.toolbar == ToolbarLayout{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1});
    CHECK(v.name == L"Card Shark");
    CHECK(v.server == L"127.0.0.1");
    CHECK(v.cardBack == 62);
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
        VantrelOptions options(f.app, f.path);
        OptionValues& v = options.Values();
        v.toolbar = {0, 255, 18, 3};
        v.login = L"Shark & <Co>";
        v.name = L"Ann \"Ace\" O'Neil";
        v.password = L"s3cret Pa\u00DF";
        v.cardBack = 65;
        v.game = 19;
        v.backColor = RGB(10, 120, 30);
        v.foreColor = RGB(250, 250, 0);
        v.x = -40;
        v.y = 12;
        v.width = 640;
        v.height = 480;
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
    CHECK(EqualRect(&v.scores, &scores) != FALSE);
    const RECT tricks{-100, -50, 300, 400};
    CHECK(EqualRect(&v.tricks, &tricks) != FALSE);
}

TEST_CASE("Values are clamped as they are read")
{
    struct Row {
        const wchar_t* element;
        const wchar_t* text;
        int OptionValues::*field;
        int expected;
    };
    // Screen 1280 x 1024.
    const Row rows[] = {
        {L"X", L"-5000", &OptionValues::x, -1280},  {L"X", L"5000", &OptionValues::x, 1280},
        {L"Y", L"-5000", &OptionValues::y, -1024},  {L"WIDTH", L"99999", &OptionValues::width, 1280},
        {L"WIDTH", L"-3", &OptionValues::width, 0}, {L"HEIGHT", L"2000", &OptionValues::height, 1024},
        {L"X", L"abc12", &OptionValues::x, 12},     {L"HEIGHT", L"", &OptionValues::height, 0},
    };
    for (const Row& row : rows) {
        CAPTURE(std::wstring(row.element) + L"=" + row.text);
        const OptionValues v =
            ReadText(Options(std::wstring(L"<") + row.element + L">" + row.text + L"</" + row.element + L">\r\n"));
        CHECK(v.*row.field == row.expected);
    }

    SUBCASE("rectangles")
    {
        const OptionValues v = ReadText(Options(L"<SCOREL>-9999</SCOREL>\r\n<SCORET>9999</SCORET>\r\n"
                                                L"<SCORER>9999</SCORER>\r\n<SCOREB>-1</SCOREB>\r\n"
                                                L"<TRICKL>7</TRICKL>\r\n<TRICKR>3000</TRICKR>\r\n"
                                                L"<TRICKB>3000</TRICKB>\r\n<TRICKT>-2000</TRICKT>\r\n"));
        CHECK(v.scores.left == -1280);
        CHECK(v.scores.top == 1024);
        CHECK(v.scores.right == 2560);
        CHECK(v.scores.bottom == 0);
        CHECK(v.tricks.left == 7);
        CHECK(v.tricks.top == -1024);
        CHECK(v.tricks.right == 2560);
        CHECK(v.tricks.bottom == 2048);
    }
    SUBCASE("the game index")
    {
        CHECK(ReadText(Options(L"<GAME>25</GAME>\r\n")).game == 24);
        CHECK(ReadText(Options(L"<GAME>-1</GAME>\r\n")).game == 24);
        CHECK(ReadText(Options(L"<GAME>23</GAME>\r\n")).game == 23);
    }
    SUBCASE("switches are on only for the text 1")
    {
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
        CHECK(v.foreColor == 0);
    }
    SUBCASE("toolbar separators stay 255, whatever number marked them")
    {
        CHECK(ReadText(Options(L"<TOOLBAR>12,20,255,19,0</TOOLBAR>\r\n")).toolbar ==
              ToolbarLayout{12, 255, 255, 255, 0});
        CHECK(ReadText(Options(L"<TOOLBAR/>\r\n")).toolbar.empty());
    }
}

TEST_CASE("Names are read whatever their case, only inside OPTIONS, the last one counting")
{
    const OptionValues v = ReadText(L"<NAME>Before</NAME>\r\n<options>\r\n<name>Inside</name>\r\n"
                                    L"<Server>one</Server>\r\n<SERVER>two</SERVER>\r\n<UNKNOWN>5</UNKNOWN>\r\n"
                                    L"</OPTIONS>\r\n<GAME>7</GAME>\r\n");
    CHECK(v.name == L"Inside");
    CHECK(v.server == L"two");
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
    for (int i = 0; i < 3001; ++i)
        junk.push_back(static_cast<std::uint8_t>((i * 7919) & 0xFF));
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
        CHECK(v.server == L"127.0.0.1");
        CHECK(v.cardBack == 62);
        CHECK(v.game <= 24);
        CHECK(v.toolbar == ToolbarLayout{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1});
        CHECK(v.password.empty());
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
    REQUIRE(list != L"<absent>");
    CHECK(list != ByteListText(EncipherPassword(L"TopSecret9", VantrelKeys::Password())));
    CHECK(text.find(L"TopSecret9") == std::wstring::npos);
    const std::vector<std::uint8_t> bytes = ReadAllBytes(f.path);
    const std::vector<std::uint8_t> plain = Utf16Bytes(L"TopSecret9");
    CHECK(std::search(bytes.begin(), bytes.end(), plain.begin(), plain.end()) == bytes.end());

    VantrelOptions again(f.app, f.path);
    CHECK(again.Values().password == L"TopSecret9");

    SUBCASE("an empty password writes no element")
    {
        again.Values().password.clear();
        REQUIRE(again.Save());
        CHECK(ElementText(f.FileText(), L"PASSWORD") == L"<absent>");
    }
    SUBCASE("protection is the system's: a versioned blob that a cut copy cannot open")
    {
        std::vector<std::uint8_t> blob = ProtectPassword(L"x");
        REQUIRE(blob.size() > 20);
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
        const std::vector<std::uint8_t> old = EncipherPassword(c.password, VantrelKeys::Password());
        REQUIRE(old.size() == c.oldBytes);
        f.Plant(Options(L"<LOGIN>shark</LOGIN>\r\n<PASSWORD>" + ByteListText(old) + L"</PASSWORD>\r\n<GAME>4</GAME>\r\n"));

        VantrelOptions options(f.app, f.path);
        CHECK(options.Values().password == c.password);
        const std::wstring text = f.FileText();
        CHECK(ElementText(text, L"PASSWORD") != ByteListText(old));
        CHECK(ElementText(text, L"PASSWORD") != L"<absent>");
        CHECK(ElementText(text, L"LOGIN") == L"shark");
        CHECK(ElementText(text, L"GAME") == L"4");

        VantrelOptions again(f.app, f.path);
        CHECK(again.Values().password == c.password);
    }
}

TEST_CASE("A protected password that cannot be opened reads as none")
{
    std::vector<std::uint8_t> blob = ProtectPassword(L"lost");
    REQUIRE(blob.size() > 40);
    blob.resize(blob.size() - 24);
    bool old = true;
    const OptionValues v = ReadText(Options(L"<PASSWORD>" + ByteListText(blob) + L"</PASSWORD>\r\n"), &old);
    CHECK(v.password.empty());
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
    CHECK(VantrelOptions(f.app, f.path).Values().password == L"pass");

    DeleteFileW(f.path.c_str());
    options.SetLogin(L"SHARK", L"pass");
    CHECK_FALSE(FileExists(f.path.c_str())); // nothing changed, nothing written
    CHECK(options.Values().login == L"Shark");

    options.SetLogin(L"SHARK", L"PASS");
    REQUIRE(FileExists(f.path.c_str()));
    const VantrelOptions read(f.app, f.path);
    CHECK(read.Values().password == L"PASS");
    CHECK(read.Values().login == L"Shark");

    options.SetLogin(L"Whale", L"PASS");
    CHECK(VantrelOptions(f.app, f.path).Values().login == L"Whale");
}

TEST_CASE("The main window's rectangle is stored only when it changed and the window is on the work area")
{
    Fixture f;
    VantrelOptions options(f.app, f.path);
    TestWindow window(300, 200);
    SetWindowPos(window.Get(), nullptr, 40, 30, 320, 240, SWP_NOZORDER);
    CHECK(options.StoreMainWindowRect(window.Get()));
    CHECK(options.Values().x == 40);
    CHECK(options.Values().y == 30);
    CHECK(options.Values().width == 320);
    CHECK(options.Values().height == 240);
    CHECK_FALSE(options.StoreMainWindowRect(window.Get()));

    // Where Windows parks a minimised window.
    SetWindowPos(window.Get(), nullptr, -32000, -32000, 160, 30, SWP_NOZORDER);
    CHECK_FALSE(options.StoreMainWindowRect(window.Get()));
    CHECK(options.Values().x == 40);
    CHECK_FALSE(options.StoreMainWindowRect(nullptr));
}

TEST_CASE("The toolbar layout read from the file compares equal to the toolbar built from it")
{
    Fixture f;
    f.Plant(Options(L"<TOOLBAR>12,8,255,0,20,1</TOOLBAR>\r\n"));
    VantrelOptions options(f.app, f.path);
    TestWindow main(800, 300);
    LwAppConsole app(2001, 2000, 2002);
    LwToolbar toolbar(app);
    REQUIRE(toolbar.Create(main.Get(), 4000));
    REQUIRE(toolbar.CreateButtons());
    for (int i = 0; i < 19; ++i)
        toolbar.AddButton(i, 1000 + i, true);
    toolbar.Rebuild(options.Values().toolbar);
    CHECK_FALSE(options.StoreToolbarLayout(toolbar));

    SendMessageW(toolbar.GetHwnd(), TB_DELETEBUTTON, 0, 0);
    CHECK(options.StoreToolbarLayout(toolbar));
    CHECK(options.Values().toolbar == ToolbarLayout{8, 255, 0, 255, 1});
}
