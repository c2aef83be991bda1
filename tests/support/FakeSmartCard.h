// A smart-card reader in process, over the simulated card program: for the
// tests of the command set and of the smart-card games. It speaks the same
// transmit contract as the real readers and keeps every exchange.
#pragma once

#include "smartcard/LwSmartCard.h"
#include "support/CardProgram.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

class FakeSmartCard : public LwLibrary::LwSmartCard {
public:
    struct Exchange {
        std::vector<std::uint8_t> command;
        std::vector<std::uint8_t> answer; // empty: the exchange failed
    };

    explicit FakeSmartCard(std::uint32_t credit = CardSim::kDefaultCredit, std::uint32_t seed = 1);

    bool IsCardPresent() override;
    bool IsOpen() override;
    bool Connect(const std::uint32_t* protocol) override;
    void Disconnect() override;
    std::uint32_t GetLastError() override;
    std::uint32_t Transmit(const LwLibrary::CardCommandHeader* header, const std::uint8_t* dataIn,
                           std::uint8_t* dataOut, std::size_t* copied) override;

    CardSim::CardProgram& Program() { return program_; }
    // A reader that was not found, or one with no card inserted.
    void SetOpen(bool open) { open_ = open; }
    void SetCardInserted(bool inserted) { inserted_ = inserted; }
    bool IsConnected() const { return connected_; }

    const std::vector<Exchange>& Exchanges() const { return exchanges_; }
    void ClearExchanges() { exchanges_.clear(); }
    unsigned ConnectCount() const { return connects_; }
    unsigned DisconnectCount() const { return disconnects_; }
    std::uint32_t LastProtocol() const { return protocol_; }

private:
    CardSim::CardProgram program_;
    std::vector<Exchange> exchanges_;
    bool open_ = true;
    bool inserted_ = true;
    bool connected_ = false;
    unsigned connects_ = 0;
    unsigned disconnects_ = 0;
    std::uint32_t protocol_ = 0;
    std::uint32_t lastError_ = 0;
};

} // namespace TestSupport
