#include <doctest/doctest.h>

#include "lib/LwHelpers.h"
#include "lib/LwRandom.h"
#include "lib/LwXml.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using TestSupport::TempFolder;

namespace {

// Reads the first value element `name` of a document text.
std::wstring ReadValue(const std::wstring& document, const wchar_t* name, bool* found = nullptr)
{
    LwXml xml;
    xml.LoadText(document.data(), document.size());
    if (found)
        *found = false;
    while (wchar_t* element = xml.NextElement()) {
        if (StrEqualsIgnoreCase(element, name)) {
            wchar_t* raw = xml.ReadText(name);
            if (!raw)
                return L"<null>";
            if (found)
                *found = true;
            std::wstring value;
            LwXml::Unescape(value, raw);
            return value;
        }
    }
    return L"<absent>";
}

} // namespace

TEST_CASE("The writer's text form is byte-exact")
{
    LwXml xml;
    xml.BeginElement(L"HOFLIST");
    xml.BeginElement(L"HOF");
    xml.WriteText(L"NAME", L"Card Shark");
    xml.WriteText(L"DATE", L"12/07/2010");
    xml.WriteInt(L"SCORE", 95);
    xml.EndElement();
    xml.WriteInt(L"ZERO", 0);
    xml.WriteInt(L"NEG", -12);
    xml.WriteUInt(L"BIG", 4294967295u);
    xml.WriteByte(L"B", 7);
    xml.WriteBool(L"ON", true);
    xml.WriteBool(L"OFF", false);
    xml.WriteText(L"ESC", L"A<B & C>");
    xml.WriteText(L"NONE", nullptr);
    xml.WriteIntList(L"L", {-1, 0, 7});
    xml.WriteIntList(L"E", {});
    xml.WriteByteList(L"T", {12, 8, 255});
    xml.EndElement();
    xml.EndElement(); // nothing open: writes nothing

    const std::wstring expected =
        L"<HOFLIST>\r\n<HOF>\r\n<NAME>Card Shark</NAME>\r\n<DATE>12/07/2010</DATE>\r\n<SCORE>95</SCORE>\r\n"
        L"</HOF>\r\n<ZERO/>\r\n<NEG>-12</NEG>\r\n<BIG>4294967295</BIG>\r\n<B>7</B>\r\n<ON>1</ON>\r\n<OFF/>\r\n"
        L"<ESC>A&lt;B &amp; C&gt;</ESC>\r\n<NONE/>\r\n<L>-1,0,7</L>\r\n<E/>\r\n<T>12,8,255</T>\r\n</HOFLIST>\r\n";
    CHECK(xml.GetOutputText() == expected);

    TempFolder folder;
    const std::wstring path = folder / L"golden.xml";
    REQUIRE(xml.SaveFile(path.c_str()));
    const std::vector<std::uint8_t> bytes = TestSupport::ReadAllBytes(path);
    CHECK(bytes == TestSupport::Utf16Bytes(expected)); // no byte-order mark, no terminator
    REQUIRE(bytes.size() >= 4);
    CHECK(bytes[0] == '<');
    CHECK(bytes[bytes.size() - 4] == 0x0D);
    CHECK(bytes[bytes.size() - 3] == 0x00);
    CHECK(bytes[bytes.size() - 2] == 0x0A);
    CHECK(bytes[bytes.size() - 1] == 0x00);
    CHECK(TestSupport::ListFolder(folder.Path()).size() == 1); // no temporary file left behind
}

