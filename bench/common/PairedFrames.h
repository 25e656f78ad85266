// Timing two sides of a comparison in pairs.  On a shared, busy machine the
// load changes from one second to the next, so two benchmarks run one after
// the other compare two different machines.  Here every round times one frame
// of each side back to back, the order alternating from round to round, and
// the medians (of each side, and of the rounds' own ratios) are taken over
// many rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

class PairedFrames {
  public:
    // One round: both frames, each timed to its end (the callers finish their
    // GL work inside), the first side first in every other round.
    template <class A, class B> void Round(A&& a, B&& b)
    {
        const bool aFirst = (m_rounds++ % 2) == 0;
        double ta = 0.0, tb = 0.0;
        if (aFirst) {
            ta = Time(a);
            tb = Time(b);
        } else {
            tb = Time(b);
            ta = Time(a);
        }
        m_a.push_back(ta);
        m_b.push_back(tb);
    }

    // Rounds kept; the first `warmUp` are dropped (shaders built, caches filled).
    void DropWarmUp(size_t warmUp)
    {
        const size_t n = std::min(warmUp, m_a.size());
        m_a.erase(m_a.begin(), m_a.begin() + static_cast<std::ptrdiff_t>(n));
        m_b.erase(m_b.begin(), m_b.begin() + static_cast<std::ptrdiff_t>(n));
    }

    size_t Count() const { return m_a.size(); }
    // Median seconds of a frame of each side.
    double MedianA() const { return Median(m_a); }
    double MedianB() const { return Median(m_b); }
    // Median over the rounds of b's time / a's time: how many times faster a
    // was than b within the same round.
    double MedianRatio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < m_a.size(); ++i)
            if (m_a[i] > 0.0)
                ratios.push_back(m_b[i] / m_a[i]);
        return Median(ratios);
    }

    // "median <what>: <labelA> a, <labelB> b, ratio a / b (rounds' median r, n rounds)"
    // with the rates `perFrame` / median time of each side.
    void Print(const std::string& what, const char* labelA, const char* labelB, double perFrame) const
    {
        const double a = MedianA(), b = MedianB();
        if (a <= 0.0 || b <= 0.0)
            return;
        std::printf(
            "median %s: %s %.4g, %s %.4g, ratio %.3f (median of the rounds' ratios %.3f, %zu rounds)\n",
            what.c_str(), labelA, perFrame / a, labelB, perFrame / b, b / a, MedianRatio(), Count());
    }

  private:
    template <class F> static double Time(F& frame)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        const size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
        return values[middle];
    }

    size_t m_rounds = 0;
    std::vector<double> m_a, m_b;
};
