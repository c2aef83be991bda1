#include "online/OnlineFrames.h"

#include "online/Protocol.h"

#include <windows.h>

namespace {

bool SendPayload(LwSockClient& client, std::uint16_t type, std::size_t length)
{
    std::uint8_t* frame = client.SendBuffer();
    WriteFrame(frame, client.GetFrameMarker(), type, length);
    return client.Send(frame);
}

} // namespace

bool SendEmptyFrame(LwSockClient& client, std::uint16_t type)
{
    return SendPayload(client, type, 0);
}

bool SendSeatFrame(LwSockClient& client, std::uint16_t type, const wchar_t* name, unsigned table, unsigned seat,
                   bool computer)
{
    BuildSeatRecord(client.SendBuffer() + kFrameHeaderSize, name, table, seat, computer);
    return SendPayload(client, type, kSeatRecordSize);
}

bool SendLoginFrame(LwSockClient& client, const wchar_t* login, const wchar_t* password, const wchar_t* newLogin,
                    const wchar_t* newPassword)
{
    std::uint8_t* payload = client.SendBuffer() + kFrameHeaderSize;
    BuildLoginRecord(payload, login, password, newLogin, newPassword);
    const bool sent = SendPayload(client, kMsgLogin, kLoginRecordSize);
    SecureZeroMemory(payload, kLoginRecordSize);
    return sent;
}

bool SendChatFrame(LwSockClient& client, const wchar_t* name, const wchar_t* message)
{
    const std::size_t length = BuildChat(client.SendBuffer() + kFrameHeaderSize, name, message);
    return SendPayload(client, kMsgChat, length);
}
