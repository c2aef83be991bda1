/*
 * Reads and writes the server's messages, with payload texts and numbers put together byte by byte
 * in little-endian order, so alignment and the host's byte order do not matter. Received bytes
 * collect in FrameCutter, which hands out one whole frame at a time; the Parse functions and
 * TableListReader then take its payload apart. For sending, a Build function fills the payload and
 * WriteFrame sets the header before it. A parser that answers false has not touched its output.
 */
#include "online/Protocol.h"

#include <cstring>

namespace {

std::uint32_t GetU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

wchar_t GetUnit(const std::uint8_t* in)
{
    return static_cast<wchar_t>(in[0] | in[1] << 8);
}

// Up to `limit` units of `text` (to its NUL), little-endian; returns the units written.
std::size_t PutText(std::uint8_t* out, const wchar_t* text, std::size_t limit)
{
    // A null text counts as empty. The limit is tested before the unit is read, so a text of
    // exactly `limit` units needs no NUL. None is written either: the builders' zero fill supplies
    // it where there is room.
    std::size_t units = 0;
    for (; text && units < limit && text[units]; ++units) {
        out[2 * units] = static_cast<std::uint8_t>(text[units]);
        out[2 * units + 1] = static_cast<std::uint8_t>(text[units] >> 8);
    }
    return units;
}

// A text field of `units` units: to its NUL or the field's end, at most 64 kept.
void GetName(const std::uint8_t* in, std::size_t units, RecordName& out)
{
    out.length = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const wchar_t unit = GetUnit(in + 2 * i);
        if (unit == 0)
            break;
        if (out.length < kNameUnits)
            out.text[out.length++] = unit;
    }
    out.text[out.length] = 0;
}

} // namespace

// ---- Port rule

std::uint16_t ServerPortWord(unsigned gameIndex)
{
    return static_cast<std::uint16_t>(kServerPortBase + gameIndex);
}

std::uint16_t WirePort(std::uint16_t portWord)
{
    // The cast drops what the left shift pushes above 16 bits. Game index 0 gives the word 56000,
    // 0xDAC0, which becomes 0xC0DA, port 49370.
    return static_cast<std::uint16_t>(portWord << 8 | portWord >> 8);
}

// ---- Frames

std::size_t WriteFrame(std::uint8_t* frame, std::uint32_t marker, std::uint16_t type, std::size_t payloadLength)
{
    FrameHeader header;
    header.marker = marker;
    // The header's length field counts the payload alone, while the returned size includes the
    // header.
    header.length = static_cast<std::uint16_t>(payloadLength);
    header.type = type;
    WriteFrameHeader(frame, header);
    return kFrameHeaderSize + payloadLength;
}

void FrameCutter::Added(std::size_t count)
{
    // A count beyond the free room is clamped, so buffered_ never exceeds the buffer and the
    // subtraction here cannot wrap.
    const std::size_t room = kReceiveBufferSize - buffered_;
    buffered_ += count < room ? count : room;
}

const std::uint8_t* FrameCutter::Next(std::uint32_t marker)
{
    if (broken_ || buffered_ < kFrameHeaderSize)
        return nullptr;
    const FrameHeader header = ReadFrameHeader(receive_);
    // Judged from the header alone, before the body is in: a frame larger than frame_ could never
    // be copied out, so waiting for the rest would be pointless.
    const std::size_t total = kFrameHeaderSize + header.length;
    if (header.marker != marker || total > kFrameBufferSize) {
        // The framing is lost: nothing buffered, nor anything after it, can
        // be taken for a frame again.
        buffered_ = 0;
        broken_ = true;
        return nullptr;
    }
    // The rest is still on its way. The bytes stay buffered, and a later call reads the same
    // header again.
    if (buffered_ < total)
        return nullptr;
    // Copied out first, because the move overwrites the frame's place at the front of receive_.
    // With 50 bytes buffered and a frame of 20, the other 30 move to the front. One read can bring
    // several frames, so callers repeat Next until it returns null.
    std::memcpy(frame_, receive_, total);
    std::memmove(receive_, receive_ + total, buffered_ - total);
    buffered_ -= total;
    return frame_;
}

void FrameCutter::Clear()
{
    std::memset(receive_, 0, sizeof(receive_));
    std::memset(frame_, 0, sizeof(frame_));
    buffered_ = 0;
    broken_ = false;
}

// ---- Records

