// ctest: RESOURCE_LOCK desktop
// ctest: RESOURCE_LOCK appdata
// The options dialog driven inside this test program, the way a user drives
// it: what it shows when it opens, what OK stores (and writes) and what
// Cancel leaves alone, the colour page, the card backs, Defaults, the
// "HintShow" registry value and the game's own page.
#include <doctest/doctest.h>

#include "app/VantrelOptions.h"
#include "dialogs/DialogScript.h"
#include "dialogs/PageGame.h"
#include "lib/LwFile.h"
#include "lib/LwRegistry.h"
#include "support/GameHarness.h"
#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

using namespace TestSupport;
using namespace DialogTest;
using LwLibrary::LwRegistry;

namespace {

// The registry value the dialog reads and writes, put back as it was.
class HintShowValue {
public:
    // had_ keeps "no value" apart from an empty one, because the dialog's tests use both and each
    // has to be put back as it was.
    HintShowValue() { had_ = registry_.ReadString(L"Vantrel", L"HintShow", saved_); }
    ~HintShowValue()
    {
        if (had_)
            registry_.WriteString(L"Vantrel", L"HintShow", saved_.c_str());
        else
            Remove();
    }
    // A copy would write the saved value back a second time, at the end of its own life.
    HintShowValue(const HintShowValue&) = delete;
    HintShowValue& operator=(const HintShowValue&) = delete;

    void Set(const wchar_t* text) const { registry_.WriteString(L"Vantrel", L"HintShow", text); }
    // Static, as it needs no saved state: tests also call it to start without the value. It opens
    // the key with just the right to change values, and a key that does not exist counts as
    // already done.
    static void Remove()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brindlemoor\\Vantrel", 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, L"HintShow");
            RegCloseKey(key);
        }
    }
    // "<absent>" when there is no value.
    std::wstring Get() const
    {
        std::wstring text;
        return registry_.ReadString(L"Vantrel", L"HintShow", text) ? text : L"<absent>";
    }

private:
    LwRegistry registry_{L"Brindlemoor"};
    std::wstring saved_;
    bool had_ = false;
};

// The order of the members matters: path is made from folder, options from the table's app and
// path, and game from the table, so each must follow what it uses. They are destroyed in reverse,
// which puts the registry value back and removes the game before the table goes. hint reads the
// user's value before the test body can set another.
struct OptionsFixture {
    GameTable table;
    TempFolder folder;
    std::wstring path = folder / L"VantrelOptions.xml";
    VantrelOptions options{table.app, path};
    PageGame game{&table.statusBar, table.main.Get(), &table.renderer};
    HintShowValue hint;
    DialogAnswerer answers;

    // Blocks until the dialog closes, so a DialogScript must exist before the call. The result is
    // true after OK and false after Cancel.
    bool Run(bool startOnGamePage = false)
    {
        return options.RunDialog(&game, startOnGamePage, table.renderer.get());
    }
    int CardWidth() const { return table.renderer->GetCardWidth(); }
    int CardHeight() const { return table.renderer->GetCardHeight(); }
};

std::wstring Text(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

int TrackbarPosition(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

// The tab whose item parameter is `page` becomes the selection, and the
// dialog hears of it as from a click.
void SelectPage(HWND dialog, int page)
{
    // Looks for the item parameter and not the position, so a test names the page itself. If no
    // tab carries that parameter the selection stays where it is, and the notification is sent all
    // the same.
    HWND tabs = GetDlgItem(dialog, 3438);
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        if (item.lParam == page)
            SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    NMHDR header{tabs, 3438, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 3438, reinterpret_cast<LPARAM>(&header));
}

std::vector<std::wstring> TabTexts(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, 3438);
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

// A combo's selection, as the user would pick it.
void Pick(HWND dialog, int id, int index)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent; without the second call the dialog would
    // not know of the new choice.
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(dialog, id, CBN_SELCHANGE);
}

std::wstring ComboText(HWND dialog, int id)
{
    // CB_GETCURSEL gives -1 when nothing is selected; the text then stays empty.
    const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    wchar_t text[128] = {};
    if (index >= 0)
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Searches the whole list for the full text, whatever its case. An absent text gives -1, and
// passing that to Pick would clear the selection.
int FindComboText(HWND dialog, int id, const wchar_t* text)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(text)));
}

