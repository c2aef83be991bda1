// The built-in card library, loaded from this executable's RCDATA 1401.
#include <doctest/doctest.h>

#include "cards/CardLibFixture.h"

#include <cstdlib>
#include <set>

namespace {

// These tests load the embedded card library, draw cards onto a PixelSurface and judge the result
// by single pixels, counts of ink or a hash of the picture. A surface is first filled with the
// felt colour, so any pixel that still has it was left undrawn. Modes used are 0 for a face, 1 for
// a back and 2 for a highlighted face. Each test loads its own copy of the library, and those that
// call init match each call with term.
constexpr COLORREF kFelt = RGB(0, 128, 0);
constexpr int kW = 71, kH = 96;

// The ink tests leave gaps between them, so blended edge pixels may count as neither colour. Felt
// is neither red nor black, as its green value of 128 is too high for both.
bool IsRedInk(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 90 && GetBValue(c) < 100; }
bool IsBlackInk(COLORREF c) { return GetRValue(c) < 70 && GetGValue(c) < 70 && GetBValue(c) < 70; }
// The range starts at 70, where black ink ends, so a rim pixel is never counted as black ink.
bool IsRim(COLORREF c)
{
    auto dark = [](int v) { return v >= 70 && v <= 120; };
    return dark(GetRValue(c)) && dark(GetGValue(c)) && dark(GetBValue(c));
}

struct InkCount {
    int red = 0;
    int black = 0;
};

// Each test adds 0 or 1 per pixel. The rectangle must lie within the surface, as At() does not
// check.
InkCount CountInk(const PixelSurface& s, int x0, int y0, int w, int h)
{
    InkCount n;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const COLORREF c = s.At(x, y);
            n.red += IsRedInk(c);
            n.black += IsBlackInk(c);
        }
    return n;
}

// Live GDI objects of this process. Wine has no GetGuiResources, but accepts
// a handle's table index alone, so there the table can be walked.
DWORD CountGdiObjects()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported) return reported;
    DWORD n = 0;
    // Starts at 1 because 0 is the null handle.
    for (UINT_PTR i = 1; i < 0x10000; ++i) n += GetObjectType(reinterpret_cast<HGDIOBJ>(i)) != 0;
    return n;
}

// With length -1 the count includes the terminator, which the last resize removes: "ab" gives 3,
// then a string of 2. Empty text gives 1 and a failed conversion 0, and both return an empty
// string.
std::wstring FromUtf8(const char* s)
{
    std::wstring w;
    const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n > 1) {
        w.resize(size_t(n));
        MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
        w.resize(size_t(n - 1));
    }
    return w;
}

// A failed open, a failed read or a short read all return an empty vector, so callers must treat
// empty as an error.
std::vector<char> ReadAll(const std::wstring& path)
{
    std::vector<char> data;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return data;
    const DWORD size = GetFileSize(h, nullptr);
    data.resize(size);
    DWORD got = 0;
    if (size == INVALID_FILE_SIZE || !ReadFile(h, data.data(), size, &got, nullptr) || got != size) data.clear();
    CloseHandle(h);
    return data;
}

}  // namespace

TEST_CASE("the embedded library loads and reports the classic card size")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    CHECK(lib.init(&w, &h));
    CHECK(w == kW);
    CHECK(h == kH);
    lib.term();
}

TEST_CASE("the embedded copy is the library the build made")
{
    // A rebuilt library must be embedded again, not left stale.
    const char* build = std::getenv("VANTREL_BUILD_DIR");
    // The test needs this variable to find the built library, and fails rather than skips without
    // it.
    REQUIRE(build);
    const std::vector<char> built = ReadAll(FromUtf8(build) + L"/resources/cardlib/cards.dll");
    REQUIRE(!built.empty());
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1401), MAKEINTRESOURCEW(10));
    REQUIRE(res);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
    // Sizes must match before the bytes are compared, since std::equal would otherwise run past
    // the end of the resource.
    REQUIRE(SizeofResource(nullptr, res) == built.size());
    CHECK(std::equal(built.begin(), built.end(), bytes));
}

