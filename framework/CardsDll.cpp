#include "framework/CardsDll.h"

#include "framework/Card.h"
#include "lib/LwApp.h"
#include "lib/LwFile.h"
#include "lib/LwHandle.h"
#include "lib/LwSystemLibrary.h"
#include "lib/LwWindowHelpers.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace LwLibrary;

namespace {

using CdtInit = BOOL(WINAPI*)(int* width, int* height);
using CdtDraw = BOOL(WINAPI*)(HDC dc, int x, int y, int card, int mode, DWORD colour);
using CdtTerm = void(WINAPI*)();

constexpr int kModeFace = 0;
constexpr int kModeBack = 1;

template <typename Fn>
Fn Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// True when the file holds exactly these bytes. The file stays open (shared
// for reading only) in `file`, so nobody can swap it before it is loaded.
bool FileMatches(LwFile& file, const void* data, DWORD size)
{
    if (!file.OpenRead() || file.GetSize() != size)
        return false;
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t got = 0;
    return file.Read(bytes.data(), size, got) && got == size && std::memcmp(bytes.data(), data, size) == 0;
}

// The size of the library's first card picture (bitmap 1, cards.dll's ace of
// clubs), read without starting the library; false when it has none.
bool PictureSize(HMODULE module, int& width, int& height)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    if (!found)
        return false;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    DWORD header = 0;
    if (!bytes || size < sizeof(header))
        return false;
    std::memcpy(&header, bytes, sizeof(header));
    if (header == sizeof(BITMAPCOREHEADER) && size >= sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, bytes, sizeof(core));
        width = core.bcWidth;
        height = core.bcHeight;
    } else if (header >= sizeof(BITMAPINFOHEADER) && size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER info;
        std::memcpy(&info, bytes, sizeof(info));
        width = info.biWidth;
        height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    } else {
        return false;
    }
    return width > 0 && height > 0;
}

