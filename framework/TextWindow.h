// A one-line label on the table (a seat's name, a game's caption) in a
// child window of class "TEXTWINDOW", placed inside an area like a hand.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "lib/LwFont.h"
#include "lib/LwHandle.h"
#include "lib/LwToolTip.h"

#include <cstdint>
#include <string>

namespace LwLibrary {
class LwAppWindows;
}

// Writes a terminated text of at most kTooltipBufferChars units (BaseHand.h)
// into `text`; the tip shows its first 79.
using LabelTooltipCallback = void (*)(void* context, wchar_t* text, void* argument);

class TextWindow {
public:
    TextWindow();
    ~TextWindow();
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    // Creates the hidden window on the main window, with its tooltip.
    bool Create(LwLibrary::LwAppWindows& app);
    void Destroy();

    void SetText(const std::wstring& text);
    void SetColours(const COLORREF* text, const COLORREF* back);
    void Place(const RECT& area);
    void Show(bool show);

    HWND GetWindow() const;
    const std::wstring& GetText() const;
    const RECT& GetArea() const;

    // Placement as for hands: horizontal 8 left, 0x10 right, else centred;
    // vertical 2 top, 4 bottom, else centred.
    std::uint32_t xFlags = 1;
    std::uint32_t yFlags = 1;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    LabelTooltipCallback tooltipCallback = nullptr;
    void* callbackContext = nullptr;
    void* callbackArgument = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Paint(HWND window);
    LRESULT OnNotify(NMHDR* notification);

    LwLibrary::LwFont font_;
    LwLibrary::LwToolTip tooltip_;
    std::wstring text_;
    COLORREF backColour_ = 0;
    COLORREF textColour_ = 0;
    LwLibrary::LwWindowHandle window_;
    RECT area_{};
    RECT placedRect_{}; // where the window was last put
    bool placed_ = false;
};
