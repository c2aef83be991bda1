#include "lib/LwToolbar.h"

#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace LwLibrary {

namespace {

constexpr int kIconCount = 19;
constexpr int kNormalIconBase = 5100;
constexpr int kDisabledIconBase = 5200;
constexpr int kIconSize = 32;
constexpr UINT kButtonTextBase = 5000;
constexpr UINT kTooltipTextBase = 20901;
constexpr std::size_t kTooltipBuffer = 80; // units of the notification's own buffer

static_assert(sizeof(TBBUTTON) == 20, "the button record the toolbar control expects");

constexpr int kStripWidth = kIconCount * kIconSize;
constexpr int kMaskStride = kStripWidth / 8; // bytes per mask row; a whole number of DWORDs
static_assert(kMaskStride % 4 == 0, "mask rows need no padding");

// The pictures of one image list side by side, drawn in memory and handed to
// the list in one ImageList_Add: a colour strip (32-bit, top-down) and its
// mask (1 bit per pixel, set where the background shows through).
struct IconStrip {
    LwGdiObject colour;
    LwGdiObject mask;
    std::uint32_t* colourBits = nullptr;
    std::uint8_t* maskBits = nullptr;

    bool Create()
    {
        BITMAPINFO colourInfo{};
        colourInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        colourInfo.bmiHeader.biWidth = kStripWidth;
        colourInfo.bmiHeader.biHeight = -kIconSize;
        colourInfo.bmiHeader.biPlanes = 1;
        colourInfo.bmiHeader.biBitCount = 32;
        colourInfo.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        colour.Reset(CreateDIBSection(nullptr, &colourInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
        colourBits = static_cast<std::uint32_t*>(bits);

        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } maskInfo{};
        maskInfo.header = colourInfo.bmiHeader;
        maskInfo.header.biBitCount = 1;
        maskInfo.colours[1] = RGBQUAD{255, 255, 255, 0};
        bits = nullptr;
        mask.Reset(
            CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&maskInfo), DIB_RGB_COLORS, &bits, nullptr, 0));
        maskBits = static_cast<std::uint8_t*>(bits);
        return colour && mask && colourBits && maskBits;
    }
};

// One 32x32 picture: colours as 0x00RRGGBB by rows from the top, and the
// mask rows as 32 bits, the leftmost pixel in the first byte's high bit.
struct IconCell {
    std::uint32_t colour[kIconSize * kIconSize];
    std::uint8_t mask[kIconSize * 4];
};

// A resource's bytes; the size bounds every read.
struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    bool Load(HMODULE module, const wchar_t* name, const wchar_t* type)
    {
        HRSRC found = FindResourceW(module, name, type);
        if (!found)
            return false;
        HGLOBAL loaded = LoadResource(module, found);
        data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
        size = SizeofResource(module, found);
        return data && size > 0;
    }
    bool Holds(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
    std::uint16_t Word(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
    }
    std::uint32_t Dword(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(Word(offset)) | static_cast<std::uint32_t>(Word(offset + 2)) << 16;
    }
};

// The id of the 32x32 8-bit image in an icon group, 0 when there is none.
// The list keeps 8-bit colours and no alpha, and the committed icons hold
// the same pixels and mask in that image as in the 32-bit one LoadIconW
// picks on a true-colour screen; an icon without it is drawn the old way.
WORD FindIconImage(HMODULE module, int id)
{
    ResourceBytes group;
    if (!group.Load(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON) || !group.Holds(0, 6))
        return 0;
    if (group.Word(0) != 0 || group.Word(2) != 1)
        return 0;
    constexpr std::size_t kEntrySize = 14;
    const std::size_t count = group.Word(4);
    // Only the entries that lie inside the resource, whatever the count says.
    for (std::size_t i = 0; i < count && group.Holds(6 + i * kEntrySize, kEntrySize); ++i) {
        const std::size_t entry = 6 + i * kEntrySize;
        if (group.data[entry] == kIconSize && group.data[entry + 1] == kIconSize && group.Word(entry + 6) == 8)
            return group.Word(entry + 12);
    }
    return 0;
}