// The dialog takes over a trackbar's value on NM_RELEASEDCAPTURE, the end of a drag. Setting the
// position alone leaves the colour as it was, which a subcase of the colour page test checks.
void ReleaseTrackbar(HWND dialog, int id, int position)
{
    SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
    NMHDR header{GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), static_cast<UINT>(NM_RELEASEDCAPTURE)};
    SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// The messages go straight to the dialog in its client coordinates, past the system's search for
// the window under the mouse. That a real click would arrive there too is checked in the painting
// test.
void ClickDialog(HWND dialog, int x, int y)
{
    SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The centre of back `index` (0 to 11) in the dialog.
POINT BackCentre(int index, int w, int h)
{
    // Two rows of six, 5 pixels apart, with their tops at 35 and h + 40. For index 8 and cards of
    // 71 by 96: column 2, x = 15 + 2 * 76 + 35 = 202, y = 96 + 40 + 48 = 184.
    const int column = index % 6;
    return POINT{15 + column * (w + 5) + w / 2, (index < 6 ? 35 : h + 40) + h / 2};
}

// The controls of the three pages that have them, for PageShown. The backs on the Card Backs page
// are painted by the dialog itself, so that page has no list here.
const int kGeneralIds[] = {3401, 3424, 3420, 3402, 3441, 3425, 3403, 3442, 3426, 3404,
                           3437, 3429, 3405, 3440, 3439, 3406, 3443, 3427, 3407, 3434};
const int kColorIds[] = {3419, 3408, 3409, 3430, 3431, 3410, 3422, 3423, 3411, 3415, 3416, 3433};
const int kCardPlayIds[] = {3412, 3428, 3432, 3436, 3413, 3418, 3417, 3414, 3421, 3435};

// Every control of a page shown, or every one hidden.
bool PageShown(HWND dialog, const int* first, const int* last, bool shown)
{
    // The range is half-open, as std::begin and std::end give it. A single control in the wrong
    // state makes the result false, so a half-switched page fails whether it is expected to be
    // shown or hidden.
    for (const int* id = first; id != last; ++id) {
        if (Visible(dialog, *id) != shown)
            return false;
    }
    return true;
}

} // namespace

