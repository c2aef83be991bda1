// Fantan: four players, the full deck of 52 cards, all dealt. Each suit is
// opened by its seven and built up to the king and down to the two, one
// card at a time; aces go above the king or below the two, fixed by the
// options or decided by the first ace played. A seat that cannot play buries
// a card, which counts against it at the end of the hand; a seat that buried
// nothing gains a bonus. The game ends after the hand in which a seat reaches
// 300 points, and the lowest score wins.
//
// A play and a burial are the same framework move record, queued on the
// seat and applied by the tick; the rules decide which it is. The user's
// answer to the aces question travels in the record, so that every program
// of a table decides the aces alike.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "lib/LwCheckBox.h"
#include "lib/LwLabel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct MoveRecord;

// The game's page in the options dialog: which way aces go and whether the
// seven of spades opens. The windows exist only between Create and Destroy.
class FantanOptionsPage {
public:
    explicit FantanOptionsPage(LwLibrary::LwAppWindows* app);
    ~FantanOptionsPage();
    FantanOptionsPage(const FantanOptionsPage&) = delete;
    FantanOptionsPage& operator=(const FantanOptionsPage&) = delete;

    // Builds the controls on the parent, hidden; false when one cannot be made.
    bool Create(HWND parent, bool acesHigh, bool acesVariable, bool leadSpades);
    void Show(bool editable);
    void Hide();
    void Destroy();
    bool Exists() const;

    bool HighChecked() const { return highButton.IsChecked(); }
    bool VariableChecked() const { return variableButton.IsChecked(); }
    bool LeadChecked() const { return leadBox.IsChecked(); }

    // For tests: the controls themselves.
    LwLibrary::LwCheckBox& LowButton() { return lowButton; }
    LwLibrary::LwCheckBox& HighButton() { return highButton; }
    LwLibrary::LwCheckBox& VariableButton() { return variableButton; }
    LwLibrary::LwCheckBox& LeadBox() { return leadBox; }
    const LwLibrary::LwLabel& Frame() const { return frame; }

private:
    std::array<LwLibrary::LwWindow*, 4> Buttons();

    LwLibrary::LwAppWindows* app;
    LwLibrary::LwLabel frame;
    LwLibrary::LwCheckBox lowButton;
    LwLibrary::LwCheckBox highButton;
    LwLibrary::LwCheckBox variableButton;
    LwLibrary::LwCheckBox leadBox;
};

