// The trick memory: follow-suit rules, trick winners, safe rounds, the
// unplayed counters and the PLAYTRACKER element.
#include <doctest/doctest.h>

#include "framework/PlayTracker.h"
#include "lib/LwXml.h"
#include "support/TrickTable.h"
#include "support/WideText.h"

#include <climits>
#include <string>

using namespace LwLibrary;
using namespace TestSupport;

namespace {

// Suit numbers double as indexes into safeRounds and unseen. NT is the fifth row there, and as a
// trump, bad or waiting suit it stands for none.
constexpr std::uint32_t C = 0, D = 1, H = 2, S = 3, NT = 4;

std::wstring Saved(const PlayTracker& tracker, const Deck& deck)
{
    LwXml writer;
    tracker.SaveXml(writer, deck);
    return writer.GetOutputText();
}

// Reads a PLAYTRACKER element into `tracker` as CardGame::LoadXml does: the
// start tag first, then the tracker reads up to its end tag.
bool Load(PlayTracker& tracker, Deck& deck, const std::wstring& text)
{
    LwXml reader;
    reader.LoadText(text.data(), text.size());
    wchar_t* name = reader.NextElement();
    // Must come before the comparison: building a std::wstring from a null pointer is undefined.
    REQUIRE(name);
    REQUIRE(std::wstring(name) == L"PLAYTRACKER");
    return tracker.LoadXml(reader, deck);
}

// Takes the text by value, so the caller's good copy stays as it is, and changes only the first
// match. REQUIRE stops the test if the pattern is missing; otherwise a case could pass or fail on
// text that was never damaged.
std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    const std::size_t at = text.find(from);
    REQUIRE(at != std::wstring::npos);
    return text.replace(at, from.size(), to);
}

} // namespace

TEST_CASE("A new tracker and a hand start")
{
    TrickTable table(4);
    PlayTracker& t = table.tracker;
    // Ranks run from 0 to 14, so 15 matches no card and means that there is no bad rank.
    CHECK(t.badRank == 15);
    CHECK(t.badSuit == NT);
    CHECK(t.trumpSuit == NT);
    CHECK(t.playedCount == 0);
    CHECK(t.leadCard == nullptr);
    CHECK(t.CountUnseen(H) == 0);
    // Before anything is played each seat counts as holding each of the four suits, even though no
    // deck has been noted and the unseen counts are 0.
    CHECK(t.CountSeatsHoldingSuit(S) == 4);
    CHECK(t.CountSeatsHoldingSuit(NT) == 0);

    // Set to other values first, so that the reset done by NoteDeck can be seen.
    t.badRank = 11;
    t.badSuit = H;
    t.NoteDeck(table.deck);
    CHECK(t.badRank == 15);
    CHECK(t.badSuit == NT);
    for (std::uint32_t suit = C; suit <= S; ++suit)
        CHECK(t.CountUnseen(suit) == 13);
    for (std::uint32_t suit = C; suit <= NT; ++suit)
        CHECK(t.safeRounds[suit] == INT_MAX); // no trump: every suit safe without limit

    // With a trump named, a suit's rounds are its unseen cards divided by the seats, less one: 13
    // / 4 - 1 = 2 in whole numbers. Row NT has no cards, hence 0 / 4 - 1 = -1.
    t.SetTrump(C);
    for (std::uint32_t suit = C; suit <= S; ++suit)
        CHECK(t.safeRounds[suit] == 2);
    CHECK(t.safeRounds[NT] == -1);

    // The options take effect at the next hand start.
    t.waitingSuitOption = H;
    t.trumpFirstOption = false;
    // Writing the option leaves the running hand alone; Reset copies it into waitingSuit.
    CHECK(t.waitingSuit == NT);
    t.Reset();
    CHECK(t.waitingSuit == H);
    CHECK_FALSE(t.trumpFirst);
    // Reset also drops the trump and the counts, so a deck must be noted and the trump set again
    // afterwards.
    CHECK(t.trumpSuit == NT);
    CHECK(t.CountUnseen(C) == 0);
}

