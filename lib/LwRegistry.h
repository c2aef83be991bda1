// The program's few registry values: text under
// HKEY_CURRENT_USER\Software\<key path>\<sub-key>. Numbers are kept as
// decimal text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace LwLibrary {

class LwRegistry {
public:
    // The program passes its maker's name as the key path and its product's
    // name as every sub-key.
    explicit LwRegistry(const wchar_t* keyPath);
    ~LwRegistry();
    LwRegistry(const LwRegistry&) = delete;
    LwRegistry& operator=(const LwRegistry&) = delete;

    // Values of up to 1023 units and a terminator; a longer one is refused.
    // A sub-key may be null or empty.
    bool ReadString(const wchar_t* subKey, const wchar_t* name, std::wstring& out) const;
    // 0 first; the text is read leniently ("x7y" is 7).
    bool ReadNumber(const wchar_t* subKey, const wchar_t* name, std::int32_t& out) const;
    bool WriteString(const wchar_t* subKey, const wchar_t* name, const wchar_t* text) const;
    bool WriteNumber(const wchar_t* subKey, const wchar_t* name, std::uint32_t value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace LwLibrary
