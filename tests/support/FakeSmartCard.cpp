/*
 * Presents the simulated card program through the reader interface. Transmit hands the shared
 * TransmitCommand a callback that runs raw bytes through the program and records both directions.
 * Commands reach the program only after a successful Connect and while a card is inserted.
 */
#include "support/FakeSmartCard.h"

#include <algorithm>
#include <cstring>

namespace TestSupport {

namespace {
constexpr std::uint32_t kNoSmartCard = 0x8010000C; // as the PC/SC service says it
}

FakeSmartCard::FakeSmartCard(std::uint32_t credit, std::uint32_t seed) : program_(credit, seed) {}

bool FakeSmartCard::IsCardPresent()
{
    return connected_ && inserted_;
}

bool FakeSmartCard::IsOpen()
{
    return open_;
}

bool FakeSmartCard::Connect(const std::uint32_t* protocol)
{
    // A null protocol is turned away before the attempt is counted and leaves the last error as it
    // was.
    if (!protocol)
        return false;
    ++connects_;
    if (!open_ || (!inserted_ && *protocol != LwLibrary::kProtocolDirect)) {
        lastError_ = kNoSmartCard;
        return false;
    }
    // Connecting powers the card up, reconnecting powers it down and up.
    program_.Reset();
    connected_ = true;
    protocol_ = *protocol;
    lastError_ = 0;
    return true;
}

void FakeSmartCard::Disconnect()
{
    // Only an existing connection is counted and power-cycled, so a second call changes nothing.
    if (connected_) {
        ++disconnects_;
        program_.Reset();
    }
    connected_ = false;
    protocol_ = 0;
}

std::uint32_t FakeSmartCard::GetLastError()
{
    return lastError_;
}

std::uint32_t FakeSmartCard::Transmit(const LwLibrary::CardCommandHeader* header, const std::uint8_t* dataIn,
                                      std::uint8_t* dataOut, std::size_t* copied)
{
    if (copied)
        *copied = 0;
    if (!header)
        return 0;
    // The caller's buffer must hold header->le bytes even when the exchange then fails.
    if (dataOut)
        std::memset(dataOut, 0, header->le);
    if (!IsCardPresent())
        return 0;
    auto exchange = [this](const std::uint8_t* command, std::size_t length, std::uint8_t* answer,
                           std::size_t capacity, std::size_t& received) {
        Exchange seen{std::vector<std::uint8_t>(command, command + length), program_.Exchange(command, length)};
        exchanges_.push_back(seen);
        // An answer over capacity fails here, yet it is already recorded and the program has
        // already acted on the command.
        if (seen.answer.empty() || seen.answer.size() > capacity)
            return false;
        std::copy(seen.answer.begin(), seen.answer.end(), answer);
        received = seen.answer.size();
        return true;
    };
    return TransmitCommand(exchange, *header, dataIn, dataOut, copied);
}

} // namespace TestSupport
