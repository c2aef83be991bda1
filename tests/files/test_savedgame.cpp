// Saved games: a game saved in the middle of a trick and restored into a
// fresh game goes on as if never interrupted; the file's form; damaged and
// cut files are told to the user, kept aside and never reach a seat that does
// not exist; a save that cannot be written leaves the old file and the game.
// Also the games' options file helpers.
// ctest: RESOURCE_LOCK desktop
#include <doctest/doctest.h>

#include "game/HighCard.h"
#include "lib/LwHelpers.h"
#include "lib/LwRijndael.h"
#include "lib/LwXml.h"
#include "support/TestFiles.h"
#include "support/WideText.h"

#include "VantrelKeys.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Full text of the dialog when a refused file could be set aside. When it could not, the dialog
// starts with this text and a paragraph naming the path follows, so that test compares against a
// longer string.
const wchar_t kRestoreFailed[] = L"There was a problem restoring your saved game.";

// HighCard with a saved game of its own, as a real game keeps one: its
// element around CARDGAME, then the trick, the taken cards and who played
// which card of the trick. Its listed name has a blank, as some games' do.
class SavingHighCard : public HighCard {
public:
    using HighCard::HighCard;
    using CardGame::restored;

    // The blank ends up in the file names, "High CardSave.xml" and "High CardOptions.xml", and the
    // same name is expected as the caption of the dialogs.
    const wchar_t* GetDisplayName() const override { return L"High Card"; }

    // Elements come out in the order CARDGAME, TRICK, TAKEN, TRICKSEATS. The layout test compares
    // the whole text, so a new or moved element here has to be mirrored there as well as in
    // LoadXml.
    void SaveXml(LwXml& writer) override
    {
        writer.BeginElement(L"HIGHCARD");
        CardGame::SaveXml(writer);
        writer.BeginElement(L"TRICK");
        trick.SaveXml(writer, *deck);
        writer.EndElement();
        writer.BeginElement(L"TAKEN");
        taken.SaveXml(writer, *deck);
        writer.EndElement();
        // The seats are unsigned in the game and are copied into signed numbers because that is
        // the list type handed to the writer. The order of play in the trick is kept.
        writer.WriteIntList(L"TRICKSEATS", std::vector<std::int32_t>(trickSeats.begin(), trickSeats.end()));
        writer.EndElement();
    }

    // Walks the elements one after another until the closing HIGHCARD tag. Success needs both that
    // tag and a CARDGAME that loaded, so a text which stops early counts as a failure even if all
    // before it was good.
    bool LoadXml(LwXml& reader) override
    {
        // The pile that the next HAND belongs to. TRICK and TAKEN hold the same kind of HAND
        // element, so only the enclosing element tells them apart.
        BaseHand* into = nullptr;
        bool haveGame = false;
        while (wchar_t* name = reader.NextElement()) {
            const bool end = reader.IsEndTag();
            if (StrEqualsIgnoreCase(name, L"HIGHCARD")) {
                if (end)
                    return haveGame;
            } else if (StrEqualsIgnoreCase(name, L"TRICK") || StrEqualsIgnoreCase(name, L"TAKEN")) {
                // The closing tag clears the target again, so a HAND outside TRICK and TAKEN fills
                // neither pile.
                into = end ? nullptr : StrEqualsIgnoreCase(name, L"TRICK") ? &trick : &taken;
            } else if (end) {
                // The closing tags of all other elements need no action. Skipping them here keeps
                // the branches below for opening tags, otherwise a closing CARDGAME or HAND would
                // start a second load.
                continue;
            } else if (StrEqualsIgnoreCase(name, L"CARDGAME")) {
                // A failure of the framework's part ends the load at once. The trick and the taken
                // cards follow it in the text and are then not read.
                if (!CardGame::LoadXml(reader))
                    return false;
                haveGame = true;
            } else if (StrEqualsIgnoreCase(name, L"HAND") && into) {
                if (!into->LoadXml(reader, *deck))
                    return false;
            } else if (StrEqualsIgnoreCase(name, L"TRICKSEATS")) {
                // A null text leaves trickSeats as it was. Otherwise the whole list is replaced,
                // not added to.
                if (wchar_t* raw = reader.ReadText(L"TRICKSEATS")) {
                    std::vector<std::int32_t> order;
                    LwXml::ReadIntList(raw, order);
                    trickSeats.assign(order.begin(), order.end());
                }
            }
        }
        // The elements ran out before the closing HIGHCARD tag. The damaged-file case cut off
        // before TRICK ends up here, although its CARDGAME is complete.
        return false;
    }
};

// A game together with the table it plays on. By default it has four seats, three cards per deal
// and two deals, which gives six tricks in a whole game; several checks below count on these
// numbers.
struct SavingTable {
    explicit SavingTable(const std::wstring& folder, unsigned seats = 4, unsigned cardsPerDeal = 3,
                         unsigned dealsPerGame = 2)
        : game(std::make_unique<SavingHighCard>(table, seats, cardsPerDeal, dealsPerGame))
    {
        // No pause for the computer players and no sound, so that whole games can be run inside a
        // test.
        game->SetComputerDelay(0);
        game->SetSoundEnabled(false);
        // Both folders are the test's temporary one. Two games that share a folder also share the
        // saved game, which is how a fresh game finds what another has saved.
        game->SetDataDirectory(folder.c_str());
        game->SetHallOfFameDirectory(folder.c_str());
    }
    // Through these two operators a test writes *t where the game itself is wanted and t->Member()
    // for its members, while the table stays reachable as t.table.
    SavingHighCard& operator*() { return *game; }
    SavingHighCard* operator->() { return game.get(); }

    // The game is built with a reference to the table. Members are built in the order of
    // declaration and destroyed in reverse, so the table must stay declared before the game to
    // outlive it.
    GameTable table;
    std::unique_ptr<SavingHighCard> game;
};

GameDriver::PileList Piles()
{
    return HighCard::PileList();
}

// The seat's queued moves; the queue is read from its front and put back.
std::vector<Bytes> Queue(Player& s)
{
    // Two copies are kept: byte vectors to return, and the buffers in their own type to put back.
    // Reading empties the queue for a moment, which is why the player cannot be const here.
    std::vector<Bytes> moves;
    std::vector<MoveBuffer> taken;
    while (s.MoveCount() > 0) {
        MoveBuffer move{};
        // The bytes are copied out before PopMove takes the move off the queue.
        std::memcpy(move.data(), s.FrontMove(), move.size());
        taken.push_back(move);
        moves.emplace_back(move.begin(), move.end());
        s.PopMove();
    }
    // The queue is empty now, so adding the moves from first to last restores the order in which
    // they were found.
    for (const MoveBuffer& move : taken)
        s.QueueMove(move.data(), move.size());
    return moves;
}

