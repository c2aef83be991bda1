/*
 * Registers and creates the main window, runs the message loop and passes window messages to the
 * application object. The startup data travels as the creation parameter to WM_CREATE, where the
 * object is made; from then on Handle looks it up from the window for each message. Closing, or a
 * failed start timer step, deletes the object, and WM_DESTROY ends the loop.
 */
#include "app/MainWindow.h"

#include "lib/LwTrace.h"
#include "lib/LwWindowHelpers.h"

#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kCardLibraryMissingId = 2010;

// Without cards the program is of no use: say so before it ends.
void ReportMissingCardLibrary()
{
    // If memory is too short even for the message, it is left out; creation fails all the same.
    try {
        // No main window owns the box: creation has failed.
        LwAppConsole texts(2001, 2000, 2002);
        texts.ShowError(texts.GetDisplayName().c_str(), texts.GetResString(kCardLibraryMissingId));
    } catch (const std::bad_alloc&) {
    }
}

// Makes the application object and starts it. The result 0 lets creation go on; -1 makes the
// system destroy the window, and CreateWindowExW returns null.
LRESULT Create(HWND window, const CREATESTRUCTW* create)
{
    const auto* startup = static_cast<const VantrelStartup*>(create->lpCreateParams);
    if (!startup)
        return -1;
    VantrelApp* app = nullptr;
    // Kept outside the application object, so that it can still be read after that object has been
    // deleted.
    StartupReport report;
    LW_TRACE("create message");
    try {
        app = new VantrelApp(window, *startup, report);
        if (app->Start())
            return 0;
    } catch (const std::bad_alloc&) {
    }
    // When the constructor threw, app is still null; when Start failed or threw, it holds the
    // object.
    DeleteApp(&app);
    if (report.cardLibraryMissing)
        ReportMissingCardLibrary();
    return -1;
}

LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // The start timer runs while the window and the application object
        // are being made, so that the window shows as soon as both are done.
        // Without it the window is not made at all.
        if (!SetTimer(window, MainTimerId, kStartTimerMs, nullptr))
            return FALSE;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_CREATE)
        return Create(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    // Handled before the lookup, so the loop ends whether or not the application object still
    // exists.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    VantrelApp* app = VantrelApp::FromWindow(window);
    // Some messages arrive before WM_CREATE has made the object, and others after it is deleted.
    if (!app)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        return app->OnSize();
    case WM_PAINT:
        return app->OnPaint();
    case WM_CLOSE:
        // When OnClose refuses, the window stays. The message is not passed on in either case,
        // since the default handling would destroy the window itself.
        if (app->OnClose())
            DeleteApp(&app);
        return 0;
    case WM_ENDSESSION:
        // A zero wParam means that the session is not ending after all.
        if (wParam)
            app->OnEndSession();
        return 0;
    case WM_ERASEBKGND: {
        // The paint fills the table; only a child that hands its background
        // up (the toolbar does) gets the face colour here.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT box;
        if (dc && WindowFromDC(dc) != window && GetClipBox(dc, &box) != ERROR)
            FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_DRAWITEM:
        return app->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_NOTIFY:
        return app->OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
        // The notification code in the high word is dropped, so menu items, accelerators and
        // buttons with the same id act alike.
        if (app->OnCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_TIMER:
        // Only the start timer comes here: the tick has a procedure of its own.
        if (wParam == MainTimerId && !app->OnStartTimer())
            DeleteApp(&app);
        return 0;
    case WM_LBUTTONDOWN:
        return app->OnLButtonDown(lParam);
    case WM_RBUTTONDOWN:
        return app->OnRButtonDown();
    case WM_SOCKET_NOTIFY:
        return app->OnSocketMessage();
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No exception can pass through the system's code that called us.
    try {
        return Handle(window, message, wParam, lParam);
    } catch (...) {
        // For WM_CREATE, 0 would mean success, so failure needs -1; for WM_NCCREATE, 0 already
        // cancels creation.
        return message == WM_CREATE ? -1 : 0;
    }
}

// Adds the work area's origin, so a taskbar at the left or top is allowed for. A work area of 1920
// by 1040 at 0, 0 gives x 560 and y 220, hence 560, 220, 1360, 820. Only the height decides: 1024
// by 560 gives the whole work area.
RECT InitialMainWindowRect(const RECT& work)
{
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    int width = 800;
    int height = 600;
    if (workHeight < 600) {
        width = workWidth;
        height = workHeight;
    }
    const int x = work.left + (workWidth - width) / 2;
    const int y = work.top + (workHeight - height) / 2;
    return RECT{x, y, x + width, y + height};
}

// Dialogs come first so that Tab, Enter and Escape work inside them, before an accelerator can
// take the key. Null and destroyed windows in the list are skipped.
bool PreTranslateMainMessage(MSG& message, HWND mainWindow, HACCEL accelerators,
                             const std::vector<HWND>& modelessDialogs)
{
    for (HWND dialog : modelessDialogs) {
        if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message))
            return true;
    }
    return accelerators && TranslateAcceleratorW(mainWindow, accelerators, &message);
}

namespace {

// One string names the window class, icon, menu, accelerator table and title, so the resources
// must carry this same name.
std::wstring ProductName()
{
    LwAppConsole names(2001, 2000, 2002);
    return names.GetProductName();
}

} // namespace

bool RegisterMainWindowClass(HINSTANCE instance)
{
    const std::wstring name = ProductName();
    WNDCLASSW windowClass{};
    // A change of width or height repaints the whole client area.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, name.c_str());
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszMenuName = name.c_str();
    windowClass.lpszClassName = name.c_str();
    return RegisterClassW(&windowClass) != 0;
}

// Without WS_VISIBLE the window starts hidden. The const is cast away just to fit the parameter's
// type; Create reads the data as const again.
HWND CreateMainWindow(HINSTANCE instance, const VantrelStartup& startup)
{
    const std::wstring name = ProductName();
    RECT work;
    GetWorkArea(work);
    const RECT place = InitialMainWindowRect(work);
    return CreateWindowExW(0, name.c_str(), name.c_str(), WS_OVERLAPPEDWINDOW, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance,
                           const_cast<VantrelStartup*>(&startup));
}

int RunVantrel(HINSTANCE instance, const VantrelStartup& startup)
{
    if (!RegisterMainWindowClass(instance))
        return 1;
    HACCEL accelerators = LoadAcceleratorsW(instance, ProductName().c_str());
    LW_TRACE("class registered");
    HWND window = CreateMainWindow(instance, startup);
    if (!window)
        return 1;
    LW_TRACE("window created");

    const std::vector<HWND> noDialogs;
    MSG message;
    for (;;) {
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, so the result cannot be tested as
        // plain true or false.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got == -1)
            return 1;
        // Looked up anew for each message, because the one before may have deleted the object or
        // destroyed the window.
        const VantrelApp* app = IsWindow(window) ? VantrelApp::FromWindow(window) : nullptr;
        if (PreTranslateMainMessage(message, window, accelerators, app ? app->GetModelessDialogs() : noDialogs))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The loop was left on WM_QUIT, whose wParam is the value given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}
