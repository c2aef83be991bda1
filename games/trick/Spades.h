// Spades: four players each for himself, thirteen cards each, spades always
// trump. Every hand each player bids the tricks he expects to take, or nil;
// one far enough behind may bid blind, before seeing his cards, for double
// points, or blind nil. Overtricks are bags, and every ten of them may cost
// 100 points. Eight deals make a game; ten options change the rules.
#pragma once

#include "framework/BaseHand.h"
#include "framework/CheckBoxOptionPage.h"
#include "games/trick/TrickGame.h"
#include "lib/LwComboBox.h"
#include "lib/LwLabel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace LwLibrary {
class LwStatusBar;
class LwXml;
} // namespace LwLibrary

class Deck;

// The bid word: bits 0-3 the tricks bid, 0x10 nil, 0x20 blind.
constexpr std::uint32_t kSpadesBidNumber = 0x0F;
constexpr std::uint32_t kSpadesBidNil = 0x10;
constexpr std::uint32_t kSpadesBidBlind = 0x20;
constexpr std::uint32_t kSpadesBidBlindNil = kSpadesBidNil | kSpadesBidBlind;
constexpr std::uint32_t kNoForbiddenBid = 0xFF;

// The nine yes-or-no options, in the order the page, the files and the
// block list them.
enum SpadesFlag : std::size_t {
    kAllowBlind,
    kAllowBlindNil,
    kAllowExact,
    kAllowSpadeLead,
    kAllowTrumpFirst,
    kAllowZero,
    kLeadHigh,
    kSpadeTwoHigh,
    kUseSandbag,
    kSpadesFlagCount
};

struct SpadesOptions {
    // The score a player must be behind by before he may bid blind; 0: none.
    std::int32_t deficit = 100;
    std::array<bool, kSpadesFlagCount> flags{false, true, true, true, true, false, false, false, true};

    bool operator==(const SpadesOptions& other) const { return deficit == other.deficit && flags == other.flags; }
    bool operator!=(const SpadesOptions& other) const { return !(*this == other); }
};

// The thirteen spades' ranks: with twoHigh the two ranks highest (14), the
// ace 13 and so on down to the three at 2; otherwise as printed. The faces
// stay those of the printed cards.
void SetSpadeRanks(Deck& deck, bool twoHigh);

// The game's page in the options dialog: a box for each of the nine
// options, the deficit list and its label. The windows exist only between
// Create and Destroy.
class SpadesOptionPage {
public:
    static constexpr std::size_t kControls = kSpadesFlagCount + 2;

    explicit SpadesOptionPage(LwLibrary::LwAppWindows* app);
    ~SpadesOptionPage();
    SpadesOptionPage(const SpadesOptionPage&) = delete;
    SpadesOptionPage& operator=(const SpadesOptionPage&) = delete;

    // Builds the controls on the parent, hidden, showing `options`; false,
    // and nothing left behind, when one cannot be made.
    bool Create(HWND parent, const SpadesOptions& options);
    void Show(bool editable);
    void Hide();
    void Destroy();
    bool Exists() const;

    // What the controls say now.
    SpadesOptions Selected() const;

    // For tests: the controls themselves.
    const LwLibrary::LwCheckBox& Box(std::size_t flag) const { return boxes.Box(flag); }
    const LwLibrary::LwComboBox& DeficitBox() const { return deficitBox; }
    const LwLibrary::LwLabel& DeficitLabel() const { return deficitLabel; }

private:
    LwLibrary::LwAppWindows* app;
    CheckBoxOptionPage<kSpadesFlagCount> boxes;
    LwLibrary::LwComboBox deficitBox;
    LwLibrary::LwLabel deficitLabel;
};

class Spades : public TrickGame {
public:
    static constexpr unsigned kSeats = 4;
    static constexpr std::size_t kOptionsBlockSize = 12;

    Spades(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);
    ~Spades() override;

    // The game registry's entry.
    static const wchar_t* GetName();
    static int GetIndex();
    // Null when the game cannot be made.
    static CardGame* Create(LwLibrary::LwStatusBar* statusBar, HWND mainWindow, const CardRenderer* renderer);

    // The user's card click is the trick games' shared one.
    using TrickGame::OnCardClicked;

