/*
 * Checks how LwPngImage decodes, masks and draws a picture whose pixels are all known. PngWriter
 * builds the PNG bytes in memory, LoadedImage decodes them, and the result is drawn into a Canvas,
 * whose pixels are read back and compared with the source array. A freshly loaded image has no
 * mask, so the transparent tests call CreateDib24 after loading and before BlitTransparent. Other
 * cases read the mask's memory directly, load damaged bytes, and replace or clear the bitmap.
 */
#include <doctest/doctest.h>

#include "lib/LwPngImage.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

// A minimal PNG writer: 8-bit RGBA, zlib "stored" blocks, real CRCs.
class PngWriter {
public:
    // Pixels row by row from the top, each 0xAARRGGBB.
    static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint32_t>& argb)
    {
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<std::uint8_t> header;
        // PNG stores its numbers with the highest byte first, and width and height must open the
        // header in this order.
        Put32(header, static_cast<std::uint32_t>(width));
        Put32(header, static_cast<std::uint32_t>(height));
        header.insert(header.end(), {8, 6, 0, 0, 0}); // depth 8, RGBA, deflate, no filter, no interlace
        Chunk(png, "IHDR", header);

        std::vector<std::uint8_t> raw;
        // Each row is one filter byte and four bytes for each pixel, so the 5 x 3 picture gives 3
        // * 21 = 63 bytes.
        for (int y = 0; y < height; ++y) {
            raw.push_back(0); // filter: none
            for (int x = 0; x < width; ++x) {
                std::uint32_t p = argb[static_cast<std::size_t>(y * width + x)];
                // Turns 0xAARRGGBB into the byte order red, green, blue, alpha.
                raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                       static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
            }
        }
        // The zlib header. Read as one number, 0x7801 has to be divisible by 31, so the two bytes
        // cannot be changed independently.
        std::vector<std::uint8_t> zlib = {0x78, 0x01};
        std::size_t at = 0;
        do {
            // A stored block has a 16-bit length, so longer data is split. The loop tests at its
            // end so that even empty data would get the one final block a stream needs.
            std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
            bool last = at + n == raw.size();
            zlib.push_back(last ? 1 : 0);
            // The length and its complement go in with the low byte first, unlike PNG's own
            // numbers. For 63 bytes they are 3F 00 C0 FF.
            zlib.insert(zlib.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
            zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                        raw.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        } while (at < raw.size());
        // Taken over the uncompressed rows, not over the blocks, and stored with the highest byte
        // first.
        Put32(zlib, Adler32(raw));
        Chunk(png, "IDAT", zlib);
        Chunk(png, "IEND", {});
        return png;
    }

private:
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    static std::uint32_t Adler32(const std::vector<std::uint8_t>& data)
    {
        // The remainder is taken at every step, so neither sum can overflow. Empty data gives 1
        // because a starts there.
        std::uint32_t a = 1, b = 0;
        for (std::uint8_t byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return (b << 16) | a;
    }
    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t n)
    {
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::size_t i = 0; i < n; ++i) {
            crc ^= data[i];
            // Handles one bit a round. 0u - (crc & 1) is all ones if the bit shifted out is 1 and
            // zero otherwise, so the polynomial is applied only in the first case.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
        return ~crc;
    }
    static void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
    {
        // The length covers the data alone, while the checksum covers type and data. That is why
        // start is taken after the length is written. It is an index, since the inserts may move
        // the buffer.
        Put32(png, static_cast<std::uint32_t>(data.size()));
        std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        Put32(png, Crc32(png.data() + start, png.size() - start));
    }
};

constexpr std::uint32_t T = 0x00000000; // fully transparent
// The four opaque colours have no zero channel, so none can be taken for the black of a
// transparent pixel. Red and blue differ in R and B, so swapped channels would be noticed.
constexpr std::uint32_t R = 0xFFE01010;
constexpr std::uint32_t G = 0xFF10C020;
constexpr std::uint32_t B = 0xFF2030F0;
constexpr std::uint32_t W = 0xFFF0F0F0;

