// Q_ModelFileCache: shares the model files between every model of that type,
// by file name.  Models never give their definition back, so there is no
// release: a definition lives until the cache is shut down.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_ModelDefinition.h"
#include "Q_ResourceCache.h"
#include "Q_String.h"

class Q_ModelFileCache : protected Q_ResourceCache<Q_ModelDefinition> {
  public:
    static constexpr uint32_t kNodeBlock = 1024;
    static constexpr uint32_t kScratchSize = 61440;

    using Entry = Q_ResourceCache<Q_ModelDefinition>::Entry;
    using Node = Q_ResourceCache<Q_ModelDefinition>::Node;
    using Q_ResourceCache<Q_ModelDefinition>::SetPurge;
    using Q_ResourceCache<Q_ModelDefinition>::GetPurge;
    using Q_ResourceCache<Q_ModelDefinition>::GetEntryCount;
    using Q_ResourceCache<Q_ModelDefinition>::GetFirstEntry;
    using Q_ResourceCache<Q_ModelDefinition>::FindEntry;
    using Q_ResourceCache<Q_ModelDefinition>::GetUseCount;
    using Q_ResourceCache<Q_ModelDefinition>::GetScratchCapacity;

    Q_ModelFileCache() = default;
    ~Q_ModelFileCache() { Shutdown(); }

    // Shutdown, then an empty list and the scratch buffer.  The load-embedded
    // flag is kept.
    void Init();
    // Destroys every definition and frees the scratch buffer.
    void Shutdown();

    // Find-or-load by file name; null when the file does not load.  GetFrom
    // reads through one mounted archive only.
    Q_ModelDefinition* Get(const Q_String& path);
    Q_ModelDefinition* GetFrom(const Q_String& path, Q_MountHandle mount);

    // Whether loads keep the model files' embedded names and values.
    void SetLoadEmbedded(int32_t loadEmbedded) { m_bLoadEmbedded = loadEmbedded; }
    int32_t GetLoadEmbedded() const { return m_bLoadEmbedded; }

  private:
    int32_t m_bLoadEmbedded = 0;
};