// Everything a restore must bring back, beyond the harness's snapshot:
// card order and faces, queues, names, the loop's fields and the trick memory.
std::string Details(SavingHighCard& g)
{
    // Builds one string out of everything, so that two games can be compared with a single check
    // and a mismatch shows both states in the test report.
    std::string out;
    // Each card gives its id, u or d for face up or down, and its rank; a card with id 17, face
    // up, of rank 5 becomes "17u5,". The order of the entries counts too.
    auto ids = [&](const BaseHand& hand) {
        for (const HandEntry& e : hand.Entries())
            out += std::to_string(e.card->id) + (e.card->isUp ? "u" : "d") + std::to_string(e.card->rank) + ",";
        out += " ";
    };
    // STATUS is part of the text, and SaveGame changes it to kStateSaved. Whoever compares a
    // restored game with the saved one must therefore take the details before saving.
    out += "state " + std::to_string(g.STATUS) + " turn " + std::to_string(g.TURN) + " dealer " +
           std::to_string(g.DEALER) + " position " + std::to_string(g.POSITION) + " delay " +
           std::to_string(g.DELAY) + " game " + std::to_string(g.GAME) + " deal " + std::to_string(g.cardsPerDeal);
    for (unsigned seat = 0; seat < g.GetPlayerCount(); ++seat) {
        Player& p = g.Seat(seat);
        out += " | ";
        ids(p);
        std::string name;
        // Each character is narrowed to one byte, which loses nothing for the plain ASCII names
        // that these comparisons use.
        for (wchar_t c : p.GetName())
            name.push_back(static_cast<char>(c));
        out += name + (p.isComputer ? " computer" : " person") + (p.IsDealer() ? " dealer" : "") + " score " +
               std::to_string(p.score) + " tricks " + std::to_string(p.tricks) + " bid " + std::to_string(p.bid) +
               " queue";
        // Queue empties and refills the seat's queue, so taking the details leaves the moves as
        // they were.
        for (const Bytes& move : Queue(p)) {
            out += " ";
            for (std::uint8_t b : move)
                out += std::to_string(b) + ".";
        }
    }
    out += " | deck ";
    ids(*g.GetDeck());
    out += "| trick ";
    ids(g.trick);
    out += "| taken ";
    ids(g.taken);
    out += "| seats ";
    for (unsigned s : g.trickSeats)
        out += std::to_string(s) + ",";
    const PlayTracker& t = g.GetTracker();
    out += " | played " + std::to_string(t.playedCount) + " winner " + std::to_string(t.winnerSeat);
    // A missing lead or winning card is written as 0, and so is an empty entry of the trick below,
    // so a pointer that is null in only one of two games shows up as a difference.
    out += " lead " + std::to_string(t.leadCard ? t.leadCard->id : 0);
    out += " best " + std::to_string(t.winnerCard ? t.winnerCard->id : 0);
    for (const Card* card : t.thisTrick)
        out += " " + std::to_string(card ? card->id : 0);
    return out;
}

// The stopping point for most tests: second deal, two of the four seats have played to the trick,
// and cards have been taken already. That way the hands, the trick, the taken cards and the queues
// all hold something to save.
bool InMiddleOfTrick(CardGame& game)
{
    // The driver hands over the base class. The cast is right only for a game made as
    // SavingHighCard, as SavingTable does.
    auto& g = static_cast<SavingHighCard&>(game);
    return g.GAME == 2 && g.STATUS == kStatePlaying && g.trick.Count() == 2 && g.taken.Count() > 0;
}

// A game of four seats played to the middle of a trick of its second deal.
void PlayToMiddle(SavingHighCard& game, GameDriver& driver, unsigned seed)
{
    // The seed fixes the course of the game; two games started with the same seed and the same
    // seats reach this point in the same state, which the first test relies on.
    game.StartOnlineGame(seed, true);
    // The test ends here if the point is not reached, since everything after it needs a trick that
    // has been started.
    REQUIRE_MESSAGE(driver.RunUntil(InMiddleOfTrick, 5000), driver.Report());
}

// The same text that a save would encipher, but without a file and without the change of STATUS
// that SaveGame makes. The game can go on afterwards.
std::wstring PlainText(SavingHighCard& game)
{
    LwXml writer;
    game.SaveXml(writer);
    return writer.GetOutputText();
}

// Writes a saved game from its plain text, as the game would.
void WriteSaved(const std::wstring& path, const std::wstring& text, const Bytes& key = VantrelKeys::SavedGame())
{
    // The text is turned into UTF-16 bytes, enciphered in CBC mode and written as it comes out,
    // with no header. Passing another key gives a file of the right form that cannot be read.
    Bytes cipher;
    LwRijndael aes(key);
    REQUIRE(aes.EncryptCbc(Utf16Bytes(text), cipher));
    REQUIRE(WriteAllBytes(path, cipher));
}

// The first element `name` (empty or with a value) set to `value`.
std::wstring SetElement(std::wstring text, const std::wstring& name, const std::wstring& value)
{
    // The writer shortens a zero to an empty element, so a dealer at seat 0 stands in the text as
    // <DEALER/> and one at seat 3 as <DEALER>3</DEALER>. Both forms have to be looked for.
    const std::wstring empty = L"<" + name + L"/>";
    const std::wstring open = L"<" + name + L">";
    const std::wstring close = L"</" + name + L">";
    const std::size_t e = text.find(empty);
    const std::size_t o = text.find(open);
    // Whichever form comes first is the one replaced. For an element that occurs once per seat,
    // such as NAME, this means the first seat's.
    if (e != std::wstring::npos && (o == std::wstring::npos || e < o))
        return text.replace(e, empty.size(), open + value + close);
    REQUIRE(o != std::wstring::npos);
    const std::size_t c = text.find(close, o);
    REQUIRE(c != std::wstring::npos);
    // The span runs from the opening tag to the end of the closing one. For <TURN>1</TURN> the
    // closing tag starts 7 characters after the opening one and is 7 long, so 14 characters are
    // replaced.
    return text.replace(o, c + close.size() - o, open + value + close);
}