// Reads an icon's 32x32 8-bit image straight from the module: palette
// colours and the AND mask. False for anything else or anything that does
// not fit inside its resource.
bool ReadIconCell(HMODULE module, int id, IconCell& cell)
{
    const WORD image = FindIconImage(module, id);
    ResourceBytes icon;
    if (!image || !icon.Load(module, MAKEINTRESOURCEW(image), RT_ICON))
        return false;
    if (!icon.Holds(0, sizeof(BITMAPINFOHEADER)))
        return false;
    const std::uint32_t headerSize = icon.Dword(0);
    const auto width = static_cast<std::int32_t>(icon.Dword(4));
    const auto height = static_cast<std::int32_t>(icon.Dword(8)); // colour rows and mask rows
    const std::uint16_t planes = icon.Word(12);
    const std::uint16_t bitCount = icon.Word(14);
    const std::uint32_t compression = icon.Dword(16);
    std::uint32_t colours = icon.Dword(32);
    if (headerSize < sizeof(BITMAPINFOHEADER) || width != kIconSize || height != 2 * kIconSize || planes != 1 ||
        bitCount != 8 || compression != BI_RGB || colours > 256)
        return false;
    if (colours == 0)
        colours = 256;
    constexpr std::size_t kColourStride = kIconSize; // one byte a pixel, already a whole number of DWORDs
    constexpr std::size_t kIconMaskStride = 4;
    const std::size_t palette = headerSize;
    if (!icon.Holds(palette, colours * 4))
        return false;
    const std::size_t pixels = palette + colours * 4;
    if (!icon.Holds(pixels, kColourStride * kIconSize))
        return false;
    const std::size_t mask = pixels + kColourStride * kIconSize;
    if (!icon.Holds(mask, kIconMaskStride * kIconSize))
        return false;

    for (int y = 0; y < kIconSize; ++y) {
        const std::size_t row = static_cast<std::size_t>(kIconSize - 1 - y); // the image is bottom-up
        const std::uint8_t* maskRow = icon.data + mask + row * kIconMaskStride;
        std::memcpy(cell.mask + y * 4, maskRow, 4);
        for (int x = 0; x < kIconSize; ++x) {
            const std::uint8_t index = icon.data[pixels + row * kColourStride + static_cast<std::size_t>(x)];
            if (index >= colours)
                return false;
            // Under the mask the image keeps palette colour 0, which is not
            // black; LoadIconW's picture of the icon is black there.
            const bool transparent = (maskRow[x / 8] & (0x80 >> (x % 8))) != 0;
            cell.colour[y * kIconSize + x] = transparent ? 0 : icon.Dword(palette + index * 4u) & 0x00FFFFFFu;
        }
    }
    return true;
}

void PutCell(IconStrip& strip, int position, const IconCell& cell)
{
    for (int y = 0; y < kIconSize; ++y) {
        std::memcpy(strip.colourBits + y * kStripWidth + position * kIconSize, cell.colour + y * kIconSize,
                    kIconSize * sizeof(std::uint32_t));
        std::memcpy(strip.maskBits + y * kMaskStride + position * 4, cell.mask + y * 4, 4);
    }
}

// The old way for one picture: the system loads the icon. Its colours and
// mask are copied as they are: drawn into the 8-bit list, an icon's alpha
// was never blended either.
bool DrawIconCell(HMODULE module, int id, HDC colourDC, HDC maskDC, int x)
{
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(id)); // shared: not destroyed
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return false;
    LwGdiObject colour(info.hbmColor);
    LwGdiObject mask(info.hbmMask);
    BITMAP maskSize{};
    LwDCHandle source(CreateCompatibleDC(nullptr));
    if (!mask || !source || !GetObjectW(mask.Get(), sizeof(maskSize), &maskSize))
        return false;
    // A monochrome icon keeps its picture below its mask, in the same bitmap.
    const int height = colour ? maskSize.bmHeight : maskSize.bmHeight / 2;
    bool copied = false;
    {
        LwSelectObject selected(source.Get(), mask.Get());
        copied =
            StretchBlt(maskDC, x, 0, kIconSize, kIconSize, source.Get(), 0, 0, maskSize.bmWidth, height, SRCCOPY) &&
            (colour || StretchBlt(colourDC, x, 0, kIconSize, kIconSize, source.Get(), 0, height, maskSize.bmWidth,
                                  height, SRCCOPY));
    }
    if (copied && colour) {
        BITMAP colourSize{};
        LwSelectObject selected(source.Get(), colour.Get());
        copied = GetObjectW(colour.Get(), sizeof(colourSize), &colourSize) &&
                 StretchBlt(colourDC, x, 0, kIconSize, kIconSize, source.Get(), 0, 0, colourSize.bmWidth,
                            colourSize.bmHeight, SRCCOPY);
    }
    return copied;
}

