#include "dsound/DSoundOutput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

void Silence(void*, int16_t* out, uint32_t frames)
{
    std::memset(out, 0, frames * 2 * sizeof(int16_t));
}

// The program decides what SIGINT and SIGTERM do: starting the sound output
// must not put the sound library's handlers in their place (they only post a
// quit event, and the program would no longer end on them).
TEST(DSoundOutput, StartingTheSoundLeavesTheSignalsToTheProgram)
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    DSoundOutput output;
    ASSERT_TRUE(output.Open(&Silence, nullptr));
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now = {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
    output.Close();
}

} // namespace
