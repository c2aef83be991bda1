// A PNG picture (from the resources) as an ordinary GDI bitmap, with an
// optional one-colour transparency mask. Each image runs its own GDI+
// session, loaded at run time, so a system without GDI+ still starts and
// only its pictures are missing.
#pragma once

#include "lib/LwHandle.h"

#include <windows.h>

#include <cstddef>
#include <memory>

namespace LwLibrary {

class LwPngImage {
public:
    // Makes an image and starts GDI+ for it (once); the destructor shuts it
    // down again.
    static std::unique_ptr<LwPngImage> StartGdiPlus();
    ~LwPngImage();
    LwPngImage(const LwPngImage&) = delete;
    LwPngImage& operator=(const LwPngImage&) = delete;

    // Decodes the bytes; transparent parts come out black. On false the image
    // holds no bitmap (bytes that are no readable picture, no GDI+).
    bool LoadPngResource(const void* bytes, std::size_t count);
    // Builds the mask: white where a pixel equals the bottom-left pixel's
    // colour, black elsewhere. Nothing without a bitmap.
    void CreateDib24();
    void BlitBitmap(HDC target, int x, int y) const;
    // Draws through the caller's scratch memory DC so that white mask pixels
    // leave the target as it was. The scratch DC gets its bitmap back.
    void BlitTransparent(HDC target, HDC scratch, int x, int y) const;

    void ClearBitmaps();
    // Takes a copy of the bitmap; a null bitmap just clears the image.
    bool SetBitmap(HBITMAP bitmap);

    HBITMAP GetBitmap() const;
    HBITMAP GetMask() const;
    int GetWidth() const;
    int GetHeight() const;

    // A 24-bit bottom-up BITMAPINFO followed by room for its pixel rows.
    // Throws std::bad_alloc when the heap refuses.
    static LwHeapBlock CreateDibInfo24(int width, int height);

private:
    LwPngImage();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
