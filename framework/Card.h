// One playing card: its printed face, the rank and suit the rules use, and
// the serial id by which moves, saved games and online frames name it.
#pragma once

#include <cstdint>
#include <ostream>

namespace LwLibrary {
class LwApp;
}

// Ranks: 0 joker, 1 ace (low), 2-10, 11 jack, 12 queen, 13 king, 14 ace (high);
// 15 only as the answer to a bad number.
constexpr std::uint32_t kRankJoker = 0;
constexpr std::uint32_t kRankAceHigh = 14;
constexpr std::uint32_t kRankNone = 15;
// Suits: 0 clubs, 1 diamonds, 2 hearts, 3 spades, 4 none.
constexpr std::uint32_t kSuitClubs = 0;
constexpr std::uint32_t kSuitDiamonds = 1;
constexpr std::uint32_t kSuitHearts = 2;
constexpr std::uint32_t kSuitSpades = 3;
constexpr std::uint32_t kSuitNone = 4;

class Card {
public:
    // Every construction, copies included, takes the next serial id;
    // assignment copies the id.
    Card();
    Card(std::uint32_t rank, std::uint32_t suit);
    Card(const Card& other);
    Card& operator=(const Card& other);

    static std::uint32_t ToRank(std::uint32_t n);
    static std::uint32_t ToSuit(std::uint32_t n);
    // "(Queen of Hearts)", "(Joker)": effective rank, printed suit.
    static void GetName(const LwLibrary::LwApp& app, const Card& card, std::wostream& out);

    // Each game's constructor starts its numbering here, so that its cards
    // carry the same ids in every run and on every client of a table.
    static void ResetSerialCounter();

    std::uint32_t rank = 0;     // effective, used by the rules
    std::uint32_t baseRank = 0; // printed
    std::uint32_t suit = kSuitNone;
    std::uint32_t baseSuit = kSuitNone;
    std::int32_t points = 0;
    std::uint32_t id = 0;
    std::uint32_t tag = 0;
    bool raised = false;
    bool isUp = false;
};

// String 20600 + suit ("No Trump" for none).
const wchar_t* GetSuitName(const LwLibrary::LwApp& app, std::uint32_t suit);
