// The hall of fame: the list's insertion rule, its cap and its file, what a
// damaged file gives, painting the list, and the end of a game walking the
// seats into the list and telling the user in one of four texts.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "framework/HallOfFame.h"
#include "game/HighCard.h"
#include "lib/LwRijndael.h"
#include "support/TestFiles.h"
#include "support/TextMutation.h"
#include "support/WideText.h"

#include "VantrelKeys.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The parameters run name, score, date, while HofEntry's text in the file runs name, date, score.
// The default date serves tests that look only at names and scores.
HofEntry Entry(const std::wstring& name, std::int32_t score, const std::wstring& date = L"01/02/2003")
{
    HofEntry entry;
    entry.name = name;
    entry.date = date;
    entry.score = score;
    return entry;
}

// Gives the scores in the list's own order without sorting, so one comparison checks both the
// content and the order.
std::vector<std::int32_t> Scores(const HallOfFame& list)
{
    std::vector<std::int32_t> scores;
    for (const HofEntry& entry : list.Entries())
        scores.push_back(entry.score);
    return scores;
}

// Tells equal scores apart, which Scores cannot do. Tests that care which of two equal entries
// stands higher compare these names.
std::vector<std::wstring> Names(const HallOfFame& list)
{
    std::vector<std::wstring> names;
    for (const HofEntry& entry : list.Entries())
        names.push_back(entry.name);
    return names;
}

// The file's bytes deciphered with the hall-of-fame key, as UTF-16 text
// (the zero padding included).
std::wstring Decipher(const std::wstring& path, const Bytes& key)
{
    const Bytes cipher = ReadAllBytes(path);
    Bytes plain;
    LwRijndael aes(key);
    aes.DecryptCbc(cipher, plain);
    std::wstring text;
    // Joins two bytes into one UTF-16 unit, the low byte first: 3C 00 becomes 0x003C, the sign
    // "<". The bound i + 1 leaves out a last odd byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2)
        text.push_back(static_cast<wchar_t>(plain[i] | plain[i + 1] << 8));
    return text;
}

// Writes a hall-of-fame file from its plain text.
void WriteHof(const std::wstring& path, const std::wstring& text, const Bytes& key = VantrelKeys::HallOfFame())
{
    // Both steps are required, not just checked. Several tests write the same path again and
    // again, and after a failed write they would read the list of the case before.
    Bytes cipher;
    LwRijndael aes(key);
    REQUIRE(aes.EncryptCbc(Utf16Bytes(text), cipher));
    REQUIRE(WriteAllBytes(path, cipher));
}

// Texts go in as they are, with no escaping, so a name holding "&" or "<" would come out as
// markup. It also writes a score of 0 as a digit and an empty name as a pair of tags, where the
// program's own file has the short forms <SCORE/> and <NAME/>.
std::wstring HofText(const std::vector<HofEntry>& entries)
{
    std::wstring text = L"<HOFLIST>\r\n";
    for (const HofEntry& e : entries)
        text += L"<HOF>\r\n<NAME>" + e.name + L"</NAME>\r\n<DATE>" + e.date + L"</DATE>\r\n<SCORE>" +
                std::to_wstring(e.score) + L"</SCORE>\r\n</HOF>\r\n";
    return text + L"</HOFLIST>\r\n";
}

// A list of the given scores, saved in `folder` as "Test.hof".
void MakeList(const TempFolder& folder, const std::vector<std::int32_t>& scores)
{
    // The entries are named e0, e1 and so on by their position and written in the order given. A
    // list in the wrong order therefore reaches the file in that order, which the test of
    // insertion into such a list relies on.
    std::vector<HofEntry> entries;
    for (std::size_t i = 0; i < scores.size(); ++i)
        entries.push_back(Entry(L"e" + std::to_wstring(i), scores[i]));
    WriteHof(folder / L"Test.hof", HofText(entries));
}

FILETIME LastWrite(const std::wstring& path)
{
    // The structure starts as zeros and the call's result is not looked at, so a missing file
    // gives a time of zero instead of a failure.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// The date in the form the list is expected to hold, month first with leading zeros: 2 January
// 2003 gives "01/02/2003". That is ten characters and the end mark, within the sixteen of the
// buffer.
std::wstring Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[16];
    std::swprintf(text, 16, L"%02u/%02u/%04u", now.wMonth, now.wDay, now.wYear);
    return text;
}

