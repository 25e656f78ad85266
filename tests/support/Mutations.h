// Damaged copies of a good file for tests of its reader: every truncation,
// 32-bit fields set to the values a damaged count most often has, and seeded
// random bytes, bit flips and field values, always in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mutation {

struct Mutant {
    std::string what;
    std::vector<uint8_t> bytes;
};

// Little-endian access that ignores the bytes past the end.
void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, std::size_t at);

struct MutationPlan {
    uint32_t seed = 1;
    std::size_t cutStep = 1;         // every cut up to the whole size, this far apart
    bool everyOffset = true;         // 0xFFFFFFFF and 0x7FFFFFFF at every byte offset
    int randomCases = 300;           // random bytes, bit flips and field values
    std::vector<std::size_t> fields; // offsets of counts and sizes worth every value
};

// The damaged copies of `good` the plan asks for, in a fixed order.
std::vector<Mutant> Mutants(const std::vector<uint8_t>& good, const MutationPlan& plan);

} // namespace mutation