TEST_CASE("The dialog opens with the settings, and Cancel keeps them and writes nothing")
{
    OptionsFixture f;
    // A reference to the live settings, so the checks after Run see whatever the dialog did to
    // them; the copy in before holds what they were.
    OptionValues& v = f.options.Values();
    v.name = L"Dora";
    v.server = L"cards.example";
    v.backColor = RGB(10, 20, 30); // in no entry of the colour list
    v.foreColor = RGB(0, 255, 255);
    v.computerScores = false;
    v.doubleClick = false;
    v.fast = true;
    v.sortReverse = true;
    v.sound = false;
    v.status = false;
    v.track = false;
    v.cardBack = 55;
    f.hint.Set(L"0");
    const OptionValues before = v;

    DialogScript script(f.answers, [&](HWND d) {
        CHECK(WindowText(d) == L"Vantrel Options");
        CHECK(TabTexts(d) == std::vector<std::wstring>{L"General", L"Colors", L"Card Backs", L"Card Play",
                                                        L"Page Game"});
        CHECK(Text(d, 3424) == L"Dora");
        // As many units as the options file and a seat take.
        CHECK(SendDlgItemMessageW(d, 3424, EM_GETLIMITTEXT, 0, 0) == 64);
        CHECK(Text(d, 3434) == L"cards.example");
        CHECK(IsChecked(d, 3425)); // not at the last size
        CHECK(IsChecked(d, 3426)); // no status bar
        CHECK(IsChecked(d, 3429)); // sound off
        CHECK(IsChecked(d, 3440)); // player scores only
        CHECK(IsChecked(d, 3427)); // no messages: HintShow "0"
        CHECK(IsChecked(d, 3417)); // single click
        CHECK(IsChecked(d, 3421)); // fast
        CHECK(IsChecked(d, 3432)); // S-H-C-D
        // Each is the partner of a button checked above, or another choice of the same group; none
        // may be on together with it.
        for (int off : {3441, 3442, 3437, 3439, 3443, 3418, 3435, 3428, 3436})
            CHECK_FALSE(IsChecked(d, off));
        // The background's components; the list starts at its first colour.
        CHECK(Text(d, 3431) == L"10");
        CHECK(Text(d, 3423) == L"20");
        CHECK(Text(d, 3416) == L"30");
        CHECK(TrackbarPosition(d, 3430) == 10);
        CHECK(TrackbarPosition(d, 3422) == 20);
        CHECK(TrackbarPosition(d, 3415) == 30);
        CHECK(ComboText(d, 3419) == L"Background");
        // The background set above matches no entry, so the list falls back to its first.
        CHECK(ComboText(d, 3433) == L"Aquamarine");
        CHECK(SendDlgItemMessageW(d, 3433, CB_GETCOUNT, 0, 0) == 100);
        // Only the General page shows.
        CHECK(PageShown(d, std::begin(kGeneralIds), std::end(kGeneralIds), true));
        CHECK(PageShown(d, std::begin(kColorIds), std::end(kColorIds), false));
        CHECK(PageShown(d, std::begin(kCardPlayIds), std::end(kCardPlayIds), false));
        CHECK_FALSE(Visible(d, PageGame::kBoxId));

        // Changes everywhere, then Cancel.
        SetDlgItemTextW(d, 3424, L"Someone Else");
        Click(d, 3441);
        SelectPage(d, 1);
        SetDlgItemTextW(d, 3431, L"99");
        SelectPage(d, 2);
        // The first back is design 54, not the 55 stored, so a click that got past Cancel would
        // show.
        const POINT back = BackCentre(0, f.CardWidth(), f.CardHeight());
        ClickDialog(d, back.x, back.y);
        // Set directly on the control. The game takes it over in CommitOptionsPage, which Cancel
        // must not reach, so option has to stay false.
        f.game.box.SetChecked(true);
    }, IDCANCEL);
    CHECK_FALSE(f.Run());
    CHECK(script.Ran());
    CHECK(f.answers.UnexpectedCount() == 0);
    CHECK(v.name == before.name);
    CHECK(v.track == before.track);
    CHECK(v.backColor == before.backColor);
    CHECK(v.cardBack == 55);
    // The temporary folder starts out empty, so a file at this path could only come from the
    // dialog.
    CHECK_FALSE(LwLibrary::FileExists(f.path.c_str()));
    CHECK(f.hint.Get() == L"0");
    CHECK(f.game.commits == 0);
    CHECK_FALSE(f.game.option);
}

