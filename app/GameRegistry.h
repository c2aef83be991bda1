// The shell knows its games only through this registry: per game a name, an
// index and a factory. The games sit in a layer above the shell, so the
// program hands the table in (program/GameTable.cpp).
#pragma once

#include "framework/CardsDll.h"

#include <windows.h>

#include <vector>

class CardGame;

namespace LwLibrary {
class LwStatusBar;
}

struct GameEntry {
    // The name in the title bar and the Select dialog (the game's display name).
    using NameFn = const wchar_t* (*)();
    // The game index 0 to 23: string block 10000 + 100 x index.
    using IdFn = int (*)();
    // A new game owned by the caller; null when it cannot be made.
    using CreateFn = CardGame* (*)(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    NameFn name;
    IdFn id;
    CreateFn create;
};

using GameRegistry = std::vector<GameEntry>;

// Stands for no choice; a stored GAME of this value selects the first entry.
constexpr int kNoGameIndex = 24;

// Smartcard Blackjack (21) and Smartcard Poker (22) come only with the switch.
bool IsSmartCardGame(int index);

// Empties the registry and fills it from the program's table, in the table's
// order, leaving out the smart-card games without the switch.
void RegisterGames(GameRegistry& registry, const std::vector<GameEntry>& table, bool smartCardSwitch);

GameRegistry::const_iterator FindGameEntry(GameRegistry::const_iterator first, GameRegistry::const_iterator last,
                                           int index);

// Any argument, the program's own path included, whose first unit is "/" or
// "-" and whose second is "S" or "s".
bool HasSmartCardSwitch(const wchar_t* commandLine);
