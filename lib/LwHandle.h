// Small owning holders for system handles: each closes its handle exactly once.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace LwLibrary {

// Owns one handle; `Traits` names its type, the value that means "none" and the call that closes
// it. It can be moved but not copied, so two holders never close the same handle through a copy.
template <typename Traits>
class LwUniqueHandle {
public:
    using Type = typename Traits::Type;

    LwUniqueHandle() noexcept = default;
    // Takes ownership: the caller must not close `value` afterwards.
    explicit LwUniqueHandle(Type value) noexcept : value_(value) {}
    ~LwUniqueHandle() { Reset(); }

    LwUniqueHandle(const LwUniqueHandle&) = delete;
    LwUniqueHandle& operator=(const LwUniqueHandle&) = delete;
    LwUniqueHandle(LwUniqueHandle&& other) noexcept : value_(other.Release()) {}
    LwUniqueHandle& operator=(LwUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Type Get() const noexcept { return value_; }
    bool IsValid() const noexcept { return value_ != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives the handle up without closing it; that becomes the caller's duty.
    Type Release() noexcept { return std::exchange(value_, Traits::Invalid()); }
    void Reset(Type value = Traits::Invalid()) noexcept
    {
        // The new value is in place before the old one is closed. Do not pass the handle already
        // held: it would be closed and still kept.
        Type old = std::exchange(value_, value);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }

private:
    Type value_ = Traits::Invalid();
};

// CreateFile reports failure with INVALID_HANDLE_VALUE, not null. With the kernel traits below, a
// failed open would pass for a valid handle.
struct LwFileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

// For objects such as mutexes and events, whose create calls return null on failure.
struct LwKernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct LwFindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    // Search handles need FindClose; CloseHandle is the wrong call for them.
    static void Close(Type h) noexcept { ::FindClose(h); }
};

struct LwModuleTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::FreeLibrary(h); }
};

struct LwRegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

// DeleteObject fails for a pen, brush, font or bitmap that is still selected, so take the object
// out of its device context first.
struct LwGdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteObject(h); }
};

// For contexts made with CreateCompatibleDC or CreateDC. One from GetDC belongs in LwWindowDC.
struct LwMemoryDCTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteDC(h); }
};

struct LwIconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyIcon(h); }
};

struct LwHeapBlockTraits {
    using Type = void*;
    static Type Invalid() noexcept { return nullptr; }
    // The block must come from HeapAlloc on the process heap.
    static void Close(Type h) noexcept { ::HeapFree(::GetProcessHeap(), 0, h); }
};

struct LwMenuTraits {
    using Type = HMENU;
    static Type Invalid() noexcept { return nullptr; }
    // A menu assigned to a window is destroyed with it, so Release it from the holder once
    // assigned.
    static void Close(Type h) noexcept { ::DestroyMenu(h); }
};

struct LwWindowHandleTraits {
    using Type = HWND;
    static Type Invalid() noexcept { return nullptr; }
    // Works only on the thread that created the window. A child dies with its parent, so its
    // holder should go first.
    static void Close(Type h) noexcept { ::DestroyWindow(h); }
};

struct LwImageListTraits {
    using Type = HIMAGELIST;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::ImageList_Destroy(h); }
};

using LwFileHandle = LwUniqueHandle<LwFileHandleTraits>;
using LwKernelHandle = LwUniqueHandle<LwKernelHandleTraits>;
using LwFindHandle = LwUniqueHandle<LwFindHandleTraits>;
using LwModule = LwUniqueHandle<LwModuleTraits>;
using LwRegKey = LwUniqueHandle<LwRegKeyTraits>;
using LwGdiObject = LwUniqueHandle<LwGdiObjectTraits>;
using LwDCHandle = LwUniqueHandle<LwMemoryDCTraits>;
using LwIconHandle = LwUniqueHandle<LwIconTraits>;
using LwHeapBlock = LwUniqueHandle<LwHeapBlockTraits>;
using LwMenuHandle = LwUniqueHandle<LwMenuTraits>;
using LwWindowHandle = LwUniqueHandle<LwWindowHandleTraits>;
using LwImageList = LwUniqueHandle<LwImageListTraits>;
// A kernel handle closed with CloseHandle (the application's mutex, for one).
using CloseHandleHolder = LwKernelHandle;

// A device context obtained with GetDC, released with ReleaseDC.
class LwWindowDC {
public:
    // A null window gives the context of the whole screen. The window is kept because ReleaseDC
    // needs the same one.
    explicit LwWindowDC(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~LwWindowDC()
    {
        if (dc_)
            ::ReleaseDC(window_, dc_);
    }
    LwWindowDC(const LwWindowDC&) = delete;
    LwWindowDC& operator=(const LwWindowDC&) = delete;
    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint and EndPaint around one WM_PAINT, whatever happens between.
class LwPaintDC {
public:
    explicit LwPaintDC(HWND window) noexcept : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    ~LwPaintDC() { ::EndPaint(window_, &paint_); }
    LwPaintDC(const LwPaintDC&) = delete;
    LwPaintDC& operator=(const LwPaintDC&) = delete;
    HDC Get() const noexcept { return dc_; }
    const RECT& PaintRect() const noexcept { return paint_.rcPaint; }

private:
    HWND window_;
    // Must stay declared before `dc_`: members are initialised in this order, and the braces would
    // otherwise clear what BeginPaint had just filled in, PaintRect's rectangle included.
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects an object into a device context for the holder's lifetime.
class LwSelectObject {
public:
    // A null object selects nothing, and `old_` then stays null so that the destructor restores
    // nothing.
    LwSelectObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? ::SelectObject(dc, object) : nullptr) {}
    // Declare the holder after the context and the object, so that it puts the old object back
    // while both still exist.
    ~LwSelectObject()
    {
        if (old_)
            ::SelectObject(dc_, old_);
    }
    LwSelectObject(const LwSelectObject&) = delete;
    LwSelectObject& operator=(const LwSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace LwLibrary
