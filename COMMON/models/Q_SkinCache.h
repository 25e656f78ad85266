// Q_SkinCache: shares the skin files (which bones move each mesh position)
// between every model that skins a mesh with them, by file name.
#pragma once

#include <cstdint>

#include "Q_File.h"
#include "Q_ResourceCache.h"
#include "Q_Skin.h"
#include "Q_String.h"

class Q_SkinCache : public Q_ResourceCache<Q_Skin> {
  public:
    static constexpr uint32_t kNodeBlock = 256;
    static constexpr uint32_t kScratchSize = 16384;

    Q_SkinCache() = default;
    ~Q_SkinCache() { Shutdown(); }

    // Shutdown, then an empty list and the scratch buffer.
    void Init();
    // Destroys every skin whatever its use count and frees the scratch buffer.
    void Shutdown();

    // Find-or-load by file name; null when the file does not load.  GetFrom
    // reads through one mounted archive only.
    Q_Skin* Get(const Q_String& path);
    Q_Skin* GetFrom(const Q_String& path, Q_MountHandle mount);
};