TEST_CASE("Which cards may be played")
{
    struct Row {
        const char* what;
        std::uint32_t trump;
        std::uint32_t waitingOption;
        bool trumpFirstOption;
        const char* earlierTricks; // whole tricks played before, "seat:card ..."
        const char* trick;         // the current trick so far
        const char* hand;          // seat 1's hand, unless the trick is empty (seat 0's)
        const char* card;
        bool legal;
    };
    // NT as waitingOption means no waiting suit. As an example, take "3C 2S" against 5H with
    // spades as trump and trumpFirstOption false: seat 1 has no heart and could otherwise trump,
    // but 3C is not a trump, so 2S is refused. With "2S 4S" there is nothing else to play and 2S
    // is allowed.
    const Row rows[] = {
        {"any lead", NT, NT, true, "", "", "2H AS", "AS", true},
        {"follow suit", NT, NT, true, "", "0:5H", "2H AS", "2H", true},
        {"may not renounce", NT, NT, true, "", "0:5H", "2H AS", "AS", false},
        {"void: any card", NT, NT, true, "", "0:5H", "3C AS", "AS", true},
        {"void: a trump", S, NT, true, "", "0:5H", "3C 2S", "2S", true},
        {"must follow even with a trump led", S, NT, true, "", "0:5S", "2S AH", "AH", false},
        {"first trick: no trump while holding a non-trump", S, NT, false, "", "0:5H", "3C 2S", "2S", false},
        {"first trick: the non-trump is fine", S, NT, false, "", "0:5H", "3C 2S", "3C", true},
        {"first trick: only trumps left", S, NT, false, "", "0:5H", "2S 4S", "2S", true},
        {"second trick: trumping is free", S, NT, false, "0:6D 1:7D 2:8D 3:9D", "0:5H", "3C 2S", "2S", true},
        {"waiting suit may not be led", NT, H, true, "", "", "2H 3C", "2H", false},
        {"waiting suit: the other suit", NT, H, true, "", "", "2H 3C", "3C", true},
        {"waiting suit: nothing else to lead", NT, H, true, "", "", "2H 5H", "2H", true},
        {"waiting suit followed", NT, H, true, "", "0:5H", "2H 3C", "2H", true},
        {"waiting suit lifted by a discard", NT, H, true, "0:6D 1:7D 2:2H 3:9D", "", "4H 3C", "4H", true},
    };
    for (const Row& row : rows) {
        // doctest prints the captured text when a check fails, which tells the rows of the loop
        // apart.
        CAPTURE(row.what);
        TrickTable table(4);
        // Both options are set before StartHand, because they take effect only at a hand start.
        table.tracker.waitingSuitOption = row.waitingOption;
        table.tracker.trumpFirstOption = row.trumpFirstOption;
        table.StartHand(row.trump);
        table.PlayAll(row.earlierTricks);
        // EndTrick lifts the first-trick ban on trumps, so it runs only where an earlier trick was
        // really played.
        if (*row.earlierTricks)
            table.tracker.EndTrick();
        table.PlayAll(row.trick);
        // With a card on the table seat 1 has to follow; with an empty trick seat 0 leads.
        const std::uint32_t seat = *row.trick ? 1 : 0;
        Hand& hand = table.Give(seat, row.hand);
        CHECK(table.tracker.IsLegalPlay(table.Held(seat, row.card), hand) == row.legal);
    }
}

