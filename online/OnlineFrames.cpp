/*
 * Builds each frame in the connection's own send buffer and sends it from there. The payload is
 * written first, behind the room kept for the header; SendPayload then puts the header in front
 * and sends the whole. The frames share that buffer, so one must be sent before the next is begun.
 */
#include "online/OnlineFrames.h"

#include "online/Protocol.h"

#include <windows.h>

namespace {

bool SendPayload(GameConnection& link, std::uint16_t type, std::size_t length)
{
    std::uint8_t* frame = link.SendBuffer();
    WriteFrame(frame, link.GetFrameMarker(), type, length);
    return link.Send(frame);
}

} // namespace

bool SendEmptyFrame(GameConnection& link, std::uint16_t type)
{
    return SendPayload(link, type, 0);
}

bool SendSeatFrame(GameConnection& link, std::uint16_t type, const wchar_t* name, unsigned table, unsigned seat,
                   bool computer)
{
    BuildSeatRecord(link.SendBuffer() + kFrameHeaderSize, name, table, seat, computer);
    return SendPayload(link, type, kSeatRecordSize);
}

bool SendLoginFrame(GameConnection& link, const wchar_t* login, const wchar_t* password, const wchar_t* newLogin,
                    const wchar_t* newPassword)
{
    std::uint8_t* payload = link.SendBuffer() + kFrameHeaderSize;
    BuildLoginRecord(payload, login, password, newLogin, newPassword);
    const bool sent = SendPayload(link, kMsgLogin, kLoginRecordSize);
    // Done after a failed send too. Unlike a plain memset, SecureZeroMemory is not optimized away.
    SecureZeroMemory(payload, kLoginRecordSize);
    return sent;
}

bool SendChatFrame(GameConnection& link, const wchar_t* name, const wchar_t* message)
{
    const std::size_t length = BuildChat(link.SendBuffer() + kFrameHeaderSize, name, message);
    return SendPayload(link, kMsgChat, length);
}
