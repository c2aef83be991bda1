/*
 * Subclasses a control so that its window text is read as light markup and painted here instead of
 * by the control. WindowProc takes over text changes and painting and forwards the rest to the
 * procedure that Install kept. OnPaint collects the font and the text, Paint prepares the device
 * context, and Layout splits the text with Tokenize and feeds the tokens in order to a Painter.
 * The Painter holds the state of a single paint and draws through a LwColorTextSurface, whose
 * current position carries over from token to token.
 */
#include "lib/LwColorText.h"

#include "lib/LwFont.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwMemoryDC.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace LwLibrary {

namespace {

enum class TokenKind {
    Paragraph,
    Bold,
    BoldEnd,
    Colour,
    ColourEnd,
    Italic,
    ItalicEnd,
    Underline,
    UnderlineEnd,
    Body,
    BodyEnd,
    Break,
    Blank,
    Word,
};

// Folds only A to Z, so the result does not depend on the locale: "<BODY>" equals "<body>", but
// letters outside ASCII must be identical.
bool EqualsIgnoreAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

// Compares the whole token, so an unlisted tag such as "<h1>" ends up as a Word and is painted as
// text. "<color" has no closing bracket because Tokenize cuts at the blank after it.
TokenKind KindOf(const std::wstring& token)
{
    struct Entry {
        const wchar_t* text;
        TokenKind kind;
    };
    static const Entry kKinds[] = {
        {L"<p>", TokenKind::Paragraph},    {L"<b>", TokenKind::Bold},          {L"</b>", TokenKind::BoldEnd},
        {L"<color", TokenKind::Colour},    {L"</color>", TokenKind::ColourEnd}, {L"<i>", TokenKind::Italic},
        {L"</i>", TokenKind::ItalicEnd},   {L"<u>", TokenKind::Underline},     {L"</u>", TokenKind::UnderlineEnd},
        {L"<body>", TokenKind::Body},      {L"</body>", TokenKind::BodyEnd},   {L"<br>", TokenKind::Break},
        {L" ", TokenKind::Blank},
    };
    for (const Entry& entry : kKinds) {
        if (EqualsIgnoreAsciiCase(token, entry.text))
            return entry.kind;
    }
    return TokenKind::Word;
}

class Painter {
public:
    Painter(LwColorTextSurface& surface, const RECT& rect, COLORREF defaultColour, int lineHeight)
        : surface_(surface), rect_(rect), defaultColour_(defaultColour), lineHeight_(lineHeight)
    {
    }

