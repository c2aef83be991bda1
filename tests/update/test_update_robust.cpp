// Damaged and hostile version files and module lists: no crash, no hang,
// and nothing that is not signed and allowed ever lands in the program's
// folder or runs.
// ctest: SERVER web --root update-web/robust
// ctest: RESOURCE_LOCK loopback-web
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
// ctest: TIMEOUT 200
#include "online/Updater.h"

#include "lib/LwApp.h"
#include "lib/LwRandom.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"
#include "update/UpdateTest.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace VantrelUpdate;
using namespace TestSupport;
using namespace UpdateTest;
using namespace XferTest;

namespace {

// Makes damaged text from a seeded generator, so a test replays the same run of edits each time
// and a failing round can be repeated. The generator is shared state: an extra draw anywhere
// changes every later round.
struct Mutator {
    explicit Mutator(std::uint32_t seed) { random.Seed(seed); }
    // Used for indexes and sizes, so the result has to stay below n. A zero n is raised to 1 so
    // that Next is not asked for a number from an empty range.
    std::size_t Pick(std::size_t n) { return random.Next(static_cast<std::uint32_t>(n ? n : 1)); }
    // Works on its own copy, so the caller's seed text stays intact between rounds. One to six
    // edits are stacked, each acting on what the previous one left.
    std::wstring Mutate(std::wstring text)
    {
        static const std::wstring pieces[] = {L"<", L">", L"/", L"&", L";", L"&lt;", L"&amp;", L"<Update>",
                                              L"</Update>", L"<Filename>", L"</Filename>", L"<Version>",
                                              L"</Version>", L"..\\", L":", L".", L" ", L"\u00E9", L"\0", L"9"};
        const std::size_t edits = 1 + Pick(6);
        for (std::size_t e = 0; e < edits; ++e) {
            // The position may equal the length, which insert and resize accept as the end.
            // Overwriting a character there would not be valid, hence the size checks below; for
            // an empty text the position is 0.
            const std::size_t at = Pick(text.size() + 1);
            switch (Pick(5)) {
            case 0: text.insert(at, pieces[Pick(std::size(pieces))]); break;
            case 1: if (at < text.size()) text.erase(at, 1 + Pick(12)); break;
            // Any 16-bit unit can appear, including NUL and half of a surrogate pair.
            case 2: if (at < text.size()) text[at] = static_cast<wchar_t>(random.Next(0x10000)); break;
            // A run of up to 2000 equal characters tests unclosed tags with '<' and overlong
            // numbers with '9'.
            case 3: text.insert(at, std::wstring(1 + Pick(2000), Pick(2) ? L'<' : L'9')); break;
            // Cuts the text off as a broken download would; position 0 leaves it empty.
            default: text.resize(at); break;
            }
        }
        return text;
    }
    LwLibrary::LwRandom random;
};

// Every name in the folder is the list, or an allowed module whose bytes are
// one of the signed test modules.
void CheckProgramFolder(const std::wstring& folder)
{
    // Either build is accepted under either module name, so this check does not tie a file to its
    // listed version. The folder needs its trailing separator, as names are appended directly.
    const std::vector<std::uint8_t> good[] = {ReadAllBytes(SignedFile(L"games-1.0.dll")),
                                              ReadAllBytes(SignedFile(L"games-1.1.dll"))};
    for (const std::wstring& name : ListFolder(folder)) {
        CAPTURE(name);
        if (name == L"dlls.ver")
            continue;
        CHECK(IsAllowedModuleName(name));
        const std::vector<std::uint8_t> bytes = ReadAllBytes(folder + name);
        CHECK((bytes == good[0] || bytes == good[1]));
    }
}

} // namespace

