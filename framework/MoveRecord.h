// The framework's move as it is queued on a seat and sent to the server in
// a move frame: 16 bytes, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint8_t kMoveBid = 1;
constexpr std::uint8_t kMovePlay = 2;

#pragma pack(push, 1)
struct MoveRecord {
    std::uint32_t cardId; // 0: no card
    std::uint32_t bid;
    std::uint8_t faceUp;
    std::uint8_t seat; // where the receiving side looks for it, whatever the game's layout
    std::uint8_t kind; // kMoveBid or kMovePlay
    std::uint8_t reserved[5];
};
#pragma pack(pop)

static_assert(sizeof(MoveRecord) == 16, "the move frame's payload");
static_assert(offsetof(MoveRecord, bid) == 4 && offsetof(MoveRecord, faceUp) == 8 &&
                  offsetof(MoveRecord, seat) == 9 && offsetof(MoveRecord, kind) == 10,
              "the move frame's fields");

// Every queued move, of whatever layout, is kept in a zero-filled buffer of
// this size; a game's records are at most this long.
constexpr std::size_t kMoveBufferBytes = 64;
using MoveBuffer = std::array<std::uint8_t, kMoveBufferBytes>;

// A game's record of layout T as it stands at the front of a queued move's
// buffer; all zeros where there is no buffer.
template <typename T>
T ReadMove(const std::uint8_t* buffer)
{
    static_assert(sizeof(T) <= kMoveBufferBytes, "a record fits the move buffer");
    T record{};
    if (buffer)
        std::memcpy(&record, buffer, sizeof(record));
    return record;
}

// A game's record of layout T in a zero-filled buffer, as it is queued.
template <typename T>
MoveBuffer ToMoveBuffer(const T& record)
{
    static_assert(sizeof(T) <= kMoveBufferBytes, "a record fits the move buffer");
    MoveBuffer buffer{};
    std::memcpy(buffer.data(), &record, sizeof(record));
    return buffer;
}
