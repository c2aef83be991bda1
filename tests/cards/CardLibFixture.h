// Loads the card-drawing library the way a user's machine gets it: RCDATA
// 1401 of this executable written to a temporary file and loaded from there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using CdtInit = BOOL(WINAPI*)(int*, int*);
using CdtDraw = BOOL(WINAPI*)(HDC, int, int, int, int, DWORD);
using CdtDrawExt = BOOL(WINAPI*)(HDC, int, int, int, int, int, int, DWORD);
using CdtTerm = void(WINAPI*)();

// Gives the card tests a loaded drawing library and a bitmap whose pixels they can read.
// EmbeddedCardLib does all its work in the constructor and simply stops at the first failure, so a
// test must check Loaded() before calling through the function pointers, which die with the
// object. PixelSurface offers a device context for the library to draw on and direct access to the
// same memory for checking the result. Both own system resources and cannot be copied.
class EmbeddedCardLib {
public:
    EmbeddedCardLib()
    {
        HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1401), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
        if (!res) return;
        HGLOBAL data = LoadResource(nullptr, res);
        const DWORD size = SizeofResource(nullptr, res);
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes || !size) return;
        resourceSize = size;

        wchar_t dir[MAX_PATH] = {}, file[MAX_PATH] = {};
        // Passing 0 makes Windows choose a unique name and create the file at once. The path is
        // therefore stored straight away, so that the destructor deletes the file even if a later
        // step fails.
        if (!GetTempPathW(MAX_PATH, dir) || !GetTempFileNameW(dir, L"cdl", 0, file)) return;
        path_ = file;
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        const BOOL ok = WriteFile(h, bytes, size, &written, nullptr);
        // The handle was opened without sharing, so it must be closed before LoadLibraryW can open
        // the file.
        CloseHandle(h);
        // A short write counts as failure; a truncated library is never loaded.
        if (!ok || written != size) return;

        module_ = LoadLibraryW(file);
        if (!module_) return;
        init = reinterpret_cast<CdtInit>(reinterpret_cast<void*>(GetProcAddress(module_, "cdtInit")));
        draw = reinterpret_cast<CdtDraw>(reinterpret_cast<void*>(GetProcAddress(module_, "cdtDraw")));
        drawExt = reinterpret_cast<CdtDrawExt>(reinterpret_cast<void*>(GetProcAddress(module_, "cdtDrawExt")));
        term = reinterpret_cast<CdtTerm>(reinterpret_cast<void*>(GetProcAddress(module_, "cdtTerm")));
    }
    ~EmbeddedCardLib()
    {
        // The library has to be unloaded first, because Windows will not delete a file that is
        // still mapped as a module.
        if (module_) FreeLibrary(module_);
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    EmbeddedCardLib(const EmbeddedCardLib&) = delete;
    EmbeddedCardLib& operator=(const EmbeddedCardLib&) = delete;

    // True only when all four functions were found, not merely when the module loaded.
    bool Loaded() const { return module_ && init && draw && drawExt && term; }

    // Set before the file is written, so it can be non-zero although loading failed.
    DWORD resourceSize = 0;
    CdtInit init = nullptr;
    CdtDraw draw = nullptr;
    CdtDrawExt drawExt = nullptr;
    CdtTerm term = nullptr;

private:
    HMODULE module_ = nullptr;
    std::wstring path_;
};

// A 32-bit top-down memory bitmap to draw cards into.
class PixelSurface {
public:
    PixelSurface(int w, int h, COLORREF fill) : width(w), height(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        // A negative height puts the top row first, so pixel (x, y) is bits[y * width + x]. Rows
        // of 32-bit pixels need no padding.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap_ = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        // The memory belongs to the bitmap and is gone once the bitmap is deleted.
        bits = static_cast<uint32_t*>(p);
        old_ = SelectObject(dc, bitmap_);
        Fill(fill);
    }
    ~PixelSurface()
    {
        // The bitmap must be selected out of the context before it can be deleted.
        SelectObject(dc, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc);
    }
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;

    void Fill(COLORREF c)
    {
        // GDI may hold drawing calls back in a batch; flushing completes them before the memory is
        // touched directly. The readers below flush for the same reason.
        GdiFlush();
        for (int i = 0; i < width * height; ++i) bits[i] = Pixel(c);
    }
    // Swaps the byte order: a COLORREF keeps red in the low byte, the bitmap keeps blue there.
    // RGB(255, 0, 0) is 0x0000FF as a COLORREF and 0xFF0000 here.
    static uint32_t Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    // There is no range check, so x and y must lie inside the surface.
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        const uint32_t p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Mixes the pixels in row by row, so the same colours in other places give another value. It
    // takes in the unused top byte too, which At() masks off. The rectangle must lie inside the
    // surface.
    uint64_t Hash(int x0, int y0, int w, int h) const
    {
        GdiFlush();
        uint64_t hash = 1469598103934665603ull;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) hash = (hash ^ bits[y * width + x]) * 1099511628211ull;
        return hash;
    }
    // Writes the surface as a 24-bit BMP, replacing any older file only once
    // the new one is complete.
    bool SaveBmp(const std::wstring& path) const
    {
        GdiFlush();
        // BMP rows are padded to a multiple of four bytes: 71 pixels need 213 bytes and take 216.
        const int stride = (width * 3 + 3) & ~3;
        BITMAPFILEHEADER fh = {};
        BITMAPINFOHEADER ih = {};
        ih.biSize = sizeof(ih);
        ih.biWidth = width;
        ih.biHeight = height;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        ih.biSizeImage = DWORD(stride * height);
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + ih.biSizeImage;
        std::vector<uint8_t> data(ih.biSizeImage);
        for (int y = 0; y < height; ++y) {
            // The positive height in the header means the bottom row comes first, so file row 0 is
            // surface row height - 1.
            const uint32_t* row = bits + (height - 1 - y) * width;
            uint8_t* out = data.data() + y * stride;
            for (int x = 0; x < width; ++x) {
                out[x * 3] = uint8_t(row[x]);
                out[x * 3 + 1] = uint8_t(row[x] >> 8);
                out[x * 3 + 2] = uint8_t(row[x] >> 16);
            }
        }
        const std::wstring temp = path + L".tmp";
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD n1 = 0, n2 = 0, n3 = 0;
        const bool ok = WriteFile(h, &fh, sizeof(fh), &n1, nullptr) && WriteFile(h, &ih, sizeof(ih), &n2, nullptr) &&
                        WriteFile(h, data.data(), DWORD(data.size()), &n3, nullptr) && n3 == data.size();
        CloseHandle(h);
        // If writing or renaming fails, the temporary file is removed and an older file at the
        // path stays.
        if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileW(temp.c_str());
            return false;
        }
        return true;
    }

    int width;
    int height;
    HDC dc = nullptr;
    uint32_t* bits = nullptr;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The back designs the library offers, and the twelve the options dialog shows.
inline std::vector<int> AllBackDesigns() { return {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 67, 68}; }
// Leaves out 53, 57 and 68 from the full list.
inline std::vector<int> DialogBackDesigns() { return {54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 67}; }
