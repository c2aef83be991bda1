// The end of a game: final scores into the hall of fame, and the user told
// who won and where his score stands.
#include "framework/CardGame.h"

#include "framework/GameTexts.h"
#include "framework/HallOfFame.h"
#include "framework/Player.h"
#include "lib/LwDate.h"

#include <limits>
#include <sstream>
#include <string>

using namespace LwLibrary;

namespace {

constexpr std::int32_t kScoreLimit = std::numeric_limits<std::int32_t>::max();

} // namespace

unsigned CardGame::AddToHallOfFame(const wchar_t* name, std::int32_t score, bool lowest)
{
    // No list without its folder: the file would land wherever the program
    // was started.
    if (hallOfFameFolder.empty())
        return 0;
    HallOfFame list;
    list.Load(hallOfFameFolder.c_str(), app.GetDisplayName().c_str());
    HofEntry entry;
    entry.name = name ? name : L"";
    entry.score = score;
    // With the names loaded the date reads 12/07/2010, not 12-07-2010.
    LwDate now;
    now.LoadNames(app);
    std::wostringstream date;
    now.Format(date);
    entry.date = date.str();
    return list.Insert(entry, lowest);
}

void CardGame::CheckHighScores()
{
    std::int32_t best = lowestWins ? kScoreLimit : -kScoreLimit;
    unsigned localPlace = 0;
    unsigned winner = 0;
    // From the seat after the local one round to the local seat itself, so
    // that the local seat wins a tie with nobody.
    for (unsigned i = 1; i <= seatCount; ++i) {
        const unsigned seat = (POSITION + i) % seatCount;
        const Player* player = GetSeat(seat);
        if (!player)
            continue;
        if ((!player->isComputer || trackComputerScores) && (lowestWins || player->score > 0)) {
            const unsigned place = AddToHallOfFame(player->GetName().c_str(), player->score, lowestWins);
            if (seat == POSITION)
                localPlace = place;
        }
        if (lowestWins ? player->score < best : player->score > best) {
            winner = seat;
            best = player->score;
        }
    }
    // Partners score alike, so a seat-by-seat walk would always find a tie
    // inside the winning partnership and give the game to the seat after the
    // user. The partnerships are compared instead, as the Scores window shows
    // them: the user's side wins only with the strictly better score.
    if (partnerships && seatCount >= 2) {
        const Player* us = GetSeat(POSITION);
        const unsigned themSeat = (POSITION + 1) % seatCount;
        const Player* them = GetSeat(themSeat);
        if (us && them) {
            const bool usBetter = lowestWins ? us->score < them->score : us->score > them->score;
            winner = usBetter ? POSITION : themSeat;
        }
    }

    const Player* local = GetSeat(POSITION);
    const Player* won = GetSeat(winner);
    const std::wstring localName = local ? local->GetName() : std::wstring();
    const std::wstring winnerName = won ? won->GetName() : std::wstring();
    std::wstring text;
    if (winner == POSITION) {
        text = app.GetResString(kTextCongratulations) + localName;
        if (localPlace > 0)
            text += app.GetResString(kTextYouWonAt) + std::to_wstring(localPlace) + app.GetResString(kTextOnTheList);
        else
            text += app.GetResString(kTextYouWonOff);
    } else {
        text = app.GetResString(kTextTooBad) + winnerName;
        if (localPlace > 0)
            text += app.GetResString(kTextHighEnough) + std::to_wstring(localPlace) + app.GetResString(kTextOnTheList);
        else
            text += app.GetResString(kTextTheyWon);
    }
    ShowMessage(text.c_str());
    STATUS = kStateFinished;
}
