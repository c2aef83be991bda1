// A scripted peer on the loopback for the socket client's tests: a listener
// on a port of its own, the connection it accepts, and the bytes it writes
// and reads, so that a test decides exactly what reaches the client and
// when. Everything runs in the test's own process under Wine.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace SockTest {

class LoopbackPeer {
public:
    // Listens on 127.0.0.1 at `wirePort` (0: a free port).
    explicit LoopbackPeer(unsigned short wirePort = 0, int backlog = 8)
    {
        WSADATA info;
        WSAStartup(MAKEWORD(2, 0), &info);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET)
            return;
        BOOL reuse = TRUE;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof(reuse));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(wirePort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, backlog) != 0) {
            ::closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return;
        }
        int size = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPeer()
    {
        CloseConnection();
        if (listener_ != INVALID_SOCKET)
            ::closesocket(listener_);
        WSACleanup();
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool IsListening() const { return listener_ != INVALID_SOCKET; }
    unsigned short Port() const { return port_; }
    // What the client is given: the port word whose swapped bytes are Port().
    std::uint16_t PortWord() const { return static_cast<std::uint16_t>(port_ << 8 | port_ >> 8); }

    bool Accept(DWORD waitMs = 5000)
    {
        if (!WaitFor(listener_, waitMs))
            return false;
        CloseConnection();
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ != INVALID_SOCKET;
    }

    // The whole of `bytes`, in as few writes as the system takes.
    bool Write(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = ::send(peer_, reinterpret_cast<const char*>(bytes.data() + sent),
                                 static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Exactly `count` bytes from the client, or fewer when it stays silent
    // for `waitMs` or closes.
    std::vector<std::uint8_t> Read(std::size_t count, DWORD waitMs = 5000)
    {
        std::vector<std::uint8_t> out;
        std::vector<char> buffer(65536);
        while (out.size() < count && WaitFor(peer_, waitMs)) {
            const std::size_t want = count - out.size() < buffer.size() ? count - out.size() : buffer.size();
            const int n = ::recv(peer_, buffer.data(), static_cast<int>(want), 0);
            if (n <= 0)
                break;
            out.insert(out.end(), buffer.data(), buffer.data() + n);
        }
        return out;
    }

    void CloseConnection()
    {
        if (peer_ != INVALID_SOCKET)
            ::closesocket(peer_);
        peer_ = INVALID_SOCKET;
    }

private:
    static bool WaitFor(SOCKET s, DWORD waitMs)
    {
        if (s == INVALID_SOCKET)
            return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
        return ::select(0, &set, nullptr, nullptr, &wait) == 1;
    }

    SOCKET listener_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

} // namespace SockTest
