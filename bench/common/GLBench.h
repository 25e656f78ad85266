// Pieces shared by the benchmarks that time the rasterizer next to the same GL
// work done directly.
#pragma once

#include "d3d/D3DGL.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class D3DOffscreenWindow;

// Starts the rasterizer on the window in the benchmarks' display mode (mode 10,
// the defaults); false when it does not start.
bool StartRasterizer(D3DOffscreenWindow& window);

// What the layer draws into, made by hand for the raw GL loops: a colour
// texture with a depth-stencil renderbuffer on a framebuffer of the surface's
// size.  Left bound as GL_FRAMEBUFFER; deleted with the object.
struct RawGLTarget {
    GLuint texture = 0, depth = 0, framebuffer = 0;

    RawGLTarget(int32_t width, int32_t height);
    ~RawGLTarget();
    RawGLTarget(const RawGLTarget&) = delete;
    RawGLTarget& operator=(const RawGLTarget&) = delete;
};

// The counter `name`: perIteration units a loop, as a rate per second.
void SetRateCounter(benchmark::State& state, double perIteration, const char* name);

// Runs the benchmarks chosen on the command line with their repetitions
// interleaved at random (unless the command line says otherwise), so that a
// busy machine slows both loops of a pair alike; reports through `reporter`.
void RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter);

// Prints, after the runs, the ratio of two benchmarks' median rates: the
// counter of the given names each benchmark reports (its first one found).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(std::vector<std::string> counters) : m_counters(std::move(counters)) {}
    // "median <what>: <labelA> a, <labelB> b, ratio a / b" for the two
    // benchmark functions (one run with an argument is named "BM_Name/arg").
    void AddRatio(std::string what, std::string functionA, std::string labelA, std::string functionB,
                  std::string labelB);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Ratio {
        std::string what, functionA, labelA, functionB, labelB;
    };
    std::vector<std::string> m_counters;
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_rates;
};
