// A game's saved element in the tests: the text the game writes, reading it
// back as the restore does, the enciphered file the shell reads, edits of
// the text that make a damaged file, and a file restored or refused.
#pragma once

#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/GameHarness.h"
#include "support/TestFiles.h"
#include "VantrelKeys.h"

#include <doctest/doctest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wide text shown in a message: only ASCII is expected.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The saved element's text, as the game writes it.
template <typename G>
std::wstring SavedText(G& game)
{
    LwLibrary::LwXml writer;
    game.SaveXml(writer);
    return writer.GetOutputText();
}

// The element read into the game, nothing more.
template <typename G>
bool ReadElement(G& game, const std::wstring& text)
{
    LwLibrary::LwXml reader;
    reader.LoadText(text.c_str(), text.size());
    return game.LoadXml(reader);
}

// As the restore takes a file: the element read, then within the rules.
template <typename G>
bool LoadText(G& game, const std::wstring& text)
{
    return ReadElement(game, text) && game.IsReachable();
}

// The text enciphered with the saved games' key, as the shell finds it.
inline void WriteSaved(const std::wstring& path, const std::wstring& text)
{
    std::vector<std::uint8_t> cipher;
    REQUIRE(LwLibrary::LwRijndael(VantrelKeys::SavedGame()).EncryptCbc(Utf16Bytes(text), cipher));
    REQUIRE(WriteAllBytes(path, cipher));
}

// The first `from` (at or after the first `after`, if given) replaced.
inline std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to,
                            const std::wstring& after = L"")
{
    const std::size_t anchor = text.find(after);
    REQUIRE_MESSAGE(anchor != std::wstring::npos, "no " << Narrow(after));
    const std::size_t at = text.find(from, anchor);
    REQUIRE_MESSAGE(at != std::wstring::npos, "no " << Narrow(from));
    return text.replace(at, from.size(), to);
}

// The text as the saved game of the game `name` (its display name), restored
// as a start of the program does: the file is taken away either way; a
// restore asks nothing, a refusal shows the one box under the game's name,
// leaves an idle table and keeps the file aside.
// `Table` is a test's table with one game: its `folder`, and the game behind ->.
template <typename Table>
void RestoreSaved(Table& t, AutoAnswer& answers, const std::wstring& name, const std::wstring& text, bool restores)
{
    const std::wstring path = t.folder / (name + L"Save.xml");
    WriteSaved(path, text);
    // One answerer for the whole test: two would both answer each box.
    answers.Forget();
    answers.TopUp();
    t->RestoreGame();
    CHECK_FALSE(Exists(path));
    if (restores) {
        CHECK(answers.AskedDialogs().empty());
    } else {
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == L"There was a problem restoring your saved game.");
        CHECK(answers.AskedDialogs()[0].caption == name);
        CHECK(t->STATUS == kStateIdle);
        CHECK(Exists(t.folder / (name + L"Save.bad")));
    }
}

} // namespace TestSupport
