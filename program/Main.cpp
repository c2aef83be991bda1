/*
 * Starts the program by handing the shell the game table and the online factory; running out of
 * memory gives exit code 1.
 */
#include "app/MainWindow.h"
#include "online/VantrelOnline.h"
#include "program/GameTable.h"
#include "lib/LwTrace.h"

#include <new>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    LW_TRACE("main");
    try {
        VantrelStartup startup;
        startup.games = VantrelGameTable();
        startup.online = MakeVantrelOnline;
        return RunVantrel(instance, startup);
    } catch (const std::bad_alloc&) {
        return 1;
    }
}
