/*
 * Creates two modeless dialogs that share one message handler and one painter, which differ only
 * in the area's id and in the game method called. The record's address reaches the dialog as its
 * creation parameter and is then stored twice: in the dialog for hiding, and in the area for
 * painting. The record must therefore outlive the window. The game is read from it at each paint,
 * so a change of game needs only a repaint.
 */
#include "app/InfoWindow.h"

#include "app/VantrelApp.h"
#include "framework/CardGame.h"
#include "lib/LwApp.h"
#include "lib/LwMemoryDC.h"

#include <new>

using namespace LwLibrary;

namespace {

LRESULT PaintArea(HWND window, bool tricks)
{
    auto* record = reinterpret_cast<InfoWindowRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    if (dc && record && GetClientRect(window, &client)) {
        try {
            std::unique_ptr<LwMemoryDC> buffer = LwMemoryDC::Create(dc, client, record->background);
            HDC target = buffer->GetDC();
            HGDIOBJ old = record->font.GetFont() ? SelectObject(target, record->font.GetFont()) : nullptr;
            // The game draws in the buffer's coordinates, which start at 0, 0. Without a game just
            // the background is painted.
            const RECT area{0, 0, buffer->GetWidth(), buffer->GetHeight()};
            if (record->game) {
                if (tricks)
                    record->game->DrawTricks(target, area);
                else
                    record->game->DrawScores(target, area);
            }
            // The record keeps the font, so it is taken out of the buffer before the buffer goes.
            if (old)
                SelectObject(target, old);
            LwMemoryDC::Release(std::move(buffer));
        } catch (const std::bad_alloc&) {
            // No buffer: the window stays as it was.
        }
    }
    EndPaint(window, &paint);
    return 0;
}

// A window procedure has no room for another parameter, so the choice is a template argument:
// AreaProc<true> draws the tricks, AreaProc<false> the scores.
template <bool Tricks>
LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return PaintArea(window, Tricks);
    } catch (...) {
        return 0;
    }
}

INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int areaId, WNDPROC areaProc)
{
    if (message == WM_INITDIALOG) {
        // Later messages do not carry the record, so the WM_COMMAND branch fetches it from here.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* record = reinterpret_cast<InfoWindowRecord*>(lParam);
        if (HWND area = GetDlgItem(dialog, areaId); area && record) {
            if (HFONT font = record->font.GetFont())
                SendMessageW(area, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // Stored before the procedure is replaced, because PaintArea looks for the record
            // here.
            SetWindowLongPtrW(area, GWLP_USERDATA, lParam);
            SetWindowLongPtrW(area, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(areaProc));
        }
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // Hide (or Escape) only hides: the window lives as long as the program.
        ShowWindow(dialog, SW_HIDE);
        // Keeps the record's flag in step with the window's real state.
        if (auto* record = reinterpret_cast<InfoWindowRecord*>(GetWindowLongPtrW(dialog, DWLP_USER)))
            record->shown = false;
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK ScoresDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Handle(dialog, message, wParam, lParam, kScoresArea, &AreaProc<false>);
}

INT_PTR CALLBACK TricksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Handle(dialog, message, wParam, lParam, kTricksArea, &AreaProc<true>);
}

// Any template other than kTricksTemplate gets the scores procedure. On failure the record's
// window is null too, just like the result.
HWND CreateInfoWindow(const LwApp& app, InfoWindowRecord& record, UINT templateId)
{
    const DLGPROC procedure = templateId == kTricksTemplate ? &TricksDialogProc : &ScoresDialogProc;
    record.window = app.CreateModelessDialog(templateId, procedure, reinterpret_cast<LPARAM>(&record));
    record.shown = false;
    return record.window;
}
