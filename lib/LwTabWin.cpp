/*
 * Wraps the common controls' tab control: the constructor registers its window class, Create makes
 * the child window through CreateControl, and tabs are then filled and chosen by messages.
 */
#include "lib/LwTabWin.h"

#include <commctrl.h>

#include <string>

namespace LwLibrary {

LwTabWin::LwTabWin()
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TAB_CLASSES};
    InitCommonControlsEx(&init);
}

LwTabWin::~LwTabWin() = default;

bool LwTabWin::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwTabWin::Create(HWND parent, int id, int x, int y, int width, int height)
{
    return CreateControl(WC_TABCONTROLW, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent, id, x, y, width, height);
}

void LwTabWin::InsertTab(int index, LPARAM parameter, const wchar_t* text)
{
    if (!GetHwnd())
        return;
    // A null text becomes an empty label. The control keeps its own copy of the text, so this
    // buffer may end with the call.
    std::wstring copy = text ? text : L""; // the item structure wants a writable text
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = copy.data();
    item.lParam = parameter;
    SendMessageW(GetHwnd(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void LwTabWin::SelectTab(int index)
{
    if (!GetHwnd())
        return;
    ShowWindow(GetHwnd(), SW_SHOW);
    // TCM_SETCURSEL sends the parent no TCN_SELCHANGE, so a caller cannot count on it to switch
    // pages.
    SendMessageW(GetHwnd(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(GetHwnd(), TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
}

} // namespace LwLibrary
