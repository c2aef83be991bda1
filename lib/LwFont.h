// A font that remembers its measures and where it is selected.
#pragma once

#include <windows.h>

#include <memory>

namespace LwLibrary {

class LwFont {
public:
    LwFont();
    LwFont(const wchar_t* face, int height, int weight);
    ~LwFont();
    LwFont(const LwFont&) = delete;
    LwFont& operator=(const LwFont&) = delete;

    // Replaces the font; on failure the holder stays empty (no font, measures 0).
    void Create(const wchar_t* face, int height, int weight);
    void Select(HDC dc);
    void Unselect();
    void Clear();

    HFONT GetFont() const;
    int GetAveCharWidth() const;
    // Cell height plus external leading.
    int GetLineHeight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
