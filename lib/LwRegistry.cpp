/*
 * Reads and writes text values below the current user's Software key, with numbers layered on top
 * as text. The object keeps just the root and the key path; each call opens its keys afresh and
 * hands them to local LwRegKey objects. ReadNumber and WriteNumber go through ReadString and
 * WriteString, so the limits and failures there apply to numbers too.
 */
#include "lib/LwRegistry.h"

#include "lib/LwHandle.h"
#include "lib/LwHelpers.h"

#include <windows.h>

namespace LwLibrary {

namespace {

constexpr DWORD kValueUnits = 1024;

} // namespace

struct LwRegistry::Impl {
    std::wstring keyPath;
    HKEY root = HKEY_CURRENT_USER;

    // Joins key path and sub-key with a backslash: "A" and "B" give "A\B", an empty key path gives
    // "B", and a null or empty sub-key gives "A".
    std::wstring Path(const wchar_t* subKey) const
    {
        std::wstring path = keyPath;
        if (subKey && *subKey) {
            if (!path.empty())
                path += L'\\';
            path += subKey;
        }
        return path;
    }
};

LwRegistry::LwRegistry(const wchar_t* keyPath) : impl_(std::make_unique<Impl>())
{
    impl_->keyPath = keyPath ? keyPath : L"";
}

LwRegistry::~LwRegistry() = default;

bool LwRegistry::ReadString(const wchar_t* subKey, const wchar_t* name, std::wstring& out) const
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(impl_->root, L"Software", 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    LwRegKey software(opened);
    opened = nullptr;
    if (RegOpenKeyExW(software.Get(), impl_->Path(subKey).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    LwRegKey key(opened);
    // One unit more than offered, so the text can always be cut.
    wchar_t buffer[kValueUnits + 1] = {};
    DWORD bytes = kValueUnits * sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS)
        return false;
    // A value stored without its terminator, or with an odd byte count,
    // reads as its whole units.
    const std::size_t units = bytes > kValueUnits * sizeof(wchar_t) ? kValueUnits : bytes / sizeof(wchar_t);
    // Seven bytes give units = 3; the scan stops at the first NUL or after those three, so text
    // behind an embedded NUL is dropped.
    std::size_t length = 0;
    while (length < units && buffer[length])
        ++length;
    out.assign(buffer, length);
    return true;
}

bool LwRegistry::ReadNumber(const wchar_t* subKey, const wchar_t* name, std::int32_t& out) const
{
    out = 0;
    std::wstring text;
    if (!ReadString(subKey, name, text))
        return false;
    const wchar_t* at = text.c_str();
    // A value that exists but is empty counts as read: out is 0 and the result is true.
    out = text.empty() ? 0 : ParseInt(at, text.size());
    return true;
}

bool LwRegistry::WriteString(const wchar_t* subKey, const wchar_t* name, const wchar_t* text) const
{
    HKEY opened = nullptr;
    // Creating the program's key below needs the right to add sub-keys.
    if (RegOpenKeyExW(impl_->root, L"Software", 0, KEY_READ | KEY_CREATE_SUB_KEY, &opened) != ERROR_SUCCESS)
        return false;
    LwRegKey software(opened);
    opened = nullptr;
    if (RegCreateKeyExW(software.Get(), impl_->Path(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    LwRegKey key(opened);
    if (!text)
        text = L"";
    // The added unit is the terminator, which the size of REG_SZ data must include: three
    // characters make 4 units, 8 bytes.
    const std::size_t units = StrLenBounded(text, 0) + 1;
    // RegSetValueExW takes its size as a DWORD, so a text whose byte count would not fit is
    // refused before the cast could cut it.
    if (units > MAXDWORD / sizeof(wchar_t))
        return false;
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(units * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool LwRegistry::WriteNumber(const wchar_t* subKey, const wchar_t* name, std::uint32_t value) const
{
    return WriteString(subKey, name, std::to_wstring(value).c_str());
}

} // namespace LwLibrary
