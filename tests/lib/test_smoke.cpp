/*
 * Runs one trivial Win32 call to show the test program starts.
 */
#include <doctest/doctest.h>
#include <windows.h>
TEST_CASE("the test runner works under Wine") { CHECK(GetCurrentProcessId() != 0); }
