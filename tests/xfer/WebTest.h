// The web server that the runner started for this test (tests/web/webserver.py):
// its port and request log come on the test's command line as
// "--web-port=<n>" and "--web-log=<Linux path>".
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace XferTest {

inline std::wstring CommandLineValue(const wchar_t* name)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring value;
    const std::wstring prefix = std::wstring(name) + L"=";
    for (int i = 1; args && i < count; ++i) {
        const std::wstring arg = args[i];
        if (arg.compare(0, prefix.size(), prefix) == 0)
            value = arg.substr(prefix.size());
    }
    LocalFree(args);
    return value;
}

inline int WebPort()
{
    return _wtoi(CommandLineValue(L"--web-port").c_str());
}

// "http://127.0.0.1:<port>" followed by `path`.
inline std::wstring WebUrl(const std::wstring& path = L"/")
{
    return L"http://127.0.0.1:" + std::to_wstring(WebPort()) + path;
}

// The request lines the server logged ("GET /raw/path"), oldest first.
inline std::vector<std::string> RequestLog()
{
    std::wstring linux = CommandLineValue(L"--web-log");
    std::wstring path = L"Z:" + linux;
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    std::vector<std::string> lines;
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The requests logged since `mark` (a count of RequestLog() taken earlier).
inline std::vector<std::string> RequestsSince(std::size_t mark)
{
    std::vector<std::string> all = RequestLog();
    return mark < all.size() ? std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end())
                             : std::vector<std::string>();
}

// The server's test bodies: x = x * 1103515245 + 12345, one byte x >> 16.
inline std::vector<std::uint8_t> Body(std::uint32_t seed, std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    std::uint32_t x = seed;
    for (auto& byte : out) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

} // namespace XferTest
