#include "WedStartLoads.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The library the GL dispatch library loads for Mesa's GLX, by the name it
// loads it by (its vendor name "mesa"), and the software rasterizer's driver
// file: Mesa installs all its drivers as links of one file, so that loading
// it loads the driver any of its names stands for.
constexpr const char* kVendorLibrary = "libGLX_mesa.so.0";
constexpr const char* kDriverFileName = "swrast_dri.so";

// The load's thread; a start that ends before any canvas (a fatal message)
// waits for it on the way out.
struct CLoad {
    std::mutex lock;
    std::thread thread;
    bool bStarted = false;
    ~CLoad()
    {
        if (thread.joinable())
            thread.join();
    }
};

CLoad g_Load;

// The driver file for the vendor library found at `vendorLibrary` (a path),
// with LIBGL_DRIVERS_PATH's value (or null): in the first folder that
// variable names, else in the "dri" folder beside the vendor library, as
// Mesa's loader looks for it.
std::string GLDriverFile(const std::string& vendorLibrary, const char* driversPath)
{
    std::string folder;
    if (driversPath && *driversPath) {
        const std::string folders = driversPath;
        folder = folders.substr(0, folders.find(':'));
    } else {
        const size_t slash = vendorLibrary.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        folder = vendorLibrary.substr(0, slash) + "/dri";
    }
    if (folder.empty())
        return std::string();
    return folder + "/" + kDriverFileName;
}

// Opened with the flags their own loaders use (the dispatch library lazily,
// Mesa's loader its driver at once and global), never closed: the later
// opens by the canvas find them loaded (a file is known by its device and
// inode, whichever of its names opens it).  Where the X server asks for
// another vendor's GL they stay loaded and unused.
void LoadGLDriver()
{
    void* vendor = dlopen(kVendorLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!vendor)
        return;
    link_map* map = nullptr;
    if (dlinfo(vendor, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return;
    const std::string driver = GLDriverFile(map->l_name, std::getenv("LIBGL_DRIVERS_PATH"));
    if (!driver.empty())
        dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

} // namespace

void Zolmark_StartGLDriverLoad()
{
    const std::lock_guard<std::mutex> lock(g_Load.lock);
    if (g_Load.bStarted)
        return;
    g_Load.bStarted = true;
    g_Load.thread = std::thread(LoadGLDriver);
}

void Zolmark_WaitForGLDriverLoad()
{
    const std::lock_guard<std::mutex> lock(g_Load.lock);
    if (g_Load.thread.joinable())
        g_Load.thread.join();
}

void Zolmark_StartFontSetUp()
{
    // The toolkit's own default font map, looked up as the toolkit's
    // libraries are loaded (no link of its own).
    using FontMapFunction = void* (*)();
    static const auto fontMap =
        reinterpret_cast<FontMapFunction>(dlsym(RTLD_DEFAULT, "pango_cairo_font_map_get_default"));
    if (fontMap)
        fontMap();
}
