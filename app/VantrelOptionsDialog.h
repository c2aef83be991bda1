// The options dialog (dialog 3400): four pages of the program's settings and,
// when the current game has options of its own, a fifth page the game fills.
// Its controls and working state live in the options object while it runs;
// only OK copies the working state into the settings.
#pragma once

#include "lib/LwColors.h"
#include "lib/LwComboBox.h"
#include "lib/LwTabWin.h"

#include <windows.h>

class CardGame;
class CardsDll;

enum OptionsPage : int {
    kPageGeneral = 0,
    kPageColors = 1,
    kPageCardBacks = 2,
    kPageCardPlay = 3,
    kPageGame = 4,
};

// The twelve card backs offered, in two rows of six.
constexpr int kCardBackChoiceCount = 12;
extern const int kCardBackChoices[kCardBackChoiceCount];

// The page area of the dialog, in its client pixels: the tab control's pages
// lie there, the card backs and the colour preview are painted into it.
constexpr RECT kOptionsPageArea{10, 30, 490, 300};
constexpr POINT kPreviewOrigin{60, 80};

struct OptionsDialogState {
    OptionsDialogState();

    LwLibrary::LwColors colorList; // 3433
    LwLibrary::LwComboBox target;  // 3419: item data 0 the background, 1 the text colour
    LwLibrary::LwTabWin tabs;      // 3438
    CardGame* game = nullptr;
    const CardsDll* renderer = nullptr;
    HWND mainWindow = nullptr;
    int page = kPageGeneral;
    // The colours being edited, one int per component.
    int backRed = 0;
    int backGreen = 0;
    int backBlue = 0;
    int textRed = 0;
    int textGreen = 0;
    int textBlue = 0;
    int cardBack = 0;
    // Set while the dialog writes the colour edits itself.
    bool suppress = false;
    // The game's page takes changes: no game was in progress when the dialog opened.
    bool editable = false;
    // "Show Vantrel Messages" as the registry had it when the dialog opened.
    bool hintShown = true;
};

// Which of the twelve backs lies under a point of the dialog's client area:
// 0 to 11, or -1 between and around them.
int CardBackAt(int x, int y, int cardWidth, int cardHeight);

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