// Our own copy, loaded only when the file holds exactly the resource's bytes.
CardRenderer LoadOwnCopy(const wchar_t* path, const void* data, DWORD size, CardsInit init)
{
    LwFile file(path);
    if (!FileMatches(file, data, size))
        return nullptr;
    try {
        return std::make_unique<CardsDll>(path, init);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

struct CardsDll::Block {
    enum class Stage { Waiting, Ready, Failed };

    LwModule library;
    CdtInit init = nullptr;
    CdtDraw draw = nullptr;
    FARPROC drawExt = nullptr; // never called, but a library without it is not cards.dll
    CdtTerm term = nullptr;
    Stage stage = Stage::Waiting;
    int height = 0;
    int width = 0;
    // While waiting: the size of its card pictures, when it has any.
    int pictureHeight = 0;
    int pictureWidth = 0;
    int backDesign = kDefaultBackDesign;

    bool Start();
    void Release();
};

bool CardsDll::Block::Start()
{
    if (stage == Stage::Waiting) {
        int w = 0;
        int h = 0;
        if (init(&w, &h)) {
            width = w;
            height = h;
            stage = Stage::Ready;
        } else {
            term();
            Release();
        }
    }
    return stage == Stage::Ready;
}

void CardsDll::Block::Release()
{
    stage = Stage::Failed;
    init = nullptr;
    draw = nullptr;
    drawExt = nullptr;
    term = nullptr;
    library.Reset();
}

CardsDll::CardsDll(const wchar_t* libraryPath, CardsInit init) : block_(std::make_unique<Block>())
{
    Block& b = *block_;
    b.library.Reset(libraryPath ? LoadLibraryW(libraryPath) : nullptr);
    if (b.library) {
        const HMODULE module = b.library.Get();
        b.init = Entry<CdtInit>(module, "cdtInit");
        b.draw = Entry<CdtDraw>(module, "cdtDraw");
        b.drawExt = GetProcAddress(module, "cdtDrawExt");
        b.term = Entry<CdtTerm>(module, "cdtTerm");
        if (b.init && b.draw && b.drawExt && b.term && (init == CardsInit::AtFirstUse || b.Start())) {
            if (b.stage == Block::Stage::Waiting && !PictureSize(module, b.pictureWidth, b.pictureHeight))
                b.pictureWidth = b.pictureHeight = 0;
            return;
        }
    }
    b.Release();
    throw std::bad_alloc();
}

CardsDll::~CardsDll()
{
    if (block_->stage == Block::Stage::Ready)
        block_->term();
}

bool CardsDll::Initialise() const
{
    return block_->Start();
}

CardRenderer CardsDll::CreateForProgram(const LwApp& app, CardsInit init)
{
    // The system's copy by its full name: a bare "cards.dll" would take a copy
    // beside the program or in the current folder first.
    const std::wstring systemPath = SystemLibraryPath(L"cards.dll");
    if (!systemPath.empty()) {
        try {
            return std::make_unique<CardsDll>(systemPath.c_str(), init);
        } catch (const std::bad_alloc&) {
            // fall back on our own copy
        }
    }
    const HMODULE module = GetModuleHandleW(nullptr);
    DWORD size = 0;
    const void* data = LoadRcData(module, kCardLibraryResource, size);
    if (!data || size == 0)
        throw std::bad_alloc();
    std::wstring folder;
    const std::wstring path = std::wstring(app.GetUserDataFolder(folder)) + L"cards.dll";
    // A copy written by an earlier run (perhaps still loaded by another
    // instance, and then not replaceable) is used when it is intact.
    if (CardRenderer renderer = LoadOwnCopy(path.c_str(), data, size, init))
        return renderer;
    WriteRcDataToFile(module, kCardLibraryResource, path.c_str());
    // Whatever the write reported, only the resource's exact bytes are loaded.
    if (CardRenderer renderer = LoadOwnCopy(path.c_str(), data, size, init))
        return renderer;
    throw std::bad_alloc();
}

bool CardsDll::DrawCard(std::uint32_t rank, std::uint32_t suit, HDC dc, int x, int y) const
{
    if (!block_->Start())
        return false;
    if (rank == kRankJoker)
        return DrawBack(kJokerBackDesign, dc, x, y);
    // Anything else that names no face would reach the library as a back or
    // a number it does not know.
    if (Card::ToRank(rank) == kRankNone || Card::ToSuit(suit) == kSuitNone)
        return DrawBack(kCurrentBackDesign, dc, x, y);
    const std::uint32_t faceRank = rank == kRankAceHigh ? 1 : rank;
    const int number = static_cast<int>((faceRank - 1) * 4 + suit);
    return block_->draw(dc, x, y, number, kModeFace, 0) != FALSE;
}

bool CardsDll::DrawBack(int design, HDC dc, int x, int y) const
{
    if (!block_->Start())
        return false;
    const int number = design == kCurrentBackDesign ? block_->backDesign : design;
    return block_->draw(dc, x, y, number, kModeBack, 0) != FALSE;
}

void CardsDll::DrawSelectionFrame(int x, int y, HDC dc, COLORREF colour) const
{
    block_->Start();
    std::unique_ptr<LwPen> pen = GdiPenSelect(dc, colour);
    const int right = x + block_->width + 2;
    const int bottom = y + block_->height + 2;
    MoveToEx(dc, x - 2, y - 2, nullptr);
    LineTo(dc, right, y - 2);
    LineTo(dc, right, bottom);
    LineTo(dc, x - 2, bottom);
    LineTo(dc, x - 2, y - 2);
    GdiPenRestore(std::move(pen));
}

int CardsDll::GetCardWidth() const
{
    const Block& b = *block_;
    if (b.stage == Block::Stage::Waiting && b.pictureWidth > 0)
        return b.pictureWidth;
    block_->Start();
    return b.width;
}

int CardsDll::GetCardHeight() const
{
    const Block& b = *block_;
    if (b.stage == Block::Stage::Waiting && b.pictureHeight > 0)
        return b.pictureHeight;
    block_->Start();
    return b.height;
}

int CardsDll::GetBackDesign() const
{
    return block_->backDesign;
}

void CardsDll::SetBackDesign(int design)
{
    block_->backDesign = design;
}

int ValidCardBack(int design)
{
    if ((design >= 53 && design <= 65) || design == 67 || design == 68)
        return design;
    return kCurrentBackDesign;
}

std::uint32_t PreviousRankWrapped(std::uint32_t rank)
{
    return rank == 0 ? kRankAceHigh : rank - 1;
}
