/*
 * Drives a smart card reader on a serial port or a USB pipe by exchanging framed messages. A
 * message ends in an XOR check byte; EncodeFrame turns it into hex text between kStx and kEtx, and
 * ReadAnswer undoes and validates that for replies. Open only probes for the reader and closes the
 * port again; Connect reopens it, selects the protocol and powers the card, and Transmit and
 * IsCardPresent need that open port. An exchange is a WriteMessage followed by a ReadAnswer, and
 * the steps share lastError_ to record why one failed.
 */
#include "smartcard/LwMouse.h"

#include "lib/LwSystemLibrary.h"

#include <setupapi.h>

#include <algorithm>
#include <cstring>

namespace LwLibrary {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;

// The fixed messages, check byte included.
constexpr std::uint8_t kStatusMessage[] = {0x01, 0x01, 0x00, 0x00};
// Layout: 01, the command, the count of data bytes, the data, the check. Here 01 ^ 02 ^ 01 ^ 0C =
// 0E. Both select messages have the same size, which Connect relies on.
constexpr std::uint8_t kSelectT0Message[] = {0x01, 0x02, 0x01, 0x0C, 0x0E};
constexpr std::uint8_t kSelectT1Message[] = {0x01, 0x02, 0x01, 0x0D, 0x0F};
constexpr std::uint8_t kPowerOnMessage[] = {0x01, 0x80, 0x00, 0x81};
constexpr std::uint8_t kPowerOffMessage[] = {0x01, 0x81, 0x00, 0x80};
constexpr std::uint8_t kSetSpeedMessage[] = {0x01, 0x03, 0x02, 0x00, 0x01, 0x01};

// How much one request in ReadFrame asks for. A read that returns less ends the frame, so the
// value also decides when reading stops.
constexpr std::size_t kSerialChunk = 1024;
constexpr std::size_t kUsbChunk = 8;
// The status answer's byte that tells whether a card is in.
constexpr std::size_t kCardPresentByte = 19;

constexpr wchar_t kUsbNamePrefix[] = L"USB :";
constexpr GUID kReaderClass = {0xF47A8BA0, 0x5149, 0x11D2, {0xAF, 0x66, 0x00, 0x60, 0x97, 0xDD, 0x03, 0x14}};

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

std::wstring PortName(int index)
{
    return L"COM" + std::to_wstring(index + 1) + L":";
}

} // namespace

// ---- The framing

std::uint8_t LwMouse::FrameChecksum(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < count; ++i)
        check ^= bytes[i];
    return check;
}

// Writes two hex digits per byte plus the two markers, so count bytes need 2 * count + 2, and
// returns 0 when they do not fit. The power-on message 01 80 00 81 becomes kStx, the text 01800081
// and kEtx, 10 bytes.
std::size_t LwMouse::EncodeFrame(const std::uint8_t* bytes, std::size_t count, std::uint8_t* text,
                                 std::size_t capacity)
{
    static const char digits[] = "0123456789ABCDEF";
    if (capacity < 2 || count > (capacity - 2) / 2)
        return 0;
    std::size_t at = 0;
    text[at++] = kStx;
    for (std::size_t i = 0; i < count; ++i) {
        text[at++] = static_cast<std::uint8_t>(digits[bytes[i] >> 4]);
        text[at++] = static_cast<std::uint8_t>(digits[bytes[i] & 0x0F]);
    }
    text[at++] = kEtx;
    return at;
}

std::uint8_t LwMouse::HexDigitValue(std::uint8_t character)
{
    if (character >= '0' && character <= '9')
        return static_cast<std::uint8_t>(character - '0');
    if (character >= 'A' && character <= 'F')
        return static_cast<std::uint8_t>(character - 'A' + 10);
    if (character >= 'a' && character <= 'f')
        return static_cast<std::uint8_t>(character - 'a' + 10);
    // Other characters count as 0 and do not stop the decoder; the check byte is tested later, in
    // ValidAnswerLength.
    return 0;
}

