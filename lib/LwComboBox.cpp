/*
 * Keeps a drop-down's entries in a vector and copies them to the Win32 control by messages.
 * InsertItem records an entry whether or not the window exists, and Fill later sends the recorded
 * ones to the control, so a caller can list first, create next and fill last. GetSelectedData and
 * SelectByData then work on the control alone, by the data value attached to each entry.
 */
#include "lib/LwComboBox.h"

namespace LwLibrary {

namespace {

int Compare(const std::wstring& a, const wchar_t* b)
{
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b, -1);
}

} // namespace

struct LwComboBox::Impl {
    std::vector<LwComboBoxItem> items;
    bool ownerDraw;
    bool sorted;
};

// Impl declares ownerDraw before sorted, so the aggregate takes the two arguments in the opposite
// order.
LwComboBox::LwComboBox(bool sorted, bool ownerDraw) : impl_(new Impl{{}, ownerDraw, sorted}) {}

LwComboBox::~LwComboBox() = default;

bool LwComboBox::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwComboBox::Create(HWND parent, int id, int x, int y, int width, int height)
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    // CBS_HASSTRINGS makes the owner-drawn control store the text itself; without it CB_ADDSTRING
    // would keep only the pointer and CB_GETLBTEXT could not return the name.
    if (impl_->ownerDraw)
        style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
    return CreateControl(L"ComboBox", style, 0, parent, id, x, y, width, height);
}

void LwComboBox::InsertItem(const wchar_t* text, DWORD data, bool toControl)
{
    if (!text)
        text = L"";
    auto insertAt = impl_->items.end();
    bool found = false;
    int index = 0;
    for (auto it = impl_->items.begin(); it != impl_->items.end(); ++it) {
        const int order = Compare(it->text, text);
        if (order == CSTR_EQUAL)
            return;
        if (order == CSTR_GREATER_THAN && !found) {
            insertAt = it;
            found = true;
        }
        // In a sorted list the count of smaller texts is the new entry's position: with Blue and
        // Red listed, Green follows one smaller text, so index is 1, the same place as insertAt.
        if (order == CSTR_LESS_THAN)
            ++index;
    }
    if (impl_->sorted && found)
        impl_->items.insert(insertAt, LwComboBoxItem{text, data});
    else
        impl_->items.push_back(LwComboBoxItem{text, data});

    HWND window = GetHwnd();
    if (!toControl || !window)
        return;
    LRESULT at;
    if (impl_->sorted)
        at = SendMessageW(window, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    else
        at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ERR and CB_ERRSPACE are both negative.
    if (at < 0)
        return;
    SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void LwComboBox::AddItem(const std::wstring& text, DWORD data, bool toControl)
{
    InsertItem(text.c_str(), data, toControl);
}

bool LwComboBox::Fill(DWORD dataToSelect)
{
    HWND window = GetHwnd();
    if (!window)
        return false;
    bool added = false;
    bool selected = false;
    for (const LwComboBoxItem& item : impl_->items) {
        if (item.data == 0xFFFFFFFFu)
            continue;
        const LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
        if (at < 0)
            continue;
        added = true;
        SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(item.data));
        if (item.data == dataToSelect) {
            SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            selected = true;
        }
    }
    if (!selected)
        SendMessageW(window, CB_SETCURSEL, 0, 0);
    return added;
}

// Gives 0 for no window, for no selection and for an entry whose data is 0, so a caller cannot
// tell these apart.
DWORD LwComboBox::GetSelectedData() const
{
    HWND window = GetHwnd();
    if (!window)
        return 0;
    const LRESULT at = SendMessageW(window, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return 0;
    return static_cast<DWORD>(SendMessageW(window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Takes the first match, and a value not found leaves the selection as it was.
void LwComboBox::SelectByData(DWORD data)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    const LRESULT count = SendMessageW(window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<DWORD>(SendMessageW(window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
            SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

const std::vector<LwComboBoxItem>& LwComboBox::GetItems() const
{
    return impl_->items;
}

} // namespace LwLibrary
