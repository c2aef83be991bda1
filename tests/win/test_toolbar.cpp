// ctest: RESOURCE_LOCK desktop
// The toolbar: layout bytes in and out, the empty toolbar, images, tooltips
// and the Customize dialog's texts.
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "lib/LwHandle.h"
#include "lib/LwToolbar.h"
#include "support/GuiHarness.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Drives the toolbar object against a real toolbar control and compares the result with kButtons,
// the table of expected buttons. A row's position serves as its byte in a layout, its image index
// and its offset from icon ids 5100 and 5200. ToolbarFixture prepares the window, the notification
// route and the button descriptions; tests then call Rebuild with a layout and read back either
// the control or GetLayout. For the images, Shown renders list entries to pixels and Difference
// compares them with a list built icon by icon.
struct ButtonRow {
    int command;
    bool enabled;
    const wchar_t* name;
    const wchar_t* tooltip;
};

// The program's 19 buttons, by position.
const ButtonRow kButtons[] = {
    {1300, true, L"About", L"Information about Vantrel"},
    {1302, true, L"Help", L"Vantrel Help"},
    {1303, true, L"Home Page", L"Vantrel Home Page"},
    {1304, true, L"Technical Support", L"Send an email to technical support"},
    {1305, true, L"Check for Update", L"Check for an updated version of Vantrel"},
    {1000, true, L"Exit", L"Exit Vantrel"},
    {1001, true, L"Options", L"Set Vantrel options"},
    {1100, true, L"Hall of Fame", L"View the Hall of Fame"},
    {1101, false, L"New Game", L"Start a new game"},
    {1102, false, L"Quit Game", L"Quit the game"},
    {1103, false, L"Game Rules", L"View the rules for the game"},
    {1002, false, L"Save Game", L"Save your current game"},
    {1105, true, L"Select Game", L"Select a different game"},
    {1200, false, L"Change Login Info", L"Change your login name and/or password"},
    {1204, false, L"Send Message", L"Send a message to the players at your table"},
    {1201, false, L"Add Computer Players", L"Fill the empty seats with computer players"},
    {1202, false, L"Join Online Game", L"Join an online game"},
    {1203, true, L"Enter Login Info", L"Enter your login name and password"},
    {1205, false, L"Quit Online Game", L"Leave the online game"},
};
// Must equal the number of rows above. It is also the border between buttons and separators: bytes
// 0 to 18 name a row, larger ones do not.
constexpr int kButtonCount = 19;

// Entries are positions in kButtons, not commands: 12 is command 1105 and 8 is 1101. A 255 is a
// separator, so this layout has ten buttons in three groups.
const ToolbarLayout kDefaultLayout{12, 8, 7, 10, 11, 255, 16, 14, 18, 255, 0, 1};

// A main window with the program's toolbar, its notifications routed as the
// shell routes them.
struct ToolbarFixture {
    // The order of these members matters: app takes the window's handle and toolbar takes app, and
    // destruction runs the other way round.
    TestWindow main{800, 400};
    LwAppWindows app{2001, 2000, 2002, main.Get()};
    LwToolbar toolbar{app};

