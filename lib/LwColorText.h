// A static control that paints its own text with a few tags: <body> and
// </body> (nothing outside them is shown), <b>, <i>, <u> and their ends,
// <color name> ... </color>, <br> and <p>; words wrap at the control's edge.
// A dialog installs LwColorText::WindowProc on the control.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace LwLibrary {

// What one paint draws on: the device context in the program, a recorder in
// tests. Positions are the DC's current position; Draw moves it.
class LwColorTextSurface {
public:
    virtual ~LwColorTextSurface() = default;
    virtual POINT GetPosition() = 0;
    virtual void MoveTo(int x, int y) = 0;
    // Width and height of the text in the current font.
    virtual SIZE Measure(const std::wstring& text) = 0;
    virtual void Draw(const std::wstring& text) = 0;
    virtual void SetTextColour(COLORREF colour) = 0;
    // Each replaces the current font by one with the changed style.
    virtual void SetWeight(int weight) = 0;
    virtual void SetItalic(bool on) = 0;
    virtual void SetUnderline(bool on) = 0;
};

class LwColorText {
public:
    LwColorText() = delete;

    // Stores WindowProc as the control's procedure and the one it replaces in
    // the control's user data.
    static void Install(HWND control);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Sets the text without letting the control draw the raw tags; answers
    // what the control's own procedure answered.
    static LRESULT OnSetText(HWND window, WPARAM wParam, LPARAM lParam);
    static LRESULT OnPaint(HWND window);

    // Paints the tagged text into the rectangle in the given font.
    static void Paint(HDC dc, const RECT& rect, const LOGFONTW& font, const std::wstring& text);
    // The layout of one paint; the current position starts at the rectangle's top-left.
    static void Layout(LwColorTextSurface& surface, const RECT& rect, COLORREF defaultColour,
                       const std::wstring& text);
    // Tags, single blanks for runs of white space, quoted passages and words.
    static std::vector<std::wstring> Tokenize(const std::wstring& text);
    // The colour of a name token after "<color " (as "red>"), 0x00BBGGRR.
    static COLORREF ColourOfName(const std::wstring& token);
};

} // namespace LwLibrary
