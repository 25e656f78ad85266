/*
 * Turns a point hit on the terrain into the list of weighted vertices under the brush, and keeps
 * the records that edits share through the document. Wed_StampBrushFootprint fills the footprint
 * and, on the way, collects the lakes it touches and the terrain patches to refresh.
 * Wed_SelectFootprintVertices then adds that footprint to the vertex selection or takes it out.
 * The remaining functions reset the change records before an edit, or copy them and the footprint
 * out of the document and back. The patch bits and the patch list describe the same set and have
 * to change together.
 */
#include "WedFootprint.h"

#include "WedDoc.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kToolPaintTextures = 0x80;

bool ListHolds(const Q_List<int32_t>& list, int32_t value)
{
    for (const Q_ListNode<int32_t>* node = list.head; node; node = node->next)
        if (node->item == value)
            return true;
    return false;
}

// The footprint's centre on the vertex grid: the texture tool paints whole
// 2 x 2 blocks, so its centre snaps to even coordinates.
float GridCentre(float world, bool evenOnly)
{
    // World units are halved because vertices stand 2 apart. World 5 gives 2.5, which rounds to 3,
    // or to 2 when only even vertices count; world 7 gives 3.5 and becomes 4 either way.
    float c = world / 2.0f;
    if (evenOnly) {
        const float r = std::fmod(c, 2.0f);
        c = r < 1.0f ? c - r : c + (2.0f - r);
    } else {
        c = std::trunc(c + 0.5f);
    }
    return c;
}

} // namespace

void Wed_ClearDirtyPatches(CWedDoc& doc)
{
    doc.m_DirtyPatches.Clear();
    const Q_Terrain* terrain = doc.GetTerrain();
    const uint32_t patches = terrain ? terrain->m_nPatchColumns * terrain->m_nPatchRows : 0;
    // The bit set must have one bit per patch of the present terrain, so it is made anew when the
    // patch count has changed and otherwise only cleared.
    if (doc.m_DirtyPatchBits.bitCount != patches)
        doc.m_DirtyPatchBits.Init(patches);
    else
        doc.m_DirtyPatchBits.ClearAll();
}

void Wed_MarkVertexPatches(CWedDoc& doc, uint32_t vertexIndex)
{
    Q_Terrain* terrain = doc.GetTerrain();
    const Q_VertexPatchLinks* table = terrain ? terrain->GetVertexPatchLinks() : nullptr;
    if (!table || !terrain->m_pPatches || vertexIndex >= terrain->m_nVertexColumns * terrain->m_nVertexRows)
        return;
    const uint32_t patchCount = terrain->m_nPatchColumns * terrain->m_nPatchRows;
    // Bits of another size belong to another patch layout, so all earlier marks are dropped before
    // this one is made.
    if (doc.m_DirtyPatchBits.bitCount != patchCount)
        Wed_ClearDirtyPatches(doc);
    const Q_VertexPatchLinks& links = table[vertexIndex];
    for (uint32_t k = 0; k < links.count && k < 4; ++k) {
        Q_TerrainPatch* patch = links.patches[k];
        if (!patch)
            continue;
        // The patch's place in the terrain's array is its bit number. The bit keeps the list free
        // of duplicates when neighbouring vertices share a patch.
        const uint32_t bit = uint32_t(patch - terrain->m_pPatches);
        if (bit >= patchCount || doc.m_DirtyPatchBits.TestBit(bit))
            continue;
        doc.m_DirtyPatchBits.SetBit(bit);
        doc.m_DirtyPatches.AddTail(patch);
    }
}

