/*
 * Pairs a memory DC with a bitmap the size of a target rectangle, fills it with a background
 * colour, and later copies the result back to the rectangle's place in the target.
 */
#include "lib/LwMemoryDC.h"

#include "lib/LwHandle.h"

#include <new>

namespace LwLibrary {

// The target DC is borrowed, so it must stay valid until Release. Members are destroyed in reverse
// order, so the bitmap goes before memoryDC.
struct LwMemoryDC::Impl {
    LwDCHandle memoryDC;
    LwGdiObject bitmap;
    HDC target = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    RECT rectangle{};

    ~Impl()
    {
        // The bitmap must leave the DC before either is deleted.
        if (memoryDC && previousBitmap)
            SelectObject(memoryDC.Get(), previousBitmap);
    }
};

LwMemoryDC::LwMemoryDC() : impl_(std::make_unique<Impl>()) {}

LwMemoryDC::~LwMemoryDC() = default;

std::unique_ptr<LwMemoryDC> LwMemoryDC::Create(HDC target, const RECT& rectangle, COLORREF background)
{
    std::unique_ptr<LwMemoryDC> buffer(new LwMemoryDC());
    Impl& impl = *buffer->impl_;
    impl.target = target;
    impl.rectangle = rectangle;
    const int width = rectangle.right - rectangle.left;
    const int height = rectangle.bottom - rectangle.top;
    impl.memoryDC.Reset(CreateCompatibleDC(target));
    if (!impl.memoryDC)
        throw std::bad_alloc();
    // A zero-sized area still gets a 1x1 bitmap so drawing code needs no special case.
    impl.bitmap.Reset(CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1));
    if (!impl.bitmap)
        throw std::bad_alloc();
    // A new memory DC holds a 1x1 monochrome bitmap; it is kept here for the destructor to put
    // back.
    impl.previousBitmap = SelectObject(impl.memoryDC.Get(), impl.bitmap.Get());
    RECT whole{0, 0, width, height};
    LwGdiObject brush(CreateSolidBrush(background));
    // Without a brush the buffer is still returned, just not filled.
    if (brush)
        FillRect(impl.memoryDC.Get(), &whole, static_cast<HBRUSH>(brush.Get()));
    return buffer;
}

// Takes ownership, so the buffer is freed on return. A rectangle from (10,20) to (110,70) copies
// 100x50 pixels from (0,0) to (10,20).
void LwMemoryDC::Release(std::unique_ptr<LwMemoryDC> buffer)
{
    if (!buffer)
        return;
    const Impl& impl = *buffer->impl_;
    BitBlt(impl.target, impl.rectangle.left, impl.rectangle.top, impl.rectangle.right - impl.rectangle.left,
           impl.rectangle.bottom - impl.rectangle.top, impl.memoryDC.Get(), 0, 0, SRCCOPY);
}

HDC LwMemoryDC::GetDC() const
{
    return impl_->memoryDC.Get();
}

// The width of the rectangle, which can be 0 although the bitmap is then 1 pixel wide.
int LwMemoryDC::GetWidth() const
{
    return impl_->rectangle.right - impl_->rectangle.left;
}

int LwMemoryDC::GetHeight() const
{
    return impl_->rectangle.bottom - impl_->rectangle.top;
}

} // namespace LwLibrary