    // `module`: a module beside the test whose icons the toolbar shows
    // instead of the program's own.
    explicit ToolbarFixture(const wchar_t* module = nullptr)
    {
        // The module is opened before CreateButtons, so that the images come from it.
        if (module) {
            std::wstring path;
            app.GetProgramFolder(path);
            path += module;
            REQUIRE(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
            REQUIRE(app.OpenModule(path.c_str()));
        }
        // Installed before the toolbar is created, so that notifications sent during creation and
        // building are already routed.
        main.SetHandler([this](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (message != WM_NOTIFY)
                return false;
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // Notifications from the toolbar itself carry its id 4000, while tooltip requests
            // carry the button's command, hence the second range.
            if (header->idFrom != 4000 && (header->idFrom < 1000 || header->idFrom > 1306))
                return false;
            result = toolbar.OnNotify(header);
            return true;
        });
        REQUIRE(toolbar.Create(main.Get(), 4000));
        REQUIRE(toolbar.CreateButtons());
        // Describes the buttons only; which of them appear, and in what order, is decided by
        // Rebuild.
        for (int i = 0; i < kButtonCount; ++i)
            toolbar.AddButton(i, kButtons[i].command, kButtons[i].enabled);
    }

    // The handler captures this and main is destroyed last, so a late message would otherwise
    // reach a toolbar that is already gone.
    ~ToolbarFixture() { main.SetHandler(nullptr); }

    ToolbarLayout Layout() const
    {
        // The 99 makes a GetLayout that leaves its argument alone visible; it could not pass for
        // an empty layout.
        ToolbarLayout layout{99};
        toolbar.GetLayout(layout);
        return layout;
    }
};

// Gives the commands the control should hold after a Rebuild, with 0 for a separator.
std::vector<int> CommandsOf(const ToolbarLayout& layout)
{
    std::vector<int> commands;
    for (std::uint8_t entry : layout)
        commands.push_back(entry < kButtonCount ? kButtons[entry].command : 0);
    return commands;
}

constexpr int kIconSize = 32;
// Two colours are needed because over a single one an opaque pixel of that very colour looks the
// same as a transparent one.
constexpr COLORREF kBackgrounds[] = {RGB(255, 0, 255), RGB(0, 160, 64)};

// What image `index` of a list shows over a plain background, drawn through
// its mask as the toolbar draws it: 0x00RRGGBB pixels, rows from the top.
std::vector<std::uint32_t> Shown(HIMAGELIST list, int index, COLORREF background)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kIconSize;
    info.bmiHeader.biHeight = -kIconSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    LwGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    LwDCHandle dc(CreateCompatibleDC(nullptr));
    LwGdiObject brush(CreateSolidBrush(background));
    REQUIRE(bitmap);
    REQUIRE(dc);
    {
        LwSelectObject selected(dc.Get(), bitmap.Get());
        const RECT whole{0, 0, kIconSize, kIconSize};
        FillRect(dc.Get(), &whole, static_cast<HBRUSH>(brush.Get()));
        CHECK(ImageList_Draw(list, index, dc.Get(), 0, 0, ILD_NORMAL));
    }
    // Pending GDI drawing must be finished before the pixels are read straight from memory.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // Copied out because the pixel memory belongs to the bitmap and goes with it on return.
    std::vector<std::uint32_t> out(pixels, pixels + kIconSize * kIconSize);
    // The top byte carries no colour, so it is cleared to keep it out of comparisons.
    for (std::uint32_t& pixel : out)
        pixel &= 0x00FFFFFFu;
    return out;
}

// A COLORREF has red in its lowest byte, a 32-bit DIB pixel has blue there. RGB(0, 160, 64)
// therefore becomes 0x0000A040.
std::uint32_t Pixel(COLORREF colour)
{
    return static_cast<std::uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}

// "" when image `index` of `list` looks like image `wanted` of `reference`
// over every background; else where they differ.
std::string Difference(HIMAGELIST list, int index, HIMAGELIST reference, int wanted)
{
    std::ostringstream out;
    for (COLORREF background : kBackgrounds) {
        const std::vector<std::uint32_t> got = Shown(list, index, background);
        const std::vector<std::uint32_t> want = Shown(reference, wanted, background);
        int count = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] == want[i])
                continue;
            // Only the first mismatch is described and the rest are counted. Pixel 33 is reported
            // as (1,1).
            if (count++ == 0)
                out << std::hex << "over 0x" << Pixel(background) << " first at (" << std::dec << i % kIconSize << ","
                    << i / kIconSize << ") 0x" << std::hex << got[i] << " instead of 0x" << want[i] << std::dec;
        }
        if (count)
            out << ", " << count << " pixels differ; ";
    }
    return out.str();
}

// The images as the toolbar once built them: one LoadIconW and
// ImageList_ReplaceIcon per icon. `index[i]` is -1 where icon base + i did
// not load.
struct ReferenceImages {
    LwImageList list;
    std::vector<int> index;

    ReferenceImages(HMODULE module, int base)
        : list(ImageList_Create(kIconSize, kIconSize, ILC_COLOR8 | ILC_MASK, 0, 20))
    {
        REQUIRE(list);
        for (int i = 0; i < kButtonCount; ++i) {
            HICON icon = LoadIconW(module, MAKEINTRESOURCEW(base + i));
            // The list has no gaps, so its indexes drift from the positions once an icon fails:
            // with icons at positions 0 and 4 only, those hold 0 and 1 and the others -1.
            index.push_back(icon ? ImageList_ReplaceIcon(list.Get(), -1, icon) : -1);
        }
    }
};

} // namespace