// A 32-bit picture with a memory context, the GUI font and settings of its own
// that painting must give back.
struct Canvas {
    Canvas(int w, int h) : width(w)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down. Pixel (x, y) is then at y *
        // width + x, which AnyWhite counts on, and at 32 bits a pixel the rows have no padding
        // between them.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The objects that were in the context are kept, because the destructor must select them
        // back before it can delete the bitmap.
        oldBitmap = SelectObject(dc, bitmap);
        oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        size = static_cast<std::size_t>(w) * h;
        // These settings differ from those of a new context, so a painter that puts back the
        // defaults instead of what it found is noticed.
        SetBkColor(dc, RGB(0, 0, 128));
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, OPAQUE);
    }
    ~Canvas()
    {
        // The order matters: GDI does not delete a bitmap that is still selected into a context,
        // so the old objects go back first, then the bitmap goes, then the context. The stock font
        // is not deleted.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<std::uint32_t> Pixels() const
    {
        // GDI may hold drawing calls back in a batch. Reading the bitmap's memory directly without
        // this flush could miss the last of them.
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        return std::vector<std::uint32_t>(p, p + size);
    }
    // The columns x0 to x1 (not included) of the rows y0 to y1 hold white.
    bool AnyWhite(int x0, int x1, int y0, int y1) const
    {
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The mask drops the top byte, which carries no colour in this format. Only full
                // white counts: the cyan of the headings and the blended edge of a smoothed letter
                // do not.
                if ((p[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF)
                    return true;
            }
        }
        return false;
    }
    int width;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HGDIOBJ oldFont;
    // Points into memory that belongs to the bitmap, so it ends with DeleteObject in the
    // destructor. Pixels hands out a copy that may outlive the canvas.
    void* bits = nullptr;
    // The number of pixels, not of bytes.
    std::size_t size = 0;
};

} // namespace

