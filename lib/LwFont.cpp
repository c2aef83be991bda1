/*
 * Keeps one GDI font with the average width and line height measured when it was made, and
 * remembers the one device context it is selected into. Create and Clear both go through Unselect
 * first, because GDI will not delete a font that a device context still holds.
 */
#include "lib/LwFont.h"

#include "lib/LwHandle.h"

namespace LwLibrary {

struct LwFont::Impl {
    HDC selectedDC = nullptr;
    LwGdiObject font;
    HGDIOBJ previous = nullptr;
    int aveCharWidth = 0;
    int lineHeight = 0;
};

LwFont::LwFont() : impl_(std::make_unique<Impl>()) {}

LwFont::LwFont(const wchar_t* face, int height, int weight) : LwFont()
{
    Create(face, height, weight);
}

LwFont::~LwFont()
{
    Clear();
}

void LwFont::Create(const wchar_t* face, int height, int weight)
{
    // Zeroes the measures too, so the early returns below cannot leave those of the former font.
    Clear();
    impl_->font.Reset(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, face));
    if (!impl_->font)
        return;
    LwDCHandle dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return;
    // Declared after `dc`, so it is destroyed first: the font leaves the memory context before
    // that context is deleted.
    LwSelectObject selected(dc.Get(), impl_->font.Get());
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc.Get(), &metrics)) {
        impl_->aveCharWidth = metrics.tmAveCharWidth;
        impl_->lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    }
}

void LwFont::Select(HDC dc)
{
    Unselect();
    if (!dc || !impl_->font)
        return;
    impl_->selectedDC = dc;
    impl_->previous = SelectObject(dc, impl_->font.Get());
}

void LwFont::Unselect()
{
    if (impl_->selectedDC) {
        // Null when SelectObject failed; there is then nothing to put back.
        if (impl_->previous)
            SelectObject(impl_->selectedDC, impl_->previous);
        impl_->selectedDC = nullptr;
        impl_->previous = nullptr;
    }
}

void LwFont::Clear()
{
    Unselect();
    impl_->font.Reset();
    impl_->aveCharWidth = 0;
    impl_->lineHeight = 0;
}

HFONT LwFont::GetFont() const
{
    return static_cast<HFONT>(impl_->font.Get());
}

int LwFont::GetAveCharWidth() const
{
    return impl_->aveCharWidth;
}

int LwFont::GetLineHeight() const
{
    return impl_->lineHeight;
}

} // namespace LwLibrary
