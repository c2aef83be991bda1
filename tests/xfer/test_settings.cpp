// The program's two builds: Vantrel.exe with the product's web addresses and
// loopback/Vantrel.exe with the loopback ones from the build settings, and
// every other text the same.
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <string>

namespace {

// The build folder arrives as a slash path and becomes a backslash path on drive Z:, so /home/b
// with CMakeCache.txt gives Z:\home\b\CMakeCache.txt.
std::wstring BuildPath(const std::wstring& relative)
{
    // Zeroed, so an unset variable reads as an empty folder name instead of leftover memory.
    char buffer[MAX_PATH * 2] = {};
    GetEnvironmentVariableA("VANTREL_BUILD_DIR", buffer, sizeof(buffer));
    std::wstring path = L"Z:";
    for (const char* p = buffer; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path + L"\\" + relative;
}

// A setting from the build tree's CMakeCache.txt.
std::wstring CacheValue(const std::string& name)
{
    std::ifstream in(BuildPath(L"CMakeCache.txt").c_str());
    std::string line;
    while (std::getline(in, line)) {
        // Cache entries read NAME:TYPE=VALUE. Comparing the colon too keeps a name from matching a
        // longer one that begins with it.
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            const std::string value = line.substr(line.find('=') + 1);
            return std::wstring(value.begin(), value.end());
        }
    }
    // The caller requires both settings to be non-empty, so a missing entry stops the test there.
    return {};
}

std::map<UINT, std::wstring> StringTable(const std::wstring& exe)
{
    std::map<UINT, std::wstring> table;
    // Mapped as data only: no code of the program runs, yet its string resources can be read.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(module != nullptr);
    wchar_t buffer[512];
    // String ids are 16 bits wide, so this walks the whole range. An absent id and an empty text
    // both load as length 0 and stay out of the table.
    for (UINT id = 0; id < 65536; ++id) {
        if (LoadStringW(module, id, buffer, 512) > 0)
            table[id] = buffer;
    }
    FreeLibrary(module);
    return table;
}

} // namespace

TEST_CASE("the loopback build differs from the program only in its web addresses, which the build settings give")
{
    const std::wstring webFolder = CacheValue("VANTREL_WEB_FOLDER");
    const std::wstring port = CacheValue("VANTREL_LOOPBACK_PORT");
    REQUIRE_FALSE(webFolder.empty());
    REQUIRE_FALSE(port.empty());

    std::map<UINT, std::wstring> program = StringTable(BuildPath(L"Vantrel.exe"));
    std::map<UINT, std::wstring> loopback = StringTable(BuildPath(L"loopback\\Vantrel.exe"));
    // Two empty tables would compare equal below, so the test first makes sure that texts were
    // really read.
    REQUIRE(program.size() > 100);

    CHECK(program[2700] == webFolder);
    CHECK(program[2003] == webFolder + L"popup.xml");
    CHECK(loopback[2700] == L"http://127.0.0.1:" + port + L"/");
    CHECK(loopback[2003] == L"http://127.0.0.1:" + port + L"/popup.xml");

    // With the two address texts gone from both tables, the comparison covers ids as well as
    // texts: a string that exists in one build only fails it too.
    for (UINT id : {2700u, 2003u}) {
        program.erase(id);
        loopback.erase(id);
    }
    CHECK(program == loopback);
    for (const auto& entry : program) {
        CAPTURE(entry.first);
        CHECK(entry.second.find(L"127.0.0.1") == std::wstring::npos);
    }
}