// Each case builds a file, loads it, inserts one entry called "new" and compares the place
// returned, the list in memory and the list read back from the file.
TEST_CASE("Insertion: an equal score goes above the older ones, the list keeps 15, lowest wins turns it round")
{
    struct Case {
        const char* what;
        // If this is empty, no file is written at all, so the case also covers the first score
        // ever entered.
        std::vector<std::int32_t> before;
        bool lowestWins;
        std::int32_t score;
        // Counted from 1, as the user is told it. 0 means that the score did not make the list.
        unsigned place;
        std::vector<std::int32_t> after;
    };
    const std::vector<std::int32_t> full{54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40};
    std::vector<std::int32_t> fullWith40 = full;
    fullWith40.back() = 40; // the new 40 takes the old one's place
    std::vector<std::int32_t> fullWith100{100};
    // The new 100, then 54 to 41: the old last score, 40, is pushed out by the cap of fifteen.
    fullWith100.insert(fullWith100.end(), full.begin(), full.end() - 1);
    const std::vector<std::int32_t> fourteen(full.begin(), full.end() - 1);
    std::vector<std::int32_t> fourteenAndOne = fourteen;
    fourteenAndOne.push_back(1);
    const Case cases[] = {
        {"an empty list", {}, false, 7, 1, {7}},
        {"an equal score above the older ones", {50, 40, 40, 30}, false, 40, 2, {50, 40, 40, 40, 30}},
        {"the best score", {50, 40}, false, 60, 1, {60, 50, 40}},
        {"below all, the list not full", {50, 40}, false, 10, 3, {50, 40, 10}},
        {"a negative score still makes a short list", {50}, false, -5, 2, {50, -5}},
        {"a full list's last equal score drops out", full, false, 40, 15, fullWith40},
        {"below a full list", full, false, 39, 0, full},
        {"a full list's best", full, false, 100, 1, fullWith100},
        {"the fifteenth place of fourteen", fourteen, false, 1, 15, fourteenAndOne},
        {"lowest wins: equal to the first", {10, 20, 20}, true, 10, 1, {10, 10, 20, 20}},
        {"lowest wins: equal in the middle", {10, 20, 20, 30}, true, 20, 2, {10, 20, 20, 20, 30}},
        {"lowest wins: a higher score goes last", {10, 20}, true, 30, 3, {10, 20, 30}},
        {"lowest wins: the lowest first", {10, 20}, true, -3, 1, {-3, 10, 20}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        TempFolder folder;
        if (!c.before.empty())
            MakeList(folder, c.before);
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        REQUIRE(list.Entries().size() == c.before.size());
        const std::wstring path = folder / L"Test.hof";
        // Put the file's time far back, to see whether it is written again.
        const FILETIME old{0x12345678u, 0x01C00000u};
        if (!c.before.empty()) {
            HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            REQUIRE(file != INVALID_HANDLE_VALUE);
            // The time is set after loading, so the later comparison speaks of Insert alone.
            SetFileTime(file, nullptr, nullptr, &old);
            CloseHandle(file);
        }

        CHECK(list.Insert(Entry(L"new", c.score), c.lowestWins) == c.place);
        const std::vector<std::int32_t>& after = c.after;
        CHECK(Scores(list) == after);
        if (c.place > 0) {
            // The place counts from 1 and the vector from 0, so place 2 is Entries()[1]. Checking
            // the name shows that the new entry went above its equals: in {50, 40, 40, 40, 30} the
            // scores alone would look the same either way.
            CHECK(list.Entries()[c.place - 1].name == L"new");
            // A second object reads the file, which shows that Insert saves by itself. It also
            // shows that a lowest-wins list such as {-3, 10, 20} is not turned round by reading,
            // as Load is not told which way the game counts.
            HallOfFame again;
            again.Load(folder.Path().c_str(), L"Test");
            CHECK(Scores(again) == after);
            CHECK(Names(again) == Names(list));
        } else {
            // Place 0 comes up only for 39 below the full list, so there is a file to look at
            // here. Its old time must still stand: a refused score writes nothing.
            const FILETIME now = LastWrite(path);
            CHECK(now.dwLowDateTime == old.dwLowDateTime);
            CHECK(now.dwHighDateTime == old.dwHighDateTime);
        }
    }
}

TEST_CASE("The file: HOFLIST deciphers with the hall-of-fame key, is named after the game and read back whole")
{
    TempFolder folder;
    std::wstring name;
    // The expected name is the folder, the game's name and ".hof" with nothing put between, so the
    // folder has to be passed with its closing backslash.
    HallOfFame::MakeFileName(name, folder.Path().c_str(), L"German Whist");
    CHECK(name == folder.Path() + L"German Whist.hof");

    HallOfFame list;
    list.Load(folder.Path().c_str(), L"German Whist");
    CHECK(list.GetFileName() == name);
    CHECK(list.Entries().empty()); // no file yet
    // Each of the three scores beats the ones before it, so each goes in at place 1 and the file
    // holds them in reverse order of entry. Between them they cover a negative score, zero, the
    // largest 32-bit value, an empty name and characters that need escaping.
    CHECK(list.Insert(Entry(L"Ann & <Bob>", -120, L"12/07/2010"), false) == 1);
    CHECK(list.Insert(Entry(L"Cy", 0, L"12/08/2010"), false) == 1);
    CHECK(list.Insert(Entry(L"", 2147483647, L"12/09/2010"), false) == 1);

    const Bytes cipher = ReadAllBytes(name);
    CHECK(cipher.size() % 16 == 0);
    // Written out by hand, not with HofText, because the exact form is what is tested: an empty
    // name and a score of zero become <NAME/> and <SCORE/>, and "&", "<" and ">" in a name are
    // escaped.
    std::wstring expected = L"<HOFLIST>\r\n"
                            L"<HOF>\r\n<NAME/>\r\n<DATE>12/09/2010</DATE>\r\n<SCORE>2147483647</SCORE>\r\n</HOF>\r\n"
                            L"<HOF>\r\n<NAME>Cy</NAME>\r\n<DATE>12/08/2010</DATE>\r\n<SCORE/>\r\n</HOF>\r\n"
                            L"<HOF>\r\n<NAME>Ann &amp; &lt;Bob&gt;</NAME>\r\n<DATE>12/07/2010</DATE>\r\n"
                            L"<SCORE>-120</SCORE>\r\n</HOF>\r\n"
                            L"</HOFLIST>\r\n";
    // Two bytes a unit, rounded up to whole cipher blocks of 16: 201 units are 402 bytes and give
    // 416, while 200 units are 400 bytes and stay 400. No extra block is added when the text
    // already fits.
    CHECK(cipher.size() == (expected.size() * 2 + 15) / 16 * 16);
    // The expected text is filled up with zeros to the same length, so the next check covers the
    // padding too.
    expected.resize(cipher.size() / 2, L'\0');
    CHECK(Decipher(name, VantrelKeys::HallOfFame()) == expected);
    // The same file under the key for saved games must not give the text, so the two kinds of file
    // cannot be taken for each other.
    CHECK(Decipher(name, VantrelKeys::SavedGame()) != expected);

    HallOfFame again;
    again.Load(folder.Path().c_str(), L"German Whist");
    REQUIRE(again.Entries().size() == 3);
    CHECK(again.Entries()[0].name.empty());
    CHECK(again.Entries()[0].score == 2147483647);
    CHECK(again.Entries()[1].score == 0);
    CHECK(again.Entries()[2].name == L"Ann & <Bob>");
    CHECK(again.Entries()[2].date == L"12/07/2010");
    CHECK(again.Entries()[2].score == -120);

    // Clear forgets the file name as well as the entries. Until the next Load the object has
    // nowhere to save to.
    again.Clear();
    CHECK(again.GetFileName().empty());
    CHECK(again.Entries().empty());
    CHECK_FALSE(again.Save()); // no file named: nothing to write
}

TEST_CASE("Reading a damaged or foreign list")
{
    TempFolder folder;
    const std::wstring path = folder / L"Test.hof";
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<std::wstring> names;
        std::vector<std::int32_t> scores;
    };
    // The names n0 to n19 carry the scores 100 down to 81, so the first fifteen are also the best
    // fifteen, n0 with 100 to n14 with 86.
    std::wstring twenty = L"<HOFLIST>\r\n";
    for (int i = 0; i < 20; ++i)
        twenty += L"<HOF>\r\n<NAME>n" + std::to_wstring(i) + L"</NAME>\r\n<DATE>d</DATE>\r\n<SCORE>" +
                  std::to_wstring(100 - i) + L"</SCORE>\r\n</HOF>\r\n";
    twenty += L"</HOFLIST>\r\n";
    std::vector<std::wstring> fifteenNames;
    std::vector<std::int32_t> fifteenScores;
    for (int i = 0; i < 15; ++i) {
        fifteenNames.push_back(L"n" + std::to_wstring(i));
        fifteenScores.push_back(100 - i);
    }
    // An entry needs a name and a date, but a missing score counts as 0. The lower limit is
    // -2147483647, so that the range is the same both ways. On order: 10, 50, 20, 30 rises twice
    // and falls once and is read lowest first, while 50, 10, 40, 30, 40 rises and falls twice each
    // and is read highest first.
    const Case cases[] = {
        {"an entry without a date, one without a name",
         L"<HOFLIST><HOF><NAME>a</NAME><SCORE>5</SCORE></HOF><HOF><DATE>d</DATE><SCORE>4</SCORE></HOF>"
         L"<HOF><NAME>b</NAME><DATE>d</DATE><SCORE>3</SCORE></HOF></HOFLIST>",
         {L"b"},
         {3}},
        {"names and dates outside an entry are passed over",
         L"<HOFLIST><NAME>x</NAME><DATE>y</DATE><HOF><NAME>a</NAME><DATE>d</DATE></HOF><SCORE>9</SCORE>"
         L"</HOFLIST>",
         {L"a"},
         {0}},
        {"scores limited to the signed range",
         L"<HOFLIST><HOF><NAME>a</NAME><DATE>d</DATE><SCORE>-2147483648</SCORE></HOF></HOFLIST>",
         {L"a"},
         {-2147483647}},
        {"nothing after the end of the list",
         L"<HOFLIST><HOF><NAME>a</NAME><DATE>d</DATE></HOF></HOFLIST><HOF><NAME>b</NAME><DATE>d</DATE></HOF>",
         {L"a"},
         {0}},
        {"an entry cut short is not taken", L"<HOFLIST><HOF><NAME>a</NAME><DATE>d</DATE>", {}, {}},
        {"out of order: put best first, equal scores in the file's order",
         HofText({Entry(L"a", 50), Entry(L"b", 10), Entry(L"c", 40), Entry(L"d", 30), Entry(L"e", 40)}),
         {L"a", L"c", L"e", L"d", L"b"},
         {50, 40, 40, 30, 10}},
        {"mostly rising: a lowest-wins list, lowest first",
         HofText({Entry(L"a", 10), Entry(L"b", 50), Entry(L"c", 20), Entry(L"d", 30)}),
         {L"a", L"c", L"d", L"b"},
         {10, 20, 30, 50}},
        {"scores of more digits than the range holds reach its limit, the form ends at another unit",
         L"<HOFLIST><HOF><NAME>a</NAME><DATE>d</DATE><SCORE>99999999999</SCORE></HOF>"
         L"<HOF><NAME>b</NAME><DATE>d</DATE><SCORE>-99999999999</SCORE></HOF>"
         L"<HOF><NAME>c</NAME><DATE>d</DATE><SCORE>12x3</SCORE></HOF></HOFLIST>",
         {L"a", L"c", L"b"},
         {2147483647, 12, -2147483647}},
        {"a damaged tag ends the list: the entries before it stay",
         L"<HOFLIST><HOF><NAME>a</NAME><DATE>d</DATE><SCORE>9</SCORE></HOF><HOF><NAME>b</NAME<DATE>d</DATE></HOF>"
         L"<HOF><NAME>c</NAME><DATE>d</DATE></HOF></HOFLIST>",
         {L"a"},
         {9}},
        {"twenty entries: the first fifteen stay", twenty, fifteenNames, fifteenScores},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        WriteHof(path, c.text);
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        CHECK(Names(list) == c.names);
        CHECK(Scores(list) == c.scores);
    }

    // doctest runs the whole test case again for each subcase, with a new folder each time. The
    // loop above has therefore left its last list under this path, and each subcase writes its own
    // file before it loads.
    SUBCASE("Each text is cut to what the program enters: a seat's name, a date")
    {
        const std::wstring name(64, L'n');
        const std::wstring date(32, L'1');
        // The first entry is over both limits, 64 units for a name and 32 for a date. The second
        // name is a Hebrew letter and 64 times "n", 65 units, so it must keep the letter and 63 of
        // them.
        WriteHof(path, HofText({Entry(name + L"more", 5, date + L"/2010"), Entry(L"\x05D0" + name, 4, L"01/02/2003")}));
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        REQUIRE(list.Entries().size() == 2);
        CHECK(list.Entries()[0].name == name);
        CHECK(list.Entries()[0].date == date);
        CHECK(list.Entries()[1].name == L"\x05D0" + name.substr(1));
        CHECK(list.Entries()[1].date == L"01/02/2003");
    }
    SUBCASE("Insertion puts a list the file had the wrong way round in the game's order first")
    {
        // It looks highest first, but the game's lowest score wins.
        MakeList(folder, {30, 20, 10});
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        // Loaded as 30, 20, 10, the list must first become 10, 20, 30. Only then is place 2 right
        // for 15, between 10 and 20.
        CHECK(list.Insert(Entry(L"new", 15), true) == 2);
        CHECK(Scores(list) == std::vector<std::int32_t>{10, 15, 20, 30});
    }
    SUBCASE("Another key or plain text gives an empty list")
    {
        WriteHof(path, HofText({Entry(L"a", 1)}), VantrelKeys::SavedGame());
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        CHECK(list.Entries().empty());
        // The name is set even though nothing could be read from the file, so a later Insert has a
        // file to write to.
        CHECK(list.GetFileName() == path);
        WriteAllBytes(path, Utf16Bytes(HofText({Entry(L"a", 1)})));
        list.Load(folder.Path().c_str(), L"Test");
        CHECK(list.Entries().empty());
    }
    SUBCASE("A list of twenty keeps its best fifteen when a score is inserted")
    {
        WriteHof(path, twenty);
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        // Loading has already dropped 85 to 81. The new 86 equals the last entry kept, n14, goes
        // above it at place 15 and pushes it out.
        CHECK(list.Insert(Entry(L"new", 86), false) == 15);
        HallOfFame again;
        again.Load(folder.Path().c_str(), L"Test");
        REQUIRE(again.Entries().size() == 15);
        CHECK(again.Entries()[14].name == L"new");
    }
}

