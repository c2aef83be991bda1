// The card renderer: what it asks the card library to draw, which libraries
// it refuses, and the back-design helpers.
#include <doctest/doctest.h>

#include "framework/BaseHand.h"
#include "framework/CardsDll.h"
#include "framework/Deck.h"
#include "framework/SelectableHand.h"
#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "support/GuiHarness.h"

#include <windows.h>

#include <functional>
#include <new>
#include <string>

using namespace LwLibrary;

namespace {

// Takes the full path of the running test program, keeps it up to and including the last backslash
// and appends the name: C:\t\tests.exe with A.dll gives C:\t\A.dll. Without a backslash, npos + 1
// wraps to 0 and the name alone is left.
std::wstring BesideTests(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// The recording library, held loaded by the test so its record survives
// the renderers built and released on it.
class Recorder {
public:
    // The renderers under test load the same full path, so Windows hands them this same module,
    // and the counts read here are the ones they drive.
    explicit Recorder(const wchar_t* name) : path(BesideTests(name)), module_(LoadLibraryW(path.c_str()))
    {
        REQUIRE(module_.IsValid());
        query_ = reinterpret_cast<int(WINAPI*)(int)>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "RecorderQuery")));
        fail_ = reinterpret_cast<void(WINAPI*)(int, int)>(
            reinterpret_cast<void*>(GetProcAddress(module_.Get(), "RecorderFail")));
        // The inner parentheses are needed because doctest cannot take a bare && apart inside an
        // assertion.
        REQUIRE((query_ && fail_));
        // Starts each Recorder with both failures off. Counts are not reset here, so tests mostly
        // compare against a value read beforehand.
        fail_(0, 0);
    }
    // The destructor body runs before module_ is destroyed, so the call still reaches a loaded
    // library.
    ~Recorder() { fail_(0, 0); }

    int LastCard() const { return query_(0); }
    int LastMode() const { return query_(1); }
    int Draws() const { return query_(2); }
    int Inits() const { return query_(3); }
    int Terms() const { return query_(4); }
    // Both switches go out with each call: Fail(true, false) makes cdtInit fail and also passes
    // "off" for drawing.
    void Fail(bool init, bool draw) { fail_(init, draw); }

    // Must stay declared before module_: members are initialised in declaration order, and module_
    // is loaded from this path.
    const std::wstring path;

private:
    LwModule module_;
    int(WINAPI* query_)(int) = nullptr;
    void(WINAPI* fail_)(int, int) = nullptr;
};

} // namespace

