/*
 * Holds what the reader kinds share: turning a command header into bytes and an answer into a
 * status word and data, and choosing which reader to open. TransmitCommand knows no device; it
 * works through the exchange function the reader passes in, once for the command and at most once
 * more to fetch a held answer. The factory tries one kind after another through replaceable makers
 * and keeps the first reader that reports itself open.
 */
#include "smartcard/LwSmartCard.h"

#include "smartcard/LwMouse.h"
#include "smartcard/LwPCSC.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace LwLibrary {

namespace {

// Ample for a short answer, which has at most 256 data bytes and 2 status bytes.
constexpr std::size_t kAnswerCapacity = 1024;

// Tests two bits, not equality: 0x9000 and 0x9101 pass, while 0x6A82 and 0x61xx do not.
bool HasOkBits(std::uint32_t status)
{
    return (status & 0x9000) == 0x9000;
}

// Sends one command and reads its answer. 0 when nothing came back or the
// answer cannot even hold a status word.
std::uint32_t Exchange(const LwSmartCard::RawExchange& exchange, const std::uint8_t* command, std::size_t length,
                       std::array<std::uint8_t, kAnswerCapacity>& answer, std::size_t& dataLength)
{
    std::size_t received = 0;
    if (!exchange(command, length, answer.data(), answer.size(), received) || received < 2 ||
        received > answer.size())
        return 0;
    // The last two bytes are the status word, high byte first. The answer 12 34 90 00 gives 2 data
    // bytes and 0x9000.
    dataLength = received - 2;
    return (static_cast<std::uint32_t>(answer[received - 2]) << 8) | answer[received - 1];
}

} // namespace

std::uint32_t LwSmartCard::TransmitCommand(const RawExchange& exchange, const CardCommandHeader& header,
                                           const std::uint8_t* dataIn, std::uint8_t* dataOut, std::size_t* copied)
{
    if (copied)
        *copied = 0;
    if (dataOut)
        std::memset(dataOut, 0, header.le);

    // Sized for the longest command: 4 header bytes, Lc, 255 data bytes and Le, 261 in all. With
    // lc 2 and le 8 the command takes 4 + 1 + 2 + 1 = 8 bytes.
    std::array<std::uint8_t, 4 + 1 + 255 + 1> command{};
    std::size_t length = 0;
    command[length++] = header.cla;
    command[length++] = header.ins;
    command[length++] = header.p1;
    command[length++] = header.p2;
    if (header.lc != 0) {
        command[length++] = header.lc;
        if (dataIn) {
            std::memcpy(&command[length], dataIn, header.lc);
            length += header.lc;
        }
    }
    if (header.le != 0)
        command[length++] = header.le;

    std::array<std::uint8_t, kAnswerCapacity> answer{};
    std::size_t dataLength = 0;
    std::uint32_t status = Exchange(exchange, command.data(), length, answer, dataLength);
    if (status == 0)
        return 0;

    // Under T=0 a 61xx answer carries no data: the card holds SW2 bytes
    // (0 meaning 256) for one GET RESPONSE, whose answer stands for the
    // command's. A command that expects nothing has nothing to fetch.
    if ((status >> 8) == 0x61) {
        // The card reported success with data the caller did not ask for, so plain success is
        // returned.
        if (header.le == 0)
            return 0x9000;
        // For 0x6110 and le 8 the card holds 16 bytes and 8 are fetched. For 0x6100 it holds 256,
        // but le caps the request at 255, so it fits the single length byte.
        const std::size_t held = (status & 0xFF) == 0 ? 256 : (status & 0xFF);
        const std::uint8_t fetch[5] = {0x00, 0xC0, 0x00, 0x00,
                                       static_cast<std::uint8_t>(std::min<std::size_t>(held, header.le))};
        // Overwrites answer and dataLength. A further 61xx is not followed; it goes back to the
        // caller as the status, without data.
        status = Exchange(exchange, fetch, sizeof fetch, answer, dataLength);
        if (status == 0)
            return 0;
    }

    if (HasOkBits(status) && dataOut) {
        // The card may send fewer or more bytes than asked. A short answer leaves the rest of
        // dataOut zero, and a long one is cut at le, the size of the buffer.
        const std::size_t n = std::min<std::size_t>(header.le, dataLength);
        std::memcpy(dataOut, answer.data(), n);
        if (copied)
            *copied = n;
    }
    return status;
}

bool IsPcscReaderName(const std::wstring& readerName)
{
    // A name shorter than the prefix simply compares unequal. Case counts.
    return readerName.empty() || readerName.compare(0, std::wcslen(kPcscNamePrefix), kPcscNamePrefix) == 0;
}

bool IsAcsReaderName(const std::wstring& readerName)
{
    // The size check comes first because compare throws when its start lies past the end of the
    // string. In "USB :ACS USB" the model begins at index 5; the five characters before it are not
    // examined, and more text may follow.
    return readerName.empty() || (readerName.size() >= 5 &&
                                  readerName.compare(5, std::wcslen(kAcsReaderModel), kAcsReaderModel) == 0);
}

SmartCardReaderMakers SystemSmartCardReaders()
{
    SmartCardReaderMakers makers;
    makers.acs = [](std::wstring& name, int type) { return LwMouse::Create(name, type); };
    makers.pcsc = [](std::wstring& name) { return LwPCSC::Create(name); };
    return makers;
}

SmartCardReader OpenSmartCardReaderOfKinds(ReaderKind kinds, std::wstring& readerName,
                                           const SmartCardReaderMakers& makers)
{
    // A maker that hands back a reader that did not open has it deleted here.
    auto opened = [](SmartCardReader reader) { return reader && reader->IsOpen() ? std::move(reader) : nullptr; };
    // A kind is skipped when its bit is clear, its maker is empty or the name cannot belong to it.
    // The mask 5, for example, tries the serial ports and then PC/SC.
    if ((kinds & kReaderUsb) && makers.acs && IsAcsReaderName(readerName)) {
        if (SmartCardReader reader = opened(makers.acs(readerName, 0)))
            return reader;
    }
    if ((kinds & kReaderSerial) && makers.acs && IsAcsReaderName(readerName)) {
        if (SmartCardReader reader = opened(makers.acs(readerName, 1)))
            return reader;
    }
    if ((kinds & kReaderPcsc) && makers.pcsc && IsPcscReaderName(readerName)) {
        if (SmartCardReader reader = opened(makers.pcsc(readerName)))
            return reader;
    }
    return nullptr;
}

SmartCardReader OpenSmartCardReaderOfKinds(ReaderKind kinds, std::wstring& readerName)
{
    return OpenSmartCardReaderOfKinds(kinds, readerName, SystemSmartCardReaders());
}

SmartCardReader OpenSmartCardReader()
{
    // Empty, so it passes the name check of both kinds. The name of the reader found is dropped on
    // return.
    std::wstring any;
    return OpenSmartCardReaderOfKinds(kReaderPcsc | kReaderUsb, any);
}

} // namespace LwLibrary
