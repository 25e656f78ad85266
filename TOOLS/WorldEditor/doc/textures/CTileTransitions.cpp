/*
 * Retypes terrain vertices around a paint stroke so that the touched blocks get keys the tile set
 * knows, then gives each block with a changed corner its texture. Resolve drives this:
 * CollectUnsupported fills the work list, and each round prunes it, enables the candidates that
 * break nothing and searches. If that fails, Expand widens the choice and makes the next work list
 * from the neighbours that were broken. Search writes its result through Apply, so later rounds
 * read the retyped terrain. m_changed marks corners that may not change again, and m_listed keeps
 * a vertex's state from being recorded twice.
 */
#include "CTileTransitions.h"

#include "CTileSet.h"
#include "WedDoc.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The corners of a block, in key byte order: (c, r+2), (c+2, r+2), (c, r),
// (c+2, r); corner k's type is the key's byte at bit 24 - 8k.
constexpr int32_t kCornerColumn[4] = {0, 2, 0, 2};
constexpr int32_t kCornerRow[4] = {2, 2, 0, 0};

uint8_t KeyType(uint32_t key, int k)
{
    return uint8_t(key >> (24 - 8 * k));
}

// The corner index of the vertex offset (dc, dr) from a block's lowest corner; -1 for none.
int CornerAt(int32_t dc, int32_t dr)
{
    for (int k = 0; k < 4; ++k)
        if (kCornerColumn[k] == dc && kCornerRow[k] == dr)
            return k;
    return -1;
}

} // namespace

CTileTransitions::CTileTransitions(Q_Terrain& terrain, const CTileSet& tileSet, std::vector<uint8_t>& changed,
                                   std::function<int32_t()> draw)
    : m_terrain(terrain), m_tileSet(tileSet), m_changed(changed), m_draw(std::move(draw))
{
    for (const CTileSetTerrain& type : m_tileSet.GetTerrainTypes())
        m_types.push_back(type.nCode);
    const size_t vertices = size_t(m_terrain.m_nVertexColumns) * m_terrain.m_nVertexRows;
    // Flags that already fit the terrain are kept, since they hold what painting marked; only a
    // vector of another size is replaced.
    if (m_changed.size() != vertices)
        m_changed.assign(vertices, 0);
    m_listed.assign(vertices, 0);
}

CTileTransitions::~CTileTransitions() = default;

int32_t CTileTransitions::Index(int32_t column, int32_t row) const
{
    return column + row * int32_t(m_terrain.m_nVertexColumns);
}

// Both limits are inclusive because a row has one more vertex than cells: a width of 4 has vertex
// columns 0 to 4.
bool CTileTransitions::HasType(int32_t column, int32_t row) const
{
    return column >= 0 && row >= 0 && uint32_t(column) <= m_terrain.m_nWidth && uint32_t(row) <= m_terrain.m_nHeight;
}

uint8_t CTileTransitions::Type(int32_t column, int32_t row) const
{
    return m_terrain.m_pTileCodes[Index(column, row)];
}

bool CTileTransitions::IsBlock(int32_t column, int32_t row) const
{
    // Only whole blocks: on a terrain with an odd number of cells the last
    // texture vertex's block would reach past the grid.
    return column >= 0 && row >= 0 && column % 2 == 0 && row % 2 == 0 &&
           uint32_t(column) + 2 <= m_terrain.m_nWidth && uint32_t(row) + 2 <= m_terrain.m_nHeight;
}

// Reads the terrain's present types, so a stored key goes stale once Apply retypes a corner. No
// bounds are tested: (column, row) must satisfy IsBlock.
uint32_t CTileTransitions::BlockKey(int32_t column, int32_t row) const
{
    uint32_t key = 0;
    for (int k = 0; k < 4; ++k)
        key |= uint32_t(Type(column + kCornerColumn[k], row + kCornerRow[k])) << (24 - 8 * k);
    return key;
}

