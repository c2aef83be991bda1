// ctest: ENVIRONMENT WINEDLLOVERRIDES=msftedit=d
#include <doctest/doctest.h>

#include "support/WideText.h"

#include "lib/LwHTML2RTF.h"

#include <windows.h>

#include <string>

using namespace LwLibrary;

// With Msftedit.dll refused by the loader the view takes Riched20.dll.
TEST_CASE("without Msftedit the view falls back to Riched20")
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantrelFallbackHost";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
    REQUIRE(host != nullptr);
    {
        LwHTML2RTF view(false);
        CHECK(view.GetWindowClass() == L"RichEdit20W");
        REQUIRE(view.Create(host, 100));
        view.SetText(L"<body>Still <b>readable</b></body>");
        wchar_t text[64] = {};
        GetWindowTextW(view.GetHwnd(), text, 64);
        CHECK(std::wstring(text).rfind(L"Still readable", 0) == 0);
    }
    DestroyWindow(host);
}