TEST_CASE("Values read back through the conversions")
{
    CHECK(ReadValue(L"<NAME>A&lt;B &amp; C&gt;</NAME>\r\n", L"NAME") == L"A<B & C>");
    CHECK(ReadValue(L"<NAME>x</name>", L"NAME") == L"x");       // closing tag in other case
    CHECK(ReadValue(L"<NAME>x</NAMES>", L"NAME") == L"<null>"); // another closing name
    CHECK(ReadValue(L"<A></A>", L"A") == L"<null>");
    CHECK(ReadValue(L"<A/>", L"A") == L"");
    CHECK(ReadValue(L"<A />", L"A") == L"");
    CHECK(ReadValue(L"\xFEFF<A>5</A>", L"A") == L"5"); // byte-order mark before the first tag
    CHECK(ReadValue(L"<A>1/2</A>", L"A") == L"1/2");
    CHECK(ReadValue(L"<A x=\"1\">v</A>", L"A") == L"v"); // attributes are passed over
    CHECK(ReadValue(L"<A>v<//A>", L"A") == L"<null>");
    CHECK(ReadValue(L"<A>v</A", L"A") == L"<null>");     // the last tag lacks ">"
    CHECK(ReadValue(L"<A>v>w</A>", L"A") == L"<null>");

    wchar_t zero[] = L"";
    CHECK(LwXml::ReadIntClamped(zero, 100, 0) == 0);
    CHECK(LwXml::ReadIntClamped(zero, 100, 3) == 3);
    wchar_t big[] = L"500";
    CHECK(LwXml::ReadIntClamped(big, 100, 0) == 100);
    wchar_t neg[] = L"-5";
    CHECK(LwXml::ReadUIntClamped(neg, 1000, 0) == 1000u); // negative reads as a large unsigned value
    CHECK(LwXml::ReadIntClamped(neg, 2147483647, -2147483647) == -5);
    CHECK(LwXml::ReadBool(L"1"));
    CHECK_FALSE(LwXml::ReadBool(L"2"));
    CHECK_FALSE(LwXml::ReadBool(L""));

    std::vector<std::int32_t> ints;
    wchar_t list1[] = L"1,,2";
    LwXml::ReadIntList(list1, ints);
    CHECK(ints == std::vector<std::int32_t>{1, 2});
    wchar_t list2[] = L"-2147483648,2147483647";
    LwXml::ReadIntList(list2, ints);
    CHECK(ints == std::vector<std::int32_t>{-2147483647, 2147483647});
    std::vector<std::uint8_t> bytes;
    wchar_t list3[] = L"300,5";
    LwXml::ReadByteList(list3, 255, bytes);
    CHECK(bytes == std::vector<std::uint8_t>{44, 5});
    wchar_t list4[] = L"12,255,3";
    LwXml::ReadByteList(list4, 20, bytes);
    CHECK(bytes == std::vector<std::uint8_t>{12, 20, 3});
}

TEST_CASE("Unescape knows only the three entities")
{
    struct Case {
        const wchar_t* raw;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"&AMP;", L"&"}, {L"&quot;x", L"x"}, {L"&#38;", L""}, {L"a & b", L"a "}, {L"1;2", L"1;2"},
        {L"&lt&gt;", L">"}, // an entity already open is dropped when another starts
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        LwXml::Unescape(out, c.raw);
        CHECK(out == c.text);
    }
}