TEST_CASE("Who wins the trick")
{
    struct Row {
        const char* what;
        std::uint32_t trump;
        std::uint32_t packs;
        const char* trick;
        std::uint32_t winner;
    };
    // Seat 0 leads in each row and the seats play in turn. In "0:AH 1:3S 2:2S 3:QH" with spades as
    // trump, 3S takes the trick from the ace, 2S is the lower trump and QH is none, so seat 1
    // wins.
    const Row rows[] = {
        {"the higher card of the led suit", NT, 1, "0:5H 1:KH 2:2H 3:9H", 1},
        {"an off-suit ace does not win", NT, 1, "0:5H 1:AS 2:2H 3:AC", 0},
        {"a trump wins", S, 1, "0:AH 1:KH 2:2S 3:QH", 2},
        {"a higher trump over-ruffs", S, 1, "0:AH 1:3S 2:2S 3:QH", 1},
        {"a lower trump does not", S, 1, "0:AH 1:5S 2:2S 3:QH", 1},
        {"the led trump suit", S, 1, "0:4S 1:AH 2:9S 3:3S", 2},
        {"equal cards: the earlier keeps the trick", NT, 2, "0:5H 1:KH 2:KH 3:9H", 1},
        {"equal trumps: the earlier keeps the trick", S, 2, "0:5H 1:7S 2:7S 3:9H", 1},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        // Two packs are needed for the rows where the same card falls twice.
        TrickTable table(4, row.packs);
        table.StartHand(row.trump);
        table.PlayAll(row.trick);
        CHECK(table.tracker.playedCount == 4);
        CHECK(table.tracker.winnerSeat == row.winner);
        // The seats play in order from 0, so the place in the trick equals the seat number and
        // winnerSeat can be used as the index.
        CHECK(table.tracker.winnerCard == table.tracker.thisTrick[row.winner]);
        CHECK(table.tracker.leadCard == table.tracker.thisTrick[0]);
    }

    SUBCASE("RecordPlay tells whether the card now wins")
    {
        TrickTable table(4);
        table.StartHand(S);
        // The first card wins by itself, KH beats it, QH falls short of the king, and 2S wins as a
        // trump.
        CHECK(table.Play(0, "5H"));
        CHECK(table.Play(1, "KH"));
        CHECK_FALSE(table.Play(2, "QH"));
        CHECK(table.Play(3, "2S"));
        // BeatsWinner only asks and records nothing. The winner is 2S, so the higher trump 3S
        // beats it and an ace of hearts does not.
        CHECK(table.tracker.BeatsWinner(table.Take("3S")));
        CHECK_FALSE(table.tracker.BeatsWinner(table.Take("AH")));
        // A full trick takes no further card.
        CHECK_FALSE(table.tracker.RecordPlay(table.Take("AD"), 0));
        // The refused card must not have raised the count either.
        CHECK(table.tracker.playedCount == 4);
    }
}

TEST_CASE("Ending a trick")
{
    TrickTable table(4);
    // Starts as false so that the change EndTrick makes to trumpFirst can be seen.
    table.tracker.trumpFirstOption = false;
    table.StartHand(S);
    CHECK_FALSE(table.tracker.trumpFirst);
    table.PlayAll("0:5H 1:KH 2:2H 3:9H");
    // Fetched beforehand, because EndTrick moves the cards to lastTrick and empties thisTrick.
    Card* lead = table.tracker.thisTrick[0];
    table.tracker.EndTrick();
    CHECK(table.tracker.lastTrick[0] == lead);
    CHECK(table.tracker.thisTrick[0] == nullptr);
    CHECK(table.tracker.leadCard == nullptr);
    CHECK(table.tracker.winnerCard == nullptr);
    // 0 is also a real seat, so winnerSeat says nothing on its own after EndTrick: read the winner
    // before the call, or look at winnerCard.
    CHECK(table.tracker.winnerSeat == 0);
    CHECK(table.tracker.playedCount == 0);
    CHECK(table.tracker.trumpFirst);
    // The four hearts were taken off the count as they were played, 13 - 4 = 9, and ending the
    // trick does not bring them back.
    CHECK(table.tracker.CountUnseen(H) == 9);
}

