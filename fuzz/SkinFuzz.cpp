// Q_Skin::Load, whole in memory and as a stream.
#include <vector>

#include "FuzzSupport.h"
#include "Q_Skin.h"

// Loads one file twice into the same skin, so the second load meets whatever the first left; the
// 16 spare bytes keep the buffer non-empty for empty input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    std::vector<uint8_t> whole(size + 16);
    std::vector<uint8_t> small(16);
    const FuzzAllocationLimit limit(16 * size + (1u << 16));
    Q_Skin skin;
    skin.Load(path, whole.data(), uint32_t(whole.size()));
    skin.Load(path, small.data(), uint32_t(small.size()));
    return 0;
}
