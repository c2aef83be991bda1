// An automatic check box or radio button.
#pragma once

#include "lib/LwWindow.h"

namespace LwLibrary {

class LwCheckBox : public LwWindow {
public:
    LwCheckBox(bool leftText, bool radio);
    ~LwCheckBox() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

    bool IsChecked() const;
    void SetChecked(bool flag);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