TEST_CASE("Safe rounds and void seats")
{
    TrickTable table(4);
    table.StartHand(S);
    CHECK(table.tracker.safeRounds[H] == 2);
    table.PlayAll("0:5H 1:KH 2:2H 3:9H");
    // Nine hearts are left: 9 / 4 - 1 = 1.
    CHECK(table.tracker.safeRounds[H] == 1); // one round of hearts gone
    table.tracker.EndTrick();
    table.PlayAll("0:6H 1:7H 2:3C 3:8H");
    // Six hearts are left, which by count alone would give 6 / 4 - 1 = 0. A seat known to be void
    // overrides the count and sets -1.
    CHECK(table.tracker.safeRounds[H] == -1); // seat 2 showed out
    CHECK(table.tracker.CountSeatsHoldingSuit(H) == 3);
    // suitMask has one bit per suit for each seat. Playing 3C to a heart lead clears the hearts
    // bit of seat 2 and leaves its clubs bit set.
    CHECK((table.tracker.suitMask[2] & (1u << H)) == 0);
    CHECK(table.tracker.CountSeatsHoldingSuit(C) == 4);
    table.tracker.EndTrick();
    table.StartHand(S);
    // What was learnt about void seats ends with the hand; the new hand start gives each seat its
    // suits back.
    CHECK(table.tracker.CountSeatsHoldingSuit(H) == 4);
}

TEST_CASE("Counting the unplayed cards")
{
    TrickTable table(4);
    table.StartHand(NT);
    PlayTracker& t = table.tracker;
    // Take fetches the card without recording a play, so the counters still include it.
    Card* seven = table.Take("7H");
    // Above the seven lie 8, 9, 10, J, Q, K and A; below it lie 2 to 6. The seven itself is in
    // neither count.
    CHECK(t.CountUnseenAbove(seven) == 7);
    CHECK(t.CountUnseenBelow(seven) == 5);
    table.PlayAll("0:AH 1:2H");
    CHECK(t.CountUnseenAbove(seven) == 6);
    CHECK(t.CountUnseenBelow(seven) == 4);
    // Nothing ranks above the ace, and the unplayed ace does not count itself.
    CHECK(t.CountUnseenAbove(table.Take("AS")) == 0);

    SUBCASE("a joker rank counts below every card")
    {
        // Rank 0 lies below the 2. With 2H played, 3 to 6 and the joker make 5 below the seven,
        // and only the joker is left below the three.
        t.unseen[H][0] = 1;
        CHECK(t.CountUnseenBelow(seven) == 5);
        CHECK(t.CountUnseenBelow(table.Take("3H")) == 1);
    }
    SUBCASE("the trick's points")
    {
        t.thisTrick[0]->points = -5;
        t.thisTrick[1]->points = 3;
        // -5 + 3 = -2; the two seats that have not played yet add nothing.
        CHECK(t.SumTrickPoints() == -2);
    }
    SUBCASE("card order and the bad rank")
    {
        t.SetTrump(C);
        Card* two = table.Take("2C");
        Card* king = table.Take("KD");
        // A trump ranks above any other card here. The led suit plays no part, so this is an order
        // for sorting or choosing cards, not the rule for who wins a trick.
        CHECK(t.CompareCards(two, king));
        CHECK_FALSE(t.CompareCards(king, two));
        CHECK(t.CompareCards(king, seven)); // suits ignored otherwise
        CHECK(t.CompareBadRank(king, seven) == 0); // no bad rank
        t.badRank = 11;
        // The king (13) lies above the bad rank 11 and the seven below it, which gives 1 or -1
        // depending on the order of the arguments. The two and the seven both lie below it and
        // compare as equal.
        CHECK(t.CompareBadRank(seven, king) == 1);
        CHECK(t.CompareBadRank(king, seven) == -1);
        CHECK(t.CompareBadRank(two, seven) == 0);
        Hand& trumps = table.Give(0, "3C 4C");
        CHECK_FALSE(t.HasNonTrump(trumps));
        // One card outside the trump suit is enough to change the answer.
        trumps.AddCard(king);
        CHECK(t.HasNonTrump(trumps));
    }
}

