#include "lib/LwToolbar.h"

#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwXml.h"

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

// A plain tile that stands in for an icon the resources lack, so that every
// later button still shows its own picture.
bool AddPlaceholder(HIMAGELIST list, bool disabled)
{
    LwWindowDC screen(nullptr);
    LwDCHandle dc(CreateCompatibleDC(screen.Get()));
    LwGdiObject colour(CreateCompatibleBitmap(screen.Get(), kIconSize, kIconSize));
    LwGdiObject mask(CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr));
    if (!dc || !colour || !mask)
        return false;
    const RECT whole{0, 0, kIconSize, kIconSize};
    const RECT tile{5, 5, kIconSize - 5, kIconSize - 5};
    {
        LwSelectObject selected(dc.Get(), colour.Get());
        FillRect(dc.Get(), &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        LwGdiObject face(CreateSolidBrush(disabled ? RGB(224, 224, 224) : RGB(192, 192, 192)));
        LwGdiObject edge(CreateSolidBrush(disabled ? RGB(176, 176, 176) : RGB(112, 112, 112)));
        FillRect(dc.Get(), &tile, static_cast<HBRUSH>(face.Get()));
        FrameRect(dc.Get(), &tile, static_cast<HBRUSH>(edge.Get()));
    }
    {
        LwSelectObject selected(dc.Get(), mask.Get());
        FillRect(dc.Get(), &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FillRect(dc.Get(), &tile, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    return ImageList_Add(list, static_cast<HBITMAP>(colour.Get()), static_cast<HBITMAP>(mask.Get())) >= 0;
}

LwImageList MakeImageList(HMODULE module, int base, bool disabled)
{
    LwImageList list(ImageList_Create(kIconSize, kIconSize, ILC_COLOR8 | ILC_MASK, 0, 20));
    if (!list)
        return list;
    for (int i = 0; i < kIconCount; ++i) {
        HICON icon = LoadIconW(module, MAKEINTRESOURCEW(base + i));
        if (!icon || ImageList_ReplaceIcon(list.Get(), -1, icon) < 0)
            AddPlaceholder(list.Get(), disabled);
        if (ImageList_GetImageCount(list.Get()) != i + 1)
            ImageList_SetImageCount(list.Get(), static_cast<UINT>(i + 1)); // a blank image keeps the order
    }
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

} // namespace LwLibrary
