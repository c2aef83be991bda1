// A drop-down list with an item list of its own. A sorted combo keeps its
// list and the control in alphabetical order itself (never CBS_SORT).
#pragma once

#include "lib/LwWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {

struct LwComboBoxItem {
    std::wstring text;
    DWORD data;
};

class LwComboBox : public LwWindow {
public:
    LwComboBox(bool sorted, bool ownerDraw);
    ~LwComboBox() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

    // A text equal to one already listed (ignoring case) is refused.
    void InsertItem(const wchar_t* text, DWORD data, bool toControl);
    void AddItem(const std::wstring& text, DWORD data, bool toControl);
    // Puts every item whose data is not -1 into the (empty) control and selects
    // the last one carrying `dataToSelect`, else index 0.
    bool Fill(DWORD dataToSelect);
    DWORD GetSelectedData() const;
    void SelectByData(DWORD data);

    const std::vector<LwComboBoxItem>& GetItems() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
