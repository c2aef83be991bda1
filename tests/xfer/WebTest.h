// The web server that the runner started for this test (tests/web/webserver.py):
// the runner hands over what its READY line names, as one argument
// "--web=port=<n> log=<Linux path of its request log>".
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace XferTest {

// The value of "--web=" on the command line; "" without one.
inline std::wstring WebArgument()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring value;
    const std::wstring prefix = L"--web=";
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
    const std::wstring web = WebArgument();
    return web.compare(0, 5, L"port=") == 0 ? _wtoi(web.c_str() + 5) : 0;
}

// "http://127.0.0.1:<port>" followed by `path`.
inline std::wstring WebUrl(const std::wstring& path = L"/")
{
    return L"http://127.0.0.1:" + std::to_wstring(WebPort()) + path;
}

// The request lines the server logged ("GET /raw/path"), oldest first.
inline std::vector<std::string> RequestLog()
{
    const std::wstring web = WebArgument();
    const std::size_t at = web.find(L" log=");
    std::wstring path = L"Z:" + (at == std::wstring::npos ? std::wstring() : web.substr(at + 5));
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