// Cells and candidates live in deques because growing those at the back leaves earlier elements in
// place. The work list, the children lists and BuildCandidates' own references go on pointing at
// them while more are made.
CTransitionCell* CTileTransitions::NewCell(int32_t position, uint32_t key, CTransitionCandidate* parent)
{
    CTransitionCell& cell = m_cells.emplace_back();
    cell.nPosition = position;
    cell.nKey = key;
    cell.pParent = parent;
    return &cell;
}

// Tries every combination of types the corners may take and keeps those with a tile, cheapest
// first. With 3 terrain types and one fixed corner that is 1 x 3 x 3 x 3 = 27 keys. False when
// none has a tile, as for a block whose four corners are all fixed on an unsupported key.
bool CTileTransitions::BuildCandidates(CTransitionCell& cell)
{
    const int32_t columns = int32_t(m_terrain.m_nVertexColumns);
    const int32_t c = cell.nPosition % columns;
    const int32_t r = cell.nPosition / columns;
    uint8_t current[4];
    std::vector<uint8_t> options[4];
    for (int k = 0; k < 4; ++k) {
        const int32_t index = Index(c + kCornerColumn[k], r + kCornerRow[k]);
        current[k] = m_terrain.m_pTileCodes[index];
        if (m_changed[index])
            options[k] = {current[k]};
        else
            options[k] = m_types;
    }
    // The types on the block's ring: the 4 x 4 texture vertices centred on
    // the block, less its own corners.
    bool onRing[256] = {};
    for (int32_t dr = -2; dr <= 4; dr += 2)
        for (int32_t dc = -2; dc <= 4; dc += 2)
            if (CornerAt(dc, dr) < 0 && HasType(c + dc, r + dr))
                onRing[Type(c + dc, r + dr)] = true;

    Q_List<CTransitionCandidate*> found{16, 16};
    for (uint8_t t0 : options[0])
        for (uint8_t t1 : options[1])
            for (uint8_t t2 : options[2])
                for (uint8_t t3 : options[3]) {
                    const uint8_t types[4] = {t0, t1, t2, t3};
                    const uint32_t key = uint32_t(t0) << 24 | uint32_t(t1) << 16 | uint32_t(t2) << 8 | t3;
                    if (!m_tileSet.FindTile(key))
                        continue;
                    CTransitionCandidate& candidate = m_candidates.emplace_back();
                    candidate.nKey = key;
                    candidate.pCell = &cell;
                    // Two changed corners, one to a type on the ring and one to a type off it,
                    // plus one broken neighbour give 10 + 11 + 300 = 321. Breaking fewer
                    // neighbours always ranks better, as four corners cost at most 44.
                    uint32_t cost = 0;
                    for (int k = 0; k < 4; ++k) {
                        candidate.changed[k] = types[k] != current[k];
                        if (candidate.changed[k])
                            cost += onRing[types[k]] ? 10 : 11;
                    }
                    // The neighbours that share a changed corner and would
                    // lose their tile.
                    for (int32_t dr = -2; dr <= 2; dr += 2)
                        for (int32_t dc = -2; dc <= 2; dc += 2) {
                            if ((dc == 0 && dr == 0) || !IsBlock(c + dc, r + dr))
                                continue;
                            bool shares = false;
                            uint32_t neighbourKey = 0;
                            for (int j = 0; j < 4; ++j) {
                                // The neighbour's key takes the candidate's types at shared
                                // corners and the terrain's at the rest. For the neighbour at (2,
                                // 0), its corner 0 has offset (2, 2), which is this block's corner
                                // 1.
                                const int k = CornerAt(dc + kCornerColumn[j], dr + kCornerRow[j]);
                                uint8_t type;
                                if (k >= 0) {
                                    shares = shares || candidate.changed[k];
                                    type = types[k];
                                } else {
                                    type = Type(c + dc + kCornerColumn[j], r + dr + kCornerRow[j]);
                                }
                                neighbourKey |= uint32_t(type) << (24 - 8 * j);
                            }
                            if (!shares || m_tileSet.FindTile(neighbourKey))
                                continue;
                            candidate.children.AddTail(NewCell(Index(c + dc, r + dr), neighbourKey, &candidate));
                            cost += 300;
                        }
                    candidate.nCost = uint16_t(std::min<uint32_t>(cost, 0xFFFF));
                    found.AddTail(&candidate);
                }
    found.Sort(1, [](const CTransitionCandidate* a, const CTransitionCandidate* b) { return a->nCost < b->nCost; });
    cell.candidates.clear();
    for (Q_ListNode<CTransitionCandidate*>* node = found.head; node; node = node->next) {
        node->item->nRank = uint32_t(cell.candidates.size());
        cell.candidates.push_back(node->item);
    }
    return !cell.candidates.empty();
}

