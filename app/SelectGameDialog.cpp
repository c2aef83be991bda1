/*
 * Lets the user pick one of the registered games from a modal list and hands back the id of the
 * choice. The context made in RunSelectGameDialog travels as the dialog's start parameter to
 * Handle, which fills the list on WM_INITDIALOG and later writes the choice into that same
 * context. The list object belongs to the caller's stack frame, so it is attached once the
 * dialog's control exists and detached after the dialog has ended.
 */
#include "app/SelectGameDialog.h"

#include "lib/LwApp.h"
#include "lib/LwListBox.h"
#include "lib/LwWindowHelpers.h"

using namespace LwLibrary;

namespace {

constexpr UINT kNoGamesId = 2101;

void Initialise(HWND dialog, SelectGameContext& context)
{
    CentreInWindowRect(dialog, context.app->GetMainWindow());
    LwListBox& list = *context.list;
    list.Attach(GetDlgItem(dialog, kGameListId));
    if (context.registry->empty()) {
        list.AddItem(context.app->GetResString(kNoGamesId), 0);
    } else {
        for (const GameEntry& entry : *context.registry)
            list.AddItem(entry.name(), static_cast<DWORD>(entry.id()));
    }
    // The list sorts itself; the current game is found by its index.
    HWND control = list.GetHwnd();
    // Without a control the count is 0, and LB_ERR is negative, so in both cases the loop is
    // skipped and no row is preselected.
    const LRESULT count = control ? SendMessageW(control, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        // Item data holds the entry's id, which stays valid wherever sorting has put the row.
        if (static_cast<int>(SendMessageW(control, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == context.selected) {
            list.SetCurSel(static_cast<int>(i));
            break;
        }
    }
}

void Choose(HWND dialog, SelectGameContext& context)
{
    context.selected = static_cast<int>(context.list->GetSelectedData());
    EndDialog(dialog, IDOK);
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM, SelectGameContext* context)
{
    if (message == WM_INITDIALOG) {
        if (context && context->app && context->list && context->registry)
            Initialise(dialog, *context);
        else
            EndDialog(dialog, 0);
        return TRUE;
    }
    if (message != WM_COMMAND || !context)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        Choose(dialog, *context);
        return TRUE;
    case IDCANCEL:
        // A result of 0 instead of IDOK is what makes RunSelectGameDialog return kNoGameIndex.
        EndDialog(dialog, 0);
        return TRUE;
    case kGameListId:
        // A double-click has selected the item under it.
        if (HIWORD(wParam) == LBN_DBLCLK)
            Choose(dialog, *context);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK SelectGameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, Handle);
}

int RunSelectGameDialog(const LwApp& app, const GameRegistry& registry, int currentId)
{
    LwListBox list;
    SelectGameContext context{&app, &list, &registry, currentId};
    const bool chosen = app.RunModalDialog(3700, SelectGameDialogProc, reinterpret_cast<LPARAM>(&context));
    list.Detach();
    return chosen ? context.selected : kNoGameIndex;
}