TEST_CASE("random and mutated version files and lists read without harm; versions must have four numbers")
{
    TempFolder folder;
    const std::wstring path = folder / L"file.ver";
    Mutator mutator(45);
    // List and version file are joined in one text so that each round exercises both readers. The
    // second module has no version, and the loop below requires that such an entry is never
    // returned.
    const std::wstring seed = ModuleList({{L"VantrelGames1.dll", L"1.1.0.0"}, {L"VantrelGames2.dll", L""}}) +
                              VersionFile(L"1.0.0.2");
    int versions = 0, modules = 0;
    for (int round = 0; round < 1500; ++round) {
        std::wstring text = round % 10 == 0 ? std::wstring() : mutator.Mutate(seed);
        // Every tenth round replaces the mutated text with up to 4999 random units, possibly none,
        // giving 150 rounds of noise and 1350 of near-valid text.
        if (round % 10 == 0)
            for (std::size_t i = mutator.Pick(5000); i > 0; --i)
                text += static_cast<wchar_t>(mutator.random.Next(0x10000));
        REQUIRE(WriteXml(path, text));
        const std::wstring version = ReadVersionFile(path.c_str());
        std::uint16_t numbers[4];
        // Whatever counts as higher must also parse as four numbers, so damaged text can't pass as
        // an update.
        if (IsHigherVersion(version, L"1.0.0.1")) {
            ++versions;
            CHECK(ParseVersion(version, numbers));
        }
        for (const ListedModule& module : ReadModuleList(path.c_str())) {
            ++modules;
            CHECK_FALSE(module.fileName.empty());
            CHECK_FALSE(module.version.empty());
        }
    }
    // Without these minimums the loop would also pass if the readers rejected everything, since
    // its checks would never run.
    CHECK(versions > 100);
    CHECK(modules > 100);

    struct Case {
        const wchar_t* text;
        bool parses;
    };
    // Each number must fit 16 bits: 65535 parses and 65536 does not. Surrounding white space and
    // leading zeros are accepted, but signs, empty parts and trailing letters are not.
    const Case cases[] = {
        {L"1.0.0.1", true},  {L" 1.0.0.1\r\n", true}, {L"65535.65535.65535.65535", true},
        {L"65536.0.0.0", false}, {L"1.0.0", false},   {L"1.0.0.1.5", false}, {L"1..0.1", false},
        {L"+1.0.0.1", false}, {L"1.0.0.1a", false},   {L"-1.0.0.1", false},  {L"", false},
        {L"0001.0.0.1", true}, {L"9999999999.0.0.1", false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        std::uint16_t numbers[4];
        CHECK(ParseVersion(c.text, numbers) == c.parses);
    }
    CHECK(IsHigherVersion(L"1.0.0.10", L"1.0.0.9"));
    CHECK(IsHigherVersion(L"2.0.0.0", L"1.65535.65535.65535"));
    CHECK_FALSE(IsHigherVersion(L"1.0.0.9", L"1.0.0.10"));
    CHECK_FALSE(IsHigherVersion(L"1.0.0.1", L"1.0.0.1"));
}

TEST_CASE("hostile module lists put nothing but signed, allowed modules of the listed version in place")
{
    REQUIRE(WebPort() > 0);
    const std::wstring root = FreshWebRoot(L"robust");
    // What the web folder offers: good modules, an unsigned one, one signed
    // with another key, and files under names that must never be taken.
    REQUIRE(Serve(root, L"VantrelGames1.dll", L"games-1.1.dll", L"games-1.1.dll.sig"));
    REQUIRE(Serve(root, L"VantrelGames2.dll", L"games-1.0.dll", L"games-1.0.dll.sig"));
    REQUIRE(Serve(root, L"VantrelEvil.dll", L"games-1.1.dll", L""));
    REQUIRE(Serve(root, L"VantrelOther.dll", L"games-1.1.dll", L"games-1.1-other.dll.sig"));
    // These carry good bytes and a matching signature, so only the name can get them refused.
    for (const wchar_t* name : {L"winscard.dll", L"version.dll", L"Vantrel.exe"})
        REQUIRE(Serve(root, name, L"games-1.1.dll", L"games-1.1.dll.sig"));

    const std::vector<Entry> base = {
        {L"VantrelGames1.dll", L"1.1.0.0"}, {L"VantrelGames2.dll", L"1.0.0.0"}, {L"VantrelEvil.dll", L"1.1.0.0"},
        {L"VantrelOther.dll", L"1.1.0.0"},  {L"winscard.dll", L"1.1.0.0"},      {L"..\\VantrelGames1.dll", L"1.1.0.0"},
        {L"Vantrel.exe", L"1.1.0.0"},       {L"con.dll", L"1.1.0.0"},           {L"VantrelGames2.dll", L"1.1.0.0"},
    };
    TestWindow main(640, 480, false, L"Vantrel");
    LwLibrary::LwAppWindows app(2001, 2000, 2002, main.Get());
    Mutator mutator(4545);
    for (int round = 0; round < 10; ++round) {
        CAPTURE(round);
        TempFolder program;
        std::wstring list = ModuleList(base);
        if (round == 0) {
            // Thousands of entries, with huge and odd names (the whole list
            // within the size the program reads).
            std::vector<Entry> many;
            // Multiples of 3 give a name with a colon; the rest end in ".dl" after 0 to 60 x's.
            // For example, i = 5 gives 5 % 7 * 10 = 50 of them.
            for (int i = 0; i < 3000; ++i)
                many.push_back({i % 3 ? L"Vantrel" + std::wstring(i % 7 * 10, L'x') + L".dl" : L"a:b.dll", L"1.1.0.0"});
            many.push_back({std::wstring(100000, L'V'), L"1.1.0.0"});
            // The one good entry comes last, so installing it shows that the bad ones before it
            // did not stop the run.
            many.push_back({L"VantrelGames1.dll", L"1.1.0.0"});
            list = ModuleList(many);
        } else if (round > 1) {
            // Round 1 keeps the plain list; rounds 2 to 9 damage a fresh copy of it.
            list = mutator.Mutate(list);
        }
        REQUIRE(WriteXml(root + L"download\\dlls.ver", list));
        UpdatePlaces places;
        places.webFolder = WebUrl(L"/");
        places.programFolder = program.Path();
        places.key = TestKey();
        Updater updater(app, places);
        DialogAnswerer answers;
        // The answers are set up before the check starts, because a dialog it opens would have to
        // be answered while it runs.
        answers.Leave();
        answers.PressId(IDOK);
        updater.CheckGameModules();
        CHECK(answers.UnexpectedCount() == 0);
        CheckProgramFolder(program.Path());
        for (const std::wstring& name : updater.InstalledModules())
            CHECK((name == L"VantrelGames1.dll" || name == L"VantrelGames2.dll"));
        // Exact results are known only for the two unmutated rounds. Later damage may destroy a
        // good entry, so there only the permitted names are checked.
        if (round <= 1)
            CHECK(updater.InstalledModules() ==
                  (round == 0 ? std::vector<std::wstring>{L"VantrelGames1.dll"}
                              : std::vector<std::wstring>{L"VantrelGames1.dll", L"VantrelGames2.dll"}));
    }
}