// A painted vertex on the terrain's outer edge starts no cell. Two painted corners of one block
// make two cells at the same position; Agree then compares all four corners, so both must take the
// same key.
void CTileTransitions::CollectUnsupported(const std::vector<CBrushVertex>& painted)
{
    const int32_t w = int32_t(m_terrain.m_nWidth);
    const int32_t h = int32_t(m_terrain.m_nHeight);
    for (const CBrushVertex& entry : painted) {
        if (entry.x <= 0 || entry.y <= 0 || entry.x >= w || entry.y >= h)
            continue;
        // The painted vertex is the lowest corner of the first block and the highest of the last.
        // IsBlock rejects odd coordinates, so a vertex between texture vertices yields no block.
        const int32_t blocks[4][2] = {
            {entry.x, entry.y}, {entry.x - 2, entry.y}, {entry.x, entry.y - 2}, {entry.x - 2, entry.y - 2}};
        for (const auto& [c, r] : blocks) {
            if (!IsBlock(c, r))
                continue;
            const uint32_t key = BlockKey(c, r);
            if (m_tileSet.FindTile(key))
                continue;
            CTransitionCell* cell = NewCell(Index(c, r), key, nullptr);
            BuildCandidates(*cell);
            m_work.push_back(cell);
        }
    }
}

// A broken neighbour already on the work list gets a key of its own in the same search, and Agree
// ties the two together. Taking it off the children can leave a candidate with none, so this has
// to run before EnableLeaves.
void CTileTransitions::Prune()
{
    std::unordered_set<int32_t> positions;
    for (const CTransitionCell* cell : m_work)
        positions.insert(cell->nPosition);
    for (CTransitionCell* cell : m_work)
        for (CTransitionCandidate* candidate : cell->candidates)
            for (Q_ListNode<CTransitionCell*>* node = candidate->children.head; node;) {
                Q_ListNode<CTransitionCell*>* next = node->next;
                if (positions.count(node->item->nPosition))
                    candidate->children.Remove(node);
                node = next;
            }
}

// Marking the cell as expanded records that it has a choice that breaks nothing; Expand uses this
// to open only the other cells at first.
void CTileTransitions::EnableLeaves()
{
    for (CTransitionCell* cell : m_work)
        for (CTransitionCandidate* candidate : cell->candidates)
            if (!candidate->children.count) {
                candidate->bEnabled = true;
                cell->bExpanded = true;
            }
}

// Compares only the corners both blocks have. With b two columns further than a, dc = 2: a's
// corner 1 at (2, 2) becomes (0, 2) for b, its corner 0, so those two key bytes must match. Blocks
// more than 2 apart share nothing and agree.
bool CTileTransitions::Agree(const CTransitionCell& a, uint32_t keyA, const CTransitionCell& b, uint32_t keyB) const
{
    const int32_t columns = int32_t(m_terrain.m_nVertexColumns);
    const int32_t dc = b.nPosition % columns - a.nPosition % columns;
    const int32_t dr = b.nPosition / columns - a.nPosition / columns;
    if (dc < -2 || dc > 2 || dr < -2 || dr > 2)
        return true;
    for (int k = 0; k < 4; ++k) {
        const int j = CornerAt(kCornerColumn[k] - dc, kCornerRow[k] - dr);
        if (j >= 0 && KeyType(keyA, k) != KeyType(keyB, j))
            return false;
    }
    return true;
}

