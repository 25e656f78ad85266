/*
 * Forks a child whose standard output feeds a pipe, drains that pipe in the parent until it
 * closes, then reaps the child.
 */
#include "CommandOutput.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::string CommandOutput(const std::vector<std::string>& args, bool quietErrors)
{
    int out[2];
    if (args.empty() || pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (quietErrors) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    // While the parent holds this write end, the read loop would never see end of file.
    close(out[1]);
    std::string text;
    if (child < 0) {
        close(out[0]);
        return text;
    }
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}