    void DrawToken(const std::wstring& token);

private:
    LwColorTextSurface& surface_;
    RECT rect_;
    COLORREF defaultColour_;
    int lineHeight_;
    // Off until a <body> token, so text without one paints nothing. Turning it off leaves the
    // surface's font and colour alone: bold left open in one body is still on in the next.
    bool drawing_ = false;
    // Set by "<color" and cleared by the next Word, which is taken as the colour's name and not
    // drawn. The Blank between the two leaves it set.
    bool colourPending_ = false;
};

void Painter::DrawToken(const std::wstring& token)
{
    const TokenKind kind = KindOf(token);
    if (kind == TokenKind::BodyEnd)
        drawing_ = false;
    else if (kind == TokenKind::Body)
        drawing_ = true;
    // The body tags must be handled before this return, or <body> could not switch drawing on.
    // Style tags outside a body are dropped here.
    if (!drawing_)
        return;

    POINT at = surface_.GetPosition();
    switch (kind) {
    case TokenKind::Paragraph:
    case TokenKind::Break:
        // One and a half line heights down, in integer arithmetic: a line height of 15 moves by 45
        // / 2 = 22.
        surface_.MoveTo(rect_.left, at.y + (3 * lineHeight_) / 2);
        break;
    case TokenKind::Bold:
    case TokenKind::BoldEnd:
        // The end tag sets normal weight, whatever weight the control's font started with.
        surface_.SetWeight(kind == TokenKind::Bold ? FW_BOLD : FW_NORMAL);
        break;
    case TokenKind::Italic:
    case TokenKind::ItalicEnd:
        surface_.SetItalic(kind == TokenKind::Italic);
        break;
    case TokenKind::Underline:
    case TokenKind::UnderlineEnd:
        surface_.SetUnderline(kind == TokenKind::Underline);
        break;
    case TokenKind::Colour:
        colourPending_ = true;
        break;
    case TokenKind::ColourEnd:
        // Colours do not nest: the end tag goes back to the default, not to the colour of an
        // enclosing tag.
        surface_.SetTextColour(defaultColour_);
        break;
    case TokenKind::Word:
        if (colourPending_) {
            surface_.SetTextColour(LwColorText::ColourOfName(token));
            colourPending_ = false;
            break;
        }
        [[fallthrough]];
    case TokenKind::Blank: {
        SIZE size = surface_.Measure(token);
        // With left 0, right 100 and the position at 80, a word 30 wide would reach 110 and wraps.
        // A token already at the left edge is not moved, since a new line would give it no more
        // room.
        if (at.x > rect_.left && at.x + size.cx > rect_.right) {
            surface_.MoveTo(rect_.left, at.y + lineHeight_);
            at = surface_.GetPosition();
        }
        // No blank at a line start; lines that would pass the bottom stay undrawn.
        if (at.y + size.cy <= rect_.bottom && (at.x > rect_.left || kind == TokenKind::Word))
            surface_.Draw(token);
        break;
    }
    case TokenKind::Body:
    case TokenKind::BodyEnd:
        break;
    }
}

// Draws into a device context whose text alignment updates the current position.
class GdiSurface : public LwColorTextSurface {
public:
    GdiSurface(HDC dc, const LOGFONTW& font) : dc_(dc), logFont_(font), font_(CreateFontIndirectW(&logFont_))
    {
        if (font_)
            previousFont_ = SelectObject(dc_, font_.Get());
    }
    ~GdiSurface() override
    {
        // GDI does not delete a font that is still selected, so the earlier one goes back before
        // font_ is destroyed.
        if (previousFont_)
            SelectObject(dc_, previousFont_);
    }
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    POINT GetPosition() override
    {
        POINT at = {};
        GetCurrentPositionEx(dc_, &at);
        return at;
    }
    void MoveTo(int x, int y) override { MoveToEx(dc_, x, y, nullptr); }
    SIZE Measure(const std::wstring& text) override
    {
        SIZE size = {};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    // Under TA_UPDATECP, which Paint sets before Layout runs, TextOutW ignores the 0, 0, starts at
    // the current position and moves it past the text.
    void Draw(const std::wstring& text) override { TextOutW(dc_, 0, 0, text.c_str(), static_cast<int>(text.size())); }
    void SetTextColour(COLORREF colour) override { ::SetTextColor(dc_, colour); }
    void SetWeight(int weight) override
    {
        logFont_.lfWeight = weight;
        Rebuild();
    }
    void SetItalic(bool on) override
    {
        logFont_.lfItalic = on ? 1 : 0;
        Rebuild();
    }
    void SetUnderline(bool on) override
    {
        logFont_.lfUnderline = on ? 1 : 0;
        Rebuild();
    }

private:
    void Rebuild()
    {
        LwGdiObject next(CreateFontIndirectW(&logFont_));
        // On failure the font in use stays selected; logFont_ keeps the change, so the next
        // rebuild tries it again.
        if (!next)
            return;
        HGDIOBJ old = SelectObject(dc_, next.Get());
        // Still null only when the constructor selected no font. Otherwise old is this object's
        // own font and must not be recorded as the one to put back.
        if (!previousFont_)
            previousFont_ = old;
        font_ = std::move(next); // the old font is deleted once it is no longer selected
    }

    HDC dc_;
    // Must stay declared before font_, which is created from it.
    LOGFONTW logFont_;
    LwGdiObject font_;
    HGDIOBJ previousFont_ = nullptr;
};

// WM_GETFONT answers null for a control that uses the system font. Arial then stands in, and if
// that cannot be read either, the description is filled in by hand.
LOGFONTW ControlFont(HWND window)
{
    LOGFONTW font = {};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (handle && GetObjectW(handle, sizeof(font), &font) > 0)
        return font;
    font = {};
    LwFont arial(L"Arial", 18, FW_NORMAL);
    if (!arial.GetFont() || GetObjectW(arial.GetFont(), sizeof(font), &font) <= 0) {
        font = {};
        font.lfHeight = 18;
        font.lfWeight = FW_NORMAL;
        StrCopyTruncated(L"Arial", font.lfFaceName, LF_FACESIZE);
    }
    return font;
}

std::wstring WindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    // One unit more for the terminating null: a length of 5 needs 6. The reported length can
    // exceed the real one, so the text is then cut to what was copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

WNDPROC PreviousProcedure(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = PreviousProcedure(window);
    if (!previous)
        return DefWindowProcW(window, message, wParam, lParam);
    // The stored value may be a handle rather than a plain function address, so it has to go
    // through CallWindowProcW.
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

} // namespace

void LwColorText::Install(HWND control)
{
    if (!control)
        return;
    LONG_PTR previous = GetWindowLongPtrW(control, GWLP_WNDPROC);
    // A second installation would store WindowProc as its own predecessor, and CallPrevious would
    // then recurse without end.
    if (previous == reinterpret_cast<LONG_PTR>(&LwColorText::WindowProc))
        return;
    // The user data first: the procedure may be called as soon as it is in place.
    SetWindowLongPtrW(control, GWLP_USERDATA, previous);
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LwColorText::WindowProc));
}

