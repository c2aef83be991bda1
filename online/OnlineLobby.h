// The lobby: the server's 32 tables with the players seated at them, drawn
// into the table area while the user picks a seat, two arrow buttons that
// page through the tables, and the seat model behind it that the seat
// messages keep up to date and that names the players of the user's table.
#pragma once

#include "lib/LwApp.h"
#include "lib/LwLabel.h"
#include "lib/LwPngImage.h"
#include "online/Protocol.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CardGame;

enum SeatState : std::uint8_t {
    SeatEmpty = 0,
    SeatPerson = 1,
    SeatComputer = 2,
};

// Seats 0 bottom right, 1 bottom left, 2 top left, 3 top right.
struct LobbyTable {
    std::array<SeatState, kLobbySeats> seats{};
    std::array<std::wstring, kLobbySeats> names;
    std::array<RECT, kLobbySeats> nameRects{};
    RECT rect{}; // empty: not on this page
    bool busy = false;
};

// What a click in the lobby asks of the server: type 0 nothing, 7 the seat
// (table, seat), 5 leaving the own seat.
struct LobbyRequest {
    std::uint16_t type = 0;
    unsigned table = 0;
    unsigned seat = 0;
};

constexpr unsigned kNoGameSeat = ~0u;
// The game seat of a lobby seat: at a two-seat game lobby seats 0 and 2 are
// game seats 0 and 1, at other games lobby and game seats are the same;
// kNoGameSeat for a lobby seat the game does not use.
unsigned GameSeatOfLobbySeat(unsigned lobbySeat, unsigned playerCount);

class OnlineLobby {
public:
    static constexpr int kPageDownId = 3900;
    static constexpr int kPageUpId = 3901;
    static constexpr UINT kTablePicture = 5303;
    static constexpr UINT kPageDownPictures = 5300; // normal, under the pointer, pressed
    static constexpr UINT kPageUpPictures = 5304;

    // The pictures come from the program's resources; the page buttons are
    // made as hidden children of the main window (none without one).
    explicit OnlineLobby(const LwLibrary::LwAppWindows& app);
    ~OnlineLobby();
    OnlineLobby(const OnlineLobby&) = delete;
    OnlineLobby& operator=(const OnlineLobby&) = delete;

    // ---- The seat model.
    // Every table emptied, then the occupied seats of the list; a list cut
    // short is used as far as it goes. The own seat is kept, and the first
    // page is shown next.
    void ParseTableList(const std::uint8_t* payload, std::size_t length, unsigned playerCount);
    // True when the record names the own name (a computer seat never does):
    // the own table and seat are then the record's.
    bool TakeSeat(const SeatRecord& record);
    void ClearSeat(const SeatRecord& record);
    // The names of the own table's occupied seats to the game's seats.
    void SeatPlayers(CardGame* game);
    // Leaves the lobby: no own seat, no page buttons.
    void Reset();

    void SetOwnName(const std::wstring& name) { ownName_ = name; }
    const std::wstring& OwnName() const { return ownName_; }
    unsigned OwnTable() const { return ownTable_; }
    unsigned OwnSeat() const { return ownSeat_; }
    unsigned PlayerCount() const { return playerCount_; }
    void SetPlayerCount(unsigned count) { playerCount_ = count; }
    // Tables 1 to 32; index 0 is never shown.
    const LobbyTable& Table(unsigned table) const { return tables_[table < tables_.size() ? table : 0]; }

    // ---- The view, in lobby coordinates (the table area's top is 0).
    // The area below the toolbar and above the status bar; the buttons are
    // placed in the main window's coordinates.
    void Layout(const RECT& area, int toolbarHeight);
    // The lobby comes on screen: its page buttons, then the layout.
    void Open();
    LobbyRequest OnClick(int x, int y) const;
    // `work` is a spare memory DC for the transparent table picture.
    void Paint(HDC dc, HDC work) const;
    void DrawButton(const DRAWITEMSTRUCT& item) const;
    void PageDown();
    void PageUp();
    void ShowPageDown(bool show);
    void ShowPageUp(bool show);
    void SetTextColour(COLORREF colour) { textColour_ = colour; }

    unsigned FirstTableShown() const { return firstTable_; }
    unsigned TablesPerRow() const { return tablesPerRow_; }
    HWND PageDownButton() const { return pageDown_.GetHwnd(); }
    HWND PageUpButton() const { return pageUp_.GetHwnd(); }
    int TableWidth() const;
    int TableHeight() const;
    int ArrowWidth() const;
    int ArrowHeight() const;

private:
    void LoadPictures() const;
    void LoadPicture(std::unique_ptr<LwLibrary::LwPngImage>& image, UINT id, bool mask) const;
    void Repaint() const;

    const LwLibrary::LwAppWindows& app_;
    std::array<LobbyTable, kTableCount + 1> tables_;
    // Read at the first drawing (LoadPictures).
    mutable bool picturesLoaded_ = false;
    mutable std::unique_ptr<LwLibrary::LwPngImage> table_;
    mutable std::array<std::unique_ptr<LwLibrary::LwPngImage>, 3> downPictures_;
    mutable std::array<std::unique_ptr<LwLibrary::LwPngImage>, 3> upPictures_;
    LwLibrary::LwLabel pageDown_;
    LwLibrary::LwLabel pageUp_;
    std::wstring ownName_;
    COLORREF textColour_ = RGB(255, 255, 255);
    RECT area_{};
    int toolbarHeight_ = 0;
    unsigned ownTable_ = 0;
    unsigned ownSeat_ = 0;
    unsigned playerCount_ = 4;
    unsigned firstTable_ = 1;
    unsigned tablesPerRow_ = 0;
};
