// Random and mutated bytes into the frame cutter and every parser, built with
// the undefined-behaviour checks trapping: no crash, no hang, no read outside
// the input. Each input lies against a page that may not be read, once
// ending at it and once starting behind one, so a read past either end
// faults at once.
#include <doctest/doctest.h>

#include "online/Protocol.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Shared by the first two test cases: payloads for the parsers, and frames or noise for the
// cutter.
constexpr int kInputs = 100000;

// Pages: no access, two readable, no access.
class GuardedInput {
public:
    // Reserves four pages in one block and commits only the middle two, so the first and last stay
    // inaccessible and any touch of them faults.
    GuardedInput()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        // Protection works on whole pages, so the guards are laid out in the system's own page
        // size; 4096 is only the starting value.
        page_ = info.dwPageSize;
        pages_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 4 * page_, MEM_RESERVE, PAGE_NOACCESS));
        REQUIRE(pages_ != nullptr);
        REQUIRE(VirtualAlloc(pages_ + page_, 2 * page_, MEM_COMMIT, PAGE_READWRITE) != nullptr);
    }
    // MEM_RELEASE takes the base of the reservation and a size of 0, and gives back all four pages
    // at once.
    ~GuardedInput() { VirtualFree(pages_, 0, MEM_RELEASE); }
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    std::size_t Capacity() const { return 2 * page_; }

    // The bytes right before the upper guard (atEnd) or right after the lower one.
    const std::uint8_t* Place(const Bytes& bytes, bool atEnd)
    {
        REQUIRE(bytes.size() <= Capacity());
        // With 4096-byte pages and 100 bytes, the upper placement starts at offset 12188 and its
        // last byte is 12287, just below the guard at 12288. The lower one starts at 4096, just
        // above the guard. Only the side touching a guard faults, hence the two placements.
        std::uint8_t* start = atEnd ? pages_ + 3 * page_ - bytes.size() : pages_ + page_;
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes. The pointer returned is still usable: at the upper end it is the guard itself, so
        // reading even one byte faults.
        if (!bytes.empty())
            std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    std::size_t page_ = 4096;
    std::uint8_t* pages_ = nullptr;
};

// Appends the value lowest byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A valid payload of the kind, to be mutated.
Bytes Seed(int kind, std::mt19937& random)
{
    Bytes out;
    switch (kind) {
    case 0: { // table list
        // Each entry is a u32 of 1 to 3, four single bytes, a u32 count of units and two bytes per
        // unit, so 12 bytes when the name is empty. With no entries only the closing zero u32 is
        // written.
        const int entries = static_cast<int>(random() % 8);
        for (int e = 0; e < entries; ++e) {
            PutU32(out, 1 + random() % 3);
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(random() % 40));
            const std::uint32_t units = random() % 80;
            PutU32(out, units);
            for (std::uint32_t u = 0; u < 2 * units; ++u)
                out.push_back(static_cast<std::uint8_t>('A' + random() % 26));
        }
        PutU32(out, 0);
        break;
    }
    case 1:
        out.resize(kSeatRecordSize);
        BuildSeatRecord(out.data(), L"Someone", random() % 40, random() % 6, random() % 2 != 0);
        break;
    case 2:
        PutU32(out, random() % 9);
        PutU32(out, random());
        break;
    case 3:
        PutU32(out, random());
        PutU32(out, random());
        break;
    default: {
        // The buffer gets its full size before BuildChat writes into it, then shrinks to the
        // length BuildChat returns.
        out.resize(kMaxChatPayload);
        out.resize(BuildChat(out.data(), L"Dmitri", L"good game"));
        break;
    }
    }
    return out;
}

