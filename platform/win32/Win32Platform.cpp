/*
 * Sends message boxes to a replaceable hook or to standard error, and asks the kernel whether a
 * tracer is attached. The hook is one atomic pointer, so it can be swapped while other threads
 * show boxes.
 */
#include "Win32Platform.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<Win32_MessageBoxHook> g_messageBoxHook{nullptr};

void WriteAll(int fd, const char* text, size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

int DefaultMessageBox(const char* text, const char* caption, uint32_t)
{
    WriteAll(STDERR_FILENO, caption, std::strlen(caption));
    WriteAll(STDERR_FILENO, ": ", 2);
    WriteAll(STDERR_FILENO, text, std::strlen(text));
    WriteAll(STDERR_FILENO, "\n", 1);
    return IDOK;
}

} // namespace

Win32_MessageBoxHook Win32_SetMessageBoxHook(Win32_MessageBoxHook hook)
{
    return g_messageBoxHook.exchange(hook);
}

int Win32_MessageBox(const char* text, const char* caption, uint32_t flags)
{
    // Loaded once, so the null test and the call see the same hook even if another thread swaps it
    // in between.
    Win32_MessageBoxHook hook = g_messageBoxHook.load();
    if (!text)
        text = "";
    if (!caption)
        caption = "";
    return hook ? hook(text, caption, flags) : DefaultMessageBox(text, caption, flags);
}

bool Win32_IsDebuggerPresent()
{
    // /proc/self/status carries "TracerPid:\t<pid>"; a non-zero pid is a debugger.
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    // One byte stays free for the terminator that strstr needs.
    ssize_t size = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    if (size <= 0)
        return false;
    buffer[size] = '\0';
    const char* field = std::strstr(buffer, "TracerPid:");
    if (!field)
        return false;
    field += 10;
    while (*field == ' ' || *field == '\t')
        ++field;
    // The pid is printed without leading zeros, so its first digit decides: "0" means no tracer,
    // "1234" means one.
    return *field != '\0' && *field != '0';
}

void Win32_DebugBreak()
{
    std::raise(SIGTRAP);
}
