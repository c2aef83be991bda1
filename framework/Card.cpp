#include "framework/Card.h"

#include "framework/GameTexts.h"
#include "lib/LwApp.h"

namespace {

constexpr unsigned kRankNameBase = 20400;
constexpr unsigned kSuitNameBase = 20600;

// The serial counter is the one piece of state that outlives a game object:
// ids must restart with every game and match on every client, and the
// computer seats of an online table build their games on threads of their
// own, so each thread numbers its own cards.
std::uint32_t& SerialCounter()
{
    static thread_local std::uint32_t counter = 0;
    return counter;
}

std::uint32_t NextSerial()
{
    return ++SerialCounter();
}

const wchar_t* RankName(const LwLibrary::LwApp& app, std::uint32_t rank)
{
    if (Card::ToRank(rank) == kRankNone)
        return L"";
    return app.GetResString(kRankNameBase + rank);
}

} // namespace

Card::Card() : id(NextSerial()) {}

Card::Card(std::uint32_t rankValue, std::uint32_t suitValue)
    : rank(rankValue), baseRank(rankValue), suit(suitValue), baseSuit(suitValue), id(NextSerial())
{
}

Card::Card(const Card& other)
    : rank(other.rank), baseRank(other.baseRank), suit(other.suit), baseSuit(other.baseSuit),
      points(other.points), id(NextSerial()), tag(other.tag), raised(other.raised), isUp(other.isUp)
{
}

Card& Card::operator=(const Card& other)
{
    rank = other.rank;
    baseRank = other.baseRank;
    suit = other.suit;
    baseSuit = other.baseSuit;
    points = other.points;
    id = other.id;
    tag = other.tag;
    raised = other.raised;
    isUp = other.isUp;
    return *this;
}

std::uint32_t Card::ToRank(std::uint32_t n)
{
    return n <= kRankAceHigh ? n : kRankNone;
}

std::uint32_t Card::ToSuit(std::uint32_t n)
{
    return n <= kSuitSpades ? n : kSuitNone;
}

void Card::ResetSerialCounter()
{
    SerialCounter() = 0;
}

void Card::GetName(const LwLibrary::LwApp& app, const Card& card, std::wostream& out)
{
    out << L'(';
    if (card.rank == kRankJoker)
        out << RankName(app, kRankJoker);
    else
        out << RankName(app, card.rank) << app.GetResString(kTextOf) << GetSuitName(app, card.baseSuit);
    out << L')';
}

const wchar_t* GetSuitName(const LwLibrary::LwApp& app, std::uint32_t suit)
{
    return app.GetResString(kSuitNameBase + Card::ToSuit(suit));
}