TEST_CASE("Faces go to the library by card number; jokers and non-faces draw backs")
{
    // Declared before the renderer and so destroyed after it, here and in the other tests.
    Recorder recorder(L"CardsRecorder.dll");
    CardsDll renderer(recorder.path.c_str());
    CHECK(renderer.GetCardWidth() == 73); // as the library reports them
    CHECK(renderer.GetCardHeight() == 97);
    // The design in force before any SetBackDesign; the rows below that expect 59 depend on it.
    CHECK(renderer.GetBackDesign() == 59);

    struct Row {
        std::uint32_t rank, suit;
        int card, mode;
    };
    // A face's number is (rank - 1) * 4 + suit, with rank 14 counted as 1. The king of spades is
    // 12 * 4 + 3 = 51, the high ace of spades 0 * 4 + 3 = 3. Mode 0 is a face, mode 1 a back.
    const Row rows[] = {
        {14, 3, 3, 0},   // high ace of spades: the ace's number
        {13, 3, 51, 0},  // king of spades
        {1, 0, 0, 0},    // ace of clubs
        {2, 1, 5, 0},    // two of diamonds
        {12, 2, 46, 0},  // queen of hearts
        {0, 2, 57, 1},   // a joker: back design 57
        {0, 4, 57, 1},   // a joker without a suit
        {15, 0, 59, 1},  // no valid rank: the current back
        {99, 2, 59, 1},  //
        {5, 4, 59, 1},   // no suit
        {7, 9, 59, 1},   //
    };
    for (const Row& row : rows) {
        CAPTURE(row.rank);
        CAPTURE(row.suit);
        // A null DC is enough, since the checks read the recorded arguments and not pixels.
        CHECK(renderer.DrawCard(row.rank, row.suit, nullptr, 3, 4));
        CHECK(recorder.LastCard() == row.card);
        CHECK(recorder.LastMode() == row.mode);
    }

    CHECK(renderer.DrawBack(54, nullptr, 0, 0));
    CHECK(recorder.LastCard() == 54);
    CHECK(recorder.LastMode() == 1);
    renderer.SetBackDesign(62);
    // 1 is not a back design, so the current one is drawn, just set to 62.
    CHECK(renderer.DrawBack(1, nullptr, 0, 0));
    CHECK(recorder.LastCard() == 62);
    // The fallback for a card without a valid rank follows SetBackDesign too: 59 in the rows
    // above, 62 now.
    CHECK(renderer.DrawCard(15, 0, nullptr, 0, 0));
    CHECK(recorder.LastCard() == 62);

    // From here the library reports failure for its drawing calls, and both methods must pass that
    // on as false.
    recorder.Fail(false, true);
    CHECK_FALSE(renderer.DrawCard(5, 1, nullptr, 0, 0));
    CHECK_FALSE(renderer.DrawBack(1, nullptr, 0, 0));
}

TEST_CASE("Hands paint a face or a back by the hand's force and the card's side; piles the card the rules see")
{
    Recorder recorder(L"CardsRecorder.dll");
    TestSupport::TestWindow main(400, 300);
    LwAppWindows app(2001, 2000, 2002, main.Get());
    // Declared before the deck and hands, which are given its address, so that it outlives them.
    CardRenderer renderer = std::make_unique<CardsDll>(recorder.path.c_str());
    Deck deck(&renderer, &app, nullptr);
    deck.AddCard(2, 1); // printed as the two of diamonds
    deck.Clear();
    Card* card = deck.DealCard();
    REQUIRE(card);
    card->rank = 12; // standing in for the queen of hearts
    card->suit = 2;
    // By the numbering above, the two of diamonds is 1 * 4 + 1 = 5 and the queen of hearts 11 * 4
    // + 2 = 46. The plain hand must draw the first, the pile the second.
    constexpr int kPrinted = 5, kEffective = 46, kBack = 59;

    Hand hand(&renderer, &app, nullptr);
    SelectableHand pile(&renderer, &app, nullptr);
    struct Row {
        bool isUp;
        std::uint32_t force;
        bool face;
    };
    // Force is looked at before the card's own side: kForceFaces shows a card that is down,
    // kForceBacks hides one that is up, and kForceNone leaves the choice to isUp.
    const Row rows[] = {
        {true, kForceNone, true},   {false, kForceNone, false}, {false, kForceFaces, true},
        {true, kForceFaces, true},  {true, kForceBacks, false}, {false, kForceBacks, false},
        {true, 7, true}, // an unknown force forces nothing
    };
    // The casts give both elements one type, without which the list's type could not be deduced.
    for (BaseHand* target : {static_cast<BaseHand*>(&hand), static_cast<BaseHand*>(&pile)}) {
        const bool isPile = target == &pile;
        CAPTURE(isPile);
        target->AddCard(card);
        target->Show(true);
        target->Layout(RECT{0, 0, 400, 300});
        for (const Row& row : rows) {
            CAPTURE(row.isUp);
            CAPTURE(row.force);
            card->isUp = row.isUp;
            target->force = row.force;
            const int before = recorder.Draws();
            target->Paint(target->GetWindow());
            // One card is held, so one paint must make exactly one drawing call.
            CHECK(recorder.Draws() == before + 1);
            CHECK(recorder.LastMode() == (row.face ? 0 : 1));
            CHECK(recorder.LastCard() == (row.face ? (isPile ? kEffective : kPrinted) : kBack));
        }
        // The same card goes into the pile next, so it has to leave this hand first.
        target->RemoveCard(card);
    }
}

