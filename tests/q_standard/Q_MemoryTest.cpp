/*
 * Checks the global allocation operators in their plain, array, aligned and non-throwing forms,
 * for success and for failure. A failed request gives null in the non-throwing form and otherwise
 * ends the process with a fatal error. A callback set with Q_SetAllocationWatch records request
 * sizes in globals, which the test resets before it switches the callback on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Q_Fatal.h"
#include "Q_Memory.h"

namespace {

// An alignment of 64 is above the usual default of operator new, so an array of these goes through
// the aligned overloads.
struct alignas(64) CacheLine {
    uint8_t bytes[64];
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif

} // namespace

TEST(Q_Memory, AllocatesAndReleasesEveryForm)
{
    int* value = new int(7);
    EXPECT_EQ(7, *value);
    delete value;
    char* bytes = new char[100];
    std::memset(bytes, 0xAB, 100);
    delete[] bytes;
    // The language demands a non-null pointer even for zero bytes.
    void* empty = ::operator new(0);
    EXPECT_NE(nullptr, empty);
    ::operator delete(empty);
    auto* line = new CacheLine[3];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(line) % 64);
    delete[] line;
    void* quiet = ::operator new(16, std::nothrow);
    EXPECT_NE(nullptr, quiet);
    ::operator delete(quiet, std::nothrow);
    // The run-time library allocates through the same operators.
    std::string text(1000, 'x');
    EXPECT_EQ(1000u, text.size());
}

TEST(Q_Memory, NonThrowingFormsReportFailureAsNull)
{
    if (kSanitizedHeap)
        GTEST_SKIP() << "the sanitizer's heap reports huge requests itself";
    // volatile hides the constant from the compiler, which could otherwise warn about the size or
    // drop the call.
    volatile std::size_t huge = SIZE_MAX / 2;
    void* block = ::operator new(huge, std::nothrow);
    EXPECT_EQ(nullptr, block);
}

TEST(Q_MemoryDeathTest, FailedAllocationIsTheFatalErrorOutOfMemory)
{
    if (kSanitizedHeap)
        GTEST_SKIP() << "the sanitizer's heap reports huge requests itself";
    if (Q_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    // The block runs in a child process, whose exit code and error output are then matched.
    EXPECT_EXIT(
        {
            volatile std::size_t huge = SIZE_MAX / 2;
            void* volatile block = Q_Allocate(huge);
            (void)block;
        },
        testing::ExitedWithCode(1), "^Orvane Fatal: Out of memory\\.\n$");
    EXPECT_EXIT(
        {
            volatile std::size_t huge = SIZE_MAX / 2;
            char* volatile block = new char[huge];
            (void)block;
        },
        testing::ExitedWithCode(1), "Orvane Fatal: Out of memory\\.");
}

namespace {

std::size_t g_watched[8];
std::size_t g_watchedCount = 0;

// Counts each call but stores just the first eight sizes, so further calls show in the count
// without writing past the array. It allocates nothing itself, which would call it again.
void WatchSize(std::size_t size)
{
    if (g_watchedCount < std::size(g_watched))
        g_watched[g_watchedCount] = size;
    ++g_watchedCount;
}

} // namespace

TEST(Q_Memory, TheAllocationWatchSeesTheSizeOfEveryFormOfRequest)
{
    g_watchedCount = 0;
    // Setting a watch returns the one before it: null here, and WatchSize when it is taken off
    // below.
    EXPECT_EQ(nullptr, Q_SetAllocationWatch(WatchSize));
    // Called directly: new-expressions whose blocks go unused may be elided.
    void* bytes = ::operator new[](100);
    void* line = ::operator new(64, std::align_val_t(64));
    void* quiet = ::operator new(24, std::nothrow);
    EXPECT_EQ(WatchSize, Q_SetAllocationWatch(nullptr));
    ::operator delete[](bytes);
    ::operator delete(line, std::align_val_t(64));
    ::operator delete(quiet, std::nothrow);
    ASSERT_EQ(3u, g_watchedCount);
    EXPECT_EQ(100u, g_watched[0]);
    EXPECT_EQ(64u, g_watched[1]);
    EXPECT_EQ(24u, g_watched[2]);
    // Off again: nothing more is seen.
    ::operator delete(::operator new(10));
    EXPECT_EQ(3u, g_watchedCount);
}