// Skips everything before kStx, and a further kStx starts the frame afresh. A missing kEtx is not
// reported: the bytes decoded so far are returned.
std::size_t LwMouse::DecodeFrame(const std::uint8_t* text, std::size_t count, std::uint8_t* bytes,
                                 std::size_t capacity)
{
    std::size_t produced = 0;
    bool decoding = false;
    bool high = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = text[i];
        if (c == kStx) {
            decoding = true;
            produced = 0;
            high = true;
        } else if (c == kEtx) {
            if (decoding)
                break;
        } else if (decoding) {
            if (high) {
                if (produced == capacity)
                    break;
                bytes[produced] = static_cast<std::uint8_t>(HexDigitValue(c) << 4);
            } else {
                // A byte is counted only with its second digit, so a lone last digit adds nothing.
                bytes[produced++] |= HexDigitValue(c);
            }
            high = !high;
        }
    }
    return produced;
}

// Accepts an answer only when its length byte fits the count exactly. A bare status word 90 00 has
// length 02 and 7 bytes in all: four in front, two of payload, one check. Returns 0 for anything
// else.
std::size_t LwMouse::ValidAnswerLength(const std::uint8_t* bytes, std::size_t count)
{
    // 01 90, a byte of the reader's, the length, the data and status word, the check.
    if (count < 5 || bytes[0] != 0x01 || bytes[1] != 0x90 || count != std::size_t{bytes[3]} + 5)
        return 0;
    return FrameChecksum(bytes, count - 1) == bytes[count - 1] ? count : 0;
}

// Rebuilds the command with Lc and Le both present. 00 A4 00 00 02 3F 00 has 7 = 5 + Lc bytes, so
// Le is 0 and the message is 01 A0 08 00 A4 00 00 02 3F 00 00 with the check 30. The result is
// empty when the command is under four bytes or its length disagrees with its Lc.
std::vector<std::uint8_t> LwMouse::CardCommandMessage(const std::uint8_t* command, std::size_t length)
{
    // The shared command code sends CLA INS P1 P2, then Lc and its data when
    // Lc is not 0, then Le when it is not 0.
    if (!command || length < 4)
        return {};
    std::size_t lc = 0;
    std::uint8_t le = 0;
    if (length == 5) {
        le = command[4];
    } else if (length > 5) {
        lc = command[4];
        if (length == 5 + lc)
            le = 0;
        else if (length == 6 + lc)
            le = command[5 + lc];
        else
            return {};
    }
    std::vector<std::uint8_t> message = {0x01, 0xA0, static_cast<std::uint8_t>(lc + 6)};
    message.insert(message.end(), command, command + 4);
    message.push_back(static_cast<std::uint8_t>(lc));
    if (lc != 0)
        message.insert(message.end(), command + 5, command + 5 + lc);
    message.push_back(le);
    message.push_back(FrameChecksum(message.data(), message.size()));
    return message;
}

// The port comes from the fourth character: a long enough name starting with COM3 gives index 2,
// and a 0 there means any port. Names under 12 characters and USB names also give kAnyPort, so
// Open needs the type to tell serial from USB.
int LwMouse::PortIndexFromName(const std::wstring& readerName)
{
    if (readerName.size() < 12 || StartsWith(readerName, kUsbNamePrefix))
        return kAnyPort;
    const wchar_t digit = readerName[3];
    if (digit == L'0')
        return kAnyPort;
    if (digit >= L'1' && digit <= L'4')
        return digit - L'1';
    return kNoPort;
}

// ---- Finding and opening the reader

