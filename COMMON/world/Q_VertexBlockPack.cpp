/*
 * Packs a block on a worker thread or on the caller's own, and keeps the result beside its input
 * for reuse. While the thread runs, m_ahead is its to write; Join hands the result over to m_last,
 * which the calling side alone uses.
 */
#include "Q_VertexBlockPack.h"

#include <system_error>
#include <utility>

Q_VertexBlockPack::~Q_VertexBlockPack()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Q_VertexBlockPack::PackInto(Packed& packed)
{
    const uint32_t size = static_cast<uint32_t>(packed.records.size());
    packed.stored.resize(size);
    packed.header = Q_PackHeader{};
    // An empty block or a failed packing leaves a zeroed header but still counts as valid, so the
    // same records are not tried again.
    if (size && !Q_Pack(packed.records.data(), size, packed.stored.data(), size, packed.header))
        packed.header = Q_PackHeader{};
    packed.valid = true;
}

void Q_VertexBlockPack::Join()
{
    m_thread.join();
    if (m_ahead.valid) {
        std::swap(m_last, m_ahead);
        m_ahead.valid = false;
    }
}

void Q_VertexBlockPack::PackAhead(std::vector<uint8_t>&& records)
{
    if (m_thread.joinable()) {
        // PackInto changes the stored bytes, header and valid flag but not the records, so they
        // can be compared while it runs.
        if (m_ahead.records == records)
            return;
        Join();
    }
    if (m_last.valid && m_last.records == records)
        return;
    m_ahead.records = std::move(records);
    m_ahead.valid = false;
    try {
        m_thread = std::thread([this] { PackInto(m_ahead); });
        ++m_nPacks;
    } catch (const std::system_error&) {
        // No thread to be had: the block is packed when it is written.
    }
}

const uint8_t* Q_VertexBlockPack::Pack(const std::vector<uint8_t>& records, Q_PackHeader& header)
{
    if (m_thread.joinable())
        Join();
    if (!m_last.valid || m_last.records != records) {
        m_last.records = records;
        PackInto(m_last);
        ++m_nPacks;
    }
    header = m_last.header;
    return m_last.stored.data();
}

void Q_VertexBlockPack::Forget()
{
    if (m_thread.joinable())
        Join();
    m_last = Packed();
    m_ahead = Packed();
}