// 5 x 3, the bottom-left pixel transparent (it gives the key colour).
const int kWidth = 5;
const int kHeight = 3;
// Transparent pixels lie in every row and the pattern is not symmetrical, so a picture drawn
// upside down or mirrored fails. The odd width makes the 24-bit rows need padding.
const std::vector<std::uint32_t> kPixels = {
    R, G, T, B, W, //
    T, R, R, G, T, //
    T, B, W, T, G, //
};

// Reorders the channels, since a COLORREF has red in its lowest byte and these constants have blue
// there.
COLORREF ToColorRef(std::uint32_t argb)
{
    if ((argb >> 24) == 0)
        return RGB(0, 0, 0); // transparent parts come out black
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A screen-compatible bitmap in a memory DC of its own, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill)
        : screen_(nullptr), dc_(CreateCompatibleDC(screen_.Get())),
          bitmap_(CreateCompatibleBitmap(screen_.Get(), width, height)), select_(dc_.Get(), bitmap_.Get())
    {
        RECT all = {0, 0, width, height};
        LwGdiObject brush(CreateSolidBrush(fill));
        FillRect(dc_.Get(), &all, static_cast<HBRUSH>(brush.Get()));
    }
    HDC Get() const { return dc_.Get(); }
    // The comparisons are exact, so they need a display with eight bits for each channel; a 16-bit
    // one would round the colours.
    COLORREF Pixel(int x, int y) const { return GetPixel(dc_.Get(), x, y); }

private:
    // The order of these members matters: each is built from the ones above it, and destruction
    // runs the other way, so the selection ends before the bitmap and the DC go.
    LwWindowDC screen_;
    LwDCHandle dc_;
    LwGdiObject bitmap_;
    LwSelectObject select_;
};

// The PNG bytes are gone when this returns, so the tests also depend on the image keeping no
// pointer into them. A failed load ends the test here.
std::unique_ptr<LwPngImage> LoadedImage()
{
    std::unique_ptr<LwPngImage> image = LwPngImage::StartGdiPlus();
    std::vector<std::uint8_t> png = PngWriter::Encode(kWidth, kHeight, kPixels);
    REQUIRE(image->LoadPngResource(png.data(), png.size()));
    return image;
}

void CheckShowsImage(const Canvas& canvas, int left, int top)
{
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            CAPTURE(x);
            CAPTURE(y);
            CHECK(canvas.Pixel(left + x, top + y) == ToColorRef(kPixels[static_cast<std::size_t>(y * kWidth + x)]));
        }
    }
}

} // namespace

TEST_CASE("a PNG loads as a bitmap with transparent parts black")
{
    std::unique_ptr<LwPngImage> image = LoadedImage();
    CHECK(image->GetWidth() == kWidth);
    CHECK(image->GetHeight() == kHeight);
    CHECK(image->GetBitmap() != nullptr);
    CHECK(image->GetMask() == nullptr);

    // The fill is not black, so a transparent pixel that was skipped would differ from one drawn
    // black.
    Canvas canvas(8, 6, RGB(1, 2, 3));
    image->BlitBitmap(canvas.Get(), 1, 2);
    CheckShowsImage(canvas, 1, 2);
    CHECK(canvas.Pixel(0, 0) == RGB(1, 2, 3));
    // The picture covers columns 1 to 5 and rows 2 to 4, so this is the first pixel to the right
    // of its last row.
    CHECK(canvas.Pixel(6, 4) == RGB(1, 2, 3));
}

