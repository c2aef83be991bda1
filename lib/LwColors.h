// The owner-drawn colour choice: each colour's name drawn in its colour.
#pragma once

#include "lib/LwComboBox.h"

#include <cstddef>

namespace LwLibrary {

class LwApp;

struct LwColorEntry {
    UINT textId;
    COLORREF color;
};

constexpr std::size_t kColorCount = 100;
// The named colours in list order; entry i is named by string 21000 + i.
extern const LwColorEntry LwColorList[kColorCount];

class LwColors : public LwComboBox {
public:
    LwColors();
    ~LwColors() override;

    // Adds every colour of LwColorList to the item list (not yet the control).
    void AddColorList(const LwApp& app);
    // For the owner's WM_DRAWITEM.
    void DrawItem(const DRAWITEMSTRUCT& item) const;
};

} // namespace LwLibrary
