// The choice of reader: the kinds tried in their fixed order, the name rules
// of each kind, readers that do not open.
#include "smartcard/LwSmartCard.h"
#include "support/FakeSmartCard.h"
#include "support/WideText.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace LwLibrary;
using TestSupport::FakeSmartCard;

namespace {

// Readers attached by kind; each maker records that it was asked, and the
// readers it builds say when they are deleted.
struct Attached {
    bool usb = false;
    bool serial = false;
    bool pcsc = false;
    // Each kind's reader exists but fails its check.
    bool usbBroken = false;
    // Each entry is the kind, a space and the name as it was passed in, in call order. An empty
    // name therefore leaves a trailing space, as in "usb ".
    std::vector<std::wstring> asked;
    std::vector<std::wstring> deleted;

    // Each reader keeps a reference to its owner and writes to it when deleted, so the Attached
    // object must outlive the readers it makes. The tests declare it before the reader for that
    // reason.
    class Reader : public FakeSmartCard {
    public:
        Reader(Attached& owner, std::wstring kind, bool open) : owner_(owner), kind_(std::move(kind))
        {
            SetOpen(open);
        }
        ~Reader() override { owner_.deleted.push_back(kind_); }
        const std::wstring& Kind() const { return kind_; }

    private:
        Attached& owner_;
        std::wstring kind_;
    };

    // The makers capture this object by pointer and must not be called once it is gone.
    SmartCardReaderMakers Makers()
    {
        SmartCardReaderMakers makers;
        // One maker serves two kinds: type 0 is the USB reader and type 1 the serial ports.
        makers.acs = [this](std::wstring& name, int type) -> SmartCardReader {
            const std::wstring kind = type == 0 ? L"usb" : L"serial";
            // Recorded before any outcome is decided and before the name is replaced, so kinds
            // that have no reader show up too.
            asked.push_back(kind + L" " + name);
            // Gives a reader that exists but is not open, and leaves the name alone. That differs
            // from the null returned below when nothing is attached.
            if (type == 0 && usbBroken)
                return std::make_unique<Reader>(*this, kind, false);
            if ((type == 0 && !usb) || (type == 1 && !serial))
                return nullptr;
            // Only a maker that succeeds replaces the name, which is how the caller learns which
            // reader was opened.
            name = type == 0 ? L"USB :ACS USB" : L"COM2:ACS USB";
            return std::make_unique<Reader>(*this, kind, true);
        };
        makers.pcsc = [this](std::wstring& name) -> SmartCardReader {
            asked.push_back(L"pcsc " + name);
            if (!pcsc)
                return nullptr;
            name = L"pcsc:Desk Reader";
            return std::make_unique<Reader>(*this, L"pcsc", true);
        };
        return makers;
    }
};

std::wstring KindOf(const SmartCardReader& reader)
{
    // The cast gives null for an empty pointer, so no reader at all comes out as "none".
    auto* attached = dynamic_cast<Attached::Reader*>(reader.get());
    return attached ? attached->Kind() : L"none";
}

} // namespace

