// The level file's reader and writer of Q_World.  Neither is in this build
// yet: both report failure without touching the world or the disk.
#include "Q_World.h"

int32_t Q_World::Load(const Q_String& path)
{
    (void)path;
    return 0;
}

int32_t Q_World::Save(const Q_String& path)
{
    (void)path;
    return 0;
}
