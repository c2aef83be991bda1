/*
 * Helpers for tests that drive the real program from outside: they write and read back its options
 * file and poll the desktop for its windows. The fixture deletes that file when it is built and
 * again when it is destroyed, so a test has to call Plant between construction and Launch. Launch
 * and CloseNormally work on the fixture's one ProgramRun and stop the test when a step fails.
 */
#include "support/ProgramFixture.h"

#include "support/TestFiles.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

namespace TestSupport {

namespace {

struct FindTopLevel {
    DWORD processId;
    std::wstring className;
    std::wstring title;
    HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter)
{
    auto* find = reinterpret_cast<FindTopLevel*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != find->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    // An empty class name matches any class, but an empty title matches only an untitled window.
    if ((!find->className.empty() && find->className != name) || find->title != title)
        return TRUE;
    find->found = window;
    // FALSE ends the enumeration at the first match and makes EnumWindows itself return FALSE, so
    // callers judge by `found`.
    return FALSE;
}

} // namespace

std::wstring OptionsPath()
{
    return UserDataFolder() + L"VantrelOptions.xml";
}

void PlantOptionsFile(const std::wstring& inner)
{
    REQUIRE(WriteAllBytes(OptionsPath(), Utf16Bytes(L"<OPTIONS>\r\n" + inner + L"</OPTIONS>\r\n")));
}

std::wstring ReadText(const std::wstring& path)
{
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::wstring text;
    // The low byte comes first: 41 00 gives 'A'. An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

std::wstring ElementText(const std::wstring& document, const std::wstring& name)
{
    const std::wstring open = L"<" + name + L">";
    const std::size_t at = document.find(open);
    if (at == std::wstring::npos)
        return document.find(L"<" + name + L"/>") == std::wstring::npos ? L"<absent>" : L"";
    const std::size_t start = at + open.size();
    // In "<FAST>1</FAST>" start is 6 and the next '<' is at 7, giving "1". Without a later '<' the
    // rest of the document is returned.
    return document.substr(start, document.find(L'<', start) - start);
}

HWND WaitForWindowOf(const ProgramRun& program, const std::wstring& title, const std::wstring& className,
                     DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        FindTopLevel find{program.ProcessId(), className, title, nullptr};
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&find));
        if (find.found)
            return find.found;
        // Tested after the search, so even a timeout of 0 gets one look. The unsigned difference
        // survives the tick count wrapping.
        if (!program.IsRunning() || GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(10);
    }
}

bool WaitGone(HWND window, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

ProgramFixture::ProgramFixture()
{
    DeleteFileW(OptionsPath().c_str());
}

ProgramFixture::~ProgramFixture()
{
    DeleteFileW(OptionsPath().c_str());
}

void ProgramFixture::Plant(const std::wstring& inner) const
{
    PlantOptionsFile(inner);
}

HWND ProgramFixture::Launch(const std::wstring& arguments)
{
    REQUIRE(program.Start(VantrelExePath(), arguments));
    HWND window = program.WaitForWindow();
    REQUIRE(window);
    return window;
}

void ProgramFixture::CloseNormally()
{
    // Starts nonzero, so a code left unset fails the check.
    DWORD code = 99;
    REQUIRE(program.Close(10000, &code));
    CHECK(code == 0);
}

} // namespace TestSupport