TEST_CASE("Layouts are built and read back")
{
    ToolbarFixture f;
    // The built commands and the layout read back are kept apart because reading back tidies up: a
    // trailing separator is lost and a run of them shrinks to one.
    struct Case {
        const char* name;
        ToolbarLayout layout;
        std::vector<int> built;
        ToolbarLayout readBack;
    };
    const Case cases[] = {
        {"the default layout", kDefaultLayout, CommandsOf(kDefaultLayout), kDefaultLayout},
        {"a leading separator", {255, 0}, {0, 1300}, {255, 0}},
        {"a trailing separator is dropped", {0, 255}, {1300, 0}, {0}},
        {"separators in a row become one marker", {0, 255, 255, 1}, {1300, 0, 0, 1302}, {0, 255, 1}},
        {"a byte naming no button is a separator", {40, 3}, {0, 1304}, {255, 3}},
        {"a button twice", {5, 5}, {1000, 1000}, {5, 5}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // All cases share one toolbar, so Rebuild must also clear away the buttons of the case
        // before.
        f.toolbar.Rebuild(c.layout);
        CHECK(ToolbarCommands(f.toolbar.GetHwnd()) == c.built);
        CHECK(f.Layout() == c.readBack);
    }
}

TEST_CASE("A stored layout keeps its separators as 255")
{
    ToolbarLayout layout;
    std::wstring stored = L"12,8,7,10,11,255,16,14,18,255,0,1";
    LwToolbar::ReadLayout(stored.data(), kButtonCount, layout);
    CHECK(layout == kDefaultLayout); // unchanged, so the options need no rewrite

    // 19 is the first number past the last row, and 300 does not even fit in a layout byte; both
    // end up as 255.
    std::wstring odd = L"0,19,20,300,18";
    LwToolbar::ReadLayout(odd.data(), kButtonCount, layout);
    CHECK(layout == ToolbarLayout{0, 255, 255, 255, 18});

    // Works in place and keeps the length: the run of three separators is not shortened at this
    // stage.
    ToolbarLayout raw{3, 19, 254, 255, 0};
    LwToolbar::NormaliseLayout(raw, kButtonCount);
    CHECK(raw == ToolbarLayout{3, 255, 255, 255, 0});

    // And through a real toolbar: stored, built, read back, stored again.
    ToolbarFixture f;
    f.toolbar.Rebuild(layout);
    // Only the trip through the control merges the three separators between 0 and 18 into one.
    CHECK(f.Layout() == ToolbarLayout{0, 255, 18});
}

TEST_CASE("An empty toolbar is hidden and has no size")
{
    ToolbarFixture f;
    f.toolbar.Rebuild(kDefaultLayout);
    CHECK_FALSE(f.toolbar.IsEmpty());
    CHECK(f.toolbar.GetHeight() > 0);
    CHECK(f.toolbar.GetWidth() > 0);
    CHECK((GetWindowLongW(f.toolbar.GetHwnd(), GWL_STYLE) & WS_VISIBLE) != 0);
    // The table below starts at the toolbar's height: that must take in the
    // divider line drawn above the buttons too.
    f.toolbar.Move(0, 0, 800, 40);
    RECT frame{};
    GetWindowRect(f.toolbar.GetHwnd(), &frame);
    MapWindowPoints(nullptr, f.main.Get(), reinterpret_cast<POINT*>(&frame), 2);
    CHECK(frame.top == 0);
    // With the top edge at 0 in the parent's coordinates, the bottom edge is the full height,
    // divider included.
    CHECK(f.toolbar.GetHeight() == frame.bottom);

    f.toolbar.Rebuild({});
    CHECK(f.toolbar.IsEmpty());
    CHECK(f.toolbar.GetHeight() == 0); // the control itself would still report a height
    CHECK(f.toolbar.GetWidth() == 0);
    CHECK((GetWindowLongW(f.toolbar.GetHwnd(), GWL_STYLE) & WS_VISIBLE) == 0);
    CHECK(f.Layout().empty());

    // The user removes every button in the Customize dialog; the next size change hides it.
    f.toolbar.Rebuild({0, 1});
    // Index 0 is deleted each time because the remaining buttons move down. Going straight to the
    // control leaves the toolbar object unaware until Move.
    while (ToolbarButtonCount(f.toolbar.GetHwnd()) > 0)
        SendMessageW(f.toolbar.GetHwnd(), TB_DELETEBUTTON, 0, 0);
    f.toolbar.Move(0, 0, 800, 40);
    CHECK(f.toolbar.GetHeight() == 0);
    CHECK((GetWindowLongW(f.toolbar.GetHwnd(), GWL_STYLE) & WS_VISIBLE) == 0);
    CHECK(f.Layout().empty());
}

TEST_CASE("Without a window the toolbar does nothing")
{
    TestWindow main;
    LwAppWindows app(2001, 2000, 2002, main.Get());
    LwToolbar toolbar(app);
    CHECK(toolbar.IsEmpty());
    // Create has not been called, so there is no control to put images in and the call must report
    // failure.
    CHECK_FALSE(toolbar.CreateButtons());
    toolbar.AddButton(0, 1300, true);
    toolbar.Rebuild(kDefaultLayout);
    ToolbarLayout layout{1, 2, 3};
    toolbar.GetLayout(layout);
    // Without a window the caller's layout stays as it was, whereas an existing toolbar without
    // buttons returns an empty one.
    CHECK(layout == ToolbarLayout{1, 2, 3});
    CHECK(toolbar.GetHeight() == 0);
}

TEST_CASE("Every button has its own image, icon or placeholder")
{
    ToolbarFixture f;
    auto normal = reinterpret_cast<HIMAGELIST>(SendMessageW(f.toolbar.GetHwnd(), TB_GETIMAGELIST, 0, 0));
    auto disabled = reinterpret_cast<HIMAGELIST>(SendMessageW(f.toolbar.GetHwnd(), TB_GETDISABLEDIMAGELIST, 0, 0));
    REQUIRE(normal);
    REQUIRE(disabled);
    // Placeholders stand in for icons that do not load, so the count stays 19 and image i still
    // belongs to row i.
    CHECK(ImageList_GetImageCount(normal) == kButtonCount);
    CHECK(ImageList_GetImageCount(disabled) == kButtonCount);
    int width = 0, height = 0;
    ImageList_GetIconSize(normal, &width, &height);
    CHECK(width == 32);
    CHECK(height == 32);

    // Row 18 comes first here, which shows that the image index follows the row and not the place
    // on the toolbar.
    f.toolbar.Rebuild({18, 0});
    TBBUTTON button{};
    SendMessageW(f.toolbar.GetHwnd(), TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button));
    CHECK(button.iBitmap == 18);
    CHECK(button.idCommand == 1205);
}