LRESULT CALLBACK LwColorText::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No exception may cross the system's code that called us.
    try {
        switch (message) {
        case WM_SETTEXT:
            return OnSetText(window, wParam, lParam);
        case WM_PAINT:
            return OnPaint(window);
        default:
            return CallPrevious(window, message, wParam, lParam);
        }
    } catch (...) {
        return 0;
    }
}

LRESULT LwColorText::OnSetText(HWND window, WPARAM wParam, LPARAM lParam)
{
    // With redraw off, a static cannot paint the new text straight away. Turning redraw on again
    // paints nothing by itself, so the invalidation below is what leads to a WM_PAINT.
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    LRESULT result = CallPrevious(window, WM_SETTEXT, wParam, lParam);
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
    return result;
}

LRESULT LwColorText::OnPaint(HWND window)
{
    LwPaintDC paint(window);
    RECT rect;
    if (!paint.Get() || !GetClientRect(window, &rect))
        return 0;
    // A static does its erasing in its own paint, which this one replaces:
    // without a background of our own the old text would stay. Drawn off
    // screen, so a new text replaces the old one without flicker.
    std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(paint.Get(), rect, GetSysColor(COLOR_BTNFACE));
    HDC dc = buffer->GetDC();
    HWND parent = GetParent(window);
    // The parent picks the background as for an ordinary static. A text colour or background mode
    // it sets in dc is overwritten by Paint. The brush stays the parent's and is not deleted here.
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                                reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(window)))
                        : nullptr;
    if (brush)
        FillRect(dc, &rect, brush);
    Paint(dc, rect, ControlFont(window), WindowText(window));
    LwMemoryDC::Release(std::move(buffer));
    return 0;
}

void LwColorText::Paint(HDC dc, const RECT& rect, const LOGFONTW& font, const std::wstring& text)
{
    int saved = SaveDC(dc);
    const COLORREF buttonText = GetSysColor(COLOR_BTNTEXT);
    SetTextColor(dc, buttonText);
    SetBkMode(dc, TRANSPARENT);
    {
        // The block ends before RestoreDC, so the surface deselects and deletes its fonts first.
        GdiSurface surface(dc, font);
        SetTextAlign(dc, GetTextAlign(dc) | TA_UPDATECP);
        LwGdiObject clip(CreateRectRgnIndirect(&rect));
        // The clip region receives a copy, so the region object can be deleted when the block
        // ends.
        if (clip)
            SelectClipRgn(dc, static_cast<HRGN>(clip.Get()));
        Layout(surface, rect, buttonText, text);
    }
    RestoreDC(dc, saved);
}

