#include "Q_TextureMgr.h"

#include "Q_File.h"
#include "Q_List.h"
#include "Q_Rasterizer.h"
#include "Q_TextureDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

static_assert(sizeof(uintptr_t) == 8, "texture handles carry a 32-bit slot and a 32-bit generation");

struct Slot {
    uint32_t generation = 0; // 0: free
    Q_ListNode<Q_Texture*>* node = nullptr;
    uint32_t held = 0; // references of HoldTexture among the record's owners
};

// The wrappers in creation order, and the slots their handles name.
Q_List<Q_Texture*> g_wrappers;
std::vector<Slot> g_slots;
std::vector<uint32_t> g_freeSlots;
// Never reset, so no handle of an earlier texture or session matches again.
uint32_t g_nextGeneration = 1;

Q_String g_folder;
int32_t g_useDDS = 0;

// The decode buffers: raw file pixels and converted pixel words.
uint32_t g_side = 0;
uint64_t g_capacity = 0; // pixels each buffer holds
uint8_t* g_bytes = nullptr;
uint32_t* g_pixels = nullptr;

Q_TextureHandle MakeHandle(uint32_t index, uint32_t generation)
{
    return reinterpret_cast<Q_TextureHandle>(static_cast<uintptr_t>(generation) << 32 | index);
}

Slot* SlotOf(Q_TextureHandle handle)
{
    if (!handle)
        return nullptr;
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    const uint32_t index = static_cast<uint32_t>(value);
    const uint32_t generation = static_cast<uint32_t>(value >> 32);
    if (index >= g_slots.size() || generation == 0 || g_slots[index].generation != generation ||
        !g_slots[index].node)
        return nullptr;
    return &g_slots[index];
}

// A new wrapper at the end of the list and the handle of its slot.
Q_TextureHandle AddWrapper(Q_Texture*& wrapper)
{
    wrapper = new Q_Texture();
    uint32_t index = 0;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(g_slots.size());
        g_slots.emplace_back();
    }
    uint32_t generation = g_nextGeneration++;
    if (g_nextGeneration == 0)
        g_nextGeneration = 1;
    g_slots[index].generation = generation;
    g_slots[index].node = g_wrappers.AddTail(wrapper);
    return MakeHandle(index, generation);
}

void RemoveWrapper(Q_TextureHandle handle)
{
    Slot* slot = SlotOf(handle);
    if (!slot)
        return;
    Q_Texture* wrapper = slot->node->item;
    g_wrappers.Remove(slot->node);
    delete wrapper;
    slot->node = nullptr;
    slot->generation = 0;
    slot->held = 0;
    g_freeSlots.push_back(static_cast<uint32_t>(slot - g_slots.data()));
}

void FreeBuffers()
{
    delete[] g_bytes;
    delete[] g_pixels;
    g_bytes = nullptr;
    g_pixels = nullptr;
    g_capacity = 0;
    g_side = 0;
}

// Both buffers hold `pixels` pixels at least afterwards.
void EnsureCapacity(uint64_t pixels)
{
    if (pixels <= g_capacity)
        return;
    delete[] g_bytes;
    delete[] g_pixels;
    g_bytes = new uint8_t[pixels * 4];
    g_pixels = new uint32_t[pixels];
    g_capacity = pixels;
}

// Releases every wrapper until its record is gone, sharers included.
void ReleaseAll()
{
    while (g_wrappers.head) {
        Q_Texture* wrapper = g_wrappers.head->item;
        while (wrapper->GetRecord() && !wrapper->Release()) {
        }
        g_wrappers.Remove(g_wrappers.head);
        delete wrapper;
    }
    g_wrappers.Clear();
    g_slots.clear();
    g_freeSlots.clear();
}

// Enters the working directory a relative name is loaded from: the start
// folder, or the texture folder (relative to the start folder when it is
// relative itself).
void EnterTextureFolder()
{
    Q_String start;
    start.SetToStartDir();
    if (g_folder.IsEmpty()) {
        Q_File::SetWorkingDirectory(start);
        return;
    }
    if (!g_folder.IsAbsolutePath())
        Q_File::SetWorkingDirectory(start);
    Q_File::SetWorkingDirectory(g_folder);
}

