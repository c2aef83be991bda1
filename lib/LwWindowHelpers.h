// Placing windows, opening documents with the user's programs, dialog items
// as text and numbers, the frame of a dialog procedure, and a pen holder.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace LwLibrary {

// Centres `window` in the area; an area whose top-left corner lies off the
// work area is replaced by the work area's size from (0, 0). Never places the
// window at a negative position.
void CentreInArea(HWND window, int left, int top, int width, int height);
void CentreOnScreen(HWND window);
void CentreInWindowRect(HWND window, HWND reference);
// On the parent, or on the screen when there is none.
void CentreOnParent(HWND window);
void GetWorkArea(RECT& out);

bool OpenWithShell(const wchar_t* target);

void GetWindowTextString(std::wstring& out, HWND dialog, int itemId);
// Lenient: leading non-digits are skipped; 0 for an empty item.
int GetDlgItemNumber(HWND dialog, int itemId);
// 0 leaves the item empty.
void SetDlgItemTextNumber(HWND dialog, int itemId, int number);

// The frame of a dialog procedure whose dialog is given a context object
// (the creation parameter): WM_INITDIALOG keeps it in DWLP_USER, `handle`
// gets it with every message (null before WM_INITDIALOG), and no exception
// leaves through the system's code (the message counts as not handled).
template <typename Context>
INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            INT_PTR (*handle)(HWND, UINT, WPARAM, LPARAM, Context*))
{
    try {
        if (message == WM_INITDIALOG)
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return handle(dialog, message, wParam, lParam,
                      reinterpret_cast<Context*>(GetWindowLongPtrW(dialog, DWLP_USER)));
    } catch (...) {
        return FALSE;
    }
}

// A solid pen, two pixels wide, selected into a DC; the previous object is
// selected back and the pen deleted when the holder goes.
class LwPen {
public:
    LwPen(HDC dc, COLORREF colour);
    ~LwPen();
    LwPen(const LwPen&) = delete;
    LwPen& operator=(const LwPen&) = delete;

    COLORREF GetColour() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<LwPen> GdiPenSelect(HDC dc, COLORREF colour);
void GdiPenRestore(std::unique_ptr<LwPen> pen);

} // namespace LwLibrary
