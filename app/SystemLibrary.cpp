/*
 * Builds the full path of a library in the system folder and loads exactly that file.
 */
#include "app/SystemLibrary.h"

#include <string>
#include <vector>

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    if (!name || !*name)
        return nullptr;
    std::vector<wchar_t> folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, hence the second call.
    if (length >= folder.size()) {
        folder.assign(length + 1, L'\0');
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size())
        return nullptr;
    std::wstring path(folder.data(), length);
    if (path.back() != L'\\')
        path += L'\\';
    path += name;
    return LoadLibraryW(path.c_str());
}
