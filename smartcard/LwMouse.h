// The card reader of the "ACS USB" kind, driven directly: on one of the
// serial ports COM1: to COM4:, or as a USB device found through SetupAPI.
// Both speak one framed protocol: each message goes as upper-case hex text
// between STX and ETX, its last byte the XOR of the ones before it.
#pragma once

#include "lib/LwHandle.h"
#include "smartcard/LwSmartCard.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LwLibrary {

class LwMouse : public LwSmartCard {
public:
    // The reader's own error codes, used when the system reports none.
    enum : std::uint32_t {
        kErrorPowerOn = 1,
        kErrorOpen = 2,
        kErrorStatus = 3,
        kErrorCommand = 4,
        kErrorNoReader = 5,
        kErrorAnswer = 6,
    };

    static constexpr std::size_t kBufferSize = 1024;
    // No port matches: a name that chose a port that does not exist.
    static constexpr int kNoPort = 4;
    static constexpr int kAnyPort = -1;

    // Where the USB reader is; false when there is none. The system's search
    // is the default; tests put a device of their own there.
    using UsbReaderFinder = std::function<bool(std::wstring& path)>;
    static bool FindUsbReaderPath(std::wstring& path);

    // Null when a non-empty name does not hold "ACS USB" from its sixth
    // character on, or no reader answers. Type 0: the USB reader; 1: the
    // serial ports. On success the name becomes the reader's.
    static SmartCardReader Create(std::wstring& readerName, int type);
    static SmartCardReader Create(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader);

    LwMouse(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader);
    ~LwMouse() override;

    bool IsCardPresent() override;
    bool IsOpen() override;
    bool Connect(const std::uint32_t* protocol) override;
    void Disconnect() override;
    std::uint32_t GetLastError() override;
    std::uint32_t Transmit(const CardCommandHeader* header, const std::uint8_t* dataIn, std::uint8_t* dataOut,
                           std::size_t* copied) override;

    // ---- The framing, for both directions.
    static std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t count);
    // STX, two upper-case hex digits per byte, ETX; 0 when `capacity` is short.
    static std::size_t EncodeFrame(const std::uint8_t* bytes, std::size_t count, std::uint8_t* text,
                                   std::size_t capacity);
    // Characters before the first STX are skipped, a later STX starts over,
    // ETX ends; every two characters give a byte. Stops at `capacity` bytes.
    static std::size_t DecodeFrame(const std::uint8_t* text, std::size_t count, std::uint8_t* bytes,
                                   std::size_t capacity);
    // "0"-"9", "A"-"F", "a"-"f"; anything else 0.
    static std::uint8_t HexDigitValue(std::uint8_t character);
    // The length of a valid answer (0x01, 0x90, byte 3 bytes of data and
    // status word, the check, nothing more), else 0.
    static std::size_t ValidAnswerLength(const std::uint8_t* bytes, std::size_t count);
    // The card-command message for a command as the shared command code
    // builds it (header, Lc and data when Lc is not 0, Le when it is not 0);
    // empty when it is not one.
    static std::vector<std::uint8_t> CardCommandMessage(const std::uint8_t* command, std::size_t length);
    // The port a name asks for: 0 to 3, kAnyPort, or kNoPort.
    static int PortIndexFromName(const std::wstring& readerName);

private:
    bool Open(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader);
    bool OpenPort();
    bool IsSerial() const { return portIndex_ >= 0; }
    bool ConfigurePort();
    void DrainInput();
    bool CheckReader();
    bool WriteMessage(const std::uint8_t* message, std::size_t count);
    std::size_t ReadFrame(std::array<std::uint8_t, kBufferSize>& buffer);
    // Valid answers only; `answer` gets the decoded message.
    bool ReadAnswer(std::array<std::uint8_t, kBufferSize>& answer, std::size_t& length);
    void SwitchToHighSpeed();
    void SetError(std::uint32_t ownCode);

    std::wstring devicePath_;
    std::array<std::uint8_t, kBufferSize> sendBuffer_{};
    std::uint32_t lastError_ = 0;
    std::uint32_t currentProtocol_ = 0;
    LwFileHandle port_;
    int portIndex_ = kAnyPort;
    bool open_ = false;
};

} // namespace LwLibrary