TEST_CASE("Every image shows what LoadIconW shows, or a placeholder where it finds no icon")
{
    struct Case {
        const char* name;
        const wchar_t* module; // beside the test; null: the program's own icons
        std::vector<int> icons; // positions with an icon, normal list
        std::vector<int> disabledIcons;
    };
    std::vector<int> all;
    for (int i = 0; i < kButtonCount; ++i)
        all.push_back(i);
    // TestModule: 5100 has only a 32-bit image, 5101 and 5102 are damaged,
    // 5103 is missing, 5104 and 5218 are program icons.
    const Case cases[] = {
        {"the program's icons", nullptr, all, all},
        {"a module with odd and damaged icons", L"TestModule.dll", {0, 4}, {18}},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        ToolbarFixture f(c.module);
        HMODULE module = f.app.GetResourceModule();
        struct List {
            UINT message;
            int base;
            const std::vector<int>& icons;
        };
        // The middle pixel of each list's placeholder, normal then disabled. Zero means none seen
        // yet, which works because a black middle is rejected below.
        std::uint32_t placeholderMiddle[2] = {};
        int listNumber = 0;
        const List lists[] = {{TB_GETIMAGELIST, 5100, c.icons}, {TB_GETDISABLEDIMAGELIST, 5200, c.disabledIcons}};
        for (const List& l : lists) {
            auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(f.toolbar.GetHwnd(), l.message, 0, 0));
            REQUIRE(images);
            REQUIRE(ImageList_GetImageCount(images) == kButtonCount);
            const ReferenceImages reference(module, l.base);
            std::vector<int> loaded;
            for (int i = 0; i < kButtonCount; ++i) {
                CAPTURE(l.base + i);
                if (reference.index[i] >= 0) {
                    loaded.push_back(i);
                    // The toolbar's list is indexed by position, the reference by its own gapless
                    // index.
                    CHECK(Difference(images, i, reference.list.Get(), reference.index[i]) == "");
                    continue;
                }
                // A placeholder: a tile with a see-through border, the same
                // at every position of its list.
                const std::vector<std::uint32_t> first = Shown(images, i, kBackgrounds[0]);
                const std::vector<std::uint32_t> second = Shown(images, i, kBackgrounds[1]);
                // Pixel (16, 16) is entry 16 * 32 + 16 = 528.
                const std::size_t corner = 0, middle = 16 * kIconSize + 16;
                CHECK(first[corner] == Pixel(kBackgrounds[0]));
                CHECK(second[corner] == Pixel(kBackgrounds[1]));
                // The same colour over both backgrounds means the tile is opaque here, while the
                // corner takes on each background in turn.
                CHECK(first[middle] == second[middle]);
                CHECK(first[middle] != 0);
                if (!placeholderMiddle[listNumber])
                    placeholderMiddle[listNumber] = first[middle];
                CHECK(first[middle] == placeholderMiddle[listNumber]);
            }
            // The reference decides which positions are compared as icons, so this pins down which
            // ones those should have been.
            CHECK(loaded == l.icons);
            ++listNumber;
        }
        // The program's own icons need no placeholder and leave both values at 0, so there is
        // nothing to compare.
        if (placeholderMiddle[0] && placeholderMiddle[1])
            CHECK(placeholderMiddle[0] != placeholderMiddle[1]); // a disabled placeholder looks disabled
    }
}