namespace {

// A document as its reader sees it: opening and closing containers, values.
struct Event {
    wchar_t kind; // 'B' begin, 'E' end, 'V' value
    std::wstring name;
    std::wstring value;
    bool operator==(const Event& o) const { return kind == o.kind && name == o.name && value == o.value; }
};

std::wstring RandomText(LwRandom& random)
{
    static const wchar_t pool[] = L"ab <>&;/\"'=\r\n\t\x00e9\x20ac\x4e2d!-0123";
    std::wstring text;
    const std::uint32_t length = random.Next(12);
    for (std::uint32_t i = 0; i < length; ++i)
        text.push_back(pool[random.Next(sizeof pool / sizeof pool[0] - 1)]);
    return text;
}

// With `ends`, the length of the text after each event is noted too.
void Generate(LwRandom& random, LwXml& xml, std::vector<Event>& events, int depth,
              std::vector<std::size_t>* ends = nullptr)
{
    auto note = [&] {
        if (ends)
            ends->push_back(xml.GetOutputText().size());
    };
    const std::uint32_t children = random.Next(5);
    for (std::uint32_t i = 0; i < children; ++i) {
        const std::uint32_t kind = depth < 3 ? random.Next(5) : 1 + random.Next(4);
        if (kind == 0) {
            std::wstring name = L"C" + std::to_wstring(random.Next(4));
            xml.BeginElement(name.c_str());
            events.push_back({'B', name, L""});
            note();
            Generate(random, xml, events, depth + 1, ends);
            xml.EndElement();
            events.push_back({'E', name, L""});
            note();
            continue;
        }
        std::wstring name = L"V" + std::to_wstring(random.Next(4));
        std::wstring value;
        if (kind == 1) {
            value = RandomText(random);
            xml.WriteText(name.c_str(), value.c_str());
        } else if (kind == 2) {
            const std::int32_t n = static_cast<std::int32_t>(random.Next(0));
            xml.WriteInt(name.c_str(), n);
            value = n ? std::to_wstring(n) : L"";
        } else if (kind == 3) {
            std::vector<std::uint8_t> list(random.Next(4));
            for (auto& b : list)
                b = static_cast<std::uint8_t>(random.Next(256));
            xml.WriteByteList(name.c_str(), list);
            for (std::size_t k = 0; k < list.size(); ++k)
                value += (k ? L"," : L"") + std::to_wstring(list[k]);
        } else {
            const bool b = random.Next(2) == 1;
            xml.WriteBool(name.c_str(), b);
            value = b ? L"1" : L"";
        }
        events.push_back({'V', name, value});
        note();
    }
}

// Reads any document the way the program's readers do; bounded in steps.
std::vector<Event> ReadBack(LwXml& xml)
{
    std::vector<Event> events;
    for (int steps = 0; steps < 100000; ++steps) {
        wchar_t* name = xml.NextElement();
        if (!name)
            break;
        if (name[0] == L'C') {
            events.push_back({xml.IsEndTag() ? L'E' : L'B', name, L""});
        } else {
            std::wstring n = name;
            wchar_t* raw = xml.ReadText(n.c_str());
            if (!raw)
                continue;
            std::wstring value;
            LwXml::Unescape(value, raw);
            events.push_back({'V', n, value});
        }
    }
    return events;
}

} // namespace

TEST_CASE("Every generated document reads back exactly")
{
    LwRandom random;
    random.Seed(20261218);
    for (int round = 0; round < 300; ++round) {
        LwXml writer;
        std::vector<Event> written;
        writer.BeginElement(L"CROOT");
        written.push_back({'B', L"CROOT", L""});
        Generate(random, writer, written, 0);
        writer.EndElement();
        written.push_back({'E', L"CROOT", L""});

        LwXml reader;
        reader.LoadText(writer.GetOutputText().data(), writer.GetOutputText().size());
        const std::vector<Event> read = ReadBack(reader);
        CAPTURE(round);
        REQUIRE(read.size() == written.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            CAPTURE(i);
            CHECK(read[i] == written[i]);
        }
    }
}