TEST_CASE("Libraries that are missing, incomplete or fail to start are refused")
{
    SUBCASE("no cdtDrawExt, although it is never called")
    {
        Recorder incomplete(L"CardsNoDrawExt.dll");
        CHECK_THROWS_AS(CardsDll(incomplete.path.c_str()), std::bad_alloc);
        // The missing entry point is noticed before cdtInit would be called, so nothing was
        // started that needs ending.
        CHECK(incomplete.Inits() == 0);
    }
    SUBCASE("no such file")
    {
        CHECK_THROWS_AS(CardsDll(BesideTests(L"NoSuchCards.dll").c_str()), std::bad_alloc);
        CHECK_THROWS_AS(CardsDll(nullptr), std::bad_alloc);
    }
    SUBCASE("cdtInit fails: cdtTerm is still called")
    {
        Recorder recorder(L"CardsRecorder.dll");
        recorder.Fail(true, false);
        const int terms = recorder.Terms();
        CHECK_THROWS_AS(CardsDll(recorder.path.c_str()), std::bad_alloc);
        CHECK(recorder.Inits() >= 1);
        // A constructor that throws leaves no finished object to destroy later, so this cdtTerm
        // comes out of the failed construction itself.
        CHECK(recorder.Terms() == terms + 1);
    }
    SUBCASE("a renderer releases the library through cdtTerm")
    {
        Recorder recorder(L"CardsRecorder.dll");
        const int terms = recorder.Terms();
        {
            CardsDll renderer(recorder.path.c_str());
            CHECK(recorder.Terms() == terms);
        }
        // The inner scope has destroyed the renderer, while the recorder keeps the library loaded
        // and its count readable.
        CHECK(recorder.Terms() == terms + 1);
    }
}

