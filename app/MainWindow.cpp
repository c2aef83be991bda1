#include "app/MainWindow.h"

#include "lib/LwWindowHelpers.h"

#include <new>

using namespace LwLibrary;

namespace {

LRESULT Create(HWND window, const CREATESTRUCTW* create)
{
    const auto* startup = static_cast<const VantrelStartup*>(create->lpCreateParams);
    if (!startup)
        return -1;
    VantrelApp* app = nullptr;
    try {
        app = new VantrelApp(window, *startup);
        if (app->Start())
            return 0;
    } catch (const std::bad_alloc&) {
    }
    DeleteApp(&app);
    return -1;
}

LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return Create(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    VantrelApp* app = VantrelApp::FromWindow(window);
    if (!app)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        return app->OnSize();
    case WM_PAINT:
        return app->OnPaint();
    case WM_CLOSE:
        if (app->OnClose())
            DeleteApp(&app);
        return 0;
    case WM_ENDSESSION:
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
        if (app->OnCommand(LOWORD(wParam)))
            return 0;
        break;
    case WM_TIMER:
        if (!app->OnStartTimer())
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
        return message == WM_CREATE ? -1 : 0;
    }
}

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

bool PreTranslateMainMessage(MSG& message, HWND mainWindow, HACCEL accelerators,
                             const std::vector<HWND>& modelessDialogs)
{
    for (HWND dialog : modelessDialogs) {
        if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message))
            return true;
    }
    return accelerators && TranslateAcceleratorW(mainWindow, accelerators, &message);
}

int RunVantrel(HINSTANCE instance, const VantrelStartup& startup)
{
    std::wstring className;
    try {
        LwAppConsole names(2001, 2000, 2002);
        className = names.GetProductName();
    } catch (const std::bad_alloc&) {
        return 1;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, className.c_str());
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszMenuName = className.c_str();
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassW(&windowClass))
        return 1;

    RECT work;
    GetWorkArea(work);
    const RECT place = InitialMainWindowRect(work);
    HACCEL accelerators = LoadAcceleratorsW(instance, className.c_str());
    HWND window = CreateWindowExW(0, className.c_str(), className.c_str(), WS_OVERLAPPEDWINDOW, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance,
                                  const_cast<VantrelStartup*>(&startup));
    if (!window)
        return 1;

    const std::vector<HWND> noDialogs;
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got == -1)
            return 1;
        const VantrelApp* app = IsWindow(window) ? VantrelApp::FromWindow(window) : nullptr;
        if (PreTranslateMainMessage(message, window, accelerators, app ? app->GetModelessDialogs() : noDialogs))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
