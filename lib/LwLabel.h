// A static text, or a push button; owner-drawn ones act as hot-tracking
// buttons that report a click when the left button is released over them.
#pragma once

#include "lib/LwWindow.h"

namespace LwLibrary {

class LwLabel : public LwWindow {
public:
    LwLabel(const wchar_t* caption, bool asButton, bool sunken, bool ownerDraw);
    ~LwLabel() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