bool LwMouse::FindUsbReaderPath(std::wstring& path)
{
    path.clear();
    LwModule library(LoadSystemLibrary(L"setupapi.dll"));
    if (!library)
        return false;
    decltype(&::SetupDiGetClassDevsA) getClassDevs = nullptr;
    decltype(&::SetupDiEnumDeviceInterfaces) enumInterfaces = nullptr;
    decltype(&::SetupDiGetDeviceInterfaceDetailA) getDetail = nullptr;
    decltype(&::SetupDiDestroyDeviceInfoList) destroyList = nullptr;
    if (!Resolve(library.Get(), "SetupDiGetClassDevsA", getClassDevs) ||
        !Resolve(library.Get(), "SetupDiEnumDeviceInterfaces", enumInterfaces) ||
        !Resolve(library.Get(), "SetupDiGetDeviceInterfaceDetailA", getDetail) ||
        !Resolve(library.Get(), "SetupDiDestroyDeviceInfoList", destroyList))
        return false;

    HDEVINFO list = getClassDevs(&kReaderClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (list == INVALID_HANDLE_VALUE)
        return false;
    // Frees the list on every return below. It is declared after library and so destroyed first,
    // while setupapi.dll is still loaded.
    struct ListHolder {
        HDEVINFO list;
        decltype(&::SetupDiDestroyDeviceInfoList) destroy;
        ~ListHolder() { destroy(list); }
    } holder{list, destroyList};

    SP_DEVICE_INTERFACE_DATA device{};
    device.cbSize = sizeof device;
    // Only index 0 is asked for, so the first reader listed is the one used.
    if (!enumInterfaces(list, nullptr, &kReaderClass, 0, &device))
        return false;
    DWORD size = 0;
    // This call is made just to learn the needed size, and is expected to fail, so size is tested
    // and not the result.
    getDetail(list, &device, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) || size > 64 * 1024)
        return false;
    std::vector<std::uint8_t> storage(size + sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // The fixed size of the structure, not of the buffer; SetupAPI requires this value.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!getDetail(list, &device, detail, size, nullptr, nullptr))
        return false;
    // The detail ends with the path; it may not end with its zero.
    const std::size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    const char* text = detail->DevicePath;
    const std::size_t length = std::find(text, text + room, '\0') - text;
    if (length == 0)
        return false;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended.
    for (std::size_t i = 0; i < length; ++i)
        path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
    path += L"\\PIPE00";
    return true;
}

SmartCardReader LwMouse::Create(std::wstring& readerName, int type)
{
    return Create(readerName, type, FindUsbReaderPath);
}

// On success readerName is changed to the name of the reader found; on failure it stays as passed
// and the result is null.
SmartCardReader LwMouse::Create(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader)
{
    if (!IsAcsReaderName(readerName))
        return nullptr;
    auto reader = std::make_unique<LwMouse>(readerName, type, findUsbReader);
    if (!reader->IsOpen())
        return nullptr;
    return reader;
}

LwMouse::LwMouse(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader)
{
    open_ = Open(readerName, type, findUsbReader);
}

LwMouse::~LwMouse()
{
    Disconnect();
}

// Type 1 tries COM1 to COM4, or just the one named; type 0 looks for a USB reader; other types
// fail. The port is closed after the check, leaving portIndex_ or devicePath_ for Connect to open
// later.
bool LwMouse::Open(std::wstring& readerName, int type, const UsbReaderFinder& findUsbReader)
{
    portIndex_ = PortIndexFromName(readerName);
    if (type == 1) {
        const int wanted = portIndex_;
        for (int port = 0; port < 4; ++port) {
            if (wanted != kAnyPort && wanted != port)
                continue;
            portIndex_ = port;
            bool found = OpenPort() && ConfigurePort() && CheckReader();
            port_.Reset();
            if (found) {
                readerName = PortName(port) + kAcsReaderModel;
                return true;
            }
        }
        // The loop has overwritten it with the last port tried.
        portIndex_ = wanted;
        return false;
    }
    if (type != 0)
        return false;

    const bool namedUsb = readerName.size() >= 12 && StartsWith(readerName, kUsbNamePrefix);
    if (!namedUsb && portIndex_ != kAnyPort)
        return false; // a name that chose a serial port
    portIndex_ = kAnyPort;
    if (!findUsbReader || !findUsbReader(devicePath_) || devicePath_.empty()) {
        devicePath_.clear();
        return false;
    }
    if (!OpenPort()) {
        devicePath_.clear();
        return false;
    }
    const bool found = ConfigurePort() && CheckReader();
    port_.Reset();
    if (found)
        readerName = std::wstring(kUsbNamePrefix) + kAcsReaderModel;
    return found;
}

bool LwMouse::OpenPort()
{
    // The device form of the name: the plain "COMn:" form stops at COM9.
    const std::wstring path = IsSerial() ? L"\\\\.\\COM" + std::to_wstring(portIndex_ + 1) : devicePath_;
    // Share mode 0 makes the handle exclusive: a port in use elsewhere fails here, and no one else
    // can open it while this handle is held.
    port_.Reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!port_)
        lastError_ = ::GetLastError();
    return port_.IsValid();
}

