// The online code's own frames, built in the client's send buffer and sent.
// The games' frames (types 10, 11 and 13) go out through CardGame::SendFrame.
#pragma once

#include "framework/GameConnection.h"

#include <cstdint>

// A frame without payload: the table list request (3), quit online (4).
bool SendEmptyFrame(GameConnection& link, std::uint16_t type);
// Types 5 and 7.
bool SendSeatFrame(GameConnection& link, std::uint16_t type, const wchar_t* name, unsigned table, unsigned seat,
                   bool computer);
// Type 8. The password crosses the connection in plain text, as the server
// must read it; the record is wiped from the send buffer once sent.
bool SendLoginFrame(GameConnection& link, const wchar_t* login, const wchar_t* password,
                    const wchar_t* newLogin = nullptr, const wchar_t* newPassword = nullptr);
// Type 9: "name: message".
bool SendChatFrame(GameConnection& link, const wchar_t* name, const wchar_t* message);
