// The packing of a terrain's vertex block for the level file (Q_Pack of the
// block's records), kept with the records it was made from: a save whose
// records come out byte for byte as the last ones packed takes the stored
// bytes made then, and a save may have its block packed ahead, on a thread of
// its own, while it does its other work.  Packing is a function of the
// records alone, so what is taken is what packing them now would give.
#pragma once

#include "Q_Pack.h"

#include <cstdint>
#include <thread>
#include <vector>

class Q_VertexBlockPack {
  public:
    Q_VertexBlockPack() = default;
    // Waits for a packing still under way.
    ~Q_VertexBlockPack();
    Q_VertexBlockPack(const Q_VertexBlockPack&) = delete;
    Q_VertexBlockPack& operator=(const Q_VertexBlockPack&) = delete;

    // Starts packing `records` on a thread of its own, unless they are the
    // records packed last or being packed (or no thread can be had).
    void PackAhead(std::vector<uint8_t>&& records);

    // `records` packed as Q_Pack packs them: the header, and the stored bytes
    // (the header's stored size of them, kept until the next call but one).
    // From the packing of the same bytes ahead or last time when there is
    // one (waiting for it to end), else packed now; kept for the next call.
    const uint8_t* Pack(const std::vector<uint8_t>& records, Q_PackHeader& header);

    // Drops what is kept (after waiting for a packing under way).
    void Forget();

    // How many blocks were packed (ahead or not) so far.
    uint32_t GetPackCount() const { return m_nPacks; }

  private:
    struct Packed {
        std::vector<uint8_t> records;
        std::vector<uint8_t> stored;
        Q_PackHeader header{};
        bool valid = false;
    };
    static void PackInto(Packed& packed);
    // Ends the thread's packing and makes it the last one.
    void Join();

    Packed m_last;
    Packed m_ahead; // the thread's, until it is joined
    std::thread m_thread;
    uint32_t m_nPacks = 0;
};