TEST_CASE("Damaged text never crashes or hangs the reader")
{
    LwXml writer;
    writer.BeginElement(L"CARDGAME");
    writer.WriteText(L"NAME", L"Tom & <Jerry>");
    writer.WriteIntList(L"SCORES", {10, -20, 30});
    // Containers' names start with C, as ReadBack expects.
    writer.BeginElement(L"CHAND");
    writer.WriteInt(L"ID", 42);
    writer.EndElement();
    writer.EndElement();
    const std::wstring good = writer.GetOutputText();
    LwXml whole;
    whole.LoadText(good.data(), good.size());
    const std::vector<Event> all = ReadBack(whole);
    REQUIRE(all.size() == 7);

    // A text cut anywhere gives what stands before the cut, in order, and
    // nothing the reader did not find there: never a unit past the end it
    // was given, and the caller's text as it was.
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        CAPTURE(cut);
        std::wstring given = good;
        LwXml reader;
        reader.LoadText(given.data(), cut);
        const std::vector<Event> events = ReadBack(reader);
        // The same as from a text that really ends at the cut.
        std::wstring part = good.substr(0, cut);
        LwXml alone;
        alone.LoadText(part.data(), part.size());
        CHECK(ReadBack(alone) == events);
        REQUIRE(events.size() <= all.size());
        CHECK(std::equal(events.begin(), events.end(), all.begin()));
        if (cut == good.size())
            CHECK(events.size() == all.size());
        CHECK(given == good);
    }

    LwRandom random;
    random.Seed(7);
    static const wchar_t alphabet[] = L"<>/ A\r\n&;x1";
    for (int round = 0; round < 500; ++round) {
        std::wstring junk(random.Next(200), L' ');
        for (auto& c : junk)
            c = random.Next(3) ? alphabet[random.Next(11)] : static_cast<wchar_t>(random.Next(65536));
        const std::wstring before = junk;
        LwXml reader;
        reader.LoadText(junk.data(), junk.size());
        // Calling ReadText on whatever comes (containers included) must be
        // safe too; every name and value it gives is a piece of the text.
        int steps = 0;
        for (; steps < 1000; ++steps) {
            wchar_t* name = reader.NextElement();
            if (!name)
                break;
            CHECK(before.find(name) != std::wstring::npos);
            if (random.Next(2)) {
                const std::wstring asked = name;
                if (wchar_t* raw = reader.ReadText(asked.c_str())) {
                    CHECK(before.find(raw) != std::wstring::npos);
                    std::vector<std::int32_t> ints;
                    LwXml::ReadIntList(raw, ints);
                }
            }
        }
        CHECK(steps < 1000); // the reader comes to the end
        CHECK(junk == before);
    }
}

TEST_CASE("Files: load, odd bytes, missing files")
{
    TempFolder folder;
    const std::wstring path = folder / L"a.xml";
    std::vector<std::uint8_t> bytes = TestSupport::Utf16Bytes(L"<A>12</A>\r\n");
    bytes.push_back('x'); // a trailing odd byte is not taken
    REQUIRE(TestSupport::WriteAllBytes(path, bytes));
    LwXml xml;
    REQUIRE(xml.LoadFile(path.c_str()));
    REQUIRE(xml.NextElement() != nullptr);
    wchar_t* raw = xml.ReadText(L"A");
    REQUIRE(raw != nullptr);
    CHECK(LwXml::ReadIntClamped(raw, 100, 0) == 12);
    CHECK(xml.NextElement() == nullptr);

    LwXml missing;
    CHECK_FALSE(missing.LoadFile((folder / L"none.xml").c_str()));
    CHECK(missing.NextElement() == nullptr);

    const std::wstring empty = folder / L"empty.xml";
    REQUIRE(TestSupport::WriteAllBytes(empty, std::vector<std::uint8_t>{}));
    LwXml nothing;
    CHECK(nothing.LoadFile(empty.c_str()));
    CHECK(nothing.NextElement() == nullptr);
}

TEST_CASE("A failed save keeps the old file")
{
    TempFolder folder;
    const std::wstring path = folder / L"keep.xml";
    LwXml first;
    first.WriteInt(L"V", 1);
    REQUIRE(first.SaveFile(path.c_str()));

    // A folder where the temporary file would go makes the save fail.
    REQUIRE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    LwXml second;
    second.WriteInt(L"V", 2);
    CHECK_FALSE(second.SaveFile(path.c_str()));
    LwXml kept;
    REQUIRE(kept.LoadFile(path.c_str()));
    REQUIRE(kept.NextElement() != nullptr);
    wchar_t* raw = kept.ReadText(L"V");
    REQUIRE(raw != nullptr);
    CHECK(std::wstring(raw) == L"1");
}

