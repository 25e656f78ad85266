// A second, deliberately plain decoder of the DCL implode format, written
// straight from the format's description and sharing nothing with the kit:
// it reads one bit at a time and matches codes given as bit strings.  The
// tests use it to check what implode writes, and it reports what it saw so a
// test can tell that long matches and far distances were really used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One match as the stream holds it: where its bytes start in the data.
struct ReferenceMatch {
    std::size_t at;
    unsigned length;
    unsigned distance;
};

struct ReferenceResult {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> data;
    unsigned type = 0;
    unsigned dictBits = 0;
    std::size_t literals = 0;
    std::size_t matches = 0;
    unsigned longestMatch = 0;
    unsigned farthestDistance = 0;
    std::vector<ReferenceMatch> matchList;
    std::size_t bytesUsed = 0; // bytes of the stream up to and including the end marker
};

ReferenceResult ReferenceDecode(const std::vector<uint8_t>& stream);

// The code of a literal byte in the ASCII type, as the bits are sent.
std::string ReferenceLiteralCode(uint8_t byte);
