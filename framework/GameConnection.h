// The game's side of the game-server connection: the frames a game sends
// (start of hand, its options, moves) go out through this interface; the
// online layer's socket client implements it, tests use a fake.
//
// Every frame is an 8-byte header (marker u32, payload length u16, message
// type u16, all little-endian) followed by the payload, 8192 bytes at most.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kFrameHeaderSize = 8;
constexpr std::size_t kFrameBufferSize = 8192; // header included
constexpr std::size_t kMaxFramePayload = kFrameBufferSize - kFrameHeaderSize;

// Message types a game sends and reads.
constexpr std::uint16_t kMsgStartHand = 10;   // 1 byte: 1 = a new game starts
constexpr std::uint16_t kMsgGameOptions = 11; // the game's options block
constexpr std::uint16_t kMsgMove = 13;        // one move record

// The game server's marker and the online code's own message types.
constexpr std::uint32_t kFrameMarker = 0xE255A089;
constexpr std::uint16_t kMsgGameStart = 1;   // server: host id, seed
constexpr std::uint16_t kMsgTableList = 3;   // client: empty; server: the occupied seats
constexpr std::uint16_t kMsgQuitOnline = 4;  // client, empty
constexpr std::uint16_t kMsgSeatLeave = 5;   // a seat record
constexpr std::uint16_t kMsgSeatTake = 7;    // a seat record
constexpr std::uint16_t kMsgLogin = 8;       // client: login record; server: login result
constexpr std::uint16_t kMsgChat = 9;        // "name: text", NUL-terminated
constexpr std::uint16_t kMsgYouAreHost = 12; // server, empty
constexpr std::uint16_t kMsgServerDown = 14; // server, empty

struct FrameHeader {
    std::uint32_t marker = 0;
    std::uint16_t length = 0; // of the payload
    std::uint16_t type = 0;
};

void WriteFrameHeader(std::uint8_t* frame, const FrameHeader& header);
FrameHeader ReadFrameHeader(const std::uint8_t* frame);

class GameConnection {
public:
    GameConnection() = default;
    virtual ~GameConnection();
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;

    // The outgoing frame buffer, kFrameBufferSize bytes, header included.
    virtual std::uint8_t* SendBuffer() = 0;
    // Set when the connection was made; bytes 0-3 of every frame.
    virtual std::uint32_t GetFrameMarker() const = 0;
    // Sends the header and the payload the header announces; false when
    // anything could not be sent.
    virtual bool Send(const std::uint8_t* frame) = 0;
};