TEST_CASE("A list that cannot be written takes no score")
{
    TempFolder folder;
    MakeList(folder, {50, 40});
    const std::wstring path = folder / L"Test.hof";
    const Bytes before = ReadAllBytes(path);

    SUBCASE("The file is held open by another program")
    {
        HallOfFame list;
        list.Load(folder.Path().c_str(), L"Test");
        // A share mode of 0 keeps every other open for reading or writing out while the handle
        // lives, so the list cannot replace its file.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        CHECK(list.Insert(Entry(L"new", 45), false) == 0);
        // The handle must go before the file is read again below, as it would shut out that
        // reading too.
        CloseHandle(held);
        // A failed save leaves no trace: the 45 is taken back out of memory, the file keeps its
        // bytes, and no second file is left in the folder.
        CHECK(Scores(list) == std::vector<std::int32_t>{50, 40});
        CHECK(ReadAllBytes(path) == before);
        CHECK(ListFolder(folder.Path()) == std::vector<std::wstring>{L"Test.hof"});
    }
    SUBCASE("The folder is gone")
    {
        HallOfFame list;
        // Loading from a missing folder just gives an empty list. The 45 would have been number 1
        // there, yet it is refused because it cannot be saved.
        list.Load((folder.Path() + L"missing\\").c_str(), L"Test");
        CHECK(list.Insert(Entry(L"new", 45), false) == 0);
        CHECK(list.Entries().empty());
    }
}

