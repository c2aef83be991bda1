/*
 * Keeps the settings in memory and moves them to and from an XML file. The constructor fills in
 * defaults and then reads the file over them, so an element the file lacks keeps its default. The
 * Store methods and SetLogin compare before they change anything; SetLogin also writes the file,
 * while the Store methods only report a change and leave the writing to the caller. Write and Read
 * are static and work on a plain OptionValues, joined by nothing but the element names. The
 * password alone takes a detour, through the system's per-user protection on the way out and
 * through one of two readers on the way in.
 */
#include "app/VantrelOptions.h"

#include "framework/Player.h"
#include "lib/LwApp.h"
#include "lib/LwHelpers.h"
#include "lib/LwRijndael.h"
#include "lib/LwSystemLibrary.h"
#include "lib/LwWindowHelpers.h"
#include "lib/LwXml.h"

#include <VantrelKeys.h>

#include <wincrypt.h>

#include <cstring>

using namespace LwLibrary;

namespace {

constexpr UINT kDefaultNameId = 2500;
constexpr std::uint32_t kHighestGame = 24;
constexpr std::size_t kToolbarButtons = 19;
const wchar_t kFileName[] = L"VantrelOptions.xml";

// Every protected blob starts with its version, 1, as a 32-bit word (the
// provider's id that follows differs between systems).
bool LooksProtected(const std::vector<std::uint8_t>& bytes)
{
    // The word 1 in little-endian order. It takes 4 bytes and the provider's id, a GUID, another
    // 16, so a blob has to be longer than 20 bytes to hold anything beyond its head.
    static constexpr std::uint8_t kVersion[4] = {0x01, 0x00, 0x00, 0x00};
    return bytes.size() > 20 && std::memcmp(bytes.data(), kVersion, sizeof(kVersion)) == 0;
}

// Owns a buffer handed out by the protection calls and gives it back with LocalFree when the scope
// ends, whichever way the function is left.
struct LocalBlock {
    BYTE* data = nullptr;
    ~LocalBlock()
    {
        if (data)
            LocalFree(data);
    }
};

bool Is(const wchar_t* name, const wchar_t* wanted)
{
    return StrEqualsIgnoreCase(name, wanted);
}

// Takes low before high, whereas ReadIntClamped wants high first; the swap happens here and
// nowhere else.
std::int32_t Clamp(const wchar_t* raw, std::int32_t low, std::int32_t high)
{
    return LwXml::ReadIntClamped(raw, high, low);
}

// Tries the protected form first and the older cipher only when the bytes cannot be a protected
// blob. The password is cleared beforehand, so each early return leaves it empty.
void ReadPasswordElement(wchar_t* raw, OptionValues& values, bool& oldForm)
{
    std::vector<std::uint8_t> bytes;
    LwXml::ReadByteList(raw, 255, bytes);
    values.password.clear();
    if (bytes.empty())
        return;
    if (UnprotectPassword(bytes, values.password))
        return;
    // Without this test a foreign blob whose length happens to be a multiple of 16 would go
    // through the old cipher, and the rubbish that came out would count as a password in the old
    // form, which Load saves straight away.
    if (LooksProtected(bytes))
        return; // protected for another user or machine: it cannot be read here
    // The old cipher works on 16-byte blocks: 48 bytes are three blocks and go on, 40 bytes are
    // turned away.
    if (bytes.size() % 16 != 0)
        return; // no whole blocks: neither form
    values.password = DecipherPassword(bytes, VantrelKeys::Password());
    // Only a password that really came out asks for the file to be rewritten.
    oldForm = !values.password.empty();
}

} // namespace