void Wed_StampBrushFootprint(CWedDoc& doc, const Q_Vec3& hit, Q_List<int32_t>* lakes, Q_List<int32_t>* lakes2)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !terrain->m_pVertices)
        return;
    // Old entries are wiped, so nothing past the new count carries over from a larger stamp.
    // Without a terrain the function has already returned and the previous footprint stays.
    for (CBrushVertex& entry : doc.m_Footprint)
        entry = CBrushVertex();
    doc.m_nFootprintCount = 0;

    const int32_t columns = int32_t(terrain->m_nVertexColumns);
    const int32_t rows = int32_t(terrain->m_nVertexRows);
    CTerrainBrush& brush = doc.m_CurrentBrush;
    // With the brush no wider or higher than the vertex grid, it can stick out on one side per
    // axis at most, which is why the clipping below needs only one branch for each.
    int32_t w = int32_t(std::min<uint32_t>(brush.m_nWidth, uint32_t(columns)));
    int32_t h = int32_t(std::min<uint32_t>(brush.m_nHeight, uint32_t(rows)));

    const bool evenOnly = doc.m_nToolMode == kToolPaintTextures;
    const int32_t cx = int32_t(GridCentre(hit.x, evenOnly));
    const int32_t cy = int32_t(GridCentre(hit.y, evenOnly));
    int32_t left = cx - w / 2, top = cy - h / 2;
    int32_t right = left + w, bottom = top + h;
    int32_t skipX = 0, skipY = 0;
    // The skip keeps the falloff map lined up with the ground. A brush 5 wide centred on column 1
    // has left -1 and right 4: skipX becomes 1, w becomes 4, and map columns 1 to 4 land on
    // vertices 0 to 3. A brush wholly off the map ends with w at zero or below and stamps nothing.
    if (left < 0) {
        skipX = -left;
        left = 0;
        w = right;
    } else if (right > columns) {
        right = columns;
        w = right - left;
    }
    if (top < 0) {
        skipY = -top;
        top = 0;
        h = bottom;
    } else if (bottom > rows) {
        bottom = rows;
        h = bottom - top;
    }

    if (!brush.HasFalloffMap())
        brush.BuildFalloffMap();
    if (lakes)
        lakes->Clear();
    if (lakes2)
        lakes2->Clear();
    Wed_ClearDirtyPatches(doc);

    // Per column, the number (from 1) of the entry stamped in the first row
    // that had entries and in the latest row; 0 names none.
    constexpr int32_t kMaxCells = int32_t(CWedDoc::kFootprintMax);
    int32_t firstRow[32] = {}, currentRow[32] = {};
    bool firstRowTaken = false;
    int32_t count = 0;
    for (int32_t j = 0; j < h; ++j) {
        bool rowStart = true;
        int32_t lastInRow = -1;
        for (int32_t i = 0; i < w && i < 32; ++i) {
            const int32_t mapRow = j + skipY, mapColumn = i + skipX;
            if (mapRow >= int32_t(brush.m_nHeight) || mapColumn >= int32_t(brush.m_nWidth))
                continue;
            const float weight = brush.m_pFalloffMap[mapRow * int32_t(brush.m_nWidth) + mapColumn];
            if (!(weight > 0.0f) || count >= kMaxCells)
                continue;
            const int32_t x = left + i, y = top + j;
            if (x < 0 || y < 0 || x >= columns || y >= rows)
                continue;
            CBrushVertex& entry = doc.m_Footprint[count];
            entry.weight = weight;
            entry.x = x;
            entry.y = y;
            entry.index = x + y * columns;
            // The first entry of each row is on the border; the last one is marked when the row
            // ends.
            entry.border = rowStart ? 1 : 0;
            rowStart = false;
            const Q_TerrainVertex& vertex = terrain->m_pVertices[entry.index];
            if (lakes && (vertex.flags & (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore)) &&
                !ListHolds(*lakes, vertex.waterBody))
                lakes->AddTail(vertex.waterBody);
            Wed_MarkVertexPatches(doc, uint32_t(entry.index));
            // Not cleared between rows, so after the last row it names the lowest entry of each
            // column. Numbers start at 1 because 0 means that the column has none.
            currentRow[i] = count + 1;
            lastInRow = count;
            ++count;
        }
        if (lastInRow >= 0) {
            doc.m_Footprint[lastInRow].border = 1;
            if (!firstRowTaken) {
                std::copy(std::begin(currentRow), std::end(currentRow), std::begin(firstRow));
                firstRowTaken = true;
            }
        }
    }
    // Closes the outline at the top and bottom, which the row ends alone would leave open: the
    // first stamped row and the lowest entry of each column become border.
    for (int32_t i = 0; i < 32; ++i) {
        if (currentRow[i])
            doc.m_Footprint[currentRow[i] - 1].border = 1;
        if (firstRow[i])
            doc.m_Footprint[firstRow[i] - 1].border = 1;
    }
    doc.m_nFootprintCount = count;
}

