// The settings file (Win32Profile): values read from a damaged file, then a
// write beside them, after which every value read before reads the same.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "win32/Win32Profile.h"

namespace {

const char* const kSections[] = {"Settings", "BrushFiles", "Paths", "Recent File List", "settings", ""};
const char* const kKeys[] = {"Back Clip Plane", "ViewOptions", "Data", "File1", "key", "", "a"};

std::vector<std::string> ReadAll(Win32Profile& profile)
{
    std::vector<std::string> values;
    for (const char* section : kSections)
        for (const char* key : kKeys) {
            values.push_back(profile.GetString(section, key, "<none>"));
            values.push_back(std::to_string(profile.GetInt(section, key, -12345)));
        }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzScratchFile("Zolmark.ini", data, size);
    const std::string path = FuzzScratchFolder() + "/Zolmark.ini";
    const FuzzAllocationLimit limit(64 * size + (1u << 16));
    Win32Profile profile(path);
    const std::vector<std::string> before = ReadAll(profile);
    if (profile.WriteString("Fuzz Harness", "Written", "a value") &&
        profile.WriteInt("Fuzz Harness", "Number", -7)) {
        Win32Profile again(path);
        if (ReadAll(again) != before)
            __builtin_trap(); // a write changed what other keys read
        if (again.GetInt("Fuzz Harness", "Number", 0) != -7)
            __builtin_trap();
    }
    return 0;
}