// A card's element exactly as the deck writes it, so it can be searched for in a saved text or
// inserted into one.
std::wstring CardText(SavingHighCard& game, const Card* card)
{
    LwXml writer;
    game.GetDeck()->WriteCard(writer, card);
    return writer.GetOutputText();
}

// True for folders as well as files. If the attributes cannot be read for some other reason, the
// path counts as not there.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Three games take part: one is saved, one plays on without a break, and a fresh one restores the
// save. The fresh one must match the saved game first and then the unbroken one, step by step up
// to the end.
TEST_CASE("A game saved in the middle of a trick goes on after the restore as if it had never stopped")
{
    struct Case {
        unsigned seed;
        unsigned position; // the user's seat; the others are computers
    };
    // Seat 0 and another seat are both tried because a position of 0 is written as an empty
    // element and 2 as a number, so the two take different forms in the file.
    const Case cases[] = {{4711, 0}, {815, 2}};
    for (const Case& c : cases) {
        CAPTURE(c.position);
        TempFolder folder;
        TempFolder otherFolder; // the uninterrupted game's hall of fame
        AutoAnswer answers;
        // The new-game question at the end is answered with no, so each game comes to rest in the
        // idle state after one game instead of starting another.
        answers.SetChoice(NoNewGame());

        // The same seed and the same moves: `saved` is saved, `straight` never is.
        SavingTable saved(folder.Path());
        SavingTable straight(otherFolder.Path());
        // Seats and position are set before the first deal and alike in both games; any difference
        // here would show in the comparisons below.
        for (SavingHighCard* game : {saved.game.get(), straight.game.get()}) {
            for (unsigned seat = 0; seat < 4; ++seat)
                game->SetPlayer(seat, seat == c.position ? L"Card Shark" : L"Computer", seat != c.position);
            game->SetPosition(c.position);
        }
        GameDriver savedDriver(*saved, Piles(), &answers);
        GameDriver straightDriver(*straight, Piles(), &answers);
        PlayToMiddle(*saved, savedDriver, c.seed);
        PlayToMiddle(*straight, straightDriver, c.seed);
        // If the two already differed now, later differences would say nothing about the restore.
        REQUIRE(Details(*saved) == Details(*straight));
        REQUIRE(saved->Seat(saved->trickSeats[0]).MoveCount() == 1); // the trick's moves are still queued

        // Taken before SaveGame, because the state becomes kStateSaved with the save while the
        // restored game must be back in the state it was saved from.
        const std::string before = Details(*saved);
        const std::string snapshot = savedDriver.Snapshot();
        REQUIRE(saved->SaveGame());
        CHECK(saved->STATUS == kStateSaved);
        const std::wstring path = folder / L"High CardSave.xml";
        // The save is the only file in the folder, so no temporary file stayed behind.
        CHECK(ListFolder(folder.Path()) == std::vector<std::wstring>{L"High CardSave.xml"});

        // The next start of the program: a fresh game restores it.
        SavingTable resumed(folder.Path());
        GameDriver resumedDriver(*resumed, Piles(), &answers);
        // Forget drops the dialogs recorded so far, so the empty list checked after the restore
        // speaks for the restore alone.
        answers.Forget();
        answers.TopUp();
        resumed->RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK(resumed->restored);
        CHECK(Details(*resumed) == before);
        CHECK(resumedDriver.Snapshot() == snapshot);
        CHECK(resumed.table.Pane(0) == L"Deal 2 of 2"); // the table is shown
        CHECK_FALSE(Exists(path)); // resumed once
        resumedDriver.CheckNow();
        CHECK_MESSAGE(resumedDriver.Problems().empty(), resumedDriver.Report());

        // The generator is not part of a saved game: give both the same numbers
        // from here on, and the two must play the same rest of the game.
        resumed->SeedRandom(99);
        straight->SeedRandom(99);
        // The restored game starts its list of played cards empty, while the unbroken one also has
        // the cards from before the save. This count marks where the common part begins.
        const std::size_t playedBefore = straight->played.size();
        CHECK(resumedDriver.Step());
        CHECK(straightDriver.Step());
        CHECK(Details(*resumed) == Details(*straight)); // the same next step
        answers.Forget();
        auto over = [](CardGame& g) {
            return static_cast<SavingHighCard&>(g).gamesEnded == 1 && g.GetState() == kStateIdle;
        };
        // Both drivers share one answerer, so the games finish one after the other, with the texts
        // of the first copied and forgotten before the second runs.
        CHECK_MESSAGE(straightDriver.RunUntil(over, 20000), straightDriver.Report());
        const std::vector<std::wstring> straightTexts = answers.Texts();
        answers.Forget();
        CHECK_MESSAGE(resumedDriver.RunUntil(over, 20000), resumedDriver.Report());
        CHECK(answers.Texts() == straightTexts);
        CHECK(straightTexts.size() == 2); // the result, then the new-game question
        CHECK(Details(*resumed) == Details(*straight));
        CHECK(std::vector<std::uint32_t>(straight->played.begin() + static_cast<std::ptrdiff_t>(playedBefore),
                                         straight->played.end()) == resumed->played);
        // Two deals of three cards make six tricks, and the seats' scores must add up to that.
        // Points lost or counted twice by the restore would change the sum.
        CHECK(resumed->Seat(0).score + resumed->Seat(1).score + resumed->Seat(2).score + resumed->Seat(3).score == 6);
        const auto& trace = straightDriver.Trace();
        const auto& rest = resumedDriver.Trace();
        // The restored game's trace covers only the rest of the game, so it is compared with the
        // tail of the longer one. The size check comes first because the subtraction below would
        // otherwise leave the range.
        REQUIRE(rest.size() <= trace.size());
        CHECK(std::equal(rest.begin(), rest.end(), trace.end() - static_cast<std::ptrdiff_t>(rest.size())));

        // Selecting the game again starts it fresh: nothing is restored.
        SavingTable again(folder.Path());
        answers.Forget();
        answers.TopUp();
        again->RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK_FALSE(again->restored);
        CHECK(again->STATUS == kStateIdle);
    }
}