TEST_CASE("A library started at first use: cdtInit runs once, at the first drawing or size asked for")
{
    LwWindowDC screen(nullptr);
    LwDCHandle dc(CreateCompatibleDC(screen.Get()));
    struct Row {
        const char* name;
        std::function<void(const CardsDll&)> use;
    };
    // Each entry is one call that needs the library. The loop gives each a fresh renderer, so each
    // is tried as the very first use.
    const Row rows[] = {
        {"width", [](const CardsDll& r) { CHECK(r.GetCardWidth() == 73); }},
        {"height", [](const CardsDll& r) { CHECK(r.GetCardHeight() == 97); }},
        {"a face", [&](const CardsDll& r) { CHECK(r.DrawCard(13, 3, dc.Get(), 0, 0)); }},
        {"a back", [&](const CardsDll& r) { CHECK(r.DrawBack(kCurrentBackDesign, dc.Get(), 0, 0)); }},
        {"a frame", [&](const CardsDll& r) { r.DrawSelectionFrame(0, 0, dc.Get(), RGB(1, 2, 3)); }},
        {"asked", [](const CardsDll& r) { CHECK(r.Initialise()); }},
    };
    Recorder recorder(L"CardsRecorder.dll");
    for (const Row& row : rows) {
        CAPTURE(row.name);
        const int inits = recorder.Inits();
        const int terms = recorder.Terms();
        {
            CardsDll renderer(recorder.path.c_str(), CardsInit::AtFirstUse);
            renderer.SetBackDesign(60); // no picture needed for that
            CHECK(renderer.GetBackDesign() == 60);
            CHECK(recorder.Inits() == inits);
            row.use(renderer);
            CHECK(recorder.Inits() == inits + 1);
            CHECK(renderer.Initialise());
            CHECK(renderer.GetCardWidth() == 73);
            // The repeated calls after the first use find the library started and leave the count
            // at one more than before.
            CHECK(recorder.Inits() == inits + 1);
        }
        CHECK(recorder.Terms() == terms + 1);
    }

    // doctest runs the test case again from the top for each subcase, so the loop above precedes
    // each of them with a new Recorder.
    SUBCASE("never used: never started, never terminated")
    {
        const int inits = recorder.Inits();
        const int terms = recorder.Terms();
        { CardsDll renderer(recorder.path.c_str(), CardsInit::AtFirstUse); }
        CHECK(recorder.Inits() == inits);
        CHECK(recorder.Terms() == terms);
    }
    SUBCASE("a start that fails: nothing drawn, no size, the library let go once")
    {
        recorder.Fail(true, false);
        const int terms = recorder.Terms();
        // Started at first use, the constructor does not throw although cdtInit is going to fail;
        // the failure shows only as false from Initialise.
        CardsDll renderer(recorder.path.c_str(), CardsInit::AtFirstUse);
        CHECK_FALSE(renderer.Initialise());
        CHECK(recorder.Terms() == terms + 1);
        // Read after the failed start, so the checks below show that later calls neither start the
        // library again nor draw.
        const int inits = recorder.Inits();
        const int draws = recorder.Draws();
        CHECK_FALSE(renderer.DrawCard(13, 3, dc.Get(), 0, 0));
        CHECK_FALSE(renderer.DrawBack(kCurrentBackDesign, dc.Get(), 0, 0));
        CHECK(renderer.GetCardWidth() == 0);
        CHECK(renderer.GetCardHeight() == 0);
        CHECK_FALSE(renderer.Initialise());
        CHECK(recorder.Inits() == inits); // not tried again
        CHECK(recorder.Draws() == draws);
        CHECK(recorder.Terms() == terms + 1);
    }
    SUBCASE("a library without every entry point is refused at once")
    {
        Recorder incomplete(L"CardsNoDrawExt.dll");
        // Putting off cdtInit does not put off the check for entry points: the constructor still
        // throws.
        CHECK_THROWS_AS(CardsDll(incomplete.path.c_str(), CardsInit::AtFirstUse), std::bad_alloc);
        CHECK_THROWS_AS(CardsDll(BesideTests(L"NoSuchCards.dll").c_str(), CardsInit::AtFirstUse), std::bad_alloc);
    }
}

TEST_CASE("Started at first use, a library with card pictures tells their size until it starts")
{
    Recorder pictured(L"CardsPictured.dll"); // pictures of 70 x 94, cdtInit says 73 x 97
    const int inits = pictured.Inits();
    {
        CardsDll renderer(pictured.path.c_str(), CardsInit::AtFirstUse);
        CHECK(renderer.GetCardWidth() == 70);
        CHECK(renderer.GetCardHeight() == 94);
        CHECK(pictured.Inits() == inits);
        LwWindowDC screen(nullptr);
        LwDCHandle dc(CreateCompatibleDC(screen.Get()));
        // The first drawing starts the library, and the size changes from 70 x 94 to 73 x 97. A
        // size read before the start may therefore be out of date after it.
        CHECK(renderer.DrawCard(1, 0, dc.Get(), 0, 0));
        CHECK(pictured.Inits() == inits + 1);
        CHECK(renderer.GetCardWidth() == 73); // what the started library reports
        CHECK(renderer.GetCardHeight() == 97);
    }
    // Started in the constructor, so the reported size holds from the beginning and the pictures'
    // 70 is not seen.
    CardsDll started(pictured.path.c_str());
    CHECK(started.GetCardWidth() == 73);

    SUBCASE("the system's library: its pictures are the size it reports")
    {
        LwAppConsole app(2001, 2000, 2002);
        CardRenderer system = CardsDll::CreateForProgram(app, CardsInit::AtFirstUse);
        REQUIRE(system);
        const int width = system->GetCardWidth();
        const int height = system->GetCardHeight();
        CHECK(width > 0);
        REQUIRE(system->Initialise());
        CHECK(system->GetCardWidth() == width);
        CHECK(system->GetCardHeight() == height);
    }
}