// A plain tile that stands in for an icon the resources lack, so that every
// later button still shows its own picture.
void DrawPlaceholder(HDC colourDC, HDC maskDC, int x, bool disabled)
{
    const RECT whole{x, 0, x + kIconSize, kIconSize};
    const RECT tile{x + 5, 5, x + kIconSize - 5, kIconSize - 5};
    FillRect(colourDC, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    LwGdiObject face(CreateSolidBrush(disabled ? RGB(224, 224, 224) : RGB(192, 192, 192)));
    LwGdiObject edge(CreateSolidBrush(disabled ? RGB(176, 176, 176) : RGB(112, 112, 112)));
    FillRect(colourDC, &tile, static_cast<HBRUSH>(face.Get()));
    FrameRect(colourDC, &tile, static_cast<HBRUSH>(edge.Get()));
    FillRect(maskDC, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(maskDC, &tile, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

LwImageList MakeImageList(HMODULE module, int base, bool disabled)
{
    LwImageList list(ImageList_Create(kIconSize, kIconSize, ILC_COLOR8 | ILC_MASK, kIconCount, 4));
    if (!list)
        return list;
    IconStrip strip;
    if (strip.Create()) {
        // Icons read straight from the resources first; the system draws
        // the rest afterwards, so that no drawing is pending while the
        // strip's memory is written.
        bool drawn[kIconCount] = {};
        IconCell cell;
        for (int i = 0; i < kIconCount; ++i) {
            drawn[i] = ReadIconCell(module, base + i, cell);
            if (drawn[i])
                PutCell(strip, i, cell);
        }
        LwDCHandle colourDC(CreateCompatibleDC(nullptr));
        LwDCHandle maskDC(CreateCompatibleDC(nullptr));
        if (colourDC && maskDC) {
            LwSelectObject selectColour(colourDC.Get(), strip.colour.Get());
            LwSelectObject selectMask(maskDC.Get(), strip.mask.Get());
            for (int i = 0; i < kIconCount; ++i) {
                if (!drawn[i] && !DrawIconCell(module, base + i, colourDC.Get(), maskDC.Get(), i * kIconSize))
                    DrawPlaceholder(colourDC.Get(), maskDC.Get(), i * kIconSize, disabled);
            }
        }
        GdiFlush();
        ImageList_Add(list.Get(), static_cast<HBITMAP>(strip.colour.Get()), static_cast<HBITMAP>(strip.mask.Get()));
    }
    if (ImageList_GetImageCount(list.Get()) != kIconCount)
        ImageList_SetImageCount(list.Get(), kIconCount); // blank images keep the buttons' positions
    return list;
}

} // namespace

struct LwToolbarData {
    std::vector<TBBUTTON> descriptions;
    const LwApp& app;
    LwImageList normal;
    LwImageList disabled;

    explicit LwToolbarData(const LwApp& owner) : app(owner) {}
};

LwToolbar::LwToolbar(const LwApp& app) : data_(std::make_unique<LwToolbarData>(app))
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
}

LwToolbar::~LwToolbar()
{
    // The window goes before the image lists it shows.
    ReleaseWindow();
}

bool LwToolbar::Create(HWND parent, int id)
{
    return Create(parent, id, 0, 0, 0, 0);
}

bool LwToolbar::Create(HWND parent, int id, int x, int y, int width, int height)
{
    if (!CreateControl(TOOLBARCLASSNAMEW, WS_CHILD | TBSTYLE_TOOLTIPS | CCS_ADJUSTABLE, 0, parent, id, x, y, width,
                       height))
        return false;
    SendMessageW(GetHwnd(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return true;
}

bool LwToolbar::CreateButtons()
{
    HWND window = GetHwnd();
    if (!window)
        return false;
    HMODULE module = data_->app.GetResourceModule();
    LwImageList normal = MakeImageList(module, kNormalIconBase, false);
    LwImageList disabled = MakeImageList(module, kDisabledIconBase, true);
    if (!normal || !disabled)
        return false;
    SendMessageW(window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal.Get()));
    SendMessageW(window, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled.Get()));
    data_->normal = std::move(normal);
    data_->disabled = std::move(disabled);
    SendMessageW(window, TB_AUTOSIZE, 0, 0);
    ShowWindow(window, SW_SHOWNORMAL);
    return true;
}

void LwToolbar::AddButton(int bitmapIndex, int commandId, bool enabled)
{
    TBBUTTON button{};
    button.iBitmap = bitmapIndex;
    button.idCommand = commandId;
    button.fsState = enabled ? TBSTATE_ENABLED : 0;
    button.fsStyle = 0;
    data_->descriptions.push_back(button);
}

void LwToolbar::Rebuild(const ToolbarLayout& layout)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    while (SendMessageW(window, TB_BUTTONCOUNT, 0, 0) > 0) {
        if (!SendMessageW(window, TB_DELETEBUTTON, 0, 0))
            break;
    }
    if (layout.empty()) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    std::vector<TBBUTTON> buttons;
    buttons.reserve(layout.size());
    for (std::uint8_t entry : layout) {
        if (entry < data_->descriptions.size()) {
            buttons.push_back(data_->descriptions[entry]);
        } else {
            TBBUTTON separator{};
            separator.iBitmap = 5; // the separator's width in pixels
            separator.fsState = TBSTATE_ENABLED;
            separator.fsStyle = TBSTYLE_SEP;
            buttons.push_back(separator);
        }
    }
    SendMessageW(window, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    Refresh();
}

void LwToolbar::GetLayout(ToolbarLayout& out) const
{
    HWND window = GetHwnd();
    if (!window)
        return;
    out.clear();
    const LRESULT count = SendMessageW(window, TB_BUTTONCOUNT, 0, 0);
    bool pendingMarker = false;
    for (LRESULT i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!SendMessageW(window, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)))
            continue;
        if (button.fsStyle & TBSTYLE_SEP) {
            pendingMarker = true;
            continue;
        }
        if (pendingMarker) {
            out.push_back(kToolbarSeparator);
            pendingMarker = false;
        }
        out.push_back(static_cast<std::uint8_t>(button.iBitmap & 0xFF));
    }
}

