// ctest: RESOURCE_LOCK desktop
// The help file the Help command writes out: a compiled help file that HTML
// Help opens with its own window, contents and title. (Its window covers much
// of the screen, hence the lock shared with the screenshot tests.)
#include <doctest/doctest.h>

#include "support/GuiHarness.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include "lib/LwApp.h"

#include <windows.h>
#include <commctrl.h>
#include <htmlhelp.h>

#include <cstring>
#include <string>

using namespace LwLibrary;

namespace {

constexpr UINT HelpFileId = 1402;

using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

// hhctrl.ocx for the length of a test.
class HtmlHelpLibrary {
public:
    HtmlHelpLibrary() : module_(LoadLibraryW(L"hhctrl.ocx"))
    {
        if (module_)
            call_ = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(module_, "HtmlHelpW")));
    }
    ~HtmlHelpLibrary()
    {
        if (call_)
            call_(nullptr, nullptr, HH_CLOSE_ALL, 0);
        TestSupport::PumpFor(100);
        if (module_)
            FreeLibrary(module_);
    }
    HtmlHelpLibrary(const HtmlHelpLibrary&) = delete;
    HtmlHelpLibrary& operator=(const HtmlHelpLibrary&) = delete;

    bool Loaded() const { return call_ != nullptr; }
    HtmlHelpFn Call() const { return call_; }

private:
    HMODULE module_;
    HtmlHelpFn call_ = nullptr;
};

std::wstring TitleOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The contents tab's tree: the only tree view of the help window.
BOOL CALLBACK FindTree(HWND child, LPARAM found)
{
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (std::wstring(name) == WC_TREEVIEWW) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

} // namespace

TEST_CASE("the help file is a compiled help file that HTML Help opens")
{
    HMODULE module = GetModuleHandleW(nullptr);
    DWORD size = 0;
    const void* data = LoadRcData(module, HelpFileId, size);
    REQUIRE(data != nullptr);
    REQUIRE(size > 4096);
    CHECK(std::memcmp(data, "ITSF", 4) == 0);

    TestSupport::TempFolder folder;
    const std::wstring path = folder / L"Vantrel.chm";
    REQUIRE(WriteRcDataToFile(module, HelpFileId, path.c_str()));
    CHECK(TestSupport::ReadAllBytes(path).size() == size);

    HtmlHelpLibrary help;
    REQUIRE(help.Loaded());
    HWND window = help.Call()(nullptr, path.c_str(), HH_DISPLAY_TOPIC, 0);
    REQUIRE(window != nullptr);
    TestSupport::PumpFor(200);
    CHECK(IsWindowVisible(window));
    // The title comes from the file's own window definition.
    CHECK(TitleOf(window) == L"Vantrel Help");

    HWND tree = nullptr;
    EnumChildWindows(window, FindTree, reinterpret_cast<LPARAM>(&tree));
    REQUIRE(tree != nullptr);
    // The top level of the contents: the welcome page, the books and pages.
    CHECK(SendMessageW(tree, TVM_GETCOUNT, 0, 0) >= 9);

    help.Call()(nullptr, nullptr, HH_CLOSE_ALL, 0);
    CHECK(TestSupport::PumpUntil([&] { return !IsWindow(window); }, 2000));
}
