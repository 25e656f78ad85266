#include "Q_MaterialMgr.h"

#include "Q_File.h"
#include "Q_Handle.h"

namespace {

// One allocation of materials; the first holds kPoolSize, later ones kGrowSize.
struct PoolBlock {
    PoolBlock* next;
    Q_Material* materials;
};

PoolBlock* g_pool = nullptr;
Q_List<Q_Material*> g_free(Q_MaterialMgr::kPoolSize, 0);
Q_List<Q_Material*> g_loaded(Q_MaterialMgr::kPoolSize, 0);
Q_String g_folder;
int32_t g_initialised = 0;

void AddPoolBlock(uint32_t count)
{
    PoolBlock* block = new PoolBlock{g_pool, new Q_Material[count]};
    g_pool = block;
    for (uint32_t i = 0; i < count; ++i)
        g_free.AddTail(&block->materials[i]);
}

void FreePool()
{
    while (g_pool) {
        PoolBlock* next = g_pool->next;
        delete[] g_pool->materials;
        delete g_pool;
        g_pool = next;
    }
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

int Q_MaterialMgr::Find(Q_String& name, Q_MaterialHandle* node)
{
    name.AddExtension(Q_String(u".mat"));
    for (Q_MaterialHandle at = g_loaded.head; at; at = at->next) {
        if (at->item->name == name) {
            if (node)
                *node = at;
            return 1;
        }
    }
    if (node)
        *node = nullptr;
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
        return g_loaded.AddTail(material);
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
    Q_MaterialHandle node = nullptr;
    if (Find(copy, &node))
        return node;
    if (!noLoad) {
        node = Load(copy, subFolder);
        if (node)
            return node;
    }
    // No usable file: a default material of this name, which the next request
    // finds without touching the files again.
    Q_Material* material = TakeFree();
    material->name = copy;
    return g_loaded.AddTail(material);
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
    return Q_ListHandleItem(g_loaded, handle);
}
