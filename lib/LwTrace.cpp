#include "lib/LwTrace.h"

#if defined(VANTREL_TRACE)

#include <windows.h>

#include <cstdio>

namespace LwLibrary {

void TraceMark(const char* what)
{
    // From the process's creation, so that the loader's share shows in the first mark.
    FILETIME created, ended, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const double ms = static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
    char line[160];
    std::snprintf(line, sizeof(line), "Vantrel trace %.1f %s\n", ms, what ? what : "");
    OutputDebugStringA(line);
}

} // namespace LwLibrary

#endif
