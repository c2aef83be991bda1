// The login the user goes online with, and the two modal dialogs that ask
// for it: Enter Login Information (3210) and Change Login Information
// (3200). OK sends the login frame itself. The password is kept only here
// and in the options (enciphered there); every copy is wiped when replaced.
#pragma once

#include "lib/LwApp.h"

#include <windows.h>

#include <string>

class ServerLink;

class LoginDialog {
public:
    static constexpr UINT kChangeTemplate = 3200;
    static constexpr UINT kEnterTemplate = 3210;
    static constexpr int kLoginEdit = 3205;
    static constexpr int kPasswordEdit = 3207;
    static constexpr int kNewLoginEdit = 3206;
    static constexpr int kNewPasswordEdit = 3208;
    static constexpr int kRetypeEdit = 3209;

    explicit LoginDialog(const LwLibrary::LwAppWindows& app);
    ~LoginDialog();
    LoginDialog(const LoginDialog&) = delete;
    LoginDialog& operator=(const LoginDialog&) = delete;

    void SetLink(ServerLink* link) { link_ = link; }
    // The pair Join online sends.
    void SetLogin(const std::wstring& login, const std::wstring& password);
    void Clear();
    bool HasLogin() const { return !login_.empty() && !password_.empty(); }
    const std::wstring& Login() const { return login_; }
    const std::wstring& Password() const { return password_; }

    // Runs the dialog; true on OK, once the login frame has gone out. In
    // enter mode the pair sent becomes the stored one; in change mode the
    // new pair is held aside until the server accepts it.
    bool Run(bool changeMode);
    const std::wstring& NewLogin() const { return newLogin_; }
    const std::wstring& NewPassword() const { return newPassword_; }
    void ClearChange();
    // The stored pair in a login frame, without the dialog.
    bool SendStoredLogin();
    // The login name of the last login frame sent.
    const std::wstring& SentLogin() const { return sentLogin_; }

    // The dialog's steps (LoginDialogProc).
    void Init(HWND dialog);
    // False: the dialog stays open.
    bool OnOk(HWND dialog);

private:
    bool Refuse(HWND dialog, UINT textId, int focus) const;

    const LwLibrary::LwAppWindows& app_;
    ServerLink* link_ = nullptr;
    std::wstring login_;
    std::wstring password_;
    std::wstring newLogin_;
    std::wstring newPassword_;
    std::wstring sentLogin_;
    bool changeMode_ = false;
};

INT_PTR CALLBACK LoginDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Overwrites the text's units before it is emptied (a password, say).
void WipeText(std::wstring& text);