void LwToolbar::EnableButton(int commandId, bool flag)
{
    if (GetHwnd())
        SendMessageW(GetHwnd(), TB_ENABLEBUTTON, static_cast<WPARAM>(commandId), MAKELPARAM(flag ? TRUE : FALSE, 0));
}

bool LwToolbar::IsEmpty() const
{
    // Decided by the buttons: an empty toolbar still reports a client height.
    return !GetHwnd() || SendMessageW(GetHwnd(), TB_BUTTONCOUNT, 0, 0) == 0;
}

LRESULT LwToolbar::OnNotify(NMHDR* header)
{
    if (!header)
        return 0;
    const std::size_t count = data_->descriptions.size();
    switch (header->code) {
    case TBN_QUERYDELETE:
    case TBN_QUERYINSERT:
        return TRUE;
    case TBN_INITCUSTOMIZE:
        return TBNRF_HIDEHELP;
    case TBN_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<NMTOOLBARW*>(header);
        if (info->iItem < 0 || static_cast<std::size_t>(info->iItem) >= count)
            return FALSE;
        info->tbButton = data_->descriptions[static_cast<std::size_t>(info->iItem)];
        const wchar_t* text = data_->app.GetResString(kButtonTextBase + static_cast<UINT>(info->iItem));
        std::size_t length = StrLenBounded(text, 0);
        if (info->pszText && info->cchText > 0) {
            StrCopyTruncated(text, info->pszText, static_cast<std::size_t>(info->cchText));
            length = StrLenBounded(info->pszText, 0);
        }
        info->cchText = static_cast<int>(length);
        return TRUE;
    }
    case TBN_GETBUTTONINFOA: {
        auto* info = reinterpret_cast<NMTOOLBARA*>(header);
        if (info->iItem < 0 || static_cast<std::size_t>(info->iItem) >= count)
            return FALSE;
        info->tbButton = data_->descriptions[static_cast<std::size_t>(info->iItem)];
        const wchar_t* text = data_->app.GetResString(kButtonTextBase + static_cast<UINT>(info->iItem));
        std::size_t length = StrLenBounded(text, 0);
        if (info->pszText && info->cchText > 0) {
            NarrowCopy(text, info->pszText, static_cast<std::size_t>(info->cchText));
            length = 0;
            while (info->pszText[length])
                ++length;
        }
        info->cchText = static_cast<int>(length);
        return TRUE;
    }
    case TTN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        static_assert(sizeof(info->szText) / sizeof(info->szText[0]) == kTooltipBuffer, "tooltip buffer");
        MemZero(info->szText, sizeof(info->szText));
        StrCopyTruncated(data_->app.GetResString(kTooltipTextBase + static_cast<UINT>(header->idFrom)), info->szText,
                         kTooltipBuffer);
        info->lpszText = info->szText;
        info->hinst = nullptr;
        return 0;
    }
    case TTN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        static_assert(sizeof(info->szText) == kTooltipBuffer, "tooltip buffer");
        MemZero(info->szText, sizeof(info->szText));
        NarrowCopy(data_->app.GetResString(kTooltipTextBase + static_cast<UINT>(header->idFrom)), info->szText,
                   kTooltipBuffer);
        info->lpszText = info->szText;
        info->hinst = nullptr;
        return 0;
    }
    default:
        return 0;
    }
}

