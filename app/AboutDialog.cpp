/*
 * Fills a modal dialog with values from the program's version block and opens the home page on
 * request. RunAboutDialog keeps the context on its stack and passes its address as the dialog's
 * parameter; Handle receives it again as a typed pointer and checks it before use. The context has
 * to last until RunModalDialog returns.
 */
#include "app/AboutDialog.h"

#include "lib/LwApp.h"
#include "lib/LwWindowHelpers.h"

#include <string>

using namespace LwLibrary;

namespace {

constexpr UINT kHomePageId = 2700;
constexpr int kHomePageButton = 3007;
constexpr int kFirstText = 3001;
constexpr int kCopyrightText = 3004;

void Initialise(HWND dialog, AboutDialogContext& context)
{
    CentreInWindowRect(dialog, context.app->GetMainWindow());

    int pixelsPerInch = 96;
    if (HDC dc = GetDC(dialog)) {
        pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(dialog, dc);
    }
    // A ninth of the pixels per inch is 8 points (72 / 9), rounded down: 96 gives -10, 120 gives
    // -13.
    context.font.Create(L"Arial", -(pixelsPerInch / 9), FW_BOLD);
    if (HFONT font = context.font.GetFont())
        SendDlgItemMessageW(dialog, kCopyrightText, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // Each text of the template names a value of the version block.
    for (int id = kFirstText; id <= kCopyrightText; ++id) {
        // The control's own text is the key, so this works once per dialog; a key that is not
        // found leaves its text standing.
        std::wstring key;
        GetWindowTextString(key, dialog, id);
        std::wstring value;
        if (context.app->GetVersionString(key.c_str(), value))
            SetDlgItemTextW(dialog, id, value.c_str());
    }
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM, AboutDialogContext* context)
{
    if (message == WM_INITDIALOG) {
        if (context && context->app)
            Initialise(dialog, *context);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case kHomePageButton:
        if (context && context->app)
            OpenWithShell(context->app->GetResString(kHomePageId));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, Handle);
}

void RunAboutDialog(const LwApp& app)
{
    AboutDialogContext context;
    context.app = &app;
    app.RunModalDialog(3000, AboutDialogProc, reinterpret_cast<LPARAM>(&context));
    // The control uses the font without owning it, so it is cleared only after the dialog has
    // closed.
    context.font.Clear();
}
