// The damaged-copies sweep shared by the tests of the model-data loaders whose
// Load(path, scratch, capacity) reads a whole file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AllocationWatch.h"
#include "ModelTestSupport.h"
#include "Mutations.h"

struct MutantLoads {
    int loaded = 0;
    int refused = 0;
};

// Loads every damaged copy of `good` the plan makes, as the file `fileName` of
// a temporary folder, into a new T.  Loading a copy may allocate at most
// bytesPerFileByte for each byte of it and 4096 more; every seventh copy must
// give the same result again read as a stream through a scratch buffer too
// small for it.  `check(data, what)` looks at each one that loaded.  Stops at
// the first fatal failure (run it under ASSERT_NO_FATAL_FAILURE).
template <typename T, typename Check>
MutantLoads LoadMutants(const models::Bytes& good, const mutation::MutationPlan& plan, const char* fileName,
                        std::size_t bytesPerFileByte, Check check)
{
    TempDir dir;
    MutantLoads counts;
    int index = 0;
    for (const mutation::Mutant& mutant : mutation::Mutants(good, plan)) {
        const Q_String path = WriteFixture(dir, fileName, mutant.bytes);
        T data;
        bool result = false;
        AllocationStats stats = Measure([&] { result = data.Load(path, nullptr, 0); });
        EXPECT_LE(stats.total, bytesPerFileByte * mutant.bytes.size() + 4096) << mutant.what;
        if (++index % 7 == 0) {
            T streamed;
            uint8_t small[8];
            EXPECT_EQ(streamed.Load(path, small, sizeof(small)), result) << mutant.what;
        }
        if (!result) {
            ++counts.refused;
            continue;
        }
        ++counts.loaded;
        check(data, mutant.what);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return counts;
}
