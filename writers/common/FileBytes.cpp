/*
 * Replaces the file's contents in one write and closes it before testing the stream, so a failed
 * flush also returns false.
 */
#include "FileBytes.h"

#include <fstream>

namespace toolscommon {

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

} // namespace toolscommon
