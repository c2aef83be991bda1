/*
 * Implements ServerLink by passing its calls on to one LwSockClient that each link owns; only
 * connecting and reading add logic of their own.
 */
#include "online/ServerLink.h"

#include "online/LwSockClient.h"

namespace {

class SocketLink : public ServerLink {
public:
    bool Connect(const wchar_t* host, std::uint16_t portWord, HWND notify) override
    {
        if (!client_.Connect(host, portWord))
            return false;
        // Set before notifications are requested, so the marker is in place when the first data is
        // announced.
        client_.SetFrameMarker(kFrameMarker);
        if (client_.AsyncSelect(notify))
            return true;
        // A connection that cannot notify the window is closed again, so a false answer leaves
        // none open.
        client_.Close();
        return false;
    }
    ReadResult Receive() override
    {
        const std::size_t before = client_.BufferedBytes();
        if (!client_.Receive(0))
            return ReadResult::Closed;
        // Growth of the client's buffer is what tells Data from Nothing.
        return client_.BufferedBytes() > before ? ReadResult::Data : ReadResult::Nothing;
    }
    const std::uint8_t* NextFrame() override { return client_.NextFrame(); }
    bool IsConnected() const override { return client_.IsConnected(); }
    bool IsBroken() const override { return client_.IsBroken(); }
    void Close() override { client_.Close(); }
    std::uint8_t* SendBuffer() override { return client_.SendBuffer(); }
    std::uint32_t GetFrameMarker() const override { return client_.GetFrameMarker(); }
    bool Send(const std::uint8_t* frame) override { return client_.Send(frame); }

private:
    LwSockClient client_;
};

} // namespace

std::unique_ptr<ServerLink> MakeSocketLink()
{
    return std::make_unique<SocketLink>();
}
