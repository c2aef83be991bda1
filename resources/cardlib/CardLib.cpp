// The card-drawing library's four entry points.
//
// Drawing a card from its shapes takes a few milliseconds (a busy back up to
// tens), too slow for a table full of cards, so while a client holds the
// library initialised (cdtInit to cdtTerm) finished cards are kept in a
// small cache. Without cdtInit every call simply draws from scratch.
#include <windows.h>

#include "CardBack.h"
#include "CardCanvas.h"
#include "CardFace.h"
#include "CardImage.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 71;
constexpr int kHeight = 96;

enum Mode { kFaceUp = 0, kFaceDown = 1, kHighlight = 2 };

// Enough for every card at two sizes.
constexpr size_t kCacheBytes = 12u << 20;

class CardCache {
public:
    using Key = unsigned long long;

    static Key MakeKey(int card, bool back, int dx, int dy)
    {
        return (Key(unsigned(card) & 0xFF) << 40) | (Key(back) << 39) | (Key(unsigned(dx) & 0xFFFF) << 16) |
               Key(unsigned(dy) & 0xFFFF);
    }

    const CardArt::CardImage* Find(Key key)
    {
        for (Entry& e : entries_)
            if (e.key == key) {
                e.used = ++clock_;
                return e.image.get();
            }
        return nullptr;
    }

    const CardArt::CardImage* Add(Key key, std::unique_ptr<CardArt::CardImage> image)
    {
        bytes_ += image->Bytes();
        entries_.push_back(Entry{key, ++clock_, std::move(image)});
        // Over budget: let the least recently used go.
        while (bytes_ > kCacheBytes && entries_.size() > 1) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            bytes_ -= oldest->image->Bytes();
            entries_.erase(oldest);
        }
        return Find(key);
    }

private:
    struct Entry {
        Key key;
        unsigned long long used;
        std::unique_ptr<CardArt::CardImage> image;
    };
    std::vector<Entry> entries_;
    unsigned long long clock_ = 0;
    size_t bytes_ = 0;
};

// The library's per-process context: made by the first cdtInit, freed by the
// last cdtTerm, guarded by a lock made when the DLL is loaded.
struct Library {
    CRITICAL_SECTION lock;
    int clients = 0;
    CardCache* cache = nullptr;
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

class Lock {
public:
    Lock() { EnterCriticalSection(&TheLibrary().lock); }
    ~Lock() { LeaveCriticalSection(&TheLibrary().lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

std::unique_ptr<CardArt::CardImage> Render(int card, bool back, int dx, int dy)
{
    CardArt::CardCanvas canvas(dx, dy);
    if (!canvas.Ok()) return nullptr;
    if (!(back ? CardArt::DrawBack(canvas, card) : CardArt::DrawFace(canvas, card))) return nullptr;
    return canvas.Resolve();
}

BOOL Draw(HDC hdc, int x, int y, int dx, int dy, int card, int mode)
{
    if (!hdc || dx <= 0 || dy <= 0) return FALSE;
    if (mode != kFaceUp && mode != kFaceDown && mode != kHighlight) return FALSE;
    const bool back = mode == kFaceDown;
    if (back ? !CardArt::IsBackDesign(card) : (card < 0 || card >= CardArt::kFaceCount)) return FALSE;
    const bool invert = mode == kHighlight;
    try {
        Lock lock;
        CardCache* cache = TheLibrary().cache;
        if (cache) {
            const CardCache::Key key = CardCache::MakeKey(card, back, dx, dy);
            const CardArt::CardImage* image = cache->Find(key);
            if (!image) {
                std::unique_ptr<CardArt::CardImage> made = Render(card, back, dx, dy);
                if (!made) return FALSE;
                image = cache->Add(key, std::move(made));
            }
            return image->Present(hdc, x, y, invert) ? TRUE : FALSE;
        }
        const std::unique_ptr<CardArt::CardImage> image = Render(card, back, dx, dy);
        return image && image->Present(hdc, x, y, invert) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&TheLibrary().lock);
    } else if (reason == DLL_PROCESS_DETACH) {
        // A client that never called cdtTerm: free the cache unless the whole
        // process is going away anyway.
        if (!reserved) delete TheLibrary().cache;
        TheLibrary().cache = nullptr;
        DeleteCriticalSection(&TheLibrary().lock);
    }
    return TRUE;
}

extern "C" {

BOOL WINAPI cdtInit(int* width, int* height)
{
    if (width) *width = kWidth;
    if (height) *height = kHeight;
    try {
        Lock lock;
        Library& lib = TheLibrary();
        if (!lib.cache) lib.cache = new CardCache;
        ++lib.clients;
    } catch (...) {
        // Drawing works without the cache, only slower.
    }
    return TRUE;
}

BOOL WINAPI cdtDraw(HDC hdc, int x, int y, int card, int mode, DWORD /*color*/)
{
    return Draw(hdc, x, y, kWidth, kHeight, card, mode);
}

BOOL WINAPI cdtDrawExt(HDC hdc, int x, int y, int dx, int dy, int card, int mode, DWORD /*color*/)
{
    return Draw(hdc, x, y, dx, dy, card, mode);
}

void WINAPI cdtTerm()
{
    Lock lock;
    Library& lib = TheLibrary();
    if (lib.clients > 0 && --lib.clients == 0) {
        delete lib.cache;
        lib.cache = nullptr;
    }
}

}  // extern "C"
