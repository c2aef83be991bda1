/*
 * Adds selection and framing to a plain hand and leaves the cards themselves to BaseHand.
 * SetSelected only stores the flag and asks for a repaint; Paint then reads the flag and draws
 * either a white frame along the window's edge or a black one of card size, with the entries drawn
 * afterwards. Clear, SaveXml and LoadXml wrap the base versions, so value and selection are reset,
 * written and read together with the cards.
 */
#include "framework/SelectableHand.h"

#include "lib/LwHelpers.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"

#include <limits>
#include <memory>

using namespace LwLibrary;

namespace {

constexpr int kMargin = 2;

} // namespace

SelectableHand::SelectableHand(const CardRenderer* renderer, LwAppWindows* app, void* callbackContext)
    : BaseHand(renderer, app, callbackContext)
{
}

SelectableHand::~SelectableHand() = default;

void SelectableHand::SetSelected(bool selected)
{
    isSelected_ = selected;
    // Before the window exists only the flag changes, and the first paint picks it up.
    if (const HWND window = GetWindow())
        InvalidateRect(window, nullptr, FALSE);
}

bool SelectableHand::IsSelected() const
{
    return isSelected_;
}

void SelectableHand::Clear()
{
    value = 0;
    isSelected_ = false;
    BaseHand::Clear();
}

LRESULT SelectableHand::OnLButtonDown(LPARAM position)
{
    if (clickCallback && entries_.empty()) {
        clickCallback(callbackContext, this, nullptr);
        return 0;
    }
    return BaseHand::OnLButtonDown(position);
}

void SelectableHand::Layout(const RECT& area)
{
    LayoutWithStyle(area, LayoutStyle{kMargin, false, true});
}

LRESULT SelectableHand::Paint(HWND window)
{
    return PaintBuffered(window, [this](HDC dc, int width, int height) {
        std::unique_ptr<LwPen> pen = GdiPenSelect(dc, isSelected_ ? RGB(255, 255, 255) : RGB(0, 0, 0));
        if (isSelected_) {
            MoveToEx(dc, 0, 0, nullptr);
            LineTo(dc, 0, height);
            LineTo(dc, width, height);
            LineTo(dc, width, 0);
            LineTo(dc, 0, 0);
        } else {
            int x0 = kMargin;
            int y0 = kMargin;
            // With raising on, the frame starts at spacing instead of kMargin on the axis across
            // the spread: a horizontal spread with spacing 12 gives x0 = 2 and y0 = 12.
            if (raiseMode != kRaiseNone) {
                if (xFlags & kPlaceSpread)
                    y0 = spacing;
                else if (yFlags & kPlaceSpread)
                    x0 = spacing;
            }
            const int cardWidth = CardWidth();
            const int cardHeight = CardHeight();
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x0, cardHeight + y0);
            LineTo(dc, cardWidth + x0, cardHeight + y0);
            LineTo(dc, cardWidth + x0, y0);
            LineTo(dc, x0, y0);
        }
        GdiPenRestore(std::move(pen));
        // Piles show what the rules see: a wild card as the card it stands for.
        DrawEntries(dc, true);
    });
}

void SelectableHand::SaveXml(LwXml& writer, const Deck& deck) const
{
    writer.BeginElement(L"SELECTABLEHAND");
    BaseHand::SaveXml(writer, deck);
    writer.WriteInt(L"VALUE", value);
    writer.WriteBool(L"ISSELECTED", isSelected_);
    writer.EndElement();
}

bool SelectableHand::LoadXml(LwXml& reader, Deck& deck)
{
    constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
    // The nested HAND goes to the base, which reads its own part of the stream. Only the closing
    // SELECTABLEHAND tag gives true; input that ends sooner gives false, with the fields read so
    // far already changed.
    while (wchar_t* name = reader.NextElement()) {
        const bool end = reader.IsEndTag();
        if (StrEqualsIgnoreCase(name, L"SELECTABLEHAND")) {
            if (end)
                return true;
        } else if (end) {
            continue;
        } else if (StrEqualsIgnoreCase(name, L"HAND")) {
            if (!BaseHand::LoadXml(reader, deck))
                return false;
        } else if (StrEqualsIgnoreCase(name, L"VALUE")) {
            // The bounds are symmetric, so the smallest 32-bit value never comes out of a file.
            if (const wchar_t* raw = reader.ReadText(L"VALUE"))
                value = LwXml::ReadIntClamped(raw, kAnyInt, -kAnyInt);
        } else if (StrEqualsIgnoreCase(name, L"ISSELECTED")) {
            if (const wchar_t* raw = reader.ReadText(L"ISSELECTED"))
                isSelected_ = LwXml::ReadBool(raw);
        }
    }
    return false;
}