TEST_CASE("Re-ranked cards are counted again and no counter wraps")
{
    TrickTable table(4, 1, 7); // 32 cards, 7 to ace
    table.StartHand(NT);
    PlayTracker& t = table.tracker;
    for (std::uint32_t seat = 0; seat < 4; ++seat) {
        // Five cards for each seat, 20 in all, each seat with one jack; the other 12 cards stay in
        // the deck.
        const char* hands[] = {"JD AC KC QC 7S", "JC AD KD QD 8S", "JH AH KH QH 9S", "JS AS KS QS TS"};
        table.Give(seat, hands[seat]);
    }
    // Grand-like: every jack becomes a trump of no suit, ranked by its suit.
    table.deck.SetCardIdentity(11, C, 14, NT);
    // The arguments are the present rank and suit, then the new rank and suit. From high to low
    // the jacks become clubs 14, spades 13, hearts 12 and diamonds 11. Cards already dealt into
    // the hands change as well, but the tracker's counters do not.
    table.deck.SetCardIdentity(11, S, 13, NT);
    table.deck.SetCardIdentity(11, H, 12, NT);
    table.deck.SetCardIdentity(11, D, 11, NT);

    SUBCASE("without a recount the old counters stay, and never wrap")
    {
        table.PlayAll("0:JD 1:JC");
        // The counts were taken under the old identities, so row NT is still empty. Playing a jack
        // finds 0 there and must leave it at 0.
        CHECK(t.unseen[NT][11] == 0);
        CHECK(t.unseen[NT][14] == 0);
        CHECK(t.unseen[D][11] == 1); // still counted as the jack of diamonds
        CHECK(t.CountUnseen(NT) == 0);
    }
    SUBCASE("RecountUnplayed counts every unplayed card by its new identity")
    {
        // Set before the recount to show that RecountUnplayed keeps it, whereas NoteDeck puts it
        // back to 15.
        t.badRank = 11;
        t.SetTrump(NT);
        // The deck and the four hands together hold each unplayed card once. Leaving a holder out
        // would make its cards look played.
        std::vector<const BaseHand*> holders{&table.deck};
        for (auto& hand : table.hands)
            holders.push_back(hand.get());
        t.RecountUnplayed(holders);
        CHECK(t.CountUnseen(NT) == 4);
        // Eight diamonds less the jack that moved to suit 4.
        CHECK(t.CountUnseen(D) == 7);
        CHECK(t.unseen[D][11] == 0);
        CHECK(t.unseen[NT][14] == 1);
        CHECK(t.badRank == 11); // kept
        std::uint32_t total = 0;
        for (std::uint32_t suit = C; suit <= NT; ++suit)
            total += t.CountUnseen(suit);
        // 12 cards in the deck and 20 in the hands: the new identities move cards between the rows
        // but lose none and count none twice.
        CHECK(total == 32);
        // Trump "none" with the jacks in suit 4 is Grand: the jacks are
        // trumps, and each suit is safe for its own rounds.
        CHECK(t.safeRounds[D] == 0);  // 7 / 4 - 1
        CHECK(t.safeRounds[NT] == 0); // 4 / 4 - 1
        // Find still goes by the name JC, although the card now has rank 14 in suit 4.
        CHECK(t.IsTrump(table.Find(1, "JC")));
        // Seat 0 holds a jack, seat 3 none: only a hand of jacks controls them.
        t.EvaluateHand(*table.hands[0], NT, 0);
        CHECK_FALSE(table.hands[0]->controlTrump);
        // These jacks rank 14, 13 and 12. The only one outside the hand is the jack of diamonds at
        // 11, which beats none of them.
        Hand jacks(nullptr, nullptr, nullptr);
        jacks.AddCard(table.Find(1, "JC"));
        jacks.AddCard(table.Find(3, "JS"));
        jacks.AddCard(table.Find(2, "JH"));
        t.EvaluateHand(jacks, NT, 0);
        CHECK(jacks.controlTrump);

        // Naming a suit works the rounds out again. Row NT does not fall to -1 as in a plain pack,
        // because it still holds four jacks.
        t.SetTrump(D);
        CHECK(t.safeRounds[D] == 0);  // 7 / 4 - 1
        CHECK(t.safeRounds[NT] == 0); // 4 / 4 - 1
        table.PlayAll("0:JD 1:JC");
        // After the recount the plays find the counters of the new identities, so each jack is
        // taken off its own entry and two are left.
        CHECK(t.unseen[NT][14] == 0);
        CHECK(t.unseen[NT][11] == 0);
        CHECK(t.CountUnseen(NT) == 2);

        // Later in the hand, played cards are in no holder any more.
        t.EndTrick();
        // The list holds pointers to the deck and the hands, so the same list shows them as they
        // are now, without the two jacks played.
        t.RecountUnplayed(holders);
        CHECK(t.CountUnseen(NT) == 2);
    }
}