TEST_CASE("Painting the list: cyan headings, white numbered lines, signed scores of five digits")
{
    const int width = 640;
    const int height = 400;
    TempFolder folder;
    // The three scores cover the forms of the number: 12345678 is longer than five digits and must
    // not be cut, 42 is filled up to 00042, and -120 has its sign apart from 00120.
    WriteHof(folder / L"Test.hof", HofText({Entry(L"Ann", 12345678, L"12/07/2010"), Entry(L"Bob", 42, L"01/02/2011"),
                                            Entry(L"Cy", -120, L"03/04/2012")}));
    HallOfFame list;
    list.Load(folder.Path().c_str(), L"Test");
    REQUIRE(list.Entries().size() == 3);

    Canvas painted(width, height);
    const std::vector<std::uint32_t> blank = painted.Pixels();
    list.FillList(painted.dc, L"NAME", L"SCORE", L"DATE");
    // The context's own settings come back.
    CHECK(GetBkMode(painted.dc) == OPAQUE);
    CHECK(GetTextColor(painted.dc) == RGB(1, 2, 3));

    // What it must look like, drawn piece by piece.
    Canvas expected(width, height);
    TEXTMETRICW tm{};
    GetTextMetricsW(expected.dc, &tm);
    // The layout is a grid of the font's own measures: rows of this height and columns of the
    // average character width below. The headings stand at row 1 and entry n at row n + 1, with
    // the number at column 1, the name at 5, the score at 23 and the date at 31.
    const int line = tm.tmHeight + tm.tmExternalLeading;
    const int c = tm.tmAveCharWidth;
    // The canvas starts with an opaque blue background. Drawn this way, the expected picture has
    // no blue boxes behind its letters, so the list must not leave any either.
    SetBkMode(expected.dc, TRANSPARENT);
    auto put = [&](int x, int y, const wchar_t* text) { TextOutW(expected.dc, x, y, text, lstrlenW(text)); };
    SetTextColor(expected.dc, RGB(0, 255, 255));
    put(5 * c, line, L"NAME");
    put(23 * c, line, L"SCORE");
    put(31 * c, line, L"DATE");
    SetTextColor(expected.dc, RGB(255, 255, 255));
    put(c, 2 * line, L" 1)");
    put(5 * c, 2 * line, L"Ann");
    put(23 * c, 2 * line, L"12345678");
    put(31 * c, 2 * line, L"12/07/2010");
    put(c, 3 * line, L" 2)");
    put(5 * c, 3 * line, L"Bob");
    put(23 * c, 3 * line, L"00042");
    put(31 * c, 3 * line, L"01/02/2011");
    put(c, 4 * line, L" 3)");
    put(5 * c, 4 * line, L"Cy");
    // The sign has column 22 to itself, so the digits of negative and positive scores begin at the
    // same column.
    put(22 * c, 4 * line, L"-");
    put(23 * c, 4 * line, L"00120");
    put(31 * c, 4 * line, L"03/04/2012");

    const std::vector<std::uint32_t> got = painted.Pixels();
    // Without this check, a machine on which no text gets drawn would give two equal blank
    // pictures and pass.
    CHECK(got != blank);
    CHECK(got == expected.Pixels());

    SUBCASE("An empty list paints nothing, not even the headings")
    {
        Canvas empty(width, height);
        const std::vector<std::uint32_t> before = empty.Pixels();
        HallOfFame none;
        // This list was never loaded, so it has neither entries nor a file name.
        none.FillList(empty.dc, L"NAME", L"SCORE", L"DATE");
        CHECK(empty.Pixels() == before);
    }
}

