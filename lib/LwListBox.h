// A list box that reports selection changes to its parent.
#pragma once

#include "lib/LwWindow.h"

#include <string>

namespace LwLibrary {

class LwListBox : public LwWindow {
public:
    LwListBox();
    ~LwListBox() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

    int AddItem(const wchar_t* text, DWORD data);
    // False (and `index` untouched) when nothing is selected.
    bool GetCurSel(int& index) const;
    DWORD GetSelectedData() const;
    void GetItemText(int index, std::wstring& out) const;
    void SetCurSel(int index);
};

} // namespace LwLibrary