TEST_CASE("PLAYTRACKER keeps the trick through a save")
{
    struct Row {
        const char* what;
        const char* trick;
    };
    const Row rows[] = {
        {"between tricks", ""},
        {"in the middle of a trick", "0:5H 1:KH"},
        {"with a full trick on the table", "0:5H 1:KH 2:2S 3:9H"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.what);
        TrickTable table(4);
        table.tracker.waitingSuitOption = D;
        table.tracker.trumpFirstOption = false;
        table.StartHand(S);
        // Set after StartHand, since a hand start puts both back to "none".
        table.tracker.badRank = 11;
        table.tracker.badSuit = H;
        // Seat 2 discards a heart on clubs, so the save has to carry a void suit and a filled last
        // trick as well. The discard is not a diamond, so the waiting suit stays in force.
        table.PlayAll("0:6C 1:7C 2:3H 3:8C");
        table.tracker.EndTrick();
        table.PlayAll(row.trick);
        // A reference to the live tracker, not a copy: the table must not play on before the
        // comparisons are done.
        const PlayTracker& saved = table.tracker;
        const std::wstring text = Saved(table.tracker, table.deck);

        PlayTracker restored(4);
        // The same deck is passed for saving and loading, so the restored cards can be compared by
        // address.
        REQUIRE(Load(restored, table.deck, text));
        CHECK(restored.trumpSuit == S);
        CHECK(restored.waitingSuit == D);
        CHECK(restored.badRank == 11);
        CHECK(restored.badSuit == H);
        CHECK(restored.playedCount == saved.playedCount);
        CHECK(restored.winnerSeat == saved.winnerSeat);
        CHECK(restored.leadCard == saved.leadCard);
        CHECK(restored.winnerCard == saved.winnerCard);
        CHECK(restored.trumpFirst == saved.trumpFirst);
        for (std::uint32_t seat = 0; seat < 4; ++seat) {
            CHECK(restored.thisTrick[seat] == saved.thisTrick[seat]);
            CHECK(restored.lastTrick[seat] == saved.lastTrick[seat]);
        }
        // Five rows of 15 ranks make the 75 counters that the element carries.
        for (std::uint32_t suit = C; suit <= NT; ++suit) {
            CHECK(restored.safeRounds[suit] == saved.safeRounds[suit]);
            for (std::uint32_t rank = 0; rank < 15; ++rank)
                CHECK(restored.unseen[suit][rank] == saved.unseen[suit][rank]);
        }
        // Saving again must give the same text, which also covers saved values that are not
        // compared one by one above.
        CHECK(Saved(restored, table.deck) == text);

        // The restored trick is closed like any other.
        const std::uint32_t played = restored.playedCount;
        Card* lead = restored.leadCard;
        restored.EndTrick();
        CHECK(restored.playedCount == 0);
        // Between tricks there is no card to compare, and played - 1 would wrap round, being
        // unsigned.
        if (played > 0) {
            CHECK(restored.lastTrick[0] == lead);
            CHECK(restored.lastTrick[played - 1] == saved.thisTrick[played - 1]);
        }
    }
}

