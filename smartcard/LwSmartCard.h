// The smart-card reader every card command travels through, and the choice
// of reader. The games own one reader each, made once in their constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace LwLibrary {

// Transmission protocols for LwSmartCard::Connect.
constexpr std::uint32_t kProtocolDirect = 0; // the reader itself, no card needed
constexpr std::uint32_t kProtocolT0 = 0x10000;
constexpr std::uint32_t kProtocolT1 = 0x20000;

// A mask of reader kinds.
using ReaderKind = unsigned;
constexpr ReaderKind kReaderPcsc = 1;
constexpr ReaderKind kReaderUsb = 2;
constexpr ReaderKind kReaderSerial = 4;

// Reader names as the readers report them and the factory accepts them.
constexpr const wchar_t* kPcscNamePrefix = L"pcsc:";
constexpr const wchar_t* kUsbReaderName = L"USB :ACS USB";
constexpr const wchar_t* kAcsReaderModel = L"ACS USB"; // from the sixth character on

// One command to the card: class, instruction, two parameters, the number of
// command data bytes and the number of answer bytes expected.
struct CardCommandHeader {
    std::uint8_t cla = 0;
    std::uint8_t ins = 0;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    std::uint8_t lc = 0;
    std::uint8_t le = 0;
};
static_assert(sizeof(CardCommandHeader) == 6, "the header travels as six bytes");

class LwSmartCard {
public:
    // Powers the card down and releases the reader.
    virtual ~LwSmartCard() = default;
    // A card sits in the reader and is connected.
    virtual bool IsCardPresent() = 0;
    // The reader was found and checked when the object was built.
    virtual bool IsOpen() = 0;
    // Powers the card up with the protocol; again with the same one reconnects.
    virtual bool Connect(const std::uint32_t* protocol) = 0;
    // Harmless when nothing is connected.
    virtual void Disconnect() = 0;
    // The reader's own code of the last failure; 0 for none.
    virtual std::uint32_t GetLastError() = 0;
    // Exchanges one command. Returns the card's status word, or 0 when nothing
    // usable came back. dataOut (when given) holds header->le bytes: it is
    // zero-filled, then the answer data are copied and their number is left in
    // `copied` (when given).
    virtual std::uint32_t Transmit(const CardCommandHeader* header, const std::uint8_t* dataIn,
                                   std::uint8_t* dataOut, std::size_t* copied) = 0;

    LwSmartCard() = default;
    LwSmartCard(const LwSmartCard&) = delete;
    LwSmartCard& operator=(const LwSmartCard&) = delete;

    // A reader's raw exchange: the command bytes out, the answer (data, then
    // SW1 SW2) into `answer` (`capacity` bytes), its length into `received`.
    // False when nothing could be exchanged.
    using RawExchange = std::function<bool(const std::uint8_t* command, std::size_t length, std::uint8_t* answer,
                                           std::size_t capacity, std::size_t& received)>;

protected:
    // What every reader does with a command and its answer: the header, Lc
    // and its data when Lc is not 0, Le when it is not 0; a 61xx answer
    // fetched once with GET RESPONSE; data copied only under a status word
    // with all the bits of 0x9000.
    static std::uint32_t TransmitCommand(const RawExchange& exchange, const CardCommandHeader& header,
                                         const std::uint8_t* dataIn, std::uint8_t* dataOut, std::size_t* copied);
};

using SmartCardReader = std::unique_ptr<LwSmartCard>;

// Whether a wanted reader name (empty: any) may name a reader of that kind.
bool IsPcscReaderName(const std::wstring& readerName);
bool IsAcsReaderName(const std::wstring& readerName);

// How the factory reaches each kind of reader. An empty entry has no reader
// of that kind to offer. A reader that opens writes its name into `name`.
struct SmartCardReaderMakers {
    // type 0 the USB reader, 1 the serial ports.
    std::function<SmartCardReader(std::wstring& name, int type)> acs;
    std::function<SmartCardReader(std::wstring& name)> pcsc;
};
// The program's own: the ACS reader (USB device or serial port) and PC/SC.
SmartCardReaderMakers SystemSmartCardReaders();

// Tries the kinds of the mask in a fixed order (USB reader, serial ports,
// PC/SC readers) and returns the first reader that opens, or null. A non-empty
// readerName restricts each kind to the reader of that name; on success it
// becomes the name of the reader opened.
SmartCardReader OpenSmartCardReaderOfKinds(ReaderKind kinds, std::wstring& readerName,
                                           const SmartCardReaderMakers& makers);
SmartCardReader OpenSmartCardReaderOfKinds(ReaderKind kinds, std::wstring& readerName);
// Any USB or PC/SC reader: what the games ask for.
SmartCardReader OpenSmartCardReader();

} // namespace LwLibrary
