// Without the override Wine's own winscard.dll runs: a stub whose context
// never opens, so no PC/SC reader does, and nothing is shown.
// ctest: RESOURCE_LOCK winscard
// ctest: FIXTURES_REQUIRED winscard
#include "scard/WinscardFiles.h"
#include "smartcard/LwPCSC.h"
#include "support/GuiHarness.h"

#include <doctest/doctest.h>

TEST_CASE("Wine's stub winscard.dll opens no reader")
{
    ScardTest::WinscardFiles files;
    files.Write("reader Alpha Reader\n");
    TestSupport::DialogAnswerer answers;
    std::wstring name;
    CHECK_FALSE(LwLibrary::LwPCSC::Create(name));
    CHECK_FALSE(LwLibrary::OpenSmartCardReader());
    CHECK(name.empty());
    CHECK(answers.SeenDialogs().empty());
    // Not our test library: it would have logged the call.
    CHECK(files.Log().empty());
}