int32_t Wed_IsVertexInFootprint(int32_t count, const CBrushVertex* entries, const CBrushVertex& vertex)
{
    for (int32_t k = count - 1; k >= 0; --k)
        if (entries[k].index == vertex.index)
            return 1;
    return 0;
}

// The value array and the selection list must agree: a vertex has a nonzero value exactly while it
// is in the list. Selected vertices get the full weight of 1, whatever the brush's falloff.
void Wed_SelectFootprintVertices(CWedDoc& doc, bool add)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !doc.m_pVertexValues)
        return;
    const uint32_t vertices = terrain->m_nVertexColumns * terrain->m_nVertexRows;
    for (int32_t k = 0; k < doc.m_nFootprintCount; ++k) {
        CBrushVertex entry = doc.m_Footprint[k];
        if (entry.index < 0 || uint32_t(entry.index) >= vertices)
            continue;
        entry.weight = 1.0f;
        int32_t& selected = doc.m_pVertexValues[entry.index];
        if (selected) {
            for (Q_ListNode<CBrushVertex>* node = doc.m_Selection.head; node; node = node->next) {
                if (node->item.index != entry.index)
                    continue;
                // A vertex stays on the border only if both the old and the new stamp have it
                // there. One that was inside an earlier stamp remains inside when the edge of the
                // next crosses it.
                if (!node->item.border)
                    entry.border = 0;
                // The old entry goes in both cases; when adding, the merged one is put at the
                // tail, so the vertex is never listed twice.
                doc.m_Selection.Remove(node);
                break;
            }
            if (add)
                doc.m_Selection.AddTail(entry);
            else
                selected = 0;
        } else if (add) {
            doc.m_Selection.AddTail(entry);
            selected = 1;
        }
    }
}

void Wed_KeepDirtyState(const CWedDoc& doc, Q_BitSet& patchBits, Q_List<Q_TerrainPatch*>& patches,
                        Q_List<CBrushVertex>& vertices)
{
    // Bits and list are kept as a pair: Wed_MarkVertexPatches skips a patch whose bit is set, so
    // bits given back without their list would leave patches unlisted.
    patchBits = doc.m_DirtyPatchBits;
    patches = doc.m_DirtyPatches;
    vertices = doc.m_ChangedVertices;
}

void Wed_GiveBackDirtyState(CWedDoc& doc, const Q_BitSet& patchBits, const Q_List<Q_TerrainPatch*>& patches,
                            const Q_List<CBrushVertex>& vertices)
{
    doc.m_DirtyPatchBits = patchBits;
    doc.m_DirtyPatches = patches;
    doc.m_ChangedVertices = vertices;
}

void Wed_BeginVertexEdit(CWedDoc& doc)
{
    // Has to run before the first vertex changes, since it throws away whatever has been marked so
    // far.
    Wed_ClearDirtyPatches(doc);
    doc.m_ChangedVertices.Clear();
}

void Wed_TakeFootprint(const CWedDoc& doc, CBrushVertex* footprint, int32_t& count)
{
    // The clamp bounds the copy, so the target needs room for kFootprintMax entries. Those past
    // the count are left as they were.
    count = std::clamp(doc.m_nFootprintCount, 0, int32_t(CWedDoc::kFootprintMax));
    std::copy(doc.m_Footprint, doc.m_Footprint + count, footprint);
}

void Wed_PutFootprintBack(CWedDoc& doc, const CBrushVertex* footprint, int32_t count)
{
    // The count is used unchecked and must lie between 0 and kFootprintMax, as one from
    // Wed_TakeFootprint does. Document entries past it keep old values, so readers have to stop at
    // the count.
    std::copy(footprint, footprint + count, doc.m_Footprint);
    doc.m_nFootprintCount = count;
}