bool LwMouse::ConfigurePort()
{
    if (!IsSerial())
        return true;
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(port_.Get(), &state))
        return false;
    // Answers come at once; these bound a reader that stops answering.
    COMMTIMEOUTS timeouts{};
    // A gap of 25 ms after a byte ends a read. Complete silence takes longer: a 1024-byte request
    // waits 5 * 1024 + 250 = 5370 ms.
    timeouts.ReadIntervalTimeout = 25;
    timeouts.ReadTotalTimeoutMultiplier = 5;
    timeouts.ReadTotalTimeoutConstant = 250;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 250;
    if (!SetCommTimeouts(port_.Get(), &timeouts))
        return false;
    state.BaudRate = CBR_9600;
    state.ByteSize = 8;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = TRUE;
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fRtsControl = RTS_CONTROL_ENABLE;
    return SetCommState(port_.Get(), &state) != FALSE;
}

void LwMouse::DrainInput()
{
    // Dropped from the driver's buffer: a timed read would wait out its
    // time-out whenever nothing is pending.
    if (IsSerial())
        PurgeComm(port_.Get(), PURGE_RXCLEAR);
}

// The first cause wins: a Windows error already recorded is not replaced by the reader code.
void LwMouse::SetError(std::uint32_t ownCode)
{
    if (lastError_ == 0)
        lastError_ = ownCode;
}

bool LwMouse::CheckReader()
{
    lastError_ = 0;
    DrainInput();
    std::array<std::uint8_t, kBufferSize> answer{};
    std::size_t length = 0;
    if (WriteMessage(kStatusMessage, sizeof kStatusMessage) && ReadAnswer(answer, length))
        return true;
    SetError(kErrorNoReader);
    return false;
}

// The message must already carry its check byte. A short write returns false without setting
// lastError_, which leaves the code to the caller.
bool LwMouse::WriteMessage(const std::uint8_t* message, std::size_t count)
{
    const std::size_t length = EncodeFrame(message, count, sendBuffer_.data(), sendBuffer_.size());
    DWORD written = 0;
    if (length == 0 || !port_)
        return false;
    if (!WriteFile(port_.Get(), sendBuffer_.data(), static_cast<DWORD>(length), &written, nullptr)) {
        lastError_ = ::GetLastError();
        return false;
    }
    return written == length;
}

// Collects one frame and drops what follows its kEtx in the same read. With 16 characters over
// USB, the first read gives held = 8 and kEtx is the last byte of the second, so 8 + 7 + 1 = 16 is
// returned. A failed or short read returns what has arrived so far.
std::size_t LwMouse::ReadFrame(std::array<std::uint8_t, kBufferSize>& buffer)
{
    const std::size_t chunk = IsSerial() ? kSerialChunk : kUsbChunk;
    std::size_t held = 0;
    while (held < buffer.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(chunk, buffer.size() - held));
        if (!ReadFile(port_.Get(), buffer.data() + held, want, &got, nullptr)) {
            lastError_ = ::GetLastError();
            break;
        }
        const std::uint8_t* start = buffer.data() + held;
        const std::uint8_t* end = std::find(start, start + got, kEtx);
        if (end != start + got)
            return held + (end - start) + 1;
        held += got;
        // A read ends at the port's byte time-out: a short one is the end
        // of what the reader sent.
        if (got < want)
            break;
    }
    return held;
}

bool LwMouse::ReadAnswer(std::array<std::uint8_t, kBufferSize>& answer, std::size_t& length)
{
    length = 0;
    std::array<std::uint8_t, kBufferSize> text{};
    const std::size_t count = ReadFrame(text);
    if (count == 0)
        return false; // silence: the caller's own code
    length = ValidAnswerLength(answer.data(), DecodeFrame(text.data(), count, answer.data(), answer.size()));
    if (length == 0)
        SetError(kErrorAnswer);
    return length != 0;
}

// The reader is told first and answers at the old speed; changing the port earlier would garble
// that answer. Without a valid answer the port keeps its speed.
void LwMouse::SwitchToHighSpeed()
{
    DCB state{};
    state.DCBlength = sizeof state;
    if (!IsSerial() || !GetCommState(port_.Get(), &state))
        return;
    std::array<std::uint8_t, kBufferSize> answer{};
    std::size_t length = 0;
    if (WriteMessage(kSetSpeedMessage, sizeof kSetSpeedMessage) && ReadAnswer(answer, length)) {
        state.BaudRate = 57600;
        SetCommState(port_.Get(), &state);
    }
}