TEST_CASE("The saved file: the CARDGAME layout inside the game's element, enciphered with the saved-game key")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 1212);
    // A value other than 0, so that the DELAY element is written with its number and not in the
    // short empty form.
    t->DELAY = 7;
    REQUIRE(t->SaveGame());

    const Bytes cipher = ReadAllBytes(folder / L"High CardSave.xml");
    REQUIRE(!cipher.empty());
    CHECK(cipher.size() % 16 == 0);
    Bytes plain;
    REQUIRE(LwRijndael(VantrelKeys::SavedGame()).DecryptCbc(cipher, plain));
    std::wstring text;
    // Two bytes make one character, the low byte first: 3C 00 becomes 0x003C, the opening angle
    // bracket. The condition i + 1 keeps a single last byte from being read past the end.
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2)
        text.push_back(static_cast<wchar_t>(plain[i] | plain[i + 1] << 8));

    // The parts of the deck, the seats and the tracker as they write themselves.
    auto piece = [&](auto write) {
        // Runs one part's own writer on a fresh LwXml and returns its text. Only the frame around
        // the parts is spelled out by hand in this test.
        LwXml w;
        write(w);
        return w.GetOutputText();
    };
    Deck& deck = *t->GetDeck();
    const unsigned dealer = t->DEALER;
    const unsigned turn = t->TURN;
    // Follows the writer's rule for numbers: 0 gives the empty element, any other value the
    // opening tag, the digits and the closing tag, each followed by a line end.
    auto number = [](const wchar_t* name, unsigned value) {
        const std::wstring n(name);
        return value == 0 ? L"<" + n + L"/>\r\n" : L"<" + n + L">" + std::to_wstring(value) + L"</" + n + L">\r\n";
    };
    std::wstring expected = L"<HIGHCARD>\r\n<CARDGAME>\r\n";
    expected += piece([&](LwXml& w) { deck.SaveXml(w, deck); });
    expected += L"<PLAYERS>\r\n";
    // The number of a seat stands before its PLAYER element and not inside it, so the two belong
    // together only by their order.
    for (unsigned seat = 0; seat < 4; ++seat) {
        expected += number(L"PLAYERINDEX", seat);
        expected += piece([&](LwXml& w) { t->Seat(seat).SaveXml(w, deck); });
    }
    expected += L"</PLAYERS>\r\n";
    expected += piece([&](LwXml& w) { t->GetTracker().SaveXml(w, deck); });
    // STATUS is 2 although the game itself has moved on to kStateSaved by now: the file holds the
    // state to go back to. POSITION is empty because the user sits at seat 0.
    expected += number(L"DEALER", dealer) + L"<DEALCOUNT>3</DEALCOUNT>\r\n" + number(L"TURN", turn) +
                L"<POSITION/>\r\n<DELAY>7</DELAY>\r\n<GAME>2</GAME>\r\n<STATUS>2</STATUS>\r\n</CARDGAME>\r\n";
    expected += L"<TRICK>\r\n" + piece([&](LwXml& w) { t->trick.SaveXml(w, deck); }) + L"</TRICK>\r\n";
    expected += L"<TAKEN>\r\n" + piece([&](LwXml& w) { t->taken.SaveXml(w, deck); }) + L"</TAKEN>\r\n";
    // Two entries, because PlayToMiddle stops when two cards lie in the trick.
    expected += L"<TRICKSEATS>" + std::to_wstring(t->trickSeats[0]) + L"," + std::to_wstring(t->trickSeats[1]) +
                L"</TRICKSEATS>\r\n</HIGHCARD>\r\n";
    // Two bytes per character, rounded up to whole blocks of 16. A text of 100 characters has 200
    // bytes and gives 208; one of 96 has 192 and stays at 192, with no extra block.
    CHECK(cipher.size() == (expected.size() * 2 + 15) / 16 * 16);
    // Deciphering leaves the padding in place, so the expected text is filled up with zeros to the
    // same length before the two are compared.
    expected.resize(text.size(), L'\0'); // the zero padding
    CHECK(text == expected);
    // The seats' parts are what they look like on disk.
    CHECK(text.find(L"<PLAYER>\r\n<HAND>\r\n<CARDS>\r\n<CARD>\r\n<RANK>") != std::wstring::npos);
    CHECK(text.find(L"<NAME>Seat 2</NAME>\r\n") != std::wstring::npos);
    CHECK(text.find(L"<TAG_PLAYS>\r\n<TAG_PLAY>") != std::wstring::npos);
}

TEST_CASE("A saved file cut short: the user is told, the table is reset, the file is kept aside")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    answers.SetChoice(NoNewGame());
    PlayToMiddle(*t, driver, 3030);
    REQUIRE(t->SaveGame());
    const std::wstring path = folder / L"High CardSave.xml";
    Bytes bytes = ReadAllBytes(path);

    // Cuts into the text itself (the last block may hold only the line end
    // and the padding), into a block, at the start, and everything.
    const std::size_t cuts[] = {bytes.size() / 2, bytes.size() / 2 + 3, bytes.size() - 32, 40, 0};
    for (std::size_t keep : cuts) {
        CAPTURE(keep);
        // Written anew in every round, because the restore before it has moved the file away.
        REQUIRE(WriteAllBytes(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep))));
        SavingTable fresh(folder.Path());
        answers.Forget();
        GameDriver next(*fresh, Piles(), &answers);
        answers.TopUp();
        fresh->RestoreGame();
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == kRestoreFailed);
        // The game's own name, as every box of the game carries it.
        CHECK(answers.AskedDialogs()[0].caption == std::wstring(fresh->GetDisplayName()));
        CHECK(fresh->STATUS == kStateIdle);
        CHECK_FALSE(fresh->restored);
        CHECK_FALSE(fresh->IsBusy());
        for (unsigned seat = 0; seat < 4; ++seat) {
            CHECK(fresh->Seat(seat).score == 0);
            CHECK(fresh->Seat(seat).MoveCount() == 0);
        }
        CHECK_FALSE(Exists(path));
        // The size shows that the file was renamed with its content as it was. It also shows that
        // each round's file takes the place of the one set aside in the round before.
        CHECK(ReadAllBytes(folder / L"High CardSave.bad").size() == keep);

        // Never restored again; the game starts clean and plays to its end.
        answers.Forget();
        fresh->RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        // A failed restore must leave a game that can still be played, so a whole game follows it.
        fresh->StartOnlineGame(5, true);
        CHECK_MESSAGE(next.RunUntil([&](CardGame&) { return fresh->gamesEnded == 1; }, 20000), next.Report());
    }
}

