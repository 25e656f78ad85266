/*
 * Matches index arrays by address and keeps a copy of each to tell whether its content changed. A
 * draw calls Look first, which touches no GL, and hands the entry it gets to Buffer, which fills
 * the element buffer if needed. EndScene moves the scene count that Look stamps on entries, and
 * SweepIfDue uses those stamps to drop idle ones.
 */
#include "D3DIndexCache.h"

#include "D3DEgl.h"
#include "D3DGL.h"
#include "D3DTraffic.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The largest index in one pass the compiler can vectorise.
uint16_t Largest(const uint16_t* indices, uint32_t count)
{
    uint16_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, indices[i]);
    return largest;
}

size_t BytesOf(size_t count)
{
    return count * sizeof(uint16_t);
}

} // namespace

uint64_t D3DIndexCache::NewGeneration()
{
    static std::atomic<uint64_t> last{0};
    // Only uniqueness matters, so relaxed order is enough. The first value is 1, which leaves 0 to
    // mean no generation.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

D3DIndexCache::Entry* D3DIndexCache::Look(const uint16_t* indices, uint32_t count, uint16_t& largest,
                                          uint64_t generation)
{
    // The draws of a frame come in the order of the last one's.
    Entry* known = m_last ? m_last->following : nullptr;
    if (!known || known->indices != indices) {
        auto found = m_entries.find(indices);
        if (found == m_entries.end()) {
            // A new array that would pass the limit gets no entry, so its largest index is
            // searched for again at each draw. m_last stays put, and the remembered order
            // continues across it.
            if (m_bytes + BytesOf(count) > kMaxBytes) {
                largest = Largest(indices, count);
                return nullptr;
            }
            // The map's elements keep their addresses when it grows, which is what lets m_last and
            // `following` be plain pointers.
            found = m_entries.emplace(indices, Entry{}).first;
            found->second.indices = indices;
        }
        known = &found->second;
        if (m_last)
            m_last->following = known;
    }
    m_last = known;
    Entry& entry = *known;
    entry.lastScene = m_scene;
    // The size is compared first, so memcmp never reads past the copy. A different count at the
    // same address is a change even if the shared part is equal.
    if (entry.copy.size() == count &&
        ((generation && entry.generation == generation) ||
         std::memcmp(entry.copy.data(), indices, BytesOf(count)) == 0)) {
        entry.changes = 0;
    } else {
        m_bytes -= BytesOf(entry.copy.size());
        entry.copy.assign(indices, indices + count);
        m_bytes += BytesOf(count);
        entry.largest = Largest(entry.copy.data(), count);
        entry.filled = false;
        // Stops at 255, as wrapping to 0 would make a scratch array look still. The first look-up
        // gives 1, a change at the next gives 2 and sends Buffer to memory, and one unchanged draw
        // sets it back to 0.
        if (entry.changes < 255)
            ++entry.changes;
    }
    entry.generation = generation;
    largest = entry.largest;
    return &entry;
}

uint32_t D3DIndexCache::Buffer(Entry& entry, uint32_t& bound)
{
    // Nothing is bound on this path and `bound` is left alone; only a fill changes the binding.
    if (entry.filled)
        return entry.buffer;
    // Changed at its last draw too: the address is a scratch array, whose
    // indices are sent with the draw until they hold still.
    if (entry.changes >= 2)
        return 0;
    if (!entry.buffer)
        glGenBuffers(1, &entry.buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.buffer);
    bound = entry.buffer;
    const size_t bytes = BytesOf(entry.copy.size());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), entry.copy.data(), GL_STATIC_DRAW);
    D3DTraffic::AddIndexBytes(bytes);
    entry.filled = true;
    return entry.buffer;
}

bool D3DIndexCache::SweepIfDue()
{
    if (m_scene - m_swept < kIdleScenes)
        return false;
    m_swept = m_scene;
    bool deleted = false;
    bool forgotten = false;
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // The difference is unsigned, so it holds when the scene count wraps. An array last drawn
        // in scene 10 survives a sweep in scene 26 and goes in one from scene 27 on.
        if (m_scene - entry->second.lastScene <= kIdleScenes) {
            ++entry;
            continue;
        }
        if (!forgotten) {
            ForgetOrder(); // no follower may outlive its entry
            forgotten = true;
        }
        if (entry->second.buffer) {
            glDeleteBuffers(1, &entry->second.buffer);
            deleted = true;
        }
        m_bytes -= BytesOf(entry->second.copy.size());
        entry = m_entries.erase(entry);
    }
    if (deleted)
        D3DEgl::NoteObjectDeleted();
    return deleted;
}

void D3DIndexCache::Clear(bool deleteBuffers)
{
    bool deleted = false;
    for (auto& [indices, entry] : m_entries)
        if (entry.buffer && deleteBuffers) {
            glDeleteBuffers(1, &entry.buffer);
            deleted = true;
        }
    // The names may be reused by GL, so devices on this thread must learn that their record of
    // bound buffers is stale.
    if (deleted)
        D3DEgl::NoteObjectDeleted();
    m_entries.clear();
    m_last = nullptr;
    m_bytes = 0;
}

void D3DIndexCache::ForgetOrder()
{
    for (auto& [indices, entry] : m_entries)
        entry.following = nullptr;
    m_last = nullptr;
}
