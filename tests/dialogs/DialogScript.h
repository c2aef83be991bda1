// Drives a modal dialog step by step from inside its own modal loop: the
// script runs from a timer of that loop, once the dialog is on the screen, so
// it can send the dialog messages, let it paint, read its pixels and take
// screenshots; then the given button is clicked. Keep to CHECK in scripts: a
// failed REQUIRE would have to leave through the system's code.
#pragma once

#include "support/GuiHarness.h"

#include <windows.h>

#include <functional>
#include <utility>

namespace DialogTest {

class DialogScript {
public:
    using Script = std::function<void(HWND dialog)>;

    // Queues the script for the next dialog the answerer sees; `endButton`
    // is clicked after the script (0: the script ends the dialog itself).
    DialogScript(TestSupport::DialogAnswerer& answers, Script script, int endButton)
        : script_(std::move(script)), endButton_(endButton)
    {
        answers.Act(
            [this](HWND dialog) {
                Current() = this;
                SetTimer(dialog, kTimerId, 50, &DialogScript::OnTimer);
            },
            0);
    }
    ~DialogScript()
    {
        if (Current() == this)
            Current() = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    bool Ran() const { return ran_; }

private:
    static constexpr UINT_PTR kTimerId = 0x5C71;

    static DialogScript*& Current()
    {
        static thread_local DialogScript* current = nullptr;
        return current;
    }

    static void CALLBACK OnTimer(HWND dialog, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(dialog, id);
        DialogScript* self = Current();
        if (!self)
            return;
        Current() = nullptr;
        int button = self->endButton_;
        try {
            TestSupport::PumpFor(150); // shown and painted
            self->script_(dialog);
            self->ran_ = true;
        } catch (...) {
            button = IDCANCEL;
        }
        if (button && IsWindow(dialog))
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }

    Script script_;
    int endButton_;
    bool ran_ = false;
};

// Sends the dialog a command from one of its controls, as the control would.
inline void Notify(HWND dialog, int id, WORD code)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A click on a radio button or check box, through the control itself.
inline void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

inline bool IsChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Whether the control's own style says it is shown (the dialog may be hidden).
inline bool Visible(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The colour on the screen at a point of a window's client area.
inline COLORREF ScreenPixel(HWND window, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

} // namespace DialogTest
