#include "app/MainWindow.h"
#include "program/GameTable.h"
#include "lib/LwTrace.h"

#include <new>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    LW_TRACE("main");
    try {
        VantrelStartup startup;
        startup.games = VantrelGameTable();
        return RunVantrel(instance, startup);
    } catch (const std::bad_alloc&) {
        return 1;
    }
}
