/*
 * Shares loaded model definitions by path. Both getters call the inherited FindOrLoad with a
 * loader lambda, which runs Load or LoadFrom on the cache's scratch buffer.
 */
#include "Q_ModelFileCache.h"

void Q_ModelFileCache::Init()
{
    Shutdown();
    InitCache(kNodeBlock, kNodeBlock, kScratchSize);
}

void Q_ModelFileCache::Shutdown()
{
    ShutdownCache();
}

Q_ModelDefinition* Q_ModelFileCache::Get(const Q_String& path)
{
    // Read at call time and captured by value, so SetLoadEmbedded acts on the loads that later
    // calls start.
    bool embedded = m_bLoadEmbedded != 0;
    return FindOrLoad(
        path,
        [embedded](Q_ModelDefinition& definition, const Q_String& file, uint8_t* scratch, uint32_t capacity) {
            return definition.Load(file, scratch, capacity, embedded);
        },
        [](Q_ModelDefinition&) {});
}

Q_ModelDefinition* Q_ModelFileCache::GetFrom(const Q_String& path, Q_MountHandle mount)
{
    bool embedded = m_bLoadEmbedded != 0;
    return FindOrLoad(
        path,
        [embedded, mount](Q_ModelDefinition& definition, const Q_String& file, uint8_t* scratch,
                          uint32_t capacity) {
            return definition.LoadFrom(file, mount, scratch, capacity, embedded);
        },
        [](Q_ModelDefinition&) {});
}
