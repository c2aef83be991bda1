// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// ctest: ENVIRONMENT WINEDLLOVERRIDES=cards=n
// The program without the system's card library (Wine's built-in one is
// turned off: native libraries only): it writes and uses its own copy, and
// when even that cannot be had it says so and ends.
#include <doctest/doctest.h>

#include "lib/LwApp.h"
#include "support/ProgramDriver.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <string>

using namespace TestSupport;

namespace {

std::wstring OwnCopyPath()
{
    return UserDataFolder() + L"cards.dll";
}

// Leaves neither a copy nor the blocking folder for the tests that follow.
struct CleanDataFolder {
    CleanDataFolder() { Clear(); }
    ~CleanDataFolder() { Clear(); }
    static void Clear()
    {
        DeleteFileW(OwnCopyPath().c_str());
        RemoveDirectoryW(OwnCopyPath().c_str());
        DeleteFileW((UserDataFolder() + L"VantrelOptions.xml").c_str());
    }
};

} // namespace

TEST_CASE("Without the system's card library the program's own copy is written and used")
{
    CleanDataFolder clean;
    ProgramRun program;
    REQUIRE(program.Start(VantrelExePath()));
    REQUIRE(program.WaitForWindow());
    CHECK(program.Title().rfind(L"Vantrel", 0) == 0);
    DWORD size = 0;
    LwLibrary::LoadRcData(GetModuleHandleW(nullptr), 1401, size);
    CHECK(size > 0);
    CHECK(ReadAllBytes(OwnCopyPath()).size() == size);
    DWORD code = 99;
    REQUIRE(program.Close(10000, &code));
    CHECK(code == 0);
}

TEST_CASE("When no card library can be loaded at all the user is told, and the program ends")
{
    CleanDataFolder clean;
    // A folder where the copy would go: it can be neither written nor loaded.
    REQUIRE(CreateDirectoryW(OwnCopyPath().c_str(), nullptr));
    ProgramRun program;
    REQUIRE(program.Start(VantrelExePath()));
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.WaitForMessageBox(box, 15000));
    CHECK(box.caption == L"Vantrel");
    CHECK(box.text == L"Vantrel cannot load its card library, so it cannot show any cards.  "
                      L"Please reinstall Vantrel.");
    CHECK(program.WaitForWindow(L"Vantrel", 200) == nullptr); // no main window ever showed
    REQUIRE(program.Press(box, IDOK));
    DWORD code = 0;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 1);
}