TEST_CASE("The factory tries the USB reader, the serial ports, then PC/SC")
{
    struct Case {
        const char* name;
        unsigned kinds;
        std::wstring wanted;
        bool usb, serial, pcsc;
        std::wstring opened;
        std::vector<std::wstring> asked;
        std::wstring nameAfter;
    };
    // In kinds, 1 stands for PC/SC, 2 for USB and 4 for serial, so 3 leaves the serial ports out
    // and 7 allows all three. A wanted name narrows this further: with 7, a pcsc: name asks only
    // PC/SC, and an ACS name asks USB and serial but not PC/SC, even when only PC/SC has a reader.
    const Case cases[] = {
        {"kinds 3 with USB and PC/SC gives the USB reader", 3, L"", true, false, true, L"usb", {L"usb "},
         L"USB :ACS USB"},
        {"kinds 3 with only a serial reader gives none", 3, L"", false, true, false, L"none",
         {L"usb ", L"pcsc "}, L""},
        {"kinds 3 without USB falls to PC/SC", 3, L"", false, true, true, L"pcsc", {L"usb ", L"pcsc "},
         L"pcsc:Desk Reader"},
        {"kinds 7 takes the serial port before PC/SC", 7, L"", false, true, true, L"serial",
         {L"usb ", L"serial "}, L"COM2:ACS USB"},
        {"a pcsc: name with kinds 7 asks only PC/SC", 7, L"pcsc:Desk Reader", true, true, true, L"pcsc",
         {L"pcsc pcsc:Desk Reader"}, L"pcsc:Desk Reader"},
        {"an ACS name with kinds 7 never asks PC/SC", 7, L"COM2:ACS USB", false, false, true, L"none",
         {L"usb COM2:ACS USB", L"serial COM2:ACS USB"}, L"COM2:ACS USB"},
        {"a name of neither kind asks nobody", 7, L"Desk Reader", true, true, true, L"none", {},
         L"Desk Reader"},
        {"kinds 1 asks PC/SC alone", 1, L"", true, true, true, L"pcsc", {L"pcsc "}, L"pcsc:Desk Reader"},
        {"kinds 0 asks nobody", 0, L"", true, true, true, L"none", {}, L""},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        Attached attached;
        attached.usb = c.usb;
        attached.serial = c.serial;
        attached.pcsc = c.pcsc;
        std::wstring name = c.wanted;
        SmartCardReader reader = OpenSmartCardReaderOfKinds(c.kinds, name, attached.Makers());
        CHECK(KindOf(reader) == c.opened);
        CHECK(attached.asked == c.asked);
        // When nothing opens, the wanted name comes back unchanged.
        CHECK(name == c.nameAfter);
        // Checked while the reader is still held: the one returned must be alive, and no other may
        // have been opened and dropped.
        CHECK(attached.deleted.empty());
    }
}

TEST_CASE("A reader that does not open is deleted and the next kind tried")
{
    Attached attached;
    // The usb flag can stay false, because the maker looks at the broken flag first.
    attached.usbBroken = true;
    attached.pcsc = true;
    std::wstring name;
    SmartCardReader reader = OpenSmartCardReaderOfKinds(kReaderUsb | kReaderPcsc, name, attached.Makers());
    CHECK(KindOf(reader) == L"pcsc");
    // The USB reader is already gone while the PC/SC one is in use, so the factory deletes the
    // failed reader itself.
    CHECK(attached.deleted == std::vector<std::wstring>{L"usb"});
    // Letting go of the returned pointer deletes the second reader, which shows that the caller is
    // its only owner.
    reader.reset();
    CHECK(attached.deleted == std::vector<std::wstring>{L"usb", L"pcsc"});
}

TEST_CASE("Reader names of each kind")
{
    struct Case {
        std::wstring name;
        bool pcsc;
        bool acs;
    };
    // An empty name fits both kinds. Otherwise PC/SC needs the prefix "pcsc:" in lower case, and
    // the ACS names that pass contain ":ACS USB". "COM2:ACS" stops too early and "ACS USB" has no
    // port and colon before it, while extra text after it, as in "COM4:ACS USB 2", is accepted.
    const Case cases[] = {
        {L"", true, true},
        {L"pcsc:", true, false},
        // Both rules hold: the serial and USB reader then finds no such port.
        {L"pcsc:ACS USB Reader", true, true},
        {L"PCSC:Desk Reader", false, false},
        {L"COM2:ACS USB", false, true},
        {L"USB :ACS USB", false, true},
        {L"COM4:ACS USB 2", false, true},
        {L"COM2:ACS", false, false},
        {L"ACS USB", false, false},
        {L"COM2", false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        CHECK(IsPcscReaderName(c.name) == c.pcsc);
        CHECK(IsAcsReaderName(c.name) == c.acs);
    }
}