TEST_CASE("OK stores every page's choices, writes the file and applies nothing else")
{
    OptionsFixture f;
    // Without a value the dialog starts with messages shown; the click on 3427 below is then a
    // real change and has to write "0".
    HintShowValue::Remove();

    DialogScript script(f.answers, [&](HWND d) {
        SetDlgItemTextW(d, 3424, L"Wilma");
        SetDlgItemTextW(d, 3434, L"games.vantrel.example");
        Click(d, 3425);
        Click(d, 3426);
        Click(d, 3429);
        Click(d, 3440);
        Click(d, 3427);

        SelectPage(d, 1);
        CHECK(PageShown(d, std::begin(kColorIds), std::end(kColorIds), true));
        CHECK(PageShown(d, std::begin(kGeneralIds), std::end(kGeneralIds), false));
        // Red comes from the edit and blue from the trackbar, while green keeps the 0 it had:
        // together RGB(200, 0, 77). Both ways of entering a number have to end in the same colour.
        SetDlgItemTextW(d, 3431, L"200"); // background red, typed
        ReleaseTrackbar(d, 3415, 77);     // background blue, dragged
        // The edits now show the text colour. Yellow fills in 255, 255, 0 there, and must not
        // disturb the background entered just before.
        Pick(d, 3419, 1);                 // now the text colour
        Pick(d, 3433, FindComboText(d, 3433, L"Yellow"));
        CHECK(Text(d, 3431) == L"255");
        CHECK(Text(d, 3416) == L"0");

        SelectPage(d, 2);
        // The design is not simply 54 plus the index: index 8 gives 63 here, and index 11 gives 67
        // in the card back test.
        const POINT back = BackCentre(8, f.CardWidth(), f.CardHeight()); // row 2, third: design 63
        ClickDialog(d, back.x, back.y);

        SelectPage(d, 3);
        CHECK(PageShown(d, std::begin(kCardPlayIds), std::end(kCardPlayIds), true));
        Click(d, 3436);
        Click(d, 3417);
        Click(d, 3421);
    }, IDOK);
    CHECK(f.Run());
    CHECK(script.Ran());

    const OptionValues& v = f.options.Values();
    CHECK(v.name == L"Wilma");
    CHECK(v.server == L"games.vantrel.example");
    CHECK(v.backColor == RGB(200, 0, 77));
    CHECK(v.foreColor == RGB(255, 255, 0));
    CHECK(v.cardBack == 63);
    CHECK_FALSE(v.track);
    CHECK_FALSE(v.status);
    CHECK_FALSE(v.sound);
    CHECK_FALSE(v.computerScores);
    CHECK(v.sortRank);
    CHECK_FALSE(v.sortReverse);
    CHECK_FALSE(v.doubleClick);
    CHECK(v.fast);
    CHECK(f.hint.Get() == L"0");

    // The file holds what a fresh read gives back.
    VantrelOptions reread(f.table.app, f.path);
    const OptionValues& r = reread.Values();
    CHECK(r.name == L"Wilma");
    CHECK(r.server == L"games.vantrel.example");
    CHECK(r.backColor == RGB(200, 0, 77));
    CHECK(r.foreColor == RGB(255, 255, 0));
    CHECK(r.cardBack == 63);
    CHECK(r.sortRank);
    CHECK(r.fast);
    CHECK_FALSE(r.doubleClick);
    CHECK_FALSE(r.status);
}

