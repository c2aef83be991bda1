/*
 * Wraps the system "ListBox" control: rows are added with a DWORD attached, and the selected row
 * is read back by index, data or text through window messages that are sent only once the window
 * exists.
 */
#include "lib/LwListBox.h"

#include <vector>

namespace LwLibrary {

LwListBox::LwListBox() = default;

LwListBox::~LwListBox() = default;

bool LwListBox::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwListBox::Create(HWND parent, int id, int x, int y, int width, int height)
{
    return CreateControl(L"ListBox", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, WS_EX_STATICEDGE, parent, id, x,
                         y, width, height);
}

// Without LBS_SORT the row goes to the end. Returns its index, a negative value if the control
// refuses it, or 0 when there is no window.
int LwListBox::AddItem(const wchar_t* text, DWORD data)
{
    if (!GetHwnd())
        return 0;
    const LRESULT index = SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    if (index >= 0)
        SendMessageW(GetHwnd(), LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    return static_cast<int>(index);
}

bool LwListBox::GetCurSel(int& index) const
{
    if (!GetHwnd())
        return false;
    const LRESULT selected = SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL answers LB_ERR (-1) when no row is selected.
    if (selected < 0)
        return false;
    index = static_cast<int>(selected);
    return true;
}

// 0 means either no selection or a row whose data is 0; GetCurSel tells them apart.
DWORD LwListBox::GetSelectedData() const
{
    int index = 0;
    if (!GetCurSel(index))
        return 0;
    return static_cast<DWORD>(SendMessageW(GetHwnd(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Without a window the output is left as it was; a bad index empties it.
void LwListBox::GetItemText(int index, std::wstring& out) const
{
    if (!GetHwnd())
        return;
    const LRESULT length = SendMessageW(GetHwnd(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        out.clear();
        return;
    }
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence the extra unit.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(GetHwnd(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    out.assign(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

// An index of -1 clears the selection. The control sends no LBN_SELCHANGE for changes made this
// way.
void LwListBox::SetCurSel(int index)
{
    if (GetHwnd())
        SendMessageW(GetHwnd(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

} // namespace LwLibrary
