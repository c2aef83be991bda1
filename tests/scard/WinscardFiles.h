// The test winscard.dll's files in the prefix's system folder: the settings
// it reads when a context is established (and writes the credit back to),
// and the log of every call. Tests using them carry
//   // ctest: ENVIRONMENT WINEDLLOVERRIDES=winscard=n,b
//   // ctest: RESOURCE_LOCK winscard
//   // ctest: FIXTURES_REQUIRED winscard
#pragma once

#include "lib/LwSystemLibrary.h"
#include "scard/CardBytes.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace ScardTest {

class WinscardFiles {
public:
    WinscardFiles() { Remove(); }
    ~WinscardFiles() { Remove(); }
    WinscardFiles(const WinscardFiles&) = delete;
    WinscardFiles& operator=(const WinscardFiles&) = delete;

    static std::wstring StatePath() { return LwLibrary::SystemLibraryPath(L"winscard.state"); }
    static std::wstring LogPath() { return LwLibrary::SystemLibraryPath(L"winscard.log"); }

    // Settings one a line; the log starts afresh.
    void Write(const std::string& settings)
    {
        REQUIRE(TestSupport::WriteAllBytes(StatePath(), settings));
        DeleteFileW(LogPath().c_str());
    }
    std::string State() const { return Text(StatePath()); }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const std::string text = Text(LogPath());
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
    // The logged calls of one function, without the function's name.
    std::vector<std::string> Calls(const std::string& function) const
    {
        std::vector<std::string> calls;
        for (const std::string& line : Log()) {
            if (line.compare(0, function.size() + 1, function + " ") == 0)
                calls.push_back(line.substr(function.size() + 1));
        }
        return calls;
    }
    // What each SCardTransmit sent.
    std::vector<Bytes> Sent() const
    {
        std::vector<Bytes> sent;
        for (const std::string& call : Calls("SCardTransmit")) {
            const std::size_t at = call.find(" send=");
            if (at == std::string::npos)
                continue;
            const std::size_t end = call.find(' ', at + 6);
            sent.push_back(FromHex(call.substr(at + 6, end - at - 6)));
        }
        return sent;
    }

    static std::string Script(const CardSim::ScriptedAnswer& entry)
    {
        return "script " + CardSim::CardProgram::FormatScriptLine(entry) + "\n";
    }
    static std::string Stack(const Bytes& codes) { return "stack " + Hex(codes) + "\n"; }

private:
    static std::string Text(const std::wstring& path)
    {
        const std::vector<std::uint8_t> bytes = TestSupport::ReadAllBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static void Remove()
    {
        DeleteFileW(StatePath().c_str());
        DeleteFileW(LogPath().c_str());
    }
};

} // namespace ScardTest