TEST_CASE("Buttons start enabled as described and follow EnableButton")
{
    ToolbarFixture f;
    f.toolbar.Rebuild(kDefaultLayout);
    HWND window = f.toolbar.GetHwnd();
    // Commands 1105 and 1101 are both in the default layout, so the control has a button to ask
    // about; the table starts the first enabled and the second disabled.
    CHECK(ToolbarButtonEnabled(window, 1105));
    CHECK_FALSE(ToolbarButtonEnabled(window, 1101));
    f.toolbar.EnableButton(1101, true);
    CHECK(ToolbarButtonEnabled(window, 1101));
    f.toolbar.EnableButton(1105, false);
    CHECK_FALSE(ToolbarButtonEnabled(window, 1105));
}

TEST_CASE("Tooltips are the texts 20901 + command, in bounded copies")
{
    ToolbarFixture f;
    for (const ButtonRow& row : kButtons) {
        CAPTURE(row.command);
        NMTTDISPINFOW wide;
        // The filler makes every byte that OnNotify leaves alone recognisable. uFlags lies behind
        // the text buffer in the structure, so it would show a write that ran too far.
        std::memset(&wide, 0xCC, sizeof(wide));
        // The header is set after the fill. Its idFrom is the command, so the text for 1300 has
        // the id 20901 + 1300 = 22201.
        wide.hdr = NMHDR{nullptr, static_cast<UINT_PTR>(row.command), TTN_GETDISPINFOW};
        CHECK(f.toolbar.OnNotify(&wide.hdr) == 0);
        CHECK(std::wstring(wide.lpszText) == row.tooltip);
        CHECK(wide.szText[79] == 0); // the whole buffer was cleared first
        CHECK(wide.uFlags == 0xCCCCCCCCu); // nothing written past it

        NMTTDISPINFOA narrow;
        std::memset(&narrow, 0xCC, sizeof(narrow));
        narrow.hdr = NMHDR{nullptr, static_cast<UINT_PTR>(row.command), TTN_GETDISPINFOA};
        CHECK(f.toolbar.OnNotify(&narrow.hdr) == 0);
        const std::string text(narrow.lpszText);
        // Widening byte by byte is enough because the expected tooltips are plain ASCII.
        CHECK(std::wstring(text.begin(), text.end()) == row.tooltip);
        CHECK(narrow.szText[79] == 0);
        CHECK(narrow.uFlags == 0xCCCCCCCCu);
    }
    // An id with no text gives an empty tooltip.
    NMTTDISPINFOW unknown{};
    // 1104 lies between used commands but has no row in kButtons.
    unknown.hdr = NMHDR{nullptr, 1104, TTN_GETDISPINFOW};
    f.toolbar.OnNotify(&unknown.hdr);
    CHECK(std::wstring(unknown.lpszText).empty());
}

