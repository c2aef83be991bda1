// Libraries of the system, always taken from the system folder: a file of the
// same name beside the program or in the current folder is never loaded.
//
// The libraries the program needs only now and then (data protection for the
// stored password, sounds, the shell) are not imported: they are loaded at
// their first use, so that start-up does not pay for them.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace LwLibrary {

// The full path of `name` in the system folder; empty when it cannot be had.
std::wstring SystemLibraryPath(const wchar_t* name);
// Null when the library is not in the system folder or does not load.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The address of `function` in the system library `library`, which is loaded
// at the first call and then stays for the rest of the process, as an import
// would (its code may still be running, as an asynchronous sound is). Null
// when the library or the function is missing.
FARPROC SystemFunction(const wchar_t* library, const char* function);

// `out` set to the address of `name` in a loaded library, as a pointer of
// its own type; false when the library lacks it.
template <typename Function>
bool Resolve(HMODULE library, const char* name, Function& out)
{
    out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return out != nullptr;
}

// CryptProtectData / CryptUnprotectData for the current user, never asking
// the user anything; FALSE also when the library is missing.
BOOL ProtectDataForUser(DATA_BLOB* in, DATA_BLOB* out);
BOOL UnprotectDataForUser(DATA_BLOB* in, DATA_BLOB* out);

// Starts playing a WAVE resource (or the system's default sound when the
// module has none) and returns at once; false when nothing could be started.
bool PlayResourceSoundAsync(HMODULE module, UINT resourceId);

} // namespace LwLibrary
