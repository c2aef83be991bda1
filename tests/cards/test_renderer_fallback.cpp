// The program's renderer on a system without a card library: our own copy,
// written into the user's data folder, checked and loaded from there.
// Native-only loading turns Wine's built-in library off ("cards=d" would
// refuse our copy too, since it goes by the module name).
// ctest: ENVIRONMENT WINEDLLOVERRIDES=cards=n
#include <doctest/doctest.h>

#include "framework/CardsDll.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "support/CardTable.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace LwLibrary;
using TestSupport::TempFolder;

namespace {

std::vector<std::uint8_t> Resource()
{
    DWORD size = 0;
    const void* data = LoadRcData(GetModuleHandleW(nullptr), kCardLibraryResource, size);
    REQUIRE(data != nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

struct Scratch {
    Scratch() : app(2001, 2000, 2002), folders(app), folder(folders.Folder())
    {
        std::wstring data;
        library = std::wstring(app.GetUserDataFolder(data)) + L"cards.dll";
    }

    LwAppConsole app;
    TestSupport::ScratchDataFolders folders;
    const TempFolder& folder;
    std::wstring library;
};

bool IsLoadedFrom(const std::wstring& path)
{
    return GetModuleHandleW(path.c_str()) != nullptr;
}

} // namespace

TEST_CASE("Without a system library our own copy is written to the user's folder and loaded")
{
    Scratch scratch;
    CHECK(scratch.library.rfind(scratch.folder.Path(), 0) == 0);
    {
        CardRenderer renderer = CardsDll::CreateForProgram(scratch.app);
        REQUIRE(renderer);
        CHECK(renderer->GetCardWidth() == 71);
        CHECK(renderer->GetCardHeight() == 96);
        CHECK(IsLoadedFrom(scratch.library));
        CHECK(TestSupport::ReadAllBytes(scratch.library) == Resource());
    }
    CHECK_FALSE(IsLoadedFrom(scratch.library));

    SUBCASE("an intact copy from an earlier run is used as it is")
    {
        CardRenderer renderer = CardsDll::CreateForProgram(scratch.app);
        CHECK(renderer);
    }
    SUBCASE("a copy still loaded elsewhere is used as it is")
    {
        HMODULE held = LoadLibraryW(scratch.library.c_str());
        REQUIRE(held != nullptr);
        CardRenderer renderer = CardsDll::CreateForProgram(scratch.app);
        CHECK(renderer);
        FreeLibrary(held);
    }
    SUBCASE("a damaged or foreign copy is replaced before it is loaded")
    {
        std::vector<std::uint8_t> damaged = Resource();
        damaged[damaged.size() / 2] ^= 0xFF;
        REQUIRE(TestSupport::WriteAllBytes(scratch.library, damaged));
        CardRenderer renderer = CardsDll::CreateForProgram(scratch.app);
        CHECK(renderer);
        CHECK(TestSupport::ReadAllBytes(scratch.library) == Resource());

        renderer.reset();
        REQUIRE(TestSupport::WriteAllBytes(scratch.library, std::string("MZ not a library")));
        renderer = CardsDll::CreateForProgram(scratch.app);
        CHECK(renderer);
        CHECK(TestSupport::ReadAllBytes(scratch.library) == Resource());
    }
}

TEST_CASE("When our copy cannot be written intact, no renderer is made")
{
    Scratch scratch;
    // A folder where the library should go: the write fails, and nothing
    // that is not our library is loaded.
    REQUIRE(CreateDirectoryW(scratch.library.c_str(), nullptr));
    CHECK_THROWS_AS(CardsDll::CreateForProgram(scratch.app), std::bad_alloc);
    RemoveDirectoryW(scratch.library.c_str());
}

TEST_CASE("A cards.dll in the current folder or a folder searched first is never taken for the system's")
{
    Scratch scratch;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring recorder(self);
    recorder = recorder.substr(0, recorder.find_last_of(L'\\') + 1) + L"CardsRecorder.dll";
    const std::wstring planted = scratch.folder / L"cards.dll";
    REQUIRE(CopyFileW(recorder.c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    REQUIRE(SetCurrentDirectoryW(scratch.folder.Path().c_str()));
    // Wine's own cards.dll in the system folder would end a search by the
    // bare name before the current folder is reached. A DLL folder is
    // searched before the system folder (as the program's own folder is),
    // so a load by the bare name would take the planted copy.
    REQUIRE(SetDllDirectoryW(scratch.folder.Path().c_str()));
    HMODULE bare = LoadLibraryW(L"cards.dll");
    wchar_t barePath[MAX_PATH] = {};
    if (bare)
        GetModuleFileNameW(bare, barePath, MAX_PATH);
    CHECK(std::wstring(barePath) == planted); // what a bare name would load here
    if (bare)
        FreeLibrary(bare);

    CardRenderer renderer = CardsDll::CreateForProgram(scratch.app);
    SetDllDirectoryW(nullptr);
    SetCurrentDirectoryW(previous);
    REQUIRE(renderer);
    CHECK(renderer->GetCardWidth() == 71); // the planted library reports 73 x 97
    CHECK_FALSE(IsLoadedFrom(planted));
    CHECK(IsLoadedFrom(scratch.library));
}