// Picks a candidate for cell i that agrees with all earlier picks, goes on to the next cell, and
// backs out when none fits. A full choice counts only if some pick has rank `level`, because
// choices of lower ranks alone belong to the earlier levels.
bool CTileTransitions::Descend(size_t i, uint32_t level, bool haveLevel, const std::vector<uint8_t>& levelAhead)
{
    // Steps add up over all searches of one Resolve. Passing the bound returns true, which unwinds
    // the recursion at once; m_bOverflow tells this from a real find.
    if (++m_nSearchSteps > kMaxSearchSteps) {
        m_bOverflow = true;
        return true;
    }
    if (i == m_work.size())
        return haveLevel;
    // Some choice still to come must take rank `level`.
    if (!haveLevel && !levelAhead[i])
        return false;
    const CTransitionCell& cell = *m_work[i];
    const size_t last = std::min<size_t>(level + 1, cell.candidates.size());
    for (size_t rank = 0; rank < last; ++rank) {
        CTransitionCandidate* candidate = cell.candidates[rank];
        if (!candidate->bEnabled)
            continue;
        bool agrees = true;
        for (size_t j = 0; j < i && agrees; ++j)
            agrees = Agree(*m_work[j], m_chosen[j]->nKey, cell, candidate->nKey);
        if (!agrees)
            continue;
        m_chosen[i] = candidate;
        if (Descend(i + 1, level, haveLevel || rank == level, levelAhead))
            return true;
    }
    return false;
}

// Raises the highest allowed rank step by step, so the choice found has the smallest worst rank,
// which need not be the smallest total cost.
bool CTileTransitions::Search()
{
    const size_t n = m_work.size();
    m_chosen.assign(n, nullptr);
    const auto enabledAt = [](const CTransitionCell* cell, uint32_t rank) {
        return rank < cell->candidates.size() && cell->candidates[rank]->bEnabled;
    };
    // A level that reaches no candidate of its own rank ends the deepening:
    // the search meets cell i's candidates of rank `level` only when every
    // cell before it has a candidate of that rank or below.
    const auto visitsLevel = [&](uint32_t level) {
        for (size_t i = 0; i < n; ++i) {
            if (enabledAt(m_work[i], level))
                return true;
            bool any = false;
            for (uint32_t rank = 0; rank < level && rank < m_work[i]->candidates.size() && !any; ++rank)
                any = m_work[i]->candidates[rank]->bEnabled;
            if (!any)
                return false;
        }
        return false;
    };
    for (uint32_t level = 0;; ++level) {
        // With only rank 0 enabled in the first cell and only rank 3 in the second, level 0 is
        // visited through the first cell, but level 1 meets nothing and the search ends as failed.
        // Expand then enables more candidates.
        if (!visitsLevel(level))
            return false;
        bool complete = true;
        for (const CTransitionCell* cell : m_work) {
            bool any = false;
            for (uint32_t rank = 0; rank <= level && rank < cell->candidates.size() && !any; ++rank)
                any = cell->candidates[rank]->bEnabled;
            complete = complete && any;
        }
        if (!complete)
            continue;
        if (n > kMaxChosen) {
            // The first complete choice is already too large.
            m_bOverflow = true;
            return true;
        }
        // levelAhead[i]: a cell from i on has an enabled candidate of rank `level`.
        std::vector<uint8_t> levelAhead(n + 1, 0);
        for (size_t i = n; i-- > 0;)
            levelAhead[i] = levelAhead[i + 1] || enabledAt(m_work[i], level);
        if (Descend(0, level, false, levelAhead)) {
            if (!m_bOverflow)
                Apply();
            return true;
        }
    }
}

// Must run before the vertex is written: the first call keeps the state from before the operation,
// and later calls do nothing.
void CTileTransitions::RecordChange(int32_t index)
{
    if (m_listed[size_t(index)])
        return;
    m_listed[size_t(index)] = 1;
    m_changes.push_back({index, m_terrain.m_pVertices[index].texture, m_terrain.m_pTileCodes[index]});
}

