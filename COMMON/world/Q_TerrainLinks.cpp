// Links from every terrain vertex to the patch data that copies it, so an edit
// of one vertex reaches every patch that draws it, and the random initial
// water translucency of the vertices.
#include "Q_BitSet.h"
#include "Q_Random.h"
#include "Q_Terrain.h"

#include <algorithm>

void Q_Terrain::LinkPatchVertices()
{
    if (!m_pPatches || !m_pVertices || !m_ppVertexBlocks)
        return;
    const uint32_t vertexCount = VertexCount();
    for (uint32_t p = 0; p < m_nPatchColumns * m_nPatchRows; ++p) {
        Q_TerrainPatch& patch = m_pPatches[p];
        for (uint32_t b = 0; b < patch.m_nBlockCount && patch.m_pBlocks; ++b) {
            Q_PatchBlock& block = patch.m_pBlocks[b];
            if (!block.vertices[0])
                continue;
            const auto index = static_cast<uint32_t>(block.vertices[0] - m_pVertices);
            if (index < vertexCount)
                m_ppVertexBlocks[index] = &block;
        }
    }
}

void Q_Terrain::SetVertexTexture(int32_t column, int32_t row, Q_TextureHandle texture)
{
    if (!m_pVertices || column < 0 || row < 0 || uint32_t(column) > m_nWidth || uint32_t(row) > m_nHeight)
        return;
    const uint32_t index = uint32_t(column) + uint32_t(row) * m_nVertexColumns;
    m_pVertices[index].texture = texture;
    if (m_ppVertexBlocks && m_ppVertexBlocks[index] && m_ppVertexBlocks[index]->texture != texture) {
        m_ppVertexBlocks[index]->texture = texture;
        m_bGroundDrawsStale = true; // the block's run is another one now
    }
}

Q_VertexPatchLinks* Q_Terrain::GetVertexPatchLinks()
{
    if (!m_pVertexPatches && m_pVertices) {
        m_pVertexPatches = new Q_VertexPatchLinks[VertexCount()];
        BuildVertexPatchTable();
    }
    return m_pVertexPatches;
}

void Q_Terrain::BuildVertexPatchTable()
{
    if (!m_pVertexPatches || !m_pVertices)
        return;
    const uint32_t vertexCount = VertexCount();
    // Links past a vertex's count are never read: emptying is a zero count.
    for (uint32_t i = 0; i < vertexCount; ++i) {
        m_pVertexPatches[i].vertex = &m_pVertices[i];
        m_pVertexPatches[i].count = 0;
    }
    if (!m_pPatches)
        return;

    // One bit per place in a patch's vertex copy: neighbouring blocks share
    // vertices, and each patch is to appear once per vertex.
    Q_BitSet seen;
    seen.Init(Q_PatchTree::kMaxBlocks * 9);
    for (uint32_t p = 0; p < m_nPatchColumns * m_nPatchRows; ++p) {
        Q_TerrainPatch& patch = m_pPatches[p];
        if (!patch.m_pBlocks || !patch.m_pPatchVertices)
            continue;
        seen.ClearAll();
        for (uint32_t b = 0; b < patch.m_nBlockCount; ++b) {
            const Q_PatchBlock& block = patch.m_pBlocks[b];
            for (uint32_t k = 0; k < 9; ++k) {
                const uint32_t place = block.indices[k];
                if (seen.TestBit(place) || !block.vertices[k])
                    continue;
                const auto index = static_cast<uint32_t>(block.vertices[k] - m_pVertices);
                if (index >= vertexCount)
                    continue;
                Q_VertexPatchLinks& links = m_pVertexPatches[index];
                if (links.count < 4) {
                    links.patches[links.count] = &patch;
                    links.copies[links.count] = &patch.m_pPatchVertices[place];
                    ++links.count;
                }
                seen.SetBit(place);
            }
        }
    }
}

void Q_Terrain::ResetWaterTranslucency()
{
    RandomizeWaterTranslucency(0.3f, 0.5f);
}

namespace {

// One sequence for the whole run: two terrains made one after the other get
// different water, and the first terrain of a run always the same.  The
// draws a read terrain skips are counted and skipped only when the sequence
// is drawn from again, off the level's load.
struct WaterSequence {
    Q_Random generator;
    uint64_t skipped = 0;
};

WaterSequence& WaterSequenceOfTheRun()
{
    static WaterSequence sequence;
    return sequence;
}

Q_Random& WaterGenerator()
{
    WaterSequence& sequence = WaterSequenceOfTheRun();
    for (; sequence.skipped > 0;) {
        const uint32_t step = uint32_t(std::min<uint64_t>(sequence.skipped, 0x40000000u));
        sequence.generator.Skip(step);
        sequence.skipped -= step;
    }
    return sequence.generator;
}

} // namespace

void Q_Terrain::SkipWaterTranslucency()
{
    // One draw a vertex, as RandomizeWaterTranslucency draws them.
    WaterSequenceOfTheRun().skipped += m_pVertices ? VertexCount() : 0;
}

void Q_Terrain::RandomizeWaterTranslucency(float min, float max)
{
    Q_Random& generator = WaterGenerator();
    if (!m_pVertices)
        return;
    const uint32_t vertexCount = VertexCount();
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const float scaled = generator.NextFloat(min, max) * 255.0f;
        // The field holds 0..255; a range outside [0, 1] is held to it.
        const uint32_t value = !(scaled > 0.0f)   ? 0u
                               : scaled >= 255.0f ? 255u
                                                  : static_cast<uint32_t>(scaled);
        m_pVertices[i].SetTranslucency(value);
    }
}
