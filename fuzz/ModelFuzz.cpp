// Q_ModelDefinition::Load of a model file, whole in memory or as a stream
// and with or without its embedded block (the last byte chooses), then
// every record the model code looks up.
#include <vector>

#include "FuzzSupport.h"
#include "Q_ModelDefinition.h"
#include "Q_ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    const Q_String path = FuzzInputFile(data, size - 1);
    std::vector<uint8_t> scratch((choice & 1) ? size + 16 : 0);
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        Q_ModelDefinition model;
        if (model.Load(path, scratch.empty() ? nullptr : scratch.data(), uint32_t(scratch.size()),
                       (choice & 2) != 0)) {
            for (uint32_t a = 0; a <= model.GetAnimationCount() && a < 64; ++a)
                for (uint32_t v = 0; v < 8; ++v)
                    model.GetVariant(a, v);
            for (uint32_t v = 0; v <= model.GetVariantCount() && v < 1000; ++v)
                model.GetVariantMesh(v);
            for (uint32_t e = 0; e <= model.GetEventCount() && e < 1000; ++e) {
                uint32_t payload = 0;
                model.GetEventPayload(e, &payload);
            }
            Q_BoneBox box;
            model.GetBoneBoxes().GetBox(0, 0, box);
        }
    }
    Q_ParticleSystem::UnloadAll();
    return 0;
}