// Cells that share a corner agree on its type, so the second one finds nothing to write. A retyped
// corner is flagged, which makes it a fixed corner for the cells of later rounds.
void CTileTransitions::Apply()
{
    const int32_t columns = int32_t(m_terrain.m_nVertexColumns);
    for (size_t i = 0; i < m_work.size(); ++i) {
        const int32_t c = m_work[i]->nPosition % columns;
        const int32_t r = m_work[i]->nPosition / columns;
        for (int k = 0; k < 4; ++k) {
            const int32_t index = Index(c + kCornerColumn[k], r + kCornerRow[k]);
            const uint8_t type = KeyType(m_chosen[i]->nKey, k);
            if (m_terrain.m_pTileCodes[index] == type)
                continue;
            RecordChange(index);
            m_terrain.m_pTileCodes[index] = type;
            m_changed[size_t(index)] = 1;
        }
    }
}

// Runs after a search among candidates without children has failed. It first opens only the cells
// that had no such candidate, then all of them. After a find, the work list becomes the neighbours
// that the chosen candidates broke.
bool CTileTransitions::Expand()
{
    for (CTransitionCell* cell : m_work)
        if (!cell->bExpanded) {
            cell->bExpanded = true;
            for (CTransitionCandidate* candidate : cell->candidates)
                candidate->bEnabled = true;
        }
    bool found = Search();
    if (!found) {
        for (CTransitionCell* cell : m_work)
            for (CTransitionCandidate* candidate : cell->candidates)
                candidate->bEnabled = true;
        found = Search();
    }
    if (m_bOverflow)
        return true;

    std::vector<CTransitionCell*> next;
    if (found)
        for (const CTransitionCandidate* candidate : m_chosen)
            for (Q_ListNode<CTransitionCell*>* node = candidate->children.head; node; node = node->next) {
                CTransitionCell* child = node->item;
                const int32_t columns = int32_t(m_terrain.m_nVertexColumns);
                // The key noted at creation counted one candidate's changes only. Apply has since
                // written all of them, so the key is read anew, and a neighbour that has a tile
                // now needs no fixing.
                child->nKey = BlockKey(child->nPosition % columns, child->nPosition / columns);
                if (m_tileSet.FindTile(child->nKey))
                    continue;
                // A broken neighbour with no supported key ends the whole fix-up, and Resolve
                // returns false.
                if (!BuildCandidates(*child))
                    return false;
                next.push_back(child);
            }
    std::unordered_set<int32_t> seen;
    m_work.clear();
    for (CTransitionCell* cell : next)
        if (seen.insert(cell->nPosition).second)
            m_work.push_back(cell);
    return true;
}

// Visits every whole block but sets textures only where a corner is flagged. The texture sits on
// the lowest corner, so that vertex's earlier state must be on the undo list before
// SetVertexTexture runs; a changed corner is there already.
void CTileTransitions::AssignBlockTextures(Q_List<CVertexTextureState>& saved)
{
    const auto save = [&](int32_t index) {
        if (m_listed[size_t(index)])
            return;
        m_listed[size_t(index)] = 1;
        saved.AddTail({index, m_terrain.m_pVertices[index].texture, m_terrain.m_pTileCodes[index]});
    };
    for (int32_t r = 0; uint32_t(r) + 2 <= m_terrain.m_nHeight; r += 2)
        for (int32_t c = 0; uint32_t(c) + 2 <= m_terrain.m_nWidth; c += 2) {
            int32_t corners[4];
            bool anyChanged = false;
            for (int k = 0; k < 4; ++k) {
                corners[k] = Index(c + kCornerColumn[k], r + kCornerRow[k]);
                anyChanged = anyChanged || m_changed[size_t(corners[k])];
            }
            const int32_t lowest = Index(c, r);
            if (anyChanged) {
                // The unchanged corners keep their type, but the lowest one's
                // texture is about to change: their states go to the undo list.
                for (int32_t index : corners)
                    if (!m_changed[size_t(index)] &&
                        (index == lowest || (m_terrain.m_ppVertexBlocks && m_terrain.m_ppVertexBlocks[index])))
                        save(index);
                if (const CTerrainTile* tile = m_tileSet.FindTile(BlockKey(c, r))) {
                    // A number is drawn only for a tile with variants, so other blocks leave the
                    // generator where it was.
                    const Q_TextureHandle texture =
                        tile->m_Variants.empty() ? tile->m_hTexture : tile->PickTexture(m_draw());
                    m_terrain.SetVertexTexture(c, r, texture);
                }
            }
            // This vertex is also a corner of the blocks at (c - 2, r), (c, r - 2) and (c - 2, r -
            // 2). The loops have passed those by now, so none of them still needs the flag.
            m_changed[size_t(lowest)] = 0;
        }
}