TEST_CASE("the mask is white exactly where the PNG was transparent")
{
    std::unique_ptr<LwPngImage> image = LoadedImage();
    image->CreateDib24();
    REQUIRE(image->GetMask() != nullptr);

    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. An ordinary bitmap returns a
    // smaller size and has no bits that can be read below.
    REQUIRE(GetObjectW(image->GetMask(), sizeof(dib), &dib) == sizeof(dib));
    CHECK(dib.dsBm.bmBitsPixel == 24);
    CHECK(dib.dsBm.bmWidthBytes == 16); // 15 bytes of pixels and one of padding
    CHECK(dib.dsBmih.biHeight == kHeight); // bottom-up
    const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
    for (int row = 0; row < kHeight; ++row) {
        // The first row in memory is the lowest of the picture, so row 0 is compared with y = 2.
        int y = kHeight - 1 - row;
        for (int x = 0; x < kWidth; ++x) {
            CAPTURE(x);
            CAPTURE(y);
            // The step between rows is 16 bytes and not 15: row 1, column 2 is at 16 + 6 = 22.
            const std::uint8_t* p = bits + row * 16 + x * 3;
            std::uint8_t want = (kPixels[static_cast<std::size_t>(y * kWidth + x)] >> 24) == 0 ? 255 : 0;
            CHECK(p[0] == want);
            CHECK(p[1] == want);
            CHECK(p[2] == want);
        }
    }
}

TEST_CASE("mask rows are padded to four bytes")
{
    struct Case {
        int width;
        int rowBytes;
    };
    // The row length is three bytes for each pixel rounded up to a multiple of four: 5 pixels take
    // 15 and become 16, while 4 take 12 and need no padding.
    for (Case c : {Case{4, 12}, Case{5, 16}, Case{1, 4}, Case{2, 8}, Case{3, 12}}) {
        CAPTURE(c.width);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width * 2), G);
        pixels[static_cast<std::size_t>(c.width)] = T; // bottom-left
        std::vector<std::uint8_t> png = PngWriter::Encode(c.width, 2, pixels);
        std::unique_ptr<LwPngImage> image = LwPngImage::StartGdiPlus();
        REQUIRE(image->LoadPngResource(png.data(), png.size()));
        image->CreateDib24();
        DIBSECTION dib = {};
        REQUIRE(GetObjectW(image->GetMask(), sizeof(dib), &dib) == sizeof(dib));
        CHECK(dib.dsBm.bmWidthBytes == c.rowBytes);
        const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
        CHECK(bits[0] == 255);                 // the key pixel itself
        CHECK(bits[c.rowBytes] == 0);          // first pixel of the top row
        // With a width of 1 the byte at 3 is padding and has no defined meaning. From 2 on it
        // belongs to the second pixel of the bottom row, which is opaque.
        if (c.width > 1)
            CHECK(bits[3] == 0);
    }
}

TEST_CASE("a transparent blit leaves the background where the mask is white")
{
    std::unique_ptr<LwPngImage> image = LoadedImage();
    image->CreateDib24();
    const COLORREF background = RGB(10, 100, 200);
    Canvas canvas(10, 6, background);
    Canvas scratch(1, 1, RGB(0, 0, 0));
    // Remembered before the blit, so the subcase below can tell whether this bitmap is selected
    // again.
    HGDIOBJ scratchBitmap = GetCurrentObject(scratch.Get(), OBJ_BITMAP);

    image->BlitTransparent(canvas.Get(), scratch.Get(), 2, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            CAPTURE(x);
            CAPTURE(y);
            std::uint32_t p = kPixels[static_cast<std::size_t>(y * kWidth + x)];
            // Transparent pixels must show the background here, where BlitBitmap would paint them
            // black.
            CHECK(canvas.Pixel(2 + x, 1 + y) == ((p >> 24) == 0 ? background : ToColorRef(p)));
        }
    }
    CHECK(canvas.Pixel(0, 0) == background);
    CHECK(canvas.Pixel(9, 5) == background);

    SUBCASE("the scratch DC gets its own bitmap back")
    {
        CHECK(GetCurrentObject(scratch.Get(), OBJ_BITMAP) == scratchBitmap);
    }
    // doctest runs the case again from the top for each subcase, so this one starts with its own
    // image, mask and first blit.
    SUBCASE("opaque drawing and a new mask still work afterwards")
    {
        Canvas other(8, 6, RGB(1, 2, 3));
        image->BlitBitmap(other.Get(), 0, 0);
        // Transparent pixels still come out black, so the transparent blit has left the image's
        // own bitmap usable for opaque drawing.
        CheckShowsImage(other, 0, 0);
        image->CreateDib24();
        CHECK(image->GetMask() != nullptr);
        Canvas again(10, 6, background);
        image->BlitTransparent(again.Get(), scratch.Get(), 0, 0);
        CHECK(again.Pixel(0, 0) == ToColorRef(R));
        CHECK(again.Pixel(2, 0) == background);
    }
}

