#include "Q_MaterialMgr.h"

#include "Q_File.h"
#include "Q_Handle.h"

#include <algorithm>

namespace {

// One allocation of materials: the first holds kPoolSize, later ones kGrowSize.
// Slots number the materials of all blocks in allocation order.
struct PoolBlock {
    Q_Material* materials;
    uint32_t count;
    uint32_t firstSlot;
};

PoolBlock* g_blocks = nullptr;
uint32_t g_blockCount = 0;
// Per slot: the issue number of the loaded material, 0 while it is free.
uint32_t* g_issues = nullptr;
uint32_t g_slotCount = 0;
// Issue numbers are never used twice, not even across shut-downs.
uint32_t g_lastIssue = 0;

Q_List<Q_Material*> g_free(Q_MaterialMgr::kPoolSize, 0);
Q_List<Q_Material*> g_loaded(Q_MaterialMgr::kPoolSize, 0);
Q_String g_folder;
int32_t g_initialised = 0;

void AddPoolBlock(uint32_t count)
{
    PoolBlock* blocks = new PoolBlock[g_blockCount + 1];
    std::copy(g_blocks, g_blocks + g_blockCount, blocks);
    blocks[g_blockCount] = PoolBlock{new Q_Material[count], count, g_slotCount};
    delete[] g_blocks;
    g_blocks = blocks;

    uint32_t* issues = new uint32_t[g_slotCount + count]();
    std::copy(g_issues, g_issues + g_slotCount, issues);
    delete[] g_issues;
    g_issues = issues;

    const PoolBlock& block = g_blocks[g_blockCount];
    ++g_blockCount;
    g_slotCount += count;
    for (uint32_t i = 0; i < count; ++i)
        g_free.AddTail(&block.materials[i]);
}

void FreePool()
{
    for (uint32_t i = 0; i < g_blockCount; ++i)
        delete[] g_blocks[i].materials;
    delete[] g_blocks;
    delete[] g_issues;
    g_blocks = nullptr;
    g_blockCount = 0;
    g_issues = nullptr;
    g_slotCount = 0;
}

uint32_t SlotOf(const Q_Material* material)
{
    for (uint32_t i = 0; i < g_blockCount; ++i) {
        const PoolBlock& block = g_blocks[i];
        if (material >= block.materials && material < block.materials + block.count)
            return block.firstSlot + static_cast<uint32_t>(material - block.materials);
    }
    return 0xFFFFFFFFu;
}

Q_Material* MaterialAt(uint32_t slot)
{
    for (uint32_t i = 0; i < g_blockCount; ++i) {
        const PoolBlock& block = g_blocks[i];
        if (slot >= block.firstSlot && slot - block.firstSlot < block.count)
            return &block.materials[slot - block.firstSlot];
    }
    return nullptr;
}

Q_MaterialHandle HandleOf(const Q_Material* material)
{
    const uint32_t slot = SlotOf(material);
    return Q_MakeHandle<Q_MaterialHandleTag>(slot, g_issues[slot]);
}

// A material from the free list, in the state the last release left it: the
// defaults and no name.  Null while the manager is not running.
Q_Material* TakeFree()
{
    if (!g_initialised)
        return nullptr;
    if (!g_free.head)
        AddPoolBlock(Q_MaterialMgr::kGrowSize);
    return g_free.PopHead();
}

// Appends the material to the loaded list under a new issue number.
Q_MaterialHandle AddLoaded(Q_Material* material)
{
    if (++g_lastIssue == 0)
        ++g_lastIssue;
    g_issues[SlotOf(material)] = g_lastIssue;
    g_loaded.AddTail(material);
    return HandleOf(material);
}

} // namespace

void Q_MaterialMgr::Init()
{
    ReleaseAll();
    AddPoolBlock(kPoolSize);
    g_folder.Clear();
    g_initialised = 1;
}

void Q_MaterialMgr::ReleaseAll()
{
    g_free.Init(kPoolSize, 0);
    g_loaded.Init(kPoolSize, 0);
    FreePool();
    g_initialised = 0;
}

int Q_MaterialMgr::IsInitialised()
{
    return g_initialised;
}

int Q_MaterialMgr::Find(Q_String& name, Q_MaterialHandle* handle)
{
    name.AddExtension(Q_String(u".mat"));
    for (Q_ListNode<Q_Material*>* at = g_loaded.head; at; at = at->next) {
        if (at->item->name == name) {
            if (handle)
                *handle = HandleOf(at->item);
            return 1;
        }
    }
    if (handle)
        *handle = nullptr;
    return 0;
}

Q_MaterialHandle Q_MaterialMgr::Load(Q_String& name, const Q_String* subFolder)
{
    if (!g_initialised)
        return nullptr;
    name.StripExtension();
    name.AddExtension(Q_String(u".mat"));
    Q_String path(g_folder);
    if (!path.IsEmpty())
        path += u'\\';
    // An empty sub-folder is no sub-folder: "\name" would name the root.
    if (subFolder && !subFolder->IsEmpty()) {
        path += *subFolder;
        path += u'\\';
    }
    path += name;
    if (!Q_File::Exists(path))
        return nullptr;
    Q_Material* material = TakeFree();
    if (material->Read(path))
        return AddLoaded(material);
    // Not a material file after all: back to the pool as it came out of it,
    // so the caller falls back to a default material of the asked-for name.
    material->SetDefaults();
    material->name.Clear();
    g_free.AddHead(material);
    return nullptr;
}

Q_MaterialHandle Q_MaterialMgr::GetMaterial(const Q_String& name, const Q_String* subFolder, int32_t noLoad)
{
    if (!g_initialised)
        return nullptr;
    Q_String copy(name);
    Q_MaterialHandle handle = nullptr;
    if (Find(copy, &handle))
        return handle;
    if (!noLoad) {
        handle = Load(copy, subFolder);
        if (handle)
            return handle;
    }
    // No usable file: a default material of this name, which the next request
    // finds without touching the files again.
    Q_Material* material = TakeFree();
    material->name = copy;
    return AddLoaded(material);
}

void Q_MaterialMgr::SetMaterialFolder(const Q_String& folder)
{
    g_folder = folder;
}

const Q_String& Q_MaterialMgr::GetMaterialFolder()
{
    return g_folder;
}

uint32_t Q_MaterialMgr::GetLoadedCount()
{
    return g_loaded.count;
}

Q_Material* Q_HandleToObject(Q_MaterialHandle handle)
{
    if (!handle)
        return nullptr;
    const uint32_t slot = Q_HandleSlot(handle);
    const uint32_t issue = Q_HandleIssue(handle);
    if (slot >= g_slotCount || issue == 0 || g_issues[slot] != issue)
        return nullptr;
    return MaterialAt(slot);
}
