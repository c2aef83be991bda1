// The string ids of the texts every game shares (resources/strings/game.txt).
#pragma once

#include <windows.h>

constexpr UINT kTextNewGameQuestion = 9000; // "Would you like to play a new game?"
constexpr UINT kTextQuitQuestion = 9001;    // "You are in the middle of a game. ..."
constexpr UINT kTextStartQuestion = 9002;   // "Would you like to start a new game of "
constexpr UINT kTextCard = 9003;            // " card"
constexpr UINT kTextCardNotAllowed = 9004;  // "That card is not allowed at this time."
constexpr UINT kTextCards = 9005;           // " cards"
constexpr UINT kTextCongratulations = 9006; // "Congratulations "
constexpr UINT kTextDeal = 9007;            // "Deal "
constexpr UINT kTextGameFinished = 9008;    // "This game is finished"
constexpr UINT kTextHandOver = 9009;        // "This hand is over"
constexpr UINT kTextItIs = 9010;            // "It is "
constexpr UINT kTextNotLegal = 9011;       // "That play is not legal."
constexpr UINT kTextNotYourTurn = 9012;     // "It is not your turn to play."
constexpr UINT kTextOf = 9013;              // " of "
constexpr UINT kTextOnTheList = 9014;       // " on the list of high scores!"
constexpr UINT kTextPlayerHeading = 9015;   // "PLAYER"
constexpr UINT kTextRestoreFailed = 9016;   // "There was a problem restoring your saved game."
constexpr UINT kTextScoreColon = 9017;      // "Score: "
constexpr UINT kTextScoreHeading = 9018;    // "SCORE"
constexpr UINT kTextWonTheGame = 9019;      // " won the game."
constexpr UINT kTextHighEnough = 9020;      // " won the game, but your score was high enough to make number "
constexpr UINT kTextTheyWon = 9021;         // " won the game. Try again."
constexpr UINT kTextTooBad = 9022;          // "Too bad, "
constexpr UINT kTextTrickOver = 9023;       // "This trick is over"
constexpr UINT kTextTricksHeading = 9024;   // "TRICKS"
constexpr UINT kTextTricksColon = 9025;     // "Tricks: "
constexpr UINT kTextTrump = 9026;          // "Trump"
constexpr UINT kTextTheirBid = 9027;        // "'s turn to bid"
constexpr UINT kTextTheirLead = 9028;       // "'s turn to lead"
constexpr UINT kTextTheirPlay = 9029;       // "'s turn to play"
constexpr UINT kTextYourBid = 9030;         // "It is your turn to bid"
constexpr UINT kTextYourLead = 9031;        // "It is your turn to lead"
constexpr UINT kTextYourPlay = 9032;        // "It is your turn to play"
constexpr UINT kTextYouWon = 9033;          // "! You won the game!"
constexpr UINT kTextYouWonAt = 9034;        // "! You won the game, and your score is number "
constexpr UINT kTextYouWonOff = 9035;       // "! You won the game, but you did not make the high score list. ..."
constexpr UINT kTextConnectionLost = 9036;  // the table is lost; the game has been reset
constexpr UINT kTextOutOfStep = 9037;       // the table's cards no longer agree; reset
constexpr UINT kTextBadSeed = 9038;         // a game started without a seed; reset
constexpr UINT kTextSaveNotSetAside = 9039; // a refused saved game that could not be moved aside
constexpr UINT kTextUs = 9100;              // "Us"
constexpr UINT kTextThem = 9101;            // "Them"
