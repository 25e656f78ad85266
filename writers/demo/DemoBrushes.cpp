// The demo brush set: eight round brushes from 2 x 2 to 30 x 30 cells, as the
// default set "Levels\defBrush.wbr" and as the brushes a first run starts with,
// "Levels\TempBrushes.wbr".
#include "DemoLayout.h"

#include "ByteWriter.h"
#include "FileBytes.h"

#include <string>

namespace demo {

std::vector<uint8_t> DemoBrushFile()
{
    constexpr uint32_t kSizes[8] = {2, 4, 6, 8, 12, 16, 22, 30};
    toolscommon::ByteWriter out;
    out.U32(8);
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t size = kSizes[k];
        out.U32(k + 1);       // id
        out.U32(size);        // width
        out.U32(size);        // height
        out.F32(0.5f);        // strength
        out.U32(1);           // constrain proportions
        out.F32(1.0f);        // softness
        out.F32(0.5f);        // falloff
        out.U32(50);          // smoothing rate
        const std::string name = "Size " + std::to_string(size) + "x" + std::to_string(size);
        out.String(std::u16string(name.begin(), name.end()), false);
    }
    return out.bytes;
}

bool WriteDemoBrushes(const std::filesystem::path& root)
{
    const std::vector<uint8_t> bytes = DemoBrushFile();
    const bool ok = toolscommon::WriteFileBytes(root / "Levels" / "defBrush.wbr", bytes);
    return toolscommon::WriteFileBytes(root / "Levels" / "TempBrushes.wbr", bytes) && ok;
}

} // namespace demo
