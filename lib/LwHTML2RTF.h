// A read-only rich edit view that shows a small subset of HTML (rules pages,
// hints, recaps), and the converter it uses. The converter knows bold,
// italic, underline, <br>, <p>, <font face/color/size>, the body element,
// links and a handful of entities; other tags are dropped or, on request,
// kept as protected text.
#pragma once

#include "lib/LwWindow.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace LwLibrary {

// A rich edit library and the window class it registers.
struct LwRichEditLibrary {
    const wchar_t* library;
    const wchar_t* windowClass;
};

// Read-only rich edit view; SetText takes HTML.
class LwHTML2RTF : public LwWindow {
public:
    // Msftedit, else Riched20, else Riched32, from the system folder.
    explicit LwHTML2RTF(bool keepTags);
    // The first library of the list that loads; a seam for the fallbacks.
    LwHTML2RTF(bool keepTags, const std::vector<LwRichEditLibrary>& candidates);
    ~LwHTML2RTF() override;

    // False when no rich edit library could be loaded.
    bool Create(HWND parent, int id) override;
    bool Create(HWND parent, int id, int x, int y, int width, int height) override;
    // Converts the HTML and streams it in; the caption stays as it was.
    void SetText(const wchar_t* html) override;
    void SetTextString(const std::wstring& html) override;

    // The class of the loaded library, empty when none loaded.
    const std::wstring& GetWindowClass() const;

private:
    struct Impl;
    static DWORD CALLBACK RtfStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done);

    std::unique_ptr<Impl> impl_;
};

// The whole RTF document for an HTML text. Everything outside <body> and
// </body> is dropped. With keepTags the text of unrecognised tags is shown.
// The result holds only units below 256, so it can be streamed byte-wise.
std::wstring ConvertHtmlToRtf(std::wstring_view html, bool keepTags);

} // namespace LwLibrary
