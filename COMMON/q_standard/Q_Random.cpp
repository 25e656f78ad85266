/*
 * Generates Mersenne Twister style random numbers. Seed fills the state and marks it spent, so the
 * next draw goes through Reload, which regenerates every word and returns the first; later draws
 * temper the stored words in turn.
 */
#include "Q_Random.h"

namespace {

uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

} // namespace

Q_Random::Q_Random() : m_state{}
{
    m_left = -1;
    Seed(12345);
}

void Q_Random::Seed(uint32_t seed)
{
    // Forcing the seed odd keeps the multiplied words from decaying to zero; seeds 12344 and 12345
    // therefore give the same sequence.
    uint32_t x = seed | 1u;
    m_state[0] = x;
    for (int i = 1; i < kStateSize; ++i) {
        x *= 69069u;
        m_state[i] = x;
    }
    m_left = 0;
    m_calls = 0;
}

uint32_t Q_Random::Reload()
{
    // A draw from a spent state arrives with -1, so only a count already negative before it
    // reseeds.
    if (m_left < -1)
        Seed(4357);
    m_left = kStateSize - 1;
    m_next = 1;
    for (int k = 0; k < kStateSize; ++k) {
        uint32_t successor = m_state[(k + 1) % kStateSize];
        uint32_t y = (m_state[k] & 0x80000000u) | (successor & 0x7FFFFFFFu);
        m_state[k] = m_state[(k + kShift) % kStateSize] ^ (y >> 1) ^ ((successor & 1u) ? 0x9908B0DFu : 0u);
    }
    return Temper(m_state[0]);
}

uint32_t Q_Random::NextU32()
{
    ++m_calls;
    if (--m_left < 0)
        return Reload();
    return Temper(m_state[m_next++]);
}

void Q_Random::Skip(uint32_t n)
{
    m_calls += n;
    while (n > 0) {
        if (m_left <= 0) {
            // The draw that regenerates the state, as NextU32 makes it.
            --m_left;
            Reload();
            --n;
            continue;
        }
        // Skipped words need no tempering, since that never feeds back into the state.
        const uint32_t words = n < static_cast<uint32_t>(m_left) ? n : static_cast<uint32_t>(m_left);
        m_left -= static_cast<int>(words);
        m_next += static_cast<int>(words);
        n -= words;
    }
}

uint32_t Q_Random::NextBelow(uint32_t n)
{
    if (n == 0)
        return 0;
    return NextU32() % n;
}

int32_t Q_Random::NextInt(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    // Both ends are included: -2 to 3 gives width 6, and a draw of 7 yields -1.
    uint32_t width = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    return static_cast<int32_t>(static_cast<uint32_t>(a) + NextBelow(width));
}

float Q_Random::NextFloat(float a, float b)
{
    float range = b - a;
    // Dividing by the largest draw lets the result reach b.
    double offset = static_cast<double>(NextU32()) * static_cast<double>(range) / 4294967295.0;
    return static_cast<float>(static_cast<double>(a) + offset);
}