std::size_t LwToolbar::GetDescriptionCount() const
{
    return data_->descriptions.size();
}

int LwToolbar::GetWidth() const
{
    return IsEmpty() ? 0 : LwWindow::GetWidth();
}

int LwToolbar::GetHeight() const
{
    // The whole window, not its client area: the divider line above the
    // buttons lies outside the client area and the table starts below it.
    HWND window = GetHwnd();
    RECT frame{};
    if (IsEmpty() || !window || !GetWindowRect(window, &frame))
        return 0;
    return frame.bottom - frame.top;
}

void LwToolbar::SetWindowPos(int, int, int, int, HWND)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    if (IsEmpty()) {
        ShowWindow(window, SW_HIDE);
        return;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    SendMessageW(window, TB_AUTOSIZE, 0, 0);
}

void LwToolbar::Move(int x, int y, int width, int height)
{
    LwToolbar::SetWindowPos(x, y, width, height, nullptr);
}

void LwToolbar::Refresh()
{
    LwToolbar::SetWindowPos(-1, -1, -1, -1, nullptr);
}

void LwToolbar::NormaliseLayout(ToolbarLayout& layout, std::size_t descriptionCount)
{
    for (std::uint8_t& entry : layout) {
        if (entry >= descriptionCount)
            entry = kToolbarSeparator;
    }
}

void LwToolbar::ReadLayout(wchar_t* raw, std::size_t descriptionCount, ToolbarLayout& out)
{
    LwXml::ReadByteList(raw, kToolbarSeparator, out);
    NormaliseLayout(out, descriptionCount);
}

bool LwToolbar::FitsLength(const ToolbarLayout& layout, std::size_t descriptionCount)
{
    const auto markers = static_cast<std::size_t>(std::count(layout.begin(), layout.end(), kToolbarSeparator));
    return layout.size() - markers <= descriptionCount && layout.size() <= 2 * descriptionCount;
}

} // namespace LwLibrary
