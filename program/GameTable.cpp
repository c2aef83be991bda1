/*
 * Builds the list of games that the shell offers, one entry per game class. An entry holds three
 * function addresses, for the game's name, its index and its creation, so listing a game neither
 * calls nor builds anything in it. The vector is made afresh on each call and returned by value;
 * the startup code in Main.cpp calls it once and puts the result in the startup record before the
 * shell runs. A new game needs its header included here as well as its entry.
 */
#include "program/GameTable.h"

#include "games/table/Arlington.h"
#include "games/table/Canasta.h"
#include "games/table/Comet.h"
#include "games/table/Durok.h"
#include "games/table/Fantan.h"
#include "games/table/Spite.h"
#include "games/table/Tablanette.h"
#include "games/table/War.h"
#include "games/table/Zetema.h"
#include "games/trick/Bezique.h"
#include "games/trick/Euchre.h"
#include "games/trick/Exacta.h"
#include "games/trick/FunnyGame.h"
#include "games/trick/GermanWhist.h"
#include "games/trick/Jass.h"
#include "games/trick/Knaves.h"
#include "games/trick/KnockoutWhist.h"
#include "games/trick/OhHell.h"
#include "games/trick/Scotch.h"
#include "games/trick/Skat.h"
#include "games/trick/Spades.h"
#include "games/trick/Whist.h"
#include "smartcard/SCBlackJack.h"
#include "smartcard/SCPoker.h"

// Each game joins this table when it is built, in the order of the class
// names: Arlington, Bezique, Canasta, Comet, Durok, Euchre, Exacta, Fantan,
// FunnyGame, GermanWhist, Jass, Knaves, KnockoutWhist, OhHell, SCBlackJack,
// Scotch, SCPoker, Skat, Spades, Spite, Tablanette, War, Whist, Zetema.
// The Select dialog sorts by name; the registry keeps this order.
std::vector<GameEntry> VantrelGameTable()
{
    // In each entry all three addresses must come from the same class and stand in the order name,
    // index, creation. A mix of two classes could still compile, and the list would then show one
    // game and create another. The position in this list is the registry's order, so a new entry
    // goes where its class name belongs by the alphabet, with SC read without regard to case:
    // Scotch comes before SCPoker.
    return {
        GameEntry{&Arlington::GetName, &Arlington::GetIndex, &Arlington::Create},
        GameEntry{&Bezique::GetName, &Bezique::GetIndex, &Bezique::Create},
        GameEntry{&Canasta::GetName, &Canasta::GetIndex, &Canasta::Create},
        GameEntry{&Comet::GetName, &Comet::GetIndex, &Comet::Create},
        GameEntry{&Durok::GetName, &Durok::GetIndex, &Durok::Create},
        GameEntry{&Euchre::GetName, &Euchre::GetIndex, &Euchre::Create},
        GameEntry{&Exacta::GetName, &Exacta::GetIndex, &Exacta::Create},
        GameEntry{&Fantan::GetName, &Fantan::GetIndex, &Fantan::Create},
        GameEntry{&FunnyGame::GetName, &FunnyGame::GetIndex, &FunnyGame::Create},
        GameEntry{&GermanWhist::GetName, &GermanWhist::GetIndex, &GermanWhist::Create},
        GameEntry{&Jass::GetName, &Jass::GetIndex, &Jass::Create},
        GameEntry{&Knaves::GetName, &Knaves::GetIndex, &Knaves::Create},
        GameEntry{&KnockoutWhist::GetName, &KnockoutWhist::GetIndex, &KnockoutWhist::Create},
        GameEntry{&OhHell::GetName, &OhHell::GetIndex, &OhHell::Create},
        GameEntry{&SCBlackJack::GetName, &SCBlackJack::GetIndex, &SCBlackJack::Create},
        GameEntry{&Scotch::GetName, &Scotch::GetIndex, &Scotch::Create},
        GameEntry{&SCPoker::GetName, &SCPoker::GetIndex, &SCPoker::Create},
        GameEntry{&Skat::GetName, &Skat::GetIndex, &Skat::Create},
        GameEntry{&Spades::GetName, &Spades::GetIndex, &Spades::Create},
        GameEntry{&Spite::GetName, &Spite::GetIndex, &Spite::Create},
        GameEntry{&Tablanette::GetName, &Tablanette::GetIndex, &Tablanette::Create},
        GameEntry{&War::GetName, &War::GetIndex, &War::Create},
        GameEntry{&Whist::GetName, &Whist::GetIndex, &Whist::Create},
        GameEntry{&Zetema::GetName, &Zetema::GetIndex, &Zetema::Create},
    };
}