TEST_CASE("A tag cut by a \"<\" ends the reading there: the next element is never read into it")
{
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<Event> read;
    };
    const Event b{'B', L"C1", L""};
    const Event v1{'V', L"V1", L"1"};
    const Case cases[] = {
        // Before, the start tag took the next start tag as its attributes and
        // V2's value was lost while V3 still came.
        {"a start tag without \">\"", L"<C1>\r\n<V1>1</V1>\r\n<C2\r\n<V2>2</V2>\r\n<V3>3</V3>\r\n</C1>\r\n", {b, v1}},
        // ... or an end tag took the container's end with it.
        {"an end tag without \">\"", L"<C1>\r\n<C2>\r\n</C2\r\n</C1>\r\n<V3>3</V3>\r\n", {b, {'B', L"C2", L""}}},
        {"a lone \"<\" between elements", L"<C1>\r\n<V1>1</V1>\r\n<\r\n<V2>2</V2>\r\n</C1>\r\n", {b, v1}},
        {"a value's end tag without \">\"", L"<C1>\r\n<V1>1</V1\r\n<V2>2</V2>\r\n</C1>\r\n", {b}},
        {"another tag where the value's end tag must be", L"<C1>\r\n<V1>1<V2>2</V2>\r\n<V3>3</V3>\r\n", {b}},
        {"a tag without a name", L"<C1>\r\n<V1>1</V1>\r\n<>\r\n<V2>2</V2>\r\n", {b, v1}},
        {"the text ends inside a tag", L"<C1>\r\n<V1>1</V1>\r\n<V2", {b, v1}},
        {"the text ends inside a value", L"<C1>\r\n<V1>1</V1>\r\n<V2>2", {b, v1}},
        // Not damage: the value is passed over and the reading goes on.
        {"a \">\" inside a value", L"<C1>\r\n<V1>a>b</V1>\r\n<V2>2</V2>\r\n", {b, {'V', L"V2", L"2"}}},
        {"another end tag's name", L"<C1>\r\n<V1>a</V9>\r\n<V2>2</V2>\r\n", {b, {'V', L"V2", L"2"}}},
        // ... which is left for its own element: here the container's.
        {"the container's end tag after a value", L"<C1>\r\n<V1>a</C1>\r\n<V2>2</V2>\r\n",
         {b, {'E', L"C1", L""}, {'V', L"V2", L"2"}}},
        {"a blank before the end tag's \"/\"", L"<C1>\r\n<V1>a< /V1>\r\n", {b, {'V', L"V1", L"a"}}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        LwXml reader;
        reader.LoadText(c.text.data(), c.text.size());
        CHECK(ReadBack(reader) == c.read);
        // Once damaged, the document stays at its end.
        CHECK(reader.NextElement() == nullptr);
        CHECK(reader.ReadText(L"V2") == nullptr);
    }
}

TEST_CASE("Unescape with a limit stops at that many units, never inside a surrogate pair")
{
    struct Case {
        const wchar_t* raw;
        std::size_t limit;
        std::wstring text;
    };
    const Case cases[] = {
        {L"abcdef", 3, L"abc"},
        {L"ab", 3, L"ab"},
        {L"a&amp;&lt;b", 3, L"a&<"},       // an entity counts as the one unit it gives
        {L"ab\xD83C\xDCA1", 3, L"ab"},     // the pair does not fit: neither half is kept
        {L"ab\xD83C\xDCA1z", 4, L"ab\xD83C\xDCA1"},
        {L"abc", 0, L"abc"},               // 0: no limit
        {L"&aaaaaaaaaaaaaaaaaaaa;x", 5, L"x"}, // a long unknown entity still vanishes whole
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        LwXml::Unescape(out, c.raw, c.limit);
        CHECK(out == c.text);
    }
}

