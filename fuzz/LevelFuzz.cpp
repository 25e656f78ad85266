// Q_World::Load of a level file of any version (the version is the file's
// first field), with and without a terrain section, into a world that has the
// host's four pathing categories, as the editor opens a level; then the
// record names, and the path grids and region maps rebuilt over what was read.
// The terrain is created on the headless rasterizer where there is one.
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Q_World.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzUseScratchAsStartFolder(); // tile sets are looked for there
    FuzzStartDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzScratchFile("Levels/fuzz.vmp", data, size);
    Q_World world;
    Q_PathingCategoryDesc descs[4];
    const char* const names[4] = {"PATHING_CATEGORY_WALKER", "PATHING_CATEGORY_HORSE",
                                  "PATHING_CATEGORY_FLOATER", "PATHING_CATEGORY_AI"};
    for (int32_t i = 0; i < 4; ++i) {
        descs[i].categoryName = names[i];
        descs[i].type = i;
        descs[i].maxSlope = 40.0f;
        descs[i].maxDepth = 1.0f;
    }
    world.SetPathingCategories(descs, 4);
    {
        // A packed terrain unpacks to some hundred times its stored size.
        const FuzzAllocationLimit limit(400 * size + (8u << 20));
        if (world.Load(path)) {
            for (uint32_t i = 0; i < world.m_names.GetCount() + 1; ++i)
                world.GetName(int32_t(i));
            world.BuildRegionMaps();
        }
    }
    world.Clear();
    return 0;
}
