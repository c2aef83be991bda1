// What the shell asks of online play, the update check and the daily hint.
// That code lives in a layer above the shell, so the program hands in a
// maker for it; without one Vantrel plays offline only: the online commands
// stay grayed, the update check has nothing to do and no hint is shown.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class VantrelApp;

class OnlinePlay {
public:
    virtual ~OnlinePlay() = default;

    // True only when a newer setup program was started and Vantrel must end.
    virtual bool CheckForUpdates(bool manual, bool atStart) = 0;
    // The login stored in the options, taken over at start-up.
    virtual void SetLogin(const std::wstring& login, const std::wstring& password) = 0;
    // Both a login name and a password are known (Change Login is offered).
    virtual bool HasLogin() const = 0;
    // At most once a day, during start-up.
    virtual void ShowDailyHint() = 0;
    // Every game selection starts with a fresh, unconnected client.
    virtual void NewConnection() = 0;
    // The socket notification of the main window.
    virtual LRESULT OnSocketMessage() = 0;
    // Commands 1200 to 1205 and the lobby's page buttons 3900 and 3901.
    virtual void OnCommand(WORD id) = 0;
    // The lobby drawn into the table area (coordinates relative to it).
    virtual void PaintLobby(HDC dc, const RECT& area) = 0;
    virtual void LayoutLobby(const RECT& area, int toolbarHeight) = 0;
    virtual void ClickLobby(int x, int y) = 0;
    virtual void DrawButton(const DRAWITEMSTRUCT& item) = 0;
    virtual void SetLobbyTextColour(COLORREF colour) = 0;
    // After every tick of the game: what waited for the game may go on.
    virtual void OnTick() {}
    // Once, right after the table's first paint: what start-up makes that
    // the first paint does not show (the hidden chat dialog).
    virtual void AfterFirstPaint() {}
};

using OnlinePlayMaker = std::function<std::unique_ptr<OnlinePlay>(VantrelApp& app)>;
