/*
 * Lists the games that have a score file, shows the scores of the selected one and deletes its
 * file on request. The dialog's parameter carries a context that lives on RunHallOfFameDialog's
 * stack, and the score area's user data points to the same object. A selection loads scores into
 * the context and invalidates the area, whose replaced window procedure then paints them.
 */
#include "app/HallOfFameDialog.h"

#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"
#include "lib/LwMemoryDC.h"
#include "lib/LwWindowHelpers.h"

#include <new>

using namespace LwLibrary;

namespace {

constexpr UINT kDisplayNameId = 2002;
constexpr UINT kAskClearId = 2200;
constexpr UINT kDateId = 2201;
constexpr UINT kNameId = 2202;
constexpr UINT kNoScoresId = 2203;
constexpr UINT kScoreId = 2204;
constexpr UINT kQuestionEndId = 2205;

std::wstring CommonFolder(const HallOfFameContext& context)
{
    std::wstring folder;
    context.app->GetCommonDataFolder(folder);
    return folder;
}

// Gives an empty name when the list has no selection.
std::wstring SelectedName(const HallOfFameContext& context)
{
    std::wstring name;
    int index = 0;
    if (context.list.GetCurSel(index))
        context.list.GetItemText(index, name);
    return name;
}

// Runs for a click in the list and for the selection made at start. The old scores are cleared
// first, so that they do not stay on view under another game's name.
void LoadSelection(HWND dialog, HallOfFameContext& context)
{
    const std::wstring name = SelectedName(context);
    context.scores.Clear();
    context.scores.Load(CommonFolder(context).c_str(), name.c_str());
    InvalidateRect(dialog, nullptr, FALSE);
    // The area is a window with a paint of its own, so invalidating the dialog is not enough.
    if (HWND area = GetDlgItem(dialog, kHallOfFameArea))
        InvalidateRect(area, nullptr, FALSE);
}

// Takes the place of the control's own procedure, which is not kept: messages other than WM_PAINT
// get the system's default handling, not the control's.
LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* context = reinterpret_cast<HallOfFameContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    if (dc && context && GetClientRect(window, &client)) {
        // Caught inside the paint pair, so that running out of memory still reaches EndPaint;
        // without it the region stays invalid and WM_PAINT keeps coming.
        try {
            std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(dc, client, RGB(0, 0, 0));
            HDC target = buffer->GetDC();
            // The list is drawn in the dialog's font.
            const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
            // The dialog owns this font. The buffer's former font is put back before the buffer is
            // released, so that the font is no longer selected there.
            HGDIOBJ old = font ? SelectObject(target, font) : nullptr;
            const LwApp& app = *context->app;
            context->scores.FillList(target, app.GetResString(kNameId), app.GetResString(kScoreId),
                                     app.GetResString(kDateId));
            if (old)
                SelectObject(target, old);
            LwMemoryDC::Release(std::move(buffer));
        } catch (const std::bad_alloc&) {
            // The same black as the buffer's background, so the area looks empty rather than
            // stale.
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    EndPaint(window, &paint);
    return 0;
}

// Stops exceptions here, since they must not travel through the system code that calls a window
// procedure.
LRESULT CALLBACK AreaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return AreaProc(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

void Initialise(HWND dialog, HallOfFameContext& context)
{
    if (HWND area = GetDlgItem(dialog, kHallOfFameArea)) {
        // The context is stored before the procedure is replaced, so the first paint already finds
        // it.
        SetWindowLongPtrW(area, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&context));
        SetWindowLongPtrW(area, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AreaWindowProc));
    }
    context.list.Attach(GetDlgItem(dialog, kHallOfFameList));

    std::wstring pattern;
    // With "*" in place of a game's name, the usual file name becomes a search pattern for the
    // files of all games.
    HallOfFame::MakeFileName(pattern, CommonFolder(context).c_str(), L"*");
    WIN32_FIND_DATAW found{};
    LwFindHandle search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) {
        // The notice is an ordinary list entry; disabling the list keeps it from being chosen as
        // if it were a game.
        context.list.AddItem(context.app->GetResString(kNoScoresId), 0);
        context.list.Enable(false);
    } else {
        const std::size_t n = context.gameName.size();
        do {
            std::wstring name = found.cFileName;
            // Only the last extension is cut off: "A.B.ext" becomes "A.B".
            const std::size_t dot = name.find_last_of(L'.');
            if (dot != std::wstring::npos)
                name.resize(dot);
            const int index = context.list.AddItem(name.c_str(), 0);
            // Compares only the first n units, ignoring case: for "Whist" both "whist" and "Whist
            // 2" match. Each match is selected and loaded in turn, so the last one found stays. An
            // empty game name matches every file.
            if (name.size() >= n && StrEqualsIgnoreCase(name.substr(0, n).c_str(), context.gameName.c_str())) {
                context.list.SetCurSel(index);
                // Selecting by code sends no LBN_SELCHANGE, so the scores are loaded here
                // directly.
                LoadSelection(dialog, context);
            }
        } while (FindNextFileW(search.Get(), &found));
    }
    CentreInWindowRect(dialog, context.app->GetMainWindow());
}

// Deletes the selected game's file after a question put together as text, name, text. If the user
// declines or the file cannot be deleted, the scores on view stay. The game's entry remains in the
// list after its file has gone.
void ClearScores(HWND dialog, HallOfFameContext& context)
{
    const std::wstring name = SelectedName(context);
    const LwApp& app = *context.app;
    const std::wstring question = std::wstring(app.GetResString(kAskClearId)) + name + app.GetResString(kQuestionEndId);
    if (!app.AskYesNo(app.GetResString(kDisplayNameId), question.c_str()))
        return;
    std::wstring path;
    HallOfFame::MakeFileName(path, CommonFolder(context).c_str(), name.c_str());
    if (!DeleteFileForced(path.c_str()))
        return;
    context.scores.Clear();
    InvalidateRect(dialog, nullptr, FALSE);
    if (HWND area = GetDlgItem(dialog, kHallOfFameArea))
        InvalidateRect(area, nullptr, FALSE);
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM, HallOfFameContext* context)
{
    if (message == WM_INITDIALOG) {
        if (context && context->app)
            Initialise(dialog, *context);
        else
            EndDialog(dialog, 0);
        return TRUE;
    }
    if (message != WM_COMMAND || !context)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        EndDialog(dialog, IDOK);
        return TRUE;
    case kClearScoresButton:
        ClearScores(dialog, *context);
        return TRUE;
    case kHallOfFameList:
        if (HIWORD(wParam) == LBN_SELCHANGE)
            LoadSelection(dialog, *context);
        return TRUE;
    default:
        // Escape does not close the list.
        return FALSE;
    }
}

} // namespace

INT_PTR CALLBACK HallOfFameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HandleDialogMessage(dialog, message, wParam, lParam, Handle);
}

void RunHallOfFameDialog(const LwApp& app, const wchar_t* gameName)
{
    HallOfFameContext context;
    context.app = &app;
    context.gameName = gameName ? gameName : L"";
    app.RunModalDialog(3100, HallOfFameDialogProc, reinterpret_cast<LPARAM>(&context));
    // The list window went with the dialog, so the wrapper gives up its handle before it is
    // destroyed.
    context.list.Detach();
}
