// ctest: TIMEOUT 300
// Knaves in the real program, driven from outside as a user plays it:
// chosen, started, tricks played by clicks, saved and resumed, and a game
// in its last deal played to its end. A screenshot of the table in play:
// build/screenshots/knaves_program.png.
// ctest: RESOURCE_LOCK appdata
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "ProgramScenario.h"

TEST_CASE("Knaves in the program: choose, play by clicking, save, resume, quit; a last deal played to the end")
{
    ProgramPlay::PlayInProgram<TrickGamesTest::TestKnaves>(L"Knaves", 17, 3141, "knaves_program");
}
