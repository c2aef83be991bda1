// A system without winscard.dll: the program runs, and no PC/SC reader opens.
// ctest: ENVIRONMENT WINEDLLOVERRIDES=winscard=d
#include "smartcard/LwPCSC.h"
#include "support/GuiHarness.h"

#include <doctest/doctest.h>

#include <windows.h>

TEST_CASE("Without winscard.dll no PC/SC reader opens, silently")
{
    REQUIRE_FALSE(LoadLibraryW(L"winscard.dll"));
    TestSupport::DialogAnswerer answers;
    std::wstring name;
    CHECK_FALSE(LwLibrary::LwPCSC::Create(name));
    CHECK_FALSE(LwLibrary::OpenSmartCardReader());
    CHECK(answers.SeenDialogs().empty());
}