Q_String CurrentDirectory()
{
    char16_t buffer[260] = {};
    Q_String directory;
    if (Q_File::GetWorkingDirectory(buffer, 260))
        directory.AssignWide(buffer);
    return directory;
}

// Steps 2, 4 and 5 of a load or creation: the driver call with a new wrapper.
template <typename DriverCall> Q_TextureHandle Finish(DriverCall call)
{
    Q_Texture* wrapper = nullptr;
    Q_TextureHandle handle = AddWrapper(wrapper);
    Q_TextureHandle provisional = handle;
    const int32_t answer = call(*wrapper, &handle);
    if (answer == Q_TEXTURE_NEW)
        return handle;
    RemoveWrapper(provisional);
    return answer == Q_TEXTURE_SHARED ? handle : nullptr;
}

} // namespace

namespace Q_TextureMgr {

int32_t Init(uint32_t side)
{
    ReleaseAll();
    g_folder.Clear();
    FreeBuffers();
    if (side == 0)
        return 0;
    EnsureCapacity(uint64_t{side} * side);
    g_side = side;
    return 1;
}

void Shutdown()
{
    ReleaseAll();
    FreeBuffers();
}

int32_t SetUseDDS(int32_t flag)
{
    int32_t previous = g_useDDS;
    g_useDDS = flag;
    return previous;
}

void SetTextureFolder(const Q_String& folder)
{
    g_folder = folder;
}

const Q_String& GetTextureFolder()
{
    return g_folder;
}

Q_TextureHandle LoadTexture(const Q_String& name, uint32_t flags)
{
    if (name.IsEmpty())
        return nullptr;
    Q_String file(name);
    if (g_useDDS) {
        file.StripExtension();
        file += ".dds";
    }
    return Finish([&](Q_Texture& wrapper, Q_TextureHandle* handle) {
        // A texture of the name that is there already is shared, whatever
        // the folder: no folder is entered for it (a tile set's textures are
        // all there when a level of the same set opens).
        if (Q_TextureDriverTable.pfnShare && Q_TextureDriverTable.pfnShare(handle, file) == Q_TEXTURE_SHARED)
            return Q_TEXTURE_SHARED;
        char16_t saved[260] = {};
        const int32_t haveSaved = Q_File::GetWorkingDirectory(saved, 260);
        Q_String folder;
        const bool relative = !file.IsAbsolutePath();
        if (relative) {
            EnterTextureFolder();
            folder = CurrentDirectory();
        }
        const int32_t answer = wrapper.Load(handle, file, relative ? &folder : nullptr, flags);
        if (haveSaved)
            Q_File::SetWorkingDirectory(Q_String(saved));
        return answer;
    });
}

Q_TextureHandle CreateTexture(const Q_String& name, Q_TextureFillFn fill, void* userData, uint32_t flags)
{
    return Finish([&](Q_Texture& wrapper, Q_TextureHandle* handle) {
        return wrapper.Create(handle, name, fill, userData, flags);
    });
}

int32_t ReleaseTexture(Q_TextureHandle handle)
{
    Slot* slot = SlotOf(handle);
    if (!slot)
        return 1;
    Q_Texture* texture = slot->node->item;
    if (slot->held && texture->GetOwners() <= slot->held)
        return 1; // what is left belongs to the holders
    if (!texture->Release())
        return 0;
    RemoveWrapper(handle);
    return 1;
}

int32_t HoldTexture(Q_TextureHandle handle)
{
    Slot* slot = SlotOf(handle);
    if (!slot || !slot->node->item->GetRecord())
        return 0;
    slot->node->item->AddReference();
    ++slot->held;
    return 1;
}

int32_t DropHeldTexture(Q_TextureHandle handle)
{
    Slot* slot = SlotOf(handle);
    if (!slot)
        return 1;
    if (!slot->held)
        return 0;
    --slot->held;
    if (!slot->node->item->Release())
        return 0;
    RemoveWrapper(handle);
    return 1;
}

Q_Texture* GetTexture(Q_TextureHandle handle)
{
    Slot* slot = SlotOf(handle);
    return slot ? slot->node->item : nullptr;
}

int32_t IsValidHandle(Q_TextureHandle handle)
{
    return SlotOf(handle) ? 1 : 0;
}

int32_t GrowBuffers(uint32_t side)
{
    if (side == 0)
        return 0;
    if (side > g_side)
        g_side = side;
    EnsureCapacity(uint64_t{g_side} * g_side);
    return 1;
}

uint32_t GetBufferSide()
{
    return g_side;
}

uint32_t GetTextureCount()
{
    return g_wrappers.count;
}

HRESULT LoadTGA(Q_Image* image)
{
    if (!image)
        return E_FAIL;
    Q_File file;
    if (!file.OpenRead(image->strFileName))
        return E_FAIL;
    uint8_t header[18];
    if (!file.Read(header, 1, sizeof header))
        return E_FAIL;
    const uint32_t idLength = header[0];
    const uint32_t colorMapType = header[1];
    const uint32_t imageType = header[2];
    const uint32_t width = uint32_t{header[12]} | uint32_t{header[13]} << 8;
    const uint32_t height = uint32_t{header[14]} | uint32_t{header[15]} << 8;
    const uint32_t bits = header[16];
    const uint32_t descriptor = header[17];
    // Uncompressed true colour only.
    if (colorMapType != 0 || imageType != 2)
        return E_FAIL;
    if (idLength && (!file.HasRemaining(1, idLength) || !file.Skip(idLength)))
        return E_FAIL;
    // Depths the reader cannot convert fail here rather than reaching the
    // upload without a format.
    const uint32_t bytesPerPixel = bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    if (!bytesPerPixel || width == 0 || height == 0)
        return E_FAIL;
    // The pixels the header announces must be in the file before anything grows.
    const uint64_t pixelCount = uint64_t{width} * height;
    const uint64_t dataBytes = pixelCount * bytesPerPixel;
    if (dataBytes > 0xFFFFFFFFu || !file.HasRemaining(bytesPerPixel, pixelCount))
        return E_FAIL;

    if (width > g_side || height > g_side) {
        Q_String warning("Q_TextureMgr Warning: %s is bigger than %d x %d", image->strFileName.GetAnsi(),
                         static_cast<int32_t>(g_side), static_cast<int32_t>(g_side));
        g_side = width > height ? width : height;
    }
    // Room for this image's pixels, not for a square of its longer side.
    EnsureCapacity(pixelCount);

    std::memset(g_pixels, 0, static_cast<size_t>(pixelCount) * sizeof(uint32_t));
    if (!file.Read(g_bytes, bytesPerPixel, static_cast<uint32_t>(pixelCount)))
        return E_FAIL;
    const bool topFirst = (descriptor & 0x20) != 0;
    int32_t alpha = 0;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = g_bytes + static_cast<size_t>(row) * width * bytesPerPixel;
        const uint32_t target = topFirst ? row : height - 1 - row;
        uint32_t* out = g_pixels + static_cast<size_t>(target) * width;
        for (uint32_t x = 0; x < width; ++x, in += bytesPerPixel) {
            if (bits == 24) {
                out[x] = uint32_t{in[2]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[0]} << 8 | 0xFF;
            } else if (bits == 32) {
                out[x] = uint32_t{in[2]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[0]} << 8 | in[3];
                alpha = 1;
            } else {
                const uint32_t word = uint32_t{in[0]} | uint32_t{in[1]} << 8;
                out[x] = ((word >> 10) & 31) << 27 | ((word >> 5) & 31) << 19 | (word & 31) << 11 | 0x80;
            }
        }
    }
    image->nWidth = width;
    image->nHeight = height;
    image->nBitsPerPixel = bits;
    image->pPixels = g_pixels;
    image->bAlpha = alpha;
    image->nFormat = bits == 32 ? Q_TEXFORMAT_ARGB32 : bits == 24 ? Q_TEXFORMAT_XRGB32 : Q_TEXFORMAT_RGB565;
    return 0;
}

} // namespace Q_TextureMgr

void Q_HeldTextures::Add(Q_TextureHandle handle)
{
    if (!handle || std::find(m_held.begin(), m_held.end(), handle) != m_held.end())
        return;
    if (Q_TextureMgr::HoldTexture(handle))
        m_held.push_back(handle);
}

void Q_HeldTextures::Drop()
{
    for (Q_TextureHandle handle : m_held)
        Q_TextureMgr::DropHeldTexture(handle);
    m_held.clear();
}
