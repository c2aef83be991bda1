// What the update tests share: the signed files of the test build
// (tests/fixtures/update_files.py), the tests' key, the web server's root
// that a test fills (its ctest line names it: "SERVER web --root
// update-web/<name>", relative to <build>/tests), and the files the update
// reads, written as the web folder holds them.
#pragma once

#include "support/TestFiles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace UpdateTest {

// A Linux path of the build tree as a Windows path ("Z:\...").
inline std::wstring BuildPath(const std::wstring& relative)
{
    char build[MAX_PATH * 2] = {};
    GetEnvironmentVariableA("VANTREL_BUILD_DIR", build, sizeof(build));
    std::wstring path = L"Z:";
    for (const char* p = build; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return path + L"\\" + relative;
}

// One of the signed test files ("setup.exe", "games-1.1.dll.sig", ...).
inline std::wstring SignedFile(const std::wstring& name)
{
    return BuildPath(L"tests\\update-files\\" + name);
}

inline std::vector<std::uint8_t> TestKey()
{
    return TestSupport::ReadAllBytes(BuildPath(L"settings\\loopback\\updatekey.bin"));
}

// The folder the web server serves for this test, emptied.
inline std::wstring FreshWebRoot(const std::wstring& name)
{
    const std::wstring root = BuildPath(L"tests\\update-web\\" + name);
    TestSupport::RemoveTree(root);
    CreateDirectoryW(BuildPath(L"tests\\update-web").c_str(), nullptr);
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\download").c_str(), nullptr);
    return root + L"\\";
}

inline bool CopyTo(const std::wstring& source, const std::wstring& target)
{
    return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// An XML text as the web folder holds it: UTF-16LE, no byte-order mark.
inline bool WriteXml(const std::wstring& path, const std::wstring& text)
{
    return TestSupport::WriteAllBytes(path, TestSupport::Utf16Bytes(text));
}

inline std::wstring VersionFile(const std::wstring& version)
{
    return L"<VANTREL>\r\n<Version>" + version + L"</Version>\r\n</VANTREL>\r\n";
}

struct Entry {
    std::wstring fileName; // "" leaves the element out
    std::wstring version;  // "" leaves the element out
};
inline std::wstring ModuleList(const std::vector<Entry>& entries)
{
    std::wstring text = L"<DLLS>\r\n";
    for (const Entry& e : entries) {
        text += L"<Update>\r\n";
        if (!e.fileName.empty())
            text += L"<Filename>" + e.fileName + L"</Filename>\r\n";
        if (!e.version.empty())
            text += L"<Version>" + e.version + L"</Version>\r\n";
        text += L"</Update>\r\n";
    }
    return text + L"</DLLS>\r\n";
}

// A module and its signature into the web folder's download folder.
inline bool Serve(const std::wstring& root, const std::wstring& name, const std::wstring& file,
                  const std::wstring& signature)
{
    bool ok = CopyTo(SignedFile(file), root + L"download\\" + name);
    if (!signature.empty())
        ok = CopyTo(SignedFile(signature), root + L"download\\" + name + L".sig") && ok;
    return ok;
}

} // namespace UpdateTest
