/*
 * Drives the test game server over a loopback TCP connection that the constructor opens and the
 * destructor closes. Commands are put together as JSON text and go through Request, which blocks
 * until a full line comes back; Number, Text and Ok then search that line as plain text, so they
 * need exactly one blank after a key's colon. Without a connection Request gives an empty answer,
 * which the callers turn into failure or an empty list. winsock2.h comes before windows.h, which
 * could otherwise bring in the clashing winsock.h.
 */
#include <winsock2.h>

#include "support/ServerControl.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport {

namespace {

// Longer than the server's own wait, so recv does not give up on an answer still due, which the
// next Request would take for its own.
constexpr DWORD kAnswerWaitMs = 75000; // the server lets a request wait 60 s at most

// A backslash goes before each quote and backslash, so that a name or password holding one cannot
// end the JSON string early.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string HexText(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Takes the digits in pairs and drops a lone last one: 0aff1 gives 0x0A and 0xFF.
std::vector<std::uint8_t> HexBytes(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

unsigned ServerControl::CommandLinePort()
{
    const char* line = GetCommandLineA();
    const char* found = line ? std::strstr(line, "--control-port=") : nullptr;
    // 15 is the length of --control-port=, so strtoul starts right at the number.
    return found ? static_cast<unsigned>(std::strtoul(found + 15, nullptr, 10)) : 0;
}

// Every early return leaves socket_ at INVALID_SOCKET, the state that IsConnected and Request test
// for.
ServerControl::ServerControl(unsigned port) : socket_(INVALID_SOCKET)
{
    WSADATA info;
    if (WSAStartup(MAKEWORD(2, 0), &info) != 0)
        return;
    if (port == 0)
        return;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::closesocket(s);
        return;
    }
    // Windows takes this timeout as a DWORD of milliseconds. With it a silent server makes recv
    // fail instead of hanging the test.
    const DWORD wait = kAnswerWaitMs;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    socket_ = s;
}

ServerControl::~ServerControl()
{
    if (socket_ != INVALID_SOCKET)
        ::closesocket(static_cast<SOCKET>(socket_));
    WSACleanup();
}

bool ServerControl::IsConnected() const
{
    return socket_ != INVALID_SOCKET;
}

// Answers are matched to requests by order alone, so one call must end before the next begins.
// Bytes that arrive after the newline stay in pending_ for the following call.
std::string ServerControl::Request(const std::string& json)
{
    if (socket_ == INVALID_SOCKET)
        return "";
    const SOCKET s = static_cast<SOCKET>(socket_);
    const std::string line = json + "\n";
    std::size_t sent = 0;
    // send may take only part of the line; the loop goes on from the first byte not yet taken.
    while (sent < line.size()) {
        const int n = ::send(s, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (n <= 0)
            return "";
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        char buffer[65536];
        const int n = ::recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return "";
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

int ServerControl::OpenPerson(unsigned game)
{
    const std::string answer = Request("{\"cmd\": \"open\", \"game\": " + std::to_string(game) + "}");
    return Ok(answer) ? static_cast<int>(Number(answer, "conn")) : -1;
}

bool ServerControl::Login(int person, const std::string& name, const std::string& password)
{
    return Ok(Request("{\"cmd\": \"login\", \"conn\": " + std::to_string(person) + ", \"name\": " + Quoted(name) +
                      ", \"password\": " + Quoted(password) + "}"));
}

bool ServerControl::Take(int person, unsigned table, unsigned seat, bool computer)
{
    return Ok(Request("{\"cmd\": \"take\", \"conn\": " + std::to_string(person) + ", \"table\": " +
                      std::to_string(table) + ", \"seat\": " + std::to_string(seat) +
                      ", \"computer\": " + (computer ? "1" : "0") + "}"));
}

bool ServerControl::Send(int person, unsigned type, const std::vector<std::uint8_t>& payload)
{
    return Ok(Request("{\"cmd\": \"send\", \"conn\": " + std::to_string(person) + ", \"type\": " +
                      std::to_string(type) + ", \"hex\": \"" + HexText(payload) + "\"}"));
}

std::vector<ServerControl::Frame> ServerControl::Read(int person, unsigned count, double seconds)
{
    const std::string answer = Request("{\"cmd\": \"read\", \"conn\": " + std::to_string(person) + ", \"count\": " +
                                       std::to_string(count) + ", \"timeout\": " + std::to_string(seconds) + "}");
    std::vector<Frame> frames;
    // Each frame is {"type": N, "hex": "...", ...}, in order.
    std::size_t at = 0;
    while ((at = answer.find("{\"type\": ", at)) != std::string::npos) {
        Frame frame;
        frame.type = static_cast<unsigned>(std::strtoul(answer.c_str() + at + 9, nullptr, 10));
        // Cut from this frame on, so that Text finds this frame's hex and not the first in the
        // answer.
        frame.payload = HexBytes(Text(answer.substr(at), "hex"));
        frames.push_back(frame);
        at += 9;
    }
    return frames;
}

std::vector<int> ServerControl::Connections(unsigned game, unsigned count, double seconds)
{
    const std::string answer = Request("{\"cmd\": \"wait\", \"game\": " + std::to_string(game) +
                                       ", \"connections\": " + std::to_string(count) +
                                       ", \"timeout\": " + std::to_string(seconds) + "}");
    std::vector<int> ids;
    const std::size_t open = answer.find("\"connections\": [");
    if (open == std::string::npos)
        return ids;
    const char* p = answer.c_str() + open + 16;
    // strtol skips blanks but not commas: in "3, 7]" it reads 3, converts nothing at the comma,
    // steps over it, reads 7 and stops at the bracket.
    while (*p && *p != ']') {
        char* end = nullptr;
        const long id = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        ids.push_back(static_cast<int>(id));
        p = end;
    }
    return ids;
}

bool ServerControl::Raw(int connection, const std::vector<std::uint8_t>& bytes)
{
    return Ok(Request("{\"cmd\": \"raw\", \"conn\": " + std::to_string(connection) + ", \"hex\": \"" +
                      HexText(bytes) + "\"}"));
}

// The value starts after the key, its two quotes, the colon and the blank, hence key.size() + 4. A
// missing key, or a value that is no number, gives the fallback.
long ServerControl::Number(const std::string& json, const std::string& key, long fallback)
{
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return fallback;
    const char* start = json.c_str() + at + key.size() + 4;
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    return end == start ? fallback : value;
}

// Ends at the next quote and undoes no escapes, so it suits plain values such as hex digits.
std::string ServerControl::Text(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\": \"");
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + key.size() + 5;
    const std::size_t end = json.find('"', start);
    return end == std::string::npos ? "" : json.substr(start, end - start);
}

bool ServerControl::Ok(const std::string& json)
{
    return json.find("\"ok\": true") != std::string::npos;
}

} // namespace TestSupport