TEST_CASE("A refused saved game that cannot be set aside is left as it is and told about once")
{
    TempFolder folder;
    const std::wstring path = folder / L"High CardSave.xml";
    // 100 bytes are six blocks of 16 and 4 bytes over, so this cannot be a complete enciphered
    // text.
    const Bytes damaged(100, 0x5A);
    REQUIRE(WriteAllBytes(path, damaged));
    // A folder where the file would be set aside: the rename fails.
    const std::wstring aside = folder / L"High CardSave.bad";
    REQUIRE(CreateDirectoryW(aside.c_str(), nullptr));
    // With a file in it the folder cannot be removed like an empty one, so the name stays taken.
    REQUIRE(WriteAllBytes(aside + L"\\keep.txt", std::string("x")));
    AutoAnswer answers;
    // Each round builds a new game, as selecting it again would. That the user has been told must
    // therefore be remembered somewhere that outlives the game object.
    for (int selection = 0; selection < 3; ++selection) {
        CAPTURE(selection);
        SavingTable fresh(folder.Path());
        answers.Forget();
        answers.TopUp();
        fresh->RestoreGame();
        if (selection == 0) {
            REQUIRE(answers.AskedDialogs().size() == 1);
            CHECK(answers.AskedDialogs()[0].text == std::wstring(kRestoreFailed) +
                                                        L"\n\nThe file could not be set aside, so it is left where it "
                                                        L"is: " +
                                                        path);
        } else {
            CHECK(answers.AskedDialogs().empty()); // not at every selection
        }
        CHECK(fresh->STATUS == kStateIdle);
        CHECK_FALSE(fresh->restored);
        CHECK(ReadAllBytes(path) == damaged); // nothing deleted
    }
    // The file goes first, since RemoveDirectoryW takes only an empty folder.
    DeleteFileW((aside + L"\\keep.txt").c_str());
    RemoveDirectoryW(aside.c_str());
}

// Each case is one change to a good text, written as a real file and restored into a fresh game.
// Either the game comes back in full, or the user is told once and the game stays idle with the
// values it was built with.
TEST_CASE("Damaged saved games: seats, counts, states and cards that do not fit the game")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 8080);
    // Taken as text without SaveGame, so the folder stays empty until the first case writes its
    // file.
    const std::wstring good = PlainText(*t);
    const std::string goodDetails = Details(*t);
    const Card* seat2Card = t->Seat(2).CardAt(0);
    const Card* seat1Card = t->Seat(1).CardAt(0);
    REQUIRE(seat1Card);
    REQUIRE(seat2Card);
    // The start of the deck's card list. A card inserted right after it becomes the deck's first
    // card.
    const std::wstring firstDeckCard = L"<DECK>\r\n<HAND>\r\n<CARDS>\r\n";

    struct Case {
        const char* what;
        std::wstring text;
        bool readable;
        unsigned dealCount; // when readable
    };
    std::wstring index9 = good;
    const std::size_t index3 = index9.find(L"<PLAYERINDEX>3</PLAYERINDEX>");
    REQUIRE(index3 != std::wstring::npos);
    // 28 is the length of the whole element: 13 for the opening tag, 1 for the digit and 14 for
    // the closing tag.
    index9.replace(index3, 28, L"<PLAYERINDEX>9</PLAYERINDEX>");
    std::wstring twoPlaces = good;
    // The card stays in seat 2's hand and is added to the deck as well, so the text is well formed
    // and only the contents contradict each other.
    twoPlaces.replace(twoPlaces.find(firstDeckCard), firstDeckCard.size(), firstDeckCard + CardText(*t, seat2Card));
    std::wstring foreignCard = good;
    foreignCard.replace(foreignCard.find(CardText(*t, seat1Card)), CardText(*t, seat1Card).size(),
                        L"<CARD>\r\n<ID>9999</ID>\r\n</CARD>\r\n");
    std::wstring noDeck = good;
    // Both tags are renamed, so the elements still nest properly and the load must fail for want
    // of a deck and not because of a broken tag.
    noDeck.replace(noDeck.find(L"<DECK>"), 6, L"<DECKS>");
    noDeck.replace(noDeck.find(L"</DECK>"), 7, L"</DECKS>");
    // With four seats, deals of 13 use 52 cards and are the most the deck allows; 14 would need
    // 56. 1073741824 is 2 to the power of 30, so four times that is 0 in 32 bits, and a check on
    // the plain product would let it through.
    const Case cases[] = {
        {"the file as written", good, true, 3},
        {"PLAYERINDEX 9 of four seats reads into seat 3", index9, true, 3},
        {"a dealer beyond the seats", SetElement(good, L"DEALER", L"4"), false, 0},
        {"a turn beyond the seats", SetElement(good, L"TURN", L"7"), false, 0},
        {"a position beyond the seats", SetElement(good, L"POSITION", L"4"), false, 0},
        {"a negative position", SetElement(good, L"POSITION", L"-1"), false, 0},
        {"a deal of the whole deck", SetElement(good, L"DEALCOUNT", L"13"), true, 13},
        {"a deal of more cards than the deck holds", SetElement(good, L"DEALCOUNT", L"14"), false, 0},
        {"a deal that wraps around when multiplied", SetElement(good, L"DEALCOUNT", L"1073741824"), false, 0},
        {"a state that is no state", SetElement(good, L"STATUS", L"3"), false, 0},
        {"the saved state itself", SetElement(good, L"STATUS", L"256"), false, 0},
        {"a card in two places", twoPlaces, false, 0},
        {"a card this deck does not have", foreignCard, false, 0},
        {"no deck", noDeck, false, 0},
        {"the game's own part cut off", good.substr(0, good.find(L"<TRICK>")), false, 0},
    };
    const std::wstring path = folder / L"High CardSave.xml";
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        WriteSaved(path, c.text);
        SavingTable fresh(folder.Path());
        GameDriver freshDriver(*fresh, Piles(), &answers);
        answers.Forget();
        answers.TopUp();
        fresh->RestoreGame();
        // Gone in both outcomes: a restored save is removed and a refused one renamed.
        CHECK_FALSE(Exists(path));
        if (c.readable) {
            CHECK(answers.AskedDialogs().empty());
            CHECK(fresh->restored);
            CHECK(fresh->cardsPerDeal == c.dealCount);
            // The deal of 13 changes cardsPerDeal, which is part of the details, so only the cases
            // that keep 3 can match the original.
            if (c.dealCount == 3)
                CHECK(Details(*fresh) == goodDetails);
            freshDriver.CheckNow();
            CHECK_MESSAGE(freshDriver.Problems().empty(), freshDriver.Report());
        } else {
            REQUIRE(answers.AskedDialogs().size() == 1);
            CHECK(answers.AskedDialogs()[0].text == kRestoreFailed);
            CHECK_FALSE(fresh->restored);
            CHECK(fresh->STATUS == kStateIdle);
            CHECK(Exists(folder / L"High CardSave.bad"));
            // Nothing out of range was taken over.
            CHECK(fresh->DEALER < 4);
            CHECK(fresh->TURN < 4);
            CHECK(fresh->POSITION == 0);
            // The value the game was built with must stand, even when the file asked for 14 cards
            // or more.
            CHECK(fresh->cardsPerDeal == 3);
            // A new game deals as usual.
            fresh->StartOnlineGame(17, true);
            for (unsigned seat = 0; seat < 4; ++seat)
                CHECK(fresh->Seat(seat).Count() == 3);
            freshDriver.CheckNow();
            CHECK_MESSAGE(freshDriver.Problems().empty(), freshDriver.Report());
        }
    }

    // doctest runs the test once for each subcase, with everything above repeated, so both start
    // after the whole list of cases.
    SUBCASE("Another key")
    {
        // The length is right and the blocks can be deciphered, but what comes out is not the
        // text. This must be told like any other damage.
        WriteSaved(path, good, VantrelKeys::HallOfFame());
        SavingTable fresh(folder.Path());
        answers.Forget();
        answers.TopUp();
        fresh->RestoreGame();
        REQUIRE(answers.AskedDialogs().size() == 1);
        CHECK(answers.AskedDialogs()[0].text == kRestoreFailed);
        CHECK(Exists(folder / L"High CardSave.bad"));
    }
    SUBCASE("No saved game: nothing happens")
    {
        // The cases above have left a file set aside, so the folder is not empty. The listing
        // before and after is compared instead.
        const auto files = ListFolder(folder.Path());
        SavingTable fresh(folder.Path());
        answers.Forget();
        answers.TopUp();
        fresh->RestoreGame();
        CHECK(answers.AskedDialogs().empty());
        CHECK(fresh->STATUS == kStateIdle);
        CHECK(ListFolder(folder.Path()) == files);
    }
}