class Fantan : public CardGame {
public:
    static constexpr int kIndex = 7;
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kPiles = 5;
    static constexpr std::size_t kOptionsBlockSize = 3;
    static constexpr std::int32_t kGameTarget = 300;
    // The answer carried in a record's bid field: none, aces low, aces high.
    static constexpr std::uint32_t kAnswerNone = 0;
    static constexpr std::uint32_t kAnswerLow = 1;
    static constexpr std::uint32_t kAnswerHigh = 2;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Fantan(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Fantan() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    bool CreateOptionsPage(HWND parent) override;
    void ShowOptionsPage(bool show, bool editable) override;
    void CommitOptionsPage() override;
    void LoadOptions() override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void ResetGame() override;
    void LayoutTable(int toolbarHeight) override;
    void OnCardClicked(Card* card) override;
    void ShowTable() override;
    void RefreshTurnStatus() override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerPlay(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedPlay(unsigned seat) override;
    void SetTurn(unsigned seat, bool isLead) override;
    // A card the seat holds that it may play, or bury for want of one.
    bool IsLegalPlay(unsigned seat, const Card& card) const override;
    // The host's three bytes: aces high, aces the first played way, the
    // seven of spades leads.
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // The deck (which keeps the buried cards), the seats and the five piles.
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    // Aces rank 1 until aces are made high in the hand, then 14, all alike.
    bool IsReachableFace(const Card& card) const override;
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules.
    bool CanPlay(const Card& card) const;
    unsigned CountLegalMoves(unsigned seat) const;
    void BuryCard(unsigned seat, Card* card);
    void BuryAll();
    void ScoreHand();
    void ChooseAcePreference();
    void ShowAcesStatus() const;
    // The computer player's rating of a card of the seat, to play or to bury.
    std::uint32_t RateCard(const Card& card, unsigned seat, bool bury) const;
    // The computer player's card for the seat (null only for an empty hand).
    Card* ChoosePlay(unsigned seat);
    // Whether playing this card now would decide the aces with both ends open.
    bool IsDecidingAce(const Card& card) const;

    // ---- Read-only views for tests.
    const Hand& GetPile(std::size_t suit) const { return *suitPiles.at(suit); }
    std::uint32_t GetPileBottom(std::size_t suit) const { return pileBottoms.at(suit); }
    std::uint32_t GetPileTop(std::size_t suit) const { return pileTops.at(suit); }
    std::uint32_t GetLastPlayed(unsigned seat) const { return lastPlayed.at(seat); }
    std::int32_t GetBuriedAces(unsigned seat) const { return buriedAces.at(seat); }
    std::int32_t GetBuriedPoints(unsigned seat) const { return buriedPoints.at(seat); }
    bool GetWantAcesHigh(unsigned seat) const { return wantAcesHigh.at(seat); }
    bool Holds(unsigned seat, std::uint32_t suit, std::uint32_t rank) const { return heldCards.at(seat).at(suit).at(rank); }
    std::uint32_t GetBuriedInARow() const { return buriedInARow; }
    bool AreAcesDecided() const { return acesDecided; }
    // The options.
    bool IsAcesHighOption() const { return acesHigh; }
    bool IsAcesVariable() const { return acesVariable; }
    bool IsLeadSpades() const { return leadSpades; }
    // The way aces go in this hand (or went in the last one decided).
    bool AreAcesHighInHand() const { return highInHand; }
    bool AreAcesStillLow() const { return acesStillLow; }
    bool IsAtStart() const { return atStart; }
    unsigned GetLeftSeat() const { return leftSeat; }
    unsigned GetAcrossSeat() const { return acrossSeat; }
    unsigned GetRightSeat() const { return rightSeat; }
    FantanOptionsPage& GetOptionsPage() { return optionsPage; }

protected:
    using Held = std::array<std::array<bool, 15>, 5>;

    // What becomes of a seat's front record: played, buried, or refused.
    enum class Verdict { Play, Bury, Refuse };
    Verdict Judge(unsigned seat, const MoveRecord& record, const Card*& card) const;
    // The user's own record of a card, with his answer to the aces question.
    void SubmitAnswer(unsigned seat, Card* card, std::uint32_t answer);
    void ShowTurnText();
    void SaveOptions() const;
    // Every ace of the deck as rank 14, and the seats' memory of them too.
    void MakeAcesHigh();
    // heldCards as the hands hold the cards now.
    Held HeldFromHand(unsigned seat) const;

    FantanOptionsPage optionsPage;
    std::array<std::unique_ptr<Hand>, kPiles> suitPiles;
    std::array<std::uint32_t, kPiles> pileBottoms{};
    std::array<std::uint32_t, kSeats> lastPlayed{};
    std::array<std::uint32_t, kPiles> pileTops{};
    std::array<std::int32_t, kSeats> buriedAces{};
    std::array<std::int32_t, kSeats> buriedPoints{};
    std::array<bool, kSeats> wantAcesHigh{};
    std::array<Held, kSeats> heldCards{};
    unsigned acrossSeat = 2;
    unsigned leftSeat = 1;
    unsigned rightSeat = 3;
    std::uint32_t buriedInARow = 0;
    bool acesDecided = false;
    // The option: aces high when they are fixed.
    bool acesHigh = false;
    bool acesVariable = true;
    bool leadSpades = true;
    bool acesStillLow = false;
    bool atStart = false;
    // The hand's direction, apart from the option: set at the deal when aces
    // are fixed, by the first ace when they vary, else kept from before.
    bool highInHand = false;
    // The answer of the record being applied (kAnswerNone for none).
    std::uint32_t pendingAnswer = kAnswerNone;
};
