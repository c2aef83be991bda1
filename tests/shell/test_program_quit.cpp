// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
// Closing the real program in the middle of a game asks first: No keeps the
// program and its game, Yes closes it.
#include <doctest/doctest.h>

#include "support/ProgramDriver.h"
#include "support/ProgramFixture.h"

#include <windows.h>

#include <string>

using namespace TestSupport;

namespace {

const wchar_t kQuitQuestion[] = L"You are in the middle of a game.  Are you sure you would like to quit?";

} // namespace

TEST_CASE("Closing during a game asks the quit question")
{
    ProgramFixture f;
    ProgramRun& program = f.program;
    f.Launch();
    const std::wstring title = program.Title();
    REQUIRE(title.rfind(L"Vantrel - ", 0) == 0);
    const std::wstring game = title.substr(10);

    // A click on the table offers a game of the one selected.
    program.Click(300, 300);
    REQUIRE(program.Answer(L"Would you like to start a new game of " + game + L"?", IDYES));
    const DWORD start = GetTickCount();
    while (!program.ToolbarButtonEnabled(1002) && GetTickCount() - start < 5000)
        Sleep(20);
    REQUIRE(program.ToolbarButtonEnabled(1002)); // a game is in progress

    program.PostClose();
    ProgramRun::MessageBoxSeen box;
    REQUIRE(program.Answer(kQuitQuestion, IDNO, &box));
    CHECK(box.caption == game);
    Sleep(300);
    CHECK(program.IsRunning());
    CHECK(program.ToolbarButtonEnabled(1002)); // the game goes on

    program.PostClose();
    REQUIRE(program.Answer(kQuitQuestion, IDYES));
    DWORD code = 99;
    REQUIRE(program.WaitForExit(10000, &code));
    CHECK(code == 0);
}
