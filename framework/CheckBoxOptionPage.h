// A game's options page made of check boxes alone, one option each: German
// Whist and Arlington use one box, Euchre and Exacta two. The game keeps the
// page as a member and says where each box goes; the windows exist only
// between Create and Destroy.
#pragma once

#include <windows.h>

#include "lib/LwApp.h"
#include "lib/LwCheckBox.h"

#include <array>
#include <cstddef>
#include <memory>

// One box of the page: its text (a string of the game's block) and where it
// goes on the options dialog's game page, in pixels.
struct CheckBoxPlace {
    UINT textId;
    int x;
    int y;
    int width;
    int height;
};

template <std::size_t N>
class CheckBoxOptionPage {
public:
    // leftText puts each box's text to the left of the box.
    explicit CheckBoxOptionPage(LwLibrary::LwAppWindows* app_, bool leftText = false) : app(app_)
    {
        for (auto& box : boxes)
            box = std::make_unique<LwLibrary::LwCheckBox>(leftText, false);
    }
    ~CheckBoxOptionPage() { Destroy(); }
    CheckBoxOptionPage(const CheckBoxOptionPage&) = delete;
    CheckBoxOptionPage& operator=(const CheckBoxOptionPage&) = delete;

    // Any earlier boxes go first; the boxes are made on the parent, given
    // their texts and the dialog's normal font, ticked as `checked` says and
    // left hidden. False, and no box left behind, when one cannot be made.
    bool Create(HWND parent, const std::array<CheckBoxPlace, N>& places, const std::array<bool, N>& checked)
    {
        Destroy();
        if (!parent)
            return false;
        for (std::size_t i = 0; i < N; ++i) {
            LwLibrary::LwCheckBox& box = *boxes[i];
            const CheckBoxPlace& place = places[i];
            if (!box.Create(parent, 0, place.x, place.y, place.width, place.height)) {
                Destroy();
                return false;
            }
            box.SetText(app ? app->GetResString(place.textId) : L"");
            box.SetDefaultFont(kNormalWeight);
            box.SetChecked(checked[i]);
            box.Show(false);
        }
        return true;
    }

    // Shown, and open to changes only while no game is in progress.
    void Show(bool editable)
    {
        for (auto& box : boxes) {
            box->Show(true);
            box->Enable(editable);
        }
    }
    void Hide()
    {
        for (auto& box : boxes)
            box->Show(false);
    }
    void Destroy()
    {
        for (auto& box : boxes)
            box->Destroy();
    }
    bool Exists() const { return boxes[0]->GetHwnd() != nullptr; }

    bool IsChecked(std::size_t i) const { return boxes.at(i)->IsChecked(); }
    const LwLibrary::LwCheckBox& Box(std::size_t i) const { return *boxes.at(i); }

private:
    static constexpr int kNormalWeight = 400;

    LwLibrary::LwAppWindows* app;
    std::array<std::unique_ptr<LwLibrary::LwCheckBox>, N> boxes;
};

using OneCheckBoxOptionPage = CheckBoxOptionPage<1>;
using TwoCheckBoxOptionPage = CheckBoxOptionPage<2>;