TEST_CASE("loading a second PNG replaces the bitmap and removes the mask")
{
    std::unique_ptr<LwPngImage> image = LoadedImage();
    image->CreateDib24();
    REQUIRE(image->GetMask() != nullptr);
    // Smaller than the first picture and fully opaque, so an old size, mask or pixel left behind
    // would be noticed.
    std::vector<std::uint8_t> png = PngWriter::Encode(4, 2, std::vector<std::uint32_t>(8, B));
    REQUIRE(image->LoadPngResource(png.data(), png.size()));
    CHECK(image->GetWidth() == 4);
    CHECK(image->GetHeight() == 2);
    CHECK(image->GetMask() == nullptr);
    Canvas canvas(4, 2, RGB(0, 0, 0));
    image->BlitBitmap(canvas.Get(), 0, 0);
    CHECK(canvas.Pixel(3, 1) == ToColorRef(B));
}

TEST_CASE("bytes that are no picture load as no image")
{
    std::vector<std::uint8_t> good = PngWriter::Encode(kWidth, kHeight, kPixels);
    std::vector<std::uint8_t> junk(300);
    // Fixed bytes instead of random ones, so the case is the same on every run. The first is 11,
    // which does not match a PNG signature.
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> signatureOnly(good.begin(), good.begin() + 8);
    // Eight bytes of signature and 25 of header chunk: length 4, type 4, data 13, checksum 4. The
    // size can be read, but there are no pixels.
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 33);
    std::string text = "<html>not a picture</html>";

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"junk", junk},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"signature only", signatureOnly},
        {"header only", headerOnly},
        {"one byte", {0x89}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        std::unique_ptr<LwPngImage> image = LoadedImage(); // a good picture first: it must go
        CHECK_FALSE(image->LoadPngResource(c.bytes.data(), c.bytes.size()));
        CHECK(image->GetBitmap() == nullptr);
        CHECK(image->GetWidth() == 0);
        CHECK(image->GetHeight() == 0);
        // Nothing to draw: every operation is harmless.
        image->CreateDib24();
        CHECK(image->GetMask() == nullptr);
        Canvas canvas(4, 4, RGB(5, 6, 7));
        Canvas scratch(1, 1, RGB(0, 0, 0));
        image->BlitBitmap(canvas.Get(), 0, 0);
        image->BlitTransparent(canvas.Get(), scratch.Get(), 0, 0);
        CHECK(canvas.Pixel(0, 0) == RGB(5, 6, 7));
    }

    std::unique_ptr<LwPngImage> image = LwPngImage::StartGdiPlus();
    // Each argument is bad by itself: a null pointer with a size, then valid bytes with a size of
    // 0.
    CHECK_FALSE(image->LoadPngResource(nullptr, 10));
    CHECK_FALSE(image->LoadPngResource(good.data(), 0));
}

TEST_CASE("SetBitmap copies; a null bitmap clears")
{
    std::unique_ptr<LwPngImage> image = LwPngImage::StartGdiPlus();
    LwWindowDC screen(nullptr);
    LwGdiObject bitmap(CreateCompatibleBitmap(screen.Get(), 7, 3));
    REQUIRE(image->SetBitmap(static_cast<HBITMAP>(bitmap.Get())));
    CHECK(image->GetWidth() == 7);
    CHECK(image->GetHeight() == 3);
    // A different handle shows that the image holds its own copy, so the caller still owns the
    // bitmap it passed in.
    CHECK(image->GetBitmap() != bitmap.Get());
    // Clearing counts as success, so a false result from SetBitmap cannot be read as "there is no
    // bitmap now".
    CHECK(image->SetBitmap(nullptr));
    CHECK(image->GetBitmap() == nullptr);
    CHECK(image->GetWidth() == 0);
}
