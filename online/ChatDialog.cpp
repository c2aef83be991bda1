/*
 * Shows a table's chat lines in a list and sends what the user types over the link given by
 * SetLink. Create passes the object to ChatDialogProc, which keeps it in DWLP_USER and lets Init
 * subclass the edit. Enter in the edit is posted to the dialog as WM_CHAT_SEND and meets the
 * button's IDOK in Send. Until SetLink has given a link, Send does nothing.
 */
#include "online/ChatDialog.h"

#include "online/OnlineFrames.h"
#include "online/Protocol.h"
#include "online/ServerLink.h"

using namespace LwLibrary;

ChatDialog::ChatDialog(const LwAppWindows& app) : app_(app) {}

ChatDialog::~ChatDialog()
{
    link_ = nullptr;
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    window_ = nullptr;
}

HWND ChatDialog::Create()
{
    if (!window_)
        window_ = app_.CreateModelessDialog(kTemplate, ChatDialogProc, reinterpret_cast<LPARAM>(this));
    return window_;
}

void ChatDialog::SetLink(ServerLink* link, const std::wstring& loginName)
{
    link_ = link;
    loginName_ = loginName;
}

void ChatDialog::ClearList()
{
    if (HWND list = list_.GetHwnd())
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

void ChatDialog::Show()
{
    if (!window_)
        return;
    ShowWindow(window_, SW_SHOW);
    SetFocus(GetDlgItem(window_, kEdit));
}

void ChatDialog::AddLine(const std::wstring& text)
{
    const std::wstring line = text.substr(0, kMaxLineUnits);
    const int index = list_.AddItem(line.c_str(), 0);
    if (index >= 0 && list_.GetHwnd())
        SendMessageW(list_.GetHwnd(), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

// The line is listed and the edit emptied before the frame goes out, so a message that fails to
// send stays visible in the list and sendFailed_ reports it.
void ChatDialog::Send()
{
    if (!link_ || !window_)
        return;
    wchar_t message[kChatMessageUnits + 1] = {};
    GetDlgItemTextW(window_, kEdit, message, static_cast<int>(kChatMessageUnits + 1));
    if (!message[0])
        return;
    const std::wstring name = loginName_.substr(0, kNameUnits);
    AddLine(name + L": " + message);
    SetDlgItemTextW(window_, kEdit, L"");
    SetFocus(GetDlgItem(window_, kEdit));
    if (!SendChatFrame(*link_, name.c_str(), message) && sendFailed_)
        sendFailed_();
}

void ChatDialog::Init(HWND dialog)
{
    window_ = dialog;
    if (HWND edit = GetDlgItem(dialog, kEdit)) {
        SendMessageW(edit, EM_LIMITTEXT, kChatMessageUnits, 0);
        // The edit's own user data holds its former procedure, where ChatEditProc looks it up.
        // Init must run once for an edit: a second run would store ChatEditProc as its own
        // predecessor and recurse without end.
        const LONG_PTR previous = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChatEditProc));
        SetWindowLongPtrW(edit, GWLP_USERDATA, previous);
    }
    list_.Attach(GetDlgItem(dialog, kList));
}

INT_PTR CALLBACK ChatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (auto* chat = reinterpret_cast<ChatDialog*>(lParam))
            chat->Init(dialog);
        return TRUE;
    }
    // Messages sent before WM_INITDIALOG find no object yet and get the default handling.
    auto* chat = reinterpret_cast<ChatDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!chat)
        return FALSE;
    if (message == WM_CHAT_SEND) {
        chat->Send();
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        chat->Send();
        return TRUE;
    case IDCANCEL:
        // Hidden, not destroyed, so the list is still there at the next Show.
        ShowWindow(dialog, SW_HIDE);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CALLBACK ChatEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        PostMessageW(GetParent(edit), WM_CHAT_SEND, 0, 0);
        return 0;
    }
    // The character of that key would break the line.
    if (message == WM_CHAR && (wParam == L'\r' || wParam == L'\n'))
        return 0;
    // This is the window's last message, so the former procedure is put back before it gets it.
    if (message == WM_NCDESTROY && previous) {
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        return CallWindowProcW(previous, edit, message, wParam, lParam);
    }
    return previous ? CallWindowProcW(previous, edit, message, wParam, lParam)
                    : DefWindowProcW(edit, message, wParam, lParam);
}
