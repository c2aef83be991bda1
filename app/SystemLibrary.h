// Libraries of the system that the shell loads only when it needs them,
// always from the system folder: a file of the same name in the program's
// or the current folder is never taken instead.
#pragma once

#include <windows.h>

// Null when the library is not in the system folder or does not load.
HMODULE LoadSystemLibrary(const wchar_t* name);
