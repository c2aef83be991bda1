// Libraries of the system, always taken from the system folder: a file of the
// same name beside the program or in the current folder is never loaded.
#pragma once

#include <windows.h>

#include <string>

namespace LwLibrary {

// The full path of `name` in the system folder; empty when it cannot be had.
std::wstring SystemLibraryPath(const wchar_t* name);
// Null when the library is not in the system folder or does not load.
HMODULE LoadSystemLibrary(const wchar_t* name);

} // namespace LwLibrary