TEST_CASE("every face and back draws, and numbers outside the deck are refused")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    PixelSurface s(200, 200, kFelt);

    for (int card = 0; card < 52; ++card) {
        CAPTURE(card);
        CHECK(lib.draw(s.dc, 10, 10, card, 0, 0));
        CHECK(lib.draw(s.dc, 10, 10, card, 2, 0));
        CHECK(lib.drawExt(s.dc, 10, 10, 100, 135, card, 0, 0));
    }
    for (int back : AllBackDesigns()) {
        CAPTURE(back);
        CHECK(lib.draw(s.dc, 10, 10, back, 1, 0));
        CHECK(lib.drawExt(s.dc, 10, 10, 50, 68, back, 1, 0));
    }

    struct Refused {
        int card;
        int mode;
    };
    // Covers the edges of each range: 52 is one past the last face and one below the first back,
    // 66 is a gap among the backs, and 69 is past the last. A valid number in the wrong mode is
    // refused too, such as 53 as a face or 0 as a back, and so are the modes 3, 4, 7 and -1.
    const Refused refused[] = {{52, 0}, {53, 0}, {-1, 0}, {52, 2}, {52, 1}, {66, 1}, {69, 1},
                               {0, 1},  {-1, 1}, {10, 3}, {10, 7}, {10, -1}, {59, 4}};
    s.Fill(kFelt);
    const uint64_t untouched = s.Hash(0, 0, s.width, s.height);
    for (const Refused& r : refused) {
        CAPTURE(r.card);
        CAPTURE(r.mode);
        CHECK_FALSE(lib.draw(s.dc, 10, 10, r.card, r.mode, 0));
        CHECK_FALSE(lib.drawExt(s.dc, 10, 10, 71, 96, r.card, r.mode, 0));
    }
    // One hash after the loop is enough: a mark left by any refused call would still be there.
    CHECK(s.Hash(0, 0, s.width, s.height) == untouched);
    // A null context and a width or height of zero or less must also be refused.
    CHECK_FALSE(lib.draw(nullptr, 0, 0, 0, 0, 0));
    CHECK_FALSE(lib.drawExt(s.dc, 0, 0, 0, 96, 0, 0, 0));
    CHECK_FALSE(lib.drawExt(s.dc, 0, 0, 71, -5, 0, 0, 0));
    lib.term();
}

TEST_CASE("a face shows its suit's ink inside a rounded card and leaves the rest alone")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    // The offsets leave a margin of felt on all four sides, so the row and column just outside the
    // card can be read. The two offsets differ, so swapping x and y would show.
    const int ox = 5, oy = 7;
    PixelSurface s(ox + kW + 5, oy + kH + 5, kFelt);

    for (int card = 0; card < 52; ++card) {
        CAPTURE(card);
        // Cards run through the four suits before the rank goes up. Card 50 gives rank 50 / 4 + 1
        // = 13 and suit 50 % 4 = 2, a red king.
        const int rank = card / 4 + 1, suit = card % 4;
        const bool red = suit == 1 || suit == 2;
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, ox, oy, card, 0, 0));

        // Corner pixels lie outside the rounded rectangle; so does all around it.
        for (const POINT& p : {POINT{0, 0}, POINT{kW - 1, 0}, POINT{0, kH - 1}, POINT{kW - 1, kH - 1}})
            CHECK(s.At(ox + p.x, oy + p.y) == kFelt);
        for (int x = 0; x < s.width; ++x) {
            CHECK(s.At(x, oy - 1) == kFelt);
            CHECK(s.At(x, oy + kH) == kFelt);
        }
        for (int y = 0; y < s.height; ++y) {
            CHECK(s.At(ox - 1, y) == kFelt);
            CHECK(s.At(ox + kW, y) == kFelt);
        }
        // A dark grey rim along the edges, white paper just inside.
        CHECK(IsRim(s.At(ox + kW / 2, oy)));
        CHECK(IsRim(s.At(ox, oy + kH / 2)));
        CHECK(IsRim(s.At(ox + kW - 1, oy + kH / 2)));
        CHECK(s.At(ox + kW / 2, oy + 2) == RGB(255, 255, 255));

        // The index in both corners carries the suit's colour only.
        const InkCount top = CountInk(s, ox + 1, oy + 1, 14, 24);
        // The top area turned by half a turn: columns 1 to 14 become 56 to 69, and rows 1 to 24
        // become 71 to 94.
        const InkCount bottom = CountInk(s, ox + kW - 15, oy + kH - 25, 14, 24);
        CHECK((red ? top.red : top.black) > 20);
        CHECK((red ? top.black : top.red) == 0);
        CHECK((red ? bottom.red : bottom.black) > 20);
        CHECK((red ? bottom.black : bottom.red) == 0);

        // Pip cards are printed in one ink; court cards carry a picture.
        const InkCount centre = CountInk(s, ox + 15, oy + 8, kW - 30, kH - 16);
        // The centre area leaves out the corner indexes. Ranks 1 to 10, the ace included, must
        // show one ink only; ranks 11 to 13 must show both.
        if (rank <= 10) {
            CHECK((red ? centre.red : centre.black) > 60);
            CHECK((red ? centre.black : centre.red) == 0);
        } else {
            CHECK(centre.red > 20);
            CHECK(centre.black > 20);
        }
    }
    lib.term();
}

