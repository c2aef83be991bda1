// An off-screen buffer for flicker-free painting: draw into GetDC() with
// coordinates relative to the rectangle's top-left corner, then Release()
// copies it to the target.
#pragma once

#include <windows.h>

#include <memory>

namespace LwLibrary {

class LwMemoryDC {
public:
    // Throws std::bad_alloc when the buffer cannot be had.
    static std::unique_ptr<LwMemoryDC> Create(HDC target, const RECT& rectangle, COLORREF background);
    // Copies the buffer to the target, then frees it.
    static void Release(std::unique_ptr<LwMemoryDC> buffer);

    // Frees the buffer without copying it.
    ~LwMemoryDC();
    LwMemoryDC(const LwMemoryDC&) = delete;
    LwMemoryDC& operator=(const LwMemoryDC&) = delete;

    HDC GetDC() const;
    int GetWidth() const;
    int GetHeight() const;

private:
    LwMemoryDC();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
