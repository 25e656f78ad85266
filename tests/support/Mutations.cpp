/*
 * Makes damaged copies of a byte vector in three stages: cuts, then chosen 32-bit values at
 * offsets, then random damage. Each copy starts from the undamaged bytes and carries a text of
 * what was done to it, so a failing test can name it. The same input and plan give the same list,
 * because the only randomness is the generator seeded from the plan.
 */
#include "Mutations.h"

#include <iterator>
#include <random>

namespace mutation {

void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    // Writes the lowest byte first and drops what lies past the end: at offset size - 1 only that
    // lowest byte is stored.
    for (std::size_t b = 0; b < 4 && at + b < bytes.size(); ++b)
        bytes[at + b] = uint8_t(value >> (8 * b));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, std::size_t at)
{
    // Bytes past the end count as zero.
    uint32_t value = 0;
    for (std::size_t b = 0; b < 4 && at + b < bytes.size(); ++b)
        value |= uint32_t(bytes[at + b]) << (8 * b);
    return value;
}

std::vector<Mutant> Mutants(const std::vector<uint8_t>& good, const MutationPlan& plan)
{
    std::vector<Mutant> out;
    const std::size_t size = good.size();
    // The first cut is the empty file and the full length is never reached; cutStep must not be 0,
    // or the loop would not advance.
    for (std::size_t cut = 0; cut < size; cut += plan.cutStep)
        out.push_back({"cut to " + std::to_string(cut), {good.begin(), good.begin() + cut}});

    const uint32_t special[] = {
        0,          1,          2,          0x7FFFFFFF,     0x80000000,        0xFFFFFFFF,
        0xFFFFFFFE, 0x3FFFFFFF, 0x00010000, uint32_t(size), uint32_t(size + 1)};
    auto field = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        PutU32(b, at, value);
        out.push_back({"u32 " + std::to_string(value) + " at " + std::to_string(at), std::move(b)});
    };
    if (plan.everyOffset) {
        for (std::size_t at = 0; at < size; ++at) {
            field(at, 0xFFFFFFFF);
            field(at, 0x7FFFFFFF);
        }
    }
    for (std::size_t at : plan.fields)
        for (uint32_t value : special)
            field(at, value);

    std::mt19937 rng(plan.seed);
    // An empty input gets no random cases, since the offsets below are taken modulo size.
    for (int i = 0; i < plan.randomCases && size; ++i) {
        std::vector<uint8_t> b = good;
        std::string what;
        switch (rng() % 4) {
        case 0: { // a few random bytes
            const int n = 1 + int(rng() % 3);
            for (int k = 0; k < n; ++k)
                b[rng() % size] = uint8_t(rng());
            what = "random bytes";
            break;
        }
        case 1: { // a few flipped bits
            const int n = 1 + int(rng() % 4);
            for (int k = 0; k < n; ++k)
                b[rng() % size] ^= uint8_t(1u << (rng() % 8));
            what = "flipped bits";
            break;
        }
        case 2: { // a 32-bit field anywhere
            const std::size_t at = rng() % size;
            const uint32_t value = rng() % 2 ? special[rng() % std::size(special)] : uint32_t(rng());
            PutU32(b, at, value);
            what = "u32 " + std::to_string(value) + " at " + std::to_string(at);
            break;
        }
        default: { // damaged and cut
            b[rng() % size] = uint8_t(rng());
            // The new length is 0 to size - 1, so the cut may remove the damaged byte as well.
            b.resize(rng() % size);
            what = "random byte, cut to " + std::to_string(b.size());
            break;
        }
        }
        out.push_back({"random case " + std::to_string(i) + ": " + what, std::move(b)});
    }
    return out;
}

} // namespace mutation