TEST_CASE("A damaged PLAYTRACKER")
{
    TrickTable table(4);
    table.StartHand(S);
    table.PlayAll("0:5H 1:KH 2:2S 3:9H");
    const std::wstring text = Saved(table.tracker, table.deck);
    // Cuts out the first whole CARD element; the 9 covers the seven characters of its end tag and
    // the line break.
    const std::wstring card = text.substr(text.find(L"<CARD>"), text.find(L"</CARD>") + 9 - text.find(L"<CARD>"));
    PlayTracker restored(4);

    SUBCASE("more cards in a trick than seats")
    {
        // The trick is already full, so a single extra card makes five. The last trick is empty,
        // since EndTrick has not run, and needs five copies.
        CHECK_FALSE(Load(restored, table.deck, Replace(text, L"<THISTRICK>\r\n", L"<THISTRICK>\r\n" + card)));
        CHECK_FALSE(Load(restored, table.deck, Replace(text, L"<LASTTRICK>\r\n", L"<LASTTRICK>\r\n" + card + card + card + card + card)));
    }
    SUBCASE("a card the deck does not have")
    {
        // Puts a 9 in front of the first card's number, so an id of 12 would become 912.
        CHECK_FALSE(Load(restored, table.deck, Replace(text, L"<ID>", L"<ID>9")));
    }
    SUBCASE("a 76th count or a 6th safe list entry")
    {
        // The save already holds all 75 counts and all five safe list entries, so one more empty
        // COUNT is too many.
        CHECK_FALSE(Load(restored, table.deck, Replace(text, L"<COUNTS>\r\n", L"<COUNTS>\r\n<COUNT/>\r\n")));
        CHECK_FALSE(Load(restored, table.deck, Replace(text, L"<SAFELIST>\r\n", L"<SAFELIST>\r\n<COUNT/>\r\n")));
    }
    SUBCASE("the text ends early")
    {
        // What stands before the cut is intact; the load fails because the end tag never comes.
        CHECK_FALSE(Load(restored, table.deck, text.substr(0, text.find(L"<BADRANK"))));
    }
    SUBCASE("numbers out of range are limited")
    {
        // Each value is cut to the largest one allowed: 99 cards to 4, trump 9 to 4 (NT), winner 7
        // to seat 3 and bad rank 40 to 15.
        std::wstring bad = Replace(text, L"<SEAT>4</SEAT>", L"<SEAT>99</SEAT>");
        bad = Replace(bad, L"<TRUMPSUIT>3</TRUMPSUIT>", L"<TRUMPSUIT>9</TRUMPSUIT>");
        bad = Replace(bad, L"<WINNERWHO>2</WINNERWHO>", L"<WINNERWHO>7</WINNERWHO>");
        bad = Replace(bad, L"<BADRANK>15</BADRANK>", L"<BADRANK>40</BADRANK>");
        REQUIRE(Load(restored, table.deck, bad));
        CHECK(restored.playedCount == 4);
        CHECK(restored.trumpSuit == NT);
        CHECK(restored.winnerSeat == 3);
        CHECK(restored.badRank == 15);
        // EndTrick works with the limited count, and the fourth card still reaches the last place
        // of lastTrick.
        restored.EndTrick();
        CHECK(restored.lastTrick[3] == table.tracker.thisTrick[3]);
    }
    SUBCASE("a trick count without its cards does no harm")
    {
        std::wstring bad = Replace(text, L"<SEAT>4</SEAT>", L"<SEAT>2</SEAT>");
        const std::size_t from = bad.find(L"<THISTRICK>");
        const std::size_t to = bad.find(L"<BADRANK");
        // The count now says two cards while the trick holds none, so playedCount and leadCard
        // disagree after loading.
        bad.replace(from, to - from, L"<THISTRICK>\r\n</THISTRICK>\r\n");
        REQUIRE(Load(restored, table.deck, bad));
        CHECK(restored.playedCount == 2);
        CHECK(restored.leadCard == nullptr);
        Hand& hand = table.Give(0, "3C 4H");
        // With no lead card there is no suit to follow, so the card is judged as a lead in spite
        // of the count of 2.
        CHECK(restored.IsLegalPlay(table.Held(0, "4H"), hand));
        CHECK(restored.RecordPlay(table.Held(0, "3C"), 0));
        // The next card recorded becomes the lead because leadCard was null, even though
        // playedCount was not 0.
        CHECK(restored.leadCard == table.Held(0, "3C"));
    }
}
