// The game server that tests/online/with_server.py runs beside a test which
// asks for it with a line such as
//   // ctest: SERVER game --games 18
// The runner passes the server's control port as --control-port=N; this
// class speaks to it: one JSON object per line each way (tools/gameserver.py
// lists the commands). Virtual persons are connections the server treats
// like sockets, driven from here: a second player wherever a test needs only
// that player's frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class ServerControl {
public:
    struct Frame {
        unsigned type = 0;
        std::vector<std::uint8_t> payload;
    };

    // The port from the command line, 0 without one.
    static unsigned CommandLinePort();

    explicit ServerControl(unsigned port = CommandLinePort());
    ~ServerControl();
    ServerControl(const ServerControl&) = delete;
    ServerControl& operator=(const ServerControl&) = delete;

    bool IsConnected() const;
    // One request; its answer, "" when the server is gone.
    std::string Request(const std::string& json);

    // A virtual person on the game's port: its connection id, -1 on failure.
    int OpenPerson(unsigned game);
    bool Login(int person, const std::string& name, const std::string& password);
    bool Take(int person, unsigned table, unsigned seat, bool computer = false);
    bool Send(int person, unsigned type, const std::vector<std::uint8_t>& payload);
    // The frames the server sent the person since the last read, waiting at
    // most `seconds` until there are `count`.
    std::vector<Frame> Read(int person, unsigned count, double seconds);
    // The socket connections on the game's port, oldest first, waiting at
    // most `seconds` until there are `count`.
    std::vector<int> Connections(unsigned game, unsigned count, double seconds);
    // Bytes to a socket connection, in one write.
    bool Raw(int connection, const std::vector<std::uint8_t>& bytes);

    // Fields of an answer: the first number or plain text after "key".
    static long Number(const std::string& json, const std::string& key, long fallback = -1);
    static std::string Text(const std::string& json, const std::string& key);
    static bool Ok(const std::string& json);

private:
    std::uintptr_t socket_;
    std::string pending_;
};

std::string HexText(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> HexBytes(const std::string& hex);

} // namespace TestSupport