// The files here can all be read as text; what is wrong is a state that play could not have led
// to. Each refused case breaks one rule, and next to several stands a neighbour that just keeps
// it.
TEST_CASE("A restore takes only what the framework's rules reach: faces, the loop's numbers, seats and queues")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 8181);
    const std::wstring good = PlainText(*t);
    REQUIRE(t->trickSeats.size() == 2);
    const unsigned played = t->trickSeats[0]; // has a card in the trick, its record kept
    const unsigned next = t->TURN;            // to play, nothing queued
    // The seat after the one to play, counted round the table: after seat 3 comes (3 + 1) % 4 = 0.
    // It has no card in the trick yet and it is not its turn, which the check below confirms for
    // the first player.
    const unsigned later = (next + 1) % 4;    // neither
    REQUIRE(t->Seat(next).MoveCount() == 0);
    REQUIRE(later != played);

    // The good game read back, changed, and saved again.
    auto altered = [&](const std::function<void(SavingHighCard&)>& change) {
        SavingTable copy(folder.Path());
        LwXml reader;
        reader.LoadText(good.c_str(), good.size());
        REQUIRE(copy->LoadXml(reader));
        change(*copy);
        return PlainText(*copy);
    };
    // Seat and named are separate so that a record naming one seat can be put into the queue of
    // another. A null card gives the id 0.
    auto queue = [](SavingHighCard& g, unsigned seat, const Card* card, unsigned named) {
        MoveRecord record{};
        record.cardId = card ? card->id : 0;
        record.seat = static_cast<std::uint8_t>(named);
        record.kind = kMovePlay;
        g.Seat(seat).QueueMove(&record, sizeof(record));
    };
    struct Case {
        const char* what;
        std::wstring text;
        bool restores;
    };
    const Case cases[] = {
        {"the file as written", good, true},
        // Faces: each card's rank and suit are its printed ones.
        {"a card's rank rewritten", altered([&](SavingHighCard& g) {
             Card& card = *g.Seat(2).CardAt(0);
             // Picks a rank that exists but is not the card's own: a 2 becomes a 3 and everything
             // else a 2.
             card.rank = card.rank == 2 ? 3 : 2;
         }), false},
        {"a card's suit rewritten", altered([&](SavingHighCard& g) { g.GetDeck()->CardAt(0)->suit ^= 1; }), false},
        {"a card without RANK (it would become a joker)",
         [&] {
             std::wstring text = good;
             const std::size_t at = text.find(L"<RANK>");
             // The 9 covers the closing tag of 7 characters and its line end, so the whole element
             // goes and the rest stays in form.
             return text.erase(at, text.find(L"</RANK>\r\n", at) + 9 - at);
         }(),
         false},
        // The loop's numbers.
        {"the longest pause", SetElement(good, L"DELAY", L"50"), true},
        {"a longer pause than any", SetElement(good, L"DELAY", L"51"), false},
        {"a deal past the game's deals", SetElement(good, L"GAME", L"3"), false},
        {"no deal number during a hand", SetElement(good, L"GAME", L"0"), false},
        {"a game saved while none was in progress", SetElement(good, L"STATUS", L"0"), false},
        {"a game saved after its end", SetElement(good, L"STATUS", L"128"), false},
        // The seats.
        {"a misspelt PLAYERS: no seat's hand read", [&] {
             std::wstring text = good;
             // The opening and closing tags are both renamed, so the section is skipped as unknown
             // and not taken for broken text.
             text.replace(text.find(L"<PLAYERS>"), 9, L"<PLAYERZ>");
             text.replace(text.find(L"</PLAYERS>"), 10, L"</PLAYERZ>");
             return text;
         }(),
         false},
        {"a seat's PLAYER left out", [&] {
             std::wstring text = good;
             const std::size_t at = text.find(L"<PLAYERINDEX>2</PLAYERINDEX>");
             // The cut runs from seat 2's number up to seat 3's, which takes out the number
             // together with the PLAYER element that follows it.
             return text.erase(at, text.find(L"<PLAYERINDEX>3</PLAYERINDEX>") - at);
         }(),
         false},
        {"more tricks than a deal has cards", altered([](SavingHighCard& g) { g.Seat(1).tricks = 4; }), false},
        {"a computer's seat a person's at an offline table",
         altered([](SavingHighCard& g) { g.Seat(3).isComputer = false; }), false},
        {"the user's seat a computer's", altered([](SavingHighCard& g) { g.Seat(0).isComputer = true; }), false},
        {"the dealer's mark on another seat",
         altered([](SavingHighCard& g) { g.Seat((g.DEALER + 1) % 4).SetDealer(); }), false},
        // The queues: the kept records of the trick, and at most one more on
        // the seat to play, a card it holds.
        {"the seat to play with its card chosen",
         altered([&](SavingHighCard& g) { queue(g, next, g.Seat(next).CardAt(0), next); }), true},
        {"... a card it does not hold",
         altered([&](SavingHighCard& g) { queue(g, next, g.GetDeck()->CardAt(0), next); }), false},
        {"... a record of another seat",
         altered([&](SavingHighCard& g) { queue(g, next, g.Seat(next).CardAt(0), later); }), false},
        {"... two cards", altered([&](SavingHighCard& g) {
             queue(g, next, g.Seat(next).CardAt(0), next);
             queue(g, next, g.Seat(next).CardAt(1), next);
         }),
         false},
        {"a card chosen by a seat whose turn it is not",
         altered([&](SavingHighCard& g) { queue(g, later, g.Seat(later).CardAt(0), later); }), false},
        {"a second card of a seat that has played",
         altered([&](SavingHighCard& g) { queue(g, played, g.Seat(played).CardAt(0), played); }), false},
        {"the kept record of a seat that has played lost",
         altered([&](SavingHighCard& g) { g.Seat(played).PopMove(); }), false},
    };
    const std::wstring path = folder / L"High CardSave.xml";
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        WriteSaved(path, c.text);
        SavingTable fresh(folder.Path());
        answers.Forget();
        answers.TopUp();
        fresh->RestoreGame();
        CHECK(fresh->restored == c.restores);
        CHECK(answers.AskedDialogs().size() == (c.restores ? 0u : 1u));
        // The file set aside must be there exactly when the case was refused.
        CHECK(Exists(folder / L"High CardSave.bad") == !c.restores);
        // Removed after each case, otherwise the check above would find the file of an earlier
        // one.
        DeleteFileW((folder / L"High CardSave.bad").c_str());
        if (c.restores) {
            // Inside this block the name next means the driver and hides the seat number of the
            // same name.
            GameDriver next(*fresh, Piles(), &answers);
            next.CheckNow();
            CHECK_MESSAGE(next.Problems().empty(), next.Report());
        }
    }

    SUBCASE("Partners score together")
    {
        // Takes the scores of seats 0 to 3 in that order and returns the good game with them
        // filled in.
        auto scores = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
            return altered([&](SavingHighCard& g) {
                const std::int32_t values[4] = {a, b, c, d};
                for (unsigned seat = 0; seat < 4; ++seat)
                    g.Seat(seat).score = values[seat];
            });
        };
        for (bool together : {true, false}) {
            CAPTURE(together);
            SavingTable fresh(folder.Path());
            fresh->partnerships = true;
            // Partners sit opposite each other, seats 0 and 2 against 1 and 3. In 3, 2, 3, 2 each
            // pair agrees; in 3, 2, 2, 3 seat 0 has 3 and its partner 2.
            const std::wstring text = together ? scores(3, 2, 3, 2) : scores(3, 2, 2, 3);
            LwXml reader;
            reader.LoadText(text.c_str(), text.size());
            // Both texts load. Whether the scores fit the rules is answered by IsReachable alone,
            // so the two steps are checked apart.
            REQUIRE(fresh->LoadXml(reader));
            CHECK(fresh->IsReachable() == together);
        }
    }
}