TEST_CASE("The Customize dialog lists each description by the text 5000 + its index")
{
    ToolbarFixture f;
    // A notification the toolbar has no answer for gives 0, and so does a null header.
    NMHDR other{f.toolbar.GetHwnd(), 4000, static_cast<UINT>(NM_CLICK)};
    CHECK(f.toolbar.OnNotify(&other) == 0);
    CHECK(f.toolbar.OnNotify(nullptr) == 0);
    struct Code {
        UINT code;
        LRESULT result;
    };
    // TRUE to the two queries lets the dialog remove and insert any button; the flag hides its
    // Help button.
    for (const Code& c : {Code{TBN_QUERYDELETE, TRUE}, Code{TBN_QUERYINSERT, TRUE}, Code{TBN_INITCUSTOMIZE, TBNRF_HIDEHELP}}) {
        NMTOOLBARW query{};
        query.hdr = NMHDR{f.toolbar.GetHwnd(), 4000, c.code};
        CHECK(f.toolbar.OnNotify(&query.hdr) == c.result);
    }

    for (int i = 0; i < kButtonCount; ++i) {
        CAPTURE(i);
        wchar_t text[128];
        NMTOOLBARW info{};
        info.hdr = NMHDR{f.toolbar.GetHwnd(), 4000, TBN_GETBUTTONINFOW};
        info.iItem = i;
        info.pszText = text;
        // Goes in as the buffer's size and comes back as the text's length without the terminator.
        info.cchText = 128;
        CHECK(f.toolbar.OnNotify(&info.hdr) == TRUE);
        CHECK(std::wstring(text) == kButtons[i].name);
        CHECK(info.cchText == static_cast<int>(std::wstring(kButtons[i].name).size()));
        CHECK(info.tbButton.idCommand == kButtons[i].command);
        CHECK(info.tbButton.iBitmap == i);
        // Only the enabled bit is compared, so other state bits may be set.
        CHECK((info.tbButton.fsState & TBSTATE_ENABLED) == (kButtons[i].enabled ? TBSTATE_ENABLED : 0));
    }

    NMTOOLBARW past{};
    past.hdr = NMHDR{f.toolbar.GetHwnd(), 4000, TBN_GETBUTTONINFOW};
    // 19 is one past the last row. The FALSE tells the control that its list of available buttons
    // ends here.
    past.iItem = kButtonCount;
    CHECK(f.toolbar.OnNotify(&past.hdr) == FALSE);

    // A short buffer gets what fits, terminated.
    wchar_t small[5];
    NMTOOLBARW shortInfo{};
    shortInfo.hdr = NMHDR{f.toolbar.GetHwnd(), 4000, TBN_GETBUTTONINFOW};
    // Row 12 is Select Game: a buffer of five holds four characters and the terminator, so the
    // text is Sele and the length 4.
    shortInfo.iItem = 12;
    shortInfo.pszText = small;
    shortInfo.cchText = 5;
    CHECK(f.toolbar.OnNotify(&shortInfo.hdr) == TRUE);
    CHECK(std::wstring(small) == L"Sele");
    CHECK(shortInfo.cchText == 4);

    char narrow[64];
    NMTOOLBARA ansi{};
    ansi.hdr = NMHDR{f.toolbar.GetHwnd(), 4000, TBN_GETBUTTONINFOA};
    ansi.iItem = 7;
    ansi.pszText = narrow;
    ansi.cchText = 64;
    CHECK(f.toolbar.OnNotify(&ansi.hdr) == TRUE);
    CHECK(std::string(narrow) == "Hall of Fame");
}

TEST_CASE("The real Customize dialog asks the owner and closes without changes")
{
    ToolbarFixture f;
    f.toolbar.Rebuild(kDefaultLayout);
    // The answer must be arranged first, because TB_CUSTOMIZE runs a modal dialog and SendMessageW
    // does not return until it has closed.
    DialogAnswerer answers;
    answers.PressText(L"Close");
    SendMessageW(f.toolbar.GetHwnd(), TB_CUSTOMIZE, 0, 0);
    REQUIRE(answers.SeenDialogs().size() == 1);
    CHECK(answers.UnexpectedCount() == 0);
    // Whether the control asks in the wide or the narrow form depends on its Unicode setting, so
    // either one counts.
    CHECK(f.main.CountNotifications(TBN_GETBUTTONINFOW) + f.main.CountNotifications(TBN_GETBUTTONINFOA) > 0);
    CHECK(f.Layout() == kDefaultLayout);
}