TEST_CASE("The colour page: targets, the list, typed numbers and the trackbars")
{
    OptionsFixture f;
    // doctest enters the test case again for each subcase, so each starts from these two colours.
    f.options.Values().backColor = RGB(0, 0, 102);
    f.options.Values().foreColor = RGB(255, 255, 255);

    SUBCASE("Cyan for the text colour leaves the background's own values")
    {
        DialogScript script(f.answers, [&](HWND d) {
            SelectPage(d, 1);
            Pick(d, 3419, 1);
            CHECK(Text(d, 3431) == L"255");
            CHECK(ComboText(d, 3433) == L"White");
            Pick(d, 3433, FindComboText(d, 3433, L"Cyan"));
            CHECK(Text(d, 3431) == L"0");
            CHECK(Text(d, 3423) == L"255");
            CHECK(Text(d, 3416) == L"255");
            CHECK(TrackbarPosition(d, 3422) == 255);
            // Back to the background: the edits and trackbars must show its own 0, 0, 102, which
            // proves that the two targets keep separate values.
            Pick(d, 3419, 0);
            CHECK(Text(d, 3431) == L"0");
            CHECK(Text(d, 3423) == L"0");
            CHECK(Text(d, 3416) == L"102");
            CHECK(TrackbarPosition(d, 3415) == 102);
            // The background is in no entry: the list keeps the text colour's.
            CHECK(ComboText(d, 3433) == L"Cyan");
        }, IDOK);
        CHECK(f.Run());
        CHECK(f.options.Values().foreColor == RGB(0, 255, 255));
        CHECK(f.options.Values().backColor == RGB(0, 0, 102));
    }
    SUBCASE("a number above 255 is taken as 255, an empty edit as 0")
    {
        DialogScript script(f.answers, [&](HWND d) {
            SelectPage(d, 1);
            // SetDlgItemTextW makes the edit report its change before it returns, so the dialog
            // has already replaced 300 with 255 when the next line reads it.
            SetDlgItemTextW(d, 3423, L"300");
            CHECK(Text(d, 3423) == L"255");
            CHECK(TrackbarPosition(d, 3422) == 255);
            SetDlgItemTextW(d, 3416, L"");
            CHECK(TrackbarPosition(d, 3415) == 0);
        }, IDOK);
        CHECK(f.Run());
        // Green was cut to 255 and the emptied blue counts as 0; red was 0 from the start.
        CHECK(f.options.Values().backColor == RGB(0, 255, 0));
    }
    SUBCASE("a trackbar moved without the mouse's release changes nothing")
    {
        DialogScript script(f.answers, [&](HWND d) {
            SelectPage(d, 1);
            // TBM_SETPOS alone, without the notification that ReleaseTrackbar adds. OK must store
            // the colour the dialog holds and not read the trackbar's 180.
            SendDlgItemMessageW(d, 3430, TBM_SETPOS, TRUE, 180);
            CHECK(Text(d, 3431) == L"0");
        }, IDOK);
        CHECK(f.Run());
        CHECK(f.options.Values().backColor == RGB(0, 0, 102));
    }
    SUBCASE("a background of the list is selected in it when the dialog opens")
    {
        // This colour is an entry of the list, unlike the backgrounds in the other subcases, so
        // the list can name it.
        f.options.Values().backColor = RGB(35, 142, 35);
        DialogScript script(f.answers, [&](HWND d) { CHECK(ComboText(d, 3433) == L"Forest Green"); }, IDCANCEL);
        CHECK_FALSE(f.Run());
        CHECK(script.Ran());
    }
}

TEST_CASE("Card backs: a click on a back chooses it; between and around the backs nothing changes")
{
    // A fixed card size for CardBackAt, which works on numbers alone and needs no dialog. The
    // edges belong to no back: the first covers x 16 to 85 and y 36 to 130, as 15 + 71 = 86 and 35
    // + 96 = 131 are already outside. The second row runs from y 137 to 231. A result of -1 means
    // that no back was hit.
    const int w = 71;
    const int h = 96;
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {16, 36, 0},                      // just inside the first back
        {15, 50, -1},                     // its left edge
        {15 + w, 50, -1},                 // its right edge
        {15 + w + 2, 50, -1},             // the gap after it
        {15 + w + 5, 50, -1},             // the next back's left edge
        {15 + w + 6, 50, 1},              // just inside the next back
        {15 + 5 * (w + 5) + 1, 50, 5},    // the last of row 1
        {15 + 5 * (w + 5) + w, 50, -1},   // beyond it
        {20, 35, -1},                     // the first row's top edge
        {20, 35 + h, -1},                 // its bottom edge
        {20, 35 + h + 3, -1},             // between the rows
        {20, h + 40, -1},                 // the second row's top edge
        {20, h + 41, 6},                  // just inside it
        {15 + 3 * (w + 5) + 30, 2 * h + 39, 9},
        {20, 2 * h + 40, -1},             // its bottom edge
        {5, 200, -1},
    };
    // The captured coordinates tell which row of the table failed.
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(CardBackAt(c.x, c.y, w, h) == c.expected);
    }

    OptionsFixture f;
    // Neither the first nor the last back's design, so both clicks further down are real changes.
    f.options.Values().cardBack = 62;
    DialogScript script(f.answers, [&](HWND d) {
        const int cw = f.CardWidth();
        const int ch = f.CardHeight();
        // The point lies inside the first back, but the General page is showing, so the click must
        // be ignored.
        ClickDialog(d, 40, 60); // on the Card Backs page only
        // Dialog() gives the values being edited, which follow each click; Values() takes them
        // over on OK.
        CHECK(f.options.Dialog().cardBack == 62);
        SelectPage(d, 2);
        // Two misses on the right page: first the 5-pixel gap between the columns, then, 2 pixels
        // below the first row, the gap between the rows.
        ClickDialog(d, 15 + cw + 2, 60);
        ClickDialog(d, 40, ch + 37);
        CHECK(f.options.Dialog().cardBack == 62);
        const POINT first = BackCentre(0, cw, ch);
        ClickDialog(d, first.x, first.y);
        CHECK(f.options.Dialog().cardBack == 54);
        const POINT last = BackCentre(11, cw, ch);
        ClickDialog(d, last.x, last.y);
        CHECK(f.options.Dialog().cardBack == 67);
    }, IDOK);
    CHECK(f.Run());
    CHECK(f.options.Values().cardBack == 67);
}