// Bit flips, bytes set to their edges, cuts and growth, u32s set to extremes.
void Mutate(Bytes& bytes, std::mt19937& random)
{
    // One to six changes pile up on the same bytes. Once a cut has emptied them, only the growing
    // step still has an effect.
    const int steps = 1 + static_cast<int>(random() % 6);
    for (int s = 0; s < steps; ++s) {
        const unsigned what = random() % 6;
        if (what == 0 && !bytes.empty()) {
            bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        } else if (what == 1 && !bytes.empty()) {
            static const std::uint8_t edges[] = {0, 1, 3, 4, 32, 33, 63, 64, 127, 128, 255};
            bytes[random() % bytes.size()] = edges[random() % sizeof(edges)];
        } else if (what == 2 && !bytes.empty()) {
            bytes.resize(random() % bytes.size());
        } else if (what == 3) {
            const std::size_t more = random() % 64;
            for (std::size_t i = 0; i < more; ++i)
                bytes.push_back(static_cast<std::uint8_t>(random()));
        } else if (what == 4 && bytes.size() >= 4) {
            // The list has seven values, matching the modulus below; the two must change together.
            static const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 4092, 4093};
            // The last offset is size - 4, so the four bytes written always fit; with exactly four
            // bytes it is 0. The offset need not fall on a field's start.
            const std::size_t at = random() % (bytes.size() - 3);
            const std::uint32_t v = extremes[random() % 7];
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        } else if (!bytes.empty()) {
            // Reached by choice 5, and by choice 4 when only one to three bytes are left. Losing
            // one byte shifts everything after it.
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()));
        }
    }
}

Bytes RandomBytes(std::mt19937& random, std::size_t most)
{
    Bytes out(random() % (most + 1));
    for (std::uint8_t& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

// Every parser over one input, with what each must hold of its answer.
void ParseAll(const std::uint8_t* p, std::size_t n)
{
    // The same bytes go to every parser, whatever kind they were built as. Refusing them is a fine
    // answer; the conditions below bind only what a parser accepts.
    SeatRecord seat;
    if (ParseSeatRecord(p, n, seat)) {
        REQUIRE(n == kSeatRecordSize);
        REQUIRE(seat.name.length <= kNameUnits);
        // The length is the index here, so its bound is checked first.
        REQUIRE(seat.name.text[seat.name.length] == 0);
    }
    LoginResult login;
    // Four bytes are enough for a code other than kLoginAccepted; an accepted login needs at least
    // eight.
    if (ParseLoginResult(p, n, login))
        REQUIRE((n >= 8 || (n >= 4 && login.code != kLoginAccepted)));
    GameStart start;
    if (ParseGameStart(p, n, start))
        REQUIRE(n == 8);
    bool newGame = false;
    if (ParseStartHand(p, n, newGame))
        REQUIRE(n == 1);
    std::wstring text;
    if (ParseChat(p, n, text))
        REQUIRE((n % 2 == 0 && n >= 2 && text.size() < n / 2 + 1));
    TableListReader reader(p, n);
    TableListEntry entry;
    std::size_t entries = 0;
    while (reader.Next(entry)) {
        ++entries;
        // An entry takes at least 12 bytes, so 30 bytes can yield two at most. This also stops a
        // reader that keeps answering without moving on.
        REQUIRE(entries * 12 <= n);
        REQUIRE(entry.table <= kTableCount);
        REQUIRE(entry.seat < kLobbySeats);
        REQUIRE(entry.name.length <= kNameUnits);
    }
}

} // namespace

TEST_CASE("Every parser survives random and mutated payloads")
{
    // The fixed seed makes the same build repeat the same inputs, so a failure comes back at the
    // same i. Adding or removing a draw changes every input after it.
    std::mt19937 random(77);
    GuardedInput input;
    for (int i = 0; i < kInputs; ++i) {
        Bytes bytes;
        if (i % 4 == 0) {
            // One input in four is pure noise, up to 600 bytes long; every fortieth may reach the
            // full payload size.
            bytes = RandomBytes(random, i % 40 == 0 ? kMaxFramePayload : 600);
        } else {
            bytes = Seed(static_cast<int>(random() % 5), random);
            Mutate(bytes, random);
        }
        // Mutation can grow a payload beyond the limit, so it is cut back before being placed.
        if (bytes.size() > kMaxFramePayload)
            bytes.resize(kMaxFramePayload);
        ParseAll(input.Place(bytes, i % 2 == 0), bytes.size());
    }
}

TEST_CASE("The frame cutter survives random and mutated streams")
{
    std::mt19937 random(78);
    // One cutter serves all rounds, so an unfinished frame left by one input is continued by the
    // bytes of the next.
    FrameCutter* cutter = new FrameCutter();
    std::size_t frames = 0;
    for (int i = 0; i < kInputs; ++i) {
        // A broken cutter offers no room, so without Clear every later input would be dropped
        // unread.
        if (cutter->Broken())
            cutter->Clear(); // as a new connection would
        // A frame, a mutated frame or noise, arriving in one to three reads.
        Bytes bytes(8);
        const std::size_t length = random() % 3 == 0 ? random() % (kMaxFramePayload + 1) : random() % 64;
        FrameHeader header;
        header.marker = kFrameMarker;
        header.length = static_cast<std::uint16_t>(length);
        header.type = static_cast<std::uint16_t>(random() % 16);
        WriteFrameHeader(bytes.data(), header);
        bytes.resize(8 + length, 0x33);
        if (random() % 8 == 0)
            Mutate(bytes, random);
        if (random() % 16 == 0)
            bytes = RandomBytes(random, 100);
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t room = cutter->FreeRoom();
            if (room == 0)
                break; // broken, or a frame the owner has yet to take
            // A read is 1 to 9000 bytes, limited by what is left and then by the room, since the
            // copy below goes straight into the cutter's buffer.
            std::size_t count = std::min<std::size_t>(bytes.size() - at, 1 + random() % 9000);
            count = std::min(count, room);
            std::memcpy(cutter->FreeSpace(), bytes.data() + at, count);
            cutter->Added(count);
            at += count;
            // Complete frames are drained after every read, which frees room for the next one.
            while (const std::uint8_t* frame = cutter->Next(kFrameMarker)) {
                const FrameHeader got = ReadFrameHeader(frame);
                REQUIRE(got.marker == kFrameMarker);
                REQUIRE(8 + got.length <= kFrameBufferSize);
                ++frames;
            }
            REQUIRE(cutter->Buffered() <= kReceiveBufferSize);
            if (cutter->Broken()) {
                REQUIRE(cutter->Buffered() == 0);
                REQUIRE(cutter->FreeRoom() == 0);
            }
        }
    }
    // The checks on a frame run only when one comes out, so this shows that they ran at all.
    CHECK(frames > 0);
    delete cutter;
}