TEST_CASE("A long name ends before the score's column instead of running into it")
{
    TempFolder folder;
    // Sixty-four of the widest letter, the longest name a list keeps, so it cannot fit between
    // column 5 and the score at column 23.
    WriteHof(folder / L"Test.hof", HofText({Entry(std::wstring(64, L'W'), 5), Entry(L"Bob", 4)}));
    HallOfFame list;
    list.Load(folder.Path().c_str(), L"Test");
    REQUIRE(list.Entries().size() == 2);
    Canvas painted(640, 400);
    list.FillList(painted.dc, L"NAME", L"SCORE", L"DATE");
    TEXTMETRICW tm{};
    GetTextMetricsW(painted.dc, &tm);
    const int line = tm.tmHeight + tm.tmExternalLeading;
    const int c = tm.tmAveCharWidth;
    CHECK(painted.AnyWhite(5 * c, 21 * c, 2 * line, 3 * line));
    // With a character width of 6 this looks at the columns 129 to 137. Column 22 is where a minus
    // sign would go, and it must be empty here because the score, 5, is positive.
    CHECK_FALSE(painted.AnyWhite(22 * c - c / 2, 23 * c, 2 * line, 3 * line)); // up to the score's digits
    CHECK(painted.AnyWhite(23 * c, 31 * c, 2 * line, 3 * line));
}

namespace {

// The counter starts at no fixed moment, so only the difference of two calls means anything.
double Seconds()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Loads "Test.hof" of the folder and paints it; the seconds both took.
double LoadAndPaint(const TempFolder& folder, HallOfFame& list)
{
    // The canvas is made before the clock starts and destroyed after the result is worked out, so
    // neither is part of the time.
    Canvas canvas(640, 400);
    const double start = Seconds();
    list.Clear();
    list.Load(folder.Path().c_str(), L"Test");
    list.FillList(canvas.dc, L"NAME", L"SCORE", L"DATE");
    return Seconds() - start;
}

// What every list must be once read, whatever the file held.
void CheckShape(const HallOfFame& list)
{
    CHECK(list.Entries().size() <= HallOfFame::kMaxEntries);
    bool falling = true;
    bool rising = true;
    for (std::size_t i = 0; i < list.Entries().size(); ++i) {
        const HofEntry& entry = list.Entries()[i];
        CHECK(entry.name.size() <= 64);
        CHECK(entry.date.size() <= 32);
        if (i > 0) {
            falling = falling && entry.score <= list.Entries()[i - 1].score;
            rising = rising && entry.score >= list.Entries()[i - 1].score;
        }
    }
    // The inner brackets are needed: doctest takes the expression apart and does not accept a bare
    // "||".
    CHECK((falling || rising));
}

} // namespace

