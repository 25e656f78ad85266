/* Buffer-swap timestamps of any GL program, loaded into it with LD_PRELOAD.
 *
 *   LD_PRELOAD=libswaptime.so SWAPTIME_FILE=/tmp/swaps SWAPTIME_EXIT_AFTER=1 program
 *
 * Every glXSwapBuffers and eglSwapBuffers of the program is passed on to the
 * GL library and then appends one line to the file SWAPTIME_FILE:
 *
 *   swap <process id> <nanoseconds of CLOCK_MONOTONIC>
 *
 * and, once when the library is loaded (after the dynamic linker has loaded
 * and relocated every library the program links, before their constructors
 * and the program's own start):
 *
 *   load <process id> <nanoseconds of CLOCK_MONOTONIC>
 *
 * and, at the first glClear after the last swap (a frame's drawing begins by
 * clearing its target; in the editor the work before it is a fraction of a
 * millisecond), so that "swap - clear" is the frame's drawing time:
 *
 *   clear <process id> <nanoseconds of CLOCK_MONOTONIC>
 *
 * The variables pass to the program's children, which write lines of their
 * own (a shell that execs the program writes a second "load" line under the
 * same process id: the last one before a swap is the program's).
 * CLOCK_MONOTONIC is the clock a launcher reads before it starts the program,
 * so "swap - start" is the time from start to that swap.  With
 * SWAPTIME_EXIT_AFTER=N the process ends with status 0 right after its Nth
 * swap is written (no exit handlers run: nothing of the program's shutdown is
 * timed).  Without SWAPTIME_FILE nothing is written.  Only this library reads
 * these variables.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define SWAPTIME_EXPORT __attribute__((visibility("default")))

static int g_file = -1;
static long g_exitAfter = 0;
static long g_swaps = 0;
static int g_cleared = 0;

static void WriteStamp(const char* kind)
{
    if (g_file < 0)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %ld %lld\n", kind, (long)getpid(),
                                (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (length <= 0 || (size_t)length >= sizeof line)
        return;
    /* One write per line on an O_APPEND file: lines of several processes
     * (a program and the children it starts) never mix. */
    ssize_t written;
    do
        written = write(g_file, line, (size_t)length);
    while (written < 0 && errno == EINTR);
}

__attribute__((constructor)) static void SwapTimeStart(void)
{
    const char* path = getenv("SWAPTIME_FILE");
    if (path && *path)
        g_file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char* exitAfter = getenv("SWAPTIME_EXIT_AFTER");
    if (exitAfter && *exitAfter) {
        char* end = NULL;
        const long n = strtol(exitAfter, &end, 10);
        if (end && *end == '\0' && n > 0)
            g_exitAfter = n;
    }
    WriteStamp("load");
}

static void Swapped(void)
{
    WriteStamp("swap");
    g_cleared = 0;
    ++g_swaps;
    if (g_exitAfter > 0 && g_swaps >= g_exitAfter)
        _exit(0);
}

static void* Next(const char* name)
{
    void* next = dlsym(RTLD_NEXT, name);
    if (!next) {
        static const char message[] = "swaptime: no next definition of a GL function\n";
        ssize_t ignored = write(2, message, sizeof message - 1);
        (void)ignored;
        _exit(127);
    }
    return next;
}

/* The real functions' own signatures, without their headers' types. */
typedef void (*GlxSwap)(void* display, unsigned long drawable);
typedef unsigned int (*EglSwap)(void* display, void* surface);
typedef void (*GlClear)(unsigned int mask);

SWAPTIME_EXPORT void glXSwapBuffers(void* display, unsigned long drawable)
{
    static GlxSwap next = NULL;
    if (!next)
        next = (GlxSwap)Next("glXSwapBuffers");
    next(display, drawable);
    Swapped();
}

SWAPTIME_EXPORT unsigned int eglSwapBuffers(void* display, void* surface)
{
    static EglSwap next = NULL;
    if (!next)
        next = (EglSwap)Next("eglSwapBuffers");
    const unsigned int result = next(display, surface);
    Swapped();
    return result;
}

SWAPTIME_EXPORT void glClear(unsigned int mask)
{
    static GlClear next = NULL;
    if (!next)
        next = (GlClear)Next("glClear");
    if (!g_cleared) {
        g_cleared = 1;
        WriteStamp("clear");
    }
    next(mask);
}
