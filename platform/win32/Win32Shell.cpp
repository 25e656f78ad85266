#include "Win32Shell.h"

#include "Win32File.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::mutex g_programMutex;
std::string g_program = "xdg-open";

bool IsOpenVerb(const char* operation)
{
    if (!operation)
        return true;
    const char* open = "open";
    for (; *operation && *open; ++operation, ++open) {
        char c = *operation;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != *open)
            return false;
    }
    return *operation == '\0' && *open == '\0';
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string folder;
    char buffer[4096];
    if (::getcwd(buffer, sizeof(buffer)))
        folder = buffer;
    else
        folder = "."; // still starts the argument with "./", never with "-"
    if (folder.back() != '/')
        folder += '/';
    return folder + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

std::string FolderOf(const std::string& absolutePath)
{
    size_t slash = absolutePath.find_last_of('/');
    return slash == 0 ? std::string("/") : absolutePath.substr(0, slash);
}

// Why the document cannot be opened, or 0 when it exists.
intptr_t CheckDocument(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return 0;
    if (errno == EACCES)
        return SHELL_ERR_ACCESSDENIED;
    if (errno == ENOENT) {
        struct stat folder;
        return ::stat(FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)
                   ? SHELL_ERROR_FILE_NOT_FOUND
                   : SHELL_ERROR_PATH_NOT_FOUND;
    }
    return SHELL_ERROR_PATH_NOT_FOUND;
}

// Collects the exit of the started program so it leaves no zombie, without
// making the caller wait for it, and tells `ended` how it ended.
void ReapLater(pid_t pid, Win32ShellOpenerEnded ended)
{
    try {
        std::thread([pid, ended = std::move(ended)] {
            int status = 0;
            pid_t done;
            while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (!ended)
                return;
            if (done != pid)
                ended(-1);
            else
                ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }).detach();
    } catch (...) {
        // No thread to spare: the child is collected when the editor ends.
    }
}

} // namespace

void Win32_SetShellOpenProgram(const char* program)
{
    std::lock_guard<std::mutex> lock(g_programMutex);
    g_program = program && *program ? program : "xdg-open";
}

intptr_t Win32_ShellExecute(const char* operation, const char* file, int showCommand)
{
    return Win32_ShellExecuteWatched(operation, file, showCommand, nullptr);
}

intptr_t Win32_ShellExecuteWatched(const char* operation, const char* file, int showCommand,
                                   Win32ShellOpenerEnded ended)
{
    (void)showCommand;
    if (!IsOpenVerb(operation))
        return SHELL_ERR_NOASSOC;
    std::string resolved;
    if (!file || !Win32_ResolvePath(file, resolved))
        return SHELL_ERROR_FILE_NOT_FOUND;
    std::string document = AbsolutePath(resolved);
    if (intptr_t problem = CheckDocument(document))
        return problem;

    std::string program;
    {
        std::lock_guard<std::mutex> lock(g_programMutex);
        program = g_program;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return SHELL_ERR_OOM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return SHELL_ERR_OOM;
    }
    // The opener reads nothing from the editor's input and inherits none of its
    // other files.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // It starts with no signal blocked or ignored, in a session of its own, so
    // an interrupt sent to the editor's terminal does not close the document.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    char* argv[] = {program.data(), document.data(), nullptr};
    pid_t pid = -1;
    int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return (error == ENOMEM || error == EAGAIN) ? SHELL_ERR_OOM : SHELL_ERR_NOASSOC;
    ReapLater(pid, std::move(ended));
    return SHELL_STARTED;
}
