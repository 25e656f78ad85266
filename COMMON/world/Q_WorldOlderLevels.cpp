// The readers of level files older than version 0.67.  Their layouts are not
// read in this build: such a file fails to load.
#include "Q_World.h"

int32_t Q_World::ReadVersion049()
{
    return 0;
}

int32_t Q_World::ReadVersion057()
{
    return 0;
}

int32_t Q_World::ReadVersion058()
{
    return 0;
}

int32_t Q_World::ReadVersion059()
{
    return 0;
}

int32_t Q_World::ReadVersion062()
{
    return 0;
}

int32_t Q_World::ReadVersion065()
{
    return 0;
}
