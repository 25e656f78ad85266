/*
 * Describes the graphics hardware from two separate sources. GetGLInfo fills one process-wide
 * record on its first call, from the context current on the calling thread or, failing that, from
 * a short-lived EGL context that Probe makes on a helper thread; both routes end in
 * ReadCurrentContext. GetCardIds caches nothing and reads the card folder anew at each call, so a
 * folder given to SetDrmFolder counts from the next lookup.
 */
#include "D3DSystemInfo.h"

#include "D3DEgl.h"

#include <EGL/egl.h>
#include "D3DGL.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::string g_drmFolder = "/sys/class/drm";

// glGetString gives null when it cannot answer; that becomes an empty string, which
// ReadCurrentContext takes as "no context".
std::string GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The names and limits of the GL context current on this thread; false
// without one (GL then answers nothing).
bool ReadCurrentContext(D3DGLInfo& info)
{
    std::string renderer = GLText(GL_RENDERER);
    if (renderer.empty())
        return false;
    info.probed = true;
    info.renderer = renderer;
    info.vendor = GLText(GL_VENDOR);
    info.version = GLText(GL_VERSION);
    // Zeroed before each query because glGetIntegerv leaves it alone on an error; a limit that GL
    // does not report then keeps the default from D3DGLInfo.
    GLint value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    if (value > 0)
        info.maxLights = value;
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    if (value > 0)
        info.maxTextureSize = value;
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    if (value > 0)
        info.maxTextureUnits = value;
    return true;
}

// A context of its own on the headless display, asked and given up.
void Probe(D3DGLInfo& info)
{
    EGLDisplay display = D3DEgl::GetDisplay();
    // The bound API is per-thread state and decides what kind of context eglCreateContext makes,
    // so it must be set first.
    if (!display || !eglBindAPI(EGL_OPENGL_API))
        return;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is still a success for eglChooseConfig, with a count of 0, so both are
    // tested.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return;
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface != EGL_NO_SURFACE && D3DEgl::MakeCurrent(surface, context)) {
        ReadCurrentContext(info);
        // Let go of the context first: EGL puts off destroying a context or surface that is still
        // current.
        D3DEgl::MakeCurrent(nullptr, nullptr);
    }
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    eglReleaseThread();
}

// Reads one word such as "0x1234" (4660); base 16 accepts the prefix. `value` is written only on
// success.
bool ReadHex(const std::filesystem::path& file, uint32_t& value)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return false;
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || *end != '\0' || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

} // namespace

const D3DGLInfo& D3DSystemInfo::GetGLInfo()
{
    static std::once_flag once;
    static D3DGLInfo info;
    std::call_once(once, [] {
        // The context the caller draws with answers for the GL it draws
        // with; only without one is a headless context made (which loads
        // and starts a driver of its own).
        if (ReadCurrentContext(info))
            return;
        std::thread probe([] { Probe(info); });
        // Waiting here keeps call_once from finishing, and other callers from reading `info`,
        // before the probe has filled it.
        probe.join();
    });
    return info;
}

D3DCardIds D3DSystemInfo::GetCardIds()
{
    D3DCardIds ids;
    std::error_code error;
    std::vector<std::filesystem::path> cards;
    // With the error code, a folder that cannot be opened yields an empty walk and so the "not
    // found" result.
    for (const auto& entry : std::filesystem::directory_iterator(g_drmFolder, error)) {
        std::string name = entry.path().filename().string();
        // "card0", "card1": the cards themselves, not their connectors ("card0-HDMI-A-1").
        if (name.rfind("card", 0) == 0 && name.size() > 4 &&
            std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            cards.push_back(entry.path());
    }
    // Directory order is unspecified, and as text "card10" would sort before "card2"; the filter
    // above guarantees digits after the four letters skipped here.
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        return std::atoi(a.filename().string().c_str() + 4) < std::atoi(b.filename().string().c_str() + 4);
    });
    // The lowest-numbered card with both ids readable wins; others are passed over.
    for (const auto& card : cards) {
        uint32_t vendor = 0, device = 0;
        if (ReadHex(card / "device" / "vendor", vendor) && ReadHex(card / "device" / "device", device)) {
            ids.found = true;
            ids.vendorId = vendor;
            ids.deviceId = device;
            break;
        }
    }
    return ids;
}

void D3DSystemInfo::SetDrmFolder(const std::string& folder)
{
    g_drmFolder = folder.empty() ? "/sys/class/drm" : folder;
}