TEST_CASE("Defaults sets the General page's defaults only; Defaults then Cancel changes nothing")
{
    OptionsFixture f;
    // Each setting here differs from its default, so every one that Defaults resets can be seen to
    // change, and the speed, colour and card back can be seen to stay.
    OptionValues& v = f.options.Values();
    v.name = L"Dora";
    v.server = L"cards.example";
    v.track = false;
    v.status = false;
    v.sound = false;
    v.computerScores = false;
    v.fast = true;
    v.backColor = RGB(1, 2, 3);
    v.cardBack = 55;
    f.hint.Set(L"0");

    SUBCASE("then OK")
    {
        DialogScript script(f.answers, [&](HWND d) {
            // Defaults is a push button, so the test sends its BN_CLICKED to the dialog directly.
            Notify(d, 3420, BN_CLICKED);
            CHECK(Text(d, 3424) == L"Card Shark");
            CHECK(Text(d, 3434) == L"127.0.0.1");
            for (int on : {3441, 3442, 3437, 3439, 3443})
                CHECK(IsChecked(d, on));
            for (int off : {3425, 3426, 3429, 3440, 3427})
                CHECK_FALSE(IsChecked(d, off));
            // Fast play belongs to another page and keeps its value, although the button was
            // pressed on General.
            CHECK(IsChecked(d, 3421)); // Card Play untouched
        }, IDOK);
        CHECK(f.Run());
        CHECK(v.name == L"Card Shark");
        CHECK(v.server == L"127.0.0.1");
        CHECK(v.track);
        CHECK(v.status);
        CHECK(v.sound);
        CHECK(v.computerScores);
        CHECK(v.fast);
        CHECK(v.backColor == RGB(1, 2, 3));
        CHECK(v.cardBack == 55);
        // The value was "0" and Defaults turned messages on again, a change that OK has to write.
        CHECK(f.hint.Get() == L"1");
    }
    SUBCASE("then Cancel")
    {
        // Defaults only fills in the controls; the settings, the registry value and the file wait
        // for OK, so Cancel still drops it all.
        DialogScript script(f.answers, [&](HWND d) { Notify(d, 3420, BN_CLICKED); }, IDCANCEL);
        CHECK_FALSE(f.Run());
        CHECK(script.Ran());
        CHECK(v.name == L"Dora");
        CHECK_FALSE(v.track);
        CHECK(f.hint.Get() == L"0");
        CHECK_FALSE(LwLibrary::FileExists(f.path.c_str()));
    }
}