TEST_CASE("The selection frame runs 2 pixels outside the card")
{
    Recorder recorder(L"CardsRecorder.dll");
    CardsDll renderer(recorder.path.c_str());
    LwWindowDC screen(nullptr);
    LwDCHandle dc(CreateCompatibleDC(screen.Get()));
    // Made from the screen's DC because a new memory DC holds a 1 x 1 monochrome bitmap, and one
    // compatible with that would have no red.
    LwGdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 200, 200));
    // Declared after the DC and the bitmap, so it is destroyed before either of them.
    LwSelectObject selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, 200, 200};
    FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const COLORREF red = RGB(255, 0, 0);
    renderer.DrawSelectionFrame(20, 30, dc.Get(), red);
    // With the card at 20, 30 and 73 x 97 in size, the frame's right side is at x = 95 and its
    // bottom at y = 129.
    const int right = 20 + 73 + 2;
    const int bottom = 30 + 97 + 2;
    CHECK(GetPixel(dc.Get(), 50, 30 - 2) == red);  // top
    CHECK(GetPixel(dc.Get(), right, 60) == red);   // right
    CHECK(GetPixel(dc.Get(), 50, bottom) == red);  // bottom
    CHECK(GetPixel(dc.Get(), 20 - 2, 60) == red);  // left
    // The middle of the card and a point 3 pixels below its top edge stay white: the frame is an
    // outline and does not fill.
    CHECK(GetPixel(dc.Get(), 50, 60) == RGB(255, 255, 255));
    CHECK(GetPixel(dc.Get(), 50, 30 + 3) == RGB(255, 255, 255));
    // The DC's pen is given back.
    CHECK(GetCurrentObject(dc.Get(), OBJ_PEN) == GetStockObject(BLACK_PEN));
}

TEST_CASE("ValidCardBack and PreviousRankWrapped")
{
    struct Row {
        int design, valid;
    };
    // The rows test both ends, 53 and 68, their neighbours 52 and 69, and the gap at 66. A refused
    // design becomes 1, which DrawBack draws as the current back.
    const Row rows[] = {{53, 53}, {59, 59}, {65, 65}, {66, 1}, {67, 67}, {68, 68},
                        {52, 1},  {69, 1},  {0, 1},   {1, 1},  {-5, 1}};
    for (const Row& row : rows) {
        CAPTURE(row.design);
        CHECK(ValidCardBack(row.design) == row.valid);
    }
    // Ranks 0 to 14 form a ring: below 0 comes 14, and below 1 comes 0.
    CHECK(PreviousRankWrapped(0) == 14);
    CHECK(PreviousRankWrapped(1) == 0);
    CHECK(PreviousRankWrapped(14) == 13);
    CHECK(PreviousRankWrapped(2) == 1);
}

TEST_CASE("The program's renderer comes from the system folder when it has a card library")
{
    LwAppConsole app(2001, 2000, 2002);
    wchar_t system[MAX_PATH] = {};
    REQUIRE(GetSystemDirectoryW(system, MAX_PATH) > 0);
    const std::wstring systemLibrary = std::wstring(system) + L"\\cards.dll";
    CardRenderer renderer = CardsDll::CreateForProgram(app);
    REQUIRE(renderer);
    CHECK(renderer->GetCardWidth() == 71);
    CHECK(renderer->GetCardHeight() == 96);
    // Looks up the module by full path and takes no reference, so the renderer must still be alive
    // here.
    const HMODULE loaded = GetModuleHandleW(systemLibrary.c_str());
    CHECK(loaded != nullptr);
    wchar_t loadedPath[MAX_PATH] = {};
    GetModuleFileNameW(loaded, loadedPath, MAX_PATH);
    // Compared without regard to case, as Windows paths are. Had the lookup given null, loadedPath
    // would name the test program and this would fail.
    CHECK(lstrcmpiW(loadedPath, systemLibrary.c_str()) == 0);
}
