/*
 * Fits the shared resource cache to skins; no work follows a load, so both lookups pass an empty
 * callback.
 */
#include "Q_SkinCache.h"

void Q_SkinCache::Init()
{
    Shutdown();
    InitCache(kNodeBlock, kNodeBlock, kScratchSize);
}

void Q_SkinCache::Shutdown()
{
    ShutdownCache();
}

Q_Skin* Q_SkinCache::Get(const Q_String& path)
{
    return FindOrLoad(
        path,
        [](Q_Skin& skin, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return skin.Load(file, scratch, capacity);
        },
        [](Q_Skin&) {});
}

Q_Skin* Q_SkinCache::GetFrom(const Q_String& path, Q_MountHandle mount)
{
    // The mount reaches only the loader, not the lookup, so skins are told apart by path alone.
    return FindOrLoad(
        path,
        [mount](Q_Skin& skin, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return skin.LoadFrom(file, mount, scratch, capacity);
        },
        [](Q_Skin&) {});
}
