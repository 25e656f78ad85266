// What the benchmarks that run the real editor share: a private X server,
// programs started in a process group of their own, the buffer-swap stamps
// the preloaded swaptime library writes (bench/swaptime), the processor time
// of a process and the screen's pixels read back.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// CLOCK_MONOTONIC (the clock of the swap stamps), in nanoseconds.
uint64_t NowNs();
void Sleep(double seconds);

// Starts a program in a process group of its own, in `folder` when given,
// its output into `output` (or thrown away); extra environment entries are
// added to this program's; `keepFd` stays open in it.
pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                   const std::filesystem::path& folder = {}, int keepFd = -1,
                   const std::filesystem::path& output = {});
// A key or a chord ("ctrl+n") pressed and let go through xdotool, the
// modifiers held at the time let go first.
void PressKey(const std::string& key);
// With ZOLMARK_FRAMES_SHOTS=<folder>, the screen as the picture
// <folder>/<name>.png.
void ScreenShot(const std::string& name);
// Ends the program's process group (SIGTERM, then SIGKILL after 5 s).
void StopProgram(pid_t pid);

// Xvfb on a free display of 1280 x 1024 x 24, made this process's DISPLAY;
// 0 (with `why`) when it did not start.
pid_t StartServer(std::string& why);

// The process's user and system time, in seconds (all its threads).
double ProcessSeconds(pid_t pid);

// A swap's end and the frame's first clear before it (0 without one).
struct Swap {
    uint64_t frameBegin, swapEnd;
};

// The process's swaps among the library's "clear", "swap" and "load" lines.
std::vector<Swap> ReadSwaps(const std::filesystem::path& file, pid_t process);

// The middle value (the upper of the two middle ones), 0 for none.
double Median(std::vector<double> values);

// The screen's pixels in a square of 2 * half a side around a point, as
// 0xRRGGBB, row by row; empty when it could not be read.
std::vector<uint32_t> ReadSquare(Display* display, int x, int y, int half);
// The same for a rectangle.
std::vector<uint32_t> ReadRectangle(Display* display, int x, int y, int width, int height);