// ---- The reader's operations

bool LwMouse::IsOpen()
{
    return open_;
}

std::uint32_t LwMouse::GetLastError()
{
    return lastError_;
}

// An open port returns at once without comparing protocols, so changing the protocol needs
// Disconnect first.
bool LwMouse::Connect(const std::uint32_t* protocol)
{
    lastError_ = 0;
    if (!protocol)
        return false;
    if (port_)
        return true;
    if (!OpenPort()) {
        SetError(kErrorOpen);
        return false;
    }
    ConfigurePort();
    DrainInput();

    std::array<std::uint8_t, kBufferSize> answer{};
    std::size_t length = 0;
    if (*protocol != currentProtocol_) {
        const std::uint8_t* select = nullptr;
        if (*protocol == kProtocolT0)
            select = kSelectT0Message;
        else if (*protocol == kProtocolT1)
            select = kSelectT1Message;
        if (!select || !WriteMessage(select, sizeof kSelectT0Message) || !ReadAnswer(answer, length)) {
            Disconnect();
            return false;
        }
        currentProtocol_ = *protocol;
    }
    if (!WriteMessage(kPowerOnMessage, sizeof kPowerOnMessage)) {
        SetError(kErrorPowerOn);
        Disconnect();
        return false;
    }
    // A missing answer to power-on does not fail the connection; it only skips the change of
    // speed.
    if (ReadAnswer(answer, length))
        SwitchToHighSpeed();
    return true;
}

void LwMouse::Disconnect()
{
    if (port_) {
        // The power-off exchange may record errors of its own; the caller should still see the one
        // that led here.
        const std::uint32_t kept = lastError_;
        std::array<std::uint8_t, kBufferSize> answer{};
        std::size_t length = 0;
        if (WriteMessage(kPowerOffMessage, sizeof kPowerOffMessage))
            ReadAnswer(answer, length);
        port_.Reset();
        lastError_ = kept;
    }
    currentProtocol_ = 0;
}

// A false result with lastError_ set means that the status exchange failed, not that the reader is
// empty.
bool LwMouse::IsCardPresent()
{
    lastError_ = 0;
    if (!port_)
        return false;
    std::array<std::uint8_t, kBufferSize> answer{};
    std::size_t length = 0;
    if (!WriteMessage(kStatusMessage, sizeof kStatusMessage) || !ReadAnswer(answer, length)) {
        SetError(kErrorStatus);
        return false;
    }
    return length > kCardPresentByte && answer[kCardPresentByte] != 0;
}

// The shared TransmitCommand works through exchange, which wraps one command in a message, sends
// it and unwraps the reply. A null header returns 0 with nothing copied.
std::uint32_t LwMouse::Transmit(const CardCommandHeader* header, const std::uint8_t* dataIn, std::uint8_t* dataOut,
                                std::size_t* copied)
{
    lastError_ = 0;
    if (!header) {
        if (copied)
            *copied = 0;
        return 0;
    }
    auto exchange = [this](const std::uint8_t* command, std::size_t length, std::uint8_t* reply,
                           std::size_t capacity, std::size_t& received) {
        received = 0;
        const std::vector<std::uint8_t> message = CardCommandMessage(command, length);
        if (message.empty() || !WriteMessage(message.data(), message.size()))
            return false;
        std::array<std::uint8_t, kBufferSize> answer{};
        std::size_t answerLength = 0;
        if (!ReadAnswer(answer, answerLength)) {
            SetError(kErrorCommand);
            return false;
        }
        // Data and status word: byte 3 of them, from byte 4 on.
        const std::size_t count = answer[3];
        // A reply too big for the buffer is refused whole, with received left at 0, not cut short.
        if (count > capacity)
            return false;
        // ValidAnswerLength has matched this count to the answer's length, so all the bytes copied
        // here have arrived.
        std::memcpy(reply, answer.data() + 4, count);
        received = count;
        return true;
    };
    return TransmitCommand(exchange, *header, dataIn, dataOut, copied);
}

} // namespace LwLibrary