bool CTileTransitions::Resolve(const std::vector<CBrushVertex>& painted, Q_List<CVertexTextureState>& saved)
{
    if (!m_terrain.m_pTileCodes || !m_terrain.m_pVertices)
        return false;
    m_changes.clear();
    // Seeding m_listed with the painted vertices keeps RecordChange from noting them again with a
    // later state. Repeated and out-of-range indices drop out of the list here.
    std::fill(m_listed.begin(), m_listed.end(), 0);
    for (const Q_ListNode<CVertexTextureState>* node = saved.head; node; node = node->next)
        if (size_t(node->item.nIndex) < m_listed.size() && !m_listed[size_t(node->item.nIndex)]) {
            m_listed[size_t(node->item.nIndex)] = 1;
            m_changes.push_back(node->item);
        }
    CollectUnsupported(painted);
    m_bOverflow = false;
    m_nSearchSteps = 0;

    bool ok = true;
    while (!m_work.empty()) {
        if (m_cells.size() > kMaxCells) {
            m_bOverflow = true;
            break;
        }
        Prune();
        EnableLeaves();
        if (Search())
            break;
        if (!Expand() || m_bOverflow) {
            ok = false;
            break;
        }
    }
    if (m_bOverflow)
        ok = false;
    m_work.clear();
    m_chosen.clear();
    m_candidates.clear();
    m_cells.clear();

    // The states the painting saved stay first and in their order; every
    // vertex the fix-up retyped follows.
    saved.Clear();
    for (const CVertexTextureState& state : m_changes)
        saved.AddTail(state);
    // Runs after a give-up as well: rounds already applied stay on the terrain, and `saved` has to
    // cover them for the caller's undo.
    AssignBlockTextures(saved);
    // No flag outlives the operation, so the next one starts with every corner free.
    for (const Q_ListNode<CVertexTextureState>* node = saved.head; node; node = node->next)
        if (size_t(node->item.nIndex) < m_changed.size())
            m_changed[size_t(node->item.nIndex)] = 0;
    return ok;
}

// A size that no longer matches the terrain resets every flag; without a terrain the vector is
// empty.
std::vector<uint8_t>& Wed_TextureChangedFlags(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    const size_t vertices = terrain ? size_t(terrain->m_nVertexColumns) * terrain->m_nVertexRows : 0;
    if (doc.m_TextureChanged.size() != vertices)
        doc.m_TextureChanged.assign(vertices, 0);
    return doc.m_TextureChanged;
}

bool Wed_ResolveTileTransitions(CWedDoc& doc, const std::vector<CBrushVertex>& painted,
                                Q_List<CVertexTextureState>& saved)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || !doc.m_pTileSet)
        return false;
    CWedWaitScope wait(doc.GetWaitCursor());
    CTileTransitions transitions(*terrain, *doc.m_pTileSet, Wed_TextureChangedFlags(doc),
                                 [&doc] { return doc.m_Random.NextInt(0, 100); });
    return transitions.Resolve(painted, saved);
}
