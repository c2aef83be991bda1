/*
 * Puts the help file on disk and opens it through a library loaded at run time. Show places the
 * file anew at each call, then loads the library on the first call that gets that far, and keeps
 * both the module and the function pointer for later calls.
 */
#include "app/HelpViewer.h"

#include "lib/LwSystemLibrary.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"

#include <htmlhelp.h>

#include <cstring>
#include <vector>

using namespace LwLibrary;

namespace {

constexpr UINT kDisplayNameId = 2002;
constexpr UINT kHelpNotWrittenId = 2013;
const wchar_t kHelpFileName[] = L"Vantrel.chm";

// The file holds exactly these bytes.
bool HoldsBytes(const std::wstring& path, const void* data, DWORD size)
{
    LwFile file(path.c_str());
    // Comparing sizes first avoids reading a file that cannot match, and gives the buffer its
    // exact length.
    if (!file.OpenRead() || file.GetSize() != size)
        return false;
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t got = 0;
    return file.Read(bytes.data(), size, got) && got == size && std::memcmp(bytes.data(), data, size) == 0;
}

} // namespace

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer()
{
    // The destructor's body runs before library_ is destroyed, so the function still lies in a
    // loaded module.
    if (htmlHelp_)
        htmlHelp_(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

bool HelpViewer::PlaceHelpFile(const LwApp& app, std::wstring& path)
{
    std::wstring folder;
    path = std::wstring(app.GetUserDataFolder(folder)) + kHelpFileName;
    const HMODULE module = app.GetResourceModule();
    DWORD size = 0;
    const void* data = LoadRcData(module, kHelpFileResource, size);
    if (!data || size == 0)
        return false;
    if (WriteRcDataToFile(module, kHelpFileResource, path.c_str()))
        return true;
    // An open help window keeps the file from being replaced; the same
    // bytes there are as good as written.
    return HoldsBytes(path, data, size);
}

bool HelpViewer::Show(const LwApp& app, HWND owner)
{
    std::wstring path;
    if (!PlaceHelpFile(app, path)) {
        app.ShowWarningById(kHelpNotWrittenId, kDisplayNameId);
        return false;
    }
    if (!loadTried_) {
        // Set before the attempt, so a library that fails to load is not looked for again;
        // htmlHelp_ then stays null and later calls return false.
        loadTried_ = true;
        library_.Reset(LoadSystemLibrary(L"hhctrl.ocx"));
        if (library_)
            htmlHelp_ = reinterpret_cast<HtmlHelpFn>(
                reinterpret_cast<void*>(GetProcAddress(library_.Get(), "HtmlHelpW")));
    }
    if (!htmlHelp_)
        return false;
    return htmlHelp_(owner, path.c_str(), HH_DISPLAY_TOPIC, 0) != nullptr;
}
