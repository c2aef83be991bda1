// Canasta: two partnerships (seats 0 and 2 against 1 and 3) play with two
// packs and four jokers. A turn draws a card or takes the discard pile, lays
// down red threes, melds cards of one rank on the partnership's slots and
// ends with a discard. Seven cards of a meld make a canasta, which is
// closed onto the partnership's canasta pile with a bonus. A hand ends when
// a player goes out or the stock runs dry; a game is six deals, or lasts
// until a partnership has 8500 points.
//
// Partnership arrays are held from the viewer's side: index 0 is "Us" (the
// local seat's partnership), 1 "Them". Moves name seats, never indexes.
// Every user action is a 16-byte record queued on the seat and judged when
// the tick applies it, on every program alike; the computer seats act on
// the rules directly, every program computing them itself.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CardGame.h"
#include "framework/SelectableHand.h"
#include "lib/LwCheckBox.h"
#include "lib/LwComboBox.h"
#include "lib/LwLabel.h"
#include "lib/LwRandom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One move as it is queued and sent: 16 bytes, little-endian.
#pragma pack(push, 1)
struct CanastaMove {
    std::uint32_t value; // a card's serial id, a meld slot, else 0
    std::uint8_t zero1[5];
    std::uint8_t seat; // the moving seat; for an answer, the seat that asked
    std::uint8_t kind; // CanastaMoveKind
    std::uint8_t zero2[5];
};
#pragma pack(pop)
static_assert(sizeof(CanastaMove) == 16, "a move frame's payload");
static_assert(offsetof(CanastaMove, seat) == 9 && offsetof(CanastaMove, kind) == 10, "the move's fields");

enum class CanastaMoveKind : std::uint8_t {
    Draw = 1,
    Discard = 2,
    Meld = 3,
    ToggleCard = 4,
    TakePile = 5,
    LayBonus = 6,
    AskGoOut = 7,
    AnswerNo = 8,
    AnswerYes = 9,
    // Melds of this turn back into the hand: a slot 0 to 7, or 8 for every
    // one the partnership made this turn.
    TakeBack = 10,
};

// The game's page in the options dialog. The windows exist only between
// Create and Destroy.
class CanastaOptionsPage {
public:
    explicit CanastaOptionsPage(LwLibrary::LwAppWindows* app);
    ~CanastaOptionsPage();
    CanastaOptionsPage(const CanastaOptionsPage&) = delete;
    CanastaOptionsPage& operator=(const CanastaOptionsPage&) = delete;

    struct Values {
        std::uint32_t initialCards;
        bool allowAces, allowSevens, allowWilds, allThrees, need1ToScore, need2ToEnd, showPicked, playForScore,
            startDiscards;
    };

    bool Create(HWND parent, const Values& values);
    void Show(bool editable);
    void Hide();
    void Destroy();
    bool Exists() const;
    Values Selected() const;

    // For tests.
    LwLibrary::LwCheckBox& Check(std::size_t index) { return *checks.at(index); }
    LwLibrary::LwComboBox& GoOutBox() { return goOutBox; }
    LwLibrary::LwComboBox& ScoreBox() { return scoreBox; }
    LwLibrary::LwComboBox& InitialBox() { return initialBox; }
    // The check boxes in this order.
    enum CheckIndex { kThrees, kStartDiscards, kSevens, kAces, kWilds, kShowPicked, kPlayForScore };

private:
    std::vector<LwLibrary::LwWindow*> Controls();

    LwLibrary::LwAppWindows* app;
    std::array<std::unique_ptr<LwLibrary::LwCheckBox>, 7> checks;
    std::array<std::unique_ptr<LwLibrary::LwLabel>, 10> labels;
    LwLibrary::LwComboBox goOutBox;
    LwLibrary::LwComboBox scoreBox;
    LwLibrary::LwComboBox initialBox;
};

class Canasta : public CardGame {
public:
    static constexpr int kIndex = 2;
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kSlots = 8;
    static constexpr std::size_t kTeams = 2;
    static constexpr std::size_t kRanks = 15;
    static constexpr std::size_t kCanastaSize = 7;
    static constexpr std::size_t kOptionsBlockSize = 16;
    static constexpr std::int32_t kScoreLimit = 8500;
    static constexpr std::uint32_t kWildMeld = 15; // the rank of a meld without naturals
    static constexpr int kMeldSteps = 33;
    static constexpr int kInitialMeldPasses = 32;

