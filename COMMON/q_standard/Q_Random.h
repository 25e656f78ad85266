// Mersenne Twister (MT19937) random numbers.  The state is filled by the
// recurrence x = x * 69069 from the seed with its lowest bit set (not by the
// later standard initialisation); stored levels and repeated terrain operations
// rely on the exact sequence for a seed.
#pragma once

#include <cstdint>

class Q_Random {
  public:
    // Seeded with 12345.
    Q_Random();

    void Seed(uint32_t seed);
    uint32_t NextU32();
    // NextU32 mod n; 0 without drawing when n is 0.
    uint32_t NextBelow(uint32_t n);
    // An integer in [a, b] for a <= b; a without drawing when a == b.
    int32_t NextInt(int32_t a, int32_t b);
    // A float in [a, b], both ends reachable.
    float NextFloat(float a, float b);

    // Moves the sequence on as n calls of NextU32 would, without making the
    // numbers.
    void Skip(uint32_t n);

    // Draws since the last seeding.
    uint32_t GetCallCount() const { return m_calls; }

  private:
    static constexpr int kStateSize = 624;
    static constexpr int kShift = 397;

    // Regenerates the state and returns its first word, tempered.
    uint32_t Reload();

    uint32_t m_state[kStateSize + 1];
    int m_next = 0;  // index of the next state word to temper
    int m_left = -1; // words left; -1 before the first seeding
    uint32_t m_calls = 0;
};
