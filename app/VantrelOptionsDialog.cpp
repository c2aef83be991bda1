/*
 * Runs the options dialog as a working copy of the settings. RunDialog loads colours, card back
 * and page into the OptionsDialogState, Initialise fills the controls from it and from the stored
 * values, and the handlers then change only the state and the controls. Store, reached through OK,
 * is the one place here that carries them back into OptionValues, the registry and the game;
 * Cancel simply drops them. Colours exist three times over, in the state, the edits and the
 * trackbars, and the suppress flag keeps an update of one from being taken for typing in another.
 * Card backs and the colour preview are painted rather than being controls.
 */
#include "app/VantrelOptionsDialog.h"

#include "lib/LwSystemLibrary.h"
#include "app/VantrelOptions.h"
#include "framework/CardGame.h"
#include "framework/CardsDll.h"
#include "framework/Player.h"
#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwRegistry.h"
#include "lib/LwWindowHelpers.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

using namespace LwLibrary;

// The order is that of the picture: six to a row, read from left to right. PaintBacks and
// CardBackAt both count this way, and the number stored in the settings is the entry, not its
// index.
const int kCardBackChoices[kCardBackChoiceCount] = {54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 67};

namespace {

constexpr UINT kDefaultNameId = 2500;
constexpr UINT kBackgroundId = 2501;
constexpr UINT kForegroundId = 2502;
// The text of a tab is this id plus the page number, so the strings must follow the order of the
// pages.
constexpr UINT kFirstTabTextId = 2503;
constexpr UINT kFirstColorNameId = 21000;
const wchar_t kDefaultServer[] = L"127.0.0.1";
const wchar_t kHintShowValue[] = L"HintShow";

// Controls.
constexpr int kNameEdit = 3424;
constexpr int kServerEdit = 3434;
constexpr int kDefaultsButton = 3420;
constexpr int kTargetCombo = 3419;
constexpr int kColorList = 3433;
constexpr int kPreviewFrame = 3408;
constexpr int kTabControl = 3438;
constexpr int kTrackYes = 3441, kTrackNo = 3425;
constexpr int kStatusYes = 3442, kStatusNo = 3426;
constexpr int kSoundOn = 3437, kSoundOff = 3429;
constexpr int kPlayerScoresYes = 3440, kPlayerScoresNo = 3439;
constexpr int kHintYes = 3443, kHintNo = 3427;
constexpr int kSortSuits = 3428, kSortReverse = 3432, kSortRank = 3436;
constexpr int kDoubleClick = 3418, kSingleClick = 3417;
constexpr int kFast = 3421, kSlow = 3435;

// Red, green and blue: trackbar and edit of each.
constexpr int kTrackbars[3] = {3430, 3422, 3415};
// Index i means the same component here, in kTrackbars and in the int triples of the state; the
// loops below rely on it.
constexpr int kEdits[3] = {3431, 3423, 3416};

// These three lists decide what belongs to a page. A control left out of them would be neither
// hidden nor shown when the tab changes and would stand on all the pages.
const int kGeneralControls[] = {3401, kNameEdit,        kDefaultsButton, 3402,      kTrackYes, kTrackNo, 3403,
                                kStatusYes, kStatusNo,  3404,            kSoundOn,  kSoundOff, 3405,     kPlayerScoresYes,
                                kPlayerScoresNo, 3406,  kHintYes,        kHintNo,   3407,      kServerEdit};
const int kColorControls[] = {kTargetCombo, kPreviewFrame, 3409, 3430, 3431, 3410,
                              3422,         3423,          3411, 3415, 3416, kColorList};
const int kCardPlayControls[] = {3412, kSortSuits, kSortReverse, kSortRank, 3413, kDoubleClick, kSingleClick, 3414,
                                 kFast, kSlow};

// These distances are in pixels of the dialog's client area and are shared by drawing and hit
// testing; changing them in one place only would make clicks miss the backs.
constexpr int kBacksLeft = 15;
constexpr int kBacksTop = 35;
constexpr int kBackGap = 5;
constexpr int kRowGap = 5;
constexpr RECT kBacksArea{10, 30, 470, 290};

void ShowControls(HWND dialog, const int* first, const int* last, bool show)
{
    // An id the template does not have is skipped, so a list may name more than the dialog holds.
    for (const int* id = first; id != last; ++id) {
        if (HWND control = GetDlgItem(dialog, *id))
            ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    }
}

// Shows or hides what a page consists of, without touching state.page; the callers hide the old
// page and show the new one.
void ShowPage(HWND dialog, OptionsDialogState& state, int page, bool show)
{
    switch (page) {
    case kPageGeneral:
        ShowControls(dialog, std::begin(kGeneralControls), std::end(kGeneralControls), show);
        break;
    case kPageColors:
        ShowControls(dialog, std::begin(kColorControls), std::end(kColorControls), show);
        break;
    case kPageCardPlay:
        ShowControls(dialog, std::begin(kCardPlayControls), std::end(kCardPlayControls), show);
        break;
    case kPageGame:
        // The game owns the controls of its own page, so it does the showing and is told whether
        // they may be changed.
        if (state.game)
            state.game->ShowOptionsPage(show, state.editable);
        break;
    default:
        break; // the card backs are painted
    }
}

// One of a Yes/No pair: auto radio buttons clear their partner only when clicked.
void SetPair(HWND dialog, int onId, int offId, bool on)
{
    CheckDlgButton(dialog, onId, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, offId, on ? BST_UNCHECKED : BST_CHECKED);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The data 0 and 1 were given to the two entries in Initialise; 0 stands for the background.
bool TargetIsBackground(const OptionsDialogState& state)
{
    return state.target.GetSelectedData() == 0;
}

int* TargetComponents(OptionsDialogState& state)
{
    // The three components of each colour lie together, red first.
    return TargetIsBackground(state) ? &state.backRed : &state.textRed;
}

// Builds a COLORREF, which keeps red in the lowest byte: 0, 0, 102 gives 0x00660000. The mask
// would turn 256 into 0, so the components are clamped before they get here.
COLORREF ColourOf(int red, int green, int blue)
{
    return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
}

COLORREF BackColour(const OptionsDialogState& s)
{
    return ColourOf(s.backRed, s.backGreen, s.backBlue);
}

COLORREF TextColour(const OptionsDialogState& s)
{
    return ColourOf(s.textRed, s.textGreen, s.textBlue);
}

// Expects three ints in a row, red, green, blue, as TargetComponents returns them.
void SetComponents(int* components, COLORREF colour)
{
    components[0] = GetRValue(colour);
    components[1] = GetGValue(colour);
    components[2] = GetBValue(colour);
}

// Each text set here raises EN_CHANGE at once, which leads to OnColourTyped; callers set
// state.suppress around the call.
void WriteEdits(HWND dialog, const int* components)
{
    for (int i = 0; i < 3; ++i)
        SetDlgItemTextW(dialog, kEdits[i], std::to_wstring(components[i]).c_str());
}

void WriteTrackbars(HWND dialog, const int* components)
{
    for (int i = 0; i < 3; ++i)
        SendDlgItemMessageW(dialog, kTrackbars[i], TBM_SETPOS, TRUE, std::clamp(components[i], 0, 255));
}

void InvalidatePage(HWND dialog, bool erase)
{
    // Without erasing, the old picture stays until the new one covers it, which avoids flicker
    // when only a colour or the framed back has changed. Erasing is needed when the page itself
    // changes.
    InvalidateRect(dialog, &kOptionsPageArea, erase ? TRUE : FALSE);
}

// The pages are the dialog's own face: a visual style would fill the tab's
// page in its own colour, unlike the controls and the painting on it.
void PlainTabControl(HWND tabs)
{
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // Loaded at run time, so the program also starts where the library does not exist.
    LwModule themes(LoadSystemLibrary(L"uxtheme.dll"));
    if (!themes)
        return; // no visual styles on this system
    auto setTheme = reinterpret_cast<SetWindowThemeFn>(
        reinterpret_cast<void*>(GetProcAddress(themes.Get(), "SetWindowTheme")));
    // Some systems refuse the empty names; no style is called " " either.
    if (setTheme && FAILED(setTheme(tabs, L"", L"")))
        setTheme(tabs, L" ", L" ");
}

// The preview frame is put around the preview, and the colour target lined
// up with it, whatever the dialog font made of the template's units.
void PlacePreviewFrame(HWND dialog)
{
    HWND frame = GetDlgItem(dialog, kPreviewFrame);
    RECT outer;
    RECT inner;
    if (!frame || !GetWindowRect(frame, &outer) || !GetClientRect(frame, &inner))
        return;
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // The client corner in screen coordinates less the window's corner gives the thickness of the
    // border. With a border of 2 the frame goes 2 pixels left of kPreviewOrigin, and its inside
    // begins exactly where OnPaint draws.
    const int border = origin.x - outer.left;
    const int top = origin.y - outer.top;
    const int left = kPreviewOrigin.x - border;
    SetWindowPos(frame, nullptr, left, kPreviewOrigin.y - top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND target = GetDlgItem(dialog, kTargetCombo)) {
        RECT box;
        GetWindowRect(target, &box);
        // Window rectangles come in screen coordinates, but SetWindowPos wants a child's place
        // relative to its parent.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        SetWindowPos(target, nullptr, left, box.top, (outer.right - outer.left), box.bottom - box.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Draws the sample text centred on the background colour, taking both colours from the state, so
// the preview shows choices that are not stored yet.
void PaintPreview(HDC dc, const RECT& area, const OptionsDialogState& state, HFONT font, const LwApp& app)
{
    std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(dc, area, BackColour(state));
    HDC target = buffer->GetDC();
    HGDIOBJ oldFont = font ? SelectObject(target, font) : nullptr;
    SetTextColor(target, TextColour(state));
    SetBkMode(target, TRANSPARENT);
    RECT text{0, 0, buffer->GetWidth(), buffer->GetHeight()};
    DrawTextW(target, app.GetResString(kForegroundId), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A font must not stay selected in a device context that is given up, so the former one goes
    // back first.
    if (oldFont)
        SelectObject(target, oldFont);
    LwMemoryDC::Release(std::move(buffer));
}

// Draws the twelve choices in two rows and frames the chosen one in red. If the stored number is
// not among the choices, none is framed. Without a renderer the area shows just the button-face
// colour.
void PaintBacks(HDC dc, const OptionsDialogState& state)
{
    std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(dc, kBacksArea, GetSysColor(COLOR_BTNFACE));
    if (const CardsDll* renderer = state.renderer) {
        HDC target = buffer->GetDC();
        const int w = renderer->GetCardWidth();
        const int h = renderer->GetCardHeight();
        for (int i = 0; i < kCardBackChoiceCount; ++i) {
            const int column = i % 6;
            // Places are reckoned in the dialog and then shifted, because the buffer starts at the
            // corner of kBacksArea: the first back, at 15, 35 in the dialog, lies at 5, 5 in the
            // buffer.
            const int x = kBacksLeft + column * (w + kBackGap) - kBacksArea.left;
            const int y = (i < 6 ? kBacksTop : h + kBacksTop + kRowGap) - kBacksArea.top;
            renderer->DrawBack(kCardBackChoices[i], target, x, y);
            if (kCardBackChoices[i] == state.cardBack)
                renderer->DrawSelectionFrame(x, y, target, RGB(255, 0, 0));
        }
    }
    LwMemoryDC::Release(std::move(buffer));
}

void OnPaint(HWND dialog, VantrelOptions& options)
{
    OptionsDialogState& state = options.Dialog();
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run for each page, even those with nothing to paint: they mark the
    // window as painted, and without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(dialog, &paint);
    if (dc && (state.page == kPageColors || state.page == kPageCardBacks)) {
        // The tab control draws its frame first, so that nothing of it covers
        // what is painted on its page.
        if (HWND tabs = state.tabs.GetHwnd())
            UpdateWindow(tabs);
        // Caught here so that EndPaint below still runs and no exception passes through the window
        // procedure.
        try {
            if (state.page == kPageColors) {
                RECT frame{0, 0, 0, 0};
                if (HWND control = GetDlgItem(dialog, kPreviewFrame))
                    GetClientRect(control, &frame);
                // The size is the inside of the frame control and the place is kPreviewOrigin,
                // where PlacePreviewFrame has put that inside.
                const RECT area{kPreviewOrigin.x, kPreviewOrigin.y, kPreviewOrigin.x + frame.right,
                                kPreviewOrigin.y + frame.bottom};
                const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
                PaintPreview(dc, area, state, font, options.GetApp());
            } else {
                PaintBacks(dc, state);
            }
        } catch (const std::bad_alloc&) {
            // No buffer: the page stays as it was erased.
        }
    }
    EndPaint(dialog, &paint);
}

void OnDrawItem(HWND dialog, VantrelOptions& options, const DRAWITEMSTRUCT& item)
{
    OptionsDialogState& state = options.Dialog();
    if (item.CtlID == static_cast<UINT>(kColorList)) {
        // The list draws only its names: the background and the chosen
        // line's mark are the dialog's.
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
        // An item number of -1 means there is no line to draw, as in an empty list; the background
        // alone is painted then.
        if (item.itemID != static_cast<UINT>(-1)) {
            // A copy, because the item is const; it moves the text 2 pixels in from the edge while
            // the focus rectangle keeps the full width.
            DRAWITEMSTRUCT text = item;
            text.rcItem.left += 2;
            SetBkMode(item.hDC, TRANSPARENT);
            state.colorList.DrawItem(text);
        }
        // The closed part of the combo box also reports itself as selected, but gets no focus
        // rectangle.
        if (selected && !(item.itemState & ODS_COMBOBOXEDIT))
            DrawFocusRect(item.hDC, &item.rcItem);
    } else if (item.CtlID == static_cast<UINT>(kPreviewFrame)) {
        // The preview's own frame repaints it wherever the dialog's paint
        // has not just done so.
        try {
            const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
            PaintPreview(item.hDC, item.rcItem, state, font, options.GetApp());
        } catch (const std::bad_alloc&) {
        }
    }
}

// Fills all the controls once, when the dialog opens. RunDialog must have prepared the state
// before this, since page, colours and editable are read here.
void Initialise(HWND dialog, VantrelOptions& options)
{
    OptionsDialogState& state = options.Dialog();
    const LwApp& app = options.GetApp();
    const OptionValues& values = options.Values();

    CentreOnParent(dialog);
    HWND tabControl = GetDlgItem(dialog, kTabControl);
    // Without a background brush the tab control never paints over its pages.
    if (tabControl) {
        // This alters the window class, not just this one control.
        SetClassLongPtrW(tabControl, GCLP_HBRBACKGROUND, 0);
        PlainTabControl(tabControl);
    }
    PlacePreviewFrame(dialog);

    state.colorList.Attach(GetDlgItem(dialog, kColorList));
    state.colorList.AddColorList(app);
    state.colorList.Fill(values.backColor);

    state.target.Attach(GetDlgItem(dialog, kTargetCombo));
    state.target.AddItem(app.GetResString(kBackgroundId), 0, false);
    state.target.AddItem(app.GetResString(kForegroundId), 1, false);
    state.target.Fill(0);

    state.tabs.Attach(tabControl);
    // The page number goes along with each tab, where SelectedPage finds it again. All these pages
    // start hidden, and the last lines show the one to begin with.
    for (int page = kPageGeneral; page <= kPageCardPlay; ++page) {
        state.tabs.InsertTab(page, page, app.GetResString(kFirstTabTextId + static_cast<UINT>(page)));
        ShowPage(dialog, state, page, false);
    }
    // A game without options of its own gets no tab.
    if (state.game && state.game->CreateOptionsPage(dialog))
        state.tabs.InsertTab(kPageGame, kPageGame, state.game->GetDisplayName());

    SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kMaxPlayerName, 0);
    SetDlgItemTextW(dialog, kNameEdit, values.name.c_str());
    SetDlgItemTextW(dialog, kServerEdit, values.server.c_str());

    std::wstring hint;
    LwRegistry registry(app.GetMakerName().c_str());
    // Hints count as shown unless the registry holds exactly "0"; a missing value means shown.
    state.hintShown = !(registry.ReadString(app.GetProductName().c_str(), kHintShowValue, hint) && hint == L"0");
    SetPair(dialog, kHintYes, kHintNo, state.hintShown);

    // The question on the page is the reverse of the field: Yes means computerScores is false.
    // Store reads the No button for the same reason.
    SetPair(dialog, kPlayerScoresYes, kPlayerScoresNo, !values.computerScores);
    SetPair(dialog, kDoubleClick, kSingleClick, values.doubleClick);
    SetPair(dialog, kFast, kSlow, values.fast);
    CheckDlgButton(dialog, kSortRank, values.sortRank ? BST_CHECKED : BST_UNCHECKED);
    // Three buttons stand for two fields. Rank wins if both are set, and suits is the button for
    // neither, which is why Store does not read it.
    CheckDlgButton(dialog, kSortReverse, !values.sortRank && values.sortReverse ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kSortSuits, !values.sortRank && !values.sortReverse ? BST_CHECKED : BST_UNCHECKED);
    SetPair(dialog, kSoundOn, kSoundOff, values.sound);
    SetPair(dialog, kStatusYes, kStatusNo, values.status);
    SetPair(dialog, kTrackYes, kTrackNo, values.track);

    for (int i = 0; i < 3; ++i) {
        // The range has to be widened before the positions are set: a trackbar starts out with 0
        // to 100, and a blue of 102 would stop at 100.
        SendDlgItemMessageW(dialog, kTrackbars[i], TBM_SETRANGEMAX, FALSE, 255);
        SendDlgItemMessageW(dialog, kEdits[i], EM_LIMITTEXT, 3, 0);
    }
    WriteTrackbars(dialog, &state.backRed);
    // Otherwise the first edit written would make OnColourTyped read the other two, still empty,
    // and overwrite the components that are about to be shown.
    state.suppress = true;
    WriteEdits(dialog, &state.backRed);
    state.suppress = false;

    state.tabs.SelectTab(state.page);
    ShowPage(dialog, state, state.page, true);
}

// Returns the page number kept with the tab, not the tab's index, so the two need not agree. With
// no control or no selection it falls back to the general page.
int SelectedPage(const OptionsDialogState& state)
{
    HWND tabs = state.tabs.GetHwnd();
    if (!tabs)
        return kPageGeneral;
    const LRESULT index = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (index < 0 || !SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        return kPageGeneral;
    return static_cast<int>(item.lParam);
}

void OnPageChange(HWND dialog, OptionsDialogState& state)
{
    // state.page still names the old page here, so hiding must come before it is replaced.
    ShowPage(dialog, state, state.page, false);
    state.page = SelectedPage(state);
    ShowPage(dialog, state, state.page, true);
    InvalidatePage(dialog, true);
}

// Only the view moves to the other colour; neither colour changes, so there is no need to repaint
// the preview.
void OnTargetChange(HWND dialog, OptionsDialogState& state)
{
    const int* components = TargetComponents(state);
    state.suppress = true;
    WriteEdits(dialog, components);
    WriteTrackbars(dialog, components);
    state.colorList.SelectByData(ColourOf(components[0], components[1], components[2]));
    state.suppress = false;
}

void OnColourPicked(HWND dialog, OptionsDialogState& state)
{
    int* components = TargetComponents(state);
    state.suppress = true;
    // The list's data is the colour itself; it is split into the three components, which then feed
    // edits and trackbars.
    SetComponents(components, state.colorList.GetSelectedData());
    WriteEdits(dialog, components);
    WriteTrackbars(dialog, components);
    state.suppress = false;
    InvalidatePage(dialog, false);
}

// Reads all three edits but corrects only the one being typed in. Typing 300 for green stores 255,
// puts 255 into the edit and the cursor behind its third digit, ready for more typing.
void OnColourTyped(HWND dialog, OptionsDialogState& state, int editId)
{
    if (state.suppress)
        return;
    int* components = TargetComponents(state);
    for (int i = 0; i < 3; ++i) {
        const int typed = GetDlgItemNumber(dialog, kEdits[i]);
        components[i] = std::clamp(typed, 0, 255);
        if (typed != components[i] && kEdits[i] == editId) {
            // Out of range: the edit shows what the colour takes.
            state.suppress = true;
            SetDlgItemTextW(dialog, editId, std::to_wstring(components[i]).c_str());
            SendDlgItemMessageW(dialog, editId, EM_SETSEL, 3, 3);
            state.suppress = false;
        }
    }
    WriteTrackbars(dialog, components);
    InvalidatePage(dialog, false);
}

// Called when the mouse lets go of a trackbar, so edits and preview follow at the end of a drag,
// not during it.
void OnTrackbarReleased(HWND dialog, OptionsDialogState& state)
{
    int* components = TargetComponents(state);
    state.suppress = true;
    for (int i = 0; i < 3; ++i)
        components[i] = static_cast<int>(SendDlgItemMessageW(dialog, kTrackbars[i], TBM_GETPOS, 0, 0));
    WriteEdits(dialog, components);
    state.suppress = false;
    InvalidatePage(dialog, false);
}

void OnCardBackClick(HWND dialog, OptionsDialogState& state, LPARAM position)
{
    // Clicks reach the dialog on the other pages too, where no backs are shown.
    if (state.page != kPageCardBacks || !state.renderer)
        return;
    const int index = CardBackAt(LOWORD(position), HIWORD(position), state.renderer->GetCardWidth(),
                                 state.renderer->GetCardHeight());
    if (index < 0)
        return;
    // Kept in the state only; the settings take it over in Store.
    state.cardBack = kCardBackChoices[index];
    InvalidatePage(dialog, false);
}

// Resets the server and the general page's choices in the controls alone. Colours, card back and
// card play stay as they are, and nothing is stored until OK.
void OnDefaults(HWND dialog, const LwApp& app)
{
    SetDlgItemTextW(dialog, kServerEdit, kDefaultServer);
    SetDlgItemTextW(dialog, kNameEdit, app.GetResString(kDefaultNameId));
    SetPair(dialog, kTrackYes, kTrackNo, true);
    SetPair(dialog, kStatusYes, kStatusNo, true);
    SetPair(dialog, kSoundOn, kSoundOff, true);
    // The ids are swapped on purpose: it checks No, which stands for computerScores being true.
    SetPair(dialog, kPlayerScoresNo, kPlayerScoresYes, true);
    SetPair(dialog, kHintYes, kHintNo, true);
}

// Copies controls and state into the settings, lets the game take over its page and writes the
// file last, when all the values are in place.
void Store(HWND dialog, VantrelOptions& options)
{
    OptionsDialogState& state = options.Dialog();
    OptionValues& values = options.Values();
    const LwApp& app = options.GetApp();

    GetWindowTextString(values.name, dialog, kNameEdit);
    GetWindowTextString(values.server, dialog, kServerEdit);
    // If no back was clicked this is the number RunDialog took from the settings, so it goes back
    // unchanged.
    values.cardBack = static_cast<std::uint32_t>(state.cardBack);
    values.backColor = BackColour(state);
    values.foreColor = TextColour(state);
    values.computerScores = Checked(dialog, kPlayerScoresNo);
    values.doubleClick = Checked(dialog, kDoubleClick);
    values.fast = Checked(dialog, kFast);
    values.sortRank = Checked(dialog, kSortRank);
    values.sortReverse = Checked(dialog, kSortReverse);
    values.sound = Checked(dialog, kSoundOn);
    values.status = Checked(dialog, kStatusYes);
    values.track = Checked(dialog, kTrackYes);

    const bool showHints = Checked(dialog, kHintYes);
    // The hint setting lives in the registry, not in the options file, and is written only when it
    // was changed here.
    if (showHints != state.hintShown) {
        LwRegistry registry(app.GetMakerName().c_str());
        registry.WriteString(app.GetProductName().c_str(), kHintShowValue, showHints ? L"1" : L"0");
    }
    // The game's page was offered for changes only while no game was being
    // played; a game that started since keeps the options it started with.
    if (state.game && state.editable && !state.game->IsGameInProgress())
        state.game->CommitOptionsPage();
    options.Save();
}

INT_PTR OnCommand(HWND dialog, VantrelOptions& options, WORD id, WORD code)
{
    OptionsDialogState& state = options.Dialog();
    switch (id) {
    case IDOK:
        Store(dialog, options);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        // The result 0 makes RunDialog report false, and the settings stay as they were.
        EndDialog(dialog, 0);
        return TRUE;
    case kDefaultsButton:
        OnDefaults(dialog, options.GetApp());
        return TRUE;
    case kTargetCombo:
        if (code == CBN_SELCHANGE)
            OnTargetChange(dialog, state);
        return TRUE;
    case kColorList:
        if (code == CBN_SELCHANGE)
            OnColourPicked(dialog, state);
        return TRUE;
    // These are the three edits of kEdits, written out as case labels; both places must name the
    // same ids.
    case 3431:
    case 3423:
    case 3416:
        if (code == EN_CHANGE)
            OnColourTyped(dialog, state, id);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR OnNotify(HWND dialog, OptionsDialogState& state, const NMHDR& header)
{
    if (header.idFrom == static_cast<UINT_PTR>(kTabControl) && header.code == TCN_SELCHANGE) {
        OnPageChange(dialog, state);
        return TRUE;
    }
    // The three trackbars share one reaction, because OnTrackbarReleased reads all of them anyway.
    if (header.code == static_cast<UINT>(NM_RELEASEDCAPTURE) &&
        std::find(std::begin(kTrackbars), std::end(kTrackbars), static_cast<int>(header.idFrom)) !=
            std::end(kTrackbars)) {
        OnTrackbarReleased(dialog, state);
        return TRUE;
    }
    return FALSE;
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, VantrelOptions* options)
{
    if (message == WM_INITDIALOG) {
        if (options)
            Initialise(dialog, *options);
        // TRUE lets the system give the focus to the first control.
        return TRUE;
    }
    // A dialog receives some messages, WM_SETFONT among them, before WM_INITDIALOG; without
    // options there is nothing to work on, and they go to the default handling.
    if (!options)
        return FALSE;
    switch (message) {
    case WM_PAINT:
        OnPaint(dialog, *options);
        return TRUE;
    case WM_DRAWITEM:
        if (lParam)
            OnDrawItem(dialog, *options, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, options->Dialog(), *reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_LBUTTONDOWN:
        OnCardBackClick(dialog, options->Dialog(), lParam);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, *options, LOWORD(wParam), HIWORD(wParam));
    default:
        return FALSE;
    }
}

} // namespace

OptionsDialogState::OptionsDialogState() : target(false, false)
{
    // The trackbars' class, besides the tab control's (registered by its wrapper).
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&init);
}

// Returns the index into kCardBackChoices, or -1 for a gap or the space around the backs. With
// cards of 71 by 96, the point 100, 140 lies below 136 and so in row 1; column 1 starts at 91,
// which gives 1 * 6 + 1 = 7, the choice 62.
int CardBackAt(int x, int y, int cardWidth, int cardHeight)
{
    int row = -1;
    // The edges themselves do not count, so the outermost line of pixels at the top and left of a
    // back gives no hit.
    if (y > kBacksTop && y < cardHeight + kBacksTop)
        row = 0;
    else if (y > cardHeight + kBacksTop + kRowGap && y < 2 * cardHeight + kBacksTop + kRowGap)
        row = 1;
    if (row < 0)
        return -1;
    for (int column = 0; column < 6; ++column) {
        const int left = kBacksLeft + column * (cardWidth + kBackGap);
        if (x > left && x < left + cardWidth)
            return row * 6 + column;
    }
    return -1;
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, Handle);
}

// Prepares the state, runs the dialog until it is closed and cleans up. The values have already
// been stored and saved by Store when this returns true.
bool VantrelOptions::RunDialog(CardGame* game, bool startOnGamePage, const CardsDll* renderer, bool gameEditable)
{
    if (!game)
        return false;
    OptionsDialogState& state = dialog_;
    state.game = game;
    state.renderer = renderer;
    state.mainWindow = app_.GetMainWindow();
    // Card back and colours are copied, so the dialog can change them freely and Cancel has
    // nothing to undo.
    state.cardBack = static_cast<int>(values_.cardBack);
    SetComponents(&state.backRed, values_.backColor);
    SetComponents(&state.textRed, values_.foreColor);
    // The caller's permission alone is not enough: a game in progress makes its page read-only as
    // well.
    state.editable = gameEditable && !game->IsGameInProgress();
    state.suppress = false;
    state.page = kPageGeneral;
    if (startOnGamePage) {
        state.page = kPageGame;
        // Opened directly on the game's page, the dialog shows that page for reading only, and
        // Store then skips the game's options.
        state.editable = false;
    }
    const bool stored = app_.RunModalDialog(3400, OptionsDialogProc, reinterpret_cast<LPARAM>(this));
    // The state is a member and outlives the dialog, whose windows are gone by now; the wrappers
    // must let go of them before the next run attaches new ones.
    state.colorList.Detach();
    state.target.Detach();
    state.tabs.Detach();
    // The pointer is lent for the length of one dialog; the game may be replaced before the next.
    state.game = nullptr;
    return stored;
}
