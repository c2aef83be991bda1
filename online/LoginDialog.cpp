/*
 * Runs the modal login dialogs and keeps the pair they collect. Run passes the object through the
 * init parameter to LoginDialogProc, which stores it in DWLP_USER, hands WM_INITDIALOG to Init and
 * sends OK to OnOk. OnOk reads the edits, sends the login frame over link_ and only then stores
 * the pair: as login_ and password_ in enter mode, as newLogin_ and newPassword_ in change mode.
 * SetLink has to supply a link before OnOk or SendStoredLogin can succeed.
 */
#include "online/LoginDialog.h"

#include "lib/LwWindowHelpers.h"
#include "online/OnlineFrames.h"
#include "online/Protocol.h"
#include "online/ServerLink.h"

using namespace LwLibrary;

namespace {

constexpr UINT kCaptionId = 2002;
constexpr UINT kNoServerId = 2311;
constexpr UINT kEnterNameId = 2305;
constexpr UINT kEnterNewNameId = 2306;
constexpr UINT kEnterNewPasswordId = 2309;
constexpr UINT kMismatchId = 2310;

// The live text of a dialog's edit.
std::wstring EditText(HWND dialog, int id)
{
    HWND edit = GetDlgItem(dialog, id);
    // The extra unit is for the terminator GetWindowTextW writes: a text of 5 units gets a buffer
    // of 6, and the resize keeps the 5 copied. Without such a control the result is empty.
    std::wstring text(static_cast<std::size_t>(edit ? GetWindowTextLengthW(edit) : 0) + 1, L'\0');
    const int got = edit ? GetWindowTextW(edit, &text[0], static_cast<int>(text.size())) : 0;
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

void SetEditText(HWND dialog, int id, const std::wstring& text)
{
    SetDlgItemTextW(dialog, id, text.c_str());
}

void Replace(std::wstring& target, const std::wstring& value)
{
    // Wiping comes first because a shorter value would leave the old tail in the buffer and a
    // longer one could free the buffer unwiped. value must not be target itself, or it would be
    // emptied before the copy.
    WipeText(target);
    target = value;
}

} // namespace

void WipeText(std::wstring& text)
{
    // The size sets how much is overwritten, so this has to precede clear. Unlike a plain memset,
    // SecureZeroMemory is not optimised away.
    if (!text.empty())
        SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
    text.clear();
}

LoginDialog::LoginDialog(const LwAppWindows& app) : app_(app) {}

LoginDialog::~LoginDialog()
{
    link_ = nullptr;
    Clear();
    ClearChange();
}

void LoginDialog::SetLogin(const std::wstring& login, const std::wstring& password)
{
    Replace(login_, login);
    Replace(password_, password);
}

void LoginDialog::Clear()
{
    WipeText(login_);
    WipeText(password_);
}

void LoginDialog::ClearChange()
{
    WipeText(newLogin_);
    WipeText(newPassword_);
}

bool LoginDialog::Run(bool changeMode)
{
    // Set before the dialog opens, since Init and OnOk read it while RunModalDialog is still
    // running.
    changeMode_ = changeMode;
    return app_.RunModalDialog(changeMode ? kChangeTemplate : kEnterTemplate, LoginDialogProc,
                               reinterpret_cast<LPARAM>(this));
}

bool LoginDialog::SendStoredLogin()
{
    if (!link_ || !SendLoginFrame(*link_, login_.c_str(), password_.c_str()))
        return false;
    // Changed only after a successful send, so a failure leaves the name from the last frame that
    // went out.
    sentLogin_ = login_;
    return true;
}

void LoginDialog::Init(HWND dialog)
{
    // A field holds what the login record holds, no more.
    for (int id : {kLoginEdit, kPasswordEdit, kNewLoginEdit, kNewPasswordEdit, kRetypeEdit})
        SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kNameUnits, 0);
    SetEditText(dialog, kLoginEdit, login_);
    SetEditText(dialog, kPasswordEdit, password_);
    if (changeMode_) {
        // The new password starts empty: an OK that changes only the name
        // must not send the stored password again as a new one unasked.
        SetEditText(dialog, kNewLoginEdit, login_);
    } else {
        // Enter mode has no use for the new-name and new-password controls. Each handle is
        // checked, so a template that lacks some of them works too.
        for (int id : {3201, 3202, 3203, 3204, kNewLoginEdit, kNewPasswordEdit, kRetypeEdit}) {
            if (HWND control = GetDlgItem(dialog, id))
                ShowWindow(control, SW_HIDE);
        }
    }
    CentreInWindowRect(dialog, app_.GetMainWindow());
}