std::vector<std::uint8_t> ProtectPassword(const std::wstring& password)
{
    std::vector<std::uint8_t> plain;
    // Reserving the full size keeps the vector from growing, which would leave copies of the
    // password in freed memory that the wipe below never reaches.
    plain.reserve(password.size() * 2);
    for (wchar_t unit : password) {
        // Low byte first: the letter A, 0x0041, becomes 0x41, 0x00. UnprotectPassword puts the
        // pairs together in the same order.
        plain.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        plain.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB out{};
    const BOOL ok = ProtectDataForUser(&in, &out);
    // Wiped before the result is looked at, so a refusal leaves no plain bytes behind either.
    SecureZeroMemory(plain.data(), plain.size());
    if (!ok)
        return {};
    LocalBlock holder{out.pbData};
    return std::vector<std::uint8_t>(out.pbData, out.pbData + out.cbData);
}

bool UnprotectPassword(const std::vector<std::uint8_t>& bytes, std::wstring& password)
{
    if (bytes.empty())
        return false;
    // DATA_BLOB holds a pointer to non-const bytes, hence the copy of the caller's vector.
    std::vector<std::uint8_t> copy(bytes);
    DATA_BLOB in{static_cast<DWORD>(copy.size()), copy.data()};
    DATA_BLOB out{};
    if (!UnprotectDataForUser(&in, &out))
        return false;
    LocalBlock holder{out.pbData};
    password.clear();
    // Two bytes make one character, so 0x41, 0x00 gives 0x0041. An odd last byte is ignored and a
    // zero character ends the text.
    for (DWORD i = 0; i + 1 < out.cbData; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(out.pbData[i] | (out.pbData[i + 1] << 8));
        if (unit == 0)
            break;
        password.push_back(unit);
    }
    // Has to come before the holder frees the block at the end of the scope.
    SecureZeroMemory(out.pbData, out.cbData);
    return true;
}

VantrelOptions::VantrelOptions(const LwApp& app) : VantrelOptions(app, std::wstring())
{
}

// The default name is set before Load so that a file without a NAME element keeps it. The
// application object is held by reference and must outlive the options.
VantrelOptions::VantrelOptions(const LwApp& app, std::wstring path) : app_(app), path_(std::move(path))
{
    values_.name = app_.GetResString(kDefaultNameId);
    if (path_.empty()) {
        std::wstring folder;
        path_ = app_.GetUserDataFolder(folder);
        // Appended as it is, so the folder text has to end with its separator.
        path_ += kFileName;
    }
    Load();
}

VantrelOptions::~VantrelOptions() = default;

// A file that is absent or cannot be loaded is no error: the defaults stay in force and nothing is
// written.
void VantrelOptions::Load()
{
    LwXml xml;
    if (!xml.LoadFile(path_.c_str()))
        return;
    const bool oldPassword = Read(xml, values_, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The old form is as good as clear text: replace it at once.
    if (oldPassword)
        Save();
}

bool VantrelOptions::Save() const
{
    LwXml xml;
    Write(values_, xml);
    return xml.SaveFile(path_.c_str());
}

void VantrelOptions::SetLogin(const std::wstring& login, const std::wstring& password)
{
    bool changed = false;
    // Going from "abc" to "ABC" alone is no change: the stored spelling stays and the file is not
    // touched.
    if (!StrEqualsIgnoreCase(login.c_str(), values_.login.c_str())) {
        values_.login = login;
        changed = true;
    }
    if (password != values_.password) {
        values_.password = password;
        changed = true;
    }
    if (changed)
        Save();
}

bool VantrelOptions::StoreToolbarLayout(const LwToolbar& toolbar)
{
    // Before the toolbar has a window there is no layout to ask for, and the stored one must
    // survive.
    if (!toolbar.GetHwnd())
        return false;
    ToolbarLayout layout;
    toolbar.GetLayout(layout);
    if (layout == values_.toolbar)
        return false;
    values_.toolbar = layout;
    return true;
}

bool VantrelOptions::StoreMainWindowRect(HWND window)
{
    RECT work;
    GetWorkArea(work);
    RECT own;
    // Without a window manager a minimised window may still lie on the work
    // area (as an icon), so ask for the state as well.
    if (!GetWindowRect(window, &own) || IsIconic(window))
        return false;
    // Touching counts as being on the work area: if that ends at 1920, a window starting at 1920
    // is still stored and one starting at 1921 is not.
    if (own.right < work.left || own.bottom < work.top || own.left > work.right || own.top > work.bottom)
        return false;
    const std::int32_t width = own.right - own.left;
    const std::int32_t height = own.bottom - own.top;
    if (values_.x == own.left && values_.y == own.top && values_.width == width && values_.height == height)
        return false;
    values_.x = own.left;
    values_.y = own.top;
    values_.width = width;
    values_.height = height;
    return true;
}

// Each element name must match one that Read looks for; Read goes by name, so the order is free.
void VantrelOptions::Write(const OptionValues& v, LwXml& xml)
{
    xml.BeginElement(L"OPTIONS");
    xml.WriteByteList(L"TOOLBAR", v.toolbar);
    xml.WriteText(L"LOGIN", v.login.c_str());
    xml.WriteText(L"NAME", v.name.c_str());
    if (!v.password.empty()) {
        // Without protection the password is not written at all: never in a
        // form anyone could read back.
        const std::vector<std::uint8_t> protectedBytes = ProtectPassword(v.password);
        if (!protectedBytes.empty())
            xml.WriteByteList(L"PASSWORD", protectedBytes);
    }
    xml.WriteUInt(L"CARDBACK", v.cardBack);
    xml.WriteUInt(L"GAME", v.game);
    xml.WriteUInt(L"BACKCOLOR", v.backColor);
    xml.WriteUInt(L"FORECOLOR", v.foreColor);
    xml.WriteInt(L"X", v.x);
    xml.WriteInt(L"Y", v.y);
    xml.WriteInt(L"WIDTH", v.width);
    xml.WriteInt(L"HEIGHT", v.height);
    xml.WriteBool(L"COMPUTERSCORES", v.computerScores);
    xml.WriteBool(L"DOUBLECLICK", v.doubleClick);
    xml.WriteBool(L"FAST", v.fast);
    xml.WriteBool(L"SORTRANK", v.sortRank);
    xml.WriteBool(L"SORTREVERSE", v.sortReverse);
    xml.WriteBool(L"SOUND", v.sound);
    xml.WriteBool(L"STATUS", v.status);
    xml.WriteBool(L"TRACK", v.track);
    xml.WriteText(L"SERVER", v.server.c_str());
    xml.WriteInt(L"SCOREL", v.scores.left);
    xml.WriteInt(L"SCORET", v.scores.top);
    xml.WriteInt(L"SCORER", v.scores.right);
    xml.WriteInt(L"SCOREB", v.scores.bottom);
    xml.WriteInt(L"TRICKL", v.tricks.left);
    xml.WriteInt(L"TRICKT", v.tricks.top);
    xml.WriteInt(L"TRICKR", v.tricks.right);
    xml.WriteInt(L"TRICKB", v.tricks.bottom);
    xml.EndElement();
}

// Changes only the fields whose elements turn up; unknown names are passed over. The caller
// therefore hands in values that already hold the defaults.
bool VantrelOptions::Read(LwXml& xml, OptionValues& v, int sw, int sh)
{
    bool oldPassword = false;
    bool inside = false;
    while (wchar_t* name = xml.NextElement()) {
        if (Is(name, L"OPTIONS")) {
            // The start tag opens the section and the end tag closes it, so elements outside
            // OPTIONS are ignored.
            inside = !xml.IsEndTag();
            continue;
        }
        if (!inside)
            continue;
        wchar_t* raw = xml.ReadText(name);
        if (!raw)
            continue;
        if (Is(name, L"TOOLBAR")) {
            LwToolbar::ReadLayout(raw, kToolbarButtons, v.toolbar);
            // A layout that does not fit the toolbar's button count is dropped whole in favour of
            // the default one.
            if (!LwToolbar::FitsLength(v.toolbar, kToolbarButtons))
                v.toolbar = OptionValues().toolbar;
        } else if (Is(name, L"LOGIN")) {
            LwXml::Unescape(v.login, raw);
        } else if (Is(name, L"NAME")) {
            // Cut to the same length that the dialog's name edit allows.
            LwXml::Unescape(v.name, raw, kMaxPlayerName);
        } else if (Is(name, L"SERVER")) {
            LwXml::Unescape(v.server, raw);
        } else if (Is(name, L"PASSWORD")) {
            bool old = false;
            ReadPasswordElement(raw, v, old);
            oldPassword = old;
        } else if (Is(name, L"CARDBACK")) {
            v.cardBack = static_cast<std::uint32_t>(ParseIntText(raw));
        } else if (Is(name, L"GAME")) {
            // Held within 0 to 24: a stored 99 becomes 24.
            v.game = LwXml::ReadUIntClamped(raw, kHighestGame, 0);
        } else if (Is(name, L"BACKCOLOR")) {
            v.backColor = static_cast<COLORREF>(ParseIntText(raw));
        } else if (Is(name, L"FORECOLOR")) {
            v.foreColor = static_cast<COLORREF>(ParseIntText(raw));
        } else if (Is(name, L"X")) {
            // Negative positions are allowed for windows that stand partly off the left edge: on a
            // screen 1920 wide, X may run from -1920 to 1920.
            v.x = Clamp(raw, -sw, sw);
        } else if (Is(name, L"Y")) {
            v.y = Clamp(raw, -sh, sh);
        } else if (Is(name, L"WIDTH")) {
            v.width = Clamp(raw, 0, sw);
        } else if (Is(name, L"HEIGHT")) {
            v.height = Clamp(raw, 0, sh);
        } else if (Is(name, L"SCOREL")) {
            v.scores.left = Clamp(raw, -sw, sw);
        } else if (Is(name, L"SCORET")) {
            v.scores.top = Clamp(raw, -sh, sh);
        } else if (Is(name, L"SCORER")) {
            // A left edge may lie as far out as the screen is wide and the window may be that wide
            // again, hence twice the width for the right edge.
            v.scores.right = Clamp(raw, 0, 2 * sw);
        } else if (Is(name, L"SCOREB")) {
            v.scores.bottom = Clamp(raw, 0, 2 * sh);
        } else if (Is(name, L"TRICKL")) {
            v.tricks.left = Clamp(raw, -sw, sw);
        } else if (Is(name, L"TRICKT")) {
            v.tricks.top = Clamp(raw, -sh, sh);
        } else if (Is(name, L"TRICKR")) {
            v.tricks.right = Clamp(raw, 0, 2 * sw);
        } else if (Is(name, L"TRICKB")) {
            v.tricks.bottom = Clamp(raw, 0, 2 * sh);
        } else if (Is(name, L"COMPUTERSCORES")) {
            v.computerScores = LwXml::ReadBool(raw);
        } else if (Is(name, L"DOUBLECLICK")) {
            v.doubleClick = LwXml::ReadBool(raw);
        } else if (Is(name, L"FAST")) {
            v.fast = LwXml::ReadBool(raw);
        } else if (Is(name, L"SORTRANK")) {
            v.sortRank = LwXml::ReadBool(raw);
        } else if (Is(name, L"SORTREVERSE")) {
            v.sortReverse = LwXml::ReadBool(raw);
        } else if (Is(name, L"SOUND")) {
            v.sound = LwXml::ReadBool(raw);
        } else if (Is(name, L"STATUS")) {
            v.status = LwXml::ReadBool(raw);
        } else if (Is(name, L"TRACK")) {
            v.track = LwXml::ReadBool(raw);
        }
    }
    // A rectangle is taken whole or not at all: one of no size or turned
    // inside out would place a window nobody can see or reach.
    const OptionValues defaults;
    // Runs after the loop because the elements may come in any order. A WIDTH of -5 has been
    // clamped to 0 by now and takes the position down with it.
    if (v.width <= 0 || v.height <= 0) {
        v.x = defaults.x;
        v.y = defaults.y;
        v.width = defaults.width;
        v.height = defaults.height;
    }
    for (RECT* rect : {&v.scores, &v.tricks}) {
        // Left 500 with right 300, for example, resets all four edges to 0, the value for a window
        // that stays hidden.
        if (rect->right <= rect->left || rect->bottom <= rect->top)
            *rect = RECT{0, 0, 0, 0};
    }
    return oldPassword;
}
