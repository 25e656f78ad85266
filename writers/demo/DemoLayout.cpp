/*
 * Runs the part writers one after another on one root and folds their results into a single flag.
 */
#include "DemoLayout.h"

#include "DemoArchives.h"
#include "DemoDatabase.h"
#include "DemoTerrain.h"

#include <system_error>

namespace demo {

bool WriteDemoFolder(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::create_directories(root / "Levels", error);
    bool ok = !error;
    // The call stands before && so it still runs once ok is false.
    ok = WriteDemoDatabase(root) && ok;
    ok = WriteTextureArchive(root) && ok;
    ok = WriteModelArchive(root) && ok;
    ok = WriteEffectArchive(root) && ok;
    ok = WriteSoundArchive(root) && ok;
    ok = WriteDemoTileSet(root) && ok;
    ok = WriteDemoBrushes(root) && ok;
    return ok;
}

} // namespace demo