TEST_CASE("A stream of valid frames cut at random points yields the same frames in order")
{
    std::mt19937 random(79);
    FrameCutter* cutter = new FrameCutter();
    for (int round = 0; round < 200; ++round) {
        cutter->Clear();
        std::vector<Bytes> sent;
        Bytes stream;
        for (int f = 0; f < 40; ++f) {
            const std::size_t length = random() % 5 == 0 ? random() % (kMaxFramePayload + 1) : random() % 100;
            Bytes frame(8 + length);
            FrameHeader header;
            header.marker = kFrameMarker;
            header.length = static_cast<std::uint16_t>(length);
            header.type = static_cast<std::uint16_t>(random() % 15);
            WriteFrameHeader(frame.data(), header);
            // Random payloads may contain the marker's bytes, so frames must be cut by their
            // length and not by searching for the marker.
            for (std::size_t b = 8; b < frame.size(); ++b)
                frame[b] = static_cast<std::uint8_t>(random());
            stream.insert(stream.end(), frame.begin(), frame.end());
            sent.push_back(frame);
        }
        std::vector<Bytes> got;
        std::size_t at = 0;
        while (at < stream.size()) {
            const std::size_t count =
                std::min({stream.size() - at, cutter->FreeRoom(), static_cast<std::size_t>(1 + random() % 3000)});
            // What is left and the drawn size are both at least 1, so a zero can only mean no
            // room. The loop would then never advance.
            REQUIRE(count > 0);
            std::memcpy(cutter->FreeSpace(), stream.data() + at, count);
            cutter->Added(count);
            at += count;
            while (const std::uint8_t* frame = cutter->Next(kFrameMarker))
                got.emplace_back(frame, frame + 8 + ReadFrameHeader(frame).length);
        }
        REQUIRE_FALSE(cutter->Broken());
        // The stream ends exactly at a frame's end, so no byte may be left over.
        REQUIRE(cutter->Buffered() == 0);
        REQUIRE(got == sent);
    }
    delete cutter;
}