TEST_CASE("A damaged list of any size loads and paints in well under a second")
{
    TempFolder folder;
    const std::wstring path = folder / L"Test.hof";
    // A few right-to-left letters among digits: Wine takes seconds to lay
    // out one such line of 170 000 units (12 s here, 38 s seen).
    std::wstring rtl(170000, L'1');
    // Puts in six letters, at 7, 30007 and so on up to 150007.
    for (std::size_t i = 7; i < rtl.size(); i += 30000)
        rtl[i] = L'\x05D0';
    std::wstring many = L"<HOFLIST>\r\n";
    // The scores run from 0 to 996 and start again, so the text holds many equal scores and mostly
    // rises. The loop stops at the first entry that brings it to 500 000 units.
    for (int i = 0; many.size() < 500000; ++i)
        many += L"<HOF><NAME>n</NAME><DATE>d</DATE><SCORE>" + std::to_wstring(i % 997) + L"</SCORE></HOF>\r\n";
    struct Case {
        const char* what;
        std::wstring text;
        std::size_t entries;
    };
    const Case cases[] = {
        {"a date of 170 000 units with right-to-left letters", HofText({Entry(L"a", 5, rtl), Entry(L"b", 4)}), 2},
        {"a name of 500 000 units", HofText({Entry(std::wstring(500000, L'x'), 5)}), 1},
        {"a score of 500 000 digits", [] {
             // The 7 is the length of "<SCORE>", so the digits go in between the tag and the 5
             // already there.
             std::wstring text = HofText({Entry(L"a", 5)});
             return text.insert(text.find(L"<SCORE>") + 7, std::wstring(500000, L'7'));
         }(), 1},
        {"as many entries as the largest file holds", many + L"</HOFLIST>\r\n", 15},
        {"a file larger than that", many + std::wstring(30000, L' ') + L"</HOFLIST>\r\n", 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        WriteHof(path, c.text);
        HallOfFame list;
        const double seconds = LoadAndPaint(folder, list);
        CHECK(seconds < 1.0);
        CHECK(list.Entries().size() == c.entries);
        CheckShape(list);
    }
}

TEST_CASE("Mutated lists: every one loads and paints fast, bounded and best first, and takes a new score")
{
    // The program's own list of fifteen, then one to three changes to its
    // text (TextMutation), enciphered again.
    TempFolder folder;
    const std::wstring path = folder / L"Test.hof";
    {
        HallOfFame own;
        own.Load(folder.Path().c_str(), L"Test");
        // The scores go from -100 up to 418 in steps of 37, so each new one goes on top. The first
        // three are negative and still enter, as the list is not yet full.
        for (int i = 0; i < 15; ++i)
            REQUIRE(own.Insert(Entry(L"Player " + std::to_wstring(i), i * 37 - 100, L"12/0" + std::to_wstring(i % 10) + L"/2010"),
                               false) > 0);
    }
    std::wstring good = Decipher(path, VantrelKeys::HallOfFame());
    // If the text were nothing but zeros, the search would give npos, and adding 1 makes that a
    // length of 0.
    good.resize(good.find_last_not_of(L'\0') + 1); // the padding
    TextMutation mutation(2109);
    double slowest = 0;
    for (int round = 0; round < 1200; ++round) {
        const std::wstring text = mutation.Apply(good);
        WriteHof(path, text);
        HallOfFame list;
        const double seconds = LoadAndPaint(folder, list);
        slowest = std::max(slowest, seconds);
        CAPTURE(round);
        CheckShape(list);
        if (round % 10 == 0) {
            // The game's order from here on: highest first.
            list.Insert(Entry(L"new", 55), false);
            // CheckShape would also accept a rising list. After an insertion with the highest
            // winning, only a falling one will do, with equal neighbours allowed.
            CHECK(std::is_sorted(list.Entries().begin(), list.Entries().end(),
                                 [](const HofEntry& a, const HofEntry& b) { return a.score > b.score; }));
        }
    }
    MESSAGE("slowest load and paint: " << slowest << " s");
    CHECK(slowest < 1.0);
}

TEST_CASE("The end of a game: the seats from the one after the user's, the winner, and one of four texts")
{
    // The scores are by seat number, while the seats enter the list from the one after the user's
    // round to the user. Since the user's entry is made last, the number he is told cannot be
    // moved by a later one.
    struct Case {
        const char* what;
        unsigned position;
        bool lowestWins;
        bool trackComputers;
        std::vector<std::int32_t> scores;
        std::vector<std::int32_t> listed; // the list before the game ended
        std::wstring text;
        std::vector<std::wstring> names; // the list afterwards
    };
    const std::vector<std::int32_t> strong{100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 87, 86};
    const std::vector<std::wstring> strongNames{L"e0", L"e1", L"e2",  L"e3",  L"e4",  L"e5",  L"e6", L"e7",
                                                L"e8", L"e9", L"e10", L"e11", L"e12", L"e13", L"e14"};
    // In the tie the user sits at seat 1, so the seats enter as 2, 3, 0, 1. An equal score goes
    // above the older ones, which turns the list into 1, 0, 3, 2, while the win stays with seat 2,
    // the first one looked at. The winner is sought among all seats even if only the user's score
    // is kept.
    const Case cases[] = {
        {"the user wins and makes the list", 0, false, true, {30, 10, 20, 5}, {},
         L"Congratulations Seat 0! You won the game, and your score is number 1 on the list of high scores!",
         {L"Seat 0", L"Seat 2", L"Seat 1", L"Seat 3"}},
        {"another seat wins, the user makes the list", 0, false, true, {10, 30, 20, 5}, {},
         L"Too bad, Seat 1 won the game, but your score was high enough to make number 3 on the list of high scores!",
         {L"Seat 1", L"Seat 2", L"Seat 0", L"Seat 3"}},
        {"the user wins below a full list", 0, false, true, {50, 10, 20, 5}, strong,
         L"Congratulations Seat 0! You won the game, but you did not make the high score list.  Try again.",
         strongNames},
        {"another seat wins, the user below a full list", 0, false, true, {10, 30, 40, 5}, strong,
         L"Too bad, Seat 2 won the game. Try again.", strongNames},
        {"all tie: the seat after the user's wins; the user's entry, made last, goes on top", 1, false, true,
         {10, 10, 10, 10}, {},
         L"Too bad, Seat 2 won the game, but your score was high enough to make number 1 on the list of high scores!",
         {L"Seat 1", L"Seat 0", L"Seat 3", L"Seat 2"}},
        {"computers' scores not kept: only the user's, the winner among all", 0, false, false, {10, 40, 20, 30}, {},
         L"Too bad, Seat 1 won the game, but your score was high enough to make number 1 on the list of high scores!",
         {L"Seat 0"}},
        {"highest wins: no score of 0 or below enters", 0, false, true, {0, 5, -3, 0}, {},
         L"Too bad, Seat 1 won the game. Try again.", {L"Seat 1"}},
        {"lowest wins: a score of 0 enters and wins", 0, true, true, {0, 5, 3, 7}, {},
         L"Congratulations Seat 0! You won the game, and your score is number 1 on the list of high scores!",
         {L"Seat 0", L"Seat 2", L"Seat 1", L"Seat 3"}},
        {"lowest wins: a seat below the user's wins", 2, true, true, {8, 5, 6, 7}, {},
         L"Too bad, Seat 1 won the game, but your score was high enough to make number 2 on the list of high scores!",
         {L"Seat 1", L"Seat 2", L"Seat 3", L"Seat 0"}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        TempFolder folder;
        HighCardTable t(4, 3, 1);
        t->SetHallOfFameDirectory(folder.Path().c_str());
        t->SetTrackComputerScores(c.trackComputers);
        t->lowestWins = c.lowestWins;
        t->SetPosition(c.position);
        for (unsigned seat = 0; seat < 4; ++seat) {
            t->SetPlayer(seat, (L"Seat " + std::to_wstring(seat)).c_str(), seat != c.position);
            t->Seat(seat).score = c.scores[seat];
        }
        // The list is looked for under the game's display name, so a file prepared under another
        // name would not be found and the full-list cases would start empty.
        const std::wstring file = folder / (std::wstring(t->App().GetDisplayName()) + L".hof");
        if (!c.listed.empty()) {
            std::vector<HofEntry> entries;
            for (std::size_t i = 0; i < c.listed.size(); ++i)
                entries.push_back(Entry(L"e" + std::to_wstring(i), c.listed[i]));
            WriteHof(file, HofText(entries));
        }
        t->STATUS = kStateGameOver;
        AutoAnswer answers;
        answers.TopUp();
        // The date is taken before and after the call, so a run that passes midnight still finds
        // its entry's date in one of the two.
        const std::wstring before = Today();
        t->CheckHighScores();
        const std::wstring after = Today();

        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == c.text);
        CHECK(answers.AskedDialogs()[0].caption == t->App().GetDisplayName());
        CHECK(t->STATUS == kStateFinished);
        CHECK_FALSE(t->IsBusy());

        HallOfFame list;
        list.Load(folder.Path().c_str(), t->App().GetDisplayName().c_str());
        CHECK(Names(list) == c.names);
        for (const HofEntry& entry : list.Entries()) {
            // Only the seats' entries are checked. Those named e0 to e14 come from the prepared
            // file and have its default date.
            if (entry.name.rfind(L"Seat ", 0) == 0) {
                CHECK((entry.date == before || entry.date == after)); // "12/07/2010", names loaded
                // The sixth character is the seat's digit: "Seat 2" gives 2, and the entry must
                // carry that seat's score.
                CHECK(entry.score == c.scores[static_cast<unsigned>(entry.name[5] - L'0')]);
            }
        }
    }
}

TEST_CASE("A hall of fame that cannot be written, or has no folder: the user is not told he made the list")
{
    TempFolder folder;
    // The first folder does not exist and the second is not named at all. In both the list starts
    // empty, so the user's 30 would be number 1 if it could be saved.
    for (const std::wstring& where : {folder.Path() + L"missing\\", std::wstring()}) {
        CAPTURE(where);
        HighCardTable t(4, 3, 1);
        t->SetHallOfFameDirectory(where.c_str());
        const std::int32_t scores[] = {30, 10, 20, 5};
        for (unsigned seat = 0; seat < 4; ++seat)
            t->Seat(seat).score = scores[seat];
        AutoAnswer answers;
        answers.TopUp();
        t->CheckHighScores();
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text ==
              L"Congratulations Seat 0! You won the game, but you did not make the high score list.  Try again.");
        // A failed save does not hold up the end of the game: the user gets his one text and the
        // table is finished as usual.
        CHECK(t->STATUS == kStateFinished);
        // The missing folder must not be created on the way either.
        CHECK(ListFolder(folder.Path()).empty());
        // Not in the working folder either.
        CHECK(GetFileAttributesW((t->App().GetDisplayName() + L".hof").c_str()) == INVALID_FILE_ATTRIBUTES);
    }
}