// Returns false so that OnOk can pass the result straight on and keep the dialog open. A focus of
// 0 leaves the focus alone, for failures that no field can mend.
bool LoginDialog::Refuse(HWND dialog, UINT textId, int focus) const
{
    app_.ShowWarning(app_.GetResString(kCaptionId), app_.GetResString(textId), dialog);
    if (focus != 0) {
        HWND control = GetDlgItem(dialog, focus);
        // With TRUE as lParam, wParam is the control's handle. Going through the dialog manager,
        // unlike a bare SetFocus, also keeps the default button's state right.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        SendMessageW(control, EM_SETSEL, 0, -1);
    }
    return false;
}

bool LoginDialog::OnOk(HWND dialog)
{
    if (!link_ || !link_->IsConnected())
        return Refuse(dialog, kNoServerId, 0);
    std::wstring login = EditText(dialog, kLoginEdit);
    if (login.empty())
        return Refuse(dialog, kEnterNameId, kLoginEdit);
    std::wstring password = EditText(dialog, kPasswordEdit);
    std::wstring newLogin;
    std::wstring newPassword;
    if (changeMode_) {
        newLogin = EditText(dialog, kNewLoginEdit);
        if (newLogin.empty()) {
            WipeText(password);
            return Refuse(dialog, kEnterNewNameId, kNewLoginEdit);
        }
        newPassword = EditText(dialog, kNewPasswordEdit);
        std::wstring retyped = EditText(dialog, kRetypeEdit);
        const bool same = retyped == newPassword;
        WipeText(retyped);
        // An empty new password is reported ahead of a mismatch: two empty fields are equal but
        // still refused, and an empty field retyped as "abc" gets the missing-password text.
        if (newPassword.empty() || !same) {
            const UINT text = newPassword.empty() ? kEnterNewPasswordId : kMismatchId;
            WipeText(password);
            WipeText(newPassword);
            return Refuse(dialog, text, kNewPasswordEdit);
        }
    }
    const bool sent = changeMode_ ? SendLoginFrame(*link_, login.c_str(), password.c_str(), newLogin.c_str(),
                                                   newPassword.c_str())
                                  : SendLoginFrame(*link_, login.c_str(), password.c_str());
    // Nothing has been stored yet, so a failed send leaves both pairs and sentLogin_ as they were.
    if (!sent) {
        WipeText(password);
        WipeText(newPassword);
        return Refuse(dialog, kNoServerId, 0);
    }
    if (changeMode_) {
        Replace(newLogin_, newLogin);
        Replace(newPassword_, newPassword);
        sentLogin_ = newLogin;
    } else {
        Replace(login_, login);
        Replace(password_, password);
        sentLogin_ = login;
    }
    // The string's destructor frees its memory without clearing it, so the local copies are wiped
    // by hand.
    WipeText(password);
    WipeText(newPassword);
    return true;
}

INT_PTR CALLBACK LoginDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (auto* login = reinterpret_cast<LoginDialog*>(lParam))
            login->Init(dialog);
        return TRUE;
    }
    auto* login = reinterpret_cast<LoginDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find DWLP_USER still 0, hence the null test.
    if (message != WM_COMMAND || !login)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (login->OnOk(dialog)) {
            // Nothing of a password stays in the closing dialog's edits.
            for (int id : {LoginDialog::kPasswordEdit, LoginDialog::kNewPasswordEdit, LoginDialog::kRetypeEdit})
                SetDlgItemTextW(dialog, id, L"");
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
