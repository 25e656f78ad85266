// Mounting a ZPK archive and opening, reading and seeking every entry.  The
// last byte chooses flat names and the table set.
#include <vector>

#include "FuzzSupport.h"
#include "Q_Archive.h"
#include "Q_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[size - 1];
    const Q_String path = FuzzInputFile(data, size - 1);
    const FuzzAllocationLimit limit(380 * size + (1u << 20));
    Q_MountHandle mount = Q_File::MountArchive(path, choice & 1, (choice >> 1) & 1);
    if (!mount)
        return 0;
    std::vector<Q_String> names;
    Q_File::GetMountedArchive(mount)->EnumerateFiles(
        Q_String("*"),
        [](const Q_String& name, void* user) { static_cast<std::vector<Q_String>*>(user)->push_back(name); },
        &names);
    std::vector<uint8_t> buffer;
    for (const Q_String& name : names) {
        Q_File file;
        if (!file.OpenReadIn(name, mount))
            continue;
        const uint64_t remaining = file.GetRemaining();
        if (remaining > 380 * size + (1u << 20))
            __builtin_trap(); // an entry larger than the archive could hold
        buffer.resize(std::size_t(remaining));
        if (!buffer.empty()) {
            file.Read(buffer.data(), 1, uint32_t(buffer.size()));
            file.ReadAt(buffer.size() / 2, buffer.data(), 1, uint32_t(buffer.size() - buffer.size() / 2));
        }
        file.Seek(0);
        uint8_t byte;
        file.ReadAt(remaining, &byte, 1, 1);
    }
    Q_File::UnmountArchive(mount);
    return 0;
}
