// The main window's toolbar: large icon buttons with disabled images and
// tooltips, rearranged by the user through the Customize dialog.
//
// Layout byte list (kept in the options as TOOLBAR): one byte per button, in
// order from left to right; a byte below the number of button descriptions
// names that description, 255 marks one or more separators before the next
// button, and any other byte builds a separator too. GetLayout writes 255
// only before a button that follows separators.
//
// Reading a stored layout: use LwToolbar::ReadLayout (or NormaliseLayout
// after LwXml::ReadByteList with max 255) so that a stored 255 reads back as
// 255 and an unchanged toolbar compares equal to what was stored.
#pragma once

#include "lib/LwWindow.h"

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LwLibrary {

class LwApp;
struct LwToolbarData;

using ToolbarLayout = std::vector<std::uint8_t>;
constexpr std::uint8_t kToolbarSeparator = 255;

class LwToolbar : public LwWindow {
public:
    explicit LwToolbar(const LwApp& app);
    ~LwToolbar() override;

    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;

    // Image lists of icons 5100 + i (5200 + i when disabled); a missing icon
    // gets a placeholder so that image i stays icon i.
    bool CreateButtons();
    void AddButton(int bitmapIndex, int commandId, bool enabled);
    void Rebuild(const ToolbarLayout& layout);
    void GetLayout(ToolbarLayout& out) const;
    void EnableButton(int commandId, bool flag);
    bool IsEmpty() const;
    // The owner's answer to the toolbar's (and its tooltips') WM_NOTIFY.
    LRESULT OnNotify(NMHDR* header);

    std::size_t GetDescriptionCount() const;

    int GetWidth() const override;
    int GetHeight() const override;
    // Shows and sizes the toolbar to its parent (arguments unused); hides it when empty.
    void SetWindowPos(int x, int y, int width, int height, HWND insertAfter) override;
    void Move(int x, int y, int width, int height) override;
    void Refresh() override;

    // Every byte that names no description becomes the separator marker 255.
    static void NormaliseLayout(ToolbarLayout& layout, std::size_t descriptionCount);
    // A stored layout text ("12,8,255,0") read with separators kept as 255.
    static void ReadLayout(wchar_t* raw, std::size_t descriptionCount, ToolbarLayout& out);
    // A normalised layout no longer than GetLayout can report: no more
    // buttons than descriptions, no more bytes than a marker before each.
    static bool FitsLength(const ToolbarLayout& layout, std::size_t descriptionCount);

private:
    std::unique_ptr<LwToolbarData> data_;
};

} // namespace LwLibrary
