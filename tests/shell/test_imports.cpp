// What the program's file asks the loader for before its first line runs:
// only the libraries its first paint needs. Every other system library is
// loaded where it is first used (see lib/LwSystemLibrary.h), so that the
// start-up stays close to a bare window's.
#include <doctest/doctest.h>

#include "support/ProgramDriver.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

template <typename T>
bool ReadAt(const std::vector<std::uint8_t>& file, std::size_t offset, T& out)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// The names of the libraries in a PE file's import directory, upper case;
// `ok` false when the file is no PE image this reader understands.
std::set<std::string> ImportedLibraries(const std::vector<std::uint8_t>& file, bool& ok)
{
    std::set<std::string> names;
    ok = false;
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS32 nt{};
    if (!ReadAt(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !ReadAt(file, dos.e_lfanew, nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return names;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    const std::size_t table = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (!ReadAt(file, table + i * sizeof(IMAGE_SECTION_HEADER), sections[i]))
            return names;
    }
    const auto fileOffset = [&](DWORD rva, std::size_t& out) {
        for (const IMAGE_SECTION_HEADER& s : sections) {
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
                out = s.PointerToRawData + (rva - s.VirtualAddress);
                return true;
            }
        }
        return false;
    };
    const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::size_t at = 0;
    if (!fileOffset(imports.VirtualAddress, at))
        return names;
    for (IMAGE_IMPORT_DESCRIPTOR entry{}; ReadAt(file, at, entry) && entry.Name != 0; at += sizeof(entry)) {
        std::size_t name = 0;
        if (!fileOffset(entry.Name, name))
            return names;
        std::string text;
        while (name < file.size() && file[name] != 0)
            text.push_back(static_cast<char>(std::toupper(file[name++])));
        names.insert(text);
    }
    ok = true;
    return names;
}

} // namespace

TEST_CASE("The program imports only the libraries its first paint needs")
{
    bool ok = false;
    const std::set<std::string> imported = ImportedLibraries(ReadAllBytes(VantrelExePath()), ok);
    REQUIRE(ok);
    CHECK(imported.count("USER32.DLL") == 1); // the reader found the table
    // A library missing here is loaded at its first use instead
    // (LwLibrary::SystemFunction), or asked for by one of these. Winsock is
    // still imported by the socket client: the toolchain's delay-load
    // libraries do not work for this target, so it waits for a table of its
    // own functions.
    const std::set<std::string> allowed = {"ADVAPI32.DLL", "COMCTL32.DLL", "GDI32.DLL", "KERNEL32.DLL",
                                           "MSVCRT.DLL",   "USER32.DLL",   "VERSION.DLL", "WSOCK32.DLL"};
    for (const std::string& name : imported) {
        CAPTURE(name);
        CHECK(allowed.count(name) == 1);
    }
}
