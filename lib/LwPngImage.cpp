/*
 * Decodes an in-memory picture with GDI+ into a GDI bitmap, derives a transparency mask from one
 * key colour, and draws the bitmap opaquely or through the mask. StartGdiPlus creates the object
 * and must come first; LoadPngResource or SetBitmap then stores a picture, and CreateDib24 builds
 * the mask that BlitTransparent uses. Storing a picture drops the old mask, so CreateDib24 has to
 * run again after each load. GDI+ serves only the decoding, and everything later works on plain
 * GDI objects held in Impl. The destructor shuts GDI+ down before the library handle goes.
 */
#include "lib/LwPngImage.h"

#include "lib/LwHelpers.h"
#include "lib/LwSystemLibrary.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <limits>
#include <new>

namespace LwLibrary {

namespace {

namespace Gp = Gdiplus;
namespace GpFlat = Gdiplus::DllExports;

// The few flat GDI+ functions a picture needs, from gdiplus.dll.
struct GdiPlusApi {
    // decltype takes each signature from the SDK headers without linking to the function.
    decltype(&Gp::GdiplusStartup) startup = nullptr;
    decltype(&Gp::GdiplusShutdown) shutdown = nullptr;
    decltype(&GpFlat::GdipLoadImageFromStream) loadImageFromStream = nullptr;
    decltype(&GpFlat::GdipDisposeImage) disposeImage = nullptr;
    decltype(&GpFlat::GdipGetImageWidth) getImageWidth = nullptr;
    decltype(&GpFlat::GdipGetImageHeight) getImageHeight = nullptr;
    decltype(&GpFlat::GdipCreateFromHDC) createFromHDC = nullptr;
    decltype(&GpFlat::GdipDeleteGraphics) deleteGraphics = nullptr;
    decltype(&GpFlat::GdipGraphicsClear) graphicsClear = nullptr;
    decltype(&GpFlat::GdipDrawImageRectI) drawImageRectI = nullptr;
};

// All or nothing: the chain stops at the first missing function, and Start then leaves GDI+
// unstarted.
bool ResolveAll(HMODULE module, GdiPlusApi& api)
{
    return Resolve(module, "GdiplusStartup", api.startup) && Resolve(module, "GdiplusShutdown", api.shutdown) &&
           Resolve(module, "GdipLoadImageFromStream", api.loadImageFromStream) &&
           Resolve(module, "GdipDisposeImage", api.disposeImage) &&
           Resolve(module, "GdipGetImageWidth", api.getImageWidth) &&
           Resolve(module, "GdipGetImageHeight", api.getImageHeight) &&
           Resolve(module, "GdipCreateFromHDC", api.createFromHDC) &&
           Resolve(module, "GdipDeleteGraphics", api.deleteGraphics) &&
           Resolve(module, "GdipGraphicsClear", api.graphicsClear) &&
           Resolve(module, "GdipDrawImageRectI", api.drawImageRectI);
}

// A movable global block until a stream takes it over.
class GlobalBlock {
public:
    // CreateStreamOnHGlobal requires a movable block, so GMEM_FIXED would not do here.
    explicit GlobalBlock(std::size_t size) : block_(GlobalAlloc(GMEM_MOVEABLE, size)) {}
    ~GlobalBlock()
    {
        if (block_)
            GlobalFree(block_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL Get() const { return block_; }
    // Gives up ownership without freeing; to be called once a stream owns the block.
    void Release() { block_ = nullptr; }

private:
    HGLOBAL block_;
};

// Drops one reference at the end of the scope. It adds none itself, so it must be given a
// reference the caller already owns.
class ComRelease {
public:
    explicit ComRelease(IUnknown* object) : object_(object) {}
    ~ComRelease()
    {
        if (object_)
            object_->Release();
    }
    ComRelease(const ComRelease&) = delete;
    ComRelease& operator=(const ComRelease&) = delete;

private:
    IUnknown* object_;
};

// Disposes of the image at the end of the scope. It refers to the function table rather than
// copying it, so the table must outlive the holder. Out() is meant for one call that fills the
// pointer; a second fill would overwrite an image that was never disposed of.
class GpImageHolder {
public:
    explicit GpImageHolder(const GdiPlusApi& api) : api_(api) {}
    ~GpImageHolder()
    {
        if (image_)
            api_.disposeImage(image_);
    }
    GpImageHolder(const GpImageHolder&) = delete;
    GpImageHolder& operator=(const GpImageHolder&) = delete;
    Gp::GpImage** Out() { return &image_; }
    Gp::GpImage* Get() const { return image_; }

private:
    const GdiPlusApi& api_;
    Gp::GpImage* image_ = nullptr;
};

// The same pattern for a drawing surface; it has to be destroyed while the DC it was made from
// still exists.
class GpGraphicsHolder {
public:
    explicit GpGraphicsHolder(const GdiPlusApi& api) : api_(api) {}
    ~GpGraphicsHolder()
    {
        if (graphics_)
            api_.deleteGraphics(graphics_);
    }
    GpGraphicsHolder(const GpGraphicsHolder&) = delete;
    GpGraphicsHolder& operator=(const GpGraphicsHolder&) = delete;
    Gp::GpGraphics** Out() { return &graphics_; }
    Gp::GpGraphics* Get() const { return graphics_; }

private:
    const GdiPlusApi& api_;
    Gp::GpGraphics* graphics_ = nullptr;
};

// Larger pictures than this are no resource of ours; GDI would refuse them anyway.
constexpr UINT kMaxSide = 16384;

// Rows of a DIB are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) with the
// low two bits cleared gives 16. Width 4 needs 12 and stays at 12.
std::size_t RowBytes24(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

} // namespace

// The width and height belong to the bitmap and are 0 without one. The mask, when present, has the
// same size. The pointers in api are valid only while library stays loaded, and started tells
// whether token must be handed back to GDI+.
struct LwPngImage::Impl {
    LwGdiObject bitmap;
    LwGdiObject mask;
    LwModule library;
    GdiPlusApi api;
    ULONG_PTR token = 0;
    bool started = false;
    int width = 0;
    int height = 0;

    void Start();
    void Stop();
};

// A failure is not reported to the caller; started stays false, and LoadPngResource checks it.
void LwPngImage::Impl::Start()
{
    // By full path, so that no gdiplus.dll beside the program is taken.
    library.Reset(LoadSystemLibrary(L"gdiplus.dll"));
    if (!library || !ResolveAll(library.Get(), api))
        return;
    Gp::GdiplusStartupInput input; // version 1, no debug callback, nothing suppressed
    // The output argument may be null because the input does not suppress the GDI+ background
    // thread.
    started = api.startup(&token, &input, nullptr) == Gp::Ok;
}

// Clearing started means a second call does not shut GDI+ down twice.
void LwPngImage::Impl::Stop()
{
    bitmap.Reset();
    mask.Reset();
    width = height = 0;
    if (started)
        api.shutdown(token);
    started = false;
    token = 0;
}

LwPngImage::LwPngImage() : impl_(std::make_unique<Impl>()) {}

// Returns an object even when GDI+ could not be started. LoadPngResource then returns false, while
// SetBitmap and the drawing methods still work.
std::unique_ptr<LwPngImage> LwPngImage::StartGdiPlus()
{
    std::unique_ptr<LwPngImage> image(new LwPngImage());
    image->impl_->Start();
    return image;
}

LwPngImage::~LwPngImage()
{
    impl_->Stop();
}

// The mask goes together with the bitmap because it was computed from that bitmap's pixels.
void LwPngImage::ClearBitmaps()
{
    impl_->bitmap.Reset();
    impl_->mask.Reset();
    impl_->width = 0;
    impl_->height = 0;
}

// Stores a copy, so the caller keeps its own bitmap. Null just clears the object and counts as
// success. On failure the object is left empty, since the old picture is freed first; for the same
// reason the argument must not be this object's own GetBitmap().
bool LwPngImage::SetBitmap(HBITMAP bitmap)
{
    ClearBitmaps();
    if (!bitmap)
        return true;
    // A width and height of 0 keep the original size.
    LwGdiObject copy(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
    BITMAP info = {};
    if (!copy || GetObjectW(copy.Get(), sizeof(info), &info) != sizeof(info))
        return false;
    impl_->bitmap = std::move(copy);
    impl_->width = info.bmWidth;
    impl_->height = info.bmHeight;
    return true;
}

// Copies the bytes into a global block, wraps that in a stream, lets GDI+ decode it, draws the
// image into a screen-compatible bitmap and stores a copy through SetBitmap. Any early return
// leaves the object empty, because the old picture is cleared at the start. The caller's bytes are
// not needed after the call.
bool LwPngImage::LoadPngResource(const void* bytes, std::size_t count)
{
    ClearBitmaps();
    const GdiPlusApi& api = impl_->api;
    if (!impl_->started || !bytes || count == 0 || count > std::numeric_limits<DWORD>::max())
        return false;

    GlobalBlock block(count);
    if (!block.Get())
        return false;
    // A movable block has no fixed address until it is locked.
    void* target = GlobalLock(block.Get());
    if (!target)
        return false;
    MemCopy(target, bytes, count);
    GlobalUnlock(block.Get());

    // ole32 is loaded with the first picture, not imported by the program.
    using CreateStreamFn = HRESULT(WINAPI*)(HGLOBAL, BOOL, IStream**);
    const auto createStream = reinterpret_cast<CreateStreamFn>(
        reinterpret_cast<void*>(SystemFunction(L"ole32.dll", "CreateStreamOnHGlobal")));
    IStream* stream = nullptr;
    // TRUE makes the stream free the block when it is released. If creation fails, the block still
    // belongs to GlobalBlock, which frees it on return.
    if (!createStream || FAILED(createStream(block.Get(), TRUE, &stream)) || !stream)
        return false;
    block.Release(); // the stream frees it with its last reference

    GpImageHolder image(api);
    {
        // Drops our reference after loading, on success and failure alike. GDI+ keeps its own
        // reference for as long as the image needs the stream.
        ComRelease ownStream(stream);
        if (api.loadImageFromStream(stream, image.Out()) != Gp::Ok || !image.Get())
            return false;
    }
    UINT width = 0;
    UINT height = 0;
    // The upper limit also keeps the later casts to int in range: 16384 passes, 16385 is refused.
    if (api.getImageWidth(image.Get(), &width) != Gp::Ok || api.getImageHeight(image.Get(), &height) != Gp::Ok ||
        width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return false;

    LwWindowDC screen(nullptr);
    if (!screen.Get())
        return false;
    LwDCHandle memory(CreateCompatibleDC(screen.Get()));
    // Made from the screen DC, because a bitmap compatible with a fresh memory DC would be
    // monochrome.
    LwGdiObject drawn(CreateCompatibleBitmap(screen.Get(), static_cast<int>(width), static_cast<int>(height)));
    if (!memory || !drawn)
        return false;
    bool painted = false;
    {
        // The graphics object is declared after the selection and so is destroyed before it. Both
        // are gone before SetBitmap copies the bitmap.
        LwSelectObject select(memory.Get(), drawn.Get());
        GpGraphicsHolder graphics(api);
        if (api.createFromHDC(memory.Get(), graphics.Out()) == Gp::Ok && graphics.Get()) {
            api.graphicsClear(graphics.Get(), 0xFF000000); // opaque black under transparent parts
            // Giving the size in pixels keeps GDI+ from scaling the picture by its stored
            // resolution.
            painted = api.drawImageRectI(graphics.Get(), image.Get(), 0, 0, static_cast<INT>(width),
                                         static_cast<INT>(height)) == Gp::Ok;
        }
    }
    if (!painted)
        return false;
    return SetBitmap(static_cast<HBITMAP>(drawn.Get()));
}

// Returns a zeroed heap block with a BITMAPINFO header followed by room for the pixels. For 5x2
// that is 2 rows of 16 bytes, 32 in all, on top of the header. A negative width or height adds no
// pixel bytes.
LwHeapBlock LwPngImage::CreateDibInfo24(int width, int height)
{
    std::uint64_t pixels = static_cast<std::uint64_t>(RowBytes24(width < 0 ? 0 : width)) *
                           static_cast<std::uint64_t>(height < 0 ? 0 : height);
    std::uint64_t size = sizeof(BITMAPINFO) + pixels;
    // The sum is made in 64 bits and checked before it is narrowed to size_t, which may have only
    // 32.
    if (size > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    LwHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<std::size_t>(size)));
    if (!block)
        throw std::bad_alloc();
    auto* info = static_cast<BITMAPINFO*>(block.Get());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height; // positive: bottom-up rows
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    info->bmiHeader.biCompression = BI_RGB;
    return block;
}

// Builds the mask: 255 in all three bytes where a pixel has the key colour, 0 elsewhere. Every
// pixel of that colour becomes transparent, also inside the picture. On an early return there is
// no mask, and BlitTransparent copies opaquely.
void LwPngImage::CreateDib24()
{
    impl_->mask.Reset();
    if (!impl_->bitmap)
        return;
    const int width = impl_->width;
    const int height = impl_->height;
    LwHeapBlock info = CreateDibInfo24(width, height);
    LwDCHandle imageDC(CreateCompatibleDC(nullptr));
    LwDCHandle maskDC(CreateCompatibleDC(nullptr));
    if (!imageDC || !maskDC)
        return;
    void* bits = nullptr;
    // Only the header of info is used here; the section allocates its own pixels, and bits points
    // into them for as long as the mask bitmap exists.
    LwGdiObject mask(CreateDIBSection(maskDC.Get(), static_cast<BITMAPINFO*>(info.Get()), DIB_RGB_COLORS, &bits,
                                      nullptr, 0));
    if (!mask || !bits)
        return;
    {
        LwSelectObject selectImage(imageDC.Get(), impl_->bitmap.Get());
        LwSelectObject selectMask(maskDC.Get(), mask.Get());
        // The copy converts the picture to 24 bits, so the loop below can rely on 3 bytes per
        // pixel.
        if (!BitBlt(maskDC.Get(), 0, 0, width, height, imageDC.Get(), 0, 0, SRCCOPY))
            return;
    }
    // GDI may batch its calls, so the copy has to be finished before the pixels are read directly.
    GdiFlush();

    // The key is the first pixel in memory: the bottom-left one.
    auto* rows = static_cast<std::uint8_t*>(bits);
    // The key is copied out because the loop turns the first pixel itself into 255, after which it
    // could no longer serve for comparison.
    const std::uint8_t key[3] = {rows[0], rows[1], rows[2]};
    const std::size_t stride = RowBytes24(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = rows + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            std::uint8_t value = (pixel[0] == key[0] && pixel[1] == key[1] && pixel[2] == key[2]) ? 255 : 0;
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    }
    impl_->mask = std::move(mask);
}

// Draws the whole picture without the mask. A bitmap can be selected into only one DC at a time,
// so nothing is drawn while it is selected elsewhere.
void LwPngImage::BlitBitmap(HDC target, int x, int y) const
{
    if (!impl_->bitmap || !target)
        return;
    LwDCHandle memory(CreateCompatibleDC(nullptr));
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory.Get(), impl_->bitmap.Get());
    if (!previous)
        return;
    BitBlt(target, x, y, impl_->width, impl_->height, memory.Get(), 0, 0, SRCCOPY);
    SelectObject(memory.Get(), previous);
}

// The scratch argument must be a memory DC, as the picture and the mask are selected into it in
// turn.
void LwPngImage::BlitTransparent(HDC target, HDC scratch, int x, int y) const
{
    if (!impl_->bitmap || !target || !scratch)
        return;
    const int width = impl_->width;
    const int height = impl_->height;
    // The previous object goes back at the end: a bitmap left selected here
    // could not be selected anywhere else (opaque draws, a new mask).
    HGDIOBJ previous = SelectObject(scratch, impl_->bitmap.Get());
    if (!previous)
        return;
    if (impl_->mask) {
        // XOR, AND, XOR leaves the target unchanged under white mask pixels and puts the picture
        // under black ones. With target 0x0F and picture 0x3C the first step gives 0x33. White
        // keeps 0x33, and the last XOR restores 0x0F; black makes it 0, and the last XOR gives
        // 0x3C.
        BitBlt(target, x, y, width, height, scratch, 0, 0, SRCINVERT);
        SelectObject(scratch, impl_->mask.Get());
        BitBlt(target, x, y, width, height, scratch, 0, 0, SRCAND);
        SelectObject(scratch, impl_->bitmap.Get());
        BitBlt(target, x, y, width, height, scratch, 0, 0, SRCINVERT);
    } else {
        BitBlt(target, x, y, width, height, scratch, 0, 0, SRCCOPY); // nothing is transparent yet
    }
    SelectObject(scratch, previous);
}

// The object keeps ownership. The handle is null without a picture and becomes invalid with the
// next load or clear.
HBITMAP LwPngImage::GetBitmap() const
{
    return static_cast<HBITMAP>(impl_->bitmap.Get());
}

// Null until CreateDib24 has succeeded for the current picture; owned by the object like the
// bitmap.
HBITMAP LwPngImage::GetMask() const
{
    return static_cast<HBITMAP>(impl_->mask.Get());
}

int LwPngImage::GetWidth() const
{
    return impl_->width;
}

int LwPngImage::GetHeight() const
{
    return impl_->height;
}

} // namespace LwLibrary
