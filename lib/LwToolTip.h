// A tooltip with one tool over the owner's whole client area. The owner
// answers TTN_GETDISPINFOW with the text, and hands its window procedure's
// messages to RelayEvent, which passes the mouse's on to the control.
//
// The control (a top-level window, which costs a few milliseconds to make
// under Wine, and a table has many) is made at the first mouse move over the
// owner, which then reaches it as if it had been there all along: the tip
// shows after the usual delay. The owner is not subclassed: under Wine every
// message through a subclassed window costs a call to the server.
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
    // Any message of the owner's window: the mouse's go to the control.
    void RelayEvent(UINT message, WPARAM wParam, LPARAM lParam);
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