TEST_CASE("A file larger than the program's own is refused before it is read")
{
    TempFolder folder;
    const std::wstring path = folder / L"big.xml";
    // 1 MiB: the largest file taken.
    std::wstring text = L"<A>1</A>";
    text.resize(512 * 1024, L' ');
    REQUIRE(TestSupport::WriteAllBytes(path, TestSupport::Utf16Bytes(text)));
    LwXml fits;
    REQUIRE(fits.LoadFile(path.c_str()));
    REQUIRE(fits.NextElement() != nullptr);

    text.push_back(L' ');
    REQUIRE(TestSupport::WriteAllBytes(path, TestSupport::Utf16Bytes(text)));
    LwXml tooLarge;
    CHECK_FALSE(tooLarge.LoadFile(path.c_str()));
    CHECK(tooLarge.NextElement() == nullptr);
}

namespace {

// A written event and the units of the text that hold it.
struct Placed {
    Event event;
    std::size_t begin;
    std::size_t end;
};

std::vector<Placed> PlaceEvents(const std::vector<Event>& events, const std::vector<std::size_t>& ends)
{
    std::vector<Placed> placed;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        placed.push_back({events[i], begin, ends[i]});
        begin = ends[i];
    }
    return placed;
}

} // namespace

TEST_CASE("Mutated documents: every element away from the change reads as written, until the reading stops")
{
    // One change per document: a unit flipped, inserted, deleted or cut off
    // at. What lies away from it is read exactly, in order, up to the point
    // where a damaged tag ends the reading; the changed element itself may
    // give one or two events of any kind.
    LwRandom random;
    random.Seed(104);
    static const wchar_t inserts[] = L"<>/ &;\r\n\"=xV0";
    int stopped = 0;
    for (int round = 0; round < 400; ++round) {
        LwXml writer;
        std::vector<Event> written;
        std::vector<std::size_t> ends;
        writer.BeginElement(L"CROOT");
        written.push_back({'B', L"CROOT", L""});
        ends.push_back(writer.GetOutputText().size());
        Generate(random, writer, written, 0, &ends);
        writer.EndElement();
        written.push_back({'E', L"CROOT", L""});
        ends.push_back(writer.GetOutputText().size());
        const std::wstring good = writer.GetOutputText();
        const std::vector<Placed> placed = PlaceEvents(written, ends);
        REQUIRE(placed.back().end == good.size());

        for (int change = 0; change < 25; ++change) {
            std::wstring text = good;
            const std::size_t at = random.Next(static_cast<std::uint32_t>(text.size()));
            std::size_t touchedBegin = at;
            std::size_t touchedEnd = at + 1;
            switch (random.Next(4)) {
            case 0:
                text[at] = static_cast<wchar_t>(text[at] ^ (1u << random.Next(16)));
                break;
            case 1:
                text.insert(at, 1, random.Next(3) ? inserts[random.Next(sizeof inserts / sizeof inserts[0] - 1)]
                                                  : static_cast<wchar_t>(random.Next(65536)));
                touchedBegin = at ? at - 1 : 0; // the unit goes between two
                break;
            case 2:
                text.erase(at, 1);
                break;
            default:
                text.resize(at);
                touchedEnd = good.size();
                break;
            }
            std::vector<Event> away;
            for (const Placed& p : placed) {
                if (p.end <= touchedBegin || p.begin >= touchedEnd)
                    away.push_back(p.event);
            }

            LwXml reader;
            reader.LoadText(text.data(), text.size());
            const std::vector<Event> read = ReadBack(reader);
            std::size_t next = 0;
            int others = 0;
            for (const Event& event : read) {
                if (next < away.size() && event == away[next])
                    ++next;
                else
                    ++others;
            }
            CAPTURE(round);
            CAPTURE(change);
            CHECK(others <= 2);
            if (next < away.size())
                ++stopped;
        }
    }
    // The changes that damage a tag do end some readings early.
    CHECK(stopped > 0);
}
