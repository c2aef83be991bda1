// The status bar along the bottom of the main window, with parts whose widths
// are kept in percent of the parent's client width.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LwLibrary {

class LwStatusBar {
public:
    LwStatusBar();
    ~LwStatusBar();
    LwStatusBar(const LwStatusBar&) = delete;
    LwStatusBar& operator=(const LwStatusBar&) = delete;

    bool Create(HWND parent, const std::vector<std::uint8_t>& widthsInPercent);
    void Destroy();
    // Lays the parts out for the parent's current client size.
    void Resize();
    // 0 while hidden or without a window.
    int GetHeight() const;
    void SetText(int part, const wchar_t* text);
    void SetTextString(int part, const std::wstring& text);
    // Shows or hides the bar (the view option).
    void Show(bool shown);
    bool IsShown() const;

    HWND GetHwnd() const;
    // The part right edges of the last Resize, in pixels; the last is -1.
    const std::vector<int>& GetEdges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
