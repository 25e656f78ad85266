// Writes a picture as a PNG file for a person to look at (what a test or a
// benchmark drew), in uncompressed deflate blocks: no compression library is
// needed.  Pixels are 0xAARRGGBB, top row first, as the offscreen window
// reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
