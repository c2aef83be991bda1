// A scratch folder of the test's own, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "\".
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + name; }

private:
    std::wstring path_;
};

std::vector<std::uint8_t> ReadAllBytes(const std::wstring& path);
bool WriteAllBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
bool WriteAllBytes(const std::wstring& path, const std::string& bytes);
// Names of the entries of a folder exactly as they are stored on disk.
std::vector<std::wstring> ListFolder(const std::wstring& folder);
void RemoveTree(const std::wstring& folder);
// The UTF-16LE bytes of a wide text (what the XML writer stores).
std::vector<std::uint8_t> Utf16Bytes(const std::wstring& text);
// A Unix path of a file in the Wine prefix (for tools run outside Wine).
std::string UnixPath(const std::wstring& windowsPath);

} // namespace TestSupport
