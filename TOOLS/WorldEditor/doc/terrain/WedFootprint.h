// The brush footprint: the terrain vertices under the current brush at the
// cursor, each with the brush's weight there.  The 3D view stamps it on every
// tick whose pick ray hits the terrain; the terrain tools build their steps
// from it or add it to the vertex selection.
#pragma once

#include "CBrushVertex.h"

#include "Q_BitSet.h"
#include "Q_List.h"
#include "Q_Vec3.h"

#include <cstdint>

class CWedDoc;
class Q_TerrainPatch;

// Marks the (up to four) patches that draw the vertex as touched by the
// current edit: each joins the document's dirty-patch list once.
void Wed_MarkVertexPatches(CWedDoc& doc, uint32_t vertexIndex);
// Empties the document's dirty-patch list and its bit set (sized to the
// terrain's patches).
void Wed_ClearDirtyPatches(CWedDoc& doc);
// The document's footprint copied into a step's (at most
// CWedDoc::kFootprintMax entries, their number into `count`) ...
void Wed_TakeFootprint(const CWedDoc& doc, CBrushVertex* footprint, int32_t& count);
// ... and given back to the document when the step is undone or redone.
void Wed_PutFootprintBack(CWedDoc& doc, const CBrushVertex* footprint, int32_t count);
// Before an edit of vertices: the document's dirty patches and changed
// vertices emptied, and with them the lists a step saves the old values in.
void Wed_BeginVertexEdit(CWedDoc& doc);
template <class... Saved> void Wed_BeginVertexEdit(CWedDoc& doc, Saved&... saved)
{
    Wed_BeginVertexEdit(doc);
    (saved.Clear(), ...);
}
// What an edit of vertices left dirty in the document (its patches and the
// vertices it changed), copied into the edit's step after its Redo ...
void Wed_KeepDirtyState(const CWedDoc& doc, Q_BitSet& patchBits, Q_List<Q_TerrainPatch*>& patches,
                        Q_List<CBrushVertex>& vertices);
// ... and given back to the document at its Undo.
void Wed_GiveBackDirtyState(CWedDoc& doc, const Q_BitSet& patchBits, const Q_List<Q_TerrainPatch*>& patches,
                            const Q_List<CBrushVertex>& vertices);

// Rebuilds the document's footprint around the terrain point: every cell of
// the brush's falloff map with a weight above 0 that lies on the terrain, the
// first and last entry of every row and the first and last entry of every
// column flagged as border.  The ids of the lakes the entries lie in go to
// `lakes` (each once); `lakes2` is emptied.  With the texture tool the centre
// snaps to even vertex coordinates.  The touched patches are marked dirty.
void Wed_StampBrushFootprint(CWedDoc& doc, const Q_Vec3& hit, Q_List<int32_t>* lakes,
                             Q_List<int32_t>* lakes2);

// 1 when one of the entries (searched from the last) has the vertex's index.
int32_t Wed_IsVertexInFootprint(int32_t count, const CBrushVertex* entries, const CBrushVertex& vertex);

// Adds the footprint to the vertex selection (each vertex once, weight 1; an
// interior vertex stays interior) or takes it out of it.
void Wed_SelectFootprintVertices(CWedDoc& doc, bool add);
