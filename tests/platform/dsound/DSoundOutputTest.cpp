#include "dsound/DSoundOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace {

void Silence(void*, int16_t* out, uint32_t frames)
{
    std::memset(out, 0, frames * 2 * sizeof(int16_t));
}

// The program decides what SIGINT and SIGTERM do: starting the sound output
// must not put the sound library's handlers in their place (they only post a
// quit event, and the program would no longer end on them).  The device
// starts on a thread of its own: the signals are looked at once it plays.
TEST(DSoundOutput, StartingTheSoundLeavesTheSignalsToTheProgram)
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    DSoundOutput output;
    ASSERT_TRUE(output.Open(&Silence, nullptr));
    EXPECT_TRUE(output.WaitUntilPlaying());
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
    output.Close();
}

// Without the sound library (not installed) nothing is heard, but the mix is
// still taken in real time, as by the library's dummy driver: playing buffers
// move on and end.
TEST(DSoundOutput, WithoutTheSoundLibraryTheMixIsStillTakenAsItWouldBePlayed)
{
    DSoundOutput::SetLibraryName("libzolmark-no-such-sound-library.so.0");
    static std::atomic<uint32_t> mixed{0};
    mixed = 0;
    DSoundOutput output;
    ASSERT_TRUE(output.Open(
        [](void*, int16_t* out, uint32_t frames) {
            std::memset(out, 0, frames * 2 * sizeof(int16_t));
            mixed += frames;
        },
        nullptr));
    EXPECT_TRUE(output.IsOpen());
    EXPECT_FALSE(output.WaitUntilPlaying());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mixed.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(mixed.load(), 0u);
    output.Close();
    EXPECT_FALSE(output.IsOpen());
    DSoundOutput::SetLibraryName(nullptr);
}

} // namespace
