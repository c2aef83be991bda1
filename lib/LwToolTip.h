// A tooltip with one tool over the owner's whole client area. The owner
// answers TTN_GETDISPINFOW with the text.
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

    bool Create(HWND owner, HINSTANCE instance);
    // Follows the owner's client area after it was laid out again.
    void UpdateRect();
    void Destroy();

    HWND GetHwnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
