// Lets doctest print wide strings in failed checks: UTF-8, with control
// characters and backslashes shown as escapes so RTF and line breaks read plainly.
#pragma once

#include <doctest/doctest.h>

#include <cstdio>
#include <string>

namespace doctest {

template <>
struct StringMaker<std::wstring> {
    static String convert(const std::wstring& text)
    {
        std::string out = "L\"";
        for (wchar_t c : text) {
            unsigned u = static_cast<unsigned>(c);
            if (u == '"') {
                out += "\\\"";
            } else if (u < 0x20 || u == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\x%02X", u);
                out += escape;
            } else if (u < 0x80) {
                out += static_cast<char>(u);
            } else if (u < 0x800) {
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (u >> 12));
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        out += "\"";
        return String(out.c_str());
    }
};

} // namespace doctest
