// The particle atlases: small files that divide a particle texture into cells
// and say how a particle steps through them.  One process-wide cache loads
// each atlas once, by its path, and shares it; particle descriptions keep a
// pointer to their entry.
#pragma once

#include <cstdint>

#include "Q_List.h"
#include "Q_String.h"
#include "Q_Texture.h"

// One cache entry; the fields from frame count to start mode are stored as
// one 48-byte block of the atlas file.
struct Q_ParticleAtlas {
    // Play modes.
    enum : uint8_t { kOnce = 0, kLoop = 1, kBackAndForth = 2, kOnceBackwards = 3, kLoopBackwards = 4 };
    // Start modes.
    enum : uint32_t { kStartFirst = 0, kStartRandom = 1, kStartGiven = 2, kStartLast = 3 };

    Q_String name; // the path it was loaded by, the cache key
    uint32_t frameCount = 1;
    uint32_t columns = 1;
    float insetU = 0.0f;
    float insetV = 0.0f;
    uint8_t playMode = kOnce;
    uint32_t triangle = 0;
    float frameTime = 0.0f; // seconds per cell; 0: no animation
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float cellWidth = 1.0f;
    float cellHeight = 1.0f;
    uint32_t useCount = 0;
    uint32_t startMode = kStartFirst;
    uint32_t rotation = 0; // quarter turns of the corner assignment
    Q_TextureHandle texture = nullptr;
};

using Q_ParticleAtlasHandle = Q_ListNode<Q_ParticleAtlas>*;

class Q_ParticleAtlasCache {
  public:
    Q_ParticleAtlasCache();
    // Releases every entry; textures stay with the texture manager.
    ~Q_ParticleAtlasCache();
    Q_ParticleAtlasCache(const Q_ParticleAtlasCache&) = delete;
    Q_ParticleAtlasCache& operator=(const Q_ParticleAtlasCache&) = delete;

    // The particle module's cache.
    static Q_ParticleAtlasCache& Module();

    // The entry of the path: one loaded before (its use count raised), else
    // the one read from the file.  Null when the file is missing or damaged.
    Q_ParticleAtlasHandle Load(const Q_String& path);
    // The entry of a handle; null for null and for a node not in this cache.
    Q_ParticleAtlas* Get(Q_ParticleAtlasHandle handle) const;
    // One user fewer; the entry is removed when nobody uses it.
    void Release(Q_ParticleAtlasHandle handle);
    // Releases every entry until the cache is empty.
    void Clear();

    uint32_t GetCount() const { return m_entries.count; }

  private:
    int ReadEntry(Q_File& file, const Q_String& path, Q_ParticleAtlas& entry);

    Q_List<Q_ParticleAtlas> m_entries;
};
