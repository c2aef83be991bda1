// The game server's protocol as plain code over byte ranges: the port rule,
// the cutting of a byte stream into frames, and a builder and a bounded
// parser for every record. Nothing here touches a socket or a window, and
// the rest of the online code touches frame bytes only through it.
//
// Builders zero-fill the whole record before writing it, so no byte of an
// earlier frame (a password, say) ever rides along in a reserved field.
// Parsers check the payload's length first and answer false for a frame that
// is to be dropped; texts end at their NUL or at the end of their field.
#pragma once

#include "framework/GameConnection.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Port rule: the word 56000 + game index goes into the socket address
// as it is, so the TCP port reached is that word with its bytes swapped.
constexpr std::uint16_t kServerPortBase = 56000;
std::uint16_t ServerPortWord(unsigned gameIndex);
std::uint16_t WirePort(std::uint16_t portWord);

// ---- Frames
constexpr std::size_t kReceiveBufferSize = 16396;

// Writes the header in front of a payload already at offset 8 of `frame`;
// returns the frame's whole size. The payload length must be at most
// kMaxFramePayload.
std::size_t WriteFrame(std::uint8_t* frame, std::uint32_t marker, std::uint16_t type, std::size_t payloadLength);

// Bytes as they arrive, cut into whole frames. A header whose marker is wrong
// or that declares more than a frame may hold is checked as soon as its 8
// bytes are in: every buffered byte is dropped and the stream is broken (its
// framing is lost; later bytes cannot be trusted), and stays so until Clear.
class FrameCutter {
public:
    FrameCutter() = default;

    // Where the next read goes, and how much it may bring.
    std::uint8_t* FreeSpace() { return receive_ + buffered_; }
    std::size_t FreeRoom() const { return broken_ ? 0 : kReceiveBufferSize - buffered_; }
    // `count` bytes were written at FreeSpace (at most FreeRoom).
    void Added(std::size_t count);

    // The next whole frame (header and payload) or null. The frame stays
    // valid until the next call.
    const std::uint8_t* Next(std::uint32_t marker);

    std::size_t Buffered() const { return buffered_; }
    bool Broken() const { return broken_; }
    void Clear();

private:
    std::uint8_t receive_[kReceiveBufferSize] = {};
    std::uint8_t frame_[kFrameBufferSize] = {};
    std::size_t buffered_ = 0;
    bool broken_ = false;
};

// ---- Records
constexpr std::size_t kNameUnits = 64;
constexpr std::size_t kSeatRecordSize = 132;
constexpr std::size_t kLoginRecordSize = 512;
constexpr std::size_t kChatMessageUnits = 1023;
constexpr unsigned kTableCount = 32; // tables 1 to 32
constexpr unsigned kLobbySeats = 4;  // 0 bottom right, 1 bottom left, 2 top left, 3 top right

// A name as the records carry it: at most 64 units, NUL-terminated here.
struct RecordName {
    wchar_t text[kNameUnits + 1] = {};
    std::size_t length = 0;
};

// Payload of types 5 and 7. Table and seat are as received: the lobby
// ignores a record whose table or seat is out of range.
struct SeatRecord {
    RecordName name;
    std::uint8_t table = 0;
    std::uint8_t seat = 0;
    bool computer = false;
};
void BuildSeatRecord(std::uint8_t* out, const wchar_t* name, unsigned table, unsigned seat, bool computer);
bool ParseSeatRecord(const std::uint8_t* payload, std::size_t length, SeatRecord& out);

// Payload of type 8 from the client. Each text is cut at 64 units (a 64-unit
// text has no NUL). The change fields stay zero unless a new name is given
// (a change of login); a null new password is then an empty one.
void BuildLoginRecord(std::uint8_t* out, const wchar_t* login, const wchar_t* password,
                      const wchar_t* newLogin = nullptr, const wchar_t* newPassword = nullptr);

// Payload of type 8 from the server.
constexpr std::uint32_t kLoginChangeRefused = 1;
constexpr std::uint32_t kLoginExpired = 3;
constexpr std::uint32_t kLoginInvalid = 4;
constexpr std::uint32_t kLoginInUse = 5;
constexpr std::uint32_t kLoginChangeRefusedOther = 6;
constexpr std::uint32_t kLoginAccepted = 7;
struct LoginResult {
    std::uint32_t code = 0;
    std::uint32_t playerId = 0; // only with kLoginAccepted
};
bool ParseLoginResult(const std::uint8_t* payload, std::size_t length, LoginResult& out);

// Payload of type 1.
struct GameStart {
    std::uint32_t hostId = 0;
    std::uint32_t seed = 0;
};
bool ParseGameStart(const std::uint8_t* payload, std::size_t length, GameStart& out);

// Payload of type 10: one byte, 1 when a new game starts.
bool ParseStartHand(const std::uint8_t* payload, std::size_t length, bool& newGame);

// Payload of type 9: "name: message" and a NUL. The name is cut at 64 units,
// the message at 1023. Returns the payload's length; `out` holds at least
// kMaxChatPayload bytes.
constexpr std::size_t kMaxChatPayload = 2 * (kNameUnits + 2 + kChatMessageUnits + 1);
std::size_t BuildChat(std::uint8_t* out, const wchar_t* name, const wchar_t* message);
// An even length of at least 2; the text ends at its NUL or the payload's end.
bool ParseChat(const std::uint8_t* payload, std::size_t length, std::wstring& text);

// Payload of type 3 from the server: the occupied seats, each entry
// introduced by a non-zero u32, ended by a u32 0 or by the payload's end.
struct TableListEntry {
    std::uint8_t table = 0; // 33 and above read as 0, which is never shown
    std::uint8_t seat = 0;  // 4 and above read as 0
    bool busy = false;
    bool computer = false;
    RecordName name; // at most 64 units kept
};
class TableListReader {
public:
    TableListReader(const std::uint8_t* payload, std::size_t length) : data_(payload), size_(length) {}
    // The next entry; false at the closing 0, at the payload's end, and at
    // an entry cut short (what was read before it stays valid).
    bool Next(TableListEntry& entry);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool done_ = false;
};
