#include "FuzzSupport.h"

#include <atomic>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "Q_Memory.h"

namespace {

std::atomic<std::size_t> g_limit{0};

void CheckRequest(std::size_t size)
{
    const std::size_t limit = g_limit.load(std::memory_order_relaxed);
    if (limit && size > limit)
        __builtin_trap(); // a request the input cannot justify
}

} // namespace

Q_String FuzzInputFile(const uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/zolmark-fuzz-" + std::to_string(::getpid()) + ".bin";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::string engine = "C:" + path;
    for (char& c : engine)
        if (c == '/')
            c = '\\';
    return Q_String(engine.c_str());
}

FuzzAllocationLimit::FuzzAllocationLimit(std::size_t limit)
{
    g_limit.store(limit, std::memory_order_relaxed);
    Q_SetAllocationWatch(CheckRequest);
}

FuzzAllocationLimit::~FuzzAllocationLimit()
{
    Q_SetAllocationWatch(nullptr);
    g_limit.store(0, std::memory_order_relaxed);
}
