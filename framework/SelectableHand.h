// A pile the user selects as a whole (a meld, a discard pile): a hand with a
// value, a selection frame, and a card-sized frame that keeps an empty pile
// clickable.
#pragma once

#include "framework/BaseHand.h"

#include <cstdint>

class SelectableHand : public BaseHand {
public:
    SelectableHand(const CardRenderer* renderer, LwLibrary::LwAppWindows* app, void* callbackContext);
    ~SelectableHand() override;

    void SetSelected(bool selected);
    bool IsSelected() const;

    void Clear() override;
    // An empty pile reports a click with no card.
    LRESULT OnLButtonDown(LPARAM position) override;
    void Layout(const RECT& area) override;
    LRESULT Paint(HWND window) override;
    void SaveXml(LwLibrary::LwXml& writer, const Deck& deck) const override;
    bool LoadXml(LwLibrary::LwXml& reader, Deck& deck) override;

    std::int32_t value = 0;

private:
    bool isSelected_ = false;
};
