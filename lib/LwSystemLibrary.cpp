/*
 * Loads Windows DLLs by their full path in the system directory, so the usual DLL search order
 * plays no part in finding them, and looks functions up at run time. SystemLibraryPath builds the
 * path, SystemFunction pins the module and returns the address, and SystemEntry casts it for the
 * wrappers at the end. Those report failure when the DLL or the function cannot be found.
 */
#include "lib/LwSystemLibrary.h"

#include "lib/LwHelpers.h"

#include <mmsystem.h>

#include <vector>

namespace LwLibrary {

namespace {

// The cast checks nothing: Fn must match the function's real signature and calling convention.
template <typename Fn>
Fn SystemEntry(const wchar_t* library, const char* function)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(SystemFunction(library, function)));
}

using CryptFn = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB*);
using CryptOutFn = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB*);
using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);

} // namespace

std::wstring SystemLibraryPath(const wchar_t* name)
{
    if (!name || !*name)
        return std::wstring();
    std::vector<wchar_t> folder(MAX_PATH + 1, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    // For a short buffer GetSystemDirectoryW returns the size it needs, terminator included, so a
    // length at or above the buffer size calls for a second try.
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

FARPROC SystemFunction(const wchar_t* library, const char* function)
{
    const std::wstring path = SystemLibraryPath(library);
    if (path.empty() || !function)
        return nullptr;
    // Pinned: nothing can unload it under a caller that keeps its address.
    HMODULE module = nullptr;
    // This succeeds only for a module that is already loaded. Otherwise LoadLibraryW brings it in
    // and the second call pins it; should pinning fail, the loaded handle is used all the same and
    // not freed here.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &module)) {
        HMODULE loaded = LoadLibraryW(path.c_str());
        if (!loaded || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &module))
            module = loaded;
    }
    return module ? GetProcAddress(module, function) : nullptr;
}

// On success the system allocates the bytes in out, and the caller has to free them with
// LocalFree.
BOOL ProtectDataForUser(DATA_BLOB* in, DATA_BLOB* out)
{
    const auto protect = SystemEntry<CryptFn>(L"crypt32.dll", "CryptProtectData");
    return protect ? protect(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out) : FALSE;
}

BOOL UnprotectDataForUser(DATA_BLOB* in, DATA_BLOB* out)
{
    const auto unprotect = SystemEntry<CryptOutFn>(L"crypt32.dll", "CryptUnprotectData");
    return unprotect ? unprotect(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out) : FALSE;
}

bool PlayResourceSoundAsync(HMODULE module, UINT resourceId)
{
    const auto play = SystemEntry<PlaySoundFn>(L"winmm.dll", "PlaySoundW");
    // With SND_ASYNC the call returns while the sound still plays, so true means only that it was
    // started.
    return play && play(MAKEINTRESOURCEW(resourceId), module, SND_RESOURCE | SND_ASYNC) != FALSE;
}

} // namespace LwLibrary
