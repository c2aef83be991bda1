/*
 * Reaches a card through winscard.dll, whose functions are looked up at run time and called
 * through entry_. Construction does the whole search: library, service context, reader list,
 * choice of reader and one status query. If a step fails, what was taken so far is given back and
 * the object stays closed. Connect then obtains card_, the handle that IsCardPresent, Transmit and
 * Disconnect work on, so Transmit yields 0 until a Connect has succeeded. Transmit supplies only
 * the raw exchange, while the base class builds the command and interprets the answer.
 */
#include "smartcard/LwPCSC.h"

#include "lib/LwSystemLibrary.h"

#include <cstring>

namespace LwLibrary {

namespace {

// The cast keeps the bit pattern, so a negative LONG such as 0x8010001D comes out as that same
// code, and SCARD_S_SUCCESS stays 0, the value for no error.
std::uint32_t ToError(LONG result)
{
    return static_cast<std::uint32_t>(result);
}

} // namespace

SmartCardReader LwPCSC::Create(std::wstring& readerName)
{
    if (!IsPcscReaderName(readerName))
        return nullptr;
    // The constructor needs a list to fill; here only the chosen name matters, so the list is
    // dropped on return.
    std::vector<std::wstring> readerNames;
    auto reader = std::make_unique<LwPCSC>(readerNames, readerName);
    if (!reader->IsOpen())
        return nullptr;
    return reader;
}

LwPCSC::LwPCSC(std::vector<std::wstring>& readerNames, std::wstring& readerName)
{
    open_ = Open(readerNames, readerName);
    if (!open_)
        Close();
}

LwPCSC::~LwPCSC()
{
    if (library_)
        Disconnect();
    Close();
}

// All or nothing: the chain stops at the first missing function and the table is then cleared, so
// no half-filled set of pointers remains for the null checks in the other methods to let through.
bool LwPCSC::ResolveEntryPoints()
{
    HMODULE library = library_.Get();
    const bool all = Resolve(library, "SCardConnectW", entry_.connect) &&
                     Resolve(library, "SCardDisconnect", entry_.disconnect) &&
                     Resolve(library, "SCardEstablishContext", entry_.establishContext) &&
                     Resolve(library, "SCardFreeMemory", entry_.freeMemory) &&
                     Resolve(library, "SCardListReadersW", entry_.listReaders) &&
                     Resolve(library, "SCardReconnect", entry_.reconnect) &&
                     Resolve(library, "SCardReleaseContext", entry_.releaseContext) &&
                     Resolve(library, "SCardTransmit", entry_.transmit) &&
                     Resolve(library, "SCardGetStatusChangeW", entry_.getStatusChange) &&
                     Resolve(library, "SCardStatusW", entry_.status);
    if (!all)
        entry_ = EntryPoints();
    return all;
}

bool LwPCSC::Open(std::vector<std::wstring>& readerNames, std::wstring& readerName)
{
    // From the system folder only: a winscard.dll beside the program (where
    // downloaded modules land) is never loaded.
    library_.Reset(LoadSystemLibrary(L"winscard.dll"));
    // Failing here leaves lastError_ at 0, because the service has not been called yet.
    if (!library_ || !ResolveEntryPoints())
        return false;

    LONG result = entry_.establishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
    lastError_ = ToError(result);
    if (result != SCARD_S_SUCCESS)
        return false;
    // Tells Close that there is a context to release, whichever later step fails.
    hasContext_ = true;

    LPWSTR list = nullptr;
    DWORD length = SCARD_AUTOALLOCATE;
    // With SCARD_AUTOALLOCATE the service allocates the list itself and writes its address through
    // the third argument, hence the cast of a pointer to a pointer. That memory must go back
    // through freeMemory.
    result = entry_.listReaders(context_, nullptr, reinterpret_cast<LPWSTR>(&list), &length);
    lastError_ = ToError(result);
    if (result != SCARD_S_SUCCESS || !list)
        return false;

    // The service's multi-string, read no further than the length it gave.
    const std::size_t firstNew = readerNames.size();
    // Each pass takes one name and steps over its terminator; an empty name marks the end. For
    // "A", 0, "BC", 0, 0 the length is 6: the first pass ends at 1, the second runs from 2 to 4,
    // and the loop stops at 5.
    for (std::size_t at = 0; at < length && list[at] != L'\0';) {
        std::size_t end = at;
        while (end < length && list[end] != L'\0')
            ++end;
        readerNames.push_back(kPcscNamePrefix + std::wstring(list + at, end - at));
        at = end + 1;
    }
    entry_.freeMemory(context_, list);

    // An index equal to the size means that no reader was chosen. Only entries from firstNew on
    // are considered, so names the caller already had in the list are never picked.
    std::size_t chosen = readerNames.size();
    if (readerName.empty()) {
        if (firstNew < readerNames.size())
            chosen = firstNew;
    } else {
        for (std::size_t i = firstNew; i < readerNames.size(); ++i) {
            if (readerNames[i] == readerName) {
                chosen = i;
                break;
            }
        }
    }
    const std::size_t prefixLength = std::wcslen(kPcscNamePrefix);
    // An entry no longer than the prefix would leave an empty service name.
    if (chosen == readerNames.size() || readerNames[chosen].size() <= prefixLength)
        return false;
    const std::wstring serviceName = readerNames[chosen].substr(prefixLength);

    // Unaware of any state: the call answers at once.
    SCARD_READERSTATEW state{};
    state.szReader = serviceName.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    result = entry_.getStatusChange(context_, 0, &state, 1);
    lastError_ = ToError(result);
    // The call can succeed for a name the service does not recognise; that shows only in the event
    // flags.
    if (result != SCARD_S_SUCCESS || (state.dwEventState & SCARD_STATE_UNKNOWN))
        return false;

    // The caller's name is replaced only now, so a failed search leaves it as it was.
    readerName = readerNames[chosen];
    readerName_ = serviceName;
    return true;
}

void LwPCSC::Close()
{
    // The release is called through a pointer into the library, so it has to come before the table
    // is cleared and the library let go. Card handles must be closed earlier still, which is why
    // the destructor calls Disconnect first.
    if (hasContext_ && entry_.releaseContext)
        entry_.releaseContext(context_);
    hasContext_ = false;
    context_ = 0;
    entry_ = EntryPoints();
    library_.Reset();
}

bool LwPCSC::IsCardPresent()
{
    // Without a handle the answer is false even if a card lies in the reader, since presence is
    // asked of the connection. A failing status call also counts as no card, and lastError_ is
    // left alone.
    if (card_ == 0 || !entry_.status)
        return false;
    // The names go to a buffer of their own: the chosen reader's name stays.
    std::array<wchar_t, 512> names{};
    DWORD namesLength = static_cast<DWORD>(names.size());
    DWORD state = SCARD_ABSENT;
    DWORD protocol = 0;
    std::array<BYTE, 1024> atr{};
    DWORD atrLength = static_cast<DWORD>(atr.size());
    const LONG result = entry_.status(card_, names.data(), &namesLength, &state, &protocol, atr.data(), &atrLength);
    return result == SCARD_S_SUCCESS && state != SCARD_ABSENT;
}

bool LwPCSC::IsOpen()
{
    return open_;
}

bool LwPCSC::Connect(const std::uint32_t* protocol)
{
    if (!protocol)
        return false;
    // Another protocol needs a fresh connection. Disconnect resets currentProtocol_ to 0, so the
    // new value is stored after it.
    if (*protocol != currentProtocol_)
        Disconnect();
    currentProtocol_ = *protocol;

    DWORD shareMode = SCARD_SHARE_SHARED;
    switch (*protocol) {
    case kProtocolDirect:
        sendProtocol_.dwProtocol = 0;
        shareMode = SCARD_SHARE_DIRECT;
        break;
    case kProtocolT0:
        sendProtocol_.dwProtocol = SCARD_PROTOCOL_T0;
        break;
    case kProtocolT1:
        sendProtocol_.dwProtocol = SCARD_PROTOCOL_T1;
        break;
    default:
        break;
    }
    if (!entry_.reconnect || !entry_.connect)
        return false;

    LONG result;
    DWORD active = 0;
    if (IsCardPresent()) {
        // Direct access talks to the reader: the card is left as it is.
        const DWORD initialisation = shareMode == SCARD_SHARE_DIRECT ? SCARD_LEAVE_CARD : SCARD_UNPOWER_CARD;
        // Reconnecting keeps the handle in card_; with T=0 or T=1 the card is powered down and up
        // again, so it starts from its reset state.
        result = entry_.reconnect(card_, shareMode, sendProtocol_.dwProtocol, initialisation, &active);
    } else {
        // A handle whose card went away is closed before a new one is taken.
        if (card_ != 0)
            entry_.disconnect(card_, SCARD_LEAVE_CARD);
        card_ = 0;
        SCARDHANDLE card = 0;
        result = entry_.connect(context_, readerName_.c_str(), shareMode, sendProtocol_.dwProtocol, &card, &active);
        // card_ is set on success only, so a nonzero value means a handle that has to be closed.
        if (result == SCARD_S_SUCCESS)
            card_ = card;
    }
    lastError_ = ToError(result);
    return result == SCARD_S_SUCCESS;
}

void LwPCSC::Disconnect()
{
    if (card_ != 0 && entry_.disconnect)
        entry_.disconnect(card_, SCARD_UNPOWER_CARD);
    // Cleared whatever the service answered, so a second call does nothing and the next Connect
    // takes a new handle.
    card_ = 0;
    currentProtocol_ = 0;
}

std::uint32_t LwPCSC::GetLastError()
{
    return lastError_;
}

std::uint32_t LwPCSC::Transmit(const CardCommandHeader* header, const std::uint8_t* dataIn, std::uint8_t* dataOut,
                               std::size_t* copied)
{
    if (copied)
        *copied = 0;
    if (!header)
        return 0;
    // Done before the card check, so the caller's buffer holds zeros and not old data when the
    // exchange cannot start. dataOut must have room for le bytes.
    if (dataOut)
        std::memset(dataOut, 0, header->le);
    if (!IsCardPresent() || !entry_.transmit)
        return 0;
    // May run twice for one Transmit, the second time for GET RESPONSE; lastError_ then holds the
    // result of the later call.
    auto exchange = [this](const std::uint8_t* command, std::size_t length, std::uint8_t* answer,
                           std::size_t capacity, std::size_t& received) {
        if (length > sendBuffer_.size())
            return false;
        std::memcpy(sendBuffer_.data(), command, length);
        DWORD receiveLength = static_cast<DWORD>(receiveBuffer_.size());
        const LONG result = entry_.transmit(card_, &sendProtocol_, sendBuffer_.data(), static_cast<DWORD>(length),
                                            nullptr, receiveBuffer_.data(), &receiveLength);
        lastError_ = ToError(result);
        // The length reported by the service is checked against both buffers before it is used for
        // the copy.
        if (result != SCARD_S_SUCCESS || receiveLength > receiveBuffer_.size() || receiveLength > capacity)
            return false;
        std::memcpy(answer, receiveBuffer_.data(), receiveLength);
        received = receiveLength;
        return true;
    };
    return TransmitCommand(exchange, *header, dataIn, dataOut, copied);
}

} // namespace LwLibrary