    // The registry's view of the game.
    static const wchar_t* GetName();
    static int GetIndex();
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    Canasta(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Canasta() override;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    void LayoutTable(int toolbarHeight) override;
    void ShowTable() override;
    void ResetGame() override;
    void SetColours(const COLORREF* text, const COLORREF* back) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void SetTurn(unsigned seat, bool isLead) override;
    void ShowTurnStatus(bool isLead, bool asMessage) override;
    void ComputerPlay(unsigned seat) override;
    void EndHand() override;
    void ApplyQueuedPlay(unsigned seat) override;
    void SeedRandom(unsigned seed) override;
    void OnCardClicked(Card* card) override;
    void OnRightClick() override;
    bool CreateOptionsPage(HWND parent) override;
    void ShowOptionsPage(bool show, bool editable) override;
    void CommitOptionsPage() override;
    void LoadOptions() override;
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    // The answers come from the asker's partner.
    unsigned MoveRecordSender(const std::uint8_t* record) const override;
    void CardPlaces(std::vector<const BaseHand*>& places) const override;
    bool IsReachable() const override;
    bool IsReachableQueue(unsigned seat) const override;
    unsigned MostTricks() const override;

    // ---- Partnerships and cards.
    unsigned TeamOfSeat(unsigned seat) const;
    unsigned OtherTeamOfSeat(unsigned seat) const;
    static bool IsWild(const Card& card);
    bool IsBonusCard(const Card& card) const;
    static std::int32_t CardPoints(const Card& card);
    std::size_t FirstEmptySlot(unsigned seat) const;
    void ShowCardCount(unsigned seat);
    // A member seat of the partnership (its score is the partnership's).
    unsigned SeatOfTeam(unsigned team) const;

    // ---- The rules. checkOnly tests without changing anything (the
    // refusal messages are still shown when not quiet).
    bool MeldIntoSlot(Card* extra, unsigned seat, std::size_t slot, bool quiet, bool checkOnly = false);
    bool TakeDiscardPile(unsigned seat, bool checkOnly = false);
    // The local user's discard checks. A concealed partnership short of its
    // requirement is asked whether to retrieve its melds: `retrieve` tells
    // the answer (the caller carries it out); nothing changes here. With
    // ask false nothing is asked or shown (the judging of a record).
    bool CanDiscard(unsigned seat, bool ask = true, bool* retrieve = nullptr);
    bool WildDiscardAllowed(unsigned seat, const Card* card) const;
    void Discard(unsigned seat, Card* card);
    // raiseForUser: the user drew it himself, and showPicked raises it.
    void DrawCard(unsigned seat, bool raiseForUser = false);
    void PickUpMeld(unsigned seat, std::size_t slot);
    bool TeamHasNaturalTriple(unsigned seat) const;
    std::int32_t MinimumInitialMeld(unsigned team) const;
    void LayBonusCard(unsigned seat, Card* card);
    // The answer a computer partner gives to a seat's ask to go out.
    bool ComputerAgreesToGoOut(unsigned partner) const;
    unsigned CanastasNeeded() const { return need2ToEnd ? 2 : 1; }

    // ---- Scoring.
    std::int32_t ScoreLeftoverMeld(unsigned team, std::size_t slot, std::int32_t& penalties, std::wstring& recap);
    bool CheckScoreLimit();
    // The scoring run without the dialog and the end of hand: the recap
    // text of both partnerships, the totals added to the scores.
    std::wstring ScoreHand(std::array<std::int32_t, kTeams>& totals);

    // ---- Moves.
    void SubmitMove(unsigned seat, CanastaMoveKind kind, std::uint32_t value, bool send);
    // The seat whose move the table waits for: the turn's, or the partner's
    // while the turn's ask to go out awaits its answer.
    unsigned AwaitedSeat() const;

    // ---- The computer player.
    bool ComputerTurn(unsigned seat);
    void LayBonusCards(unsigned seat);
    bool ShouldMeld(unsigned seat, const Card* top);
    bool MayMeldRank(unsigned seat, std::uint32_t rank) const;
    bool TeamHasMeldOfRank(unsigned team, std::uint32_t rank) const;
    std::size_t CountRankHeld(unsigned seat, std::uint32_t rank, bool withPile) const;
    bool TryInitialMeld(unsigned seat);
    bool MeldRank(unsigned seat, std::uint32_t rank);
    bool AddWildsToMelds(unsigned seat, bool doIt);
    bool LayOffOnMeld(unsigned seat, std::uint32_t rank, std::size_t slot, int maxWilds);
    bool MeldStep(unsigned seat);
    bool ComputerDiscard(unsigned seat);
    int DiscardSafetyScore(unsigned seat, const Card& card) const;
    int DiscardHandScore(unsigned seat, const Card& card) const;

    // ---- Clicks.
    static void StockClickCallback(void* game, BaseHand* hand, Card* card);
    static void DiscardPileClickCallback(void* game, BaseHand* hand, Card* card);
    static void MeldSlotClickCallback(void* game, BaseHand* hand, Card* card);
    static void CanastaPileClickCallback(void* game, BaseHand* hand, Card* card);
    static void BonusPileClickCallback(void* game, BaseHand* hand, Card* card);
    void OnStockClicked();
    void OnDiscardPileClicked();
    void OnMeldSlotClicked(const BaseHand* hand);
    void OnCanastaPileClicked(const BaseHand* hand);
    void OnBonusPileClicked(const BaseHand* hand);
    void ShowCanastaList(unsigned team);
    void ShowSlotCards(std::size_t slot, unsigned team);
    void ShowBonusCards(unsigned team);

    // ---- Read-only views for tests.
    const SelectableHand& GetDiscardPile() const { return *discardPile; }
    const SelectableHand& GetSlot(unsigned team, std::size_t slot) const { return *meldSlots.at(team).at(slot); }
    const Hand& GetOutOfPlay() const { return *outOfPlay; }
    const CanastaOptionsPage& GetOptionsPage() const { return optionsPage; }

protected:
    // What becomes of a seat's front record: applied, dropped as late (a
    // correct program can make it), or refused.
    enum class Verdict { Apply, Late, Refuse };
    Verdict Judge(unsigned seat, const CanastaMove& move) const;
    void ApplyMove(unsigned seat, const CanastaMove& move);
    bool AskPending(unsigned seat) const;
    bool HasQueued(unsigned seat, CanastaMoveKind kind) const;
    // The partnership's own status-1 melds back into the seat's hand.
    void TakeBackMelds(unsigned seat, std::uint32_t which);
    void ResetHandState();
    // The piles on the table between the hands: the discard pile, then each
    // partnership's canastas, bonus cards and meld slots.
    std::vector<BaseHand*> TablePiles() const;
    void SaveOptions() const;
    void WriteOptionValues(LwLibrary::LwXml& writer) const;
    bool ReadOptionValue(LwLibrary::LwXml& reader, const wchar_t* name);
    void ApplyDealSettings();
    CanastaOptionsPage::Values OptionValues() const;
    std::wstring CardName(const Card& card) const;
    void ShowRecap(const std::wstring& body);
    bool IsLocalPerson(unsigned seat) const;
    // Every raised card of the seat's hand lowered.
    void LowerAll(unsigned seat);
    // The meld's rank: of its natural cards, kWildMeld without any.
    static std::uint32_t MeldRankOf(const BaseHand& slot);
    static std::size_t WildCount(const BaseHand& hand);

    // The computer's choice for a person's seat at an online table (the
    // harness plays every seat so): the turn is computed on a copy of the
    // table and becomes that seat's move records, which every program applies.
    void ComputeMovesFor(unsigned seat);
    void Record(unsigned seat, CanastaMoveKind kind, std::uint32_t value);
    void ComputerToggle(unsigned seat, Card* card);
    void ComputerRaise(unsigned seat, Card* card);
    bool ComputerMeld(unsigned seat, std::size_t slot);
    // Toggles the hand's first wild card (false when it has none), then
    // every card of the rank.
    bool ComputerRaisePairWithWild(unsigned seat, std::uint32_t rank);
    void ComputerDiscardCard(unsigned seat, Card* card);
    // The seat's hand in its order: the shared one while it is computed for.
    void SortSeat(unsigned seat);
    // The person's choice draws from a generator of its own: no other
    // program makes it, and the table's shared draws stay alike.
    LwLibrary::LwRandom& ChoiceRandom();
    LwLibrary::LwRandom userChoice_;
    std::vector<CanastaMove>* recording_ = nullptr;
    unsigned recordingSeat_ = kSeats;

    std::array<std::wstring, kTeams> canastaLists;
    std::array<std::wstring, kTeams> canastaRecaps;
    CanastaOptionsPage optionsPage;
    std::unique_ptr<SelectableHand> discardPile;
    std::array<std::unique_ptr<SelectableHand>, kTeams> canastaPiles;
    std::array<std::unique_ptr<SelectableHand>, kTeams> bonusPiles;
    std::array<std::array<std::unique_ptr<SelectableHand>, kSlots>, kTeams> meldSlots;
    // Out of sight: the six cards of each canasta that leave play.
    std::unique_ptr<Hand> outOfPlay;
    std::array<std::array<std::uint32_t, kSlots>, kTeams> meldStatus{};
    std::array<std::int32_t, kTeams> openingNeed{};
    std::array<std::int32_t, kTeams> bonusPoints{};
    std::array<std::int32_t, kTeams> meldPoints{};
    std::array<std::array<bool, kRanks>, kTeams> canastaRanks{};
    std::array<bool, kTeams> concealed{{true, true}};
    unsigned partnerSeat = 2;
    unsigned leftSeat = 1;
    unsigned rightSeat = 3;
    unsigned otherTeam = 0;
    unsigned localTeam = 0;
    std::uint32_t initialCards = 11;
    std::uint32_t keepInfo = 0;
    std::uint8_t askFinish = 0;
    bool allowAces = false;
    bool allowSevens = false;
    bool allowWilds = false;
    bool allThrees = false;
    bool need1ToScore = false;
    bool need2ToEnd = false;
    bool needDraw = true;
    bool showPicked = false;
    bool playForScore = false;
    bool startDiscards = true;
};
