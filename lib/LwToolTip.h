// A tooltip with one tool over the owner's whole client area. The owner
// answers TTN_GETDISPINFOW with the text.
//
// The tooltip control (a top-level window, which costs a few milliseconds
// each under Wine, and a table has many) is made at the first mouse move
// over the owner, which then reaches the control as if it had been there all
// along: the tip shows after the usual delay.
#pragma once

#include <windows.h>

#include <memory>

namespace LwLibrary {

class LwToolTip {
public:
    LwToolTip();
    ~LwToolTip();
    LwToolTip(const LwToolTip&) = delete;
    LwToolTip& operator=(const LwToolTip&) = delete;

    // False when the owner is no window; the control itself comes later.
    bool Create(HWND owner, HINSTANCE instance);
    // Follows the owner's client area after it was laid out again.
    void UpdateRect();
    void Destroy();

    // The control; null until the mouse first moved over the owner.
    HWND GetHwnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
