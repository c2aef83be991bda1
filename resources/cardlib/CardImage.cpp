/*
 * Blends a finished card's supersamples with what a device context already shows. Present copies
 * the target area into a temporary 32-bit bitmap, mixes the covered pixels there in memory and
 * copies the covered span of each row back. The stored samples are not changed, so one card can be
 * presented repeatedly, inverted or not.
 */
#include "CardImage.h"

#include <algorithm>

namespace CardArt {

namespace {

// Owns a memory DC with a bitmap selected into it. If a step of the constructor fails, Bits()
// stays null, which is what Present tests.
class MemoryDib {
public:
    MemoryDib(int w, int h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return;
        void* bits = nullptr;
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dib_) return;
        old_ = SelectObject(dc_, dib_);
        bits_ = static_cast<DWORD*>(bits);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    ~MemoryDib()
    {
        if (old_) SelectObject(dc_, old_);
        if (dib_) DeleteObject(dib_);
        if (dc_) DeleteDC(dc_);
    }
    MemoryDib(const MemoryDib&) = delete;
    MemoryDib& operator=(const MemoryDib&) = delete;

    HDC Dc() const { return dc_; }
    DWORD* Bits() const { return bits_; }

private:
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

}  // namespace

CardImage::CardImage(int width, int height, int area)
    : width_(width), height_(height), area_(area), samples_(size_t(width) * height, Sample{0, 0, 0, 0})
{
}

bool CardImage::Present(HDC dest, int x, int y, bool invert) const
{
    if (!dest) return false;
    MemoryDib out(width_, height_);
    if (!out.Bits()) return false;
    DWORD* o = out.Bits();
    // What is underneath shows through the antialiased rim and corners.
    if (!BitBlt(out.Dc(), 0, 0, width_, height_, dest, x, y, SRCCOPY)) {
        GdiFlush();
        std::fill(o, o + size_t(width_) * height_, 0xFFFFFFu);
    }
    // GDI may still hold the copy in its batch; it must be finished before the pixels are read
    // directly.
    GdiFlush();

    const unsigned area = unsigned(area_);
    std::vector<int> first(height_, width_), last(height_, -1);
    for (int Y = 0; Y < height_; ++Y) {
        const Sample* s = Row(Y);
        DWORD* orow = o + size_t(Y) * width_;
        for (int X = 0; X < width_; ++X) {
            const unsigned n = s[X].count;
            if (!n) continue;
            unsigned r = s[X].r, g = s[X].g, b = s[X].b;
            if (invert) {
                // The sums hold n samples, so full white is 255 * n, not 255.
                r = 255 * n - r;
                g = 255 * n - g;
                b = 255 * n - b;
            }
            // Samples off the card take the background's colour, and area / 2 rounds. With area
            // 16, 4 black samples on white give (0 + 255 * 12 + 8) / 16 = 191.
            const unsigned rest = area - n;
            const DWORD bg = orow[X];
            const unsigned R = (r + ((bg >> 16) & 0xFF) * rest + area / 2) / area;
            const unsigned G = (g + ((bg >> 8) & 0xFF) * rest + area / 2) / area;
            const unsigned B = (b + (bg & 0xFF) * rest + area / 2) / area;
            orow[X] = (R << 16) | (G << 8) | B;
            first[Y] = std::min(first[Y], X);
            last[Y] = X;
        }
    }

    // Write back only what the card covers, grouping rows of equal extent.
    bool ok = true;
    for (int Y = 0; Y < height_;) {
        int Y1 = Y + 1;
        while (Y1 < height_ && first[Y1] == first[Y] && last[Y1] == last[Y]) ++Y1;
        // An untouched row still has first = width_ and last = -1, so it is skipped.
        if (last[Y] >= first[Y])
            ok = BitBlt(dest, x + first[Y], y + Y, last[Y] - first[Y] + 1, Y1 - Y, out.Dc(), first[Y], Y, SRCCOPY) &&
                 ok;
        Y = Y1;
    }
    return ok;
}

}  // namespace CardArt