TEST_CASE("cards are told apart: every face and every back looks different")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    PixelSurface s(kW, kH, kFelt);

    std::set<uint64_t> faces;
    for (int card = 0; card < 52; ++card) {
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, 0, 0, card, 0, 0));
        const uint64_t plain = s.Hash(0, 0, kW, kH);
        // The set drops equal hashes, so two faces that looked alike would leave fewer than 52
        // entries.
        faces.insert(plain);
        // Drawing again gives the same picture; highlighting changes it.
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, 0, 0, card, 0, 0));
        CHECK(s.Hash(0, 0, kW, kH) == plain);
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, 0, 0, card, 2, 0));
        CHECK(s.Hash(0, 0, kW, kH) != plain);
        // Highlighting must not spill into the corner outside the rounded edge.
        CHECK(s.At(0, 0) == kFelt);
    }
    CHECK(faces.size() == 52);

    std::set<uint64_t> backs;
    for (int back : AllBackDesigns()) {
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, 0, 0, back, 1, 0));
        CHECK(s.At(0, 0) == kFelt);
        backs.insert(s.Hash(0, 0, kW, kH));
    }
    CHECK(backs.size() == AllBackDesigns().size());
    lib.term();
}

TEST_CASE("a scaled card fills exactly the size asked for")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));

    struct Size {
        int dx;
        int dy;
    };
    // Double size, about half size, natural size, and a shape wider than it is tall. The surface
    // is four pixels larger each way, which leaves a border of two around the card.
    for (const Size sz : {Size{142, 192}, Size{36, 48}, Size{71, 96}, Size{90, 60}}) {
        CAPTURE(sz.dx);
        CAPTURE(sz.dy);
        PixelSurface s(sz.dx + 4, sz.dy + 4, kFelt);
        // Card 50 is a court card, so its middle is covered by a picture.
        REQUIRE(lib.drawExt(s.dc, 2, 2, sz.dx, sz.dy, 50, 0, 0));
        if (sz.dx >= 71) CHECK(s.At(2, 2) == kFelt);  // rounded corner, too small to miss below that
        CHECK(s.At(2 + sz.dx / 2, 2 + sz.dy / 2) != kFelt);  // picture
        CHECK(s.At(1, 2 + sz.dy / 2) == kFelt);
        CHECK(s.At(2 + sz.dx, 2 + sz.dy / 2) == kFelt);
        CHECK(s.At(2 + sz.dx / 2, 1) == kFelt);
        CHECK(s.At(2 + sz.dx / 2, 2 + sz.dy) == kFelt);
        CHECK(s.At(2 + sz.dx / 2, 2) != kFelt);  // top edge reached
        // The card starts at row 2, so its last row is 2 + dy - 1. Together with the felt checks
        // just outside, this fixes the height exactly.
        CHECK(s.At(2 + sz.dx / 2, 1 + sz.dy) != kFelt);
    }

    // At the natural size the two entry points draw the same picture.
    PixelSurface a(kW, kH, kFelt), b(kW, kH, kFelt);
    REQUIRE(lib.draw(a.dc, 0, 0, 59, 1, 0));
    REQUIRE(lib.drawExt(b.dc, 0, 0, kW, kH, 59, 1, 0));
    CHECK(a.Hash(0, 0, kW, kH) == b.Hash(0, 0, kW, kH));
    lib.term();
}

