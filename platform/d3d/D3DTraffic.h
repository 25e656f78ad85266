// What the layer has handed GL for the draws since the program started:
// vertex bytes (every fill of a vertex buffer's GL store, and the vertices a
// draw from memory sends) and index bytes (the indices a draw sends from
// memory, and every fill of an element buffer holding a buffer draw's
// indices, D3DIndexCache).  For tests and benchmarks that check what a frame
// sends; counted from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace D3DTraffic {

inline std::atomic<uint64_t>& VertexCounter()
{
    static std::atomic<uint64_t> bytes{0};
    return bytes;
}

inline std::atomic<uint64_t>& IndexCounter()
{
    static std::atomic<uint64_t> bytes{0};
    return bytes;
}

inline void AddVertexBytes(uint64_t bytes)
{
    VertexCounter().fetch_add(bytes, std::memory_order_relaxed);
}

inline void AddIndexBytes(uint64_t bytes)
{
    IndexCounter().fetch_add(bytes, std::memory_order_relaxed);
}

inline uint64_t VertexBytes()
{
    return VertexCounter().load(std::memory_order_relaxed);
}

inline uint64_t IndexBytes()
{
    return IndexCounter().load(std::memory_order_relaxed);
}

} // namespace D3DTraffic
