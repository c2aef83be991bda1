// ctest: ENVIRONMENT WINEDLLOVERRIDES=msftedit=d
#include <doctest/doctest.h>

#include "lib/LwHTML2RTF.h"
#include "support/GuiHarness.h"
#include "support/WideText.h"

#include <windows.h>

#include <string>

using namespace LwLibrary;

// With Msftedit.dll refused by the loader the view takes Riched20.dll.
TEST_CASE("without Msftedit the view falls back to Riched20")
{
    TestSupport::TestWindow host;
    LwHTML2RTF view(false);
    CHECK(view.GetWindowClass() == L"RichEdit20W");
    REQUIRE(view.Create(host.Get(), 100));
    view.SetText(L"<body>Still <b>readable</b></body>");
    CHECK(TestSupport::WindowText(view.GetHwnd()).rfind(L"Still readable", 0) == 0);
}
