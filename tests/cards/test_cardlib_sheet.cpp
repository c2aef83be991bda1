// Renders every face and back of the built-in card library onto one sheet
// (cardlib-sheet.bmp), a few cards enlarged (cardlib-closeup.bmp) and the
// backs at twice the size (cardlib-backs.bmp) in the test's working folder,
// for a person to look at.
#include <doctest/doctest.h>

#include "cards/CardLibFixture.h"

namespace {

constexpr COLORREF kTable = RGB(0, 0, 102);  // the program's default table colour
constexpr int kCardW = 71, kCardH = 96, kGap = 8;

}  // namespace

TEST_CASE("a sheet of every card the built-in library draws")
{
    EmbeddedCardLib lib;
    REQUIRE(lib.Loaded());
    int w = 0, h = 0;
    REQUIRE(lib.init(&w, &h));

    const int cols = 15;
    PixelSurface sheet(kGap + cols * (kCardW + kGap), kGap + 7 * (kCardH + kGap), kTable);
    for (int card = 0; card < 52; ++card) {
        const int rank = card / 4, suit = card % 4;
        CHECK(lib.draw(sheet.dc, kGap + rank * (kCardW + kGap), kGap + suit * (kCardH + kGap), card, 0, 0));
    }
    const std::vector<int> backs = AllBackDesigns();
    for (size_t i = 0; i < backs.size(); ++i)
        CHECK(lib.draw(sheet.dc, kGap + int(i) * (kCardW + kGap), kGap + 4 * (kCardH + kGap), backs[i], 1, 0));
    // The options dialog's two rows of six, and a highlighted hand.
    const std::vector<int> offered = DialogBackDesigns();
    for (size_t i = 0; i < offered.size(); ++i)
        CHECK(lib.draw(sheet.dc, kGap + int(i % 6) * (kCardW + kGap), kGap + int(5 + i / 6) * (kCardH + kGap),
                       offered[i], 1, 0));
    for (int i = 0; i < 5; ++i)
        CHECK(lib.draw(sheet.dc, kGap + (7 + i) * (kCardW + kGap) - i * 40, kGap + 5 * (kCardH + kGap), 48 - 4 * i + 2,
                       i == 2 ? 2 : 0, 0));
    CHECK(sheet.SaveBmp(L"cardlib-sheet.bmp"));

    const int bw = kCardW * 3, bh = kCardH * 3;
    const int closeups[][2] = {{40, 0}, {45, 0}, {50, 0}, {3, 0}, {59, 1}, {37, 0}};
    PixelSurface big(kGap + 6 * (bw + kGap), kGap + bh + kGap, kTable);
    for (int i = 0; i < 6; ++i)
        CHECK(lib.drawExt(big.dc, kGap + i * (bw + kGap), kGap, bw, bh, closeups[i][0], closeups[i][1], 0));
    CHECK(big.SaveBmp(L"cardlib-closeup.bmp"));

    // Every back at twice the size, eight to a row.
    const int sw = kCardW * 2, sh = kCardH * 2;
    PixelSurface backSheet(kGap + 8 * (sw + kGap), kGap + 2 * (sh + kGap), kTable);
    for (size_t i = 0; i < backs.size(); ++i)
        CHECK(lib.drawExt(backSheet.dc, kGap + int(i % 8) * (sw + kGap), kGap + int(i / 8) * (sh + kGap), sw, sh,
                          backs[i], 1, 0));
    CHECK(backSheet.SaveBmp(L"cardlib-backs.bmp"));
    lib.term();
}
