// The loopback build's web folder is where the tests' web server listens for
// it, in the web tests' own Wine prefix: what the update and hint tests of the
// real program stand on.
// ctest: SERVER loopback-web
// ctest: RESOURCE_LOCK loopback-web
// ctest: ENVIRONMENT VANTREL_PREFIX=wine-web
#include "online/LwXfer.h"

#include "support/TestFiles.h"
#include "xfer/WebTest.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>

using namespace LwLibrary;
using namespace TestSupport;
using namespace XferTest;

namespace {

std::wstring LoopbackString(UINT id)
{
    char build[MAX_PATH * 2] = {};
    GetEnvironmentVariableA("VANTREL_BUILD_DIR", build, sizeof(build));
    std::wstring exe = L"Z:";
    for (const char* p = build; *p; ++p)
        exe += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    exe += L"\\loopback\\Vantrel.exe";
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(module != nullptr);
    wchar_t text[512] = {};
    LoadStringW(module, id, text, 512);
    FreeLibrary(module);
    return text;
}

} // namespace

TEST_CASE("the loopback build's web folder is served by the loopback web server, in the web tests' prefix")
{
    REQUIRE(WebPort() > 0);
    char prefix[MAX_PATH * 2] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    CHECK(std::string(prefix).size() > 9);
    CHECK(std::string(prefix).substr(std::string(prefix).size() - 9) == "/wine-web");

    const std::wstring webFolder = LoopbackString(2700);
    CHECK(webFolder == WebUrl(L"/"));
    TempFolder folder;
    LwXferHTTP xfer(webFolder.c_str());
    xfer.SetRequestPath(L"download\\dlls.ver", (folder / L"dlls.ver").c_str());
    CHECK(xfer.Download(nullptr, 0, 100) == 0);
    const std::string expected = "Vantrel test file in download\n";
    CHECK(ReadAllBytes(folder / L"dlls.ver") == std::vector<std::uint8_t>(expected.begin(), expected.end()));
    CHECK(RequestLog() == std::vector<std::string>{"GET /download/dlls.ver"});
}
