// Online play as the shell sees it (app/OnlinePlay.h): the connection to the
// game server, the online commands, and the handler of the server's frames,
// which turns each message into changes of the application's online state,
// the lobby, the chat and the current game.
//
// The handler never runs inside itself. While it (or an online command)
// waits in a box or dialog, a further notification only reads bytes and
// cuts them into frames, which wait in order; so do a table's game frames
// while the game is inside one of its own boxes. The waiting frames are
// handled once the box is gone (the next notification or tick).
#pragma once

#include "app/OnlinePlay.h"
#include "app/VantrelApp.h"
#include "framework/GameConnection.h"
#include "online/ChatDialog.h"
#include "online/DailyHint.h"
#include "online/LoginDialog.h"
#include "online/OnlineLobby.h"
#include "online/ServerLink.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CardGame;
class ComputerSeats;

class VantrelOnline : public OnlinePlay {
public:
    // Pending frames past this wait in the socket until these are handled.
    static constexpr std::size_t kMaxPendingBytes = 256 * 1024;

    VantrelOnline(VantrelApp& app, ServerLinkMaker makeLink);
    ~VantrelOnline() override;
    VantrelOnline(const VantrelOnline&) = delete;
    VantrelOnline& operator=(const VantrelOnline&) = delete;

    // ---- OnlinePlay
    bool CheckForUpdates(bool manual, bool atStart) override;
    void SetLogin(const std::wstring& login, const std::wstring& password) override;
    bool HasLogin() const override;
    void ShowDailyHint() override;
    void NewConnection() override;
    LRESULT OnSocketMessage() override;
    void OnCommand(WORD id) override;
    void PaintLobby(HDC dc, const RECT& area) override;
    void LayoutLobby(const RECT& area, int toolbarHeight) override;
    void ClickLobby(int x, int y) override;
    void DrawButton(const DRAWITEMSTRUCT& item) override;
    void SetLobbyTextColour(COLORREF colour) override;
    void OnTick() override;
    void AfterFirstPaint() override;

    // ---- The commands.
    bool ConnectToServer();
    void OnJoinOnline();
    void OnEnterLogin();
    void OnChangeLogin();
    void OnQuitOnline();
    void OnAddComputerPlayers();

    // ---- For tests: a frame as if it had just been read.
    void ReceiveFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length);

    OnlineLobby& Lobby() { return lobby_; }
    LoginDialog& Login() { return login_; }
    ChatDialog& Chat() { return chat_; }
    ServerLink* Link() const { return link_.get(); }
    // The game's view of the connection (what the game sends through).
    GameConnection& TableConnection() { return table_; }
    // The login name the server accepted last.
    const std::wstring& OwnName() const { return ownName_; }
    std::size_t PendingFrames() const { return pending_.size(); }
    bool IsChangePending() const { return changePending_; }
    ComputerSeats& Computers() { return *computers_; }

private:
    // The game's frames go out through the user's connection; a failed one
    // is the game's to report, and ends online play quietly.
    class GameLink : public GameConnection {
    public:
        explicit GameLink(VantrelOnline& owner) : owner_(owner) {}
        std::uint8_t* SendBuffer() override;
        std::uint32_t GetFrameMarker() const override;
        bool Send(const std::uint8_t* frame) override;

    private:
        VantrelOnline& owner_;
    };

    // How online play ends, and what the user is told.
    enum class Leave {
        Quit,       // the user quit: the quit frame goes out first
        ServerDown, // 2508
        Lost,       // 2509
        GameTells,  // the game's next tick resets it and says why
    };
    enum class Next { Go, Stop };

    CardGame& Game() const;
    OnlineState State() const;
    void SetState(OnlineState state);
    bool IsActive() const; // online, or a change of login awaits its answer
    void Warn(UINT textId) const;
    void PostNotify() const;

    void ReadFrames();
    void DispatchPending();
    bool MustWait(std::uint16_t type) const;
    Next HandleFrame(std::uint16_t type, const std::uint8_t* payload, std::size_t length);
    void OnGameStart(const std::uint8_t* payload, std::size_t length);
    void OnTableList(const std::uint8_t* payload, std::size_t length);
    void OnSeatLeave(const std::uint8_t* payload, std::size_t length);
    void OnSeatTake(const std::uint8_t* payload, std::size_t length);
    void OnLoginResult(const std::uint8_t* payload, std::size_t length);
    void OnChangeAnswer(std::uint32_t code);
    void OnChat(const std::uint8_t* payload, std::size_t length);
    void BackToLobby();
    void LeaveOnline(Leave how);
    void OnConnectionLost();
    // Our own frame could not be sent: handled as a lost connection.
    void SendFailed();
    void CloseIfIdle();
    void LeaveTable();

    VantrelApp& app_;
    ServerLinkMaker makeLink_;
    std::unique_ptr<ServerLink> link_;
    GameLink table_;
    LoginDialog login_;
    ChatDialog chat_;
    OnlineLobby lobby_;
    std::unique_ptr<ComputerSeats> computers_;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::size_t pendingBytes_ = 0;
    std::wstring ownName_;
    bool dispatching_ = false;  // the handler, or an online command, is under way
    bool lost_ = false;         // the connection closed or failed
    bool gameSendFailed_ = false;
    bool readDeferred_ = false; // bytes left in the socket while frames wait
    bool changePending_ = false;
    VantrelHint::DailyHint hint_{app_.GetApp()};
};

std::unique_ptr<OnlinePlay> MakeVantrelOnline(VantrelApp& app);
