/*
 * Runs programs under an X server of their own and measures them from outside: processor time from
 * /proc, clear and swap times from a text log, pixels from the root window. StartServer comes
 * first, since it sets DISPLAY in this process and programs started later inherit it. What
 * StartProgram returns goes to StopProgram, which ends the whole process group and reaps its
 * leader.
 */
#include "EditorRun.h"

#include "CommandOutput.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

uint64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000ull + uint64_t(now.tv_nsec);
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Returns the child's pid, or -1 if fork fails. A failed chdir or exec shows only later, as exit
// status 127.
pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const fs::path& folder, int keepFd, const fs::path& output)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        env.emplace_back(*entry);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A group of its own lets StopProgram signal the program and its children through -pid without
    // hitting this process.
    setpgid(0, 0);
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        _exit(127);
    const int quiet = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
    }
    // Inherited descriptors would keep pipes and files of the parent open in the child; keepFd is
    // spared for a program that must write to it, as Xvfb does with its display number.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

void StopProgram(pid_t pid)
{
    // Zero would make kill(-pid) signal the caller's own group, and -1 is a failed fork.
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    // Waits up to 50 x 0.1 = 5 seconds for the leader to exit.
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        Sleep(0.1);
    // Ends group members that outlived SIGTERM. If the loop has already reaped the leader, the
    // waitpid below returns at once with an error.
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

pid_t StartServer(std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return 0;
    }
    const pid_t server = StartProgram(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        {}, {}, fds[1]);
    // With the parent's write end closed, read sees end of file if the server dies before writing
    // its number; otherwise the loop would block forever.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        why = "Xvfb did not start";
        StopProgram(server);
        return 0;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return server;
}

double ProcessSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name in parentheses may itself hold spaces or parentheses, so fields are counted
    // from the last one: in "12 (a b) S 1" reading starts at S, the 3rd field.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the 3rd on: utime is the 14th, stime the 15th.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    // Clock ticks to seconds: 250 ticks at 100 a second give 2.5.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Pairs each swap with the latest clear since the previous swap, or 0 if there was none: clear
// 100, clear 120, swap 150, swap 170 give {120, 150} and {0, 170}. Reading ends at the first line
// that does not parse.
std::vector<Swap> ReadSwaps(const fs::path& file, pid_t process)
{
    std::vector<Swap> swaps;
    std::ifstream in(file);
    std::string kind;
    long pid = 0;
    uint64_t ns = 0, clear = 0;
    while (in >> kind >> pid >> ns) {
        if (pid != long(process))
            continue;
        if (kind == "clear") {
            clear = ns;
        } else if (kind == "swap") {
            swaps.push_back({clear, ns});
            clear = 0;
        }
    }
    return swaps;
}

// For an even count this is the upper of the middle two: 1, 2, 3, 4 give 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pixels come row by row, (column, row) at row * width + column, with the top byte cleared; empty
// if the image could not be read.
std::vector<uint32_t> ReadRectangle(Display* display, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(size_t(width) * size_t(height));
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        // The server's own layout, read as it stands (XGetPixel a pixel at a
        // time takes milliseconds over a large rectangle).
        for (int row = 0; row < height; ++row) {
            // Rows may be padded, so each starts at a multiple of bytes_per_line, not of width.
            const auto* line =
                reinterpret_cast<const uint32_t*>(image->data + size_t(row) * size_t(image->bytes_per_line));
            for (int column = 0; column < width; ++column)
                pixels.push_back(line[column] & 0xFFFFFFu);
        }
    } else {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back(uint32_t(XGetPixel(image, column, row)) & 0xFFFFFFu);
    }
    XDestroyImage(image);
    return pixels;
}

// The centre lies right of and below the middle: x = 10 with half = 2 covers columns 8 to 11.
std::vector<uint32_t> ReadSquare(Display* display, int x, int y, int half)
{
    return ReadRectangle(display, x - half, y - half, 2 * half, 2 * half);
}

void PressKey(const std::string& key)
{
    CommandOutput({"xdotool", "key", "--clearmodifiers", key});
}

// Does nothing unless ZOLMARK_FRAMES_SHOTS names a folder.
void ScreenShot(const std::string& name)
{
    if (const char* folder = std::getenv("ZOLMARK_FRAMES_SHOTS"))
        CommandOutput({"import", "-window", "root", (fs::path(folder) / (name + ".png")).string()});
}
