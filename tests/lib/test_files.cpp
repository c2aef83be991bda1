/*
 * Exercises moving, replacing, saving and reading files, creating folder chains and judging file
 * names, on real files in a temporary folder made by each test that needs one. Results are read
 * back through the test helpers rather than through the functions under test, so an error cannot
 * hide itself. The failure cases matter as much as the successes: an existing target has to keep
 * its content when a move or save does not go through.
 */
#include <doctest/doctest.h>

#include "lib/LwFile.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <algorithm>

using namespace LwLibrary;
using TestSupport::TempFolder;

namespace {

// An exact comparison on purpose: a lookup by the file system would ignore letter case and miss a
// rename that changed nothing else.
bool Contains(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Text(const std::wstring& path)
{
    std::vector<std::uint8_t> bytes = TestSupport::ReadAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_CASE("A change of letter case is a real rename")
{
    TempFolder folder;
    REQUIRE(TestSupport::WriteAllBytes(folder / L"a.txt", std::string("abc")));
    REQUIRE(MoveFileOver((folder / L"a.txt").c_str(), (folder / L"A.TXT").c_str()));
    const std::vector<std::wstring> names = TestSupport::ListFolder(folder.Path());
    CHECK(names.size() == 1);
    CHECK(Contains(names, L"A.TXT")); // the name on disk, not just a lookup that ignores case
    CHECK(Text(folder / L"A.TXT") == "abc");

    LwFile file((folder / L"A.TXT").c_str());
    REQUIRE(file.MoveTo((folder / L"a.Txt").c_str()));
    // MoveTo also updates the object's own path, so later calls on it use the new name.
    CHECK(file.GetPath() == folder / L"a.Txt");
    CHECK(Contains(TestSupport::ListFolder(folder.Path()), L"a.Txt"));
}

TEST_CASE("MoveFileOver replaces a target, a read-only one too")
{
    TempFolder folder;
    const std::wstring source = folder / L"new.dat";
    const std::wstring target = folder / L"old.dat";
    REQUIRE(TestSupport::WriteAllBytes(source, std::string("new")));
    REQUIRE(TestSupport::WriteAllBytes(target, std::string("old")));
    // A plain replacing move is refused when the target is read-only, so the attribute has to be
    // dealt with on the way.
    REQUIRE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK(MoveFileOver(source.c_str(), target.c_str()));
    CHECK(Text(target) == "new");
    CHECK_FALSE(FileExists(source.c_str()));
}

TEST_CASE("A failed move keeps the old target")
{
    TempFolder folder;
    const std::wstring target = folder / L"keep.dat";
    REQUIRE(TestSupport::WriteAllBytes(target, std::string("precious")));
    // The missing source has to be noticed before the target is touched, or the old content would
    // be lost for nothing.
    CHECK_FALSE(MoveFileOver((folder / L"missing.dat").c_str(), target.c_str()));
    CHECK(Text(target) == "precious");

    // A target that is held open without sharing cannot be replaced; it stays whole.
    const std::wstring source = folder / L"src.dat";
    REQUIRE(TestSupport::WriteAllBytes(source, std::string("new")));
    // Share mode 0 keeps everybody else from opening, replacing or deleting the file while this
    // handle is open.
    HANDLE lock = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(lock != INVALID_HANDLE_VALUE);
    CHECK_FALSE(SaveFileReplacing(target.c_str(), "new!", 4));
    // Must come before the target is read back, because the exclusive handle would block that too.
    CloseHandle(lock);
    CHECK(Text(target) == "precious");
    // The failed save must also clear away the temporary file it names after the target.
    CHECK_FALSE(FileExists((target + L".tmp").c_str()));
}

TEST_CASE("SaveFileReplacing writes whole files")
{
    TempFolder folder;
    const std::wstring path = folder / L"f.bin";
    CHECK(SaveFileReplacing(path.c_str(), "one", 3));
    CHECK(SaveFileReplacing(path.c_str(), "second", 6));
    CHECK(Text(path) == "second");
    // Zero bytes is a valid save: the old content goes and an empty file remains.
    CHECK(SaveFileReplacing(path.c_str(), "", 0));
    CHECK(TestSupport::ReadAllBytes(path).empty());
    // Only the target is left after three saves, with no temporary file beside it.
    CHECK(TestSupport::ListFolder(folder.Path()).size() == 1);
    // Missing folders are not created; the save fails.
    CHECK_FALSE(SaveFileReplacing((folder / L"no\\such\\folder.bin").c_str(), "x", 1));
}

TEST_CASE("LwFile writes, appends, reads and reports errors")
{
    TempFolder folder;
    const std::wstring path = folder / L"log.bin";
    LwFile file(path.c_str());
    CHECK(file.GetSize() == 0); // missing
    CHECK(file.GetLastError() != 0);

    REQUIRE(file.SaveBuffer("ab", 2));
    REQUIRE(file.SaveBuffer("cd", 2)); // appends while open
    // Asking for the size switches the open file from writing to reading, and the Read below
    // carries on from there, starting at the first byte.
    CHECK(file.GetSize() == 4);        // reopens for reading
    char buffer[8] = {};
    std::uint32_t got = 0;
    REQUIRE(file.Read(buffer, sizeof buffer, got));
    CHECK(got == 4);
    CHECK(std::string(buffer, got) == "abcd");
    REQUIRE(file.SaveBuffer("z", 1)); // switching back to writing truncates
    // Closes the handle before the file is opened again by the helper.
    file.Close();
    CHECK(Text(path) == "z");

    LwFile unnamed;
    // An object made without a path falls back to this name.
    CHECK(unnamed.GetPath() == L"filename.txt");
}

TEST_CASE("Folder chains and existence")
{
    TempFolder folder;
    const std::wstring deep = folder / L"one\\two\\three";
    CHECK(CreateFolderTree(deep, false));
    // An existing chain counts as success, so callers need not check beforehand.
    CHECK(CreateFolderTree(deep, false)); // already there
    CHECK(CreateFolderTree(folder / L"shared\\inner", true));
    CHECK_FALSE(FileExists(deep.c_str())); // a folder is not a file
    REQUIRE(TestSupport::WriteAllBytes(deep + L"\\x.txt", std::string("1")));
    CHECK(FileExists((deep + L"\\x.txt").c_str()));
    CHECK(DeleteFileForced((deep + L"\\x.txt").c_str()));
    CHECK_FALSE(FileExists((deep + L"\\x.txt").c_str()));
}

TEST_CASE("File name parts and bare names")
{
    std::wstring out;
    GetFileNamePart(L"dir/sub\\name.ext", out);
    CHECK(out == L"name.ext");
    GetFileNamePart(L"bare", out);
    CHECK(out == L"bare");
    // Nothing follows the last backslash, so the name part is empty.
    GetFileNamePart(L"C:\\folder\\", out);
    CHECK(out.empty());
    GetFileNamePart(L"", out);
    CHECK(out.empty());

    struct Case {
        const wchar_t* name;
        bool bare;
    };
    // Device names are refused with or without an extension, but only as whole names: COM1 is one,
    // while COM10 and console are not. A trailing dot or blank is refused because Windows drops
    // it, so "x.dll." would reach "x.dll". A colon can mean a drive or a stream.
    const Case cases[] = {
        {L"Whist.dll", true},  {L"cards.dll", true},   {L"a b.txt", true},    {L"", false},
        {L".", false},         {L"..", false},         {L"..\\x.dll", false}, {L"sub/x.dll", false},
        {L"C:x.dll", false},   {L"x.dll:stream", false}, {L"x.dll.", false},  {L"x.dll ", false},
        {L"CON", false},       {L"nul.txt", false},    {L"COM1.dll", false},  {L"lpt9", false},
        {L"COM10.dll", true},  {L"console.dll", true}, {L"x*.dll", false},    {L"a\x0001.dll", false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(IsBareFileName(c.name) == c.bare);
    }
    CHECK_FALSE(IsBareFileName(nullptr));
}