void BuildSeatRecord(std::uint8_t* out, const wchar_t* name, unsigned table, unsigned seat, bool computer)
{
    std::memset(out, 0, kSeatRecordSize);
    PutText(out, name, kNameUnits);
    // The name fills bytes 0 to 127, 64 units of two bytes; byte 131 stays zero.
    out[128] = static_cast<std::uint8_t>(table);
    out[129] = static_cast<std::uint8_t>(seat);
    out[130] = computer ? 1 : 0;
}

bool ParseSeatRecord(const std::uint8_t* payload, std::size_t length, SeatRecord& out)
{
    if (!payload || length != kSeatRecordSize)
        return false;
    GetName(payload, kNameUnits, out.name);
    out.table = payload[128];
    out.seat = payload[129];
    out.computer = payload[130] != 0;
    return true;
}

void BuildLoginRecord(std::uint8_t* out, const wchar_t* login, const wchar_t* password, const wchar_t* newLogin,
                      const wchar_t* newPassword)
{
    std::memset(out, 0, kLoginRecordSize);
    PutText(out, login, kNameUnits);
    PutText(out + 128, password, kNameUnits);
    if (newLogin) {
        PutText(out + 256, newLogin, kNameUnits);
        PutText(out + 384, newPassword, kNameUnits);
    }
}

bool ParseLoginResult(const std::uint8_t* payload, std::size_t length, LoginResult& out)
{
    if (!payload || length < 4)
        return false;
    const std::uint32_t code = GetU32(payload);
    if (code == kLoginAccepted && length < 8)
        return false; // an acceptance without the id it gives
    out.code = code;
    out.playerId = code == kLoginAccepted ? GetU32(payload + 4) : 0;
    return true;
}

bool ParseGameStart(const std::uint8_t* payload, std::size_t length, GameStart& out)
{
    if (!payload || length != 8)
        return false;
    out.hostId = GetU32(payload);
    out.seed = GetU32(payload + 4);
    return true;
}

bool ParseStartHand(const std::uint8_t* payload, std::size_t length, bool& newGame)
{
    if (!payload || length != 1)
        return false;
    newGame = payload[0] != 0;
    return true;
}

std::size_t BuildChat(std::uint8_t* out, const wchar_t* name, const wchar_t* message)
{
    std::memset(out, 0, kMaxChatPayload);
    // Each part starts where the last one ended. "Ann" and "hi" give 3 + 2 + 2 = 7 units, and with
    // the NUL a payload of 16 bytes.
    std::size_t units = PutText(out, name, kNameUnits);
    units += PutText(out + 2 * units, L": ", 2);
    units += PutText(out + 2 * units, message, kChatMessageUnits);
    return 2 * (units + 1); // the NUL is already there
}

bool ParseChat(const std::uint8_t* payload, std::size_t length, std::wstring& text)
{
    if (!payload || length < 2 || length % 2 != 0)
        return false;
    std::size_t units = 0;
    while (units < length / 2 && GetUnit(payload + 2 * units) != 0)
        ++units;
    text.resize(units);
    for (std::size_t i = 0; i < units; ++i)
        text[i] = GetUnit(payload + 2 * i);
    return true;
}

// position_ never passes size_, so the subtractions cannot wrap. Each way of returning false also
// sets done_, so the end is final.
bool TableListReader::Next(TableListEntry& entry)
{
    // An entry: u32 non-zero, table, seat, busy, computer, u32 n, n units.
    if (done_ || !data_ || size_ - position_ < 4) {
        done_ = true;
        return false;
    }
    if (GetU32(data_ + position_) == 0 || size_ - position_ < 12) {
        done_ = true;
        return false;
    }
    const std::uint8_t* p = data_ + position_ + 4;
    const std::uint32_t units = GetU32(p + 4);
    const std::size_t left = size_ - position_ - 12;
    // Halving what is left, rather than doubling the received count, keeps a huge count from
    // overflowing the test.
    if (units > left / 2) {
        done_ = true; // the name runs past the payload
        return false;
    }
    entry.table = p[0] <= kTableCount ? p[0] : 0;
    entry.seat = p[1] < kLobbySeats ? p[1] : 0;
    entry.busy = p[2] != 0;
    entry.computer = p[3] != 0;
    entry.name.length = 0;
    for (std::size_t i = 0; i < units && i < kNameUnits; ++i) {
        const wchar_t unit = GetUnit(p + 8 + 2 * i);
        if (unit == 0)
            break; // a name carries no NUL; one that does ends there
        entry.name.text[entry.name.length++] = unit;
    }
    entry.name.text[entry.name.length] = 0;
    // Steps over the whole declared name, including units not kept, so that the next entry is
    // found. A name of 3 units makes an entry of 12 + 6 = 18 bytes.
    position_ += 12 + 2 * static_cast<std::size_t>(units);
    return true;
}
