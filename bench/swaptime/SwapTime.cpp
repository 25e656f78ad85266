// Preloaded into a program (LD_PRELOAD), this library timestamps every buffer
// swap, EGL's and GLX's, without code in the program: each swap appends one
// line to the file named by SWAPTIME_FILE (read only here, never by the
// program),
//
//     <frame begin> <swap begin> <swap end>
//
// in nanoseconds of CLOCK_MONOTONIC (std::chrono::steady_clock).  "Frame
// begin" is the first glClear since the last swap ended (a frame's drawing
// begins by clearing its target), 0 when the swap came without one; so
// "swap end - frame begin" is the frame's drawing time (in the editor the
// work before its first clear is a fraction of a millisecond), and the swap
// ends give the frame rate.  Each line is written as its swap returns, so a
// program that is killed leaves every swap it made.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using EglSwap = unsigned (*)(void*, void*);
using GlxSwap = void (*)(void*, unsigned long);
using GlClear = void (*)(unsigned);

std::mutex g_lock;
int g_file = -2; // -2: not opened yet, -1: no file named
uint64_t g_frameBegin = 0;

uint64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void NoteDrawing()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_frameBegin)
        g_frameBegin = Now();
}

void Write(uint64_t swapBegin, uint64_t swapEnd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_file == -2) {
        const char* name = std::getenv("SWAPTIME_FILE");
        g_file = name && *name ? open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (g_file >= 0) {
        char line[80];
        const int length = std::snprintf(
            line, sizeof line, "%llu %llu %llu\n", static_cast<unsigned long long>(g_frameBegin),
            static_cast<unsigned long long>(swapBegin), static_cast<unsigned long long>(swapEnd));
        if (length > 0 && write(g_file, line, size_t(length)) < 0) {
            close(g_file);
            g_file = -1;
        }
    }
    g_frameBegin = 0;
}

} // namespace

extern "C" {

unsigned eglSwapBuffers(void* display, void* surface)
{
    static const EglSwap next = Next<EglSwap>("eglSwapBuffers");
    const uint64_t begin = Now();
    const unsigned result = next ? next(display, surface) : 0;
    Write(begin, Now());
    return result;
}

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static const GlxSwap next = Next<GlxSwap>("glXSwapBuffers");
    const uint64_t begin = Now();
    if (next)
        next(display, drawable);
    Write(begin, Now());
}

void glClear(unsigned mask)
{
    static const GlClear next = Next<GlClear>("glClear");
    NoteDrawing();
    if (next)
        next(mask);
}

} // extern "C"
