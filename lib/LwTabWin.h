// A tab control.
#pragma once

#include "lib/LwWindow.h"

namespace LwLibrary {

// InsertTab and SelectTab do nothing until Create has made the window; each tab carries the
// caller's parameter as item data.
class LwTabWin : public LwWindow {
public:
    LwTabWin();
    ~LwTabWin() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

    void InsertTab(int index, LPARAM parameter, const wchar_t* text);
    void SelectTab(int index);
};

} // namespace LwLibrary
