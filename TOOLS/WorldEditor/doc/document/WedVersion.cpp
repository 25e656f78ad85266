/*
 * Cuts the build part out of a product version: "1, 0, 0, 12" gives "12"; a trailing comma gives
 * an empty string.
 */
#include "WedVersion.h"

std::string Wed_BuildTextOf(const std::string& productVersion)
{
    const size_t comma = productVersion.rfind(',');
    if (comma == std::string::npos)
        return productVersion;
    size_t start = comma + 1;
    if (start < productVersion.size() && productVersion[start] == ' ')
        ++start;
    return productVersion.substr(start);
}
