// A card table for framework tests: a hidden main window, the application
// object that parents hands and labels to it, and the card renderer.
#pragma once

#include "framework/CardsDll.h"
#include "lib/LwApp.h"
#include "support/GuiHarness.h"

#include <windows.h>

namespace TestSupport {

struct CardTable {
    explicit CardTable(int width = 800, int height = 600, bool shown = false)
        : main(width, height, shown), app(2001, 2000, 2002, main.Get()),
          renderer(CardsDll::CreateForProgram(app))
    {
    }

    RECT Area() const
    {
        RECT area{};
        GetClientRect(main.Get(), &area);
        return area;
    }
    int W() const { return renderer->GetCardWidth(); }
    int H() const { return renderer->GetCardHeight(); }

    TestWindow main;
    LwLibrary::LwAppWindows app;
    CardRenderer renderer;
};

// A child window's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace TestSupport
