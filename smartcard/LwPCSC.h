// A card reader known to the system's PC/SC service. The service's library
// is loaded at run time (from the system folder only), so the program runs
// where it is missing; then no reader of this kind opens.
#pragma once

#include "lib/LwHandle.h"
#include "smartcard/LwSmartCard.h"

#include <windows.h>
#include <winscard.h>

#include <array>
#include <string>
#include <vector>

namespace LwLibrary {

class LwPCSC : public LwSmartCard {
public:
    // Null when a non-empty name does not begin with "pcsc:" or no usable
    // reader is found. On success the name becomes "pcsc:" + the reader's.
    static SmartCardReader Create(std::wstring& readerName);

    // Every reader found goes to readerNames as "pcsc:" + its name; the wanted
    // one (or the first) is chosen and readerName becomes its entry.
    LwPCSC(std::vector<std::wstring>& readerNames, std::wstring& readerName);
    ~LwPCSC() override;

    bool IsCardPresent() override;
    bool IsOpen() override;
    bool Connect(const std::uint32_t* protocol) override;
    void Disconnect() override;
    std::uint32_t GetLastError() override;
    std::uint32_t Transmit(const CardCommandHeader* header, const std::uint8_t* dataIn, std::uint8_t* dataOut,
                           std::size_t* copied) override;

private:
    struct EntryPoints {
        decltype(&::SCardConnectW) connect = nullptr;
        decltype(&::SCardDisconnect) disconnect = nullptr;
        decltype(&::SCardEstablishContext) establishContext = nullptr;
        decltype(&::SCardFreeMemory) freeMemory = nullptr;
        decltype(&::SCardListReadersW) listReaders = nullptr;
        decltype(&::SCardReconnect) reconnect = nullptr;
        decltype(&::SCardReleaseContext) releaseContext = nullptr;
        decltype(&::SCardTransmit) transmit = nullptr;
        decltype(&::SCardGetStatusChangeW) getStatusChange = nullptr;
        decltype(&::SCardStatusW) status = nullptr;
    };

    bool Open(std::vector<std::wstring>& readerNames, std::wstring& readerName);
    bool ResolveEntryPoints();
    void Close();

    std::wstring readerName_; // the service's name, without "pcsc:"
    std::array<std::uint8_t, 1024> sendBuffer_{};
    std::array<std::uint8_t, 1024> receiveBuffer_{};
    std::uint32_t lastError_ = 0;
    std::uint32_t currentProtocol_ = 0;
    bool open_ = false;
    LwModule library_;
    SCARDCONTEXT context_ = 0;
    bool hasContext_ = false;
    SCARDHANDLE card_ = 0;
    SCARD_IO_REQUEST sendProtocol_{0, sizeof(SCARD_IO_REQUEST)};
    EntryPoints entry_;
};

} // namespace LwLibrary