void LwColorText::Layout(LwColorTextSurface& surface, const RECT& rect, COLORREF defaultColour,
                         const std::wstring& text)
{
    surface.MoveTo(rect.left, rect.top);
    // Measured once in the starting font, so line spacing stays even when tags change the style.
    const int lineHeight = surface.Measure(L"\u00C5y").cy;
    Painter painter(surface, rect, defaultColour, lineHeight);
    for (const std::wstring& token : Tokenize(text))
        painter.DrawToken(token);
}

// For example, "<body>Hi  <color red>you</body>" gives an empty token, "<body>", "Hi", " ", an
// empty token, "<color", " ", "red>", "you" and "</body>".
std::vector<std::wstring> LwColorText::Tokenize(const std::wstring& text)
{
    std::vector<std::wstring> tokens;
    std::wstring current;
    bool inQuote = false;
    bool lastWasBlank = false;
    auto end = [&] {
        tokens.push_back(current);
        current.clear();
    };
    for (wchar_t unit : text) {
        // The marks stay in the token, and tags or blanks between them are plain text. An opening
        // mark does not end the word before it, and a quote left open runs to the end of the text.
        if (unit == L'"') {
            lastWasBlank = false;
            current += unit;
            if (inQuote)
                end();
            inQuote = !inQuote;
        } else if (inQuote) {
            current += unit;
        } else if (unit == L'<') {
            // Pushes even when nothing was collected; the empty token counts as a Word with
            // nothing to draw.
            end();
            current = L"<";
            lastWasBlank = false;
        } else if (unit == L'>') {
            current += unit;
            end();
            lastWasBlank = false;
        } else if (IsSpaceUnit(unit)) {
            if (!lastWasBlank) {
                if (!current.empty())
                    end();
                tokens.emplace_back(L" ");
                lastWasBlank = true;
            }
        } else {
            lastWasBlank = false;
            current += unit;
        }
    }
    if (!current.empty())
        end();
    return tokens;
}

COLORREF LwColorText::ColourOfName(const std::wstring& token)
{
    struct Named {
        const wchar_t* name;
        COLORREF colour;
    };
    static const Named kColours[] = {
        {L"black>", RGB(0, 0, 0)},          {L"blue>", RGB(0, 0, 255)},
        {L"cyan>", RGB(0, 255, 255)},       {L"darkblue>", RGB(0, 0, 128)},
        {L"darkcyan>", RGB(112, 219, 147)}, {L"darkgreen>", RGB(47, 79, 47)},
        {L"darkmagenta>", RGB(204, 50, 153)}, {L"darkred>", RGB(142, 35, 35)},
        {L"darkyellow>", RGB(216, 216, 191)}, {L"gray>", RGB(84, 84, 84)},
        {L"green>", RGB(0, 255, 0)},        {L"lightgray>", RGB(230, 232, 250)},
        {L"magenta>", RGB(255, 0, 255)},    {L"red>", RGB(255, 0, 0)},
        {L"white>", RGB(255, 255, 255)},    {L"yellow>", RGB(255, 255, 0)},
    };
    // Names come before the length test below, because "yellow>" also has seven characters.
    for (const Named& named : kColours) {
        if (EqualsIgnoreAsciiCase(token, named.name))
            return named.colour;
    }
    if (token.size() == 7) {
        const wchar_t* p = token.c_str();
        auto value = static_cast<std::uint32_t>(ParseHex(p, token.size()));
        // Six digits and ">" make seven characters. The value reads as RRGGBB but COLORREF keeps
        // red lowest, so the bytes are reordered: 0xFF8000 gives red 255, green 128, blue 0.
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }
    return RGB(0, 0, 0);
}

} // namespace LwLibrary