TEST_CASE("A whole game ends in the hall of fame")
{
    TempFolder folder;
    HighCardTable t(3, 4, 2);
    t->SetHallOfFameDirectory(folder.Path().c_str());
    AutoAnswer answers;
    answers.SetChoice([](const std::wstring& caption, const std::wstring& text, HWND dialog) {
        // No to a new game lets the table come to rest in its idle state, which the run below
        // waits for. The other questions get the usual answers.
        return text == L"Would you like to play a new game?" ? IDNO : AutoAnswer::DefaultChoice(caption, text, dialog);
    });
    GameDriver driver(*t, HighCard::PileList(), &answers);
    t->StartOnlineGame(31, true);
    // The 20000 bounds the run, so a game that never ends fails here with the driver's report
    // instead of hanging.
    CHECK_MESSAGE(driver.RunUntil([&](CardGame&) { return t->gamesEnded == 1 && t->STATUS == kStateIdle; }, 20000),
                  driver.Report());
    const auto texts = answers.Texts();
    REQUIRE(texts.size() == 2);
    CHECK(texts[1] == L"Would you like to play a new game?");
    // Which seat wins is left open. The first text only has to be one of the two kinds, and it
    // must come before the question about a new game.
    CHECK((texts[0].rfind(L"Congratulations Seat 0!", 0) == 0 || texts[0].rfind(L"Too bad, Seat ", 0) == 0));
    HallOfFame list;
    list.Load(folder.Path().c_str(), t->App().GetDisplayName().c_str());
    // Scores of 0 or below do not enter when the highest wins, so the list must be as long as the
    // number of seats above 0. With three seats and no earlier file, the cap of fifteen plays no
    // part.
    std::size_t positive = 0;
    for (unsigned seat = 0; seat < 3; ++seat)
        positive += t->Seat(seat).score > 0 ? 1 : 0;
    CHECK(list.Entries().size() == positive);
}