    const wchar_t* GetDisplayName() const override;
    int GetRulesResourceId() const override;
    void SetPosition(unsigned seat) override;
    // A saved game brings its own options; one that is refused leaves the
    // user's in force.
    void RestoreGame() override;
    bool CreateOptionsPage(HWND parent) override;
    void StartHand(bool newGame, bool fromNetwork) override;
    void LayoutTable(int toolbarHeight) override;
    void LoadOptions() override;
    void CommitOptionsPage() override;
    void ShowOptionsPage(bool show, bool editable) override;
    bool LoadXml(LwLibrary::LwXml& reader) override;
    void SaveXml(LwLibrary::LwXml& writer) override;
    void ComputerBid(unsigned seat) override;
    void ComputerPlay(unsigned seat) override;
    void EndBidding() override;
    void EndTrick() override;
    void LocalBid(unsigned seat) override;
    void PlayCard(unsigned seat, Card* card) override;
    void ApplyQueuedBid(unsigned seat) override;
    // The twelve bytes: DEFICIT's low 16 bits, the nine options, a reserved 0.
    std::vector<std::uint8_t> GetOptionsBlock() const override;
    BlockUse UseOptionsBlock(const std::uint8_t* block, std::size_t length) override;
    // What a deal of Spades can come to: the bidding round with its bids,
    // the hands against the tricks taken and the trick on the table, the
    // trick memory, the options and the bags.
    bool IsReachable() const override;
    // Spades rank as the option says.
    bool IsReachableFace(const Card& card) const override;
    // A seat's bid stays queued until the bidding ends, its card on the
    // table until the trick ends.
    std::size_t KeptRecords(unsigned seat) const override;
    // ... and a bid waiting to be applied is one the rules allow.
    bool IsReachableQueue(unsigned seat) const override;

    // ---- The rules, for the game itself and for tests.
    // How far the seat is behind the leader (0 when nobody is ahead).
    std::int32_t ScoreDeficit(unsigned seat) const;
    bool CanBidBlind(unsigned seat) const;
    bool CanBidBlindNil(unsigned seat) const;
    // The bids made so far this hand (the seats after the dealer before the
    // one to bid) and the sum of their numbers.
    std::pair<unsigned, std::uint32_t> CountBidsMade() const;
    // Whether the seat may bid this word now.
    bool IsAllowedBid(unsigned seat, std::uint32_t bid) const;
    // The number the last bidder may not bid when the bids may not make 13
    // (0 included, with a zero bid allowed); kNoForbiddenBid: none.
    std::uint32_t ForbiddenNumber() const;
    // A hand's points for the bid and the tricks taken; with useSandbag the
    // overtricks join `bags`, and every full ten costs 100.
    static std::int32_t ScoreHand(std::uint32_t bid, std::uint32_t tricks, bool useSandbag, std::uint32_t& bags);
    // What the seat's label shows for the bid.
    std::wstring BidText(std::uint32_t bid) const;

    // The user's bid list and dialog: the bid word chosen.
    std::uint32_t RunBidDialog(bool allowZero, bool allowNil, std::uint32_t forbidden);
    static std::vector<BidChoice> BidChoices(const std::wstring& nilText, bool allowZero, bool allowNil,
                                             std::uint32_t forbidden);

    // ---- The computer player.
    std::uint32_t ChooseBid(unsigned seat);
    Card* ChooseCard(unsigned seat);

    // ---- Read-only views.
    const SpadesOptions& GetOptions() const { return options; }
    std::uint32_t GetBags(unsigned seat) const { return bags.at(seat); }
    const SpadesOptionPage& GetOptionsPage() const { return optionPage; }

protected:
    // The options into the trick memory and the spade ranks. The ranks
    // change only between hands: a hand is played to its end as dealt.
    void ApplyOptions();
    void SetOptions(const SpadesOptions& value);
    void SaveOptions() const;
    void WriteOptionValues(LwLibrary::LwXml& writer) const;
    // Reads the element when it is one of the ten; false for any other.
    bool ReadOptionValue(LwLibrary::LwXml& reader, const wchar_t* name, SpadesOptions& into) const;
    // The seat's cards shown face up now.
    void ShowFaces(unsigned seat);

    SpadesOptions options;
    std::array<std::uint32_t, kSeats> bags{};
    SpadesOptionPage optionPage;
};