TEST_CASE("A save that cannot be written leaves the old file and the game as they were")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 6060);
    const std::wstring path = folder / L"High CardSave.xml";
    // These bytes need not be a valid save, since they are only compared afterwards and not
    // restored.
    const Bytes old{'o', 'l', 'd', ' ', 's', 'a', 'v', 'e'};
    REQUIRE(WriteAllBytes(path, old));
    const std::string before = Details(*t);

    SUBCASE("The old file is held open by another program")
    {
        // A share mode of 0 keeps everyone else from opening, replacing or deleting the file until
        // the handle is closed.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        CHECK_FALSE(t->SaveGame());
        // Closed before the checks at the end, which read the file themselves.
        CloseHandle(held);
        CHECK(ListFolder(folder.Path()) == std::vector<std::wstring>{L"High CardSave.xml"});
    }
    SUBCASE("The temporary file cannot be made")
    {
        // A folder under the name of the temporary file makes creating that file fail, so the save
        // stops before it gets to the old one.
        REQUIRE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
        CHECK_FALSE(t->SaveGame());
        RemoveDirectoryW((path + L".tmp").c_str());
    }
    SUBCASE("The data folder is gone")
    {
        // The folder does not exist and the save must fail without it. The old file is still in
        // the original folder and is checked there.
        t->SetDataDirectory((folder.Path() + L"missing\\").c_str());
        CHECK_FALSE(t->SaveGame());
    }
    // The checks from here on run after each of the three subcases. The state must still be
    // kStatePlaying, because a failed save may not mark the game as saved.
    CHECK(ReadAllBytes(path) == old);
    CHECK(Details(*t) == before);
    CHECK(t->STATUS == kStatePlaying);
    // The game goes on.
    CHECK(driver.Step());
}

TEST_CASE("Without a data folder nothing is saved, restored or read: no file lands in the working folder")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers;
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 6262);
    t->SetDataDirectory(L"");
    std::wstring name;
    t->GetSaveFileName(name);
    // Without a folder the name has no path. Windows would look for such a name in the working
    // folder, which is where the checks below make sure nothing appears.
    CHECK(name == L"High CardSave.xml");
    const std::string before = Details(*t);
    CHECK_FALSE(t->SaveGame());
    CHECK(Details(*t) == before);
    CHECK_FALSE(Exists(name));
    LwXml writer;
    writer.BeginElement(L"HIGHCARDOPTIONS");
    writer.EndElement();
    CHECK_FALSE(t->WriteOptionsFile(writer));
    t->GetOptionsFileName(name);
    CHECK_FALSE(Exists(name));
    LwXml reader;
    CHECK_FALSE(t->ReadOptionsFile(reader));
    answers.Forget();
    answers.TopUp();
    // Called while a game is in progress, the restore must neither ask anything nor disturb the
    // hand being played.
    t->RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    CHECK(Details(*t) == before);
}

