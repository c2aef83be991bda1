#include "lib/LwSystemLibrary.h"

#include "lib/LwHelpers.h"

#include <vector>

namespace LwLibrary {

std::wstring SystemLibraryPath(const wchar_t* name)
{
    if (!name || !*name)
        return std::wstring();
    std::vector<wchar_t> folder(MAX_PATH + 1, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {
        folder.assign(length + 1, L'\0');
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size())
        return std::wstring();
    std::wstring path(folder.data(), length);
    AppendCharIfMissing(path, L'\\');
    return path + name;
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    const std::wstring path = SystemLibraryPath(name);
    return path.empty() ? nullptr : LoadLibraryW(path.c_str());
}

} // namespace LwLibrary
