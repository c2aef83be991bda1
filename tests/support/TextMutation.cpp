/*
 * Damages a text at random, to try a reader on broken input. Apply makes one or more changes to a
 * copy, each by ChangeOnce, which draws a place, a line and one of nine kinds of damage, from a
 * flipped bit to a very long run of characters.
 */
#include "support/TextMutation.h"

#include <algorithm>
#include <vector>

namespace TestSupport {

TextMutation::TextMutation(std::uint32_t seed)
{
    random_.Seed(seed);
}

std::wstring TextMutation::Apply(const std::wstring& text, unsigned most)
{
    std::wstring changed = text;
    const std::uint32_t changes = 1 + Next(most);
    // A change can cut the text down to nothing, and ChangeOnce needs at least one character to
    // pick from.
    for (std::uint32_t k = 0; k < changes && !changed.empty(); ++k)
        ChangeOnce(changed);
    return changed;
}

void TextMutation::ChangeOnce(std::wstring& text)
{
    static const wchar_t* const extremes[] = {L"2147483647", L"-2147483648", L"4294967295", L"99999999999",
                                              L"-1",         L"0",           L""};
    static const wchar_t markup[] = L"<>/&;-0123456789";
    // The literal is split because the 9 would otherwise be read as a further hex digit of \x202E.
    static const wchar_t runUnits[] = L"\x05D0\x0627\x200F\x202E" L"9 /";
    const std::size_t at = Next(static_cast<std::uint32_t>(text.size()));
    std::vector<std::size_t> lines{0};
    // A newline at the very end starts no line: "a\nb\n" gives the starts 0 and 2.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == L'\n')
            lines.push_back(i + 1);
    }
    auto anyLine = [&] { return lines[Next(static_cast<std::uint32_t>(lines.size()))]; };
    const std::size_t line = anyLine();
    const std::size_t lineEnd = std::min(text.find(L'\n', line) + 1, text.size());
    switch (Next(9)) {
    case 0:
        text[at] = static_cast<wchar_t>(text[at] ^ (1u << Next(16)));
        break;
    case 1:
        text.insert(at, 1, Next(2) ? markup[Next(sizeof markup / sizeof markup[0] - 1)] : static_cast<wchar_t>(Next(65536)));
        break;
    case 2:
        text.erase(at, 1);
        break;
    case 3:
        text.resize(at);
        break;
    case 4: {
        const std::size_t digits = text.find_first_of(L"0123456789", at);
        if (digits != std::wstring::npos) {
            // A minus before the first digit stays, so "-5" can become "--1".
            const std::size_t end = text.find_first_not_of(L"-0123456789", digits);
            text.replace(digits, (end == std::wstring::npos ? text.size() : end) - digits, extremes[Next(7)]);
        }
        break;
    }
    case 5:
        text.insert(anyLine(), text.substr(line, lineEnd - line));
        break;
    case 6: {
        const std::wstring moved = text.substr(line, lineEnd - line);
        text.erase(line, lineEnd - line);
        // The starts were taken before the erase. With "aa\nb\nc\n" and the first line moved,
        // start 5 lies past the remaining 4 characters and is held to 4.
        text.insert(std::min(anyLine(), text.size()), moved);
        break;
    }
    case 7:
        // A letter of the line's element name.
        if (line + 2 < text.size())
            text[line + 1 + Next(2)] = L"NDSHQ"[Next(5)];
        break;
    default: {
        std::wstring run(1 + Next(Next(2) ? 200 : 200000), L'x');
        for (std::size_t i = 0; i < run.size(); i += 1 + Next(40))
            run[i] = runUnits[Next(sizeof runUnits / sizeof runUnits[0] - 1)];
        text.insert(at, run);
        break;
    }
    }
}

} // namespace TestSupport
