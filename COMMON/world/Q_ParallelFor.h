// Splits a loop over [0, count) into contiguous ranges and runs them on a few
// threads beside the calling one, for the terrain's whole-map passes whose
// items are independent of each other (each item writes only its own data).
// The calling thread runs the first range; each of the others goes to
// whichever thread comes for it first (the calling thread too, once done
// with its own), so a helper still waiting for a core holds up nothing.
// Returns when every range is done; the results do not depend on how the
// loop was split.  A range that throws has its throw come out of the loop on
// the calling thread, once every range is done (the calling thread's own
// first, when it throws too).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// work(begin, end) over ranges that together cover [0, count) once; at least
// `grain` items a range, so that small loops stay on the calling thread.
void Q_ParallelFor(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work);

// Q_ParallelFor on the calling thread and the helpers that are looking for
// work at the moment (done with a loop a moment ago): none that sleeps is
// woken, as waking one costs the calling thread tens of microseconds and the
// woken one comes later still.  For a loop right after another whose ranges
// need not be taken by anyone but the calling thread.
void Q_ParallelForAwake(uint32_t count, uint32_t grain, const std::function<void(uint32_t, uint32_t)>& work);

// How many threads, the calling one included, a loop may run on at once.
uint32_t Q_ParallelThreads();

// Looks at `ready` for up to `time`, pausing between looks, for a thread
// that waits for another and expects it soon: a thread put to sleep is far
// slower to wake (above all on a virtual machine).  Whether it became true.
template <typename Ready> bool Q_SpinUntil(std::chrono::microseconds time, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (uint32_t look = 1;; ++look) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
        if (look % 32 == 0 && std::chrono::steady_clock::now() >= until)
            return ready();
    }
}
