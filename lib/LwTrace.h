// A timing trace for profiling, compiled in only when the build is configured
// with -DVANTREL_TRACE=ON (off by default: a normal build has no trace and
// reads nothing to turn one on). Each mark sends one debug string
//   "Vantrel trace <ms since the process was created> <what>"
// which Wine prints with WINEDEBUG=+debugstr (bench/trace collects them).
#pragma once

#if defined(VANTREL_TRACE)

namespace LwLibrary {
void TraceMark(const char* what);
} // namespace LwLibrary

#define LW_TRACE(what) ::LwLibrary::TraceMark(what)

#else

#define LW_TRACE(what) ((void)0)

#endif
