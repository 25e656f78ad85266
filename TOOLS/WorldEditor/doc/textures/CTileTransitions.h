// The tile transitions of texture painting.  The terrain is textured in
// blocks of 2 x 2 cells; a block's texture is the tile set's tile for the
// terrain types of its four corners.  Painting a type onto block corners can
// make a combination the tile set has no tile for; the fix-up then retypes
// nearby unpainted corners until every touched block has a tile, and picks a
// texture (a variant by weight) for every block whose corners changed.
//
// The search: every unsupported block is a cell with candidates, the supported
// keys it could take, cheapest first (a changed corner costs 10 when its new
// type already lies on the block's ring, 11 otherwise; every neighbour the
// candidate would break costs 300).  An iterative-deepening search over the
// candidates' ranks finds one consistent choice for all cells (blocks that
// share corners agree on them); when none exists with the candidates that
// break nothing, the search widens to all candidates and goes on with the
// neighbours they break.
#pragma once

#include "CBrushVertex.h"

#include "Q_List.h"
#include "Q_Texture.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class CTileSet;
class CWedDoc;
class Q_Terrain;

// A vertex's texture state before an operation changed it.
struct CVertexTextureState {
    int32_t nIndex = 0;
    Q_TextureHandle hTexture = nullptr;
    uint8_t nType = 0;
};

struct CTransitionCandidate;

// One block that needs a supported key.
struct CTransitionCell {
    int32_t nPosition = 0; // vertex index of the block's lowest corner
    uint32_t nKey = 0;     // the block's current key
    std::vector<CTransitionCandidate*> candidates; // cheapest first; the index is the rank
    bool bExpanded = false;
    CTransitionCandidate* pParent = nullptr; // the candidate that broke it; null when painted
};

// One supported key a cell could take.
struct CTransitionCandidate {
    uint32_t nKey = 0;
    Q_List<CTransitionCell*> children{4, 4}; // neighbours this key would break
    bool bEnabled = false;
    bool changed[4] = {}; // per corner, in key byte order (top byte first)
    CTransitionCell* pCell = nullptr;
    uint16_t nCost = 0;
    uint32_t nRank = 0;
};

class CTileTransitions {
  public:
    // Choices of more cells than this at once are given up (the paint is undone).
    static constexpr size_t kMaxChosen = 35;
    // Bounds on one fix-up's work, so a stroke can never hang the editor:
    // cells made, and search steps.
    static constexpr size_t kMaxCells = 20000;
    static constexpr uint64_t kMaxSearchSteps = 4000000;

    // `changed` holds a flag per terrain vertex (set: the vertex's type
    // changed in this operation and stays fixed).  `draw` gives a number from
    // 0 to 100 for the weighted choice between a tile's variants.
    CTileTransitions(Q_Terrain& terrain, const CTileSet& tileSet, std::vector<uint8_t>& changed,
                     std::function<int32_t()> draw);
    ~CTileTransitions();
    CTileTransitions(const CTileTransitions&) = delete;
    CTileTransitions& operator=(const CTileTransitions&) = delete;

    // The fix-up around the painted entries.  `saved` comes in with the
    // painted vertices' states and goes out extended by every other vertex
    // whose type or texture the operation changed, each once, with its state
    // before the change.  False when the search had to give up: the caller
    // undoes the paint.
    bool Resolve(const std::vector<CBrushVertex>& painted, Q_List<CVertexTextureState>& saved);

    // The key of the block whose lowest corner is (column, row): bits 24-31
    // the type of (c, r+2), 16-23 of (c+2, r+2), 8-15 of (c, r), 0-7 of
    // (c+2, r).
    uint32_t BlockKey(int32_t column, int32_t row) const;
    // Whether (column, row) is a block's lowest corner and the block lies
    // wholly on the grid.
    bool IsBlock(int32_t column, int32_t row) const;

  private:
    CTransitionCell* NewCell(int32_t position, uint32_t key, CTransitionCandidate* parent);
    bool BuildCandidates(CTransitionCell& cell);
    void CollectUnsupported(const std::vector<CBrushVertex>& painted);
    void Prune();
    void EnableLeaves();
    // The search over the work list; true when it found a consistent choice
    // (applied) or gave up (overflow).
    bool Search();
    bool Descend(size_t i, uint32_t level, bool haveLevel, const std::vector<uint8_t>& levelAhead);
    bool Agree(const CTransitionCell& a, uint32_t keyA, const CTransitionCell& b, uint32_t keyB) const;
    void Apply();
    bool Expand();
    void AssignBlockTextures(Q_List<CVertexTextureState>& saved);
    bool HasType(int32_t column, int32_t row) const;
    uint8_t Type(int32_t column, int32_t row) const;
    int32_t Index(int32_t column, int32_t row) const;
    void RecordChange(int32_t index);

    Q_Terrain& m_terrain;
    const CTileSet& m_tileSet;
    std::vector<uint8_t>& m_changed;
    std::function<int32_t()> m_draw;
    std::vector<uint8_t> m_types; // the tile set's terrain types, in its order

    std::deque<CTransitionCell> m_cells; // every cell made (freed at the end)
    std::deque<CTransitionCandidate> m_candidates;
    std::vector<CTransitionCell*> m_work;
    std::vector<CTransitionCandidate*> m_chosen; // the current choice, one per work cell
    bool m_bOverflow = false;
    uint64_t m_nSearchSteps = 0;
    std::vector<CVertexTextureState> m_changes; // the operation's texture-change list
    std::vector<uint8_t> m_listed;              // per vertex: in m_changes
};

// The fix-up as the Paint Textures step runs it: on the document's terrain,
// tile set and changed flags, drawing variants from the document's random
// generator.
bool Wed_ResolveTileTransitions(CWedDoc& doc, const std::vector<CBrushVertex>& painted,
                                Q_List<CVertexTextureState>& saved);
// The document's per-vertex changed flags, sized to its terrain.
std::vector<uint8_t>& Wed_TextureChangedFlags(CWedDoc& doc);
