/*
 * Shows the current game's rules in a modal dialog while the game is paused. RunRulesDialog owns
 * the view and the context on its stack; Initialise creates the view's window inside the dialog
 * and lets the game fill it. The game therefore supplies both the name in the title and the text.
 */
#include "app/RulesDialog.h"

#include "framework/CardGame.h"
#include "lib/LwApp.h"
#include "lib/LwHTML2RTF.h"
#include "lib/LwWindowHelpers.h"

#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

constexpr int kTitleUnits = 4096;

void Initialise(HWND dialog, RulesDialogContext& context)
{
    CentreInWindowRect(dialog, context.app->GetMainWindow());

    // The template's title follows the name: "Whist" + " Rules".
    std::vector<wchar_t> title(kTitleUnits, L'\0');
    GetWindowTextW(dialog, title.data(), kTitleUnits);
    std::wstring full = context.game->GetDisplayName();
    full += title.data();
    // Leaves room for a terminator within 4096 units: a longer title is cut to 4095.
    if (full.size() >= kTitleUnits)
        full.resize(kTitleUnits - 1);
    SetWindowTextW(dialog, full.c_str());

    RECT client{};
    GetClientRect(dialog, &client);
    // A client area of 400 by 300 gives a view of 380 by 245 at 10, 10, with 10 units free at the
    // right and 45 below.
    if (!context.view->Create(dialog, kRulesViewId, client.left + 10, client.top + 10,
                              (client.right - client.left) - 20, (client.bottom - client.top) - 55)) {
        // Without its view the dialog has nothing to show; returning here keeps ShowRules from
        // writing to a view that was not created.
        EndDialog(dialog, 0);
        return;
    }
    context.game->ShowRules(*context.view);
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM, RulesDialogContext* context)
{
    switch (message) {
    case WM_INITDIALOG:
        if (context && context->app && context->view && context->game)
            Initialise(dialog, *context);
        else
            EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        // Only OK (or Enter) closes the rules; Escape does not.
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK RulesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, Handle);
}

void RunRulesDialog(const LwApp& app, CardGame& game)
{
    // Paused before the guard exists, so Resume is called only after Pause has returned.
    game.Pause();
    // Resumed however the dialog ends, after its view has gone.
    struct Resume {
        CardGame& game;
        ~Resume() { game.Resume(); }
    } resume{game};
    // Declared after resume and so destroyed before it, even when an exception leaves the
    // function.
    LwHTML2RTF view(false);
    RulesDialogContext context{&app, &view, &game};
    app.RunModalDialog(3500, RulesDialogProc, reinterpret_cast<LPARAM>(&context));
    view.Destroy();
}