TEST_CASE("drawing leaves the caller's device context as it was")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    PixelSurface s(kW * 2, kH, kFelt);

    // The settings that follow are mostly unlike a new context's defaults, so a library that reset
    // them instead of restoring them would be caught.
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    HGDIOBJ oldPen = SelectObject(s.dc, pen), oldBrush = SelectObject(s.dc, brush), oldFont = SelectObject(s.dc, font);
    SetTextColor(s.dc, RGB(7, 8, 9));
    SetBkColor(s.dc, RGB(10, 11, 12));
    SetBkMode(s.dc, OPAQUE);
    SetROP2(s.dc, R2_XORPEN);
    SetTextAlign(s.dc, TA_RIGHT | TA_BOTTOM);
    MoveToEx(s.dc, 3, 4, nullptr);
    HGDIOBJ bitmap = GetCurrentObject(s.dc, OBJ_BITMAP);

    // One call for each kind of drawing: a plain face, a back, and a scaled highlighted face.
    CHECK(lib.draw(s.dc, 0, 0, 47, 0, 0));
    CHECK(lib.draw(s.dc, kW, 0, 62, 1, 0));
    CHECK(lib.drawExt(s.dc, 0, 0, 30, 40, 12, 2, 0));

    CHECK(GetCurrentObject(s.dc, OBJ_PEN) == pen);
    CHECK(GetCurrentObject(s.dc, OBJ_BRUSH) == brush);
    CHECK(GetCurrentObject(s.dc, OBJ_FONT) == font);
    CHECK(GetCurrentObject(s.dc, OBJ_BITMAP) == bitmap);
    CHECK(GetTextColor(s.dc) == RGB(7, 8, 9));
    CHECK(GetBkColor(s.dc) == RGB(10, 11, 12));
    CHECK(GetBkMode(s.dc) == OPAQUE);
    CHECK(GetROP2(s.dc) == R2_XORPEN);
    CHECK(GetTextAlign(s.dc) == (TA_RIGHT | TA_BOTTOM));
    POINT at = {};
    GetCurrentPositionEx(s.dc, &at);
    CHECK(at.x == 3);
    CHECK(at.y == 4);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn needs an existing region to fill, hence the empty one; it returns 0 when the
    // context has no clipping region.
    CHECK(GetClipRgn(s.dc, clip) == 0);  // still no clipping region
    DeleteObject(clip);

    // The old objects go back first, because a pen, brush or font should not be deleted while
    // selected.
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    SelectObject(s.dc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
    lib.term();
}

TEST_CASE("the library draws the same without cdtInit, while initialised and after cdtTerm")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    PixelSurface s(kW, kH, kFelt);
    // Clears the surface before drawing, so each hash depends on this one card and not on what was
    // there before.
    auto picture = [&](int card, int mode) {
        s.Fill(kFelt);
        REQUIRE(lib.draw(s.dc, 0, 0, card, mode, 0));
        return s.Hash(0, 0, kW, kH);
    };
    // Taken before the first init, these hashes are the reference for all later states.
    const uint64_t ace = picture(0, 0), back = picture(59, 1), lit = picture(44, 2);
    // The surface still holds card 44, drawn last. This check rules out that the hashes agree only
    // because nothing was drawn.
    CHECK(s.At(kW / 2, kH / 2) != kFelt);

    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    // The library counts its clients, so this second init calls for a second term below.
    REQUIRE(lib.init(&w, &h));  // a second client
    for (int again = 0; again < 2; ++again) {  // drawn, then from the cache
        CHECK(picture(0, 0) == ace);
        CHECK(picture(59, 1) == back);
        CHECK(picture(44, 2) == lit);
    }
    lib.term();  // the other client still holds it
    CHECK(picture(59, 1) == back);
    lib.term();
    CHECK(picture(0, 0) == ace);
    lib.term();  // one too many does no harm
    CHECK(picture(44, 2) == lit);
}

TEST_CASE("repeated drawing does not leak GDI objects")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    PixelSurface s(kW, kH, kFelt);
    // Results are ignored on purpose, as only the object count matters here.
    auto drawAll = [&] {
        for (int card = 0; card < 52; ++card) {
            lib.draw(s.dc, 0, 0, card, 0, 0);
            lib.draw(s.dc, 0, 0, card, 2, 0);
        }
        for (int back : AllBackDesigns()) lib.drawExt(s.dc, 0, 0, 50, 70, back, 1, 0);
        // 66 is not a back design, so this call is refused; the refusal must not leave objects
        // behind either.
        lib.draw(s.dc, 0, 0, 66, 1, 0);
    };

    // Without cdtInit every call draws from scratch.
    drawAll();  // anything the system makes once on first use is made now
    const DWORD before = CountGdiObjects();
    // A count of zero would make the later comparisons pass without proving anything.
    REQUIRE(before > 0);
    for (int round = 0; round < 3; ++round) drawAll();
    CHECK(CountGdiObjects() == before);

    // With it, cards come from the cache after the first time.
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));
    for (int round = 0; round < 3; ++round) drawAll();
    // The count must match even while the cache is filled, so what the cache keeps may not add to
    // the live GDI objects.
    CHECK(CountGdiObjects() == before);
    lib.term();
    CHECK(CountGdiObjects() == before);
}
