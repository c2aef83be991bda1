// The chat window of a table: a modeless dialog (3300), made hidden at
// start-up and kept until the program ends, that lists the table's lines
// and sends the user's. Enter in its edit sends as the Send Message button
// does.
#pragma once

#include "lib/LwApp.h"
#include "lib/LwListBox.h"

#include <windows.h>

#include <functional>
#include <string>

class ServerLink;

// Posted by the edit to its dialog for the Enter key.
constexpr UINT WM_CHAT_SEND = WM_APP;

class ChatDialog {
public:
    static constexpr UINT kTemplate = 3300;
    static constexpr int kList = 3301;
    static constexpr int kEdit = 3302;
    // A received line keeps at most a name, ": " and a message.
    static constexpr std::size_t kMaxLineUnits = 64 + 2 + 1023;

    explicit ChatDialog(const LwLibrary::LwAppWindows& app);
    ~ChatDialog();
    ChatDialog(const ChatDialog&) = delete;
    ChatDialog& operator=(const ChatDialog&) = delete;

    // Makes the hidden dialog; null when it cannot be made.
    HWND Create();
    HWND Window() const { return window_; }

    // Taken when the user sits down at a table.
    void SetLink(ServerLink* link, const std::wstring& loginName);
    // Called when a line could not be sent.
    void SetSendFailed(std::function<void()> callback) { sendFailed_ = std::move(callback); }
    void ClearList();
    void Show();
    void AddLine(const std::wstring& text);
    void Send();

    // The dialog's steps (ChatDialogProc).
    void Init(HWND dialog);

private:
    const LwLibrary::LwAppWindows& app_;
    ServerLink* link_ = nullptr;
    LwLibrary::LwListBox list_;
    std::wstring loginName_;
    std::function<void()> sendFailed_;
    HWND window_ = nullptr;
};

INT_PTR CALLBACK ChatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChatEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
