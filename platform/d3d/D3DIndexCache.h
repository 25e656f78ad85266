// A device's index arrays kept in GL element buffers.  Direct3D 7 hands a
// buffer draw its indices in memory with every call; a caller that draws the
// same arrays frame after frame (the ground's draws, kept until what is
// visible changes) would otherwise have GL copy them anew each time.  An
// array is known by its address and checked by its content: a draw whose
// indices equal what the cache holds for that address draws from the element
// buffer already filled, one whose indices changed refills it.  An address
// whose indices change from one draw to the next (a scratch array) draws from
// memory until they hold still again.  Arrays not drawn for a while are let
// go; the cache holds a bounded number of bytes.
//
// A caller that knows when it writes its arrays may skip the comparison: it
// takes a generation (NewGeneration, never handed out twice in a process)
// each time it writes them and names it with its draws.  An array drawn
// under the generation its copy was last checked under is taken as
// unchanged; under another one, or under none (0), it is compared.
//
// A caller draws its arrays in the same order frame after frame: each entry
// remembers the one looked up after it, and a look-up that follows it again
// finds that one without the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class D3DIndexCache {
  public:
    struct Entry;

    // At most this many bytes of indices are held.
    static constexpr size_t kMaxBytes = size_t(32) << 20;
    // An array not drawn in this many scenes is let go.
    static constexpr uint32_t kIdleScenes = 16;

    D3DIndexCache() = default;
    D3DIndexCache(const D3DIndexCache&) = delete;
    D3DIndexCache& operator=(const D3DIndexCache&) = delete;

    // The entry for a draw of `count` indices at `indices` (null when the
    // array is drawn from memory), and their largest value either way.  No
    // GL call: the content is compared with the copy held, which takes the
    // new content when it differs, unless the copy was checked under
    // `generation` (not 0) already.
    Entry* Look(const uint16_t* indices, uint32_t count, uint16_t& largest, uint64_t generation = 0);
    // A generation not handed out before in this process (never 0).
    static uint64_t NewGeneration();
    // The element buffer holding `entry`'s indices, filled now when they are
    // not there yet; 0 when they go from memory this time.  The device's
    // context is current; a fill leaves the buffer bound to
    // GL_ELEMENT_ARRAY_BUFFER and says so in `bound`.  Adds the bytes sent
    // to D3DTraffic.
    uint32_t Buffer(Entry& entry, uint32_t& bound);
    // A scene ended.
    void EndScene() { ++m_scene; }
    // Lets go of the arrays idle too long, once every so many scenes (the
    // context current); true when GL buffers were deleted.
    bool SweepIfDue();
    // Forgets every array; deletes their GL buffers when `deleteBuffers`
    // (the context current), else the buffers went with their context.
    void Clear(bool deleteBuffers);

    size_t GetHeldBytes() const { return m_bytes; }

    struct Entry {
        const uint16_t* indices = nullptr; // its address
        Entry* following = nullptr;        // the entry looked up after it last time
        std::vector<uint16_t> copy;
        uint32_t buffer = 0; // GL element buffer, 0 until first filled
        uint64_t generation = 0; // the copy was last checked under this one (0: none)
        uint32_t lastScene = 0;
        uint16_t largest = 0;
        uint8_t changes = 0; // content changes in a row
        bool filled = false; // the buffer holds `copy`
    };

  private:
    // Forgets every entry's follower (before entries are let go).
    void ForgetOrder();

    std::unordered_map<const uint16_t*, Entry> m_entries;
    Entry* m_last = nullptr; // the entry of the last look-up
    uint32_t m_scene = 0;
    uint32_t m_swept = 0;
    size_t m_bytes = 0;
};
