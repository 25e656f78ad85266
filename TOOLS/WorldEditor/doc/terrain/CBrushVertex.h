// One entry of the brush footprint: a terrain vertex under the brush and the
// brush's weight there.
#pragma once

#include <cstdint>

struct CBrushVertex {
    float weight = 0.0f;
    int32_t index = 0;  // x + y * vertices per row
    int32_t x = 0;
    int32_t y = 0;
    int32_t border = 0; // non-zero on the footprint's rim
};
