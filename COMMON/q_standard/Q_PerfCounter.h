// A bare performance-counter sample: the counter's frequency and a start count.
#pragma once

#include <cstdint>

class Q_PerfCounter {
  public:
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t reserved = 0; // only ever cleared

    Q_PerfCounter() = default;

    // Reads the counter's frequency; 1 when the machine has a counter.
    int QueryFrequency();
    // Takes the start count.
    void Start();
};
