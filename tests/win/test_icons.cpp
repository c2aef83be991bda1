// The toolbar pictures and the program icon: present in every module built
// from the resources, each with a 32 and a 16 pixel image, and usable in the
// toolbar's 8-bit masked image lists.
#include <doctest/doctest.h>

#include <windows.h>
#include <commctrl.h>

#include "lib/LwHandle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace LwLibrary;

namespace {

// Checks the icon resources of the running module in two ways. The toolbar pictures, ids 5100 and
// 5200 plus a position, are loaded, put in a masked image list and drawn over a plain colour to
// see that the mask leaves a sensible share covered. The icon group directories are then read
// directly through GroupImages, because the loading functions scale a neighbouring size and would
// hide a missing image.
constexpr int kButtons = 19;

// Sole owner of the list: copying is deleted because two owners would destroy the same handle
// twice. A null handle is accepted, so a failed creation can be tested afterwards.
struct ImageList {
    explicit ImageList(HIMAGELIST list) : handle(list) {}
    ~ImageList()
    {
        if (handle)
            ImageList_Destroy(handle);
    }
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    HIMAGELIST handle;
};

#pragma pack(push, 2)
// Packing to 2 keeps an entry at its stored 14 bytes; default alignment would pad it to 16 and
// misread every entry after the first.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The (width, bits per pixel) of every image of an icon group resource.
std::vector<std::pair<int, int>> GroupImages(HMODULE module, const wchar_t* name)
{
    std::vector<std::pair<int, int>> out;
    HRSRC res = FindResourceW(module, name, RT_GROUP_ICON);
    if (!res)
        return out;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    // The directory starts with three WORDs, the third being the image count; the entries follow
    // at byte 6.
    const WORD count = reinterpret_cast<const WORD*>(data)[2];
    const auto* entries = reinterpret_cast<const GroupEntry*>(data + 6);
    // A width of 256 does not fit in a BYTE and is stored as 0.
    for (WORD i = 0; i < count; ++i)
        out.emplace_back(entries[i].width ? entries[i].width : 256, entries[i].bits);
    return out;
}

const wchar_t* IdName(int id) { return MAKEINTRESOURCEW(id); }

} // namespace

TEST_CASE("each toolbar picture fills the next place of an 8-bit masked image list")
{
    HMODULE module = GetModuleHandleW(nullptr);
    for (int base : {5100, 5200}) {
        CAPTURE(base);
        ImageList list(ImageList_Create(32, 32, ILC_COLOR8 | ILC_MASK, 0, 20));
        REQUIRE(list.handle);
        for (int i = 0; i < kButtons; ++i) {
            CAPTURE(i);
            HICON icon = LoadIconW(module, IdName(base + i));
            REQUIRE(icon);
            // Index -1 appends and returns the new place, so a match with i shows that no picture
            // was skipped.
            CHECK(ImageList_ReplaceIcon(list.handle, -1, icon) == i);
        }
        CHECK(ImageList_GetImageCount(list.handle) == kButtons);

        // Drawn through the mask onto a plain colour, every picture leaves
        // some of the colour showing and covers some of it.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 32;
        info.bmiHeader.biHeight = -32;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        LwDCHandle dc(CreateCompatibleDC(nullptr));
        LwGdiObject bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        REQUIRE(bitmap);
        LwSelectObject selected(dc.Get(), bitmap.Get());
        const uint32_t background = 0x00FF00FF; // magenta: in no picture
        auto* pixels = static_cast<uint32_t*>(bits);
        for (int i = 0; i < kButtons; ++i) {
            CAPTURE(i);
            std::fill(pixels, pixels + 32 * 32, background);
            REQUIRE(ImageList_Draw(list.handle, i, dc.Get(), 0, 0, ILD_NORMAL));
            // GDI may batch drawing, so it is flushed before the bitmap's memory is read directly.
            GdiFlush();
            int shown = 0;
            for (int p = 0; p < 32 * 32; ++p)
                shown += (pixels[p] & 0xFFFFFF) == background ? 1 : 0;
            // Of 1024 pixels at least 33 must show the background and at most 823 may, which
            // leaves at least 201 covered.
            CHECK(shown > 32);
            CHECK(shown < 32 * 32 - 200);
        }
    }
}

TEST_CASE("the program icon loads by name at 32 and 16 pixels")
{
    HMODULE module = GetModuleHandleW(nullptr);
    CHECK(LoadIconW(module, L"VANTREL") != nullptr);
    // Loaded without LR_SHARED, so this icon must be destroyed by its holder, unlike one from
    // LoadIconW.
    LwIconHandle small(static_cast<HICON>(LoadImageW(module, L"VANTREL", IMAGE_ICON, 16, 16, 0)));
    REQUIRE(small);
    ICONINFO parts{};
    REQUIRE(GetIconInfo(small.Get(), &parts));
    // GetIconInfo hands out new bitmaps, and both must be deleted by the caller.
    LwGdiObject colour(parts.hbmColor), mask(parts.hbmMask);
    BITMAP bm{};
    REQUIRE(GetObjectW(colour.Get(), sizeof bm, &bm));
    CHECK(bm.bmWidth == 16);
    CHECK(bm.bmHeight == 16);
}

TEST_CASE("every icon holds its own 32 and 16 pixel images in 32-bit and 8-bit colour")
{
    HMODULE module = GetModuleHandleW(nullptr);
    // The number goes along for CAPTURE, since a pointer made by IdName holds an id and cannot be
    // read as text.
    std::vector<std::pair<const wchar_t*, int>> names{{L"VANTREL", 0}};
    for (int i = 0; i < kButtons; ++i) {
        names.emplace_back(IdName(5100 + i), 5100 + i);
        names.emplace_back(IdName(5200 + i), 5200 + i);
    }
    for (const auto& [name, id] : names) {
        CAPTURE(id);
        const auto images = GroupImages(module, name);
        for (int width : {32, 16})
            for (int bpp : {32, 8}) {
                CAPTURE(width);
                CAPTURE(bpp);
                CHECK(std::find(images.begin(), images.end(), std::make_pair(width, bpp)) != images.end());
            }
    }
}
