/*
 * Sets up both sides of a timed comparison and reports how they relate. A benchmark starts the
 * rasterizer or builds a raw target, loops, and stores its rate as a counter. RatioReporter picks
 * the medians out of the runs as they arrive and divides them pairwise in Finalize, so pairs have
 * to be added before then.
 */
#include "GLBench.h"

#include "Q_Rasterizer.h"
#include "d3d/D3DOffscreenWindow.h"

#include <cstdio>
#include <vector>

RawGLTarget::RawGLTarget(int32_t width, int32_t height)
{
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 exists, so the default mipmapped filter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
}

RawGLTarget::~RawGLTarget()
{
    // GL names belong to a context, so the one that made them must be current here.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &texture);
}

bool StartRasterizer(D3DOffscreenWindow& window)
{
    Q_DisplayMode mode;
    mode.SetDefaults();
    mode.nMode = 10;
    return Rasterizer_Startup(1, &mode, &window) >= 0;
}

void SetRateCounter(benchmark::State& state, double perIteration, const char* name)
{
    // The library divides this total by the elapsed time: 1 unit over 600 loops in 3 seconds gives
    // 200 per second.
    state.counters[name] = benchmark::Counter(perIteration * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes ahead of the user's arguments so that a later flag of the same name overrides it; argv
    // must hold the program name.
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

void RatioReporter::AddRatio(std::string what, std::string functionA, std::string labelA,
                             std::string functionB, std::string labelB)
{
    m_ratios.push_back(Ratio{std::move(what), std::move(functionA), std::move(labelA), std::move(functionB),
                             std::move(labelB)});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Medians exist only for repeated benchmarks; a single run leaves no rate and so no ratio.
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
            continue;
        for (const std::string& name : m_counters) {
            auto counter = run.counters.find(name);
            if (counter != run.counters.end()) {
                // Runs that differ only in argument overwrite each other under this key; the one
                // with the argument, such as BM_RawSave/256, keeps them apart.
                m_rates[run.run_name.function_name] = counter->second.value;
                // Benchmarks run with arguments are also known by name and argument.
                if (!run.run_name.args.empty())
                    m_rates[run.run_name.function_name + "/" + run.run_name.args] = counter->second.value;
                break;
            }
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : m_ratios) {
        // A name that never reported is inserted as 0 and its pair skipped; rates of 50 and 200
        // print a ratio of 0.250.
        const double a = m_rates[ratio.functionA], b = m_rates[ratio.functionB];
        if (a > 0.0 && b > 0.0)
            std::printf("\nmedian %s: %s %.4g, %s %.4g, ratio %.3f", ratio.what.c_str(), ratio.labelA.c_str(),
                        a, ratio.labelB.c_str(), b, a / b);
    }
    std::printf("\n");
}