TEST_CASE("Show Vantrel Messages follows \"HintShow\" and writes it only when changed")
{
    struct Case {
        const wchar_t* stored; // null: no value
        bool yesShown;
        int click; // 0: untouched
        std::wstring after;
    };
    // Of these stored values just "0" means no messages; a missing or an empty one counts as yes.
    // The first four rows press OK without a click and must find the value exactly as it was, so
    // an absent one is not created. The last two change the answer, once from no value at all.
    const Case cases[] = {
        {nullptr, true, 0, L"<absent>"}, {L"1", true, 0, L"1"}, {L"0", false, 0, L"0"},
        {L"", true, 0, L""},             {nullptr, true, 3427, L"0"}, {L"0", false, 3443, L"1"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.stored ? c.stored : L"(none)");
        CAPTURE(c.click);
        // Built anew for each row, so the user's own value is saved and put back every time round.
        OptionsFixture f;
        if (c.stored)
            f.hint.Set(c.stored);
        else
            HintShowValue::Remove();
        DialogScript script(f.answers, [&](HWND d) {
            CHECK(IsChecked(d, 3443) == c.yesShown);
            CHECK(IsChecked(d, 3427) == !c.yesShown);
            if (c.click)
                Click(d, c.click);
        }, IDOK);
        CHECK(f.Run());
        CHECK(script.Ran());
        CHECK(f.hint.Get() == c.after);
    }
}

