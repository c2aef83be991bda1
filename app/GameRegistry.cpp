/*
 * Builds the list of games on offer from the program's table and searches it by index. The games
 * tied to the switch are left out while the list is built, so a later search cannot find them.
 */
#include "app/GameRegistry.h"

#include "lib/LwHelpers.h"

#include <string>

using namespace LwLibrary;

bool IsSmartCardGame(int index)
{
    return index == 21 || index == 22;
}

void RegisterGames(GameRegistry& registry, const std::vector<GameEntry>& table, bool smartCardSwitch)
{
    registry.clear();
    for (const GameEntry& entry : table) {
        // FindGameEntry calls id without a check, so entries lacking a function must stay out.
        if (!entry.name || !entry.id || !entry.create)
            continue;
        if (!smartCardSwitch && IsSmartCardGame(entry.id()))
            continue;
        registry.push_back(entry);
    }
}

GameRegistry::const_iterator FindGameEntry(GameRegistry::const_iterator first, GameRegistry::const_iterator last,
                                           int index)
{
    for (; first != last; ++first) {
        if (first->id() == index)
            return first;
    }
    // With duplicate indexes the first entry wins; last means none matched.
    return last;
}

bool HasSmartCardSwitch(const wchar_t* commandLine)
{
    if (!commandLine)
        return false;
    std::vector<std::wstring> tokens;
    TokenizeString(commandLine, 0, kAnyWhiteSpace, true, tokens);
    for (const std::wstring& token : tokens) {
        if (token.size() >= 2 && (token[0] == L'-' || token[0] == L'/') && (token[1] == L'S' || token[1] == L's'))
            return true;
    }
    return false;
}