TEST_CASE("A read-only old save is replaced by the new one, and a read-only save is removed once restored")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 6161);
    const std::wstring path = folder / L"High CardSave.xml";
    REQUIRE(WriteAllBytes(path, Bytes{'o', 'l', 'd'}));
    // Windows refuses to delete or overwrite a file with this attribute, so saving has to cope
    // with it.
    REQUIRE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    REQUIRE(t->SaveGame());
    // The old content had 3 bytes, so more than one block of 16 shows that the new save is in
    // place.
    CHECK(ReadAllBytes(path).size() > 16);
    // Set again on the new file, this time to see that the restore can remove it.
    REQUIRE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    SavingTable fresh(folder.Path());
    GameDriver freshDriver(*fresh, Piles(), &answers);
    answers.Forget();
    answers.TopUp();
    fresh->RestoreGame();
    CHECK(answers.AskedDialogs().empty());
    CHECK(fresh->restored);
    CHECK_FALSE(Exists(path));
}

TEST_CASE("Options files: the listed name with its blank, plain text, and the old file kept when a write fails")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    std::wstring name;
    t->GetOptionsFileName(name);
    // The folder's path already ends in a backslash, so the name is simply added to it.
    CHECK(name == folder.Path() + L"High CardOptions.xml");
    t->GetSaveFileName(name);
    CHECK(name == folder.Path() + L"High CardSave.xml");

    LwXml missing;
    CHECK_FALSE(t->ReadOptionsFile(missing)); // the defaults stay

    LwXml writer;
    writer.BeginElement(L"HIGHCARDOPTIONS");
    writer.WriteBool(L"FAST", true);
    writer.WriteUInt(L"ROUNDS", 0);
    writer.EndElement();
    REQUIRE(t->WriteOptionsFile(writer));
    const std::wstring path = folder / L"High CardOptions.xml";
    // Unlike a saved game this file is not enciphered: its bytes are the text itself. A true flag
    // is written as 1 and a count of 0 as an empty element.
    CHECK(ReadAllBytes(path) ==
          Utf16Bytes(L"<HIGHCARDOPTIONS>\r\n<FAST>1</FAST>\r\n<ROUNDS/>\r\n</HIGHCARDOPTIONS>\r\n"));

    LwXml reader;
    REQUIRE(t->ReadOptionsFile(reader));
    wchar_t* root = reader.NextElement();
    REQUIRE(root);
    CHECK(std::wstring(root) == L"HIGHCARDOPTIONS");
    wchar_t* first = reader.NextElement();
    REQUIRE(first);
    CHECK(std::wstring(first) == L"FAST");
    CHECK(LwXml::ReadBool(reader.ReadText(L"FAST")));

    const Bytes before = ReadAllBytes(path);
    // Locked against all sharing, as in the test for saves; the options file is held to the same
    // rule that a failed write leaves the old content.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(held != INVALID_HANDLE_VALUE);
    LwXml other;
    other.BeginElement(L"HIGHCARDOPTIONS");
    other.EndElement();
    CHECK_FALSE(t->WriteOptionsFile(other));
    CloseHandle(held);
    CHECK(ReadAllBytes(path) == before);
    // No temporary file remains from the failed write.
    CHECK(ListFolder(folder.Path()) == std::vector<std::wstring>{L"High CardOptions.xml"});
}

TEST_CASE("A saved game of any size is refused or restored in well under a second")
{
    TempFolder folder;
    SavingTable t(folder.Path());
    AutoAnswer answers; // one per test: answerers nest
    GameDriver driver(*t, Piles(), &answers);
    PlayToMiddle(*t, driver, 4040);
    const std::wstring good = PlainText(*t);
    const std::wstring card = CardText(*t, t->Seat(1).CardAt(0));
    // The first card list after the first PLAYER tag, hence the hand of the first seat. The 9
    // skips <CARDS> and its line end, so the offset points to where a card may be inserted.
    const std::size_t cards = good.find(L"<CARDS>\r\n", good.find(L"<PLAYER>")) + 9;
    // Repeats whole pieces as long as they fit, so the result is at most units long and does not
    // end within a piece. The piece must not be empty, or the loop would not end.
    auto repeated = [](const std::wstring& piece, std::size_t units) {
        std::wstring text;
        while (text.size() + piece.size() <= units)
            text += piece;
        return text;
    };
    // Before, each card placed the hand's window again, every name cost a
    // system call per comparison and files of up to 32 MiB were deciphered
    // whole: such files took seconds.
    struct Case {
        const char* what;
        std::wstring text;
        bool restores;
    };
    // The long name is the one case that is accepted, so length alone is no reason to refuse. In
    // the last one the game is good and only blanks follow it, so its size is what gets it
    // refused.
    const Case cases[] = {
        {"one card listed thousands of times", std::wstring(good).insert(cards, repeated(card, 400000)), false},
        {"a name of 400 000 units", SetElement(good, L"NAME", std::wstring(400000, L'n')), true},
        {"half a million units of tags", repeated(L"<HIGHCARD><CARDGAME><PLAYERS><PLAYER><HAND><CARDS><CARD>", 500000),
         false},
        {"larger than the program's largest file", good + std::wstring(600000, L' '), false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // Enciphering and writing the file happen before the clock starts; only the restore is
        // timed.
        WriteSaved(folder / L"High CardSave.xml", c.text);
        SavingTable fresh(folder.Path());
        answers.Forget();
        answers.TopUp();
        LARGE_INTEGER frequency;
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        fresh->RestoreGame();
        QueryPerformanceCounter(&end);
        // The counter's difference divided by its ticks per second gives seconds: 5 000 000 ticks
        // at 10 000 000 per second are 0.5. The cast comes before the division so that fractions
        // are kept.
        CHECK(static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart < 1.0);
        CHECK(fresh->restored == c.restores);
        // SetElement changed the first NAME, which is seat 0's. Of its 400 000 characters the game
        // keeps 64.
        if (c.restores)
            CHECK(fresh->Seat(0).GetName() == std::wstring(64, L'n'));
    }
}
