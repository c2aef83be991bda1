// A read-only rich edit view that shows a small subset of HTML (rules pages,
// hints, recaps), and the converter it uses. The converter knows bold,
// italic, underline, <br>, <p>, <font face/color/size>, the body element,
// links and a handful of entities; other tags are dropped or, on request,
// kept as protected text.
#pragma once

#include <string>
#include <string_view>

namespace LwLibrary {

// The whole RTF document for an HTML text. Everything outside <body> and
// </body> is dropped. With keepTags the text of unrecognised tags is shown.
// The result holds only units below 256, so it can be streamed byte-wise.
std::wstring ConvertHtmlToRtf(std::wstring_view html, bool keepTags);

} // namespace LwLibrary
