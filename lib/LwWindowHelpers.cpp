/*
 * Places windows, opens documents through the shell, moves text and numbers in and out of dialog
 * items, and holds a drawing pen. The centring functions all end in CentreInArea, which works in
 * screen coordinates. The number functions treat 0 and an empty item as the same value in both
 * directions. A pen stays selected for the life of its holder, so the DC must outlive it.
 */
#include "lib/LwWindowHelpers.h"

#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwSystemLibrary.h"

#include <shellapi.h>

#include <vector>

namespace LwLibrary {

void GetWorkArea(RECT& out)
{
    // If the query fails, the whole primary screen serves as the work area.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &out, 0))
        out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void CentreInArea(HWND window, int left, int top, int width, int height)
{
    RECT work;
    GetWorkArea(work);
    if (left < work.left || left > work.right || top < work.top || top > work.bottom) {
        left = 0;
        top = 0;
        width = work.right - work.left;
        height = work.bottom - work.top;
    }
    RECT own;
    if (!GetWindowRect(window, &own))
        return;
    // A window 400 wide in an area 1000 wide from 100 gets x = 100 + 600 / 2 = 400. One 1000 wide
    // in an area 800 wide from 0 would get -100, which is raised to 0 so that its left edge stays
    // visible.
    int x = left + (width - (own.right - own.left)) / 2;
    int y = top + (height - (own.bottom - own.top)) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CentreOnScreen(HWND window)
{
    CentreInArea(window, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void CentreInWindowRect(HWND window, HWND reference)
{
    RECT area;
    if (!GetWindowRect(reference, &area))
        return;
    CentreInArea(window, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void CentreOnParent(HWND window)
{
    HWND parent = GetParent(window);
    if (parent)
        CentreInWindowRect(window, parent);
    else
        CentreOnScreen(window);
}

bool OpenWithShell(const wchar_t* target)
{
    // The shell is loaded only for this.
    using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    const auto execute =
        reinterpret_cast<ShellExecuteFn>(reinterpret_cast<void*>(SystemFunction(L"shell32.dll", "ShellExecuteW")));
    if (!execute)
        return false;
    const auto result = reinterpret_cast<INT_PTR>(execute(nullptr, L"open", target, nullptr, nullptr, SW_SHOW));
    // ShellExecuteW reports success as a value above 32; smaller ones are error codes.
    return result > 32;
}

void GetWindowTextString(std::wstring& out, HWND dialog, int itemId)
{
    out.clear();
    HWND item = GetDlgItem(dialog, itemId);
    if (!item)
        return;
    const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(item, buffer.data(), static_cast<int>(buffer.size()));
    // WM_GETTEXTLENGTH may report more than the text holds, so the count actually copied sets the
    // length.
    out.assign(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

int GetDlgItemNumber(HWND dialog, int itemId)
{
    // Room for 4096 units and the closing null; a longer text is cut there.
    std::vector<wchar_t> buffer(4097, L'\0');
    if (GetDlgItemTextW(dialog, itemId, buffer.data(), static_cast<int>(buffer.size())) == 0)
        return 0;
    return ParseIntText(buffer.data());
}

void SetDlgItemTextNumber(HWND dialog, int itemId, int number)
{
    const std::wstring text = number == 0 ? std::wstring() : std::to_wstring(number);
    SetDlgItemTextW(dialog, itemId, text.c_str());
}

struct LwPen::Impl {
    HGDIOBJ previous = nullptr;
    LwGdiObject pen;
    HDC dc = nullptr;
    COLORREF colour = 0;
    int style = PS_SOLID;
    int width = 2;
};

LwPen::LwPen(HDC dc, COLORREF colour) : impl_(std::make_unique<Impl>())
{
    impl_->dc = dc;
    impl_->colour = colour;
    impl_->pen.Reset(CreatePen(impl_->style, impl_->width, colour));
    // Without a pen or a DC, previous stays null and the destructor selects nothing back.
    if (impl_->pen && dc)
        impl_->previous = SelectObject(dc, impl_->pen.Get());
}

LwPen::~LwPen()
{
    // The old object must go back before the pen is destroyed with impl_, because GDI does not
    // delete a pen that is still selected.
    if (impl_->previous)
        SelectObject(impl_->dc, impl_->previous);
}

COLORREF LwPen::GetColour() const
{
    return impl_->colour;
}

std::unique_ptr<LwPen> GdiPenSelect(HDC dc, COLORREF colour)
{
    return std::make_unique<LwPen>(dc, colour);
}

// Taking the holder by value ends the caller's ownership, so the pen cannot be restored twice.
void GdiPenRestore(std::unique_ptr<LwPen> pen)
{
    pen.reset();
}

} // namespace LwLibrary