TEST_CASE("The game's page: a fifth tab, editable only while no game is in progress")
{
    struct Case {
        const char* what;
        bool inProgress;    // when the dialog opens
        bool startOnPage;   // opened by the online code
        bool startsMeanwhile;
        bool expectEditable;
        bool expectCommit;
    };
    // The page's state is settled when the dialog opens: it is read-only during a game and when
    // the online code opened it. In the last row the page is editable and its box is clicked, but
    // a game has begun by the time OK is pressed, so the choice must not be committed.
    const Case cases[] = {
        {"no game in progress", false, false, false, true, true},
        {"a game in progress", true, false, false, false, false},
        {"opened on the game's page", false, true, false, false, false},
        {"a game started while the dialog was open", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        OptionsFixture f;
        // Set before Run, since the dialog decides on opening whether the page can be edited.
        f.game.STATUS = c.inProgress ? kStatePlaying : kStateIdle;
        DialogScript script(f.answers, [&](HWND d) {
            CHECK(TabTexts(d).size() == 5);
            if (c.startOnPage) {
                // The game's page comes after the four fixed ones, so its position is 4.
                CHECK(SendMessageW(GetDlgItem(d, 3438), TCM_GETCURSEL, 0, 0) == 4);
                CHECK(PageShown(d, std::begin(kGeneralIds), std::end(kGeneralIds), false));
            } else {
                SelectPage(d, 4);
            }
            CHECK(Visible(d, PageGame::kBoxId));
            CHECK(IsWindowEnabled(GetDlgItem(d, PageGame::kBoxId)) == (c.expectEditable ? TRUE : FALSE));
            if (c.expectEditable)
                Click(d, PageGame::kBoxId);
            // The dialog is open and the box already clicked when the game starts; OK has to look
            // at the game's state again.
            if (c.startsMeanwhile)
                f.game.STATUS = kStatePlaying;
            SelectPage(d, 0);
            CHECK_FALSE(Visible(d, PageGame::kBoxId));
        }, IDOK);
        CHECK(f.Run(c.startOnPage));
        CHECK(script.Ran());
        REQUIRE_FALSE(f.game.shows.empty());
        // The very first call already shows the page, with the right editable flag; no call to
        // hide it comes before.
        CHECK(f.game.shows.front() == std::make_pair(true, c.expectEditable));
        CHECK(f.game.commits == (c.expectCommit ? 1 : 0));
        // In the last row the box was clicked too, so an option still false there shows that the
        // commit was left out.
        CHECK(f.game.option == c.expectCommit);
        // The rest of the settings are stored all the same.
        CHECK(LwLibrary::FileExists(f.path.c_str()));
    }
}

TEST_CASE("A game without a page of its own: four tabs; opened on the game's page, no page shows")
{
    GameTable table;
    TempFolder folder;
    VantrelOptions options(table.app, folder / L"VantrelOptions.xml");
    // With false as the last argument CreateOptionsPage refuses, so the dialog gets no fifth tab.
    PageGame game(&table.statusBar, table.main.Get(), &table.renderer, L"Plain Game", false);
    HintShowValue hint;
    DialogAnswerer answers;
    DialogScript script(answers, [&](HWND d) {
        CHECK(TabTexts(d).size() == 4);
        CHECK(PageShown(d, std::begin(kGeneralIds), std::end(kGeneralIds), false));
        CHECK(PageShown(d, std::begin(kColorIds), std::end(kColorIds), false));
        CHECK(PageShown(d, std::begin(kCardPlayIds), std::end(kCardPlayIds), false));
    }, IDCANCEL);
    // Asks for the game's page although there is none. The dialog must still open, with its four
    // tabs and every listed control hidden, and not fall back to General.
    CHECK_FALSE(options.RunDialog(&game, true, table.renderer.get()));
    CHECK(script.Ran());
    // The game was asked for its page once; its refusal is the answer, not an error.
    CHECK(game.pagesCreated == 1);
}

TEST_CASE("Without a game there is no dialog")
{
    GameTable table;
    TempFolder folder;
    VantrelOptions options(table.app, folder / L"VantrelOptions.xml");
    DialogAnswerer answers;
    // A null game is allowed: the call returns false at once. Had a dialog come up, the answerer
    // would have recorded it.
    CHECK_FALSE(options.RunDialog(nullptr, false, table.renderer.get()));
    CHECK(answers.SeenDialogs().empty());
}

TEST_CASE("What the pages paint: the preview at (60, 80), the backs from (15, 35), and the chosen back's frame")
{
    OptionsFixture f;
    f.options.Values().backColor = RGB(0, 100, 0);
    f.options.Values().foreColor = RGB(255, 255, 0);
    f.options.Values().cardBack = 54;
    DialogScript script(f.answers, [&](HWND d) {
        SelectPage(d, 1);
        // The pixels are read from the screen, so the paint messages have to be handled first; the
        // same goes for each later wait.
        PumpFor(200);
        RECT frame{};
        GetClientRect(GetDlgItem(d, 3408), &frame);
        // Two opposite corners, each 2 pixels inside the preview, so both its place and its size,
        // that of the client area of 3408, are checked.
        CHECK(ScreenPixel(d, 62, 82) == RGB(0, 100, 0));
        CHECK(ScreenPixel(d, 60 + frame.right - 2, 80 + frame.bottom - 2) == RGB(0, 100, 0));
        // Just outside the preview, the frame's edge.
        CHECK(ScreenPixel(d, 59, 82) != RGB(0, 100, 0));
        // The client origin of 3408 goes through screen coordinates into the dialog's own, in
        // which the preview is painted.
        POINT origin{0, 0};
        ClientToScreen(GetDlgItem(d, 3408), &origin);
        ScreenToClient(d, &origin);
        CHECK(origin.x == 60);
        CHECK(origin.y == 80);
        // A colour typed shows at once.
        SetDlgItemTextW(d, 3431, L"255");
        PumpFor(150);
        // Red was replaced by the typed 255, while the 100 for green shows that the other
        // components were kept.
        CHECK(ScreenPixel(d, 62, 82) == RGB(255, 100, 0));

        SelectPage(d, 2);
        PumpFor(200);
        const int w = f.CardWidth();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        CHECK(ScreenPixel(d, 15 + w / 2, 35 + 20) != face);
        // Between the first two backs the plain dialog colour has to show: x = 15 + w + 3 lies in
        // the 5-pixel gap.
        CHECK(ScreenPixel(d, 15 + w + 3, 35 + 20) == face); // the gap
        // Two pixels left of the first back, which is the chosen one, as design 54 was set above.
        CHECK(ScreenPixel(d, 13, 40) == RGB(255, 0, 0)); // the chosen back's frame
        CHECK(ScreenPixel(d, 15 + w + 5 + w / 2, 35 + 20) != face);
        // The click reaches the dialog through the tab control's page.
        POINT point{15 + w + 5 + w / 2, 60};
        ClientToScreen(d, &point);
        // The system's own search finds the dialog at the second back and no control in front of
        // it, so a user's click arrives where ClickDialog sends its messages.
        CHECK(WindowFromPoint(point) == d);
    }, IDCANCEL);
    CHECK_FALSE(f.Run());
    CHECK(script.Ran());
}
